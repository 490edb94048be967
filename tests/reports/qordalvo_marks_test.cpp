// Marks in built reports: cases that colour cells, a later case overriding an earlier one, ELSE,
// FOR marks on the current column, rows deleted by a mark, marks on blank rows, a level mark's
// row action, and the looks of the cases in RTF's colour and font tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/output/qordalvo_rtf.h"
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

// RTF: the colour and font tables hold every case's look, also of a case no row matches; a marked
// cell names the case's colours by their places in the table, as an RTF reader finds them.
TEST(Marks, CaseLooksJoinTheRTFTables) {
  test::TTempDir dir;
  TRunFixture f;
  f.Run("-RepFormat RTF -File " + (dir / "out.rtf") + kRows +
        " -Mark \"PP(0)\" Case 0 NAME BgColor Red Color Blue Font \"Courier New\" Case 9 G BgColor Lime Font Arial"
        " -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string out = ReadFileText(dir / "out.rtf");
  SCOPED_TRACE(out);
  const std::size_t table = out.find("{\\colortbl");
  ASSERT_NE(table, std::string::npos);
  std::vector<std::string> colors;
  const std::string tableText = out.substr(table, out.find('}', table) - table);
  const std::regex entry("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+);");
  for (auto it = std::sregex_iterator(tableText.begin(), tableText.end(), entry); it != std::sregex_iterator(); ++it)
    colors.push_back((*it)[1].str() + "," + (*it)[2].str() + "," + (*it)[3].str());
  for (const char* c : {"255,0,0", "0,0,255", "0,255,0"})
    EXPECT_NE(std::find(colors.begin(), colors.end(), c), colors.end()) << c;
  const std::size_t fonts = out.find("{\\fonttbl");
  ASSERT_NE(fonts, std::string::npos);
  const std::string fontText = out.substr(fonts, out.find('}', fonts) - fonts);
  EXPECT_NE(fontText.find(" Arial;"), std::string::npos);
  // The colour words of a record's row: the word and the colour its number names.
  auto rowColors = [&](const std::string& cellText) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::size_t at = out.find(cellText + "\\cell}");
    if (at == std::string::npos) return found;
    const std::size_t start = out.rfind("\\row}", at), end = out.find("\\row}", at);
    const std::string row = out.substr(start == std::string::npos ? 0 : start, end - (start == std::string::npos ? 0 : start));
    DStr number;
    int pos = 1;
    TRTFState state = rtfsText;
    for (int i; (i = FindRTFControlWord(number, DView(row.data(), row.size()), pos, RTFColorWords, state)) >= 0; ++pos) {
      const int n = std::stoi(std::string(number.data(), number.size()));
      const DView word = RTFColorWords[static_cast<std::size_t>(i)];
      found.emplace_back(std::string(word.data(), word.size()),
                         n >= 0 && n < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(n)] : "?");
    }
    return found;
  };
  using Words = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rowColors("x"), (Words{{"cf", "0,0,255"}, {"clcbpat", "255,0,0"}}));
  // the marked cell in the case's font
  std::smatch courier;
  ASSERT_TRUE(std::regex_search(fontText, courier, std::regex("\\\\f(\\d+) Courier New;")));
  EXPECT_NE(out.find("\\f" + courier[1].str() + "\\fs20 x\\cell}"), std::string::npos);
  EXPECT_EQ(rowColors("y"), Words{});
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
