#include <gtest/gtest.h>

#include <tuple>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_pack.h"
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

// ROWHEIGHT: codes (exclusions first), a condition and a height in whole millimetres, for every
// format or only the one FOR names; the settings reset clears the rules and the single-line flag.
TEST(PageKeys, RowHeightRulesFromCodesConditionAndHeight) {
  using Id = std::tuple<int, int, bool>;  // layer, line, excluded
  const struct {
    const char* script;
    std::vector<Id> codes;  // empty: no rule
    double height;
    bool condition, singleLine;
  } cases[] = {
      {"-RepFormat FlatODS -RowHeight \"Body+0,-HHead\" \"\" 10", {{glHHead, 0, true}, {glBody, 1, false}}, 10, false, true},
      {"-RepFormat FlatODS -RowHeight \"*, 3 ,TTotal\" \"\" 1cm", {{-1, 0, false}, {glNone, 3, false}, {glTTotal, 0, false}}, 10, false, false},
      {"-RepFormat FlatODS -RowHeight \"Body+x,TTotal+-1,HHead+2,x\" \"\" 4.7", {{glBody, 0, false}, {glTTotal, 0, false}, {glHHead, 3, false}, {glNone, 0, false}}, 4, false, true},
      {"-RepFormat FlatODS -RowHeight \"-3,*,-Body\" 2 \"\"", {{glNone, 3, true}, {glBody, 0, true}, {-1, 0, false}}, -1, true, false},
      {"-RepFormat HExcel -RowHeight Body \"\" 10 For RTF", {}, 0, false, false},
      {"-RepFormat HExcel -RowHeight Body \"\" 10 For HExcel", {{glBody, 0, false}}, 10, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TRunFixture f;
    f.Run(c.script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.RF->CurPart->SingleLineRowHeights, c.singleLine);
    if (c.codes.empty()) {
      EXPECT_TRUE(f.RF->RowHeightRules.empty());
      continue;
    }
    ASSERT_EQ(f.RF->RowHeightRules.size(), 1u);
    const TRF::TRowHeightRule& rule = f.RF->RowHeightRules[0];
    std::vector<Id> codes;
    for (const TRF::TRowId& id : rule.Codes) codes.emplace_back(id.Layer, id.Line, id.Exclude);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(rule.Height, c.height);
    EXPECT_EQ(rule.Condition != nullptr, c.condition);
  }
  // Body+0 gives the body layer's first line its height; the excluded head none.
  TRunFixture f;
  f.Run("-RepFormat FlatODS -RowHeight \"Body+0,-HHead\" \"\" 10 -RowHeight * 3 \"\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  double h = 0;
  EXPECT_FALSE(f.RF->GetRowHeight(h, glBody, 7, 7));  // the later rule has no height
  f.RF->RowHeightRules.pop_back();
  EXPECT_TRUE(f.RF->GetRowHeight(h, glBody, 7, 7));
  EXPECT_EQ(h, 10);
  EXPECT_FALSE(f.RF->GetRowHeight(h, glBody, 8, 7));
  EXPECT_FALSE(f.RF->GetRowHeight(h, glHHead, 1, 1));
  f.Run("-RepNew");
  EXPECT_TRUE(f.RF->RowHeightRules.empty());
  EXPECT_FALSE(f.RF->CurPart->SingleLineRowHeights);
}

// IFMORELINES: HORSEP and VERSEP add rules for the pending column list; their line counts are
// strict integers.
TEST(PageKeys, IfMoreLinesAddsSeparatorRulesForItsColumns) {
  TRunFixture f;
  f.Run("-IfMoreLines \"A.X,A.Y\" HorSep 2 \"!\" \"!!\" VerSep 1 \"|=\" \"-\" -IfMoreLines A.Z VerSep 3 \"~\" \"\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TIfMoreLines* r = f.RF->CurPart->IfMoreLines;
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->FindFor(true, "A", "Y")->SepText2, "!!");
  EXPECT_EQ(r->FindFor(true, "A", "Y")->LineCount, 2);
  EXPECT_EQ(r->FindFor(false, "A", "X")->SepText1, "|=");
  EXPECT_EQ(r->FindFor(false, "A", "Z")->LineCount, 3);
  EXPECT_EQ(r->FindFor(true, "A", "Z"), nullptr);
  f.Run("-RepNew");
  EXPECT_EQ(f.RF->CurPart->IfMoreLines->Count(), 0);
  for (const char* script : {"-IfMoreLines A.X HorSep two a b", "-IfMoreLines A.X VerSep \"\" a b"}) {
    SCOPED_TRACE(script);
    TRunFixture bad;
    bad.Run(script);
    ASSERT_FALSE(bad.Errors().empty());
    EXPECT_NE(bad.Errors()[0].find("is not a valid integer value"), std::string::npos) << bad.Errors()[0];
  }
}

// The mask, IFMORELINES, row-height and pack settings go with the settings reset, and a part
// copied from another takes its own copies of them.
TEST(PageKeys, LayoutSettingsGoWithTheResetAndAreCopiedWithThePart) {
  TRunFixture f;
  const std::string keys = "-RepFormat FlatODS -MaskWidthes 10 -MaskCols 1-3 Off -MaskLevels 2 1 "
                           "-IfMoreLines A.X HorSep 2 a b -RowHeight Body+1 \"\" 5 -PackVar V Sum";
  f.Run(keys);
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TReportPart* source = f.RF->CurPart;
  auto* copy = static_cast<TReportPart*>(source->Collection()->Add());
  copy->Assign(source);
  EXPECT_EQ(copy->MaskWidthes, source->MaskWidthes);
  ASSERT_NE(copy->MaskShown, nullptr);
  EXPECT_NE(copy->MaskShown, source->MaskShown);
  EXPECT_EQ(copy->MaskShown->ValueAt(2, 1), 0);
  EXPECT_EQ(copy->MaskLevels->ValueAt(2, 0), 1);
  EXPECT_EQ(copy->IfMoreLines->Count(), 1);
  EXPECT_TRUE(copy->SingleLineRowHeights);
  ASSERT_EQ(copy->PackVars.size(), 1u);
  EXPECT_NE(copy->PackVars[0], source->PackVars[0]);
  f.Run("-RepNew");
  EXPECT_TRUE(source->MaskWidthes.empty());
  EXPECT_EQ(source->MaskShown, nullptr);
  EXPECT_EQ(source->MaskLevels, nullptr);
  EXPECT_EQ(source->IfMoreLines->Count(), 0);
  EXPECT_FALSE(source->SingleLineRowHeights);
  EXPECT_TRUE(source->PackVars.empty());
  EXPECT_TRUE(f.RF->RowHeightRules.empty());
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
  EXPECT_EQ(t.F.RF->CurPart->SpecFields, nullptr);
  EXPECT_FALSE(t.F.RF->CurPart->HasSpecFields);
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
