#include "data/qortextconv.h"

#include <openssl/evp.h>

#include <cstring>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace qor {

std::string ConvertToOem(const std::string& Text) { return Utf8ToOem(Text); }
std::string ConvertFromOem(const std::string& Text) { return OemToUtf8(Text); }

std::string StrToMD5Hex(const std::string& S) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(S.data(), S.size(), digest, &len, EVP_md5(), nullptr) != 1 || len != 16)
    throw Exception("MD5 digest failed");
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Need(TStream* S, std::int64_t Count) {
  if (Count < 0 || S->Size() - S->Position() < Count) throw EReadError("Stream read error");
}

template <class T>
T ReadValue(TStream* S) {
  T v{};
  S->ReadBuffer(&v, sizeof v);
  return v;
}

std::string ReadBytes(TStream* S, std::int64_t Count) {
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
    if (hi < 0 || lo < 0) ok = false;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  if (!ok) std::memset(bytes, 0, sizeof bytes);
  std::uint32_t r = 0;
  for (int w = 0; w < 4; ++w)
    r ^= std::uint32_t(bytes[4 * w]) | std::uint32_t(bytes[4 * w + 1]) << 8 | std::uint32_t(bytes[4 * w + 2]) << 16 |
         std::uint32_t(bytes[4 * w + 3]) << 24;
  return r;
}

std::string TwoDigits(std::int32_t N) {
  std::string s = std::to_string(std::int64_t(N) + 100);
  return s.size() > 2 ? s.substr(s.size() - 2) : s;
}

std::string FourDigits(std::int32_t N) {
  std::string s = std::to_string(std::int64_t(N) + 10000);
  return s.size() > 4 ? s.substr(s.size() - 4) : s;
}

TDateTime DateFromBytes(std::uint16_t Year, std::uint8_t Month, std::uint8_t Day) {
  TDateTime d = 0;
  return TryEncodeDate(Year, Month, Day, d) ? d : 0;
}

TDateTime TimeFromBytes(std::uint8_t Hour, std::uint8_t Minute, std::uint8_t Second, std::uint8_t Milli) {
  TDateTime t = 0;
  return TryEncodeTime(Hour, Minute, Second, Milli, t) ? t : 0;
}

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
  AddLine(List, Prefix + IntToHex(std::uint32_t(std::int32_t(v)), 4) + "h" + Suffix);
  return v;
}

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
  if (Size > len + 1) ReadBytes(S, Size - len - 1);
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

std::string DumpZString(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix,
                        const std::string& Quote) {
  std::string chars;
  char c = 0;
  while (S->Read(&c, 1) == 1 && c != 0) chars += c;
  AddLine(List, Prefix + QuotedChars(chars, Quote) + Suffix);
  return chars;
}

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
  for (unsigned char b : bytes) line += " " + IntToHex(b, 2);
  AddLine(List, line + Suffix);
  return bytes;
}

std::int32_t DumpZeroRun(TStream* S, TStrings* List, const std::string& Prefix, const std::string& Suffix) {
  std::int32_t n = 0;
  char c = 0;
  while (S->Read(&c, 1) == 1) {
    if (c != 0) {
      S->Seek(-1, soCurrent);
      break;
    }
    ++n;
  }
  AddLine(List, Prefix + std::to_string(n) + Suffix);
  return n;
}

}  // namespace qor
