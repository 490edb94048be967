/*
 * Checks the single-byte Cyrillic code page tables and the UTF-8 conversions built on them.
 * Conversions run in both directions and are compared with hand-written bytes, with iconv, and
 * with a reverse map made from CodePageCharToUnicode. A character that the target page lacks must
 * become '?', and malformed UTF-8 must be replaced without disturbing its neighbours. Name lookup
 * and the EConvertError raised for unsupported page numbers come last.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"

namespace qor {
namespace {

const std::string kLetters = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
// Built from kLetters during static initialization, so it must stay below it. Together they hold
// 66 letters plus the numero sign.
const std::string kRussian = kLetters + "№";

TEST(CodePages, EveryRussianLetterAndNumeroSignRoundTrips) {
  struct Case {
    int cp;
    std::string text;
  };
  // KOI8 has no numero sign.
  const Case cases[] = {{CP_WIN1251, kRussian}, {CP_OEM866, kRussian}, {CP_ISO88595, kRussian},
                        {CP_KOI8R, kLetters},   {CP_KOI8U, kLetters}};
  for (const auto& c : cases) {
    const std::string bytes = Utf8ToCodePage(c.text, c.cp);
    // Length counts characters: the 66 letters take 132 bytes in UTF-8 but must shrink to 66 here.
    EXPECT_EQ(bytes.size(), Length(c.text)) << c.cp;  // one byte per character
    // '?' is the substitute for a missing character and none occurs in the input, so finding one
    // means a gap in the table.
    EXPECT_EQ(bytes.find('?'), std::string::npos) << c.cp;
    EXPECT_EQ(CodePageToUtf8(bytes, c.cp), c.text) << c.cp;
  }
  EXPECT_EQ(Utf8ToCodePage("№", CP_KOI8R), "?");
}

TEST(CodePages, KnownCodesOfLetters) {
  struct Case {
    int cp;
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {CP_WIN1251, "АЯаяЁё№", "\xC0\xDF\xE0\xFF\xA8\xB8\xB9"},
      {CP_OEM866, "АЯаяЁё№", "\x80\x9F\xA0\xEF\xF0\xF1\xFC"},
      {CP_KOI8R, "АЯаяЁё", "\xE1\xF1\xC1\xD1\xB3\xA3"},
      {CP_ISO88595, "АЯаяЁё№", "\xB0\xCF\xD0\xEF\xA1\xF1\xF0"},
      {CP_WIN1251, "Abc 123", "Abc 123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCodePage(c.text, c.cp), c.bytes) << c.cp << " " << c.text;
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp), c.text) << c.cp << " " << c.text;
  }
}

// The tables are checked against the C library's own converter, byte by byte.
TEST(CodePages, TablesAgreeWithIconv) {
  struct Case {
    int cp;
    const char* iconvName;
  };
  const Case cases[] = {{CP_WIN1251, "CP1251"}, {CP_OEM866, "CP866"}, {CP_KOI8R, "KOI8-R"},
                        {CP_KOI8U, "KOI8-U"},   {CP_ISO88595, "ISO-8859-5"}};
  for (const auto& c : cases) {
    iconv_t cd = iconv_open("UTF-8", c.iconvName);
    // An assertion, not an expectation: iconv_open reports failure as -1, and the loop below must
    // not use such a descriptor.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << c.iconvName;
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
      char in[1] = {char(b)};
      char out[8];
      char* pin = in;
      char* pout = out;
      std::size_t inLeft = 1, outLeft = sizeof out;
      if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == std::size_t(-1)) continue;  // unassigned there
      ++checked;
      // iconv moves pout past what it wrote and adds no terminator, so the text is the range from
      // out to pout.
      EXPECT_EQ(CodePageToUtf8(std::string(1, char(b)), c.cp), std::string(out, pout))
          << c.iconvName << " byte " << b;
      EXPECT_EQ(Utf8ToCodePage(std::string(out, pout), c.cp), std::string(1, char(b))) << c.iconvName << " byte " << b;
    }
    iconv_close(cd);
    // 255 leaves room for one unassigned byte, such as 0x98 in 1251; more skipped bytes would mean
    // the comparison hardly ran.
    EXPECT_GE(checked, 255) << c.iconvName;
  }
}

TEST(CodePages, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  for (int cp : {CP_WIN1251, CP_OEM866, CP_KOI8R, CP_KOI8U, CP_ISO88595}) {
    const std::string u8 = CodePageToUtf8(all, cp);
    EXPECT_TRUE(IsValidUtf8(u8)) << cp;
    EXPECT_EQ(Utf8ToCodePage(u8, cp), all) << cp;  // 1251's unassigned 0x98 included
  }
}

// Every character of the Basic Multilingual Plane, alone and inside runs of ASCII and Cyrillic
// (the converter's fast paths), lands on its table byte or on '?'.
TEST(CodePages, EveryCharacterOfThePlaneLandsOnItsByte) {
  for (int cp : {CP_WIN1251, CP_OEM866, CP_KOI8R, CP_KOI8U, CP_ISO88595}) {
    std::map<char32_t, char> bytes;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (int b = 0x80; b < 256; ++b) bytes[CodePageCharToUnicode(static_cast<unsigned char>(b), cp)] = char(b);
    const std::string ya = Utf8ToCodePage("я", cp);
    for (char32_t c = 1; c < 0x10000; ++c) {
      // Surrogates are not characters and have no valid UTF-8 form.
      if (c >= 0xD800 && c < 0xE000) continue;
      std::string u8;
      AppendUtf8(u8, c);
      const auto it = bytes.find(c);
      // ASCII stands for itself, a character absent from the map is '?', and the rest take their
      // table byte: U+0410 in 1251 gives 0xC0.
      const char want = c < 0x80 ? char(c) : it == bytes.end() ? '?' : it->second;
      ASSERT_EQ(Utf8ToCodePage(u8, cp), std::string(1, want)) << cp << " U+" << std::hex << unsigned(c);
      ASSERT_EQ(Utf8ToCodePage("abcdefghi" + u8 + "яя", cp), "abcdefghi" + std::string(1, want) + ya + ya)
          << cp << " U+" << std::hex << unsigned(c);
    }
  }
  // Cut off after a lead byte, or a continuation missing: '?' for each broken byte, as before.
  EXPECT_EQ(Utf8ToAnsi("a\xE2\x84"), "a??");
  // The literal is split because a hex escape would swallow the following A as another digit. E2
  // and 84 give one '?' each, A survives, and the complete E2 84 96 becomes B9.
  EXPECT_EQ(Utf8ToAnsi("\xE2\x84" "A\xE2\x84\x96"), "??A\xB9");
}

TEST(CodePages, MissingCharactersAndBrokenUtf8BecomeQuestionMarks) {
  // A valid but missing character costs one '?' whatever its length, even the four-byte emoji;
  // broken input costs one per byte.
  EXPECT_EQ(Utf8ToAnsi("日本 ĳ 😀"), "?? ? ?");
  EXPECT_EQ(Utf8ToOem("€"), "?");  // 866 has no euro sign
  // D0 wants a continuation byte but meets D1, the lead of the next letter. Only D0 is replaced,
  // and the letter still converts to FF.
  EXPECT_EQ(Utf8ToAnsi("a\xFF\xD0я"), "a??\xFF");
  // A two-byte lead cut off at the end or before a plain byte, and an overlong form.
  EXPECT_EQ(Utf8ToAnsi("я\xD0"), "\xFF?");
  EXPECT_EQ(Utf8ToAnsi("\xD0" "A§"), "?A\xA7");
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "??");
  EXPECT_EQ(Utf8ToOem("╬"), "\xCE");  // box drawing exists in 866 only
  EXPECT_EQ(Utf8ToAnsi("╬"), "?");
}

TEST(CodePages, AnsiAndOemByteTexts) {
  const std::string ansi = Utf8ToAnsi(kRussian);
  const std::string oem = Utf8ToOem(kRussian);
  EXPECT_EQ(AnsiToOem(ansi), oem);
  EXPECT_EQ(OemToAnsi(oem), ansi);
  EXPECT_EQ(AnsiToOem("\x88"), "?");  // the euro sign of 1251 has no place in 866
  // CP_UTF8 may stand on either side of ConvertCodePage, which must then agree with the direct
  // functions.
  EXPECT_EQ(ConvertCodePage(ansi, CP_WIN1251, CP_UTF8), kRussian);
  EXPECT_EQ(ConvertCodePage(kRussian, CP_UTF8, CP_KOI8R), Utf8ToCodePage(kRussian, CP_KOI8R));
  EXPECT_EQ(ConvertCodePage(ansi, CP_WIN1251, CP_WIN1251), ansi);
}

TEST(CodePages, Utf8AsACodePageRepairsBrokenInput) {
  EXPECT_EQ(CodePageToUtf8("ok ё", CP_UTF8), "ok ё");
  // With UTF-8 as the page, a broken byte turns into U+FFFD instead of '?', since the target can
  // hold it.
  EXPECT_EQ(CodePageToUtf8("x\xFF", CP_UTF8), "x\uFFFD");
  EXPECT_EQ(Utf8ToCodePage("x\xFF", CP_UTF8), "x\uFFFD");
}

TEST(CodePages, NamesAndUnsupportedNumbers) {
  struct Case {
    const char* name;
    int cp;
  };
  // Case and the choice of hyphen, underscore or nothing do not matter. An unknown or empty name
  // gives 0, which the converters below reject.
  const Case cases[] = {{"windows-1251", CP_WIN1251}, {"WIN1251", CP_WIN1251}, {"cp1251", CP_WIN1251},
                        {"CP866", CP_OEM866},         {"IBM866", CP_OEM866},   {"koi8-r", CP_KOI8R},
                        {"KOI8_U", CP_KOI8U},         {"UTF-8", CP_UTF8},      {"utf8", CP_UTF8},
                        {"ISO-8859-5", CP_ISO88595},  {"latin1", 0},           {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(CodePageFromName(c.name), c.cp) << c.name;
  for (int cp : {CP_WIN1251, CP_OEM866, CP_KOI8R, CP_KOI8U, CP_ISO88595, CP_UTF8})
    EXPECT_EQ(CodePageFromName(CodePageName(cp)), cp);
  EXPECT_FALSE(IsSupportedCodePage(1252));
  EXPECT_THROW(Utf8ToCodePage("x", 1252), EConvertError);
  EXPECT_THROW(CodePageToUtf8("x", 0), EConvertError);
  EXPECT_THROW(ConvertCodePage("x", 1251, 437), EConvertError);
  EXPECT_THROW(CodePageName(12345), EConvertError);
  // UTF-8 has no one-byte table, so even an ASCII byte raises here.
  EXPECT_THROW(CodePageCharToUnicode('x', CP_UTF8), EConvertError);
  EXPECT_EQ(CodePageCharToUnicode(0xC0, CP_WIN1251), U'А');
}

}  // namespace
}  // namespace qor
