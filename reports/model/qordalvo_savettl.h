#pragma once
// Saved totals and heads of a report part: the preview keeps, for every group of the deepest
// level, its totals and row counts, and for every group of the new-table level the columns it
// shows with their automatic widths; the build reads them in the same order, so a head can show
// its group's totals and a group's rows-less rules can count its rows before they are written.

#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"
#include "reports/model/qordalvo_cols.h"

namespace qor {

class TGroupBys;

// One group of the deepest level: the break level that closed it, its row counts and the
// totals of the columns whose total was not empty.
struct TSaveTtl {
  int BreakLevel = 0, RowCount = 0, ExistRows = 0, VisibleRows = 0;
  std::vector<std::pair<TCol*, TTtlSum>> Entries;
};

// The columns a group of the new-table level lists, with their automatic widths.
struct TSaveHead {
  std::vector<std::pair<TCol*, int>> Cols;
  std::unordered_set<const TCol*> Listed;
};

// The level exists, has a totals legend and the legend starts in the column of that index.
bool IsLevelLegendStartCol(TGroupBys* levels, int level, int index);

class TSaveTotals {
 public:
  void Clear();
  // Preview, at each group change: the deepest level's totals and counts of the closing group.
  void SaveCurrentTotals(TGroupBys* levels, TCols* cols, int breakLevel);
  // The totals of the level's current group into the columns' level entry and their shown value;
  // RestoreRunningTotals puts the running ones back.
  void LoadSavedTotals(TCols* cols, int level);
  void RestoreRunningTotals(TCols* cols, int level);
  // The existing and visible rows of the level's current group.
  void SavedRowCounts(int level, int& exist, int& visible) const;
  // Build: the closing groups have written their tails; the groups of the levels from level on
  // (of levelCount) start at the next entry. Until then every reader sees the closing groups.
  void StartGroups(int level, int levelCount);
  void Rewind() {
    Pos = 0;
    Starts.clear();
  }

  // Preview: a new saved head lists the existing columns with automatic width, whose measuring
  // starts again; UpdateAutoWidths takes their widths into the current head.
  void StartSavedHead(TCols* cols);
  // A column the current group shows (a cross body column that took a record), once.
  void ListInSavedHead(TCol* c);
  // Build: the cross body columns the current group listed exist as the keys let them.
  void ShowListedCrossCols();
  void UpdateAutoWidths(int rowCount);
  // Build: the next group's head becomes current; its widths go to the columns.
  void NextSavedHead() {
    if (CurHead + 1 < static_cast<int>(Heads.size())) ++CurHead;
  }
  void FirstSavedHead() { CurHead = Heads.empty() ? -1 : 0; }
  void ApplyHeadWidths();

  bool Showing() const { return FShowing; }
  int LoadedRows() const { return FLoadedRows; }
  std::size_t Count() const { return Ttls.size(); }

 private:
  // The first entry of the current group of a level (all 0 before the first group change).
  std::size_t GroupStart(int level) const;

  std::vector<TSaveTtl> Ttls;
  std::size_t Pos = 0;  // the current group of the deepest level
  std::vector<std::size_t> Starts;
  std::vector<TSaveHead> Heads;
  int CurHead = -1;
  int FLoadedRows = 0;
  bool FShowing = false;
  std::vector<Variant*> FRefs;
};

}  // namespace qor
