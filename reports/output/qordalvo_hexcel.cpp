/*
 * Builds the text that makes an HTML report open in a spreadsheet as a workbook: column tags,
 * sheet and workbook options, protection, print titles and the document head. ExcelDocumentHead
 * joins these pieces in three forms: a single page, one sheet file of a set, and the frameset that
 * points to the sheet files. The functions take their settings from the run form and from the
 * sheet's record, and return text or append to it; nothing is written to disk here. Print titles
 * go through the sheet's ExtraNames, which must be filled before the head that carries them is
 * built. Sheet file paths and the references to them are formed separately and must keep the same
 * naming.
 */
#include "reports/output/qordalvo_hexcel.h"

#include "platform/rtl/files.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_html.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

// Without a freeze layer the fixed count applies. Otherwise the rows counted for this sheet are
// used, and a positive offset is added: counter 3 and offset 2 give 5, while offset -1 leaves 3.
int SheetFreezeRows(const TRF* rf, const TExcelSheet& sheet) {
  if (rf->FreezeRowsLayer == glNone) return rf->FreezeRowsCount;
  return sheet.FreezeRowsCounter + (rf->FreezeRowsOffset > 0 ? rf->FreezeRowsOffset : 0);
}

// Escapes in one pass, so an ampersand it has just written is not escaped again; text that is
// already escaped would be, so call it once per value. Apostrophes pass unchanged, so the result
// fits element text or a double-quoted attribute.
DStr EscapeXmlText(DView text) {
  DStr r;
  r.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

void WriteColumnTags(const TMaskSubCols* mask, DStr& result) {
  if (!mask) return;
  DStr style;
  for (int i = 0; i < mask->Count(); ++i) {
    // Tags match columns by position, so a column with nothing to say still gets a bare tag;
    // skipping it would shift the settings of the columns after it.
    const TMaskSubCol* m = mask->GetItem(i);
    style.clear();
    if (!m->Visible) style += "display:none;";
    if (m->OutlineLevel > 0) style += "mso-outline-level:" + DIntToStr(m->OutlineLevel) + ";";
    // Widths in twips; the spreadsheet's unit is a 256th of a character.
    if (m->Width >= 0) style += "mso-width-source:userset;mso-width-alt:" + FloatToStrDot(m->Width * 2.437587) + ";";
    if (style.empty()) result += "<col>";
    else result += "<col style='" + style + "'>";
  }
}

DStr SheetOptionsText(const TRF* rf, const TExcelSheet& sheet) {
  DStr r;
  const int paper = rf->HPages ? rf->HPages->PaperCode : 0;
  // Fitting in either direction switches the fit mode on; a negative value means not set, so that
  // direction's own element is left out below.
  if (rf->FitWidth >= 0 || rf->FitHeight >= 0) r += "<x:FitToPage/>";
  r += "<x:Print><x:ValidPrinterInfo/>";
  if (rf->BlackAndWhite) r += "<x:BlackAndWhite/>";
  if (rf->PrintScale >= 0) r += "<x:Scale>" + DIntToStr(rf->PrintScale) + "</x:Scale>";
  if (paper > 0) r += "<x:PaperSizeIndex>" + DIntToStr(paper) + "</x:PaperSizeIndex>";
  if (rf->FitWidth >= 0) r += "<x:FitWidth>" + DIntToStr(rf->FitWidth) + "</x:FitWidth>";
  if (rf->FitHeight >= 0) r += "<x:FitHeight>" + DIntToStr(rf->FitHeight) + "</x:FitHeight>";
  r += "</x:Print>";
  // The one zoom value goes to a different element in page break view (mode 1), so the two zoom
  // elements are never written together.
  if (rf->Zoom >= 0 && rf->ViewMode != 1) r += "<x:Zoom>" + DIntToStr(rf->Zoom) + "</x:Zoom>";
  if (rf->ViewMode == 1) {
    r += "<x:ShowPageBreakZoom/>";
    if (rf->Zoom >= 0) r += "<x:PageBreakZoom>" + DIntToStr(rf->Zoom) + "</x:PageBreakZoom>";
  }
  if (!rf->ShowGrid) r += "<x:DoNotDisplayGridlines/>";
  if (!rf->ShowHeadings) r += "<x:DoNotDisplayHeadings/>";
  if (!rf->ShowOutline) r += "<x:DoNotDisplayOutline/>";
  if (rf->SummaryRowsAbove) r += "<x:NoSummaryRowsBelowDetail/>";
  if (!rf->SummaryColsRight) r += "<x:NoSummaryColumnsRightDetail/>";
  const int rows = SheetFreezeRows(rf, sheet), cols = rf->CurPart ? rf->CurPart->FreezeColsCount : 0;
  if (rows >= 1 || cols >= 1) {
    r += "<x:FreezePanes/>";
    // The split is a count and the first row of the lower pane a zero-based index, so one number
    // serves both: with 2 frozen rows, rows 0 and 1 stay and the pane starts at row 2. Columns
    // work the same way.
    if (rows >= 1)
      r += "<x:SplitHorizontal>" + DIntToStr(rows) + "</x:SplitHorizontal><x:TopRowBottomPane>" + DIntToStr(rows) +
           "</x:TopRowBottomPane>";
    if (cols >= 1)
      r += "<x:SplitVertical>" + DIntToStr(cols) + "</x:SplitVertical><x:LeftColumnRightPane>" + DIntToStr(cols) +
           "</x:LeftColumnRightPane>";
    // Excel numbers the panes 0 bottom right, 1 top right, 2 bottom left and 3 top left. The
    // active one is the pane that scrolls: rows and columns frozen give 0, columns alone 1, rows
    // alone 2.
    const int pane = rows >= 1 && cols >= 1 ? 0 : cols >= 1 ? 1 : 2;
    r += "<x:ActivePane>" + DIntToStr(pane) + "</x:ActivePane><x:Panes>\r\n<x:Pane><x:Number>" + DIntToStr(pane) +
         "</x:Number><x:ActiveRow>0</x:ActiveRow><x:ActiveCol>0</x:ActiveCol></x:Pane></x:Panes>";
  }
  return r;
}

DStr SheetProtectionText(const TProtectRepOptions& o) {
  DStr r = "<x:ProtectContents>";
  r += TrueFalse(o.Contains(proContents));
  r += "</x:ProtectContents><x:ProtectObjects>";
  r += TrueFalse(o.Contains(proAllowObjects));
  r += "</x:ProtectObjects><x:ProtectScenarios>";
  r += TrueFalse(o.Contains(proAllowScenarios));
  r += "</x:ProtectScenarios>";
  // When both selection options are set, the ban on selecting wins.
  if (o.Contains(proNoSelection) || o.Contains(proSelectUnlock))
    r += o.Contains(proNoSelection) ? "<x:EnableSelection>NoSelection</x:EnableSelection>"
                                    : "<x:EnableSelection>UnlockedCells</x:EnableSelection>";
  static constexpr struct {
    TProtectRepOption Option;
    const char* Tag;
  } Allows[] = {
      {proAllowFormatCells, "<x:AllowFormatCells/>"},     {proAllowSizeCols, "<x:AllowSizeCols/>"},
      {proAllowSizeRows, "<x:AllowSizeRows/>"},           {proAllowInsertCols, "<x:AllowInsertCols/>"},
      {proAllowInsertRows, "<x:AllowInsertRows/>"},       {proAllowInsertHyperlinks, "<x:AllowInsertHyperlinks/>"},
      {proAllowDeleteCols, "<x:AllowDeleteCols/>"},       {proAllowDeleteRows, "<x:AllowDeleteRows/>"},
      {proAllowSort, "<x:AllowSort/>"},                   {proAllowFilter, "<x:AllowFilter/>"},
      {proAllowUsePivotTables, "<x:AllowUsePivotTables/>"},
  };
  // Unlike the True or False elements above, these permissions count by their presence, so an
  // option that is not set writes nothing.
  for (const auto& a : Allows)
    if (o.Contains(a.Option)) r += a.Tag;
  return r;
}

DStr WorkbookOptionsText(const TRF* rf, bool multiSheet) {
  // An explicit setting decides; without one, the tabs show just for a workbook of several sheets.
  const bool tabs = rf->TabsGiven ? rf->TabsShown : multiSheet;
  DStr r;
  if (!tabs) r += "<x:HideWorkbookTabs/>";
  if (!rf->HorScrollShown) r += "<x:HideHorizontalScrollBar/>";
  if (!rf->VerScrollShown) r += "<x:HideVerticalScrollBar/>";
  return r;
}

DStr WorkbookProtectionText(const TProtectRepOptions& o) {
  DStr r = "<x:ProtectStructure>";
  r += TrueFalse(o.Contains(proStructure));
  r += "</x:ProtectStructure><x:ProtectWindows>";
  r += TrueFalse(o.Contains(proWindows));
  r += "</x:ProtectWindows>";
  return r;
}

// Appends to ExtraNames, so a second call for the same sheet would define the name twice. Columns
// come before rows: for sheet Data with column text C and row text R the formula is
// ='Data'!C,'Data'!R. With no name the references begin at the exclamation mark.
void AddPrintTitles(TExcelSheet& sheet, DView sheetName, int sheetIndex) {
  if (sheet.PrintTitleRows.empty() && sheet.PrintTitleCols.empty()) return;
  const DStr prefix = sheetName.empty() ? DStr() : "'" + DStr(sheetName) + "'";
  DStr formula;
  if (!sheet.PrintTitleCols.empty()) formula += prefix + "!" + sheet.PrintTitleCols;
  if (!sheet.PrintTitleCols.empty() && !sheet.PrintTitleRows.empty()) formula += ",";
  if (!sheet.PrintTitleRows.empty()) formula += prefix + "!" + sheet.PrintTitleRows;
  sheet.ExtraNames += "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>" + DIntToStr(sheetIndex) +
                      "</x:SheetIndex><x:Formula>=" + EscapeXmlText(formula) + "</x:Formula></x:ExcelName>";
}

// The file name must stay equal to the one SheetFileReference builds, or the frameset's links miss
// the files.
std::string SheetFilePath(const std::string& folder, int n) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + "f" + std::to_string(n) + ".htm";
}

namespace {

// A relative reference as RFC 3986 writes it: every byte of the UTF-8 path outside the unreserved
// characters percent-encoded, so it resolves whatever the page's charset.
DStr PercentEncoded(const std::string& name) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  DStr r;
  for (const char ch : name) {
    // A plain char may be signed; without the cast a byte from 0x80 up could be negative and its
    // shifted value would index outside Hex. Byte 0xD0 gives %D0.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      r += ch;
    } else {
      r += '%';
      r += Hex[c >> 4];
      r += Hex[c & 15];
    }
  }
  return r;
}

// Trailing slashes go first, since the part after the last slash would otherwise be empty.
std::string FolderName(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return ExtractFileName(folder);
}

}  // namespace

// Relative to the folder's parent, so the page holding the link must lie beside the folder. Folder
// "out/my book/" with n 2 gives "my%20book/f2.htm".
DStr SheetFileReference(const std::string& folder, int n) {
  return PercentEncoded(FolderName(folder) + "/f" + std::to_string(n) + ".htm");
}

DStr SheetFolderReference(const std::string& folder) { return PercentEncoded(FolderName(folder)); }

// Except for a frameset, the run form's CurPart must be set, as its body attributes are read. The
// call can also change the sheet, by adding print titles to ExtraNames.
DStr ExcelDocumentHead(TRF* rf, TExcelSheet& sheet, bool sheetFile, bool multiSheet, bool frameset) {
  const bool single = !sheetFile && !frameset;
  DStr h =
      "<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
      "<HEAD>";
  h += HTMLHeadTitle(rf);
  h += "\n";
  if (frameset) h += "<meta name=\"Excel Workbook Frameset\">\n";
  h += HTMLMetaLine(rf);
  if (frameset) h += "<link rel=File-List href=\"" + SheetFolderReference(rf->FilesFolder) + "/\">";
  h += "\n";
  if (!frameset) {
    // Must run before the style sheet is built, which takes CellStyles as they stand at that
    // moment.
    AddPageStyles(rf);
    h += BuildStyleSheet(rf->CellStyles);
    h += "\n";
  }
  // Browsers skip this conditional comment as an ordinary one, while Office reads the settings
  // inside it.
  h += "<!--[if gte mso 9]><xml>\n";
  if (!sheetFile) {
    h += "<x:ExcelWorkbook><x:ExcelWorksheets>";
    if (frameset) {
      // Sheet files are numbered from 1 and the name list from 0, hence i + 1.
      for (int i = 0; i < rf->SheetNames->Count(); ++i)
        h += "<x:ExcelWorksheet><x:Name>" + EscapeXmlText(rf->SheetNames->Name(i)) +
             "</x:Name><x:WorksheetSource HRef=\"" + SheetFileReference(rf->FilesFolder, i + 1) +
             "\"/></x:ExcelWorksheet>";
    } else {
      h += "<x:ExcelWorksheet><x:Name>" + ToDStr("Лист") + "</x:Name>";
    }
    h += "\n";
  }
  // In a single page these options land inside the worksheet element opened above, which is closed
  // after them; a sheet file has no workbook elements around them.
  if (!frameset) {
    h += "<x:WorksheetOptions>";
    h += SheetOptionsText(rf, sheet);
    // The selection of the sheet's only pane; a frozen sheet names its own panes.
    if (SheetFreezeRows(rf, sheet) < 1 && rf->CurPart->FreezeColsCount < 1)
      h += "<x:Panes><x:Pane><x:Number>3</x:Number><x:ActiveRow>0</x:ActiveRow><x:ActiveCol>0</x:ActiveCol>"
           "</x:Pane></x:Panes>";
    h += SheetProtectionText(rf->ProtectOptions);
    h += "</x:WorksheetOptions>";
    if (!sheet.RowBreaks.empty())
      h += "<x:PageBreaks><x:RowBreaks>" + sheet.RowBreaks + "</x:RowBreaks></x:PageBreaks>";
    h += "\n";
  }
  if (!sheetFile) {
    h += single ? "</x:ExcelWorksheet></x:ExcelWorksheets>" : "</x:ExcelWorksheets>";
    h += WorkbookOptionsText(rf, multiSheet);
    h += WorkbookProtectionText(rf->ProtectOptions);
    h += "</x:ExcelWorkbook>";
    // A single page adds its own print titles here; the check for empty keeps a repeated call from
    // adding them twice. For a frameset the names must already be in ExtraNames.
    if (single && sheet.ExtraNames.empty()) AddPrintTitles(sheet, DView(), 1);
    h += sheet.ExtraNames;
    h += "\n";
  }
  h += "</xml><![endif]-->\n</HEAD>\n";
  // A frameset is a complete document at this point. The other forms end just inside an open body,
  // which the code that writes the content has to close.
  if (frameset) {
    h += "</HTML>\n";
  } else {
    h += "<BODY ";
    h += ExpandFormatString(rf, rf->CurPart->BodyAttrs);
    h += ">\n";
  }
  return h;
}

}  // namespace qor
