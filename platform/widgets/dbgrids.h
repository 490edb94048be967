#pragma once
// The plain data grid of the class library: columns over a dataset's fields on the grid base.
// Its rows are the data link's record window, so only the visible records are read; the grid's
// current row is the dataset's current record.

#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/db/db.h"
#include "platform/widgets/dbgridoptions.h"
#include "platform/widgets/grids.h"

namespace qor {

class TCustomDBGrid;
class TDBGridColumns;

class TColumnTitle : public TPersistent {
  QOR_CLASS(TColumnTitle, TPersistent)
  explicit TColumnTitle(class TColumn* Column) : FColumn(Column) {}
  // The field's display label until a caption is given.
  std::string Caption() const;
  void SetCaption(const std::string& v);
  bool IsCaptionStored() const noexcept { return !FCaption.empty(); }
  void Assign(TPersistent* Source) override;

 private:
  TColumn* FColumn;
  std::string FCaption;
};

class TColumn : public TCollectionItem {
  QOR_CLASS(TColumn, TCollectionItem)
  explicit TColumn(TCollection* Collection);
  ~TColumn() override;
  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& v);
  // The grid's dataset's field of that name (nil when there is none).
  TField* Field() const;
  TColumnTitle* Title() const noexcept { return FTitle; }
  void SetTitle(TColumnTitle* v) { FTitle->Assign(v); }
  int Width() const;
  void SetWidth(int v);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment v);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor v);
  TFont* Font() const noexcept { return FFont; }
  void SetFont(TFont* v);
  TCustomDBGrid* Grid() const;
  std::string GetDisplayName() const override { return FFieldName.empty() ? ClassName() : FFieldName; }
  void Assign(TPersistent* Source) override;
  void TitleChanged() { Changed(false); }

 private:
  std::string FFieldName;
  TColumnTitle* FTitle;
  int FWidth = -1;  // -1: the field's display width
  bool FVisible = true;
  bool FReadOnly = false;
  bool FAlignmentSet = false;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clWindow;
  TFont* FFont;
  friend class TCustomDBGrid;
};

class TDBGridColumns : public TCollection {
  QOR_CLASS(TDBGridColumns, TCollection)
  explicit TDBGridColumns(TCustomDBGrid* Grid);
  TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
  // The first column added by code replaces the columns made from the fields.
  TColumn* Add();
  TCustomDBGrid* Grid() const noexcept { return FGrid; }
  TPersistent* GetOwner() const override;
  // Columns made from the fields (not stored with the form).
  bool DefaultColumns() const noexcept { return FDefault; }

 protected:
  friend class TCustomDBGrid;
  void Update(TCollectionItem* Item) override;

 private:
  TCustomDBGrid* FGrid;
  bool FDefault = false;
};

struct TDrawColumnCellEvent : TEvent<void(TObject*, TRect, int, TColumn*, TGridDrawState)> {
  using TEvent::TEvent;
};
struct TDBGridClickEvent : TEvent<void(TColumn*)> {
  using TEvent::TEvent;
};

class TGridDataLink : public TDataLink {
  QOR_CLASS(TGridDataLink, TDataLink)
  explicit TGridDataLink(TCustomDBGrid* Grid) : FGrid(Grid) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void LayoutChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;
  void FocusControl(TField* Field) override;

 private:
  TCustomDBGrid* FGrid;
};

class TCustomDBGrid : public TCustomGrid {
  QOR_CLASS(TCustomDBGrid, TCustomGrid)
  explicit TCustomDBGrid(TComponent* AOwner);
  ~TCustomDBGrid() override;

  TDataSource* DataSource() const noexcept { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* v);
  TDataLink* DataLink() const noexcept { return FDataLink; }
  TDBGridColumns* Columns() const noexcept { return FColumns; }
  void SetColumns(TDBGridColumns* v);
  TDBGridOptions DBOptions() const noexcept { return FDBOptions; }
  void SetDBOptions(TDBGridOptions v);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  // The visible columns, left to right.
  int FieldCount() const { return int(FVisible.size()); }
  TField* Fields(int i) const;
  TField* SelectedField() const;
  void SetSelectedField(TField* v);
  // The visible column of the current cell.
  int SelectedIndex() const;
  void SetSelectedIndex(int v);
  // Bookmarks of the rows chosen with dgMultiSelect (Ctrl+click, Shift+arrows).
  const std::vector<TBookmark>& SelectedRows() const noexcept { return FSelectedRows; }
  bool RowSelected() const;
  bool IsColumnsStored() const { return !FColumns->DefaultColumns(); }

  void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State);
  TDrawColumnCellEvent OnDrawColumnCell;
  TNotifyEvent OnColEnter, OnColExit, OnEditButtonClick;
  TDBGridClickEvent OnCellClick, OnTitleClick;

  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  std::string GetEditMask(int ACol, int ARow) override;
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  int GetEditLimit() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  void Resize() override;
  void HeaderClick(bool IsColumn, int Index) override;
  void ColWidthsChanged() override;
  // The vertical bar shows the dataset's position, not the grid's rows.
  void UpdateScrollBar() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  static void RegisterHandlers();

 protected:
  friend class TGridDataLink;
  friend class TDBGridColumns;
  friend class TColumn;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // The data link's notices.
  void LinkActive(bool Active);
  void DataChanged();
  void LayoutChanged();
  void EditingChanged();
  void RecordChanged(TField* Field);
  void UpdateData();
  void FocusField(TField* Field);
  // Rebuilds the visible columns, the grid's size and the link's window.
  void UpdateLayout();
  void SyncRow();
  int Offset() const { return FDBOptions.Contains(dgIndicator) ? 1 : 0; }
  int TitleRows() const { return FDBOptions.Contains(dgTitles) ? 1 : 0; }
  TColumn* ColumnAt(int ACol) const;
  void MoveRecord(int Distance, TShiftState Shift);
  void ToggleSelected();
  void WMVScroll(TMessage& m);

 private:
  TGridDataLink* FDataLink;
  TDBGridColumns* FColumns;
  std::vector<TColumn*> FVisible;
  TDBGridOptions FDBOptions;
  bool FReadOnly = false;
  bool FLayoutLock = false;
  bool FSettingText = false;
  bool FEditModified = false;
  std::string FEditText;
  int FLastCol = -1;
  int FIndicatorWidth = 12;
  std::vector<TBookmark> FSelectedRows;
};

class TDBGrid : public TCustomDBGrid {
  QOR_CLASS(TDBGrid, TCustomDBGrid)
  using TCustomDBGrid::TCustomDBGrid;
};

void InitDBGridsUnit();

// The data source of a data grid that is not read-only and allows editing; nil for anything else.
TDataSource* EditableDBGridSource(TControl* Control);

}  // namespace qor
