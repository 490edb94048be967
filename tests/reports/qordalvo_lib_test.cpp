#include <gtest/gtest.h>

#include "platform/classes/strings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {
namespace {

// Cyrillic in tests is written in UTF-8 and crosses into the engine's bytes here.
DStr D(std::string_view utf8) { return ToDStr(utf8); }

TEST(UpperTable, IsTheWindows1251CaseMapOfThePlatform) {
  // Every byte: upper case through the Unicode case map and back into the code page, where the
  // code page has the capital; otherwise the byte itself.
  for (int b = 0; b < 256; ++b) {
    char32_t c = CodePageCharToUnicode(static_cast<unsigned char>(b), CP_WIN1251);
    std::string u8;
    AppendUtf8(u8, ToUpperChar(c));
    std::string back = Utf8ToCodePage(u8, CP_WIN1251);
    unsigned char want = back.size() == 1 && back != "?" ? static_cast<unsigned char>(back[0]) : b;
    if (b == '?') want = '?';
    EXPECT_EQ(UpperTable[static_cast<std::size_t>(b)], want) << "byte " << b;
    EXPECT_EQ(UpperTable[LowerTable[static_cast<std::size_t>(b)]], UpperTable[static_cast<std::size_t>(b)]) << b;
  }
  EXPECT_EQ(UpperStr(D("ёжик éa мир")), D("ЁЖИК éA МИР"));
  EXPECT_EQ(LowerStr(D("ЁЖИК ЇҐ")), D("ёжик їґ"));
  EXPECT_EQ(UpperStr(D("µ")), D("µ"));  // its capital is Greek
}

TEST(ReportText, SearchTable) {
  struct Case {
    const char* name;
    int got, want;
  };
  const DStr s = D("Отчёт по отчёту ОТЧЁТ");
  const Case cases[] = {
      {"PosFrom first", PosFrom("ab", "xxabab", 1), 3},
      {"PosFrom from start", PosFrom("ab", "xxabab", 4), 5},
      {"PosFrom empty never matches", PosFrom("", "abc", 1), 0},
      {"PosFrom start past end", PosFrom("c", "abc", 4), 0},
      {"PosFrom start below 1", PosFrom("a", "abc", -5), 1},
      {"CharPosFrom", CharPosFrom('b', "abcb", 3), 4},
      {"CharPosFrom none", CharPosFrom('z', "abc", 1), 0},
      {"TextPosFrom Cyrillic", TextPosFrom(D("ОТЧЁТ"), s, 2), 10},
      {"TextPosFrom empty", TextPosFrom("", "abc", 1), 0},
      {"BackPos", BackPos("ab", "abxab"), 4},
      {"BackPos empty", BackPos("", "abxab"), 0},
      {"BackPosFrom ends at last", BackPosFrom("ab", "abxab", 4), 1},
      {"BackPosFrom ends exactly", BackPosFrom("ab", "abxab", 5), 4},
      {"PosInRange case", PosInRange("AB", "xxabAB", 1, 6, true), 5},
      {"PosInRange no case", PosInRange("AB", "xxabAB", 1, 6, false), 3},
      {"PosInRange outside range", PosInRange("ab", "xxab", 1, 2, true), 0},
      {"PosInRange must lie inside", PosInRange("abc", "xxab", 1, 10, true), 0},
      {"CountOccurrences non-overlapping", CountOccurrences("aa", "aAaa"), 2},
      {"CountOccurrences Cyrillic", CountOccurrences(D("отчёт"), s), 3},
      {"CountOccurrences empty", CountOccurrences("", "abc"), 0},
      {"CompareText equal", DCompareText(D("ёж"), D("ЁЖ")), 0},
      {"CompareText shorter", DCompareText("ab", "abc"), -1},
      {"CompareText byte difference", DCompareText("b", "A"), 1},
      {"CompareTextFrom", CompareTextFrom("CD", "abcd", 3), 0},
      {"CompareTextFrom past end", CompareTextFrom("x", "ab", 9), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ReportText, PredicateTable) {
  struct Case {
    const char* name;
    bool got, want;
  };
  const Case cases[] = {
      {"EqualText case", EqualText(D("Ёлка"), D("ёЛКА")), true},
      {"EqualText prefix is not equal", EqualText("abc", "ab"), false},
      {"EqualUpText", EqualUpText(D("ЁЛКА"), D("ёлка")), true},
      {"EqualUpText needs upper A", EqualUpText(D("ёлка"), D("ёлка")), false},
      {"StartsUpText", StartsUpText("REP", "RepNew"), true},
      {"StartsUpText longer prefix", StartsUpText("REPNEWX", "RepNew"), false},
      {"StartsText", DStartsText("rEp", "RepNew"), true},
      {"SubstrAt", SubstrAt("cd", "abcd", 3), true},
      {"SubstrAt case", SubstrAt("CD", "abcd", 3), false},
      {"SubstrAt past end", SubstrAt("de", "abcd", 4), false},
      {"SubstrAt position 0", SubstrAt("a", "abcd", 0), false},
      {"TextAtPos", TextAtPos("CD", "abcd", 3), true},
      {"RangesEqual", RangesEqual("xabc", 2, 2, "ab", 1), true},
      {"RangesEqual past end", RangesEqual("xabc", 3, 3, "bcd", 1), false},
      {"IsBlank", IsBlank(" \t\r\n"), true},
      {"IsBlank empty", IsBlank(""), true},
      {"IsBlank text", IsBlank(" a "), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace qor
