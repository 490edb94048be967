/*
 * Tests, reads and writes dataset fields on behalf of script steps. A step finds its field anew
 * from dataset and name each time, and exchanges values with other steps through the argument
 * list: tests look at argument 0, readers append a record, and the assigning step takes the last
 * one. Tests answer 0 to accept and -1 to refuse; the steps that need a field return 1 when it is
 * missing.
 */
#include "script/qorlib97.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"
#include "script/qorroutines.h"

namespace qor {

namespace {
// Gives null for a missing list, a record that is not an object record, or an empty one, so
// callers need a single check.
TObject* ObjectArg(TYA* Args, int Index) {
  auto* r = Args ? Cast<tyrObject>(Args->GetArg(Index)) : nullptr;
  return r ? r->Value() : nullptr;
}
}  // namespace

std::int32_t tyFieldNames::AcceptIt(TYA* Args) {
  auto* f = Cast<TField>(ObjectArg(Args, 0));
  return f && CheckNameList(f->FieldName(), FieldNames) ? 0 : -1;
}

void tyField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (Value) Value->FreeNotification(this);
}

// Looked up on every call, so no field pointer is kept that could outlive the field.
TField* tyField::Field() const { return FDataSet ? FDataSet->FindField(FieldName) : nullptr; }

// The field's dataset and name are taken over; the field itself is not stored.
void tyField::SetField(TField* Value) {
  SetDataSet(Value ? Value->DataSet() : nullptr);
  FieldName = Value ? Value->FieldName() : std::string();
}

void tyField::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// A record is appended even when the field is not found; it then holds null.
std::int32_t tyGetField::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrObject>(Field()));
  return 0;
}

std::int32_t tyCheckField::AcceptIt(TYA* Args) {
  TObject* v = ObjectArg(Args, 0);
  // The check of v matters: with no argument and no field both sides are null and would otherwise
  // count as a match.
  return v && v == Field() ? 0 : -1;
}

// Both checks come before any change, so on 1 the argument list is still complete.
std::int32_t tyAssignField::DoAfterIt(TYA* Args) {
  TField* f = Field();
  if (!f) return 1;
  TYR* last = Args->LastArg();
  if (!last) return 1;
  f->Assign(last);
  // The list's own record goes; a record a reference points at stays with its holder.
  Args->DropArgs(1);
  return 0;
}

std::int32_t tyFieldAsFloat::DoAfterIt(TYA* Args) {
  TField* f = Field();
  if (!f) return 1;
  Args->Add(New<tyrFloat>(f->AsFloat()));
  return 0;
}

// The definitions run once, the registration loop on every call.
void InitQorLib97Unit() {
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    DefineClass<tyFieldNames>().Prop("FieldNames", &tyFieldNames::FieldNames, &tyFieldNames::FieldNames);
    DefineClass<tyField>()
        .Prop("DataSet", &tyField::DataSet, &tyField::SetDataSet)
        .Prop("Field", &tyField::Field, &tyField::SetField)
        .Stored(false)
        .Prop("FieldName", &tyField::FieldName, &tyField::FieldName);
    DefineClass<tyGetField>();
    DefineClass<tyCheckField>();
    DefineClass<tyAssignField>();
    DefineClass<tyFieldAsFloat>();
  }
  for (TClass c : {tyFieldNames::StaticClass(), tyField::StaticClass(), tyGetField::StaticClass(),
                   tyCheckField::StaticClass(), tyAssignField::StaticClass(), tyFieldAsFloat::StaticClass()}) {
    RegisterClassOnce(c);
    RegisterRootClass(c);
  }
}

}  // namespace qor
