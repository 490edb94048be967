#pragma once
// Column setup: every field of a part's sources (and every calculated column definition) becomes
// a report column, and the per-column keys of the script are looked up for it. Of several
// occurrences of a key naming a column the latest wins; a "-" exclusion in the latest one means
// "none".

#include <cstdint>
#include <memory>

#include "reports/language/dalvostr.h"

namespace qor {

class TRF;
class TReportPart;
class TCol;
class TDalvoData;
class TFormatCommands;
struct TCellProp;

// The per-column keys record their expanded arguments on the current part (handler).
template <int Key>
void RecordColumnKey(TRF* rf);
void RecordColumnKeyOf(TRF* rf, int key);
// "~" items of the running key's first argument (COLORDER's split as column lists, the other keys'
// at unescaped commas): each is kept on the part with the ordinary item before it;
// NewSpecFieldCount counts them. The finish stamps them with the occurrence's mask.
void RegisterKeySpecFields(TRF* rf);
void StampSpecFieldMasks(TRF* rf);
// HIDE, COLS, COLSLEVEL, NOVISIBLE: their "~" items, then the occurrence.
template <int Key>
void DoVisibilityKey(TRF* rf);
// The layer-, side- and type-bound column keys: exec records the occurrence with mask 0, the
// sub-keys OR their bit into the top frame's state and the finish fills the bits left unset
// (layers 7, or 4 for CELLFORMULA; sides 120 for the border keys; all five NULL types 31); each
// change is written to the occurrence's mask.
template <int Key>
void DoColumnMaskKey(TRF* rf);
template <int Bit>
void SetColumnKeyBit(TRF* rf);
void FinishColumnStyleKey(TRF* rf);
void FinishCellFormulaKey(TRF* rf);
void FinishColumnBorderKey(TRF* rf);
void FinishNullKey(TRF* rf);
// CELLFORMAT and CELLWRAP keep their arguments for the prepare pass; the finish gives the entry
// the occurrence's layers (total and body when none) and types (all five when none).
template <int Key>
void DoCellFormatKey(TRF* rf);
void FinishCellFormatKey(TRF* rf);
// CELLSPLIT: the occurrence with its layers (all three when none) and types (all five).
void DoCellSplitKey(TRF* rf);
void FinishCellSplitKey(TRF* rf);
// COLSIF keeps its arguments for the prepare pass; LEVEL gives the entry its level.
void DoColsIfKey(TRF* rf);
void DoColsIfLevel(TRF* rf);
// AUTOWIDTH measures head and totals (mask 3); EXCLUDE flips the layers it names off, STYLE
// ChangeMaskSpan adds mask rounding (4).
void DoAutoWidthKey(TRF* rf);
void DoAutoWidthExclude(TRF* rf);
void DoAutoWidthStyle(TRF* rf);

// The index in the part's column keys of the latest occurrence of key naming the column, -1 when
// none does or the latest one excludes it. skip passes over that many qualifying occurrences;
// anyMask/allMask (0: not asked) test the occurrence's sub-key mask.
int FindKeyForColumn(TRF* rf, std::uint32_t anyMask, std::uint32_t allMask, const TCol* col, int skip, int key);
bool KeyNamesColumn(TRF* rf, const TCol* col, int key);
// A column list (a key's first argument) names the column and does not exclude it.
bool ListNamesColumn(const TCol* col, DView list);
// The second argument of the latest occurrence naming the column; false when none.
bool KeyArgForColumn(TRF* rf, const TCol* col, int key, DStr& arg);
// The prepared (TOTAL, TOTALLEVEL) entry of that key naming the column: its index, or -1.
int FindPreparedKeyForColumn(TRF* rf, const TCol* col, int key);

// Makes the columns of source sourceIndex (0 "A" ...) or, with -1, of the calculated column
// definitions; hasTotal is set when a made column has a total.
void AddSourceColumns(TRF* rf, int sourceIndex, TDalvoData* source, bool& hasTotal);

// The readers of the layer-, side- and type-bound keys: the mask of an occurrence (written by the
// key's sub-keys) must hold the layer bit (head 1, total 2, body 4) and, for borders and margins,
// the side bit (left 8, top 16, right 32, bottom 64). A value that does not convert gives the
// converter's fallback.
void ColumnColors(TRF* rf, TCol* col);
void ColumnFonts(TRF* rf, TCol* col);
void ColumnBorderSide(TRF* rf, TCol* col, int layer, int side);  // side 0..3: L T R B
void ColumnBorders(TRF* rf, TCol* col);
void ColumnMarginSide(TRF* rf, TCol* col, int layer, int side);
void ColumnMargins(TRF* rf, TCol* col);
void ColumnAlign(TRF* rf, TCol* col);
void ColumnValueFormats(TRF* rf, TCol* col);
// NULL by the column's type bit (string 1, float 2, integer 4, Boolean 8, date-time 16); "Null"
// when no occurrence names the column with that bit.
void ColumnNullText(TRF* rf, TCol* col);
void ColumnVisibility(TRF* rf, TCol* col);
void ColumnHideIf(TRF* rf, TCol* col);

// The layer's wrap of one column (layer bit: head 1, total 2, body 4): the default by layer and
// type, then the latest CELLWRAP entry whose mask holds the layer and type bits. Only outputs
// other than HTML and RTF wrap by mode; the spreadsheet formats add the cell split, the formula
// and the cell format.
void PrepareLayerCellFormat(TRF* rf, TCol* col, TCellProp& style, int layer);
// The cell format of a layer for the spreadsheet formats: the latest CELLFORMAT entry naming the
// column with the layer and type bits and a format for this kind of spreadsheet, else the default
// by the column's type (Excel-flavoured HTML: text, whole number or general).
void ResolveCellFormat(TCellProp& style, TRF* rf, const TCol* col, int typeMask, int layer);
// The type bit of a column: string 8, float 16, integer 32, Boolean 64, date-time 128.
int ColumnTypeBit(const TCol* col);

// The empty places of the keys-and-marks issue.
void AssignPackFieldToCol(TRF* rf, TCol* col);
// Packing is on when some column is packed or has a cross role; the key columns (KEYFIELDS, else every plain data
// column that is not packed, less NOKEYFIELDS) decide where a packed row ends.
void DetectPacking(TReportPart* part);
void MarkPackKeyColumns(TRF* rf, TReportPart* part);
// START, FINAL or FORMAT of a pack definition as written, compiled once the columns exist; nil for
// an empty text.
std::shared_ptr<TFormatCommands> CompilePackText(TRF* rf, const DStr& text);
void AttachColumnMarks(TRF* rf, TCol* col);

// COLORDER for a list of one row: the numbering columns the list does not name come first, then
// the listed columns in the list's order; the unlisted ones stand at the place of "*", else at the
// end, or are left out (ADDCOLS Off). An item naming no column is skipped. The part keeps the
// number of numbering columns put first. A cross's body columns follow its listed head column,
// stand where a "Cross:" n item puts them (one body field, or all), or else follow the head column
// wherever it is; a "Cross:" number beyond the crosses or a wrong body field ends the run. A list
// with ";" is composite: BuildCellLayout describes its cells.
void ApplyColumnOrder(TRF* rf, TReportPart* part);
// The cell descriptions of a composite order list (the part's CellDescs): one per item in list
// order, with its sub-row and its width in cells and height in sub-rows; a "Cross:" item describes
// the heading grid of its cross (one body field, or all). With ADDCOLS or a "*", the columns no
// item names (a cross through its head column) get cells at the star's place with its spans, else
// in the first sub-row, one cell wide and down to the end of the block. An item naming no column
// ends the run.
void BuildCellLayout(TRF* rf, TReportPart* part, DView list);

}  // namespace qor
