/*
 * Ties script steps to a dataset: one hooks its field-change event and runs another step with the
 * changed field, others act on the dataset when they are accepted, and the walks repeat their
 * nested steps record by record. The steps hold plain pointers to components they do not own, so
 * each setter asks for a free notification and each Notification override clears the pointer when
 * that component is removed. InitQorLib96Unit publishes the properties and registers the classes,
 * which makes the steps usable from stored forms and scripts.
 */
#include "script/qorlib96.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "core/qormessages.h"
#include "platform/classes/typinfo.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "script/qorroutines.h"

namespace qor {

namespace {
// Used to read the old handler, to install the step's own and to put the old one back; all three
// must name the same event property.
const char* const FieldChangeEvent = "OnFieldChange";
}  // namespace

void tyOnFieldChange::BeforeDestruction() {
  // Freed before its dataset: the dataset gets its own handler back.
  SetDataSet(nullptr);
  TY::BeforeDestruction();
}

// Moves the hook from the old dataset to the new one. The old dataset gets FSaved back before
// FSaved is overwritten with the new dataset's handler. Setting the same dataset again returns
// early; without that, the step would save its own FieldChanged as the old handler and
// FieldChanged would then call itself.
void tyOnFieldChange::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) {
    SetMethodPropByName(FieldChangeEvent, FDataSet, FSaved);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  // Cleared even when Value is null, so a detached step holds no handler of a dataset it has left.
  FSaved = TMethod{};
  if (!Value) return;
  // The read must come before the write: after the next line the property already holds this
  // step's FieldChanged, which is found by its published name.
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

// A dataset parent is taken as the DataSet property and not passed to the base; any other parent,
// null included, goes the normal way.
void tyOnFieldChange::SetParentComponent(TComponent* Value) {
  if (auto* ds = Cast<TDataSet>(Value)) SetDataSet(ds);
  else TY::SetParentComponent(Value);
}

// Runs on every field change of the hooked dataset. The saved handler comes first, then the
// target: Event if set, otherwise the owner if it is a step. With neither, only the saved handler
// runs.
void tyOnFieldChange::FieldChanged(TField* Field) {
  if (FSaved.Code) {
    TFieldNotifyEvent saved(FSaved);
    saved(Field);
  }
  TY* target = FEvent ? FEvent : Cast<TY>(Owner());
  if (!target) return;
  // The argument list has no owner and is handed over to RunAndFreeArgs, so it is not touched
  // after that call. The changed field is argument 0, the place where tests such as tyFieldNames
  // look for it.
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
    // The saved handler is dropped along with the dataset, so a later SetDataSet starts from a
    // clean state and FieldChanged cannot call a handler that belonged to the removed one.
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

// Without a dataset the step still accepts with 0, so a missing dataset does not stop the script
// here.
std::int32_t tyLinkIDTail::AcceptIt(TYA*) {
  if (FDataSet) FDataSet->CheckBrowseMode();
  return 0;
}

void tyLinkIDTail::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dataset actions and walks.

namespace {

// Free notification both ways for a reference held in Slot.
template <class T>
void Watch(TComponent* Self, T*& Slot, T* Value) {
  // Shared by the setters below. The notification on the old component is withdrawn before the
  // slot changes; an unchanged value leaves both the slot and its notification alone.
  if (Slot == Value) return;
  if (Slot) Slot->RemoveFreeNotification(Self);
  Slot = Value;
  if (Value) Value->FreeNotification(Self);
}

}  // namespace

// The data source is looked up only here, among the components of the dataset's owner, and the
// first match wins. A source added later is not noticed until DataSet is set again; setting the
// same dataset repeats the search, because the early return is inside Watch and not here.
void tyDS::SetDataSet(TDataSet* Value) {
  Watch<TDataSet>(this, FDataSet, Value);
  TDataSource* found = nullptr;
  // The system's data source is the one that publishes the three actions.
  if (TComponent* owner = Value ? Value->Owner() : nullptr)
    for (int i = 0; i < owner->ComponentCount() && !found; ++i)
      if (auto* src = Cast<TDataSource>(owner->Components(i)))
        if (src->DataSet() == Value && IsPublishedProp(src, "DeleteAction")) found = src;
  // With no dataset, no owner or no match, found is null and the previous data source is released,
  // so it cannot go on guarding another dataset.
  Watch<TDataSource>(this, FDataSource, found);
}

// ActionName is the published property of the data source that holds the action. Without a data
// source nothing guards the dataset and every action is allowed.
bool tyDS::Allowed(const char* ActionName) {
  if (!FDataSource) return true;
  return IsActionVisible(Cast<TBasicAction>(GetObjectProp(FDataSource, ActionName)));
}

std::int32_t tyDS::AcceptIt(TYA*) {
  // Commit and rollback belong to the environment whether or not a dataset is set.
  if (Action == nbCommit || Action == nbRollback) {
    if (RootEnv && RootEnv->TrnCtrl) {
      if (Action == nbCommit)
        RootEnv->TrnCtrl->Commit();
      else
        RootEnv->TrnCtrl->Rollback();
    }
    return 0;
  }
  TDataSet* ds = FDataSet;
  if (!ds) return 0;
  // Shows the warning and gives 1, the result by which the accept phase reports a refused action;
  // the other paths return 0.
  auto refuse = [](const char* Text) {
    ShowWarning(Text);
    return 1;
  };
  // Copies the current record through the dataset's list interface; a dataset without one is left
  // as it is. With Cont the copy is also linked to its source: copying a record with ID 57 gives a
  // new one with BASEID 57 and TYPEID 0.
  auto copy = [&](bool Append, bool Cont) -> std::int32_t {
    IPtr<IListControl> list;
    if (!GetIntfEx(ds, list)) return 0;
    Variant id;
    if (Cont) {
      // The ID is read before the copy is made, because afterwards the current record is the new
      // one. If ID, BASEID or TYPEID is missing, or ID is 0, nothing is copied and the result is
      // still 0.
      TField* f = ds->FindField("ID");
      if (!f || !ds->FindField("BASEID") || !ds->FindField("TYPEID") || f->AsLargeInt() == 0) return 0;
      id = f->Value();
    }
    if (Append)
      list->AppendCopy();
    else
      list->InsertCopy();
    if (Cont) {
      ds->FieldByName("BASEID")->SetValue(id);
      ds->FieldByName("TYPEID")->SetAsInteger(0);
    }
    return 0;
  };
  switch (Action) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbPost:  // the step's own save, asked for: a walk's hold does not keep it
      // In any other state there is nothing to save, and the action does nothing.
      if (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey) ds->PostAsked();
      break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbCheckBrowseMode: ds->CheckBrowseMode(); break;
    case nbDisableControls: ds->DisableControls(); break;
    case nbEnableControls: ds->EnableControls(); break;
    case nbOpen: ds->Open(); break;
    case nbClose: ds->Close(); break;
    // Rows are applied when they are posted: applying the changes posts a pending edit.
    case nbApplyChanges: ds->CheckBrowseMode(); break;
    case nbInsert:
      if (!Allowed("InsertAction")) return refuse("Вставка запрещена!");
      ds->Insert();
      break;
    case nbAppend:
      if (!Allowed("InsertAction")) return refuse("Добавление запрещено!");
      ds->Append();
      break;
    case nbDelete:
      if (!Allowed("DeleteAction")) return refuse("Удаление запрещено!");
      ds->Delete();
      break;
    case nbEdit:
      if (!Allowed("EditAction")) return refuse("Редактирование запрещено!");
      EditDataSet(ds);
      break;
    case nbInsertCopy:
      if (!Allowed("InsertAction")) return refuse("Вставка копии запрещена!");
      return copy(false, false);
    case nbAppendCopy:
      if (!Allowed("InsertAction")) return refuse("Добавление копии запрещено!");
      return copy(true, false);
    case nbInsertCont:
      if (!Allowed("InsertAction")) return refuse("Вставка полной копии запрещена!");
      return copy(false, true);
    case nbAppendCont:
      if (!Allowed("InsertAction")) return refuse("Добавление полной копии запрещено!");
      return copy(true, true);
    case nbExecSQL:
    case nbStartTransaction: {
      IPtr<ITransactionControl> trn;
      if (GetIntfEx(ds, trn)) trn->StartTransaction();
      break;
    }
    case nbStartVerCtrl:
      if (RootEnv && RootEnv->VerCtrl) RootEnv->VerCtrl->TurnOff();
      break;
    case nbStopVerCtrl:
      if (RootEnv && RootEnv->VerCtrl) RootEnv->VerCtrl->TurnOn();
      break;
    default:
      break;
  }
  return 0;
}

void tyDS::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

// Unlike tyDS, a walk looks for no data source, so no action guards it.
void tyDSForward::SetDataSet(TDataSet* Value) { Watch<TDataSet>(this, FDataSet, Value); }

// Runs the nested steps through TY::ScanIt once per record. Each pass gets the original Res, not
// the result of the pass before, and only the last pass counts: results 0, 1, 0 over three records
// give 0. An empty or missing dataset gives Res unchanged. The dataset is left at the end it ran
// to; the starting record is not restored.
std::int32_t tyDSForward::ScanIt(TYA* Args, std::int32_t Res) {
  TDataSet* ds = FDataSet;
  if (!ds) return Res;
  // Declared outside the if so that it lives until the method returns, by a normal return or by an
  // exception, and covers the whole walk.
  IPtr<IInterface> guard;
  if (ControlsDisabled) BeginDisableControls(ds, true, guard);
  std::int32_t r = Res;
  if (Backward()) {
    for (ds->Last(); !ds->Bof(); ds->Prior()) r = TY::ScanIt(Args, Res);
  } else {
    for (ds->First(); !ds->Eof(); ds->Next()) r = TY::ScanIt(Args, Res);
  }
  return r;
}

void tyDSForward::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void tyDSDefVal::SetDataSet(TDataSet* Value) { Watch<TDataSet>(this, FDataSet, Value); }

// The three early exits return 0 and leave the dataset untouched. CheckBrowseMode at the end posts
// the edit opened by Edit, so the defaults are stored and not left pending.
std::int32_t tyDSDefVal::AcceptIt(TYA*) {
  IPtr<IListControl> list;
  if (!FDataSet || FDataSet->IsEmpty() || !GetIntfEx(FDataSet, list)) return 0;
  FDataSet->Edit();
  list->SetDefaults(FieldNames);
  FDataSet->CheckBrowseMode();
  return 0;
}

void tyDSDefVal::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// May be called more than once: the static flag lets the definitions run a single time, while the
// registrations below are repeated on each call.
void InitQorLib96Unit() {
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    // The names must stand in the order of TDSActionType, since no values are given with them;
    // nbAppend, for example, is number 20 in both. A new action has to be added at the same place
    // in both lists.
    RegisterEnumType<TDSActionType>(
        "TDSActionType",
        {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh",
         "nbCheckBrowseMode", "nbDisableControls", "nbEnableControls", "nbOpen", "nbClose", "nbApplyChanges",
         "nbExecSQL", "nbStartTransaction", "nbCommit", "nbRollback", "nbAppend", "nbInsertCopy", "nbAppendCopy",
         "nbInsertCont", "nbAppendCont", "nbStartVerCtrl", "nbStopVerCtrl"});
    // FieldChanged is published as a method because SetDataSet looks it up by that name when it
    // takes over the event.
    DefineClass<tyOnFieldChange>()
        .Prop("DataSet", &tyOnFieldChange::DataSet, &tyOnFieldChange::SetDataSet)
        .Prop("Event", &tyOnFieldChange::Event, &tyOnFieldChange::SetEvent)
        .Method("FieldChanged", &tyOnFieldChange::FieldChanged);
    DefineClass<tyLinkIDTail>()
        .Prop("DataSet", &tyLinkIDTail::DataSet, &tyLinkIDTail::SetDataSet)
        .Prop("LinkIDTail", &tyLinkIDTail::LinkIDTail, &tyLinkIDTail::LinkIDTail);
    DefineClass<tyDS>()
        .Prop("Action", &tyDS::Action, &tyDS::Action)
        .Prop("DataSet", &tyDS::DataSet, &tyDS::SetDataSet);
    DefineClass<tyDSForward>()
        .Prop("ControlsDisabled", &tyDSForward::ControlsDisabled, &tyDSForward::ControlsDisabled)
        .Prop("DataSet", &tyDSForward::DataSet, &tyDSForward::SetDataSet);
    DefineClass<tyDSBackward>();
    DefineClass<tyDSDefVal>()
        .Prop("DataSet", &tyDSDefVal::DataSet, &tyDSDefVal::SetDataSet)
        .Prop("FieldNames", &tyDSDefVal::FieldNames, &tyDSDefVal::FieldNames);
  }
  for (TClass c : {tyDS::StaticClass(), tyDSForward::StaticClass(), tyDSBackward::StaticClass(), tyDSDefVal::StaticClass()})
    RegisterClassOnce(c);
  RegisterRootClasses({tyDS::StaticClass(), tyDSForward::StaticClass(), tyDSBackward::StaticClass(), tyDSDefVal::StaticClass()});
  RegisterClassOnce(tyOnFieldChange::StaticClass());
  RegisterClassOnce(tyLinkIDTail::StaticClass());
  RegisterRootClasses({tyOnFieldChange::StaticClass(), tyLinkIDTail::StaticClass()});
}

}  // namespace qor
