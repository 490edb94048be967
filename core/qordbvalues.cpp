/*
 * Reads and writes named values through the datasets in ValuesDataSets, where ROOTID finds the row
 * and each kind of value has its own column. A read goes from a typed getter through GetValueField
 * to FindValueRecord, which moves the cursor of the dataset it finds, so a returned field shows
 * that row only until the cursor moves again. A write goes from a typed setter through WriteValue
 * to FieldForWrite, then PostValuesDataSets saves the result. Reads fall back to the last root's
 * dataset only while the list is empty; writes have no fallback.
 */
#include "core/qordbvalues.h"

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace qor {

TItemList* ValuesDataSets = nullptr;

// The order of calls matters: searches run from the first dataset added, and a new key's record
// goes to the last. Nil and datasets already listed are ignored.
void AddValuesDataSet(TDataSet* DataSet) {
  if (!ValuesDataSets) ValuesDataSets = New<TItemList>();
  if (DataSet && ValuesDataSets->IndexOf(DataSet) < 0) ValuesDataSets->Add(DataSet);
}

namespace {

const TLocateOptions CaseInsensitive{loCaseInsensitive};

int ListedCount() { return ValuesDataSets ? ValuesDataSets->Count() : 0; }
TDataSet* Listed(int i) { return static_cast<TDataSet*>(ValuesDataSets->GetItem(i)); }

bool LocateKey(TDataSet* ds, const std::string& Key) {
  // CloseValuesDataSets leaves the datasets listed but closed, so the next search reopens them
  // here.
  if (!ds->Active()) ds->Open();
  return ds->Locate("ROOTID", Variant(Key), CaseInsensitive);
}

// The values dataset of the application's last root, when there is one.
TDataSet* FallbackDataSet() {
  if (!RootEnv || !RootEnv->App) return nullptr;
  IPtr<IrAppRoot> root = RootEnv->App->GetLastRoot();
  return root ? root->GetValuesDataSet() : nullptr;
}

bool IsEditing(TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

}  // namespace

TDataSet* FindValueRecord(const std::string& Key) {
  // A non-empty list has the final say: a key missing from it gives nil, and the last root's
  // dataset is not tried.
  if (ListedCount() > 0) {
    for (int i = 0; i < ListedCount(); ++i)
      if (LocateKey(Listed(i), Key)) return Listed(i);
    return nullptr;
  }
  if (TDataSet* ds = FallbackDataSet()) {
    if (!ds->Active()) ds->Open();
    ds->First();
    if (ds->Locate("ROOTID", Variant(Key), CaseInsensitive)) return ds;
  }
  return nullptr;
}

TField* GetValueField(const std::string& Key, const std::string& FieldName) {
  TDataSet* ds = FindValueRecord(Key);
  return ds ? ds->FieldByName(FieldName) : nullptr;
}

namespace {

// Touched: the dataset this call put into edit or insert (nil when it found it editing already).
TField* FieldForWrite(const std::string& Key, const std::string& FieldName, TDataSet*& Touched) {
  // Cleared first, so that an exception before Edit or Append leaves the caller nothing to cancel.
  Touched = nullptr;
  int n = ListedCount();
  if (n == 0)
    DatabaseError(Format("Значение '%s' не сохранено: нет набора данных для значений", {Key}));
  for (int i = 0; i < n; ++i) {
    TDataSet* ds = Listed(i);
    if (LocateKey(ds, Key)) {
      TField* f = ds->FieldByName(FieldName);
      if (!IsEditing(ds)) {
        ds->Edit();
        // Set only once Edit has succeeded, so a refused Edit is not reported as a pending change.
        Touched = ds;
      }
      return f;
    }
  }
  // The loop has already opened this dataset through LocateKey, so it can take a new record.
  TDataSet* last = Listed(n - 1);
  // A dataset without the column fails before a record is added.
  TField* f = last->FieldByName(FieldName);
  TField* key = last->FieldByName("ROOTID");
  // The fields belong to the dataset, not to a row, so f and key fetched above now address the
  // appended record.
  last->Append();
  Touched = last;
  key->SetAsString(Key);
  return f;
}

}  // namespace

TField* GetValueFieldForWrite(const std::string& Key, const std::string& FieldName) {
  TDataSet* touched = nullptr;
  return FieldForWrite(Key, FieldName, touched);
}

// Edits begun outside the setters are posted too, since the state of each listed dataset is all
// that is checked.
void PostValuesDataSets() {
  for (int i = 0; i < ListedCount(); ++i)
    if (IsEditing(Listed(i))) Listed(i)->Post();
}

void CloseValuesDataSets() {
  for (int i = 0; i < ListedCount(); ++i) Listed(i)->Close();
}

// ---------------------------------------------------------------------------------------------
// Readers.

std::string GetDBValueADef(const std::string& Key, const std::string& Default) {
  // Default stands in only for a missing record; a NULL column goes through AsString.
  TField* f = GetValueField(Key, "VSTRING");
  return f ? f->AsString() : Default;
}

double GetDBValueNDef(const std::string& Key, double Default) {
  TField* f = GetValueField(Key, "VFLOAT");
  // NULL counts as missing here: with Default 5, a record whose VFLOAT is NULL gives 5, not 0.
  return f && !f->IsNull() ? f->AsFloat() : Default;
}

std::int32_t GetDBValueIDef(const std::string& Key, std::int32_t Default) {
  TField* f = GetValueField(Key, "VINTEGER");
  return f && !f->IsNull() ? f->AsInteger() : Default;
}

TDateTime GetDBValueDDef(const std::string& Key, TDateTime Default) {
  TField* f = GetValueField(Key, "VDATE");
  if (!f) return Default;
  return f->IsNull() ? 0 : f->AsDateTime();
}

TDateTime GetDBValueTDef(const std::string& Key, TDateTime Default) {
  TField* f = GetValueField(Key, "VTIME");
  if (!f) return Default;
  return f->IsNull() ? 0 : f->AsDateTime();
}

bool GetDBValueLDef(const std::string& Key, bool Default) {
  TField* f = GetValueField(Key, "VBOOLEAN");
  if (!f) return Default;
  if (f->IsNull()) return false;
  // A float column counts by its integer value.
  if (f->DataType() == ftFloat) return f->AsInteger() != 0;
  return f->AsBoolean();
}

std::string GetDBValueA(const std::string& Key) { return GetDBValueADef(Key, ""); }
double GetDBValueN(const std::string& Key) { return GetDBValueNDef(Key, 0); }
std::int32_t GetDBValueI(const std::string& Key) { return GetDBValueIDef(Key, 0); }
TDateTime GetDBValueD(const std::string& Key) { return GetDBValueDDef(Key, Date()); }
TDateTime GetDBValueT(const std::string& Key) { return GetDBValueTDef(Key, Time()); }
bool GetDBValueL(const std::string& Key) { return GetDBValueLDef(Key, false); }

Variant GetDBValueDef(const std::string& Key, const Variant& Default) {
  TDataSet* ds = FindValueRecord(Key);
  if (!ds) return Default;
  // The order decides when several columns are filled: with VINTEGER 7 and VFLOAT 2.5 and the rest
  // NULL, the result is 7.
  for (const char* name : {"VSTRING", "VINTEGER", "VDATE", "VTIME", "VBOOLEAN", "VFLOAT"}) {
    TField* f = ds->FieldByName(name);
    if (!f->IsNull()) return f->Value();
  }
  return Default;
}

Variant GetDBValue(const std::string& Key) { return GetDBValueDef(Key, Null()); }

std::string GetDBValueText(TDataSet* DataSet, const std::string& Key, const std::string& Default) {
  bool found = false;
  if (!DataSet) {
    DataSet = FindValueRecord(Key);
    found = DataSet != nullptr;
  } else {
    if (!DataSet->Active()) DataSet->Open();
    DataSet->First();
    found = DataSet->Locate("ROOTID", Variant(Key), CaseInsensitive);
    // Locate ignores case, so a search for "abc" may stop at "ABC" although "abc" is stored
    // further on.
    if (found && DataSet->FieldByName("ROOTID")->AsString() != Key) {
      // Another letter case: an exact key further on wins.
      found = false;
      TField* id = DataSet->FieldByName("ROOTID");
      for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        if (id->AsString() == Key) {
          found = true;
          // Stopping here leaves the cursor on the exact row, which the column loop below reads.
          break;
        }
    }
    if (!found) {
      // The shared search ignores letter case again, so it may accept a key that the scan above
      // passed over.
      DataSet = FindValueRecord(Key);
      found = DataSet != nullptr;
    }
  }
  if (!found) return Default;
  // The order differs from GetDBValueDef: a row with both VSTRING and VINTEGER filled shows the
  // integer here but gives the string there.
  for (const char* name : {"VDATE", "VINTEGER", "VSTRING"}) {
    TField* f = DataSet->FieldByName(name);
    if (!f->IsNull()) return f->AsString();
  }
  return Default;
}

// ---------------------------------------------------------------------------------------------
// Writers.

namespace {

// Stores through the column's field and posts. A refused write leaves nothing of its own pending
// (every later search would post the row again); an edit the user had open elsewhere stays open.
template <class Assign>
void WriteValue(const std::string& Key, const char* Column, Assign assign) {
  TDataSet* touched = nullptr;
  try {
    assign(FieldForWrite(Key, Column, touched));
    // Posting inside the try means that a refused Post is cancelled just like a refused
    // assignment.
    PostValuesDataSets();
  } catch (...) {
    // The list is checked before touched is used, because a dataset freed meanwhile has left it.
    // If touched was already posted when another dataset's Post raised, it is no longer editing,
    // so its row stays saved although the setter raises.
    if (touched && ValuesDataSets && ValuesDataSets->IndexOf(touched) >= 0 && IsEditing(touched)) touched->Cancel();
    throw;
  }
}

}  // namespace

// A setter changes its own column and leaves the others: after "x" and then 7 are stored under one
// key, GetDBValueDef still returns "x", because VSTRING comes first.
std::string SetDBValueA(const std::string& Key, const std::string& Value) {
  WriteValue(Key, "VSTRING", [&](TField* f) { f->SetAsString(Value); });
  return Value;
}

double SetDBValueN(const std::string& Key, double Value) {
  WriteValue(Key, "VFLOAT", [&](TField* f) { f->SetAsFloat(Value); });
  return Value;
}

std::int32_t SetDBValueI(const std::string& Key, std::int32_t Value) {
  WriteValue(Key, "VINTEGER", [&](TField* f) { f->SetAsInteger(Value); });
  return Value;
}

TDateTime SetDBValueD(const std::string& Key, TDateTime Value) {
  WriteValue(Key, "VDATE", [&](TField* f) { f->SetAsDateTime(Value); });
  return Value;
}

TDateTime SetDBValueT(const std::string& Key, TDateTime Value) {
  WriteValue(Key, "VTIME", [&](TField* f) { f->SetAsDateTime(Value); });
  return Value;
}

bool SetDBValueL(const std::string& Key, bool Value) {
  WriteValue(Key, "VBOOLEAN", [&](TField* f) { f->SetAsBoolean(Value); });
  return Value;
}

void InitQorDBValuesUnit() {
  // A list already made by AddValuesDataSet is kept with its datasets.
  if (!ValuesDataSets) ValuesDataSets = New<TItemList>();
}

// The pointer becomes nil, so ListedCount gives 0 afterwards and a later AddValuesDataSet starts a
// new list.
void DoneQorDBValuesUnit() { FreeAndNil(ValuesDataSets); }

}  // namespace qor
