// Special fields read back: the body columns of a cross coloured, bordered, formatted, hidden,
// outlined and placed by "~" references, in HTML and Excel-flavoured HTML as a browser's parser
// reads them and in flat ODS as its XML says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

// Four months as heading values (апр, мар, фев, янв in order), two body fields S and Q.
const std::string kData =
    "-RepQ \"\" Fields \"R,M,S I,Q I\" Vals \"Север,фев,6,60\" Vals \"Север,янв,5,50\" Vals \"Юг,мар,8,80\" "
    "Vals \"Юг,фев,9,90\" Vals \"Запад,янв,1,10\" Vals \"Восток,апр,3,30\" "
    "-Width A.R 6 -Width A.S 4 -Width A.Q 4 -Head -Cross A.M \"A.S,A.Q\" OrderBy A.M ";

struct TBuilt {
  std::string Error, File;
  test::TTempDir Dir;
  void Build(const std::string& format, const std::string& ext, const std::string& keys) {
    test::TRunFixture f;
    File = Dir / ("out." + ext);
    f.Run("-RepFormat " + format + " -File " + File + " " + kData + keys + " -RepBuild");
    if (!f.Errors().empty()) Error = f.Errors()[0];
  }
};

struct THtml {
  office::THtmlDoc Doc;
  const office::THtmlTable& T() const { return Doc.Tables[0]; }
  // A declaration of the cell at (row, column); "" when it has none.
  std::string Css(std::size_t r, std::size_t c, const std::string& name) const {
    const auto it = Doc.Styles.find("." + T().Classes[r][c]);
    return it == Doc.Styles.end() ? "" : office::CssValue(it->second, name);
  }
  std::string Grid() const {
    std::string s;
    for (std::size_t r = 0; r < T().Texts.size(); ++r) {
      s += std::to_string(r) + ":";
      for (std::size_t c = 0; c < T().Texts[r].size(); ++c) s += " [" + T().Texts[r][c] + "]";
      s += "\n";
    }
    return s;
  }
};

THtml ReadHtmlReport(const std::string& file) {
  THtml h;
  h.Doc = office::ReadHtml(office::ReadFile(file));
  return h;
}

// The head row's texts, the months with their fields.
std::vector<std::string> Heads(const THtml& h) { return h.T().Texts[0]; }

// Looks by a head value, the last column, a position and a formula; the last Q placed after R.
const char* const kLooks =
    "-BgColor L~A.S Yellow Body -Color #мар~A.Q Red -Border 2~A.S 2pt Left Body "
    "-ColOrder \"A.R,L~A.Q\" -Hide \"=CurColHeadVal(0)='апр'~A.Q\" ";

TEST(OfficeSpecFields, HtmlColumnsLookedPlacedAndHidden) {
  TBuilt b;
  b.Build("HTML", "html", kLooks);
  ASSERT_EQ(b.Error, "");
  const THtml h = ReadHtmlReport(b.File);
  ASSERT_TRUE(h.Doc.Parsed);
  ASSERT_FALSE(h.Doc.Tables.empty());
  ASSERT_EQ(h.T().Texts.size(), 5u) << h.Grid();
  // R, January's Q, April's S (April's Q left out), March, February, January's S.
  ASSERT_EQ(Heads(h), (std::vector<std::string>{"R", "янв.Q", "апр.S", "мар.S", "мар.Q", "фев.S", "фев.Q", "янв.S"}))
      << h.Grid();
  for (std::size_t r = 1; r < h.T().Texts.size(); ++r) {
    SCOPED_TRACE(r);
    for (std::size_t c = 0; c < 8; ++c) {
      EXPECT_EQ(h.Css(r, c, "background") == "#FFFF00", c == 7) << c;
      EXPECT_EQ(h.Css(r, c, "color") == "#FF0000", c == 4) << c;
      EXPECT_EQ(h.Css(r, c, "border-left") == "solid Black 2PT", c == 3) << c;
    }
  }
  // COLOR without a layer colours the head too; BGCOLOR Body leaves it.
  EXPECT_EQ(h.Css(0, 4, "color"), "#FF0000");
  EXPECT_NE(h.Css(0, 7, "background"), "#FFFF00");
  EXPECT_EQ(h.T().Texts[1], (std::vector<std::string>{"Север", "50", "", "", "", "6", "60", "5"})) << h.Grid();
}

// A formula that reads the row: applied again for every row (the looks only), each row's cells
// of the heading values it holds for are coloured, nothing stays from the row before.
TEST(OfficeSpecFields, HtmlAFormulaOfTheRowColoursItsCells) {
  TBuilt b;
  b.Build("HTML", "html", "-BgColor \"=CurColVal>7~A.S\" Yellow Body");
  ASSERT_EQ(b.Error, "");
  const THtml h = ReadHtmlReport(b.File);
  ASSERT_TRUE(h.Doc.Parsed);
  ASSERT_FALSE(h.Doc.Tables.empty());
  ASSERT_EQ(h.T().Texts.size(), 5u) << h.Grid();
  ASSERT_EQ(Heads(h), (std::vector<std::string>{"R", "апр.S", "апр.Q", "мар.S", "мар.Q", "фев.S", "фев.Q", "янв.S",
                                                "янв.Q"}))
      << h.Grid();
  for (std::size_t r = 1; r < 5; ++r)
    for (std::size_t c = 0; c < 9; ++c) {
      const std::string& text = h.T().Texts[r][c];
      const bool big = c % 2 == 1 && !text.empty() && std::stoi(text) > 7;
      EXPECT_EQ(h.Css(r, c, "background") == "#FFFF00", big) << r << "," << c << "\n" << h.Grid();
    }
}

// Excel-flavoured HTML: the cell format as written, prefix and all, and the wrap, each only on
// the column designated and in the layers asked.
TEST(OfficeSpecFields, ExcelHtmlCellFormatAndWrap) {
  TBuilt b;
  b.Build("HExcel", "xls",
          "-CellFormat L~A.S \"EXCEL:0.00\" -CellFormat 1~A.S \"0.0\" String -CellWrap #фев~A.Q Wrap Body");
  ASSERT_EQ(b.Error, "");
  const THtml h = ReadHtmlReport(b.File);
  ASSERT_TRUE(h.Doc.Parsed);
  ASSERT_FALSE(h.Doc.Tables.empty());
  ASSERT_EQ(Heads(h).size(), 9u) << h.Grid();
  EXPECT_EQ(Heads(h)[7], "янв.S") << h.Grid();
  for (std::size_t r = 1; r < h.T().Texts.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(h.Css(r, 7, "mso-number-format"), "\"EXCEL:0\\.00\"") << h.Grid();
    // The integer column takes no format meant for texts.
    EXPECT_EQ(h.Css(r, 1, "mso-number-format"), h.Css(r, 3, "mso-number-format")) << h.Grid();
    EXPECT_EQ(h.Css(r, 6, "white-space"), "normal") << h.Grid();
    EXPECT_EQ(h.Css(r, 4, "white-space"), "nowrap") << h.Grid();
  }
  EXPECT_EQ(h.Css(0, 7, "mso-number-format").find("EXCEL"), std::string::npos);
}

// Flat ODS: a column hidden, one outlined, one coloured, one left out and one moved, as the
// file's columns and cells say.
TEST(OfficeSpecFields, FlatOdsColumnsHiddenOutlinedAndColoured) {
  TBuilt b;
  b.Build("FlatODS", "fods",
          "-Cols 3~A.Q Hide -ColsLevel 1~A.S 1 -BgColor #фев~A.S Yellow -Cols L~A.S Del -ColOrder \"L~A.Q,A.R\"");
  ASSERT_EQ(b.Error, "");
  EXPECT_EQ(office::CheckXml(b.File), "");
  const office::TOdsDoc d = office::ReadFlatOds(b.File);
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Sheets.empty());
  const office::TOdsSheet& s = d.Sheets[0];
  ASSERT_GE(s.Rows.size(), 5u);
  std::vector<std::string> heads;
  for (const office::TOdsCell& c : s.Rows[0].Cells) heads.push_back(c.Text);
  heads.resize(8);
  // January's Q first, then R; January's S left out; February's Q (the third Q) a hidden column.
  EXPECT_EQ(heads, (std::vector<std::string>{"янв.Q", "R", "апр.S", "апр.Q", "мар.S", "мар.Q", "фев.S", "фев.Q"}));
  ASSERT_GE(s.Columns.size(), 8u);
  for (std::size_t c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(s.Columns[c].Hidden, c == 7);
    EXPECT_EQ(s.Columns[c].GroupDepth, c == 2 ? 1 : 0);
  }
  for (std::size_t r = 1; r < 5; ++r) {
    SCOPED_TRACE(r);
    for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(d.CellProp(s, r, c, "fo:background-color"), c == 6 ? "#FFFF00" : "") << c;
  }
}

// REPNEW between two reports: the second (the same cross without keys) has nothing of the first's
// special fields.
TEST(OfficeSpecFields, ANewReportShowsNothingOfTheLastOnesSpecialFields) {
  TBuilt b;
  b.Build("HTML", "html", std::string(kLooks) + "-Cols 1~A.S Del -RepBuild NoLast -RepNew " + kData);
  ASSERT_EQ(b.Error, "");
  const THtml h = ReadHtmlReport(b.File);
  ASSERT_TRUE(h.Doc.Parsed);
  ASSERT_FALSE(h.Doc.Tables.empty());
  // The second report's rows follow the first's: from its head row on.
  const auto& texts = h.T().Texts;
  std::size_t second = 0;
  for (std::size_t r = 1; r < texts.size() && !second; ++r)
    if (!texts[r].empty() && texts[r][0] == "R") second = r;
  ASSERT_GT(second, 0u) << h.Grid();
  ASSERT_EQ(texts.size(), second + 5) << h.Grid();
  EXPECT_EQ(texts[second],
            (std::vector<std::string>{"R", "апр.S", "апр.Q", "мар.S", "мар.Q", "фев.S", "фев.Q", "янв.S", "янв.Q"}));
  EXPECT_EQ(texts[second + 1], (std::vector<std::string>{"Север", "", "", "", "", "6", "60", "5", "50"}));
  for (std::size_t r = second; r < texts.size(); ++r)
    for (std::size_t c = 0; c < texts[r].size(); ++c) {
      EXPECT_NE(h.Css(r, c, "background"), "#FFFF00") << r << "," << c;
      EXPECT_NE(h.Css(r, c, "color"), "#FF0000") << r << "," << c;
      EXPECT_NE(h.Css(r, c, "border-left"), "solid Black 2PT") << r << "," << c;
    }
}

}  // namespace
}  // namespace qor
