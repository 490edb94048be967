#pragma once
// The sheet row writer of the spreadsheet formats (Excel-flavoured HTML and flat ODS): the cells
// of a virtual row spread over as many sheet rows as their texts have lines, with row and column
// spans, split pieces that lose their inner borders, and right-aligned texts written spread over
// their columns.

#include <vector>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRepStyles;
class TVirCell;
class TVirRow;

// The flat-ODS elements of a sheet row; the ODS writer installs them. A piece is one sheet row:
// RowStart opens it, Cell adds a cell (skipped: the mask columns passed over before it; the cell
// gives its column, value and the mask columns it spans), RowEnd
// closes it and appends it to result (with the header-row bookkeeping), RowsDone runs once the
// row's last line is written.
struct TSheetRowODS {
  void (*RowStart)(TVirRow* row, DStr& piece) = nullptr;
  void (*Cell)(TVirRow* row, DStr& piece, const TVirCell* cell, DView text, DView attributes, const TCellProp& prop,
               int skipped) = nullptr;
  void (*Covered)(DStr& piece, int count) = nullptr;  // covered cells that end a sheet row
  void (*RowEnd)(TVirRow* row, DStr& piece, DStr& result) = nullptr;
  void (*RowsDone)(TVirRow* row, DStr& result) = nullptr;
};
extern TSheetRowODS SheetRowODS;

// Writes the row's sheet rows into result (cleared first); the row's LineCount is the number of
// sheet rows written less one (-1 when no cell is visible).
void WriteSheetRow(TVirRow* row, bool ods, DStr& result);
// The next cell piece of sheet row line; position is a cell index (rows of one sub-row) or a mask
// column. False when the line holds no further cell.
bool WriteSheetCell(TVirRow* row, DStr& result, int line, bool ods, int& position);
// The lines a cell text takes in sheet rows: split at "<BR>" and cut at the style's split limit
// (lines filled); the number of lines.
int SplitSheetCellText(const TCellProp& prop, DView text, std::vector<DStr>& lines);
// "<td class=rN attributes>text": blank texts are written as they are.
void WriteExcelCell(DStr& result, DView text, DView attributes, TRepStyles* styles, const TCellProp& prop);
// The Writer of Excel-flavoured HTML rows.
void WriteHExcelRow(TVirRow* row, DStr& result);
// The Writer of flat-ODS rows (the elements installed in SheetRowODS).
void WriteODSRow(TVirRow* row, DStr& result);

}  // namespace qor
