/*
 * Converts texts to and from code page 866, computes MD5 digests and reads binary records field by
 * field while listing them. The dump routines share a few helpers: fixed-size values go through
 * ReadValue, counted bytes through ReadBytes, which checks the remaining length first, and lines
 * through AddLine, which accepts a null list. Each routine moves the stream past its field, so the
 * caller must call them in the order of the record's layout. Characters come back as the raw bytes
 * read, and only the listed line is converted to UTF-8.
 */
#include "data/qortextconv.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace qor {

std::string ConvertToOem(const std::string& Text) { return Utf8ToOem(Text); }
std::string ConvertFromOem(const std::string& Text) { return OemToUtf8(Text); }

namespace {

// MD5 (RFC 1321) of the bytes, the digest's 16 bytes. Our own: libcrypto was linked for this one
// digest, and loading it and its relocations cost every start-up more than the digests of a session.
std::array<unsigned char, 16> Md5(std::string_view S) {
  static constexpr std::uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  // The text, the bit 1, zeros to 56 bytes past a multiple of 64, and the length in bits.
  std::string m(S);
  // The marker byte is added even when the length already fits. A text of 3 bytes is padded to 56
  // and fills one block of 64 with its length; one of 56 bytes has no room left, is padded to 120
  // and takes two blocks.
  m.push_back(char(0x80));
  while (m.size() % 64 != 56) m.push_back('\0');
  // The length comes from S, not from the padded copy, and is written low byte first: 3 bytes give
  // 24, so the first of the eight bytes is 24 and the rest are zero.
  const std::uint64_t bits = std::uint64_t(S.size()) * 8;
  for (int i = 0; i < 8; ++i) m.push_back(char(bits >> (8 * i)));
  std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(m.data() + off + 4 * i);
      // Built from unsigned bytes, low byte first, so the result does not depend on the machine's
      // byte order and no byte is sign-extended.
      w[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    // Four rounds of 16 steps; each round has its own mixing function and its own order of reading
    // the block's words. Step 17 is in round 1 and reads word (5 * 17 + 1) % 16 = 6, with shift
    // Shift[1][1] = 9.
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f = 0;
      int g = 0;
      switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
      }
      f += a + K[i] + w[g];
      const int s = Shift[i / 16][i % 4];
      // The order matters: f has already taken in the old a, and c must receive b before b
      // changes. Shifts run from 4 to 23, so 32 - s never reaches 32, which would be undefined.
      a = d;
      d = c;
      c = b;
      b += (f << s) | (f >> (32 - s));
    }
    // Each block's result is added to the running state, so the next block starts from all the
    // text before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  std::array<unsigned char, 16> out{};
  // Each word goes out low byte first: byte 5 of the digest is h[1] >> 8.
  for (int i = 0; i < 16; ++i) out[std::size_t(i)] = static_cast<unsigned char>(h[i / 4] >> (8 * (i % 4)));
  return out;
}

}  // namespace

std::string StrToMD5Hex(const std::string& S) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char b : Md5(S)) {
    // The high half of the byte comes first, so 0x0a gives "0a" and each byte gives two digits.
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

namespace {

// Answers -1 for a character that is not a hexadecimal digit; both letter cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares Count with what is left between the position and the end, so the stream must know its
// size. A negative Count raises as well.
void Need(TStream* S, std::int64_t Count) {
  if (Count < 0 || S->Size() - S->Position() < Count) throw EReadError("Stream read error");
}

// Copies the bytes as they lie in the stream, in the machine's own byte order, so T must be a
// plain value type.
template <class T>
T ReadValue(TStream* S) {
  T v{};
  S->ReadBuffer(&v, sizeof v);
  return v;
}

std::string ReadBytes(TStream* S, std::int64_t Count) {
  // Checked before the string is allocated, so a damaged length raises instead of reserving memory
  // for bytes that are not there.
  Need(S, Count);
  std::string s(std::size_t(Count), '\0');
  if (Count > 0) S->ReadBuffer(s.data(), Count);
  return s;
}

void AddLine(TStrings* List, const std::string& Line) {
  if (List) List->Add(Line);
}

std::string QuotedChars(const std::string& Chars, const std::string& Quote) { return Quote + OemToUtf8(Chars) + Quote; }

}  // namespace

std::uint32_t MD5TextToHash32(const std::string& HexText) {
  unsigned char bytes[16] = {};
  bool ok = HexText.size() == 32;
  for (std::size_t i = 0; ok && i < 16; ++i) {
    const int hi = HexValue(HexText[2 * i]), lo = HexValue(HexText[2 * i + 1]);
    // A bad digit ends the loop after this pass. The byte computed from it is meaningless, but the
    // memset below wipes it with the rest.
    if (hi < 0 || lo < 0) ok = false;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  if (!ok) std::memset(bytes, 0, sizeof bytes);
  std::uint32_t r = 0;
  // The digest "01000000020000000000000000000000" holds the words 1, 2, 0 and 0 and gives 3. A
  // malformed text gives 0.
  for (int w = 0; w < 4; ++w)
    r ^= std::uint32_t(bytes[4 * w]) | std::uint32_t(bytes[4 * w + 1]) << 8 | std::uint32_t(bytes[4 * w + 2]) << 16 |
         std::uint32_t(bytes[4 * w + 3]) << 24;
  return r;
}

// The sum is made in 64 bits, so a large N cannot overflow. Only the last two digits are kept: 123
// becomes 223 and gives "23".
std::string TwoDigits(std::int32_t N) {
  std::string s = std::to_string(std::int64_t(N) + 100);
  return s.size() > 2 ? s.substr(s.size() - 2) : s;
}

// 2024 becomes 12024 and gives "2024"; 70000 becomes 80000 and gives "0000".
std::string FourDigits(std::int32_t N) {
  std::string s = std::to_string(std::int64_t(N) + 10000);
  return s.size() > 4 ? s.substr(s.size() - 4) : s;
}

TDateTime DateFromBytes(std::uint16_t Year, std::uint8_t Month, std::uint8_t Day) {
  TDateTime d = 0;
  return TryEncodeDate(Year, Month, Day, d) ? d : 0;
}

// Midnight is 0 too, so a caller cannot tell it from invalid parts by the result.
TDateTime TimeFromBytes(std::uint8_t Hour, std::uint8_t Minute, std::uint8_t Second, std::uint8_t Milli) {
  TDateTime t = 0;
  return TryEncodeTime(Hour, Minute, Second, Milli, t) ? t : 0;
}

// The value is read before the line is added, so a read that fails leaves the list unchanged. The
// other dumps of single numbers work the same way.
std::uint8_t DumpByte(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::uint8_t>(S);
  AddLine(List, Prefix + std::to_string(v) + Suffix);
  return v;
}

std::uint8_t DumpByteHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::uint8_t>(S);
  AddLine(List, Prefix + IntToHex(v, 2) + "h" + Suffix);
  return v;
}

std::int16_t DumpSmallInt(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::int16_t>(S);
  AddLine(List, Prefix + std::to_string(v) + Suffix);
  return v;
}

std::int16_t DumpSmallIntHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::int16_t>(S);
  // The sign is extended to 32 bits before formatting, so -1 is passed on as FFFFFFFF and not as
  // FFFF.
  AddLine(List, Prefix + IntToHex(std::uint32_t(std::int32_t(v)), 4) + "h" + Suffix);
  return v;
}

// Unsigned: the bytes FF FF are listed as 65535 here and as -1 by DumpSmallInt.
std::uint16_t DumpWord(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::uint16_t>(S);
  AddLine(List, Prefix + std::to_string(v) + Suffix);
  return v;
}

std::int32_t DumpLongInt(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::int32_t>(S);
  AddLine(List, Prefix + std::to_string(v) + Suffix);
  return v;
}

std::int32_t DumpLongIntHex(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<std::int32_t>(S);
  AddLine(List, Prefix + IntToHex(std::uint32_t(v), 8) + "h" + Suffix);
  return v;
}

float DumpSingle(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<float>(S);
  AddLine(List, Prefix + FloatToStr(v) + Suffix);
  return v;
}

double DumpDouble(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto v = ReadValue<double>(S);
  AddLine(List, Prefix + FloatToStr(v) + Suffix);
  return v;
}

TDateTime DumpDate(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  auto year = ReadValue<std::uint16_t>(S);
  auto month = ReadValue<std::uint8_t>(S);
  auto day = ReadValue<std::uint8_t>(S);
  // The line shows the parts as read, even when they make no date: month 13 is listed as
  // "2024.13.01" while the result is 0.
  AddLine(List, Prefix + FourDigits(year) + "." + TwoDigits(month) + "." + TwoDigits(day) + Suffix);
  return DateFromBytes(year, month, day);
}

TDateTime DumpTime(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  std::uint8_t b[4];
  S->ReadBuffer(b, 4);
  AddLine(List, Prefix + TwoDigits(b[0]) + ":" + TwoDigits(b[1]) + ":" + TwoDigits(b[2]) + "." + TwoDigits(b[3]) +
                    Suffix);
  return TimeFromBytes(b[0], b[1], b[2], b[3]);
}

std::string DumpShortString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                            const std::string& Quote) {
  auto len = ReadValue<std::uint8_t>(S);
  std::string chars = ReadBytes(S, len);
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

std::string DumpFixedString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                            const std::string& Quote, std::int32_t Size) {
  auto len = ReadValue<std::uint8_t>(S);
  // Checked before the characters are read, so Size - len below cannot be negative. With Size 10
  // and length 4, four characters are read and six skipped, and the field takes 11 bytes with its
  // length byte.
  if (len > Size) throw EReadError("String length " + std::to_string(len) + " exceeds its field of " + std::to_string(Size));
  std::string chars = ReadBytes(S, len);
  ReadBytes(S, Size - len);
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

std::string DumpFixedStringIfLonger(TStream* S, TStrings* List, const std::string& Prefix,
                                    const std::string& Suffix, const std::string& Quote, std::int32_t Size) {
  auto len = ReadValue<std::uint8_t>(S);
  std::string chars = ReadBytes(S, len);
  // With Size 11 and length 4, 11 - 4 - 1 = 6 bytes are skipped. With Size 4 and length 4 nothing
  // is skipped, and the string is still read whole, past the field's nominal end.
  if (Size > len + 1) ReadBytes(S, Size - len - 1);
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

// Reaching the end of the stream is not an error here; the characters read so far are listed and
// returned. The closing zero is consumed but not returned.
std::string DumpZString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                        const std::string& Quote) {
  std::string chars;
  char c = 0;
  while (S->Read(&c, 1) == 1 && c != 0) chars += c;
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

// A negative Count, or one beyond the end of the stream, raises in ReadBytes before any line is
// added.
std::string DumpChars(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                      const std::string& Quote, std::int32_t Count) {
  std::string chars = ReadBytes(S, Count);
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

std::string DumpBytes(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                      std::int32_t Count) {
  std::string bytes = ReadBytes(S, Count);
  std::string line = Prefix;
  // The unsigned loop variable keeps bytes from 80 up at two digits: 0A FF is listed as " 0A FF".
  for (unsigned char b : bytes) line += " " + IntToHex(b, 2);
  AddLine(List, line + Suffix);
  return bytes;
}

std::int32_t DumpZeroRun(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  std::int32_t n = 0;
  char c = 0;
  while (S->Read(&c, 1) == 1) {
    if (c != 0) {
      // The byte that ended the run is put back for the next dump. For 00 00 05 the result is 2
      // and the stream stands at 05.
      S->Seek(-1, soCurrent);
      break;
    }
    ++n;
  }
  AddLine(List, Prefix + std::to_string(n) + Suffix);
  return n;
}

}  // namespace qor
