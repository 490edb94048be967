// Composite column orders (";" lists with cell spans) and cross grids: the cell descriptions the
// order builds, the layout of a page's body cells over sub-rows and mask columns, and whole
// reports in plain text against golden files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_layout.h"
#include "reports/output/qordalvo_virrow.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// ---- the cell descriptions of a composite order

// The part's columns from the fields of a values source, ordered by the script's COLORDER.
void PrepareOrder(TRunFixture& f, const std::string& fields, const std::string& keys) {
  f.Run("-RepQ \"\" Fields \"" + fields + "\" " + keys);
  TReportPart* part = f.RF->CurPart;
  bool hasTotal = false;
  AddSourceColumns(f.RF, 0, part->Datas->GetItem(0), hasTotal);
  ApplyColumnOrder(f.RF, part);
}

// "FIELD row cells|rows" per description, with "<end>" for a span to the end of the block.
std::string Descriptions(const TReportPart* part) {
  std::string s;
  for (int i = 0; i < part->CellDescs->Count(); ++i) {
    const TCellDesc* d = part->CellDescs->GetItem(i);
    const auto* c = reinterpret_cast<const TCol*>(d->Link1);
    s += (c ? FromDStr(c->FieldName) : "X" + std::to_string(d->CrossIndex + 1)) + " " + std::to_string(d->Row) + " " +
         std::to_string(d->ColSpan) + "|" +
         (d->RowSpan == ColListRowsToEnd ? std::string("<end>") : std::to_string(d->RowSpan)) + "; ";
  }
  return s;
}

TEST(CompositeOrder, DescribesItsItemsAndTheUnlistedColumns) {
  struct TCase {
    const char* keys;
    bool composite;
    const char* cells;
  } cases[] = {
      // spans as written; a missing row span reaches the end of the block
      {"-ColOrder \"A(1|1),B(2|1);C(3)\" AddCols Off", true, "A 0 1|1; B 0 2|1; C 1 3|<end>; "},
      {"-ColOrder \"A(1|TOEND),B(1|);C\" AddCols Off", true, "A 0 1|<end>; B 0 1|<end>; C 1 1|<end>; "},
      // the unlisted columns at the star, with its sub-row and spans
      {"-ColOrder \"A;*(2|1),C\"", true, "A 0 1|<end>; B 1 2|1; D 1 2|1; C 1 1|<end>; "},
      // without a star (ADDCOLS on): after the first sub-row's cells, one cell wide, to the end
      {"-ColOrder \"A;C\"", true, "A 0 1|<end>; B 0 1|<end>; D 0 1|<end>; C 1 1|<end>; "},
      // empty items are passed over; a list of one sub-row is not composite
      {"-ColOrder \"A,,B;;C\" AddCols Off", true, "A 0 1|<end>; B 0 1|<end>; C 2 1|<end>; "},
      {"-ColOrder \"A(2|1),B\"", false, ""},
      // a "~" item is a special field's: not described, its column comes as unlisted
      {"-ColOrder \"A;C,L~A.B\"", true, "A 0 1|<end>; B 0 1|<end>; D 0 1|<end>; C 1 1|<end>; "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TRunFixture f;
    PrepareOrder(f, "A,B,C,D", c.keys);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.RF->CurPart->CompositeOrder, c.composite);
    EXPECT_EQ(Descriptions(f.RF->CurPart), c.cells);
  }
}

TEST(CompositeOrder, AnItemNamingNoColumnEndsTheRun) {
  test::TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat Text -File " + (dir / "out.txt") +
        " -RepQ \"\" Fields \"A,B\" Vals \"a,b\" -ColOrder \"A;НЕТ\" -RepBuild -Log \"after\"");
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0], "Неизвестное поле \"НЕТ\" в -ColOrder");
  EXPECT_EQ(f.Log().find("after"), std::string::npos) << f.Log();
}

// ---- whole reports in plain text

const char* const kGoods =
    "-RepQ \"\" Fields \"N I,NAME,UNIT,PRICE F,NOTE\" "
    "Vals \"1,Болты,шт,10.5,Оцинкованные с шестигранной головкой\" Vals \"2,Гайки,кг,2,\" "
    "-Width A.N 3 -Width A.NAME 10 -Width A.UNIT 4 -Width A.PRICE 6 -Width A.NOTE 18 -Head ";

// Months' sums of regions: three heading values for the north, two for the south.
const char* const kSales =
    "-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,янв,5\" Vals \"Север,фев,6\" Vals \"Север,мар,7\" "
    "Vals \"Юг,янв,8\" Vals \"Юг,фев,9\" -Width A.R 6 -Width A.M 4 -Width A.S 4 -Head ";

TEST(CompositeReport, TextGoldenFiles) {
  struct TCase {
    const char* golden;
    const char* data;
    const char* keys;
  } cases[] = {
      // NAME and UNIT side by side over PRICE and NOTE; N and the price down the whole block
      {"composite_order", kGoods, "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" -RepBuild"},
      // the column numbers and the totals take the body cells' places; the legend spans N and
      // NAME only as far as they stand side by side
      {"composite_totals", kGoods,
       "-NoTotal * -Total A.PRICE Sum -Head NumCols -Tail Legend \"Итого:\" "
       "-ColOrder \"N(1|1),NAME(1|1),UNIT(1|1);PRICE(2),NOTE(2)\" -RepBuild"},
      // unions stand above the composite head, the inner one under the outer; N, under none,
      // reaches the head's top
      {"composite_unions", kGoods,
       "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" -ColSpan \"A.NAME,A.NOTE\" \"Всё\" SubRows 2 "
       "-ColSpan \"A.NAME,A.UNIT\" \"Товар\" -RepBuild"},
      // items without spans reach the end of the block: the second sub-row starts right of them
      {"composite_tall", kGoods, "-ColOrder \"N,NAME;UNIT,PRICE\" AddCols Off -RepBuild"},
      // the months in a grid of two columns, filled along the rows and down the columns; the
      // filler closes the north's grid
      {"composite_grid_rightdown", kSales, "-Cross A.M A.S FixColsCount 2 -RepBuild"},
      {"composite_grid_downright", kSales, "-Cross A.M A.S FixRowsCount 2 Direction DownRight -RepBuild"},
      // the grid placed by the order list under the region, two cells wide
      {"composite_grid_order", kSales,
       "-Width A.R 9 -Cross A.M A.S FixColsCount 2 -ColOrder \"R(2|1);Cross:1(2)\" -RepBuild"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.golden);
    test::TSpoolRunFixture b;
    b.F.Run("-RepFormat Text -File " + (b.Dir / "out.txt") + " " + c.data + c.keys);
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    test::ExpectGoldenText(std::string("build/") + c.golden, test::ReadUtf8(b.Dir / "out.txt"));
  }
}

// The page split measures a composite block by its widest sub-row: stacked columns are not added
// side by side, so a block that fits the page stays on one; one wider than the page is still cut.
TEST(CompositeReport, ThePageSplitMeasuresTheWidestSubRow) {
  const std::string order = "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" ";
  auto build = [&](const std::string& keys, int& pages) {
    test::TSpoolRunFixture b;
    b.F.Run("-RepFormat Text -File " + (b.Dir / "out.txt") + " " + kGoods + keys + order + "-RepBuild");
    EXPECT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    pages = 0;
    for (int i = 0; i < b.F.RF->CurPart->Cols->Count(); ++i)
      pages = std::max(pages, b.F.RF->CurPart->Cols->GetItem(i)->HPage + 1);
    return test::ReadUtf8(b.Dir / "out.txt");
  };
  int pages = 0;
  const std::string whole = build("", pages);
  EXPECT_EQ(build("-Page Width 36 ", pages), whole);
  EXPECT_EQ(pages, 1);
  build("-Page Width 20 ", pages);
  EXPECT_EQ(pages, 2);
}

// A second report after REPNEW has nothing of the first's composite order: its own columns in
// one line (the first's order would name columns the second has not).
TEST(CompositeReport, RepNewLeavesNothingOfTheFirstOrder) {
  test::TSpoolRunFixture b;
  b.F.Run("-RepFormat Text -File " + (b.Dir / "out.txt") + " " + kGoods +
          "-ColOrder \"N,NAME(1|1);PRICE\" -RepBuild -RepNew -File " + (b.Dir / "second.txt") +
          " -RepQ \"\" Fields \"X,Y\" Vals \"x,y\" -Width A.X 2 -Width A.Y 2 -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_FALSE(b.F.RF->CurPart->CompositeOrder);
  EXPECT_EQ(b.F.RF->CurPart->CellDescs->Count(), 0);
  EXPECT_EQ(test::ReadUtf8(b.Dir / "second.txt"), "x  y \n");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// ---- the layout of one page's body cells

// "FIELD cells from-to sub-rows from-to type" per cell in the order they are added, then the
// widths of the page's mask columns.
std::string PageLayout(TReportPart* part, const std::vector<int>& widths) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    c->Width = i < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(i)] : 1;
    c->PageStartCells.assign(1, -1);
  }
  TAutoFree<TMaskSubCols> mask(New<TMaskSubCols>());
  const std::vector<TCellPlace> places = AddCompositeBodyCells(part, 0, mask.get());
  static const char* const types[] = {"val", "one", "fix", "end"};
  std::string s;
  for (const TCellPlace& p : places)
    s += FromDStr(p.Column->FieldName) + " " + std::to_string(p.ColFrom) + "-" + std::to_string(p.ColTo) + " " +
         std::to_string(p.SubRowFrom) + "-" +
         (p.SubRowTo == TCol::LayoutToEnd ? std::string("E") : std::to_string(p.SubRowTo)) + " " +
         types[p.HeightType] + "; ";
  s += "mask";
  for (int i = 0; i < mask->Count(); ++i) s += " " + std::to_string(mask->GetItem(i)->Width);
  return s;
}

TEST(CompositeLayout, CellsTakeTheFirstFreeCellOfTheirSubRow) {
  struct TCase {
    const char* order;
    std::vector<int> widths;  // of A, B, C, D, E in the fields' order
    const char* layout;
  } cases[] = {
      // C stands under A down to the end of the block and makes no mask column of its own
      {"A(1|1),B(1|1);C(1|1)", {3, 4, 5}, "A 0-0 0-0 one; B 1-1 0-0 one; C 0-0 1-E end; mask 3 4"},
      // without spans every item reaches the end of the block: C goes right of B
      {"A,B;C", {3, 4, 5}, "A 0-0 0-E end; B 1-1 0-E end; C 2-2 1-E end; mask 3 4 5"},
      // A over two of three sub-rows: the second sub-row starts after it, the third under it
      {"A(1|2),B(1|1);C(1|1);D", {3, 4, 5, 6},
       "A 0-0 0-1 fix; B 1-1 0-0 one; C 1-1 1-1 one; D 0-0 2-E end; mask 3 4"},
      // a gap under A is filled first; E goes past B, which reaches down
      {"A(1|1),B,C(1|1);D(1|1),E(1|1)", {3, 4, 5, 6, 7},
       "A 0-0 0-0 one; B 1-1 0-E end; C 2-2 0-0 one; D 0-0 1-E end; E 2-2 1-E end; mask 3 4 5"},
      // a cell of width 10 over three new mask columns; a cell wider than those above it makes
      // the rest of its width a mask column of its own
      {"A(3|1);B(4|1)", {10, 12}, "A 0-2 0-0 one; B 0-3 1-E end; mask 4 3 3 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.order);
    TRunFixture f;
    PrepareOrder(f, "A,B,C,D,E", std::string("-ColOrder \"") + c.order + "\" AddCols Off");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(PageLayout(f.RF->CurPart, c.widths), c.layout);
  }
}

TEST(CompositeLayout, FixedMaskWidthsWinOverTheShares) {
  TRunFixture f;
  PrepareOrder(f, "A,B", "-ColOrder \"A(3|1);B\" AddCols Off -MaskWidthes 6");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(PageLayout(f.RF->CurPart, {10, 1}), "A 0-2 0-0 one; B 0-0 1-E end; mask 6 2 2");
}

// A cross's heading values at the places of its grid, read from the columns as the report's last
// layout left them: per heading value (in the order of their values) the sub-rows of its body
// cell, "-" for none.
std::string GridPlaces(const std::string& crossKeys, int values) {
  test::TSpoolRunFixture b;
  std::string data = "-RepQ \"\" Fields \"R,M I,S I,T I\"";
  for (int v = 1; v <= values; ++v)
    data += " Vals \"r," + std::to_string(v) + "," + std::to_string(v * 10) + "," + std::to_string(v * 100) + "\"";
  b.F.Run("-RepFormat Text -File " + (b.Dir / "out.txt") + " " + data + " -Head " + crossKeys + " -RepBuild");
  if (!b.F.Errors().empty()) return b.F.Errors()[0];
  static const char* const types[] = {"val", "one", "fix", "end"};
  std::string s;
  const TCols* cols = b.F.RF->CurPart->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    const TCol* c = cols->GetItem(i);
    if (c->HorType == htHorBody && c->Hor && c->Hor->Ready)
      s += c->LayoutRow < 0 ? std::string("- ")
                            : std::to_string(c->LayoutRow) + "-" +
                                  (c->LayoutRowTo == TCol::LayoutToEnd ? std::string("E") : std::to_string(c->LayoutRowTo)) +
                                  " " + types[c->LayoutHeightType] + " ";
    else if (c->HorType == htSimpleField && c->Exists)
      s += "[" + FromDStr(c->FieldName) + " " + std::to_string(c->LayoutRow) + "-" +
           (c->LayoutRowTo == TCol::LayoutToEnd ? std::string("E") : std::to_string(c->LayoutRowTo)) + "] ";
  }
  return s;
}

TEST(CompositeLayout, HeadingValuesTakeTheirGridPlaces) {
  struct TCase {
    const char* keys;
    int values;
    const char* places;
  } cases[] = {
      // along the rows: 1 and 2 in sub-row 0, 3 from sub-row 1 to the end; R and T span the block
      {"-Cross A.M A.S FixColsCount 2 FillEmpty Off", 3, "[R 0-E] 0-0 one 0-0 one 1-E end [T 0-E] "},
      // down the columns: 1 and 3 in sub-row 0, 2 in sub-row 1
      {"-Cross A.M A.S FixRowsCount 2 Direction DownRight FillEmpty Off", 3,
       "[R 0-E] 0-0 one 1-E end 0-0 one [T 0-E] "},
      // a fixed grid of four places drops the fifth and sixth heading values
      {"-Cross A.M A.S FixColsCount 2 FixRowsCount 2", 6, "[R 0-E] 0-0 one 0-0 one 1-E end 1-E end - - [T 0-E] "},
      // a grid of three rows in one column
      {"-Cross A.M A.S FixColsCount 1", 3, "[R 0-E] 0-0 one 1-1 one 2-E end [T 0-E] "},
      // the grid of one body field of two placed by the order under R: the sub-rows below R's
      {"-Cross A.M \"A.S,A.T\" FixColsCount 2 -ColOrder \"R(1|1);Cross:1:A.S(2)\" AddCols Off", 3,
       "[R 0-0] 1-1 one - 1-1 one - 2-E end - "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(GridPlaces(c.keys, c.values), c.places);
  }
}

}  // namespace
}  // namespace qor
