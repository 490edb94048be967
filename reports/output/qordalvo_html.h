#pragma once
// HTML output: table rows from virtual rows, the cell CSS and the style sheet with the page
// styles, and the document head. The row start, cell, CSS and style-sheet routines serve the
// Excel-flavoured HTML writer too.

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRF;
class TRepStyles;
class TVirCell;
class TVirRow;

// The Writer of HTML rows: the cells in order, a table row per sub-row, each closed.
void WriteHTMLRow(TVirRow* row, DStr& result);
// Whether cell c covers line `line` of the row being written (a sub-row, or a sheet row).
using TCoversLine = bool (*)(const TVirCell* c, int line);
// Empty cells over the mask columns from `from` up to `to` (exclusive) that some cell of the row
// takes but no visible cell covers on this line: a gap in a sub-row of a composite layout, or a
// cell hidden for a null value. Without them a reader moves the next cells left into the gap. A
// hidden cell's place gets its look, other gaps the default one. A line no visible cell
// reaches gets none.
void WriteGapCells(TVirRow* row, DStr& result, int from, int to, int line, TCoversLine covers);
// The mask column after the row's last cell.
int RowRightEdge(const TVirRow* row);
// "<tr" with the hidden and outline-level look of the row, then ">".
void WriteRowStart(DStr& result, bool hidden, int level);
// "<td class=rN attributes>text" ("<BR>" for a text of nothing but blanks); the style is found
// or added in styles, and a style named "td" gives no class.
// "<td" with the cell's style class (none for the plain "td") and the attributes given, then ">".
void WriteCellStart(DStr& result, DView attributes, TRepStyles* styles, const TCellProp& prop);
void WriteHTMLCell(DStr& result, DView text, DView attributes, TRepStyles* styles, const TCellProp& prop);
// The CSS declarations of a cell's formatting, appended to result.
void CellCSS(DStr& result, const TCellProp& prop);
// The page styles "table", "@page" (when the page sets anything) and "style0".
void AddPageStyles(TRF* rf);
// "<style><!--" + ".name{declarations}" per style + "--></style>"; empty for no style.
DStr BuildStyleSheet(const TRepStyles* styles);
// The head text and the escaped title of the head; the META line with the charset.
DStr HTMLHeadTitle(TRF* rf);
DStr HTMLMetaLine(TRF* rf);
// The document head of an HTML file (page styles added, style sheet built), ending with <BODY>.
DStr HTMLDocumentHead(TRF* rf);
// Twips as points ("15" → "0.75"), with "." and without trailing zeros.
DStr TwipsToPoints(int twips);

}  // namespace qor
