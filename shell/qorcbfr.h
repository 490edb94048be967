#pragma once
// TCustomBrowFrame: the tree browser. It docks into a page of the main window (the first one
// switches the window to its browser half), shows the tree of business objects over the tree data
// module on the left and the opened object's view on the right, opens the chosen node, follows
// requests to go to a node, and offers the navigation actions.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "controls/qorrefs.h"
#include "platform/widgets/treeview.h"
#include "core/qorcls.h"
#include "shell/qortoolfr.h"

namespace qor {

class TDBTreeView;
class TGroupBox;
class TSplitter;
class TTimer;
class TDataSet;
class TTreeDM;
class TTreeNode;
class TToolButton;
class TQORRoot;
class TCustomBrowForm;

// Message numbers the frame answers (the go-to-node one is WM_GOTONODE of the based frame).
inline constexpr std::uint32_t WM_DEFERREDNODE = 11063;
inline constexpr std::uint32_t WM_REBUILDTREE = 11064;
// The node the tree collapses when asked to go to it while selected: "no particular node".
inline constexpr std::int32_t NoStartNode = 131099;

class TCustomBrowFrame : public TToolFrame, public IXQORClientForm, public IXQORActionBar {
  QOR_CLASS(TCustomBrowFrame, TToolFrame)
  explicit TCustomBrowFrame(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TToolFrame)
  // The frame answers IrAppRoot with the root of the tree data module's owners; nil when none.
  IrAppRoot* AppRoot() const;

  TGroupBox* TreeGroupBox = nullptr;
  TDBTreeView* DBTreeView = nullptr;
  TPanel* TreeViewPanel = nullptr;
  TSplitter* TreeListViewSplitter = nullptr;
  TPanel* TreeListViewPanel = nullptr;
  TToolButton* StartMenuTB = nullptr;
  TToolButton* TreeViewTB = nullptr;
  TToolButton* MainMenuTB = nullptr;
  TToolButton* WinMenuTB = nullptr;
  TPopupMenu* MainToolMenu = nullptr;
  TPopupMenu* TreeDragDropMenu = nullptr;
  TTimer* TreeReCreateTimer = nullptr;
  TAction* TreeHomeAction = nullptr;
  TAction* TreeUpAction = nullptr;
  TAction* TreeViewAction = nullptr;
  // "типы_потомков" (":PARENTID"): the node types "Создать потомка" offers under a node.
  TDataSet* TreeChildTypeList = nullptr;

  // 3 idle, 1 opening a node, 0 opened and its scripts running, 2 a chosen node waits.
  int ChangeState() const noexcept { return FChangeState; }
  // The identifier of the node chosen while another opened; Null when none waits.
  const Variant& PendingID() const noexcept { return FPendingID; }
  // The tree data module, bound on first need (the newest one made); nil when none exists.
  TTreeDM* TreeData();
  // The action list of the tree data module bound to this window (its content shown or hidden
  // with Alt+Y); nil before one is bound.
  TCustomActionList* TreeActionList() const;
  // The window the frame docked into and its page there; nil when not docked.
  TCustomBrowForm* Host() const noexcept { return FHost; }
  TTabSheet* Page() const noexcept { return FPage; }

  void DBTreeViewChange(TObject* Sender, TTreeNode* Node);
  void DBTreeViewChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
  void DBTreeViewDblClick(TObject* Sender);
  // The nodes in their text styles (bold folders, red overdue documents).
  void DBTreeViewCustomDrawItem(TObject* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
  void TreeHomeActionExecute(TObject* Sender);
  void TreeUpActionExecute(TObject* Sender);
  void TreeViewActionExecute(TObject* Sender);
  void TreeReCreateTimerTimer(TObject* Sender);
  void TreeReCreateMIClick(TObject* Sender);
  void NoActionClick(TObject*) {}
  // Drag and drop, administrators only: a right-button move over the tree starts it at once.
  void DBTreeViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DBTreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void DBTreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void DBTreeViewEndDrag(TObject* Sender, TObject* Target, int X, int Y);
  void TreeDragDropMenuPopup(TObject* Sender);
  // "Открыть": the right-clicked (selected) node in a new browser window.
  void TreeOpenMIClick(TObject* Sender);
  // "Переместить": the drag node goes under the drop node.
  void TreeMoveMIClick(TObject* Sender);
  // The drop menu's records, each posted through the object list's procedures before the tree
  // shows it: a shortcut to the drag node under the drop node, an object of the drag node's type
  // there, the selected object's type or base changed to the menu node.
  void TreeLinkMIClick(TObject* Sender);
  void TreeCreateMIClick(TObject* Sender);
  void TreeChangeTypeMIClick(TObject* Sender);
  void TreeChangeLinkMIClick(TObject* Sender);
  // An item of "Создать потомка" (its Tag the node type): a child of that type under the selected
  // node, which the tree then opens.
  void TreeChildTypeMIClick(TObject* Sender);
  // Administrators: the class (typeid) or the document description (baseid) of the selected node,
  // in this window or (Tag 1) in a new one.
  void TreeGoClassMIClick(TObject* Sender);
  void TreeGoDocMIClick(TObject* Sender);
  // The nodes of the current drag by identifier (Null when none).
  const Variant& DragID() const noexcept { return FDragID; }
  const Variant& DropID() const noexcept { return FDropID; }
  void SetDragDrop(const Variant& Drag, const Variant& Drop) {
    FDragID = Drag;
    FDropID = Drop;
    FMenuID = Drag;
    FDropped = true;
  }
  // The node the drop menu's type and base items take (the dragged one).
  const Variant& MenuID() const noexcept { return FMenuID; }

  // IXQORClientForm
  TRootEnv* GetRootEnv() override { return RootEnv; }
  void HostHook1() override {}
  void HostHook2() override {}
  void HostHook3() override {}
  void HostHook4() override {}
  std::int64_t GetObjectID() override;
  std::string GetObjectIdent() override;
  void RefreshView() override;
  void RebuildTree() override;
  // IXQORActionBar
  void UpdateActionItem(TContainedAction* Action, TObjectList* Items) override;

  void WMGoToNode(TMessage& Msg);
  void WMDeferredNode(TMessage& Msg);
  void WMRebuildTree(TMessage& Msg);
  void WMUpdateClients(TMessage& Msg);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The owner the frame is made with: a new page of the browser window it docks into, when the
  // owner is that window or a root opened from it.
  static TComponent* DockOwner(TComponent* AOwner);
  void BindTree();
  // A record of the tree's object list, appended (Append) or the current one edited, with the
  // fields set and posted, its controls off meanwhile; a refused post is cancelled and raised.
  void PostObject(bool Append, std::initializer_list<std::pair<const char*, Variant>> Values);
  // An object under the drop node with the drag node in DragField; the drop node's branch shows it.
  void AppendUnderDrop(const char* DragField);
  // The child types of the selected node as items of "Создать потомка".
  void FillChildTypes();
  void GoToStatement(TObject* Sender, const std::string& SQL);
  // The selected node in a new browser window (".Дерево" on "дерево_элемент").
  void OpenNodeWindow();
  int FChangeState = 3;
  // What the tree showed (its expanded nodes, the selected one) before a rebuild that failed after
  // its nodes went: the next rebuild brings that back, not what the failed one half built. Empty
  // while the tree is whole.
  struct TShownTree {
    std::vector<Variant> Expanded;
    Variant Selected;
  };
  std::optional<TShownTree> FOwedTree;
  Variant FPendingID;
  Variant FDragID;
  Variant FDropID;
  Variant FMenuID;
  bool FDropped = false;
  TTreeDM* FTreeDM = nullptr;
  TCustomBrowForm* FHost = nullptr;
  TTabSheet* FPage = nullptr;
  // The root the frame was opened in: it may go first (closing every window frees the roots).
  TWeakRef FRoot;
  TQORRoot* Root() const;
};

void InitQorCBFrUnit();

}  // namespace qor
