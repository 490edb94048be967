#include "reports/model/qordalvo_data.h"

#include <algorithm>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/fieldtype.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"

namespace qor {

// ---- fields

DStr TDalvoHField::AsString() const { return IsNull() ? DStr() : ToDStr(VarToStr(Value)); }
std::int32_t TDalvoHField::AsInteger() const { return IsNull() ? 0 : Value.AsInteger(); }
double TDalvoHField::AsFloat() const { return IsNull() ? 0 : Value.AsDouble(); }
double TDalvoHField::AsDateTime() const { return IsNull() ? 0 : Value.AsDateTime(); }
bool TDalvoHField::AsBoolean() const { return IsNull() ? false : Value.AsBoolean(); }

Variant TDalvoQField::AsVariant() const { return Field ? Field->AsVariant() : Null(); }
DStr TDalvoQField::AsString() const { return Field ? ToDStr(Field->AsString()) : DStr(); }
std::int32_t TDalvoQField::AsInteger() const { return Field ? Field->AsInteger() : 0; }
double TDalvoQField::AsFloat() const { return Field ? Field->AsFloat() : 0; }
double TDalvoQField::AsDateTime() const { return Field ? Field->AsDateTime() : 0; }
bool TDalvoQField::AsBoolean() const { return Field ? Field->AsBoolean() : false; }
bool TDalvoQField::IsNull() const { return !Field || Field->IsNull(); }

namespace {

void SetNumeric(TDalvoField* f) {
  const TFieldType k = FieldTypeKind(f->DataType);
  f->IsNumeric = (k == ftInteger || k == ftFloat) ? 1 : 0;
}

}  // namespace

TDalvoHField* TDalvoFields::AddField(DView name, TFieldType dataType, int size) {
  auto* f = New<TDalvoHField>(this);
  f->Name = DStr(name);
  f->DataType = dataType;
  f->DisplayWidth = size;
  f->Nullable = true;
  f->DataSize = dataType == ftInteger                            ? 4
                : dataType == ftBoolean                          ? 1
                : (dataType == ftFloat || dataType == ftDateTime) ? 8
                                                                 : 0;
  SetNumeric(f);
  return f;
}

TDalvoQField* TDalvoFields::AddFromField(TField* field) {
  auto* f = New<TDalvoQField>(this);
  f->Field = field;
  f->Name = ToDStr(field->FieldName());
  f->DataType = field->DataType();
  f->DisplayWidth = field->DisplayWidth();
  f->DataSize = field->DataSize();
  SetNumeric(f);
  return f;
}

int TDalvoFields::IndexOfName(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (DCompareText(GetItem(i)->Name, name) == 0) return i;
  return -1;
}

int TDalvoFields::IndexOfNameExact(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name == name) return i;
  return -1;
}

// ---- records

Variant TDalvoRecord::GetValue(int index) const {
  return index >= 0 && index < Count ? Values[std::size_t(index)] : Null();
}

TDalvoRecord* TDalvoRecords::Add() {
  TDalvoRecord r;
  r.Count = FFields ? FFields->Count() : 0;
  const auto n = static_cast<std::size_t>(r.Count);
  if (n > 0) {
    if (FBlocks.empty() || FUsed + n > FBlockSize) {
      constexpr std::size_t BlockSlots = 4096;
      FBlockSize = std::max(n, BlockSlots);
      FBlocks.push_back(std::make_unique<Variant[]>(FBlockSize));
      FUsed = 0;
    }
    r.Values = FBlocks.back().get() + FUsed;
    FUsed += n;
  }
  FRecords.push_back(r);
  return &FRecords.back();
}

void TDalvoRecords::DeleteLast() {
  if (FRecords.empty()) return;
  const TDalvoRecord& r = FRecords.back();
  // Its slots are Unassigned again; the last record's are taken by the next one.
  for (int i = 0; i < r.Count; ++i) r.Values[i].Clear();
  const auto n = static_cast<std::size_t>(r.Count);
  if (n > 0 && !FBlocks.empty() && FUsed >= n && r.Values == FBlocks.back().get() + (FUsed - n)) FUsed -= n;
  FRecords.pop_back();
}

// ---- navigation by kind

namespace {

class TQueryNav final : public TDalvoNav {
 public:
  void First(TDalvoData& d) override {
    if (!d.DataSet) return;
    d.DataSet->First();
    if (!d.DataSet->Eof() && d.SkipCurrent()) Next(d);
  }
  void Next(TDalvoData& d) override {
    if (!d.DataSet) return;
    do d.DataSet->Next();
    while (!d.DataSet->Eof() && d.SkipCurrent());
  }
  bool Bof(const TDalvoData& d) const override { return !d.DataSet || d.DataSet->Bof(); }
  bool Eof(const TDalvoData& d) const override { return !d.DataSet || d.DataSet->Eof(); }
  bool Active(const TDalvoData& d) const override { return d.DataSet && d.DataSet->Active(); }
  void Open(TDalvoData& d) override {
    if (!d.DataSet) return;
    if (d.DataSet->Active()) {
      d.DataSet->First();
      return;
    }
    d.DataSet->Open();
    d.Fields->Clear();
    for (int i = 0; i < d.DataSet->FieldCount(); ++i) {
      TDalvoQField* f = d.Fields->AddFromField(d.DataSet->Fields()->Fields(i));
      f->DataType = FieldTypeKind(f->DataType);
    }
  }
  void Close(TDalvoData& d) override {
    if (d.DataSet) d.DataSet->Close();
  }
  int FieldIndex(const TDalvoData& d, DView name) const override {
    if (!d.DataSet) return -1;
    TField* f = d.DataSet->FieldByName(FromDStr(name));  // the dataset's error when absent
    return d.DataSet->Fields()->IndexOf(f);
  }
  void SavePosition(TDalvoData& d) override {
    if (d.DataSet) d.Bookmark = d.DataSet->GetBookmark();
    d.SavedHasRecord = d.HasRecord;
  }
  void RestorePosition(TDalvoData& d) override {
    if (d.DataSet && !d.Bookmark.empty()) d.DataSet->GotoBookmark(d.Bookmark);
    if (d.DataSet) d.DataSet->FreeBookmark(d.Bookmark);
    d.HasRecord = d.SavedHasRecord;
  }
  int FieldCount(const TDalvoData& d) const override { return d.DataSet ? d.DataSet->FieldCount() : 0; }
  int RecordCount(const TDalvoData& d) const override { return d.DataSet ? d.DataSet->RecordCount() : 0; }
  void Reopen(TDalvoData& d) override {
    if (!d.DataSet) return;
    // A position saved before belongs to the rows of the old result: the new one starts at its
    // first row (a source opened again per record, while a pass saves the positions around it).
    if (!d.Bookmark.empty()) {
      d.DataSet->FreeBookmark(d.Bookmark);
      d.Bookmark = {};
    }
    d.DataSet->Close();
    d.DataSet->Open();
    // The field list stays; each field follows the dataset's field at its position.
    for (int i = 0; i < d.Fields->Count(); ++i)
      if (auto* q = Cast<TDalvoQField>(d.Fields->GetItem(i)))
        q->Field = i < d.DataSet->FieldCount() ? d.DataSet->Fields()->Fields(i) : nullptr;
  }
  void ClearRecords(TDalvoData&) override {
    throw EInvalidOperation("A query source has no records of its own to clear");
  }
};

class THandleNav final : public TDalvoNav {
 public:
  static int Records(const TDalvoData& d) { return d.Records ? d.Records->Count() : 0; }
  void First(TDalvoData& d) override {
    if (d.RecNo > 0) {
      d.RecNo = 0;
      d.LoadCurrentRecord();
    }
    d.BofFlag = true;
    d.EofFlag = Records(d) == 0;
    if (!d.EofFlag && d.SkipCurrent()) Next(d);
  }
  void Next(TDalvoData& d) override {
    do {
      if (d.RecNo >= Records(d) - 1) {
        d.EofFlag = true;
        d.BofFlag = Records(d) == 0;
        return;  // off the end: the last record's values stay
      }
      ++d.RecNo;
      d.BofFlag = false;
      d.LoadCurrentRecord();
    } while (d.SkipCurrent());
  }
  bool Bof(const TDalvoData& d) const override { return d.BofFlag; }
  bool Eof(const TDalvoData& d) const override { return d.EofFlag; }
  bool Active(const TDalvoData& d) const override { return d.ActiveFlag; }
  void Open(TDalvoData& d) override {
    d.RecNo = 0;
    d.ActiveFlag = true;
    d.BofFlag = true;
    d.EofFlag = Records(d) == 0;
    d.LoadCurrentRecord();
  }
  void Close(TDalvoData& d) override {
    d.ActiveFlag = false;
    d.Records.reset();
  }
  int FieldIndex(const TDalvoData& d, DView name) const override {
    return d.Fields->IndexOfName(UpperStr(name));
  }
  void SavePosition(TDalvoData& d) override {
    d.SavedRecNo = d.RecNo;
    d.SavedHasRecord = d.HasRecord;
  }
  void RestorePosition(TDalvoData& d) override {
    if (d.RecNo != d.SavedRecNo) {
      d.RecNo = d.SavedRecNo;
      d.LoadCurrentRecord();
    }
    d.BofFlag = Records(d) == 0;
    d.EofFlag = d.BofFlag;
    d.HasRecord = d.SavedHasRecord;
  }
  int FieldCount(const TDalvoData& d) const override { return d.Fields->Count(); }
  int RecordCount(const TDalvoData& d) const override { return Records(d); }
  void Reopen(TDalvoData&) override {}
  void ClearRecords(TDalvoData& d) override {
    if (!d.Records)
      d.Records = std::make_unique<TDalvoRecords>(d.Fields.get());
    else
      d.Records->Clear();
  }
};

}  // namespace

// ---- sources

TDalvoData::TDalvoData() : Fields(New<TDalvoFields>()), FNav(std::make_unique<TQueryNav>()) {}

TDalvoData::~TDalvoData() {
  FreeAndNil(SkipExpr);
  Cache.reset();
  if (TDataSet* ds = std::exchange(DataSet, nullptr)) ds->Free();
  Records.reset();
}

void TDalvoData::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !DataSet || !ComponentIsObject(AComponent, DataSet)) return;
  // The dataset was freed elsewhere: forget it and every field bound to it.
  DataSet = nullptr;
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* q = Cast<TDalvoQField>(Fields->GetItem(i))) q->Field = nullptr;
}

void TDalvoData::SetKind(TDalvoDataType kind) {
  Kind = kind;
  if (kind == rdtHandle) {
    Records = std::make_unique<TDalvoRecords>(Fields.get());
    FNav = std::make_unique<THandleNav>();
  } else {
    FNav = std::make_unique<TQueryNav>();
  }
}

void TDalvoData::Reinit(TDalvoDataType kind) {
  SetDataSet(nullptr);
  Records.reset();
  HasCache = false;
  Cache.reset();
  SetKind(kind);
}

void TDalvoData::SetDataSet(TDataSet* ds) {
  if (ds == DataSet) return;
  if (TDataSet* old = std::exchange(DataSet, nullptr)) old->Free();
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* q = Cast<TDalvoQField>(Fields->GetItem(i))) q->Field = nullptr;
  DataSet = ds;
  if (ds) FreeNotifyObjectComponent(this, ds);
}

IPtr<IQueryControl> TDalvoData::GetQueryControl() const {
  IPtr<IQueryControl> q;
  if (DataSet) GetIntfEx(DataSet, q);
  return q;
}

TDalvoField* TDalvoData::FieldByName(DView name) const {
  return Fields->GetItem(Fields->IndexOfName(name));
}

void TDalvoData::SetSkipExpr(TCompileCode* code) {
  FreeAndNil(SkipExpr);
  SkipExpr = code;
}

bool TDalvoData::SkipCurrent() {
  if (!SkipExpr) return false;
  Variant r;
  SkipExpr->Execute(r);
  return !r.IsEmpty() && !r.IsNull() && r.AsBoolean();
}

void TDalvoData::LoadCurrentRecord() {
  TDalvoRecord* rec = Records && RecNo >= 0 ? Records->GetItem(RecNo) : nullptr;
  for (int i = 0; i < Fields->Count(); ++i)
    if (auto* h = Cast<TDalvoHField>(Fields->GetItem(i))) h->Value = rec ? rec->GetValue(i) : Null();
}

void TDalvoData::AddRecordValues(DView text) {
  const int n = Fields->Count();
  if (n == 0) return;
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  TDalvoRecord* rec = Records->Add();
  int pos = 1;
  DStr token;
  for (int i = 0; i < n; ++i) {
    const bool more = NextToken(token, text, pos, ',');
    rec->Values[std::size_t(i)] = TextToTypedVariant(token, Fields->GetItem(i)->DataType, true);
    if (!more) {
      for (int k = i + 1; k < n; ++k) rec->Values[std::size_t(k)] = Null();
      return;  // values beyond the last field are ignored
    }
  }
}

void TDalvoData::AppendCurrentValues() {
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  TDalvoRecord* rec = Records->Add();
  for (int i = 0; i < rec->Count; ++i) rec->Values[std::size_t(i)] = Fields->GetItem(i)->AsVariant();
}

TDalvoRecord* TDalvoData::AppendNullRecord() {
  if (!Records) Records = std::make_unique<TDalvoRecords>(Fields.get());
  TDalvoRecord* rec = Records->Add();
  for (int i = 0; i < rec->Count; ++i) rec->Values[std::size_t(i)] = Null();
  return rec;
}

void TDalvoData::DeleteLastRecord() {
  if (Records) Records->DeleteLast();
}

void TDalvoData::StoreFieldValue(TDalvoRecord* record, int index) {
  TDalvoField* f = Fields->GetItem(index);
  if (record && f && index < record->Count) record->Values[std::size_t(index)] = f->AsVariant();
}

// ---- lists

TDalvoDatas::~TDalvoDatas() { Clear(); }

void TDalvoDatas::Clear() {
  std::vector<TDalvoData*> items;
  items.swap(FItems);
  for (TDalvoData* d : items) d->Free();
}

TDalvoData* TDalvoDatas::AddNew() {
  FItems.push_back(New<TDalvoData>());
  return FItems.back();
}

TDalvoData* TDalvoDatas::AddNamed(DView name, TDalvoDataType kind) {
  TDalvoData* d = AddNew();
  d->SetKind(kind);
  d->Name = DStr(name);
  return d;
}

TDalvoData* TDalvoDatas::GetOrAdd(DView name, TDalvoDataType kind) {
  const DStr up = UpperStr(name);
  for (TDalvoData* d : FItems)
    if (UpperStr(d->Name) == up) {
      d->Close();
      return d;
    }
  return AddNamed(name, kind);
}

TDalvoData* TDalvoDatas::FindByName(DView upperName) const {
  for (TDalvoData* d : FItems)
    if (UpperStr(d->Name) == upperName) return d;
  return nullptr;
}

TDalvoData* TDalvoDatas::FindByNameAnyCase(DView name) const {
  for (TDalvoData* d : FItems)
    if (DCompareText(d->Name, name) == 0) return d;
  return nullptr;
}

void TDalvoDatas::DeleteByName(DView name) {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (DCompareText(FItems[i]->Name, name) == 0) {
      TDalvoData* d = FItems[i];
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      d->Free();
      return;
    }
}

void InitDalvoDataUnit() {
  DefineClass<TDalvoField>();
  DefineClass<TDalvoHField>();
  DefineClass<TDalvoQField>();
  DefineClass<TDalvoFields>();
  DefineClass<TDalvoData>();
  DefineClass<TDalvoDatas>();
}

}  // namespace qor
