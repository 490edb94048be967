#pragma once
// Excel-flavoured HTML: the workbook head with its sheet options, panes, protection, print titles
// and row breaks (an XML island in a conditional comment), the column elements of a table, and
// the main file of a report written as one file per sheet.

#include <string>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TMaskSubCols;
class TRF;

// The settings of the sheet being written that the writer counts or collects; a new sheet or
// file starts them again.
struct TExcelSheet {
  // Frozen rows given by a head layer: the rows of the heads up to that layer of its level,
  // counted while the first heads of the sheet are written.
  int FreezeRowsCounter = 0;
  int FreezeLevel = -1;
  bool FreezeCounting = false;
  // Print-title rows given by head layers: the rows before the first and through the last.
  int TitleFirstCounter = 0, TitleLastCounter = 0;
  int TitleFirstLevel = -1, TitleLastLevel = -1;
  bool TitleCounting = false;
  DStr PrintTitleRows, PrintTitleCols;
  DStr SavedPrintTitleRows;  // as the script gave them (empty when given by layers)
  DStr ExtraNames;  // named ranges (XML)
  DStr RowBreaks;   // row breaks (XML)
  // One file per sheet: the sheets written, the name of the next one, the companion folder.
  bool OneFilePerSheet = false;
  DStr PendingName;
  // A new sheet counts its frozen rows and print-title rows again from the settings as the script
  // gave them (its own heads make them) and collects its row breaks again; the named ranges stay
  // for the main file of a report written as one file per sheet.
  void ResetPerSheet() {
    FreezeRowsCounter = 0;
    FreezeCounting = FreezeLevel >= 0;
    PrintTitleRows = SavedPrintTitleRows;
    TitleFirstCounter = TitleLastCounter = 0;
    TitleCounting = TitleLastLevel >= 0;
    RowBreaks.clear();
  }
};

// The frozen rows of the sheet: the count given, or the rows counted up to the layer given.
int SheetFreezeRows(const TRF* rf, const TExcelSheet& sheet);
// "<col ...>" per mask column: hidden, outline level and width of each.
void WriteColumnTags(const TMaskSubCols* mask, DStr& result);
// The sheet options of the XML island (print, view, panes).
DStr SheetOptionsText(const TRF* rf, const TExcelSheet& sheet);
DStr SheetProtectionText(const TProtectRepOptions& options);
DStr WorkbookOptionsText(const TRF* rf, bool multiSheet);
DStr WorkbookProtectionText(const TProtectRepOptions& options);
// The print titles of a sheet as a named range; nothing when none are given.
void AddPrintTitles(TExcelSheet& sheet, DView sheetName, int sheetIndex);
// A text for XML character data or an attribute value.
DStr EscapeXmlText(DView text);
// The head of a single-file report, of a sheet file or (frameset) of the main file, which lists
// the run form's sheet names with their files in its companion folder.
DStr ExcelDocumentHead(TRF* rf, TExcelSheet& sheet, bool sheetFile, bool multiSheet, bool frameset);
// The reference of sheet file n in the companion folder, relative to the main file: the folder's
// name + "/f" + n + ".htm", percent-encoded as UTF-8.
DStr SheetFileReference(const std::string& folder, int n);
DStr SheetFolderReference(const std::string& folder);
std::string SheetFilePath(const std::string& folder, int n);

}  // namespace qor
