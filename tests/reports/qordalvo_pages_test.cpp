// Horizontal pages on the model: the split by width, column count and mask columns, repeated and
// together columns, stretching, mask rounding and mask widths, the parts' page entries.

#include <gtest/gtest.h>

#include "dalvo_fixtures.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/language/qordalvo_libval.h"
#include "platform/db/fieldtype.h"

namespace qor {
namespace {

using test::TRunFixture;

// P is a second page object over the same run form, apart from the form's own HPages, so a test
// sets its limits directly without running a script. F must stay declared before P: members are
// initialised in declaration order and P takes F.RF.
struct Pages : ::testing::Test {
  TRunFixture F;
  THDalvoPages P{F.RF};
  TCols* Cols() { return F.RF->CurPart->Cols; }
  // Columns A.C1, A.C2 ... of the given widths, no borders.
  void Columns(std::initializer_list<int> widths) {
    // Names count from C1, one ahead of the 0-based index: A.C3 in a key is GetItem(2) in the
    // checks.
    int n = 0;
    for (int w : widths) {
      TCol* c = Cols()->Add();
      c->FieldName = ToDStr("C" + std::to_string(++n));
      c->Width = w;
    }
  }
  // Condenses the split into one number per column: its 0-based page, or -1 for a repeated column,
  // whose HPage is not looked at.
  std::vector<int> PagesOfCols() {
    std::vector<int> r;
    for (int i = 0; i < Cols()->Count(); ++i) r.push_back(Cols()->GetItem(i)->OnAllPages ? -1 : Cols()->GetItem(i)->HPage);
    return r;
  }
  // A repeated column's width counts again on each page, so the pages can add up to more than the
  // columns: 80 and 50 for columns totalling 110.
  std::vector<int> PageWidths() {
    std::vector<int> r;
    for (int i = 0; i < P.Count(); ++i) r.push_back(P.GetItem(i)->Width);
    return r;
  }
};

// C1 takes 20 of each page's 100. C2 and C3 bring the first page to 80; C4 would make 110, so it
// opens the second page, which is 20 + 30 = 50 wide.
TEST_F(Pages, SplitByWidthWithARepeatedColumn) {
  Columns({20, 30, 30, 30});
  P.MaxWidth = 100;
  P.Through = {"A.C1"};
  P.PreparePageColumns(Cols());
  P.SplitColumnsIntoPages(Cols());
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{-1, 0, 0, 1}));
  EXPECT_EQ(PageWidths(), (std::vector<int>{80, 50}));
  EXPECT_EQ(Cols()->GetItem(3)->VisibleNumber, 4);
  // Every part keeps one page entry per page.
  EXPECT_EQ(F.RF->CurPart->PageEntries.size(), 2u);
  // A second layout starts from the first page again.
  P.SplitColumnsIntoPages(Cols());
  // The split has to drop its earlier pages and the parts' entries first; appending to them would
  // give 4 here.
  EXPECT_EQ(P.Count(), 2);
  EXPECT_EQ(F.RF->CurPart->PageEntries.size(), 2u);
}

TEST_F(Pages, TheMaximumWidthIsThePageWidthWhenNotGiven) {
  Columns({30, 30});
  P.PageWidth = 40;
  P.SplitColumnsIntoPages(Cols());
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{0, 1}));
}

// The range is measured as a whole before its first column is placed. C3 alone would fit at 80,
// but 60 + 20 + 20 + 20 = 120 exceeds 100, so all three move to the second page.
TEST_F(Pages, ATogetherRangeStartsANewPageAsAWhole) {
  Columns({30, 30, 20, 20, 20});
  P.MaxWidth = 100;
  P.Together = {{"A.C3", "A.C5"}};
  P.PreparePageColumns(Cols());
  P.SplitColumnsIntoPages(Cols());
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ(PageWidths(), (std::vector<int>{60, 60}));
}

TEST_F(Pages, ColumnCountAndMaskColumnLimits) {
  Columns({1, 1, 1, 1, 1});
  // The repeated column uses up one of the three places, which leaves two of the other columns to
  // a page.
  P.MaxCols = 3;
  P.Through = {"A.C1"};
  P.PreparePageColumns(Cols());
  P.SplitColumnsIntoPages(Cols());
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{-1, 0, 0, 1, 1}));

  TRunFixture g;
  THDalvoPages q{g.RF};
  // The second limit counts mask columns, not columns: 2 + 2 = 4 exceeds 3 and starts a page,
  // while 2 + 1 = 3 reaches the limit exactly and still fits.
  for (int cells : {2, 2, 1}) {
    TCol* c = g.RF->CurPart->Cols->Add();
    c->Width = 1;
    c->CellCount = cells;
  }
  q.MaxMaskCols = 3;
  q.SplitColumnsIntoPages(g.RF->CurPart->Cols);
  EXPECT_EQ(g.RF->CurPart->Cols->GetItem(1)->HPage, 1);
  EXPECT_EQ(g.RF->CurPart->Cols->GetItem(2)->HPage, 1);
}

// A column too wide for the limit is neither cut nor dropped. C2 makes 10 + 150 = 160 and stands
// on its own page beyond 100; C3 cannot join it and opens a third page of 10 + 30 = 40.
TEST_F(Pages, AFirstColumnWiderThanThePageOpensASecondPage) {
  Columns({10, 150, 30});
  P.MaxWidth = 100;
  P.Through = {"A.C1"};
  P.PreparePageColumns(Cols());
  P.SplitColumnsIntoPages(Cols());
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{-1, 1, 2}));
  EXPECT_EQ(PageWidths(), (std::vector<int>{10, 160, 40}));  // the first keeps the repeated column
}

// The columns take 90 of 97. Both stretchable ones grow evenly: 3 each gives 96, a fourth unit
// would give 98, so neither reaches its full 5. The page's own width must follow the change.
TEST_F(Pages, StretchingStopsAtTheLastStepThatFits) {
  Columns({30, 30, 30});
  P.MaxWidth = 97;
  Cols()->GetItem(0)->AddWidth = 5;
  Cols()->GetItem(1)->AddWidth = 5;
  P.SplitColumnsIntoPages(Cols());
  P.StretchColumns(Cols());
  EXPECT_EQ(Cols()->GetItem(0)->Width, 33);
  EXPECT_EQ(Cols()->GetItem(1)->Width, 33);
  EXPECT_EQ(Cols()->GetItem(2)->Width, 30);
  EXPECT_EQ(PageWidths(), (std::vector<int>{96}));
  // A maximum column width caps the widening.
  TRunFixture g;
  THDalvoPages q{g.RF};
  TCol* c = g.RF->CurPart->Cols->Add();
  c->Width = 10;
  c->AddWidth = 50;
  c->MaxWidth = 14;
  q.MaxWidth = 100;
  q.SplitColumnsIntoPages(g.RF->CurPart->Cols);
  q.StretchColumns(g.RF->CurPart->Cols);
  EXPECT_EQ(c->Width, 14);
}

// The side borders count towards the mask but not towards the column: 25 + 1 + 1 = 27 rounds up to
// three mask columns of 10, and 30 less the two borders leaves a Width of 28.
TEST_F(Pages, MaskRoundingAndMaskWidths) {
  Columns({25});
  TCol* c = Cols()->GetItem(0);
  c->RoundToMask = true;
  c->BodyProp.Borders.Styles[0] = c->BodyProp.Borders.Styles[2] = lsSolid;
  c->BodyProp.Borders.Widths.Left = c->BodyProp.Borders.Widths.Right = 1;
  P.RoundWidthsToMaskCols(Cols(), 10);
  EXPECT_EQ(c->CellCount, 3);
  EXPECT_EQ(c->Width, 28);
  // Without given widths the total is shared out and the first column takes the remainder. A given
  // 6 is set aside first, leaving 4 for the other two. A total of 0 gives 10 and 0, not two zeros.
  EXPECT_EQ(THDalvoPages::MaskColWidths(10, 3, 0, {}), (std::vector<int>{4, 3, 3}));
  EXPECT_EQ(THDalvoPages::MaskColWidths(10, 3, 0, {6}), (std::vector<int>{6, 2, 2}));
  EXPECT_EQ(THDalvoPages::MaskColWidths(10, 1, 0, {}), (std::vector<int>{10}));
  EXPECT_EQ(THDalvoPages::MaskColWidths(0, 2, 0, {}), (std::vector<int>{10, 0}));
  // The third argument is the index of the first given width to use, so -1 is skipped and 3, 3 are
  // taken as they stand, although they do not add up to 10.
  EXPECT_EQ(THDalvoPages::MaskColWidths(10, 2, 1, {-1, 3, 3}), (std::vector<int>{3, 3}));
}

TEST_F(Pages, TheTotalsLegendEndsBeforeTheFirstTotalsColumn) {
  Columns({5, 5, 5, 5, 5});
  Cols()->GetItem(1)->Exists = false;
  Cols()->GetItem(3)->TotalType = ttSum;
  TGroupBy* g = F.RF->CurPart->GroupBys->GetItem(0);
  g->FromLayer = glBody;
  g->ToLayer = glTText2;  // the tail with its totals
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendFirst, Cols()->GetItem(0));
  EXPECT_EQ(g->LegendLast, Cols()->GetItem(2));  // the hidden second column is skipped
  // A total format ends the legend as a total does.
  TCellProp& total = Cols()->GetItem(2)->TotalProps[0];
  // The format sits on the third column and the second does not exist, so the legend shrinks to
  // the first column alone.
  total.FormatSections = CompileFormatString("x", F.RF, false, false, false, false, false);
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendLast, Cols()->GetItem(0));
  ReleaseFormatCommands(total.FormatSections);
  // LegendFrom and LegendTo are 1-based and count existing columns: number 2 is index 2 and number
  // 3 is index 3. Given bounds may take in a totals column, which the automatic end stops before.
  // With four existing columns, 9 and 6 find nothing and give null.
  g->LegendFrom = 2;
  g->LegendTo = 3;  // existing columns 2 and 3
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendFirst, Cols()->GetItem(2));
  EXPECT_EQ(g->LegendLast, Cols()->GetItem(3));
  g->LegendTo = 9;
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendLast, nullptr);
  g->LegendFrom = 6;
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendFirst, nullptr);
  // No totals row: no legend.
  g->LegendFrom = 1;
  g->ToLayer = glBody;
  g->ShowHeadTotal = false;
  FindLegendCols(F.RF, 0);
  EXPECT_EQ(g->LegendFirst, nullptr);
  FindLegendCols(F.RF, 7);  // no such level: nothing
}

// The number row is centred here even though the column is aligned left. The last argument decides
// the horizontal borders: off gives 10 above and below for this column, on takes over the column's
// own widths, first 0 and later 3 and 4.
TEST_F(Pages, ColumnNumberStyle) {
  TCellProp numbers = DefaultCellProp, col = DefaultCellProp, out;
  col.HAlign = haLeft;
  MakeColNumStyle(F.RF, out, numbers, col, false);
  EXPECT_EQ(out.HAlign, haCenter);
  EXPECT_EQ(out.Borders.Widths.Top, 10);
  EXPECT_EQ(out.Borders.Widths.Bottom, 10);
  MakeColNumStyle(F.RF, out, numbers, col, true);
  EXPECT_EQ(out.Borders.Widths.Top, 0);
  col.Borders.Widths.Top = 3;
  col.Borders.Widths.Bottom = 4;
  MakeColNumStyle(F.RF, out, numbers, col, true);
  EXPECT_EQ(out.Borders.Widths.Top, 3);
  EXPECT_EQ(out.Borders.Widths.Bottom, 4);
}

TEST_F(Pages, EmptyValuesAsTheColumnsTypeTheLatestSettingWins) {
  Columns({10, 10, 10});
  Cols()->GetItem(0)->FieldKind = ftInteger;
  Cols()->GetItem(1)->FieldKind = ftString;
  // Entries apply in order and a later match replaces an earlier one: "*" reaches all three
  // columns, A.C2 then gets its own list, and the leading minus takes A.C3 out again.
  P.Empty = {{"*", "0, 1"}, {"A.C2", ToDStr(" -, нет")}, {"-A.C3", "x"}};
  P.PreparePageColumns(Cols());
  const auto& ints = Cols()->GetItem(0)->EmptyValues;
  ASSERT_EQ(ints.size(), 2u);
  EXPECT_EQ(ints[1].AsInteger(), 1);  // trimmed and converted
  ASSERT_EQ(Cols()->GetItem(1)->EmptyValues.size(), 2u);
  EXPECT_EQ(FromDStr(VarToText(Cols()->GetItem(1)->EmptyValues[1])), "нет");
  EXPECT_TRUE(Cols()->GetItem(2)->EmptyValues.empty());  // the latest excludes it
}

// Rounding comes before the split because the pages are filled with rounded widths: 30 + 30 = 60
// fits in 70, a further 30 does not. Stretching comes last, since the room for it depends on the
// page a column landed on.
TEST_F(Pages, LayoutRoundsSplitsStretchesAndGivesEveryColumnItsPageStarts) {
  Columns({25, 30, 30});
  Cols()->GetItem(0)->RoundToMask = true;
  Cols()->GetItem(2)->AddWidth = 5;
  F.RF->CurPart->MaskWidthes = {10};
  P.MaxWidth = 70;
  P.PreparePageColumns(Cols());
  P.LayoutColumns(Cols());
  EXPECT_EQ(Cols()->GetItem(0)->Width, 30);  // three mask columns
  EXPECT_EQ(Cols()->GetItem(0)->CellCount, 3);
  EXPECT_EQ(PagesOfCols(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(Cols()->GetItem(2)->Width, 35);  // its own page leaves room for the whole stretch
  EXPECT_EQ(PageWidths(), (std::vector<int>{60, 35}));
  // One entry per page, both still -1 after the layout.
  EXPECT_EQ(Cols()->GetItem(1)->PageStartCells, (std::vector<std::int32_t>{-1, -1}));
}

// "W:" lists of frame texts: widths in the sheet's unit to mask widths, empty entries hidden,
// the list ending at a blank or control character; texts without one declare nothing.
TEST(SheetMaskCols, FramesDeclareWidthsAndMergeTailsFirst) {
  const struct {
    const char* text;
    bool declares;
    std::vector<std::pair<int, bool>> cols;
    // 0-based index just behind the list, where the rest of the text goes on: 2 for the prefix, 8
    // + 2 + 4 for the list gives 16. It stays 0 when the text declares nothing.
    std::size_t end;
  } cases[] = {
      {"W:2437.587,,4875 <tr>", true, {{1000, true}, {0, false}, {2000, true}}, 16},
      {" \r\nw:,243.7587\tx", true, {{0, false}, {100, true}}, 14},
      {"W:", true, {}, 2},
      {"<tr>W:100", false, {}, 0},
      {"Width: 10", false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TSheetMaskCol> cols;
    std::size_t end = 0;
    ASSERT_EQ(THDalvoPages::ReadFrameMaskWidths(c.text, cols, end), c.declares);
    std::vector<std::pair<int, bool>> got;
    for (const TSheetMaskCol& m : cols) got.emplace_back(m.Width, m.Visible);
    EXPECT_EQ(got, c.cols);
    EXPECT_EQ(end, c.end);
  }
  TRunFixture f;
  THDalvoPages p{f.RF};
  // A later frame's widths replace the earlier ones where it gives one, and add its further columns.
  p.MergeSheetMaskCols({{10, true}, {20, true}});
  p.MergeSheetMaskCols({{0, false}, {25, true}, {30, true}});
  ASSERT_EQ(p.SheetMaskCols.size(), 3u);
  EXPECT_EQ(p.SheetMaskCols[0].Width, 10);
  EXPECT_EQ(p.SheetMaskCols[1].Width, 25);
  EXPECT_EQ(p.SheetMaskCols[2].Width, 30);
  // Mask rounding takes the first sheet mask column's width before MASKWIDTHES.
  f.RF->CurPart->MaskWidthes = {40};
  // With no sheet columns the first of MaskWidthes counts, and with neither the result is 0.
  EXPECT_EQ(p.RoundingMaskWidth(), 10);
  p.SheetMaskCols.clear();
  EXPECT_EQ(p.RoundingMaskWidth(), 40);
  f.RF->CurPart->MaskWidthes.clear();
  EXPECT_EQ(p.RoundingMaskWidth(), 0);
}

// Put and Add both extend the visible lines. Reset brings the count to 0, so the next line lands
// at index 0 and the earlier texts are out of reach.
TEST(PageLines, PutReusesAddAppendsResetEmpties) {
  TRepLines l;
  l.Put("a", true);
  l.Put("b", true);
  l.ClearLastFlag();
  ASSERT_EQ(l.Count(), 2);
  EXPECT_TRUE(l.Item(0).Flag);
  EXPECT_FALSE(l.Item(1).Flag);
  l.Reset();
  EXPECT_EQ(l.Count(), 0);
  l.Add("c", false);
  EXPECT_EQ(l.Item(0).Text, "c");
}

}  // namespace
}  // namespace qor
