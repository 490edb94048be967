#pragma once
// The crosses of a part in the passes: their head and body columns found among the part's
// columns when the part is prepared.

namespace qor {
class TRF;
class TReportPart;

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
}  // namespace qor
