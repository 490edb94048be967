#include "shell/qorwizf.h"

#include <algorithm>
#include <vector>

#include "controls/qoraccessctrls.h"
#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qordbtreeview.h"
#include "controls/qorrefs.h"
#include "core/qorco.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qorappintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/lists.h"
#include "platform/classes/registry.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"
#include "shell/qorobjdm.h"

namespace qor {

namespace {

TYA* ArgsOf(TObject* Obj) { return New<TYA>(nullptr, std::initializer_list<TVarRec>{Obj}); }

// Every control of the kind under Root, at any depth.
template <class T>
void CollectControls(TWinControl* Root, std::vector<TWeakRef>& Out) {
  if (!Root) return;
  for (int i = 0; i < Root->ControlCount(); ++i) {
    TControl* c = Root->Controls(i);
    if (Is<T>(c)) Out.emplace_back(c);
    if (auto* w = Cast<TWinControl>(c)) CollectControls<T>(w, Out);
  }
}

template <class T>
T* Alive(const TWeakRef& Ref) {
  return static_cast<T*>(static_cast<TObject*>(Ref.Get()));
}

TDataSet* GridDataSet(TQORCustomDBGrid* Grid) {
  TDataSource* ds = Grid ? Grid->DataSource() : nullptr;
  return ds ? ds->DataSet() : nullptr;
}

}  // namespace

bool WizGranted(TComponent* Component, const std::string& Ident) {
  if (!Component || !RootAppIntf) return true;
  IPtr<IAccessObjects> access = RootAppIntf->GetAccessObjects();
  return !access || access->IsGranted(Component, Ident, aoVisible);
}

// ---------------------------------------------------------------------------------------------
// TWiz

TWiz::TWiz(TComponent* AOwner) : TQORPack(AOwner) {}

void TWiz::AfterConstruction() {
  TQORPack::AfterConstruction();
  AttachToRoot(this);
  FStartAction = New<TAction>(nullptr);
  FStartAction->SetOnExecute(TNotifyEvent(MethodOf(this, "StartActionExecute")));
  FStartAction->FreeNotification(this);
}

void TWiz::BeforeDestruction() {
  // A wizard freed inside its own walk ends it unconfirmed: its rows are cancelled (left in edit
  // they would reach the server with the list's next move), and no hold outlives it.
  try {
    SettleHeldRows(TWalkEnd::Unconfirmed);
  } catch (...) {
    FHeld.clear();  // a cancel that failed is not raised out of a destructor
  }
  // What the host's bar made for the action goes with the wizard; so does the action.
  if (FItems) {
    while (FItems->Count() > 0) {
      TObject* item = FItems->Items(FItems->Count() - 1);
      FItems->Delete(FItems->Count() - 1);
      if (auto* c = Cast<TComponent>(item)) c->RemoveFreeNotification(this);
      qor::Free(item);
    }
    FreeAndNil(FItems);
  }
  if (FStartAction) {
    FStartAction->RemoveFreeNotification(this);
    TAction* action = FStartAction;
    FStartAction = nullptr;
    action->Free();
  }
  if (FClientModule) FClientModule->RemoveFreeNotification(this);
  FClientModule = nullptr;
  if (QORAppOrNil()) DetachFromRoot(this);
  TQORPack::BeforeDestruction();
}

void TWiz::Notification(TComponent* AComponent, TOperation Operation) {
  TQORPack::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStartAction) FStartAction = nullptr;
  if (AComponent == FClientModule) FClientModule = nullptr;
  if (FItems) FItems->Remove(AComponent);
}

std::string TWiz::Caption() const { return FStartAction ? FStartAction->Caption() : std::string(); }

void TWiz::SetCaption(const std::string& Value) {
  if (!FStartAction) return;
  FStartAction->SetCaption(Value);
  if (FStartAction->Hint().empty()) FStartAction->SetHint(Value);
  ReapplyStepCaptions();
}

void TWiz::ReapplyStepCaptions() {
  for (int i = 0; i < FormCount(); ++i)
    if (auto* f = Cast<TWizForm>(GetForm(i))) f->ApplyWizCaption();
}

std::string TWiz::Hint() const { return FStartAction ? FStartAction->Hint() : std::string(); }
void TWiz::SetHint(const std::string& Value) {
  if (FStartAction) FStartAction->SetHint(Value);
}
int TWiz::ImageIndex() const { return FStartAction ? FStartAction->ImageIndex() : -1; }
void TWiz::SetImageIndex(int Value) {
  if (FStartAction) FStartAction->SetImageIndex(Value);
}
std::string TWiz::ShortCut() const {
  return FStartAction && FStartAction->ShortCut() ? ShortCutToText(FStartAction->ShortCut()) : std::string();
}
void TWiz::SetShortCut(const std::string& Value) {
  if (FStartAction) FStartAction->SetShortCut(Value.empty() ? TShortCut(0) : TextToShortCut(Value));
}
bool TWiz::ShowCaption() const { return FStartAction && FStartAction->Tag() == 1; }
void TWiz::SetShowCaption(bool Value) {
  if (FStartAction) FStartAction->SetTag(Value ? 1 : 0);
}

void TWiz::SetClientModule(TComponent* Value) {
  if (Value == FClientModule) return;
  if (FClientModule) FClientModule->RemoveFreeNotification(this);
  FClientModule = Value;
  if (FClientModule) FClientModule->FreeNotification(this);
}

TObjDM* TWiz::ClientDM() const {
  if (!FClientModule) return nullptr;
  if (auto* dm = Cast<TObjDM>(FClientModule)) return dm;
  return Cast<TObjDM>(FClientModule->Owner());
}

bool TWiz::GetWizEnabled() {
  bool result = true;
  if (OnGetWizEnabled.Assigned()) OnGetWizEnabled(this, result);
  return result;
}

void TWiz::PlaceStartAction(TWizForm* Form) {
  if (!FStartAction || !Form) return;
  if (!FItems) FItems = New<TObjectList>(false);
  ChangeOwner(FStartAction, Form);
  FStartAction->SetActionList(Form->ActionList);
  // The category files the action: printing, scripts as a menu item only, or with a tool button
  // as well; each "@" part of the caption nests it one menu deeper.
  std::string category;
  std::string caption = FStartAction->Caption();
  if (FStartAction->ImageIndex() == 54 || caption.rfind("Печать ", 0) == 0) category = "0\\Печать";
  else if (FStartAction->ImageIndex() == -1) category = "0\\Сценарии";
  else category = "*\\Сценарии";
  for (std::size_t at = caption.find('@'); at != std::string::npos; at = caption.find('@')) {
    category += "\\" + caption.substr(0, at);
    caption.erase(0, at + 1);
  }
  FStartAction->SetCategory(category);
  FStartAction->SetCaption(caption);
  IPtr<IXQORActionBar> bar;
  if (FindOwnerIntf(this, bar) && bar) {
    const int before = FItems->Count();
    bar->UpdateActionItem(FStartAction, FItems);
    for (int i = before; i < FItems->Count(); ++i)
      if (auto* c = Cast<TComponent>(FItems->Items(i))) c->FreeNotification(this);
  }
  FStartAction->SetEnabled(WizGranted(Form->ActionList, Form->GetScriptsCategory()) &&
                           WizGranted(FStartAction, FStartAction->Caption()));
}

void TWiz::StartActionExecute(TObject*) {
  // The run from the start action is a wait, its own loop passes before and after the walk
  // included: an update posted to the window behind before the start would free this wizard there.
  const TWait run;
  TWeakRef self(this);
  TCustomForm* caller = Screen ? Screen->ActiveForm() : nullptr;
  if (Is<TWizForm>(caller)) caller = nullptr;
  // Tracked, so that a window or control freed by the run is not touched afterwards.
  const bool callerTracked = caller && IsObjectTracked(caller);
  TWinControl* control = caller ? caller->ActiveControl() : nullptr;
  const bool controlTracked = control && IsObjectTracked(control);
  if (caller) {
    TrackObject(caller);
    if (control) TrackObject(control);
    caller->SetEnabled(false);
    if (Application) Application->ProcessMessages();
  }
  auto restore = [&] {
    if (self.Get() && FStartAction) FStartAction->SetEnabled(true);
    auto* form = caller ? static_cast<TCustomForm*>(TrackedObjectOrNil(caller)) : nullptr;
    auto* active = control ? static_cast<TWinControl*>(TrackedObjectOrNil(control)) : nullptr;
    if (form) {
      form->SetEnabled(true);
      // A control that can no longer take the focus (hidden or disabled meanwhile) is left: the
      // window keeps the one it has rather than ending a finished run with an error.
      if (active && active->CanFocus()) {
        form->SetActiveControl(active);
        if (form->Visible() && form->Enabled()) active->SetFocus();
      }
    }
    if (form && !callerTracked) UntrackObject(form);
    if (active && !controlTracked) UntrackObject(active);
    if (Application) Application->ProcessMessages();
  };
  if (FStartAction) FStartAction->SetEnabled(false);
  FRunError = nullptr;
  FPassErrors = true;
  try {
    RunAndFreeArgs(ArgsOf(this));
  } catch (...) {
    if (self.Get()) FPassErrors = false;
    restore();
    throw;
  }
  std::exception_ptr error;
  if (self.Get()) {
    FPassErrors = false;
    std::swap(error, FRunError);
  }
  restore();
  if (error) std::rethrow_exception(error);
}

std::int32_t TWiz::AcceptIt(TYA*) {
  TWeakRef self(this);
  try {
    return Walk();
  } catch (...) {
    // Run from the start action, the error goes to the action's execution (the step protocol
    // would show it and answer as if a step had failed).
    if (!self.Get() || !FPassErrors) throw;
    FRunError = std::current_exception();
    return -1;
  }
}

void TWiz::HoldStepLists(TCustomForm* Step) {
  auto* form = Cast<TWizForm>(Step);
  if (!form || !form->HoldsItsLists()) return;
  std::vector<TWeakRef> grids;
  CollectControls<TQORCustomDBGrid>(form, grids);
  for (auto& ref : grids) {
    TDataSet* ds = GridDataSet(Alive<TQORCustomDBGrid>(ref));
    if (!ds || std::any_of(FHeld.begin(), FHeld.end(), [ds](const TWeakRef& r) { return r.Get() == ds; })) continue;
    if (!FHeldLetGo) ds->HoldPosts();
    FHeld.emplace_back(ds);
  }
}

void TWiz::LetHeldRowsGo() {
  if (FHeldLetGo) return;
  for (auto& ref : FHeld)
    if (auto* ds = Alive<TDataSet>(ref)) ds->ReleasePosts();
  FHeldLetGo = true;
}

void TWiz::HoldRowsAgain() {
  if (!FHeldLetGo) return;
  FHeldLetGo = false;
  for (auto& ref : FHeld)
    if (auto* ds = Alive<TDataSet>(ref)) ds->HoldPosts();
}

void TWiz::SettleHeldRows(TWalkEnd End) {
  const std::vector<TWeakRef> held = std::move(FHeld);
  FHeld.clear();
  const bool lifted = FHeldLetGo;
  FHeldLetGo = false;
  // Every list is settled, also after one whose cancel failed; the first failure is raised then.
  std::exception_ptr failed;
  for (auto& ref : held)
    if (auto* ds = Alive<TDataSet>(ref)) {
      if (!lifted) ds->ReleasePosts();
      if (End != TWalkEnd::Unconfirmed || !ds->Active()) continue;
      try {
        ds->Cancel();
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
    }
  if (failed) std::rethrow_exception(failed);
}

std::int32_t TWiz::Walk() {
  if (FormCount() == 0) return 0;
  TCustomForm* f = FirstForm();
  if (auto* w = Cast<TWizForm>(f); w && (!w->WizEnabled() || !WizGranted(w, w->Caption()))) f = w->NextForm();
  if (!f) return 0;
  TWeakRef self(this);
  // The walk is a wait: what is posted to the windows behind it (a refresh that rebuilds the
  // panel holding this wizard) or ticks there waits for its end, also between the steps and
  // while the named steps let the loop run.
  const TWait walk;
  const std::int32_t started = RunNamedStep(this, "WizStart", ArgsOf(this));
  if (started > 0) return started;
  if (!self.Get()) return -1;
  TWeakRef client(FClientModule);
  auto endView = [&] {
    auto* module = static_cast<TComponent*>(static_cast<TObject*>(client.Get()));
    TObjDM* dm = module ? Cast<TObjDM>(module) : nullptr;
    if (module && !dm) dm = Cast<TObjDM>(module->Owner());
    if (dm) dm->EndViewUpdate();
  };
  // The walk's end, decided here only; anything that leaves the loop otherwise is unconfirmed.
  TWalkEnd end = TWalkEnd::Unconfirmed;
  try {
    // From here the lists of the steps are the walk's (also those of steps not reached yet: a
    // script of an earlier step may write into them).
    for (int i = 0; i < FormCount(); ++i) HoldStepLists(GetForm(i));
    TWeakRef form(f);
    while (form.Get()) {
      f = Alive<TCustomForm>(form);
      if (f->FormStyle() == fsMDIChild) {
        // Not shown modally: the walk ends here and the window takes the rows as they stand.
        end = TWalkEnd::HandedOver;
        break;
      }
      f->Hide();
      HoldStepLists(f);  // a grid its scripts placed since
      const TModalResult r = f->ShowModal();
      // A step freed by its own scripts ends the walk: nothing of it is read again.
      if (!form.Get() || !self.Get()) break;
      TCustomForm* next = nullptr;
      if (auto* w = Cast<TWizForm>(f)) {
        if (r == mrYes) next = w->NextForm();
        else if (r == mrNo) next = w->PriorForm();
      } else if (r == mrYes) {
        next = NextForm(f);
      } else if (r == mrNo) {
        next = PriorForm(f);
      }
      // Moving on from the last step, whoever moved, is the user's confirmation.
      if (r == mrOk || (r == mrYes && !next)) {
        end = TWalkEnd::Confirmed;
        break;
      }
      if (r != mrYes && r != mrNo) break;
      form = TWeakRef(next);
    }
  } catch (...) {
    if (self.Get()) {
      try {
        SettleHeldRows(TWalkEnd::Unconfirmed);
      } catch (...) {
        // the walk's own error is the one told
      }
    }
    endView();
    throw;
  }
  // Before the view is read again (a refresh would post what is still held), and before
  // "WizFinal", which sees the rows as the walk's end left them.
  if (self.Get()) {
    try {
      SettleHeldRows(end);
    } catch (...) {
      endView();
      throw;
    }
  }
  endView();
  if (!self.Get()) return -1;
  RunNamedStep(this, "WizFinal", ArgsOf(this));
  if (!self.Get()) return -1;
  for (int i = 0; i < FormCount(); ++i) {
    auto* w = Cast<TWizForm>(GetForm(i));
    if (!w || !w->SelectRootOnTrees) continue;
    std::vector<TWeakRef> trees;
    CollectControls<TTreeView>(w, trees);
    for (auto& ref : trees)
      if (auto* tree = Alive<TTreeView>(ref))
        if (TTreeNode* first = tree->Items()->GetFirstNode()) tree->SetSelected(first);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TWizForm

void TWizForm::AfterConstruction() {
  TUtilForm::AfterConstruction();
  if (auto* wiz = Cast<TWiz>(Owner())) SetParentComponent(wiz);
  ExitOnEscape = true;
  ExitOnDelete = true;
}

void TWizForm::SetParentComponent(TComponent* Value) {
  auto* wiz = Cast<TWiz>(Value);
  if (!wiz || wiz == FWiz) return;
  // A step read inside a wizard's text joins the wizard's list as the wizard's own.
  if (Owner() != wiz) ChangeOwner(this, wiz);
  if (FWiz) FWiz->RemoveFreeNotification(this);
  FWiz = Cast<TWiz>(wiz->SharedPack());
  if (!FWiz) return;
  FWiz->FreeNotification(this);
  ApplyWizCaption();
  if (FWiz->FormCount() == 1 && FWiz->GetForm(0) == this) FWiz->PlaceStartAction(this);
}

void TWizForm::Notification(TComponent* AComponent, TOperation Operation) {
  TUtilForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FWiz) FWiz = nullptr;
  if (Operation == opInsert)
    if (auto* grid = Cast<TQORCustomDBGrid>(AComponent)) {
      grid->OnKeyDown = TKeyEvent(MethodOf(this, "FormKeyDown"));
      grid->OnKeyPress = TKeyPressEvent(MethodOf(this, "FormKeyPress"));
    }
}

void TWizForm::FormDestroy(TObject*) {
  if (FWiz) FWiz->RemoveFreeNotification(this);
  FWiz = nullptr;
}

bool TWizForm::GetWizEnabled() {
  bool result = FWiz && FWiz->WizEnabled();
  if (result && OnGetWizEnabled.Assigned()) OnGetWizEnabled(this, result);
  return result;
}

TForm* TWizForm::Neighbour(int Step) {
  if (!FWiz) return nullptr;
  const int at = FWiz->IndexOfForm(this);
  if (at < 0) return nullptr;
  for (int i = at + Step; i >= 0 && i < FWiz->FormCount(); i += Step) {
    auto* w = Cast<TWizForm>(FWiz->GetForm(i));
    if (w && w->WizEnabled() && WizGranted(w, w->Caption())) return w;
  }
  return nullptr;
}

TForm* TWizForm::NextForm() { return Neighbour(1); }
TForm* TWizForm::PriorForm() { return Neighbour(-1); }

void TWizForm::SetWizCaption(const std::string& Value) {
  FWizCaption = Value;
  ApplyWizCaption();
}

void TWizForm::ApplyWizCaption() {
  if (FWiz) SetCaption(FWiz->Caption() + " - " + FWizCaption);
  else if (!FWizCaption.empty()) SetCaption(FWizCaption);
}

void TWizForm::FormShow(TObject* Sender) {
  TUtilForm::FormShow(Sender);
  // A grid a stored text places on the step is owned by the text's root, not by the step, so its
  // insertion never reached the step: it gets the step's keys here, unless it has its own.
  std::vector<TWeakRef> grids;
  CollectControls<TQORCustomDBGrid>(this, grids);
  for (auto& ref : grids)
    if (auto* grid = Alive<TQORCustomDBGrid>(ref); grid && !grid->OnKeyDown.Assigned()) {
      grid->OnKeyDown = TKeyEvent(MethodOf(this, "FormKeyDown"));
      if (!grid->OnKeyPress.Assigned()) grid->OnKeyPress = TKeyPressEvent(MethodOf(this, "FormKeyPress"));
    }
  if (FWiz && WizBackAction) WizBackAction->SetEnabled(!OnlyForward && !FWiz->OnlyForward && PriorForm());
  if (OnFormShow.Assigned()) OnFormShow(this);
  TWeakRef self(this);
  RunNamedStep(this, "FormShow", ArgsOf(Sender));
  if (!self.Get()) return;
  Perform(WM_HIDEGRIDEDITORS);
  UpdateAccessControls(this);
}

void TWizForm::FinishGridEditing() {
  std::vector<TWeakRef> grids;
  CollectControls<TQORCustomDBGrid>(this, grids);
  for (auto& ref : grids)
    if (auto* grid = Alive<TQORCustomDBGrid>(ref)) grid->FinishEditing();
}

void TWizForm::HideGridEditors(TMessage&) {
  std::vector<TWeakRef> grids;
  CollectControls<TQORCustomDBGrid>(this, grids);
  for (auto& ref : grids) {
    auto* grid = Alive<TQORCustomDBGrid>(ref);
    if (!grid) continue;
    grid->HideEditor();
    if (TWinControl* editor = grid->InplaceEditor()) editor->SetVisible(false);
    if (TDataSet* ds = GridDataSet(grid); ds && ds->State() == dsInsert) grid->SetVectorIndex(0);
  }
}

void TWizForm::WizBackMIClick(TObject* Sender) {
  TUtilForm::WizBackMIClick(Sender);
  TWeakRef self(this);
  if (OnBackMIClick.Assigned()) OnBackMIClick(this);
  if (!self.Get()) return;
  const std::int32_t r = RunNamedStep(this, "BackMIClick", ArgsOf(Sender));
  if (self.Get() && r <= 0) SetModalResult(mrNo);
}

void TWizForm::WizNextMIClick(TObject* Sender) {
  TUtilForm::WizNextMIClick(Sender);
  TWeakRef self(this);
  FinishGridEditing();
  // Next on the last step: its handlers may post what the walk held. The holds are back when they
  // return; whether the walk ended confirmed is decided where the step's result is read.
  TWeakRef wiz(FWiz);
  // A step's enabled check that raises here raises again where the next step is taken, after the
  // handlers, as it always did; meanwhile the rows stay held.
  bool confirming = false;
  try {
    confirming = FWiz && !NextForm();
  } catch (const Exception&) {
    confirming = false;
  }
  if (confirming) FWiz->LetHeldRowsGo();
  auto holdAgain = [&] {
    if (confirming && wiz.Get()) Alive<TWiz>(wiz)->HoldRowsAgain();
  };
  try {
    if (OnNextMIClick.Assigned()) OnNextMIClick(this);
    if (!self.Get()) return;
    const std::int32_t r = RunNamedStep(this, "NextMIClick", ArgsOf(Sender));
    if (!self.Get() || r > 0) {
      holdAgain();
      return;
    }
    if (TObjDM* dm = FWiz ? FWiz->ClientDM() : nullptr) dm->BeginViewUpdate();
    if (self.Get()) SetModalResult(NextForm() ? mrYes : mrOk);
  } catch (...) {
    holdAgain();
    throw;
  }
  holdAgain();
}

void TWizForm::WizCancelMIClick(TObject* Sender) {
  TUtilForm::WizCancelMIClick(Sender);
  if (!ConfirmCancel()) return;
  TWeakRef self(this);
  if (OnCancelMIClick.Assigned()) OnCancelMIClick(this);
  if (!self.Get()) return;
  const std::int32_t r = RunNamedStep(this, "CancelMIClick", ArgsOf(Sender));
  if (!self.Get() || r > 0) return;
  // Every grid of the step, wherever it stands: a step's grids sit in its client panel.
  std::vector<TWeakRef> grids;
  CollectControls<TQORCustomDBGrid>(this, grids);
  for (auto& ref : grids)
    if (TDataSet* ds = GridDataSet(Alive<TQORCustomDBGrid>(ref))) ds->Cancel();
  if (self.Get()) SetModalResult(mrCancel);
}

bool TWizForm::ConfirmCancel() { return DlgYN("Закрыть окно?"); }

void TWizForm::FormClose(TObject*, TCloseAction& Action) {
  if (ModalResult() != mrCancel) FinishGridEditing();
  if (ModalResult() == mrNone && Action != caFree) {
    WizCancelMIClick(this);
    if (ModalResult() != mrCancel) Action = caNone;
  }
}

void TWizForm::NativeClose() {
  if (FormState().Contains(fsModal) && ModalResult() == mrNone) {
    WizCancelMIClick(this);
    return;
  }
  TUtilForm::NativeClose();
}

void TWizForm::FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
  auto* grid = Cast<TQORDBRecGrid>(Sender);
  if (!grid) return;
  TDataSet* ds = GridDataSet(grid);
  if (Key == VK_ESCAPE && ExitOnEscape) {
    if (ds && (ds->State() == dsBrowse || ds->State() == dsInsert)) {
      Key = 0;
      WizCancelMIClick(this);
    }
    return;
  }
  if (Key == VK_DELETE && Shift.Contains(ssCtrl) && ExitOnDelete) {
    if (!grid->CanDelete()) {
      Key = 0;
      return;
    }
    TQORDBGridOptions options = grid->Options();
    options.Exclude(dgConfirmDelete);
    grid->SetOptions(options);
    if (AskYesNo("Удалить и выйти?") != IDYES) Key = 0;
    else Close();
  }
}

// ---------------------------------------------------------------------------------------------
// tyButton

void tyButton::AfterConstruction() {
  TY::AfterConstruction();
  SetParentComponent(Owner());
}

void tyButton::BeforeDestruction() {
  if (FButton) {
    FButton->RemoveFreeNotification(this);
    TComponent* button = FButton;
    FButton = nullptr;
    button->Free();
  }
  TY::BeforeDestruction();
}

TSpeedButton* tyButton::Button() const noexcept { return static_cast<TSpeedButton*>(FButton); }

void tyButton::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FButton) FButton = nullptr;
}

void tyButton::SetParentComponent(TComponent* Value) {
  if (Value && Value != Owner()) TY::SetParentComponent(Value);
  auto* form = Cast<TWizForm>(Value);
  if (!form || FButton) return;
  auto* button = New<TQORSpeedButton>(form);
  FButton = button;
  button->FreeNotification(this);
  button->SetParent(form->ButtomPanel);
  button->SetAlign(alLeft);
  button->SetWidth(88);
  button->SetVisible(false);
  button->OnClick = TNotifyEvent(MethodOf(this, "ButtonClick"));
  ApplyToButton();
}

void tyButton::SetCaption(const std::string& Value) {
  FCaption = Value;
  ApplyToButton();
}

void tyButton::SetHint(const std::string& Value) {
  FHint = Value;
  ApplyToButton();
}

void tyButton::ApplyToButton() {
  TSpeedButton* button = Button();
  if (!button) return;
  button->SetCaption(FCaption);
  button->SetVisible(!FCaption.empty());
  button->SetHint(FHint);
  button->SetShowHint(!FHint.empty());
}

void tyButton::ButtonClick(TObject*) {
  if (!RequestText.empty() && AskYesNo(RequestText) != IDYES) return;
  RunAndFreeArgs(ArgsOf(this));
}

// ---------------------------------------------------------------------------------------------

void InitQorWizFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TWiz>()
      .Prop("Caption", &TWiz::Caption, &TWiz::SetCaption)
      .Prop("Hint", &TWiz::Hint, &TWiz::SetHint)
      .Prop("ImageIndex", &TWiz::ImageIndex, &TWiz::SetImageIndex)
      .Prop("ShortCut", &TWiz::ShortCut, &TWiz::SetShortCut)
      .Prop("ShowCaption", &TWiz::ShowCaption, &TWiz::SetShowCaption)
      .Prop("ClientModule", &TWiz::ClientModule, &TWiz::SetClientModule)
      .Prop("OnGetWizEnabled", &TWiz::OnGetWizEnabled, &TWiz::OnGetWizEnabled)
      .Prop("OnlyForward", &TWiz::OnlyForward, &TWiz::OnlyForward)
      .Prop("WizEnabled", &TWiz::WizEnabled)
      .Method("StartActionExecute", &TWiz::StartActionExecute);
  DefineClass<TWizForm>()
      .Field("CancelSpeedBtn", &TWizForm::CancelSpeedBtn)
      .Field("OkSpeedBtn", &TWizForm::OkSpeedBtn)
      .Field("BackBtn", &TWizForm::BackBtn)
      .Field("SelectBtn", &TWizForm::SelectBtn)
      .Field("Shape1", &TWizForm::Shape1)
      .Field("Shape2", &TWizForm::Shape2)
      .Field("Shape3", &TWizForm::Shape3)
      .Field("Shape4", &TWizForm::Shape4)
      .Field("WizAction", &TWizForm::WizAction)
      .Field("WizCommitMI", &TWizForm::WizCommitMI)
      .Field("WizRollbackMI", &TWizForm::WizRollbackMI)
      .Field("WizCommitDivMI", &TWizForm::WizCommitDivMI)
      .Prop("ExitOnDelete", &TWizForm::ExitOnDelete, &TWizForm::ExitOnDelete)
      .Prop("ExitOnEscape", &TWizForm::ExitOnEscape, &TWizForm::ExitOnEscape)
      .Prop("LinksRequired", &TWizForm::LinksRequired, &TWizForm::LinksRequired)
      .Prop("NextForm", &TWizForm::NextForm)
      .Prop("PriorForm", &TWizForm::PriorForm)
      .Prop("OnBackMIClick", &TWizForm::OnBackMIClick, &TWizForm::OnBackMIClick)
      .Prop("OnNextMIClick", &TWizForm::OnNextMIClick, &TWizForm::OnNextMIClick)
      .Prop("OnCancelMIClick", &TWizForm::OnCancelMIClick, &TWizForm::OnCancelMIClick)
      .Prop("OnFormShow", &TWizForm::OnFormShow, &TWizForm::OnFormShow)
      .Prop("OnGetWizEnabled", &TWizForm::OnGetWizEnabled, &TWizForm::OnGetWizEnabled)
      .Prop("OnlyForward", &TWizForm::OnlyForward, &TWizForm::OnlyForward)
      .Prop("SelectRootOnTrees", &TWizForm::SelectRootOnTrees, &TWizForm::SelectRootOnTrees)
      .Prop("WizCaption", &TWizForm::WizCaption, &TWizForm::SetWizCaption)
      .Prop("WizEnabled", &TWizForm::WizEnabled)
      .Method("FormShow", &TWizForm::FormShow)
      .Method("FormClose", &TWizForm::FormClose)
      .Method("FormDeactivate", &TWizForm::FormDeactivate)
      .Method("FormDestroy", &TWizForm::FormDestroy)
      .Method("FormKeyDown", &TWizForm::FormKeyDown)
      .Method("FormKeyPress", &TWizForm::FormKeyPress)
      .Method("FormShortCut", &TWizForm::FormShortCut)
      .Method("WizBackMIClick", &TWizForm::WizBackMIClick)
      .Method("WizNextMIClick", &TWizForm::WizNextMIClick)
      .Method("WizCancelMIClick", &TWizForm::WizCancelMIClick)
      .Method("WizActionExecute", &TWizForm::WizActionExecute)
      // A script reads a step's wizard as its "Parent".
      .Prop("Parent", &TWizForm::Wiz);
  RegisterMessageHandler<TWizForm>(WM_HIDEGRIDEDITORS, &TWizForm::HideGridEditors);
  DefineClass<tyButton>()
      .Prop("Caption", &tyButton::Caption, &tyButton::SetCaption)
      .Prop("Hint", &tyButton::Hint, &tyButton::SetHint)
      .Prop("RequestText", &tyButton::RequestText, &tyButton::RequestText)
      .Prop("ShortCut", &tyButton::ShortCut, &tyButton::SetShortCut)
      .Method("ButtonClick", &tyButton::ButtonClick);
  // The step's buttons follow the access rights; the form text names their class.
  if (!GetClass("TQORSpeedButton")) RegisterClasses({TQORSpeedButton::StaticClass()});
  RegisterRootClasses({TWiz::StaticClass(), TWizForm::StaticClass(), tyButton::StaticClass()});
  RegisterFormText(TWizForm::StaticClass(), shellres::qorwizf);
}

}  // namespace qor
