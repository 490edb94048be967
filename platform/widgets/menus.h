#pragma once
// Menus: the item tree (TMenuItem), the form's main menu and pop-up menus. The tree is ours; a
// menu executor shows it when it pops up (the backend builds native menus from the tree at that
// moment; the test harness answers from a script), so items created, changed or freed in OnPopup
// or in a parent item's OnClick take effect at once. The chosen item's OnClick runs after the
// menu has closed.

#include <string>
#include <vector>

#include "platform/widgets/actions.h"
#include "platform/widgets/controls.h"

namespace qor {

class TMenu;
class TMenuItem;
class TCustomImageList;

// A menu item's link: caption, enabled, visible, checked, hint, image, shortcut, help, the click.
class TMenuActionLink : public TBasicActionLink {
  QOR_CLASS(TMenuActionLink, TBasicActionLink)
  explicit TMenuActionLink(TMenuItem* AClient);
  void SetCaption(const std::string& v) override;
  void SetEnabled(bool v) override;
  void SetVisible(bool v) override;
  void SetChecked(bool v) override;
  void SetHint(const std::string& v) override;
  void SetImageIndex(int v) override;
  void SetShortCut(TShortCut v) override;
  void SetHelpContext(int v) override;

 private:
  TMenuItem* FItem;
};

class TMenuItem : public TComponent {
  QOR_CLASS(TMenuItem, TComponent)
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& v);
  // "-" as the caption makes a separator line.
  bool IsLine() const noexcept { return FCaption == "-"; }
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut v) { FShortCut = v; }
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& v) { FHint = v; }
  bool Checked() const noexcept { return FChecked; }
  // A radio item checked unchecks the radio items of its group among its siblings.
  void SetChecked(bool v);
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool v) { FAutoCheck = v; }
  bool RadioItem() const noexcept { return FRadioItem; }
  void SetRadioItem(bool v) { FRadioItem = v; }
  int GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int v) { FGroupIndex = v; }
  // The default item is drawn bold (one per level).
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool v);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v) { FImageIndex = v; }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int v) { FHelpContext = v; }
  TBasicAction* Action() const;
  void SetAction(TBasicAction* v);

  // The tree.
  int Count() const noexcept { return int(FItems.size()); }
  TMenuItem* Items(int index) const;  // EListError out of range
  TMenuItem* Parent() const noexcept { return FParent; }
  int MenuIndex() const;
  void SetMenuIndex(int v);
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Frees the item at Index.
  void Delete(int Index);
  // Takes the item out of this one (not freed).
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();
  // The sub-item with this caption ("&" and letter case ignored); nil when none.
  TMenuItem* Find(const std::string& ACaption) const;
  int IndexOf(const TMenuItem* Item) const;
  // The menu the tree belongs to (nil while it hangs in none).
  TMenu* GetParentMenu() const;

  // AutoCheck toggles Checked first; then the action (unless OnClick is the item's own) or OnClick.
  virtual void Click();
  // The item's action updates it before the menu shows.
  void InitiateAction();
  TNotifyEvent OnClick;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenu;
  friend class TMenuActionLink;
  // Tells the menu the tree belongs to that it changed.
  void TreeChanged();
  std::string FCaption;
  TShortCut FShortCut = 0;
  std::string FHint;
  bool FChecked = false;
  bool FAutoCheck = false;
  bool FRadioItem = false;
  int FGroupIndex = 0;
  bool FDefault = false;
  bool FEnabled = true;
  bool FVisible = true;
  int FImageIndex = -1;
  int FHelpContext = 0;
  TMenuActionLink* FActionLink = nullptr;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
};

class TMenu : public TComponent {
  QOR_CLASS(TMenu, TComponent)
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  void BeforeDestruction() override;
  // The root item; its sub-items are the menu's entries.
  TMenuItem* Items() const noexcept { return FItems; }
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* v);
  // Something in the tree changed (a main menu's form rebuilds its bar).
  virtual void Changed() {}
  // The enabled item with this shortcut, searched through the sub-menus; it runs (its
  // parents' OnClick first, as opening them would). True when one ran.
  bool IsShortCut(TShortCut sc);
  // The item whose path of captions is "Top|Sub|Item" ("&" and letter case ignored).
  TMenuItem* FindItem(const std::string& Path) const;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
};

// The form's menu bar (the form's Menu).
class TMainMenu : public TMenu {
  QOR_CLASS(TMainMenu, TMenu)
  using TMenu::TMenu;
  void Changed() override;
};

enum TPopupAlignment : std::uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
  QOR_CLASS(TPopupMenu, TMenu)
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a screen point and returns once it has closed; OnPopup runs before it is
  // built and the chosen item's OnClick after it has closed.
  virtual void Popup(int X, int Y);
  TPoint PopupPoint() const noexcept { return FPopupPoint; }
  TComponent* PopupComponent() const noexcept { return FPopupComponent; }
  void SetPopupComponent(TComponent* v);
  bool AutoPopup() const noexcept { return FAutoPopup; }
  void SetAutoPopup(bool v) { FAutoPopup = v; }
  TPopupAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TPopupAlignment v) { FAlignment = v; }
  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPoint FPopupPoint{-1, -1};
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

// Shows a menu tree and answers the item chosen (nil: dismissed). Before a sub-menu opens, its
// item's Click runs (through OpenSubMenu), so handlers may rebuild it.
class TMenuExecutor {
 public:
  virtual ~TMenuExecutor() = default;
  virtual TMenuItem* Execute(TPopupMenu* Menu, TPoint ScreenPos) = 0;
};
TMenuExecutor* MenuExecutor();
// Installs the executor (nil: menus never show; Popup returns at once).
void SetMenuExecutor(TMenuExecutor* executor);
// What the executor calls as a sub-menu opens: the item's action update and Click.
void OpenSubMenu(TMenuItem* Item);

// The caption without "&" markers ("&&" is "&").
std::string StripHotkey(const std::string& Caption);

// Shortcuts of the form's main menu, of the pop-up menus the form owns and of the focused
// control's pop-up menu (used by the form's IsShortCut).
bool MenusIsShortCut(TCustomForm* Form, TShortCut sc);

void InitMenusUnit();

}  // namespace qor
