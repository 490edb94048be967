#pragma once
// Flat OpenDocument spreadsheet output: the document head (settings, fonts, automatic and master
// styles), a table per sheet with its columns, row groups, header rows and typed cells, and the
// sheet's view settings, page layout, header and footer collected as its table closes.
//
// The writer works in Windows-1251 like the rest of the engine; the document writer turns the
// whole file into UTF-8 as it is written (TDocWriter::SetUtf8).

#include <vector>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TCol;
class TMaskSubCols;
class TRF;
class TRepStyles;
class TVirRow;

// What the writer keeps for the file being written.
struct TODSFile {
  TRF* Form = nullptr;     // whose file this is
  TRF* Writing = nullptr;  // the form while one of its tables is open: the rows ask its rules
  int RowGroupLevel = 0;        // row groups open in the table
  bool PageBreakPending = false;
  bool NoValueTypes = false;    // group head rows: their cells carry no values
  int SheetRow = 0;             // sheet rows written in the current table
  DStr SheetName;               // the current table's
  int SheetLevel = -1;          // the level whose break starts the next sheet
  // Collected as each table closes.
  DStr ViewEntries, SheetStyles;
  std::vector<std::pair<DStr, DStr>> HeadersFooters;
  // Row styles with a height from the row-height rules ("RD_h4_5"), declared once in the head.
  std::vector<std::pair<DStr, DStr>> HeightRowStyles;
  // The column styles of the first page's mask, for the head.
  std::vector<std::int32_t> ColumnWidths;
  // Header rows given by row number (1 based, 0 none), cleared once their tag is written.
  int HeaderFirst = 0, HeaderLast = 0;
  // Given by layer: the start or end is met when the current layer and level equal these.
  TGroupLayer HeaderFirstLayer = glNone, HeaderLastLayer = glNone;
  int HeaderFirstLevel = -1, HeaderLastLevel = -1;
  // Rows after the layer's first row (start) or its last row (end) where the header rows begin or
  // end ("HHead,2"); 0 or less: none. Met layers with an offset turn into row numbers.
  int HeaderFirstOffset = 0, HeaderLastOffset = 0;
  // 0 not begun, 1 open, 2 done: an end met before its start, or a second start, writes no tag.
  int HeaderState = 0;
  TGroupLayer Layer = glNone;
  TGroupLayer BaseLayer = glNone;  // the last layer written, for the row-height rules
  int Level = -1;
  void Reset();
};

// The file state of the run form being written (made on first use, held by the form; one run
// writes at a time).
TODSFile& ODSFile(TRF* rf);
// Installs the row writer's ODS elements.
void InstallODSRowWriter();

// "<style:style ... table-cell>" of a calculated style.
void ODSCellStyle(DStr& result, DView name, const TCellProp& prop);
void ODSTextProperties(DStr& result, const TCellProp& prop);
void ODSBorder(DStr& result, DView side, int widthTwips, TLineStyle style, TRepColor color);
// The sheet's view items and page-layout properties; empty when it has none.
void ODSSheetSettings(TRF* rf, int freezeRows, DStr& result);
void ODSPageLayoutProperties(TRF* rf, DStr& result);
// "<table:table-column>" elements of the mask columns, with column groups and the header columns
// of titleCols ("$A:$C", "$B"; empty: none).
void WriteODSColumns(const TMaskSubCols* mask, DView titleCols, DStr& result);
// The calculation settings, the table start and its columns; the sheet name is made unique.
void WriteODSTableStart(TRF* rf, DView sheetName, const TMaskSubCols* mask, DView titleCols, DStr& result);
// The table's end (pending header rows, open row groups), collecting the sheet's settings
// (freezeRows: the sheet's frozen rows, counted when given by a head layer).
void WriteODSTableEnd(TRF* rf, int freezeRows, DStr& result);
// Everything before the body, known once the file is written.
DStr WriteODSHead(TRF* rf);
// A text piece written as it stands (frames, texts inside the table without a row): the header-row
// tags by layer around it, else by row number into it; the sheet rows it holds are counted. A
// hidden piece's rows are hidden first.
void ODSTextPiece(TRF* rf, DStr& piece, bool hidden = false);
// Every table row of the piece hidden ("table:visibility" collapse).
void HideODSRows(DStr& piece);
// The ODS row page break row.
DStr ODSRowPageBreak();

// The cell's value kind (0 none, 5 Boolean, 6 number, 11 date) and value text for the column's
// current value.
int SetODSValue(const TCol* col, DStr& value);

}  // namespace qor
