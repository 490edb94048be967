#include "reports/model/qordalvo_crosses.h"

#include <algorithm>
#include <vector>

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/model/qordalvo_pack.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_format.h"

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

void InstallBodyColHooks(TRF* rf, TReportPart* part, THors* x);

// The heading values of an earlier build refer to columns that are gone: the cross starts again
// from its template heading value, whose body columns are the templates.
void ResetHeads(THors* x) {
  x->Clear();
  x->CurrentHead = x->HeldBack = nullptr;
  x->RowHeads.clear();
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
  part->Cols->RecordListsChanged();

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
  // The head values show as the heading values' captions, not as columns of their own.
  for (TCol* c : heads) c->Exists = c->SavedExists = false;
  for (TCol* c : x->BodyTemplates)
    if (c->CalcProps.Source == tsCalcInternal) {
      // Computed for every record the heading value takes, inside its body.
      c->CalcProps.Source = tsCalcInCrossBodyForEachRec;
      part->CrossBodyCalcs = true;
    }
  ResetHeads(x);
  InstallBodyColHooks(rf, part, x);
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

void FreezeCaptions(TRF* rf, THor* h);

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
      const TCurColScope cur(rf, c);
      x->HeadFormula->Execute(x->Values[0]);
    } else {
      x->Values[i] = HeadValue(part, c);
    }
  }
  const int last = static_cast<int>(x->Values.size()) - 1;
  if (x->Started) {
    x->FindOrCreateHead(x->Values, last);
  } else if (x->Count()) {
    THor* found = nullptr;
    if (x->AwaitFirst) {
      x->TakeFirstRecord(x->Values);
      found = x->GetItem(0);
      FreezeCaptions(rf, found);
    } else {
      found = x->FindOrCreateHead(x->Values, last);
      for (int i = 0; i < x->Count(); ++i) x->GetItem(i)->ShowBodyCols(x->GetItem(i) == found);
    }
    if (found && x->AutoCases && x->OnSplitUnions) x->OnSplitUnions(found);
    x->Started = true;
  }
}
}  // namespace

void PrepareCrosses(TRF* rf, TReportPart* part) {
  part->CrossBodyCalcs = false;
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
    // The record belongs to the next row: a heading value that took nothing else leaves this one.
    THor* h = x->CurrentHead;
    if (h->RowRecords > 0 && --h->RowRecords == 0 && !x->RowHeads.empty() && x->RowHeads.back() == h)
      x->RowHeads.pop_back();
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
    for (THor* h : x->RowHeads) h->RowRecords = 0;
    x->RowHeads.clear();
    if (x->HeldBack && x->HeldBack->Receiving && !part->GroupState->InOutput) {
      x->HeldBack->RowRecords = 1;
      x->RowHeads.push_back(x->HeldBack);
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

// ---- the body columns of heading values

namespace {

bool MarkupOutput(const TRF* rf) {
  return rf->RepType == rtExcel || rf->RepType == rtHTML || rf->RepType == rtRTF || rf->RepType == rtHExcel ||
         rf->RepType == rtFlatODS;
}

std::shared_ptr<TFormatCommands> CompileCaption(TRF* rf, DView text) {
  if (text.find('[') == DView::npos && text.find('\\') == DView::npos) return nullptr;
  TFormatCommands* list = CompileFormatString(text, rf, MarkupOutput(rf), false, false, true, false);
  if (!list) return nullptr;
  return std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
}

// A heading value's head texts read the record that made it, once: each body column keeps the
// text (escaped for the output when it is written), so later records cannot change it. The texts
// are the body fields' captions kept at prepare.
void FreezeCaptions(TRF* rf, THor* h) {
  THors* x = h->Cross();
  TCol* saved = rf->CurCol;
  for (std::size_t k = 0; k < h->BodyCols.size(); ++k) {
    TCol* c = h->BodyCols[k];
    const DStr text = k < x->Captions.size() ? x->Captions[k] : c->Caption;
    c->CaptionCode.reset();
    if (text.find('[') == DStr::npos && text.find('\\') == DStr::npos) {
      c->Caption = text;
      continue;
    }
    rf->CurCol = c;
    try {
      c->Caption = EvaluateFormatString(text, rf, false, -1, c->Width, -1, false, false);
    } catch (...) {
      rf->CurCol = saved;
      throw;
    }
  }
  rf->CurCol = saved;
}

int ColIndex(const TCol* c) { return c->Index(); }

// The copies of the reference heading value's body columns, as one block after its last body
// column or at its first. Columns keep their addresses: what refers to a column by pointer stays
// valid, and nothing of the passes keeps a column by its index across a record.
void InsertBodyCols(TRF* rf, TReportPart* part, THors* x, THor* made, THor* reference, bool after, bool filler) {
  const std::vector<TCol*>& model =
      reference && !reference->BodyCols.empty() ? reference->BodyCols : x->BodyTemplates;
  if (model.empty()) return;
  int first = part->Cols->Count(), last = -1;
  for (const TCol* c : model) {
    const int i = ColIndex(c);
    if (i < 0) continue;
    first = std::min(first, i);
    last = std::max(last, i);
  }
  int pos = after ? last + 1 : first;
  pos = std::clamp(pos, 0, part->Cols->Count());
  made->BodyCols.assign(model.size(), nullptr);
  for (std::size_t k = model.size(); k-- > 0;) {
    const TCol* src = model[k];
    TCol* c = part->Cols->Insert(pos);
    c->Assign(const_cast<TCol*>(src));
    c->Hor = made;
    c->CaseHead = made->IsCase;
    // The marks that name the body field format it under every heading value.
    c->ForMarks = src->ForMarks;
    c->RowMarkCases = src->RowMarkCases;
    c->Marks = src->Marks;
    c->GroupMarkCases = src->GroupMarkCases;
    made->BodyCols[k] = c;
    if (filler) {
      c->CalcProps.Source = tsCalcConst;
      c->CalcProps.Code.reset();
      c->CalcProps.ConstValue = Null();
      c->ValueRef = &c->CalcProps.ConstValue;
    } else {
      c->ValueRef = &c->RecValue;
      const TTypeSource kind = c->CalcProps.Source;
      if (kind != tsData && kind != tsCalcConst && kind != tsCalcInCrossBodyForEachRec) part->CalcCols->InsertOrdered(c);
    }
    c->SavedValueRef = c->ValueRef;
    c->MeasuredMax = 0;
    ResetPackFieldValues(c->PackField);
    c->ClearTotalsFrom(0);
    c->TotalBackup = TTtlSum();
    c->HasRecordValue = false;
    c->Exists = false;
    c->PrevValue = Null();
    c->Value = Variant();
    c->RecValue = Variant();
    c->OutText.clear();
    c->PackText.clear();
    c->PackTextReady = false;
    c->VirCells.clear();
    // A case's own captions come with it, another heading value's from its first record; a
    // filler has none of its own.
    c->CaptionCode.reset();
    if (filler) c->Caption.clear();
  }
  if (!made->IsCase && !filler) FreezeCaptions(rf, made);
  if (filler) {
    made->ShowBodyCols(true);
    if (x->ListInSavedHead)
      for (TCol* c : made->BodyCols) x->ListInSavedHead(c);
  }
}

Variant SourceFieldValue(TReportPart* part, const TCol* c) {
  Variant v = Null();
  if (c->SourceIndex < 0 || c->SourceIndex >= part->Datas->Count()) return v;
  TDalvoData* d = part->Datas->GetItem(c->SourceIndex);
  if (!d->HasRecord) return v;
  TDalvoField* f = c->Field ? c->Field : d->FieldByName(c->FieldName);
  if (f) f->GetValue(v);
  return v;
}

// The heading value took the record: its body columns read it, the calculated ones compute
// their value from it; in the preview they show, so the group lists them.
void ReadBodyCols(TRF* rf, TReportPart* part, THor* h) {
  for (TCol* c : h->BodyCols) {
    if (c->CalcProps.Source != tsData) continue;
    c->RecValue = SourceFieldValue(part, c);
    c->HasRecordValue = true;
    part->Cols->NoteTaken(c);
  }
  if (part->CrossBodyCalcs) {
    TCol* saved = rf->CurCol;
    for (TCol* c : h->BodyCols) {
      if (c->CalcProps.Source != tsCalcInCrossBodyForEachRec || !c->CalcProps.Code) continue;
      rf->CurCol = c;
      Variant* ref = c->ValueRef;
      c->ValueRef = &c->Value;
      try {
        c->CalcProps.Code->Execute(c->RecValue);
      } catch (...) {
        c->ValueRef = ref;
        rf->CurCol = saved;
        throw;
      }
      c->ValueRef = ref;
      c->HasRecordValue = true;
      part->Cols->NoteTaken(c);
    }
    rf->CurCol = saved;
  }
  if (!part->GroupState->InOutput) {
    h->ShowBodyCols(true);
    THors* x = h->Cross();
    if (h->RowRecords++ == 0) x->RowHeads.push_back(h);
  }
}

void InstallBodyColHooks(TRF* rf, TReportPart* part, THors* x) {
  for (TCol* c : x->BodyTemplates) c->Hor = x->Count() ? x->GetItem(0) : nullptr;
  x->OnHeadAdded = [rf, part, x](THor* made, THor* reference, bool after, bool filler) {
    InsertBodyCols(rf, part, x, made, reference, after, filler);
  };
  x->OnTakeRecord = [rf, part](THor* h) { ReadBodyCols(rf, part, h); };
  x->OnSplitUnions = [rf, part, x](THor* h) {
    // Once per heading value: a value made while the first record is placed is met twice.
    if (h->UnionsSplit) return;
    h->UnionsSplit = true;
    for (int i = 0; i < part->Crosses.Count(); ++i)
      if (part->Crosses.Item(i) == x) SplitUnionsForCross(rf, i, h);
  };
}

// A case's captions, one per body field separated by ","; a field without one shows its CAP,
// else its name.
void SetCaseCaptions(TRF* rf, TReportPart* part, THors* x) {
  std::size_t caseNo = 0;
  for (int i = 0; i < x->Count(); ++i) {
    THor* h = x->GetItem(i);
    if (!h->IsCase) continue;
    while (caseNo < x->Cases.size() && x->Cases[caseNo].IsAutoElse()) ++caseNo;
    if (caseNo >= x->Cases.size()) break;
    std::vector<DStr> texts;
    SplitToStrings(texts, x->Cases[caseNo++].Captions, ',');
    for (std::size_t k = 0; k < h->BodyCols.size(); ++k) {
      TCol* c = h->BodyCols[k];
      c->CaseHead = true;
      const TCol* model = k < x->BodyTemplates.size() ? x->BodyTemplates[k] : c;
      DStr text = k < texts.size() ? TrimmedBlanks(texts[k]) : DStr();
      if (text.empty())
        text = model->Caption.empty() || model->Caption == CrossBodyCaption(part, model) ? model->FieldName : model->Caption;
      c->Caption = text;
      c->CaptionCode = CompileCaption(rf, text);
      if (c->CaptionCode) c->CaptionCode->Bind();
    }
  }
}

}  // namespace

DStr CrossBodyCaption(TReportPart* part, const TCol* c) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    const THors* x = part->Crosses.Item(i);
    if (std::find(x->BodyTemplates.begin(), x->BodyTemplates.end(), c) == x->BodyTemplates.end()) continue;
    // A cross of cases alone names its columns by its cases.
    if (!x->AutoCases && !x->MixedCases) return {};
    DStr text;
    for (int k = 0; k < x->KeyHeadCount && k < static_cast<int>(x->HeadCols.size()); ++k) {
      const TCol* h = x->HeadCols[static_cast<std::size_t>(k)];
      text += k ? " [*" : "[*";
      text += h->Alias;
      text += '.';
      text += h->FieldName;
      text += ']';
    }
    // Several body fields under one heading value: each names its field.
    if (x->BodyTemplates.size() > 1) {
      text += '.';
      text += c->FieldName;
    }
    return text;
  }
  return {};
}

void SetupCrossBodySums(TReportPart* part, THors* x) {
  for (TCol* c : x->BodyTemplates) {
    if (c->IsPacked) continue;
    if (c->FieldKind != ftInteger && c->FieldKind != ftFloat && c->FieldKind != ftSmallint &&
        c->FieldKind != ftLargeint && c->FieldKind != ftWord && c->FieldKind != ftCurrency && c->FieldKind != ftBCD)
      continue;
    InitPackField(c->PackField);
    c->PackField.Form = ftSum;
    c->PackField.OwnerCol = c;
    c->IsPacked = true;
  }
  (void)part;
}

void PrepareCrossCaptions(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    // The head texts of automatic heading values, one per body field (beside cases: the ones the
    // cases do not replace).
    x->Captions.clear();
    for (const TCol* c : x->BodyTemplates) x->Captions.push_back(c->Caption);
    SetupCrossBodySums(part, x);
    // An automatic cross waits for its first record; one with cases has its heading values now.
    if (x->AutoCases && x->Cases.empty()) {
      x->Exclusive = x->AwaitFirst = true;
    } else {
      std::vector<TFieldType> types;
      for (const TCol* c : x->HeadCols) types.push_back(c->FieldKind);
      x->BuildCaseHeads(types);
      SetCaseCaptions(rf, part, x);
    }
    x->DecideSortedSearch();
  }
}

void ShowCrossBodyCols(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    for (int k = 0; k < x->Count(); ++k) x->GetItem(k)->ShowBodyCols(true);
  }
}

void AddCrossColsToSavedHead(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    if (!x->ListInSavedHead) continue;
    for (THor* h : x->RowHeads)
      for (TCol* c : h->BodyCols) {
        c->Exists = c->SavedExists;  // a new group's head hid it after the row was read
        c->Hidden = c->SavedHidden;
        x->ListInSavedHead(c);
      }
  }
}

void HideAutoCrossBodyCols(TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) {
    THors* x = part->Crosses.Item(i);
    for (int k = 0; k < x->Count(); ++k)
      for (TCol* c : x->GetItem(k)->BodyCols)
        if (!c->CaseHead && x->AutoCases) c->Exists = false;
  }
}

}  // namespace qor
