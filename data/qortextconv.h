#pragma once
// Texts between UTF-8 and the DOS code page 866, MD5 digests of texts, and dumps of fixed binary
// records: each dump routine reads one field at the stream's position and appends a readable line
// (Prefix, the value, Suffix) to a list. The characters a dump reads are code page 866 bytes and
// are shown as UTF-8.

#include <cstdint>
#include <string>

#include "platform/rtl/codepages.h"

namespace qor {

class TStream;
class TStrings;
using TDateTime = double;

// UTF-8 to code page 866 bytes and back. AnsiToOem and OemToAnsi (1251 bytes to 866 and back)
// are the platform's (platform/rtl/codepages.h).
std::string ConvertToOem(const std::string& Text);
std::string ConvertFromOem(const std::string& Text);

// The MD5 digest of the bytes of S as 32 lower-case hexadecimal digits.
std::string StrToMD5Hex(const std::string& S);
// The 16 bytes of a 32-digit hexadecimal digest (anything else counts as sixteen zero bytes),
// their four little-endian 32-bit words combined by exclusive or.
std::uint32_t MD5TextToHash32(const std::string& HexText);

// The last two (four) digits of N + 100 (N + 10000): 7 gives "07".
std::string TwoDigits(std::int32_t N);
std::string FourDigits(std::int32_t N);
// Invalid parts give 0.
TDateTime DateFromBytes(std::uint16_t Year, std::uint8_t Month, std::uint8_t Day);
TDateTime TimeFromBytes(std::uint8_t Hour, std::uint8_t Minute, std::uint8_t Second, std::uint8_t Milli);

// A stream that ends before the field raises EReadError; List may be nil (no line).
std::uint8_t DumpByte(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::uint8_t DumpByteHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::int16_t DumpSmallInt(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::int16_t DumpSmallIntHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::uint16_t DumpWord(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::int32_t DumpLongInt(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
std::int32_t DumpLongIntHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
float DumpSingle(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
double DumpDouble(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
// Year (16-bit), month, day: "yyyy.mm.dd".
TDateTime DumpDate(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
// Hour, minute, second, hundredths: "hh:nn:ss.zz".
TDateTime DumpTime(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);
// A length byte and that many characters.
std::string DumpShortString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                            const std::string& Quote);
// A field of Size bytes after its length byte (string[Size]): the characters, then the rest of
// the field skipped. A length beyond the field raises EReadError.
std::string DumpFixedString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                            const std::string& Quote, std::int32_t Size);
// A field of Size bytes counting its length byte; the rest is skipped only when the field is
// longer than the string.
std::string DumpFixedStringIfLonger(TStream* S, TStrings* List, const std::string& Prefix,
                                    const std::string& Suffix, const std::string& Quote, std::int32_t Size);
// Characters up to and including a zero byte (or the end of the stream).
std::string DumpZString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                        const std::string& Quote);
std::string DumpChars(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                      const std::string& Quote, std::int32_t Count);
// Prefix, " XX" per byte, Suffix on one line; the bytes come back.
std::string DumpBytes(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                      std::int32_t Count);
// The zero bytes before the next non-zero byte, which stays unread.
std::int32_t DumpZeroRun(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix);

}  // namespace qor
