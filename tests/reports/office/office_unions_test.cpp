// Column unions as the readers of the markup files see them: the head cells merged over their
// columns and stacked in sub-rows, with the unions' own looks, in HTML and Excel-flavoured HTML
// (a browser's parser), flat ODS (the XML) and RTF (as LibreOffice Writer reads it).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

using Row = std::vector<std::string>;

// Named columns under a union over three columns, which holds a union of two columns two
// sub-rows high; the outer union on yellow with a thick bottom border, the inner one red and bold.
const std::string Plain =
    "-RepQ \"\" Fields \"G,NAME,Q I,P F\" Vals \"a,Болты «М»,3,10.5\" Vals \"b,Гайки №5,5,2\" "
    "-Width A.G 4 -Width A.NAME 14 -Width A.Q 6 -Width A.P 8 -Head -Border * 1pt "
    "-ColSpan \"A.NAME,A.P\" \"Все «Ёё»\" BgColor Yellow Border 3 Bottom "
    "-ColSpan \"NUM:3,NUM:4\" \"Числа\" SubRows 2 Color Red Style B -RepBuild";

// A union over a cross's head field holding one union per heading value over its two body fields.
const std::string Cross =
    "-RepQ \"\" Fields \"R,M,S I,N I\" Vals \"Север,янв,5,1\" Vals \"Север,фев,6,2\" Vals \"Юг,фев,8,3\" "
    "-Width A.R 8 -Width A.S 6 -Width A.N 6 -Head -Cross A.M \"A.S,A.N\" OrderBy A.M "
    "-ColSpan A.M \"Все месяцы\" -ColSpan \"A.S,A.N\" \"Месяц [*A.M]\" -RepBuild";

const Row PlainHead[] = {
    {"G", "Все «Ёё»", "Все «Ёё»", "Все «Ёё»"},
    {"G", "NAME", "Числа", "Числа"},
    {"G", "NAME", "Числа", "Числа"},
    {"G", "NAME", "Q", "P"},
};
const Row CrossHead[] = {
    {"R", "Все месяцы", "Все месяцы", "Все месяцы", "Все месяцы"},
    {"R", "Месяц фев", "Месяц фев", "Месяц янв", "Месяц янв"},
    {"R", "фев.S", "фев.N", "янв.S", "янв.N"},
};

struct TUnionFiles {
  test::TTempDir Dir;
  std::map<std::string, std::string> Errors;
  std::string RtfConversion;
  std::string File(const std::string& name) const { return Dir / name; }
  TUnionFiles() {
    for (const auto& [name, format, script] :
         {std::tuple{"plain.html", "HTML", Plain}, std::tuple{"plain.xls", "HExcel", Plain},
          std::tuple{"plain.fods", "FlatODS", Plain}, std::tuple{"plain.rtf", "RTF", Plain},
          std::tuple{"cross.html", "HTML", Cross}, std::tuple{"cross.xls", "HExcel", Cross},
          std::tuple{"cross.fods", "FlatODS", Cross},
          std::tuple{"cross.rtf", "RTF", Cross}}) {
      test::TRunFixture f;
      f.Run(std::string("-RepFormat ") + format + " -File " + File(name) + " " + script);
      if (!f.Errors().empty()) Errors[name] = f.Errors()[0];
    }
    RtfConversion = office::ConvertAll(Dir / "profile", {File("plain.rtf"), File("cross.rtf")}, "", "fodt", Dir / "fodt", "fodt");
  }
};

const TUnionFiles& Files() {
  static const TUnionFiles files;
  return files;
}

std::string Dump(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    for (const std::string& t : r) s += "[" + t + "]";
    s += "\n";
  }
  return s;
}

template <std::size_t N>
void ExpectHead(const std::vector<Row>& grid, const Row (&want)[N]) {
  ASSERT_GE(grid.size(), N) << Dump(grid);
  for (std::size_t r = 0; r < N; ++r) EXPECT_EQ(grid[r], want[r]) << "row " << r << "\n" << Dump(grid);
}

std::string ClassCss(const office::THtmlDoc& d, std::size_t r, std::size_t c, const std::string& name) {
  const auto it = d.Styles.find("." + d.Tables[0].Classes[r][c]);
  return it == d.Styles.end() ? "" : office::CssValue(it->second, name);
}

TEST(OfficeUnions, HtmlAndExcelHtmlAsABrowserLaysThemOut) {
  for (const char* name : {"plain.html", "plain.xls"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    const office::THtmlDoc d = office::ReadHtml(office::ReadFile(Files().File(name)));
    ASSERT_TRUE(d.Parsed);
    ASSERT_FALSE(d.Tables.empty());
    ExpectHead(d.Tables[0].Texts, PlainHead);
    EXPECT_EQ(d.Tables[0].Texts[4], (Row{"a", "Болты «М»", "3", "10,5"}));
    // The outer union's own background; the inner one's colour and weight over the head style.
    EXPECT_EQ(ClassCss(d, 0, 1, "background"), "#FFFF00");
    EXPECT_EQ(ClassCss(d, 1, 2, "color"), "#FF0000");
    EXPECT_EQ(ClassCss(d, 1, 2, "font-weight"), "700");
    EXPECT_EQ(ClassCss(d, 1, 2, "text-align"), "center");
  }
  const office::THtmlDoc html = office::ReadHtml(office::ReadFile(Files().File("plain.html")));
  // HTML draws one line between neighbours: the outer union's thick bottom border is the top of
  // what stands under it, and its left border is the first column's right one.
  EXPECT_EQ(ClassCss(html, 0, 1, "border-bottom"), "none");
  EXPECT_EQ(ClassCss(html, 0, 1, "border-left"), "none");
  EXPECT_EQ(ClassCss(html, 1, 1, "border-top"), "solid Black 3PT");
  EXPECT_EQ(ClassCss(html, 1, 2, "border-top"), "solid Black 3PT");
}

TEST(OfficeUnions, ACrossRepeatsTheUnionOverEveryHeadingValueInHtml) {
  for (const char* name : {"cross.html", "cross.xls"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    const office::THtmlDoc d = office::ReadHtml(office::ReadFile(Files().File(name)));
    ASSERT_FALSE(d.Tables.empty());
    ExpectHead(d.Tables[0].Texts, CrossHead);
  }
}

// Flat ODS: the cells that span columns and sheet rows, the ones they cover, and the looks.
std::vector<Row> OdsGrid(const office::TOdsSheet& s) {
  std::vector<Row> grid(s.Rows.size());
  for (std::size_t r = 0; r < s.Rows.size(); ++r)
    for (std::size_t c = 0; c < s.Rows[r].Cells.size(); ++c) {
      const office::TOdsCell& cell = s.Rows[r].Cells[c];
      if (cell.Covered) continue;
      for (int dr = 0; dr < cell.RowSpan; ++dr)
        for (int dc = 0; dc < cell.ColSpan; ++dc) {
          Row& row = grid[std::min(r + static_cast<std::size_t>(dr), grid.size() - 1)];
          if (row.size() <= c + static_cast<std::size_t>(dc)) row.resize(c + static_cast<std::size_t>(dc) + 1);
          row[c + static_cast<std::size_t>(dc)] = cell.Text;
        }
    }
  return grid;
}

TEST(OfficeUnions, FlatOdsMergesTheHeadCells) {
  for (const auto& [name, check] : {std::pair{"plain.fods", 0}, std::pair{"cross.fods", 1}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    EXPECT_EQ(office::CheckXml(Files().File(name)), "");
    const office::TOdsDoc d = office::ReadFlatOds(Files().File(name));
    ASSERT_TRUE(d.Parsed);
    ASSERT_FALSE(d.Sheets.empty());
    const office::TOdsSheet& s = d.Sheets[0];
    if (check == 0) {
      ExpectHead(OdsGrid(s), PlainHead);
      ASSERT_GE(s.Rows.size(), 2u);
      EXPECT_EQ(s.Rows[0].Cells[1].ColSpan, 3);
      EXPECT_EQ(s.Rows[1].Cells[2].ColSpan, 2);
      EXPECT_EQ(s.Rows[1].Cells[2].RowSpan, 2);
      EXPECT_EQ(d.CellProp(s, 0, 1, "fo:background-color"), "#FFFF00");
      EXPECT_EQ(d.CellProp(s, 1, 2, "fo:color"), "#FF0000");
      EXPECT_EQ(d.CellProp(s, 1, 2, "fo:font-weight"), "bold");
    } else {
      ExpectHead(OdsGrid(s), CrossHead);
    }
  }
}

// RTF as Writer reads it: a union is one cell over its columns (the cells it covers read as
// covered), and the cells beside it are merged downwards. Every sub-row is an RTF row, the one
// where no cell starts too: the inner union stands two rows high over its columns.
TEST(OfficeUnions, RtfAsWriterReadsIt) {
  ASSERT_EQ(Files().RtfConversion, "");
  const std::vector<Row> plain = {{"G", "Все «Ёё»", "^", "^"}, {"^", "NAME", "Числа", "^"}, {"^", "^", "^", "^"},
                                  {"^", "^", "Q", "P"}, {"a", "Болты «М»", "3", "10,5"}};
  const std::vector<Row> cross = {{"R", "Все месяцы", "^", "^", "^"},
                                  {"^", "Месяц фев", "^", "Месяц янв", "^"},
                                  {"^", "фев.S", "фев.N", "янв.S", "янв.N"},
                                  {"Север", "6", "2", "5", "1"}};
  for (const auto& [name, want] : {std::pair{"plain", &plain}, std::pair{"cross", &cross}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(std::string(name) + ".rtf"), 0u);
    const office::TOdtDoc d = office::ReadFlatOdt(Files().Dir / ("fodt/" + std::string(name) + ".fodt"));
    ASSERT_TRUE(d.Parsed);
    ASSERT_FALSE(d.Tables.empty());
    std::vector<Row> grid;
    for (const auto& row : d.Tables[0]) {
      Row r;
      for (const office::TOdtCell& c : row) r.push_back(c.Covered ? "^" : c.Text);
      grid.push_back(r);
    }
    ASSERT_GE(grid.size(), want->size()) << Dump(grid);
    for (std::size_t r = 0; r < want->size(); ++r) EXPECT_EQ(grid[r], (*want)[r]) << "row " << r << "\n" << Dump(grid);
    if (std::string(name) == "plain") {
      const auto& props = d.Tables[0][0][1].Props;
      const auto bg = props.find("fo:background-color");
      EXPECT_TRUE(bg != props.end() && (bg->second == "#ffff00" || bg->second == "#FFFF00"))
          << (bg == props.end() ? "no background" : bg->second);
    }
  }
}

}  // namespace
}  // namespace qor
