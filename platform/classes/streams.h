#pragma once
// Streams: the abstract TStream with the classic helpers, memory, string and file streams.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/object.h"

namespace qor {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  QOR_CLASS(TStream, TObject)
  // Read and Write move at most count bytes and answer how many they moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // The new position; a position before the start raises EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size);
  // All or nothing: EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source; count 0 copies the whole source from its start.
  std::int64_t CopyFrom(TStream* source, std::int64_t count);
  // Text helpers: the bytes as they are.
  void WriteString(std::string_view s) { WriteBuffer(s.data(), std::int64_t(s.size())); }
  std::string ReadString(std::int64_t count);  // fewer bytes when the stream ends first
};

class TMemoryStream : public TStream {
  QOR_CLASS(TMemoryStream, TStream)
  TMemoryStream() = default;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return std::int64_t(FData.size()); }
  void SetSize(std::int64_t size) override;
  char* Memory() noexcept { return FData.data(); }
  const char* Memory() const noexcept { return FData.data(); }
  void Clear();
  void LoadFromStream(TStream* source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream* dest);
  void SaveToFile(const std::string& fileName);

 private:
  std::vector<char> FData;
  std::int64_t FPosition = 0;
};

class TStringStream : public TMemoryStream {
  QOR_CLASS(TStringStream, TMemoryStream)
  TStringStream() = default;
  explicit TStringStream(std::string_view data);
  std::string DataString() const { return std::string(Memory(), Memory() + const_cast<TStringStream*>(this)->Size()); }
};

// Open modes and (ignored) share modes, combined with "|".
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
  QOR_CLASS(TFileStream, TStream)
  // fmCreate makes (or empties) the file: EFCreateError; the open modes: EFOpenError.
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  const std::string& FileName() const noexcept { return FFileName; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

}  // namespace qor
