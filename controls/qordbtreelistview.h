#pragma once
// TDBTreeListView: the list beside a data-aware tree that shows the children of the tree's
// selected node. Opening an item (double click or Enter) raises OnOpenItem and then makes the tree
// select the item's node. Each item's data is a node object the tree copied for it; the list view
// frees it whenever the item goes.

#include "controls/qordbnodeobject.h"
#include "platform/widgets/listview.h"

namespace qor {

class TDBTreeView;

struct TDBTLVOpenItemEvent : TEvent<void(TObject*, TListItem*)> {
  using TEvent::TEvent;
};

class TDBTreeListView : public TListView {
  QOR_CLASS(TDBTreeListView, TListView)
  using TListView::TListView;

  TDBTreeView* TreeView() const noexcept { return FTreeView; }
  // Only the tree calls it, from its ListView setter.
  void SetTreeView(TDBTreeView* Tree);
  void OpenItem();
  // The custom-draw step of one item: the font of "Tree"+n or "TreeS"+n (selected) for an item
  // whose node object has text style n > 0.
  void DrawItemStyle(TListItem* Item, TCustomDrawState State, bool& DefaultDraw);

  // Open the item and nothing else: no OnDblClick, OnKeyDown or caption editing.
  void DblClick() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void Delete(TListItem* Item) override;

  TDBTLVOpenItemEvent OnOpenItem;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDBTreeView* FTreeView = nullptr;
};

void InitQorDBTreeListViewUnit();

}  // namespace qor
