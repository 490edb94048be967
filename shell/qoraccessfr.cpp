/*
 * Shows and hides the users and operations lists together, lets the upper grid change its source,
 * and turns a click or a space into a posted grant or denial. Each list is reached through the
 * data source its grid is bound to at that moment, and the alternative sources are found by name
 * beside the operations data set. Opening the operations list runs SetAccessEnabled, which settles
 * the actions. Click and key both end in ToggleAccessCell, which does the edit, the post and the
 * cancel.
 */
#include "shell/qoraccessfr.h"

#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/extctrls.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"

namespace qor {

namespace {
// A missing grid, an unbound grid and a source without a data set all give null, so callers test
// one pointer.
TDataSet* GridDataSet(TQORDBGrid* Grid) {
  TDataSource* src = Grid ? Grid->DataSource() : nullptr;
  return src ? src->DataSet() : nullptr;
}

// The component Name of the module that owns the operations list (nil without one).
TDataSource* ModuleSource(TQORDBGrid* OperGrid, const std::string& Name) {
  // The search starts from the operations grid because the upper grid's source is switched at run
  // time, while this one is not rebound here.
  TDataSet* oper = GridDataSet(OperGrid);
  TComponent* owner = oper ? oper->Owner() : nullptr;
  return owner ? Cast<TDataSource>(owner->FindComponent(Name)) : nullptr;
}

// A column of another class or without a field gives an empty name, which ToggleAccessCell answers
// with false.
std::string FieldNameOf(TGridVector* Column) {
  auto* v = Cast<TQORDBVector>(Column);
  TField* f = v ? v->Field() : nullptr;
  return f ? f->FieldName() : std::string();
}
}  // namespace

bool IsGrantOnlyOperation(int TypeID) { return TypeID == -311001 || TypeID == -311002; }

// From GRANTED true and DENIED false, a click on DENIED leaves false and true, and a second click
// leaves both false. With GrantOnlyKept and TYPEID -311001 the first click already leaves both
// false: GRANTED is cleared and DENIED is not toggled.
bool ToggleAccessCell(TDataSet* DataSet, const std::string& FieldName, const bool* Child, bool GrantOnlyKept) {
  if (!DataSet) return false;
  const bool granted = SameText(FieldName, "GRANTED");
  if (!granted && !SameText(FieldName, "DENIED")) return false;
  bool grantOnly = false;
  // The type matters only for a click on DENIED. A row whose TYPEID is absent or null counts as an
  // ordinary operation.
  if (!granted && GrantOnlyKept) {
    TField* type = DataSet->FindField("TYPEID");
    grantOnly = type && !type->IsNull() && IsGrantOnlyOperation(type->AsInteger());
  }
  // Field values can be assigned only in an edit state, so this precedes the assignments.
  DataSet->Edit();
  if (Child) DataSet->FieldByName("CHILD")->SetAsBoolean(*Child);
  TField* own = DataSet->FieldByName(granted ? "GRANTED" : "DENIED");
  TField* other = DataSet->FieldByName(granted ? "DENIED" : "GRANTED");
  if (!grantOnly) own->SetAsBoolean(!own->AsBoolean());
  // Cleared even when the clicked cell itself was kept, so a click never leaves the opposite cell
  // true.
  other->SetAsBoolean(false);
  // A click refused leaves no row behind to be offered for saving again: a refusal for rights
  // gives the row up in its post, as every post does; any other refusal too, since a click holds
  // nothing the user typed to mend. The refusal is told by whoever catches it.
  try {
    DataSet->Post();
  } catch (...) {
    DataSet->Cancel();
    throw;
  }
  return true;
}

void TCompAccessFrame::AfterConstruction() {
  TGroupBoxFrame::AfterConstruction();
  if (TDataSet* oper = GridDataSet(OperDBGrid)) {
    // The handler is looked up by the name registered in InitQorAccessFrUnit, so a rename must
    // change both places.
    oper->AfterOpen = TDataSetNotifyEvent(MethodOf(this, "SetAccessEnabled"));
    oper->Close();
  }
  if (TDataSet* users = GridDataSet(UserDBGrid)) users->Close();
}

// A closed list counts as having operations; otherwise the action that opens it could not be used.
// Only an open list with no rows, or no list at all, disables the actions.
void TCompAccessFrame::SetAccessEnabled(TDataSet*) {
  if (!ViewAccessAction) return;
  TDataSet* oper = GridDataSet(OperDBGrid);
  bool enabled = oper != nullptr;
  if (oper && oper->Active()) enabled = oper->RecordCount() > 0;
  ViewAccessAction->SetEnabled(enabled);
  if (MainDM && MainDM->AccessFormAction) MainDM->AccessFormAction->SetEnabled(enabled);
  if (OneOperViewAction) {
    // The switch makes sense only while the lists are shown, and needs a second source to switch
    // to.
    OneOperViewAction->SetVisible(enabled && ViewAccessAction->Checked());
    OneOperViewAction->SetEnabled(enabled && ModuleSource(OperDBGrid, "OneOperDS") != nullptr);
  }
}

void TCompAccessFrame::ViewAccessActionExecute(TObject*) {
  // The visibility is read back afterwards, so the lists and check marks follow the state actually
  // reached.
  SetParentVisible(!GetParentVisible());
  const bool shown = GetParentVisible();
  if (shown) {
    // Operations belong to the chosen user, so users open first and close last.
    if (TDataSet* d = GridDataSet(UserDBGrid)) d->Open();
    if (TDataSet* d = GridDataSet(OperDBGrid)) d->Open();
  } else {
    if (TDataSet* d = GridDataSet(OperDBGrid)) d->Close();
    if (TDataSet* d = GridDataSet(UserDBGrid)) d->Close();
  }
  if (ViewAccessAction) ViewAccessAction->SetChecked(shown);
  // Opening the operations list ran SetAccessEnabled while the action still had its old check
  // mark, so the visibility is set again from the new one.
  if (OneOperViewAction && ViewAccessAction) OneOperViewAction->SetVisible(ViewAccessAction->Checked());
}

void TCompAccessFrame::OneOperViewActionExecute(TObject*) {
  if (!UserDBGrid || !OneOperViewAction) return;
  // Checked means the upper grid shows for whom the operation is set. From unchecked, the grid
  // goes to OneOperDS and the action ends checked; the next run returns to UserDS.
  const bool backToUsers = OneOperViewAction->Checked();
  UserDBGrid->SetDataSource(ModuleSource(OperDBGrid, backToUsers ? "UserDS" : "OneOperDS"));
  if (GroupBox) {
    SetCaption(backToUsers ? "Пользователи" : "Типы и группы");
    GroupBox->SetDataSource(UserDBGrid->DataSource());
  }
  // Opens the list just bound; the one left behind is not closed here.
  if (TDataSet* d = GridDataSet(UserDBGrid)) d->Open();
  OneOperViewAction->SetChecked(!backToUsers);
}

void TCompAccessFrame::OperDBGridCellClick(TGridVector* Column) {
  // The null Child leaves CHILD as it is, and the false skips the TYPEID check.
  ToggleAccessCell(GridDataSet(OperDBGrid), FieldNameOf(Column), nullptr, false);
}

void TCompAccessFrame::OperDBGridKeyPress(TObject* Sender, std::string& Key) {
  if (Key != " ") return;
  auto* grid = Cast<TQORCustomDBGrid>(Sender);
  if (grid) OperDBGridCellClick(grid->CurrentVector());
}

// The null tests in the handlers rely on these pointers being cleared when a component goes.
void TCompAccessFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TGroupBoxFrame::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == UserDBGrid) UserDBGrid = nullptr;
  if (AComponent == OperSplitter) OperSplitter = nullptr;
  if (AComponent == OperPanel) OperPanel = nullptr;
  if (AComponent == OperGroupBox) OperGroupBox = nullptr;
  if (AComponent == OperDBGrid) OperDBGrid = nullptr;
  if (AComponent == ViewAccessAction) ViewAccessAction = nullptr;
  if (AComponent == OneOperViewAction) OneOperViewAction = nullptr;
}

void InitQorAccessFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCompAccessFrame>()
      .Field("UserDBGrid", &TCompAccessFrame::UserDBGrid)
      .Field("OperSplitter", &TCompAccessFrame::OperSplitter)
      .Field("OperPanel", &TCompAccessFrame::OperPanel)
      .Field("OperGroupBox", &TCompAccessFrame::OperGroupBox)
      .Field("OperDBGrid", &TCompAccessFrame::OperDBGrid)
      .Field("ViewAccessAction", &TCompAccessFrame::ViewAccessAction)
      .Field("OneOperViewAction", &TCompAccessFrame::OneOperViewAction)
      .Method("SetAccessEnabled", &TCompAccessFrame::SetAccessEnabled)
      .Method("ViewAccessActionExecute", &TCompAccessFrame::ViewAccessActionExecute)
      .Method("OneOperViewActionExecute", &TCompAccessFrame::OneOperViewActionExecute)
      .Method("OperDBGridCellClick", &TCompAccessFrame::OperDBGridCellClick)
      .Method("OperDBGridKeyPress", &TCompAccessFrame::OperDBGridKeyPress);
  RegisterFormText(TCompAccessFrame::StaticClass(), shellres::qoraccessfr);
  RegisterRootClasses({TCompAccessFrame::StaticClass()});
}

}  // namespace qor
