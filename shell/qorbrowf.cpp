#include "shell/qorbrowf.h"

#include "controls/qordbgrid.h"
#include "core/qormessages.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"
#include "shell/qorgbfr.h"

namespace qor {

// Of platform/widgets/dbgrids.h, whose grid options clash with the system grid's in one unit.
TDataSource* EditableDBGridSource(TControl* Control);

TBrowForm* BrowForm = nullptr;

TBrowForm::TBrowForm(TComponent* AOwner) : TCustomBrowForm(AOwner) {
  SetName("BrowForm");
  BrowForm = this;
  FFirstForm = Application && !Application->MainForm();
}

void TBrowForm::AfterConstruction() {
  TCustomBrowForm::AfterConstruction();
  // The designer's entry among the application's tools, before the size submenu.
  if (DesignMI && WinToolMenu && SizeMenuItem) {
    WinToolMenu->Items()->Remove(DesignMI);
    WinToolMenu->Items()->Insert(WinToolMenu->Items()->IndexOf(SizeMenuItem), DesignMI);
  }
  if (MainDM && MainDM->DesignAction) MainDM->DesignAction->SetEnabled(IsAdmin);
  // The options form made on the way must not become the main form in this window's place.
  if (FFirstForm) Application->SetMainForm(this);
}

void TBrowForm::BeforeDestruction() {
  if (BrowForm == this) BrowForm = nullptr;
  TCustomBrowForm::BeforeDestruction();
}

void TBrowForm::AddActionList(TCustomActionList* List) { TCustomForm::AddActionList(List); }
void TBrowForm::RemoveActionList(TCustomActionList* List) { TCustomForm::RemoveActionList(List); }

TDataSource* TBrowForm::FullCopySource(bool Update) {
  TWinControl* focused = ActiveControl();
  TDataSource* source = nullptr;
  if (auto* grid = Cast<TQORCustomDBGrid>(focused)) {
    // The grid's option bit 1024 (the tenth option) allows full copies.
    if (Update && (grid->GetReadOnly() || !grid->Options().Contains(TDBGridOption(10)))) return nullptr;
    source = grid->DataSource();
  } else {
    source = EditableDBGridSource(focused);
  }
  TDataSet* ds = source ? source->DataSet() : nullptr;
  if (!ds || !ListControlOf(ds)) return nullptr;
  return source;
}

void TBrowForm::UpdateActions() {
  TCustomBrowForm::UpdateActions();
  if (CopyContAction) CopyContAction->SetEnabled(FullCopySource(true) != nullptr);
}

void TBrowForm::CopyContActionExecute(TObject*) {
  TDataSource* source = FullCopySource(false);
  if (!source) return;
  TDataSet* ds = source->DataSet();
  TField* id = ds->FindField("ID");
  TField* base = ds->FindField("BASEID");
  TField* type = ds->FindField("TYPEID");
  if (!id || !base || !type) return;
  const std::int64_t value = id->AsLargeInt();
  if (value == 0) return;
  if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
  ds->Edit();
  base->SetAsLargeInt(value);
  type->SetAsInteger(0);
}

void TBrowForm::CloseActionExecute(TObject*) {
  SetModalResult(mrCancel);
  Close();
}

bool TBrowForm::CloseQuery() {
  if (!TCustomBrowForm::CloseQuery() || !FramesCanLeave(this)) return false;
  // The main window ends the program: the rows in edit in every window are its own. Not through
  // the environment's commit, which leaves the connections to the data layer; the window stays
  // open while the changes are neither saved nor undone.
  const bool main = Application && Application->MainForm() == this;
  return !MainDM || MainDM->SaveBeforeClosing(main ? nullptr : this, true);
}

void InitQorBrowFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TBrowForm>()
      .Implements<IXQORActionLists>()
      .Prop("FormStyle", &TBrowForm::FormStyle, &TBrowForm::SetFormStyle)
      .Prop("WindowState", &TBrowForm::WindowState, &TBrowForm::SetWindowState)
      .Field("PrintSetupAction", &TBrowForm::PrintSetupAction)
      .Field("CloseAction", &TBrowForm::CloseAction)
      .Field("CutAction", &TBrowForm::CutAction)
      .Field("CopyAction", &TBrowForm::CopyAction)
      .Field("PasteAction", &TBrowForm::PasteAction)
      .Field("SearchAllAction", &TBrowForm::SearchAllAction)
      .Field("CopyContAction", &TBrowForm::CopyContAction)
      .Field("PrintMenuItem", &TBrowForm::PrintMenuItem)
      .Field("PrintDivMI", &TBrowForm::PrintDivMI)
      .Field("WizMenuItem", &TBrowForm::WizMenuItem)
      .Field("WizDivMI", &TBrowForm::WizDivMI)
      .Field("DesignMI", &TBrowForm::DesignMI)
      .Method("PrintSetupActionExecute", &TBrowForm::PrintSetupActionExecute)
      .Method("CloseActionExecute", &TBrowForm::CloseActionExecute)
      .Method("CutActionExecute", &TBrowForm::CutActionExecute)
      .Method("CopyActionExecute", &TBrowForm::CopyActionExecute)
      .Method("PasteActionExecute", &TBrowForm::PasteActionExecute)
      .Method("SearchAllActionExecute", &TBrowForm::SearchAllActionExecute)
      .Method("CopyContActionExecute", &TBrowForm::CopyContActionExecute)
      .Method("AddStartMenuMIClick", &TBrowForm::AddStartMenuMIClick)
      .Method("DelStartMenuMIClick", &TBrowForm::DelStartMenuMIClick)
      .Method("ClearStartMenuMIClick", &TBrowForm::ClearStartMenuMIClick)
      .Method("FormActivate", &TBrowForm::FormActivate)
      .Method("FormDestroy", &TBrowForm::FormDestroy);
  RegisterRootClasses({TBrowForm::StaticClass(), TToolButton::StaticClass()});
  RegisterFormText(TBrowForm::StaticClass(), shellres::qorbrowf);
}

}  // namespace qor
