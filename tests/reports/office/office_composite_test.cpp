// Body rows of several sub-rows as the readers of the four markup formats see them: a composite
// column order with cell spans, and a cross's heading values in a grid filled along the rows and
// down the columns (a filler closing it). HTML and Excel-flavoured HTML as a browser lays their
// tables out, RTF as LibreOffice Writer reads it, flat ODS as libxml2 and LibreOffice Calc read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

using Grid = std::vector<std::vector<std::string>>;

const char* const kGoods =
    "-RepQ \"\" Fields \"N I,NAME,UNIT,PRICE F,NOTE\" "
    "Vals \"1,Болты,шт,10.5,Оцинкованные\" Vals \"2,Гайки,кг,2,\" "
    "-Width A.N 3 -Width A.NAME 10 -Width A.UNIT 4 -Width A.PRICE 6 -Width A.NOTE 18 -Head -NoTotal * "
    // N down the block; NAME and UNIT side by side over PRICE and NOTE, NOTE two cells wide
    "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" -RepBuild";

// Months' sums: three heading values in a grid of two columns and two rows, the fourth place a
// filler's.
const char* const kSales =
    "-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,янв,5\" Vals \"Север,фев,6\" Vals \"Север,мар,7\" "
    "Vals \"Юг,янв,8\" -Width A.R 6 -Width A.M 4 -Width A.S 4 -Head -NoTotal * ";

// Column numbers and totals in the places of the body cells; the legend over N, NAME and UNIT.
const char* const kTotals =
    "-RepQ \"\" Fields \"N I,NAME,UNIT,PRICE F,NOTE\" Vals \"1,Болты,шт,10.5,Оцинк\" Vals \"2,Гайки,кг,2,\" "
    "-Width A.N 3 -Width A.NAME 10 -Width A.UNIT 4 -Width A.PRICE 6 -Width A.NOTE 18 "
    "-NoTotal * -Total A.PRICE Sum -Head NumCols -Tail Legend \"Итого:\" "
    "-ColOrder \"N(1|1),NAME(1|1),UNIT(1|1);PRICE(2),NOTE(2)\" -RepBuild";

// The goods under a union over every column but N, two sub-rows high, which holds one over NAME
// and UNIT.
const char* const kUnions =
    "-RepQ \"\" Fields \"N I,NAME,UNIT,PRICE F,NOTE\" Vals \"1,Болты,шт,10.5,Оцинкованные\" "
    "-Width A.N 3 -Width A.NAME 10 -Width A.UNIT 4 -Width A.PRICE 6 -Width A.NOTE 18 -Head -NoTotal * "
    "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" -ColSpan \"A.NAME,A.NOTE\" \"Всё\" SubRows 2 "
    "-ColSpan \"A.NAME,A.UNIT\" \"Товар\" -RepBuild";

// Null prices left out (SKIPNULL): the second record's PRICE cell is hidden, in the composite
// order and in a plain table.
const char* const kNullPrice =
    "-RepQ \"\" Fields \"N I,NAME,UNIT,PRICE F,NOTE\" Vals \"1,Болты,шт,10.5,Оцинкованные\" Vals \"2,Гайки,кг,,x\" "
    "-Width A.N 3 -Width A.NAME 10 -Width A.UNIT 4 -Width A.PRICE 6 -Width A.NOTE 18 -Head -NoTotal * "
    "-SkipNull A.PRICE ";

struct TFamily {
  const char* Name;
  std::string Script;
};
const TFamily Families[] = {
    {"order", kGoods},
    {"totals", kTotals},
    {"unions", kUnions},
    {"skipnull", std::string(kNullPrice) + "-ColOrder \"N,NAME(1|1),UNIT(1|1);PRICE,NOTE(2)\" -RepBuild"},
    {"skipnullflat", std::string(kNullPrice) + "-RepBuild"},
    {"rightdown", std::string(kSales) + "-Cross A.M A.S FixColsCount 2 -RepBuild"},
    {"downright", std::string(kSales) + "-Cross A.M A.S FixRowsCount 2 Direction DownRight -RepBuild"},
};
const std::pair<const char*, const char*> Formats[] = {
    {"HTML", "html"}, {"HExcel", "xls"}, {"RTF", "rtf"}, {"FlatODS", "fods"}};

// Every family in every format, written once; RTF converted to flat ODT and flat ODS saved again
// by one soffice process each.
struct TCompositeFiles {
  test::TTempDir Dir;
  std::map<std::string, std::string> Errors;
  std::string RtfOdt, OdsAgain;
  std::string File(const std::string& family, const std::string& ext) const { return Dir / ("out/" + family + "." + ext); }
  TCompositeFiles() {
    std::filesystem::create_directories(Dir / "out");
    std::vector<std::string> rtf, ods;
    for (const TFamily& fam : Families)
      for (const auto& [format, ext] : Formats) {
        test::TRunFixture f;
        const std::string file = File(fam.Name, ext);
        f.Run(std::string("-RepFormat ") + format + " -File " + file + " " + fam.Script);
        if (!f.Errors().empty()) Errors[file] = f.Errors()[0];
        if (std::string(ext) == "rtf") rtf.push_back(file);
        if (std::string(ext) == "fods") ods.push_back(file);
      }
    const std::string profile = Dir / "profile";
    RtfOdt = office::ConvertAll(profile, rtf, "", "fodt", Dir / "fodt", "fodt");
    OdsAgain = office::ConvertAll(profile, ods, "", "fods", Dir / "ods-again", "fods");
  }
};
const TCompositeFiles& Files() {
  static const TCompositeFiles files;
  return files;
}

std::string Show(const Grid& g) {
  std::string s;
  for (const auto& row : g) {
    for (const std::string& t : row) s += "[" + t + "]";
    s += "\n";
  }
  return s;
}

// The table of an HTML file as a browser lays it out.
Grid HtmlGrid(const std::string& family, const std::string& ext) {
  const std::string file = Files().File(family, ext);
  const auto err = Files().Errors.find(file);
  if (err != Files().Errors.end()) return {{"error: " + err->second}};
  const office::THtmlDoc d = office::ReadHtml(office::ReadFile(file));
  if (!d.Parsed || d.Tables.empty()) return {{"no table"}};
  return d.Tables[0].Texts;
}

// The first table of the RTF file as Writer read it: the texts of the cells, a covered cell "^".
Grid RtfGrid(const std::string& family) {
  const std::string file = Files().File(family, "rtf");
  const auto err = Files().Errors.find(file);
  if (err != Files().Errors.end()) return {{"error: " + err->second}};
  if (!Files().RtfOdt.empty()) return {{"conversion: " + Files().RtfOdt}};
  const office::TOdtDoc d = office::ReadFlatOdt(Files().Dir / ("fodt/" + family + ".fodt"));
  if (!d.Parsed || d.Tables.empty()) return {{"no table"}};
  Grid g;
  for (const auto& row : d.Tables[0]) {
    g.emplace_back();
    for (const office::TOdtCell& c : row) g.back().push_back(c.Covered ? "^" : c.Text);
  }
  return g;
}

// The sheet of a flat ODS file: the texts of the cells, a covered cell "^", a cell spanning
// further columns or rows "text{columns,rows}".
Grid OdsGrid(const std::string& fileName) {
  const office::TOdsDoc d = office::ReadFlatOds(fileName);
  if (!d.Parsed || d.Sheets.empty()) return {{"no sheet"}};
  Grid g;
  for (const office::TOdsRow& row : d.Sheets[0].Rows) {
    g.emplace_back();
    for (const office::TOdsCell& c : row.Cells) {
      std::string t = c.Covered ? "^" : c.Text;
      if (c.ColSpan > 1 || c.RowSpan > 1) t += "{" + std::to_string(c.ColSpan) + "," + std::to_string(c.RowSpan) + "}";
      g.back().push_back(t);
    }
    while (!g.back().empty() && g.back().back().empty()) g.back().pop_back();
  }
  while (!g.empty() && g.back().empty()) g.pop_back();
  return g;
}

// The texts of a grid without its covered cells.
Grid Uncovered(Grid g) {
  for (auto& row : g) std::erase(row, std::string("^"));
  return g;
}

struct TExpected {
  const char* Family;
  Grid Html;  // HTML and Excel-flavoured HTML
  Grid Rtf;   // as Writer read it
  Grid Ods;   // as written and as Calc saved it again (numbers with their own separator)
  Grid OdsAgain;
};

const TExpected Expected[] = {
    {"order",
     // the first sub-row ends in an empty cell over the column only NOTE takes below
     {{"N", "NAME", "UNIT", ""}, {"N", "PRICE", "NOTE", "NOTE"}, {"1", "Болты", "шт", ""},
      {"1", "10,5", "Оцинкованные", "Оцинкованные"}, {"2", "Гайки", "кг", ""}, {"2", "2", "", ""}},
     // the first sub-row ends in an empty cell over the column only NOTE takes below, so Writer
     // keeps the table's four columns in every row
     {{"N", "NAME", "UNIT", ""}, {"^", "PRICE", "NOTE", "^"}, {"1", "Болты", "шт", ""},
      {"^", "10,5", "Оцинкованные", "^"}, {"2", "Гайки", "кг", ""}, {"^", "2", "", "^"}},
     {{"N{1,2}", "NAME", "UNIT"}, {"^", "PRICE", "NOTE{2,1}", "^"}, {"1{1,2}", "Болты", "шт"},
      {"^", "10,5", "Оцинкованные{2,1}", "^"}, {"2{1,2}", "Гайки", "кг"}, {"^", "2", "{2,1}", "^"}},
     {{"N{1,2}", "NAME", "UNIT"}, {"^", "PRICE", "NOTE{2,1}", "^"}, {"1{1,2}", "Болты", "шт"},
      {"^", "10.5", "Оцинкованные{2,1}", "^"}, {"2{1,2}", "Гайки", "кг"}, {"^", "2", "{2,1}", "^"}}},
    // along the rows: янв, фев over мар and the filler; the south has only январь
    {"rightdown",
     {{"R", "янв", "фев"}, {"R", "мар", ""}, {"Север", "5", "6"}, {"Север", "7", ""}, {"Юг", "8", ""}, {"Юг", "", ""}},
     {{"R", "янв", "фев"}, {"^", "мар", ""}, {"Север", "5", "6"}, {"^", "7", ""}, {"Юг", "8", ""}, {"^", "", ""}},
     {{"R{1,2}", "янв", "фев"}, {"^", "мар"}, {"Север{1,2}", "5", "6"}, {"^", "7"}, {"Юг{1,2}", "8"}, {"^"}},
     {{"R{1,2}", "янв", "фев"}, {"^", "мар"}, {"Север{1,2}", "5", "6"}, {"^", "7"}, {"Юг{1,2}", "8"}, {"^"}}},
    // down the columns: янв over фев, мар over the filler
    {"downright",
     {{"R", "янв", "мар"}, {"R", "фев", ""}, {"Север", "5", "7"}, {"Север", "6", ""}, {"Юг", "8", ""}, {"Юг", "", ""}},
     {{"R", "янв", "мар"}, {"^", "фев", ""}, {"Север", "5", "7"}, {"^", "6", ""}, {"Юг", "8", ""}, {"^", "", ""}},
     {{"R{1,2}", "янв", "мар"}, {"^", "фев"}, {"Север{1,2}", "5", "7"}, {"^", "6"}, {"Юг{1,2}", "8"}, {"^"}},
     {{"R{1,2}", "янв", "мар"}, {"^", "фев"}, {"Север{1,2}", "5", "7"}, {"^", "6"}, {"Юг{1,2}", "8"}, {"^"}}},
};

TEST(OfficeComposite, SubRowsReadBackInEveryMarkupFormat) {
  for (const TExpected& e : Expected) {
    SCOPED_TRACE(e.Family);
    for (const char* ext : {"html", "xls"}) {
      const Grid g = HtmlGrid(e.Family, ext);
      EXPECT_EQ(g, e.Html) << ext << "\n" << Show(g);
    }
    const Grid rtf = RtfGrid(e.Family);
    EXPECT_EQ(rtf, e.Rtf) << Show(rtf);
    const std::string ods = Files().File(e.Family, "fods");
    EXPECT_EQ(office::CheckXml(ods), "");
    const Grid written = OdsGrid(ods);
    EXPECT_EQ(written, e.Ods) << Show(written);
    ASSERT_EQ(Files().OdsAgain, "");
    const Grid again = OdsGrid(Files().Dir / ("ods-again/" + std::string(e.Family) + ".fods"));
    EXPECT_EQ(again, e.OdsAgain) << Show(again);
  }
}

TEST(OfficeComposite, NumbersAndTotalsStandInTheBodysPlaces) {
  const Grid html{{"N", "NAME", "UNIT", ""},    {"PRICE", "PRICE", "NOTE", "NOTE"}, {"1", "2", "3", ""},
                  {"4", "4", "5", "5"},         {"1", "Болты", "шт", ""},         {"10,5", "10,5", "Оцинк", "Оцинк"},
                  {"2", "Гайки", "кг", ""},     {"2", "2", "", ""},               {"Итого:", "Итого:", "Итого:", ""},
                  {"12,5", "12,5", "", ""}};
  for (const char* ext : {"html", "xls"}) {
    const Grid g = HtmlGrid("totals", ext);
    EXPECT_EQ(g, html) << ext << "\n" << Show(g);
  }
  const Grid ods = OdsGrid(Files().File("totals", "fods"));
  ASSERT_GE(ods.size(), 10u) << Show(ods);
  EXPECT_EQ(ods[8], (std::vector<std::string>{"Итого:{3,1}", "^", "^"})) << Show(ods);
  EXPECT_EQ(ods[9], (std::vector<std::string>{"12,5{2,1}", "^", "{2,1}", "^"})) << Show(ods);
  const Grid rtf = Uncovered(RtfGrid("totals"));
  ASSERT_GE(rtf.size(), 10u) << Show(rtf);
  EXPECT_EQ(rtf[8], (std::vector<std::string>{"Итого:", ""})) << Show(rtf);
  EXPECT_EQ(rtf[9], (std::vector<std::string>{"12,5", ""})) << Show(rtf);
}

// Unions over a composite head stand above it; the captions keep their body cells' places below
// them, and a caption under a shallower union, or under none, reaches up to what stands above it.
TEST(OfficeComposite, UnionsStandAboveACompositeHead) {
  const Grid html{{"N", "Всё", "Всё", "Всё"},      {"N", "Всё", "Всё", "Всё"},
                  {"N", "Товар", "Товар", ""},     {"N", "NAME", "UNIT", ""},
                  {"N", "PRICE", "NOTE", "NOTE"},  {"1", "Болты", "шт", ""},
                  {"1", "10,5", "Оцинкованные", "Оцинкованные"}};
  for (const char* ext : {"html", "xls"}) {
    const Grid g = HtmlGrid("unions", ext);
    EXPECT_EQ(g, html) << ext << "\n" << Show(g);
  }
  const Grid rtf = RtfGrid("unions");
  const Grid want{{"N", "Всё", "^", "^"},       {"^", "^", "^", "^"},          {"^", "Товар", "^", ""},
                  {"^", "NAME", "UNIT", ""},    {"^", "PRICE", "NOTE", "^"},   {"1", "Болты", "шт", ""},
                  {"^", "10,5", "Оцинкованные", "^"}};
  EXPECT_EQ(rtf, want) << Show(rtf);
  const Grid ods = OdsGrid(Files().File("unions", "fods"));
  ASSERT_GE(ods.size(), 5u) << Show(ods);
  EXPECT_EQ(ods[0], (std::vector<std::string>{"N{1,5}", "Всё{3,2}", "^", "^"})) << Show(ods);
  EXPECT_EQ(ods[2], (std::vector<std::string>{"^", "Товар{2,1}", "^"})) << Show(ods);
  EXPECT_EQ(ods[4], (std::vector<std::string>{"^", "PRICE", "NOTE{2,1}", "^"})) << Show(ods);
}

// A cell left out for a null value, or a gap in a sub-row, keeps its columns: the cells after it
// stay under their captions in HTML and Excel-flavoured HTML (an empty cell fills the gap).
TEST(OfficeComposite, ACellLeftOutKeepsItsColumns) {
  const Grid composite{{"N", "NAME", "UNIT", ""},  {"N", "PRICE", "NOTE", "NOTE"}, {"1", "Болты", "шт", ""},
                       {"1", "10,5", "Оцинкованные", "Оцинкованные"}, {"2", "Гайки", "кг", ""}, {"2", "", "x", "x"}};
  const Grid flat{{"N", "NAME", "UNIT", "PRICE", "NOTE"},
                  {"1", "Болты", "шт", "10,5", "Оцинкованные"},
                  {"2", "Гайки", "кг", "", "x"}};
  for (const char* ext : {"html", "xls"}) {
    const Grid g = HtmlGrid("skipnull", ext);
    EXPECT_EQ(g, composite) << ext << "\n" << Show(g);
    const Grid f = HtmlGrid("skipnullflat", ext);
    EXPECT_EQ(f, flat) << ext << "\n" << Show(f);
  }
}

}  // namespace
}  // namespace qor
