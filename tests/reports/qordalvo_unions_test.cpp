/*
 * Checks how the column union keys of a report script are read and stored. A script runs in a
 * fixture, which collects errors instead of stopping the test, and the unions are then read from
 * the current part in the order their -ColSpan keys stood. The ends may be column names, NUM:
 * numbers or "~" references, and the part keeps flags for the last two kinds. Copying a part and
 * starting a new report are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_unions.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// The result -1 means the text is no number reference, which is why "NUM:-1" gives it too, while 0
// is a valid number. The prefix matches in any case and a blank may follow its colon.
TEST(ColumnUnions, NumberEnds) {
  const struct {
    const char* text;
    int n;
  } cases[] = {{"NUM:2", 2}, {"num:17", 17}, {"Num: 3", 3}, {"NUM:0", 0}, {"NUM:x", -1},
               {"NUM:", -1}, {"NUM:-1", -1}, {"A.X", -1}, {"NUMBER", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumRef(c.text), c.n) << c.text;
}

// The ends of the first argument, the caption as written, and what the part notes.
TEST(ColumnUnionKeys, EndsCaptionAndPartFlags) {
  const struct {
    const char* script;
    const char *first, *last;
    int firstNum, lastNum;
    bool numbers, spec;
  } cases[] = {
      {"-ColSpan A.X,A.Z \"Итого [*A.X]\"", "A.X", "A.Z", -1, -1, false, false},
      {"-ColSpan A.X \"Итого [*A.X]\"", "A.X", "A.X", -1, -1, false, false},
      {"-ColSpan NUM:2,NUM:4 \"Итого [*A.X]\"", "NUM:2", "NUM:4", 2, 4, true, false},
      {"-ColSpan \"num:3,A.Z\" \"Итого [*A.X]\"", "num:3", "A.Z", 3, -1, true, false},
      // A comma after a backslash belongs to the name; a third item is not read.
      {"-ColSpan \"A\\,B,C,D\" \"Итого [*A.X]\"", "A,B", "C", -1, -1, false, false},
      {"-ColSpan \"2~A.S,L~A.S\" \"Итого [*A.X]\"", "2~A.S", "L~A.S", -1, -1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A new fixture for each case keeps the union count at 1 and stops the part's flags from
    // carrying over from the case before.
    TRunFixture f;
    f.Run(c.script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    const TReportPart* part = f.RF->CurPart;
    ASSERT_EQ(part->Unions->Count(), 1);
    const TUnionCol* u = part->Unions->GetItem(0);
    EXPECT_EQ(FromDStr(u->FirstRef), c.first);
    EXPECT_EQ(FromDStr(u->LastRef), c.last);
    EXPECT_EQ(u->FirstNum, c.firstNum);
    EXPECT_EQ(u->LastNum, c.lastNum);
    EXPECT_EQ(FromDStr(u->CaptionText), "Итого [*A.X]");
    // One numbered end is enough to set the flag: "num:3,A.Z" does so although its last number is
    // -1.
    EXPECT_EQ(part->NumberUnions, c.numbers);
    EXPECT_EQ(u->SpecEnds, c.spec);
    EXPECT_EQ(part->UnionsUseSpecFields, c.spec);
  }
}

TEST(ColumnUnionKeys, DefaultsAndEverySubKey) {
  TRunFixture f;
  // Sub-keys apply to the union of the -ColSpan before them, so one script can give four unions
  // different looks.
  f.Run("-ColSpan A.X a "
        "-ColSpan A.Y b SubRows 3 Sep \"==\" Cut Left Top Color Red BgColor Yellow Font Arial Size 10.5 Style BI Rotate 90 "
        "-ColSpan A.Z c Right Bottom Wrap Border 2 Left Top BorderColor Blue BorderStyle Dashed Bottom Marg 1mm "
        "-ColSpan A.W d Center Middle Rotate x");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TUnionCols* unions = f.RF->CurPart->Unions;
  ASSERT_EQ(unions->Count(), 4);
  const TUnionCol* plain = unions->GetItem(0);
  EXPECT_EQ(plain->SubRows, 1);
  EXPECT_EQ(FromDStr(plain->Sep), "--");
  EXPECT_EQ(plain->Prop.HAlign, haCenter);
  EXPECT_EQ(plain->Prop.VAlign, vaNoSet);
  EXPECT_EQ(plain->Prop.Wrap, wWrap);
  EXPECT_EQ(plain->Prop.FontColor, DefaultCellProp.FontColor);

  const TUnionCol* styled = unions->GetItem(1);
  EXPECT_EQ(styled->SubRows, 3);
  EXPECT_EQ(FromDStr(styled->Sep), "==");
  EXPECT_EQ(styled->Prop.Wrap, wNoWrap);
  EXPECT_EQ(styled->Prop.HAlign, haLeft);
  EXPECT_EQ(styled->Prop.VAlign, vaTop);
  EXPECT_EQ(styled->Prop.FontColor, 0x0000FF);  // red in the lowest byte
  EXPECT_EQ(styled->Prop.BgColor, 0x00FFFF);
  EXPECT_EQ(FromDStr(styled->Prop.FontName), "Arial");
  // The size is stored doubled, so 10.5 becomes the whole number 21.
  EXPECT_EQ(styled->Prop.FontSize, 21);
  EXPECT_TRUE(styled->Prop.FontStyleSet);
  EXPECT_EQ(styled->Prop.Rotation, 90);

  // The border keys: the sides given, else all four; points (or the unit given) in twips.
  const TUnionCol* bordered = unions->GetItem(2);
  // Left and Top after Border name sides of the frame, so the alignment keeps the Right and Bottom
  // given earlier.
  EXPECT_EQ(bordered->Prop.HAlign, haRight);
  EXPECT_EQ(bordered->Prop.VAlign, vaBottom);
  EXPECT_EQ(bordered->Prop.Wrap, wWrap);
  // 2 points at 20 twips each; a side that was not named stays at -1.
  EXPECT_EQ(bordered->Prop.Borders.Widths.Left, 40);
  EXPECT_EQ(bordered->Prop.Borders.Widths.Top, 40);
  EXPECT_EQ(bordered->Prop.Borders.Widths.Right, -1);
  EXPECT_EQ(bordered->Prop.Borders.Widths.Bottom, -1);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(bordered->Prop.Borders.Colors[static_cast<std::size_t>(s)], 0xFF0000) << s;
  EXPECT_EQ(bordered->Prop.Borders.Styles[3], lsDashed);
  EXPECT_EQ(bordered->Prop.Borders.Styles[0], lsNone);
  // 1 mm is about 56.7 twips (1440 / 25.4), and the fraction is dropped.
  EXPECT_EQ(bordered->Prop.Margins.Left, 56);
  EXPECT_EQ(bordered->Prop.Margins.Bottom, 56);

  const TUnionCol* centred = unions->GetItem(3);
  EXPECT_EQ(centred->Prop.VAlign, vaMiddle);
  EXPECT_EQ(centred->Prop.Rotation, 0);  // not an integer
  // The first union's look is its own: the later keys wrote theirs.
  EXPECT_EQ(plain->Prop.Borders.Widths.Left, -1);
}

// Unlike Rotate, which takes "x" as 0 without an error, SubRows reports a value that is not an
// integer.
TEST(ColumnUnionKeys, SubRowsMustBeAnInteger) {
  TRunFixture f;
  f.Run("-ColSpan A.X a SubRows two");
  ASSERT_FALSE(f.Errors().empty());
  EXPECT_NE(f.Errors()[0].find("is not a valid integer value"), std::string::npos) << f.Errors()[0];
}

// REPNEW leaves no union of the first report; a part copied from another takes its unions' settings
// with no resolved ends.
TEST(ColumnUnionKeys, TheResetClearsAndACopyTakesTheSettings) {
  TRunFixture f;
  // An empty Sep that is written out must survive as empty and not fall back to the default "--".
  f.Run("-ColSpan NUM:1,NUM:2 a Sep \"\" Color Red -ColSpan \"1~A.S\" b");
  ASSERT_EQ(f.RF->CurPart->Unions->Count(), 2);
  TReportPart* copy = f.RF->Parts->Add();
  // Set by hand before the copy, so that false in the copy shows Assign leaves this state behind.
  f.RF->CurPart->Unions->GetItem(0)->Usable = true;
  copy->Assign(f.RF->CurPart);
  ASSERT_EQ(copy->Unions->Count(), 2);
  EXPECT_TRUE(copy->NumberUnions);
  EXPECT_TRUE(copy->UnionsUseSpecFields);
  const TUnionCol* u = copy->Unions->GetItem(0);
  EXPECT_EQ(u->FirstNum, 1);
  EXPECT_EQ(FromDStr(u->Sep), "");
  EXPECT_EQ(u->Prop.FontColor, 0x0000FF);
  EXPECT_FALSE(u->Usable);
  EXPECT_EQ(u->FirstCol, nullptr);
  // These unions join the two already in the part, so the reset has four to clear.
  f.Run("-ColSpan NUM:1,NUM:2 a -ColSpan \"1~A.S\" b Border 1 -RepNew");
  EXPECT_EQ(f.RF->CurPart->Unions->Count(), 0);
  EXPECT_FALSE(f.RF->CurPart->NumberUnions);
  EXPECT_FALSE(f.RF->CurPart->UnionsUseSpecFields);
  // The current union must go with the list, or it would still name a union of the report before.
  EXPECT_EQ(f.RF->CurUnion, nullptr);
}

}  // namespace
}  // namespace qor::test
