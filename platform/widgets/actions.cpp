/*
 * Keeps controls in step with the actions they are attached to, and routes clicks and shortcuts to
 * the handlers. An action holds a list of links, one per client; its setters push new values
 * through those links, and each link decides what its client takes. Execution runs the other way:
 * a link or an action list calls the action's Execute, which offers the call to the list's handler
 * before the action's own. Handlers may free the objects involved, so weak references guard the
 * steps after them. Links, actions and lists point at one another without owning, so each clears
 * the others' pointers before it goes.
 */
#include "platform/widgets/actions.h"

#include <algorithm>

#include "platform/widgets/forms.h"

namespace qor {

TShortCut KeyToShortCut(std::uint16_t Key, TShiftState Shift) { return ShortCut(Key, Shift); }

// ---------------------------------------------------------------------------------------------
TBasicActionLink::~TBasicActionLink() {
  // Without this the action would go on pushing to a freed link. FAction is already null when the
  // action went first.
  if (FAction) FAction->UnRegisterChanges(this);
}

// Moves only the registration and copies no values; TControl::SetAction follows it with
// ActionChange to bring the control up to date.
void TBasicActionLink::SetAction(TBasicAction* v) {
  if (FAction == v) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = v;
  if (FAction) FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  FAction->SetActionComponent(AComponent);
  // Clears the action component on every way out, an exception included. The weak reference is
  // needed because the handler may free the action, and then there is nothing left to clear.
  struct Reset {
    TWeakRef a;
    ~Reset() {
      if (auto* act = static_cast<TBasicAction*>(static_cast<TObject*>(a.Get()))) act->SetActionComponent(nullptr);
    }
  } reset{TWeakRef(FAction)};
  return FAction->Execute();
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

bool TBasicActionLink::IsOnExecuteLinked(const TNotifyEvent& e) const {
  return FAction && static_cast<const TMethod&>(FAction->OnExecute()) == static_cast<const TMethod&>(e);
}

// ---------------------------------------------------------------------------------------------
TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() = default;

void TBasicAction::BeforeDestruction() {
  // Clients drop the action (a control keeps its last caption and state).
  while (!FClients.empty()) {
    TBasicActionLink* link = FClients.back();
    FClients.pop_back();
    // Cleared before Free, so the link's destructor does not call back into UnRegisterChanges.
    // Only a link whose client is a control is freed here; any other just loses its action.
    link->FAction = nullptr;
    if (auto* c = Cast<TControl>(link->Client())) {
      if (c->FActionLink == link) c->FActionLink = nullptr;
      link->Free();
    }
  }
  TComponent::BeforeDestruction();
}

bool TBasicAction::Execute() {
  if (FOnExecute.Assigned()) {
    FOnExecute(this);
    return true;
  }
  return false;
}

bool TBasicAction::Update() {
  if (OnUpdate.Assigned()) {
    OnUpdate(this);
    return true;
  }
  return false;
}

void TBasicAction::SetOnExecute(TNotifyEvent v) {
  if (static_cast<TMethod&>(FOnExecute) == static_cast<TMethod&>(v)) return;
  FOnExecute = v;
  // Walks a copy of the list, since a link's setter may register or unregister clients and so
  // invalidate the iterators.
  for (auto* l : std::vector<TBasicActionLink*>(FClients)) l->SetOnExecute(v);
  Change();
}

void TBasicAction::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) { FClients.push_back(link); }
void TBasicAction::UnRegisterChanges(TBasicActionLink* link) { std::erase(FClients, link); }

// ---------------------------------------------------------------------------------------------
void TContainedAction::BeforeDestruction() {
  // Done first, while the action is still whole, because the list's OnChange may run from here.
  if (FActionList) FActionList->RemoveAction(this);
  TBasicAction::BeforeDestruction();
}

bool TContainedAction::Execute() {
  // The list's handler may free this action even when it reports the call as not handled. In that
  // case the result is true and no member is touched again.
  TWeakRef self(this);
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (!self.Get()) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// RemoveAction and AddAction set FActionList themselves. A null list just leaves the action
// without one.
void TContainedAction::SetActionList(TCustomActionList* v) {
  if (FActionList == v) return;
  if (FActionList) FActionList->RemoveAction(this);
  if (v) v->AddAction(this);
}

void TContainedAction::SetCategory(const std::string& v) {
  if (FCategory == v) return;
  FCategory = v;
  Change();
}

int TContainedAction::Index() const {
  if (!FActionList) return -1;
  auto& l = FActionList->FActions;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : int(it - l.begin());
}

void TContainedAction::SetIndex(int v) {
  if (!FActionList) return;
  auto& l = FActionList->FActions;
  std::erase(l, this);
  // Clamped after the action is taken out, so the index refers to the shortened list. With A, B,
  // C, moving A to 5 leaves two entries, clamps 5 to 2 and gives B, C, A; a negative index puts it
  // first.
  v = std::clamp(v, 0, int(l.size()));
  l.insert(l.begin() + v, this);
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

void TContainedAction::SetParentComponent(TComponent* v) {
  if (auto* l = Cast<TCustomActionList>(v)) SetActionList(l);
}

// ---------------------------------------------------------------------------------------------
TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

bool TCustomAction::Execute() {
  // A disabled action neither toggles its check nor reaches the list's handler.
  if (!FEnabled) return false;
  // A checked action in a group stays checked, as a radio button does. With GroupIndex 0 a second
  // run unchecks it; with GroupIndex 1 it stays on.
  if (FAutoCheck && !(FChecked && FGroupIndex > 0)) SetChecked(!FChecked);
  return TContainedAction::Execute();
}

// Expands to two statements, so it needs a braced body around it. The value must be stored before
// it is used, and the loop runs over a copy of the links.
#define QOR_ACTION_PUSH(call)                                    \
  for (auto* l : std::vector<TBasicActionLink*>(FClients)) l->call; \
  Change()

// The links hear a new caption or hint before the action keeps it: each compares its client's
// with the one it replaces, and only a client that still shows the action's takes the new one.
void TCustomAction::SetCaption(const std::string& v) {
  if (FCaption == v) return;
  for (auto* l : std::vector<TBasicActionLink*>(FClients)) l->SetCaption(v);
  FCaption = v;
  Change();
}
void TCustomAction::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  QOR_ACTION_PUSH(SetEnabled(v));
}
void TCustomAction::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  QOR_ACTION_PUSH(SetVisible(v));
}
void TCustomAction::SetChecked(bool v) {
  // Also ends the recursion below: a sibling that is already unchecked returns here, and one being
  // unchecked skips the group loop because v is false.
  if (FChecked == v) return;
  FChecked = v;
  if (v && FGroupIndex > 0 && ActionList()) {
    for (int i = 0; i < ActionList()->ActionCount(); ++i)
      if (auto* a = Cast<TCustomAction>(ActionList()->Actions(i)); a && a != this && a->FGroupIndex == FGroupIndex)
        a->SetChecked(false);
  }
  QOR_ACTION_PUSH(SetChecked(v));
}
void TCustomAction::SetGroupIndex(int v) {
  FGroupIndex = v;
  if (FChecked && v > 0) {
    // Dropped so that SetChecked(true) gets past its equality test and unchecks the other members
    // of the new group.
    FChecked = false;
    SetChecked(true);
  }
}
void TCustomAction::SetHint(const std::string& v) {
  if (FHint == v) return;
  for (auto* l : std::vector<TBasicActionLink*>(FClients)) l->SetHint(v);
  FHint = v;
  Change();
}
void TCustomAction::SetImageIndex(int v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  QOR_ACTION_PUSH(SetImageIndex(v));
}
void TCustomAction::SetShortCut(TShortCut v) {
  if (FShortCut == v) return;
  FShortCut = v;
  QOR_ACTION_PUSH(SetShortCut(v));
}
void TCustomAction::SetHelpContext(int v) {
  if (FHelpContext == v) return;
  FHelpContext = v;
  QOR_ACTION_PUSH(SetHelpContext(v));
}
#undef QOR_ACTION_PUSH

// ---------------------------------------------------------------------------------------------
TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomActionList::~TCustomActionList() = default;

void TCustomActionList::BeforeDestruction() {
  // Actions are not freed here. Their pointer is cleared so that they do not call RemoveAction on
  // a list that is gone.
  for (auto* a : std::vector<TContainedAction*>(FActions)) a->FActionList = nullptr;
  FActions.clear();
  TComponent::BeforeDestruction();
}

TContainedAction* TCustomActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount())
    throw EListError("Action index out of bounds (" + std::to_string(index) + ")");
  return FActions[std::size_t(index)];
}

void TCustomActionList::AddAction(TContainedAction* a) {
  FActions.push_back(a);
  a->FActionList = this;
  // Asks to be told when the action is freed; Notification then takes it out of the list.
  a->FreeNotification(this);
  if (OnChange.Assigned()) OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction* a) {
  // Makes a repeated removal harmless: an action that has already left, or has moved to another
  // list, is not touched.
  if (a->FActionList != this) return;
  std::erase(FActions, a);
  a->FActionList = nullptr;
  if (!ComponentState().Contains(csDestroying) && OnChange.Assigned()) OnChange(this);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (auto* a = Cast<TContainedAction>(AComponent); a && a->FActionList == this) RemoveAction(a);
}

void TCustomActionList::SetImages(TComponent* v) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  // Stays false when no handler is assigned or the handler leaves it alone, and the action then
  // goes on to its own OnExecute.
  bool handled = false;
  if (OnExecute.Assigned()) OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  if (OnUpdate.Assigned()) OnUpdate(Action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TShortCut sc) {
  // Zero is the default of an action without a shortcut, so it must not match.
  if (sc == 0) return false;
  for (auto* a : std::vector<TContainedAction*>(FActions)) {
    auto* ca = Cast<TCustomAction>(a);
    if (!ca || ca->ShortCut() != sc) continue;
    TWeakRef alive(ca);
    // Updated first, so that OnUpdate can enable or disable the action for the current state
    // before Enabled is read.
    ca->Update();
    // The update freed the action, so the key counts as used and the search ends.
    if (!alive.Get()) return true;
    // A disabled match does not use up the key; a later action with the same shortcut can still
    // run.
    if (!ca->Enabled()) continue;
    ca->Execute();
    return true;
  }
  return false;
}

void TCustomActionList::UpdateActions() {
  for (auto* a : std::vector<TContainedAction*>(FActions)) a->Update();
}

void TCustomActionList::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Passes on only the actions that Root owns, so those owned by another component are left out.
  for (auto* a : FActions)
    if (a->Owner() == Root) Proc(a);
}

// ---------------------------------------------------------------------------------------------
bool TBasicActionLink::IsCaptionLinked(const std::string& ClientCaption) const {
  // An action that is not a TCustomAction has no caption to compare, so the answer is false.
  auto* a = Cast<TCustomAction>(FAction);
  return a && a->Caption() == ClientCaption;
}
bool TBasicActionLink::IsHintLinked(const std::string& ClientHint) const {
  auto* a = Cast<TCustomAction>(FAction);
  return a && a->Hint() == ClientHint;
}

// The action still holds its old caption at this point. If that is Open and the control also shows
// Open, the control takes the new text; a control showing Load keeps its own.
void TControlActionLink::SetCaption(const std::string& v) {
  // A caption a form text stored empty keeps a tool button bare even beside an action without one.
  if (IsCaptionLinked(FControl->Caption()) && !(FControl->FTextRead && FControl->Caption().empty()))
    FControl->SetCaption(v);
}
// Unlike caption and hint, the enabled state is pushed without comparing, so it overrides what was
// set on the control directly.
void TControlActionLink::SetEnabled(bool v) { FControl->SetEnabled(v); }
void TControlActionLink::SetVisible(bool v) { FControl->SetVisible(v); }
void TControlActionLink::SetHint(const std::string& v) {
  if (IsHintLinked(FControl->Hint())) FControl->SetHint(v);
}
void TControlActionLink::SetHelpContext(int v) { FControl->SetHelpContext(v); }

// TControl's side of actions.
TControlActionLink* TControl::CreateActionLink() { return New<TControlActionLink>(this); }

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* v) {
  if (!v) {
    if (FActionLink) {
      // Withdrawn while the link can still name the action; after Free the action is no longer
      // reachable from here.
      if (auto* a = FActionLink->Action()) a->RemoveFreeNotification(this);
      FActionLink->Free();
      FActionLink = nullptr;
    }
    FControlStyle.Exclude(csActionClient);
    return;
  }
  // An existing link is kept and pointed at the new action; only the old action's free
  // notification has to be withdrawn.
  if (!FActionLink) FActionLink = CreateActionLink();
  else if (auto* a = FActionLink->Action()) a->RemoveFreeNotification(this);
  FActionLink->SetAction(v);
  v->FreeNotification(this);
  FControlStyle.Include(csActionClient);
  // While the form is loading, values already read from its text take precedence over the
  // action's.
  ActionChange(v, ComponentState().Contains(csLoading));
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* a = Cast<TCustomAction>(Sender);
  if (!a) return;
  // A caption a form text stores beside the action is that text's choice (an empty one hides
  // the caption of a tool button), not the default.
  if (!CheckDefaults || (FText.empty() && !FTextRead)) SetCaption(a->Caption());
  // With CheckDefaults a value is taken only where the control still has its default. A control
  // already disabled stays so, and a help context of 7 is kept while 0 is replaced by the
  // action's.
  if (!CheckDefaults || FEnabled) SetEnabled(a->Enabled());
  if (!CheckDefaults || FHint.empty()) SetHint(a->Hint());
  if (!CheckDefaults || FVisible) SetVisible(a->Visible());
  if (!CheckDefaults || FHelpContext == 0) SetHelpContext(a->HelpContext());
}


}  // namespace qor
