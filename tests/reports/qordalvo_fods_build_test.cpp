#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "reports/language/qordalvo_main.h"
#include "reports/output/qordalvo_fods.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;
using test::TTempDir;

// A flat-ODS file is UTF-8 as it stands.
std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void ExpectHas(const std::string& text, const std::string& part) {
  EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct TOdsRun {
  TTempDir Dir;
  TRunFixture F;
  std::string Build(const std::string& script) {
    const std::string file = Dir / "out.fods";
    F.Run("-RepFormat FlatODS -File " + file + " " + script);
    if (!F.Errors().empty()) ADD_FAILURE() << F.Errors()[0];
    return ReadBytes(file);
  }
};

TEST(FlatOdsBuild, AFlatTableWithTypedValuesDataStylesAndUtf8Texts) {
  TOdsRun r;
  const std::string out = r.Build(
      "-RepQ \"\" Fields \"NAME,N I,P F,D D,OK B\" Vals \"Гайки «Ёё№»—€,1,12.5,01.02.2024,TRUE\""
      " Vals \"<b>&amp; ]]>,-2,-0.25,03.04.2025 10:20:30,FALSE\""
      " -CellFormat A.P \"FORMAT:Float(dec=2,sep=1|dec=2,color=Red,textBefore=—)\""
      " -CellFormat A.D \"FORMAT:Date(D MMMM YYYY 'г.')\" Body"
      " -Head -RepBuild");
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<office:document xmlns:office=", 0), 0u) << out;
  ExpectHas(out, " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">");
  ExpectHas(out, "<config:config-item config:name=\"HasSheetTabs\" config:type=\"boolean\">false</config:config-item>");
  ExpectHas(out, "<table:table table:name=\"Sheet 1\" table:style-name=\"ta1\">");
  // Typed values: numbers with dot decimals, dates with and without time, Booleans.
  ExpectHas(out, "office:value-type=\"float\" office:value=\"12.5\"");
  ExpectHas(out, "office:value-type=\"float\" office:value=\"-0.25\"");
  ExpectHas(out, "office:value-type=\"float\" office:value=\"-2\"");
  ExpectHas(out, "office:value-type=\"date\" office:date-value=\"2024-02-01\"");
  ExpectHas(out, "office:value-type=\"date\" office:date-value=\"2025-04-03T10:20:30\"");
  ExpectHas(out, "office:value-type=\"boolean\" office:boolean-value=\"true\"");
  // Texts in UTF-8, once; the markup of a value stays escaped and "]]>" cannot stand.
  ExpectHas(out, "<text:p>Гайки «Ёё№»—€</text:p>");
  ExpectHas(out, "<text:p>&lt;b>&amp;amp; ]]&gt;</text:p>");
  // The data styles: the float format's four styles, the date pattern with its Cyrillic literal.
  ExpectHas(out, "<number:text>—</number:text>");
  ExpectHas(out, "<number:month number:style=\"long\" number:textual=\"true\" />");
  ExpectHas(out, "<number:text> г.</number:text>");
  ExpectHas(out, "style:data-style-name=\"cf");
  // Head cells carry no values.
  EXPECT_EQ(out.find("office:value-type=\"float\"><text:p>N</text:p>"), std::string::npos);
  const std::string end = "</table:table>\n</office:spreadsheet></office:body></office:document>\n";
  ASSERT_GT(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  EXPECT_EQ(CountOf(out, "<table:table "), 1);
}

TEST(FlatOdsBuild, SheetsByGroupWithUniqueNamesAndRowGroups) {
  TOdsRun r;
  const std::string out = r.Build(
      "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"Юг,Гайки,1\" Vals \"Север,Шурупы,3\" Vals \"Юг,Винты,4\""
      " -Head -GroupBy A.G Break AfterAll \"Sheet:[*A.G]\" -RepBuild");
  EXPECT_EQ(CountOf(out, "<table:table "), 3) << out;
  ExpectHas(out, "table:name=\"Юг\"");
  ExpectHas(out, "table:name=\"Север\"");
  ExpectHas(out, "table:name=\"Юг(2)\"");
  ExpectHas(out, "<config:config-item config:name=\"HasSheetTabs\" config:type=\"boolean\">true</config:config-item>");
  // Master pages for every sheet; no page layout properties: none declared.
  ExpectHas(out, "<style:master-page style:name=\"mp3\" style:page-layout-name=\"pm3\"><style:header></style:header>");
  EXPECT_EQ(out.find("<style:page-layout "), std::string::npos);
  EXPECT_EQ(CountOf(out, "<table:table-row-group>"), CountOf(out, "</table:table-row-group>"));
}

TEST(FlatOdsBuild, PageLayoutHeaderFooterAndFrozenPanes) {
  TOdsRun r;
  const std::string out = r.Build(
      "-RepQ \"\" Fields \"NAME,N I\" Vals \"Гайки,1\" Vals \"Болты,2\""
      " -Page Landscape Yes Header \"Отчёт <1>\" Footer \"Стр.\""
      " -Options FreezeRows 1 ThroughRows $1:$1 -Head -RepBuild");
  ExpectHas(out, "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"mp1\"></style:style>"
                 "<style:page-layout style:name=\"pm1\">");
  ExpectHas(out, "style:print-orientation=\"landscape\"");
  ExpectHas(out, "<style:header><text:p>Отчёт &lt;1&gt;</text:p></style:header><style:footer><text:p>Стр.</text:p>");
  ExpectHas(out, "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2</config:config-item>");
  ExpectHas(out, "<table:table-header-rows><table:table-row");
  EXPECT_EQ(CountOf(out, "<table:table-header-rows>"), 1);
  EXPECT_EQ(CountOf(out, "</table:table-header-rows>"), 1);
}

const char* const Groups =
    "-RepQ \"\" Fields \"G,C,NAME,N I\" Vals \"Юг,Сочи,Гайки,1\" Vals \"Юг,Сочи,Болты,2\" Vals \"Север,Тверь,Винты,4\"";

TEST(FlatOdsBuild, TwoOutlinedLevelsWithTotalsHeaderRowsByLayerAndPageBreaks) {
  TOdsRun r;
  const std::string out = r.Build(std::string(Groups) +
                                  " -Total A.N Sum -Head NumCols -Tail Legend \"Всего:\""
                                  " -Options ThroughRows HHead:HNumCols FreezeRows HNumCols"
                                  " -GroupBy A.G Tail Legend \"Итого [*A.G]:\" Level Break AfterAll Page"
                                  " -GroupBy A.C Tail Legend \"[*A.C]:\" Level -RepBuild");
  // Row groups open and close within the table.
  EXPECT_GE(CountOf(out, "<table:table-row-group>"), 2);
  EXPECT_EQ(CountOf(out, "<table:table-row-group>"), CountOf(out, "</table:table-row-group>"));
  // The head and the column numbers are the header rows, frozen.
  ExpectHas(out, "<table:table-header-rows><table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r");
  EXPECT_EQ(CountOf(out, "<table:table-header-rows>"), 1);
  EXPECT_EQ(CountOf(out, "</table:table-header-rows>"), 1);
  const std::size_t end = out.find("</table:table-header-rows>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(CountOf(out.substr(out.find("<table:table-header-rows>"), end - out.find("<table:table-header-rows>")),
                    "<table:table-row "),
            2);
  ExpectHas(out, "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">2</config:config-item>");
  // A page break between the regions: a break row after the first region's rows.
  EXPECT_EQ(CountOf(out, "<table:table-row table:style-name=\"rowPageBreak\"></table:table-row>"), 1);
  // Totals rows: the total typed, the legend a text, the other columns no value.
  ExpectHas(out, "<text:p>Итого Юг:</text:p>");
  ExpectHas(out, "office:value-type=\"float\" office:value=\"3\"");
  ExpectHas(out, "office:value-type=\"float\" office:value=\"7\"");
  // The legend spans its columns: the spanned columns follow as covered cells.
  ExpectHas(out, "table:number-columns-spanned=\"3\"><text:p>Всего:</text:p></table:table-cell>"
                 "<table:covered-table-cell table:number-columns-repeated=\"2\"/>");
}

TEST(FlatOdsBuild, HiddenOutlinedAndHeaderColumns) {
  TOdsRun r;
  const std::string out = r.Build(std::string(Groups) +
                                  " -Cols A.G Hide -ColsLevel \"A.C,A.NAME\" 1 -Options ThroughCols $B:$C -Head -RepBuild");
  // The group of the outlined columns nests inside the header columns.
  ExpectHas(out, "<table:table-column table:visibility=\"collapse\" table:style-name=\"rco0\"/>"
                 "<table:table-header-columns><table:table-column-group><table:table-column table:style-name=\"rco1\"/>"
                 "<table:table-column table:style-name=\"rco2\"/></table:table-column-group>"
                 "</table:table-header-columns><table:table-column table:style-name=\"rco3\"/>");
  // A group that starts before the header columns closes after them.
  TOdsRun r2;
  const std::string groups = r2.Build(std::string(Groups) + " -ColsLevel \"A.G,A.C\" 1 -Options ThroughCols $B:$B -Head -RepBuild");
  ExpectHas(groups, "<table:table-column-group><table:table-column table:style-name=\"rco0\"/><table:table-header-columns>"
                    "<table:table-column table:style-name=\"rco1\"/></table:table-header-columns>"
                    "</table:table-column-group><table:table-column table:style-name=\"rco2\"/>");
}

TEST(FlatOdsBuild, RowHeightsFromTheRulesHaveOneStyleEach) {
  TOdsRun r;
  test::TRowHeightRulesBuilder rules;
  // Every body row 4.5 mm but the body layer's second line; the head's rows 7 mm; the first
  // sheet row (the head) by its number 9 mm, but a later rule wins.
  TRF::TRowHeightRule byNumber;
  byNumber.Codes = {{glNone, 1, false}};
  byNumber.Height = 9;
  TRF::TRowHeightRule body;
  body.Codes = {{glBody, 2, true}, {glBody, 0, false}};
  body.Height = 4.5;
  TRF::TRowHeightRule head;
  head.Codes = {{glHHead, 0, false}};
  head.Height = 7;
  rules.Rules = {byNumber, body, head};
  r.F.RF->RowHeightRules = rules.Rules;
  double h = 0;
  EXPECT_TRUE(r.F.RF->GetRowHeight(h, glBody, 5, 5));
  EXPECT_EQ(h, 4.5);
  EXPECT_FALSE(r.F.RF->GetRowHeight(h, glBody, 5, 4));  // the excluded second line
  EXPECT_TRUE(r.F.RF->GetRowHeight(h, glTTotal, 1, 1));
  EXPECT_EQ(h, 9);
  EXPECT_FALSE(r.F.RF->GetRowHeight(h, glTTotal, 2, 1));
  const std::string out = r.Build(std::string(Groups) + " -Head -RepBuild");
  EXPECT_EQ(CountOf(out, "<style:style style:name=\"RD_h4_5\" style:family=\"table-row\"><style:table-row-properties "
                         "style:row-height=\"4.5mm\" style:use-optimal-row-height=\"false\"/></style:style>"),
            1);
  EXPECT_EQ(CountOf(out, "<table:table-row table:style-name=\"RD_h4_5\">"), 2);
  EXPECT_EQ(CountOf(out, "<table:table-row table:style-name=\"RD_h7\">"), 1);
  EXPECT_EQ(CountOf(out, "<table:table-row table:style-name=\"RD\">"), 1);  // the body's second row
  // The settings reset clears the rules.
  r.F.Run("-RepNew");
  EXPECT_TRUE(r.F.RF->RowHeightRules.empty());
}

// The rows between the header-rows tags (none when there are no tags).
std::string HeaderRows(const std::string& out) {
  const std::size_t from = out.find("<table:table-header-rows>");
  const std::size_t to = out.find("</table:table-header-rows>");
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  return out.substr(from, to - from);
}

// Header rows given by a layer with an offset: the start that many rows after the layer's first
// row, the end that many after its last; an end before its start gives none, the file stays whole.
TEST(FlatOdsBuild, HeaderRowsByLayerWithOffsets) {
  struct Case {
    const char* Rows;
    int Count;       // rows inside the header rows
    bool WithHead;   // the head row (its caption NAME) among them
  };
  const Case cases[] = {
      {"HHead,1:HNumCols", 1, false},
      {"HHead,1:HHead,1", 1, false},
      {"HHead:HHead,2", 3, true},
      {"HHead:HNumCols,1", 3, true},
      {"HNumCols,2:HHead", 0, false},
      {"HHead,1:HHead", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rows);
    TOdsRun r;
    const std::string out = r.Build(std::string(Groups) + " -Head NumCols -Options ThroughRows " + c.Rows +
                                    " -GroupBy A.G Tail Legend \"Итого [*A.G]:\" -RepBuild");
    EXPECT_EQ(CountOf(out, "<table:table-header-rows>"), c.Count > 0 ? 1 : 0);
    EXPECT_EQ(CountOf(out, "</table:table-header-rows>"), c.Count > 0 ? 1 : 0);
    const std::string rows = HeaderRows(out);
    EXPECT_EQ(CountOf(rows, "<table:table-row "), c.Count) << rows;
    EXPECT_EQ(rows.find("<text:p>NAME</text:p>") != std::string::npos, c.WithHead) << rows;
  }
}

// A text of a collapsed layer written as its own rows (a frame that covers the table row) is
// hidden like the layer's rows; a row that gives its own visibility gets the hidden one instead.
TEST(FlatOdsBuild, HiddenTextPiecesHideTheirRows) {
  TOdsRun r;
  const std::string out = r.Build(
      std::string(Groups) +
      " -FrameCover Скрыт \"\" \"<table:table-row><table:table-cell><text:p>Скрытый</text:p></table:table-cell>"
      "</table:table-row>\" -Head -GroupBy A.G Head Frames Скрыт \"\" Level From HText1 Hide -RepBuild");
  ExpectHas(out, "<table:table-row table:visibility=\"collapse\"><table:table-cell><text:p>Скрытый</text:p>");
  EXPECT_EQ(out.find("<table:table-row><table:table-cell><text:p>Скрытый"), std::string::npos) << out;

  struct Case {
    const char* In;
    const char* Out;
  };
  const Case cases[] = {
      {"<table:table-row><table:table-cell/></table:table-row>",
       "<table:table-row table:visibility=\"collapse\"><table:table-cell/></table:table-row>"},
      {"<table:table-row table:style-name=\"RD\"/><table:table-row table:visibility=\"visible\" table:style-name=\"RD\">",
       "<table:table-row table:visibility=\"collapse\" table:style-name=\"RD\"/>"
       "<table:table-row table:visibility=\"collapse\" table:style-name=\"RD\">"},
      {"<table:table-row-group><table:table-rows><table:table-row/></table:table-rows></table:table-row-group>",
       "<table:table-row-group><table:table-rows><table:table-row table:visibility=\"collapse\"/></table:table-rows>"
       "</table:table-row-group>"},
      {"<p>no rows</p><table:table-row", "<p>no rows</p><table:table-row"},
      {"<table:table-row table:visibility=\"vis", "<table:table-row table:visibility=\"vis"},
  };
  for (const Case& c : cases) {
    DStr piece(c.In);
    HideODSRows(piece);
    EXPECT_EQ(std::string(piece.data(), piece.size()), c.Out) << c.In;
  }
}

}  // namespace
}  // namespace qor
