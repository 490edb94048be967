/*
 * Links descriptions of fields, datasets and connections to the live components bound to them, and
 * caches lookup values. A location control follows its description to an alias and on to a
 * connection description; binding closes, renames and reconnects the dataset when its object name
 * or connection no longer fits. A dataset control lists the controls of its fields, and both sides
 * clear their links when one is destroyed. The parameter calls work through the collection that
 * GetParams returns.
 */
#include "data/qordbclasses.h"

#include <algorithm>
#include <utility>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Descriptions.

TParametrizedObjectDesc::~TParametrizedObjectDesc() { FreeAndNil(FParamValues); }

// Made on first use and freed by the destructor. The readers below test for null instead, so
// asking for a value does not create the list.
TStrings* TParametrizedObjectDesc::ParamValues() {
  if (!FParamValues) FParamValues = New<TStringList>();
  return FParamValues;
}

std::string TParametrizedObjectDesc::ParamValuesStr() const { return FParamValues ? FParamValues->Text() : std::string(); }

std::string TParametrizedObjectDesc::GetParamValue(const std::string& Name) const {
  return FParamValues ? FParamValues->Values(Name) : std::string();
}

void TParametrizedObjectDesc::SetParamValue(const std::string& Name, const std::string& Value) {
  ParamValues()->SetValue(Name, Value);
}

TFieldDescList* TFieldDesc::Collection() const { return Cast<TFieldDescList>(TParametrizedObjectDesc::Collection()); }

// Passes a change of the description on to the open datasets that show the field. A dataset
// reached through two controls gets the event twice, as duplicates are not removed.
void TFieldDesc::NotifyChanged(std::intptr_t Info, bool LayoutChanged) {
  TObjectControls* controls = ObjectControls();
  if (!controls) return;
  // A handler may rebind controls: walk a copy.
  std::vector<TFieldControl*> list;
  for (int i = 0; i < controls->Count(); ++i)
    if (auto* fc = Cast<TFieldControl>(controls->Items(i))) list.push_back(fc);
  for (TFieldControl* fc : list) {
    TDataSet* ds = fc->GetDataSet();
    if (!ds || !ds->Active()) continue;
    DataSetDataEvent(ds, LayoutChanged ? deLayoutChange : deDataSetChange, Info);
  }
}

TPersistent* TFieldDescList::GetOwner() const { return FOwner; }

// FProps is made before the inherited step and freed after the inherited step of
// BeforeDestruction, so it exists while both run.
void TDataSetDesc::AfterConstruction() {
  FProps = CreateProps();
  TDisplayedObjectDesc::AfterConstruction();
}

void TDataSetDesc::BeforeDestruction() {
  TDisplayedObjectDesc::BeforeDestruction();
  FreeAndNil(FProps);
}

TFieldDescList* TDataSetDesc::CreateProps() { return New<TFieldDescList>(this, TFieldDesc::StaticClass()); }

// The unchecked cast rests on CreateObjectControls below, which makes a TConnectionControls; the
// two must change together.
TConnectionControls* TConnectionDesc::ObjectControls() const {
  return static_cast<TConnectionControls*>(TDisplayedObjectDesc::ObjectControls());
}

TObjectControls* TConnectionDesc::CreateObjectControls() {
  return New<TConnectionControls>(this, TConnectionControl::StaticClass());
}

// Descendants of Cls count as well, and the first match in the order of the controls wins.
TComponent* TConnectionDesc::FindConnectionOfClass(TClass Cls) const {
  TConnectionControls* controls = ObjectControls();
  if (!controls) return nullptr;
  for (int i = 0; i < controls->Count(); ++i) {
    TComponent* c = controls->Items(i)->GetConnectionObject();
    if (c && c->InheritsFrom(Cls)) return c;
  }
  return nullptr;
}

// Compares identity, not settings: another connection object to the same database gives false.
// RebindDataSet uses this to decide whether the dataset must be connected again.
bool TConnectionDesc::HasConnection(TObject* Connection) const {
  TConnectionControls* controls = ObjectControls();
  if (!controls || !Connection) return false;
  for (int i = 0; i < controls->Count(); ++i)
    if (controls->Items(i)->GetConnectionObject() == Connection) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Field controls.

TFieldControl* TFieldControl::Create(TDataSetControl* DataSetControl, TField* Field) {
  return CreateFieldControl<TFieldControl>(DataSetControl, Field);
}

// Makes the links that teardown relies on: the list entry under the field's name, the pointer
// back, and the field kept for comparison. The last call asks for notice of the field's end, which
// Notification handles.
void TFieldControl::Register(TDataSetControl* DataSetControl) {
  TField* f = GetField();
  if (!DataSetControl || !f) return;
  DataSetControl->FFieldControls->AddObject(f->FieldName(), this);
  FDataSetControl = DataSetControl;
  FRegisteredField = f;
  FreeNotifyObjectComponent(DataSetControl, f);
}

void TFieldControl::BeforeDestruction() {
  // The entry is sought by object, since two controls may be listed under one name. When the
  // dataset control is the one going, it has already cleared this pointer and its list is not
  // touched.
  if (TDataSetControl* dsc = std::exchange(FDataSetControl, nullptr)) {
    int i = dsc->FFieldControls->IndexOfObject(this);
    if (i >= 0) dsc->FFieldControls->Delete(i);
  }
  TObjectControl::BeforeDestruction();
}

TField* TFieldControl::GetField() { return static_cast<TField*>(Component()); }

TDataSet* TFieldControl::GetDataSet() {
  TField* f = GetField();
  return f ? f->DataSet() : nullptr;
}

std::string TFieldControl::GetFieldName() {
  TField* f = GetField();
  return f ? f->FieldName() : std::string("(Field = nil)");
}

// A field alone is not enough: until it belongs to a dataset the control counts as unbound.
bool TFieldControl::IsBound() { return GetDataSet() != nullptr; }
bool TFieldControl::IsAvailable() { return GetDataSet() != nullptr; }

void TFieldControl::Assign(TPersistent* Source) {
  if (TField* f = GetField()) {
    f->Assign(Source);
    return;
  }
  TObjectControl::Assign(Source);
}

void TFieldControl::AssignTo(TPersistent* Dest) {
  if (TField* f = GetField()) {
    Dest->Assign(f);
    return;
  }
  TObjectControl::AssignTo(Dest);
}

// Asks the field itself through IFieldControl, while the member of the same name searches one
// dataset control's list by field name.
TFieldControl* FindFieldControl(TField* Field) {
  IPtr<IFieldControl> fc;
  if (!GetIntfEx(Field, fc)) return nullptr;
  return fc->GetFieldControl();
}

// ---------------------------------------------------------------------------------------------
// Dataset controls.

TDataSetControl::TDataSetControl(TCollection* Collection)
    : TObjectControl(Collection), FFieldControls(New<TFastStringList>()) {
  // Two controls of one field (each bound to a description of its own) are both listed: each
  // must go with the field.
  FFieldControls->SetDuplicates(dupAccept);
}

TDataSetControl::~TDataSetControl() { FreeAndNil(FFieldControls); }

void TDataSetControl::BeforeDestruction() {
  // An entry is removed and its back pointer cleared before the control is freed, so the control's
  // own BeforeDestruction does not reach into this list. A control that sits in a collection
  // belongs to that collection and is just detached.
  while (FFieldControls->Count() > 0) {
    auto* fc = static_cast<TFieldControl*>(FFieldControls->Objects(FFieldControls->Count() - 1));
    FFieldControls->Delete(FFieldControls->Count() - 1);
    if (!fc) continue;
    fc->FDataSetControl = nullptr;
    if (!fc->Collection()) fc->Free();
  }
  TObjectControl::BeforeDestruction();
}

TDataSet* TDataSetControl::GetDataSet() const { return static_cast<TDataSet*>(Component()); }

bool TDataSetControl::Active() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active();
}

TFieldControl* TDataSetControl::FindFieldControl(const std::string& FieldName) const {
  return static_cast<TFieldControl*>(FFieldControls->FindObject(FieldName));
}

void TDataSetControl::ListEvent(std::int32_t, std::intptr_t) {}

void TDataSetControl::Notification(TComponent* AComponent, TOperation Operation) {
  TObjectControl::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent || !FFieldControls) return;
  // The controls are found by the field they were registered for, compared, never read: a control
  // that heard of the field's going first no longer answers for it, and the field may already be
  // past its own class.
  for (int i = FFieldControls->Count() - 1; i >= 0; --i) {
    // Freeing one control may remove further entries. With 3 entries, if the free at index 2 takes
    // another one along, 1 remains: index 1 is skipped here and index 0 is still examined.
    if (i >= FFieldControls->Count()) continue;
    auto* fc = static_cast<TFieldControl*>(FFieldControls->Objects(i));
    if (fc && fc->FDataSetControl == this && fc->FRegisteredField == AComponent) fc->Free();  // leaves the list
  }
}

// ---------------------------------------------------------------------------------------------
// The parameter model.

TComponent* TDBControl::GetConnection() {
  IPtr<IConnectionRef> ref;
  if (!GetIntfEx(GetDataSet(), ref)) return nullptr;
  return ref->GetConnection();
}

TFieldType TDBControl::GetParamDataType(TCollectionItem*) { return ftUnknown; }
std::string TDBControl::GetParamName(TCollectionItem*) { return {}; }
std::int32_t TDBControl::GetParamSize(TCollectionItem*) { return -1; }
Variant TDBControl::GetParamValue(TCollectionItem*) { return Null(); }
void TDBControl::LoadParamFromStream(TCollectionItem*, TStream*) {}
void TDBControl::SetParamDataType(TCollectionItem*, TFieldType) {}
void TDBControl::SetParamSize(TCollectionItem*, std::int32_t) {}
void TDBControl::SetParamName(TCollectionItem*, const std::string&) {}
void TDBControl::SetParamValue(TCollectionItem*, const Variant&) {}
// With null here the parameter calls stay harmless: the count is 0, a search finds nothing and
// ClearParams does nothing.
TCollection* TDBControl::GetParams() { return nullptr; }

TCollectionItem* TDBControl::GetParam(std::int32_t Index) {
  TCollection* params = GetParams();
  return params ? params->Items(Index) : nullptr;
}

std::int32_t TDBControl::GetParamCount() {
  TCollection* params = GetParams();
  return params ? params->Count() : 0;
}

void TDBControl::ClearParams() {
  if (TCollection* params = GetParams()) params->Clear();
}

TCollectionItem* TDBControl::FindParam(const std::string& Name) {
  TCollection* params = GetParams();
  if (!params) return nullptr;
  // Names are compared without regard to case, and of two equal names the first is returned.
  for (int i = 0; i < params->Count(); ++i) {
    TCollectionItem* p = params->Items(i);
    if (SameText(GetParamName(p), Name)) return p;
  }
  return nullptr;
}

TCollectionItem* TDBControl::ParamByName(const std::string& Name) {
  TCollectionItem* p = FindParam(Name);
  // DatabaseError raises, so the caller does not get null. FindParam is the variant for a name
  // that may be absent.
  if (!p) DatabaseError(Format("Parameter '%s' not found", {Name}), GetDataSet());
  return p;
}

IPtr<IrDataItem> TDBControl::GetItem(std::int32_t Index) {
  TCollectionItem* p = GetParam(Index);
  return p ? WrapParam(p) : nullptr;
}

IPtr<IrDataItem> TDBControl::FindItem(const std::string& Name) {
  TCollectionItem* p = FindParam(Name);
  return p ? WrapParam(p) : nullptr;
}

IPtr<IrDataItem> TDBControl::ItemByName(const std::string& Name) { return WrapParam(ParamByName(Name)); }

void TDBControl::SetParamText(const std::string&, bool) {}

// A call makes a new wrapper, so two wrappers of one parameter are different objects over the same
// item.
IPtr<IrDataItem> TDBControl::WrapParam(TCollectionItem* Param) {
  return IPtr<IrDataItem>(New<TDataParam>(this, Param));
}

void TDataParam::SetValue(const Variant& Value) {
  // The change is marked after the value is written, and also when the new value equals the old
  // one.
  FControl->SetParamValue(FParam, Value);
  FControl->SetParamsChanged(true);
}

// ---------------------------------------------------------------------------------------------
// Location controls.

std::string TLocationControl::ListName() const {
  TObjectDesc* d = ObjectDesc();
  return d ? d->GetDisplayName() : std::string();
}

// A control may be bound to a dataset description, whose alias is taken, or directly to an alias.
// A description of another kind gives null, which BindDataSet treats as unbound.
TDBAliasDesc* TLocationControl::GetDBAliasDesc() const {
  TObjectDesc* d = ObjectDesc();
  if (auto* ds = Cast<TDataSetDesc>(d)) return ds->AliasDesc();
  return Cast<TDBAliasDesc>(d);
}

TDataSetDesc* TLocationControl::GetDataSetDesc() const { return Cast<TDataSetDesc>(ObjectDesc()); }

TConnectionDesc* TLocationControl::GetConnDesc() const {
  TDBAliasDesc* a = GetDBAliasDesc();
  return a ? a->ConnDesc() : nullptr;
}

std::string TLocationControl::GetObjectName() {
  TObjectDesc* d = ObjectDesc();
  return d ? d->GetName() : std::string();
}

bool TLocationControl::OpenList(const std::string& Name) {
  TDataSet* ds = GetDataSet();
  // Read before the new name is set, because binding may close the dataset. It is opened again if
  // it was open or ActiveList asks for it; an unknown name leaves it closed and gives false.
  const bool wasOpen = ds && ds->Active();
  SetObjectDescName(Name);
  BindDataSet(wasOpen || FActiveList);
  return GetDBAliasDesc() != nullptr;
}

void TLocationControl::RefreshBinding() {
  if (HasFlag(lcfRebinding)) return;
  // Passing false means a dataset that has to move is closed and stays closed, while one already
  // in the right place is left as it is.
  BindDataSet(false);
}

void TLocationControl::NotifyPropertyChange() {
  if (HasFlag(lcfRebinding)) return;
  TDataSet* ds = GetDataSet();
  DataSetDataEvent(ds, dePropertyChange, ds);
}

bool TLocationControl::BindDataSet(bool Open) {
  TDataSet* ds = GetDataSet();
  TDBAliasDesc* alias = GetDBAliasDesc();
  if (!alias) {
    if (ds) ds->Close();
    return false;
  }
  TDataSetDesc* dsDesc = GetDataSetDesc();
  if (!dsDesc || !dsDesc->TableDesc()) {
    // The empty name stands for no table. A dataset on "ORDERS" then differs from "" and is closed
    // and reconnected, but keeps "ORDERS", since RebindDataSet does not write an empty name. The
    // event follows after the rebinding flag is cleared, so a handler may ask for a new binding.
    RebindDataSet("", Open);
    DataSetDataEvent(ds, dePropertyChange, alias);
  } else {
    RebindDataSet(dsDesc->TableDesc()->GetName(), Open);
    DataSetDataEvent(ds, dePropertyChange, dsDesc);
  }
  return true;
}

void TLocationControl::RebindDataSet(const std::string& ObjectName, bool Open) {
  TDataSet* ds = GetDataSet();
  if (!GetDBAliasDesc())
    throw Exception((ds ? ds->Name() : std::string()) + ".AliasDesc = nil");
  // Cleared on every exit: a failed rebinding must not leave later binding requests ignored.
  IncludeFlag(lcfRebinding);
  struct TClearFlag {
    TLocationControl* Self;
    ~TClearFlag() { Self->ExcludeFlag(lcfRebinding); }
  } clear{this};

  bool must = false;
  IPtr<IDataSetControl> dsc;
  // A different object name already forces the rebinding, so the connection is examined just when
  // the name fits or is fixed. The option is tested first, which leaves dsc null for a fixed name.
  if (!FOptions.Contains(dcoFixedObjectName) && GetIntfEx(ds, dsc) && !SameText(dsc->GetObjectName(), ObjectName)) {
    must = true;
  } else if (!FOptions.Contains(dcoFixedDatabaseName)) {
    TComponent* conn = GetConnection();
    TConnectionDesc* cd = GetConnDesc();
    must = !conn || !cd || !cd->HasConnection(conn);
  }
  if (must) {
    // Closed before the name and connection are replaced, so an open dataset is not moved under
    // its own cursor.
    if (ds && ds->Active()) ds->Close();
    if (!FOptions.Contains(dcoFixedObjectName) && !ObjectName.empty() && dsc) dsc->SetObjectName(ObjectName);
    Connect();
  }
  if (Open && ds) ds->Open();
}

void TLocationControl::Assign(TPersistent* Source) {
  // Just the options are copied; the description and the state flags stay those of the target.
  if (auto* src = Cast<TLocationControl>(Source)) {
    FOptions = src->FOptions;
    return;
  }
  TDBControl::Assign(Source);
}

bool TLocationControl::HasFlag(std::int32_t Bit) {
  return Bit >= 0 && Bit < 32 && (FFlags & (1u << Bit)) != 0;
}

// Flags are the 32 bits of FFlags: bit 3 has the mask 8. A number outside 0 to 31 is ignored here
// and reads as false in HasFlag.
void TLocationControl::SetFlag(std::int32_t Bit, bool Value) {
  if (Bit < 0 || Bit >= 32) return;
  if (Value)
    FFlags |= 1u << Bit;
  else
    FFlags &= ~(1u << Bit);
}

// True means this call set the flag, so a caller can use it as an entry lock and leave when it
// gets false. ExcludeFlag likewise answers whether it cleared something.
bool TLocationControl::IncludeFlag(std::int32_t Bit) {
  bool was = HasFlag(Bit);
  SetFlag(Bit, true);
  return !was;
}

bool TLocationControl::ExcludeFlag(std::int32_t Bit) {
  bool was = HasFlag(Bit);
  SetFlag(Bit, false);
  return was;
}

// ---------------------------------------------------------------------------------------------
// Connection controls.

void TConnectionControl::AbstractError(const char* Method) const {
  throw EInvalidOperation(std::string("Abstract method ") + ClassName() + "." + Method);
}

// These three end in the exception, so a usable connection control has to supply its own. The
// message names the actual class, as in "Abstract method TConnectionControl.GetConnected".
bool TConnectionControl::GetConnected() { AbstractError("GetConnected"); }
TDataSet* TConnectionControl::GetDataSet(std::int32_t) { AbstractError("GetDataSet"); }
std::int32_t TConnectionControl::GetDataSetCount() { AbstractError("GetDataSetCount"); }

// ---------------------------------------------------------------------------------------------
// The lookup cache.

TQORLookupList::TQORLookupList(const std::string& AKeyFields)
    : FKeyCount(std::int32_t(std::count(AKeyFields.begin(), AKeyFields.end(), ';')) + 1), FKeyFields(AKeyFields) {}

TQORLookupList::~TQORLookupList() {
  // Otherwise a pending request to keep the entries would make this Clear skip them.
  KeepOnClear = false;
  Clear();
  FreeAndNil(FFieldNames);
}

// Keys are not checked for duplicates; Find scans from the end, so the newest entry wins. Entries
// are allocated singly, so the returned pointer survives growth and reordering of the vector,
// until Clear drops them.
TQORLookupEntry* TQORLookupList::Add(const Variant& Key) {
  FEntries.push_back(std::make_unique<TQORLookupEntry>());
  FEntries.back()->Key = Key;
  return FEntries.back().get();
}

// The item count must equal the number of key fields: for "A;B" that is 2, so a single value does
// not match. Single values are compared directly, arrays item by item.
bool TQORLookupList::SameKey(const Variant& A, const Variant& B) const {
  if (VarItemCount(A) != FKeyCount || VarItemCount(B) != FKeyCount) return false;
  if (!A.IsArray() && !B.IsArray()) return VarArraysEqual(A, B);
  for (std::int32_t i = 0; i < FKeyCount; ++i)
    if (!VarArraysEqual(GetVarItem(A, i), GetVarItem(B, i))) return false;
  return true;
}

TQORLookupEntry* TQORLookupList::Find(const Variant& Key) {
  if (Key.IsEmpty() || Key.IsNull()) return nullptr;
  for (std::size_t i = FEntries.size(); i-- > 0;) {
    if (!SameKey(FEntries[i]->Key, Key)) continue;
    // Taken before the rotation, after which i names another entry. With 100 entries a hit at
    // index 49 is 51 from the end and moves there; one at index 50 stays.
    TQORLookupEntry* e = FEntries[i].get();
    // Keys in use gather near the end, where the scan begins.
    if (FEntries.size() - i > 50) std::rotate(FEntries.begin() + std::ptrdiff_t(i), FEntries.begin() + std::ptrdiff_t(i) + 1, FEntries.end());
    return e;
  }
  return nullptr;
}

void TQORLookupList::TryGetValue(const Variant& Key, bool& Found, Variant& Value) {
  TQORLookupEntry* e = Find(Key);
  // Found tells a cached Null from a key that is not in the list, as Value is Null in both cases.
  Found = e != nullptr;
  Value = e ? e->Value : Null();
}

std::int32_t TQORLookupList::AddField(const std::string& Name) {
  if (!FFieldNames) FFieldNames = New<TStringList>();
  int i = FFieldNames->IndexOf(Name);
  if (i >= 0) return i;
  i = FFieldNames->Add(Name);
  // Adding "NAME" and then "CODE" gives "NAME;CODE". Entries stored before lack the new field, so
  // they are cleared; a name already listed returns its index and leaves them.
  FFieldNamesText = FFieldNamesText.empty() && i == 0 ? Name : FFieldNamesText + ";" + Name;
  Clear();
  return i;
}

// KeepOnClear works for one call: it saves the entries once and is then reset, so the next Clear
// empties the list.
void TQORLookupList::Clear() {
  if (!KeepOnClear) FEntries.clear();
  KeepOnClear = false;
}

TStrings* TQORLookupList::FieldNames() const { return FFieldNames; }

// ---------------------------------------------------------------------------------------------

void InitQorDBClassesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The texts are matched to the enumerators by position, so their order has to follow the
  // declaration.
  RegisterEnumType<TQORDBControlOption>("TQORDBControlOption",
                                        {"dcoFixedObjectName", "dcoFixedDatabaseName", "dcoFixedSessionName"});
  RegisterSetType<TQORDBControlOptions>("TQORDBControlOptions");

  DefineClass<TParametrizedObjectDesc>()
      .Prop("ParamValues", &TParametrizedObjectDesc::ParamValues)
      .Prop("ParamValuesStr", &TParametrizedObjectDesc::ParamValuesStr);
  DefineClass<TFieldDesc>().Prop("Name", &TFieldDesc::GetName, &TFieldDesc::SetName);
  DefineClass<TDBAliasDesc>().Prop("ConnDesc", &TDBAliasDesc::ConnDesc);
  DefineClass<TDBObjectDesc>();
  DefineClass<TDataSetDesc>()
      .Prop("Name", &TDataSetDesc::GetName, &TDataSetDesc::SetName)
      .Prop("AliasDesc", &TDataSetDesc::AliasDesc)
      .Prop("Props", &TDataSetDesc::Props)
      .Prop("TableDesc", &TDataSetDesc::TableDesc);
  DefineClass<TDataSetDescList>();
  DefineClass<TConnectionDesc>().Prop("ObjectControls", &TConnectionDesc::ObjectControls);

  DefineClass<TFieldControl>()
      .Prop("FieldName", &TFieldControl::FieldName)
      .Implements<IrFieldControl>()
      .Implements<IFieldControl>();
  DefineClass<TDataSetControl>().Prop("Active", &TDataSetControl::Active);
  DefineClass<TDBControl>().Implements<IrDataItems>().Implements<IrDataParams>();
  DefineClass<TDataParam>().Implements<IrDataItem>();
  // ListName has a setter that drops its value, so writing the property does not change the
  // binding.
  DefineClass<TLocationControl>()
      .Prop("ActiveList", &TLocationControl::ActiveList, &TLocationControl::SetActiveList)
      .Default(0)
      .Prop("ListName", &TLocationControl::ListName, [](TLocationControl*, const std::string&) {})
      .Prop("Options", &TLocationControl::Options, &TLocationControl::SetOptions)
      .Default(0)
      .Implements<ICanceledDataSet>()
      .Implements<ITableDesc>();
  DefineClass<TConnectionControl>()
      .Prop("Connected", &TConnectionControl::GetConnected)
      .Prop("DataSetCount", &TConnectionControl::GetDataSetCount);
  DefineClass<TConnectionControls>();
  DefineClass<TQORLookupList>();
  DefineClass<TQORCacheList>();
}

}  // namespace qor
