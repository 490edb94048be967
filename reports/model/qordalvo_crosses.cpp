#include "reports/model/qordalvo_crosses.h"

#include <algorithm>
#include <vector>

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_hors.h"

namespace qor {

namespace {
std::vector<DStr> FieldList(DView text) {
  std::vector<DStr> items, out;
  SplitToStrings(items, text, ',');
  for (const DStr& i : items) {
    DStr name = TrimmedBlanks(i);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

// The columns named by the list; a name that is no column ends the run with code.
std::vector<TCol*> FindColumns(TRF* rf, TReportPart* part, DView list, TDalvoErrCode code) {
  std::vector<TCol*> cols;
  for (const DStr& name : FieldList(list)) {
    TCol* c = part->Cols->FindByRef(name);
    if (!c) ReportDalvoError(rf, code, {FromDStr(name)}, false);
    cols.push_back(c);
  }
  return cols;
}

// The heading values of an earlier build refer to columns that are gone: the cross starts again
// from its template heading value, whose body columns are the templates.
void ResetHeads(THors* x) {
  x->Clear();
  x->CurrentHead = x->HeldBack = nullptr;
  x->SortsBefore = x->Started = x->AwaitFirst = x->Exclusive = x->AutoElse = x->SortedSearch = false;
  x->ElseIndex = -1;
  static_cast<THor*>(x->Add())->BodyCols = x->BodyTemplates;
}

void PrepareCross(TRF* rf, TReportPart* part, THors* x) {
  x->SourceIndex = -1;
  x->HeadCols.clear();
  const std::vector<TCol*> heads = FindColumns(rf, part, x->HeadFields, recNoFieldInHor);
  if (heads.empty()) ReportDalvoError(rf, recNoFieldsInHor, {FromDStr(x->HeadFields)}, false);
  for (TCol* c : heads) c->HorType = htHorHead;
  const std::size_t kept = std::min(heads.size(), static_cast<std::size_t>(std::max(x->MainHeadCount, 1)));
  x->HeadCols.assign(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(kept));
  x->MainHeadCount = x->KeyHeadCount = static_cast<std::int32_t>(kept);
  x->SourceIndex = x->HeadCols[0]->SourceIndex;

  x->BodyTemplates = FindColumns(rf, part, x->BodyFields, recNoFieldInHor);
  for (TCol* c : x->BodyTemplates) c->HorType = htHorBody;

  x->Ordered = !TrimmedBlanks(x->OrderByFields).empty();
  x->OrderList = {0};
  if (x->Ordered) {
    x->OrderList.clear();
    for (const DStr& name : FieldList(x->OrderByFields)) {
      TCol* c = part->Cols->FindByRef(name);
      if (!c) ReportDalvoError(rf, recNoFieldInHorOrderBy, {FromDStr(name)}, false);
      if (std::find(heads.begin(), heads.end(), c) == heads.end())
        ReportDalvoError(rf, recBadFieldInHorOrderBy, {FromDStr(name)}, false);
      auto at = std::find(x->HeadCols.begin(), x->HeadCols.end(), c);
      if (at == x->HeadCols.end()) {
        // Read with every record for the order; it does not decide the heading value.
        x->HeadCols.push_back(c);
        ++x->MainHeadCount;
        at = x->HeadCols.end() - 1;
      }
      x->OrderList.push_back(static_cast<std::int32_t>(at - x->HeadCols.begin()));
    }
  }
  x->Values.assign(static_cast<std::size_t>(x->MainHeadCount), Variant());
  x->OrderByFields.clear();
  x->MixedCases = x->Cases.size() > 1 && std::any_of(x->Cases.begin(), x->Cases.end(),
                                                     [](const TCrossCase& c) { return c.IsAutoElse(); });
  ResetHeads(x);
  // An automatic cross waits for its first record; one with cases has its heading values now.
  // (The captions of the cases' body columns come with the column captions.)
  if (x->AutoCases) {
    x->Exclusive = x->AwaitFirst = true;
  } else {
    std::vector<TFieldType> types;
    for (const TCol* c : x->HeadCols) types.push_back(c->FieldKind);
    x->BuildCaseHeads(types);
  }
  x->DecideSortedSearch();
}

bool SourceHasRecord(TReportPart* part, const TCol* c) {
  const int i = c->SourceIndex;
  return i >= 0 && i < part->Datas->Count() && part->Datas->GetItem(i)->HasRecord;
}

// The value of head column c for the current record: Null when its source has none.
Variant HeadValue(TReportPart* part, const TCol* c) {
  Variant v = Null();
  if (!SourceHasRecord(part, c)) return v;
  TDalvoData* d = part->Datas->GetItem(c->SourceIndex);
  TDalvoField* f = c->Field ? c->Field : d->FieldByName(c->FieldName);
  if (f) f->GetValue(v);
  return v;
}

void DetermineHead(TRF* rf, TReportPart* part, THors* x) {
  for (std::size_t i = 0; i < x->Values.size() && i < x->HeadCols.size(); ++i) {
    TCol* c = x->HeadCols[i];
    if (i == 0 && x->HeadFormula && SourceHasRecord(part, c)) {
      // FORMULA reads the head columns' record values (CurColVal: the first one's).
      for (int k = 0; k < part->Cols->Count(); ++k) {
        TCol* h = part->Cols->GetItem(k);
        if (h->HorType != htHorHead) continue;
        h->RecValue = HeadValue(part, h);
        h->ValueRef = &h->RecValue;
      }
      rf->CurCol = c;
      x->HeadFormula->Execute(x->Values[0]);
    } else {
      x->Values[i] = HeadValue(part, c);
    }
  }
  const int last = static_cast<int>(x->Values.size()) - 1;
  if (x->Started) {
    x->FindOrCreateHead(x->Values, last);
  } else if (x->Count()) {
    if (x->AwaitFirst) x->TakeFirstRecord(x->Values);
    else x->FindOrCreateHead(x->Values, last);
    x->Started = true;
  }
}
}  // namespace

void PrepareCrosses(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) PrepareCross(rf, part, part->Crosses.Item(i));
}

void ClearCrossCurrents(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) part->Crosses.Item(i)->CurrentHead = nullptr;
}

void UndoCrossHeadCounts(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (x->SourceIndex != 0 || !x->CurrentHead) continue;
    --x->CurrentHead->RecordCount;
    x->HeldBack = x->CurrentHead;
  }
}

void MarkHeldBackCrossHeads(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    for (int k = 0; k < x->Count(); ++k) {
      THor* h = x->GetItem(k);
      h->Receiving = h == x->HeldBack;
      // The held-back record belongs to this row: its count comes back here.
      if (h->Receiving) ++h->RecordCount;
    }
    x->HeldBack = nullptr;
  }
}

void FillCrossGrids(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) part->Crosses.Item(i)->FillGrid();
}

void DetermineCrossHeads(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (x->SourceIndex == part->CurrentSource) DetermineHead(rf, part, x);
  }
}

}  // namespace qor
