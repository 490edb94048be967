/*
 * Carries typed arguments through a tree of nested steps and moves single values between those
 * arguments and database fields. A list builds one record per tagged element, and each record kind
 * writes to or compares with the field types it accepts, while the base record raises for the
 * rest. Running a step decides acceptance, passes the running result through its child steps and
 * then calls its closing handler, with one argument list shared by the whole tree. The integer
 * result steers everything: it selects which children run and how far a negative value unwinds.
 * Start-up registers the event types and classes, and shutdown frees an argument list still
 * waiting for a root.
 */
#include "script/qorty.h"

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/forms.h"
#include "script/qorroutines.h"

namespace qor {

// Owning pointer: whatever waits here is freed when another list replaces it or when the unit
// shuts down.
TYA* NextRootArgs = nullptr;

// The new list is stored before the old one is freed, so the global never points at a list being
// destroyed. Passing the list already stored changes nothing, and passing null just discards the
// waiting one.
void SetNextRootArgs(TYA* Args) {
  TYA* old = std::exchange(NextRootArgs, Args);
  if (old && old != Args) old->Free();
}

// ---------------------------------------------------------------------------------------------
// TYR: the base answers no conversion.

double TYR::GetAsFloat() { throw Exception(ClassName() + " Is Not Float"); }

Variant TYR::GetAsVariant() { throw Exception(ClassName() + " Is Not Variant"); }

void TYR::AssignToField(TField* Field) {
  throw Exception("Can Not Assign " + ClassName() + " To Field (" + (Field ? Field->FieldName() : std::string()) + ")");
}

// Only a field can be compared. Any other operand, null included, raises instead of answering
// false, so callers can't use this as a general equality test.
bool TYR::IsEqual(TObject* Obj) {
  if (auto* f = Cast<TField>(Obj)) return IsEqualField(f);
  throw Exception(ClassName() + " Is Not Equal " + (Obj ? Obj->ClassName() : std::string("nil")));
}

bool TYR::IsEqualField(TField* Field) {
  throw Exception(ClassName() + " Is Not Equal Field (" + (Field ? Field->FieldName() : std::string()) + ")");
}

void TYR::AssignTo(TPersistent* Dest) {
  if (auto* f = Cast<TField>(Dest)) {
    // The data set must be in edit mode before the field is written, so this comes ahead of the
    // virtual AssignToField, which leaves that to its caller.
    EditDataSet(f->DataSet());
    AssignToField(f);
    return;
  }
  TCoPersistent::AssignTo(Dest);
}

namespace {
bool OneOf(TFieldType T, std::initializer_list<TFieldType> Types) {
  for (TFieldType t : Types)
    if (t == T) return true;
  return false;
}
// ftLargeint is absent, so a tyrFloat raises on such a field, for writing and for comparing alike.
constexpr std::initializer_list<TFieldType> FloatTypes = {ftSmallint, ftInteger, ftWord, ftFloat,   ftCurrency,
                                                          ftBCD,      ftDate,    ftTime, ftDateTime};
// Used by both integer records for writing. ftTime is left out here although FloatTypes has it, so
// writing an integer to a time field raises.
constexpr std::initializer_list<TFieldType> IntWriteTypes = {ftSmallint, ftInteger, ftWord, ftFloat,   ftCurrency,
                                                             ftBCD,      ftDate,    ftDateTime, ftLargeint};
// Field types compared as integers. The ones in IntFloatEqualTypes are compared as doubles
// instead, and a type in neither list, such as ftTime, raises.
constexpr std::initializer_list<TFieldType> IntEqualTypes = {ftSmallint, ftInteger, ftWord,
                                                             ftDate,     ftDateTime, ftLargeint};
constexpr std::initializer_list<TFieldType> IntFloatEqualTypes = {ftFloat, ftCurrency, ftBCD};
constexpr std::initializer_list<TFieldType> DateTypes = {ftDate, ftTime, ftDateTime};
// A range test that depends on the declaration order of TFieldType: adding or moving an enumerator
// between these two changes what a tyrVariant may be written to or compared with.
bool IsVariantType(TFieldType T) { return T >= ftString && T <= ftDateTime; }
}  // namespace

void tyrBoolean::AssignToField(TField* Field) {
  if (Field->DataType() == ftBoolean) SetFieldBoolean(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrBoolean::IsEqualField(TField* Field) {
  if (Field->DataType() == ftBoolean) return FieldEqualsBoolean(Field, Value);
  return TYR::IsEqualField(Field);
}

void tyrDateTime::AssignToField(TField* Field) {
  if (OneOf(Field->DataType(), DateTypes)) SetFieldDateTime(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrDateTime::IsEqualField(TField* Field) {
  if (OneOf(Field->DataType(), DateTypes)) return FieldEqualsDateTime(Field, Value);
  return TYR::IsEqualField(Field);
}

void tyrFloat::AssignToField(TField* Field) {
  if (OneOf(Field->DataType(), FloatTypes)) SetFieldFloat(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrFloat::IsEqualField(TField* Field) {
  if (OneOf(Field->DataType(), FloatTypes)) return FieldEqualsFloat(Field, Value);
  return TYR::IsEqualField(Field);
}

void tyrInteger::AssignToField(TField* Field) {
  if (OneOf(Field->DataType(), IntWriteTypes)) SetFieldInteger(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrInteger::IsEqualField(TField* Field) {
  if (OneOf(Field->DataType(), IntEqualTypes)) return FieldEqualsInteger(Field, Value);
  if (OneOf(Field->DataType(), IntFloatEqualTypes)) return FieldEqualsFloat(Field, Value);
  return TYR::IsEqualField(Field);
}

void tyrInt64::AssignToField(TField* Field) {
  if (OneOf(Field->DataType(), IntWriteTypes)) SetFieldLargeInt(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrInt64::IsEqualField(TField* Field) {
  if (OneOf(Field->DataType(), IntEqualTypes)) return FieldEqualsLargeInt(Field, Value);
  // The conversion to double is exact only up to 2^53 in magnitude; larger values may be rounded
  // before the comparison.
  if (OneOf(Field->DataType(), IntFloatEqualTypes)) return FieldEqualsFloat(Field, double(Value));
  return TYR::IsEqualField(Field);
}

// The held object may itself be a record or a field, and then the conversion is handed on to it.
// Anything else ends in the base method, which raises.
double tyrObject::GetAsFloat() {
  TObject* v = Value();
  if (auto* r = Cast<TYR>(v)) return r->GetAsFloat();
  if (auto* f = Cast<TField>(v)) return f->AsFloat();
  return TYR::GetAsFloat();
}

Variant tyrObject::GetAsVariant() {
  TObject* v = Value();
  if (auto* r = Cast<TYR>(v)) return r->GetAsVariant();
  if (auto* f = Cast<TField>(v)) return f->AsVariant();
  return TYR::GetAsVariant();
}

void tyrObject::AssignToField(TField* Field) {
  TObject* v = Value();
  // With no object, or one freed meanwhile, an optional field is cleared, while a required field
  // silently keeps its old value; neither case raises.
  if (!v) {
    if (!Field->Required()) Field->Clear();
    return;
  }
  if (auto* p = Cast<TPersistent>(v)) {
    Field->Assign(p);
    return;
  }
  TYR::AssignToField(Field);
}

double tyrString::GetAsFloat() { return StrToFloat(Value); }

void tyrString::AssignToField(TField* Field) {
  if (Field->DataType() == ftString) SetFieldString(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrString::IsEqualField(TField* Field) {
  if (Field->DataType() == ftString) return FieldEqualsString(Field, Value);
  return TYR::IsEqualField(Field);
}

void tyrVariant::AssignToField(TField* Field) {
  if (IsVariantType(Field->DataType())) SetFieldVariant(Field, Value);
  else TYR::AssignToField(Field);
}
bool tyrVariant::IsEqualField(TField* Field) {
  if (IsVariantType(Field->DataType())) return FieldEqualsVariant(Field, Value);
  return TYR::IsEqualField(Field);
}

// ---------------------------------------------------------------------------------------------
// TYA

namespace {
// Has to list the same kinds as the switch in MakeRecord. A kind missing here is refused by the
// constructor even if MakeRecord could build it, and one listed only here would raise halfway
// through filling the list.
bool Supported(TVarRecKind K) {
  switch (K) {
    case vtInteger: case vtBoolean: case vtChar: case vtExtended: case vtString: case vtAnsiString: case vtPChar:
    case vtPointer: case vtObject: case vtClass: case vtVariant: case vtInt64: return true;
    default: return false;
  }
}
// Being noreturn, it lets the default branch of MakeRecord end without returning a value.
[[noreturn]] void Unsupported(TVarRecKind K) { throw Exception(Format("Параметр #%d не поодерживается", {int(K)})); }
}  // namespace

TYA::TYA(TObject* AOwner, std::span<const TVarRec> Args) : FOwner(AOwner) {
  // Checked first: a constructor that raises leaves no destructor to free records already made.
  for (const TVarRec& e : Args)
    if (!Supported(e.VType)) Unsupported(e.VType);
  for (const TVarRec& e : Args) Add(MakeRecord(e));
}

// The caller receives a new record and must add it to a list or free it. Null string and character
// pointers become an empty string, and a null variant pointer becomes a default Variant. Strings
// are copied, so the element's text need not outlive the call.
TYR* TYA::MakeRecord(const TVarRec& E) {
  switch (E.VType) {
    case vtInteger: return New<tyrInteger>(E.VInteger);
    case vtBoolean: return New<tyrBoolean>(E.VBoolean);
    case vtChar: return New<tyrChar>(E.VChar);
    case vtExtended: return New<tyrFloat>(E.VExtended);
    case vtString:
    case vtAnsiString: return New<tyrString>(E.VAnsiString ? *E.VAnsiString : std::string());
    case vtPChar: return New<tyrString>(E.VPChar ? std::string(E.VPChar) : std::string());
    case vtPointer: return New<tyrPointer>(E.VPointer);
    case vtObject: return New<tyrObject>(E.VObject);
    case vtClass: return New<tyrClass>(E.VClass);
    case vtVariant: return New<tyrVariant>(E.VVariant ? *E.VVariant : Variant());
    case vtInt64: return New<tyrInt64>(E.VInt64);
    default: Unsupported(E.VType);
  }
}

void TYA::AddVariant(const Variant& V) { Add(New<tyrVariant>(V)); }

void TYA::AddVarRec(const TVarRec& Element) { Add(MakeRecord(Element)); }

TYR* TYA::GetArg(int Index) const {
  // With three records, -1 gives index 2 and -3 gives index 0, while -4 gives -1 and is answered
  // with null by the range check below.
  int i = Index < 0 ? Count() + Index : Index;
  if (i < 0 || i >= Count()) return nullptr;
  auto* r = static_cast<TYR*>(Items(i));
  return r ? r->Resolve() : nullptr;
}

TYR* TYA::PopArg() {
  if (Count() == 0) return nullptr;
  // Read before Delete, because the slot no longer exists afterwards.
  auto* r = static_cast<TYR*>(Items(Count() - 1));
  Delete(Count() - 1);
  return r ? r->Resolve() : nullptr;
}

// Frees from the end, so with three records and N = 2 the ones at index 2 and then 1 go. An N
// above the count merely empties the list, and zero or a negative N does nothing.
void TYA::DropArgs(int N) {
  // The list's own record goes, not the one a reference points at.
  for (; N > 0 && Count() > 0; --N) FreeItemAt(Count() - 1);
}

// Dropping comes first so that Rec is not counted among the N. Rec must not be one of those last N
// records, since it would be freed before being added. A null Rec only drops: three records with N
// = 2 leave one, or two when Rec is given.
void TYA::ReplaceArgs(TYR* Rec, int N) {
  DropArgs(N);
  if (Rec) Add(Rec);
}

// The new record copies V before ReplaceArgs frees anything, so V may refer to the value of a
// record about to be dropped.
void TYA::ReplaceArgsVariant(int N, const Variant& V) { ReplaceArgs(New<tyrVariant>(V), N); }

// The record is built first here too, so an unsupported kind raises while the list is still
// unchanged.
void TYA::ReplaceArgsVarRec(const TVarRec& Element, int N) { ReplaceArgs(MakeRecord(Element), N); }

// ---------------------------------------------------------------------------------------------
// TY

void TY::SetAcceptAction(TAction* Value) {
  if (FAcceptAction == Value) return;
  // The notification requests must follow the pointer: the old action stops reporting to this
  // step, and the new one reports its destruction so that Notification can clear FAcceptAction.
  // Without that, AcceptIt could use a freed action.
  if (FAcceptAction) FAcceptAction->RemoveFreeNotification(this);
  FAcceptAction = Value;
  if (Value) Value->FreeNotification(this);
}

void TY::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAcceptAction) FAcceptAction = nullptr;
}

void TY::SetName(const std::string& NewName) {
  if (NewName == Name()) return;
  TComponent::SetName(NewName);
}

void TY::SetParentComponent(TComponent* Value) {
  // Null is ignored, so the step keeps its present owner.
  if (Value) ChangeOwner(this, Value);
}

// Res is the running result of the scan. A child whose OnResult differs is skipped and the result
// passes on unchanged; otherwise the child's own result replaces it.
std::int32_t TY::RunChild(TYA* Args, std::int32_t Res, TY* Child) {
  if (Res == Child->OnResult) return Child->RunIt(Args);
  return Res;
}

std::int32_t TY::DoAfterIt(TYA* Args) { return AfterIt.Assigned() ? AfterIt(this, Args, 0) : 0; }

std::int32_t TY::AcceptIt(TYA* Args) {
  std::int32_t r = 0;
  if (BeforeIt.Assigned()) r = BeforeIt(this, Args, 0);
  // The action runs whatever BeforeIt returned. If it is disabled or not executed, the step is
  // refused with -1 and OnAccept is not asked.
  if (FAcceptAction) {
    if (!IsActionEnabled(FAcceptAction)) return -1;
    if (!FAcceptAction->Execute()) return -1;
  }
  if (OnAccept.Assigned()) {
    // OnAccept starts from true only when BeforeIt gave 0, and its answer replaces that number. If
    // BeforeIt returned 3 and the handler leaves Accept alone, the result is -1; if it sets Accept
    // to true, the result is 0.
    bool accept = r == 0;
    OnAccept(this, accept);
    return accept ? 0 : -1;
  }
  return r;
}

// Children run in component order, each seeing the result left by the one before. With selectors
// 0, 5, 0 and a start of 0, a first child returning 5 lets the second run; if that returns 0, the
// third runs as well. A refused step is scanned too, so a child with OnResult -1 can handle the
// refusal.
std::int32_t TY::ScanIt(TYA* Args, std::int32_t Res) {
  // A child may free a sibling: walk weak references taken before the walk.
  std::vector<TWeakRef> steps;
  for (int i = 0; i < ComponentCount(); ++i)
    if (Is<TY>(Components(i))) steps.emplace_back(Components(i));
  // A child freed during the walk yields null and is skipped; one added during the walk is not in
  // the list and waits for the next run.
  for (TWeakRef& w : steps)
    if (auto* child = static_cast<TY*>(static_cast<TObject*>(w.Get()))) Res = RunChild(Args, Res, child);
  // The handler is called even when no child ran, and its return value replaces the result of the
  // scan.
  if (OnScanIt.Assigned()) return OnScanIt(this, Args, Res);
  return Res;
}

std::int32_t TY::RunIt(TYA* Args) {
  std::int32_t r;
  try {
    r = AcceptIt(Args);
    r = ScanIt(Args, r);
    // Each level uses up one unit of a negative result. A scan ending in -1 becomes 0, so
    // DoAfterIt still runs here; one ending in -2 becomes -1, which skips DoAfterIt and goes on to
    // the caller.
    if (r < 0) ++r;
    if (r == 0) r = DoAfterIt(Args);
  } catch (const Exception& E) {
    ShowExceptionWarning("Ошибка выполнения:", &E);
    // A positive result skips DoAfterIt in the enclosing steps unless a sibling with OnResult 1 or
    // a scan handler changes it. Exceptions not derived from Exception pass through.
    r = 1;
  }
  return r;
}

std::int32_t TY::RunAndFreeArgs(TYA* Args) {
  // Takes ownership of Args, so the caller must not touch the list after this call.
  TAutoFree<TYA> hold(Args);
  return RunIt(Args);
}

std::int32_t RunNamedStep(TComponent* Owner, const std::string& Name, TYA* Args) {
  TAutoFree<TYA> hold(Args);
  // Stays -1 when Owner is null or has no such step; Args is freed then as well.
  std::int32_t r = -1;
  TY* step = nullptr;
  if (Owner)
    for (int i = 0; i < Owner->ComponentCount() && !step; ++i)
      if (auto* y = Cast<TY>(Owner->Components(i)); y && y->Name() == Name) step = y;
  if (step) r = step->RunIt(Args);
  // Messages are processed even if no step was found, and before hold frees Args on return. The
  // step is not used after this point, as a handler might have destroyed it.
  if (Application) Application->ProcessMessages();
  return r;
}

// Looks only at Owner's direct components, not at steps nested inside them.
TY* FindStep(TComponent* Owner, const std::string& Name) {
  if (!Owner) return nullptr;
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto* y = Cast<TY>(Owner->Components(i)); y && SameText(y->Name(), Name)) return y;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

void InitQorTyUnit() {
  // Guards only the type and class definitions; the two registration calls at the end are repeated
  // on every call.
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    RegisterMethodType<TYNotifyEvent>("TYNotifyEvent", mkFunction,
                                      {{0, "Sender", "TY"}, {0, "Args", "TYA"}, {0, "Res", "Integer"}}, "Integer");
    RegisterMethodType<TAcceptEvent>("TAcceptEvent", mkProcedure, {{0, "Sender", "TObject"}, {pfVar, "Accept", "Boolean"}});
    DefineClass<TYR>();
    DefineClass<tyrBoolean>().Prop("Value", &tyrBoolean::GetValue);
    DefineClass<tyrChar>().Prop("Value", &tyrChar::GetValue);
    DefineClass<tyrClass>();
    // The value is stored as a double, so the type name is given explicitly to tell this property
    // from the one of tyrFloat.
    DefineClass<tyrDateTime>().Prop("Value", &tyrDateTime::GetValue, &tyrDateTime::SetValue).Type("TDateTime");
    DefineClass<tyrFloat>().Prop("Value", &tyrFloat::GetValue, &tyrFloat::SetValue);
    DefineClass<tyrInteger>().Prop("Value", &tyrInteger::GetValue);
    DefineClass<tyrInt64>().Prop("Value", &tyrInt64::GetValue);
    DefineClass<tyrObject>().Prop("Value", &tyrObject::Value);
    DefineClass<tyrPointer>();
    DefineClass<tyrRef>();
    DefineClass<tyrString>().Prop("Value", &tyrString::GetValue, &tyrString::SetValue);
    DefineClass<tyrVariant>().Prop("Value", &tyrVariant::GetValue);
    DefineClass<TYA>();
    // The default of 0 declared for OnResult matches its initial value in the class, and the two
    // have to change together.
    DefineClass<TY>()
        .Prop("AfterIt", &TY::AfterIt, &TY::AfterIt)
        .Prop("BeforeIt", &TY::BeforeIt, &TY::BeforeIt)
        .Prop("OnAccept", &TY::OnAccept, &TY::OnAccept)
        .Prop("OnResult", &TY::OnResult, &TY::OnResult)
        .Default(0)
        .Prop("OnScanIt", &TY::OnScanIt, &TY::OnScanIt)
        .Prop("AcceptAction", &TY::AcceptAction, &TY::SetAcceptAction);
  }
  RegisterClassOnce(TY::StaticClass());
  RegisterRootClasses({TYR::StaticClass(), tyrBoolean::StaticClass(), tyrChar::StaticClass(), tyrClass::StaticClass(),
                       tyrDateTime::StaticClass(), tyrFloat::StaticClass(), tyrInteger::StaticClass(),
                       tyrInt64::StaticClass(), tyrObject::StaticClass(), tyrPointer::StaticClass(),
                       tyrRef::StaticClass(), tyrString::StaticClass(), tyrVariant::StaticClass(),
                       TYA::StaticClass(), TY::StaticClass()});
}

void DoneQorTyUnit() { SetNextRootArgs(nullptr); }

}  // namespace qor
