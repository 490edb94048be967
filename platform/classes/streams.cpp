/*
 * Builds checked and bulk transfers on top of the virtual Read, Write and Seek, then supplies
 * those for a growable memory buffer and for a POSIX file descriptor. Read and Write report a
 * short count when they stop early, and ReadBuffer and WriteBuffer turn that into an exception.
 * Copying, loading and saving go through these two, so a partial transfer does not pass as
 * success. Each operation starts at the stream's current position and moves it, which is why
 * several methods rewind first.
 */
#include "platform/classes/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qor {

std::int64_t TStream::Size() {
  // The end position is the size, so the current position is saved first and restored after the
  // trip to the end.
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError(ClassName() + " cannot change its size"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count skips Read, so the buffer may then be null.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

// A positive count starts at the source's current position. Data moves in 64 KB pieces: 150000
// bytes go as 65536, 65536 and 18928. If a later piece fails, the earlier ones are already in this
// stream.
std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
  if (!source) throw EStreamError("CopyFrom: nil source");
  if (count < 0) throw EStreamError("CopyFrom: negative count");
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  std::int64_t total = count;
  char buf[64 * 1024];
  while (count > 0) {
    std::int64_t n = std::min<std::int64_t>(count, sizeof buf);
    source->ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    count -= n;
  }
  return total;
}

std::string TStream::ReadString(std::int64_t count) {
  if (count <= 0) return {};
  std::string s(std::size_t(count), '\0');
  // Cuts off the zero bytes left over when Read delivered less than was asked.
  s.resize(std::size_t(Read(s.data(), count)));
  return s;
}

// ---------------------------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // Seek allows a position beyond the end, so this tests for at or past it, not just equality.
  if (count <= 0 || FPosition >= Size()) return 0;
  std::int64_t n = std::min(count, Size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, std::size_t(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t end = FPosition + count;
  // Writing past the end fills the gap with zeros: with size 4 and position 10, writing 2 bytes
  // gives size 12 and zeros in bytes 4 to 9.
  if (end > Size()) FData.resize(std::size_t(end));
  std::memcpy(FData.data() + FPosition, buffer, std::size_t(count));
  FPosition = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
  std::int64_t pos = base + offset;
  if (pos < 0) throw EStreamError("Invalid stream position " + std::to_string(pos));
  FPosition = pos;
  return pos;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size " + std::to_string(size));
  FData.resize(std::size_t(size));
  if (FPosition > size) FPosition = size;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* source) {
  if (!source) throw EStreamError("LoadFromStream: nil source");
  source->SetPosition(0);
  std::int64_t n = source->Size();
  SetSize(n);
  FPosition = 0;
  // Size leaves the source at its start, so this read begins with the first byte. It fills FData
  // directly, and this stream's own position stays 0.
  if (n) source->ReadBuffer(FData.data(), n);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TAutoFree<TFileStream> f(New<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(f.get());
}

void TMemoryStream::SaveToStream(TStream* dest) {
  if (!dest) throw EStreamError("SaveToStream: nil destination");
  // Saves the whole buffer whatever this stream's position, starting at the destination's current
  // position.
  if (!FData.empty()) dest->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TAutoFree<TFileStream> f(New<TFileStream>(fileName, fmCreate));
  SaveToStream(f.get());
}

TStringStream::TStringStream(std::string_view data) {
  WriteString(data);
  // Writing left the position at the end; without the rewind the first read would return nothing.
  SetPosition(0);
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : FFileName(fileName) {
  // Every bit of the high byte must be set, so share flags in the low byte do not affect the test.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  } else {
    // The low two bits pick the access: fmOpenReadWrite with fmShareDenyNone is 0x42, which masks
    // to 2 and gives O_RDWR.
    int flags = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (FHandle < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    struct stat st;
    // POSIX lets a directory be opened read-only, so it is caught here. The descriptor is closed
    // by hand because a constructor that throws does not run its own destructor.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      throw EFOpenError("Cannot open file \"" + fileName + "\". It is a directory");
    }
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(FHandle, p + done, std::size_t(count - done));
    // A signal can interrupt the call before any data moves, so it is retried. End of file and
    // other errors both end the loop with the count so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    // The system may accept only part of the data, so the loop continues from the first unwritten
    // byte.
    ssize_t n = ::write(FHandle, p + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, off_t(offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position in " + FFileName);
  return std::int64_t(r);
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(FHandle, off_t(size)) != 0)
    throw EStreamError("Cannot set the size of " + FFileName);
  // ftruncate leaves the file offset alone, so after shrinking it is pulled back to the new end,
  // as TMemoryStream does.
  if (Position() > size) SetPosition(size);
}

}  // namespace qor
