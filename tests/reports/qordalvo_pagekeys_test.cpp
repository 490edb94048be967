#include <gtest/gtest.h>

#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_pages.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// The settings of a script's page keys, read from the run form's pages after the run.
struct TPageKeys {
  TRunFixture F;
  explicit TPageKeys(const std::string& script) { F.Run(script); }
  THDalvoPages& P() { return *F.RF->HPages; }
};

TEST(PageKeys, PageFillsA4WithItsMarginsAndThePageWidth) {
  TPageKeys t("-RepFormat Text -Page");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  EXPECT_EQ(t.P().PaperWidth, 11905);   // 210 mm in twips, truncated
  EXPECT_EQ(t.P().PaperHeight, 16837);  // 297 mm
  const TMargs& m = t.P().PageMargins;
  EXPECT_EQ(std::vector<int>({m.Left, m.Top, m.Right, m.Bottom}), std::vector<int>({1700, 1133, 850, 1133}));
  EXPECT_EQ(t.P().PageWidth, 93);  // 165 mm at 100 twips a character
  TPageKeys html("-RepFormat HTML -Page");
  EXPECT_EQ(html.P().PageWidth, 9355);  // the same in twips
  // Until PAGE or WIDTH the page has no width limit.
  TPageKeys none("-RepFormat Text");
  EXPECT_EQ(none.P().PageWidth, THDalvoPages::MaxPageWidth);
  EXPECT_EQ(none.P().PaperWidth, -1);
}

// MASKWIDTHES: lengths (millimetres, characters in text output), empty items without a width,
// "(n)" repeating an item; a "," after a backslash separates nothing.
TEST(PageKeys, MaskWidthesReadLengthsGapsAndRepeats) {
  const struct {
    const char* script;
    std::vector<int> widths;
  } cases[] = {
      {"-RepFormat HExcel -MaskWidthes \"10, ,15(3)\"", {566, -1, 850, 850, 850}},
      {"-RepFormat Text -MaskWidthes \"10, ,15(3)\"", {10, -1, 15, 15, 15}},
      {"-RepFormat Text -MaskWidthes \"4(x),2(2\"", {4, 2}},
      {"-RepFormat Text -MaskWidthes 3 -MaskWidthes \"\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TRunFixture f;
    f.Run(c.script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.RF->CurPart->MaskWidthes, c.widths);
  }
}

// MASKCOLS and MASKLEVELS assign values to ranges of mask columns: a later range overrides the
// numbers it covers and leaves the rest; items that are no numbers are passed over.
TEST(PageKeys, MaskColsAndLevelsAssignRanges) {
  auto ranges = [](const TValOnDiaps* d) {
    std::vector<std::vector<int>> r;
    for (int i = 0; d && i < d->Count(); ++i) r.push_back({d->GetItem(i)->From, d->GetItem(i)->To, d->GetItem(i)->Value});
    return r;
  };
  const struct {
    const char* script;
    std::vector<std::vector<int>> shown;
  } cases[] = {
      {"-MaskCols 1-10 Off -MaskCols 3-5 On", {{1, 2, 0}, {3, 5, 1}, {6, 10, 0}}},
      {"-MaskCols 20-30 Off -MaskCols 1-10 Off -MaskCols 3-5 On", {{1, 2, 0}, {3, 5, 1}, {6, 10, 0}, {20, 30, 0}}},
      {"-MaskCols 3-5 Off -MaskCols 8 Off -MaskCols 1-6 Yes", {{1, 6, 1}, {8, 8, 0}}},
      {"-MaskCols \"2,x,4 - 5\" Maybe -MaskCols 5-9 No", {{2, 2, 1}, {4, 4, 1}, {5, 9, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TRunFixture f;
    f.Run(c.script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(ranges(f.RF->CurPart->MaskShown), c.shown);
    EXPECT_EQ(f.RF->CurPart->MaskLevels, nullptr);
  }
  TRunFixture f;
  f.Run("-MaskLevels 4 2");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(ranges(f.RF->CurPart->MaskLevels), (std::vector<std::vector<int>>{{4, 4, 2}}));
  TRunFixture bad;
  bad.Run("-MaskLevels 4 two");
  ASSERT_FALSE(bad.Errors().empty());
}

// MARG under PAGE runs before PAGE's finish: the defaults fill only the sides it left unset.
TEST(PageKeys, MarginsGivenUnderPage) {
  const struct {
    const char* keys;
    std::vector<int> margins;  // L T R B
  } cases[] = {
      {"Marg 10 Left", {200, 1133, 850, 1133}},       // points by default
      {"Marg 10", {200, 200, 200, 200}},              // no side: all four
      {"Marg 1cm Top Bottom", {1700, 566, 850, 566}},
      {"Marg 10 Right Marg 20 Left", {400, 1133, 200, 1133}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TPageKeys t(std::string("-RepFormat Text -Page ") + c.keys);
    ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
    const TMargs& m = t.P().PageMargins;
    EXPECT_EQ(std::vector<int>({m.Left, m.Top, m.Right, m.Bottom}), c.margins);
  }
}

TEST(PageKeys, PaperNamesSizesAndOrientation) {
  const struct {
    const char* keys;
    int width, height, code;
    bool landscape;
  } cases[] = {
      {"Paper a3", 16838, 23811, 8, false},
      {"Paper LETTER", 12240, 15840, -1, false},
      {"Paper A9", -1, -1, 0, false},                        // not in the table: nothing changes
      {"Paper A4 Landscape Yes", 16838, 11906, 9, true},     // turned
      {"Paper A4 Landscape On Landscape No", 11906, 16838, 9, false},  // and back
      {"Paper A5 PaperWidth 210 PaperHeight 297", 11905, 16837, 9, false},  // matches A4 upright
      {"Paper A5 PaperWidth 297 PaperHeight 210", 16837, 11905, 11, false},  // rows are upright: no match
      {"PaperWidth 21cm PaperHeight 297", 11905, 16837, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TPageKeys t(std::string("-RepFormat Text -Page ") + c.keys);
    ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
    // PAGE's finish fills what the sub-keys left unset.
    EXPECT_EQ(t.P().PaperWidth, c.width < 0 ? 11905 : c.width);
    EXPECT_EQ(t.P().PaperHeight, c.height < 0 ? 16837 : c.height);
    EXPECT_EQ(t.P().PaperCode, c.code);
    EXPECT_EQ(t.P().Landscape, c.landscape);
  }
}

TEST(PageKeys, WidthsAndLimits) {
  const struct {
    const char* keys;
    int pageWidth, maxWidth, maxCols, maxMaskCols;
  } cases[] = {
      {"-Page Width 60", 60, -2, -1, -1},
      {"-Page Width 25.4mm", 14, -2, -1, -1},  // 1440 twips at 100 a character
      {"-Constraint MaxWidth 150 \"\"", THDalvoPages::MaxPageWidth, -1, -1, -1},  // without WRAP: no limit
      {"-Constraint MaxWidth 150 Wrap", THDalvoPages::MaxPageWidth, 150, -1, -1},
      {"-Constraint MaxWidth 50 wrap -Page Constraint Yes", 93, -2, -1, -1},  // the page width again
      {"-Constraint MaxWidth 50 wrap -Page Constraint No", 93, 50, -1, -1},
      {"-Constraint MaxCols 3 Wrap MaxMaskCols 7 WRAP", THDalvoPages::MaxPageWidth, -2, 3, 7},
      {"-Constraint MaxCols 3 No", THDalvoPages::MaxPageWidth, -2, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TPageKeys t(std::string("-RepFormat Text ") + c.keys);
    ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
    EXPECT_EQ(t.P().PageWidth, c.pageWidth);
    EXPECT_EQ(t.P().MaxWidth, c.maxWidth);
    EXPECT_EQ(t.P().MaxCols, c.maxCols);
    EXPECT_EQ(t.P().MaxMaskCols, c.maxMaskCols);
  }
}

TEST(PageKeys, AColumnCountThatIsNoNumberEndsTheRun) {
  TPageKeys t("-RepFormat Text -Constraint MaxCols x Wrap -Def AFTER 1");
  ASSERT_FALSE(t.F.Errors().empty());
  EXPECT_NE(t.F.Errors()[0].find("'x'"), std::string::npos) << t.F.Errors()[0];
  EXPECT_EQ(t.F.Var("AFTER"), "");  // nothing after the key ran
}

TEST(PageKeys, RepeatedColumnsRangesAndEmptyRows) {
  TPageKeys t("-RepFormat Text -Page Through \"A.A, A.B\\,x\" Through A.C Together \"A.D,A.F\" "
              "Empty \"A.X\" \"0,\" Mirror -Ascii");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  std::vector<std::string> through;
  for (const DStr& s : t.P().Through) through.push_back(FromDStr(s));
  EXPECT_EQ(through, (std::vector<std::string>{"A.A", "A.B,x", "A.C"}));
  ASSERT_EQ(t.P().Together.size(), 1u);
  EXPECT_EQ(t.P().Together[0].first, "A.D");
  EXPECT_EQ(t.P().Together[0].second, "A.F");
  ASSERT_EQ(t.P().Empty.size(), 1u);
  EXPECT_EQ(t.P().Empty[0].second, "0,");
  EXPECT_TRUE(t.F.RF->CurPart->HasEmptyRowRules);
  EXPECT_TRUE(t.F.RF->MirrorMargins);
  EXPECT_TRUE(t.F.RF->CurPart->DosCodePage);
}

TEST(PageKeys, HeadersAndFootersForTheirFormat) {
  TPageKeys t("-RepFormat HTML -Page Header \"first\" Space 10 Footer \"foot\" "
              "-Page Header \"second\" For RTF Space 20 Footer \"html foot\" For HTML");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  EXPECT_EQ(t.P().HeaderText, "first");  // the RTF header is not this report's
  EXPECT_EQ(t.P().HeaderSpace, 566);     // 10 mm
  EXPECT_EQ(t.P().FooterText, "html foot");
  EXPECT_EQ(t.P().FooterSpace, -1);
}

TEST(PageKeys, CharWidthKeepsAUsableWidth) {
  const struct {
    const char* arg;
    int twips;
  } cases[] = {{"Normal", 148}, {"condensed", 89}, {"2.5", 141}, {"0", 100}, {"-3", 100}, {"wide", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    TPageKeys t(std::string("-RepFormat Text -CharWidth ") + c.arg);
    ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
    EXPECT_EQ(t.F.RF->CurPart->CharWidth, c.twips);
  }
}

// REPNEW starts the next report with none of the page, column or style keys of the report before.
TEST(PageKeys, RepNewResetsThePageSettings) {
  TPageKeys t("-RepFormat Text -Page Paper A3 Width 50 Through A.A Together \"A.B,A.C\" Empty A.X 1 Mirror "
              "Header h -Constraint MaxCols 2 Wrap -Ascii -CharWidth Normal -TextSplit 5 Wrap "
              "-Color A.X Red Head -AutoWidth A.X 100 Exclude Head -Font \"1~A.Y\" Arial -CellFormat A.X 0 "
              "-ColsIf A.X AllNull Hide -Head Color A.X Red NumCols NCColor Red NCBorder 1 "
              "-Tail BgColor A.X Blue Legend L LegColor Red LegMarg 2 -RepNew");
  ASSERT_TRUE(t.F.Errors().empty()) << t.F.Errors()[0];
  EXPECT_EQ(t.P().PaperWidth, -1);
  EXPECT_EQ(t.P().PaperCode, 0);
  EXPECT_EQ(t.P().PageWidth, THDalvoPages::MaxPageWidth);
  EXPECT_EQ(t.P().MaxCols, -1);
  EXPECT_TRUE(t.P().Through.empty());
  EXPECT_TRUE(t.P().Together.empty());
  EXPECT_TRUE(t.P().Empty.empty());
  EXPECT_TRUE(t.P().HeaderText.empty());
  EXPECT_FALSE(t.F.RF->MirrorMargins);
  EXPECT_FALSE(t.F.RF->CurPart->DosCodePage);
  EXPECT_EQ(t.F.RF->CurPart->CharWidth, TReportPart::DefaultCharWidth);
  EXPECT_FALSE(t.F.RF->CurPart->HasEmptyRowRules);
  EXPECT_EQ(t.F.RF->CurPart->TextSplitLimit, 2147483647);
  EXPECT_EQ(t.F.RF->CurPart->TextSplitType, cstNoSet);
  EXPECT_TRUE(t.F.RF->CurPart->ColKeys.empty());  // no column or style key of the first report
  EXPECT_TRUE(t.F.RF->CurPart->SpecItems.empty());
  EXPECT_EQ(t.F.RF->CurPart->PrepArgs->Count(), 0);
  EXPECT_FALSE(t.F.RF->CurPart->HasColsIf);
  const TGroupBy* level = t.F.RF->CurPart->GroupBys->GetItem(0);
  EXPECT_TRUE(level->HeadStyleKeys.empty());
  EXPECT_TRUE(level->TailStyleKeys.empty());
  EXPECT_TRUE(SameCellProp(level->NumColsProp, DefaultCellProp));
  EXPECT_TRUE(SameCellProp(level->LegendProp, DefaultCellProp));
}

}  // namespace
}  // namespace qor
