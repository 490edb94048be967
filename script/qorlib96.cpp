#include "script/qorlib96.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/db/db.h"

namespace qor {

namespace {
const char* const FieldChangeEvent = "OnFieldChange";
}  // namespace

void tyOnFieldChange::BeforeDestruction() {
  // Freed before its dataset: the dataset gets its own handler back.
  SetDataSet(nullptr);
  TY::BeforeDestruction();
}

void tyOnFieldChange::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) {
    SetMethodPropByName(FieldChangeEvent, FDataSet, FSaved);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  FSaved = TMethod{};
  if (!Value) return;
  GetMethodPropByName(FieldChangeEvent, Value, FSaved);
  SetMethodPropByName(FieldChangeEvent, Value, MethodOf(this, "FieldChanged"));
  Value->FreeNotification(this);
}

void tyOnFieldChange::SetEvent(TY* Value) {
  if (Value == FEvent) return;
  if (FEvent) FEvent->RemoveFreeNotification(this);
  FEvent = Value;
  if (Value) Value->FreeNotification(this);
}

void tyOnFieldChange::SetParentComponent(TComponent* Value) {
  if (auto* ds = Cast<TDataSet>(Value)) SetDataSet(ds);
  else TY::SetParentComponent(Value);
}

void tyOnFieldChange::FieldChanged(TField* Field) {
  if (FSaved.Code) {
    TFieldNotifyEvent saved(FSaved);
    saved(Field);
  }
  TY* target = FEvent ? FEvent : Cast<TY>(Owner());
  if (!target) return;
  auto* args = New<TYA>(nullptr);
  args->Add(New<tyrObject>(Field));
  target->RunAndFreeArgs(args);
}

void tyOnFieldChange::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) {
    // The dataset goes with its event: nothing to put back.
    FDataSet = nullptr;
    FSaved = TMethod{};
  }
  if (AComponent == FEvent) FEvent = nullptr;
}

void tyLinkIDTail::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (Value) Value->FreeNotification(this);
}

std::int32_t tyLinkIDTail::AcceptIt(TYA*) {
  if (FDataSet) FDataSet->CheckBrowseMode();
  return 0;
}

void tyLinkIDTail::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void InitQorLib96Unit() {
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    RegisterEnumType<TDSActionType>(
        "TDSActionType",
        {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh",
         "nbCheckBrowseMode", "nbDisableControls", "nbEnableControls", "nbOpen", "nbClose", "nbApplyChanges",
         "nbExecSQL", "nbStartTransaction", "nbCommit", "nbRollback", "nbAppend", "nbInsertCopy", "nbAppendCopy",
         "nbInsertCont", "nbAppendCont", "nbStartVerCtrl", "nbStopVerCtrl"});
    DefineClass<tyOnFieldChange>()
        .Prop("DataSet", &tyOnFieldChange::DataSet, &tyOnFieldChange::SetDataSet)
        .Prop("Event", &tyOnFieldChange::Event, &tyOnFieldChange::SetEvent)
        .Method("FieldChanged", &tyOnFieldChange::FieldChanged);
    DefineClass<tyLinkIDTail>()
        .Prop("DataSet", &tyLinkIDTail::DataSet, &tyLinkIDTail::SetDataSet)
        .Prop("LinkIDTail", &tyLinkIDTail::LinkIDTail, &tyLinkIDTail::LinkIDTail);
  }
  RegisterClassOnce(tyOnFieldChange::StaticClass());
  RegisterClassOnce(tyLinkIDTail::StaticClass());
  RegisterRootClasses({tyOnFieldChange::StaticClass(), tyLinkIDTail::StaticClass()});
}

}  // namespace qor
