#pragma once
// TDBTreeView: a tree of database objects loaded on demand. The top level comes from one dataset,
// a node's children from a second when it is expanded, and a deep node is reached through a third
// that yields the path from the top down to an identifier. A fourth, optional source is the
// current-object dataset, whose current record the tree follows. Nodes are found by identifier
// through an index, so neither a path walk nor a large load looks at every node.

#include <string>
#include <unordered_map>
#include <vector>

#include "controls/qordbnodeobject.h"
#include "platform/db/db.h"

namespace qor {

class TDBTreeView;
class TDBTreeListView;
class TObjectList;

class TCustomDBTreeLink : public TDataLink {
  QOR_CLASS(TCustomDBTreeLink, TDataLink)
  explicit TCustomDBTreeLink(TDBTreeView* ATreeView) : TreeView(ATreeView) {}
  TDBTreeView* TreeView;
};

// The current-object link: its notifications make the tree follow the current record.
class TDBTreeDataLink : public TCustomDBTreeLink {
  QOR_CLASS(TDBTreeDataLink, TCustomDBTreeLink)
  using TCustomDBTreeLink::TCustomDBTreeLink;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
};

class TDBTreeRootLink : public TCustomDBTreeLink {
  QOR_CLASS(TDBTreeRootLink, TCustomDBTreeLink)
  using TCustomDBTreeLink::TCustomDBTreeLink;
};

// An identifier kept in an object list (the expanded nodes saved by a refresh).
class TVarObject : public TObject {
  QOR_CLASS(TVarObject, TObject)
  TVarObject() = default;
  explicit TVarObject(const Variant& AValue) : Value(AValue) {}
  Variant Value;
};

struct TDBTreeAfterChange : TEvent<void(TDBTreeView*, const Variant&)> {
  using TEvent::TEvent;
};

// The private message by which the data link makes the tree follow the current record.
constexpr std::uint32_t WM_DBTREE_FOLLOW = 22372;

class TDBTreeView : public TCustomDBTreeView {
  QOR_CLASS(TDBTreeView, TCustomDBTreeView)
  explicit TDBTreeView(TComponent* AOwner);
  ~TDBTreeView() override;
  void BeforeDestruction() override;

  // --- Published ---
  TDBTreeListView* ListView() const noexcept { return FListView; }
  void SetListView(TDBTreeListView* Value);
  TDataSource* DataSetSource() const noexcept { return FDataSetSource; }
  void SetDataSetSource(TDataSource* Value);
  TDataSource* NodeDataSource() const noexcept { return FNodeDataSource; }
  void SetNodeDataSource(TDataSource* Value);
  TDataSource* RootSource() const noexcept { return FRootLink->DataSource(); }
  void SetRootSource(TDataSource* Value);
  TDataSource* DataSource() const noexcept { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const std::string& FieldNames() const noexcept { return FFieldNames; }
  void SetFieldNames(const std::string& Value);
  const std::string& FieldTypeID() const noexcept { return FFieldTypeID; }
  void SetFieldTypeID(const std::string& Value) { FFieldTypeID = Value; }
  bool AutoCollapsed() const noexcept { return FAutoCollapsed; }
  void SetAutoCollapsed(bool Value);
  bool AutoMinimized() const noexcept { return FAutoMinimized; }
  void SetAutoMinimized(bool Value);
  bool AutoRootMinimized() const noexcept { return FAutoRootMinimized; }
  void SetAutoRootMinimized(bool Value);
  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& Value);
  const std::string& FieldEnabled() const noexcept { return FFieldEnabled; }
  void SetFieldEnabled(const std::string& Value);
  const std::string& FieldImageIndex() const noexcept { return FFieldImageIndex; }
  void SetFieldImageIndex(const std::string& Value);
  const std::string& FieldSelectedIndex() const noexcept { return FFieldSelectedIndex; }
  void SetFieldSelectedIndex(const std::string& Value);
  const std::string& FieldStateIndex() const noexcept { return FFieldStateIndex; }
  void SetFieldStateIndex(const std::string& Value);
  const std::string& FieldCount() const noexcept { return FFieldCount; }
  void SetFieldCount(const std::string& Value);
  const std::string& FieldTextStyle() const noexcept { return FFieldTextStyle; }
  void SetFieldTextStyle(const std::string& Value) { FFieldTextStyle = Value; }
  TStrings* FieldIds() const noexcept { return FFieldIds; }
  void SetFieldIds(TStrings* Value);
  const std::string& DataSetIds() const noexcept { return FDataSetIds; }
  void SetDataSetIds(const std::string& Value) { FDataSetIds = Value; }
  TStrings* FieldParentIds() const noexcept { return FFieldParentIds; }
  void SetFieldParentIds(TStrings* Value);
  bool UniqueChilds() const noexcept { return FUniqueChilds; }
  void SetUniqueChilds(bool Value) { FUniqueChilds = Value; }
  bool RootExpand() const noexcept { return FRootExpand; }
  void SetRootExpand(bool Value) { FRootExpand = Value; }
  int LevelExpand() const noexcept { return FLevelExpand; }
  void SetLevelExpand(int Value);
  TTVChangedEvent OnNewItem;
  TDBTreeAfterChange OnAfterChange;

  // --- Operations ---
  void SelectID(const Variant& ID);
  void RefreshNode(const Variant& ID, bool Force);
  // Appends a TVarObject per expanded node, depth first; a collapsed node ends its branch.
  void SaveExpandedNodes(TTreeNode* Node, TObjectList* List);
  void SelectExistingAncestor(Variant& ID);
  bool NodeExists(const Variant& ID);
  // The first node in display order (top to bottom, all expanded) with that identifier.
  TTreeNode* FindNodeByID(const Variant& ID);
  void LoadChildren(TTreeNode* Node, bool Force);
  Variant GetRecordID(TDataSet* DataSet, bool UseDataSetIds);
  void FillNode(TTreeNode* Node, TDataSet* DataSet);
  void DrawNodeStyle(TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
  TDataSet* GetDataSet() const;
  TDataSet* GetNodeDataSet() const;
  TDataSet* GetRootDataSet() const;
  void AutoCollapse();
  void AutoRootMinimize();
  void MinimizeNode(TTreeNode* Node);
  void ExpandLevel(TTreeNode* Node, int Level);
  void SyncListView();
  virtual void DoAfterChange();
  virtual void BeforeNodeChange(TTreeNode* /*Node*/) {}
  virtual void AfterNodeChange(TTreeNode* /*Node*/) {}
  // Selects the current record of DataSource's dataset (the follow message's work).
  void FollowDataSet();

  Variant LastID;
  bool Locked = false;
  TPoint RightClickPoint{};
  TTreeNode* RightClickNode = nullptr;
  TTreeNode* MarkedNode = nullptr;
  TTreeNode* DropTargetNode = nullptr;

  // --- Overrides ---
  void NodeDestroying(TTreeNode* Node) override;
  void NodeIDChanged(TTreeNode* Node) override;
  TTreeNode* CreateNode() override;
  bool CanExpand(TTreeNode* Node) override;
  void Change(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  void DoStartDrag(TDragObject*& DragObject) override;

  static void RegisterHandlers();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WMRButtonDown(TMessage& m);
  void WMFollow(TMessage& m);

 private:
  bool IsEmpty() const { return Items()->GetFirstNode() == nullptr; }
  // Makes a node for the dataset's current row (text, identifier, Enabled) under Parent (nil: the
  // top level) and fills it.
  TDBTreeNode* AddRowNode(TTreeNode* Parent, TDataSet* DataSet, const Variant& ID);
  void BuildTopLevel();
  void ComposeFieldNames();
  void Unindex(TTreeNode* Node);
  // a comes before b in display order (both attached).
  static bool NodeBefore(const TTreeNode* a, const TTreeNode* b);

  TDBTreeDataLink* FDataLink;
  TDBTreeRootLink* FRootLink;
  TStringList* FFieldIds;
  TStringList* FFieldParentIds;
  TDBTreeListView* FListView = nullptr;
  TDataSource* FDataSetSource = nullptr;
  TDataSource* FNodeDataSource = nullptr;
  std::string FFieldNames, FFieldTypeID, FFieldName, FFieldEnabled, FFieldImageIndex, FFieldSelectedIndex,
      FFieldStateIndex, FFieldCount, FFieldTextStyle, FDataSetIds;
  bool FAutoCollapsed = true;
  bool FAutoMinimized = false;
  bool FAutoRootMinimized = true;
  bool FUniqueChilds = false;
  bool FRootExpand = false;
  int FLevelExpand = 0;
  bool FComposing = false;
  bool FRebuilding = false;
  // Identifier index: key (IDKey) to the nodes that have it, and each node's key.
  std::unordered_map<std::string, std::vector<TTreeNode*>> FIndex;
  std::unordered_map<const TTreeNode*, std::string> FKeyOf;
};

void InitQorDBTreeViewUnit();

}  // namespace qor
