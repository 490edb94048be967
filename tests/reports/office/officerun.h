#pragma once
// The real readers of report files: programs run with a time-out (the process group is killed
// when it expires), LibreOffice conversions of many files by one soffice process, and what
// libxml2, Calc's CSV and poppler make of the results.

#include <map>
#include <string>
#include <vector>

namespace qor::office {

struct TProgramResult {
  int ExitCode = -1;
  bool TimedOut = false;
  std::string Output;  // stdout and stderr together
};

// Runs argv[0] found on PATH and waits at most timeoutSeconds.
TProgramResult RunProgram(const std::vector<std::string>& argv, int timeoutSeconds);
// The program's path on PATH, empty when it is missing.
std::string FindOnPath(const std::string& name);
// "" when the program is on PATH, else a message naming the Debian package that brings it.
std::string MissingProgram(const std::string& name, const std::string& package);

// Converts every file with one soffice process (a private profile under profileDir) into outDir;
// "" on success, else what went wrong with soffice's own output.
std::string ConvertAll(const std::string& profileDir, const std::vector<std::string>& files,
                       const std::string& inFilter, const std::string& convertTo, const std::string& outDir,
                       const std::string& outExt);

// The same for a conversion that writes every sheet to a file of its own ("name-Sheet.csv"): ""
// when soffice wrote a file for every input.
std::string ConvertSheets(const std::string& profileDir, const std::vector<std::string>& files,
                          const std::string& convertTo, const std::string& outDir);

std::string ReadFile(const std::string& name);

// ---- HTML as a browser lays it out
struct THtmlTable {
  // The grid: every cell's text (trimmed, UTF-8) at every grid position it covers; the class of the
  // cell that starts there ("" elsewhere).
  std::vector<std::vector<std::string>> Texts, Classes;
  std::vector<std::vector<bool>> Starts;
  // The spreadsheet formula (x:fmla) of the cell that starts at a position ("" elsewhere), and the
  // style attribute of every column element of the table, in order.
  std::vector<std::vector<std::string>> Formulas;
  std::vector<std::string> ColStyles;
};
struct THtmlDoc {
  bool Parsed = false;
  std::string Title, Charset;
  std::vector<THtmlTable> Tables;
  std::map<std::string, std::string> Styles;  // selector (".r0", "@page", "table") → declarations
  std::string BodyText;                       // every text of the body, in order, blank-separated
};
THtmlDoc ReadHtml(const std::string& bytes);
// The value of one declaration ("color") in a declaration list, "" when missing.
std::string CssValue(const std::string& declarations, const std::string& name);

// The XML island of an Excel-flavoured HTML file (between "<xml>" and "</xml>"), read by libxml2's
// XML parser with the two Office prefixes bound: one item per element without element children,
// its path of local names from the island's top, "=" and its text ("/ExcelWorkbook/.../Name=Лист").
struct TExcelIsland {
  bool Parsed = false;
  std::vector<std::string> Items;
  bool Has(const std::string& item) const;
};
TExcelIsland ReadExcelIsland(const std::string& bytes);

// Calc's CSV (UTF-8, comma, double quotes): rows of trimmed fields.
std::vector<std::vector<std::string>> ReadCsv(const std::string& fileName);

// ---- flat ODT as Writer read an RTF file
struct TOdtCell {
  std::string Text;
  bool Covered = false;
  std::map<std::string, std::string> Props;  // the cell style's table-cell-properties
};
struct TOdtPageLayout {
  std::map<std::string, std::string> Props;  // page-layout-properties
};
struct TOdtDoc {
  bool Parsed = false;
  std::vector<std::vector<std::vector<TOdtCell>>> Tables;  // table, row, cell
  std::vector<TOdtPageLayout> Layouts;
  std::vector<std::string> Headers, Footers;
  std::string Text;  // every paragraph outside tables, joined by "\n"
};
TOdtDoc ReadFlatOdt(const std::string& fileName);

// ---- PDF through poppler
struct TPdfInfo {
  int Pages = 0;
  std::vector<std::string> PageTexts;  // pdftotext, split at form feeds
  std::vector<std::pair<double, double>> PageSizes;  // points
};
TPdfInfo ReadPdf(const std::string& fileName);

// ---- flat ODS
// libxml2's XML parser over the file: "" when it is well-formed with every prefix bound, else
// every error and warning it gave.
std::string CheckXml(const std::string& fileName);

struct TOdsCell {
  std::string Text, Type, Value, Style;  // text paragraphs joined by "\n"; office:value-type, value
  int ColSpan = 1, RowSpan = 1;
  bool Covered = false;
};
struct TOdsRow {
  std::vector<TOdsCell> Cells;  // repeated cells expanded
  bool Hidden = false, Header = false;
  int GroupDepth = 0;
  std::string Style;
};
struct TOdsColumn {
  bool Hidden = false, Header = false;
  int GroupDepth = 0;
  std::string Style;
  std::string CellStyle;  // the style of its cells that name none
};
// A data style by its content (LibreOffice renames them when it saves).
struct TOdsDataStyle {
  std::string Kind;  // number, date, text ...
  std::string Content;  // the elements in order: "number(dec=2,group)", "text(-)", "color(#ff0000)", "day(long)" ...
  std::vector<std::pair<std::string, std::string>> Maps;  // condition → style name
};
struct TOdsSheet {
  std::string Name;
  std::vector<TOdsColumn> Columns;
  std::vector<TOdsRow> Rows;  // repeated rows expanded up to 64
};
struct TOdsDoc {
  bool Parsed = false;
  std::vector<TOdsSheet> Sheets;
  std::map<std::string, std::string> CellDataStyle;   // cell style → data style name
  std::map<std::string, TOdsDataStyle> DataStyles;
  std::map<std::string, std::string> RowHeights;      // row style → style:row-height
  std::map<std::string, std::string> ColumnWidths;    // column style → style:column-width
  // cell style → the attributes of its table-cell and text properties (fo:background-color, fo:color ...)
  std::map<std::string, std::map<std::string, std::string>> CellProps;
  std::map<std::string, std::map<std::string, std::string>> PageLayouts;  // page-layout-properties
  std::vector<std::string> Headers, Footers;
  // The content of a cell's data style, with the contents of the styles its maps apply.
  std::string DataStyleOf(const TOdsCell& cell) const;
  // A property of a cell's look by its own style, else by its column's cell style; "" when neither
  // has it or the cell is not there.
  std::string CellProp(const TOdsSheet& s, std::size_t r, std::size_t c, const std::string& name) const;
};
TOdsDoc ReadFlatOds(const std::string& fileName);

// Writes every case's report and converts them all before the first test (called by main).
void RegisterOfficeRun();

}  // namespace qor::office
