#pragma once
// Marks at run time: the prepare pass attaches them to the columns they name; for every record
// the build evaluates the row marks and merges the matching cases' looks into the cells, or asks
// for the row to be hidden or deleted.

namespace qor {
class TRF;
class TReportPart;

// Fills the columns' FOR-mark and row-mark case lists from the part's marks.
void AttachColumnMarks(TRF* rf, TReportPart* part);
// The row marks of the current record; the time goes to the run form's mark timer.
void ApplyMarks(TRF* rf, TReportPart* part);

}  // namespace qor
