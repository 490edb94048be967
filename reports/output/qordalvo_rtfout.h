#pragma once
// RTF output: table rows from virtual rows (cell definitions with borders, shading, alignment,
// rotation and vertical merges), the page setup of a section and the document header.

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRF;
class TRepColors;
class TTextSizes;
class TVirRow;

// The Writer of RTF rows: one RTF row per sub-row, cells of mask columns no cell of the sub-row
// covers continue the merges above them.
void WriteRTFRow(TVirRow* row, DStr& result);
// One cell: its paragraph into texts, its definition (ending "\cellx" + edge) into definitions.
void WriteRTFCell(TVirRow* row, DStr& texts, DStr& definitions, const TCellProp& prop, DView text, int edge);
// Continuation cells for the mask columns after last and before next that no cell of sub-row
// subRow covers; index: the cell being written (the row's count at the end).
void MergeGapCells(TVirRow* row, int index, int last, int subRow, DStr& definitions, DStr& texts, int next);
// "\paperw" ... "\margb": the page setup of a section.
void RTFPageSetup(TRF* rf, DStr& result);
// "{\rtf1\ansi\ansicpg1251 " + colour table + font table + window caption.
DStr RTFDocumentHeader(TRF* rf);
// The font number of a name in the report's font list, looked up through an index.
DView RTFFontNumberOf(TTextSizes* sizes, DView name);

}  // namespace qor
