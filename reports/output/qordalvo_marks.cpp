#include "reports/output/qordalvo_marks.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

bool IsRowMark(const TMark* m) { return m->ForLevel < 0; }

// The column is formatted by the case: its field list names it, or the case names CURCOL and the
// mark is evaluated for the column.
bool CaseNamesColumn(const TMarkCaseRec& rec, const TMark* m, const TCol* col) {
  if (rec.CurColOnly) return !m->ForFields.empty() && ListNamesColumn(col, m->ForFields);
  return !rec.Fields.empty() && ListNamesColumn(col, rec.Fields);
}

void ApplyCase(TRF* rf, TReportPart* part, const TMarkCaseRec& rec) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (!c->Exists) continue;
    if (rec.CurColOnly && c != rf->CurCol) continue;
    bool listed = false;
    for (const TMarkCaseRec* r : c->RowMarkCases) listed = listed || r == &rec;
    if (!listed) continue;
    // Members the case leaves unset keep the look in force.
    const TCellProp base = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    MergeCellProps(rf->RepType, nullptr, c->MarkProp, rec.CellProp, base);
    c->CurCellProp = &c->MarkProp;
  }
}

// Every case whose values hold v applies, in order, so a later one overrides what it sets; a case
// that deletes the row ends the mark. ELSE applies when none matched.
void MatchRowMark(TRF* rf, TReportPart* part, const TMark* m, const Variant& v) {
  bool matched = false;
  for (int i = 0; i < m->Cases->Count(); ++i) {
    const TMarkCaseRec& rec = m->Cases->GetItem(i)->Rec;
    bool hit = false;
    for (const Variant& x : rec.Values) hit = hit || VarSameValue(v, x);
    if (!hit) continue;
    matched = true;
    if (rec.RowHide != rhtNone) {
      part->RowAction = rec.RowHide;
      if (rec.RowHide == rhtDel) return;
    }
    ApplyCase(rf, part, rec);
  }
  if (!matched && m->HasElse) {
    if (m->ElseCase.RowHide != rhtNone) {
      part->RowAction = m->ElseCase.RowHide;
      if (m->ElseCase.RowHide == rhtDel) return;
    }
    ApplyCase(rf, part, m->ElseCase);
  }
}

Variant Evaluate(const TMark* m) {
  Variant v;
  if (m->Code) m->Code->Execute(v);
  return v;
}

}  // namespace

void AttachColumnMarks(TRF*, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    c->ForMarks.clear();
    c->RowMarkCases.clear();
    for (int k = 0; k < part->Marks->Count(); ++k) {
      TMark* m = part->Marks->GetItem(k);
      if (!IsRowMark(m)) continue;
      if (!m->ForFields.empty() && ListNamesColumn(c, m->ForFields)) c->ForMarks.push_back(m);
      for (int j = 0; j < m->Cases->Count(); ++j)
        if (CaseNamesColumn(m->Cases->GetItem(j)->Rec, m, c)) c->RowMarkCases.push_back(&m->Cases->GetItem(j)->Rec);
      if (m->HasElse && CaseNamesColumn(m->ElseCase, m, c)) c->RowMarkCases.push_back(&m->ElseCase);
    }
  }
}

void ApplyMarks(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    c->CurCellProp = &c->BodyProp;
  }
  if (!part->HasMarks || !part->HasRowMarks) return;
  const std::uint64_t start = Clock()->Ticks();
  for (int k = 0; k < part->Marks->Count(); ++k) {
    const TMark* m = part->Marks->GetItem(k);
    if (IsRowMark(m) && m->ForFields.empty()) MatchRowMark(rf, part, m, Evaluate(m));
  }
  if (part->HasForMarks) {
    TCol* saved = rf->CurCol;
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      rf->CurCol = c;
      for (const TMark* m : c->ForMarks) MatchRowMark(rf, part, m, Evaluate(m));
    }
    rf->CurCol = saved;
  }
  rf->MarkTime += Clock()->Ticks() - start;
}

}  // namespace qor
