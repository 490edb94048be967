#pragma once
// Form texts ("object Form1: TForm1 ... end") and binary component streams: the converters in
// both directions, binary form files with a resource header, and reading and writing components
// through streams, texts and files.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"

namespace qor {

class TStream;
class TComponent;
class TReader;

QOR_DECLARE_EXCEPTION(EInvalidImage, EFilerError);

// Text from the input's position to its end -> binary component stream at the output's position.
// Syntax errors raise EParserError with the line ("Syntax error on line 3: ..."). Only the first
// object of the text is converted.
void ObjectTextToBinary(TStream* Input, TStream* Output);
// One binary component stream -> form text (CR LF line breaks, two blanks per level).
// A malformed stream raises EReadError.
void ObjectBinaryToText(TStream* Input, TStream* Output);
// A binary form file with a resource header -> form text; a bad header raises EInvalidImage.
void ObjectResourceToText(TStream* Input, TStream* Output);
// Form text -> binary form file with a resource header named after the root's class.
void ObjectTextToResource(TStream* Input, TStream* Output);

// The same on strings.
std::string ObjectTextToBinary(std::string_view Text);
std::string ObjectBinaryToText(std::string_view Binary);

// The 16-bit resource header of a form file: $FF, type 10 (RCDATA), the upper-case name ending in
// a zero byte, flags $1030 and the data size. FixupInfo is where the data starts; once the data is
// written, FixupResourceHeader stores its size.
void WriteResourceHeader(TStream* Stream, std::string_view ResName, std::int64_t& FixupInfo);
void FixupResourceHeader(TStream* Stream, std::int64_t FixupInfo);
// Skips a resource header; EInvalidImage when there is none.
void ReadResHeader(TStream* Stream);

// Components through streams. ReadComponent reads into Instance (nil: the class named in the
// stream is made) and answers the component; the reader may be given (a TReader descendant made
// over the stream; it is freed here).
using TReaderFactory = std::function<TReader*(TStream* Stream)>;
TComponent* ReadComponent(TStream* Stream, TComponent* Instance, const TReaderFactory& MakeReader = {});
void WriteComponent(TStream* Stream, TComponent* Instance);
TComponent* ReadComponentRes(TStream* Stream, TComponent* Instance);
void WriteComponentRes(TStream* Stream, std::string_view ResName, TComponent* Instance);
TComponent* ReadComponentResFile(const std::string& FileName, TComponent* Instance);
void WriteComponentResFile(const std::string& FileName, TComponent* Instance);

// A form text read into Instance (nil: made from the text's class). Syntax errors and reading
// errors (unknown property, bad value, unknown class) name the line of the text.
TComponent* ReadComponentFromText(std::string_view Text, TComponent* Instance, const TReaderFactory& MakeReader = {});
// The form text of a component.
std::string WriteComponentToText(TComponent* Instance);

enum TStreamOriginalFormat : std::uint8_t { sofUnknown, sofBinary, sofText, sofUTF8Text, sofResource };
// What the stream holds from its position (the position is kept).
TStreamOriginalFormat TestStreamFormat(TStream* Stream);

}  // namespace qor
