#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/classes/strings.h"
#include "platform/rtl/variant.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"

namespace qor {
namespace {

// The boundary is the compiler's to check: no silent way between the two kinds of text.
static_assert(!std::is_convertible_v<std::string, DStr>);
static_assert(!std::is_convertible_v<DStr, std::string>);
static_assert(!std::is_convertible_v<DStr, std::string_view>);
static_assert(!std::is_convertible_v<std::string, DView>);
static_assert(!std::is_constructible_v<DStr, std::string>);
static_assert(!std::is_constructible_v<Variant, DStr>);

TEST(DStr, CrossesTheBoundaryInWindows1251) {
  DStr d = ToDStr("Отчёт №1");
  EXPECT_EQ(d.size(), 8u);  // one byte a character
  EXPECT_EQ(static_cast<unsigned char>(d[0]), 0xCE);  // О
  EXPECT_EQ(static_cast<unsigned char>(d[3]), 0xB8);  // ё
  EXPECT_EQ(static_cast<unsigned char>(d[6]), 0xB9);  // №
  EXPECT_EQ(FromDStr(d), "Отчёт №1");
  EXPECT_EQ(ToDStr("日本"), "??");  // the one known limit, and only on the way into the layout
  // Written into a text that held more: the old bytes leave with its length.
  DStr reused = ToDStr("a much longer text than the next one");
  AssignToDStr(reused, "Ёж 日");
  EXPECT_EQ(reused, ToDStr("Ёж ?"));
  EXPECT_EQ(reused.size(), 4u);
}

TEST(DStr, ContentDecidesTheCodePageOfFileText) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"Итого", "Итого"},                           // UTF-8
      {"\xEF\xBB\xBFИтого", "Итого"},               // UTF-8 with an editor's mark
      {"\xC8\xF2\xEE\xE3\xEE", "Итого"},            // Windows-1251
      {"plain -Mes x", "plain -Mes x"},             // ASCII is both
      {"\xD0\xC8\xF2", "РИт"},                      // broken UTF-8: Windows-1251
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FromDStr(DecodeToDStr(c.bytes)), c.utf8) << c.utf8;
}

// What leaves the engine is UTF-8: values, lists.
TEST(DStr, ValuesAndListsLeaveTheEngineAsUtf8) {
  EXPECT_EQ(TextToVariant(ToDStr("'Ёж'")), Variant("Ёж"));
  EXPECT_EQ(VarToStr(TextToVariant(ToDStr("Ёж"))), "Ёж");
  EXPECT_EQ(VarToText(Variant("Ёж")), ToDStr("Ёж"));
  std::vector<Variant> values;
  ASSERT_EQ(SplitToArray(values, ToDStr("'Иван',Пётр,12"), ',', 5), 3);
  EXPECT_EQ(values[0], Variant("Иван"));
  EXPECT_EQ(values[1], Variant("Пётр"));
  EXPECT_EQ(values[2], Variant(12));

  TStringList* lines = New<TStringList>();
  WrapToLines(lines, ToDStr("Ёлка зелёная"), 7, true, 0);
  EXPECT_EQ(lines->Text(), "Ёлка\r\nзелёная\r\n");
  EXPECT_EQ(lines->IndexOf("ЁЛКА"), 0);  // the platform's case folding finds either spelling
  EXPECT_EQ(lines->IndexOf("ЗЕЛЁНАЯ"), 1);
  lines->Free();
}

}  // namespace
}  // namespace qor
