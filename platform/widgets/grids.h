#pragma once
// The grid base (TCustomGrid) with its in-place editor, and the two plain grids on it: TDrawGrid
// (cells drawn by an event) and TStringGrid (sparse text cells). The model is toolkit-free; the
// grid paints itself through its canvas, visiting only the visible cells.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/widgets/mask.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TCustomGrid;

QOR_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

enum TGridOption : std::uint8_t {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
enum TGridDrawStateFlag : std::uint8_t { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;
enum TGridState : std::uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
  int X = 0, Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

struct TDrawCellEvent : TEvent<void(TObject*, int, int, TRect, TGridDrawState)> {
  using TEvent::TEvent;
};
struct TSelectCellEvent : TEvent<void(TObject*, int, int, bool&)> {
  using TEvent::TEvent;
};
struct TMovedEvent : TEvent<void(TObject*, int, int)> {
  using TEvent::TEvent;
};
struct TGetEditEvent : TEvent<void(TObject*, int, int, std::string&)> {
  using TEvent::TEvent;
};
struct TSetEditEvent : TEvent<void(TObject*, int, int, const std::string&)> {
  using TEvent::TEvent;
};

// The sizes of the lines along one axis: a default plus the exceptions, with prefix sums over the
// exceptions. Offsets cost O(1) while every line has the default size and O(log n) otherwise, so
// a million rows cost nothing per row. A size of -1 (or 0) hides the line.
class TGridAxis {
 public:
  int Count() const noexcept { return FCount; }
  void SetCount(int n);
  int DefaultSize() const noexcept { return FDefault; }
  // Drops every exception.
  void SetDefaultSize(int v);
  int LineWidth() const noexcept { return FLine; }
  void SetLineWidth(int v);
  int Size(int i) const;
  void SetSize(int i, int v);
  // Pixels a line takes with its grid line (0 for a hidden line).
  int Extent(int i) const;
  // Pixels of the lines before line i.
  std::int64_t Offset(int i) const;
  // The line that covers pixel off (from line 0); Count when past the end.
  int LineAt(std::int64_t off) const;
  // The exceptions follow a line moved from one place to another.
  void Move(int from, int to);
  bool Uniform() const noexcept { return FSizes.empty(); }

 private:
  std::int64_t Delta(std::size_t k) const { return std::int64_t(ExtentOf(FSizes[k].second)) - (FDefault + FLine); }
  int ExtentOf(int size) const { return size <= 0 ? 0 : size + FLine; }
  void Rebuild();
  int FCount = 0;
  int FDefault = 24;
  int FLine = 1;
  std::vector<std::pair<int, int>> FSizes;  // (line, size), sorted by line
  std::vector<std::int64_t> FPrefix;        // FPrefix[k]: sum of the deltas of FSizes[0..k)
};

// The editor over the current cell: a masked edit whose text, mask, limit and read-only state
// come from the grid's virtuals; typed keys pass CanEditAcceptKey and every change goes to
// SetEditText.
class TInplaceEdit : public TCustomMaskEdit {
  QOR_CLASS(TInplaceEdit, TCustomMaskEdit)
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const noexcept { return FGrid; }
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;
  // Reads text, mask and limit of the grid's current cell.
  void UpdateContents();

 protected:
  friend class TCustomGrid;
  void Change() override;
  void DoExit() override;
  TCustomGrid* FGrid = nullptr;
  bool FUpdating = false;
};

class TCustomGrid : public TCustomControl {
  QOR_CLASS(TCustomGrid, TCustomControl)
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;
  void AfterConstruction() override;

  int ColCount() const noexcept { return FCols.Count(); }
  void SetColCount(int v);
  int RowCount() const noexcept { return FRows.Count(); }
  void SetRowCount(int v);
  int FixedCols() const noexcept { return FFixedCols; }
  void SetFixedCols(int v);
  int FixedRows() const noexcept { return FFixedRows; }
  void SetFixedRows(int v);
  int Col() const noexcept { return FCol; }
  void SetCol(int v) { FocusCell(v, FRow, true); }
  int Row() const noexcept { return FRow; }
  void SetRow(int v) { FocusCell(FCol, v, true); }
  int TopRow() const noexcept { return FTopRow; }
  void SetTopRow(int v);
  int LeftCol() const noexcept { return FLeftCol; }
  void SetLeftCol(int v);
  // Whole scrolling lines that fit the client area after the fixed ones.
  int VisibleColCount() const;
  int VisibleRowCount() const;
  int DefaultColWidth() const noexcept { return FCols.DefaultSize(); }
  void SetDefaultColWidth(int v);
  int DefaultRowHeight() const noexcept { return FRows.DefaultSize(); }
  void SetDefaultRowHeight(int v);
  int ColWidths(int i) const;
  void SetColWidths(int i, int v);
  int RowHeights(int i) const;
  void SetRowHeights(int i, int v);
  int GridLineWidth() const noexcept { return FCols.LineWidth(); }
  void SetGridLineWidth(int v);
  TColor FixedColor() const noexcept { return FFixedColor; }
  void SetFixedColor(TColor v);
  virtual void SetColor(TColor v);
  TGridOptions Options() const noexcept { return FOptions; }
  void SetOptions(TGridOptions v);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
  void SetDefaultDrawing(bool v);
  bool EditorMode() const noexcept { return FEditorMode; }
  void SetEditorMode(bool v);
  TInplaceEdit* InplaceEditor() const noexcept { return FInplaceEdit; }
  TGridRect Selection() const;
  void SetSelection(const TGridRect& v);
  TGridState GridState() const noexcept { return FGridState; }

  // The cell's rectangle in client coordinates; empty when it is not visible.
  TRect CellRect(int ACol, int ARow) const;
  // The cell under a client point; -1 on an axis where there is none.
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  TGridCoord MouseCoord(int X, int Y) const;
  void InvalidateCell(int ACol, int ARow);
  void InvalidateCol(int ACol);
  void InvalidateRow(int ARow);
  void InvalidateGrid() { Invalidate(); }
  // Moves a column (or row) with its size and calls ColumnMoved (RowMoved).
  void MoveColRow(bool IsColumn, int FromIndex, int ToIndex);
  void ShowEditor();
  void HideEditor();

  // --- The virtuals subclasses override ---
  void Paint() override;
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual bool SelectCell(int ACol, int ARow);
  virtual bool CanEditShow();
  virtual bool CanEditAcceptKey(const std::string& Key);
  // A key the editor hands to the grid before the edit control sees it (a grid command that
  // means the same while a cell is edited); none by default.
  virtual bool EditorKeyToGrid(std::uint16_t Key, TShiftState Shift);
  virtual bool CanEditModify();
  virtual std::string GetEditMask(int ACol, int ARow);
  virtual std::string GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const std::string& Value);
  virtual int GetEditLimit();
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void TopLeftChanged();
  virtual void HeaderClick(bool IsColumn, int Index);
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CancelMode() override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  void DoExit() override;
  void Resize() override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;
  // Range and position of the native bars (a data grid sets them from its dataset).
  virtual void UpdateScrollBar();
  // The hint of one cell: true with HintStr set to show it instead of the control's Hint. The
  // hint is asked again when the pointer moves to another cell.
  virtual bool CellHint(int ACol, int ARow, std::string& HintStr);

 protected:
  void CreateWnd() override;
  void Loaded() override;
  // ColWidths and RowHeights in form texts: a list of every line's size, stored when one differs.
  void DefineProperties(TFiler* Filer) override;
  // The column-collection creation step: run from AfterConstruction, so an override is reached.
  virtual void CreateColumns() {}
  virtual TInplaceEdit* CreateEditor();
  void AdjustClientRect(TRect& Rect) override;
  void BoundsChanged() override;
  void ColorChanged() override;
  // The thumb of a scroll bar: rows map onto 0..32767 when there are more (the message carries
  // 16 bits).
  int ScrollRange(bool vertical) const;
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  void CMHintShow(TMessage& m);
  // Moves the current cell (after SelectCell agrees); MoveAnchor collapses the selection.
  void FocusCell(int ACol, int ARow, bool MoveAnchor);
  void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
  // Scrolls so the cell is visible.
  void ClampInView(int ACol, int ARow);
  int MaxTopRow() const;
  int MaxLeftCol() const;
  // The part of the client area inside the border.
  TRect Inner() const;
  // The line at a pixel inside Inner along one axis; -1 when none.
  int LineAtPixel(bool vertical, int pos) const;
  std::int64_t LinePixel(bool vertical, int line) const;
  // Where a press at (X, Y) could size a line: the line whose far edge is near; -1 when none.
  int SizingLine(bool vertical, int pos) const;
  void UpdateEdit();
  // After ColCount or RowCount changed (a string grid drops the cells outside).
  virtual void SizeChanged(int OldColCount, int OldRowCount);

 public:
  static void RegisterHandlers();

 protected:
  TGridAxis FCols, FRows;
  int FFixedCols = 1, FFixedRows = 1;
  int FCol = 1, FRow = 1;
  int FAnchorCol = 1, FAnchorRow = 1;
  int FTopRow = 1, FLeftCol = 1;
  TColor FFixedColor = clBtnFace;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  bool FDefaultDrawing = true;
  bool FEditorMode = false;
  bool FHidingEditor = false;
  TInplaceEdit* FInplaceEdit = nullptr;
  TGridState FGridState = gsNormal;
  // Sizing: the line, the pointer where it started and the size then. Moving: from and to.
  int FSizingIndex = -1, FSizingPos = 0, FSizingStart = 0;
  int FMoveFrom = -1, FMoveTo = -1;
  bool FMoveStarted = false;
  TPoint FDownPos;
  bool FClickedCurrent = false;
  TGridCoord FHintCell{-1, -1};
};

class TDrawGrid : public TCustomGrid {
  QOR_CLASS(TDrawGrid, TCustomGrid)
  using TCustomGrid::TCustomGrid;
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved, OnRowMoved;
  TGetEditEvent OnGetEditMask, OnGetEditText;
  TSetEditEvent OnSetEditText;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  void TopLeftChanged() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  std::string GetEditMask(int ACol, int ARow) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
};

class TStringGrid;

// A column or a row of a string grid seen as a list of strings.
class TStringGridStrings : public TStrings {
  QOR_CLASS(TStringGridStrings, TStrings)
  TStringGridStrings(TStringGrid* grid, bool column, int index) : FGrid(grid), FColumn(column), FIndex(index) {}
  int GetCount() const override;
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  TObjectSlot GetSlot(int index) const override;
  void PutSlot(int index, const TObjectSlot& slot) override;
  // Fills the first empty cell; a full line raises.
  int Add(const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  TStringGrid* FGrid;
  bool FColumn;
  int FIndex;
};

class TStringGrid : public TDrawGrid {
  QOR_CLASS(TStringGrid, TDrawGrid)
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  // A cell outside the grid raises EInvalidGridOperation "Grid index out of range".
  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& v);
  TObject* Objects(int ACol, int ARow) const;
  // The tag of the object the cell stored (object.h); a script reads the cell's object through it.
  TObjectTag ObjectTag(int ACol, int ARow) const;
  // The cell's object while it is the one stored (nil once freed, whatever took its address):
  // what a script reads as Objects.
  TObject* HeldObject(int ACol, int ARow) const { return TaggedObject(Objects(ACol, ARow), ObjectTag(ACol, ARow)); }
  void SetObjects(int ACol, int ARow, TObject* v);
  TStrings* Cols(int Index);
  void SetCols(int Index, TStrings* v) { Cols(Index)->Assign(v); }
  TStrings* Rows(int Index);
  void SetRows(int Index, TStrings* v) { Rows(Index)->Assign(v); }
  // Cells that hold text or an object (the rest cost nothing).
  std::size_t StoredCellCount() const noexcept { return FCells.size(); }

  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;

 protected:
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  struct TCell {
    std::string Text;
    TObject* Object = nullptr;
    TObjectTag Tag = 0;  // Object's tag when it was stored
  };
  static std::int64_t Key(int c, int r) { return (std::int64_t(r) << 32) | std::uint32_t(c); }
  void CheckCell(int ACol, int ARow) const;
  void MoveLines(bool column, int from, int to);
  std::unordered_map<std::int64_t, TCell> FCells;
  std::map<std::pair<bool, int>, TStringGridStrings*> FLines;
};

void InitGridsUnit();

}  // namespace qor
