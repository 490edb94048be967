#include <gtest/gtest.h>

#include "reports/output/qordalvo_rtf.h"

namespace qor {
namespace {

struct Found {
  int index;
  DStr number;
  int pos;
};

Found FindFirst(DView text) {
  DStr number;
  int pos = 1;
  TRTFState state = rtfsText;
  const int i = FindRTFControlWord(number, text, pos, RTFColorWords, state);
  return {i, number, pos};
}

TEST(RTFScanner, FindsColourWordsAndSkipsTheRest) {
  struct Case {
    const char* text;
    int index;
    const char* number;
    int pos;  // of the number's last byte
  };
  const Case cases[] = {
      {"\\fs20\\cf1 text", 1, "1", 9},        // fs is not listed
      {"{\\cb12}", 0, "12", 6},
      {"\\highlight-3 x", 11, "-3", 12},      // a number may begin with "-"
      {"\\clcfpatraw7\\par", 13, "7", 12},
      {"\\CF1 x", -1, "", 0},                  // upper case: not a control word looked at
      {"\\cF1 x", -1, "", 0},
      {"text \\cf2", -1, "", 0},               // a number running to the end is not found
      {"\\{cf1 \\\\cf2 x", -1, "", 0},         // escaped brace and backslash start no word
      {"\\'cf\\cf3 ", 1, "3", 8},              // the two bytes after \' are taken whatever they are
      {"\\'\\c\\cf4 ", 1, "4", 8},
      {"\\cfx1 \\cf5 ", 1, "5", 10},           // letters after the word make another word
      {"", -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Found f = FindFirst(c.text);
    EXPECT_EQ(f.index, c.index);
    if (c.index >= 0) {
      EXPECT_EQ(f.number, c.number);
      EXPECT_EQ(f.pos, c.pos);
    }
  }
}

TEST(RTFScanner, ScansOnFromTheLastNumber) {
  const DView text = "\\cf1\\cb2 {\\brdrcf3}";
  DStr number;
  int pos = 1;
  TRTFState state = rtfsText;
  std::vector<DStr> numbers;
  while (FindRTFControlWord(number, text, pos, RTFColorWords, state) >= 0) {
    numbers.push_back(number);
    ++pos;
  }
  EXPECT_EQ(numbers, (std::vector<DStr>{"1", "2", "3"}));
}

TEST(RTFScanner, WordIndexByLengthAndCase) {
  const std::array<DView, 2> words = {"f", "af"};
  EXPECT_EQ(FindWordIndex("\\af1", 2, 3, words), 1);
  EXPECT_EQ(FindWordIndex("\\f1", 2, 2, words), 0);
  EXPECT_EQ(FindWordIndex("\\abc", 2, 4, words), -1);  // longer than every word
  EXPECT_EQ(FindWordIndex("\\AF", 2, 3, words), -1);
  EXPECT_EQ(FindWordIndex("\\x", 2, 2, words), -1);
  EXPECT_EQ(FindWordIndex("ab", 2, 9, words), -1);     // outside the text
}

TEST(RTFScanner, CharacterClasses) {
  EXPECT_EQ(RTFCharTypes['g'], rtfctKey);
  EXPECT_EQ(RTFCharTypes['a'], rtfctSmallHex);
  EXPECT_EQ(RTFCharTypes['F'], rtfctBigHex);
  EXPECT_EQ(RTFCharTypes['Z'], rtfctBig);
  EXPECT_EQ(RTFCharTypes['-'], rtfctDigit);
  EXPECT_EQ(RTFCharTypes[0xC0], rtfctText);
  EXPECT_EQ(RTFCharTypes['\n'], rtfctBreakLine);
  EXPECT_EQ(RTFCharTypes['\''], rtfctApostrophe);
}

}  // namespace
}  // namespace qor
