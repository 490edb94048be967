/*
 * Keeps the menu item trees, runs clicks and shortcuts on them, and registers the menu classes.
 * Each TMenu creates a root item whose FMenu points back to it, and deeper items find their menu
 * by climbing FParent. Changes among the root's entries go out through TMenu::Changed, which a
 * main menu passes on to the forms that use it. Clicks come from a pop-up's executor or from a
 * shortcut search, with actions updated beforehand. Handlers may free items or menus while this
 * runs, so several routines hold a TWeakRef across such calls and stop once it is empty.
 */
#include "platform/widgets/menus.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"

namespace qor {

namespace {
// Installed from outside and not owned here: replacing it does not free the old one. While it is
// null, Popup still runs OnPopup and the action updates but shows nothing.
TMenuExecutor* gMenuExecutor = nullptr;

// The casts are unchecked, so T must match what was put into the reference. A freed object comes
// back as null.
template <class T>
T* Alive(const TWeakRef& r) {
  return static_cast<T*>(static_cast<TObject*>(r.Get()));
}
}  // namespace

TMenuExecutor* MenuExecutor() { return gMenuExecutor; }
void SetMenuExecutor(TMenuExecutor* executor) { gMenuExecutor = executor; }

// "&File" gives "File" and "R&&D" gives "R&D"; a lone "&" at the end is dropped.
std::string StripHotkey(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // The length test comes first so that a trailing "&" does not look past the text. Skipping
      // the second "&" of a pair keeps it from starting a new marker: "&&&x" gives "&x".
      if (i + 1 < s.size() && s[i + 1] == '&') {
        r += '&';
        ++i;
      }
      continue;
    }
    r += s[i];
  }
  return r;
}

void OpenSubMenu(TMenuItem* Item) {
  if (!Item) return;
  // The action's update can run code that frees the item. Count is read only afterwards, so
  // sub-items added by the update are seen; an item without any is not clicked here.
  TWeakRef alive(Item);
  Item->InitiateAction();
  if (alive.Get() && Item->Count() > 0) Item->Click();
}

// ---------------------------------------------------------------------------------------------
TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TBasicActionLink(AClient), FItem(AClient) {}
void TMenuActionLink::SetCaption(const std::string& v) {
  // The link judges by the item's present caption, so a caption the item has set for itself is not
  // overwritten. Hint follows the same rule, while the other properties are passed on
  // unconditionally.
  if (IsCaptionLinked(FItem->Caption())) FItem->SetCaption(v);
}
void TMenuActionLink::SetEnabled(bool v) { FItem->SetEnabled(v); }
void TMenuActionLink::SetVisible(bool v) { FItem->SetVisible(v); }
void TMenuActionLink::SetChecked(bool v) { FItem->SetChecked(v); }
void TMenuActionLink::SetHint(const std::string& v) {
  if (IsHintLinked(FItem->Hint())) FItem->SetHint(v);
}
void TMenuActionLink::SetImageIndex(int v) { FItem->SetImageIndex(v); }
void TMenuActionLink::SetShortCut(TShortCut v) { FItem->SetShortCut(v); }
void TMenuActionLink::SetHelpContext(int v) { FItem->SetHelpContext(v); }

// ---------------------------------------------------------------------------------------------
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() = default;

void TMenuItem::BeforeDestruction() {
  Destroying();
  // Sub-items go with their parent, whoever owns them.
  while (!FItems.empty()) {
    // The child is unlinked before it is freed. With FParent still set, its own BeforeDestruction
    // would call Remove here, which throws for an item no longer in the list.
    TMenuItem* c = FItems.back();
    FItems.pop_back();
    c->FParent = nullptr;
    c->Free();
  }
  // When the item is freed directly its parent still lists it, so it must take itself out or leave
  // a dangling pointer.
  if (FParent) FParent->Remove(this);
  if (FActionLink) {
    // The action must forget this item before the link goes, since the link is the only way to
    // reach the action.
    if (auto* a = FActionLink->Action()) a->RemoveFreeNotification(this);
    FActionLink->Free();
    FActionLink = nullptr;
  }
  TComponent::BeforeDestruction();
}

void TMenuItem::SetCaption(const std::string& v) {
  if (FCaption == v) return;
  FCaption = v;
  TreeChanged();
}

void TMenuItem::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  TreeChanged();
}

// Only a root item has FMenu set, so the test on the parent lets through the top-level entries
// alone: a new caption on "File" is reported, one on "Open" below it is not.
void TMenuItem::TreeChanged() {
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) return;
  // Only entries of the bar itself matter to a form: the menus below are built as they open.
  if (FParent && FParent->FMenu && !FParent->FMenu->ComponentState().Contains(csDestroying))
    FParent->FMenu->Changed();
}

// Siblings are cleared through the field, not the setter, so nothing recurses. Unchecking a radio
// item selects no other, so a group may end up with none checked.
void TMenuItem::SetChecked(bool v) {
  FChecked = v;
  if (v && FRadioItem && FParent)
    for (TMenuItem* s : FParent->FItems)
      if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex) s->FChecked = false;
}

void TMenuItem::SetDefault(bool v) {
  // The loop clears this item as well, so its own flag has to be set after it. Setting false
  // leaves the siblings alone.
  if (v && FParent)
    for (TMenuItem* s : FParent->FItems) s->FDefault = false;
  FDefault = v;
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// Links the item to an action and copies the action's properties. A null action removes the link
// but leaves the values copied earlier in place.
void TMenuItem::SetAction(TBasicAction* v) {
  // The link object is reused for the next action, so the old action is released while the link
  // still names it.
  if (FActionLink) {
    if (auto* a = FActionLink->Action()) a->RemoveFreeNotification(this);
  }
  if (!v) {
    if (FActionLink) FActionLink->Free();
    FActionLink = nullptr;
    return;
  }
  if (!FActionLink) FActionLink = New<TMenuActionLink>(this);
  FActionLink->SetAction(v);
  v->FreeNotification(this);
  if (auto* a = Cast<TCustomAction>(v)) {
    // During loading, a value the item already has wins over the action's: a caption of "Open"
    // stays, an empty one is filled in. Each test compares with the field's initial value, which
    // is why Enabled and Visible are replaced while true and Checked while false.
    bool loading = ComponentState().Contains(csLoading);
    if (!loading || FCaption.empty()) FCaption = a->Caption();
    if (!loading || FEnabled) FEnabled = a->Enabled();
    if (!loading || FVisible) FVisible = a->Visible();
    if (!loading || !FChecked) FChecked = a->Checked();
    if (!loading || FHint.empty()) FHint = a->Hint();
    if (!loading || FImageIndex < 0) FImageIndex = a->ImageIndex();
    if (!loading || FShortCut == 0) FShortCut = a->ShortCut();
    if (!loading || FAutoCheck == false) FAutoCheck = a->AutoCheck();
  }
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The linked action is being freed. Dropping the link keeps later clicks and updates from
  // reaching it.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) {
    FActionLink->Free();
    FActionLink = nullptr;
  }
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[std::size_t(index)];
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int v) {
  if (!FParent) return;
  TMenuItem* p = FParent;
  // The index counts positions after the item has been taken out. With A, B, C, moving A to 2
  // leaves B, C and then gives B, C, A; clamping to the old count less one keeps the insertion
  // within the shortened list.
  v = std::clamp(v, 0, p->Count() - 1);
  auto it = std::find(p->FItems.begin(), p->FItems.end(), this);
  p->FItems.erase(it);
  p->FItems.insert(p->FItems.begin() + v, this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// All checks come before the first change, so an exception leaves both items as they were. An
// Index equal to Count() appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Climbs from this item to the root, refusing the item itself and its ancestors. A cycle would
  // make the climb in GetParentMenu endless.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EInvalidOperation("Menu inserted into itself");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  // TreeChanged finds the menu through FParent, so the parent must be set first.
  Item->TreeChanged();
}

void TMenuItem::Delete(int Index) {
  TMenuItem* c = Items(Index);
  // Unlinked before Free for the same reason as in BeforeDestruction. The menu hears of it last,
  // when the list is already in its final state.
  FItems.erase(FItems.begin() + Index);
  c->FParent = nullptr;
  c->Free();
  if (FMenu && !FMenu->ComponentState().Contains(csDestroying)) FMenu->Changed();
}

// Throws when Item is not a direct sub-item. The menu is not told while it or this item is being
// destroyed.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) throw EInvalidOperation("Sub-menu is not in menu");
  FItems.erase(it);
  Item->FParent = nullptr;
  if (FMenu && !FMenu->ComponentState().Contains(csDestroying) && !ComponentState().Contains(csDestroying))
    FMenu->Changed();
}

// Works from the end, so no remaining item shifts. On a root item the menu is notified once per
// deleted entry.
void TMenuItem::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

// Looks at direct sub-items only and returns the first match, so "&File" is found as "file".
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  std::string want = StripHotkey(ACaption);
  for (TMenuItem* c : FItems)
    if (SameText(StripHotkey(c->FCaption), want)) return c;
  return nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TMenuItem::Click() {
  // Also covers calls from code: a disabled item ignores Click without an error.
  if (!FEnabled) return;
  TWeakRef self(this);
  // When the linked action has AutoCheck itself, the item leaves the toggling to it; otherwise one
  // click could toggle twice.
  if (FAutoCheck && !(FActionLink && Cast<TCustomAction>(FActionLink->Action()) &&
                      static_cast<TCustomAction*>(FActionLink->Action())->AutoCheck()))
    SetChecked(!FChecked);
  // An OnClick that differs from the action's own handler replaces the action. Otherwise the
  // action runs, except at design time, and a plain OnClick is the last choice, so one click takes
  // just one of the three branches.
  if (OnClick.Assigned() && FActionLink && !FActionLink->IsOnExecuteLinked(OnClick)) {
    OnClick(this);
  } else if (FActionLink && !ComponentState().Contains(csDesigning)) {
    FActionLink->Execute(this);
  } else if (OnClick.Assigned()) {
    OnClick(this);
  }
}

TComponent* TMenuItem::GetParentComponent() const {
  if (!FParent) return nullptr;
  // The root item stays internal: its entries name the menu as their parent, and
  // SetParentComponent accepts a menu in the same way.
  if (FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Must leave the old parent first, because Insert refuses an item that has one. A Value that is
  // neither a menu nor an item leaves this one detached.
  if (FParent) FParent->Remove(this);
  if (auto* m = Cast<TMenu>(Value)) m->Items()->Add(this);
  else if (auto* i = Cast<TMenuItem>(Value)) i->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
  // Iterates over a copy, so Proc may add or remove sub-items without upsetting the loop.
  for (TMenuItem* c : std::vector<TMenuItem*>(FItems)) Proc(c);
}

// ---------------------------------------------------------------------------------------------
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(New<TMenuItem>(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() = default;

void TMenu::BeforeDestruction() {
  Destroying();
  if (FItems) {
    // The root was created without an owner, so the menu has to free it, and the whole tree goes
    // with it.
    FItems->Free();
    FItems = nullptr;
  }
  TComponent::BeforeDestruction();
}

// The image list is only referenced. The free notification lets Notification clear the pointer
// when the list is destroyed first.
void TMenu::SetImages(TCustomImageList* v) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent*) {
  for (int i = 0; i < FItems->Count(); ++i) Proc(FItems->Items(i));
}

namespace {
// Depth first; the path of parents is kept so that their OnClick runs as opening them would.
TMenuItem* FindShortCut(TMenuItem* item, TShortCut sc, std::vector<TMenuItem*>& path) {
  for (int i = 0; i < item->Count(); ++i) {
    // Hidden items keep their shortcuts, as in the classic library.
    TMenuItem* c = item->Items(i);
    // Only items without sub-items can match; a shortcut on a sub-menu's own item is passed over.
    // On a hit, path holds the ancestors from the outside in, such as File, Recent; a branch
    // without a hit is popped again.
    if (c->Count() == 0) {
      if (c->ShortCut() == sc) return c;
      continue;
    }
    path.push_back(c);
    if (TMenuItem* r = FindShortCut(c, sc, path)) return r;
    path.pop_back();
  }
  return nullptr;
}
}  // namespace

bool TMenu::IsShortCut(TShortCut sc) {
  // Zero is the value of an item without a shortcut, so searching for it would hit the first such
  // item.
  if (sc == 0) return false;
  std::vector<TMenuItem*> path;
  TMenuItem* hit = FindShortCut(FItems, sc, path);
  if (!hit) return false;
  TWeakRef alive(hit);
  for (TMenuItem* p : path) {
    OpenSubMenu(p);
    // A parent's handler freed the item. The key still counts as handled, since handlers have
    // already run.
    if (!alive.Get()) return true;
  }
  hit->InitiateAction();
  if (!alive.Get()) return true;
  // Asked only after the parents' handlers and the action's update, as either may have just
  // changed it. False lets MenusIsShortCut go on to the next menu.
  if (!hit->Enabled()) return false;
  hit->Click();
  return true;
}

TMenuItem* TMenu::FindItem(const std::string& Path) const {
  TMenuItem* cur = FItems;
  std::size_t pos = 0;
  // For "File|Open" the first pass takes "File" and moves pos to 5, the second takes "Open" and
  // returns. A part that is not found ends the search with null.
  while (cur) {
    std::size_t bar = Path.find('|', pos);
    std::string part = Path.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    cur = cur->Find(part);
    if (bar == std::string::npos) return cur;
    pos = bar + 1;
  }
  return nullptr;
}

void TMainMenu::Changed() {
  // Screen can be null, in which case there are no forms to notify.
  if (!Screen || ComponentState().Contains(csDestroying)) return;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Menu() == this) Screen->Forms(i)->MenuChanged();
}

// ---------------------------------------------------------------------------------------------
TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::SetPopupComponent(TComponent* v) {
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = v;
  if (v) v->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup.Assigned()) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
  // OnPopup may free the menu itself, so self is checked before any member is touched again.
  TWeakRef self(this);
  FPopupPoint = Point(X, Y);
  if (Mouse) Mouse->NoteCursorPos(FPopupPoint);
  DoPopup(this);
  if (!self.Get()) return;
  // Runs after OnPopup so that items added there are updated too. Deeper levels get their update
  // when OpenSubMenu opens them.
  for (int i = 0; i < Items()->Count(); ++i) Items()->Items(i)->InitiateAction();
  if (!gMenuExecutor) return;
  TMenuItem* chosen = gMenuExecutor->Execute(this, FPopupPoint);
  // OnClick after the menu has closed; the executor may have seen the item freed.
  if (!chosen) return;
  TWeakRef alive(chosen);
  if (alive.Get() && chosen->Enabled()) chosen->Click();
}

// ---------------------------------------------------------------------------------------------
bool MenusIsShortCut(TCustomForm* Form, TShortCut sc) {
  if (!Form || sc == 0) return false;
  // Menus are gathered before any is searched, because a handler run by one may free another. They
  // are tried in order: main menu, focused control's pop-up, then those the form owns.
  std::vector<TWeakRef> menus;
  if (Form->Menu()) menus.emplace_back(Form->Menu());
  if (TWinControl* c = Form->ActiveControl())
    for (TControl* p = c; p && p != Form; p = p->Parent())
      if (p->PopupMenu()) {
        menus.emplace_back(p->PopupMenu());
        break;
      }
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* pm = Cast<TPopupMenu>(Form->Components(i))) menus.emplace_back(pm);
  for (auto& r : menus)
    if (auto* m = Alive<TMenu>(r))
      if (m->IsShortCut(sc)) return true;
  return false;
}

void InitMenusUnit() {
  RegisterEnumType<TPopupAlignment>("TPopupAlignment", {"paLeft", "paRight", "paCenter"});
  DefineClass<TMenuActionLink>();
  // The defaults repeat the field initialisers in the header, such as -1 for ImageIndex and 1 for
  // Enabled; change both together.
  DefineClass<TMenuItem>()
      .Prop("Action", &TMenuItem::Action, &TMenuItem::SetAction)
      .Prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(0)
      .Prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption).Type("TCaption")
      .Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(0)
      .Prop("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(0)
      .Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(1)
      .Prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0)
      .Prop("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0)
      .Prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
      .Prop("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1)
      .Prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(0)
      .Prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Type("TShortCut").Default(0)
      .Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(1)
      .Prop("OnClick", &TMenuItem::OnClick, &TMenuItem::OnClick)
      .Prop("Count", &TMenuItem::Count)
      .Prop("Parent", &TMenuItem::Parent)
      .Prop("MenuIndex", &TMenuItem::MenuIndex, &TMenuItem::SetMenuIndex).Stored(false)
      .Method("Add", &TMenuItem::Add)
      .Method("Insert", &TMenuItem::Insert)
      .Method("Delete", &TMenuItem::Delete)
      .Method("Remove", &TMenuItem::Remove)
      .Method("Clear", &TMenuItem::Clear)
      .Method("Find", &TMenuItem::Find)
      .Method("IndexOf", &TMenuItem::IndexOf)
      .Method("Click", &TMenuItem::Click)
      .Method("Items", &TMenuItem::Items);
  DefineClass<TMenu>()
      .Prop("Items", &TMenu::Items).Stored(false)
      .Prop("Images", &TMenu::Images, &TMenu::SetImages);
  DefineClass<TMainMenu>();
  DefineClass<TPopupMenu>()
      .Prop("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft)
      .Prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(1)
      .Prop("PopupComponent", &TPopupMenu::PopupComponent, &TPopupMenu::SetPopupComponent).Stored(false)
      .Prop("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::OnPopup)
      .Method("Popup", &TPopupMenu::Popup);
  // TMenu and TMenuActionLink are defined above but not registered here.
  RegisterClasses({TMenuItem::StaticClass(), TMainMenu::StaticClass(), TPopupMenu::StaticClass()});
}

}  // namespace qor
