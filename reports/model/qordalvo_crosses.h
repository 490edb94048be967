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
void PrepareCrosses(TRF* rf, TReportPart* part);
}  // namespace qor
