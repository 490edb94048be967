// Marks in built reports: cases that colour cells, a later case overriding an earlier one, ELSE,
// FOR marks on the current column, rows deleted by a mark, marks on blank rows, a level mark's
// row action.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/qorcls.h"
#include "reports/model/qordalvo_cols.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* kRows = " -RepQ \"\" Fields \"G,NAME\" Vals \"a,x\" Vals \"a,y\" Vals \"b,z\" Vals \"b,w\"";

TEST(Marks, ARowMarkDeletesRowsAndEndsAtTheDeletingCase) {
  test::TTempDir dir;
  TRunFixture f;
  // PP(0) is the number of rows counted before this one: the second and fourth rows match
  f.Run("-RepFormat Text -File " + (dir / "out.txt") + kRows +
        " -Mark \"PP(0)\" Case \"1,3\" G Row Del Case 1 G Row Show -Width * 4 -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  std::string out = ReadFileText(dir / "out.txt");
  std::erase(out, '\r');
  EXPECT_EQ(out, "a    x   \nb    z   \n");
}

TEST(Marks, CasesColourTheCellsTheyNameInHtml) {
  test::TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat HTML -File " + (dir / "out.html") + kRows +
        " -Mark \"PP(0)\" Case 0 NAME BgColor Red Case \"0,1\" \"G,NAME\" Color Blue Else G Color Green"
        " -Mark \"PP(0)\" For \"G,NAME\" Case 2 CurCol Style B -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string out = ReadFileText(dir / "out.html");
  SCOPED_TRACE(out);
  // the look of a class of the style sheet
  auto look = [&](const std::string& cls) {
    const std::size_t at = out.find("." + cls + "{");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('}', at) - at);
  };
  // row 1: both cases, the second's colour over the first's background; row 2: the second case;
  // row 3: ELSE on G and the FOR mark's CURCOL case on each column; row 4: ELSE only
  EXPECT_NE(out.find("<tr><td class=r2>a<td class=r3>x</tr>\n<tr><td class=r2>a<td class=r2>y</tr>\n"
                     "<tr><td class=r4>b<td class=r5>z</tr>\n<tr><td class=r6>b<td class=r1>w</tr>"),
            std::string::npos);
  EXPECT_NE(look("r2").find("color:#0000FF;background:window;"), std::string::npos);
  EXPECT_NE(look("r3").find("color:#0000FF;background:#FF0000;"), std::string::npos);
  EXPECT_NE(look("r4").find("color:#008000;background:window;font-weight:700"), std::string::npos);
  EXPECT_NE(look("r5").find("color:windowtext;background:window;font-weight:700"), std::string::npos);
  EXPECT_NE(look("r6").find("color:#008000;background:window;"), std::string::npos);
  EXPECT_EQ(look("r6").find("font-weight"), std::string::npos);
  EXPECT_EQ(look("r1").find("font-weight"), std::string::npos);
}

// The field name of the column a formula is evaluated for.
void MarkCurColFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  result = Variant(CurrentRF && CurrentRF->CurCol ? FromDStr(CurrentRF->CurCol->FieldName) : std::string());
}

// A case naming CURCOL and a column: the named column always, each FOR column only while the
// formula is evaluated for it.
TEST(Marks, ACaseNamingCurColAndAColumnFormatsTheColumnAlways) {
  RegisterScriptFunc("TestMarkCurCol", &MarkCurColFunc, {2});
  test::TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat HTML -File " + (dir / "out.html") + " -RepQ \"\" Fields \"G,NAME,NOTE\" Vals \"a,x,y\""
        " -Mark TestMarkCurCol For \"NAME,NOTE\" Case NAME \"CurCol,G\" Color Red -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string out = ReadFileText(dir / "out.html");
  SCOPED_TRACE(out);
  // G and NAME red (one class), NOTE as it was
  EXPECT_NE(out.find("<tr><td class=r2>a<td class=r2>x<td class=r1>y</tr>"), std::string::npos);
  const std::size_t at = out.find(".r2{");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(out.substr(at, out.find('}', at) - at).find("color:#FF0000;"), std::string::npos);
}

std::string TextReport(const std::string& keys) {
  test::TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat Text -File " + (dir / "out.txt") + keys + " -Width * 4 -RepBuild");
  EXPECT_TRUE(f.Errors().empty()) << f.Errors()[0];
  std::string out = ReadFileText(dir / "out.txt");
  std::erase(out, '\r');
  return out;
}

// A level mark is evaluated when a group of its level starts; its row action is the pending
// action of the row whose record starts the group. A row mark's action reaches the blank rows
// that pad a short group too (PP(0): the rows counted before, blank ones included).
TEST(Marks, ALevelMarkActsOnTheRowStartingItsGroupAndRowMarksOnBlankRows) {
  EXPECT_EQ(TextReport(kRows + std::string(" -GroupBy A.G -Mark \"GP(1)\" ForLevel 1 Case 2 \"\" Row Del")),
            "a    x   \na    y   \nb    w   \n");
  // group a: x, blank 1, blank 2 (deleted); group b: y, blank 4, blank 5 (deleted). The deleted
  // blank row's action stays with it: y, the record after it, is written.
  EXPECT_EQ(TextReport(" -RepQ \"\" Fields \"G,NAME\" Vals \"a,x\" Vals \"b,y\" -GroupBy A.G Min Rows 3"
                       " -Mark \"PP(0)\" Case \"2,5\" NAME Row Del"),
            "a    x   \n         \nb    y   \n         \n");
}

}  // namespace
}  // namespace qor
