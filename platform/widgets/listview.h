/*
 * Splits a list control into small objects that point back to their owner: an item knows its list,
 * while the list, the columns and the icon options know the view. The view names most of these
 * helpers as friends, so they can reach its protected layout functions when their own data
 * changes. The selection and the scroll offsets are kept once, in the view, and not on the items.
 * Item contents, columns and icon options can be replaced through setters that call Assign, so the
 * helper objects themselves stay in place.
 */
#pragma once
// The list view: TListItem, TListItems, the report style's TListColumn(s), TIconOptions and
// TCustomListView/TListView. Items are a toolkit-free model laid out per view style and painted
// through the view's canvas, visiting only the items that show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/strings.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/images.h"
#include "platform/widgets/treeview.h"

namespace qor {

// Items, lists and views hold pointers to each other, so the names must be known before the first
// class body.
class TListItem;
class TListItems;
class TCustomListView;

// The values count from 0 (vsIcon) to 3 (vsReport). Reordering them would change the meaning of
// any number kept elsewhere.
enum TViewStyle : std::uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
enum TIconArrangement : std::uint8_t { iaTop, iaLeft };
enum TListArrangement : std::uint8_t { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };

// The bool& lets a handler pass an answer back to the code that raised the event. The two events
// below only inform.
struct TLVCustomDrawItemEvent : TEvent<void(TObject*, TListItem*, TCustomDrawState, bool&)> {
  using TEvent::TEvent;
};
struct TLVSelectItemEvent : TEvent<void(TObject*, TListItem*, bool)> {
  using TEvent::TEvent;
};
struct TLVDeletedEvent : TEvent<void(TObject*, TListItem*)> {
  using TEvent::TEvent;
};

// There is no field for the index or the selected state, so Index() and Selected() must be worked
// out from the list and the view. That way neither can go stale when items are inserted or the
// selection moves.
class TListItem : public TPersistent {
  QOR_CLASS(TListItem, TPersistent)
  explicit TListItem(TListItems* AOwner);
  ~TListItem() override;
  void Assign(TPersistent* Source) override;
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& v);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v);
  TObject* Data() const noexcept { return FData; }
  // Only stores the pointer and does not call Changed, so setting it asks for no new layout or
  // painting.
  void SetData(TObject* v) { FData = v; }
  bool Selected() const;
  void SetSelected(bool v);
  int Index() const;
  TStrings* SubItems() const noexcept { return FSubItems; }
  // Passes v to the Assign of the existing list instead of keeping the pointer, so SubItems() goes
  // on returning the same object.
  void SetSubItems(TStrings* v) { FSubItems->Assign(v); }
  TListItems* Owner() const noexcept { return FOwner; }
  TCustomListView* ListView() const;
  // The item's rectangle in the view's client coordinates (empty when it does not show).
  TRect DisplayRect() const;
  void Delete();

 private:
  friend class TListItems;
  void Changed();
  TListItems* FOwner;
  std::string FCaption;
  // -1 is not a position in a zero-based image list, so a new item points at no image.
  int FImageIndex = -1;
  TObject* FData = nullptr;
  TStringList* FSubItems;
  bool FDeleting = false;
};

class TListItems : public TPersistent {
  QOR_CLASS(TListItems, TPersistent)
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  void Assign(TPersistent* Source) override;
  TCustomListView* Owner() const noexcept { return FOwner; }
  int Count() const noexcept { return int(FItems.size()); }
  TListItem* Item(int Index) const;
  TListItem* Add();
  TListItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int IndexOf(const TListItem* Value) const;
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TListItem;
  friend class TCustomListView;
  void Changed();
  TCustomListView* FOwner;
  // The order here is the order of the items. The pointers are bare: erasing an entry does not
  // free its item, and freeing an item does not erase its entry, so both must be done together.
  std::vector<TListItem*> FItems;
  // A number instead of a flag leaves room for nested BeginUpdate/EndUpdate pairs: after two
  // begins and one end, one update is still open.
  int FUpdateCount = 0;
};

class TListColumn : public TCollectionItem {
  QOR_CLASS(TListColumn, TCollectionItem)
  explicit TListColumn(TCollection* Collection);
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& v);
  int Width() const noexcept { return FWidth; }
  void SetWidth(int v);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  // A column without a caption is listed under its class name, so it never shows as an empty line.
  std::string GetDisplayName() const override { return FCaption.empty() ? ClassName() : FCaption; }
  void Assign(TPersistent* Source) override;

 private:
  std::string FCaption;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TCollection {
  QOR_CLASS(TListColumns, TCollection)
  explicit TListColumns(TCustomListView* AOwner);
  // The cast is unchecked. It holds only while every element of the collection is a TListColumn,
  // and the same goes for Add.
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TPersistent* GetOwner() const override;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FOwner;
};

class TIconOptions : public TPersistent {
  // Stores the pointer and touches nothing in the view, so it can run while the view is still
  // being constructed.
  QOR_CLASS(TIconOptions, TPersistent)
  explicit TIconOptions(TCustomListView* AOwner) : FOwner(AOwner) {}
  void Assign(TPersistent* Source) override;
  TIconArrangement Arrangement() const noexcept { return FArrangement; }
  void SetArrangement(TIconArrangement v);
  bool AutoArrange() const noexcept { return FAutoArrange; }
  void SetAutoArrange(bool v);
  bool WrapText() const noexcept { return FWrapText; }
  void SetWrapText(bool v);

 private:
  void Changed();
  TCustomListView* FOwner;
  TIconArrangement FArrangement = iaTop;
  bool FAutoArrange = false;
  bool FWrapText = true;
};

// Ties the helpers together: it holds the items, columns and icon options, and does the measuring,
// scrolling and painting for them.
class TCustomListView : public TCustomControl {
  QOR_CLASS(TCustomListView, TCustomControl)
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;
  void BeforeDestruction() override;

  TListItems* Items() const noexcept { return FItems; }
  void SetItems(TListItems* v) { FItems->Assign(v); }
  TViewStyle ViewStyle() const noexcept { return FViewStyle; }
  void SetViewStyle(TViewStyle v);
  TCustomImageList* LargeImages() const noexcept { return FLargeImages; }
  void SetLargeImages(TCustomImageList* v);
  TCustomImageList* SmallImages() const noexcept { return FSmallImages; }
  void SetSmallImages(TCustomImageList* v);
  TIconOptions* IconOptions() const noexcept { return FIconOptions; }
  void SetIconOptions(TIconOptions* v) { FIconOptions->Assign(v); }
  TListColumns* Columns() const noexcept { return FColumns; }
  void SetColumns(TListColumns* v) { FColumns->Assign(v); }
  bool ShowColumnHeaders() const noexcept { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool v);
  bool ReadOnly() const noexcept { return FReadOnly; }
  // Changes only the flag, as an inline store, so it triggers no layout or repaint by itself.
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  // No index is stored beside FSelected. The position has to be found from the selected item, so
  // it stays right when items before it come or go.
  int ItemIndex() const;
  void SetItemIndex(int v);
  TListItem* Selected() const noexcept { return FSelected; }
  // OnSelectItem for the item left (False) and the one chosen (True).
  void SetSelected(TListItem* v);
  // Lays the items out again (the icon styles keep them arranged: every code does the same).
  void Arrange(TListArrangement Code);
  TListItem* GetItemAt(int X, int Y) const;
  // Where an item goes in the present style, before scrolling (client coordinates).
  TRect ItemRect(int Index) const;

  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVSelectItemEvent OnSelectItem;
  TLVDeletedEvent OnDeletion;

  void DblClick() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;
  void Paint() override;
  // An item is being freed (OnDeletion).
  virtual void Delete(TListItem* Item);

 protected:
  friend class TListItem;
  friend class TListItems;
  friend class TIconOptions;
  friend class TListColumns;
  void LayoutChanged();
  void AdjustClientRect(TRect& Rect) override;
  void BoundsChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  void UpdateScrollBars();
  TRect Inner() const;
  // The size of one item's cell, and how many fit across (or down) the view.
  TSize CellSize() const;
  // True when the items run in columns from top to bottom (list, icons arranged to the left).
  bool Columnar() const;
  int PerLine() const;
  int HeaderHeight() const;
  TSize ContentSize() const;
  void ItemDeleted(TListItem* Item);

 public:
  // Static, so it can be called before any view exists.
  static void RegisterHandlers();

 protected:
  TListItems* FItems;
  TListColumns* FColumns;
  TIconOptions* FIconOptions;
  TViewStyle FViewStyle = vsIcon;
  // Both image lists start as null and are assigned from outside, so code that measures or draws
  // must allow for a missing list.
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  // A bare pointer to one of the items, null when nothing is selected. It must be cleared before
  // that item is freed, or Selected() would hand out a dangling pointer.
  TListItem* FSelected = nullptr;
  bool FShowColumnHeaders = true;
  bool FReadOnly = false;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = bsSingle;
  // ItemRect leaves these offsets out, so they must be applied before its result is compared with
  // a mouse position or used for drawing.
  int FScrollX = 0, FScrollY = 0;
  bool FDestroying = false;
};

// Adds no behaviour, only a class name of its own and the inherited constructors.
class TListView : public TCustomListView {
  QOR_CLASS(TListView, TCustomListView)
  using TCustomListView::TCustomListView;
};

void InitListViewUnit();

}  // namespace qor
