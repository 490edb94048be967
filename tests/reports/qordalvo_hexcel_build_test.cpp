#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_outclasses.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;
using test::TTempDir;

using test::ReadUtf8;

using TExcelFixture = test::TSpoolRunFixture;

void ExpectHas(const std::string& text, const std::string& part) {
  EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
}

const char* const Data =
    " -RepQ \"\" Fields \"G,NAME,N I\" Vals \"Юг,Гайки,1\" Vals \"Юг,Болты,2\" Vals \"Север,Шурупы,3\""
    " Vals \"Запад,Винты,4\"";

TEST(ExcelBuild, AWorkbookOfOneFileHasItsHeadOptionsTableAndEnd) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Options FreezeRows 2 Protect NoSelection,SelectUnlock,Contents ThroughRows $1:$2 -Width A.NAME 10"
          " -CellFormat A.N \"0.00\" -CellFormula A.N \"=1+1\" -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  EXPECT_EQ(out.rfind("<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n<HEAD>",
                      0),
            0u)
      << out;
  ExpectHas(out, "<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n<style><!--");
  ExpectHas(out, "<!--[if gte mso 9]><xml>\n<x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>Лист</x:Name>\n"
                 "<x:WorksheetOptions><x:Print><x:ValidPrinterInfo/></x:Print>");
  ExpectHas(out, "<x:ActivePane>2</x:ActivePane>");
  ExpectHas(out, "<x:EnableSelection>NoSelection</x:EnableSelection></x:WorksheetOptions>");
  ExpectHas(out, "</x:ExcelWorksheet></x:ExcelWorksheets><x:HideWorkbookTabs/><x:ProtectStructure>False");
  ExpectHas(out, "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>1</x:SheetIndex><x:Formula>=!$1:$2</x:Formula>");
  ExpectHas(out, "</xml><![endif]-->\n</HEAD>\n<BODY ");
  ExpectHas(out, "<table style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black>\n<col style='mso-width-source:"
                 "userset;mso-width-alt:");
  // The number column: its Excel format in the style sheet, its formula on every cell.
  ExpectHas(out, "mso-number-format:\"0\\.00\";");
  ExpectHas(out, " x:fmla=\"=1+1\">1</tr>");
  ExpectHas(out, ">Гайки<");
  EXPECT_EQ(out.substr(out.size() - 24), "</table>\n</BODY></HTML>\n") << out;
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

// CELLFORMULA with field references on the head and totals layers: evaluated for every head and
// totals row written, each with the values of its moment.
TEST(ExcelBuild, HeadAndTotalFormulasWithReferencesAreEvaluatedPerRow) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Total A.N Sum -CellFormula A.N \"=R[*A.G]\" Head Total -CellFormula A.NAME \"=1\" Head"
          " -Head -GroupBy A.G Tail -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  // The head at the first record, then each group's totals with its own value.
  ExpectHas(out, " x:fmla=\"=1\">NAME<");
  ExpectHas(out, " x:fmla=\"=RЮг\">N</tr>");
  ExpectHas(out, " x:fmla=\"=RЮг\">3</tr>");
  ExpectHas(out, " x:fmla=\"=RСевер\">3</tr>");
  ExpectHas(out, " x:fmla=\"=RЗапад\">4</tr>");
  // The body cells have no formula of these layers.
  EXPECT_EQ(out.find("x:fmla=\"=RЮг\">1<"), std::string::npos) << out;
}

// The text of the cell after every legend, in order.
std::vector<std::string> TotalsAfter(const std::string& out, const std::string& legend) {
  std::vector<std::string> r;
  for (std::size_t at = out.find(legend); at != std::string::npos; at = out.find(legend, at + 1)) {
    const std::size_t cell = out.find("<td", at);
    const std::size_t from = out.find('>', cell) + 1;
    r.push_back(out.substr(from, out.find('<', from) - from));
  }
  return r;
}

// MAX by SubRows counts the sheet rows of the body rows in a spreadsheet: a name cut into two
// lines counts two, so the first group ends after two records (other formats count records). The
// preview counts as the build writes: the head totals it saves are those of the groups written.
TEST(ExcelBuild, SubRowsCountTheSheetRowsOfEveryBodyRow) {
  const struct {
    const char* format;
    std::vector<std::string> totals;
  } cases[] = {
      {"HExcel", {"3", "3", "12", "12"}},
      {"HTML", {"6", "6", "9", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TExcelFixture b;
    b.F.Run(std::string("-RepFormat ") + c.format + " -File " + (b.Dir / "out") +
            " -RepQ \"\" Fields \"G,NAME,N I\" Vals \"x,aaaaaaaaaa,1\" Vals \"x,b,2\" Vals \"x,c,3\" Vals \"x,d,4\""
            " Vals \"x,e,5\" -Total A.N Sum -CellSplit A.NAME Break 5"
            " -GroupBy A.G Max SubRows 3 NewGroup Head Showing Off ShowTotal Tail -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(TotalsAfter(ReadUtf8(b.Dir / "out"), "Итого:"), c.totals);
  }
}

TEST(ExcelBuild, AGroupBreakBySheetWritesSheetFilesAndAMainFileListingThem) {
  TExcelFixture b;
  // Two groups named Юг: the second sheet's name is made unique.
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "Отчёт.xls") +
          " -RepQ \"\" Fields \"G,NAME\" Vals \"Юг,Гайки\" Vals \"Север,Шурупы\" Vals \"Юг,Винты\""
          " -Head -GroupBy A.G Break AfterAll \"Sheet:[*A.G]\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string folder = b.Dir / "Отчёт.files";
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const std::string sheet = ReadUtf8(folder + "/f" + std::to_string(i) + ".htm");
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.rfind("<HTML xmlns:o=", 0), 0u);
    ExpectHas(sheet, "<!--[if gte mso 9]><xml>\n<x:WorksheetOptions>");
    EXPECT_EQ(sheet.find("<x:ExcelWorkbook>"), std::string::npos) << sheet;
    ExpectHas(sheet, "</BODY></HTML>");
    // Style numbers start again in every sheet file.
    ExpectHas(sheet, "<style><!--.r0{");
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/f4.htm"));
  const std::string main = ReadUtf8(b.Dir / "Отчёт.xls");
  ExpectHas(main, "<meta name=\"Excel Workbook Frameset\">\n<META http-equiv=Content-Type CONTENT=\"text/html; "
                  "charset=windows-1251\"><link rel=File-List href=\"%D0%9E%D1%82%D1%87%D1%91%D1%82.files/\">");
  const std::string ref = "%D0%9E%D1%82%D1%87%D1%91%D1%82.files/f";
  ExpectHas(main, "<x:ExcelWorksheet><x:Name>Юг</x:Name><x:WorksheetSource HRef=\"" + ref +
                      "1.htm\"/></x:ExcelWorksheet><x:ExcelWorksheet><x:Name>Север</x:Name><x:WorksheetSource HRef=\"" +
                      ref + "2.htm\"/></x:ExcelWorksheet><x:ExcelWorksheet><x:Name>Юг(2)</x:Name>");
  EXPECT_EQ(main.find("<x:WorksheetOptions>"), std::string::npos) << main;
  // Sheet tabs show in a workbook of several sheets.
  EXPECT_EQ(main.find("HideWorkbookTabs"), std::string::npos) << main;
  EXPECT_EQ(main.substr(main.size() - 8), "</HTML>\n") << main;
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(ExcelBuild, APageBreakByGroupIsARowBreakAfterTheGroupsRows) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Head -GroupBy A.G Break AfterAll+1 Page -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  // The head row and two rows of Юг, then one row of Север: breaks after sheet rows 3 and 4, plus 1.
  ExpectHas(out, "<x:PageBreaks><x:RowBreaks><x:RowBreak><x:Row>4</x:Row></x:RowBreak><x:RowBreak><x:Row>5</x:Row>"
                 "</x:RowBreak></x:RowBreaks></x:PageBreaks>");
}

// The workbook of a report with a head, its column numbers and a level text per group, under the
// sheet options given.
std::string WithHeadLayers(const char* options) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data + " -Options " + options +
          " -Head NumCols -GroupBy A.G Head Showing Off Texts \"[*A.G]\" \"\" -RepBuild");
  EXPECT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  return ReadUtf8(b.Dir / "out.xls");
}

// Frozen rows given by a head layer: the rows of the heads written up to that layer.
TEST(ExcelBuild, FrozenRowsByLayerCountTheHeadRows) {
  const struct {
    const char* options;
    const char* split;
  } cases[] = {
      {"FreezeRows HHead", "<x:SplitHorizontal>1</x:SplitHorizontal>"},
      {"FreezeRows HHead,2", "<x:SplitHorizontal>3</x:SplitHorizontal>"},
      {"FreezeRows HNumCols", "<x:SplitHorizontal>2</x:SplitHorizontal>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string out = WithHeadLayers(c.options);
    ExpectHas(out, c.split);
    ExpectHas(out, "<x:ActivePane>2</x:ActivePane>");
  }
}

// Print-title rows given by head layers: from the first layer's first row through the last
// layer's last row.
TEST(ExcelBuild, PrintTitleRowsByLayerCountTheHeadRows) {
  const struct {
    const char* options;
    const char* formula;
  } cases[] = {
      {"ThroughRows HHead:HNumCols", "<x:Formula>=!$1:$2</x:Formula>"},
      {"ThroughRows HNumCols:HNumCols", "<x:Formula>=!$2:$2</x:Formula>"},
      {"ThroughRows $1:$3", "<x:Formula>=!$1:$3</x:Formula>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ExpectHas(WithHeadLayers(c.options), c.formula);
  }
}

// Every sheet file counts its print-title rows by layers again: the report's text before the
// heads stands on the first sheet only, so the head row comes one row later there than on the
// next sheets.
TEST(ExcelBuild, PrintTitleRowsByLayerAreCountedForEverySheet) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Options ThroughRows HHead:HHead -Head Showing Off Texts \"Отчёт\" \"\""
          " -GroupBy A.G Head Break AfterAll Sheet -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string main = ReadUtf8(b.Dir / "out.xls");
  // The text, the group's own head text, then the head row.
  ExpectHas(main, "<x:SheetIndex>1</x:SheetIndex><x:Formula>='Лист1'!$3:$3</x:Formula>");
  ExpectHas(main, "<x:SheetIndex>2</x:SheetIndex><x:Formula>='Лист2'!$2:$2</x:Formula>");
  ExpectHas(main, "<x:SheetIndex>3</x:SheetIndex><x:Formula>='Лист3'!$2:$2</x:Formula>");
}

// A hidden column stays in the sheet as a hidden column; a column's outline level goes to its
// column element.
TEST(ExcelBuild, HiddenColumnsAreHiddenSheetColumns) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data + " -Cols A.G Hide -ColsLevel A.NAME 1 -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  ExpectHas(out, "<col style='display:none;mso-width-source:userset;mso-width-alt:243.7587;'>"
                 "<col style='mso-outline-level:1;mso-width-source:userset;");
  ExpectHas(out, "<td class=r0>G<td class=r0>NAME");
}

// A column spans its MASKSPAN mask columns, with the fixed widths of MASKWIDTHES and the rest of
// its width shared; MASKCOLS and MASKLEVELS (mask columns counted from 1) hide and outline mask
// columns, also beyond the table's own.
TEST(ExcelBuild, MaskColumnsTakeTheirWidthsLevelsAndVisibilityFromTheMaskKeys) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Width A.G 10 -Width A.NAME 30 -Width A.N 5 -MaskSpan A.NAME 3 -MaskWidthes \",1mm\""
          " -MaskCols 4 Off -MaskLevels 2-3 1 -MaskLevels 7 2 -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  // G: 1000 twips; NAME: 56 fixed, the rest of 3000 shared as 1472 and 1472 (the last hidden);
  // N; then the mask columns up to the seventh.
  ExpectHas(out, "<col style='mso-width-source:userset;mso-width-alt:2437.587;'>"
                 "<col style='mso-outline-level:1;mso-width-source:userset;mso-width-alt:136.504872;'>"
                 "<col style='mso-outline-level:1;mso-width-source:userset;mso-width-alt:3588.128064");
  ExpectHas(out, "<col style='display:none;mso-width-source:userset;mso-width-alt:3588.128064");
  ExpectHas(out, "<col style='mso-width-source:userset;mso-width-alt:1218.7935;'>"
                 "<col><col style='mso-outline-level:2;'>\n");
  // A range up to a huge number makes mask columns up to the sheet's last column only.
  TExcelFixture big;
  big.F.Run("-RepFormat HExcel -File " + (big.Dir / "out.xls") + Data + " -MaskCols 3-2000000000 Off -RepBuild");
  ASSERT_TRUE(big.F.Errors().empty()) << big.F.Errors()[0];
  const std::string wide = ReadUtf8(big.Dir / "out.xls");
  std::size_t cols = 0;
  for (std::size_t at = wide.find("<col"); at != std::string::npos; at = wide.find("<col", at + 1)) ++cols;
  EXPECT_EQ(cols, 16384u);
  // So does a huge span, and huge fixed widths add up without overflow.
  TExcelFixture span;
  span.F.Run("-RepFormat HExcel -File " + (span.Dir / "out.xls") + Data +
             " -MaskSpan A.NAME 99999999 -MaskWidthes \"100000mm(99999)\" -RepBuild");
  ASSERT_TRUE(span.F.Errors().empty()) << span.F.Errors()[0];
  const std::string spanned = ReadUtf8(span.Dir / "out.xls");
  cols = 0;
  for (std::size_t at = spanned.find("<col"); at != std::string::npos; at = spanned.find("<col", at + 1)) ++cols;
  EXPECT_EQ(cols, 16386u);  // G, NAME over a sheet's columns, N
  ExpectHas(spanned, " ColSpan=16384");
  ExpectHas(out, " ColSpan=3");
}

// A frame of a head text that begins with "W:" declares the sheet's mask columns: their widths go
// to the table's columns (an empty entry leaves a column as it is), and the list is not written.
TEST(ExcelBuild, FrameWidthsGoToTheSheetsColumns) {
  TExcelFixture b;
  b.F.Run("-RepFormat HExcel -File " + (b.Dir / "out.xls") + Data +
          " -Width A.NAME 30 -FrameNo Шапка \"\" \"W:2437.587,,4875.174,1218.7935 Сводка\""
          " -Head Frames Шапка \"\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.xls");
  ExpectHas(out, "<col style='mso-width-source:userset;mso-width-alt:2437.587;'>"
                 "<col style='mso-width-source:userset;mso-width-alt:7312.761;'>"
                 "<col style='mso-width-source:userset;mso-width-alt:4875.174;'>"
                 "<col style='mso-width-source:userset;mso-width-alt:1218.7935;'>\n");
  ExpectHas(out, "Сводка");
  EXPECT_EQ(out.find("W:"), std::string::npos) << out;
}

}  // namespace
}  // namespace qor
