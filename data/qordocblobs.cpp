/*
 * Moves documents between files, streams and blob fields or parameters, compressing on the way in
 * and inflating on the way out. The loading functions take compressed bytes from CompressFile or
 * CompressBytes and hand them to LoadField, LoadParam or SetDataParamStream. The reading side
 * passes a field's bytes through InflateBytes and falls back to the stored bytes when they are not
 * a whole zlib stream. No state is kept between calls.
 */
#include "data/qordocblobs.h"

#include <zlib.h>

#include <exception>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordsroutines.h"
#include "platform/classes/streams.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/widgets/msgboxflags.h"

namespace qor {

namespace {

// A document inflating past this is not taken for one (a crafted stream must not eat the memory).
constexpr std::size_t MaxInflatedSize = std::size_t(1) << 30;

std::string StreamBytes(TMemoryStream* Stream) {
  return std::string(Stream->Memory(), std::size_t(Stream->Size()));
}

TMemoryStream* NewStream(const std::string& Bytes) {
  auto* s = New<TMemoryStream>();
  if (!Bytes.empty()) s->Write(Bytes.data(), std::int64_t(Bytes.size()));
  s->SetPosition(0);
  return s;
}

// A field that is not a blob and a Null blob both give an empty string, which InflateBytes
// rejects, so Document returns empty text for them.
std::string FieldBytes(TField* Field) {
  auto* blob = Cast<TBlobField>(Field);
  if (!blob || blob->IsNull()) return {};
  TMemoryStream s;
  blob->SaveToStream(&s);
  return StreamBytes(&s);
}

std::string Document(TField* Field) {
  const std::string stored = FieldBytes(Field);
  std::string out;
  return InflateBytes(stored, out) ? out : stored;
}

bool LoadField(TField* Field, const std::string& Compressed) {
  auto* blob = Cast<TBlobField>(Field);
  if (!blob) return false;
  blob->Clear();
  TMemoryStream s;
  if (!Compressed.empty()) s.Write(Compressed.data(), std::int64_t(Compressed.size()));
  s.SetPosition(0);
  blob->LoadFromStream(&s);
  // The stored size is compared with what was sent, so a partly stored blob is reported as False.
  return blob->BlobSize() == std::int64_t(Compressed.size());
}

void LoadParam(TParam* Param, const std::string& Compressed) {
  TMemoryStream s;
  if (!Compressed.empty()) s.Write(Compressed.data(), std::int64_t(Compressed.size()));
  s.SetPosition(0);
  Param->LoadFromStream(&s, ftBlob);
}

// Documents are often kept in the shared temporary folder: the file is replaced whole (never half
// written), and a link at its name or another user's file is refused (an error, so the result is
// False) instead of being written through.
void WriteDocument(const std::string& FileName, const std::string& Bytes) {
  TWriteFileOptions options;
  options.FollowLink = false;
  options.OwnFileOnly = true;
  WriteFileText(FileName, Bytes, options);
}

const char* const ReplaceQuestion =
    "Обнаружена предыдущая версия документа (возможно не сохраненная). Открыть документ из базы данных?\r"
    "Если ответить 'Да', то предыдущая версия будет утеряна.";

}  // namespace

std::string CompressBytes(const std::string& Bytes) {
  // compressBound gives the largest size the output can need; compress then puts the real length
  // into size, and the string is cut to it.
  uLongf size = compressBound(uLong(Bytes.size()));
  std::string out(size, '\0');
  const int rc = compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Bytes.data()),
                          uLong(Bytes.size()));
  if (rc != Z_OK) throw EOutOfMemory("Out of memory while compressing a document");
  out.resize(size);
  return out;
}

// Out receives bytes only on success and is empty after a failure. It is cleared first, so Bytes
// and Out must be different strings. Output is gathered in 64 KB pieces until zlib reports the end
// of the stream or an error.
bool InflateBytes(const std::string& Bytes, std::string& Out) {
  Out.clear();
  if (Bytes.empty()) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
  z.avail_in = uInt(Bytes.size());
  std::string out;
  int rc = Z_OK;
  char chunk[64 * 1024];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, sizeof chunk - z.avail_out);
    // Any code other than Z_OK ends the loop and only Z_STREAM_END counts as success, so passing
    // the limit makes the call fail.
    if (out.size() > MaxInflatedSize) rc = Z_MEM_ERROR;
    // No progress with input left means a truncated stream.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;
  }
  // Bytes left after the end of the stream also fail the check: a valid stream followed by one
  // extra byte is treated by Document and SaveBlobToFile as an uncompressed document.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return false;
  Out = std::move(out);
  return true;
}

TMemoryStream* CompressFile(const std::string& FileName, std::int32_t ExpectedSize) {
  const long long expected = ExpectedSize == -1 ? FileSize(FileName) : ExpectedSize;
  TMemoryStream file;
  file.LoadFromFile(FileName);
  // A file whose loaded size differs from the expected one, for example one still growing, gives
  // no stream, and the callers return False before touching the field or parameter.
  if (file.Size() != expected) return nullptr;
  return NewStream(CompressBytes(StreamBytes(&file)));
}

bool LoadBlobFromFile(const std::string& FileName, TField* Field, std::int32_t ExpectedSize) {
  TMemoryStream* s = CompressFile(FileName, ExpectedSize);
  if (!s) return false;
  const std::string bytes = StreamBytes(s);
  qor::Free(s);
  return LoadField(Field, bytes);
}

bool LoadBlobFromStream(TMemoryStream* Stream, TField* Field) {
  if (!Stream) return false;
  return LoadField(Field, CompressBytes(StreamBytes(Stream)));
}

bool LoadParamFromFile(const std::string& FileName, TParam* Param, std::int32_t ExpectedSize) {
  TMemoryStream* s = CompressFile(FileName, ExpectedSize);
  if (!s) return false;
  const std::string bytes = StreamBytes(s);
  qor::Free(s);
  if (Param) LoadParam(Param, bytes);
  return true;
}

bool LoadParamFromStream(TMemoryStream* Stream, TParam* Param) {
  if (Stream && Param) LoadParam(Param, CompressBytes(StreamBytes(Stream)));
  return true;
}

bool LoadDataSetParamFromFile(const std::string& FileName, TDataSet* DataSet, const std::string& ParamName,
                              std::int32_t ExpectedSize) {
  TMemoryStream* s = CompressFile(FileName, ExpectedSize);
  if (!s) return false;
  try {
    // s stays owned here: it is freed after the call and also when the call raises.
    SetDataParamStream(DataSet, ParamName, s);
  } catch (...) {
    qor::Free(s);
    throw;
  }
  qor::Free(s);
  return true;
}

bool LoadDataSetParamFromStream(TMemoryStream* Stream, TDataSet* DataSet, const std::string& ParamName) {
  if (!Stream) return true;
  TMemoryStream* s = NewStream(CompressBytes(StreamBytes(Stream)));
  try {
    SetDataParamStream(DataSet, ParamName, s);
  } catch (...) {
    qor::Free(s);
    throw;
  }
  qor::Free(s);
  return true;
}

// True does not prove that a file was written: it is also returned when CompressedOnly skips plain
// bytes and when the user declines the replacement. The field is read before the try, so errors
// from reading it reach the caller.
bool SaveBlobToFile(const std::string& FileName, TField* Field, bool CompressedOnly) {
  const std::string stored = FieldBytes(Field);
  std::string doc;
  try {
    if (!InflateBytes(stored, doc)) {
      if (CompressedOnly) return true;
      WriteDocument(FileName, stored);
      return true;
    }
    IrParams* params = RootEnv ? RootEnv->Params.get() : nullptr;
    const std::string confirm = params ? params->ReadString("Confirm", "FileDocExists", "0") : "0";
    if (confirm != "0" && FileExists(FileName) && AskYesNo(ReplaceQuestion) != IDYES) return true;
    WriteDocument(FileName, doc);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string ReadBlobText(TField* Field) { return Document(Field); }

TMemoryStream* ReadBlobStream(TField* Field) { return NewStream(Document(Field)); }

}  // namespace qor
