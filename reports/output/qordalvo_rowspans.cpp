/*
 * Works out over which body rows each column's cell runs, then plays the result back while the
 * rows are written. PrepareRowSpanColumns turns the settings into levels per column; for a preview
 * row UpdateRowSpanStates sets SpanStart and LevelStart, and RecordRowSpanRows then adds the row
 * to the column's Saved list. RewindRowSpans goes back to the first entry, after which
 * ApplyRowSpansToRow reads the current entry and AdvanceRowSpans steps past it. The build has to
 * pass the same visible rows as the preview: it counts records and compares no values again.
 */
#include "reports/output/qordalvo_rowspans.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_sheetrow.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

// rstHideText merges no cells but counts too: its spans are recorded all the same, to know on
// which rows the text is hidden.
bool SpansRows(const TCol* c) {
  const TRowSpanType t = c->RowSpanProp.SpanType;
  return t == rstSpan || t == rstHideText;
}

namespace {

// The setting as the column takes it.
void CopySetting(TRF* rf, TReportPart* part, const TRowSpanPrevProp& s, TRowSpanProp& r) {
  r.SpanType = s.SpanType;
  r.HideBorders = s.HideBorders;
  // HasText stays true when the string compiles to no command list; HiddenCellText then gives an
  // empty text. A compiled list is freed through ReleaseFormatCommands with its last owner.
  r.HasText = !s.HiddenText.empty();
  r.HiddenText.reset();
  if (r.HasText)
    if (TFormatCommands* list = CompileFormatString(s.HiddenText, rf, false, false, false, false, false))
      r.HiddenText = std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
  r.ChangeText = s.ChangeText;
  if (s.ChangeText) part->RowSpanChangesText = true;
  r.Style = s.Style;
  r.OwnStyle = s.OwnStyle;
  r.OuterLevel = s.TerminateLevel;
  r.SecondLevel = s.EqualLevel;
  r.HideTextNull = s.IncludeNulls;
}

// A level that writes something of its own around its groups: its spans start at its groups.
bool LevelShowsRows(const TGroupBys* levels, const TGroupPartState& st, int l) {
  TGroupBy* g = levels->GetItem(l);
  if (g->ShowHead || g->ShowTail || g->ShowHeadTotal || g->ShowTailHead || g->ShowNumCols ||
      levels->StartsNewTable(st, l))
    return true;
  for (TSequelType s : {stFirst, stSequel, stLast})
    if (g->Text(gtkBeforeHead, s).IsSet() || g->Text(gtkBeforeTail, s).IsSet()) return true;
  return false;
}

// The value test: the value changed from the previous row's (a Null continues the span when
// Nulls are included).
bool ValueChanged(const TCol* c) {
  const TRowSpanProp& r = c->RowSpanProp;
  // Without a previous value the row counts as changed.
  if (c->PrevValue.IsEmpty()) return true;
  if (VarSameValue(c->PrevValue, c->Value)) return false;
  return !(r.HideTextNull && c->Value.IsNull());
}

// Rows whose text a hidden cell shows instead of the value: inside a span, and at a span that
// starts only because a level's group starts.
bool HidesText(const TRowSpanProp& r) { return !r.SpanStart || r.LevelStart; }

// The hidden text (empty without HIDDENTEXT: the repeated value is not shown).
DStr HiddenCellText(TCol* c) {
  const TRowSpanProp& r = c->RowSpanProp;
  if (!r.HiddenText) return DStr();
  return r.HiddenText->Evaluate(c->Width, c->Width, c->Width, true, c, -1);
}

bool KeepsHiddenCols(const TRF* rf) { return rf->RepType == rtHExcel || rf->RepType == rtFlatODS; }

}  // namespace

void PrepareRowSpanColumns(TRF* rf, TReportPart* part) {
  part->HasRowSpans = part->RowSpanChangesText = false;
  TCols* cols = part->Cols;
  // A column takes the first setting that names it and is then no longer rstNoSet, so walking from
  // the end lets a later ROWSPAN win. An rstNone setting is passed over and does not keep a column
  // from an earlier one.
  for (auto it = rf->RowSpanSettings.rbegin(); it != rf->RowSpanSettings.rend(); ++it) {
    if (it->SpanType == rstNone) continue;
    part->HasRowSpans = true;
    for (int i = 0; i < cols->Count(); ++i) {
      TCol* c = cols->GetItem(i);
      if (c->RowSpanProp.SpanType == rstNoSet && ListNamesColumn(c, it->Cols)) CopySetting(rf, part, *it, c->RowSpanProp);
    }
  }
  rf->RowSpanSettings.clear();
  rf->CurRowSpan = nullptr;
  if (!part->HasRowSpans) return;
  TGroupBys* levels = part->GroupBys;
  const TGroupPartState& st = *part->GroupState;
  // A key column of a level spans that level's groups: no values are compared inside them.
  for (int l = 1; l < levels->Count(); ++l)
    for (TCol* c : levels->GetItem(l)->KeyCols) {
      // The outermost level wins: a key of level 2 whose SecondLevel is 3 or unset gets 2, one
      // already at 1 stays at 1.
      TRowSpanProp& r = c->RowSpanProp;
      if (SpansRows(c) && (r.SecondLevel < 0 || r.SecondLevel > l)) r.SecondLevel = l;
    }
  const int last = levels->Count() - 1;
  const int newTable = std::max(levels->NewTableLevelIndex(st), 0);
  for (int i = 0; i < cols->Count(); ++i) {
    TRowSpanProp& r = cols->GetItem(i)->RowSpanProp;
    if (r.SpanType == rstNoSet) {
      r.SpanType = rstNone;
      continue;
    }
    r.InnerLevel = -1;
    // A negative OuterLevel falls back to SecondLevel, then to the last level; INT_MIN is left for
    // the clamp below, which raises it to newTable. With last 3 and newTable 1, -1 with
    // SecondLevel 2 gives 2, and INT_MIN gives 1.
    if (r.OuterLevel < 0 && r.OuterLevel != INT_MIN) r.OuterLevel = r.SecondLevel >= 0 ? r.SecondLevel : last;
    r.OuterLevel = std::max(std::min(r.OuterLevel, last), newTable);
  }
  // Levels rise, so InnerLevel ends as the deepest level beyond OuterLevel that shows rows of its
  // own, or stays -1.
  for (int l = 1; l <= last; ++l) {
    if (!LevelShowsRows(levels, st, l)) continue;
    for (int i = 0; i < cols->Count(); ++i) {
      TRowSpanProp& r = cols->GetItem(i)->RowSpanProp;
      if (r.SpanType != rstNone && r.OuterLevel < l) r.InnerLevel = l;
    }
  }
}

bool RowSpanStartsHere(TReportPart* part, TCol* c, bool& levelStart) {
  levelStart = false;
  TRowSpanProp& r = c->RowSpanProp;
  // The column's first row opens a span whatever its value is, and drops what Saved held before.
  if (!r.HasSaved) {
    r.HasSaved = true;
    r.Saved.Clear();
    return true;
  }
  // A level counts as broken when its number is b or higher; a negative b breaks none. With
  // OuterLevel 1, SecondLevel -1 and InnerLevel 3, b = 1 starts a span outright, while b = 3
  // starts a plain one if the value changed and one with levelStart if it did not.
  const int b = part->GroupState->BreakLevel;
  if (b < 0) return r.SecondLevel >= 0 ? false : ValueChanged(c);
  if (r.OuterLevel >= 0 && r.OuterLevel >= b) return true;
  const bool starts = (r.SecondLevel < 0 || r.SecondLevel >= b) && ValueChanged(c);
  if (!starts && r.InnerLevel >= 0 && r.InnerLevel >= b) {
    levelStart = true;
    return true;
  }
  return starts;
}

void UpdateRowSpanStates(TRF*, TReportPart* part) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!SpansRows(c)) continue;
    bool levelStart = false;
    c->RowSpanProp.SpanStart = RowSpanStartsHere(part, c, levelStart);
    c->RowSpanProp.LevelStart = levelStart;
  }
}

int RowLinesOne() { return 1; }

int RowLinesHtml(TRF* rf, TReportPart* part) {
  static thread_local std::vector<DStr> lines;
  int most = 1;
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    const TCol* c = cols->GetItem(i);
    if (!c->Exists || (c->Hidden && !KeepsHiddenCols(rf))) continue;
    const TRowSpanProp& r = c->RowSpanProp;
    // A span that goes on takes no lines of this row.
    if (r.SpanType == rstSpan && !r.SpanStart) continue;
    const TCellProp& p = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    // A cell with a SplitType below cstBreak counts as one line, however long its text is.
    if (p.SplitType < cstBreak) continue;
    most = std::max(most, SplitSheetCellText(p, c->OutText, lines));
  }
  return most;
}

void RecordRowSpanRows(TRF* rf, TReportPart* part) {
  TCols* cols = part->Cols;
  // The hidden texts go in before the lines are counted, because RowLinesHtml measures OutText.
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (SpansRows(c) && HidesText(c->RowSpanProp)) c->OutText = HiddenCellText(c);
  }
  int lines = 1;
  switch (rf->RepType) {
    case rtHTML: lines = RowLinesOne(); break;
    case rtHExcel:
    case rtFlatODS: lines = RowLinesHtml(rf, part); break;
    default: break;
  }
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!SpansRows(c)) continue;
    TRowSpanProp& r = c->RowSpanProp;
    TSaveRowSpan* cur = r.Saved.CurrentItem();
    if (r.SpanStart || !cur) {
      r.Saved.Add(r.LevelStart, lines);
    } else {
      // RowCount is in output lines, RecordCount in records: rows of 1, 2 and 1 lines give 4 and
      // 3. The first sizes the merged cell, the second tells AdvanceRowSpans when the span is
      // over.
      cur->RowCount += lines;
      ++cur->RecordCount;
    }
  }
}

void RewindRowSpans(TReportPart* part) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!SpansRows(c)) continue;
    TRowSpanProp& r = c->RowSpanProp;
    // The first span was opened by the column's first row and not by a level, so LevelStart is
    // false here.
    r.SpanStart = true;
    r.LevelStart = false;
    if (r.Saved.Count() > 0) {
      r.Saved.Current = 0;
      r.RowsLeft = r.Saved.GetItem(0).RecordCount;
    } else {
      r.Saved.Current = -1;
      r.RowsLeft = 0;
    }
  }
}

void ApplySpanCellStyles(TRF* rf, TReportPart* part) {
  if (!part->HasRowSpans) return;
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    const TRowSpanProp& r = c->RowSpanProp;
    if (!SpansRows(c) || !r.OwnStyle || !(r.SpanStart || r.LevelStart)) continue;
    // Copied by value: CurCellProp may already point at MarkProp, which the merge writes.
    const TCellProp base = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    MergeCellProps(rf->RepType, nullptr, c->MarkProp, r.Style, base);
    c->CurCellProp = &c->MarkProp;
  }
}

void ApplyRowSpansToRow(TRF*, TReportPart* part) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    c->Unwritten = false;
    if (!SpansRows(c)) continue;
    TRowSpanProp& r = c->RowSpanProp;
    const TSaveRowSpan* cur = r.Saved.CurrentItem();
    if (!cur) continue;
    // Only the row that starts a span gives the cells its size and resets their progress. A slot
    // is null while its page has no body row.
    if (r.SpanType == rstSpan && r.SpanStart)
      for (TVirCell* cell : c->VirCells)
        if (cell) {
          cell->RowSpanCount = cur->RowCount;
          cell->RowSpanDone = 0;
        }
    if (HidesText(r)) {
      c->OutText = HiddenCellText(c);
      // Only a HIDDENTEXT setting marks the cell Unwritten; without one the repeated value is just
      // emptied.
      if (r.HasText) c->Unwritten = true;
    }
    if (r.HideBorders) {
      // The borders are changed in a copy, so the column's shared properties keep theirs for other
      // rows. Over three records RowsLeft runs 3, 2, 1: the first row loses its bottom border, the
      // second both, the third its top.
      r.RowProp = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
      c->CurCellProp = &r.RowProp;
      TMargs& w = r.RowProp.Borders.Widths;
      if (!r.SpanStart) w.Top = 0;
      if (r.RowsLeft > 1) w.Bottom = 0;
    }
  }
}

void AdvanceRowSpans(TReportPart* part) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!SpansRows(c)) continue;
    TRowSpanProp& r = c->RowSpanProp;
    if (!r.Saved.CurrentItem()) continue;
    // With entries of 3 and 2 records, the third call moves on to the second entry and sets
    // RowsLeft to 2. The flags set here are for the next row, so the current one must be written
    // before.
    if (--r.RowsLeft > 0) {
      r.SpanStart = r.LevelStart = false;
      continue;
    }
    r.SpanStart = true;
    if (++r.Saved.Current < r.Saved.Count()) {
      const TSaveRowSpan& next = r.Saved.GetItem(r.Saved.Current);
      r.RowsLeft = next.RecordCount;
      r.LevelStart = next.LevelStart;
    } else {
      r.Saved.Current = -1;
      r.RowsLeft = 0;
      r.LevelStart = false;
    }
  }
}

void MakeRowSpanCellSlots(TReportPart* part, int pages) {
  if (!part->HasRowSpans) return;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    // Slots start at null again, so no pointer to a cell of an earlier layout stays behind.
    if (SpansRows(c)) c->VirCells.assign(static_cast<std::size_t>(std::max(pages, 0)), nullptr);
    else c->VirCells.clear();
  }
}

}  // namespace qor
