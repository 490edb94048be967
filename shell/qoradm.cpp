/*
 * Registers the module's actions with its references object for as long as the module lives, and
 * passes object scripts on to the components it owns. The references object is made in the
 * constructor, gets its owner after construction, and is unregistered and freed before the
 * components go.
 */
#include "shell/qoradm.h"

#include "controls/qorrefs.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"

namespace qor {

// Made before the form text is read, so that they see the components it creates.
TActionDM::TActionDM(TComponent* AOwner) : TQORDataModule(AOwner), FRefs(New<TXQORRefs>()) {}

// Normally gone with BeforeDestruction already.
TActionDM::~TActionDM() { FreeAndNil(FRefs); }

void TActionDM::AfterConstruction() {
  TQORDataModule::AfterConstruction();
  FRefs->SetOwner(this);
  FRefs->RegisterActions(ActionList);
}

void TActionDM::Loaded() {
  // Registers the list as it stands once the form text has been read.
  if (FRefs) FRefs->RegisterActions(ActionList);
  TQORDataModule::Loaded();
}

void TActionDM::BeforeDestruction() {
  if (FRefs) {
    // Done before the inherited teardown. The pointer is nil afterwards, so later notifications
    // skip it and the destructor has nothing left to free.
    FRefs->UnregisterActions(ActionList);
    FreeAndNil(FRefs);
  }
  TQORDataModule::BeforeDestruction();
}

void TActionDM::Notification(TComponent* AComponent, TOperation Operation) {
  TQORDataModule::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == ActionList) ActionList = nullptr;
  if (FRefs) FRefs->Notification(AComponent, Operation);
}

void TActionDM::RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                             TObject* MasterObject, Variant& Result) {
  if (DebugProc) DebugProc("TActionDM.RunObjScript:1");
  // Cleared first, so that a value left by the caller is not taken for an answer.
  Result = Variant();
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    IPtr<IrRunner> runner;
    if (GetIntfEx(c, runner)) {
      runner->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
    } else {
      // Asked only of a component that is not itself a runner; the runner is then the control
      // behind its list.
      IPtr<IListControl> list;
      if (!GetIntfEx(c, list)) continue;
      if (GetIntfEx(list->GetListControl(), runner))
        runner->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
    }
    // An empty Result sends the search on: if the first runner assigns nothing and the second
    // assigns 5, the third is not asked.
    if (!Result.IsEmpty()) break;
  }
}

void InitQorADMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TActionDM>().Implements<IrRunner>().Field("ActionList", &TActionDM::ActionList);
  RegisterFormText(TActionDM::StaticClass(), shellres::qoradm);
  RegisterRootClasses({TActionDM::StaticClass()});
}

}  // namespace qor
