#pragma once
// Actions and action lists, with the links that keep their clients (controls, later menu items
// and tool buttons) in step: caption, enabled, visible, checked, hint, image, shortcut, help and
// the click that executes the action.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/widgets/controls.h"

namespace qor {

class TBasicAction;
class TCustomActionList;

struct TActionEvent : TEvent<void(TBasicAction*, bool&)> {
  using TEvent::TEvent;
};

// The link between an action and one client. The client's class derives its own link and
// overrides the setters it can show.
class TBasicActionLink : public TObject {
  QOR_CLASS(TBasicActionLink, TObject)
  explicit TBasicActionLink(TObject* AClient) : FClient(AClient) {}
  ~TBasicActionLink() override;
  TBasicAction* Action() const noexcept { return FAction; }
  void SetAction(TBasicAction* v);
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();
  virtual bool IsOnExecuteLinked(const TNotifyEvent& e) const;
  TObject* Client() const noexcept { return FClient; }

  // What the action pushes; the client's link shows what it can.
  virtual void SetCaption(const std::string&) {}
  virtual void SetEnabled(bool) {}
  virtual void SetVisible(bool) {}
  virtual void SetChecked(bool) {}
  virtual void SetHint(const std::string&) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetHelpContext(int) {}
  virtual void SetOnExecute(const TNotifyEvent&) {}

 protected:
  friend class TBasicAction;
  virtual void Change() {}
  // Whether the client's caption (hint) is still the action's: only then does a new one reach it.
  // The action asks its links before it keeps the new value.
  bool IsCaptionLinked(const std::string& ClientCaption) const;
  bool IsHintLinked(const std::string& ClientHint) const;
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};

class TBasicAction : public TComponent {
  QOR_CLASS(TBasicAction, TComponent)
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  void BeforeDestruction() override;
  // The list's OnExecute, then the action's own; true when someone handled it.
  virtual bool Execute();
  // The list's OnUpdate, then the action's own; true when someone handled it.
  virtual bool Update();
  virtual bool HandlesTarget(TObject*) { return false; }
  TComponent* ActionComponent() const noexcept { return FActionComponent; }
  void SetActionComponent(TComponent* v) { FActionComponent = v; }
  TNotifyEvent OnExecute() const noexcept { return FOnExecute; }
  void SetOnExecute(TNotifyEvent v);
  TNotifyEvent OnUpdate;
  TNotifyEvent OnChange;
  int ClientCount() const noexcept { return int(FClients.size()); }

 protected:
  friend class TBasicActionLink;
  virtual void Change();
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  std::vector<TBasicActionLink*> FClients;
  TNotifyEvent FOnExecute;
  TComponent* FActionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
  QOR_CLASS(TContainedAction, TBasicAction)
  using TBasicAction::TBasicAction;
  void BeforeDestruction() override;
  bool Execute() override;
  bool Update() override;
  TCustomActionList* ActionList() const noexcept { return FActionList; }
  void SetActionList(TCustomActionList* v);
  const std::string& Category() const noexcept { return FCategory; }
  void SetCategory(const std::string& v);
  int Index() const;
  void SetIndex(int v);
  bool HasParent() const override { return FActionList != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* v) override;

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  std::string FCategory;
};

class TCustomAction : public TContainedAction {
  QOR_CLASS(TCustomAction, TContainedAction)
  explicit TCustomAction(TComponent* AOwner);
  // AutoCheck toggles Checked first.
  bool Execute() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& v);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool v);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  bool Checked() const noexcept { return FChecked; }
  // In a group (GroupIndex > 0), checking one unchecks the others.
  void SetChecked(bool v);
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool v) { FAutoCheck = v; }
  int GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int v);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& v);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v);
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut v);
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int v);

 private:
  std::string FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  bool FAutoCheck = false;
  int FGroupIndex = 0;
  std::string FHint;
  int FImageIndex = -1;
  TShortCut FShortCut = 0;
  int FHelpContext = 0;
};

class TAction : public TCustomAction {
  QOR_CLASS(TAction, TCustomAction)
  using TCustomAction::TCustomAction;
};

class TCustomActionList : public TComponent {
  QOR_CLASS(TCustomActionList, TComponent)
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;
  void BeforeDestruction() override;

  int ActionCount() const noexcept { return int(FActions.size()); }
  TContainedAction* Actions(int index) const;  // EListError out of range
  // OnExecute of the list; true when it handled the action.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);
  // Runs the enabled action with this shortcut (updated first); true when one ran.
  bool IsShortCut(TShortCut sc);
  // Every action's Update.
  void UpdateActions();
  TComponent* Images() const noexcept { return FImages; }
  void SetImages(TComponent* v);
  TActionEvent OnExecute, OnUpdate;
  TNotifyEvent OnChange;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  friend class TContainedAction;
  void AddAction(TContainedAction* a);
  void RemoveAction(TContainedAction* a);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TContainedAction*> FActions;
  TComponent* FImages = nullptr;
};

class TActionList : public TCustomActionList {
  QOR_CLASS(TActionList, TCustomActionList)
  using TCustomActionList::TCustomActionList;
};

// A control's link: caption, enabled, visible, hint, help and the click.
class TControlActionLink : public TBasicActionLink {
  QOR_CLASS(TControlActionLink, TBasicActionLink)
  explicit TControlActionLink(TControl* AClient) : TBasicActionLink(AClient), FControl(AClient) {}
  void SetCaption(const std::string& v) override;
  void SetEnabled(bool v) override;
  void SetVisible(bool v) override;
  void SetHint(const std::string& v) override;
  void SetHelpContext(int v) override;

 protected:
  TControl* FControl;
};

// The ordinary shortcut of a key with its shift state.
TShortCut KeyToShortCut(std::uint16_t Key, TShiftState Shift);


}  // namespace qor
