#pragma once
// The simple grid: paints itself cell by cell through its vectors and cell formats, with title
// cells carrying sort glyphs, an indicator column showing each record's state, multi-level
// extended titles above the vector titles and an edit button in the current cell. The data itself
// (whether there is any, which record is current, what the editor writes) is left to subclasses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/qortextgrid.h"

namespace qor {

class TSimpleGrid;
class TGridVector;
class TGridVectors;

class TGridVector : public TTextVector {
  QOR_CLASS(TGridVector, TTextVector)
  explicit TGridVector(TCollection* ACollection) : TTextVector(ACollection) {}
  virtual bool CanEdit() { return !GetReadOnly(); }
  virtual int ReservedQuery() { return 0; }
  virtual void ReservedHook() {}
  // Flags for the cell editor: 64 while the vector is read-only.
  virtual int GetEditorStyle() { return GetReadOnly() ? 64 : 0; }
  virtual int GetMaxLength() { return 0; }
  virtual std::string GetEditMask() { return {}; }
  virtual std::string GetEditText() { return GetDisplayText(); }
  virtual std::string GetDisplayText() { return {}; }
  // One typed character as a code point.
  virtual bool IsValidChar(char32_t) { return true; }
  // 0: none.
  virtual char32_t GetPasswordChar() { return 0; }
  virtual void SetEditText(const std::string&) {}
};

class TExtendedTitles;

// One title of a level: spans SubCount units of the level below (vectors for level 0).
class TExtendedTitle : public TObject {
  QOR_CLASS(TExtendedTitle, TObject)
  TExtendedTitle(const std::string& ACaption, TAlignment AAlignment, int ASubCount)
      : Alignment(AAlignment), Caption(ACaption), SubCount(ASubCount) {}
  int FontSize() const noexcept { return FFontSize; }
  void SetFontSize(int v) { FFontSize = v < 0 ? 0 : v; }

  TAlignment Alignment;
  std::string Caption;
  int FieldCount = 0;
  int Offset = 0;
  int SubCount;
  TFontStyles FontStyle;

 private:
  int FFontSize = 0;
};

class TExtendedTitles : public TObject {
  QOR_CLASS(TExtendedTitles, TObject)
  explicit TExtendedTitles(TGridVectors* AVectors) : FVectors(AVectors) {}
  void BeforeDestruction() override { Clear(); }
  void Clear();

  int LevelCount() const { return int(FLevels.size()) - 1; }
  int TitleCount(int Level) const;
  TExtendedTitle* Title(int Level, int Index) const;
  // Takes the title over (it is freed when refused).
  void AddTitle(int Level, int Index, TExtendedTitle* ATitle);
  int FieldIndex(int Level, int TitleIndex) const;
  int TitleIndex(int Level, int VectorIndex) const;
  TExtendedTitle* TitleAt(int Level, int VectorIndex) const;
  void GetTitleInfo(int RecordIndex, int VectorIndex, std::string& Caption, TExtendedTitle*& ATitle) const;
  int EmptyLevelsAbove(int RecordIndex, int VectorIndex) const;
  int EmptyLevelsBelow(int Level, int VectorIndex) const;
  void MoveTitle(int Level, int From, int To);
  void SetLevelHeight(int Level, int Height);
  int GetLevelHeight(int Level) const;
  void ApplyLevelHeights();
  void AdjustLevelHeights();
  bool Changed() const noexcept { return FChanged; }
  TGridVectors* Vectors() const noexcept { return FVectors; }

 private:
  bool EmptyAt(int Level, int VectorIndex) const;
  int VectorTotal() const;
  std::vector<std::vector<TAutoFree<TExtendedTitle>>> FLevels;
  std::vector<int> FHeights;  // -1: none
  bool FChanged = false;
  TGridVectors* FVectors;
};

class TGridVectors : public TTextVectors {
  QOR_CLASS(TGridVectors, TTextVectors)
  TGridVectors(TClass ItemClass, TTextGrid* AGrid);
  void BeforeDestruction() override;
  TExtendedTitles* ExtendedTitles() const noexcept { return FExtendedTitles; }
  TGridVector* GetItem(int Index) const { return Cast<TGridVector>(TTextVectors::GetItem(Index)); }

 private:
  TExtendedTitles* FExtendedTitles = nullptr;
};

struct TQORGridClickEvent : TEvent<void(TGridVector*)> {
  using TEvent::TEvent;
};
struct TQORDrawColumnCellEvent : TEvent<void(TObject*, TRect, int, TGridVector*, TGridDrawState)> {
  using TEvent::TEvent;
};
struct TQORDrawTitleCellEvent : TEvent<void(TObject*, TRect, const std::string&, TGridVector*)> {
  using TEvent::TEvent;
};
struct TQORDrawIndicatorColumnEvent : TEvent<void(TObject*, TRect, bool, int)> {
  using TEvent::TEvent;
};
struct TFirstMovedEvent : TEvent<void(TObject*, int, int)> {
  using TEvent::TEvent;
};

class TSimpleGrid : public TTextGrid {
  QOR_CLASS(TSimpleGrid, TTextGrid)
  explicit TSimpleGrid(TComponent* AOwner);
  TTextVectors* CreateVectors() override;
  TGridVectors* Vectors() const { return static_cast<TGridVectors*>(TTextGrid::Vectors()); }
  TExtendedTitles* ExtendedTitles() const { return Vectors() ? Vectors()->ExtendedTitles() : nullptr; }
  bool HasExtendedTitles() const { return ExtendedTitles() && ExtendedTitles()->LevelCount() >= 0; }

  // The data contract, answered by subclasses.
  virtual bool IsValidChar(const std::string& Key);
  virtual bool CanEditCell();
  virtual bool CanShowEditor();
  virtual void DoCellClick(TGridVector* Vector);
  virtual void SetEditValue(const std::string& Text) { FEditText = Text; }
  virtual TColor GetCellFontColor(TGridVector*) { return TColor(-1); }
  void ColumnMoved(int FromIndex, int ToIndex) override;
  virtual void DrawIndicatorCell(int R, int V, TTextFormat* AFormat, TRect Rect);
  // The indicator glyph of record R (-1: none), asked with R made the active record.
  int IndicatorGlyph(int R);
  virtual void DrawVectorTitle(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect, TTextFormat* AFormat,
                               TGridDrawState State);
  virtual void DrawVectorCell(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect, TTextFormat* AFormat,
                              TGridDrawState State);
  virtual void DoDrawTitleCell(TRect Rect, const std::string& Caption, TGridVector* Vector);
  virtual void GetCellText(TGridVector* Vector, int Record, std::string& Text, int VectorIndex);
  virtual void DoDrawColumnCell(TRect Rect, int DataCol, TGridVector* Vector, TGridDrawState State);
  virtual bool HasPickList(int, int) { return false; }
  virtual void DoEditButtonClick();
  virtual void DoEllipsisClick();
  virtual int GetCurrentRecord() { return -1; }
  virtual int GetEditorMaxLength();
  virtual int GetIndicatorGlyph() { return -1; }
  virtual int GetCurrentVectorIndex() { return VectorIndex(); }
  virtual bool UseSumTitles() { return false; }
  virtual bool HasData() = 0;
  virtual bool IsNavigationKey(std::uint16_t Key);
  virtual bool IsSpecialCell(int) { return false; }
  virtual bool HasEditButton(int) { return false; }
  virtual bool IsRecordSelected() { return false; }
  void RowMoved(int FromIndex, int ToIndex) override;
  virtual void SetActiveRecord(int) {}
  virtual void SetVectorIndex(int Index) { GoToVector(Index); }
  virtual void DoTitleClick(TGridVector* Vector);
  virtual bool CanShowEditorHook() { return true; }
  virtual void VectorMoved(int FromIndex, int ToIndex);
  virtual bool IsEditingCell() { return false; }

  // Class-library steps.
  void Paint() override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool CanEditShow() override;
  bool CanEditAcceptKey(const std::string& Key) override;
  bool CanEditModify() override { return CanEditCell(); }
  std::string GetEditMask(int ACol, int ARow) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int, int, const std::string& Value) override { SetEditValue(Value); }
  int GetEditLimit() override { return GetEditorMaxLength(); }
  void HeaderClick(bool IsColumn, int Index) override;
  void KeyPress(std::string& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void TopLeftChanged() override;

  TGridVector* CurrentVector() { return Vectors() ? Vectors()->GetItem(GetCurrentVectorIndex()) : nullptr; }
  int SumRowHeights(int FromRow, int ToRow, int AddLines) const;
  void SyncWithData();
  void StoreEditText();
  bool EditTextChanged();
  void DrawEditButton(int ACol, int ARow, TGridDrawState State);
  bool EditorFocused() const;
  bool EditorVisible() const;
  bool PointInEditor(TPoint P) const;
  void InvalidateCurrentVector() { InvalidateVectorLine(VectorLine()); }
  // The grid line of extended-title level L in the normal layout.
  int LevelLine(int Level) const { return FixedRecordCount() - Level - 2; }
  // The edit button's rectangle in a cell rectangle.
  TRect EditButtonRect(const TRect& Cell) const;

  bool EditingAllowed = true;
  bool DefaultDrawingTitle = true;
  std::string EditText() const { return FEditText; }
  int ButtonWidth = 16;
  int IndicatorLine = -1;
  bool NullIsFalse = false;
  int PendingFixedDataVecs = 0;
  bool MouseDownOnCell = false;
  bool DefaultDrawingCells = true;

  TQORGridClickEvent OnCellClick;
  TQORDrawColumnCellEvent OnDrawColumnCell;
  TQORDrawTitleCellEvent OnDrawTitleCell;
  TQORDrawIndicatorColumnEvent OnDrawIndicatorColumn;
  TNotifyEvent OnEditButtonClick;
  TNotifyEvent OnEllipsisClick;
  TQORGridClickEvent OnTitleClick;
  TFirstMovedEvent OnVectorMoved;

 protected:
  std::string FEditText;
  int FPressedCol = -1, FPressedRow = -1;

 private:
  // A merged cell: drawn again over its whole rectangle once every cell is painted, so that no
  // grid line of the cells it covers crosses it.
  struct TMerged {
    TRect Rect;
    std::function<void()> Draw;
  };
  void Merge(const TRect& R, std::function<void()> Draw);
  // Draws an extended title row cell of the normal layout.
  void DrawExtendedTitle(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect, TGridDrawState State);
  std::vector<TMerged> FMerged;
  bool FRepainting = false;
};

void InitQorSimpleGridUnit();

}  // namespace qor
