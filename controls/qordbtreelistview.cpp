/*
 * A list view that can be tied to a tree: opening an item, by double click or Enter, raises
 * OnOpenItem and then selects the node with the item's identifier in that tree. Items carry their
 * own node objects, which supply the identifier and text style and are freed with the item.
 */
#include "controls/qordbtreelistview.h"

#include <utility>

#include "controls/qordbtreeview.h"
#include "controls/qortextstyles.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"

namespace qor {

void TDBTreeListView::SetTreeView(TDBTreeView* Tree) {
  // Returning early for the same tree avoids dropping and renewing the notification, through which
  // Notification clears the pointer when the tree is destroyed.
  if (FTreeView == Tree) return;
  if (FTreeView) FTreeView->RemoveFreeNotification(this);
  FTreeView = Tree;
  if (Tree) Tree->FreeNotification(this);
}

void TDBTreeListView::Notification(TComponent* AComponent, TOperation Operation) {
  TListView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTreeView) FTreeView = nullptr;
}

void TDBTreeListView::OpenItem() {
  // The handler may destroy this list, so no member is touched afterwards until the weak reference
  // confirms it still exists.
  TWeakRef self(this);
  if (ItemIndex() >= 0 && OnOpenItem.Assigned()) OnOpenItem(this, Selected());
  if (!self.Get()) return;
  // The handler may have changed the selection.
  if (ItemIndex() >= 0 && FTreeView) FTreeView->SelectID(ListItemID(Selected()));
}

void TDBTreeListView::DblClick() { OpenItem(); }

void TDBTreeListView::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Enter ends here: neither the inherited handler nor OnKeyDown sees it.
  if (Key == 13) {
    OpenItem();
    return;
  }
  // The arrows still move through the items (the class library's native list does that), but
  // the key-down event is not raised.
  TKeyEvent handler = std::exchange(OnKeyDown, TKeyEvent{});
  TWeakRef self(this);
  try {
    TListView::KeyDown(Key, Shift);
  } catch (...) {
    // The handler is put back on the exception path too, but only if the list survived the call.
    if (self.Get()) OnKeyDown = handler;
    throw;
  }
  if (self.Get()) OnKeyDown = handler;
}

void TDBTreeListView::Delete(TListItem* Item) {
  TListView::Delete(Item);
  // The item goes: so does the copy of the node object it carried.
  if (auto* obj = Cast<TDBNodeObject>(Item->Data())) {
    // Detached first, so the item never points to a freed object. FreeNodeObject accepts only an
    // object without links, as a copy is.
    Item->SetData(nullptr);
    FreeNodeObject(obj);
  }
}

void TDBTreeListView::DrawItemStyle(TListItem* Item, TCustomDrawState State, bool& DefaultDraw) {
  DefaultDraw = true;
  auto* obj = Item ? Cast<TDBNodeObject>(Item->Data()) : nullptr;
  if (!obj || obj->TextStyle <= 0 || !TextStyles) return;
  // Style 3 looks up "TreeS3" for a selected item and "Tree3" otherwise; if the style is not found
  // the font stays as it was.
  const std::string name =
      (State.Contains(cdsSelected) ? "TreeS" : "Tree") + std::to_string(obj->TextStyle);
  if (TTextStyle* st = TextStyles->FindStyle(name))
    if (st->Format()) Canvas()->Font()->Assign(st->Format()->Font());
}

void InitQorDBTreeListViewUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMethodType<TDBTLVOpenItemEvent>("TDBTLVOpenItemEvent", mkProcedure,
                                          {{0, "Sender", "TObject"}, {0, "Item", "TListItem"}});
  DefineClass<TDBTreeListView>()
      .Prop("OnOpenItem", &TDBTreeListView::OnOpenItem, &TDBTreeListView::OnOpenItem)
      .Method("OpenItem", &TDBTreeListView::OpenItem)
      .Method("DrawItemStyle", &TDBTreeListView::DrawItemStyle);
}

}  // namespace qor
