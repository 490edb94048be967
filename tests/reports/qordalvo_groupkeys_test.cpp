/*
 * Runs short report scripts through TRunFixture and checks what the group keys leave behind in the
 * group levels of the current part. The usual path is the same: Run takes the script, Errors is
 * checked for being empty, then Level fetches a TGroupBy whose fields are compared with expected
 * values. A key with a leading dash, such as -Head, acts on level 0, while the same word without
 * it inside -GroupBy acts on the level just opened. Where a second script is needed, a new fixture
 * is made so that nothing carries over from the first. The last test is the reverse case, a script
 * that has to report an error.
 */
#include <gtest/gtest.h>

#include <array>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_groups.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// Index 0 is the level at the top of the script and index 1 the first -GroupBy. CurPart is the
// part left current by the script, so call this after Run.
TGroupBy* Level(TRunFixture& f, int i) { return f.RF->CurPart->GroupBys->GetItem(i); }

// NC keys style the column-number row, LEG keys the totals legend, of the level they stand under;
// HEAD and TAIL start them afresh, and the later of two gives the value.
TEST(GroupKeys, ColumnNumberAndLegendStyles) {
  TRunFixture f;
  // NCColor is given twice on purpose: Red comes first and Green last, and Green is expected
  // below.
  f.Run("-Head NumCols NCColor Red NCBgColor Blue NCFont Arial NCSize 10.5 NCStyle B NCRotate 90 NCColor Green "
        "-GroupBy A.G Tail Legend \"L\" LegColor Red LegAlign Right LegAlign Bottom LegWrap Wrap LegSize 8 "
        "LegStyle I LegFont Courier LegRotate x");
  // The streamed Errors()[0] is evaluated only when the assertion fails, that is when there is at
  // least one error, so an empty list is never indexed. A failure also leaves the test before the
  // levels are read.
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TCellProp& nc = Level(f, 0)->NumColsProp;
  EXPECT_EQ(nc.FontColor, StrToRepColor("Green"));
  EXPECT_EQ(nc.BgColor, StrToRepColor("Blue"));
  EXPECT_EQ(FromDStr(nc.FontName), "Arial");
  // Font sizes are kept in half-points, which lets 10.5 be stored as the integer 21; LegSize 8
  // becomes 16 in the same way.
  EXPECT_EQ(nc.FontSize, 21);
  EXPECT_TRUE(nc.FontStyleSet && nc.FontStyle.Contains(dfsBold));
  EXPECT_EQ(nc.Rotation, 90);
  const TCellProp& leg = Level(f, 1)->LegendProp;
  EXPECT_EQ(leg.FontColor, StrToRepColor("Red"));
  // LegAlign picks the axis from its word: Right sets the horizontal alignment and Bottom the
  // vertical one, so the second LegAlign does not undo the first.
  EXPECT_EQ(leg.HAlign, haRight);
  EXPECT_EQ(leg.VAlign, vaBottom);
  EXPECT_EQ(leg.Wrap, wWrap);
  EXPECT_EQ(leg.FontSize, 16);
  EXPECT_TRUE(leg.FontStyle.Contains(dfsItalic));
  EXPECT_EQ(FromDStr(leg.FontName), "Courier");
  // LegRotate x is not a number, yet it yields 0 and no error, unlike the row count in the last
  // test of this file.
  EXPECT_EQ(leg.Rotation, 0);
  EXPECT_EQ(Level(f, 0)->LegendProp.FontColor, DefaultCellProp.FontColor);  // another level's legend
  TRunFixture g;
  g.Run("-Head NumCols NCColor Red -Head");
  EXPECT_EQ(Level(g, 0)->NumColsProp.FontColor, DefaultCellProp.FontColor);  // HEAD starts afresh
}

// The border sub-keys of the column-number row and of the legend: the value goes to the sides
// given, to all four without side sub-keys; each key starts with no side of its own.
TEST(GroupKeys, BorderSubKeysOfTheColumnNumbersAndTheLegend) {
  using M = std::array<int, 4>;  // L T R B
  // Widths and margins share the type TMargs; turning it into an array allows one comparison for
  // all four sides and fixes their order.
  auto sides = [](const TMargs& m) { return M{m.Left, m.Top, m.Right, m.Bottom}; };
  // Expected values are in twentieths of a point, with -1 for a side that was not set. So 1
  // becomes 20, 1.5 becomes 30, and 3mm is 3 / 25.4 * 72 * 20 = 170.08, stored as 170. In the
  // fourth case the second NCMarg adds the right side and leaves the top at 30; in the fifth the
  // same side is given twice and the later 40 stays.
  const struct {
    const char* keys;
    M widths, margins;
  } cases[] = {
      {"NCBorder 1", {20, 20, 20, 20}, {-1, -1, -1, -1}},
      {"NCBorder 2 Left Bottom", {40, -1, -1, 40}, {-1, -1, -1, -1}},
      {"NCBorder 1 Left NCMarg 3mm", {20, -1, -1, -1}, {170, 170, 170, 170}},
      {"NCMarg 1.5 Top NCMarg 2 Right", {-1, -1, -1, -1}, {-1, 30, 40, -1}},
      {"NCBorder 1 Top NCBorder 2 Top", {-1, 40, -1, -1}, {-1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    f.Run(std::string("-Head NumCols ") + c.keys);
    ASSERT_TRUE(f.Errors().empty()) << c.keys << ": " << f.Errors()[0];
    EXPECT_EQ(sides(Level(f, 0)->NumColsProp.Borders.Widths), c.widths) << c.keys;
    EXPECT_EQ(sides(Level(f, 0)->NumColsProp.Margins), c.margins) << c.keys;
  }
  TRunFixture f;
  // Right belongs to NCBorderColor alone. NCBorderStyle follows without a side and so sets all
  // four, just as LegMarg 2 does after LegBorder 1 Top.
  f.Run("-Head NumCols NCBorderColor Red Right NCBorderStyle Double "
        "-GroupBy A.G Tail Legend L LegBorder 1 Top LegMarg 2 LegBorderColor Blue LegBorderStyle Dotted Left Right");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TCellProp& nc = Level(f, 0)->NumColsProp;
  EXPECT_EQ(nc.Borders.Colors, (std::array<TRepColor, 4>{NoRepColor, NoRepColor, StrToRepColor("Red"), NoRepColor}));
  EXPECT_EQ(nc.Borders.Styles, (std::array<TLineStyle, 4>{lsDouble, lsDouble, lsDouble, lsDouble}));
  const TCellProp& leg = Level(f, 1)->LegendProp;
  EXPECT_EQ(sides(leg.Borders.Widths), (M{-1, 20, -1, -1}));
  EXPECT_EQ(sides(leg.Margins), (M{40, 40, 40, 40}));
  // Colors and Styles use the same left, top, right, bottom order, so index 3 is the bottom side,
  // named by the legend's LegBorderColor through no side sub-key at all.
  EXPECT_EQ(leg.Borders.Colors[3], StrToRepColor("Blue"));
  EXPECT_EQ(leg.Borders.Styles, (std::array<TLineStyle, 4>{lsDotted, lsNone, lsDotted, lsNone}));
  EXPECT_TRUE(SameCellProp(Level(f, 0)->LegendProp, DefaultCellProp));  // the legend of another level
  EXPECT_TRUE(SameCellProp(Level(f, 1)->NumColsProp, DefaultCellProp));
}

// The cell-style sub-keys of HEAD and TAIL are kept with where their arguments stand; the border-
// like ones with the sides given (1 left, 2 top, 4 right, 8 bottom), all four without any.
TEST(GroupKeys, HeadAndTailStyleKeysAreKeptForThePreparePass) {
  TRunFixture f;
  f.Run("-Head Color A.X Red Border A.X 1 Top Right BgColor A.Y Blue -Tail Marg A.X 2 Font * Arial "
        "-GroupBy A.G Head BorderStyle A.G Double");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // ArgPos is the position of the first argument, so the key word stands one before it and the
  // value one after. The texts are read back from f's own script, which is why this helper serves
  // only levels of f.
  auto entries = [&](const std::vector<TLevelStyleKey>& keys) {
    std::vector<std::string> out;
    for (const TLevelStyleKey& k : keys)
      out.push_back(FromDStr(f.RF->GetParText(k.ArgPos - 1)) + " " + FromDStr(f.RF->GetParText(k.ArgPos)) + " " +
                    FromDStr(f.RF->GetParText(k.ArgPos + 1)) + " " + std::to_string(k.Sides));
    return out;
  };
  // Top and Right give 2 + 4 = 6. Color and BgColor take no sides and keep 0, whereas Marg and
  // BorderStyle without sides get 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(entries(Level(f, 0)->HeadStyleKeys),
            (std::vector<std::string>{"Color A.X Red 0", "Border A.X 1 6", "BgColor A.Y Blue 0"}));
  EXPECT_EQ(entries(Level(f, 0)->TailStyleKeys), (std::vector<std::string>{"Marg A.X 2 15", "Font * Arial 0"}));
  EXPECT_EQ(entries(Level(f, 1)->HeadStyleKeys), (std::vector<std::string>{"BorderStyle A.G Double 15"}));
  TRunFixture g;
  g.Run("-Head Color A.X Red -Head");
  EXPECT_TRUE(Level(g, 0)->HeadStyleKeys.empty());  // HEAD starts afresh
}

TEST(GroupKeys, HeadAndTailActOnLevelZeroAtTheTopAndOnTheNewLevelInsideGroupBy) {
  TRunFixture f;
  // The closing -Head and -Tail switch on level 0 and must leave level 1 alone, where Showing Off
  // has turned the head off.
  f.Run("-GroupBy A.G Head Showing Off Tail Seps \"=\" \"\" -Head -Tail");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_TRUE(Level(f, 0)->ShowHead);
  EXPECT_TRUE(Level(f, 0)->ShowTail);
  EXPECT_FALSE(Level(f, 1)->ShowHead);
  EXPECT_TRUE(Level(f, 1)->DefaultHeadText);
  EXPECT_EQ(Level(f, 1)->TailSeps[0], "=");
  EXPECT_EQ(Level(f, 1)->TailSeps[1], "");
  // TAIL without LEGEND gets "Итого:"; SHOWTOTAL under HEAD gives the head's totals row the same.
  EXPECT_EQ(FromDStr(Level(f, 1)->Legend), "Итого:");
  TRunFixture g;
  g.Run("-GroupBy A.G Head ShowTotal Tail Legend \"Всего [*A.G]\" From 2 To 3");
  EXPECT_TRUE(Level(g, 1)->ShowHeadTotal);
  // An explicit LEGEND wins over the default text, even with SHOWTOTAL given earlier under HEAD.
  EXPECT_EQ(FromDStr(Level(g, 1)->Legend), "Всего [*A.G]");
  EXPECT_EQ(Level(g, 1)->LegendFrom, 2);
  EXPECT_EQ(Level(g, 1)->LegendTo, 3);
}

TEST(GroupKeys, TextsGoToTheChosenSequelPositionsAndClearTheGroupText) {
  TRunFixture f;
  // HSequel limits the head's texts to the sequel position. It does not carry over to TAIL, whose
  // Texts has no such sub-key and fills all three positions.
  f.Run("-GroupBy A.G Head Texts \"до\" \"после\" HSequel Tail Texts \"\" \"конец\" "
        "-GroupBy A.H Head ShowingGroup Off ShowGroup Frames \"F1\" \"\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TGroupBy* g = Level(f, 1);
  EXPECT_FALSE(g->Text(gtkBeforeHead, stFirst).IsSet());
  EXPECT_EQ(FromDStr(g->Text(gtkBeforeHead, stSequel).Text), "до");
  EXPECT_EQ(FromDStr(g->Text(gtkAfterHead, stSequel).Text), "после");
  EXPECT_FALSE(g->Text(gtkAfterHead, stLast).IsSet());
  EXPECT_FALSE(g->DefaultHeadText);
  for (TSequelType s : {stFirst, stSequel, stLast}) {
    EXPECT_EQ(FromDStr(g->Text(gtkAfterTail, s).Text), "конец");
    // An empty string counts as no text: the slot stays unset.
    EXPECT_FALSE(g->Text(gtkBeforeTail, s).IsSet());
  }
  EXPECT_TRUE(f.RF->TailTextsGiven);
  TGroupBy* h = Level(f, 2);
  EXPECT_TRUE(h->Text(gtkBeforeHead, stLast).IsFrameName);
  EXPECT_FALSE(h->DefaultHeadText);  // FRAMES after SHOWGROUP clears it again
}

TEST(GroupKeys, BreakMinMaxContinueAndEachRow) {
  // The number after AfterAll is the offset: +2 gives 2, -1 gives -1, a bare 3 gives 3, and none
  // gives 0. None wins over the Page that follows it.
  const struct {
    const char* script;
    TBreakType type;
    int offset;
  } breaks[] = {
      {"-GroupBy A.G Break None Page", btNone, 0},
      {"-GroupBy A.G Break AfterAll+2 Page", btPage, 2},
      {"-GroupBy A.G Break AfterAll-1 Page", btPage, -1},
      {"-GroupBy A.G Break AfterAll3 File", btFile, 3},
      {"-GroupBy A.G Break AfterAll Sheet", btSheet, 0},
  };
  for (const auto& c : breaks) {
    SCOPED_TRACE(c.script);
    TRunFixture f;
    f.Run(c.script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(Level(f, 1)->BreakType, c.type);
    EXPECT_EQ(Level(f, 1)->BreakOffset, c.offset);
  }
  TRunFixture f;
  f.Run("-GroupBy EachRow -GroupBy eachrow Max SubRows 5 Del Continue NextPart -Min Rows 4");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // EachRow is matched without regard to case. With two such levels, the first one's index is
  // kept.
  EXPECT_EQ(f.RF->CurPart->GroupBys->EachRowLevel, 1);
  EXPECT_EQ(Level(f, 2)->MaxMeasure, rgmSubRows);
  EXPECT_EQ(Level(f, 2)->MaxCount, 5);
  EXPECT_EQ(Level(f, 2)->MaxAction, rgaDel);
  EXPECT_TRUE(Level(f, 2)->ContinueNextPart);
  EXPECT_TRUE(f.RF->GroupContinuation);
  EXPECT_EQ(Level(f, 0)->MinCount, 4);  // MIN at the top of the script: level 0
  EXPECT_EQ(Level(f, 2)->MinCount, 0);
  EXPECT_TRUE(f.RF->CurPart->GroupState->CountSubRows);  // MAX by SubRows alone counts sub-rows
  // MIN by Rows counts none; BREAKPAGE announces page breaks of later parts by MayBeNext only.
  const struct {
    // In the last script the second -BreakPage takes back the MayBeNext of the first.
    const char* script;
    bool subRows, mayFollow;
  } flags[] = {
      {"-GroupBy A.G -Min Rows 2", false, false},
      {"-GroupBy A.G -Min SubRows 2 -BreakPage MayBeNext", true, true},
      {"-BreakPage MayBeNext -BreakPage Нет", false, false},
  };
  for (const auto& c : flags) {
    SCOPED_TRACE(c.script);
    TRunFixture g;
    g.Run(c.script);
    ASSERT_TRUE(g.Errors().empty()) << g.Errors()[0];
    EXPECT_EQ(g.RF->CurPart->GroupState->CountSubRows, c.subRows);
    EXPECT_EQ(g.RF->BreakPageMayFollow, c.mayFollow);
  }
}

TEST(GroupKeys, RowsLessRulesFillTheirSlotsAndAThirdReplacesTheSecond) {
  TRunFixture f;
  // Without ForRows a rule goes to the slots for visible rows; ForRows Exist sends the head's rule
  // to those for existing rows. The unknown name in the ForParts list raises no error.
  f.Run("-GroupBy A.G Tail RowsLess 2 Del RowsLess 3 Hide ForParts \"TTotal, nothing, TText2\" "
        "RowsLess 4 Show Head RowsLess 5 Del ForRows Exist");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const auto& r = Level(f, 1)->LessConds;
  EXPECT_EQ(r[0].HideType, rhtDel);  // head, existing rows
  EXPECT_EQ(r[0].RowCount, 5);
  EXPECT_EQ(r[6].HideType, rhtDel);  // tail, visible rows: first slot
  EXPECT_EQ(r[6].RowCount, 2);
  EXPECT_EQ(r[7].HideType, rhtShow);  // the third rule replaced the second
  EXPECT_EQ(r[7].RowCount, 4);
  // The whole rule is replaced, its layers included: TTotal came from the ForParts of the second
  // rule and is gone.
  EXPECT_FALSE(r[7].Layers.Contains(glTTotal));
}

TEST(GroupKeys, ACountThatIsNoIntegerStopsTheRun) {
  TRunFixture f;
  f.Run("-GroupBy A.G Min Rows many");
  ASSERT_FALSE(f.Errors().empty());
  // The message has to quote the offending word, so that the script's writer can find it.
  EXPECT_NE(f.Errors()[0].find("many"), std::string::npos) << f.Errors()[0];
}

}  // namespace
}  // namespace qor
