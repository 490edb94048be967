/*
 * Protects a unit of work with a transaction or savepoint, and answers questions about what
 * datasets, data sources, fields and parameters allow or hold. BeginTrnAutoSave builds a guard
 * from the interfaces an object offers; EndTrnAutoSave commits it, and a guard destroyed without a
 * commit undoes its unit. Open guards are recorded in one shared list, which InTrnAutoSave
 * searches. The permission and field lookup helpers ask the object for an interface first and turn
 * to the plain dataset when there is none.
 */
#include "data/qordbintf.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/ustrings.h"

namespace qor {

TParamHintFunc ParamHintHook = nullptr;


// ---------------------------------------------------------------------------------------------
// The transaction guard.

namespace {

// The transaction controls with an open guard, once per guard (guards nest).
std::vector<ITransactionControl*>& OpenGuards() {
  static std::vector<ITransactionControl*> list;
  return list;
}

// Removes a single entry, the newest, so that an outer guard on the same control stays recorded.
void ForgetGuard(ITransactionControl* Trn) {
  auto& list = OpenGuards();
  for (auto i = list.rbegin(); i != list.rend(); ++i)
    if (*i == Trn) {
      // A reverse iterator's base() lies one past its element, hence the step. In a list of three
      // whose last entry matches, i.base() is the end and next(i).base() is index 2, the entry to
      // erase.
      list.erase(std::next(i).base());
      return;
    }
}

}  // namespace

bool InTrnAutoSave(ITransactionControl* Trn) {
  const auto& list = OpenGuards();
  return Trn && std::find(list.begin(), list.end(), Trn) != list.end();
}

TTrnAutoSave::TTrnAutoSave(ITransactionControl* ATrn, ITrnSavepoints* ASavepoints)
    : FTrn(ATrn), FSavepoints(ASavepoints) {
  // Whether a transaction is open decides what a failure undoes: all of it when this guard
  // started it, back to a savepoint of its own when the user's transaction was already open.
  const bool wasOpen = FSavepoints && FSavepoints->InTransaction();
  // The state had to be read before this call, after which InTransaction would report true in
  // either case.
  FTrn->StartTransaction();
  if (wasOpen) {
    static std::atomic<std::uint32_t> counter{0};
    // The counter gives nested guards different names: the first is QOR_TRN_1, the next QOR_TRN_2.
    std::string name = "QOR_TRN_" + std::to_string(++counter);
    FSavepoints->Savepoint(name);
    // Stored only once the savepoint exists; a non-empty name is what tells Commit and the
    // destructor that there is one.
    FSavepoint = std::move(name);
  }
  // Comes last because a constructor that throws gets no destructor call, and an entry made
  // earlier would stay in the list.
  OpenGuards().push_back(FTrn.get());
}

TTrnAutoSave::~TTrnAutoSave() {
  if (FDone) return;
  ForgetGuard(FTrn.get());
  try {
    if (!FSavepoint.empty()) {
      // Undoes this unit alone and leaves the user's transaction open. The savepoint outlives the
      // rollback to it, so it is released separately.
      FSavepoints->RollbackToSavepoint(FSavepoint);
      FSavepoints->ReleaseSavepoint(FSavepoint);
    } else {
      // Without savepoints there is nothing narrower to undo to: the whole transaction goes.
      FTrn->Rollback();
    }
  } catch (...) {
    // The operation's own error is already on its way; a failing undo must not replace it.
  }
}

void TTrnAutoSave::Commit() {
  if (FDone) return;
  // If the release throws, the name is still set and the destructor rolls back to the savepoint.
  // Once it is cleared, a failing commit leads the destructor to Rollback instead.
  if (!FSavepoint.empty()) FSavepoints->ReleaseSavepoint(FSavepoint);
  FSavepoint.clear();
  // The unit's own commit; should it fail, the destructor undoes the unit as after any failure.
  ForgetGuard(FTrn.get());
  try {
    FTrn->Commit();
  } catch (...) {
    // The guard counts as open again. Without this entry the destructor's ForgetGuard would remove
    // that of an outer guard on the same control.
    OpenGuards().push_back(FTrn.get());
    throw;
  }
  FDone = true;
}

void BeginTrnAutoSave(TObject* Obj, IPtr<ITrnAutoSave>& Guard) {
  // Lets go of an earlier guard before the new one starts; if this was its last reference and it
  // was not committed, its unit is undone here.
  Guard = nullptr;
  IPtr<ITransactionControl> trn;
  // Without a transaction control Guard stays null, and EndTrnAutoSave then does nothing.
  if (!GetIntfEx(Obj, trn)) return;
  IPtr<ITrnSavepoints> sp;
  // The result is ignored because savepoints are optional: without them a failure rolls back the
  // whole transaction.
  GetIntfEx(Obj, sp);
  Guard = New<TTrnAutoSave>(trn.get(), sp.get());
}

void EndTrnAutoSave(IPtr<ITrnAutoSave>& Guard) {
  if (!Guard) return;
  Guard->Commit();
  // Not reached when Commit throws; the caller then still holds the guard, whose destruction
  // undoes the unit.
  Guard = nullptr;
}

// ---------------------------------------------------------------------------------------------
// What a dataset or data source allows.

namespace {

enum class TAction { Delete, Edit, Insert };

bool Ask(IDataActions* a, TAction What) {
  switch (What) {
    case TAction::Delete:
      return a->CanDelete();
    case TAction::Edit:
      return a->CanEdit();
    case TAction::Insert:
      return a->CanInsert();
  }
  return true;
}

// A missing dataset refuses everything, while one without IDataActions allows everything.
bool DataSetCan(TDataSet* DataSet, TAction What) {
  if (!DataSet) return false;
  IPtr<IDataActions> a;
  if (GetIntfEx(DataSet, a)) return Ask(a.get(), What);
  return true;
}

bool DataSourceCan(TDataSource* DataSource, TAction What) {
  if (!DataSource) return false;
  IPtr<IDataActions> a;
  // The data source's own answer is final; its dataset is asked only when the source has no
  // IDataActions.
  if (GetIntfEx(DataSource, a)) return Ask(a.get(), What);
  return DataSetCan(DataSource->DataSet(), What);
}

}  // namespace

bool DataSetCanDelete(TDataSet* DataSet) { return DataSetCan(DataSet, TAction::Delete); }
bool DataSetCanEdit(TDataSet* DataSet) { return DataSetCan(DataSet, TAction::Edit); }
bool DataSetCanInsert(TDataSet* DataSet) { return DataSetCan(DataSet, TAction::Insert); }
bool DataSourceCanDelete(TDataSource* DataSource) { return DataSourceCan(DataSource, TAction::Delete); }
bool DataSourceCanInsert(TDataSource* DataSource) { return DataSourceCan(DataSource, TAction::Insert); }

bool DataSourceCanEdit(TDataSource* DataSource) {
  // Typing into the row being added is part of adding it: the right to create decides.
  if (DataSource && DataSource->DataSet() && DataSource->DataSet()->State() == dsInsert)
    return DataSourceCanInsert(DataSource);
  bool r = DataSourceCan(DataSource, TAction::Edit);
  if (r) {
    TDataSet* ds = DataSource->DataSet();
    // An empty dataset has no row to edit, so typing would add one: both rights are then needed.
    // DataSource cannot be null here, as DataSourceCan refuses null.
    if (ds && ds->IsEmpty()) r = DataSourceCanInsert(DataSource);
  }
  return r;
}

bool FindListControl(TObject* Obj, IPtr<IrListControl>& Intf) { return GetIntfEx(Obj, Intf); }
bool FindPropControl(TObject* Obj, IPtr<IrPropControl>& Intf) { return GetIntfEx(Obj, Intf); }

// ---------------------------------------------------------------------------------------------
// Parameters and values.

TFieldType VarTypeToFieldType(const Variant& V, TFieldType Default) {
  // A known type wins; the variant is examined only for ftUnknown.
  if (Default != ftUnknown) return Default;
  switch (V.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
      return ftInteger;
    case varSingle:
    case varDouble:
    case varCurrency:
      return ftFloat;
    case varDate:
      return ftDateTime;
    case varOleStr:
    case varString:
      return ftString;
    case varBoolean:
      return ftBoolean;
    case varInt64:
      return ftLargeint;
    default:
      return ftUnknown;
  }
}

bool SameParamValue(IrDataValue* Param, const Variant& V, TFieldType DataType) {
  if (!Param) return false;
  // Types are compared before values: with DataType ftUnknown, a varInteger 5 maps to ftInteger
  // and differs from a 5 held in an ftLargeint parameter.
  return Param->GetDataType() == VarTypeToFieldType(V, DataType) && VarArraysEqual(Param->GetValue(), V);
}

bool GetDataSetParam(TDataSet* DataSet, const std::string& Name, IPtr<IrDataItem>& Item) {
  // Cleared first, so that a failed lookup does not leave the caller with an earlier item.
  Item = nullptr;
  IPtr<IrParamDataSet> pds;
  if (!GetIntfEx(DataSet, pds)) return false;
  IPtr<IrDataParams> params = pds->GetParams();
  if (!params) return false;
  Item = params->FindItem(Name);
  return bool(Item);
}

bool AssignParamToField(TField* Field, TDataSet* DataSet, const std::string& Name) {
  IPtr<IrDataItem> item;
  // When the parameter is missing, the field keeps its value.
  if (!GetDataSetParam(DataSet, Name, item)) return false;
  Field->SetAsVariant(item->GetValue());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Datasets and fields.

void DataSetDataEvent(TDataSet* DataSet, TDataEvent Event, std::intptr_t Info) {
  if (DataSet) DataSet->DataEvent(Event, Info);
}

void DataSetDataEvent(TDataSet* DataSet, TDataEvent Event, TObject* Info) {
  DataSetDataEvent(DataSet, Event, reinterpret_cast<std::intptr_t>(Info));
}

TDataSource* GetDataSetDataSource(TDataSet* DataSet) { return DataSet ? DataSet->DataSource() : nullptr; }

TField* FindDataSetField(TDataSet* DataSet, const std::string& FieldName) {
  if (!DataSet) return nullptr;
  IPtr<IrListControl> lc;
  // A list control's answer is final, even null; the dataset's own fields are not searched after
  // it.
  if (FindListControl(DataSet, lc)) return lc->FindField(FieldName);
  return DataSet->FindField(FieldName);
}

TField* DataSetFieldByName(TDataSet* DataSet, const std::string& FieldName) {
  IPtr<IrListControl> lc;
  if (FindListControl(DataSet, lc)) return lc->FieldByName(FieldName);
  // Throws where FindDataSetField would return null.
  if (!DataSet) throw EDatabaseError("Field '" + FieldName + "' not found");
  return DataSet->FieldByName(FieldName);
}

TField* FindFieldByParam(TDataSet* DataSet, const std::string& Name, const std::string& Value) {
  if (!DataSet) return nullptr;
  // The first match in field order wins; fields without a description or parameter values are
  // passed over.
  for (TField* f : *DataSet->Fields()) {
    IPtr<IrDisplayedFieldDesc> desc;
    if (!GetIntfEx(f, desc)) continue;
    TStrings* values = desc->GetParamValues();
    if (values && SameText(values->Values(Name), Value)) return f;
  }
  return nullptr;
}

void InitQorDBIntfUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTrnAutoSave>().Implements<ITrnAutoSave>();
}

}  // namespace qor
