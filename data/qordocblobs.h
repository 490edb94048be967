#pragma once
// Documents in blob fields: a blob holds one bare zlib stream of the document's bytes (no header,
// length or digest of our own). A blob that does not inflate holds the document as it is, so
// blobs written uncompressed by other tools stay readable.

#include <cstdint>
#include <string>

namespace qor {

class TDataSet;
class TField;
class TMemoryStream;
class TParam;

// The file's bytes compressed into a new stream at position 0 (the caller frees it); nil when the
// file's length is not ExpectedSize (-1: the size the directory reports now). A file that cannot
// be read raises the stream error.
TMemoryStream* CompressFile(const std::string& FileName, std::int32_t ExpectedSize);
// The field (a blob field) is cleared and takes the compressed file; true when it holds all of it.
bool LoadBlobFromFile(const std::string& FileName, TField* Field, std::int32_t ExpectedSize);
bool LoadBlobFromStream(TMemoryStream* Stream, TField* Field);
// The parameter takes the compressed bytes as ftBlob.
bool LoadParamFromFile(const std::string& FileName, TParam* Param, std::int32_t ExpectedSize);
bool LoadParamFromStream(TMemoryStream* Stream, TParam* Param);
// The dataset's named parameter (SetDataParamStream) takes the compressed bytes.
bool LoadDataSetParamFromFile(const std::string& FileName, TDataSet* DataSet, const std::string& ParamName,
                              std::int32_t ExpectedSize);
bool LoadDataSetParamFromStream(TMemoryStream* Stream, TDataSet* DataSet, const std::string& ParamName);
// Writes the field's document to the file. Stored bytes that do not inflate are written as they
// are unless CompressedOnly. With the setting [Confirm] FileDocExists other than "0", an existing
// file is replaced only when the user agrees. The file is replaced whole; False when writing
// fails (a link or another user's file at the name included).
bool SaveBlobToFile(const std::string& FileName, TField* Field, bool CompressedOnly);
// The field's document (its stored bytes when they do not inflate).
std::string ReadBlobText(TField* Field);
// The same in a new stream at position 0 (the caller frees it).
TMemoryStream* ReadBlobStream(TField* Field);

// One-shot compression at the default level, and inflation into a growing buffer; false when the
// bytes are not one whole zlib stream.
std::string CompressBytes(const std::string& Bytes);
bool InflateBytes(const std::string& Bytes, std::string& Out);

}  // namespace qor
