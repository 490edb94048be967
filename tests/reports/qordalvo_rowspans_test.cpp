// Cells merged over equal rows (ROWSPAN): the settings the key and its sub-keys leave, and the
// spans of every kind in plain text, compared with golden files.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "reports/language/qordalvo_main.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

TEST(RowSpanKeys, EachOccurrenceAddsASettingWithItsSubKeys) {
  test::TRunFixture f;
  f.Run("-RowSpan A.X,A.Y HideTextAndBorders HiddenText \"[*A.X] ещё\" ChangeText No Align Right Align Bottom "
        "Wrap Cut Color Red BgColor Yellow Font Arial Size 10.5 Style B Rotate 90 Border 2pt Bottom "
        "BorderColor Blue BorderStyle Dashed Marg 3pt Left Terminate Last Equal 1 Include Null "
        "-RowSpan A.Z Span -RowSpan A.W Merge Include Something");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::deque<TRowSpanPrevProp>& s = f.RF->RowSpanSettings;
  ASSERT_EQ(s.size(), 3u);
  const TRowSpanPrevProp& a = s[0];
  EXPECT_EQ(FromDStr(a.Cols), "A.X,A.Y");
  EXPECT_EQ(a.SpanType, rstHideText);
  EXPECT_TRUE(a.HideBorders);
  // Taken as written: the prepare pass compiles it.
  EXPECT_EQ(FromDStr(a.HiddenText), "[*A.X] ещё");
  EXPECT_FALSE(a.ChangeText);
  EXPECT_EQ(a.Style.HAlign, haRight);
  EXPECT_EQ(a.Style.VAlign, vaBottom);
  EXPECT_EQ(a.Style.Wrap, wNoWrap);
  EXPECT_EQ(a.Style.FontColor, 255);
  EXPECT_EQ(a.Style.BgColor, 0x00FFFF);
  EXPECT_EQ(FromDStr(a.Style.FontName), "Arial");
  EXPECT_EQ(a.Style.FontSize, 21);
  EXPECT_TRUE(a.Style.FontStyleSet);
  EXPECT_EQ(a.Style.Rotation, 90);
  // The border sub-keys reach the setting through the reference entries: the sides named, or all.
  EXPECT_EQ(a.Style.Borders.Widths.Bottom, 40);
  EXPECT_EQ(a.Style.Borders.Widths.Top, -1);
  EXPECT_EQ(a.Style.Borders.Colors[0], 0xFF0000);
  EXPECT_EQ(a.Style.Borders.Colors[3], 0xFF0000);
  EXPECT_EQ(a.Style.Borders.Styles[1], lsDashed);
  EXPECT_EQ(a.Style.Margins.Left, 60);
  EXPECT_EQ(a.Style.Margins.Right, -1);
  EXPECT_TRUE(a.OwnStyle);
  EXPECT_EQ(a.TerminateLevel, 2147483647);
  EXPECT_EQ(a.EqualLevel, 1);
  EXPECT_TRUE(a.IncludeNulls);
  // Defaults: no style of its own, levels unset, Nulls break the span.
  const TRowSpanPrevProp& b = s[1];
  EXPECT_EQ(b.SpanType, rstSpan);
  EXPECT_FALSE(b.HideBorders);
  EXPECT_TRUE(b.ChangeText);
  EXPECT_FALSE(b.OwnStyle);
  EXPECT_EQ(b.TerminateLevel, -1);
  EXPECT_EQ(b.EqualLevel, -1);
  EXPECT_FALSE(b.IncludeNulls);
  EXPECT_TRUE(b.HiddenText.empty());
  // A word that is no span word: a setting that spans nothing.
  EXPECT_EQ(s[2].SpanType, rstNone);
  EXPECT_FALSE(s[2].IncludeNulls);
}

TEST(RowSpanKeys, LevelsThatAreNoIntegersStopTheRun) {
  for (const char* key : {"Terminate", "Equal"}) {
    SCOPED_TRACE(key);
    test::TRunFixture f;
    f.Run(std::string("-RowSpan A.X Span ") + key + " два");
    ASSERT_FALSE(f.Errors().empty());
    EXPECT_NE(f.Errors()[0].find("два"), std::string::npos) << f.Errors()[0];
  }
}

TEST(RowSpanKeys, RepNewLeavesNoSettingOfTheReportBefore) {
  test::TRunFixture f;
  f.Run("-RowSpan A.X Span HiddenText x -RepNew");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_TRUE(f.RF->RowSpanSettings.empty());
  EXPECT_EQ(f.RF->CurRowSpan, nullptr);
}

struct TTextReport : test::TSpoolRunFixture {
  std::string Build(const std::string& script) {
    F.Run("-RepFormat Text -File " + (Dir / "out.txt") + " " + script);
    return test::ReadUtf8(Dir / "out.txt");
  }
};

// Several reports of one family into one file: each but the last leaves the file open.
std::string Family(std::initializer_list<std::string> reports) {
  std::string s;
  std::size_t n = 0;
  for (const std::string& r : reports) {
    s += r + (++n < reports.size() ? " -RepBuild NoLast -RepNew " : " -RepBuild");
  }
  return s;
}

// A, A, B, B, B with the numbers 1 to 5.
const std::string Names =
    "-RepQ \"\" Fields \"NAME,N I\" Vals \"A,1\" Vals \"A,2\" Vals \"B,3\" Vals \"B,4\" Vals \"B,5\" "
    "-Width A.NAME 8 -Width A.N 3 -Head -NoTotal * ";

TEST(RowSpanText, SpanHideTextAndHideTextAndBordersOverRunsOfEqualValues) {
  TTextReport t;
  // The last report names the same column without ROWSPAN: nothing of the reports before spans it.
  const std::string out = t.Build(Family(
      {Names + "-RowSpan A.NAME Span", Names + "-RowSpan A.NAME HideText",
       Names + "-RowSpan A.NAME HideTextAndBorders",
       // A text longer than its column runs on over the rows of its span.
       "-RepQ \"\" Fields \"NAME,N I\" Vals \"Болты крупные,1\" Vals \"Болты крупные,2\" Vals \"Гайки,3\" "
       "-Width A.NAME 6 -Width A.N 3 -Head -NoTotal * -RowSpan A.NAME Span",
       Names}));
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  test::ExpectGoldenText("build/rowspan_kinds", out);
}

// Two groups of G; X runs on over the change of group, Y follows.
const std::string Groups =
    "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,X,1\" Vals \"a,X,2\" Vals \"b,X,3\" Vals \"b,X,4\" Vals \"b,Y,5\" "
    "-Width A.G 2 -Width A.NAME 8 -Width A.N 3 -NoTotal * -GroupBy A.G Head ";

TEST(RowSpanText, GroupChangesTerminateEqualAndLevelStarts) {
  TTextReport t;
  const std::string out = t.Build(Family({
      // A change of the group starts a span though X repeats.
      Groups + "-RowSpan A.NAME HideText",
      // TERMINATE 0: the group change does not end the span, but the group's head starts it
      // again at a level start, which shows the hidden text.
      Groups + "-RowSpan A.NAME HideText HiddenText \"то же\" Terminate 0",
      // EQUAL 1: no values are compared inside a group: one span per group.
      Groups + "-RowSpan A.NAME HideText Equal 1",
      // The key column spans its groups.
      Groups + "-RowSpan A.G HideText",
      // The blank row that pads the first group to three rows is Null: it goes on with X.
      Groups + "Min Rows 3 -RowSpan A.NAME HideText Include Null",
  }));
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  test::ExpectGoldenText("build/rowspan_levels", out);
}

TEST(RowSpanText, NullsIncludedAndHiddenTexts) {
  TTextReport t;
  // K is Null in the second and third rows.
  const std::string nulls =
      "-RepQ \"\" Fields \"K I,N I\" Vals \"7,1\" Vals \",2\" Vals \",3\" Vals \"9,4\" Vals \"9,5\" "
      "-Null A.K \"-\" -Width A.K 8 -Width A.N 3 -Head -NoTotal * ";
  const std::string out = t.Build(Family({
      // Nulls start spans of their own.
      nulls + "-RowSpan A.K HideText",
      // INCLUDE Null: a Null continues the span before it.
      nulls + "-RowSpan A.K HideText Include Null",
      // The hidden text stands where a repeated value would, evaluated for the row.
      Names + "-Width A.NAME 16 -RowSpan A.NAME HideText HiddenText \"(так же, [*A.N])\"",
  }));
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  test::ExpectGoldenText("build/rowspan_nulls", out);
}


// Blank rows take their part in the spans in both passes: the build merges the cells over the
// rows the preview counted.
TEST(RowSpanText, BlankRowsOfAShortGroupJoinTheSpans) {
  test::TSpoolRunFixture t;
  t.F.Run("-RepFormat HTML -File " + (t.Dir / "out.html") + " " + Groups +
          "Min Rows 3 -RowSpan A.NAME Span Include Null -RepBuild");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  const std::string html = test::ReadUtf8(t.Dir / "out.html");
  // X over the two rows of a and the blank row; X over two rows of b; Y alone.
  std::size_t at = html.find("RowSpan=3");
  ASSERT_NE(at, std::string::npos) << html;
  at = html.find("RowSpan=2", at);
  ASSERT_NE(at, std::string::npos) << html;
  EXPECT_EQ(html.find("RowSpan=", at + 1), std::string::npos) << html;
}


// Of two settings naming a column the later one applies; a span word that is none of the three
// switches nothing on.
TEST(RowSpanText, TheLastSettingNamingAColumnAppliesAndAnUnknownWordSpansNothing) {
  TTextReport plain, later, none;
  const std::string want = plain.Build(Names + "-RepBuild");
  const std::string got = later.Build(Names + "-RowSpan A.NAME HideText HiddenText раз "
                                              "-RowSpan A.NAME,A.N HideText HiddenText два -RepBuild");
  ASSERT_TRUE(later.F.Errors().empty()) << later.F.Errors()[0];
  EXPECT_EQ(got.find("раз"), std::string::npos) << got;
  EXPECT_NE(got.find("два"), std::string::npos) << got;
  EXPECT_EQ(none.Build(Names + "-RowSpan A.NAME Merge -RepBuild"), want);
}

// A column repeated on every horizontal page spans its rows on each of them.
TEST(RowSpanText, EveryPageOfAWideTableMergesTheColumnsCells) {
  test::TSpoolRunFixture t;
  t.F.Run("-RepFormat HTML -File " + (t.Dir / "out.html") + " " + Names +
          "-Page Width 9 Through A.NAME -RowSpan A.NAME Span -RepBuild");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  const std::string html = test::ReadUtf8(t.Dir / "out.html");
  // Two pages, each with the runs of 2 and 3 rows.
  int twos = 0, threes = 0;
  for (std::size_t at = html.find("RowSpan="); at != std::string::npos; at = html.find("RowSpan=", at + 1)) {
    twos += html.compare(at, 9, "RowSpan=2") == 0;
    threes += html.compare(at, 9, "RowSpan=3") == 0;
  }
  EXPECT_EQ(twos, 2) << html;
  EXPECT_EQ(threes, 2) << html;
}

}  // namespace
}  // namespace qor
