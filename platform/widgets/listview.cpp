/*
 * Implements a list control that shows its items as icons, small icons, a list or a report with
 * columns. The items, the columns and the icon options each report changes to the view's
 * LayoutChanged, which clamps the scroll offsets and repaints. No positions are stored: CellSize,
 * PerLine and ItemRect compute them from an item's index, and painting, hit testing, scrolling and
 * keyboard moves build on these. The selection is a single pointer held by the view, so an item
 * must pass through ItemDeleted before it is freed. InitListViewUnit registers the types,
 * properties and scroll message handlers.
 */
#include "platform/widgets/listview.h"
#include "platform/widgets/borderinset.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner), FSubItems(New<TStringList>()) {}

// The string list is made in the constructor and belongs to the item, so it goes with it.
TListItem::~TListItem() { FSubItems->Free(); }

// Writes the fields directly instead of through SetCaption, so copying a whole list does not lay
// out the view per item; TListItems::Assign does that once in its EndUpdate.
void TListItem::Assign(TPersistent* Source) {
  if (auto* s = Cast<TListItem>(Source)) {
    FCaption = s->FCaption;
    FImageIndex = s->FImageIndex;
    FData = s->FData;
    FSubItems->Assign(s->FSubItems);
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Nil for an item without a list, or whose list has been detached from its view; callers test for
// it.
TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

// A repaint is enough here: the image index has no part in CellSize, which takes the image size
// from the image list.
void TListItem::Changed() {
  if (TCustomListView* lv = ListView()) lv->Invalidate();
}

// The caption can be the widest one, which sets the cell width in the small icon and list styles,
// so the layout is computed again and not just repainted.
void TListItem::SetCaption(const std::string& v) {
  FCaption = v;
  if (TCustomListView* lv = ListView()) lv->LayoutChanged();
}

void TListItem::SetImageIndex(int v) {
  FImageIndex = v;
  Changed();
}

bool TListItem::Selected() const {
  TCustomListView* lv = ListView();
  return lv && lv->Selected() == this;
}

// The view holds the selection, not the item. Passing False clears it only when this item is the
// selected one, so another item's selection is left alone.
void TListItem::SetSelected(bool v) {
  TCustomListView* lv = ListView();
  if (!lv) return;
  if (v) lv->SetSelected(this);
  else if (lv->Selected() == this) lv->SetSelected(nullptr);
}

// A linear search through the list, -1 without one; the index is not kept in the item because
// inserts and deletes shift it.
int TListItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

// In client coordinates with scrolling taken off. An item wholly outside the body, including one
// scrolled up behind the column headers, gives an empty rectangle; a partly visible one gives its
// full, unclipped rectangle.
TRect TListItem::DisplayRect() const {
  TCustomListView* lv = ListView();
  if (!lv) return TRect{};
  TRect r = lv->ItemRect(Index());
  TRect in = lv->Inner();
  if (r.Right <= in.Left || r.Left >= in.Right || r.Bottom <= in.Top + lv->HeaderHeight() || r.Top >= in.Bottom)
    return TRect{};
  return r;
}

// FDeleting is set before OnDeletion runs, so a handler that calls Delete on the same item does
// not delete it twice. The item is freed inside this call and must not be used afterwards.
void TListItem::Delete() {
  if (FDeleting || !FOwner) return;
  FOwner->Delete(Index());
}

// ---------------------------------------------------------------------------------------------
TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() { Clear(); }

// The update count holds back the layout until the copies are in place. Each source item is copied
// into a new one, so the two lists share no items.
void TListItems::Assign(TPersistent* Source) {
  if (auto* s = Cast<TListItems>(Source)) {
    BeginUpdate();
    Clear();
    for (TListItem* i : s->FItems) Add()->Assign(i);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[std::size_t(Index)];
}

TListItem* TListItems::Add() { return Insert(Count()); }

// An Index equal to Count is allowed and appends, which is how Add works. The list owns the new
// item; callers get a pointer that lasts until Delete or Clear.
TListItem* TListItems::Insert(int Index) {
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  auto* item = New<TListItem>(this);
  FItems.insert(FItems.begin() + Index, item);
  Changed();
  return item;
}

// The order matters. Item raises for a bad index before anything changes; the view is then told
// while the item is still in the list, so OnDeletion can read its Index and caption; after that it
// is taken out and freed.
void TListItems::Delete(int Index) {
  TListItem* item = Item(Index);
  item->FDeleting = true;
  if (FOwner) FOwner->ItemDeleted(item);
  FItems.erase(FItems.begin() + Index);
  item->Free();
  Changed();
}

// Goes through Delete so that OnDeletion fires for each item, and from the end so that no
// remaining items have to be moved.
void TListItems::Clear() {
  BeginUpdate();
  while (!FItems.empty()) Delete(Count() - 1);
  EndUpdate();
}

int TListItems::IndexOf(const TListItem* Value) const {
  auto it = std::find(FItems.begin(), FItems.end(), Value);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

// Calls may be nested; the layout runs when the outermost pair ends. A call without a matching
// BeginUpdate does nothing.
void TListItems::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TListItems::Changed() {
  if (FUpdateCount == 0 && FOwner) FOwner->LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

void TListColumn::SetCaption(const std::string& v) {
  FCaption = v;
  Changed(false);
}
void TListColumn::SetWidth(int v) {
  // A negative width is taken as 0, since the widths are summed to place the columns that follow.
  FWidth = std::max(v, 0);
  Changed(false);
}
void TListColumn::SetAlignment(TAlignment v) {
  FAlignment = v;
  Changed(false);
}
void TListColumn::Assign(TPersistent* Source) {
  if (auto* c = Cast<TListColumn>(Source)) {
    FCaption = c->FCaption;
    FWidth = c->FWidth;
    FAlignment = c->FAlignment;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(TListColumn::StaticClass()), FOwner(AOwner) {}
TPersistent* TListColumns::GetOwner() const { return FOwner; }
// Which column changed makes no difference: one width moves the columns after it and can change
// the row width, so the whole view is laid out.
void TListColumns::Update(TCollectionItem*) {
  if (FOwner) FOwner->LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
void TIconOptions::Assign(TPersistent* Source) {
  // Sets the three fields directly and reports once, where the setters would lay out the view
  // three times.
  if (auto* o = Cast<TIconOptions>(Source)) {
    FArrangement = o->FArrangement;
    FAutoArrange = o->FAutoArrange;
    FWrapText = o->FWrapText;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TIconOptions::Changed() {
  if (FOwner) FOwner->LayoutChanged();
}
// The arrangement decides in Columnar whether the icon styles fill columns or rows, so the items'
// positions change with it.
void TIconOptions::SetArrangement(TIconArrangement v) {
  FArrangement = v;
  Changed();
}
void TIconOptions::SetAutoArrange(bool v) {
  FAutoArrange = v;
  Changed();
}
void TIconOptions::SetWrapText(bool v) {
  FWrapText = v;
  Changed();
}

// ---------------------------------------------------------------------------------------------
TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomControl(AOwner),
      FItems(New<TListItems>(this)),
      FColumns(New<TListColumns>(this)),
      FIconOptions(New<TIconOptions>(this)) {
  // The view has a colour of its own, so following the parent's colour is switched off.
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  SetBounds(0, 0, 250, 150);
}

// The items are cleared here, while the view is still whole, so OnDeletion handlers can use the
// Sender. FDestroying is set first to make LayoutChanged and UpdateScrollBars return at once
// during the clearing.
void TCustomListView::BeforeDestruction() {
  FDestroying = true;
  FSelected = nullptr;
  FItems->Clear();
  TCustomControl::BeforeDestruction();
}

TCustomListView::~TCustomListView() {
  // Detached first because the destructor of TListItems calls Clear, whose EndUpdate would
  // otherwise call back into a view that is being destroyed.
  FItems->FOwner = nullptr;
  FItems->Free();
  FColumns->Free();
  FIconOptions->Free();
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (v == FViewStyle) return;
  FViewStyle = v;
  // The offsets are pixels in the old layout and mean nothing in the new one.
  FScrollX = FScrollY = 0;
  LayoutChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* v) {
  // The same list may serve as both large and small images. The notification is then kept, as
  // FSmallImages would otherwise point to freed memory once that list is destroyed.
  if (FLargeImages && FLargeImages != FSmallImages) FLargeImages->RemoveFreeNotification(this);
  FLargeImages = v;
  if (v) v->FreeNotification(this);
  LayoutChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* v) {
  if (FSmallImages && FSmallImages != FLargeImages) FSmallImages->RemoveFreeNotification(this);
  FSmallImages = v;
  if (v) v->FreeNotification(this);
  LayoutChanged();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // CellSize and Paint read both pointers without further checks, so a list that goes away has to
  // be cleared here. Both are tested because they can name the same list.
  if (Operation == opRemove) {
    if (AComponent == FLargeImages) FLargeImages = nullptr;
    if (AComponent == FSmallImages) FSmallImages = nullptr;
  }
}

void TCustomListView::SetShowColumnHeaders(bool v) {
  FShowColumnHeaders = v;
  LayoutChanged();
}

// Affects the highlight colours and not the layout, so a repaint will do.
void TCustomListView::SetHideSelection(bool v) {
  FHideSelection = v;
  Invalidate();
}

void TCustomListView::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  // The border changes Inner, which AdjustClientRect hands out as the area for child controls, so
  // they are aligned again too.
  Realign();
  LayoutChanged();
}

int TCustomListView::ItemIndex() const { return FSelected ? FSelected->Index() : -1; }

void TCustomListView::SetItemIndex(int v) {
  // An index out of range, such as -1, clears the selection instead of raising.
  SetSelected(v >= 0 && v < FItems->Count() ? FItems->Item(v) : nullptr);
}

void TCustomListView::SetSelected(TListItem* v) {
  if (v == FSelected) return;
  // FSelected is changed before the events, so handlers see the new selection: first the old item
  // is reported as False, then the new one as True. A handler may destroy the view, hence the weak
  // reference, or select or delete items; v is used for scrolling only while it is still the
  // selected one.
  TWeakRef self(this);
  TListItem* old = FSelected;
  FSelected = v;
  Invalidate();
  if (old && OnSelectItem.Assigned()) OnSelectItem(this, old, false);
  if (!self.Get()) return;
  if (v && OnSelectItem.Assigned()) OnSelectItem(this, v, true);
  if (!self.Get() || !v || v != FSelected) return;
  // Scroll the chosen item into view.
  TRect r = ItemRect(v->Index());
  TRect in = Inner();
  int top = in.Top + HeaderHeight();
  // With the body from 22 to 122, an item at 110 to 130 scrolls by 8 and ends at 122; one starting
  // at -18 scrolls back by 40 and starts at 22. An item taller than the body is not aligned to the
  // bottom, which would push its top out of view.
  if (r.Top < top) FScrollY -= top - r.Top;
  else if (r.Bottom > in.Bottom && r.Height() <= in.Bottom - top) FScrollY += r.Bottom - in.Bottom;
  // The same sideways. A report row starts at the left edge of the content, so choosing one brings
  // a view scrolled to the right back to the first column.
  if (r.Left < in.Left) FScrollX -= in.Left - r.Left;
  else if (r.Right > in.Right && r.Width() <= in.Width()) FScrollX += r.Right - in.Right;
  // Clamps the offsets changed above and moves the scroll bars to match.
  UpdateScrollBars();
}

void TCustomListView::Arrange(TListArrangement) { LayoutChanged(); }

// Takes nothing out of the list: it just raises OnDeletion. The removal itself is done by
// TListItems::Delete, which gets here through ItemDeleted.
void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion.Assigned()) OnDeletion(this, Item);
}

// The selection is dropped before OnDeletion and without OnSelectItem, so that no handler finds a
// dying item as Selected.
void TCustomListView::ItemDeleted(TListItem* Item) {
  if (FSelected == Item) FSelected = nullptr;
  Delete(Item);
}

// The scroll offsets are brought into range before the repaint, as a shorter content may have left
// them past its end.
void TCustomListView::LayoutChanged() {
  if (FDestroying) return;
  UpdateScrollBars();
  Invalidate();
}

// The client area without the border. Item, header and scrolling calculations start from it, so
// they agree on where the content begins.
TRect TCustomListView::Inner() const { return InsideBorder(TCustomControl::ClientRect(), FBorderStyle); }

void TCustomListView::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  r = Inner();
}

void TCustomListView::BoundsChanged() {
  TCustomControl::BoundsChanged();
  UpdateScrollBars();
}

// Zero when no headers are shown, so callers can add it in any view style without a test.
int TCustomListView::HeaderHeight() const {
  if (FViewStyle != vsReport || !FShowColumnHeaders) return 0;
  return MeasureText(Font(), "Wg").cy + 6;
}

TSize TCustomListView::CellSize() const {
  int textH = MeasureText(Font(), "Wg").cy;
  if (FViewStyle == vsIcon) {
    int iw = FLargeImages ? FLargeImages->Width() : 32, ih = FLargeImages ? FLargeImages->Height() : 32;
    // Two text lines and at least 75 pixels of width: without an image list and with text 13 high,
    // the cell is 75 x 68 (32 + 26 + 10). Images 64 wide give 80.
    return TSize{std::max(iw + 16, 75), ih + textH * 2 + 10};
  }
  // The 2 extra pixels are the gap between image and caption; without an image list both sizes are
  // 0 and the text alone sets the height.
  int iw = FSmallImages ? FSmallImages->Width() + 2 : 0, ih = FSmallImages ? FSmallImages->Height() : 0;
  int h = std::max(ih, textH) + 2;
  if (FViewStyle == vsReport) return TSize{Inner().Width(), h};
  // Small icons and the list: as wide as the widest caption.
  int w = 0;
  for (int i = 0; i < FItems->Count(); ++i) w = std::max(w, MeasureText(Font(), FItems->Item(i)->Caption()).cx);
  // With images 16 wide and a widest caption of 60 this is 18 + 60 + 12 = 90. Nothing is cached:
  // each call in these styles measures all the captions, so the result follows any change of text
  // or font.
  return TSize{iw + w + 12, h};
}

// True when items fill a column downwards before the next column starts; otherwise they fill rows
// from left to right. ItemRect, GetItemAt, KeyDown and Paint must all agree on this.
bool TCustomListView::Columnar() const {
  return FViewStyle == vsList || ((FViewStyle == vsIcon || FViewStyle == vsSmallIcon) &&
                                  FIconOptions->Arrangement() == iaLeft);
}

// How many items fit in one column or one row. An inner height of 100 with cells 18 high gives 5.
// Never below 1, even in a view too small for one cell, because other methods divide by it.
int TCustomListView::PerLine() const {
  TSize cell = CellSize();
  TRect in = Inner();
  if (FViewStyle == vsReport) return 1;
  if (Columnar()) return std::max(in.Height() / std::max(int(cell.cy), 1), 1);
  return std::max(in.Width() / std::max(int(cell.cx), 1), 1);
}

TRect TCustomListView::ItemRect(int Index) const {
  if (Index < 0 || Index >= FItems->Count()) return TRect{};
  TSize cell = CellSize();
  TRect in = Inner();
  int x = in.Left - FScrollX, y = in.Top + HeaderHeight() - FScrollY;
  if (FViewStyle == vsReport) {
    int w = 0;
    for (int i = 0; i < FColumns->Count(); ++i) w += FColumns->Items(i)->Width();
    // A row spans its columns but is at least as wide as the view: columns of 100 and 50 in a view
    // 246 wide give 246.
    return Bounds(x, y + Index * int(cell.cy), std::max(w, in.Width()), int(cell.cy));
  }
  int per = PerLine();
  // With 5 per line, item 12 has major 2 and minor 2: the third item of the third column when
  // columnar, or of the third row otherwise.
  int major = Index / per, minor = Index % per;
  if (Columnar()) return Bounds(x + major * int(cell.cx), y + minor * int(cell.cy), int(cell.cx), int(cell.cy));
  return Bounds(x + minor * int(cell.cx), y + major * int(cell.cy), int(cell.cx), int(cell.cy));
}

// The full size of the items without the header and regardless of the scroll position;
// UpdateScrollBars compares it with the room there is.
TSize TCustomListView::ContentSize() const {
  int n = FItems->Count();
  if (n == 0) return TSize{0, 0};
  TRect last = ItemRect(n - 1);
  TRect first = ItemRect(0);
  TSize cell = CellSize();
  int per = PerLine();
  if (FViewStyle == vsReport) return TSize{last.Width(), n * int(cell.cy)};
  // Rounds up, so a partly filled line counts: 12 items at 5 per line make 3 lines. The min below
  // keeps a single unfilled line from counting cells it does not have.
  int lines = (n + per - 1) / per;
  (void)first;
  if (Columnar()) return TSize{lines * int(cell.cx), std::min(n, per) * int(cell.cy)};
  return TSize{std::min(n, per) * int(cell.cx), lines * int(cell.cy)};
}

// The reverse of ItemRect: the scroll offsets are added back and the cell is found by division.
// Points on the border or the headers belong to no item.
TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  TRect in = Inner();
  if (X < in.Left || X >= in.Right || Y < in.Top + HeaderHeight() || Y >= in.Bottom) return nullptr;
  // Only the items near the point are asked.
  TSize cell = CellSize();
  int cx = std::max(int(cell.cx), 1), cy = std::max(int(cell.cy), 1);
  int col = (X - in.Left + FScrollX) / cx, row = (Y - in.Top - HeaderHeight() + FScrollY) / cy;
  // Space left over past the last whole cell of a line holds no item. With 5 per column, row 5 of
  // column 0 gives -1 and not index 5, which is the top of column 1.
  int per = PerLine();
  int index;
  if (FViewStyle == vsReport) index = row;
  else if (Columnar()) index = row < per ? col * per + row : -1;
  else index = col < per ? row * per + col : -1;
  if (index < 0 || index >= FItems->Count()) return nullptr;
  return ItemRect(index).Contains(Point(X, Y)) ? FItems->Item(index) : nullptr;
}

// --- Scrolling: pixels, a line being one cell ---
void TCustomListView::UpdateScrollBars() {
  if (ComponentState().Contains(csDestroying) || FDestroying) return;
  TRect in = Inner();
  TSize content = ContentSize();
  int roomW = in.Width(), roomH = in.Height() - HeaderHeight();
  // Callers may leave any value in the offsets; this is where they come into range. Content 300
  // high in a room of 100 allows 0 to 200, and content that fits forces 0.
  FScrollX = std::clamp(FScrollX, 0, std::max(int(content.cx) - roomW, 0));
  FScrollY = std::clamp(FScrollY, 0, std::max(int(content.cy) - roomH, 0));
  TSize cell = CellSize();
  for (int bar = 0; bar < 2; ++bar) {
    bool v = bar == 1;
    TScrollBarInfo info;
    info.Vertical = v;
    int size = v ? int(content.cy) : int(content.cx), room = v ? roomH : roomW;
    info.Visible = size > room && room > 0;
    // Max is the last pixel, not the size: a scroll bar's furthest position is Max - PageSize + 1,
    // so 299 and 100 give 200, the same limit as the clamp above.
    info.Max = std::max(size - 1, 0);
    info.PageSize = std::max(room, 1);
    info.LargeChange = std::max(room, 1);
    info.SmallChange = std::max(v ? int(cell.cy) : int(cell.cx), 1);
    info.Position = v ? FScrollY : FScrollX;
    // A visible bar is sent each time, as its range or position may have changed; a hidden one
    // only when it has to disappear.
    if (info.Visible != NativeScrollBar(bar).Visible || info.Visible) SetNativeScrollBar(bar, info);
  }
}

// The new offset for a scroll request, not yet limited: it can be negative, and SB_BOTTOM gives a
// number far past the content. The caller must run UpdateScrollBars before the offset is used.
static int Scrolled(int pos, std::intptr_t wp, int line, int page) {
  switch (ScrollCode(wp)) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return ScrollPos(wp);
    case SB_TOP: return 0;
    case SB_BOTTOM: return 1 << 30;
    default: return pos;
  }
}

void TCustomListView::WMVScroll(TMessage& m) {
  TRect in = Inner();
  // A page is the height of the body without the headers, which stay in place when the rows
  // scroll.
  FScrollY = Scrolled(FScrollY, m.WParam, int(CellSize().cy), in.Height() - HeaderHeight());
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::WMHScroll(TMessage& m) {
  FScrollX = Scrolled(FScrollX, m.WParam, int(CellSize().cx), Inner().Width());
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::RegisterHandlers() {
  RegisterMessageHandler<TCustomListView>(WM_VSCROLL, &TCustomListView::WMVScroll);
  RegisterMessageHandler<TCustomListView>(WM_HSCROLL, &TCustomListView::WMHScroll);
}

// --- Input ---
void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Taking the focus and selecting both run event handlers that may destroy the view, so it is
  // checked after each.
  TWeakRef self(this);
  if (CanFocus() && !Focused()) SetFocus();
  if (!self.Get()) return;
  if (Button == mbLeft || Button == mbRight) {
    TListItem* item = GetItemAt(X, Y);
    // A left click on empty space clears the selection; a right click there keeps it.
    if (item || Button == mbLeft) SetSelected(item);
  }
  if (self.Get()) TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListView::DblClick() { TCustomControl::DblClick(); }

bool TCustomListView::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) return true;
  return TCustomControl::WantsKey(Key, Shift);
}

void TCustomListView::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TWeakRef self(this);
  // The inherited handling comes first, so a key it sets to 0 is not used for moving. The item
  // count is read afterwards, since handlers may have changed the list.
  TCustomControl::KeyDown(Key, Shift);
  if (!self.Get() || Key == 0 || FItems->Count() == 0) return;
  int i = ItemIndex(), n = FItems->Count();
  int per = PerLine();
  bool columnar = Columnar();
  // Along a line one step; across lines a whole line.
  int across = FViewStyle == vsReport ? 1 : per;
  // With 5 per line and item 7 selected, a columnar view goes to 8 on Down and 12 on Right; a
  // row-wise view does the reverse. Without a selection an arrow key picks item 0. Left and Right
  // in a report return before the key is marked as used.
  switch (Key) {
    case VK_UP: i = i < 0 ? 0 : i - (columnar || FViewStyle == vsReport ? 1 : across); break;
    case VK_DOWN: i = i < 0 ? 0 : i + (columnar || FViewStyle == vsReport ? 1 : across); break;
    case VK_LEFT: if (FViewStyle == vsReport) return; i = i < 0 ? 0 : i - (columnar ? across : 1); break;
    case VK_RIGHT: if (FViewStyle == vsReport) return; i = i < 0 ? 0 : i + (columnar ? across : 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    default: return;
  }
  // The key counts as used even when the move would leave the list; the selection then stays where
  // it is and does not wrap round.
  Key = 0;
  if (i >= 0 && i < n) SetSelected(FItems->Item(i));
}

// --- Painting ---
void TCustomListView::Paint() {
  TCanvas* c = Canvas();
  TRect all = TCustomControl::ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(all);
  if (FBorderStyle == bsSingle) {
    TRect fr = all;
    Frame3D(c, fr, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, fr, clWindowFrame, clBtnFace, 1);
  }
  TRect in = Inner();
  int header = HeaderHeight();
  if (header > 0) {
    c->SetClipRect(Rect(in.Left, in.Top, in.Right, in.Top + header));
    // The headers follow the sideways scrolling of the rows but not the vertical one.
    int x = in.Left - FScrollX;
    for (int i = 0; i < FColumns->Count(); ++i) {
      TListColumn* col = FColumns->Items(i);
      TRect h = Bounds(x, in.Top, col->Width(), header);
      c->Font()->Assign(Font());
      c->Brush()->SetColor(clBtnFace);
      c->FillRect(h);
      // Frame3D shrinks the rectangle it is given, so it gets a copy; h is still needed for the
      // text.
      TRect e = h;
      Frame3D(c, e, clBtnHighlight, clBtnShadow, 1);
      TTextRectStyle ts;
      ts.Layout = tlCenter;
      ts.Alignment = col->Alignment();
      ts.EndEllipsis = true;
      c->TextRect(Rect(h.Left + 4, h.Top, h.Right - 4, h.Bottom), h.Left + 4, h.Top, col->Caption(), ts);
      x += col->Width();
    }
    // Fills the header strip to the right of the last column.
    if (x < in.Right) {
      c->Brush()->SetColor(clBtnFace);
      TRect rest = Rect(x, in.Top, in.Right, in.Top + header);
      c->FillRect(rest);
      Frame3D(c, rest, clBtnHighlight, clBtnShadow, 1);
    }
  }
  TRect body = Rect(in.Left, in.Top + header, in.Right, in.Bottom);
  bool showSel = Focused() || !FHideSelection;
  TWeakRef self(this);
  TCustomImageList* images = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
  for (int i = 0; i < FItems->Count(); ++i) {
    TRect r = ItemRect(i);
    if (r.Bottom <= body.Top || r.Right <= body.Left) continue;
    // Past the view: rows end the walk; columns and icon rows too once they start below.
    if (r.Top >= body.Bottom && (FViewStyle == vsReport || !Columnar())) break;
    // When columnar, later items lie in the same column or further right, so nothing more can be
    // visible.
    if (r.Left >= body.Right && Columnar()) break;
    // Skips without ending the walk: an item below the view may be followed by a visible one at
    // the top of the next column, and one to the right by a visible one in the next row.
    if (r.Top >= body.Bottom || r.Left >= body.Right) continue;
    TListItem* item = FItems->Item(i);
    // Clip, font and brush are set anew for each item, because an OnCustomDrawItem handler may
    // have changed them for the one before.
    c->SetClipRect(body);
    TRect imageR, textR;
    if (FViewStyle == vsIcon) {
      int iw = images ? images->Width() : 32, ih = images ? images->Height() : 32;
      imageR = Bounds(r.Left + (r.Width() - iw) / 2, r.Top + 2, iw, ih);
      int tw = std::min(c->TextWidth(item->Caption()) + 4, r.Width());
      textR = Rect(r.Left + (r.Width() - tw) / 2, imageR.Bottom + 2, r.Left + (r.Width() + tw) / 2,
                   imageR.Bottom + 4 + c->TextHeight("Wg"));
    } else {
      int iw = images ? images->Width() : 0, ih = images ? images->Height() : 0;
      imageR = Bounds(r.Left + 2, r.Top + (r.Height() - ih) / 2, iw, ih);
      int tx = imageR.Right + (images ? 2 : 0);
      int tw = c->TextWidth(item->Caption()) + 4;
      // In a report the caption must end within the first column, or it would run into the
      // sub-items.
      int limit = FViewStyle == vsReport && FColumns->Count() > 0 ? r.Left + FColumns->Items(0)->Width() : r.Right;
      textR = Rect(tx, r.Top, std::min(tx + tw, limit), r.Bottom);
    }
    // Drawn before OnCustomDrawItem, so the image appears even when the handler turns the default
    // drawing off.
    if (images && item->ImageIndex() >= 0) images->Draw(c, imageR.Left, imageR.Top, item->ImageIndex(), Enabled());
    bool selected = item == FSelected && showSel;
    TCustomDrawState st;
    // The state tells the handler about the selection even when HideSelection suppresses the
    // highlight; the local flag above decides the colours alone.
    if (item == FSelected) st.Include(cdsSelected);
    if (item == FSelected && Focused()) st.Include(cdsFocused);
    if (!Enabled()) st.Include(cdsDisabled);
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsSolid);
    if (selected) {
      c->Font()->SetColor(clHighlightText);
      c->Brush()->SetColor(clHighlight);
    } else {
      c->Brush()->SetColor(Color());
    }
    bool defaultDraw = true;
    // The colours are already set at this point, so a handler can change the font or brush and
    // leave the caption to the default drawing. It may also destroy the view, and the canvas with
    // it.
    if (OnCustomDrawItem.Assigned()) {
      OnCustomDrawItem(this, item, st, defaultDraw);
      if (!self.Get()) return;
    }
    // Turning the default off skips the caption, the focus frame and the sub-items.
    if (!defaultDraw) continue;
    TTextRectStyle ts;
    ts.Layout = tlCenter;
    ts.Opaque = true;
    ts.EndEllipsis = true;
    if (FViewStyle == vsIcon) ts.Alignment = taCenter;
    c->TextRect(textR, textR.Left + 2, textR.Top, item->Caption(), ts);
    if (item == FSelected && Focused()) c->DrawFocusRect(textR);
    if (FViewStyle == vsReport) {
      // The sub-items in the columns after the first, in the view's own colours.
      c->Font()->Assign(Font());
      c->Brush()->SetColor(Color());
      int x = r.Left + (FColumns->Count() > 0 ? FColumns->Items(0)->Width() : r.Width());
      // Column k shows sub-item k - 1, as column 0 holds the caption. The loop ends at whichever
      // runs out first, columns or sub-items.
      for (int k = 1; k < FColumns->Count() && k - 1 < item->SubItems()->Count(); ++k) {
        TListColumn* col = FColumns->Items(k);
        TTextRectStyle ss;
        ss.Layout = tlCenter;
        ss.Alignment = col->Alignment();
        ss.EndEllipsis = true;
        TRect cell = Rect(x + 4, r.Top, x + col->Width() - 4, r.Bottom);
        c->TextRect(cell, cell.Left, cell.Top, item->SubItems()->Get(k - 1), ss);
        x += col->Width();
      }
    }
  }
  c->SetClipRect(TRect{});
}

// ---------------------------------------------------------------------------------------------
void InitListViewUnit() {
  // Makes repeated calls harmless; the registrations below run once.
  static bool done = false;
  if (done) return;
  done = true;
  // The names are matched to the enum values by position, so a change in the order of an enum has
  // to be made here as well.
  RegisterEnumType<TViewStyle>("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
  RegisterEnumType<TIconArrangement>("TIconArrangement", {"iaTop", "iaLeft"});
  RegisterEnumType<TListArrangement>("TListArrangement", {"arAlignBottom", "arAlignLeft", "arAlignRight",
                                                          "arAlignTop", "arDefault", "arSnapToGrid"});
  // Marks DefaultDraw as passed by reference, which lets a handler's False get back to Paint.
  const TParamFlags V = pfVar;
  RegisterMethodType<TLVCustomDrawItemEvent>("TLVCustomDrawItemEvent", mkProcedure,
                                             {{0, "Sender", "TCustomListView"}, {0, "Item", "TListItem"},
                                              {0, "State", "TCustomDrawState"}, {V, "DefaultDraw", "Boolean"}});
  RegisterMethodType<TLVSelectItemEvent>("TLVSelectItemEvent", mkProcedure,
                                         {{0, "Sender", "TObject"}, {0, "Item", "TListItem"},
                                          {0, "Selected", "Boolean"}});
  RegisterMethodType<TLVDeletedEvent>("TLVDeletedEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {0, "Item", "TListItem"}});
  DefineClass<TListItem>()
      .Prop("Caption", &TListItem::Caption, &TListItem::SetCaption)
      .Prop("ImageIndex", &TListItem::ImageIndex, &TListItem::SetImageIndex)
      .Prop("Data", &TListItem::Data, &TListItem::SetData)
      .Prop("Selected", &TListItem::Selected, &TListItem::SetSelected)
      .Prop("Index", &TListItem::Index)
      .Prop("SubItems", &TListItem::SubItems, &TListItem::SetSubItems)
      .Prop("Owner", &TListItem::Owner)
      .Method("Delete", &TListItem::Delete)
      .Method("DisplayRect", &TListItem::DisplayRect);
  DefineClass<TListItems>()
      .Prop("Count", &TListItems::Count)
      .Method("Item", &TListItems::Item)
      .Method("Add", &TListItems::Add)
      .Method("Insert", &TListItems::Insert)
      .Method("Delete", &TListItems::Delete)
      .Method("Clear", &TListItems::Clear)
      .Method("IndexOf", &TListItems::IndexOf)
      .Method("BeginUpdate", &TListItems::BeginUpdate)
      .Method("EndUpdate", &TListItems::EndUpdate);
  DefineClass<TListColumn>()
      .Prop("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
      .Prop("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50)
      .Prop("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  DefineClass<TListColumns>().Method("Add", &TListColumns::Add).Method("Items", &TListColumns::Items);
  DefineClass<TIconOptions>()
      .Prop("Arrangement", &TIconOptions::Arrangement, &TIconOptions::SetArrangement).Default(iaTop)
      .Prop("AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange).Default(0)
      .Prop("WrapText", &TIconOptions::WrapText, &TIconOptions::SetWrapText).Default(1);
  // ItemIndex and Selected both read the view's selection pointer, a run-time state, and are
  // therefore marked as not stored.
  DefineClass<TCustomListView>()
      .Prop("Items", &TCustomListView::Items, &TCustomListView::SetItems)
      .Prop("ItemIndex", &TCustomListView::ItemIndex, &TCustomListView::SetItemIndex).Stored(false)
      .Prop("Selected", &TCustomListView::Selected, &TCustomListView::SetSelected).Stored(false)
      .Method("Arrange", &TCustomListView::Arrange)
      .Method("GetItemAt", &TCustomListView::GetItemAt);
  DefineClass<TListView>()
      .Prop("Columns", &TListView::Columns, &TListView::SetColumns)
      .Prop("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle).Default(vsIcon)
      .Prop("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages)
      .Prop("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages)
      .Prop("IconOptions", &TListView::IconOptions, &TListView::SetIconOptions)
      .Prop("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(1)
      .Prop("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly).Default(0)
      .Prop("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection).Default(1)
      .Prop("BorderStyle", &TListView::BorderStyle, &TListView::SetBorderStyle).Default(bsSingle)
      .Prop("OnCustomDrawItem", &TListView::OnCustomDrawItem, &TListView::OnCustomDrawItem)
      .Prop("OnSelectItem", &TListView::OnSelectItem, &TListView::OnSelectItem)
      .Prop("OnDeletion", &TListView::OnDeletion, &TListView::OnDeletion);
  TCustomListView::RegisterHandlers();
  RegisterClasses({TListView::StaticClass(), TListColumn::StaticClass()});
}

}  // namespace qor
