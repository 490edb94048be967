/*
 * Saves the totals of each finished deepest group, so that a level's total can be summed and shown
 * before its rows. Saved entries lie in group order, each with the level that broke, and a group's
 * total is the sum from its start up to the entry whose break closes it. Loading borrows the
 * columns' running totals and value references, so each load needs a restore for the same level
 * before the next one. Column widths are likewise kept per saved head, measured first and applied
 * later.
 */
#include "reports/model/qordalvo_savettl.h"

#include <algorithm>

#include "reports/model/qordalvo_groups.h"

namespace qor {

namespace {
bool ShowsTotal(const TCol* c) { return c->TotalType != ttNone && c->TotalType != ttCalcNotShow; }
}  // namespace

void TSaveTotals::Clear() {
  Ttls.clear();
  Heads.clear();
  Rewind();
  CurHead = -1;
  FShowing = false;
}

void TSaveTotals::SaveCurrentTotals(TGroupBys* levels, TCols* cols, int breakLevel) {
  const int deepest = levels->Count() - 1;
  // Only the deepest level is saved, since the outer totals are sums of its entries. There must be
  // at least one level.
  const TGroupBy* g = levels->GetItem(deepest);
  TSaveTtl t;
  t.BreakLevel = breakLevel;
  t.RowCount = g->PP;
  t.ExistRows = g->ExistPP;
  t.VisibleRows = g->VisiblePP;
  const auto d = static_cast<std::size_t>(deepest);
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (c->TotalType == ttNone || d >= c->Totals.size()) continue;
    const TTtlSum& s = c->Totals[d];
    // The counts are tested beside the sum because values can cancel out: 5 and -5 give 0 but were
    // still counted.
    if (s.Sum != 0 || s.ExistCount != 0 || s.NotNullCount != 0 || s.NotZeroCount != 0) t.Entries.emplace_back(c, s);
  }
  Ttls.push_back(std::move(t));
}

bool IsLevelLegendStartCol(TGroupBys* levels, int level, int index) {
  if (!levels || level < 0 || level >= levels->Count()) return false;
  const TCol* first = levels->GetItem(level)->LegendFirst;
  return first && first->Index() == index;
}

void TSaveTotals::LoadSavedTotals(TCols* cols, int level) {
  const auto L = static_cast<std::size_t>(level);
  FRefs.clear();
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    FRefs.push_back(c->ValueRef);
    if (c->TotalType != ttNone && L < c->Totals.size()) {
      // There is one backup per column, so a second load before the restore would overwrite the
      // running total with a saved one.
      c->TotalBackup = c->Totals[L];
      c->Totals[L] = TTtlSum{};
    }
  }
  FLoadedRows = 0;
  for (std::size_t k = GroupStart(level); k < Ttls.size(); ++k) {
    const TSaveTtl& t = Ttls[k];
    for (const auto& [c, s] : t.Entries) {
      if (L >= c->Totals.size()) continue;
      TTtlSum& sum = c->Totals[L];
      sum.Sum += s.Sum;
      sum.ExistCount += s.ExistCount;
      sum.NotNullCount += s.NotNullCount;
      sum.NotZeroCount += s.NotZeroCount;
    }
    FLoadedRows += t.RowCount;
    // With breaks 2, 1, 0 saved, level 2 sums the first entry, level 1 the first two and level 0
    // all three.
    if (t.BreakLevel <= level) break;  // the entry that closed the level's group
  }
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!ShowsTotal(c)) continue;
    c->TotalValue = c->GetOwnTotal(level, FLoadedRows);
    c->ValueRef = &c->TotalValue;
  }
  FShowing = true;
}

void TSaveTotals::RestoreRunningTotals(TCols* cols, int level) {
  const auto L = static_cast<std::size_t>(level);
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (c->TotalType != ttNone && L < c->Totals.size()) c->Totals[L] = c->TotalBackup;
    // References are matched by position, so columns must not be moved between load and restore.
    if (static_cast<std::size_t>(i) < FRefs.size()) c->ValueRef = FRefs[static_cast<std::size_t>(i)];
  }
  FShowing = false;
}

void TSaveTotals::SavedRowCounts(int level, int& exist, int& visible) const {
  exist = visible = 0;
  // The same span of entries as LoadSavedTotals sums; the two must stop alike.
  for (std::size_t k = GroupStart(level); k < Ttls.size(); ++k) {
    exist += Ttls[k].ExistRows;
    visible += Ttls[k].VisibleRows;
    if (Ttls[k].BreakLevel <= level) break;
  }
}

void TSaveTotals::StartGroups(int level, int levelCount) {
  Starts.resize(static_cast<std::size_t>(std::max(levelCount, 0)), 0);
  // Each call steps over one entry, whatever the level. From Pos 0, a start at level 2 of three
  // levels makes Starts 0, 0, 1: the outer groups keep their beginning.
  if (Pos < Ttls.size()) ++Pos;
  for (std::size_t l = static_cast<std::size_t>(std::max(level, 0)); l < Starts.size(); ++l) Starts[l] = Pos;
}

std::size_t TSaveTotals::GroupStart(int level) const {
  return level >= 0 && static_cast<std::size_t>(level) < Starts.size() ? Starts[static_cast<std::size_t>(level)] : 0;
}

void TSaveTotals::StartSavedHead(TCols* cols) {
  TSaveHead h;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->Exists || !(c->AutoWidth || c->HorType == htHorBody)) continue;
    // Measuring starts afresh, so this head's widths do not take over those of an earlier one.
    c->MeasuredMax = 0;
    if (c->WidthStats) c->WidthStats->Clear();
    h.Cols.emplace_back(c, c->Width);
    h.Listed.insert(c);
  }
  Heads.push_back(std::move(h));
  CurHead = static_cast<int>(Heads.size()) - 1;
}

void TSaveTotals::ListInSavedHead(TCol* c) {
  if (CurHead < 0) return;
  TSaveHead& h = Heads[static_cast<std::size_t>(CurHead)];
  // A column already listed keeps its measurements; only its first listing clears them.
  if (!h.Listed.insert(c).second) return;
  c->MeasuredMax = 0;
  if (c->WidthStats) c->WidthStats->Clear();
  h.Cols.emplace_back(c, c->Width);
}

void TSaveTotals::ShowListedCrossCols() {
  if (CurHead < 0 || static_cast<std::size_t>(CurHead) >= Heads.size()) return;
  for (auto& [c, width] : Heads[static_cast<std::size_t>(CurHead)].Cols)
    if (c->HorType == htHorBody) c->Exists = c->SavedExists;
}

void TSaveTotals::UpdateAutoWidths(int rowCount) {
  if (CurHead < 0) return;
  for (auto& [c, width] : Heads[static_cast<std::size_t>(CurHead)].Cols) {
    if (!c->AutoWidth) continue;  // a cross body column listed for its presence only
    c->MeasureTotalWidths(0, rowCount);
    // The reference writes into the saved head. A column absent now keeps the width saved before.
    if (c->Exists) width = c->GetAutoWidth();
  }
}

void TSaveTotals::ApplyHeadWidths() {
  if (CurHead < 0 || static_cast<std::size_t>(CurHead) >= Heads.size()) return;
  for (auto& [c, width] : Heads[static_cast<std::size_t>(CurHead)].Cols) {
    if (!c->AutoWidth) continue;
    c->Width = width;
    c->ClampWidth();
  }
}

}  // namespace qor
