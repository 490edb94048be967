#pragma once
// What the data-aware tree, its list view and the frames around them share: the node classes, the
// object each node carries (the record's identifier and a few display values), the base class of
// data-aware trees, identifier readers for nodes and list items, the selection's path marks, typed
// readers of dataset fields and the routine that puts an identifier into a dataset's parameters.
// A node object may be shared by several nodes: it lists the nodes that use it and goes with the
// last of them.

#include <memory>
#include <string>
#include <vector>

#include "core/qorco.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/listview.h"
#include "platform/widgets/treeview.h"

namespace qor {

class TDataSet;
class TDBTreeNode;

class TDBNodeObject : public TCoPersistent {
  QOR_CLASS(TDBNodeObject, TCoPersistent)
  TDBNodeObject();
  explicit TDBNodeObject(const Variant& AID);
  // A copy of Source (by Assign); it has no links of its own.
  explicit TDBNodeObject(TDBNodeObject* Source);
  ~TDBNodeObject() override;
  void BeforeDestruction() override;

  // Enabled, Loaded, IsRoot, ID and TextStyle; TypeID stays the target's own.
  void Assign(TPersistent* Source) override;
  // The identifier; the trees of the linked nodes hear of the change (they index nodes by it).
  void SetID(const Variant& Value);
  void AddLink(TTreeNode* Node);
  void RemoveLink(TTreeNode* Node);
  bool HasLinks() const noexcept { return FLinks && !FLinks->empty(); }
  int LinkCount() const noexcept { return FLinks ? int(FLinks->size()) : 0; }

  Variant ID;
  bool Enabled = false;
  bool Loaded = false;
  bool IsRoot = false;
  int TextStyle = 0;
  int TypeID = 0;

 private:
  void IDChanged();
  std::unique_ptr<std::vector<TTreeNode*>> FLinks;  // made on the first link; nodes not owned
};

// Frees a node object that no node links any more (nil: nothing). One that still has links is
// refused before anything is freed: "TDBNodeObject.Links.Count > 0".
void FreeNodeObject(TDBNodeObject* Obj);

// The base of the data-aware trees: nodes tell it when they go and when their identifier changes.
class TCustomDBTreeView : public TTreeView {
  QOR_CLASS(TCustomDBTreeView, TTreeView)
  using TTreeView::TTreeView;
  // A node of this tree is being destroyed (still whole).
  virtual void NodeDestroying(TTreeNode* /*Node*/) {}
  // A node of this tree got another object or its object another identifier.
  virtual void NodeIDChanged(TTreeNode* /*Node*/) {}

 private:
  friend void SetPathFlag(TTreeNode* Node, bool Flag);
  friend class TDBTreeNode;
  // The nodes SetPathFlag marked last: clearing the marks visits them, not the whole tree.
  std::vector<TTreeNode*> FPathNodes;
};

// A tree node with a companion component, made on first request, through which it hears the free
// notifications of the components it watches.
class TCoTreeNode : public TTreeNode {
  QOR_CLASS(TCoTreeNode, TTreeNode)
  explicit TCoTreeNode(TTreeNodes* AOwner) : TTreeNode(AOwner) {}
  ~TCoTreeNode() override;
  void BeforeDestruction() override;
  TCoComponent* GetCoComponent();
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  TCoComponent* FCoComponent = nullptr;
};

class TDBTreeNode : public TCoTreeNode {
  QOR_CLASS(TDBTreeNode, TCoTreeNode)
  // The node factory's form: a fresh node object.
  explicit TDBTreeNode(TTreeNodes* AOwner);
  TDBTreeNode(TTreeNodes* AOwner, TDBNodeObject* ANodeObject, const std::string& AText);
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  TDBNodeObject* NodeObject() const noexcept { return FNodeObject; }
  bool InPath = false;

 private:
  friend void SetNodeObject(TDBTreeNode* Node, TDBNodeObject* Obj);
  friend class TDBNodeObject;
  TDBNodeObject* FNodeObject = nullptr;
};

// Attaches Obj to Node: the old object loses this link and goes with its last one. An old object
// that has no links at all is refused: "Неиспользуемый элемент дерева", the node keeps it.
void SetNodeObject(TDBTreeNode* Node, TDBNodeObject* Obj);
Variant NodeObjectID(TDBNodeObject* Obj);
// The node is taken to be a TDBTreeNode.
Variant NodeID(TTreeNode* Node);
// Unassigned for any node that is not a TDBTreeNode with an object.
Variant DBNodeID(TTreeNode* Node);
Variant ListItemID(TListItem* Item);
void ExpandParents(TTreeNode* Node);
bool IsOnSelectedPath(TTreeNode* Node);
void SetPathFlag(TTreeNode* Node, bool Flag);

void ReadIntField(TDataSet* DataSet, const std::string& FieldName, int& Value);
// Doubles are taken (as integers) only on an Oracle database.
int ReadIntFieldDef(TDataSet* DataSet, const std::string& FieldName, int Default);
bool ReadBoolField(TDataSet* DataSet, const std::string& FieldName, bool Default);
void ReadBoolFieldTo(TDataSet* DataSet, const std::string& FieldName, bool& B, bool Default);
// Puts ID into the dataset's last parameter (an array: into the last parameters in order); the
// dataset is closed only when a value changes, and the caller opens it again.
void SetParamsFromID(TDataSet* DataSet, const Variant& ID);

// A text that identifiers equal under VarsEqual share (case folded, array elements joined): the
// key of the trees' identifier indexes, whose candidates are confirmed with VarsEqual.
std::string IDKey(const Variant& ID);

// ---------------------------------------------------------------------------------------------
// Value texts of conditions. Each check shows its warning (ShowWarning) and answers False.

bool IsValidDateText(const std::string& Text);
bool IsValidDateTimeText(const std::string& Text);
// A number reaches SQL only as a plain decimal literal ("1.5", "-2", "3e5"), after the first ","
// became "."; whatever else a float conversion takes (NaN, INF, hexadecimal) is refused.
bool IsValidNumberText(const std::string& Text);
// The date "yyyy-mm-dd", quoted when asked; the text unchanged (and a warning) when no date.
void DateToSQLText(const std::string& Text, bool Quoted, std::string& Result);
// With a time "yyyy-mm-dd hh:nn:ss"; without one as DateToSQLText (always quoted).
void DateTimeToSQLText(const std::string& Text, bool Quoted, std::string& Result);
// A string value for SQL (QuoteSQLValue): between apostrophes, inner apostrophes doubled; on
// PostgreSQL a value with a backslash as E'...'.
std::string QuoteValue(const std::string& Text);

void InitQorDBNodeObjectUnit();

}  // namespace qor
