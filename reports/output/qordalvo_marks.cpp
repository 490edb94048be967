#include "reports/output/qordalvo_marks.h"
#include "reports/output/qordalvo_rowspans.h"

#include <algorithm>

#include "platform/rtl/clock.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_tildefields.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

bool IsRowMark(const TMark* m) { return m->ForLevel < 0; }

// The case's field list names CURCOL and its mark is evaluated for the column (FOR names it).
bool MarkUsesCurCol(const TMarkCaseRec& rec, bool markNamesColumn) { return rec.CurColOnly && markNamesColumn; }

// Adds the case to the column's row-mark or level-mark cases when it formats the column: its field
// list names the column, or it names CURCOL and the mark runs for the column (then it formats the
// column only while the column is the current one).
void AddColumnMark(TCol* c, const TMark* m, const TMarkCaseRec& rec, bool markNamesColumn) {
  const bool named = !rec.Fields.empty() && ListNamesColumn(c, rec.Fields);
  if (!named && !MarkUsesCurCol(rec, markNamesColumn)) return;
  if (IsRowMark(m)) {
    c->RowMarkCases.push_back({&rec, !named});
    return;
  }
  TGrpMarkCase g;
  g.Case = &rec;
  g.CurColOnly = !named;
  g.MarkLevel = m->ForLevel;
  c->GroupMarkCases.push_back(g);
}

// The case formats the column now: the column lists it and, listed through CURCOL, is current.
template <class TList>
auto* Listing(TRF* rf, TCol* c, TList& list, const TMarkCaseRec& rec) {
  for (auto& a : list)
    if (a.Case == &rec) return (a.CurColOnly && c != rf->CurCol) ? nullptr : &a;
  return static_cast<decltype(&list.front())>(nullptr);
}

void ApplyRowCase(TRF* rf, TReportPart* part, const TMarkCaseRec& rec) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (!c->Exists || !Listing(rf, c, c->RowMarkCases, rec)) continue;
    // Members the case leaves unset keep the look in force.
    const TCellProp base = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    MergeCellProps(rf->RepType, nullptr, c->MarkProp, rec.CellProp, base);
    c->CurCellProp = &c->MarkProp;
  }
}

// A level mark's case holds for the group: its look is kept by the columns it formats; a case
// with the body among its layers dresses the body rows too.
void SetGroupCase(TRF* rf, TReportPart* part, const TMarkCaseRec& rec, std::int32_t markLevel) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (!c->Exists) continue;
    if (TGrpMarkCase* g = Listing(rf, c, c->GroupMarkCases, rec)) g->Prop = &rec.CellProp;
  }
  if (rec.Layers.Contains(glBody) && part->BodyMarkLevel < 0) part->BodyMarkLevel = markLevel;
}

// Every case whose values hold v applies, in order, so a later one overrides what it sets; a case
// that deletes the row ends the mark. ELSE applies when none matched. A case's row action becomes
// the pending action of the current row.
template <class TApply>
void MatchMark(TReportPart* part, const TMark* m, const Variant& v, TApply apply) {
  const auto take = [&](const TMarkCaseRec& rec) {
    if (rec.RowHide != rhtNone) {
      part->RowAction = rec.RowHide;
      if (rec.RowHide == rhtDel) return false;
    }
    apply(rec);
    return true;
  };
  bool matched = false;
  for (int i = 0; i < m->Cases->Count(); ++i) {
    const TMarkCaseRec& rec = m->Cases->GetItem(i)->Rec;
    bool hit = false;
    for (const Variant& x : rec.Values) hit = hit || VarSameValue(v, x);
    if (!hit) continue;
    matched = true;
    if (!take(rec)) return;
  }
  if (!matched && m->HasElse) take(m->ElseCase);
}

Variant Evaluate(const TMark* m) {
  Variant v;
  if (m->Code) m->Code->Execute(v);
  return v;
}

void MatchRowMark(TRF* rf, TReportPart* part, const TMark* m) {
  MatchMark(part, m, Evaluate(m), [&](const TMarkCaseRec& rec) { ApplyRowCase(rf, part, rec); });
}

void MatchLevelMark(TRF* rf, TReportPart* part, const TMark* m) {
  const TCurrentLevelScope level(*part->GroupState, m->ForLevel);
  MatchMark(part, m, Evaluate(m), [&](const TMarkCaseRec& rec) { SetGroupCase(rf, part, rec, m->ForLevel); });
}

// The looks of the column's level-mark cases that hold for a row of the layer (level -1: a body
// row; else a head or tail row of that level, named by the case's levels), merged in order over
// base into into; false when none holds.
bool MergeGroupMarks(TRepType format, const TCol* c, int level, TGroupLayer layer, const TCellProp& base,
                     TCellProp& into) {
  bool any = false;
  for (const TGrpMarkCase& g : c->GroupMarkCases) {
    if (!g.Prop || !g.Case->Layers.Contains(layer)) continue;
    if (level >= 0 && std::find(g.Case->Levels.begin(), g.Case->Levels.end(), level) == g.Case->Levels.end()) continue;
    MergeCellProps(format, nullptr, into, *g.Prop, any ? into : base);
    any = true;
  }
  return any;
}

}  // namespace

void AttachColumnMarks(TRF*, TReportPart* part) {
  part->BodyMarkLevel = -1;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    c->ForMarks.clear();
    c->RowMarkCases.clear();
    c->Marks.clear();
    c->GroupMarkCases.clear();
    for (int k = 0; k < part->Marks->Count(); ++k) {
      TMark* m = part->Marks->GetItem(k);
      const bool names = !m->ForFields.empty() && ListNamesColumn(c, m->ForFields);
      if (names) (IsRowMark(m) ? c->ForMarks : c->Marks).push_back(m);
      for (int j = 0; j < m->Cases->Count(); ++j) AddColumnMark(c, m, m->Cases->GetItem(j)->Rec, names);
      if (m->HasElse) AddColumnMark(c, m, m->ElseCase, names);
    }
  }
}

void EvalLevelMarks(TRF* rf, TReportPart* part, int level) {
  for (int i = 0; i < part->Cols->Count(); ++i)
    for (TGrpMarkCase& g : part->Cols->GetItem(i)->GroupMarkCases)
      if (g.MarkLevel >= level) g.Prop = nullptr;
  if (part->BodyMarkLevel >= level) part->BodyMarkLevel = -1;
  for (int k = 0; k < part->Marks->Count(); ++k) {
    const TMark* m = part->Marks->GetItem(k);
    if (!IsRowMark(m) && m->ForLevel >= level && m->ForFields.empty()) MatchLevelMark(rf, part, m);
  }
  TCol* saved = rf->CurCol;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->Marks.empty()) continue;
    rf->CurCol = c;
    for (const TMark* m : c->Marks)
      if (m->ForLevel >= level) MatchLevelMark(rf, part, m);
  }
  rf->CurCol = saved;
}

void ApplyGroupMarks(TRF* rf, TReportPart* part, int level, TGroupLayer layer) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->GroupMarkCases.empty()) continue;
    TCellProp& into = level < 0 ? c->MarkProp : c->LayerProp;
    const TCellProp base = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    if (MergeGroupMarks(rf->RepType, c, level, layer, base, into)) c->CurCellProp = &into;
  }
}

void ApplyMarks(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    c->CurCellProp = &c->BodyProp;
  }
  // A special field's formula may read the record: the marks start from its looks.
  if (part->HasSpecFields) ApplySpecFields(rf, part, false);
  // A span's own look where it starts; the marks go over it.
  ApplySpanCellStyles(rf, part);
  if (!part->HasMarks) return;
  const TTickScope timed(rf->MarkTime);
  if (part->HasLevelMarks) {
    if (const int brk = part->GroupState->BreakLevel; brk >= 0) EvalLevelMarks(rf, part, brk);
    if (part->BodyMarkLevel >= 0) ApplyGroupMarks(rf, part, -1, glBody);
  }
  if (part->HasRowMarks) {
    for (int k = 0; k < part->Marks->Count(); ++k) {
      const TMark* m = part->Marks->GetItem(k);
      if (IsRowMark(m) && m->ForFields.empty()) MatchRowMark(rf, part, m);
    }
    if (part->HasForMarks) {
      TCol* saved = rf->CurCol;
      for (int i = 0; i < part->Cols->Count(); ++i) {
        TCol* c = part->Cols->GetItem(i);
        rf->CurCol = c;
        for (const TMark* m : c->ForMarks) MatchRowMark(rf, part, m);
      }
      rf->CurCol = saved;
    }
  }
}

TRowGroupMarks::TRowGroupMarks(TRF* rf, TReportPart* part, TVirRow* row, int level, TGroupLayer layer,
                               const DStr* legendText) {
  if (!part || !part->HasLevelMarks || !row) return;
  for (int i = 0; i < row->Count(); ++i) {
    TVirCell* cell = row->GetCell(i);
    TCol* c = cell->Column;
    if (!c || c->GroupMarkCases.empty() || !cell->Prop || !*cell->Prop || (legendText && cell->Text == legendText))
      continue;
    if (!MergeGroupMarks(rf->RepType, c, level, layer, **cell->Prop, c->LayerProp)) continue;
    Saved.emplace_back(cell->Prop, *cell->Prop);
    *cell->Prop = &c->LayerProp;
  }
}

TRowGroupMarks::~TRowGroupMarks() {
  for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) *it->first = it->second;
}

}  // namespace qor
