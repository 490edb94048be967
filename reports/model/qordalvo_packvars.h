#pragma once
// Pack variables (PACKVAR): a report variable that joins the values of one column (COL) over the
// rows of a group, by the rules of a packed column, cleared when a group of its level (CLEARBY,
// the whole part without one) ends. The preview collects the texts and keeps each group's; the
// build gives every group its text back when the group starts, so heads show the whole group's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reports/language/dalvostr.h"

namespace qor {

class TRF;
class TReportPart;
class TCol;

// The texts the preview kept, per level a list of its groups in order, each with the texts of the
// level's pack variables (in the order of the level's list).
struct TSavePackVars {
  std::vector<std::vector<std::vector<DStr>>> Groups;
  std::vector<std::size_t> Position;  // per level: the next group the build gives back
  void Clear() {
    Groups.clear();
    Position.clear();
  }
};

// The pack variables of a part in one build: the column each collects (nil: none) and the
// groups' texts.
struct TPackVarsState {
  std::vector<TCol*> Cols;
  TSavePackVars Saved;
};

// Prepare: COL resolved among the columns, START, FINAL and FORMAT compiled.
// A COL that names no column is a fatal error.
void PreparePackVars(TRF* rf, TReportPart* part, TPackVarsState& st);
// The pack variables a level clears (its PackVars); a CLEARBY that names no level is a fatal
// error.
void BindPackVars(TRF* rf, TReportPart* part, int level);
// The row's value of each variable's column joins the variable (the preview, per row of data); a
// row without one (Empty: a row of another source) adds nothing.
void PackRowVars(TRF* rf, TReportPart* part, TPackVarsState& st, int row);
// The preview, when groups of the level (and so of every deeper level) end: their texts are kept
// and the variables start empty.
void SaveLevelPackVars(TRF* rf, TReportPart* part, TPackVarsState& st, int level);
// The build, when groups of the level (and of every deeper level) start: the variables get the
// texts the preview kept for these groups.
void RestoreLevelPackVars(TRF* rf, TReportPart* part, TPackVarsState& st, int level);
// Before the preview: every variable starts empty, nothing kept.
void ResetPackVars(TRF* rf, TReportPart* part, TPackVarsState& st);

}  // namespace qor
