#pragma once
// The tree view: TTreeNode, TTreeNodes and TCustomTreeView/TTreeView. Nodes are a toolkit-free
// model; the view paints the expanded part through its canvas, visiting only the rows that show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/widgets/controls.h"
#include "platform/widgets/images.h"

namespace qor {

class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

enum TNodeAttachMode : std::uint8_t { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum TCustomDrawStateFlag : std::uint8_t {
  cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate
};
using TCustomDrawState = TSet<TCustomDrawStateFlag>;
enum TTreeViewOption : std::uint8_t {
  tvoAutoItemHeight, tvoHideSelection, tvoKeepCollapsedNodes, tvoReadOnly, tvoRightClickSelect, tvoShowButtons,
  tvoShowLines, tvoShowRoot, tvoToolTips, tvoThemedDraw
};
using TTreeViewOptions = TSet<TTreeViewOption>;

struct TTVChangedEvent : TEvent<void(TObject*, TTreeNode*)> {
  using TEvent::TEvent;
};
struct TTVChangingEvent : TEvent<void(TObject*, TTreeNode*, bool&)> {
  using TEvent::TEvent;
};
struct TTVExpandingEvent : TEvent<void(TObject*, TTreeNode*, bool&)> {
  using TEvent::TEvent;
};
struct TTVExpandedEvent : TEvent<void(TObject*, TTreeNode*)> {
  using TEvent::TEvent;
};
struct TTVCustomDrawItemEvent : TEvent<void(TObject*, TTreeNode*, TCustomDrawState, bool&)> {
  using TEvent::TEvent;
};

class TTreeNode : public TPersistent {
  QOR_CLASS(TTreeNode, TPersistent)
  explicit TTreeNode(TTreeNodes* AOwner);
  ~TTreeNode() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  const std::string& Text() const noexcept { return FText; }
  void SetText(const std::string& v);
  TObject* Data() const noexcept { return FData; }
  void SetData(TObject* v) { FData = v; }
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v);
  int SelectedIndex() const noexcept { return FSelectedIndex; }
  void SetSelectedIndex(int v);
  int StateIndex() const noexcept { return FStateIndex; }
  void SetStateIndex(int v);
  // The expand button follows this alone: a node whose children are not loaded yet shows it.
  bool HasChildren() const noexcept { return FHasChildren; }
  void SetHasChildren(bool v);
  bool Expanded() const noexcept { return FExpanded; }
  void SetExpanded(bool v);
  void Expand(bool Recursive);
  void Collapse(bool Recursive);
  bool Selected() const;
  void SetSelected(bool v);
  bool Focused() const { return Selected(); }
  void SetFocused(bool v) { SetSelected(v); }
  bool DropTarget() const;
  TTreeNode* Parent() const noexcept { return FParent; }
  int Level() const;
  int Index() const;
  // The place in the whole tree from the top, as if every node were expanded.
  int AbsoluteIndex() const;
  int Count() const noexcept { return int(FChildren.size()); }
  TTreeNode* Item(int Index) const;
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next and previous node of the whole tree from the top, expanded or not.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  // The next and previous node a user sees (inside expanded parents).
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool IsVisible() const;
  bool HasAsParent(const TTreeNode* Value) const;
  void DeleteChildren();
  // Frees the node (and its children); the view hears of each.
  void Delete();
  void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);
  // The row's rectangle in the view's client coordinates (TextOnly: the text's); empty when
  // the node does not show.
  TRect DisplayRect(bool TextOnly) const;
  TCustomTreeView* TreeView() const;
  TTreeNodes* Owner() const noexcept { return FOwner; }
  bool Deleting() const noexcept { return FDeleting; }

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void Changed();
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  std::string FText;
  TObject* FData = nullptr;
  int FImageIndex = -1, FSelectedIndex = -1, FStateIndex = -1;
  int FIdx = -1;  // the place among the siblings, kept by the collection
  bool FHasChildren = false;
  bool FExpanded = false;
  bool FDeleting = false;
};

class TTreeNodes : public TPersistent {
  QOR_CLASS(TTreeNodes, TPersistent)
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;
  void Assign(TPersistent* Source) override;
  TCustomTreeView* Owner() const noexcept { return FOwner; }
  // Every node, in display order from the top as if all were expanded.
  int Count() const;
  TTreeNode* Item(int Index) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
  int RootCount() const noexcept { return int(FRoots.size()); }
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, TObject* Ptr);
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, TObject* Ptr);
  // Before Sibling (at the end of the top level when nil).
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);
  TTreeNode* InsertObject(TTreeNode* Sibling, const std::string& S, TObject* Ptr);
  // Attaches Node (nil: a new one from the view's CreateNode) relative to Relative.
  TTreeNode* AddNode(TTreeNode* Node, TTreeNode* Relative, const std::string& S, TObject* Ptr,
                     TNodeAttachMode Method);
  void Delete(TTreeNode* Node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const noexcept { return FUpdateCount; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  std::vector<TTreeNode*>& Siblings(TTreeNode* parent) { return parent ? parent->FChildren : FRoots; }
  void Attach(TTreeNode* Node, TTreeNode* Relative, TNodeAttachMode Method);
  void Detach(TTreeNode* Node);
  // The structure changed: the flat order and the view's rows are made again when next asked.
  void StructureChanged();
  const std::vector<TTreeNode*>& Flat() const;
  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;
  mutable std::vector<TTreeNode*> FFlat;
  mutable bool FFlatValid = false;
  int FUpdateCount = 0;
  bool FClearing = false;
};

class TCustomTreeView : public TCustomControl {
  QOR_CLASS(TCustomTreeView, TCustomControl)
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;
  void BeforeDestruction() override;

  TTreeNodes* Items() const noexcept { return FNodes; }
  void SetItems(TTreeNodes* v) { FNodes->Assign(v); }
  TTreeNode* Selected() const noexcept { return FSelected; }
  // Through CanChange (OnChanging may refuse), then Change (OnChange).
  void SetSelected(TTreeNode* v);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* v);
  TTreeNode* DropTarget() const noexcept { return FDropTarget; }
  void SetDropTarget(TTreeNode* v);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* v);
  TCustomImageList* StateImages() const noexcept { return FStateImages; }
  void SetStateImages(TCustomImageList* v);
  int Indent() const noexcept { return FIndent; }
  void SetIndent(int v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool ReadOnly() const { return FOptions.Contains(tvoReadOnly); }
  void SetReadOnly(bool v) { SetOption(tvoReadOnly, v); }
  bool HideSelection() const { return FOptions.Contains(tvoHideSelection); }
  void SetHideSelection(bool v) { SetOption(tvoHideSelection, v); }
  bool RightClickSelect() const { return FOptions.Contains(tvoRightClickSelect); }
  void SetRightClickSelect(bool v) { SetOption(tvoRightClickSelect, v); }
  bool ShowButtons() const { return FOptions.Contains(tvoShowButtons); }
  void SetShowButtons(bool v) { SetOption(tvoShowButtons, v); }
  bool ShowLines() const { return FOptions.Contains(tvoShowLines); }
  void SetShowLines(bool v) { SetOption(tvoShowLines, v); }
  bool ShowRoot() const { return FOptions.Contains(tvoShowRoot); }
  void SetShowRoot(bool v) { SetOption(tvoShowRoot, v); }
  bool ToolTips() const { return FOptions.Contains(tvoToolTips); }
  void SetToolTips(bool v) { SetOption(tvoToolTips, v); }
  bool AutoExpand() const noexcept { return FAutoExpand; }
  void SetAutoExpand(bool v) { FAutoExpand = v; }
  TTreeViewOptions Options() const noexcept { return FOptions; }
  void SetOptions(TTreeViewOptions v);
  // The height of one row.
  int ItemHeight() const;
  // The node on the row at a client point (anywhere across the row); nil when none.
  TTreeNode* GetNodeAt(int X, int Y) const;
  void FullCollapse();
  void FullExpand();
  // The rows that show, from the top of the tree (expanded parents only).
  int VisibleCount() const;

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding, OnCollapsing;
  TTVExpandedEvent OnExpanded, OnCollapsed, OnDeletion;
  TTVCustomDrawItemEvent OnCustomDrawItem;

  // --- Virtuals ---
  // The node factory: every node the collection makes comes from here.
  virtual TTreeNode* CreateNode();
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  // A node is being freed (OnDeletion).
  virtual void Delete(TTreeNode* Node);
  void DoStartDrag(TDragObject*& DragObject) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void CancelMode() override;
  void DblClick() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;
  void Paint() override;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void SetOption(TTreeViewOption o, bool v);
  void AdjustClientRect(TRect& Rect) override;
  void BoundsChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void WMVScroll(TMessage& m);
  // A right press selects the node under it first when RightClickSelect is on.
  void WMRButtonDown(TMessage& m);
  void UpdateScrollBar();
  TRect Inner() const;
  // The rows that show (expanded parents), made again after a change.
  const std::vector<TTreeNode*>& Rows() const;
  void RowsChanged();
  int RowOf(const TTreeNode* Node) const;
  // The x of a node's level (where its button or line sits).
  int LevelX(int Level) const;
  // Expand or collapse by the user (button, keys, double click).
  void ToggleNode(TTreeNode* Node);
  void NodeDeleted(TTreeNode* Node);

 public:
  static void RegisterHandlers();

 protected:
  TTreeNodes* FNodes;
  TTreeNode* FSelected = nullptr;
  TTreeNode* FDropTarget = nullptr;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  int FIndent = 19;
  int FTopRow = 0;
  TBorderStyle FBorderStyle = bsSingle;
  TTreeViewOptions FOptions{tvoShowButtons, tvoShowLines, tvoShowRoot, tvoToolTips, tvoHideSelection};
  bool FAutoExpand = false;
  mutable std::vector<TTreeNode*> FRows;
  mutable bool FRowsValid = false;
  bool FDestroying = false;
};

class TTreeView : public TCustomTreeView {
  QOR_CLASS(TTreeView, TCustomTreeView)
  using TCustomTreeView::TCustomTreeView;
};

void InitTreeViewUnit();

}  // namespace qor
