// Fields: values of the current record in every type, their texts, and the field definitions.
#include <algorithm>
#include <cmath>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/editmask.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// Integer fields of every width read and show values alike; only the stored width differs.
void SetIntegerFromVariant(TField* f, const Variant& v) {
  // Null and Empty clear the field, and text goes through the field's own parser. Floats and dates
  // take the SetAsFloat path because it rounds: 2.5 is stored as 3. The remaining types are
  // converted by AsInt64.
  if (v.IsNull() || v.IsEmpty())
    f->Clear();
  else if (v.IsString())
    f->SetAsString(v.StringRef());
  else if (VarIsFloat(v) || v.VType() == varDate)
    f->SetAsFloat(v.AsDouble());
  else
    f->SetAsLargeInt(v.AsInt64());
}

// Blank text means no value, so "  " clears the field and " 42 " stores 42. The width and range
// checks are left to SetAsLargeInt of the concrete field class.
void SetIntegerFromString(TField* f, const std::string& v) {
  const std::string t = Trim(v);
  if (t.empty()) {
    f->Clear();
    return;
  }
  std::int64_t x = 0;
  // The message quotes the text as it was passed in, before trimming, so the user recognises what
  // was typed.
  if (!TryStrToInt64(t, x)) throw EConvertError(Format("'%s' is not a valid integer value", {v}));
  f->SetAsLargeInt(x);
}

// Shared by the 32-bit and 64-bit fields. An empty edit format falls back to the display format,
// so a field with just a display format shows the same text while it is edited.
std::string IntegerText(const TNumericField* f, std::int64_t v, bool DisplayText) {
  const std::string& fmt = DisplayText || f->EditFormat().empty() ? f->DisplayFormat() : f->EditFormat();
  return fmt.empty() ? IntToStr(v) : FormatFloat(fmt, double(v));
}

// "(MEMO)" for a value, "(Memo)" for none: what grids show for values that have no text.
std::string ClassDesc(const TField* f, bool hasValue) {
  // Derives the word from the class name, so a new field class gets a fitting text by its name
  // alone: TVarBytesField gives "(VARBYTES)" or "(VarBytes)".
  std::string name = f->ClassName();  // TMemoField
  if (name.size() > 1 && name[0] == 'T') name.erase(0, 1);
  // The size test keeps a name that is nothing but "Field" from being erased to an empty word.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "Field") == 0) name.erase(name.size() - 5);
  return "(" + (hasValue ? UpperCase(name) : name) + ")";
}

}  // namespace

// The kind fixes which C++ type the untyped buffers of GetData, SetData and CopyNative point to:
// std::string for Str, int32 for I32, and so on. A type moved to another kind here changes how its
// buffers are read and written, so the field classes must follow.
TNativeKind NativeKindOf(TFieldType t) noexcept {
  switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo: case ftFmtMemo:
    case ftWideMemo: case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary:
    case ftParadoxOle: case ftDBaseOle: case ftOraBlob: case ftOraClob: case ftGuid:
      return TNativeKind::Str;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      return TNativeKind::I32;
    case ftLargeint:
      return TNativeKind::I64;
    case ftBoolean:
      return TNativeKind::Bool;
    // ftCurrency is held as a double in spite of its name. The scaled integer form belongs to
    // ftBCD alone.
    case ftFloat: case ftCurrency: case ftFMTBcd: case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      return TNativeKind::Dbl;
    case ftBCD:
      return TNativeKind::Cur;
    case ftVariant:
      return TNativeKind::Var;
    default:
      return TNativeKind::None;
  }
}

// Several types can share one class, which is why CreateField sets the data type again after
// construction. A null result stands for a type without a field class, and CreateField turns it
// into an error.
TClass DefaultFieldClass(TFieldType t) {
  switch (t) {
    case ftString: case ftFixedChar: case ftGuid: return TStringField::StaticClass();
    case ftWideString: case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: case ftTimeStamp: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftBlob: case ftTypedBinary: case ftParadoxOle: case ftDBaseOle: case ftOraBlob:
      return TBlobField::StaticClass();
    case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
void TFieldDef::Assign(TPersistent* Source) {
  // Copies the definition's properties but not its place in a collection. A source of another
  // class is left to the base class.
  if (auto* d = Cast<TFieldDef>(Source)) {
    FName = d->FName;
    FDataType = d->FDataType;
    FSize = d->FSize;
    FPrecision = d->FPrecision;
    FRequired = d->FRequired;
    FReadOnly = d->FReadOnly;
    return;
  }
  TCollectionItem::Assign(Source);
}

// Builds a field from this definition. When the definitions belong to a dataset, that dataset
// chooses the class; otherwise the default mapping does. The new field is returned fully set up
// and already attached to the dataset, if there is one.
TField* TFieldDef::CreateField(TComponent* Owner) {
  auto* defs = Cast<TFieldDefs>(Collection());
  TDataSet* ds = defs ? defs->DataSet() : nullptr;
  TClass cls = ds ? ds->GetFieldClass(FDataType) : DefaultFieldClass(FDataType);
  if (!cls) DatabaseError(Format("Field '%s' is of an unsupported type (%s)", {FName, FieldTypeName(FDataType)}), ds);
  if (cls->CreateKind() != TCreateKind::Component)
    DatabaseError("Field class " + cls->ClassName() + " cannot be constructed", ds);
  TObject* obj = cls->Construct(Owner);
  TField* f = Cast<TField>(obj);
  // The dataset may name a component class that is not a field. The object exists by now, so it
  // has to be freed before the error is raised.
  if (!f) {
    obj->Free();
    DatabaseError("Field class " + cls->ClassName() + " is not a field", ds);
  }
  try {
    f->SetFieldName(FName);
    // Overwrites the type set by the constructor, since one class serves several types:
    // TStringField starts as ftString but is also used for ftGuid.
    f->SetDataType(FDataType);
    // For text and binary fields a size of 0 is passed on too, because it means "no length limit"
    // and must replace the constructor's default of 20 or 16. Other classes keep their own default
    // when the definition gives no size.
    if (FSize > 0 || Is<TStringField>(f) || Is<TBinaryField>(f)) f->SetSize(FSize);
    if (FDataType == ftFixedChar || FDataType == ftFixedWideChar) f->SetFixedChar(true);
    f->SetRequired(FRequired);
    if (FReadOnly) f->SetReadOnly(true);
    // Precision applies to the two class families that have one. Zero means the definition says
    // nothing, so the class default stays.
    if (FPrecision > 0) {
      if (auto* ff = Cast<TFloatField>(f)) ff->SetPrecision(FPrecision);
      if (auto* bf = Cast<TBCDField>(f)) bf->SetPrecision(FPrecision);
    }
    // Attaching comes last: the dataset then sees a finished field, and the duplicate check in
    // SetDataSet has a name to compare.
    if (ds) f->SetDataSet(ds);
  } catch (...) {
    // Nobody else has a pointer to the new field yet, so it is freed here. If it had already
    // joined the dataset, BeforeDestruction takes it out again.
    f->Free();
    throw;
  }
  return f;
}

// Both checks come before AddFieldDef, so a refused call leaves no half-filled definition in the
// collection.
TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  if (Name.empty()) DatabaseError("A field definition needs a name", DataSet());
  if (IndexOf(Name) >= 0) DatabaseError(Format("Duplicate field name '%s'", {Name}), DataSet());
  TFieldDef* d = AddFieldDef();
  d->SetName(Name);
  d->SetDataType(DataType);
  d->SetSize(Size);
  d->SetRequired(Required);
  return d;
}

// Names are compared without regard to case, so "ID" finds "Id". The search is linear and returns
// -1 when nothing matches; Find raises an error instead.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  if (i < 0) DatabaseError(Format("Field '%s' not found", {std::string(name)}), DataSet());
  return Items(i);
}

// Null when the definitions are owned by something other than a dataset. CreateField handles that
// case by using the default field classes.
TDataSet* TFieldDefs::DataSet() const { return Cast<TDataSet>(GetOwner()); }

// ---------------------------------------------------------------------------------------------
TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FList[std::size_t(index)];
}

// Returns null for an unknown name, for callers that can go on without the field. FieldByName is
// the variant that raises.
TField* TFields::FindField(std::string_view name) const {
  for (TField* f : FList)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError(Format("Field '%s' not found", {std::string(name)}), FDataSet);
  return f;
}

// Meant for positive numbers. Fields not yet bound share 0 and non-data fields share -1, so such a
// number would just return the first of them.
TField* TFields::FieldByNumber(int fieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* f) const {
  auto it = std::find(FList.begin(), FList.end(), f);
  return it == FList.end() ? -1 : int(it - FList.begin());
}

void TFields::Add(TField* f) { FList.push_back(f); }

// A field that is not in the list is silently ignored.
void TFields::Remove(TField* f) { FList.erase(std::remove(FList.begin(), FList.end(), f), FList.end()); }

// The target is the field's index in the finished list, not in the old one: moving A from 0 to 2
// in A B C D gives B C D after the erase and B C A D after the insert. Indexes are not checked
// here; SetIndex clamps them first.
void TFields::Move(int from, int to) {
  if (from == to) return;
  TField* f = FList[std::size_t(from)];
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, f);
}

// ---------------------------------------------------------------------------------------------
TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() = default;

// Detaching happens here rather than in the destructor, while the object is still complete and the
// dataset can be told about the change.
void TField::BeforeDestruction() {
  if (FDataSet) {
    TDataSet* ds = FDataSet;
    // The link is cut before the dataset is notified, so code reacting to the change no longer
    // finds a dataset through this dying field.
    FDataSet = nullptr;
    ds->FFields->Remove(this);
    // Destruction has to go on even if a listener fails, so an exception from the notification is
    // dropped.
    try {
      ds->FieldListChanged();
    } catch (...) {
    }
  }
  // Withdraws the request made in SetLookupDataSet; otherwise the lookup dataset would later
  // notify an object that no longer exists.
  if (FLookupDataSet) {
    FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = nullptr;
  }
  TComponent::BeforeDestruction();
}

// Asks the dataset just when it is open. A field without a dataset, or in a closed one, passes.
void TField::CheckInactive() const {
  if (FDataSet && FDataSet->Active()) FDataSet->CheckInactive();
}

// Runs after the constructors of the derived classes, so the remembered defaults are those of the
// concrete class, such as size 20 for a string field or right alignment for a number. TField's own
// constructor would be too early for that.
void TField::AfterConstruction() {
  FDefaultAlignment = FAlignment;
  FDefaultSize = FSize;
  TComponent::AfterConstruction();
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

// A parent that is not a dataset is ignored.
void TField::SetParentComponent(TComponent* Value) {
  if (auto* ds = Cast<TDataSet>(Value)) SetDataSet(ds);
}

// Moves the field from one dataset to another, where null means none. The checks run before
// anything changes, so a refusal leaves the field where it was.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Data and internally calculated fields need both the old and the new dataset closed. The other
  // kinds may join or leave an open one.
  if (FFieldKind == fkData || FFieldKind == fkInternalCalc) {
    if (FDataSet) FDataSet->CheckInactive();
    if (Value) Value->CheckInactive();
  }
  if (Value && !FFieldName.empty() && Value->FindField(FFieldName))
    DatabaseError(Format("Duplicate field name '%s'", {FFieldName}), Value);
  if (FDataSet) {
    TDataSet* old = FDataSet;
    FDataSet = nullptr;
    old->FFields->Remove(this);
    old->FieldListChanged();
  }
  if (Value) {
    FDataSet = Value;
    Value->FFields->Add(this);
    // 0 marks a data field not yet bound to a column, -1 a field that has no column. CanModify and
    // PeekText rely on bound fields having a number above 0.
    FFieldNo = FFieldKind == fkData ? 0 : -1;
    Value->FieldListChanged();
  }
}

void TField::SetFieldName(const std::string& Value) {
  // A change of case alone skips the checks. It is the same name to FindField, which would find
  // this very field and report a duplicate.
  if (FDataSet && !SameText(Value, FFieldName)) {
    if (FFieldKind == fkData) FDataSet->CheckInactive();
    if (FDataSet->FindField(Value)) DatabaseError(Format("Duplicate field name '%s'", {Value}), FDataSet);
  }
  FFieldName = Value;
  PropertyChanged(true);
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FFieldKind == Value) return;
  // Turning a field into a data field, or out of one, needs a closed dataset. Changes among the
  // other kinds are allowed while it is open.
  if (FDataSet && FDataSet->Active() && (FFieldKind == fkData || Value == fkData)) FDataSet->CheckInactive();
  FFieldKind = Value;
  FFieldNo = Value == fkData ? 0 : -1;
  if (FDataSet) FDataSet->FieldListChanged();
}

void TField::SetSize(int Value) {
  if (Value < 0) DatabaseError(Format("Invalid size of field '%s'", {DisplayName()}), FDataSet);
  // The size is tied to the column for data fields alone, so the other kinds may be resized while
  // the dataset is open.
  if (FFieldKind == fkData) CheckInactive();
  FSize = Value;
}

// Setters call this after storing their value. The flag chooses between an event for a changed
// layout and one for changed contents. Without an open dataset no event is sent, which also lets
// constructors use the setters.
void TField::PropertyChanged(bool layoutAffected) {
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  PropertyChanged(true);
}

void TField::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int v) {
  FDisplayWidth = v;
  PropertyChanged(true);
}

void TField::SetDisplayLabel(const std::string& v) {
  // A label equal to the field name is stored as empty, meaning that the field has no label of its
  // own.
  FDisplayLabel = v == FFieldName ? std::string() : v;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment v) {
  FAlignment = v;
  PropertyChanged(false);
}

int TField::Index() const { return FDataSet ? FDataSet->FFields->IndexOf(this) : -1; }

// Out-of-range positions are clamped instead of refused: with 5 fields, 9 becomes 4 and -3 becomes
// 0. Without a dataset there is no order, so the call does nothing.
void TField::SetIndex(int Value) {
  if (!FDataSet) return;
  const int count = FDataSet->FieldCount();
  if (Value < 0) Value = 0;
  if (Value >= count) Value = count - 1;
  const int cur = Index();
  if (cur == Value) return;
  FDataSet->FFields->Move(cur, Value);
  FDataSet->FieldListChanged();
  PropertyChanged(true);
}

bool TField::CanModify() const {
  if (FReadOnly || !FDataSet) return false;
  switch (FFieldKind) {
    case fkData:
      // In an open dataset the field must also be bound to a column. In a closed one no number has
      // been assigned yet, so that condition is waived.
      return FDataSet->CanModify() && (FFieldNo > 0 || !FDataSet->Active());
    // Writing a lookup field really writes its key fields, see SetLookupValue. It is therefore
    // modifiable just when it names key fields and each one exists and can be modified itself.
    case fkLookup: {
      if (FKeyFields.empty()) return false;
      for (const std::string& n : SplitFieldNames(FKeyFields)) {
        TField* key = FDataSet->FindField(n);
        if (!key || !key->CanModify()) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Every printable character, a number's and a date's too: what is typed is judged whole when it is
// written (SetAsString), so that "12abc" is refused with a message rather than losing its letters
// one by one unseen.
bool TField::IsValidChar(char32_t c) const { return c >= 0x20 || c == '\t'; }

bool TField::IsIndexField() const { return FDataSet && FDataSet->IsIndexField(this); }

void TField::RefreshLookupList() {
  // Resynchronises in the browse state alone, so a record being edited or inserted is left as it
  // is.
  if (Lookup() && FDataSet && FDataSet->Active() && FDataSet->State() == dsBrowse) FDataSet->Resync({});
}

void TField::FocusControl() {
  // The field passes its own address as the event's number, and a listener has to cast it back to
  // know which field is meant.
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

void TField::SetKeyFields(const std::string& v) {
  FKeyFields = v;
  if (FDataSet && FDataSet->Active() && FFieldKind == fkLookup) FDataSet->FieldListChanged();
}

void TField::SetLookupDataSet(TDataSet* v) {
  if (v == FLookupDataSet) return;
  if (v && v == FDataSet) DatabaseError("A field cannot look up its own dataset", FDataSet);
  // The free notification moves along with the pointer: it is withdrawn from the old dataset and
  // requested from the new one. Notification depends on this to learn that the lookup dataset is
  // going away.
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = v;
  if (v) v->FreeNotification(this);
  if (FDataSet && FDataSet->Active() && FFieldKind == fkLookup) FDataSet->FieldListChanged();
}

void TField::SetLookupKeyFields(const std::string& v) {
  FLookupKeyFields = v;
  if (FDataSet && FDataSet->Active() && FFieldKind == fkLookup) FDataSet->FieldListChanged();
}

void TField::SetLookupResultField(const std::string& v) {
  FLookupResultField = v;
  if (FDataSet && FDataSet->Active() && FFieldKind == fkLookup) FDataSet->FieldListChanged();
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The lookup dataset is not owned by the field and may be destroyed first. Forgetting it here
  // keeps a dangling pointer from being used later.
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

std::string TField::GetNamePath() const {
  if (!Name().empty()) return Name();
  return FFieldName;
}

// Copies a value, not the field's settings. Null clears, another field passes its value as a
// Variant, so the two types may differ, and a string list passes its whole text.
void TField::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* f = Cast<TField>(Source)) {
    if (f->IsNull())
      Clear();
    else
      SetAsVariant(f->GetAsVariant());
    return;
  }
  if (auto* s = Cast<TStrings>(Source)) {
    SetAsString(s->Text());
    return;
  }
  TComponent::Assign(Source);
}

// ---- data ---------------------------------------------------------------------------------------

namespace {
// Both pointers must refer to objects of the type that belongs to the kind. I64 and Cur share a
// case because a currency value is a scaled 64-bit integer.
void CopyNative(TNativeKind kind, void* dst, const void* src) {
  switch (kind) {
    case TNativeKind::Str: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); break;
    case TNativeKind::I32: *static_cast<std::int32_t*>(dst) = *static_cast<const std::int32_t*>(src); break;
    case TNativeKind::I64:
    case TNativeKind::Cur: *static_cast<std::int64_t*>(dst) = *static_cast<const std::int64_t*>(src); break;
    case TNativeKind::Bool: *static_cast<bool*>(dst) = *static_cast<const bool*>(src); break;
    case TNativeKind::Dbl: *static_cast<double*>(dst) = *static_cast<const double*>(src); break;
    case TNativeKind::Var: *static_cast<Variant*>(dst) = *static_cast<const Variant*>(src); break;
    case TNativeKind::None: break;
  }
}
}  // namespace

// The result tells whether there is a value; false means null. Buffer must point to the type of
// Native(), or be null to ask merely whether a value exists, as IsNull does.
bool TField::GetData(void* Buffer) const {
  if (!FDataSet) DatabaseError(Format("Field '%s' has no dataset", {DisplayName()}));
  // While an OnValidate handler runs, reading the field gives the value about to be written, not
  // the one in the record. A null FValidating means that the new value is null.
  if (FInValidate) {
    if (!FValidating) return false;
    if (Buffer) CopyNative(Native(), Buffer, FValidating);
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

// Gives a text value as a view, sparing the copy into a string. False means that this way is not
// open and the caller should use GetData. The view is good just as long as the storage behind it
// stays unchanged.
bool TField::PeekText(std::string_view& Text, bool& IsNull) const {
  // Validation is excluded because the pending value is not in the record yet, and the other
  // conditions limit this to bound text columns.
  if (!FDataSet || FInValidate || FFieldKind != fkData || FFieldNo <= 0 || Native() != TNativeKind::Str) return false;
  TRecBuffer* b = FDataSet->GetActiveRecBuf();
  if (!b) return false;
  return FDataSet->GetRecordText(b, const_cast<TField*>(this), Text, IsNull);
}

void TField::SetData(const void* Buffer) {
  if (!FDataSet) DatabaseError(Format("Field '%s' has no dataset", {DisplayName()}));
  // Outside the calculation states, a write to a lookup field comes from a user or program and is
  // translated into key values. In the calculation states it is the computed display value and is
  // stored directly.
  if (FFieldKind == fkLookup && FDataSet->State() != dsCalcFields && FDataSet->State() != dsInternalCalc) {
    SetLookupValue(NativeToVariant(FDataType, Buffer));
    return;
  }
  FDataSet->SetFieldData(this, Buffer);
}

bool TField::IsNull() const { return !GetData(nullptr); }

// Exposes the pending value to the handler through GetData. A handler rejects the value by
// raising, and the exception passes on to the caller.
void TField::Validate(const void* Buffer) {
  if (!OnValidate.Assigned()) return;
  FInValidate = true;
  FValidating = Buffer;
  try {
    OnValidate(this);
  } catch (...) {
    // The flags must be reset on this path too. Otherwise later reads would keep going to a buffer
    // that may be gone.
    FInValidate = false;
    FValidating = nullptr;
    throw;
  }
  FInValidate = false;
  FValidating = nullptr;
}

void TField::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

// A lookup field written by its display value writes the key fields it stands for.
void TField::SetLookupValue(const Variant& v) {
  if (!FLookupDataSet || FKeyFields.empty())
    DatabaseError(Format("Field '%s' cannot be modified", {DisplayName()}), FDataSet);
  // No value, or an empty text (a cleared cell, a pasted blank): the record refers to nothing.
  if (v.IsNull() || v.IsEmpty() || (v.IsString() && VarToStr(v).empty())) {
    // With several key fields, each is cleared, so no partial reference is left behind.
    for (const std::string& n : SplitFieldNames(FKeyFields)) FDataSet->FieldByName(n)->Clear();
    return;
  }
  // This is the lookup run backwards: the result field is searched for the display value and the
  // key fields are returned. With result field "Name" and key "Id", writing "Paris" finds the row
  // named Paris and yields its Id.
  const Variant keys = FLookupDataSet->Lookup(FLookupResultField, v, FLookupKeyFields);
  if (keys.IsNull()) DatabaseError(Format("Value '%s' not found in the lookup dataset", {VarToStr(v)}), FDataSet);
  // The found keys are assigned by position, so FKeyFields and FLookupKeyFields must list matching
  // fields in the same order.
  FDataSet->SetFieldValues(FKeyFields, keys);
}

// Text and Variant need a constructed object as their buffer.
Variant TField::GetVariantNative() const {
  switch (Native()) {
    case TNativeKind::Str: {
      std::string s;
      return GetData(&s) ? Variant(std::move(s)) : Null();
    }
    case TNativeKind::Var: {
      Variant v;
      return GetData(&v) ? v : Null();
    }
    default: {
      // The remaining kinds are plain numbers or a Boolean of at most 8 bytes, so raw aligned
      // storage is enough, and NativeToVariant interprets it by the data type.
      alignas(8) unsigned char tmp[16];
      return GetData(tmp) ? NativeToVariant(FDataType, tmp) : Null();
    }
  }
}

// Converts the value to the native type first, because SetData takes an untyped pointer and cannot
// check what it points to.
void TField::SetVariantNative(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) {
    Clear();
    return;
  }
  switch (Native()) {
    case TNativeKind::Str: {
      const std::string s = VarToStr(v);
      SetData(&s);
      break;
    }
    case TNativeKind::I32: {
      const std::int32_t x = v.AsInteger();
      SetData(&x);
      break;
    }
    case TNativeKind::I64:
    case TNativeKind::Cur: {
      // Cur expects the scaled form: 12.5 is handed over as 125000.
      const std::int64_t x = Native() == TNativeKind::Cur ? v.AsCurrency() : v.AsInt64();
      SetData(&x);
      break;
    }
    case TNativeKind::Bool: {
      const bool x = v.AsBoolean();
      SetData(&x);
      break;
    }
    case TNativeKind::Dbl: {
      const double x = v.VType() == varDate ? v.AsDateTime() : v.AsDouble();
      SetData(&x);
      break;
    }
    case TNativeKind::Var:
      SetData(&v);
      break;
    case TNativeKind::None:
      AccessError("Variant");
  }
}

void TField::AccessError(const char* typeName) const {
  DatabaseError(Format("Cannot access field '%s' as type %s", {DisplayName(), typeName}), FDataSet);
}

void TField::RangeError(double value, double min, double max) const {
  throw ERangeError(Format("%g is not a valid value for field '%s'. The allowed range is %g to %g",
                           {value, DisplayName(), min, max}));
}

// The base accessors all lead to GetAsVariant and SetAsVariant, so a class gets every conversion
// by overriding those two. If its SetAsVariant hands text to SetAsString, it must override
// SetAsString as well, or the two would call each other without end.
Variant TField::GetAsVariant() const { return GetVariantNative(); }
void TField::SetAsVariant(const Variant& v) { SetVariantNative(v); }
std::string TField::GetAsString() const { return VarToStr(GetAsVariant()); }
void TField::SetAsString(const std::string& v) { SetAsVariant(Variant(v)); }
std::int32_t TField::GetAsInteger() const { return GetAsVariant().AsInteger(); }
void TField::SetAsInteger(std::int32_t v) { SetAsVariant(Variant(v)); }
std::int64_t TField::GetAsLargeInt() const { return GetAsVariant().AsInt64(); }
void TField::SetAsLargeInt(std::int64_t v) { SetAsVariant(Variant(v)); }
double TField::GetAsFloat() const { return GetAsVariant().AsDouble(); }
void TField::SetAsFloat(double v) { SetAsVariant(Variant(v)); }
std::int64_t TField::GetAsCurrency() const { return GetAsVariant().AsCurrency(); }
void TField::SetAsCurrency(std::int64_t scaled) { SetAsVariant(Variant::Currency(scaled)); }
bool TField::GetAsBoolean() const { return GetAsVariant().AsBoolean(); }
void TField::SetAsBoolean(bool v) { SetAsVariant(Variant(v)); }
double TField::GetAsDateTime() const { return GetAsVariant().AsDateTime(); }
void TField::SetAsDateTime(double v) { SetAsVariant(Variant::FromDateTime(v)); }

void TField::GetText(std::string& Text, bool) const { Text = GetAsString(); }
void TField::SetTextValue(const std::string& Text) { SetAsString(Text); }

// The text for editing. An OnGetText handler replaces GetText completely, and one that sets
// nothing leaves the text empty.
std::string TField::Text() const {
  std::string s;
  if (OnGetText.Assigned())
    OnGetText(const_cast<TField*>(this), s, false);
  else
    GetText(s, false);
  return s;
}

// The text for showing; it differs from Text() in the flag, which selects masks, display formats
// and descriptions such as "(Memo)".
std::string TField::DisplayText() const {
  std::string s;
  if (OnGetText.Assigned())
    OnGetText(const_cast<TField*>(this), s, true);
  else
    GetText(s, true);
  return s;
}

void TField::SetText(const std::string& v) {
  if (OnSetText.Assigned())
    OnSetText(this, v);
  else
    SetTextValue(v);
}

// Reads another version of the record's value by switching the dataset's state for the length of
// one read. The old state must come back even if the read fails, or the dataset would stay in the
// temporary one. A closed dataset gives null.
Variant TField::StateValue(TDataSetState state) const {
  if (!FDataSet || !FDataSet->Active()) return Null();
  const TDataSetState old = FDataSet->SetTempState(state);
  Variant v;
  try {
    v = GetAsVariant();
  } catch (...) {
    FDataSet->RestoreState(old);
    throw;
  }
  FDataSet->RestoreState(old);
  return v;
}

Variant TField::OldValue() const { return StateValue(dsOldValue); }
Variant TField::NewValue() const { return StateValue(dsNewValue); }
Variant TField::CurValue() const { return StateValue(dsCurValue); }

// ---- texts ------------------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  // The default length, in characters. CreateField replaces it with the size from the definition.
  TField::SetSize(20);
}

void TStringField::GetText(std::string& Text, bool DisplayText) const {
  Text = GetAsString();
  // The mask is applied for display alone; the edit text is the stored value.
  if (DisplayText && !EditMask().empty()) Text = FormatMaskText(EditMask(), Text);
}

// Null and an empty string both come out as "". Use IsNull or GetAsVariant to tell them apart.
std::string TStringField::GetAsString() const {
  std::string s;
  GetData(&s);
  return s;
}

void TStringField::SetAsString(const std::string& v) {
  // Size counts characters while v.size() counts UTF-8 bytes. The byte test comes first because it
  // is cheap and settles short texts. With size 5, "мир" has 6 bytes but 3 characters and is kept;
  // "привет" has 6 characters and is cut to 5.
  if (Size() > 0 && v.size() > std::size_t(Size()) && Length(v) > std::size_t(Size())) {
    const std::string cut = Copy(v, 1, Size());
    SetData(&cut);
    return;
  }
  // Empty text is written as a value here, whereas the number and date fields turn it into a
  // clear.
  SetData(&v);
}

Variant TStringField::GetAsVariant() const {
  std::string s;
  return GetData(&s) ? Variant(std::move(s)) : Null();
}

void TStringField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else
    SetAsString(VarToStr(v));
}

std::int32_t TStringField::GetAsInteger() const {
  std::string s;
  // Null reads as 0, while text that is not a number raises an error from the conversion.
  return GetData(&s) ? StrToInt(Trim(s)) : 0;
}

std::int64_t TStringField::GetAsLargeInt() const {
  std::string s;
  return GetData(&s) ? StrToInt64(Trim(s)) : 0;
}

double TStringField::GetAsFloat() const {
  std::string s;
  return GetData(&s) ? StrToFloat(Trim(s)) : 0.0;
}

// Judged by the first character alone, ignoring case: "Yes", "true", "1" and "да" are true, and
// other text is false. The test for empty text must come first, since there would be no character
// to look at.
bool TStringField::GetAsBoolean() const {
  std::string s;
  if (!GetData(&s) || s.empty()) return false;
  const char32_t c = FoldCase(Utf8ToUtf32(Copy(s, 1, 1))[0]);
  return c == U't' || c == U'y' || c == U'1' || c == U'д';
}

double TStringField::GetAsDateTime() const {
  std::string s;
  return GetData(&s) ? StrToDateTime(Trim(s)) : 0.0;
}

// Goes through SetAsString so that the length limit applies to converted values too.
void TStringField::SetAsFloat(double v) { SetAsString(FloatToStr(v)); }
void TStringField::SetAsDateTime(double v) { SetAsString(DateTimeToStr(v)); }

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

// ---- numbers ----------------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { SetAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const std::string& v) {
  FDisplayFormat = v;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::string& v) {
  FEditFormat = v;
  PropertyChanged(false);
}

// FMinRange and FMaxRange are the limits of the stored width, which the small and word fields
// narrow in their constructors. They are separate from FMinValue and FMaxValue, the limits set for
// the particular field.
TIntegerField::TIntegerField(TComponent* AOwner)
    : TNumericField(AOwner), FMinRange(INT32_MIN), FMaxRange(INT32_MAX) {
  SetDataType(ftInteger);
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int32_t v = 0;
  return GetData(&v) ? v : 0;
}

Variant TIntegerField::GetAsVariant() const {
  std::int32_t v = 0;
  return GetData(&v) ? Variant(v) : Null();
}

void TIntegerField::SetAsInteger(std::int32_t v) { SetAsLargeInt(v); }

// The integer, float, text and Variant setters of this class end up here, so the range is checked
// in one place.
void TIntegerField::SetAsLargeInt(std::int64_t v) {
  std::int64_t lo = FMinRange, hi = FMaxRange;
  // Both limits at zero mean that none are set. Otherwise they narrow the range of the width but
  // cannot widen it: a word field with limits -5 and 100 accepts 0 to 100.
  if (FMinValue != 0 || FMaxValue != 0) {
    lo = std::max<std::int64_t>(lo, FMinValue);
    hi = std::min<std::int64_t>(hi, FMaxValue);
  }
  if (v < lo || v > hi) RangeError(double(v), double(lo), double(hi));
  const std::int32_t x = std::int32_t(v);
  SetData(&x);
}

void TIntegerField::SetAsFloat(double v) {
  // 9.2e18 lies just below the largest 64-bit integer, about 9.223e18. Beyond it llround has no
  // defined result, so such values, NaN and infinities are refused before rounding.
  if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18) RangeError(v, FMinRange, FMaxRange);
  // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The exact range is checked
  // afterwards on the integer.
  SetAsLargeInt(std::llround(v));
}

void TIntegerField::SetAsVariant(const Variant& v) { SetIntegerFromVariant(this, v); }

std::string TIntegerField::GetAsString() const {
  std::int32_t v = 0;
  return GetData(&v) ? IntToStr(v) : std::string();
}

void TIntegerField::SetAsString(const std::string& v) { SetIntegerFromString(this, v); }

// Applies the number formats, which GetAsString leaves out. A null value gives empty text, not
// "0".
void TIntegerField::GetText(std::string& Text, bool DisplayText) const {
  std::int32_t v = 0;
  Text = GetData(&v) ? IntegerText(this, v, DisplayText) : std::string();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  FMinRange = -32768;
  FMaxRange = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  FMinRange = 0;
  FMaxRange = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

std::int64_t TLargeintField::GetAsLargeInt() const {
  std::int64_t v = 0;
  return GetData(&v) ? v : 0;
}

std::int32_t TLargeintField::GetAsInteger() const {
  const std::int64_t v = GetAsLargeInt();
  // Raises instead of dropping the upper bits: 3000000000 is a fine value for this field but not
  // for an int32.
  if (v < INT32_MIN || v > INT32_MAX) throw ERangeError(Format("%d does not fit an integer (field '%s')", {v, DisplayName()}));
  return std::int32_t(v);
}

std::int64_t TLargeintField::GetAsCurrency() const {
  const std::int64_t v = GetAsLargeInt();
  // The test divides the limit instead of multiplying the value, since the product itself could
  // overflow.
  if (v > INT64_MAX / CurrencyScale || v < INT64_MIN / CurrencyScale)
    throw ERangeError(Format("%d does not fit a currency (field '%s')", {v, DisplayName()}));
  return v * CurrencyScale;
}

void TLargeintField::SetAsLargeInt(std::int64_t v) { SetData(&v); }

void TLargeintField::SetAsFloat(double v) {
  if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18) RangeError(v, -9.2e18, 9.2e18);
  SetAsLargeInt(std::llround(v));
}

Variant TLargeintField::GetAsVariant() const {
  std::int64_t v = 0;
  return GetData(&v) ? Variant(v) : Null();
}

void TLargeintField::SetAsVariant(const Variant& v) { SetIntegerFromVariant(this, v); }

std::string TLargeintField::GetAsString() const {
  std::int64_t v = 0;
  return GetData(&v) ? IntToStr(v) : std::string();
}

void TLargeintField::SetAsString(const std::string& v) { SetIntegerFromString(this, v); }

void TLargeintField::GetText(std::string& Text, bool DisplayText) const {
  std::int64_t v = 0;
  Text = GetData(&v) ? IntegerText(this, v, DisplayText) : std::string();
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool v) {
  FCurrency = v;
  PropertyChanged(false);
}

// Out-of-range values are clamped rather than refused. 15 is the number of decimal digits a double
// holds reliably.
void TFloatField::SetPrecision(int v) {
  if (v < 2) v = 2;
  if (v > 15) v = 15;
  FPrecision = v;
  PropertyChanged(false);
}

double TFloatField::GetAsFloat() const {
  double v = 0;
  return GetData(&v) ? v : 0.0;
}

std::int32_t TFloatField::GetAsInteger() const {
  const double v = GetAsFloat();
  if (!(v >= double(INT32_MIN) - 0.5 && v <= double(INT32_MAX) + 0.5))
    throw ERangeError(Format("%g does not fit an integer (field '%s')", {v, DisplayName()}));
  return std::int32_t(std::lround(v));
}

std::int64_t TFloatField::GetAsLargeInt() const {
  const double v = GetAsFloat();
  // The condition is written as a negated "in range" so that NaN, which fails both comparisons, is
  // refused too.
  if (!(v >= -9.2e18 && v <= 9.2e18)) throw ERangeError(Format("%g does not fit an integer (field '%s')", {v, DisplayName()}));
  return std::llround(v);
}

std::int64_t TFloatField::GetAsCurrency() const { return FloatToCurr(GetAsFloat()); }

void TFloatField::SetAsFloat(double v) {
  // Two zeros mean that no limits are set. Otherwise both apply, and the bounds themselves are
  // accepted.
  if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue)) RangeError(v, FMinValue, FMaxValue);
  SetData(&v);
}

Variant TFloatField::GetAsVariant() const {
  double v = 0;
  return GetData(&v) ? Variant(v) : Null();
}

void TFloatField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else if (v.IsString())
    SetAsString(v.StringRef());
  else
    SetAsFloat(v.AsDouble());
}

// Uses neither the formats nor the precision of the field; those belong to GetText.
std::string TFloatField::GetAsString() const {
  double v = 0;
  return GetData(&v) ? FloatToStr(v) : std::string();
}

void TFloatField::SetAsString(const std::string& v) {
  const std::string t = Trim(v);
  if (t.empty()) {
    Clear();
    return;
  }
  double x = 0;
  if (!TryStrToFloat(t, x)) throw EConvertError(Format("'%s' is not a valid floating point value", {v}));
  SetAsFloat(x);
}

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
  double v = 0;
  Text.clear();
  if (!GetData(&v)) return;
  // An explicit format wins over the currency flag, and the flag wins over the general notation
  // with FPrecision digits. The edit format falls back to the display format, as for integers.
  const std::string& fmt = DisplayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  if (!fmt.empty()) {
    Text = FormatFloat(fmt, v);
  } else if (FCurrency) {
    // The edit text uses the fixed form, which carries no currency symbol, so what the user edits
    // stays a plain number for SetAsString.
    Text = FloatToStrF(v, DisplayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, FPrecision,
                       FormatSettings.CurrencyDecimals);
  } else {
    Text = FloatToStrF(v, TFloatFormat::ffGeneral, FPrecision, 0);
  }
}

// Still a float field with a double underneath; the flag changes how the value is shown, not how
// it is stored.
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftFMTBcd);
  TField::SetSize(4);
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  // For this class the size is the number of decimal places, not a length.
  TField::SetSize(4);
}

void TBCDField::SetCurrency(bool v) {
  FCurrency = v;
  PropertyChanged(false);
}

void TBCDField::SetPrecision(int v) {
  FPrecision = std::clamp(v, 0, 18);
  PropertyChanged(false);
}

// The value is an integer in units of 1/CurrencyScale: 125000 stands for 12.5. Null reads as 0.
std::int64_t TBCDField::GetAsCurrency() const {
  std::int64_t v = 0;
  return GetData(&v) ? v : 0;
}

std::int32_t TBCDField::GetAsInteger() const {
  // 2.5 is stored as 25000; adding 5000 gives 30000 and the division 3. For -2.5 the half is
  // subtracted, which gives -3. Without the sign test negative values would round the wrong way.
  const std::int64_t v = GetAsCurrency();
  // Rounded half away from zero, as the classic conversion of a currency.
  const std::int64_t r = (v >= 0 ? v + CurrencyScale / 2 : v - CurrencyScale / 2) / CurrencyScale;
  if (r < INT32_MIN || r > INT32_MAX) throw ERangeError(Format("%d does not fit an integer (field '%s')", {r, DisplayName()}));
  return std::int32_t(r);
}

void TBCDField::SetAsCurrency(std::int64_t scaled) {
  // Size is the scale: the value keeps no more places than the column does.
  const int scale = std::clamp(Size(), 0, 4);
  // Rounds half away from zero to the column's places. With scale 2 the unit is 100 and the half
  // 50: 12.3456 is 123456, plus 50 is 123506, divided and multiplied by 100 is 123500, that is
  // 12.35. With scale 4 nothing is lost, since the storage has four places.
  if (scale < 4) {
    std::int64_t unit = 1;
    for (int i = scale; i < 4; ++i) unit *= 10;
    const std::int64_t half = unit / 2;
    scaled = (scaled >= 0 ? scaled + half : scaled - half) / unit * unit;
  }
  SetData(&scaled);
}

void TBCDField::SetAsLargeInt(std::int64_t v) {
  // Checked before the multiplication, which could overflow. The bounds in the message are rounded
  // figures; the test itself is exact.
  if (v > INT64_MAX / CurrencyScale || v < INT64_MIN / CurrencyScale) RangeError(double(v), -9.2e14, 9.2e14);
  SetAsCurrency(v * CurrencyScale);
}

void TBCDField::SetAsFloat(double v) {
  std::int64_t c = 0;
  if (!TryFloatToCurr(v, c)) RangeError(v, -9.2e14, 9.2e14);
  SetAsCurrency(c);
}

Variant TBCDField::GetAsVariant() const {
  std::int64_t v = 0;
  return GetData(&v) ? Variant::Currency(v) : Null();
}

void TBCDField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else if (v.IsString())
    SetAsString(v.StringRef());
  else
    SetAsCurrency(v.AsCurrency());
}

std::string TBCDField::GetAsString() const {
  std::int64_t v = 0;
  return GetData(&v) ? CurrToStr(v) : std::string();
}

void TBCDField::SetAsString(const std::string& v) {
  const std::string t = Trim(v);
  if (t.empty()) {
    Clear();
    return;
  }
  std::int64_t c = 0;
  if (!TryStrToCurr(t, c)) throw EConvertError(Format("'%s' is not a valid BCD value", {v}));
  SetAsCurrency(c);
}

void TBCDField::GetText(std::string& Text, bool DisplayText) const {
  std::int64_t v = 0;
  Text.clear();
  if (!GetData(&v)) return;
  // A format comes first, then the currency flag, then the plain text of CurrToStr.
  const std::string& fmt = DisplayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  if (!fmt.empty())
    Text = FormatCurr(fmt, v);
  else if (FCurrency)
    Text = FloatToStrF(double(v) / CurrencyScale, DisplayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, 18,
                       FormatSettings.CurrencyDecimals);
  else
    Text = CurrToStr(v);
}

// ---- Boolean ----------------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

// "Yes;No" sets both words. The split is at the first semicolon, so "On" alone leaves the false
// text empty. An empty string brings back "True" and "False".
void TBooleanField::SetDisplayValues(const std::string& v) {
  FDisplayValues = v;
  if (v.empty()) {
    FTrue = "True";
    FFalse = "False";
  } else {
    const std::size_t p = v.find(';');
    FTrue = v.substr(0, p);
    FFalse = p == std::string::npos ? std::string() : v.substr(p + 1);
  }
  PropertyChanged(false);
}

bool TBooleanField::GetAsBoolean() const {
  bool v = false;
  return GetData(&v) ? v : false;
}

void TBooleanField::SetAsBoolean(bool v) { SetData(&v); }

Variant TBooleanField::GetAsVariant() const {
  bool v = false;
  return GetData(&v) ? Variant(v) : Null();
}

void TBooleanField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else if (v.IsString())
    SetAsString(v.StringRef());
  else
    SetAsBoolean(v.AsBoolean());
}

std::string TBooleanField::GetAsString() const {
  bool v = false;
  // A null value gives empty text, so it does not look like false unless the false text is itself
  // empty.
  if (!GetData(&v)) return {};
  return v ? FTrue : FFalse;
}

void TBooleanField::SetAsString(const std::string& v) {
  // The typed length decides how much of each word is compared: with the default words "fa"
  // matches "False" and "t" matches "True". The false word is tested first and wins if both begin
  // alike. Text longer than a word does not match it.
  const std::size_t len = Length(v);
  if (len == 0) {
    Clear();
    return;
  }
  // A leading part of the display text is enough, as users type it.
  if (!FFalse.empty() && SameText(v, Copy(FFalse, 1, std::ptrdiff_t(len))))
    SetAsBoolean(false);
  else if (!FTrue.empty() && SameText(v, Copy(FTrue, 1, std::ptrdiff_t(len))))
    SetAsBoolean(true);
  else
    DatabaseError(Format("'%s' is not a valid boolean value for field '%s'", {v, DisplayName()}), DataSet());
}

// ---- dates and times --------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const std::string& v) {
  FDisplayFormat = v;
  PropertyChanged(false);
}

double TDateTimeField::GetAsDateTime() const {
  double v = 0;
  return GetData(&v) ? v : 0.0;
}

void TDateTimeField::SetAsDateTime(double v) {
  // The extra day in the upper bound leaves room for a time of day on the last date.
  if (!std::isfinite(v) || v < MinDateTime || v > MaxDateTime + 1)
    throw EConvertError(Format("Invalid date and time value for field '%s'", {DisplayName()}));
  // A date column keeps the day, a time column the time of day.
  if (DataType() == ftDate)
    v = std::trunc(v);
  else if (DataType() == ftTime)
    v = std::fabs(v - std::trunc(v));
  SetData(&v);
}

Variant TDateTimeField::GetAsVariant() const {
  double v = 0;
  // The Variant is marked as a date, so code that receives it can tell it from a plain number.
  return GetData(&v) ? Variant::FromDateTime(v) : Null();
}

void TDateTimeField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else if (v.IsString())
    SetAsString(v.StringRef());
  else
    SetAsDateTime(v.AsDateTime());
}

std::string TDateTimeField::GetAsString() const {
  std::string s;
  // The text comes from GetText with the edit form, so the display format has no influence on it.
  GetText(s, false);
  return s;
}

void TDateTimeField::SetAsString(const std::string& v) {
  const std::string t = Trim(v);
  if (t.empty()) {
    Clear();
    return;
  }
  double d = 0;
  bool ok = false;
  // The data type selects the parser: a date field reads a date alone and a time field a time
  // alone.
  switch (DataType()) {
    case ftDate: ok = TryStrToDate(t, d); break;
    case ftTime: ok = TryStrToTime(t, d); break;
    default: ok = TryStrToDateTime(t, d); break;
  }
  if (!ok) throw EConvertError(Format("'%s' is not a valid date and time", {v}));
  SetAsDateTime(d);
}

void TDateTimeField::GetText(std::string& Text, bool DisplayText) const {
  double v = 0;
  Text.clear();
  if (!GetData(&v)) {
    // Without a value the dataset may still supply a text of its own; otherwise the text stays
    // empty.
    if (DataSet()) DataSet()->GetServerText(this, false, Text);
    return;
  }
  // The display format is used for showing alone. Edit texts follow the general format settings by
  // data type; "c" stands for date and time together.
  std::string fmt;
  if (DisplayText && !FDisplayFormat.empty())
    fmt = FDisplayFormat;
  else if (DataType() == ftDate)
    fmt = FormatSettings.ShortDateFormat;
  else if (DataType() == ftTime)
    fmt = FormatSettings.LongTimeFormat;
  else
    fmt = "c";
  Text = FormatDateTime(fmt, v);
}

// Setting the data type is the whole difference from the base class, whose methods branch on it.
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// ---- bytes and blobs --------------------------------------------------------------------------

namespace {
// Byte arrays arrive as Variant arrays of numbers; anything else as its text.
std::string BytesOfVariant(const Variant& v) {
  if (!v.IsArray()) return VarToStr(v);
  std::string out;
  // The bounds are asked from the array because a Variant array need not start at 0.
  for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
    const int b = v[i].AsInteger();
    // Refused rather than wrapped, since 256 would otherwise silently become 0.
    if (b < 0 || b > 255) throw EConvertError("A byte array holds a value beyond 0..255");
    out.push_back(char(b));
  }
  return out;
}
}  // namespace

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) {}

Variant TBinaryField::GetAsVariant() const {
  // The bytes travel in a std::string, which may contain zero bytes, so its size gives the length.
  std::string s;
  return GetData(&s) ? Variant(s) : Null();
}

void TBinaryField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else
    SetAsString(BytesOfVariant(v));
}

std::string TBinaryField::GetAsString() const {
  std::string s;
  GetData(&s);
  return s;
}

void TBinaryField::SetAsString(const std::string& v) {
  // The limit counts bytes here, unlike the string field, which counts characters.
  if (Size() > 0 && v.size() > std::size_t(Size())) {
    const std::string cut = v.substr(0, std::size_t(Size()));
    SetData(&cut);
    return;
  }
  SetData(&v);
}

void TBinaryField::GetText(std::string& Text, bool DisplayText) const {
  // Raw bytes have no readable form, so display gets the class description, in capitals when there
  // is a value. The edit text is the bytes themselves.
  if (DisplayText)
    Text = ClassDesc(this, !IsNull());
  else
    Text = GetAsString();
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  SetDataType(ftBytes);
  TField::SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBytesField(AOwner) { SetDataType(ftVarBytes); }

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

Variant TBlobField::GetAsVariant() const {
  std::string s;
  return GetData(&s) ? Variant(s) : Null();
}

void TBlobField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else
    SetAsString(BytesOfVariant(v));
}

std::string TBlobField::GetAsString() const {
  std::string s;
  GetData(&s);
  return s;
}

// Blobs are stored whole; Size is not consulted.
void TBlobField::SetAsString(const std::string& v) { SetData(&v); }

std::int64_t TBlobField::BlobSize() const {
  // Reads the full value to measure it, so the cost grows with the blob.
  std::string s;
  return GetData(&s) ? std::int64_t(s.size()) : 0;
}

void TBlobField::LoadFromStream(TStream* Stream) {
  if (!Stream) DatabaseError("No stream to load from", DataSet());
  // Rewinds first, so the whole stream is loaded wherever the caller left its position.
  Stream->SetPosition(0);
  const std::string data = Stream->ReadString(Stream->Size());
  SetData(&data);
}

void TBlobField::SaveToStream(TStream* Stream) const {
  if (!Stream) DatabaseError("No stream to save to", DataSet());
  std::string s;
  GetData(&s);
  // Writes at the stream's current position, without rewinding. A null value writes an empty
  // string.
  Stream->WriteString(s);
}

void TBlobField::LoadFromFile(const std::string& FileName) {
  // Others may read the file meanwhile but not write to it, so the contents cannot change between
  // asking the size and reading.
  TFileStream* fs = New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  try {
    LoadFromStream(fs);
  } catch (...) {
    fs->Free();
    throw;
  }
  fs->Free();
}

void TBlobField::SaveToFile(const std::string& FileName) const {
  // An existing file is replaced, and a null blob leaves an empty one.
  TFileStream* fs = New<TFileStream>(FileName, fmCreate);
  try {
    SaveToStream(fs);
  } catch (...) {
    fs->Free();
    throw;
  }
  fs->Free();
}

void TBlobField::GetText(std::string& Text, bool DisplayText) const {
  std::string s;
  // An empty blob counts as having no value here, while the binary fields go by null alone.
  const bool has = GetData(&s) && !s.empty();
  // Memo contents appear as the edit text alone; in display a memo shows its description, as the
  // other blobs do in both cases.
  Text = DisplayText || !Is<TMemoField>(const_cast<TBlobField*>(this)) ? ClassDesc(this, has) : s;
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TWideMemoField::TWideMemoField(TComponent* AOwner) : TMemoField(AOwner) { SetDataType(ftWideMemo); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftVariant); }

Variant TVariantField::GetAsVariant() const {
  Variant v;
  return GetData(&v) ? v : Null();
}

// The value keeps its own type, with no conversion. Null and Empty both become a cleared field, so
// they cannot be told apart afterwards.
void TVariantField::SetAsVariant(const Variant& v) {
  if (v.IsNull() || v.IsEmpty())
    Clear();
  else
    SetData(&v);
}

}  // namespace qor
