/*
 * Implements a tree control that draws its own rows from nodes kept in an ordered, nested
 * collection. Edits to the structure go through Attach and Detach, which keep sibling numbers
 * right, while Expand and Collapse report to the view themselves. Both paths lead to RowsChanged,
 * which drops the cached node lists and, outside an update or destruction, clamps the top row and
 * repaints. Painting, hit testing, scrolling and keys then work with row numbers counted from
 * FTopRow. Event handlers may free a node or the whole view, so several methods hold a TWeakRef
 * across such calls. InitTreeViewUnit registers the types and the message handlers once.
 */
#include "platform/widgets/treeview.h"
#include "platform/widgets/borderinset.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

TTreeNode::~TTreeNode() = default;

// Children go from the back, so each Detach erases the last element and has nothing to renumber.
// The loops end because a child's own BeforeDestruction takes it out of FChildren. FDeleting, set
// first, keeps Detach from resetting this node's flags and turns a nested Delete call into a
// no-op.
void TTreeNode::BeforeDestruction() {
  // Freed directly or through Delete: children first, then the view hears of this node.
  FDeleting = true;
  if (!FChildren.empty()) {
    // Without the update bracket, the row list would be rebuilt for each freed child.
    if (FOwner) FOwner->BeginUpdate();
    while (!FChildren.empty()) FChildren.back()->Free();
    if (FOwner) FOwner->EndUpdate();
  }
  if (FOwner) {
    // The view must hear of the node before Detach: OnDeletion handlers can then still read its
    // parent and siblings, which Detach cuts off. Its children are already gone by now.
    if (TCustomTreeView* tv = FOwner->Owner()) tv->NodeDeleted(this);
    FOwner->Detach(this);
  }
  TPersistent::BeforeDestruction();
}

// Copies the node's own values but not its children, position or expanded state. FData is copied
// as a pointer, so both nodes then refer to the same object.
void TTreeNode::Assign(TPersistent* Source) {
  if (auto* n = Cast<TTreeNode>(Source)) {
    FText = n->FText;
    FData = n->FData;
    FImageIndex = n->FImageIndex;
    FSelectedIndex = n->FSelectedIndex;
    FStateIndex = n->FStateIndex;
    FHasChildren = n->FHasChildren;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

// A repaint is enough here, because these values don't alter which rows exist.
void TTreeNode::Changed() {
  if (TCustomTreeView* tv = TreeView()) tv->Invalidate();
}

void TTreeNode::SetText(const std::string& v) {
  FText = v;
  Changed();
}
void TTreeNode::SetImageIndex(int v) {
  FImageIndex = v;
  Changed();
}
void TTreeNode::SetSelectedIndex(int v) {
  FSelectedIndex = v;
  Changed();
}
void TTreeNode::SetStateIndex(int v) {
  FStateIndex = v;
  Changed();
}
// May be set on a node with no children yet: the view then draws a button, and the children can be
// added in OnExpanding when the user opens the node. Expand takes the flag back if none turn up.
void TTreeNode::SetHasChildren(bool v) {
  FHasChildren = v;
  Changed();
}

void TTreeNode::SetExpanded(bool v) {
  if (v) Expand(false);
  else Collapse(false);
}

// A refusal by the view returns at once, so the recursive part is skipped too. A node that is
// already open goes straight to the recursion.
void TTreeNode::Expand(bool Recursive) {
  TCustomTreeView* tv = TreeView();
  if (!FExpanded && (FHasChildren || !FChildren.empty())) {
    // The view may load the children here (CanExpand), or refuse.
    TWeakRef self(this);
    if (tv && !tv->CanExpand(this)) return;
    // The OnExpanding handler may have freed this node; no member may be touched after that.
    if (!self.Get()) return;
    // The node promised children but none were loaded, so it stays closed and gives up its button.
    if (FChildren.empty()) {
      FHasChildren = false;
    } else {
      FExpanded = true;
      if (tv) {
        // Rows are refreshed before OnExpanded fires, so a handler that asks for rows or
        // rectangles gets the new layout.
        tv->RowsChanged();
        tv->Expand(this);
      }
    }
  }
  // Goes by index and reads the size afresh on each pass, since handlers run by the inner calls
  // may add children and move the vector's storage.
  if (Recursive)
    for (std::size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Expand(true);
}

// As in Expand, a refusal ends the call, so nothing below this node is collapsed either. With
// Recursive, inner nodes close even if this one was closed before, and reopening it shows one
// level.
void TTreeNode::Collapse(bool Recursive) {
  TCustomTreeView* tv = TreeView();
  if (FExpanded) {
    if (tv && !tv->CanCollapse(this)) return;
    FExpanded = false;
    if (tv) {
      // A selection inside moves up to this node.
      if (tv->FSelected && tv->FSelected->HasAsParent(this)) tv->SetSelected(this);
      // Comes after the selection has moved. SetSelected still works with the old row list, but
      // that is harmless: this node's row lies before its children's, so its number is the same in
      // both lists.
      tv->RowsChanged();
      tv->Collapse(this);
    }
  }
  if (Recursive)
    for (TTreeNode* c : FChildren) c->Collapse(true);
}

bool TTreeNode::Selected() const {
  TCustomTreeView* tv = TreeView();
  return tv && tv->Selected() == this;
}

// Setting false clears the selection only if this node holds it; another node's selection is left
// alone.
void TTreeNode::SetSelected(bool v) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  if (v) tv->SetSelected(this);
  else if (tv->Selected() == this) tv->SetSelected(nullptr);
}

bool TTreeNode::DropTarget() const {
  TCustomTreeView* tv = TreeView();
  return tv && tv->DropTarget() == this;
}

// Counts the parents, so a root is at level 0.
int TTreeNode::Level() const {
  int l = 0;
  for (TTreeNode* p = FParent; p; p = p->FParent) ++l;
  return l;
}

// Attach and Detach keep FIdx equal to the node's place among its siblings, which saves a search.
// It is -1 while the node is detached.
int TTreeNode::Index() const { return FIdx; }

// Position among all nodes in tree order, closed branches included. This is a linear search; the
// result is -1 if the node isn't in the list.
int TTreeNode::AbsoluteIndex() const {
  if (!FOwner) return -1;
  const auto& flat = FOwner->Flat();
  auto it = std::find(flat.begin(), flat.end(), this);
  return it == flat.end() ? -1 : int(it - flat.begin());
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FChildren[std::size_t(Index)];
}

// Roots have no parent and count as siblings of one another through FRoots. A detached node has
// index -1 and gets null.
TTreeNode* TTreeNode::GetNextSibling() const {
  if (!FOwner) return nullptr;
  const auto& s = FParent ? FParent->FChildren : FOwner->FRoots;
  int i = Index();
  return i >= 0 && i + 1 < int(s.size()) ? s[std::size_t(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!FOwner) return nullptr;
  const auto& s = FParent ? FParent->FChildren : FOwner->FRoots;
  int i = Index();
  return i > 0 ? s[std::size_t(i - 1)] : nullptr;
}

// Walks in tree order: first child, else the next sibling, else the next sibling of the nearest
// parent that has one. With roots A (child A1) and B, the order is A, A1, B, then null.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNext: the node before is the deepest last descendant of the previous sibling,
// or the parent if there is no such sibling.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* p = GetPrevSibling();
  if (!p) return FParent;
  while (!p->FChildren.empty()) p = p->FChildren.back();
  return p;
}

// True when all parents are open. The node may still be scrolled out of the window.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded) return false;
  return true;
}

// Like GetNext, but steps over the children of a closed node: with A closed, holding A1, and
// followed by root B, the result for A is B. The start node should itself be visible, as its own
// parents aren't checked.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (FExpanded && !FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* p = GetPrevSibling();
  if (!p) return FParent;
  while (p->FExpanded && !p->FChildren.empty()) p = p->FChildren.back();
  return p;
}

// Looks at parents alone, so a node doesn't count as its own parent.
bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (p == Value) return true;
  return false;
}

void TTreeNode::DeleteChildren() {
  if (FOwner) FOwner->BeginUpdate();
  while (!FChildren.empty()) FChildren.back()->Free();
  if (FOwner) FOwner->EndUpdate();
  // Detach has reset both flags if there were children. These lines also cover a node that was
  // only marked as having some.
  FExpanded = false;
  FHasChildren = false;
  if (TCustomTreeView* tv = TreeView()) tv->RowsChanged();
}

// The check stops a second Free when an OnDeletion handler calls Delete on the node being
// destroyed.
void TTreeNode::Delete() {
  if (!FDeleting) Free();
}

// The node takes its whole branch along, since FChildren isn't touched. A move into its own branch
// would make a loop with no link to the roots, so it is refused before anything changes.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  if (Destination == this || (Destination && Destination->HasAsParent(this)))
    throw EInvalidOperation("Cannot move a node into itself");
  // Detaching first lets Attach see the renumbered siblings. Moving a before c in a, b, c leaves
  // b=0, c=1, so a goes in at 1 and the result is b, a, c.
  FOwner->Detach(this);
  FOwner->Attach(this, Destination, Mode);
}

// Gives the rectangle in the view's client coordinates, or an empty one if a parent is closed or
// the row is scrolled out. With TextOnly it covers just the text.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* tv = TreeView();
  if (!tv) return TRect{};
  int row = tv->RowOf(this);
  if (row < 0) return TRect{};
  TRect in = tv->Inner();
  int h = tv->ItemHeight();
  // With the top row at 3, row 5, a height of 18 and an inner top of 2, y is 2 + 2 * 18 = 38.
  int y = in.Top + (row - tv->FTopRow) * h;
  if (y + h <= in.Top || y >= in.Bottom) return TRect{};
  if (!TextOnly) return Rect(in.Left, y, in.Right, y + h);
  // These steps must match those in Paint: one indent for the button column, the state image, the
  // image plus 2 pixels, then the text plus 4. The width isn't cut at the right edge here.
  int x = tv->LevelX(Level()) + tv->FIndent;
  if (tv->FStateImages && FStateIndex >= 0) x += tv->FStateImages->Width();
  if (tv->FImages) x += tv->FImages->Width() + 2;
  int w = MeasureText(tv->Font(), FText).cx + 4;
  return Rect(x, y, x + w, y + h);
}

// ---------------------------------------------------------------------------------------------
TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

// Replaces the nodes with a copy of the source's tree. One update spans the clearing and the
// copying, so the view recomputes its rows when both are done.
void TTreeNodes::Assign(TPersistent* Source) {
  if (auto* src = Cast<TTreeNodes>(Source)) {
    BeginUpdate();
    Clear();
    // Copies the shape and each node's own values.
    struct Copier {
      TTreeNodes* to;
      // Depth first, with the parent made before its children. AddChild appends, so the siblings
      // keep their order.
      void Copy(TTreeNode* from, TTreeNode* parent) {
        TTreeNode* n = to->AddChild(parent, from->Text());
        // Runs before the children are added and also brings over HasChildren, so a node marked as
        // having children it hasn't loaded stays marked in the copy.
        n->Assign(from);
        for (TTreeNode* c : from->FChildren) Copy(c, n);
      }
    } copier{this};
    for (TTreeNode* r : src->FRoots) copier.Copy(r, nullptr);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Tree order of all nodes, open or closed, rebuilt on demand after a change. The reference is to
// the cache itself, so its contents change with the next rebuild.
const std::vector<TTreeNode*>& TTreeNodes::Flat() const {
  if (!FFlatValid) {
    FFlat.clear();
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) FFlat.push_back(n);
    FFlatValid = true;
  }
  return FFlat;
}

int TTreeNodes::Count() const { return int(Flat().size()); }

// Takes the same numbering as AbsoluteIndex. The first call after a change costs a walk of the
// whole tree.
TTreeNode* TTreeNodes::Item(int Index) const {
  const auto& f = Flat();
  if (Index < 0 || Index >= int(f.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return f[std::size_t(Index)];
}

// The flag is cleared here as well as in RowsChanged because a collection may have no view.
void TTreeNodes::StructureChanged() {
  FFlatValid = false;
  if (FOwner) FOwner->RowsChanged();
}

// Relative is a sibling for naAdd, naAddFirst and naInsert, but the parent for the two child
// modes. Null means root level in each mode. The node must not be in a list already; MoveTo
// detaches it first.
void TTreeNodes::Attach(TTreeNode* Node, TTreeNode* Relative, TNodeAttachMode Method) {
  TTreeNode* parent = nullptr;
  std::size_t at = 0;
  switch (Method) {
    case naAdd:
    case naAddFirst:
      parent = Relative ? Relative->FParent : nullptr;
      at = Method == naAdd ? Siblings(parent).size() : 0;
      break;
    case naAddChild:
    case naAddChildFirst:
      parent = Relative;
      at = Method == naAddChild ? Siblings(parent).size() : 0;
      break;
    case naInsert:
      parent = Relative ? Relative->FParent : nullptr;
      // Inserts in front of Relative: if that has index 2, the node takes 2 and Relative moves to
      // 3. Without Relative the node goes to the end of the roots.
      at = Relative ? std::size_t(std::max(Relative->Index(), 0)) : Siblings(parent).size();
      break;
  }
  auto& s = Siblings(parent);
  at = std::min(at, s.size());
  s.insert(s.begin() + std::ptrdiff_t(at), Node);
  // Siblings from the insertion point on have shifted by one, and the new node needs its number
  // too.
  for (std::size_t i = at; i < s.size(); ++i) s[i]->FIdx = int(i);
  Node->FParent = parent;
  Node->FOwner = this;
  if (parent) parent->FHasChildren = true;
  StructureChanged();
}

// Unlinks the node but leaves FOwner and the node's children in place, so it can be attached again
// or freed.
void TTreeNodes::Detach(TTreeNode* Node) {
  auto& s = Siblings(Node->FParent);
  std::size_t at = std::size_t(Node->FIdx);
  // The stored index is checked against the list, so a node that isn't attached (index -1) erases
  // nothing.
  if (Node->FIdx >= 0 && at < s.size() && s[at] == Node) {
    s.erase(s.begin() + std::ptrdiff_t(at));
    for (std::size_t i = at; i < s.size(); ++i) s[i]->FIdx = int(i);
  }
  Node->FIdx = -1;
  // A parent that lost its last child closes and drops its button, unless it is being destroyed
  // itself.
  if (Node->FParent && Node->FParent->FChildren.empty() && !Node->FParent->FDeleting) {
    Node->FParent->FExpanded = false;
    Node->FParent->FHasChildren = false;
  }
  // Cleared last, because the sibling list and the parent check above depend on it.
  Node->FParent = nullptr;
  StructureChanged();
}

// The Add and Insert methods all end here. A node passed in is taken over, its text and data
// replaced; with null a new one is made, by the view if there is one. Relative must belong to this
// collection, or the node would join a foreign list.
TTreeNode* TTreeNodes::AddNode(TTreeNode* Node, TTreeNode* Relative, const std::string& S, TObject* Ptr,
                               TNodeAttachMode Method) {
  if (Relative && Relative->FOwner != this) throw EInvalidOperation("The node belongs to another tree");
  if (!Node) Node = FOwner ? FOwner->CreateNode() : New<TTreeNode>(this);
  Node->FOwner = this;
  Node->FText = S;
  Node->FData = Ptr;
  Attach(Node, Relative, Method);
  return Node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddNode(nullptr, Sibling, S, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return AddNode(nullptr, Sibling, S, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) {
  return AddNode(nullptr, Parent, S, nullptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return AddNode(nullptr, Parent, S, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, TObject* Ptr) {
  return AddNode(nullptr, Sibling, S, Ptr, naAdd);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, TObject* Ptr) {
  return AddNode(nullptr, Parent, S, Ptr, naAddChild);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  return AddNode(nullptr, Sibling, S, nullptr, naInsert);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, TObject* Ptr) {
  return AddNode(nullptr, Sibling, S, Ptr, naInsert);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (Node) Node->Delete();
}

// Roots are freed from the back, and each takes its own branch with it. The closing
// StructureChanged also drops the flat list of a collection without a view, for which EndUpdate
// does nothing.
void TTreeNodes::Clear() {
  FClearing = true;
  BeginUpdate();
  while (!FRoots.empty()) FRoots.back()->Free();
  FClearing = false;
  EndUpdate();
  StructureChanged();
}

// Calls nest: the view recomputes its rows when the outermost EndUpdate brings the count back to
// 0. Until then the caches are still marked stale, so lookups stay right.
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

// A surplus call is ignored, so the count can't go below 0.
void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) {
    FOwner->RowsChanged();
    FOwner->Invalidate();
  }
}

// ---------------------------------------------------------------------------------------------
TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner), FNodes(New<TTreeNodes>(this)) {
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  SetBounds(0, 0, 121, 97);
}

// Frees the nodes while the view is still whole, so OnDeletion can run for them. FDestroying is
// set first to keep RowsChanged from measuring and repainting on the way.
void TCustomTreeView::BeforeDestruction() {
  FDestroying = true;
  FSelected = nullptr;
  FDropTarget = nullptr;
  FNodes->Clear();
  TCustomControl::BeforeDestruction();
}

TCustomTreeView::~TCustomTreeView() {
  // The collection's destructor calls Clear, which would otherwise reach back into a view that is
  // half destroyed.
  FNodes->FOwner = nullptr;
  FNodes->Free();
}

void TCustomTreeView::SetOption(TTreeViewOption o, bool v) {
  TTreeViewOptions opts = FOptions;
  if (v) opts.Include(o);
  else opts.Exclude(o);
  SetOptions(opts);
}

void TCustomTreeView::SetOptions(TTreeViewOptions v) {
  FOptions = v;
  Invalidate();
}

// The image list isn't owned and may be freed before the view. The free notification leads to
// Notification, which then drops the pointer.
void TCustomTreeView::SetImages(TCustomImageList* v) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TCustomTreeView::SetStateImages(TCustomImageList* v) {
  if (FStateImages) FStateImages->RemoveFreeNotification(this);
  FStateImages = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    // Both fields are tested, since one list may serve in both places.
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FStateImages) FStateImages = nullptr;
  }
}

void TCustomTreeView::Loaded() {
  TCustomControl::Loaded();
  RowsChanged();
}

void TCustomTreeView::SetIndent(int v) {
  FIndent = std::max(v, 0);
  Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  // The border changes the inner area, so aligned child controls need placing again.
  Realign();
  Invalidate();
}

TRect TCustomTreeView::Inner() const { return InsideBorder(TCustomControl::ClientRect(), FBorderStyle); }

void TCustomTreeView::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  r = Inner();
}

// The tallest of text and images, with a little space. Text 15 high and images 16 high give
// max(18, 17) = 18. The floor of 16 also means the divisions by this height can't be by zero.
int TCustomTreeView::ItemHeight() const {
  int h = MeasureText(Font(), "Wg").cy + 3;
  if (FImages) h = std::max(h, FImages->Height() + 1);
  if (FStateImages) h = std::max(h, FStateImages->Height() + 1);
  return std::max(h, 16);
}

// The rows that open nodes give, in display order and cached until RowsChanged. A row number is an
// index into this list.
const std::vector<TTreeNode*>& TCustomTreeView::Rows() const {
  if (!FRowsValid) {
    FRows.clear();
    for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextVisible()) FRows.push_back(n);
    FRowsValid = true;
  }
  return FRows;
}

// To be called after any change to what is shown: nodes, their order or their open state.
void TCustomTreeView::RowsChanged() {
  FRowsValid = false;
  FNodes->FFlatValid = false;
  // The caches are already marked stale, so stopping here just puts off scrolling and repainting.
  if (FDestroying || FNodes->FUpdateCount > 0) return;
  int rows = int(Rows().size());
  int page = std::max(Inner().Height() / ItemHeight(), 1);
  // Keeps the last page full when rows vanish: with 20 rows left and a page of 10, a top row of 15
  // drops to 10.
  FTopRow = std::clamp(FTopRow, 0, std::max(rows - page, 0));
  UpdateScrollBar();
  Invalidate();
}

int TCustomTreeView::VisibleCount() const { return int(Rows().size()); }

// Gives -1 for null and for a node inside a closed branch.
int TCustomTreeView::RowOf(const TTreeNode* Node) const {
  const auto& r = Rows();
  auto it = std::find(r.begin(), r.end(), Node);
  return it == r.end() ? -1 : int(it - r.begin());
}

// Left edge of the button column at a level. With an indent of 19 and an inner left of 2, levels 0
// and 1 start at 4 and 23. Without ShowRoot level 0 starts at -15, which puts its content, one
// indent further on, at 4.
int TCustomTreeView::LevelX(int Level) const {
  return Inner().Left + 2 + FIndent * (Level + (ShowRoot() ? 1 : 0)) - FIndent;
}

TTreeNode* TCustomTreeView::TopItem() const {
  const auto& r = Rows();
  return FTopRow < int(r.size()) ? r[std::size_t(FTopRow)] : nullptr;
}

// A node near the end may not reach the top, because the last page stays full. Nodes in closed
// branches are ignored.
void TCustomTreeView::SetTopItem(TTreeNode* v) {
  int row = RowOf(v);
  if (row < 0) return;
  int page = std::max(Inner().Height() / ItemHeight(), 1);
  FTopRow = std::clamp(row, 0, std::max(int(Rows().size()) - page, 0));
  UpdateScrollBar();
  Invalidate();
}

void TCustomTreeView::SetDropTarget(TTreeNode* v) {
  if (FDropTarget == v) return;
  FDropTarget = v;
  Invalidate();
}

// The whole width of a row counts, not just its text. With an inner top of 2, a height of 18 and
// the top row at 3, Y = 40 gives 3 + 38 / 18 = row 5.
TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  TRect in = Inner();
  if (X < in.Left || X >= in.Right || Y < in.Top || Y >= in.Bottom) return nullptr;
  int row = FTopRow + (Y - in.Top) / ItemHeight();
  const auto& r = Rows();
  return row < int(r.size()) ? r[std::size_t(row)] : nullptr;
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextSibling()) n->Collapse(true);
}

void TCustomTreeView::FullExpand() {
  // Holds back the row rebuild that would otherwise follow each opened node.
  FNodes->BeginUpdate();
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextSibling()) n->Expand(true);
  FNodes->EndUpdate();
}

// Asks OnChanging, stores the node, brings it into view and reports OnChange. Null is allowed and
// clears the selection; choosing the current node again raises no events.
void TCustomTreeView::SetSelected(TTreeNode* v) {
  if (v == FSelected) return;
  TWeakRef self(this);
  // A handler may refuse the change or free the view.
  if (!CanChange(v) || !self.Get()) return;
  FSelected = v;
  // A selected node is shown: its parents open.
  if (v) {
    // Parents must be open before RowOf is asked, or the node would have no row to scroll to. A
    // parent may refuse to open, in which case row is -1 and nothing scrolls.
    for (TTreeNode* p = v->Parent(); p; p = p->Parent())
      if (!p->Expanded()) p->Expand(false);
    int row = RowOf(v);
    int page = std::max(Inner().Height() / ItemHeight(), 1);
    // Scrolls no further than needed: with the top row at 0 and a page of 10, row 12 moves the top
    // to 12 - 10 + 1 = 3.
    if (row >= 0 && row < FTopRow) FTopRow = row;
    else if (row >= FTopRow + page) FTopRow = row - page + 1;
    UpdateScrollBar();
  }
  Invalidate();
  // Comes last, since the handler may free the view and no member is used after it.
  Change(v);
}

TTreeNode* TCustomTreeView::CreateNode() { return New<TTreeNode>(FNodes); }

// Expansion is allowed unless a handler clears the flag; collapsing and selecting follow the same
// pattern.
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding.Assigned()) OnExpanding(this, Node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded.Assigned()) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing.Assigned()) OnCollapsing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed.Assigned()) OnCollapsed(this, Node);
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  if (OnChanging.Assigned()) OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange.Assigned()) OnChange(this, Node);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion.Assigned()) OnDeletion(this, Node);
}

// Drops the view's pointers to the dying node before OnDeletion, so a handler doesn't get it back
// from Selected or DropTarget. OnChange isn't raised for a selection lost this way.
void TCustomTreeView::NodeDeleted(TTreeNode* Node) {
  if (FSelected == Node) FSelected = nullptr;
  if (FDropTarget == Node) FDropTarget = nullptr;
  Delete(Node);
}

void TCustomTreeView::ToggleNode(TTreeNode* Node) {
  if (!Node) return;
  if (Node->Expanded()) Node->Collapse(false);
  else Node->Expand(false);
}

// --- Scrolling ---
void TCustomTreeView::UpdateScrollBar() {
  if (ComponentState().Contains(csDestroying) || FDestroying) return;
  int rows = int(Rows().size());
  int page = std::max(Inner().Height() / ItemHeight(), 1);
  TScrollBarInfo info;
  info.Vertical = true;
  info.Visible = rows > page;
  // The scroll range counts from 0 and includes the page: 30 rows with a page of 10 give Max 29,
  // and the thumb stops at 29 - 10 + 1 = 20, the largest top row used elsewhere.
  info.Max = std::max(rows - 1, 0);
  info.PageSize = page;
  info.LargeChange = page;
  info.Position = FTopRow;
  // Skips the native call while the bar is hidden and stays hidden.
  if (info.Visible != NativeScrollBar(1).Visible || info.Visible) SetNativeScrollBar(1, info);
}

void TCustomTreeView::BoundsChanged() {
  TCustomControl::BoundsChanged();
  UpdateScrollBar();
}

void TCustomTreeView::WMVScroll(TMessage& m) {
  int page = std::max(Inner().Height() / ItemHeight(), 1);
  int rows = int(Rows().size());
  int top = FTopRow;
  switch (ScrollCode(m.WParam)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = ScrollPos(m.WParam); break;
    case SB_TOP: top = 0; break;
    // Deliberately too far; the clamp below brings it back to the last full page.
    case SB_BOTTOM: top = rows; break;
    default: return;
  }
  top = std::clamp(top, 0, std::max(rows - page, 0));
  // At either end nothing moves, so there is no repaint.
  if (top == FTopRow) return;
  FTopRow = top;
  UpdateScrollBar();
  Invalidate();
}

// With RightClickSelect on, the node under the pointer is selected before the inherited handling
// runs. A click below the last row leaves the selection as it is.
void TCustomTreeView::WMRButtonDown(TMessage& m) {
  if (RightClickSelect()) {
    if (TTreeNode* n = GetNodeAt(LParamX(m.LParam), LParamY(m.LParam))) SetSelected(n);
  }
  InheritedMessage(TCustomTreeView::StaticClass(), m);
}

void TCustomTreeView::RegisterHandlers() {
  RegisterMessageHandler<TCustomTreeView>(WM_VSCROLL, &TCustomTreeView::WMVScroll);
  RegisterMessageHandler<TCustomTreeView>(WM_RBUTTONDOWN, &TCustomTreeView::WMRButtonDown);
}

// --- Input ---
void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Taking the focus, selecting and toggling can all run handlers that free the view, so it is
  // checked again between the steps.
  TWeakRef self(this);
  if (CanFocus() && !Focused()) SetFocus();
  if (!self.Get()) return;
  if (Button == mbLeft) {
    if (TTreeNode* n = GetNodeAt(X, Y)) {
      // The button zone is the full indent column, wider than the drawn box: at level 1 with an
      // indent of 19 it spans x from 23 up to, but not including, 42.
      int bx = LevelX(n->Level());
      bool onButton = ShowButtons() && n->HasChildren() && (n->Level() > 0 || ShowRoot()) && X >= bx &&
                      X < bx + FIndent;
      // A press on the button opens or closes the node without selecting it.
      if (onButton) ToggleNode(n);
      else {
        SetSelected(n);
        if (self.Get() && FAutoExpand && n->HasChildren() && !n->Expanded()) n->Expand(false);
      }
    }
  }
  if (self.Get()) TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Toggles the selected node, wherever in the control the double click fell.
void TCustomTreeView::DblClick() {
  TWeakRef self(this);
  TCustomControl::DblClick();
  if (self.Get() && FSelected) ToggleNode(FSelected);
}

bool TCustomTreeView::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) return true;
  return TCustomControl::WantsKey(Key, Shift);
}

// The inherited call comes first, so a key handler can swallow the key by setting it to 0. Keys
// used here are set to 0 at the end, even when there was nowhere to move.
void TCustomTreeView::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TWeakRef self(this);
  TCustomControl::KeyDown(Key, Shift);
  if (!self.Get() || Key == 0) return;
  TTreeNode* n = FSelected;
  // A reference to the view's cache, which RowOf below refreshes in place if the inherited call
  // changed the tree.
  const auto& rows = Rows();
  int page = std::max(Inner().Height() / ItemHeight(), 1);
  if (!n) {
    // With nothing selected, these keys start at the first row, and other keys are left unhandled.
    if (!rows.empty() && (Key == VK_DOWN || Key == VK_UP || Key == VK_HOME)) SetSelected(rows.front());
    return;
  }
  int row = RowOf(n);
  switch (Key) {
    case VK_UP: if (row > 0) SetSelected(rows[std::size_t(row - 1)]); break;
    case VK_DOWN: if (row + 1 < int(rows.size())) SetSelected(rows[std::size_t(row + 1)]); break;
    case VK_HOME: SetSelected(rows.front()); break;
    case VK_END: SetSelected(rows.back()); break;
    // Page moves stop at the ends: with a page of 10, row 4 goes up to row 0, and row 25 of 30
    // goes down to row 29.
    case VK_PRIOR: SetSelected(rows[std::size_t(std::max(row - page, 0))]); break;
    case VK_NEXT: SetSelected(rows[std::size_t(std::min(row + page, int(rows.size()) - 1))]); break;
    case VK_ADD: n->Expand(false); break;
    case VK_SUBTRACT: n->Collapse(false); break;
    case VK_MULTIPLY: n->Expand(true); break;
    case VK_LEFT:
      // Left closes an open node first and moves to the parent on the next press. Right works the
      // other way: open, then go to the first child.
      if (n->Expanded()) n->Collapse(false);
      else if (n->Parent()) SetSelected(n->Parent());
      break;
    case VK_RIGHT:
      if (!n->Expanded() && n->HasChildren()) n->Expand(false);
      else if (n->Expanded() && n->GetFirstChild()) SetSelected(n->GetFirstChild());
      break;
    default: return;
  }
  Key = 0;
}

// Handles the same three actions for typed characters. A key text of more than one byte can't be
// one of them and is passed over.
void TCustomTreeView::KeyPress(std::string& Key) {
  TWeakRef self(this);
  TCustomControl::KeyPress(Key);
  // "+", "-" and "*" as typed (the toolkit reports the keypad's keys as characters too).
  if (!self.Get() || !FSelected || Key.size() != 1) return;
  switch (Key[0]) {
    case '+': FSelected->Expand(false); break;
    case '-': FSelected->Collapse(false); break;
    case '*': FSelected->Expand(true); break;
    default: return;
  }
  Key.clear();
}

// --- Drag and drop: the node under the press is what is dragged; targets mark DropTarget ---
void TCustomTreeView::DoStartDrag(TDragObject*& DragObject) {
  TCustomControl::DoStartDrag(DragObject);
}

void TCustomTreeView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TCustomControl::DragOver(Source, X, Y, State, Accept);
  // The inherited call has let the handler decide on Accept by now, so a node is marked only where
  // a drop would be taken.
  SetDropTarget(State == dsDragLeave || !Accept ? nullptr : GetNodeAt(X, Y));
}

void TCustomTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  // The mark goes before the inherited call, so a handler run from there finds DropTarget null.
  SetDropTarget(nullptr);
  TCustomControl::DoEndDrag(Target, X, Y);
}

void TCustomTreeView::CancelMode() {
  TCustomControl::CancelMode();
  SetDropTarget(nullptr);
}

// --- Painting ---
void TCustomTreeView::Paint() {
  TCanvas* c = Canvas();
  TRect all = TCustomControl::ClientRect();
  c->Brush()->SetStyle(bsSolid);
  // Fills the whole client area, so space to the right of the text and below the last row is
  // cleared as well.
  c->Brush()->SetColor(Color());
  c->FillRect(all);
  if (FBorderStyle == bsSingle) {
    TRect fr = all;
    Frame3D(c, fr, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, fr, clWindowFrame, clBtnFace, 1);
  }
  TRect in = Inner();
  // The last row may be only partly visible and would otherwise draw over the border.
  c->SetClipRect(in);
  const auto& rows = Rows();
  int h = ItemHeight();
  // With HideSelection on, the selection loses its highlight while another control has the focus.
  bool showSel = Focused() || !HideSelection();
  TWeakRef self(this);
  for (int row = FTopRow, y = in.Top; row < int(rows.size()) && y < in.Bottom; ++row, y += h) {
    TTreeNode* n = rows[std::size_t(row)];
    int level = n->Level();
    int bx = LevelX(level);
    // Centre of the button column and of the row; lines and button are drawn around this point.
    int cx = bx + FIndent / 2, cy = y + h / 2;
    bool hasButton = ShowButtons() && n->HasChildren() && (level > 0 || ShowRoot());
    // Lines: to the parent's line, down to the next sibling, and the parents' lines that go on.
    if (ShowLines()) {
      c->Pen()->SetStyle(psSolid);
      c->Pen()->SetWidth(1);
      c->Pen()->SetColor(clGray);
      if (level > 0 || ShowRoot()) {
        c->MoveTo(cx, cy);
        c->LineTo(bx + FIndent, cy);
        // The vertical line starts at the row's top if something above connects to it, so the
        // first root starts at its middle. It runs to the row's bottom only if a sibling follows;
        // a last child ends in a corner.
        c->MoveTo(cx, (n->GetPrevSibling() || n->Parent()) ? y : cy);
        c->LineTo(cx, n->GetNextSibling() ? y + h : cy);
      }
      // l tracks the level of p. A parent with a later sibling needs its line carried through this
      // row; a parent that is the last of its siblings leaves the column blank.
      int l = level - 1;
      for (TTreeNode* p = n->Parent(); p; p = p->Parent(), --l) {
        if (l < 0 && !ShowRoot()) break;
        if (p->GetNextSibling()) {
          int px = LevelX(l) + FIndent / 2;
          c->MoveTo(px, y);
          c->LineTo(px, y + h);
        }
      }
    }
    if (hasButton) {
      // The right and bottom edges aren't included, so the box is 9 by 9 pixels with cx, cy in the
      // middle.
      TRect b = Rect(cx - 4, cy - 4, cx + 5, cy + 5);
      c->Pen()->SetColor(clGray);
      c->Brush()->SetColor(clWindow);
      c->Rectangle(b);
      c->Pen()->SetColor(clBlack);
      c->MoveTo(cx - 2, cy);
      c->LineTo(cx + 3, cy);
      // The upright stroke turns the minus into a plus for a closed node.
      if (!n->Expanded()) {
        c->MoveTo(cx, cy - 2);
        c->LineTo(cx, cy + 3);
      }
    }
    int x = bx + FIndent;
    if (FStateImages && n->StateIndex() >= 0) {
      FStateImages->Draw(c, x, y + (h - FStateImages->Height()) / 2, n->StateIndex(), Enabled());
      x += FStateImages->Width();
    }
    if (FImages) {
      bool sel = n == FSelected;
      // SelectedIndex below 0 means no separate picture, and the normal image is used.
      int idx = sel && n->SelectedIndex() >= 0 ? n->SelectedIndex() : n->ImageIndex();
      if (idx >= 0) FImages->Draw(c, x, y + (h - FImages->Height()) / 2, idx, Enabled());
      // The space is kept even without an image, so the texts of one level line up.
      x += FImages->Width() + 2;
    }
    // The custom-draw contract: our font and the selection colours first; the handler may
    // change them; with DefaultDraw left on the text is drawn with what it left.
    bool selected = (n == FSelected && showSel) || n == FDropTarget;
    TCustomDrawState st;
    // Follows the real selection, even when HideSelection suppresses the highlight, so a handler
    // can tell the two apart.
    if (n == FSelected) st.Include(cdsSelected);
    if (n == FSelected && Focused()) st.Include(cdsFocused);
    if (!Enabled()) st.Include(cdsDisabled);
    if (n == FDropTarget) st.Include(cdsMarked);
    // Set afresh for each row, because the handler may have changed the font or brush for the row
    // before.
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsSolid);
    if (selected) {
      c->Font()->SetColor(clHighlightText);
      c->Brush()->SetColor(clHighlight);
    } else {
      c->Brush()->SetColor(Color());
    }
    bool defaultDraw = true;
    if (OnCustomDrawItem.Assigned()) {
      OnCustomDrawItem(this, n, st, defaultDraw);
      // The handler freed the view, so there is nothing left to draw with.
      if (!self.Get()) return;
    }
    if (defaultDraw) {
      int w = c->TextWidth(n->Text()) + 4;
      // Long text is cut at the inner right edge; the extra 4 pixels leave 2 on either side.
      TRect tr = Rect(x, y, std::min(x + w, in.Right), y + h);
      TTextRectStyle ts;
      ts.Layout = tlCenter;
      // The background is filled with the brush colour, which is what makes the highlight appear.
      ts.Opaque = true;
      c->TextRect(tr, x + 2, y, n->Text(), ts);
      if (n == FSelected && Focused()) c->DrawFocusRect(tr);
    }
  }
  c->SetClipRect(TRect{});
}

// ---------------------------------------------------------------------------------------------
void InitTreeViewUnit() {
  // Later calls do nothing, so the types and handlers are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  // The names carry no values, so their order in these lists has to follow that of the
  // enumerators.
  RegisterEnumType<TNodeAttachMode>("TNodeAttachMode", {"naAdd", "naAddFirst", "naAddChild", "naAddChildFirst",
                                                        "naInsert"});
  RegisterEnumType<TCustomDrawStateFlag>("TCustomDrawStateFlag",
                                         {"cdsSelected", "cdsGrayed", "cdsDisabled", "cdsChecked", "cdsFocused",
                                          "cdsDefault", "cdsHot", "cdsMarked", "cdsIndeterminate"});
  RegisterSetType<TCustomDrawState>("TCustomDrawState");
  RegisterEnumType<TTreeViewOption>("TTreeViewOption",
                                    {"tvoAutoItemHeight", "tvoHideSelection", "tvoKeepCollapsedNodes",
                                     "tvoReadOnly", "tvoRightClickSelect", "tvoShowButtons", "tvoShowLines",
                                     "tvoShowRoot", "tvoToolTips", "tvoThemedDraw"});
  RegisterSetType<TTreeViewOptions>("TTreeViewOptions");
  // Marks parameters passed by reference, through which a handler hands back its answer.
  const TParamFlags V = pfVar;
  RegisterMethodType<TTVChangedEvent>("TTVChangedEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {0, "Node", "TTreeNode"}});
  RegisterMethodType<TTVChangingEvent>("TTVChangingEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "Node", "TTreeNode"},
                                        {V, "AllowChange", "Boolean"}});
  RegisterMethodType<TTVExpandingEvent>("TTVExpandingEvent", mkProcedure,
                                        {{0, "Sender", "TObject"}, {0, "Node", "TTreeNode"},
                                         {V, "AllowExpansion", "Boolean"}});
  RegisterMethodType<TTVExpandedEvent>("TTVExpandedEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "Node", "TTreeNode"}});
  RegisterMethodType<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent", mkProcedure,
                                             {{0, "Sender", "TCustomTreeView"}, {0, "Node", "TTreeNode"},
                                              {0, "State", "TCustomDrawState"}, {V, "DefaultDraw", "Boolean"}});
  // Properties given just a getter, such as Parent and Level, are read-only; the structure changes
  // through the methods.
  DefineClass<TTreeNode>()
      .Prop("Text", &TTreeNode::Text, &TTreeNode::SetText)
      .Prop("Data", &TTreeNode::Data, &TTreeNode::SetData)
      .Prop("ImageIndex", &TTreeNode::ImageIndex, &TTreeNode::SetImageIndex)
      .Prop("SelectedIndex", &TTreeNode::SelectedIndex, &TTreeNode::SetSelectedIndex)
      .Prop("StateIndex", &TTreeNode::StateIndex, &TTreeNode::SetStateIndex)
      .Prop("HasChildren", &TTreeNode::HasChildren, &TTreeNode::SetHasChildren)
      .Prop("Expanded", &TTreeNode::Expanded, &TTreeNode::SetExpanded)
      .Prop("Selected", &TTreeNode::Selected, &TTreeNode::SetSelected)
      .Prop("Focused", &TTreeNode::Focused, &TTreeNode::SetFocused)
      .Prop("Parent", &TTreeNode::Parent)
      .Prop("Level", &TTreeNode::Level)
      .Prop("Index", &TTreeNode::Index)
      .Prop("AbsoluteIndex", &TTreeNode::AbsoluteIndex)
      .Prop("Count", &TTreeNode::Count)
      .Prop("TreeView", &TTreeNode::TreeView)
      .Prop("Owner", &TTreeNode::Owner)
      .Prop("Deleting", &TTreeNode::Deleting)
      .Method("Item", &TTreeNode::Item)
      .Method("GetFirstChild", &TTreeNode::GetFirstChild)
      .Method("GetNextSibling", &TTreeNode::GetNextSibling)
      .Method("GetPrevSibling", &TTreeNode::GetPrevSibling)
      .Method("GetNext", &TTreeNode::GetNext)
      .Method("GetPrev", &TTreeNode::GetPrev)
      .Method("Expand", &TTreeNode::Expand)
      .Method("Collapse", &TTreeNode::Collapse)
      .Method("DeleteChildren", &TTreeNode::DeleteChildren)
      .Method("Delete", &TTreeNode::Delete)
      .Method("MoveTo", &TTreeNode::MoveTo)
      .Method("DisplayRect", &TTreeNode::DisplayRect);
  DefineClass<TTreeNodes>()
      .Prop("Count", &TTreeNodes::Count)
      .Prop("Owner", &TTreeNodes::Owner)
      .Method("Item", &TTreeNodes::Item)
      .Method("GetFirstNode", &TTreeNodes::GetFirstNode)
      .Method("Add", &TTreeNodes::Add)
      .Method("AddFirst", &TTreeNodes::AddFirst)
      .Method("AddChild", &TTreeNodes::AddChild)
      .Method("AddChildFirst", &TTreeNodes::AddChildFirst)
      .Method("AddObject", &TTreeNodes::AddObject)
      .Method("AddChildObject", &TTreeNodes::AddChildObject)
      .Method("Insert", &TTreeNodes::Insert)
      .Method("AddNode", &TTreeNodes::AddNode)
      .Method("Delete", &TTreeNodes::Delete)
      .Method("Clear", &TTreeNodes::Clear)
      .Method("BeginUpdate", &TTreeNodes::BeginUpdate)
      .Method("EndUpdate", &TTreeNodes::EndUpdate);
  // Selected, TopItem and DropTarget point to nodes and describe a passing state, so they aren't
  // stored.
  DefineClass<TCustomTreeView>()
      .Prop("Items", &TCustomTreeView::Items, &TCustomTreeView::SetItems)
      .Prop("Selected", &TCustomTreeView::Selected, &TCustomTreeView::SetSelected).Stored(false)
      .Prop("TopItem", &TCustomTreeView::TopItem, &TCustomTreeView::SetTopItem).Stored(false)
      .Prop("DropTarget", &TCustomTreeView::DropTarget, &TCustomTreeView::SetDropTarget).Stored(false)
      .Method("GetNodeAt", &TCustomTreeView::GetNodeAt)
      .Method("FullCollapse", &TCustomTreeView::FullCollapse)
      .Method("FullExpand", &TCustomTreeView::FullExpand);
  // A Default has to match the value a new control starts with, since a property equal to its
  // default is left out when stored. Options isn't stored, as flags such as ShowLines have
  // properties of their own.
  DefineClass<TTreeView>()
      .Prop("Images", &TTreeView::Images, &TTreeView::SetImages)
      .Prop("StateImages", &TTreeView::StateImages, &TTreeView::SetStateImages)
      .Prop("Indent", &TTreeView::Indent, &TTreeView::SetIndent).Default(19)
      .Prop("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle).Default(bsSingle)
      .Prop("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Default(0)
      .Prop("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection).Default(1)
      .Prop("RightClickSelect", &TTreeView::RightClickSelect, &TTreeView::SetRightClickSelect).Default(0)
      .Prop("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons).Default(1)
      .Prop("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines).Default(1)
      .Prop("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot).Default(1)
      .Prop("ToolTips", &TTreeView::ToolTips, &TTreeView::SetToolTips).Default(1)
      .Prop("AutoExpand", &TTreeView::AutoExpand, &TTreeView::SetAutoExpand).Default(0)
      .Prop("Options", &TTreeView::Options, &TTreeView::SetOptions).Stored(false)
      .Prop("OnChange", &TTreeView::OnChange, &TTreeView::OnChange)
      .Prop("OnChanging", &TTreeView::OnChanging, &TTreeView::OnChanging)
      .Prop("OnExpanding", &TTreeView::OnExpanding, &TTreeView::OnExpanding)
      .Prop("OnExpanded", &TTreeView::OnExpanded, &TTreeView::OnExpanded)
      .Prop("OnCollapsing", &TTreeView::OnCollapsing, &TTreeView::OnCollapsing)
      .Prop("OnCollapsed", &TTreeView::OnCollapsed, &TTreeView::OnCollapsed)
      .Prop("OnDeletion", &TTreeView::OnDeletion, &TTreeView::OnDeletion)
      .Prop("OnCustomDrawItem", &TTreeView::OnCustomDrawItem, &TTreeView::OnCustomDrawItem);
  // Needed for scrolling and right-click selection: WMVScroll and WMRButtonDown are reached
  // through this registration.
  TCustomTreeView::RegisterHandlers();
  RegisterClasses({TTreeView::StaticClass()});
}

}  // namespace qor
