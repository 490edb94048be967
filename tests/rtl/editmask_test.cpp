/*
 * Exercises TEditMask and FormatMaskText with masks of three sections: the picture, a flag that
 * decides whether literals stay in the stored value, and the blank character. A table drives
 * Format and Unformat in both directions; the other tests look at single positions, completeness
 * and movement between input positions.
 */
#include <gtest/gtest.h>

#include "platform/rtl/editmask.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(EditMask, SectionsCharacterClassesAndLiterals) {
  struct Case {
    const char* mask;
    const char* value;
    const char* edit;    // Format(value)
    const char* stored;  // Unformat(edit)
  } cases[] = {
      // "/" and ":" of a mask are the date and time separators of the settings (Russian: "." and ":").
      {"99/99/0000;1;_", "01.02.2024", "01.02.2024", "01.02.2024"},
      {"99/99/0000;1;_", "01/02/2024", "01.02.2024", "01.02.2024"},  // another separator stands for it
      {"99:99;1;_", "12:30", "12:30", "12:30"},
      {"99\\/99;1;_", "12/34", "12/34", "12/34"},                    // an escaped "/" is a plain slash
      {"000-000;0;_", "123456", "123-456", "123456"},
      {"000-000;1;_", "123-456", "123-456", "123-456"},
      {"000-000;0;*", "12", "12*-***", "12"},                 // the blank character of section three
      {">LL-0000;0;_", "ab1234", "AB-1234", "AB1234"},        // upper case after ">"
      {"<LL;0;_", "ЖЁ", "жё", "жё"},                          // Cyrillic letters fold too
      {"\\(999\\) 000;1;_", "(812) 555", "(812) 555", "(812) 555"},
      {"!9999;0;_", "12", "__12", "12"},                      // "!": optional blanks lead
      {"cccc;0;_", "a b", "a_b_", "a b"},
  };
  // Unformat receives the expected edit text rather than Format's result, so the two directions
  // fail independently.
  for (const Case& k : cases) {
    TEditMask m(k.mask);
    EXPECT_EQ(m.Format(k.value), k.edit) << k.mask;
    EXPECT_EQ(m.Unformat(k.edit), k.stored) << k.mask;
  }
  // Unfilled places come out as spaces here although the mask names "_" as its blank.
  EXPECT_EQ(FormatMaskText("000-000;0;_", "12"), "12 -   ");
  EXPECT_EQ(FormatMaskText("", "as is"), "as is");
}

TEST(EditMask, AcceptsOnlyWhatTheClassAllows) {
  // Without literals in the mask, a position is simply the index of its class character: 3 is "A",
  // 8 is "c".
  TEditMask m("0L#Aa9lCc;0;_");
  struct Case {
    int pos;
    char32_t ch;
    bool ok;
  } cases[] = {
      {0, U'5', true},  {0, U'x', false}, {1, U'Я', true},  {1, U'1', false}, {2, U'-', true},
      {2, U'x', false}, {3, U'Z', true},  {3, U'!', false}, {8, U'!', true},  {8, U'\t', false},
  };
  for (const Case& k : cases) {
    char32_t conv;
    EXPECT_EQ(m.Accepts(k.pos, k.ch, conv), k.ok) << k.pos << " " << int(k.ch);
  }
}

TEST(EditMask, RequiredPositionsMustBeFilled) {
  TEditMask m("00/00/0000;1;_");
  EXPECT_EQ(m.Invalid("12/05/2024"), -1);
  // The result is zero-based and counts literals: the slash holds index 2, so the first blank is
  // 3.
  EXPECT_EQ(m.Invalid("12/__/2024"), 3);
  // The message counts from one, so the blank at index 1 is reported as position 2.
  EXPECT_EQ(ErrorOf<EDBEditError>([&] { m.Validate("1_/05/2024"); }),
            "Invalid input value at position 2. Use escape key to abandon changes");
  TEditMask optional("99-99;0;_");
  EXPECT_EQ(optional.Invalid("__-__"), -1);
  EXPECT_EQ(optional.EmptyText(), "__-__");
  // Position 2 is the dash, which takes no input, so both searches step over it.
  EXPECT_EQ(optional.NextInput(2), 3);
  EXPECT_EQ(optional.PrevInput(2), 1);
}

}  // namespace
}  // namespace qor::test
