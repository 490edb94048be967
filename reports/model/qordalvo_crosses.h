#pragma once
// The crosses of a part in the passes: their head and body columns found among the part's
// columns when the part is prepared.

#include "reports/language/dalvostr.h"

namespace qor {
class TRF;
class TReportPart;
class TCol;
class THors;

// For every cross of the part: the head columns (the first MAINHEADCOUNT found decide the
// heading value, ORDERBY may add one read for the order only), the body templates and the order
// list. A field that is no column, a cross without any head column and an ORDERBY field that is
// no head field end the run.
// The heading values of an earlier build go: each cross starts from its template heading value.
void PrepareCrosses(TRF* rf, TReportPart* part);
// Every cross bound to the part's current source finds (or makes) the heading value of the
// record just read: the automatic cross's first record fills its template heading value.
void DetermineCrossHeads(TRF* rf, TReportPart* part);
// At group changes and at the start of each pass no heading value is current.
void ClearCrossCurrents(TReportPart* part);
// A packed row ends at the record just read: the main source's crosses take its count back from
// its heading value and hold that value back for the next row, which marks it as receiving.
void UndoCrossHeadCounts(TReportPart* part);
void MarkHeldBackCrossHeads(TReportPart* part);
// After the preview: a cross laid out in a grid that fills its empty places gets the fillers up
// to the places of the grid its used heading values need.
void FillCrossGrids(TReportPart* part);

// The caption a body template of a cross takes when no key gives one: a "[*" reference to each
// head field (and, with several body fields, the field's name); empty for other columns.
DStr CrossBodyCaption(TReportPart* part, const TCol* c);
// Number body columns add up the records that fall into one cross cell.
void SetupCrossBodySums(TReportPart* part, THors* x);
// After the column captions: the captions kept for automatic heading values beside cases, the
// body sums, and the heading values of the cases (an automatic cross waits for its first record).
void PrepareCrossCaptions(TRF* rf, TReportPart* part);
// Markup output after the preview: every heading value's body columns show again.
void ShowCrossBodyCols(TReportPart* part);
// Preview, for every record: the body columns of each cross's current heading value join the
// group's saved head.
void AddCrossColsToSavedHead(TReportPart* part);
// A new saved head: the body columns of automatic heading values wait for a record of the group.
void HideAutoCrossBodyCols(TReportPart* part);
}  // namespace qor
