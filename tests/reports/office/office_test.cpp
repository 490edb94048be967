#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/data/demosetup.h"
#include "tests/reports/dalvo_fixtures.h"
#include "reports/output/qordalvo_format.h"
#include "tests/reports/office/officerun.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

using office::ReadFile;

// Cyrillic of every part of Windows-1251 beyond the basic letters, in every path of a report.
const char* const Data =
    "-RepQ \"\" Fields \"REG,CITY,NAME,SUM F\" Vals \"Север,Мурманск,Болты «М»,10\" "
    "Vals \"Север,Мурманск,Гайки №5,-2.5\" Vals \"Север,Архангельск,Шайбы — Ёё,1\" "
    "Vals \"Юг,Сочи,Болты €,0.1\" Vals \"Юг,Сочи,Гайки <b>&,0.2\" "
    "-Width A.REG 8 -Width A.CITY 14 -Width A.NAME 16 -Width A.SUM 8 ";

// Two grouping levels with texts, legends and totals; head, body and total cells styled by the
// column keys; an A4 landscape page with margins, header and footer.
const std::string Styled = std::string(Data) +
    "-Cap A.NAME \"Товар «№»\" -Total A.SUM Sum -Head NumCols -Tail Legend \"Всего — Ёё:\" "
    "-Style * B Head -BgColor * Silver Head -Color A.SUM Blue Body -Font A.NAME Arial -Align A.SUM Right Body "
    "-Border * 1pt -BgColor A.SUM Yellow Total "
    "-GroupBy A.REG Head Showing Off Texts \"Регион [*A.REG]\" \"\" Tail Legend \"Итого по [*A.REG]:\" "
    "-GroupBy A.CITY Head Showing Off Tail Legend \"[*A.CITY]:\" "
    "-Page Paper A4 Landscape Yes Marg 36 Header \"Шапка страницы Ёё\" Footer \"Подвал — №1\" ";

// The keys of the cells one by one: column numbers by the NC keys, legends by the LEG keys, a
// rotated head, margins, a dashed wider border between bordered neighbours, FORMAT and NULL texts.
const std::string Keys =
    "-RepQ \"\" Fields \"REG,CITY,NAME,SUM F\" Vals \"Север,Мурманск,Болты «М»,10\" "
    "Vals \"Север,Мурманск,Гайки №5,\" Vals \"Юг,Сочи,Болты €,0.1\" "
    "-Width A.REG 8 -Width A.CITY 14 -Width A.NAME 16 -Width A.SUM 8 "
    "-Total A.SUM Sum -Head NumCols NCColor Red NCBgColor Yellow "
    "-Tail Legend \"Всего — Ёё:\" LegColor Green LegStyle I "
    "-Rotate A.REG 90 Head -Marg * 3pt -Border * 1pt -Border A.SUM 2pt -BorderStyle A.SUM Dashed "
    "-Null A.SUM \"нет — Ёё\" -Format A.NAME \"\\[*A.NAME] — шт.\" Body "
    "-GroupBy A.REG Tail Legend \"Итого [*A.REG]:\" ";

// Row marks and the column order: a numbering column first, NAME, the unlisted ones, REG last;
// the first row's NAME red on blue and bold, the second row deleted, the SUM of every other row on
// yellow, the third row's CITY green by a FOR mark on the current column.
const std::string Marked = std::string(Data) +
    "-Head -NoTotal * -PP 0 Cap \"№\" -ColOrder \"NAME,*,REG\" "
    "-Mark \"PP(0)\" Case 0 A.NAME BgColor Red Color Blue Style B Case 1 A.REG Row Del Else A.SUM BgColor Yellow "
    "-Mark \"PP(0)\" For A.CITY Case 2 CurCol Color Green -RepBuild";

struct TCase {
  const char* Name;
  const char* Format;  // "HTML", "HExcel" or "RTF"
  std::string Script;
};

const TCase Cases[] = {
    {"styled_html", "HTML", "-Tag TITLE = \"Отчёт «Ёё» №1\" " + Styled + "-RepBuild"},
    {"styled_rtf", "RTF", Styled + "-RepBuild"},
    {"marks_html", "HTML", Marked},
    {"marks_rtf", "RTF", Marked},
    {"marks_fods", "FlatODS", Marked},
    // Level marks: the second region's totals row has its sum on yellow, the first region's body
    // rows their names in red.
    {"levelmarks_fods", "FlatODS",
     std::string(Data) + "-Head -Total A.SUM Sum -GroupBy A.REG Tail Legend \"Итог [*A.REG]\" "
                         "-Mark \"GP(1)\" ForLevel 1 Case 2 \"A.SUM;Layers:TTotal\" BgColor Yellow "
                         "Case 1 \"A.NAME;Layers:Body\" Color Red -RepBuild"},
    {"keys_html", "HTML", Keys + "-RepBuild"},
    {"keys_rtf", "RTF", Keys + "-RepBuild"},
    // A page break between the groups, then a report in the same file on a landscape page: a new
    // section.
    {"breaks_rtf", "RTF",
     std::string(Data) + "-Head -NoTotal * -GroupBy A.REG Break AfterAll Page -RepBuild NoLast -RepNew " + Data +
         "-Head -NoTotal * -Page Paper A4 Landscape Yes -RepBuild"},
    // ASCII: the head declares code page 866; the script recodes its texts itself.
    {"ascii_html", "HTML",
     std::string(Data) + "-Ascii -Format A.NAME \"\\[CONV ANSI2DOS;\\[*A.NAME]]\" Body -Head -NoTotal * -RepBuild"},
    // A frame with a style of its own before every head of the regions.
    {"frame_html", "HTML",
     std::string(Data) + "-FrameNo Рамка \".x{color:#FF0000;font-weight:700}\" \"<p class=x>Рамка «Ёё»</p>\" "
                         "-Head -NoTotal * -GroupBy A.REG Head Showing Off Frames Рамка \"\" -RepBuild"},
    // Packed rows: the cities and names of a region joined (the data's own markup characters
    // escaped once, the separator's too), the sums added.
    {"pack_html", "HTML",
     std::string(Data) + "-SeparatorDecimal . -Head -NoTotal * -Pack A.CITY Between 1 \" & \" EqualHide All "
                         "-Pack A.NAME Between 1 \"; \" Between 2 \" <|> \" Start \"[*A.REG]: \" -Pack A.SUM Sum "
                         "-KeyFields A.REG -RepBuild"},
    // Workbooks: a flat table with sheet options, a cell format, a formula and split texts; two
    // outlined grouping levels with totals and a row break; one file per sheet.
    {"flat_xls", "HExcel",
     std::string(Data) + "-Head -NoTotal * -CellFormat A.SUM \"0.00\" -CellFormula A.SUM \"=1+1\" "
                         "-CellSplit A.NAME Break 5 -Options FreezeRows 2 FreezeCols 1 "
                         "Protect NoSelection,SelectUnlock,Contents ThroughRows $1:$1 -RepBuild"},
    {"groups_xls", "HExcel",
     std::string(Data) + "-Total A.SUM Sum -Head -Tail Legend \"Всего:\" "
                         "-GroupBy A.REG Head Showing Off Texts \"Регион [*A.REG]\" \"\" Tail Legend \"Итого по [*A.REG]:\" "
                         "Level Break AfterAll Page -GroupBy A.CITY Tail Legend \"[*A.CITY]:\" Level -RepBuild"},
    {"sheets_xls", "HExcel", std::string(Data) + "-Head -NoTotal * -GroupBy A.REG Break AfterAll Sheet -RepBuild"},
    // Mask columns: a name over two, a hidden and an outlined one, a width a frame declares; head,
    // body and totals formulas with field references.
    {"masks_xls", "HExcel",
     std::string(Data) + "-Head -NoTotal A.REG -Total A.SUM Sum -MaskSpan A.NAME 2 -MaskCols 1 Off -MaskLevels 2 1 "
                         "-CellFormula A.SUM \"=[*A.CITY]\" Head Body Total "
                         "-FrameNo Шапка \"\" \"W:2437.587 Сводка\" "
                         "-GroupBy A.REG Head Showing Off Frames Шапка \"\" Tail -RepBuild"},
    // Flat ODS: typed values and data styles of every kind, split texts, page layout; two
    // outlined grouping levels with totals, header rows by layer, row page breaks, hidden and
    // outlined columns and row heights (the first head row and the first body row of every body
    // run); named sheets.
    {"flat_fods", "FlatODS",
     "-RepQ \"\" Fields \"NAME,N I,P F,Q F,R F,D D,T D,OK B\" "
     "Vals \"Болты «М» — Ёё №5 €,1,1234.5,1234.5,1234.5,01.02.2024,01.02.2024 10:20:30,TRUE\" "
     "Vals \"Гайки <b>& ]]>,-7,-7,-7,-7,31.12.2025,31.12.2025,FALSE\" "
     "Vals \"Шайбы,0,0,0,0,29.02.2024,29.02.2024 23:59:59,TRUE\" "
     "-Width A.NAME 20 -Cap A.NAME \"Товар «№» Ёё\" "
     "-CellFormat A.P \"FORMAT:Float(dec=2,sep=1)\" "
     "-CellFormat A.Q \"FORMAT:Float(dec=1|dec=1,color=Red,textBefore=минус )\" "
     "-CellFormat A.R \"FORMAT:Float(dec=0,textAfter= р.|dec=0,textBefore=(,textAfter=)|num=0,textBefore=ноль|textBefore=«,textAfter=»)\" "
     "-CellFormat A.D \"FORMAT:Date(D MMMM YYYY 'г.')\" Body "
     "-CellFormat A.T \"FORMAT:Date(DD.MM.YYYY hh:nn:ss)\" Body "
     "-CellSplit A.NAME Break 10 -Font A.NAME \"Liberation Serif «Ё»\" "
     "-Page Paper A4 Landscape Yes Marg 36 Header \"Шапка «Ёё» №1 <&>\" Footer \"Подвал — €\" "
     "-Options FreezeRows 1 FreezeCols 1 -Head -RepBuild"},
    {"groups_fods", "FlatODS",
     std::string(Data) + "-Cols A.CITY Hide -ColsLevel A.NAME 1 -Total A.SUM Sum -Head NumCols -Tail Legend \"Всего:\" "
                         "-Options ThroughRows HHead:HNumCols -RowHeight \"HHead+0,Body+0\" \"\" 9 "
                         "-GroupBy A.REG Head Showing Off Texts \"Регион [*A.REG]\" \"\" Tail Legend \"Итого по [*A.REG]:\" "
                         "Level Break AfterAll Page -GroupBy A.CITY Tail Legend \"[*A.CITY]:\" Level -RepBuild"},
    {"sheets_fods", "FlatODS",
     std::string(Data) + "-Head -NoTotal * -GroupBy A.REG Break AfterAll \"Sheet:Регион «[*A.REG]» №\" -RepBuild"},
    // Header rows a row after the head through a row after the column numbers; a collapsed
    // level's frame written as its own table row.
    // Mask columns by the keys: fixed widths (10 mm, none, three of 15 mm), hidden ranges
    // overriding each other, an outline level, and columns past the body up to the last range;
    // the first body row 10 mm high (a rule for RTF adds none).
    {"masks_fods", "FlatODS",
     std::string(Data) + "-MaskWidthes \"10, ,15(3)\" -MaskCols 1-10 Off -MaskCols 3-5 On -MaskLevels 4 2 "
                         "-RowHeight \"Body+0,-HHead\" \"\" 10 -RowHeight Body \"\" 20 For RTF -Head -NoTotal * -RepBuild"},
    // The same ranges after a range 20-30: the parts of 1-10 it leaves keep theirs.
    {"maskrange_fods", "FlatODS",
     std::string(Data) + "-MaskCols 20-30 Off -MaskCols 1-10 Off -MaskCols 3-5 On -Head -NoTotal * -RepBuild"},
    // A cross: the months' sums under one column each, two records of a region and month added up.
    {"cross_html", "HTML",
     "-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,янв,5\" Vals \"Север,фев,6\" Vals \"Север,янв,7\" "
     "Vals \"Юг,мар,8\" Vals \"Юг,фев,9\" -Head -Cross A.M A.S OrderBy A.M -RepBuild"},
    {"cross_fods", "FlatODS",
     "-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,янв,5\" Vals \"Север,фев,6\" Vals \"Север,янв,7\" "
     "Vals \"Юг,мар,8\" Vals \"Юг,фев,9\" -Head -Cross A.M A.S OrderBy A.M -RepBuild"},
    {"offsets_fods", "FlatODS",
     std::string(Data) + "-Head NumCols -NoTotal * -Options ThroughRows HHead,1:HNumCols,1 "
                         "-FrameCover Скрыт \"\" \"<table:table-row><table:table-cell><text:p>Скрытый «Ё»</text:p>"
                         "</table:table-cell></table:table-row>\" "
                         "-GroupBy A.REG Head Frames Скрыт \"\" Level From HText1 Hide -RepBuild"},
};

std::string Ext(const TCase& c) {
  const std::string f = c.Format;
  return f == "HTML" ? "html" : f == "HExcel" ? "xls" : f == "FlatODS" ? "fods" : "rtf";
}

// Every case's file is written first; then one soffice process per kind of conversion converts
// them all; the tests read the results.
class OfficeRun : public ::testing::Environment {
 public:
  static OfficeRun* Instance;
  test::TTempDir Dir;
  std::map<std::string, std::string> BuildErrors, OdsXml;
  std::string HtmlCsv, RtfOdt, RtfPdf, OdsShown, OdsRaw, OdsOds, OdsPdf, Missing;

  std::string File(const std::string& name, const std::string& ext) const { return Dir / ("out/" + name + "." + ext); }

  void SetUp() override {
    std::filesystem::create_directories(Dir / "out");
    std::filesystem::create_directories(Dir / "temp");
    ::setenv("TEMP", (Dir / "temp").c_str(), 1);
    std::vector<std::string> html, rtf, ods;
    BuildDemo(html, rtf, ods);
    for (const TCase& c : Cases) {
      test::TRunFixture f;
      f.RF->Caption = "Отчёт <1> {2}";
      const std::string file = File(c.Name, Ext(c));
      f.Run(std::string("-RepFormat ") + c.Format + " -File " + file + " " + c.Script);
      if (!f.Errors().empty()) BuildErrors[c.Name] = f.Errors()[0];
      (Ext(c) == "rtf" ? rtf : Ext(c) == "fods" ? ods : html).push_back(file);
    }
    rtf.push_back(WriteMarkupDocument());
    // The sheet files of a workbook written as one file per sheet are converted each on its own.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Dir / "out/sheets_xls.files", ec))
      html.push_back(e.path().string());
    for (const auto& [program, package] : {std::pair{"pdfinfo", "poppler-utils"}, std::pair{"pdftotext", "poppler-utils"}})
      Missing += office::MissingProgram(program, package);
    const std::string profile = Dir / "profile";
    HtmlCsv = office::ConvertAll(profile, html, "HTML (StarCalc)", "csv:Text - txt - csv (StarCalc):44,34,76,1",
                                 Dir / "csv", "csv");
    RtfOdt = office::ConvertAll(profile, rtf, "", "fodt", Dir / "fodt", "fodt");
    RtfPdf = office::ConvertAll(profile, rtf, "", "pdf", Dir / "pdf", "pdf");
    // Flat ODS: every sheet to a CSV file of its own, once with the texts as shown and once with
    // the raw values; to flat ODS again for what CSV loses; the groups to PDF to look at.
    for (const std::string& f : ods) OdsXml[f] = office::CheckXml(f);
    const std::string csv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,";
    OdsShown = office::ConvertSheets(profile, ods, csv + "true,false,false,-1", Dir / "ods-shown");
    OdsRaw = office::ConvertSheets(profile, ods, csv + "false,false,false,-1", Dir / "ods-raw");
    OdsOds = office::ConvertAll(profile, ods, "", "fods", Dir / "ods-again", "fods");
    // The demo's sheets too: Calc prints "###" for a number or date wider than its column.
    std::vector<std::string> printed = {File("groups_fods", "fods")};
    for (const char* demo : {"demo_fods", "period_fods"})
      if (std::filesystem::exists(File(demo, "fods"))) printed.push_back(File(demo, "fods"));
    OdsPdf = office::ConvertAll(profile, printed, "", "pdf", Dir / "ods-pdf", "pdf");
  }
  // A format string that makes an RTF document of its own: two styled spans, a literal style and
  // one taken from a variable.
  std::string WriteMarkupDocument() {
    test::TRunFixture f;
    f.RF->RepType = rtRTF;
    f.RF->Pars->Defs->SetDef("ST", "'Courier New' I $FF0000", true, vkUser);
    TFormatCommands* l = CompileFormatString("Plain {1} [F'Arial' B $0000FF;bold red] and [F[=ST];blue italic].",
                                             f.RF, true, true, false, true, false);
    l->Bind();
    const DStr text = l->Evaluate(0, 10, 0, false, nullptr, -1);
    ReleaseFormatCommands(l);
    const std::string file = File("markup_rtf", "rtf");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return file;
  }
  // The demo's register of clients (one query over a select procedure, the payments and the day's
  // rates, grouped by kind with totals) on the test cluster, run on a demo user's role, in all five
  // formats; without the cluster nothing is built and its tests skip.
  bool DemoBuilt = false;
  // What each demo run gave the desktop's opener.
  std::map<std::string, std::vector<std::string>> Opened;
  static constexpr const char* DemoFormats[][2] = {
      {"Text", "txt"}, {"HTML", "html"}, {"RTF", "rtf"}, {"HExcel", "xls"}, {"FlatODS", "fods"}};
  void BuildDemo(std::vector<std::string>& html, std::vector<std::string>& rtf, std::vector<std::string>& ods) {
    TSqlConnectParams p;
    if (!test::PgTestParams(p)) return;
    TDBKind saved = dbkUnknown;
    test::TAliasListOwner* owner = test::LoadDemoSetup(p, saved, {}, "petrov");
    const std::string script = ReadFile(std::string(QOR_SOURCE_DIR) + "/demo/reports/clients_orders.rep");
    // The orders of a period take their format from the dialog: its test answer is the format.
    const std::string period = ReadFile(std::string(QOR_SOURCE_DIR) + "/demo/reports/orders_period.rep");
    for (const auto& [format, ext] : DemoFormats) {
      std::string chosen = period;
      if (const std::size_t at = chosen.find("DefTest Text"); at != std::string::npos)
        chosen.replace(at, 12, std::string("DefTest ") + format);
      for (const auto& [prefix, text] : {std::pair{"demo_", script}, std::pair{"period_", chosen}}) {
        test::TRunFixture f;
        const std::string name = std::string(prefix) + ext;
        const std::string file = File(name, ext);
        // The period's run is given no format: its own dialog chooses. Each job opens what it
        // built with the desktop's opener: here the opener records it.
        test::TRecordingLauncher opener;
        f.Run((std::string(prefix) == "demo_" ? std::string("-Def Fmt,") + format + " " : std::string()) + "-File " +
              file + " " + text);
        if (!f.Errors().empty()) BuildErrors[name] = f.Errors()[0];
        Opened[name] = opener.Opened;
        // A file the run did not write is not given to the conversions (they would fail for all).
        if (!std::filesystem::exists(file)) continue;
        const std::string e = ext;
        if (e == "rtf") rtf.push_back(file);
        else if (e == "fods") ods.push_back(file);
        else if (e != "txt") html.push_back(file);
      }
    }
    test::UnloadDemoSetup(owner, saved);
    DemoBuilt = true;
  }
  // QOR_OFFICE_KEEP=1 keeps the reports and what LibreOffice made of them, to look at.
  void TearDown() override {
    if (const char* k = std::getenv("QOR_OFFICE_KEEP"); k && std::string(k) == "1") {
      std::printf("office files kept in %s\n", Dir.Path.c_str());
      Dir.Path = "/nonexistent-office-dir";
      return;
    }
    std::filesystem::remove_all(Dir.Path);
  }
};
OfficeRun* OfficeRun::Instance = nullptr;

OfficeRun& Office() { return *OfficeRun::Instance; }

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The grid row whose first cell reads text; nil when none.
const std::vector<std::string>* RowStarting(const office::THtmlTable& t, const std::string& text) {
  for (const auto& row : t.Texts)
    if (!row.empty() && row[0] == text) return &row;
  return nullptr;
}

TEST(OfficeHtml, AStyledGroupedReportAsABrowserAndCalcShowIt) {
  ASSERT_EQ(Office().BuildErrors.count("styled_html"), 0u) << Office().BuildErrors["styled_html"];
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Office().File("styled_html", "html")));
  ASSERT_TRUE(d.Parsed);
  EXPECT_EQ(d.Charset, "windows-1251");
  EXPECT_EQ(d.Title, "Отчёт «Ёё» №1");
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  // The head, the column numbers, a level text over the whole row, body rows, the legends over
  // their columns.
  ASSERT_GE(t.Texts.size(), 3u);
  EXPECT_EQ(t.Texts[0], (std::vector<std::string>{"REG", "CITY", "Товар «№»", "SUM"}));
  EXPECT_EQ(t.Texts[1], (std::vector<std::string>{"1", "2", "3", "4"}));
  const auto* region = RowStarting(t, "Регион Север");
  ASSERT_TRUE(region);
  EXPECT_EQ(*region, std::vector<std::string>(4, "Регион Север"));
  for (const char* name : {"Болты «М»", "Гайки №5", "Шайбы — Ёё", "Болты €", "Гайки <b>&"})
    EXPECT_TRUE(Contains(d.BodyText, name)) << name;
  const auto* legend = RowStarting(t, "Итого по Север:");
  ASSERT_TRUE(legend);
  EXPECT_EQ((*legend)[2], "Итого по Север:");
  const auto* all = RowStarting(t, "Всего — Ёё:");
  ASSERT_TRUE(all);
  // Every cell's class is in the style sheet, with the declarations of its keys.
  const std::string headClass = t.Classes[0][0];
  ASSERT_TRUE(d.Styles.count("." + headClass)) << headClass;
  EXPECT_EQ(office::CssValue(d.Styles.at("." + headClass), "font-weight"), "700");
  EXPECT_EQ(office::CssValue(d.Styles.at("." + headClass), "background"), "#C0C0C0");
  EXPECT_EQ(office::CssValue(d.Styles.at("." + headClass), "border-left"), "solid Black 1PT");
  bool red = false, blue = false;
  for (std::size_t r = 0; r < t.Texts.size(); ++r) {
    if (t.Texts[r].size() < 4 || !t.Starts[r][3]) continue;
    const std::string css = d.Styles.count("." + t.Classes[r][3]) ? d.Styles.at("." + t.Classes[r][3]) : "";
    if (t.Texts[r][2] == "Гайки №5") {
      red = office::CssValue(css, "color") == "#FF0000";
      EXPECT_EQ(office::CssValue(css, "text-align"), "right");
    }
    if (t.Texts[r][2] == "Болты «М»") blue = office::CssValue(css, "color") == "#0000FF";
  }
  EXPECT_TRUE(red) << "a negative body value shows red";
  EXPECT_TRUE(blue);
  ASSERT_TRUE(d.Styles.count("@page"));
  EXPECT_EQ(office::CssValue(d.Styles.at("@page"), "mso-page-orientation"), "landscape");
  EXPECT_EQ(office::CssValue(d.Styles.at("@page"), "mso-header-data"), "\"Шапка страницы Ёё\"");
  ASSERT_TRUE(d.Styles.count(".style0"));

  ASSERT_EQ(Office().HtmlCsv, "");
  const auto rows = office::ReadCsv(Office().Dir / "csv/styled_html.csv");
  bool head = false, body = false, legendRow = false;
  for (const auto& row : rows) {
    if (row.size() >= 4 && row[0] == "REG" && row[2] == "Товар «№»") head = true;
    if (row.size() >= 3 && row[2] == "Шайбы — Ёё" && row[1] == "Архангельск") body = true;
    if (!row.empty() && row[0] == "Итого по Юг:") legendRow = true;
  }
  EXPECT_TRUE(head);
  EXPECT_TRUE(body);
  EXPECT_TRUE(legendRow);
}

TEST(OfficeHtml, AsciiDeclaresTheDosCodePage) {
  ASSERT_EQ(Office().BuildErrors.count("ascii_html"), 0u) << Office().BuildErrors["ascii_html"];
  const std::string bytes = ReadFile(Office().File("ascii_html", "html"));
  EXPECT_TRUE(Contains(bytes, "charset=cp866"));
  const office::THtmlDoc d = office::ReadHtml(bytes);
  ASSERT_TRUE(d.Parsed);
  EXPECT_EQ(d.Charset, "cp866");
  // The recoded names read back in the DOS code page.
  EXPECT_TRUE(Contains(d.BodyText, "Гайки №5")) << d.BodyText;
  EXPECT_TRUE(Contains(d.BodyText, "Ёё")) << d.BodyText;
  ASSERT_EQ(Office().HtmlCsv, "");
  bool shown = false;
  for (const auto& row : office::ReadCsv(Office().Dir / "csv/ascii_html.csv"))
    if (row.size() >= 3 && row[2] == "Гайки №5") shown = true;
  EXPECT_TRUE(shown);
}

TEST(OfficeHtml, AFrameKeepsItsOwnStyleUnderANewName) {
  ASSERT_EQ(Office().BuildErrors.count("frame_html"), 0u) << Office().BuildErrors["frame_html"];
  const std::string bytes = ReadFile(Office().File("frame_html", "html"));
  const office::THtmlDoc d = office::ReadHtml(bytes);
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  int frames = 0;
  for (const auto& row : d.Tables[0].Texts)
    if (!row.empty() && row[0] == "Рамка «Ёё»") ++frames;
  EXPECT_EQ(frames, 2);  // one per region
  std::string renamed;
  for (const auto& [selector, decls] : d.Styles)
    if (office::CssValue(decls, "color") == "#FF0000" && office::CssValue(decls, "font-weight") == "700") renamed = selector;
  ASSERT_EQ(renamed.rfind(".f", 0), 0u) << renamed;
  EXPECT_TRUE(Contains(bytes, "<p class=" + renamed.substr(1) + ">")) << "[" << renamed << "]";
  ASSERT_EQ(Office().HtmlCsv, "");
  const auto rows = office::ReadCsv(Office().Dir / "csv/frame_html.csv");
  int shown = 0;
  for (const auto& row : rows)
    if (!row.empty() && row[0] == "Рамка «Ёё»") ++shown;
  EXPECT_EQ(shown, 2);
}

// The class of the first cell of the grid row whose cell in column col reads text, with its
// declarations; empty when none.
std::string CssOfCell(const office::THtmlDoc& d, const std::string& text, std::size_t col = 0) {
  for (const auto& t : d.Tables)
    for (std::size_t r = 0; r < t.Texts.size(); ++r)
      if (col < t.Texts[r].size() && t.Texts[r][col] == text) {
        const std::string name = "." + t.Classes[r][col];
        return d.Styles.count(name) ? d.Styles.at(name) : "";
      }
  return "";
}

TEST(OfficeHtml, CellKeysOneByOne) {
  ASSERT_EQ(Office().BuildErrors.count("keys_html"), 0u) << Office().BuildErrors["keys_html"];
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Office().File("keys_html", "html")));
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  ASSERT_GE(t.Texts.size(), 2u);
  EXPECT_EQ(t.Texts[1], (std::vector<std::string>{"1", "2", "3", "4"}));
  // Column numbers (NC keys).
  const std::string nc = CssOfCell(d, "2", 1);
  EXPECT_EQ(office::CssValue(nc, "color"), "#FF0000") << nc;
  EXPECT_EQ(office::CssValue(nc, "background"), "#FFFF00") << nc;
  // The rotated head, margins of every cell.
  const std::string reg = CssOfCell(d, "REG");
  EXPECT_EQ(office::CssValue(reg, "mso-rotate"), "90") << reg;
  EXPECT_EQ(office::CssValue(reg, "padding"), "3PT 3PT 3PT 3PT") << reg;
  // FORMAT and NULL texts.
  bool formatted = false, nullText = false;
  for (const auto& row : t.Texts) {
    if (row.size() == 4 && row[1] == "Мурманск" && row[3] == "10") formatted = row[2] == "Болты «М» — шт.";
    if (row.size() == 4 && row[2] == "Гайки №5 — шт.") nullText = row[3] == "нет — Ёё";
  }
  EXPECT_TRUE(formatted) << d.BodyText;
  EXPECT_TRUE(nullText) << d.BodyText;
  // Borders drawn once: NAME's right border is SUM's dashed 2 points, SUM draws no left one; the
  // body rows keep their bottom borders only.
  const std::string name = CssOfCell(d, "Болты «М» — шт.", 2), sum = CssOfCell(d, "10", 3);
  EXPECT_EQ(office::CssValue(name, "border-right"), "dashed Black 2PT") << name;
  EXPECT_EQ(office::CssValue(name, "border-top"), "none") << name;
  EXPECT_EQ(office::CssValue(sum, "border-left"), "none") << sum;
  EXPECT_EQ(office::CssValue(sum, "border-bottom"), "dashed Black 2PT") << sum;
  // Legends (LEG keys) over their columns.
  const std::string legend = CssOfCell(d, "Всего — Ёё:");
  EXPECT_EQ(office::CssValue(legend, "color"), "#008000") << legend;
  EXPECT_EQ(office::CssValue(legend, "font-style"), "italic") << legend;
  // Its right border is its last column's (NAME's, the collapsed dashed one), its top none.
  EXPECT_EQ(office::CssValue(legend, "border-right"), "dashed Black 2PT") << legend;
  EXPECT_EQ(office::CssValue(legend, "border-top"), "none") << legend;
  EXPECT_EQ(office::CssValue(CssOfCell(d, "Итого Север:"), "color"), "windowtext");

  ASSERT_EQ(Office().HtmlCsv, "");
  bool csvNull = false, csvFormat = false;
  for (const auto& row : office::ReadCsv(Office().Dir / "csv/keys_html.csv")) {
    if (row.size() >= 4 && row[2] == "Гайки №5 — шт.") csvNull = row[3] == "нет — Ёё";
    if (row.size() >= 4 && row[1] == "Мурманск" && row[3] == "10") csvFormat = row[2] == "Болты «М» — шт.";
  }
  EXPECT_TRUE(csvNull);
  EXPECT_TRUE(csvFormat);
}

TEST(OfficeHtml, PackedRowsReadBackWithTheirJoinedTexts) {
  ASSERT_EQ(Office().BuildErrors.count("pack_html"), 0u) << Office().BuildErrors["pack_html"];
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Office().File("pack_html", "html")));
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  const auto* north = RowStarting(t, "Север");
  const auto* south = RowStarting(t, "Юг");
  ASSERT_TRUE(north && south) << d.BodyText;
  EXPECT_EQ(*north, (std::vector<std::string>{"Север", "Мурманск & Архангельск",
                                              "Север: Болты «М»; Гайки №5 <|> Шайбы — Ёё", "8.5"}));
  EXPECT_EQ(*south, (std::vector<std::string>{"Юг", "Сочи", "Юг: Болты €; Гайки <b>&", "0.3"}));
  EXPECT_EQ(t.Texts.size(), 3u) << d.BodyText;  // the head and two packed rows

  ASSERT_EQ(Office().HtmlCsv, "");
  bool csv = false;
  for (const auto& row : office::ReadCsv(Office().Dir / "csv/pack_html.csv"))
    if (row.size() >= 3 && row[0] == "Юг") csv = row[1] == "Сочи" && row[2] == "Юг: Болты €; Гайки <b>&";
  EXPECT_TRUE(csv);
}

TEST(OfficeRtf, CellKeysOneByOne) {
  ASSERT_EQ(Office().BuildErrors.count("keys_rtf"), 0u) << Office().BuildErrors["keys_rtf"];
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc d = office::ReadFlatOdt(Office().Dir / "fodt/keys_rtf.fodt");
  ASSERT_TRUE(d.Parsed);
  std::map<std::string, const office::TOdtCell*> cells;
  for (const auto& table : d.Tables)
    for (const auto& row : table)
      for (const auto& cell : row)
        if (!cells.count(cell.Text)) cells[cell.Text] = &cell;
  for (const char* text : {"Болты «М» — шт.", "нет — Ёё", "Итого Север:", "Всего — Ёё:", "REG", "10"})
    ASSERT_TRUE(cells.count(text)) << text;
  const auto props = [](const office::TOdtCell* c) {
    std::string all;
    for (const auto& [k, v] : c->Props) all += k + "=" + v + " ";
    return all;
  };
  // (Writer reads the cell margins as the paragraph's indents: the row tests cover them.)
  EXPECT_TRUE(Contains(props(cells.at("10")), "fo:border=2pt fine-dashed #000000 ")) << props(cells.at("10"));
  EXPECT_TRUE(Contains(props(cells.at("REG")), "loext:writing-mode=bt-lr") ||
              Contains(props(cells.at("REG")), "style:writing-mode=bt-lr"))
      << props(cells.at("REG"));
}

// The cells of a Calc CSV row by their texts.
bool HasRow(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& want) {
  for (const auto& row : rows)
    if (row.size() >= want.size() && std::equal(want.begin(), want.end(), row.begin())) return true;
  return false;
}

TEST(OfficeExcel, AFlatWorkbookReadsBackWithItsSheetOptions) {
  ASSERT_EQ(Office().BuildErrors.count("flat_xls"), 0u) << Office().BuildErrors["flat_xls"];
  const std::string bytes = ReadFile(Office().File("flat_xls", "xls"));
  const office::TExcelIsland x = office::ReadExcelIsland(bytes);
  ASSERT_TRUE(x.Parsed) << bytes;
  const std::string ws = "/ExcelWorkbook/ExcelWorksheets/ExcelWorksheet";
  EXPECT_TRUE(x.Has(ws + "/Name=Лист"));
  EXPECT_TRUE(x.Has(ws + "/WorksheetOptions/SplitHorizontal=2"));
  EXPECT_TRUE(x.Has(ws + "/WorksheetOptions/SplitVertical=1"));
  EXPECT_TRUE(x.Has(ws + "/WorksheetOptions/ActivePane=0"));
  EXPECT_TRUE(x.Has(ws + "/WorksheetOptions/ProtectContents=True"));
  EXPECT_TRUE(x.Has(ws + "/WorksheetOptions/EnableSelection=NoSelection"));
  EXPECT_TRUE(x.Has("/ExcelName/Formula==!$1:$1"));
  const office::THtmlDoc d = office::ReadHtml(bytes);
  ASSERT_TRUE(d.Parsed);
  EXPECT_EQ(d.Charset, "windows-1251");
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  ASSERT_GE(t.Texts.size(), 2u);
  EXPECT_EQ(t.Texts[0], (std::vector<std::string>{"REG", "CITY", "NAME", "SUM"}));
  // A name longer than five characters is split over sheet rows; the other cells span them.
  const auto* bolts = RowStarting(t, "Север");
  ASSERT_TRUE(bolts);
  EXPECT_EQ((*bolts)[2], "Болты");
  EXPECT_TRUE(Contains(bytes, " x:fmla=\"=1+1\">10</tr>")) << bytes;
  const std::string sumClass = t.Classes[1][3];
  ASSERT_TRUE(d.Styles.count("." + sumClass)) << sumClass;
  EXPECT_EQ(office::CssValue(d.Styles.at("." + sumClass), "mso-number-format"), "\"0\\.00\"");

  ASSERT_EQ(Office().HtmlCsv, "");
  const auto rows = office::ReadCsv(Office().Dir / "csv/flat_xls.csv");
  EXPECT_TRUE(HasRow(rows, {"REG", "CITY", "NAME", "SUM"}));
  EXPECT_TRUE(HasRow(rows, {"Север", "Мурманск", "Болты"}));
  EXPECT_TRUE(HasRow(rows, {"", "", " «М»"}) || HasRow(rows, {"", "", "«М»"}));
  bool number = false;
  for (const auto& row : rows)
    if (row.size() >= 4 && row[2] == "Гайки" && (row[3] == "-2.5" || row[3] == "-2,5" || row[3] == "-2.50")) number = true;
  EXPECT_TRUE(number);
}

TEST(OfficeExcel, TwoOutlinedLevelsWithTotalsAndARowBreak) {
  ASSERT_EQ(Office().BuildErrors.count("groups_xls"), 0u) << Office().BuildErrors["groups_xls"];
  const std::string bytes = ReadFile(Office().File("groups_xls", "xls"));
  EXPECT_TRUE(Contains(bytes, "<tr style='mso-outline-level:2;'>")) << bytes;
  EXPECT_TRUE(Contains(bytes, "<tr style='mso-outline-level:1;'>")) << bytes;
  const office::TExcelIsland x = office::ReadExcelIsland(bytes);
  ASSERT_TRUE(x.Parsed);
  bool rowBreak = false;
  for (const auto& item : x.Items)
    if (item.find("/PageBreaks/RowBreaks/RowBreak/Row=") != std::string::npos) rowBreak = true;
  EXPECT_TRUE(rowBreak);
  ASSERT_EQ(Office().HtmlCsv, "");
  const auto rows = office::ReadCsv(Office().Dir / "csv/groups_xls.csv");
  EXPECT_TRUE(HasRow(rows, {"Регион Север"}));
  EXPECT_TRUE(HasRow(rows, {"Юг", "Сочи", "Гайки <b>&"}));
  bool total = false;
  for (const auto& row : rows)
    if (!row.empty() && row[0] == "Итого по Север:" && row.size() >= 4 && (row[3] == "8.5" || row[3] == "8,5"))
      total = true;
  EXPECT_TRUE(total);
  EXPECT_TRUE(HasRow(rows, {"Всего:"}));
}

TEST(OfficeExcel, OneFilePerSheetWritesTheSheetsAndAMainFileListingThem) {
  ASSERT_EQ(Office().BuildErrors.count("sheets_xls"), 0u) << Office().BuildErrors["sheets_xls"];
  const std::string main = ReadFile(Office().File("sheets_xls", "xls"));
  const office::TExcelIsland x = office::ReadExcelIsland(main);
  ASSERT_TRUE(x.Parsed);
  std::vector<std::string> names, refs;
  for (const auto& item : x.Items) {
    if (item.rfind("/ExcelWorkbook/ExcelWorksheets/ExcelWorksheet/Name=", 0) == 0) names.push_back(item.substr(51));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Лист1", "Лист2"}));
  // Every reference resolves to a written file beside the main file.
  for (std::size_t from = 0; (from = main.find("HRef=\"", from)) != std::string::npos;) {
    from += 6;
    refs.push_back(main.substr(from, main.find('"', from) - from));
  }
  ASSERT_EQ(refs.size(), 2u);
  for (const std::string& r : refs) EXPECT_TRUE(std::filesystem::exists(Office().Dir / ("out/" + r))) << r;
  ASSERT_EQ(Office().HtmlCsv, "");
  EXPECT_TRUE(HasRow(office::ReadCsv(Office().Dir / "csv/f1.csv"), {"Север", "Мурманск", "Болты «М»"}));
  EXPECT_TRUE(HasRow(office::ReadCsv(Office().Dir / "csv/f2.csv"), {"Юг", "Сочи", "Болты €"}));
}

// Mask columns and formulas are Office extensions Calc's import leaves aside: read from the markup.
TEST(OfficeExcel, MaskColumnsAndFormulasOfEveryLayer) {
  ASSERT_EQ(Office().BuildErrors.count("masks_xls"), 0u) << Office().BuildErrors["masks_xls"];
  const std::string bytes = ReadFile(Office().File("masks_xls", "xls"));
  const office::THtmlDoc d = office::ReadHtml(bytes);
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  // REG (hidden, the frame's width), CITY (outlined), NAME over two, SUM.
  ASSERT_EQ(t.ColStyles.size(), 5u) << bytes;
  EXPECT_EQ(office::CssValue(t.ColStyles[0], "display"), "none");
  EXPECT_EQ(office::CssValue(t.ColStyles[0], "mso-width-alt"), "2437.587");
  EXPECT_EQ(office::CssValue(t.ColStyles[1], "mso-outline-level"), "1");
  EXPECT_EQ(office::CssValue(t.ColStyles[2], "display"), "");
  const auto* head = RowStarting(t, "REG");
  ASSERT_TRUE(head);
  EXPECT_EQ(*head, (std::vector<std::string>{"REG", "CITY", "NAME", "NAME", "SUM"}));
  EXPECT_NE(d.BodyText.find("Сводка"), std::string::npos);
  EXPECT_EQ(bytes.find("W:"), std::string::npos);
  // Each layer's formula with the row it was written for: the head at the first record, the
  // body per record, a group's totals with its last record.
  std::vector<std::string> formulas;
  for (std::size_t r = 0; r < t.Formulas.size(); ++r)
    if (t.Formulas[r].size() > 4 && !t.Formulas[r][4].empty()) formulas.push_back(t.Texts[r][0] + "|" + t.Formulas[r][4]);
  EXPECT_EQ(formulas, (std::vector<std::string>{"REG|=Мурманск", "Север|=Мурманск", "Север|=Мурманск",
                                                 "Север|=Архангельск", "Итого:|=Архангельск", "Юг|=Сочи", "Юг|=Сочи",
                                                 "Итого:|=Сочи"}))
      << bytes;
  ASSERT_EQ(Office().HtmlCsv, "");
  const auto rows = office::ReadCsv(Office().Dir / "csv/masks_xls.csv");
  EXPECT_TRUE(HasRow(rows, {"Север", "Мурманск", "Болты «М»"}));
  EXPECT_TRUE(HasRow(rows, {"Сводка"}));
}

TEST(OfficeRtf, AStyledGroupedReportAsWriterReadsIt) {
  ASSERT_EQ(Office().BuildErrors.count("styled_rtf"), 0u) << Office().BuildErrors["styled_rtf"];
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc d = office::ReadFlatOdt(Office().Dir / "fodt/styled_rtf.fodt");
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  std::string cells;
  const office::TOdtCell* negative = nullptr;
  const office::TOdtCell* head = nullptr;
  for (const auto& table : d.Tables)
    for (const auto& row : table)
      for (const auto& cell : row) {
        cells += cell.Text + "|";
        if (cell.Text == "-2.5" || cell.Text == "-2,5") negative = &cell;
        if (cell.Text == "Товар «№»") head = &cell;
      }
  for (const char* text : {"Болты «М»", "Гайки №5", "Шайбы — Ёё", "Болты €", "Гайки <b>&", "Итого по Север:",
                           "Всего — Ёё:", "Мурманск:"})
    EXPECT_TRUE(Contains(cells, text)) << text << " in " << cells;
  EXPECT_TRUE(Contains(d.Text, "Регион Юг")) << d.Text;
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Props.count("fo:background-color") ? head->Props.at("fo:background-color") : "", "#c0c0c0");
  EXPECT_TRUE(head->Props.count("fo:border-left") || head->Props.count("fo:border")) << "a border";
  ASSERT_TRUE(negative);
  ASSERT_FALSE(d.Headers.empty());
  EXPECT_EQ(d.Headers[0], "Шапка страницы Ёё");
  ASSERT_FALSE(d.Footers.empty());
  EXPECT_EQ(d.Footers[0], "Подвал — №1");
  bool landscape = false;
  for (const auto& l : d.Layouts)
    if (l.Props.count("style:print-orientation") && l.Props.at("style:print-orientation") == "landscape") {
      landscape = true;
      EXPECT_EQ(l.Props.at("fo:page-width"), "11.6929in");
      EXPECT_EQ(l.Props.at("fo:margin-left"), "0.5in");
    }
  EXPECT_TRUE(landscape);

  ASSERT_EQ(Office().RtfPdf, "");
  ASSERT_EQ(Office().Missing, "");
  const office::TPdfInfo pdf = office::ReadPdf(Office().Dir / "pdf/styled_rtf.pdf");
  ASSERT_GE(pdf.Pages, 1);
  ASSERT_FALSE(pdf.PageSizes.empty());
  EXPECT_GT(pdf.PageSizes[0].first, pdf.PageSizes[0].second);
  ASSERT_FALSE(pdf.PageTexts.empty());
  EXPECT_TRUE(Contains(pdf.PageTexts[0], "Шапка страницы Ёё"));
  EXPECT_TRUE(Contains(pdf.PageTexts[0], "Гайки №5"));
}

TEST(OfficeRtf, AFormatStringsOwnDocumentKeepsItsFontsAndColours) {
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc d = office::ReadFlatOdt(Office().Dir / "fodt/markup_rtf.fodt");
  ASSERT_TRUE(d.Parsed);
  EXPECT_EQ(d.Text, "Plain {1} bold red and blue italic.");
  // Writer names the spans' looks in automatic styles: the fonts and colours of the own tables.
  const std::string fodt = ReadFile(Office().Dir / "fodt/markup_rtf.fodt");
  for (const char* look : {"Arial", "Courier New", "fo:color=\"#ff0000\"", "fo:color=\"#0000ff\"",
                           "fo:font-weight=\"bold\"", "fo:font-style=\"italic\""})
    EXPECT_TRUE(Contains(fodt, look)) << look;
}

TEST(OfficeRtf, APageBreakAndASectionChangeStartNewPages) {
  ASSERT_EQ(Office().BuildErrors.count("breaks_rtf"), 0u) << Office().BuildErrors["breaks_rtf"];
  ASSERT_EQ(Office().RtfPdf, "");
  ASSERT_EQ(Office().Missing, "");
  const office::TPdfInfo pdf = office::ReadPdf(Office().Dir / "pdf/breaks_rtf.pdf");
  ASSERT_EQ(pdf.Pages, 3) << ReadFile(Office().File("breaks_rtf", "rtf"));
  ASSERT_EQ(pdf.PageTexts.size(), 3u);
  EXPECT_TRUE(Contains(pdf.PageTexts[0], "Мурманск"));
  EXPECT_FALSE(Contains(pdf.PageTexts[0], "Сочи"));
  EXPECT_TRUE(Contains(pdf.PageTexts[1], "Сочи"));
  EXPECT_FALSE(Contains(pdf.PageTexts[1], "Мурманск"));
  EXPECT_TRUE(Contains(pdf.PageTexts[2], "Мурманск"));
  ASSERT_EQ(pdf.PageSizes.size(), 3u);
  EXPECT_LT(pdf.PageSizes[0].first, pdf.PageSizes[0].second);
  EXPECT_GT(pdf.PageSizes[2].first, pdf.PageSizes[2].second);
}

// ---- flat ODS

std::string OdsCsv(const std::string& dir, const std::string& file, const std::string& sheet) {
  return Office().Dir / (dir + "/" + file + "-" + sheet + ".csv");
}

TEST(OfficeOds, EveryFileIsWellFormedXmlWithItsPrefixesBound) {
  for (const char* name : {"flat_fods", "groups_fods", "sheets_fods", "offsets_fods", "masks_fods", "maskrange_fods"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Office().BuildErrors.count(name), 0u) << Office().BuildErrors[name];
    EXPECT_EQ(Office().OdsXml[Office().File(name, "fods")], "");
  }
}

const office::TOdsSheet* OdsSheet(const office::TOdsDoc& d, const std::string& name) {
  for (const auto& sheet : d.Sheets)
    if (sheet.Name == name) return &sheet;
  return nullptr;
}

const office::TOdsRow* OdsRowStarting(const office::TOdsSheet& sheet, const std::string& text) {
  for (const auto& r : sheet.Rows)
    if (!r.Cells.empty() && r.Cells[0].Text == text) return &r;
  return nullptr;
}

TEST(OfficeOds, AFlatTableReadsBackWithItsTypesValuesAndDataStyles) {
  ASSERT_EQ(Office().BuildErrors.count("flat_fods"), 0u) << Office().BuildErrors["flat_fods"];
  ASSERT_EQ(Office().OdsShown, "");
  ASSERT_EQ(Office().OdsRaw, "");
  // The texts as shown: every data style at work on positive, negative and zero values.
  const auto shown = office::ReadCsv(OdsCsv("ods-shown", "flat_fods", "Sheet 1"));
  EXPECT_TRUE(HasRow(shown, {"Товар «№»", "N", "P", "Q", "R", "D", "T", "OK"}));
  EXPECT_TRUE(HasRow(shown, {"Болты «М»", "1", "1,234.50", "1234.5", "1235 р.", "1 February 2024 г.",
                             "01.02.2024 10:20:30", "TRUE"}));
  EXPECT_TRUE(HasRow(shown, {"Гайки <", "-7", "-7.00", "минус 7.0", "(7)", "31 December 2025 г.", "31.12.2025 00:00:00",
                             "FALSE"}));
  EXPECT_TRUE(HasRow(shown, {"Шайбы", "0", "0", "0", "ноль", "29 February 2024 г.", "29.02.2024 23:59:59", "TRUE"}));
  // The split name goes on in the rows below; "]]>" of a value reads as it was.
  EXPECT_TRUE(HasRow(shown, {"— Ёё №5 €"}));
  EXPECT_TRUE(HasRow(shown, {"b>& ]]"}));
  EXPECT_TRUE(HasRow(shown, {">"}));
  // The raw values.
  const auto raw = office::ReadCsv(OdsCsv("ods-raw", "flat_fods", "Sheet 1"));
  EXPECT_TRUE(HasRow(raw, {"Болты «М»", "1", "1234.5", "1234.5", "1234.5", "02/01/2024", "02/01/2024 10:20:30", "TRUE"}));
  EXPECT_TRUE(HasRow(raw, {"Гайки <", "-7", "-7", "-7", "-7", "12/31/2025"}));

  // Saved again by Calc: types, values, spans and data styles by their content.
  ASSERT_EQ(Office().OdsOds, "");
  const office::TOdsDoc d = office::ReadFlatOds(Office().Dir / "ods-again/flat_fods.fods");
  ASSERT_TRUE(d.Parsed);
  ASSERT_EQ(d.Sheets.size(), 1u);
  const office::TOdsSheet& sheet = d.Sheets[0];
  EXPECT_EQ(sheet.Name, "Sheet 1");
  const office::TOdsRow* bolts = OdsRowStarting(sheet, "Болты «М» ");
  ASSERT_TRUE(bolts);
  ASSERT_EQ(bolts->Cells.size(), 8u);
  EXPECT_EQ(bolts->Cells[1].Type, "float");
  EXPECT_EQ(bolts->Cells[1].Value, "1");
  EXPECT_EQ(bolts->Cells[1].RowSpan, 2);  // beside the name's two pieces
  EXPECT_EQ(bolts->Cells[2].Value, "1234.5");
  EXPECT_EQ(bolts->Cells[5].Type, "date");
  EXPECT_EQ(bolts->Cells[5].Value, "2024-02-01");
  EXPECT_EQ(bolts->Cells[6].Value, "2024-02-01T10:20:30");
  EXPECT_EQ(bolts->Cells[7].Type, "boolean");
  EXPECT_EQ(bolts->Cells[7].Value, "true");
  EXPECT_EQ(d.DataStyleOf(bolts->Cells[2]),
            "text[text-content()] value()>0:number[number(dec=2,group,int=1)] "
            "value()<0:number[text(-) number(dec=2,group,int=1)] value()=0:number[number(dec=,int=1)]");
  EXPECT_EQ(d.DataStyleOf(bolts->Cells[3]),
            "text[text-content()] value()>0:number[number(dec=1,int=1)] "
            "value()<0:number[color(#ff0000) text(минус ) number(dec=1,int=1)] value()=0:number[number(dec=,int=1)]");
  EXPECT_EQ(d.DataStyleOf(bolts->Cells[4]),
            "text[text(«) text-content() text(»)] value()>0:number[number(dec=0,int=1) text( р.)] "
            "value()<0:number[text(() number(dec=0,int=1) text())] value()=0:number[text(ноль)]");
  EXPECT_EQ(d.DataStyleOf(bolts->Cells[5]), "date[day() text( ) month(long,textual) text( ) year(long) text( г.)]");
  // Page layout, header and footer, with their Cyrillic.
  ASSERT_EQ(d.Headers.size(), 1u);
  EXPECT_EQ(d.Headers[0], "Шапка «Ёё» №1 <&>");
  ASSERT_EQ(d.Footers.size(), 1u);
  EXPECT_EQ(d.Footers[0], "Подвал — €");
  bool landscape = false;
  for (const auto& [name, props] : d.PageLayouts)
    if (props.count("style:print-orientation") && props.at("style:print-orientation") == "landscape") landscape = true;
  EXPECT_TRUE(landscape);
  // Frozen rows and columns in the sheet's view entry (a headless Calc has no view and saves
  // none back: read in the report's own file).
  const std::string own = ReadFile(Office().File("flat_fods", "fods"));
  const std::size_t entry = own.find("<config:config-item-map-entry config:name=\"Sheet 1\">");
  ASSERT_NE(entry, std::string::npos);
  const std::string view = own.substr(entry, own.find("</config:config-item-map-entry>", entry) - entry);
  EXPECT_TRUE(Contains(view, "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2<"));
  EXPECT_TRUE(Contains(view, "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">1<"));
  EXPECT_TRUE(Contains(view, "<config:config-item config:name=\"HorizontalSplitPosition\" config:type=\"int\">1<"));
  // The font of the name column, by its Cyrillic name.
  EXPECT_TRUE(Contains(ReadFile(Office().Dir / "ods-again/flat_fods.fods"), "style:font-name=\"Liberation Serif «Ё»\""));
}

// The flat ODS Calc saved again from a case's file, of one sheet; what went wrong on the way, or "".
std::string ReadCalcSheet(const std::string& name, office::TOdsDoc& d) {
  if (Office().BuildErrors.count(name)) return "build: " + Office().BuildErrors[name];
  if (!Office().OdsOds.empty()) return "conversion: " + Office().OdsOds;
  d = office::ReadFlatOds(Office().Dir / ("ods-again/" + name + ".fods"));
  if (!d.Parsed) return "not read";
  return d.Sheets.size() == 1 ? "" : std::to_string(d.Sheets.size()) + " sheets";
}

TEST(OfficeOds, TwoOutlinedLevelsWithHeaderRowsPageBreaksAndRowHeights) {
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("groups_fods", d), "");
  const office::TOdsSheet& s = d.Sheets[0];
  // Columns: the city hidden, the name outlined, widths kept.
  ASSERT_EQ(s.Columns.size(), 4u);
  EXPECT_FALSE(s.Columns[0].Hidden);
  EXPECT_TRUE(s.Columns[1].Hidden);
  EXPECT_EQ(s.Columns[2].GroupDepth, 1);
  EXPECT_EQ(s.Columns[3].GroupDepth, 0);
  EXPECT_FALSE(d.ColumnWidths.at(s.Columns[2].Style).empty());
  // The head and the column numbers are the header rows.
  ASSERT_GE(s.Rows.size(), 3u);
  EXPECT_TRUE(s.Rows[0].Header);
  EXPECT_TRUE(s.Rows[1].Header);
  EXPECT_FALSE(s.Rows[2].Header);
  EXPECT_EQ(s.Rows[1].Cells[3].Text, "4");
  EXPECT_NE(s.Rows[1].Cells[3].Type, "float");  // column numbers carry no values
  // Row outlines: body rows in two groups, the region's totals in one.
  const office::TOdsRow* body = OdsRowStarting(s, "Север");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->GroupDepth, 2);
  const office::TOdsRow* region = OdsRowStarting(s, "Итого по Север:");
  ASSERT_TRUE(region);
  EXPECT_EQ(region->GroupDepth, 1);
  EXPECT_EQ(region->Cells[0].ColSpan, 3);
  EXPECT_TRUE(region->Cells[1].Covered);
  EXPECT_EQ(region->Cells[3].Type, "float");
  EXPECT_EQ(region->Cells[3].Value, "8.5");
  // The city's legend reads its city, and the totals row shows no other value.
  const office::TOdsRow* city = OdsRowStarting(s, "Мурманск:");
  ASSERT_TRUE(city);
  EXPECT_EQ(city->Cells[3].Value, "7.5");
  // The page break between the regions; the rows of the rules' height.
  int tall = 0;
  for (const auto& r : s.Rows) {
    if (d.RowHeights.count(r.Style) && (d.RowHeights.at(r.Style) == "0.3543in" || d.RowHeights.at(r.Style) == "9mm")) ++tall;
  }
  std::string styles;
  for (const auto& [name, h] : d.RowHeights) styles += name + "=" + h + " ";
  EXPECT_EQ(tall, 4) << styles;  // the head's first row and the first row of each of the three body runs
  const std::string fods = ReadFile(Office().Dir / "ods-again/groups_fods.fods");
  EXPECT_TRUE(Contains(fods, "fo:break-before=\"page\"")) << "the page break row";
  const auto shown = office::ReadCsv(OdsCsv("ods-shown", "groups_fods", "Sheet 1"));
  EXPECT_TRUE(HasRow(shown, {"Регион Север", "", "", ""}) || HasRow(shown, {"Регион Север"}));
  EXPECT_TRUE(HasRow(shown, {"Всего:", "", "", "8.8"}));
}

TEST(OfficeOds, GroupsStartNamedSheets) {
  ASSERT_EQ(Office().BuildErrors.count("sheets_fods"), 0u) << Office().BuildErrors["sheets_fods"];
  ASSERT_EQ(Office().OdsOds, "");
  const office::TOdsDoc d = office::ReadFlatOds(Office().Dir / "ods-again/sheets_fods.fods");
  ASSERT_TRUE(d.Parsed);
  std::vector<std::string> names;
  for (const auto& sheet : d.Sheets) names.push_back(sheet.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Регион «Север» №", "Регион «Юг» №"}));
  const office::TOdsSheet* south = OdsSheet(d, "Регион «Юг» №");
  ASSERT_TRUE(south);
  EXPECT_TRUE(OdsRowStarting(*south, "Юг"));
  EXPECT_FALSE(OdsRowStarting(*south, "Север"));
  ASSERT_EQ(Office().OdsShown, "");
  EXPECT_TRUE(HasRow(office::ReadCsv(OdsCsv("ods-shown", "sheets_fods", "Регион «Юг» №")), {"Юг", "Сочи", "Гайки <b>&"}));
}

TEST(OfficeOds, HeaderRowsByLayersWithOffsetsAndHiddenTextRows) {
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("offsets_fods", d), "");
  const office::TOdsSheet& s = d.Sheets[0];
  // The head is row 1, the column numbers row 2: the header rows are rows 2 and 3.
  ASSERT_GE(s.Rows.size(), 4u);
  EXPECT_FALSE(s.Rows[0].Header);
  EXPECT_TRUE(s.Rows[1].Header);
  EXPECT_TRUE(s.Rows[2].Header);
  EXPECT_FALSE(s.Rows[3].Header);
  EXPECT_EQ(s.Rows[1].Cells[3].Text, "4");
  // The frame's row of each region is hidden; the body rows are there.
  int hidden = 0;
  for (const auto& r : s.Rows)
    if (!r.Cells.empty() && r.Cells[0].Text == "Скрытый «Ё»") {
      EXPECT_TRUE(r.Hidden);
      ++hidden;
    }
  EXPECT_EQ(hidden, 2);
  EXPECT_TRUE(OdsRowStarting(s, "Север"));
}

// ---- marks and the column order, in every format read back

// The rows of the marked report as its cells read: the head, then every record but the deleted
// second one (SUM left out: its decimal separator is the reader's).
const std::vector<std::vector<std::string>> MarkedRows = {
    {"№", "NAME", "CITY", "REG"},
    {"1", "Болты «М»", "Мурманск", "Север"},
    {"2", "Шайбы — Ёё", "Архангельск", "Север"},
    {"3", "Болты €", "Сочи", "Юг"},
    {"4", "Гайки <b>&", "Сочи", "Юг"},
};
constexpr std::size_t MarkedSum = 3;  // the column of SUM

std::vector<std::string> WithoutSum(std::vector<std::string> row) {
  if (row.size() > MarkedSum) row.erase(row.begin() + MarkedSum);
  return row;
}

TEST(OfficeMarks, HtmlAsABrowserAndCalcShowIt) {
  ASSERT_EQ(Office().BuildErrors.count("marks_html"), 0u) << Office().BuildErrors["marks_html"];
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Office().File("marks_html", "html")));
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  ASSERT_EQ(t.Texts.size(), MarkedRows.size());
  for (std::size_t r = 0; r < t.Texts.size(); ++r) EXPECT_EQ(WithoutSum(t.Texts[r]), MarkedRows[r]) << r;
  auto css = [&](std::size_t r, std::size_t c, const char* name) {
    const std::string cls = "." + t.Classes[r][c];
    return d.Styles.count(cls) ? office::CssValue(d.Styles.at(cls), name) : "";
  };
  EXPECT_EQ(css(1, 1, "background"), "#FF0000");
  EXPECT_EQ(css(1, 1, "color"), "#0000FF");
  EXPECT_EQ(css(1, 1, "font-weight"), "700");
  EXPECT_EQ(css(2, 1, "background"), "window");
  EXPECT_EQ(css(2, 2, "color"), "#008000");  // the FOR mark on the current column
  EXPECT_EQ(css(3, 2, "color"), "windowtext");
  EXPECT_EQ(css(1, MarkedSum, "background"), "window");
  for (std::size_t r = 2; r < t.Texts.size(); ++r) EXPECT_EQ(css(r, MarkedSum, "background"), "#FFFF00") << r;

  ASSERT_EQ(Office().HtmlCsv, "");
  auto rows = office::ReadCsv(Office().Dir / "csv/marks_html.csv");
  while (!rows.empty() && (rows.back().empty() || rows.back() == std::vector<std::string>{""})) rows.pop_back();
  ASSERT_EQ(rows.size(), MarkedRows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(WithoutSum(rows[r]), MarkedRows[r]) << r;
}

TEST(OfficeMarks, RtfAsWriterReadsIt) {
  ASSERT_EQ(Office().BuildErrors.count("marks_rtf"), 0u) << Office().BuildErrors["marks_rtf"];
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc d = office::ReadFlatOdt(Office().Dir / "fodt/marks_rtf.fodt");
  ASSERT_TRUE(d.Parsed);
  ASSERT_EQ(d.Tables.size(), 1u);
  const auto& table = d.Tables[0];
  ASSERT_EQ(table.size(), MarkedRows.size());
  auto background = [&](std::size_t r, std::size_t c) {
    const auto& props = table[r][c].Props;
    return props.count("fo:background-color") ? props.at("fo:background-color") : "";
  };
  for (std::size_t r = 0; r < table.size(); ++r) {
    std::vector<std::string> texts;
    for (const auto& cell : table[r]) texts.push_back(cell.Text);
    EXPECT_EQ(WithoutSum(texts), MarkedRows[r]) << r;
    if (r >= 2) {
      EXPECT_EQ(background(r, MarkedSum), "#ffff00") << r;
    }
  }
  EXPECT_EQ(background(1, 1), "#ff0000");
  EXPECT_EQ(background(1, MarkedSum), "");
  EXPECT_EQ(background(2, 1), "");
}

TEST(OfficeMarks, FlatOdsAsCalcReadsIt) {
  EXPECT_EQ(Office().OdsXml[Office().File("marks_fods", "fods")], "");
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("marks_fods", d), "");
  const office::TOdsSheet& sheet = d.Sheets[0];
  ASSERT_EQ(sheet.Rows.size(), MarkedRows.size());
  auto prop = [&](std::size_t r, std::size_t c, const char* name) { return d.CellProp(sheet, r, c, name); };
  for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
    std::vector<std::string> texts;
    for (const auto& cell : sheet.Rows[r].Cells) texts.push_back(cell.Text);
    texts.resize(std::min<std::size_t>(texts.size(), MarkedRows[0].size() + 1));
    EXPECT_EQ(WithoutSum(texts), MarkedRows[r]) << r;
    if (r == 0) continue;
    // The numbers are numbers; SUM on yellow but in the first row.
    EXPECT_EQ(sheet.Rows[r].Cells[0].Type, "float") << r;
    EXPECT_EQ(prop(r, MarkedSum, "fo:background-color"), r == 1 ? "" : "#ffff00") << r;
  }
  EXPECT_EQ(prop(1, 1, "fo:background-color"), "#ff0000");
  EXPECT_EQ(prop(1, 1, "fo:color"), "#0000ff");
  EXPECT_EQ(prop(1, 1, "fo:font-weight"), "bold");
  EXPECT_EQ(prop(2, 1, "fo:background-color"), "");
  EXPECT_EQ(prop(2, 2, "fo:color"), "#008000");
  EXPECT_EQ(prop(3, 2, "fo:color"), "");
  EXPECT_EQ(sheet.Rows[1].Cells[MarkedSum].Value, "10");
}

// Level marks as Calc reads them: the look a group's mark gives reaches the totals row and the
// body rows of that group only.
TEST(OfficeMarks, LevelMarksInFlatOdsAsCalcReadsThem) {
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("levelmarks_fods", d), "");
  const office::TOdsSheet& sheet = d.Sheets[0];
  auto prop = [&](std::size_t r, std::size_t c, const char* name) { return d.CellProp(sheet, r, c, name); };
  auto rowOf = [&](const std::string& first, std::size_t column) {
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r)
      if (sheet.Rows[r].Cells.size() > column && sheet.Rows[r].Cells[column].Text == first) return r;
    return sheet.Rows.size();
  };
  constexpr std::size_t Name = 2, Sum = 3;
  const std::size_t north = rowOf("Итог Север", 0), south = rowOf("Итог Юг", 0);
  ASSERT_LT(north, sheet.Rows.size());
  ASSERT_LT(south, sheet.Rows.size());
  EXPECT_EQ(prop(south, Sum, "fo:background-color"), "#ffff00");
  EXPECT_EQ(prop(north, Sum, "fo:background-color"), "");
  for (const char* name : {"Болты «М»", "Гайки №5", "Шайбы — Ёё"}) {
    const std::size_t r = rowOf(name, Name);
    ASSERT_LT(r, sheet.Rows.size()) << name;
    EXPECT_EQ(prop(r, Name, "fo:color"), "#ff0000") << name;
    EXPECT_EQ(prop(r, Sum, "fo:background-color"), "") << name;
  }
  for (const char* name : {"Болты €", "Гайки <b>&"}) {
    const std::size_t r = rowOf(name, Name);
    ASSERT_LT(r, sheet.Rows.size()) << name;
    EXPECT_EQ(prop(r, Name, "fo:color"), "") << name;
  }
  // The names' own column in the totals rows keeps the legend's look.
  EXPECT_EQ(prop(north, Name, "fo:color"), "");
}

// A length Calc wrote ("0.3929in", "9.98mm", "1cm") in millimetres; 0 for none.
double Millimetres(const std::string& length) {
  char* end = nullptr;
  const double v = std::strtod(length.c_str(), &end);
  const std::string unit = end ? end : "";
  return unit == "in" ? v * 25.4 : unit == "cm" ? v * 10 : unit == "mm" ? v : 0;
}

// The hidden mask columns of a sheet, counted from 1, up to its last column given.
std::vector<int> HiddenColumns(const office::TOdsSheet& s, std::size_t upTo) {
  std::vector<int> hidden;
  for (std::size_t i = 0; i < std::min(upTo, s.Columns.size()); ++i)
    if (s.Columns[i].Hidden) hidden.push_back(static_cast<int>(i) + 1);
  return hidden;
}

TEST(OfficeOds, MaskColumnWidthsRangesLevelsAndRowHeightsByTheKeys) {
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("masks_fods", d), "");
  const office::TOdsSheet& s = d.Sheets[0];
  ASSERT_GE(s.Columns.size(), 10u);
  std::string styles;
  for (const auto& [name, w] : d.ColumnWidths) styles += name + "=" + w + " ";
  const auto width = [&](std::size_t i) { return Millimetres(d.ColumnWidths.count(s.Columns[i].Style) ? d.ColumnWidths.at(s.Columns[i].Style) : ""); };
  // 1-10 Off, then 3-5 On: the body's four columns and six more up to the range's end.
  EXPECT_EQ(HiddenColumns(s, 12), (std::vector<int>{1, 2, 6, 7, 8, 9, 10}));
  // Twips of the lengths, whole ones: within a tenth of a millimetre.
  EXPECT_NEAR(width(0), 10, 0.1) << styles;
  EXPECT_GT(std::abs(width(1) - 10), 1) << styles;
  EXPECT_NEAR(width(2), 15, 0.1) << styles;
  EXPECT_NEAR(width(3), 15, 0.1) << styles;
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(s.Columns[i].GroupDepth, i == 3 ? 2 : 0) << i;
  // The first body row only (the head is left out).
  ASSERT_GE(s.Rows.size(), 3u);
  const auto height = [&](std::size_t r) { return Millimetres(d.RowHeights.count(s.Rows[r].Style) ? d.RowHeights.at(s.Rows[r].Style) : ""); };
  EXPECT_GT(std::abs(height(0) - 10), 1);
  EXPECT_NEAR(height(1), 10, 0.1);
  for (std::size_t r = 2; r < s.Rows.size(); ++r) EXPECT_GT(std::abs(height(r) - 10), 1) << r;
  ASSERT_EQ(Office().OdsShown, "");
  EXPECT_TRUE(HasRow(office::ReadCsv(OdsCsv("ods-shown", "masks_fods", "Sheet 1")), {"Север", "Мурманск", "Болты «М»", "10"}));
}

TEST(OfficeOds, MaskColumnRangesGivenAfterAFartherRange) {
  office::TOdsDoc d;
  ASSERT_EQ(ReadCalcSheet("maskrange_fods", d), "");
  const office::TOdsSheet& s = d.Sheets[0];
  ASSERT_GE(s.Columns.size(), 30u);
  std::vector<int> want = {1, 2, 6, 7, 8, 9, 10};
  for (int i = 20; i <= 30; ++i) want.push_back(i);
  EXPECT_EQ(HiddenColumns(s, 32), want);
}

// The demo's register of clients from the test cluster reads back the same in every format: the
// clients, a client's payments, the per-group and looked-up texts and the grand total to the cent.
// Every cell of a CSV file, joined.
std::string CsvText(const std::string& file) {
  std::string all;
  for (const auto& row : office::ReadCsv(file))
    for (const auto& cell : row) all += cell + "|";
  return all;
}

// A document's running text and the texts of its tables' cells, joined.
std::string OdtTexts(const office::TOdtDoc& r) {
  std::string cells = r.Text;
  for (const auto& table : r.Tables)
    for (const auto& row : table)
      for (const auto& cell : row) cells += "|" + cell.Text;
  return cells;
}

TEST(OfficeDemo, TheClientsRegisterReadsBackTheSameInAllFiveFormats) {
  // Skipped only without a cluster, as every database test is; with one, the demo must have been built.
  TSqlConnectParams p;
  QOR_REQUIRE_PG(p);
  ASSERT_TRUE(Office().DemoBuilt) << "the demo's reports were not built on the test cluster";
  for (const auto& [format, ext] : OfficeRun::DemoFormats) {
    const std::string name = std::string("demo_") + ext;
    ASSERT_EQ(Office().BuildErrors.count(name), 0u) << Office().BuildErrors[name];
  }
  // Every text of a file, joined, as its reader gives it.
  auto expect = [](const std::string& what, const std::string& texts, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) EXPECT_TRUE(Contains(texts, part)) << what << ": " << part << " in " << texts;
  };
  // Grouped by kind with a head in words, an extra table opened again per group ("Клиентов вида")
  // and cached look-ups in the grand total's text; sums in roubles.
  const std::vector<std::string> names = {"Ромашка", "Петрова Мария Сергеевна", "Вид клиента: Покупатель",
                                          "Клиентов вида: 2", "Доллар США на 15.01.2024", "Китайский юань",
                                          "Всего в рублях"};
  auto withTotal = [&](const std::string& total) {
    std::vector<std::string> v = names;
    v.push_back(total);
    return v;
  };
  // Text: Windows-1251 as written, the current decimal separator.
  const std::string txt = ReadFile(Office().File("demo_txt", "txt"));
  const std::string text = FromDStr(DStr(txt.data(), txt.size()));
  std::string total = "1016732.85";
  if (!Contains(text, total)) total[7] = ',';
  expect("text", text, withTotal(total));
  // HTML through libxml2's HTML parser and Calc.
  const office::THtmlDoc h = office::ReadHtml(ReadFile(Office().File("demo_html", "html")));
  ASSERT_TRUE(h.Parsed);
  expect("html", h.BodyText, withTotal(total));
  // A kind's head in words over the whole row, then the Russian captions: no field names, no rights.
  ASSERT_FALSE(h.Tables.empty());
  const office::THtmlTable& t = h.Tables[0];
  // (After the report's title and period.)
  ASSERT_GE(t.Texts.size(), 3u);
  EXPECT_EQ(t.Texts[1][0], "Вид клиента: Партнёр");
  EXPECT_EQ(t.Texts[2], (std::vector<std::string>{"Клиент", "Платёж", "Дата", "Сумма", "Валюта", "В рублях", "Назначение"}));
  EXPECT_FALSE(Contains(h.BodyText, "kindname"));
  EXPECT_FALSE(Contains(h.BodyText, "True"));
  ASSERT_EQ(Office().HtmlCsv, "");
  expect("html in Calc", CsvText(Office().Dir / "csv/demo_html.csv"), names);
  // Excel-flavoured HTML: the workbook parsed, the sheet through Calc.
  const office::THtmlDoc x = office::ReadHtml(ReadFile(Office().File("demo_xls", "xls")));
  ASSERT_TRUE(x.Parsed);
  expect("xls", x.BodyText, withTotal(total));
  expect("xls in Calc", CsvText(Office().Dir / "csv/demo_xls.csv"), names);
  // RTF as Writer reads it.
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc r = office::ReadFlatOdt(Office().Dir / "fodt/demo_rtf.fodt");
  ASSERT_TRUE(r.Parsed);
  const std::string cells = OdtTexts(r);
  expect("rtf", cells, withTotal(total));
  // Flat ODS: well-formed, the total a number to the cent.
  EXPECT_EQ(Office().OdsXml[Office().File("demo_fods", "fods")], "");
  ASSERT_EQ(Office().OdsRaw, "");
  expect("fods", CsvText(OdsCsv("ods-raw", "demo_fods", "Sheet 1")), withTotal("1016732.85"));
}

// The orders of the first quarter of 2024, in the format the job's dialog chose, as LibreOffice
// reads each file back.
TEST(OfficeDemo, TheOrdersOfAPeriodReadBackInTheFormatItsDialogChose) {
  // Skipped only without a cluster, as every database test is; with one, the demo must have been built.
  TSqlConnectParams p;
  QOR_REQUIRE_PG(p);
  ASSERT_TRUE(Office().DemoBuilt) << "the demo's reports were not built on the test cluster";
  for (const auto& [format, ext] : OfficeRun::DemoFormats) {
    const std::string name = std::string("period_") + ext;
    ASSERT_EQ(Office().BuildErrors.count(name), 0u) << Office().BuildErrors[name];
  }
  const std::vector<std::string> names = {"Клиент", "ООО «Ромашка»", "АО «Северсталь-Торг»", "Оптовый заказ", "Итого"};
  auto expect = [&names](const std::string& what, const std::string& texts, const std::string& total) {
    for (const std::string& part : names) EXPECT_TRUE(Contains(texts, part)) << what << ": " << part << " in " << texts;
    EXPECT_TRUE(Contains(texts, total)) << what << ": " << total << " in " << texts;
    EXPECT_FALSE(Contains(texts, "Трубы")) << what << ": an order of May in " << texts;
  };
  const std::string txt = ReadFile(Office().File("period_txt", "txt"));
  const std::string text = FromDStr(DStr(txt.data(), txt.size()));
  std::string total = "143200.50";
  if (!Contains(text, total)) total[6] = ',';
  expect("text", text, total);
  EXPECT_FALSE(Contains(text, "<table")) << text;
  const office::THtmlDoc h = office::ReadHtml(ReadFile(Office().File("period_html", "html")));
  ASSERT_TRUE(h.Parsed);
  EXPECT_FALSE(h.Tables.empty()) << h.BodyText;
  expect("html", h.BodyText, total);
  ASSERT_EQ(Office().HtmlCsv, "");
  expect("html in Calc", CsvText(Office().Dir / "csv/period_html.csv"), total);
  const std::string xls = ReadFile(Office().File("period_xls", "xls"));
  EXPECT_TRUE(Contains(xls, "urn:schemas-microsoft-com:office:excel")) << "not the Excel flavour";
  const office::THtmlDoc x = office::ReadHtml(xls);
  ASSERT_TRUE(x.Parsed);
  EXPECT_FALSE(x.Tables.empty()) << x.BodyText;
  expect("xls in Calc", CsvText(Office().Dir / "csv/period_xls.csv"), total);
  EXPECT_EQ(ReadFile(Office().File("period_rtf", "rtf")).rfind("{\\rtf", 0), 0u);
  ASSERT_EQ(Office().RtfOdt, "");
  const office::TOdtDoc r = office::ReadFlatOdt(Office().Dir / "fodt/period_rtf.fodt");
  ASSERT_TRUE(r.Parsed);
  const std::string cells = OdtTexts(r);
  expect("rtf", cells, total);
  EXPECT_EQ(Office().OdsXml[Office().File("period_fods", "fods")], "");
  ASSERT_EQ(Office().OdsRaw, "");
  expect("fods", CsvText(OdsCsv("ods-raw", "period_fods", "Sheet 1")), "143200.5");
  // As Calc shows them the sums keep their two decimals, as in the other formats (they showed
  // "15000" and "143200.5": no number style for the column).
  const std::string shown = CsvText(OdsCsv("ods-shown", "period_fods", "Sheet 1"));
  for (const char* sum : {"143200.50", "15000.00", "8200.50"}) {
    std::string comma = sum;
    comma[comma.find('.')] = ',';
    EXPECT_TRUE(Contains(shown, sum) || Contains(shown, comma)) << sum << " in " << shown;
  }
}

// The words of every page of a PDF file, split at blanks and line ends.
std::vector<std::string> PdfWords(const std::string& file) {
  std::vector<std::string> words;
  for (const std::string& page : office::ReadPdf(file).PageTexts) {
    std::string word;
    for (char c : page + " ") {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\f' || c == '\t') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  }
  return words;
}

// The demo's jobs as a user meets their results: each file opened with the desktop's opener; the
// title and the period before the table in every format; in print (RTF through Writer, the sheet
// through Calc) every date, number and caption whole in its own column: no "###" for a date wider
// than its column, no amount run into the next column's text, no caption broken in two.
TEST(OfficeDemo, TheDemosJobsOpenTheirFilesNamedAndDatedWithEveryValueInItsColumn) {
  TSqlConnectParams p;
  QOR_REQUIRE_PG(p);
  ASSERT_TRUE(Office().DemoBuilt) << "the demo's reports were not built on the test cluster";
  for (const auto& [format, ext] : OfficeRun::DemoFormats)
    for (const char* prefix : {"demo_", "period_"}) {
      const std::string name = prefix + std::string(ext);
      ASSERT_EQ(Office().BuildErrors.count(name), 0u) << Office().BuildErrors[name];
      EXPECT_EQ(Office().Opened[name], std::vector<std::string>{Office().File(name, ext)}) << name;
    }
  struct TTitle {
    const char* Report;
    std::vector<std::string> Texts;
  };
  const TTitle titles[] = {
      {"demo", {"Реестр клиентов с платежами за период с 20.01.2024 по 14.02.2024"}},
      {"period", {"Заказы за период с 01.01.2024 по 31.03.2024, вид клиента: все виды"}},
  };
  for (const TTitle& t : titles) {
    SCOPED_TRACE(t.Report);
    const std::string txt = ReadFile(Office().File(t.Report + std::string("_txt"), "txt"));
    const office::THtmlDoc h = office::ReadHtml(ReadFile(Office().File(t.Report + std::string("_html"), "html")));
    const std::string rtf = OdtTexts(office::ReadFlatOdt(Office().Dir / ("fodt/" + std::string(t.Report) + "_rtf.fodt")));
    const std::string ods = CsvText(OdsCsv("ods-shown", t.Report + std::string("_fods"), "Sheet 1"));
    for (const std::string& text : t.Texts) {
      EXPECT_TRUE(Contains(FromDStr(DStr(txt.data(), txt.size())), text)) << "text: " << text;
      EXPECT_TRUE(Contains(h.BodyText, text)) << "html: " << text << " in " << h.BodyText;
      EXPECT_TRUE(Contains(rtf, text)) << "rtf: " << text << " in " << rtf;
      EXPECT_TRUE(Contains(ods, text)) << "fods: " << text << " in " << ods;
    }
    // A browser's window and tab name the report.
    EXPECT_EQ(h.Title, std::string(t.Report) == "demo" ? "Реестр клиентов с платежами" : "Заказы за период");
  }
  // A browser leaves no room between cells of a table without cell padding: every cell has its own.
  for (const char* name : {"demo_html", "period_html"}) {
    const office::THtmlDoc h = office::ReadHtml(ReadFile(Office().File(name, "html")));
    ASSERT_FALSE(h.Tables.empty()) << name;
    EXPECT_EQ(office::CssValue(CssOfCell(h, "ООО «Ромашка»"), "padding"), "0PT 2PT 0PT 2PT")
        << name;
  }
  ASSERT_EQ(Office().RtfPdf, "");
  ASSERT_EQ(Office().OdsPdf, "");
  const std::string comma = FormatSettings.DecimalSeparator == ',' ? "," : ".";
  struct TPrinted {
    std::string File;
    std::vector<std::string> Words;
  };
  const TPrinted printed[] = {
      {"pdf/demo_rtf.pdf", {"3000000007", "01.02.2024", "0,01", "120,35", "Валюта", "Назначение"}},
      {"pdf/period_rtf.pdf", {"01.02.2024", "15000,00", "120000,00", "143200,50", "Оптовый", "Первая"}},
      {"ods-pdf/demo_fods.pdf", {"3000000007", "01.02.2024", "0.01", "Валюта"}},
      {"ods-pdf/period_fods.pdf", {"01.02.2024", "20.02.2024", "15.03.2024", "15000.00", "143200.50", "Номер"}},
  };
  for (const TPrinted& f : printed) {
    SCOPED_TRACE(f.File);
    const std::vector<std::string> words = PdfWords(Office().Dir / f.File);
    ASSERT_FALSE(words.empty());
    std::string all;
    for (const std::string& w : words) all += w + " ";
    for (std::string w : f.Words) {
      // Writer prints RTF's numbers as written, in the current decimal separator.
      if (f.File.rfind("pdf/", 0) == 0 && w.find(',') != std::string::npos) w[w.find(',')] = comma[0];
      EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w << " whole in " << all;
    }
    EXPECT_FALSE(Contains(all, "###")) << all;
    EXPECT_FALSE(Contains(all, "E+0")) << all;
  }
}

// A cross as a browser and Calc read it: one column per month (ordered), the sums in their cells.
TEST(OfficeHtml, ACrossReadsBackWithAColumnPerHeadingValue) {
  ASSERT_EQ(Office().BuildErrors.count("cross_html"), 0u) << Office().BuildErrors["cross_html"];
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Office().File("cross_html", "html")));
  ASSERT_TRUE(d.Parsed);
  ASSERT_FALSE(d.Tables.empty());
  const office::THtmlTable& t = d.Tables[0];
  ASSERT_FALSE(t.Texts.empty());
  EXPECT_EQ(t.Texts[0], (std::vector<std::string>{"R", "мар", "фев", "янв"})) << d.BodyText;
  const auto* north = RowStarting(t, "Север");
  const auto* south = RowStarting(t, "Юг");
  ASSERT_TRUE(north && south) << d.BodyText;
  EXPECT_EQ(*north, (std::vector<std::string>{"Север", "", "6", "12"}));
  EXPECT_EQ(*south, (std::vector<std::string>{"Юг", "8", "9", ""}));
  EXPECT_EQ(t.Texts.size(), 3u) << d.BodyText;
  ASSERT_EQ(Office().HtmlCsv, "");
  EXPECT_TRUE(HasRow(office::ReadCsv(Office().Dir / "csv/cross_html.csv"), {"Север", "", "6", "12"}));
}

TEST(OfficeOds, ACrossReadsBackWithAColumnPerHeadingValue) {
  ASSERT_EQ(Office().BuildErrors.count("cross_fods"), 0u) << Office().BuildErrors["cross_fods"];
  ASSERT_EQ(Office().OdsRaw, "");
  const auto raw = office::ReadCsv(OdsCsv("ods-raw", "cross_fods", "Sheet 1"));
  EXPECT_TRUE(HasRow(raw, {"R", "мар", "фев", "янв"}));
  EXPECT_TRUE(HasRow(raw, {"Север", "", "6", "12"}));
  EXPECT_TRUE(HasRow(raw, {"Юг", "8", "9", ""}));
}

}  // namespace

namespace office {
void RegisterOfficeRun() { ::testing::AddGlobalTestEnvironment(OfficeRun::Instance = new OfficeRun); }
}  // namespace office

}  // namespace qor
