/*
 * Gives a window one selection object and sends its notifications, action updates and grid
 * commands there. The selection exists from the constructor until the end of BeforeDestruction,
 * and the panel list from AfterConstruction until the same point. Outside that span the handlers
 * find null and do nothing. Registration also makes both objects answer interface queries put to
 * the window.
 */
#include "shell/qorbasef.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"

namespace qor {

TBaseForm::TBaseForm(TComponent* AOwner) : TRootForm(AOwner) { MakeSelection(); }
TBaseForm::TBaseForm(TComponent* AOwner, int Dummy) : TRootForm(AOwner, Dummy) { MakeSelection(); }

// Both members point to one object: FSelection holds the counted reference, while FRefs is a plain
// pointer that gives access to the class's own methods.
void TBaseForm::MakeSelection() {
  FRefs = New<TXQORFormRefs>();
  FSelection = IPtr<IXQORSelection>(static_cast<IXQORSelection*>(FRefs));
}

void TBaseForm::AfterConstruction() {
  TRootForm::AfterConstruction();
  // Used without a test, since both constructors have already made the object.
  FRefs->SetOwner(this);
  FPanelList = IPtr<IQORPanelList>(static_cast<IQORPanelList*>(New<TQORPanelList>()));
}

void TBaseForm::BeforeDestruction() {
  // The inherited part runs first, while the selection and the panel list can still be reached.
  TRootForm::BeforeDestruction();
  FPanelList = nullptr;
  FSelection = nullptr;
  // The plain pointer does not keep the object alive, so it is cleared along with the reference
  // above.
  FRefs = nullptr;
}

void TBaseForm::Notification(TComponent* AComponent, TOperation Operation) {
  TRootForm::Notification(AComponent, Operation);
  // Notifications still arrive while owned components are being destroyed, after the selection has
  // been released; hence the test.
  if (FSelection) FSelection->Notification(AComponent, Operation);
}

void TBaseForm::UpdateActions() {
  TRootForm::UpdateActions();
  if (FSelection) FSelection->UpdateActions();
}

void TBaseForm::FormShow(TObject*) {
  if (FSelection) FSelection->UpdateActions();
}

void TBaseForm::DBGridEllipsisClick(TObject*) {
  if (FSelection) FSelection->ExecuteSelect();
}
void TBaseForm::DBGridSearchClick(TObject*) {
  if (FSelection) FSelection->Search();
}
void TBaseForm::DBGridCopyRecClick(TObject*) {
  if (FSelection) FSelection->CopyRecord();
}
// The menu entries share the grid handlers, so a change to search or copying reaches both.
void TBaseForm::WizSearchMIClick(TObject* Sender) { DBGridSearchClick(Sender); }
void TBaseForm::WizCopyRecMIClick(TObject* Sender) { DBGridCopyRecClick(Sender); }
void TBaseForm::BuildExcelActionExecute(TObject*) {
  if (FSelection) FSelection->BuildExcel();
}

void InitQorBaseFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The window answers these two with the objects it made, not with itself.
  TInterfaceEntry sel;
  sel.IID = IXQORSelection::IID;
  sel.Name = IXQORSelection::Name;
  // The cast is unchecked and relies on the entry being added only to this form's class. The
  // pointer is null once BeforeDestruction has run, and no reference is added here.
  sel.Get = [](TObject* o, void** out) -> IInterface* {
    IXQORSelection* s = static_cast<TBaseForm*>(o)->Selection();
    *out = s;
    return s;
  };
  TInterfaceEntry panels;
  panels.IID = IQORPanelList::IID;
  panels.Name = IQORPanelList::Name;
  panels.Get = [](TObject* o, void** out) -> IInterface* {
    IQORPanelList* p = static_cast<TBaseForm*>(o)->PanelList();
    *out = p;
    return p;
  };
  auto b = DefineClass<TBaseForm>();
  // The entries are moved into the class, so sel and panels must not be used after this.
  b.Class()->AddInterface(std::move(sel));
  b.Class()->AddInterface(std::move(panels));
  // FormShow and the Back, Next, Cancel and selected-field handlers are virtual, so a call through
  // these member pointers reaches a descendant's override.
  b.Field("SelectAction", &TBaseForm::SelectAction)
      .Field("WizBackAction", &TBaseForm::WizBackAction)
      .Field("WizNextAction", &TBaseForm::WizNextAction)
      .Field("WizCancelAction", &TBaseForm::WizCancelAction)
      .Field("SearchAction", &TBaseForm::SearchAction)
      .Field("CopyRecAction", &TBaseForm::CopyRecAction)
      .Field("BuildExcelAction", &TBaseForm::BuildExcelAction)
      .Method("DBGridEllipsisClick", &TBaseForm::DBGridEllipsisClick)
      .Method("DBGridSearchClick", &TBaseForm::DBGridSearchClick)
      .Method("DBGridCopyRecClick", &TBaseForm::DBGridCopyRecClick)
      .Method("WizSearchMIClick", &TBaseForm::WizSearchMIClick)
      .Method("WizCopyRecMIClick", &TBaseForm::WizCopyRecMIClick)
      .Method("BuildExcelActionExecute", &TBaseForm::BuildExcelActionExecute)
      .Method("WizBackMIClick", &TBaseForm::WizBackMIClick)
      .Method("WizNextMIClick", &TBaseForm::WizNextMIClick)
      .Method("WizCancelMIClick", &TBaseForm::WizCancelMIClick)
      .Method("WizSelectedFieldMIClick", &TBaseForm::WizSelectedFieldMIClick)
      .Method("FormShow", &TBaseForm::FormShow);
  RegisterRootClasses({TBaseForm::StaticClass()});
  RegisterFormText(TBaseForm::StaticClass(), shellres::qorbasef);
}

}  // namespace qor
