#pragma once
// Marks at run time: the prepare pass attaches them to the columns they name; for every record
// the build evaluates the row marks and merges the matching cases' looks into the cells, or asks
// for the row to be hidden or deleted. Level marks are evaluated at the group changes of their
// level; their looks last until the next change and dress the heads, totals rows and body rows.

#include <utility>
#include <vector>

#include "reports/language/qordalvo_types.h"

namespace qor {
class TRF;
class TReportPart;
class TVirRow;

// Fills the columns' mark lists from the part's marks: the row marks evaluated for a column (FOR)
// and the level marks (FOR with FORLEVEL), the row-mark and level-mark cases that format it.
void AttachColumnMarks(TRF* rf, TReportPart* part);
// The marks of the current record: at a group change the level marks of the changed levels, then
// the level marks' body looks, then the row marks. The time goes to the run form's mark timer.
void ApplyMarks(TRF* rf, TReportPart* part);
// The level marks of the level and deeper ones, for the group starting at the current record.
void EvalLevelMarks(TRF* rf, TReportPart* part, int level);
// The level marks' looks of the layer merged into the columns' looks in force: for body rows
// (level -1) into the mark results, for a head or tail of a level into the group-layer records.
// The head and totals rows of the writers carry cell looks of their own: they take the marks
// through TRowGroupMarks.
void ApplyGroupMarks(TRF* rf, TReportPart* part, int level, TGroupLayer layer);

// A head or totals row of a level dressed by the level marks in force while it is written: each
// cell of a column with a look of the level and layer shows the look merged over the cell's own
// (in the column's group-layer record); the cells get their own looks back when this goes. A
// legend cell (its text given) keeps its own look.
class TRowGroupMarks {
 public:
  TRowGroupMarks(TRF* rf, TReportPart* part, TVirRow* row, int level, TGroupLayer layer,
                 const DStr* legendText = nullptr);
  ~TRowGroupMarks();
  TRowGroupMarks(const TRowGroupMarks&) = delete;
  TRowGroupMarks& operator=(const TRowGroupMarks&) = delete;

 private:
  std::vector<std::pair<PPCellProp, PCellProp>> Saved;
};

}  // namespace qor
