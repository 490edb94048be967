/*
 * Builds a tree of database rows on demand and keeps its selection, an identifier index and an
 * optional list view in step. SelectID is the hub: it builds the top level when the tree is empty,
 * finds the target through the index or walks the path dataset downwards, loading children on the
 * way, and then selects the node. A user's selection arrives through Change and a moving current
 * record through a message that ends in FollowDataSet. Locked keeps a selection made by the code
 * from being handled as a new one, and LastID lets a repeated request end early.
 */
#include "controls/qordbtreeview.h"

#include <algorithm>

#include "controls/qordbtreelistview.h"
#include "controls/qortextstyles.h"
#include "core/qorsys.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/messages.h"

namespace qor {

namespace {

const char* const DefaultFieldNames = "NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID";

// Every element empty or Null (a scalar is its own single element).
bool IDIsBlank(const Variant& ID) {
  // A count of 0 skips the loop, so an identifier without elements is blank too. One filled
  // element is enough to make a composite identifier count as set.
  const std::int32_t n = VarItemCount(ID);
  for (std::int32_t i = 0; i < n; ++i) {
    Variant v = GetVarItem(ID, i);
    if (!v.IsEmpty() && !v.IsNull()) return false;
  }
  return true;
}

// Brackets a bulk change of the node collection, also when it fails.
struct TNodesUpdate {
  explicit TNodesUpdate(TTreeNodes* n) : Nodes(n) { Nodes->BeginUpdate(); }
  ~TNodesUpdate() { Nodes->EndUpdate(); }
  TTreeNodes* Nodes;
};

std::string FieldText(TDataSet* DataSet, const std::string& Name) {
  return Name.empty() ? std::string() : DataSet->FieldByName(Name)->AsString();
}

// Calls f on a node before its children. Node is used again after the call and its child count is
// read afresh each turn, so f may fold the node but must not delete it.
template <class F>
void ForEachNode(TTreeNode* Node, F&& f) {
  f(Node);
  for (int i = 0; i < Node->Count(); ++i) ForEachNode(Node->Item(i), f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
void TDBTreeDataLink::ActiveChanged() {
  // Only opening is passed on: when the dataset closes, Active() is false and the tree keeps its
  // selection.
  if (Active() && TreeView) TreeView->Perform(WM_DBTREE_FOLLOW, 0, 0);
}

// Has no test for an active dataset because FollowDataSet makes that test itself.
void TDBTreeDataLink::DataSetChanged() {
  if (TreeView) TreeView->Perform(WM_DBTREE_FOLLOW, 0, 0);
}

// ---------------------------------------------------------------------------------------------
TDBTreeView::TDBTreeView(TComponent* AOwner)
    : TCustomDBTreeView(AOwner),
      FDataLink(New<TDBTreeDataLink>(this)),
      FRootLink(New<TDBTreeRootLink>(this)),
      FFieldIds(New<TStringList>()),
      FFieldParentIds(New<TStringList>()) {
  SetReadOnly(true);
  // Needs both string lists to exist, since it clears and fills them.
  SetFieldNames(DefaultFieldNames);
}

void TDBTreeView::BeforeDestruction() {
  // The nodes go with the platform tree; what they tell this tree must find it whole.
  TCustomDBTreeView::BeforeDestruction();
  // The links go only after the inherited call. FreeAndNil leaves null behind, which Notification
  // tests before it asks a link for its source.
  FreeAndNil(FDataLink);
  FreeAndNil(FRootLink);
  FreeAndNil(FFieldIds);
  FreeAndNil(FFieldParentIds);
}

TDBTreeView::~TDBTreeView() = default;

// --- Sources ---
void TDBTreeView::SetListView(TDBTreeListView* Value) {
  if (FListView == Value) return;
  if (FListView) {
    // The old list view must lose its pointer to this tree before the new one takes over, or two
    // lists would refer to the same tree.
    FListView->RemoveFreeNotification(this);
    FListView->SetTreeView(nullptr);
  }
  FListView = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->SetTreeView(this);
    SyncListView();
  }
}

void TDBTreeView::SetDataSetSource(TDataSource* Value) {
  // The pointer is held without ownership. FreeNotification makes Notification run when the source
  // is destroyed, and the pointer is cleared there.
  FDataSetSource = Value;
  if (Value) Value->FreeNotification(this);
}

void TDBTreeView::SetNodeDataSource(TDataSource* Value) {
  FNodeDataSource = Value;
  if (Value) Value->FreeNotification(this);
}

void TDBTreeView::SetRootSource(TDataSource* Value) {
  FRootLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TDBTreeView::SetDataSource(TDataSource* Value) {
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

TDataSet* TDBTreeView::GetDataSet() const { return FDataSetSource ? FDataSetSource->DataSet() : nullptr; }
TDataSet* TDBTreeView::GetNodeDataSet() const { return FNodeDataSource ? FNodeDataSource->DataSet() : nullptr; }
TDataSet* TDBTreeView::GetRootDataSet() const { return RootSource() ? RootSource()->DataSet() : nullptr; }

void TDBTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBTreeView::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Separate tests, not an else chain, because one data source may fill several of these roles and
  // each pointer to it has to be cleared.
  if (AComponent == FListView) FListView = nullptr;
  if (AComponent == FDataSetSource) FDataSetSource = nullptr;
  if (AComponent == FNodeDataSource) FNodeDataSource = nullptr;
  if (FRootLink && AComponent == RootSource()) SetRootSource(nullptr);
  if (FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

void TDBTreeView::Loaded() {
  TCustomDBTreeView::Loaded();
  // With no current-object source nothing else would start the tree. The 0 is not blank, so
  // SelectID goes on to BuildTopLevel, which puts the first row's identifier in its place if there
  // are rows.
  if (!ComponentState().Contains(csDesigning) && !DataSource()) SelectID(Variant(0));
}

// --- Field names ---
void TDBTreeView::SetFieldNames(const std::string& Value) {
  FFieldNames = Value;
  FFieldIds->Clear();
  FFieldParentIds->Clear();
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    // Empty pieces between separators are kept, so that the later ones stay in position:
    // "NAME;;IMAGEINDEX" sets FFieldName and FFieldImageIndex and leaves FFieldEnabled empty.
    std::size_t p = Value.find(';', start);
    if (p == std::string::npos) break;
    pieces.push_back(Value.substr(start, p - start));
    start = p + 1;
  }
  const std::string tail = Value.substr(start);
  std::string* singles[] = {&FFieldName, &FFieldEnabled, &FFieldImageIndex,
                            &FFieldSelectedIndex, &FFieldStateIndex, &FFieldCount};
  // Cleared first, so a text with fewer than six pieces leaves the remaining names empty instead
  // of keeping old ones.
  for (std::size_t i = 0; i < 6; ++i) singles[i]->clear();
  // The text after the last ";" counts only when it is not empty; so does a lone text.
  if (!tail.empty()) pieces.push_back(tail);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i < 6) *singles[i] = pieces[i];
    else FFieldIds->Add(pieces[i]);
  }
  // The second half of the identifier names are the parents' (an odd last one stays an identifier).
  const int n = FFieldIds->Count() / 2;
  // Index n is read every time because Delete moves the next name into its place. With A, B, C, D
  // left over, n is 2: C moves, then D, leaving A, B as identifiers and C, D as parents. The
  // default text leaves ID and PARENTID, so n is 1 and PARENTID moves.
  for (int i = 0; i < n; ++i) {
    FFieldParentIds->Add(FFieldIds->Strings(n));
    FFieldIds->Delete(n);
  }
}

void TDBTreeView::ComposeFieldNames() {
  // The order must match the one SetFieldNames reads. Two lists of equal length read back
  // unchanged, since that method splits the names after the sixth in half.
  std::string s = FFieldName + ";" + FFieldEnabled + ";" + FFieldImageIndex + ";" + FFieldSelectedIndex + ";" +
                  FFieldStateIndex + ";" + FFieldCount;
  for (int i = 0; i < FFieldIds->Count(); ++i) s += ";" + FFieldIds->Strings(i);
  for (int i = 0; i < FFieldParentIds->Count(); ++i) s += ";" + FFieldParentIds->Strings(i);
  FFieldNames = s;
}

void TDBTreeView::SetFieldName(const std::string& Value) {
  FFieldName = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldEnabled(const std::string& Value) {
  FFieldEnabled = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldImageIndex(const std::string& Value) {
  FFieldImageIndex = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldSelectedIndex(const std::string& Value) {
  FFieldSelectedIndex = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldStateIndex(const std::string& Value) {
  FFieldStateIndex = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldCount(const std::string& Value) {
  FFieldCount = Value;
  ComposeFieldNames();
}
void TDBTreeView::SetFieldIds(TStrings* Value) {
  FFieldIds->Assign(Value);
  ComposeFieldNames();
}
void TDBTreeView::SetFieldParentIds(TStrings* Value) {
  FFieldParentIds->Assign(Value);
  ComposeFieldNames();
}

// --- Rows ---
Variant TDBTreeView::GetRecordID(TDataSet* DataSet, bool UseDataSetIds) {
  const int n = FFieldIds->Count();
  if (n == 1) {
    // UseDataSetIds is true only for the current-object dataset, which may hold the tree's
    // identifier under another field name. Rows of the other datasets are read by the identifier
    // field.
    if (FDataSetIds.empty() || !UseDataSetIds) return DataSet->FieldByName(FFieldIds->Strings(0))->Value();
    Variant v = DataSet->FieldByName(FDataSetIds)->Value();
    // A value equal to the first top-level node's identifier is replaced by the record's own
    // identifier. With first node 1, a record holding 1 in DataSetIds and 7 in the identifier
    // field gives 7, while one holding 3 in DataSetIds gives 3.
    if (TTreeNode* first = Items()->GetFirstNode())
      if (VarsEqual(v, DBNodeID(first))) return DataSet->FieldByName(FFieldIds->Strings(0))->Value();
    return v;
  }
  // No identifier field gives every row a Null identifier instead of reading past the list.
  if (n == 0) return Null();
  // Several identifier fields make one array in the order of FFieldIds, so two fields give
  // elements 0 and 1. Comparisons and keys depend on that order.
  Variant a = VarArrayCreate({0, n - 1}, varVariant);
  for (int i = 0; i < n; ++i) a.PutElement(DataSet->FieldByName(FFieldIds->Strings(i))->Value(), {i});
  return a;
}

void TDBTreeView::FillNode(TTreeNode* Node, TDataSet* DataSet) {
  TTreeNode* p = Node->Parent();
  // The last argument is the fallback: the parent's value, or -1, -1 and 0 at the top level. The
  // node must therefore be attached to its parent before this runs.
  Node->SetImageIndex(ReadIntFieldDef(DataSet, FFieldImageIndex, p ? p->ImageIndex() : -1));
  Node->SetSelectedIndex(ReadIntFieldDef(DataSet, FFieldSelectedIndex, p ? p->SelectedIndex() : -1));
  Node->SetStateIndex(ReadIntFieldDef(DataSet, FFieldStateIndex, p ? p->StateIndex() : 0));
  if (auto* dn = Cast<TDBTreeNode>(Node))
    if (TDBNodeObject* obj = dn->NodeObject()) {
      obj->TextStyle = ReadIntFieldDef(DataSet, FFieldTextStyle, 0);
      obj->TypeID = ReadIntFieldDef(DataSet, FFieldTypeID, 0);
    }
}

TDBTreeNode* TDBTreeView::AddRowNode(TTreeNode* Parent, TDataSet* DataSet, const Variant& ID) {
  auto* obj = New<TDBNodeObject>(ID);
  obj->Enabled = ReadBoolField(DataSet, FFieldEnabled, true);
  const std::string text = FieldText(DataSet, FFieldName);
  auto* node = New<TDBTreeNode>(Items(), obj, text);
  // Attached before FillNode, which reads the parent for its fallback images.
  Items()->AddNode(node, Parent, text, nullptr, Parent ? naAddChild : naAdd);
  FillNode(node, DataSet);
  return node;
}

// --- The identifier index ---
void TDBTreeView::Unindex(TTreeNode* Node) {
  // The old key comes from FKeyOf and is not worked out from the node, whose identifier may
  // already have changed.
  auto k = FKeyOf.find(Node);
  if (k == FKeyOf.end()) return;
  auto it = FIndex.find(k->second);
  if (it != FIndex.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), Node), v.end());
    // An emptied bucket is removed, so identifiers that have left the tree do not pile up in the
    // index.
    if (v.empty()) FIndex.erase(it);
  }
  // Erased last, because the lookup above still uses the key stored in this entry.
  FKeyOf.erase(k);
}

void TDBTreeView::NodeIDChanged(TTreeNode* Node) {
  // Dropping the old entry first makes a repeated call move the node instead of listing it twice,
  // and lets the emplace below succeed.
  Unindex(Node);
  auto* dn = Cast<TDBTreeNode>(Node);
  if (!dn || !dn->NodeObject()) return;
  std::string key = IDKey(dn->NodeObject()->ID);
  // The key has to be used here before the next line moves it away.
  FIndex[key].push_back(Node);
  FKeyOf.emplace(Node, std::move(key));
}

void TDBTreeView::NodeDestroying(TTreeNode* Node) {
  // Any pointer to a node that the tree keeps between calls must be cleared here, or it would
  // outlive its node.
  Unindex(Node);
  if (DropTargetNode == Node) DropTargetNode = nullptr;
  if (MarkedNode == Node) MarkedNode = nullptr;
  if (RightClickNode == Node) RightClickNode = nullptr;
}

bool TDBTreeView::NodeBefore(const TTreeNode* a, const TTreeNode* b) {
  // The indexes are gathered from the node upwards and compared in reverse. A node at 0/1/5 comes
  // before one at 0/2, because 1 < 2 decides at the second level.
  std::vector<int> pa, pb;
  for (const TTreeNode* n = a; n; n = n->Parent()) pa.push_back(n->Index());
  for (const TTreeNode* n = b; n; n = n->Parent()) pb.push_back(n->Index());
  // Compared from the top level down; an ancestor comes before its descendants.
  return std::lexicographical_compare(pa.rbegin(), pa.rend(), pb.rbegin(), pb.rend());
}

TTreeNode* TDBTreeView::FindNodeByID(const Variant& ID) {
  // The key only narrows the search and VarsEqual decides. Several nodes may carry one identifier,
  // so the whole bucket is scanned for the topmost.
  auto it = FIndex.find(IDKey(ID));
  if (it == FIndex.end()) return nullptr;
  TTreeNode* best = nullptr;
  for (TTreeNode* n : it->second) {
    // A node with a negative index or one being deleted can still be in the index, but must not be
    // handed out.
    if (n->Index() < 0 || n->Deleting() || !VarsEqual(NodeID(n), ID)) continue;
    if (!best || NodeBefore(n, best)) best = n;
  }
  return best;
}

TTreeNode* TDBTreeView::CreateNode() { return New<TDBTreeNode>(Items()); }

// --- Building and loading ---
void TDBTreeView::BuildTopLevel() {
  if (TDataSet* ds = GetRootDataSet()) {
    // Closed first so that the query runs again instead of going over rows already fetched.
    ds->Close();
    ds->Open();
    TNodesUpdate upd(Items());
    bool first = true;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      Variant id = GetRecordID(ds, false);
      // The first row becomes the target: SelectID, which calls this, looks up LastID afterwards
      // and no longer the identifier it was given.
      if (first) LastID = id;
      first = false;
      TDBTreeNode* node = AddRowNode(nullptr, ds, id);
      node->NodeObject()->IsRoot = true;
      // Whether a top-level row has children is not known yet, so each is shown as expandable
      // until LoadChildren finds out.
      node->SetHasChildren(true);
    }
    // Rows 1, 2 and 3 end as nodes 2 and 3, with LastID set to 2.
    if (Items()->RootCount() > 1) {
      Items()->GetFirstNode()->Delete();
      // The target is then the new first top-level node, so the lookup that follows finds it.
      LastID = DBNodeID(Items()->GetFirstNode());
    }
  }
  // Applies the stored level to the new nodes. At level 0 it only folds the tree.
  SetLevelExpand(FLevelExpand);
}

void TDBTreeView::LoadChildren(TTreeNode* Node, bool Force) {
  auto* dn = Cast<TDBTreeNode>(Node);
  TDBNodeObject* obj = dn ? dn->NodeObject() : nullptr;
  // A disabled node never gets children, not even with Force.
  if (!obj || !obj->Enabled) return;
  // Without Force, a node below the top level is loaded only if its parent is expanded or on the
  // selected path. A top-level node passes.
  if (!Force) {
    if (TTreeNode* p = Node->Parent()) {
      auto* dp = Cast<TDBTreeNode>(p);
      if (!(dp && dp->InPath) && !p->Expanded()) return;
    }
  }
  TDataSet* ds = GetNodeDataSet();
  if (!ds || obj->Loaded) return;
  // Set before nodes are added, so a nested call for the same node returns at the test above.
  obj->Loaded = true;
  // The first row sets this again, so a node whose query returns nothing loses its expand mark.
  Node->SetHasChildren(false);
  SetParamsFromID(ds, obj->ID);
  ds->Open();
  // Existing children by identifier key: a row looks only at the children that share its key,
  // first to last, and confirms with VarsEqual.
  std::unordered_map<std::string, std::vector<TTreeNode*>> children;
  // With UniqueChilds on, rows are taken to be distinct and each one adds a node without any
  // comparison.
  if (!FUniqueChilds)
    for (int i = 0; i < Node->Count(); ++i) children[IDKey(NodeID(Node->Item(i)))].push_back(Node->Item(i));
  {
    TNodesUpdate upd(Items());
    for (ds->First(); !ds->Eof(); ds->Next()) {
      Node->SetHasChildren(true);
      Variant id = GetRecordID(ds, false);
      TTreeNode* child = nullptr;
      std::vector<TTreeNode*>* same = nullptr;
      if (!FUniqueChilds) {
        same = &children[IDKey(id)];
        for (TTreeNode* c : *same)
          if (VarsEqual(NodeID(c), id)) {
            child = c;
            break;
          }
      }
      if (!child) {
        child = AddRowNode(Node, ds, id);
        // Recording the new child lets a later row with the same identifier in this load find it
        // instead of adding a second node.
        if (same) same->push_back(child);
      }
      // Also done for a child that was already there, so its expand mark follows the current row.
      child->SetHasChildren(ReadBoolField(ds, FFieldCount, true));
    }
  }
  ds->Close();
}

bool TDBTreeView::CanExpand(TTreeNode* Node) {
  if (!TCustomDBTreeView::CanExpand(Node) || !Node->HasChildren()) return false;
  // An expanded child without children is folded back, so it reloads when next expanded.
  for (int i = 0; i < Node->Count(); ++i) {
    TTreeNode* c = Node->Item(i);
    if (c->Expanded() && c->Count() == 0) {
      // The empty child exists only for the Collapse call and is deleted right after it.
      Items()->AddChild(c, "");
      c->Collapse(false);
      c->DeleteChildren();
      c->SetHasChildren(true);
    }
  }
  LoadChildren(Node, false);
  // Decided by the children really present: a node that was marked expandable but yielded no rows
  // does not open.
  return Node->Count() > 0;
}

// --- Selecting ---
void TDBTreeView::SelectID(const Variant& ID) {
  // A blank identifier selects nothing new. It checks the present selection against the database
  // and climbs to the nearest ancestor that still exists.
  if (IDIsBlank(ID)) {
    if (IsEmpty()) return;
    Variant id;
    SelectExistingAncestor(id);
    LastID = id;
    return;
  }
  // An empty tree passes even when the identifier is unchanged, since it still has to be built.
  if (!IsEmpty() && VarsEqual(ID, LastID)) return;
  LastID = ID;
  // This may replace LastID, so the lookups below use LastID and not ID.
  if (IsEmpty()) BuildTopLevel();
  TTreeNode* target = nullptr;
  TTreeNode* sel = Selected();
  // Testing the selection first keeps the user's own node when several share the identifier.
  // FindNodeByID would return the topmost of them.
  if (sel && VarsEqual(DBNodeID(sel), LastID)) target = sel;
  else target = FindNodeByID(LastID);
  if (target) {
    SetPathFlag(target, true);
  } else if (TDataSet* ds = GetDataSet()) {
    SetParamsFromID(ds, LastID);
    ds->Open();
    // The path rows run from the top down. For target 9 with rows 1, 4, 9, node 1 is found and
    // loaded, which brings in 4; loading 4 brings in 9, which becomes the target and is not loaded
    // itself.
    for (ds->First(); !ds->Eof(); ds->Next()) {
      Variant id = GetRecordID(ds, false);
      TTreeNode* n = FindNodeByID(id);
      // Stopping here leaves target at the deepest node reached, or null when not even the first
      // row is in the tree.
      if (!n) break;
      // The flag must be set before the load, because an unforced LoadChildren on the next level
      // accepts a folded parent only if it is on the path.
      SetPathFlag(n, true);
      target = n;
      if (!VarsEqual(id, LastID)) LoadChildren(n, false);
    }
    ds->Close();
  }
  if (!IsEmpty() && !target) {
    if (!FRebuilding) {
      // Once per call: delete everything and build again with the path re-rooted at ID.
      Items()->Clear();
      LastID = Variant(-1);
      TDataSet* root = GetRootDataSet();
      TObject* rootSource = nullptr;
      // Looked up by name at run time, so a root dataset without such a property is left alone.
      // The property is empty during the rebuild and is put back on both ways out.
      const TPropInfo* prop = root ? GetPropInfo(root, "DataSource") : nullptr;
      if (prop) {
        rootSource = GetObjectProp(root, *prop);
        SetObjectProp(root, *prop, nullptr);
      }
      if (TDataSet* path = GetDataSet())
        if (GetParamCount(path) > 0) SetDataParamValueByIndex(path, 0, ID, ftUnknown);
      // Makes the nested call settle for the first top-level node instead of rebuilding again
      // without end.
      FRebuilding = true;
      try {
        SelectID(ID);
      } catch (...) {
        FRebuilding = false;
        if (prop) SetObjectProp(root, *prop, rootSource);
        throw;
      }
      FRebuilding = false;
      if (prop) SetObjectProp(root, *prop, rootSource);
      // The nested call has already selected, folded and raised OnAfterChange, so running on would
      // do it twice.
      return;
    }
    // A rebuilt tree that still has no node for the target keeps its first top-level node.
    target = Items()->GetFirstNode();
    SetPathFlag(target, true);
  }
  if (target) {
    ExpandParents(target);
    const bool was = Locked;
    // SetSelected leads to Change, which while Locked neither calls SelectID again nor raises
    // OnNewItem. The former value is restored, not false, because FollowDataSet may already hold
    // the lock.
    Locked = true;
    try {
      SetSelected(target);
    } catch (...) {
      Locked = was;
      throw;
    }
    Locked = was;
  }
  // Both steps come after the selection because they keep what is on its path.
  if (FAutoCollapsed) AutoCollapse();
  if (FAutoRootMinimized) AutoRootMinimize();
  DoAfterChange();
}

void TDBTreeView::DoAfterChange() {
  if (OnAfterChange.Assigned()) OnAfterChange(this, LastID);
  TTreeNode* first = Items()->GetFirstNode();
  if (FRootExpand && first && first->HasChildren() && !first->Expanded()) first->Expand(false);
}

// Folds the nodes off the path and the selected node itself, leaving its ancestors open.
void TDBTreeView::AutoCollapse() {
  TTreeNode* sel = Selected();
  for (TTreeNode* r = Items()->GetFirstNode(); r; r = r->GetNextSibling())
    ForEachNode(r, [sel](TTreeNode* n) {
      auto* dn = Cast<TDBTreeNode>(n);
      if (n->Expanded() && (n == sel || !(dn && dn->InPath))) n->Collapse(false);
    });
}

void TDBTreeView::AutoRootMinimize() {
  TTreeNode* r = Items()->GetFirstNode();
  while (r) {
    // Fetched before the node may be deleted, as a deleted node cannot be asked for its sibling.
    TTreeNode* next = r->GetNextSibling();
    auto* dn = Cast<TDBTreeNode>(r);
    if (!(dn && dn->InPath)) r->Delete();
    r = next;
  }
}

void TDBTreeView::SetAutoCollapsed(bool Value) {
  FAutoCollapsed = Value;
  AutoCollapse();
}

void TDBTreeView::SetAutoRootMinimized(bool Value) {
  FAutoRootMinimized = Value;
  if (!ComponentState().Contains(csLoading)) AutoRootMinimize();
}

void TDBTreeView::SetAutoMinimized(bool Value) {
  FAutoMinimized = Value;
  std::vector<TTreeNode*> folded;
  for (TTreeNode* r = Items()->GetFirstNode(); r; r = r->GetNextSibling())
    ForEachNode(r, [&folded](TTreeNode* n) {
      if (!n->Expanded()) folded.push_back(n);
    });
  // A minimised node loses its children, so collect first and skip what went with an ancestor.
  for (std::size_t i = 0; i < folded.size(); ++i) {
    TTreeNode* n = folded[i];
    MinimizeNode(n);
    std::size_t j = i + 1;
    while (j < folded.size() && folded[j]->Level() > n->Level()) ++j;
    i = j - 1;
  }
}

void TDBTreeView::MinimizeNode(TTreeNode* Node) {
  if (!Node) return;
  // Read before the children go, so the node keeps its expand mark and can be opened again.
  const bool had = Node->HasChildren() || Node->Count() > 0;
  Node->DeleteChildren();
  // Without this reset LoadChildren would take the node for loaded and it would stay empty.
  if (auto* dn = Cast<TDBTreeNode>(Node))
    if (dn->NodeObject()) dn->NodeObject()->Loaded = false;
  Node->Collapse(false);
  Node->SetHasChildren(had);
}

void TDBTreeView::Collapse(TTreeNode* Node) {
  TCustomDBTreeView::Collapse(Node);
  if (!FAutoMinimized) return;
  // The direct children stay as nodes and only what lies below them is dropped, to be loaded again
  // on demand.
  for (int i = 0; i < Node->Count(); ++i) MinimizeNode(Node->Item(i));
}

void TDBTreeView::SetLevelExpand(int Value) {
  FLevelExpand = Value;
  if (IsEmpty()) return;
  FullCollapse();
  ExpandLevel(Items()->GetFirstNode(), 1);
}

void TDBTreeView::ExpandLevel(TTreeNode* Node, int Level) {
  // With FLevelExpand 2 the first top-level node opens at level 1 and its children at level 2, and
  // the calls for level 3 return here. Other top-level nodes stay folded.
  if (!Node || FLevelExpand < Level) return;
  // Comes before the loop because expanding is what loads the children the loop counts.
  Node->Expand(false);
  for (int i = 0; i < Node->Count(); ++i) ExpandLevel(Node->Item(i), Level + 1);
}

void TDBTreeView::Change(TTreeNode* Node) {
  auto* dn = Cast<TDBTreeNode>(Node);
  if (!dn || !dn->NodeObject()) return;
  // Event handlers may destroy the tree, so self is tested after each step that can run one,
  // before a member is touched again.
  TWeakRef self(this);
  // Only for a selection made from outside SelectID, and only when no current-object source
  // governs the tree. It updates the path and the folding.
  if (!Locked && !DataSource()) SelectID(DBNodeID(Node));
  if (!self.Get()) return;
  // Taken before the hooks and handlers run, so LastID gets the identifier as it stood then.
  Variant id = DBNodeID(Node);
  BeforeNodeChange(Node);
  TCustomDBTreeView::Change(Node);
  if (!self.Get()) return;
  AfterNodeChange(Node);
  LastID = id;
  if (!Locked && OnNewItem.Assigned()) OnNewItem(this, Node);
  if (!self.Get()) return;
  SyncListView();
}

void TDBTreeView::FollowDataSet() {
  TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
  // A missing or closed dataset leaves the selection as it is.
  if (!ds || !ds->Active()) return;
  const bool was = Locked;
  // Keeps OnNewItem silent while the tree merely follows the record.
  Locked = true;
  try {
    SelectID(GetRecordID(ds, true));
  } catch (...) {
    Locked = was;
    throw;
  }
  Locked = was;
}

void TDBTreeView::WMFollow(TMessage&) { FollowDataSet(); }

// --- Refreshing ---
void TDBTreeView::SaveExpandedNodes(TTreeNode* Node, TObjectList* List) {
  if (!Node || !Node->Expanded()) return;
  // A parent is stored ahead of its children, so RefreshNode later reopens the tree from the top
  // down.
  List->Add(New<TVarObject>(DBNodeID(Node)));
  for (int i = 0; i < Node->Count(); ++i) SaveExpandedNodes(Node->Item(i), List);
}

bool TDBTreeView::NodeExists(const Variant& ID) {
  TDataSet* ds = GetDataSet();
  if (!ds) return false;
  SetParamsFromID(ds, ID);
  ds->Open();
  return !ds->IsEmpty();
}

void TDBTreeView::SelectExistingAncestor(Variant& ID) {
  ID = DBNodeID(Selected());
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  for (;;) {
    // Each turn needs a fresh query for the new parameters.
    ds->Close();
    SetParamsFromID(ds, ID);
    ds->Open();
    TTreeNode* sel = Selected();
    // Ends at a node that the path dataset still knows or at a top-level node, which is never
    // deleted here.
    if (!ds->IsEmpty() || !sel || !sel->Parent()) break;
    TTreeNode* parent = sel->Parent();
    // The parent is selected before the child is deleted, so the selection is never on a node that
    // is going. If 9 under 4 under 1 is selected and both 9 and 4 are gone, the loop ends with 1
    // selected and ID 1.
    SetSelected(parent);
    ID = DBNodeID(parent);
    sel->Delete();
  }
  ds->Close();
}

void TDBTreeView::RefreshNode(const Variant& ID, bool Force) {
  TDataSet* ds = GetDataSet();
  if (IsEmpty() || !ds) return;
  SetParamsFromID(ds, ID);
  ds->Open();
  TTreeNode* last = nullptr;
  bool missing = false;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    TTreeNode* n = FindNodeByID(GetRecordID(ds, false));
    if (!n) {
      missing = true;
      // The cursor stays on the missing row, and AddRowNode reads it below.
      break;
    }
    last = n;
  }
  if (!last) {
    // Not even the top of the path is in the tree: nothing to refresh.
    ds->Close();
    return;
  }
  TTreeNode* node = last;
  bool expanded = false;
  TAutoFree<TObjectList> saved;
  if (missing) {
    // A folded node just drops its children and loads them all, the new one included, on its next
    // expansion. An open one gets only the missing node.
    if (!last->Expanded()) {
      last->DeleteChildren();
      if (auto* dn = Cast<TDBTreeNode>(last)) dn->NodeObject()->Loaded = false;
    } else {
      node = AddRowNode(last, ds, GetRecordID(ds, false));
    }
  } else {
    expanded = Force || last->Expanded();
    last->SetText(FieldText(ds, FFieldName));
    auto* dn = Cast<TDBTreeNode>(last);
    if (dn && dn->NodeObject()) dn->NodeObject()->Enabled = ReadBoolField(ds, FFieldEnabled, true);
    FillNode(last, ds);
    if (expanded) {
      saved.reset(New<TObjectList>(true));
      // Has to run before DeleteChildren, which removes the nodes it reads.
      SaveExpandedNodes(last, saved.get());
    }
    last->DeleteChildren();
    if (dn && dn->NodeObject()) dn->NodeObject()->Loaded = false;
  }
  ds->Close();
  LoadChildren(node, false);
  if (saved && saved->Count() > 0) {
    const Variant target = DBNodeID(node);
    // Each SelectID in the replay passes through Change, so the handlers are taken off to hide
    // these passing selections. They are back before the target is selected again.
    TTVChangedEvent change = OnChange;
    TTVChangingEvent changing = OnChanging;
    OnChange = {};
    OnChanging = {};
    try {
      for (int i = 0; i < saved->Count(); ++i) {
        const Variant id = static_cast<TVarObject*>(saved->Items(i))->Value;
        // A node that was open before but has left the database is skipped.
        if (!NodeExists(id)) continue;
        SelectID(id);
        if (Selected()) Selected()->Expand(false);
      }
    } catch (...) {
      OnChange = change;
      OnChanging = changing;
      throw;
    }
    OnChange = change;
    OnChanging = changing;
    SelectID(target);
  }
  if (expanded) node->Expand(false);
  else node->Collapse(false);
}

// --- Drawing ---
void TDBTreeView::DrawNodeStyle(TTreeNode* Node, TCustomDrawState, bool&) {
  auto* dn = Cast<TDBTreeNode>(Node);
  TDBNodeObject* obj = dn ? dn->NodeObject() : nullptr;
  if (!obj || obj->TextStyle <= 0 || Node == DropTargetNode || !TextStyles) return;
  TCanvas* c = Canvas();
  // While a node is marked by the right button, only that node gets the selected look. Otherwise
  // the look is told from the highlight colour already set on the canvas font. Text style 3 gives
  // "TreeS3" or "Tree3".
  const bool selectedLook = Node == MarkedNode || (!MarkedNode && c->Font()->Color() == clHighlightText);
  const std::string name = (selectedLook ? "TreeS" : "Tree") + std::to_string(obj->TextStyle);
  TTextStyle* st = TextStyles->FindStyle(name);
  if (!st || !st->Format()) return;
  c->Font()->Assign(st->Format()->Font());
  if (c->Font()->Color() != clHighlightText) c->Brush()->SetColor(Color());
  // A marked node gets the selected look whole: its highlight text on the platform's unselected
  // background would not show.
  else if (Node == MarkedNode && Node != Selected()) c->Brush()->SetColor(clHighlight);
}

// --- Right button and dragging ---
void TDBTreeView::WMRButtonDown(TMessage& m) {
  // Kept after the message ends, because DoStartDrag looks the node up again from this point.
  RightClickPoint = TPoint{LParamX(m.LParam), LParamY(m.LParam)};
  RightClickNode = GetNodeAt(RightClickPoint.X, RightClickPoint.Y);
  // Marked before the inherited handling, so that drawing during it shows the node as selected.
  // That handling may destroy the tree, hence the weak reference.
  MarkedNode = RightClickNode;
  TWeakRef self(this);
  try {
    InheritedMessage(TDBTreeView::StaticClass(), m);
  } catch (...) {
    if (self.Get()) MarkedNode = nullptr;
    throw;
  }
  if (self.Get()) MarkedNode = nullptr;
}

// The node now at the remembered point must still be RightClickNode. If the tree has changed under
// the pointer since, the selection stays as it is.
void TDBTreeView::DoStartDrag(TDragObject*& DragObject) {
  // The node pressed last is what is dragged: the pointer is not moved there (window systems
  // may not allow it), the node is taken from the remembered point instead.
  if (TTreeNode* n = GetNodeAt(RightClickPoint.X, RightClickPoint.Y))
    if (n != Selected() && n == RightClickNode) SetSelected(n);
  TCustomDBTreeView::DoStartDrag(DragObject);
}

// --- List view ---
void TDBTreeView::SyncListView() {
  TTreeNode* sel = Selected();
  // With no node selected the list keeps the items it has.
  if (!FListView || !sel) return;
  FListView->Items()->BeginUpdate();
  try {
    FListView->Items()->Clear();
    // An unforced load, so the selected node's children appear in the list without the node being
    // expanded.
    LoadChildren(sel, false);
    for (int i = 0; i < sel->Count(); ++i) {
      auto* child = Cast<TDBTreeNode>(sel->Item(i));
      if (!child) continue;
      TListItem* item = FListView->Items()->Add();
      item->SetCaption(child->Text());
      item->SetImageIndex(child->ImageIndex());
      // Each item gets its own copy, because the tree may delete the node while the item remains.
      auto* copy = New<TDBNodeObject>(child->NodeObject());
      // In the copy, Loaded tells whether the child has children, not whether they have been
      // loaded.
      copy->Loaded = child->HasChildren();
      item->SetData(copy);
    }
  } catch (...) {
    FListView->Items()->EndUpdate();
    throw;
  }
  FListView->Items()->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
void TDBTreeView::RegisterHandlers() {
  RegisterMessageHandler<TDBTreeView>(WM_RBUTTONDOWN, &TDBTreeView::WMRButtonDown);
  RegisterMessageHandler<TDBTreeView>(WM_DBTREE_FOLLOW, &TDBTreeView::WMFollow);
}

void InitQorDBTreeViewUnit() {
  static bool done = false;
  // Makes repeated calls harmless, so any unit that needs these classes may call this.
  if (done) return;
  done = true;
  InitQorDBNodeObjectUnit();
  InitQorDBTreeListViewUnit();
  RegisterMethodType<TDBTreeAfterChange>("TDBTreeAfterChange", mkProcedure,
                                         {{0, "Sender", "TDBTreeView"}, {0, "ID", "Variant"}});
  DefineClass<TCustomDBTreeLink>();
  DefineClass<TDBTreeDataLink>();
  DefineClass<TDBTreeRootLink>();
  DefineClass<TVarObject>();
  using T = TDBTreeView;
  // The single field names are not stored because FieldNames carries them all. FieldTypeID,
  // FieldTextStyle and DataSetIds are not part of that text and so are stored. The Default values
  // must match the member initialisers in the class.
  DefineClass<TDBTreeView>()
      .Prop("ListView", &T::ListView, &T::SetListView)
      .Prop("DataSetSource", &T::DataSetSource, &T::SetDataSetSource)
      .Prop("NodeDataSource", &T::NodeDataSource, &T::SetNodeDataSource)
      .Prop("RootSource", &T::RootSource, &T::SetRootSource)
      .Prop("DataSource", &T::DataSource, &T::SetDataSource)
      .Prop("FieldNames", &T::FieldNames, &T::SetFieldNames)
      .Prop("FieldTypeID", &T::FieldTypeID, &T::SetFieldTypeID)
      .Prop("AutoCollapsed", &T::AutoCollapsed, &T::SetAutoCollapsed).Default(1)
      .Prop("AutoMinimized", &T::AutoMinimized, &T::SetAutoMinimized).Default(0)
      .Prop("AutoRootMinimized", &T::AutoRootMinimized, &T::SetAutoRootMinimized).Default(1)
      .Prop("OnNewItem", &T::OnNewItem, &T::OnNewItem)
      .Prop("FieldName", &T::FieldName, &T::SetFieldName).Stored(false)
      .Prop("FieldEnabled", &T::FieldEnabled, &T::SetFieldEnabled).Stored(false)
      .Prop("FieldImageIndex", &T::FieldImageIndex, &T::SetFieldImageIndex).Stored(false)
      .Prop("FieldSelectedIndex", &T::FieldSelectedIndex, &T::SetFieldSelectedIndex).Stored(false)
      .Prop("FieldStateIndex", &T::FieldStateIndex, &T::SetFieldStateIndex).Stored(false)
      .Prop("FieldCount", &T::FieldCount, &T::SetFieldCount).Stored(false)
      .Prop("FieldTextStyle", &T::FieldTextStyle, &T::SetFieldTextStyle)
      .Prop("FieldIds", &T::FieldIds, &T::SetFieldIds).Stored(false)
      .Prop("DataSetIds", &T::DataSetIds, &T::SetDataSetIds)
      .Prop("FieldParentIds", &T::FieldParentIds, &T::SetFieldParentIds).Stored(false)
      .Prop("UniqueChilds", &T::UniqueChilds, &T::SetUniqueChilds).Default(0)
      .Prop("RootExpand", &T::RootExpand, &T::SetRootExpand).Default(0)
      .Prop("LevelExpand", &T::LevelExpand, &T::SetLevelExpand).Default(0)
      .Prop("OnAfterChange", &T::OnAfterChange, &T::OnAfterChange)
      .Method("SelectID", &T::SelectID)
      .Method("RefreshNode", &T::RefreshNode)
      .Method("NodeExists", &T::NodeExists)
      .Method("FindNodeByID", &T::FindNodeByID)
      .Method("LoadChildren", &T::LoadChildren)
      .Method("SyncListView", &T::SyncListView);
  TDBTreeView::RegisterHandlers();
}

}  // namespace qor
