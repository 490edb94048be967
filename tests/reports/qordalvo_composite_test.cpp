// Composite column orders (";" lists with cell spans) and cross grids: the cell descriptions the
// order builds, the layout of a page's body cells over sub-rows and mask columns, and whole
// reports in plain text against golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The report as UTF-8 against its golden file (QOR_UPDATE_GOLDEN=1 rewrites it: read the diff).
void ExpectGolden(const std::string& name, const std::string& fileBytes) {
  const std::string got = FromDStr(DStr(fileBytes.data(), fileBytes.size()));
  const auto path = std::filesystem::path(QOR_SOURCE_DIR) / "tests/reports/golden/build" / (name + ".txt");
  if (const char* u = std::getenv("QOR_UPDATE_GOLDEN"); u && std::string(u) == "1") {
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << "golden file " << path;
}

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
    ExpectGolden(c.golden, ReadAll(b.Dir / "out.txt"));
  }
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
