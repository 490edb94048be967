/*
 * Draws a scrollable table of cells and handles its selection, in-place editing, sizing and moving
 * of lines, and its data. TGridAxis turns line numbers into pixel offsets and back; TCustomGrid
 * keeps one for columns and one for rows, and painting, hit testing and scrolling go through them.
 * Keys, clicks and the wheel end in MoveCurrent, which asks SelectCell, moves the current cell and
 * scrolls it into view. The editor writes each change straight back through SetEditText. TDrawGrid
 * passes the hooks on to events, and TStringGrid adds sparse storage for texts and objects.
 */
#include "platform/widgets/grids.h"
#include "platform/widgets/borderinset.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/registry.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/shortcuts.h"

namespace qor {


// ---------------------------------------------------------------------------------------------
void TGridAxis::SetCount(int n) {
  // FSizes holds (index, size) pairs sorted by index, only for lines that differ from the default.
  // Paired with INT32_MIN, the search lands on the first entry at or past the new count, so
  // everything from there on is dropped. Growing drops nothing and needs no rebuild, because the
  // prefix sums depend on the entries and not on the count.
  FCount = std::max(n, 0);
  auto it = std::lower_bound(FSizes.begin(), FSizes.end(), std::make_pair(FCount, INT32_MIN));
  if (it != FSizes.end()) {
    FSizes.erase(it, FSizes.end());
    Rebuild();
  }
}

// A new default also forgets every individual size, so all lines become uniform again. A negative
// value is taken as 0.
void TGridAxis::SetDefaultSize(int v) {
  FDefault = std::max(v, 0);
  FSizes.clear();
  Rebuild();
}

void TGridAxis::SetLineWidth(int v) {
  FLine = std::max(v, 0);
  Rebuild();
}

// An entry found by the search counts only if its index is exactly i; otherwise the search stopped
// at a later line and line i has the default size.
int TGridAxis::Size(int i) const {
  auto it = std::lower_bound(FSizes.begin(), FSizes.end(), std::make_pair(i, INT32_MIN));
  return it != FSizes.end() && it->first == i ? it->second : FDefault;
}

// Keeps the list sparse: setting a line to the default size removes its entry, and a line outside
// 0..FCount-1 is ignored without an error. Inserting at the position found keeps the order that
// the binary searches rely on.
void TGridAxis::SetSize(int i, int v) {
  if (i < 0 || i >= FCount) return;
  auto it = std::lower_bound(FSizes.begin(), FSizes.end(), std::make_pair(i, INT32_MIN));
  bool present = it != FSizes.end() && it->first == i;
  if (v == FDefault) {
    if (!present) return;
    FSizes.erase(it);
  } else if (present) {
    it->second = v;
  } else {
    FSizes.insert(it, {i, v});
  }
  Rebuild();
}

int TGridAxis::Extent(int i) const { return ExtentOf(Size(i)); }

// FPrefix[k] is the sum of the differences of the first k entries, so it has one element more than
// FSizes. It must be rebuilt after any change to the entries, the default size or the line width,
// or Offset returns old positions.
void TGridAxis::Rebuild() {
  FPrefix.assign(FSizes.size() + 1, 0);
  for (std::size_t k = 0; k < FSizes.size(); ++k) FPrefix[k + 1] = FPrefix[k] + Delta(k);
}

// The start of line i is the uniform position plus the differences of the entries before i. With
// default 64, line width 1 and column 2 set to 100, Offset(3) is 3 * 65 + 36 = 231. Offset(FCount)
// is the length of the whole axis; the product is 64 bits wide because many lines overflow an int.
std::int64_t TGridAxis::Offset(int i) const {
  i = std::clamp(i, 0, FCount);
  std::int64_t base = std::int64_t(i) * (FDefault + FLine);
  if (FSizes.empty()) return base;
  auto k = std::size_t(std::lower_bound(FSizes.begin(), FSizes.end(), std::make_pair(i, INT32_MIN)) - FSizes.begin());
  return base + FPrefix[k];
}

// The reverse of Offset: -1 before the axis and FCount at or past its end, so callers must test
// both. Without individual sizes a division is enough, otherwise a binary search over Offset finds
// the line.
int TGridAxis::LineAt(std::int64_t off) const {
  if (off < 0) return -1;
  if (off >= Offset(FCount)) return FCount;
  if (FSizes.empty()) return int(off / std::max(FDefault + FLine, 1));
  // The last line whose start is at or before off (hidden lines before it share its start).
  int lo = 0, hi = FCount - 1;
  while (lo < hi) {
    // The middle is rounded up because lo = mid must make progress: with lo 4 and hi 5, rounding
    // down would give 4 again and the loop would never end.
    int mid = lo + (hi - lo + 1) / 2;
    if (Offset(mid) <= off) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Carries the individual sizes along when a line moves. The lines between the two places shift by
// one towards the gap: moving 1 to 3 turns 2 into 1, 3 into 2 and 1 into 3. Indexes are not
// checked here; MoveColRow does that first.
void TGridAxis::Move(int from, int to) {
  if (from == to || FSizes.empty()) return;
  int moved = Size(from);
  std::vector<std::pair<int, int>> out;
  out.reserve(FSizes.size() + 1);
  for (auto [i, s] : FSizes) {
    if (i == from) continue;
    int j = i;
    if (from < to && i > from && i <= to) --j;
    else if (from > to && i >= to && i < from) ++j;
    out.push_back({j, s});
  }
  // The moved line gets an entry only if its size differs from the default. It is appended at the
  // end, so the sort is needed to restore the index order.
  if (moved != FDefault) out.push_back({to, moved});
  std::sort(out.begin(), out.end());
  FSizes = std::move(out);
  Rebuild();
}

// ---------------------------------------------------------------------------------------------
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  SetBorderStyle(bsNone);
  SetAutoSize(false);
  SetVisible(false);
  SetTabStop(false);
  // The grid is taken from the owner here and set again by ShowEditor. The other methods test
  // FGrid, since an editor may exist without a grid.
  FGrid = Cast<TCustomGrid>(AOwner);
}

// Loads the current cell into the editor. FUpdating keeps Change from writing the text just loaded
// back to the grid as if the user had typed it. The length limit and mask are set before the text,
// so the text is taken under the new cell's rules and not those of the previous one.
void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  FUpdating = true;
  SetMaxLength(FGrid->GetEditLimit());
  SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
  SetEditText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
  SetReadOnly(!FGrid->CanEditModify());
  SetModified(false);
  FUpdating = false;
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  // Each edit reaches the cell at once, so closing the editor has nothing left to save.
  if (FGrid && !FUpdating) FGrid->SetEditText(FGrid->Col(), FGrid->Row(), GetText());
}

// Enter, Escape, Up and Down are claimed because KeyDown passes them to the grid or cancels with
// them. Tab is claimed only with goTabs; without it the base class decides.
bool TInplaceEdit::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_UP || Key == VK_DOWN) return true;
  if (Key == VK_TAB && FGrid && FGrid->Options().Contains(goTabs)) return true;
  return TCustomMaskEdit::WantsKey(Key, Shift);
}

void TInplaceEdit::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (!FGrid) return TCustomMaskEdit::KeyDown(Key, Shift);
  switch (Key) {
    case VK_ESCAPE: {
      // A grid that answers Escape itself (a data grid resets its record) is given it.
      if (FGrid->EditorKeyToGrid(Key, Shift)) {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
      }
      // The text the cell had when editing began comes back.
      TWeakRef self(this);
      FGrid->SetEditText(FGrid->Col(), FGrid->Row(), FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
      if (!self.Get()) return;
      UpdateContents();
      if (!FGrid->Options().Contains(goAlwaysShowEditor)) FGrid->HideEditor();
      Key = 0;
      return;
    }
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
      // The grid moves (or leaves the editor); the editor only edits its line.
      FGrid->KeyDown(Key, Shift);
      // The key is used up here whether or not the grid acted on it, so the edit control does not
      // handle it a second time.
      Key = 0;
      return;
    default:
      // A real key event carries its character (Ctrl+S: "\x13"), which the edit control takes: a
      // grid command must reach the grid here, not after the edit control had the key.
      if (FGrid->EditorKeyToGrid(Key, Shift)) {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
      }
      TCustomMaskEdit::KeyDown(Key, Shift);
  }
}

// Enter and Escape pass unasked; any other key, Backspace included, must be accepted by the grid.
// Clearing Key swallows it.
void TInplaceEdit::KeyPress(std::string& Key) {
  if (FGrid && !Key.empty() && Key != "\r" && Key != "\x1b" && !FGrid->CanEditAcceptKey(Key)) {
    Key.clear();
    return;
  }
  TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::DoExit() {
  TCustomMaskEdit::DoExit();
}

// ---------------------------------------------------------------------------------------------
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  // The sizes and counts set here repeat the defaults declared for TDrawGrid in InitGridsUnit (64,
  // 24 and 5); change both places together.
  FCols.SetDefaultSize(64);
  FRows.SetDefaultSize(24);
  FCols.SetCount(5);
  FRows.SetCount(5);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::AfterConstruction() {
  TCustomControl::AfterConstruction();
  // The whole constructor chain has run: an override of the step is reached.
  CreateColumns();
}

TRect TCustomGrid::Inner() const { return InsideBorder(TCustomControl::ClientRect(), FBorderStyle); }

void TCustomGrid::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  // The area is replaced by the part inside the border, whatever the base class made of r.
  r = Inner();
}

std::int64_t TCustomGrid::LinePixel(bool vertical, int line) const {
  const TGridAxis& a = vertical ? FRows : FCols;
  int fixed = vertical ? FFixedRows : FFixedCols;
  int first = vertical ? FTopRow : FLeftCol;
  TRect in = Inner();
  std::int64_t origin = vertical ? in.Top : in.Left;
  if (line < fixed) return origin + a.Offset(line);
  return origin + a.Offset(fixed) + a.Offset(line) - a.Offset(first);
}

// Undoes LinePixel: with the same numbers, pixel 130 lies past the fixed 65, so the line at 130 -
// 65 + 195 = 260 is looked up, which is 4. A pixel on a grid line belongs to the line before it.
// Outside the inner area or past the last line the result is -1.
int TCustomGrid::LineAtPixel(bool vertical, int pos) const {
  const TGridAxis& a = vertical ? FRows : FCols;
  int fixed = vertical ? FFixedRows : FFixedCols;
  int first = vertical ? FTopRow : FLeftCol;
  TRect in = Inner();
  int origin = vertical ? in.Top : in.Left;
  int end = vertical ? in.Bottom : in.Right;
  if (pos < origin || pos >= end) return -1;
  std::int64_t rel = pos - origin;
  std::int64_t fixedExtent = a.Offset(fixed);
  int line = rel < fixedExtent ? a.LineAt(rel) : a.LineAt(rel - fixedExtent + a.Offset(first));
  return line >= a.Count() ? -1 : line;
}

// The part of a cell that shows, without its grid lines. It is empty for an index out of range and
// for a cell that is scrolled away, hidden or past the edge, so callers test width or height
// instead of catching an error. Only right and bottom are cut, at the inner area.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return TRect{};
  if ((ACol >= FFixedCols && ACol < FLeftCol) || (ARow >= FFixedRows && ARow < FTopRow)) return TRect{};
  int w = std::max(FCols.Size(ACol), 0), h = std::max(FRows.Size(ARow), 0);
  if (w == 0 || h == 0) return TRect{};
  std::int64_t x = LinePixel(false, ACol), y = LinePixel(true, ARow);
  TRect in = Inner();
  if (x >= in.Right || y >= in.Bottom) return TRect{};
  return Rect(int(x), int(y), int(std::min<std::int64_t>(x + w, in.Right)), int(std::min<std::int64_t>(y + h, in.Bottom)));
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  ACol = LineAtPixel(false, X);
  ARow = LineAtPixel(true, Y);
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridCoord c;
  MouseToCell(X, Y, c.X, c.Y);
  return c;
}

// Counts the scrolled columns that fit completely, grid line included; a column cut off at the
// right is not counted. The result can be 0, so callers that use it as a page size raise it to 1.
int TCustomGrid::VisibleColCount() const {
  TRect in = Inner();
  std::int64_t room = in.Width() - FCols.Offset(FFixedCols);
  int n = 0;
  for (int c = FLeftCol; c < ColCount(); ++c) {
    room -= FCols.Extent(c);
    if (room < 0) break;
    ++n;
  }
  return n;
}

int TCustomGrid::VisibleRowCount() const {
  TRect in = Inner();
  std::int64_t room = in.Height() - FRows.Offset(FFixedRows);
  int n = 0;
  for (int r = FTopRow; r < RowCount(); ++r) {
    room -= FRows.Extent(r);
    if (room < 0) break;
    ++n;
  }
  return n;
}

// The highest first line that still fills the client area to the last line.
static int MaxFirst(const TGridAxis& a, int fixed, int room) {
  // Walks back from the last line while lines still fit. With 5 rows of 25 pixels, one of them
  // fixed, and a room of 100, 75 pixels are left for rows 4, 3 and 2, so the result is 2. The walk
  // stops at the screenful and does not depend on the number of lines.
  std::int64_t left = room - a.Offset(fixed);
  int first = a.Count();
  while (first > fixed) {
    int e = a.Extent(first - 1);
    if (left - e < 0) break;
    left -= e;
    --first;
  }
  // Not even the last line fits: it may still be the first one shown, cut off at the edge.
  if (first >= a.Count()) first = std::max(a.Count() - 1, fixed);
  return first;
}

int TCustomGrid::MaxTopRow() const { return MaxFirst(FRows, FFixedRows, Inner().Height()); }
int TCustomGrid::MaxLeftCol() const { return MaxFirst(FCols, FFixedCols, Inner().Width()); }

// Scrolls to a row, limited so that the last screenful stays filled, which lets callers pass
// values out of range. std::clamp needs a lower bound no greater than the upper one, hence the
// max. The return on an unchanged row keeps TopLeftChanged from firing when scrolling at either
// end; the hook comes last, once scroll bar and editor are in place.
void TCustomGrid::SetTopRow(int v) {
  v = std::clamp(v, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  if (v == FTopRow) return;
  FTopRow = v;
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int v) {
  v = std::clamp(v, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  if (v == FLeftCol) return;
  FLeftCol = v;
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SizeChanged(int, int) {}

// Keeps at least one column, and at least one that is not fixed: a count of 1 forces the fixed
// columns to 0. The axis is changed first because MaxLeftCol reads it. The current cell is clamped
// directly, so SelectCell is not asked and Click does not fire. SizeChanged runs after the
// clamping, so an override sees valid positions.
void TCustomGrid::SetColCount(int v) {
  v = std::max(v, 1);
  if (v == ColCount()) return;
  int oldCols = ColCount();
  FCols.SetCount(v);
  if (FFixedCols >= v) FFixedCols = v - 1;
  FCol = std::clamp(FCol, FFixedCols, v - 1);
  FAnchorCol = std::clamp(FAnchorCol, FFixedCols, v - 1);
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  SizeChanged(oldCols, RowCount());
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
}

// The row counterpart of SetColCount, with the same order of steps; SizeChanged gets the old row
// count and the unchanged column count.
void TCustomGrid::SetRowCount(int v) {
  v = std::max(v, 1);
  if (v == RowCount()) return;
  int oldRows = RowCount();
  FRows.SetCount(v);
  if (FFixedRows >= v) FFixedRows = v - 1;
  FRow = std::clamp(FRow, FFixedRows, v - 1);
  FAnchorRow = std::clamp(FAnchorRow, FFixedRows, v - 1);
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  SizeChanged(ColCount(), oldRows);
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
}

// The fixed count must leave one scrollable column, otherwise it raises. The current cell, the
// anchor and the first column are then pushed out of the fixed band, which the other methods
// assume.
void TCustomGrid::SetFixedCols(int v) {
  if (v < 0 || v >= ColCount()) throw EInvalidGridOperation("Fixed column count must be less than column count");
  FFixedCols = v;
  FCol = std::max(FCol, v);
  FAnchorCol = std::max(FAnchorCol, v);
  FLeftCol = std::max(FLeftCol, v);
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int v) {
  if (v < 0 || v >= RowCount()) throw EInvalidGridOperation("Fixed row count must be less than row count");
  FFixedRows = v;
  FRow = std::max(FRow, v);
  FAnchorRow = std::max(FAnchorRow, v);
  FTopRow = std::max(FTopRow, v);
  UpdateScrollBar();
  Invalidate();
}

// Widths set for single columns are lost, since the axis clears them with a new default.
void TCustomGrid::SetDefaultColWidth(int v) {
  FCols.SetDefaultSize(v);
  ColWidthsChanged();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
  FRows.SetDefaultSize(v);
  RowHeightsChanged();
  Invalidate();
}

int TCustomGrid::ColWidths(int i) const {
  if (i < 0 || i >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
  return FCols.Size(i);
}

// Raises for a bad index, where the axis itself would ignore it silently. Setting the width a
// column already has does nothing, not even a repaint.
void TCustomGrid::SetColWidths(int i, int v) {
  if (i < 0 || i >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
  if (FCols.Size(i) == v) return;
  FCols.SetSize(i, v);
  ColWidthsChanged();
}

int TCustomGrid::RowHeights(int i) const {
  if (i < 0 || i >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
  return FRows.Size(i);
}

void TCustomGrid::SetRowHeights(int i, int v) {
  if (i < 0 || i >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
  if (FRows.Size(i) == v) return;
  FRows.SetSize(i, v);
  RowHeightsChanged();
}

// Brings everything that depends on column widths up to date. It is also called when a drag of a
// column edge ends, because MouseMove changes the axis directly and leaves the scroll bar alone
// until then.
void TCustomGrid::ColWidthsChanged() {
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
}

void TCustomGrid::RowHeightsChanged() {
  UpdateScrollBar();
  UpdateEdit();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int v) {
  FCols.SetLineWidth(v);
  FRows.SetLineWidth(v);
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor v) {
  FFixedColor = v;
  Invalidate();
}

void TCustomGrid::SetColor(TColor v) { TCustomControl::SetColor(v); }

void TCustomGrid::ColorChanged() {
  TCustomControl::ColorChanged();
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions v) {
  if (v == FOptions) return;
  FOptions = v;
  // While a form is loading the editor is not opened here; Loaded does it once all properties are
  // known.
  if (!v.Contains(goEditing)) HideEditor();
  else if (v.Contains(goAlwaysShowEditor) && !ComponentState().Contains(csLoading)) ShowEditor();
  if (v.Contains(goRowSelect)) {
    FAnchorCol = FFixedCols;
  }
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
  FScrollBars = v;
  UpdateScrollBar();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  Realign();
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool v) {
  FDefaultDrawing = v;
  Invalidate();
}

void TCustomGrid::SetEditorMode(bool v) {
  if (v) ShowEditor();
  else HideEditor();
}

// Anchor and current cell are opposite corners in any order, so the edges are sorted here. With
// goRowSelect the stored columns are ignored and the whole scrollable width counts as selected.
TGridRect TCustomGrid::Selection() const {
  TGridRect r;
  r.Left = std::min(FAnchorCol, FCol);
  r.Right = std::max(FAnchorCol, FCol);
  r.Top = std::min(FAnchorRow, FRow);
  r.Bottom = std::max(FAnchorRow, FRow);
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = ColCount() - 1;
  }
  return r;
}

// The anchor takes the left top corner and the current cell the right bottom one. Without
// goRangeSelect, MoveCurrent pulls the anchor along, so only the right bottom cell stays selected.
void TCustomGrid::SetSelection(const TGridRect& v) {
  FAnchorCol = std::clamp(v.Left, FFixedCols, ColCount() - 1);
  FAnchorRow = std::clamp(v.Top, FFixedRows, RowCount() - 1);
  MoveCurrent(std::clamp(v.Right, FFixedCols, ColCount() - 1), std::clamp(v.Bottom, FFixedRows, RowCount() - 1),
              false, true);
}

// These three repaint the whole control; their arguments narrow nothing here.
void TCustomGrid::InvalidateCell(int, int) { Invalidate(); }
void TCustomGrid::InvalidateCol(int) { Invalidate(); }
void TCustomGrid::InvalidateRow(int) { Invalidate(); }

void TCustomGrid::MoveColRow(bool IsColumn, int FromIndex, int ToIndex) {
  int n = IsColumn ? ColCount() : RowCount();
  if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n)
    throw EInvalidGridOperation("Grid index out of range");
  if (FromIndex == ToIndex) return;
  // The editor lies over the current cell, whose content may be about to change place, so it
  // closes first. FCol and FRow are left alone: the current position keeps its indexes and may
  // show other content afterwards.
  HideEditor();
  (IsColumn ? FCols : FRows).Move(FromIndex, ToIndex);
  // The sizes have already moved; these hooks let a descendant move its contents the same way.
  if (IsColumn) ColumnMoved(FromIndex, ToIndex);
  else RowMoved(FromIndex, ToIndex);
  Invalidate();
}

void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::HeaderClick(bool, int) {}
void TCustomGrid::DrawCell(int, int, const TRect&, TGridDrawState) {}
bool TCustomGrid::SelectCell(int, int) { return true; }
// Decides whether ShowEditor may open: editing must be on, whole-row selection off, and a cell
// outside the fixed band must exist.
bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && RowCount() > FFixedRows &&
         ColCount() > FFixedCols;
}
bool TCustomGrid::CanEditAcceptKey(const std::string&) { return true; }
bool TCustomGrid::CanEditModify() { return true; }
std::string TCustomGrid::GetEditMask(int, int) { return {}; }
std::string TCustomGrid::GetEditText(int, int) { return {}; }
void TCustomGrid::SetEditText(int, int, const std::string&) {}
int TCustomGrid::GetEditLimit() { return 0; }

// Lets a descendant supply its own editor class. It is called once, when an editor is first
// needed, and ShowEditor then keeps the result for later cells.
TInplaceEdit* TCustomGrid::CreateEditor() { return New<TInplaceEdit>(this); }

// Returning true sends a key pressed in the open editor to the grid's KeyDown instead of the edit
// control.
bool TCustomGrid::EditorKeyToGrid(std::uint16_t, TShiftState) { return false; }

// Places the editor over the current cell. If the cell has no visible part, the editor is only
// hidden and FEditorMode stays on, so it returns by itself when scrolling or sizing brings the
// cell back.
void TCustomGrid::UpdateEdit() {
  if (!FEditorMode || !FInplaceEdit) return;
  TRect r = CellRect(FCol, FRow);
  if (r.Width() <= 0 || r.Height() <= 0) {
    FInplaceEdit->SetVisible(false);
    return;
  }
  FInplaceEdit->SetBoundsRect(r);
  FInplaceEdit->SetVisible(true);
}

// Opens the editor on the current cell, or loads it afresh if it is already open. The cell is
// scrolled into view first, since UpdateEdit hides the editor over a cell that does not show, and
// FEditorMode must be set before UpdateEdit, which otherwise does nothing. During destruction no
// new child is created.
void TCustomGrid::ShowEditor() {
  if (ComponentState().Contains(csDestroying) || !CanEditShow()) return;
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->FGrid = this;
    FInplaceEdit->SetFont(Font());
    FInplaceEdit->SetParent(this);
  }
  ClampInView(FCol, FRow);
  FInplaceEdit->UpdateContents();
  FEditorMode = true;
  UpdateEdit();
  if (Focused() || FInplaceEdit->CanFocus()) {
    if (FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
    FInplaceEdit->SelectAll();
  }
}

// FEditorMode is cleared before the editor is hidden, so an UpdateEdit triggered on the way does
// not show it again. Focus changes can lead back here through DoExit, which FHidingEditor stops.
void TCustomGrid::HideEditor() {
  if (!FEditorMode || FHidingEditor) return;
  FHidingEditor = true;
  FEditorMode = false;
  // Asked before hiding, because a hidden control may no longer have the focus; the grid takes the
  // focus over only if the editor had it.
  bool hadFocus = FInplaceEdit && FInplaceEdit->Focused();
  if (FInplaceEdit) FInplaceEdit->SetVisible(false);
  if (hadFocus && CanFocus()) SetFocus();
  FHidingEditor = false;
  Invalidate();
}

// Scrolls as little as needed to show a cell completely. A cell in a fixed row causes no vertical
// scrolling and one in a fixed column no horizontal scrolling, as those bands are on screen
// anyway.
void TCustomGrid::ClampInView(int ACol, int ARow) {
  if (ARow >= FFixedRows) {
    if (ARow < FTopRow) SetTopRow(ARow);
    else {
      // Scroll down until the row's bottom is inside.
      TRect in = Inner();
      std::int64_t room = in.Height() - FRows.Offset(FFixedRows);
      std::int64_t need = FRows.Offset(ARow + 1) - FRows.Offset(FTopRow);
      if (need > room) {
        int top = FTopRow;
        // Moving the top down by the rows before ARow until the row fits (at least ARow itself).
        std::int64_t target = FRows.Offset(ARow + 1) - room;
        // With rows of 25 pixels, a room of 80 and row 5 wanted, the target is 150 - 80 = 70,
        // which lies in row 2. Rows 2 to 5 need 100 pixels, more than 80, so the top becomes 3.
        top = std::max(FRows.LineAt(target), FTopRow);
        if (FRows.Offset(ARow + 1) - FRows.Offset(top) > room) ++top;
        // A row taller than the room would push the top past itself; the min keeps the row's own
        // start in view.
        SetTopRow(std::min(top, ARow));
      }
    }
  }
  if (ACol >= FFixedCols && !FOptions.Contains(goRowSelect)) {
    if (ACol < FLeftCol) SetLeftCol(ACol);
    else {
      TRect in = Inner();
      std::int64_t room = in.Width() - FCols.Offset(FFixedCols);
      if (FCols.Offset(ACol + 1) - FCols.Offset(FLeftCol) > room) {
        std::int64_t target = FCols.Offset(ACol + 1) - room;
        int left = std::max(FCols.LineAt(target), FLeftCol);
        if (FCols.Offset(ACol + 1) - FCols.Offset(left) > room) ++left;
        SetLeftCol(std::min(left, ACol));
      }
    }
  }
}

// The one way the current cell moves for keys, mouse and code. SelectCell can refuse, and then
// nothing changes. Click fires last and only for a real move; handlers called on the way may
// destroy the grid, which is why callers that go on afterwards hold a TWeakRef.
void TCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation("Grid index out of range");
  if (!SelectCell(ACol, ARow)) return;
  bool moved = ACol != FCol || ARow != FRow;
  // The editor writes to the grid's current column and row, so it must be closed before these
  // change, or a late edit would land in the new cell.
  if (moved && FEditorMode) HideEditor();
  FCol = ACol;
  FRow = ARow;
  // The anchor stays behind only when a range is being extended and goRangeSelect allows it;
  // otherwise the selection shrinks to the new cell.
  if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
    FAnchorCol = ACol;
    FAnchorRow = ARow;
  }
  if (Show) ClampInView(ACol, ARow);
  Invalidate();
  if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) ShowEditor();
  if (moved) Click();
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
  MoveCurrent(ACol, ARow, MoveAnchor, true);
}

// --- Painting ---
void TCustomGrid::Paint() {
  // Painting goes from the outside in: the area no cell covers, the border, the cells with their
  // contents, then the grid lines and the focus frame on top.
  TCanvas* c = Canvas();
  TRect all = TCustomControl::ClientRect();
  TRect in = Inner();
  // The lines to visit along each axis: the fixed ones, then the scrolled ones that show.
  auto visible = [&](const TGridAxis& a, int fixed, int first, int origin, int end) {
    std::vector<std::pair<int, int>> out;  // (line, pixel)
    std::int64_t p = origin;
    // Positions add up in 64 bits and are cut to int only while below the end of the area, so the
    // cast loses nothing. Lines without extent are left out, so later loops see only lines that
    // take up space.
    for (int i = 0; i < fixed && p < end; ++i) {
      if (a.Extent(i) > 0) out.push_back({i, int(p)});
      p += a.Extent(i);
    }
    for (int i = first; i < a.Count() && p < end; ++i) {
      if (a.Extent(i) > 0) out.push_back({i, int(p)});
      p += a.Extent(i);
    }
    return out;
  };
  auto cols = visible(FCols, FFixedCols, FLeftCol, in.Left, in.Right);
  auto rows = visible(FRows, FFixedRows, FTopRow, in.Top, in.Bottom);
  int lw = GridLineWidth();
  // Where the cells end; each cell fills itself, so only the rest is filled here.
  int gridRight = cols.empty() ? in.Left : std::min(cols.back().second + FCols.Extent(cols.back().first), in.Right);
  int gridBottom = rows.empty() ? in.Top : std::min(rows.back().second + FRows.Extent(rows.back().first), in.Bottom);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // The right strip takes the full height and the bottom strip stops at gridRight, so the corner
  // is not filled twice.
  c->FillRect(Rect(gridRight, in.Top, in.Right, in.Bottom));
  c->FillRect(Rect(in.Left, gridBottom, gridRight, in.Bottom));
  if (!FDefaultDrawing) {
    // The background behind what the cells draw, the border here and each row's band below. Each
    // cell gets its part again just before it is drawn, so that a cell which fills itself in the
    // same colour finds it there and does not fill a second time.
    c->FillRect(Rect(all.Left, all.Top, all.Right, in.Top));
    c->FillRect(Rect(all.Left, in.Bottom, all.Right, all.Bottom));
    c->FillRect(Rect(all.Left, in.Top, in.Left, in.Bottom));
    c->FillRect(Rect(in.Right, in.Top, all.Right, in.Bottom));
  }
  if (FBorderStyle == bsSingle) {
    TRect fr = all;
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    Frame3D(c, fr, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, fr, clWindowFrame, clBtnFace, 1);
  }
  TGridRect sel = Selection();
  bool focused = Focused() || (FInplaceEdit && FInplaceEdit->Focused());
  TWeakRef self(this);
  c->Font()->Assign(Font());
  TColor fontColor = Font()->Color();
  for (auto [r, y] : rows) {
    int h = FRows.Size(r);
    if (!FDefaultDrawing) {
      // The row's band with the grid lines in it in one fill, just before its cells: the painter
      // then skips a cell's fill in the same colour where nothing has drawn since, and the cells
      // draw into pixels just written rather than ones a fill of the whole area left far behind.
      c->SetClipRect(TRect{});
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(Color());
      c->FillRect(Rect(in.Left, std::max(y, in.Top), gridRight, std::min(y + FRows.Extent(r), gridBottom)));
    }
    for (auto [col, x] : cols) {
      int w = FCols.Size(col);
      TRect cell = Rect(x, y, x + w, y + h);
      TGridDrawState st;
      bool fixed = r < FFixedRows || col < FFixedCols;
      // A fixed cell gets gdFixed alone. The current cell counts as selected only with
      // goDrawFocusSelected or goRowSelect; otherwise it keeps the normal background inside a
      // selected range and is marked by the focus frame.
      if (fixed) st.Include(gdFixed);
      else {
        bool current = col == FCol && r == FRow;
        if (current) st.Include(gdFocused);
        bool inSel = col >= sel.Left && col <= sel.Right && r >= sel.Top && r <= sel.Bottom;
        if (inSel && (!current || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect)))
          st.Include(gdSelected);
      }
      // Only the clipping is cut to the inner area; DrawCell still gets the full cell, so a text
      // in a half-visible column keeps its layout.
      TRect clip = cell;
      clip.Right = std::min(clip.Right, in.Right);
      clip.Bottom = std::min(clip.Bottom, in.Bottom);
      c->SetClipRect(clip);
      // The tools as a handler expects them: the grid's font, the cell's colours.
      if (c->Font()->Color() != fontColor || c->Font()->Style() != Font()->Style() ||
          c->Font()->Name() != Font()->Name() || c->Font()->Height() != Font()->Height())
        c->Font()->Assign(Font());
      c->Brush()->SetStyle(bsSolid);
      if (FDefaultDrawing) {
        TColor back = fixed ? FFixedColor : st.Contains(gdSelected) ? clHighlight : Color();
        c->Brush()->SetColor(back);
        // The changed font colour is put back at the next cell, where the font is compared with
        // the grid's own.
        if (st.Contains(gdSelected)) c->Font()->SetColor(clHighlightText);
        c->FillRect(cell);
      } else {
        c->Brush()->SetColor(Color());
        c->FillRect(clip);
        // The brush is left in the cell's own colour for the handler, though the background was
        // just filled with the grid's colour.
        c->Brush()->SetColor(fixed ? FFixedColor : Color());
      }
      DrawCell(col, r, cell, st);
      // A draw handler may have destroyed the grid, and its canvas with it, so painting stops at
      // once.
      if (!self.Get()) return;
      // The raised edge comes after DrawCell, so the cell's content cannot cover it.
      if (FDefaultDrawing && fixed && lw > 0) {
        TRect e = cell;
        Frame3D(c, e, clBtnHighlight, clBtnShadow, 1);
      }
      if (FDefaultDrawing && st.Contains(gdFocused) && focused && !FEditorMode && !FOptions.Contains(goRowSelect))
        c->DrawFocusRect(cell);
    }
  }
  // The grid lines, one strip per line and band: right of each column, below each row.
  if (lw > 0 && !rows.empty() && !cols.empty()) {
    c->SetClipRect(in);
    // These mark where the fixed bands end. If no scrolled row or column is visible they keep the
    // end of the cells, and the whole line then counts as fixed.
    int fixedBottom = gridBottom, fixedRight = gridRight;
    for (auto [r, y] : rows)
      if (r >= FFixedRows) {
        fixedBottom = y;
        break;
      }
    for (auto [col, x] : cols)
      if (col >= FFixedCols) {
        fixedRight = x;
        break;
      }
    auto strip = [&](bool fixed, const TRect& r) {
      c->Brush()->SetColor(fixed ? clBlack : clSilver);
      c->FillRect(r);
    };
    bool fv = FOptions.Contains(goFixedVertLine), v = FOptions.Contains(goVertLine);
    bool fh = FOptions.Contains(goFixedHorzLine), hz = FOptions.Contains(goHorzLine);
    for (auto [col, x] : cols) {
      int lx = x + FCols.Size(col);
      bool fixedCol = col < FFixedCols;
      // Each vertical line is drawn in two pieces. Beside the fixed rows goFixedVertLine decides
      // for every column; below them it decides for fixed columns only, and goVertLine for the
      // rest. Horizontal lines follow the same scheme.
      if (fv && in.Top < fixedBottom) strip(true, Rect(lx, in.Top, lx + lw, fixedBottom));
      if ((fixedCol ? fv : v) && fixedBottom < gridBottom) strip(fixedCol, Rect(lx, fixedBottom, lx + lw, gridBottom));
    }
    for (auto [r, y] : rows) {
      int ly = y + FRows.Size(r);
      bool fixedRow = r < FFixedRows;
      if (fh && in.Left < fixedRight) strip(true, Rect(in.Left, ly, fixedRight, ly + lw));
      if ((fixedRow ? fh : hz) && fixedRight < gridRight) strip(fixedRow, Rect(fixedRight, ly, gridRight, ly + lw));
    }
  }
  // With row selection one frame goes around the visible part of the row instead of a single cell.
  // It starts at the first scrolled column and, if the last column is out of view, ends at the
  // inner right edge.
  if (FDefaultDrawing && focused && !FEditorMode && FOptions.Contains(goRowSelect)) {
    TRect a = CellRect(sel.Left < FLeftCol ? FLeftCol : sel.Left, FRow);
    TRect b = CellRect(std::min(sel.Right, ColCount() - 1), FRow);
    if (a.Height() > 0) {
      c->SetClipRect(in);
      c->DrawFocusRect(Rect(a.Left, a.Top, b.Width() > 0 ? b.Right : in.Right, a.Bottom));
    }
  }
  c->SetClipRect(TRect{});
}

// --- Scroll bars ---
int TCustomGrid::ScrollRange(bool vertical) const {
  // How many steps the first line can move from the fixed band to its last useful place. 0 means
  // everything fits, and the bar is then hidden.
  int fixed = vertical ? FFixedRows : FFixedCols;
  int maxFirst = vertical ? MaxTopRow() : MaxLeftCol();
  return std::max(maxFirst - fixed, 0);
}

// Skipped while loading, since Loaded calls it when counts and sizes are final, and during
// destruction.
void TCustomGrid::UpdateScrollBar() {
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading)) return;
  for (int bar = 0; bar < 2; ++bar) {
    bool vertical = bar == 1;
    bool wanted = vertical ? (FScrollBars == ssVertical || FScrollBars == ssBoth)
                           : (FScrollBars == ssHorizontal || FScrollBars == ssBoth);
    int range = ScrollRange(vertical);
    TScrollBarInfo info;
    info.Vertical = vertical;
    info.Visible = wanted && range > 0;
    int first = (vertical ? FTopRow : FLeftCol) - (vertical ? FFixedRows : FFixedCols);
    int page = std::max(vertical ? VisibleRowCount() : VisibleColCount(), 1);
    if (range <= 32767) {
      // A scroll bar's last position is Max - PageSize + 1. With a range of 7 and a page of 3, Max
      // is 9 and the last position 7, so a position is exactly a number of lines.
      info.Max = range + page - 1;
      info.PageSize = page;
      info.Position = first;
      info.LargeChange = page;
    } else {
      // More lines than the thumb's 16 bits: the bar shows the share.
      info.Max = 32767;
      info.PageSize = 0;
      // With a range of 100000 and 50000 lines scrolled, the thumb stands at 16383. ThumbToLine
      // turns that back into 49998, so dragging is only approximate for such grids.
      info.Position = int(std::int64_t(first) * 32767 / range);
      info.LargeChange = 1;
    }
    // A bar that was hidden and stays hidden is not touched; a visible one is updated each time,
    // as its position may have changed.
    if (info.Visible != NativeScrollBar(bar).Visible || info.Visible) SetNativeScrollBar(bar, info);
  }
}

static int ThumbToLine(int pos, int range) {
  if (range <= 32767) return pos;
  return int(std::int64_t(std::clamp(pos, 0, 32767)) * range / 32767);
}

// The targets are not checked here because SetTopRow limits them. Without goThumbTracking the grid
// stands still while the thumb is dragged and jumps when SB_THUMBPOSITION reports the release.
void TCustomGrid::WMVScroll(TMessage& m) {
  int page = std::max(VisibleRowCount(), 1);
  int range = ScrollRange(true);
  switch (ScrollCode(m.WParam)) {
    case SB_LINEUP: SetTopRow(FTopRow - 1); break;
    case SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
    case SB_PAGEUP: SetTopRow(FTopRow - page); break;
    case SB_PAGEDOWN: SetTopRow(FTopRow + page); break;
    case SB_THUMBTRACK:
      if (!FOptions.Contains(goThumbTracking)) break;
      [[fallthrough]];
    case SB_THUMBPOSITION: SetTopRow(FFixedRows + ThumbToLine(ScrollPos(m.WParam), range)); break;
    case SB_TOP: SetTopRow(FFixedRows); break;
    case SB_BOTTOM: SetTopRow(MaxTopRow()); break;
    default: break;
  }
}

void TCustomGrid::WMHScroll(TMessage& m) {
  int page = std::max(VisibleColCount(), 1);
  int range = ScrollRange(false);
  switch (ScrollCode(m.WParam)) {
    case SB_LINELEFT: SetLeftCol(FLeftCol - 1); break;
    case SB_LINERIGHT: SetLeftCol(FLeftCol + 1); break;
    case SB_PAGELEFT: SetLeftCol(FLeftCol - page); break;
    case SB_PAGERIGHT: SetLeftCol(FLeftCol + page); break;
    case SB_THUMBTRACK:
      if (!FOptions.Contains(goThumbTracking)) break;
      [[fallthrough]];
    case SB_THUMBPOSITION: SetLeftCol(FFixedCols + ThumbToLine(ScrollPos(m.WParam), range)); break;
    case SB_LEFT: SetLeftCol(FFixedCols); break;
    case SB_RIGHT: SetLeftCol(MaxLeftCol()); break;
    default: break;
  }
}

bool TCustomGrid::CellHint(int, int, std::string&) { return false; }

// The hint is tied to the cell's rectangle, so each cell can have its own. The hint text stays as
// it came unless CellHint returns true, and outside the cells only FHintCell is updated.
void TCustomGrid::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  if (!info) return;
  TGridCoord cell = MouseCoord(info->CursorPos.X, info->CursorPos.Y);
  FHintCell = cell;
  if (cell.X < 0 || cell.Y < 0) return;
  info->CursorRect = CellRect(cell.X, cell.Y);
  std::string hint;
  if (CellHint(cell.X, cell.Y, hint)) info->HintStr = hint;
}

void TCustomGrid::RegisterHandlers() {
  RegisterMessageHandler<TCustomGrid>(CM_HINTSHOW, &TCustomGrid::CMHintShow);
  RegisterMessageHandler<TCustomGrid>(WM_VSCROLL, &TCustomGrid::WMVScroll);
  RegisterMessageHandler<TCustomGrid>(WM_HSCROLL, &TCustomGrid::WMHScroll);
}

void TCustomGrid::BoundsChanged() {
  TCustomControl::BoundsChanged();
  UpdateEdit();
}

void TCustomGrid::Resize() {
  // The top row stays where it can: a taller grid shows more of the end.
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  // The first lines are corrected before the base class runs Resize, so what it triggers sees a
  // consistent grid. TopLeftChanged is not called for this correction.
  UpdateScrollBar();
  TCustomControl::Resize();
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBar();
}

// Does what was put off during loading: limits the first lines, sets the scroll bars and opens an
// editor that is always shown.
void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  UpdateScrollBar();
  if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) ShowEditor();
}

// Saves the sizes as plain lists named ColWidths and RowHeights, one number for every line, and
// only when the axis is not uniform. The lambdas capture the axis member that the reference names,
// not the parameter, so they stay valid after define returns.
void TCustomGrid::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  auto define = [&](const char* name, TGridAxis& axis, bool vertical) {
    Filer->DefineProperty(
        name,
        [this, &axis, vertical](TReader* r) {
          r->ReadListBegin();
          for (int i = 0; !r->EndOfList(); ++i) {
            int v = r->ReadInteger();
            // Values beyond the current count are still read, then dropped; otherwise ReadListEnd
            // would not find the end of the list.
            if (i < axis.Count()) vertical ? SetRowHeights(i, v) : SetColWidths(i, v);
          }
          r->ReadListEnd();
        },
        [&axis](TWriter* w) {
          w->WriteListBegin();
          for (int i = 0; i < axis.Count(); ++i) w->WriteInteger(axis.Size(i));
          w->WriteListEnd();
        },
        !axis.Uniform());
  };
  define("ColWidths", FCols, false);
  define("RowHeights", FRows, true);
}

// --- Keys ---
bool TCustomGrid::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_PRIOR || Key == VK_NEXT ||
      Key == VK_HOME || Key == VK_END)
    return true;
  // Without goTabs, Tab is not claimed here, so it can move the focus to another control.
  if (Key == VK_TAB && FOptions.Contains(goTabs)) return true;
  if (Key == VK_RETURN && FOptions.Contains(goEditing)) return true;
  return TCustomControl::WantsKey(Key, Shift);
}

// The base class comes first, and a handler there may use up the key or destroy the grid. The keys
// then only compute a target cell, which is clamped and given to MoveCurrent at the end. The key
// is used up even when the cell stays the same, so an arrow at the edge does not leave the grid.
void TCustomGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TWeakRef self(this);
  TCustomControl::KeyDown(Key, Shift);
  if (!self.Get() || Key == 0) return;
  int c = FCol, r = FRow;
  int page = std::max(VisibleRowCount(), 1);
  bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT: if (!FOptions.Contains(goRowSelect)) --c; break;
    case VK_RIGHT: if (!FOptions.Contains(goRowSelect)) ++c; break;
    case VK_PRIOR: {
      // The top row goes up a page and the current row with it.
      int top = FTopRow;
      SetTopRow(FTopRow - page);
      // The row moves as far as the view did: with the top going from 9 to 5 it goes up 4. If the
      // top could not move, the row goes a full page and the clamp below stops it at the first
      // row.
      r -= top - FTopRow == 0 ? page : top - FTopRow;
      break;
    }
    case VK_NEXT: {
      int top = FTopRow;
      SetTopRow(FTopRow + page);
      r += FTopRow - top == 0 ? page : FTopRow - top;
      break;
    }
    case VK_HOME: if (ctrl) r = FFixedRows; else c = FFixedCols; break;
    case VK_END: if (ctrl) r = RowCount() - 1; else c = ColCount() - 1; break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs)) return;
      if (Shift.Contains(ssShift)) {
        if (--c < FFixedCols) { c = ColCount() - 1; --r; }
      } else if (++c >= ColCount()) {
        c = FFixedCols;
        ++r;
      }
      // Past the first or last cell the key is left untouched, so Tab can go on to the next
      // control.
      if (r < FFixedRows || r >= RowCount()) return;
      break;
    case VK_F2:
      if (FOptions.Contains(goEditing)) ShowEditor();
      Key = 0;
      return;
    case VK_RETURN:
      // Enter opens the editor and, once open, closes it (the text is already written).
      if (!FOptions.Contains(goEditing)) return;
      if (FEditorMode && !FOptions.Contains(goAlwaysShowEditor)) HideEditor();
      else ShowEditor();
      Key = 0;
      return;
    default: return;
  }
  Key = 0;
  r = std::clamp(r, FFixedRows, RowCount() - 1);
  c = std::clamp(c, FFixedCols, ColCount() - 1);
  // Shift leaves the anchor behind and so extends the range, but not in an editing grid.
  bool extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goEditing);
  if (c != FCol || r != FRow) MoveCurrent(c, r, !extend, true);
}

void TCustomGrid::KeyPress(std::string& Key) {
  TWeakRef self(this);
  TCustomControl::KeyPress(Key);
  if (!self.Get() || Key.empty() || Key == "\0") return;
  // A character typed on the grid starts editing with it.
  if (FOptions.Contains(goEditing) && !FEditorMode && std::uint8_t(Key[0]) >= 32 && Key != "\x7f") {
    if (!CanEditAcceptKey(Key) || !CanEditModify()) {
      Key.clear();
      return;
    }
    ShowEditor();
    if (FEditorMode && FInplaceEdit) {
      // Everything is selected first, so the typed character replaces the cell's text. It passes
      // through the editor's own KeyPress, which can reject or change it, before it is inserted.
      // Key is then cleared so that it is not used twice.
      FInplaceEdit->SelectAll();
      std::string k = Key;
      FInplaceEdit->KeyPress(k);
      if (!k.empty()) FInplaceEdit->SetSelText(k);
    }
    Key.clear();
  }
}

void TCustomGrid::KeyUp(std::uint16_t& Key, TShiftState Shift) { TCustomControl::KeyUp(Key, Shift); }

// --- Mouse ---
int TCustomGrid::SizingLine(bool vertical, int pos) const {
  // Near the far edge (3 pixels either side) of a visible line.
  for (int d = -3; d <= 3; ++d) {
    int line = LineAtPixel(vertical, pos + d);
    if (line < 0) continue;
    std::int64_t end = LinePixel(vertical, line) + (vertical ? FRows : FCols).Size(line);
    // Probing from left to right lets the line that ends just before the pointer win. With a
    // column from 0 to 64, pixels 61 to 67 grab its edge. A probe to the right counts only while
    // the pointer is still before that edge.
    if (std::abs(pos - end) <= 3 && (d <= 0 || pos < end)) return line;
  }
  return -1;
}

// Decides from the place of the press what the mouse will do until release. Sizing is tested
// before moving because both start in the fixed band and the edge is the smaller target. Taking
// the focus and moving the cell can run handlers, so the grid's existence is checked after each.
void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWeakRef self(this);
  if (CanFocus() && !Focused() && !(FInplaceEdit && FInplaceEdit->Focused())) SetFocus();
  if (!self.Get()) return;
  FDownPos = Point(X, Y);
  FClickedCurrent = false;
  if (Button == mbLeft) {
    TGridCoord cell = MouseCoord(X, Y);
    bool inFixedRow = cell.Y >= 0 && cell.Y < FFixedRows;
    bool inFixedCol = cell.X >= 0 && cell.X < FFixedCols;
    int line;
    if (inFixedRow && FOptions.Contains(goColSizing) && (line = SizingLine(false, X)) >= 0) {
      FGridState = gsColSizing;
      FSizingIndex = line;
      FSizingPos = X;
      FSizingStart = FCols.Size(line);
    } else if (inFixedCol && FOptions.Contains(goRowSizing) && (line = SizingLine(true, Y)) >= 0) {
      FGridState = gsRowSizing;
      FSizingIndex = line;
      FSizingPos = Y;
      FSizingStart = FRows.Size(line);
    } else if (inFixedRow && !inFixedCol && cell.X >= FFixedCols && FOptions.Contains(goColMoving)) {
      FGridState = gsColMoving;
      FMoveFrom = FMoveTo = cell.X;
      FMoveStarted = false;
    } else if (inFixedCol && !inFixedRow && cell.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
      FGridState = gsRowMoving;
      FMoveFrom = FMoveTo = cell.Y;
      FMoveStarted = false;
    } else if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
      // Noted before MoveCurrent changes the current cell: only a click on the cell that was
      // already current opens the editor, the first click just selects it.
      FClickedCurrent = cell.X == FCol && cell.Y == FRow;
      bool extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
      FGridState = gsSelecting;
      MoveCurrent(cell.X, cell.Y, !extend, true);
      if (!self.Get()) return;
      if (FOptions.Contains(goEditing) && FClickedCurrent && !FEditorMode) {
        // Ends the selecting state, so that moving the mouse with the button down does not drag a
        // range while the editor opens.
        FGridState = gsNormal;
        ShowEditor();
      }
    }
  }
  if (self.Get()) TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  switch (FGridState) {
    case gsColSizing:
      // The size is always computed from the start of the drag: 64 pressed at 200 and now at 180
      // gives 44. The minimum of 1 keeps a line from vanishing under the mouse.
      FCols.SetSize(FSizingIndex, std::max(FSizingStart + X - FSizingPos, 1));
      UpdateEdit();
      Invalidate();
      break;
    case gsRowSizing:
      FRows.SetSize(FSizingIndex, std::max(FSizingStart + Y - FSizingPos, 1));
      UpdateEdit();
      Invalidate();
      break;
    case gsColMoving:
    case gsRowMoving: {
      bool col = FGridState == gsColMoving;
      int line = LineAtPixel(!col, col ? X : Y);
      int fixed = col ? FFixedCols : FFixedRows;
      // A press counts as a drag only after more than 3 pixels; up to that MouseUp treats it as a
      // header click. The target changes only over scrollable lines, so nothing can be dropped
      // into the fixed band or outside.
      if (!FMoveStarted && std::abs((col ? X - FDownPos.X : Y - FDownPos.Y)) > 3) FMoveStarted = true;
      if (FMoveStarted && line >= fixed) FMoveTo = line;
      break;
    }
    case gsSelecting: {
      TGridCoord cell = MouseCoord(X, Y);
      if (FOptions.Contains(goRangeSelect) && cell.X >= FFixedCols && cell.Y >= FFixedRows &&
          (cell.X != FCol || cell.Y != FRow))
        MoveCurrent(cell.X, cell.Y, false, true);
      break;
    }
    default: break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWeakRef self(this);
  TGridState st = FGridState;
  // The state is reset before anything else runs, so handlers called below find the grid idle.
  FGridState = gsNormal;
  switch (st) {
    case gsColSizing: ColWidthsChanged(); break;
    case gsRowSizing: RowHeightsChanged(); break;
    case gsColMoving:
    case gsRowMoving:
      // A drag that ends where it began does nothing, neither a move nor a click.
      if (FMoveStarted && FMoveFrom != FMoveTo) MoveColRow(st == gsColMoving, FMoveFrom, FMoveTo);
      else if (!FMoveStarted) HeaderClick(st == gsColMoving, FMoveFrom);
      break;
    case gsNormal:
      if (Button == mbLeft) {
        TGridCoord cell = MouseCoord(X, Y);
        // Reached for fixed cells when moving is off. Press and release must hit the same cell,
        // and the corner, fixed in both directions, gives no click.
        TGridCoord down = MouseCoord(FDownPos.X, FDownPos.Y);
        if (cell == down && cell.X >= 0 && cell.Y >= 0) {
          if (cell.Y < FFixedRows && cell.X >= FFixedCols) HeaderClick(true, cell.X);
          else if (cell.X < FFixedCols && cell.Y >= FFixedRows) HeaderClick(false, cell.Y);
        }
      }
      break;
    default: break;
  }
  if (self.Get()) TCustomControl::MouseUp(Button, Shift, X, Y);
}

// A sizing ends at the size it began with; a move or a selection ends where it is, moving nothing.
void TCustomGrid::CancelMode() {
  TCustomControl::CancelMode();
  if (FGridState == gsColSizing || FGridState == gsRowSizing) {
    (FGridState == gsColSizing ? FCols : FRows).SetSize(FSizingIndex, FSizingStart);
    UpdateEdit();
  }
  FGridState = gsNormal;
  Invalidate();
}

void TCustomGrid::DblClick() { TCustomControl::DblClick(); }

// The base class may handle the wheel first. Otherwise the wheel moves the current row and not
// just the view, and it counts as handled even at the first or last row.
bool TCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, TPoint) {
  if (FRow < RowCount() - 1) MoveCurrent(FCol, FRow + 1, true, true);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (FRow > FFixedRows) MoveCurrent(FCol, FRow - 1, true, true);
  return true;
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
}

// ---------------------------------------------------------------------------------------------
void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell.Assigned()) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid::SelectCell(int ACol, int ARow) {
  // Without a handler every cell may be selected. A handler that clears the flag makes MoveCurrent
  // leave everything as it was.
  bool ok = true;
  if (OnSelectCell.Assigned()) OnSelectCell(this, ACol, ARow, ok);
  return ok;
}

void TDrawGrid::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  if (OnTopLeftChanged.Assigned()) OnTopLeftChanged(this);
}

void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved.Assigned()) OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved.Assigned()) OnRowMoved(this, FromIndex, ToIndex);
}

std::string TDrawGrid::GetEditMask(int ACol, int ARow) {
  std::string v;
  if (OnGetEditMask.Assigned()) OnGetEditMask(this, ACol, ARow, v);
  return v;
}

std::string TDrawGrid::GetEditText(int ACol, int ARow) {
  std::string v;
  if (OnGetEditText.Assigned()) OnGetEditText(this, ACol, ARow, v);
  return v;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  // A draw grid stores no text itself; the handler has to keep what is typed.
  if (OnSetEditText.Assigned()) OnSetEditText(this, ACol, ARow, Value);
}

// ---------------------------------------------------------------------------------------------
int TStringGridStrings::GetCount() const { return FColumn ? FGrid->RowCount() : FGrid->ColCount(); }
std::string TStringGridStrings::Get(int i) const {
  // The list is a view of one column or row and holds no text. An index out of range raises in the
  // grid's own check.
  return FColumn ? FGrid->Cells(FIndex, i) : FGrid->Cells(i, FIndex);
}
void TStringGridStrings::Put(int i, const std::string& s) {
  if (FColumn) FGrid->SetCells(FIndex, i, s);
  else FGrid->SetCells(i, FIndex, s);
}
TObjectSlot TStringGridStrings::GetSlot(int i) const {
  const int col = FColumn ? FIndex : i, row = FColumn ? i : FIndex;
  return {FGrid->Objects(col, row), FGrid->ObjectTag(col, row)};
}
// The cell takes the object's tag itself: a slot handed over was taken now (TStrings::PutObject) or
// read through HeldObject (copies), so the tags agree.
void TStringGridStrings::PutSlot(int i, const TObjectSlot& slot) {
  auto* obj = static_cast<TObject*>(slot.Ptr);
  if (FColumn) FGrid->SetObjects(FIndex, i, obj);
  else FGrid->SetObjects(i, FIndex, obj);
}
// Fills the first cell with neither text nor object, starting at index 0 and thus in the fixed
// band. Adding an empty text leaves the cell free, so the next Add returns the same index. A full
// line raises, because a view cannot grow the grid.
int TStringGridStrings::Add(const std::string& s) {
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i).empty() && !GetObject(i)) {
      Put(i, s);
      return i;
    }
  throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}
void TStringGridStrings::Insert(int, const std::string&) {
  throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}
void TStringGridStrings::Delete(int) { throw EInvalidGridOperation("Cannot insert or delete rows from grid"); }
// Empties the cells but keeps their number. Once text and object are both gone, the grid drops the
// cell's entry.
void TStringGridStrings::Clear() {
  for (int i = 0; i < GetCount(); ++i) {
    Put(i, "");
    PutObject(i, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() {
  // The views made by Cols and Rows belong to the grid; callers must not free them or use them
  // after it.
  for (auto& [k, s] : FLines) s->Free();
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation("Grid index out of range");
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  auto it = FCells.find(Key(ACol, ARow));
  return it == FCells.end() ? std::string() : it->second.Text;
}

// Keeps the rule that an entry exists only for a cell with a text or an object, so a huge, mostly
// empty grid costs little. Clearing the text of a cell that still has an object keeps the entry.
void TStringGrid::SetCells(int ACol, int ARow, const std::string& v) {
  CheckCell(ACol, ARow);
  auto it = FCells.find(Key(ACol, ARow));
  if (it == FCells.end()) {
    if (v.empty()) return;
    FCells[Key(ACol, ARow)].Text = v;
  } else if (v.empty() && !it->second.Object) {
    FCells.erase(it);
  } else {
    it->second.Text = v;
  }
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  auto it = FCells.find(Key(ACol, ARow));
  return it == FCells.end() ? nullptr : it->second.Object;
}

TObjectTag TStringGrid::ObjectTag(int ACol, int ARow) const {
  CheckCell(ACol, ARow);
  auto it = FCells.find(Key(ACol, ARow));
  return it == FCells.end() ? 0 : it->second.Tag;
}

// Stores the pointer together with the tag taken from the object at this moment. The qor:: prefix
// is needed because the member ObjectTag hides the function of that name.
void TStringGrid::SetObjects(int ACol, int ARow, TObject* v) {
  CheckCell(ACol, ARow);
  auto it = FCells.find(Key(ACol, ARow));
  if (it == FCells.end()) {
    if (!v) return;
    TCell& cell = FCells[Key(ACol, ARow)];
    cell.Object = v;
    cell.Tag = qor::ObjectTag(v);
  } else if (!v && it->second.Text.empty()) {
    FCells.erase(it);
  } else {
    it->second.Object = v;
    it->second.Tag = qor::ObjectTag(v);
  }
}

// The view is made on first use and returned again later. It is bound to the index and not to the
// content: after a column move it shows whatever now stands there, and after the grid shrinks
// below it, access raises.
TStrings* TStringGrid::Cols(int Index) {
  if (Index < 0 || Index >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
  auto& s = FLines[{true, Index}];
  if (!s) s = New<TStringGridStrings>(this, true, Index);
  return s;
}

TStrings* TStringGrid::Rows(int Index) {
  if (Index < 0 || Index >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
  auto& s = FLines[{false, Index}];
  if (!s) s = New<TStringGridStrings>(this, false, Index);
  return s;
}

// Cells outside the new size are erased, so a grid that shrinks and grows again shows them empty.
// The key holds the column in its low 32 bits and the row in the high ones.
void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  if (ColCount() >= OldColCount && RowCount() >= OldRowCount) return;
  for (auto it = FCells.begin(); it != FCells.end();) {
    int c = int(std::uint32_t(it->first)), r = int(it->first >> 32);
    if (c >= ColCount() || r >= RowCount()) it = FCells.erase(it);
    else ++it;
  }
}

// Renumbers the cells exactly as TGridAxis::Move does the sizes; the two must agree, or contents
// and widths drift apart. A second map is filled because new keys written into the same map could
// hit cells that have not moved yet.
void TStringGrid::MoveLines(bool column, int from, int to) {
  std::unordered_map<std::int64_t, TCell> moved;
  moved.reserve(FCells.size());
  for (auto& [k, cell] : FCells) {
    int c = int(std::uint32_t(k)), r = int(k >> 32);
    int& i = column ? c : r;
    if (i == from) i = to;
    else if (from < to && i > from && i <= to) --i;
    else if (from > to && i >= to && i < from) ++i;
    moved.emplace(Key(c, r), std::move(cell));
  }
  FCells = std::move(moved);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // The contents move before the event fires, so a handler already reads the new order.
  MoveLines(true, FromIndex, ToIndex);
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  MoveLines(false, FromIndex, ToIndex);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    auto it = FCells.find(Key(ACol, ARow));
    if (it != FCells.end() && !it->second.Text.empty())
      Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, it->second.Text);
  }
  // The event comes after the text, so a handler draws on top of it.
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int ACol, int ARow) {
  // The stored text is the starting value and a handler may replace it. The TDrawGrid version is
  // not called because it would start from an empty text.
  std::string v = Cells(ACol, ARow);
  if (OnGetEditText.Assigned()) OnGetEditText(this, ACol, ARow, v);
  return v;
}

void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  // The text is stored before the event, so a handler reading the cell finds the new value.
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

// ---------------------------------------------------------------------------------------------
void InitGridsUnit() {
  // The registrations run once, however often this is called. Types come before the classes, whose
  // properties refer to them.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumType<TGridOption>(
      "TGridOption", {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                      "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing",
                      "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
  RegisterSetType<TGridOptions>("TGridOptions");
  RegisterEnumType<TGridDrawStateFlag>("TGridDrawStateFlag", {"gdSelected", "gdFocused", "gdFixed"});
  RegisterSetType<TGridDrawState>("TGridDrawState");
  RegisterEnumType<TGridState>("TGridState", {"gsNormal", "gsSelecting", "gsRowSizing", "gsColSizing",
                                              "gsRowMoving", "gsColMoving"});
  // Parameters marked V are passed by reference, which is how a handler refuses a cell through
  // CanSelect or returns a text through Value.
  const TParamFlags V = pfVar, C = pfConst;
  RegisterMethodType<TDrawCellEvent>("TDrawCellEvent", mkProcedure,
                                     {{0, "Sender", "TObject"}, {0, "ACol", "Integer"}, {0, "ARow", "Integer"},
                                      {0, "Rect", "TRect"}, {0, "State", "TGridDrawState"}});
  RegisterMethodType<TSelectCellEvent>("TSelectCellEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "ACol", "Integer"}, {0, "ARow", "Integer"},
                                        {V, "CanSelect", "Boolean"}});
  RegisterMethodType<TMovedEvent>("TMovedEvent", mkProcedure,
                                  {{0, "Sender", "TObject"}, {0, "FromIndex", "Integer"}, {0, "ToIndex", "Integer"}});
  RegisterMethodType<TGetEditEvent>("TGetEditEvent", mkProcedure,
                                    {{0, "Sender", "TObject"}, {0, "ACol", "Integer"}, {0, "ARow", "Integer"},
                                     {V, "Value", "string"}});
  RegisterMethodType<TSetEditEvent>("TSetEditEvent", mkProcedure,
                                    {{0, "Sender", "TObject"}, {0, "ACol", "Integer"}, {0, "ARow", "Integer"},
                                     {C, "Value", "string"}});
  DefineClass<TInplaceEdit>();
  // The position properties and EditorMode are marked as not stored: they describe the state at
  // run time and not the design of the form.
  DefineClass<TCustomGrid>()
      .Prop("Col", &TCustomGrid::Col, &TCustomGrid::SetCol).Stored(false)
      .Prop("Row", &TCustomGrid::Row, &TCustomGrid::SetRow).Stored(false)
      .Prop("TopRow", &TCustomGrid::TopRow, &TCustomGrid::SetTopRow).Stored(false)
      .Prop("LeftCol", &TCustomGrid::LeftCol, &TCustomGrid::SetLeftCol).Stored(false)
      .Prop("VisibleColCount", &TCustomGrid::VisibleColCount)
      .Prop("VisibleRowCount", &TCustomGrid::VisibleRowCount)
      .Prop("EditorMode", &TCustomGrid::EditorMode, &TCustomGrid::SetEditorMode).Stored(false)
      .Prop("InplaceEditor", &TCustomGrid::InplaceEditor)
      .Method("ColWidths", &TCustomGrid::ColWidths)
      .Method("SetColWidths", &TCustomGrid::SetColWidths)
      .Method("RowHeights", &TCustomGrid::RowHeights)
      .Method("SetRowHeights", &TCustomGrid::SetRowHeights)
      .Method("CellRect", &TCustomGrid::CellRect)
      .Method("MouseCoord", &TCustomGrid::MouseCoord)
      .Method("InvalidateCell", &TCustomGrid::InvalidateCell)
      .Method("InvalidateCol", &TCustomGrid::InvalidateCol)
      .Method("InvalidateRow", &TCustomGrid::InvalidateRow)
      .Method("MoveColRow", &TCustomGrid::MoveColRow)
      .Method("ShowEditor", &TCustomGrid::ShowEditor)
      .Method("HideEditor", &TCustomGrid::HideEditor);
  // The default 31 for Options is 1 + 2 + 4 + 8 + 16, the first five names of TGridOption: the
  // four line options and goRangeSelect.
  DefineClass<TDrawGrid>()
      .Prop("ColCount", &TDrawGrid::ColCount, &TDrawGrid::SetColCount).Default(5)
      .Prop("RowCount", &TDrawGrid::RowCount, &TDrawGrid::SetRowCount).Default(5)
      .Prop("FixedCols", &TDrawGrid::FixedCols, &TDrawGrid::SetFixedCols).Default(1)
      .Prop("FixedRows", &TDrawGrid::FixedRows, &TDrawGrid::SetFixedRows).Default(1)
      .Prop("DefaultColWidth", &TDrawGrid::DefaultColWidth, &TDrawGrid::SetDefaultColWidth).Default(64)
      .Prop("DefaultRowHeight", &TDrawGrid::DefaultRowHeight, &TDrawGrid::SetDefaultRowHeight).Default(24)
      .Prop("GridLineWidth", &TDrawGrid::GridLineWidth, &TDrawGrid::SetGridLineWidth).Default(1)
      .Prop("FixedColor", &TDrawGrid::FixedColor, &TDrawGrid::SetFixedColor).Type("TColor").Default(clBtnFace)
      .Prop("Options", &TDrawGrid::Options, &TDrawGrid::SetOptions).Default(31)
      .Prop("ScrollBars", &TDrawGrid::ScrollBars, &TDrawGrid::SetScrollBars).Default(ssBoth)
      .Prop("BorderStyle", &TDrawGrid::BorderStyle, &TDrawGrid::SetBorderStyle).Default(bsSingle)
      .Prop("DefaultDrawing", &TDrawGrid::DefaultDrawing, &TDrawGrid::SetDefaultDrawing).Default(1)
      .Prop("OnDrawCell", &TDrawGrid::OnDrawCell, &TDrawGrid::OnDrawCell)
      .Prop("OnSelectCell", &TDrawGrid::OnSelectCell, &TDrawGrid::OnSelectCell)
      .Prop("OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged, &TDrawGrid::OnTopLeftChanged)
      .Prop("OnColumnMoved", &TDrawGrid::OnColumnMoved, &TDrawGrid::OnColumnMoved)
      .Prop("OnRowMoved", &TDrawGrid::OnRowMoved, &TDrawGrid::OnRowMoved)
      .Prop("OnGetEditMask", &TDrawGrid::OnGetEditMask, &TDrawGrid::OnGetEditMask)
      .Prop("OnGetEditText", &TDrawGrid::OnGetEditText, &TDrawGrid::OnGetEditText)
      .Prop("OnSetEditText", &TDrawGrid::OnSetEditText, &TDrawGrid::OnSetEditText);
  DefineClass<TStringGridStrings>();
  DefineClass<TStringGrid>()
      .Method("Cells", &TStringGrid::Cells)
      .Method("SetCells", &TStringGrid::SetCells)
      .Method("Objects", &TStringGrid::HeldObject)
      .Method("SetObjects", &TStringGrid::SetObjects)
      .Method("Cols", &TStringGrid::Cols)
      .Method("Rows", &TStringGrid::Rows);
  TCustomGrid::RegisterHandlers();
  // Only these two classes are registered for creation by name, as the others serve as base or
  // helper classes.
  RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()});
}

}  // namespace qor
