/*
 * Gives each window run-time inspection, a switch for showing grid fields, and removal of
 * components by tag. FormMouseMove remembers the component the pointer was last over, and the
 * inspector can then be opened on it. The menu handlers go through RunDesigner, which picks the
 * modal or the modeless function; both build their window with MakeInspector and give up quietly
 * when it returns null.
 */
#include "shell/qorrootf.h"

#include <vector>

#include "controls/qordbgrid.h"
#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "shell/formtexts.h"

namespace qor {

TClass DesignerFormClass = nullptr;

// Looked up at each call, so an inspector class registered late is still found.
TClass FindDesignerFormClass() { return DesignerFormClass ? DesignerFormClass : GetClass("TQORDesignerForm"); }

void TRootForm::SetDestroyTagComponents(int Tag) {
  // Collected first; a tagged control that goes with a tagged parent is not freed twice.
  std::vector<TComponent*> doomed;
  for (int i = 0; i < ComponentCount(); ++i)
    if (Components(i)->Tag() == Tag) doomed.push_back(Components(i));
  for (TComponent* c : doomed) {
    bool owned = false;
    // Freeing an earlier entry may have destroyed this one, so c is only compared as an address
    // until it is found among the owned components. If a tagged panel takes a tagged button with
    // it, the button's turn finds no match and is skipped.
    for (int i = 0; i < ComponentCount() && !owned; ++i) owned = Components(i) == c;
    if (owned) c->Free();
  }
}

void TRootForm::FormMouseMove(TObject* Sender, TShiftState, int, int) {
  auto* c = Cast<TComponent>(Sender);
  if (c == FLastMouseControl) return;
  // The request on the previous component is withdrawn before the new one is made, so the form is
  // not left subscribed to everything the pointer has crossed. The form itself is left out of both
  // calls, as it needs no notice of its own end.
  if (FLastMouseControl && FLastMouseControl != this) FLastMouseControl->RemoveFreeNotification(this);
  FLastMouseControl = c;
  if (c && c != this) c->FreeNotification(this);
}

void TRootForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // Without this the inspector could be opened on a component that no longer exists.
  if (Operation == opRemove && AComponent == FLastMouseControl) FLastMouseControl = nullptr;
}

namespace {
TCustomForm* MakeInspector(TObject* Object, const std::string& Caption) {
  TClass cls = FindDesignerFormClass();
  if (!cls) return nullptr;
  // Application owns the inspector, so it does not go down with the window it was opened from.
  auto* f = Cast<TCustomForm>(CreateComponent(cls, Application));
  if (!f) return nullptr;
  // The property is tested first, because the class is known just by reference or name and may not
  // publish a Target.
  if (Object && IsPublishedProp(f, "Target")) SetObjectProp(f, "Target", Object);
  if (!Caption.empty()) f->SetCaption(Caption);
  return f;
}
}  // namespace

void ShowInspectorModal(TObject* Object, const std::string& Caption) {
  TCustomForm* f = MakeInspector(Object, Caption);
  if (!f) return;
  // Frees the inspector when the function is left, after ShowModal has returned. The modeless
  // variant has no such guard, since its window must outlive the call.
  TAutoFree<TCustomForm> keep(f);
  f->SetWindowState(wsMaximized);
  f->ShowModal();
}

void ShowInspector(TObject* Object, const std::string& Caption) {
  TCustomForm* f = MakeInspector(Object, Caption);
  if (!f) return;
  f->SetBounds(0, 0, f->Width(), f->Height());
  f->Show();
}

void TRootForm::RunDesigner(TComponent* Target, bool Modal) {
  if (Modal) ShowInspectorModal(Target, "");
  else ShowInspector(Target, "");
}

void TRootForm::PopUpDesignerMIClick(TObject*) { RunDesigner(nullptr, true); }
void TRootForm::PopUpShowDesignerMIClick(TObject*) {
  // With no component under the pointer so far, or once it has been freed, the window itself is
  // inspected.
  RunDesigner(FLastMouseControl ? FLastMouseControl : this, false);
}
void TRootForm::PopUpFormDesignerMIClick(TObject*) { RunDesigner(this, true); }

void TRootForm::PopUpShowAllFieldsClick(TObject*) {
  if (!PopUpShowAllFields) return;
  // The new state is the opposite of the check mark. An unchecked entry gives true, the grids get
  // "*", and the mark is set last to match.
  const bool all = !PopUpShowAllFields->Checked();
  SetGridsVisibleFields(this, all ? "*" : "");
  PopUpShowAllFields->SetChecked(all);
}

void InitQorRootFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // DestroyTagComponents is published as a property, so assigning a number to it is what triggers
  // the removal.
  DefineClass<TRootForm>()
      .Field("ActionList", &TRootForm::ActionList)
      .Field("MainMenu", &TRootForm::MainMenu)
      .Field("RootPopupMenu", &TRootForm::RootPopupMenu)
      .Field("PopUpDesignerMI", &TRootForm::PopUpDesignerMI)
      .Field("PopUpShowDesignerMI", &TRootForm::PopUpShowDesignerMI)
      .Field("PopUpFormDesignerMI", &TRootForm::PopUpFormDesignerMI)
      .Field("PopUpShowAllFields", &TRootForm::PopUpShowAllFields)
      .Prop("DestroyTagComponents", &TRootForm::DestroyTagComponents, &TRootForm::SetDestroyTagComponents)
      .Method("FormCreate", &TRootForm::FormCreate)
      .Method("FormMouseMove", &TRootForm::FormMouseMove)
      .Method("PopUpDesignerMIClick", &TRootForm::PopUpDesignerMIClick)
      .Method("PopUpShowDesignerMIClick", &TRootForm::PopUpShowDesignerMIClick)
      .Method("PopUpFormDesignerMIClick", &TRootForm::PopUpFormDesignerMIClick)
      .Method("PopUpShowAllFieldsClick", &TRootForm::PopUpShowAllFieldsClick);
  RegisterFormText(TRootForm::StaticClass(), shellres::qorrootf);
}

}  // namespace qor
