/*
 * Tests text digests, code page conversions and the functions that dump binary records as lines of
 * text. Each dump function reads one field from the stream's current position, adds a line made of
 * prefix, value and suffix when a list is given, and leaves the stream at the next field. The dump
 * tests therefore depend on the order of calls matching the order of the bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/qortextconv.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(Digests, TheRfc1321TestTextsGiveTheirDigests) {
  struct Row {
    const char* Text;
    const char* Digest;
  };
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Row& r : rows) EXPECT_EQ(StrToMD5Hex(r.Text), r.Digest) << r.Text;
}

TEST(Digests, HexDigestsFoldIntoOneWord) {
  // Both expected words equal the XOR of the digest's four 32-bit words read little-endian. Here
  // D98C1DD4 ^ 04B2008F ^ 980980E9 ^ 7E42F8EC = 3B75655E.
  EXPECT_EQ(MD5TextToHash32("d41d8cd98f00b204e9800998ecf8427e"), 0x3b75655eu);
  // Upper-case digits are accepted as well.
  EXPECT_EQ(MD5TextToHash32("900150983CD24FB0D6963F7D28E17F72"), 0x275fa452u);
  // Anything that is not 32 hexadecimal digits counts as zero bytes.
  EXPECT_EQ(MD5TextToHash32(""), 0u);
  // One digit short, 31 in all; the next text has 32 characters, but the first is not a
  // hexadecimal digit.
  EXPECT_EQ(MD5TextToHash32("900150983cd24fb0d6963f7d28e17f7"), 0u);
  EXPECT_EQ(MD5TextToHash32("x00150983cd24fb0d6963f7d28e17f72"), 0u);
}

TEST(CodePages, OemTextsComeBackUnchanged) {
  // Every character of code page 866 survives the way there and back.
  for (int b = 0x20; b < 0x100; ++b) {
    // DEL is a control code, left out like those below 0x20.
    if (b == 0x7F) continue;
    const std::string oem(1, char(b));
    const std::string text = ConvertFromOem(oem);
    EXPECT_EQ(ConvertToOem(text), oem) << b;
  }
  EXPECT_EQ(ConvertToOem("Ёлка"), "\xF0\xAB\xAA\xA0");
  EXPECT_EQ(ConvertFromOem("\xF0\xAB\xAA\xA0"), "Ёлка");
  // The same letter has different bytes on each side: C0 in Windows-1251, 80 in code page 866.
  EXPECT_EQ(AnsiToOem("\xC0"), "\x80");  // А
  EXPECT_EQ(OemToAnsi("\x80"), "\xC0");
}

TEST(RecordDumps, FixedWidthHelpers) {
  EXPECT_EQ(TwoDigits(7), "07");
  // Only the last two digits are kept, so the width holds for larger numbers.
  EXPECT_EQ(TwoDigits(123), "23");
  EXPECT_EQ(FourDigits(5), "0005");
  EXPECT_EQ(FourDigits(2024), "2024");
  // An impossible month gives the zero date instead of an error.
  EXPECT_EQ(DateFromBytes(2024, 13, 1), 0.0);
}

// A stream of the given bytes.
TMemoryStream* StreamOf(const std::string& Bytes) {
  auto* s = New<TMemoryStream>();
  s->WriteString(Bytes);
  // Writing leaves the position at the end; without the rewind the first read would find nothing.
  s->SetPosition(0);
  return s;
}

TEST(RecordDumps, EachFieldBecomesOneLine) {
  std::string bytes;
  auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
  std::uint8_t b = 200;
  std::int16_t sm = -2;
  std::uint16_t w = 65000;
  std::int32_t li = -70000;
  double d = 1.5;
  std::uint16_t year = 2024;
  put(&b, 1);
  // Values put twice are dumped twice, first in decimal and then in hexadecimal: 200 gives 200 and
  // C8h.
  put(&b, 1);
  put(&sm, 2);
  put(&sm, 2);
  put(&w, 2);
  put(&li, 4);
  put(&li, 4);
  put(&d, 8);
  put(&year, 2);
  bytes += "\x03\x05";                  // March 5th
  bytes += "\x0E\x07\x09\x32";          // 14:07:09.50
  bytes += "\x03\x8F\xE0\xA8";          // short string "При" in 866
  // Length 2, the two letters and three bytes of padding: 1 + 5 bytes in all. The explicit size
  // keeps the embedded zeros, which a plain literal would lose.
  bytes += std::string("\x02OK\0\0\0", 6);  // fixed string of 5 chars after its length byte
  bytes += std::string("zs\0", 3);
  // The zero run has to stop before the 01 and leave it for DumpBytes.
  bytes += std::string("\0\0\0\x01", 4);
  TAutoFree<TMemoryStream> s(StreamOf(bytes));
  TAutoFree<TStringList> lines(New<TStringList>());
  TStringList* L = lines.get();
  EXPECT_EQ(DumpByte(s.get(), L, "b=", ";"), 200);
  DumpByteHex(s.get(), L, "", "");
  EXPECT_EQ(DumpSmallInt(s.get(), L, "", ""), -2);
  DumpSmallIntHex(s.get(), L, "", "");
  DumpWord(s.get(), L, "", "");
  DumpLongInt(s.get(), L, "", "");
  DumpLongIntHex(s.get(), L, "", "");
  DumpDouble(s.get(), L, "", "");
  DumpDate(s.get(), L, "", "");
  DumpTime(s.get(), L, "", "");
  // The returned value keeps the raw 866 bytes, while the line in the list holds the converted
  // text.
  EXPECT_EQ(DumpShortString(s.get(), L, "", "", "'"), "\x8F\xE0\xA8");
  EXPECT_EQ(DumpFixedString(s.get(), L, "", "", "\"", 5), "OK");
  EXPECT_EQ(DumpZString(s.get(), L, "", "", ""), "zs");
  EXPECT_EQ(DumpZeroRun(s.get(), L, "zeros ", ""), 3);
  EXPECT_EQ(DumpBytes(s.get(), L, "[", "]", 1), "\x01");
  // Every byte is consumed, so no field read too few or too many.
  EXPECT_EQ(s->Position(), s->Size());
  const std::vector<std::string> expected = {"b=200;", "C8h", "-2", "FFFFFFFEh", "65000", "-70000", "FFFEEE90h",
                                             "1,5", "2024.03.05", "14:07:09.50", "'При'", "\"OK\"", "zs",
                                             "zeros 3", "[ 01]"};
  // Stops the test on a wrong count, since the loop indexes expected by the list's lines.
  ASSERT_EQ(L->Count(), int(expected.size()));
  for (int i = 0; i < L->Count(); ++i) EXPECT_EQ(L->Strings(i), expected[std::size_t(i)]) << i;
}

TEST(RecordDumps, EdgesOfTheFields) {
  TAutoFree<TStringList> L(New<TStringList>());
  TAutoFree<TMemoryStream> empty(StreamOf(""));
  // A count of zero reads nothing, yet still adds a line of prefix and suffix.
  EXPECT_EQ(DumpBytes(empty.get(), L.get(), "P", "S", 0), "");
  EXPECT_EQ(L->Strings(0), "PS");
  // No list: the value is still read.
  TAutoFree<TMemoryStream> one(StreamOf("\x07"));
  EXPECT_EQ(DumpByte(one.get(), nullptr, "", ""), 7);
  // A stream that ends inside a field raises, whatever the count asks for.
  try {
    DumpChars(empty.get(), L.get(), "", "", "", 1 << 30);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(ErrorOf<EReadError>([&] { DumpLongInt(empty.get(), L.get(), "", ""); }), "Stream read error");
  // A length byte beyond its field.
  TAutoFree<TMemoryStream> bad(StreamOf("\x09" "abcdefghi"));
  try {
    // The length byte says 9 but the field holds 4, which raises even though the stream has all
    // nine characters.
    DumpFixedString(bad.get(), L.get(), "", "", "", 4);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "String length 9 exceeds its field of 4");
  }
  // The second form skips only when the field is longer than the string.
  TAutoFree<TMemoryStream> s(StreamOf(std::string("\x02" "ab" "\0\0" "X", 6)));
  // Here the field size of 5 includes the length byte: 1 + 2 characters are read and 5 - 3 = 2
  // bytes skipped, which leaves X next.
  EXPECT_EQ(DumpFixedStringIfLonger(s.get(), L.get(), "", "", "", 5), "ab");
  EXPECT_EQ(DumpChars(s.get(), L.get(), "", "", "", 1), "X");
  TAutoFree<TMemoryStream> t(StreamOf(std::string("\x03" "abc" "Y", 5)));
  // Length 3 exceeds the field of 2, but this form neither raises nor cuts the string: it returns
  // abc and skips nothing, so Y follows.
  EXPECT_EQ(DumpFixedStringIfLonger(t.get(), L.get(), "", "", "", 2), "abc");
  EXPECT_EQ(DumpChars(t.get(), L.get(), "", "", "", 1), "Y");
}

}  // namespace
}  // namespace qor::test
