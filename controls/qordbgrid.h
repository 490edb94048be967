#pragma once
// The data-aware grid and its columns. The grid holds no record data: its data rows are the data
// link's record window (as many records as rows fit), and drawing a cell points the link's active
// record at the drawn row and back. Columns answer from their field and the field's descriptors
// in the data dictionary; which fields are shown, hidden, read-only or drawn as images comes from
// the column collection's field-name lists.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/qorgrid.h"
#include "core/qorcls.h"
#include "data/qorappintf.h"
#include "data/qordbintf.h"
#include "platform/db/db.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/controls.h"

namespace qor {

class TQORCustomDBGrid;
class TQORDBGridVectors;
class TListDesc;
class TGridSetup;

QOR_DECLARE_EXCEPTION(EQORDBGridError, Exception);

// ---------------------------------------------------------------------------------------------
// Columns.

class TQORDBVector : public TQORVector {
  QOR_CLASS(TQORDBVector, TQORVector)
  explicit TQORDBVector(TCollection* ACollection) : TQORVector(ACollection) {}
  void BeforeDestruction() override;

  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& Value) { SetName(Value); }
  TDataSet* DataSet() const;
  TQORCustomDBGrid* DBGrid() const;
  TQORDBGridVectors* DBVectors() const;
  TField* Field() { return GetField(); }
  TField* BoundField() const noexcept { return FField; }
  TField* DisplayField() const noexcept { return FDisplayField; }

  std::string GetDisplayName() const override;
  TTextFormat* GetCellFormat(int Kind) override;
  TAlignment GetDefaultAlignment() const override;
  std::string GetDefaultCaption() const override;
  bool GetDefaultImageDisplay() const override;
  bool GetReadOnly() const override;
  void AssignVector(TTextVector* Source) override;
  bool GetDefaultReadOnly() const override;
  int GetDefaultWidth() const override;
  bool CanEdit() override;
  int GetEditorStyle() override;
  int GetMaxLength() override;
  std::string GetEditMask() override;
  std::string GetEditText() override;
  std::string GetDisplayText() override;
  bool IsValidChar(char32_t Ch) override;
  char32_t GetPasswordChar() override;
  void SetEditText(const std::string& Text) override;
  int GetDataType() override;
  bool IsNull() override;
  Variant GetValue() override;

  virtual TField* GetField();
  virtual void SetField(TField* Value);
  virtual void SetDisplayField(TField* Value);
  // The field freed: the binding that pointed at it is dropped.
  void FieldFreed(TComponent* AComponent);
  // The column is read-only because of its field (the field, the collection's list, the lookup key).
  bool ReadOnlyByField() const;

 protected:
  virtual void SetName(const std::string& Value);

 private:
  TField* FieldForRead() const { return const_cast<TQORDBVector*>(this)->GetField(); }
  std::string FFieldName;
  TField* FField = nullptr;
  TField* FDisplayField = nullptr;
  TTextFormat* FCellFormats[8] = {};
  bool FCellFormatsMade[8] = {};
};

class TQORDBPassthroughColumnTitle : public TPassthroughVectorTitle {
  QOR_CLASS(TQORDBPassthroughColumnTitle, TPassthroughVectorTitle)
  using TPassthroughVectorTitle::TPassthroughVectorTitle;
  void SetCaption(const std::string& Value) override;
};

// The column the grid makes by itself for a dataset without stored columns: alignment, read-only
// flag and caption pass through to the field.
class TQORDBPassthroughVector : public TQORDBVector {
  QOR_CLASS(TQORDBPassthroughVector, TQORDBVector)
  explicit TQORDBPassthroughVector(TCollection* ACollection) : TQORDBVector(ACollection) {}
  TTextTitle* CreateTitle(TCollection* ACollection) override;
  void SetAlignment(TAlignment Value) override;
  void SetReadOnly(bool Value) override;
  void SetWidth(int Value) override;
  void SetField(TField* Value) override;
  // True while the column's settings go to its field.
  bool PassesThrough();
  // A column the user moved: with grid setups in use its field's place in the dataset and in
  // the setup in force follow the column order (a layout's own moves leave them alone).
  void SetIndex(int Value) override;

 private:
  void FollowColumnOrder();
};

class TQORDBGridVectors : public TQORGridVectors {
  QOR_CLASS(TQORDBGridVectors, TQORGridVectors)
  TQORDBGridVectors(TClass ItemClass, TTextGrid* AGrid) : TQORGridVectors(ItemClass, AGrid) {}
  TQORCustomDBGrid* DBGrid() const;
  TQORDBVector* Items(int I) const { return Cast<TQORDBVector>(TTextVectors::GetItem(I)); }
  TField* FieldOf(int I) const;
  void SetItem(int I, TQORDBVector* Source);

  const std::string& Hidden() const noexcept { return FHidden; }
  void SetHidden(const std::string& Value);
  const std::string& ImageListFields() const noexcept { return FImageListFields; }
  void SetImageListFields(const std::string& Value);
  const std::string& ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(const std::string& Value);
  const std::string& Visible() const noexcept { return FVisible; }
  void SetVisible(const std::string& Value);

  bool ShowsField(TField* Field) const;
  bool IsImageField(TField* Field) const;
  // True when the collection's read-only list makes the field read-only.
  bool ReadOnlyListed(TField* Field) const;
  // Clears the columns and lays the grid out again.
  void Reset();
  // One column per field of the grid setup in force, in its order; without a setup one per
  // dataset field.
  virtual void RebuildColumns();

 private:
  std::string FHidden, FImageListFields, FReadOnly, FVisible;
};

// ";"-separated names (or "*" for all), letter case ignored.
bool NameListed(const std::string& List, const std::string& Name);

// What the status line says when the user's rights refuse him an operation on a list.
inline constexpr const char* RefusedInsertText = "Создание записей в этом списке вам запрещено";
inline constexpr const char* RefusedEditText = "Изменение записей в этом списке вам запрещено";
inline constexpr const char* RefusedDeleteText = "Удаление записей из этого списка вам запрещено";

// The lines of a title's caption: CR, LF and CR LF each break a line.
int CaptionLineCount(const std::string& Caption);

// The rows of pasted text, each a list of its cells: lines ended by CR LF (as Windows programs
// copy them), LF alone (as Linux programs do) or CR alone, a last line end or blank lines at the
// end making no row; cells parted by tabs; a quote is text. A text that reads as a spreadsheet's
// quoting (a cell that holds a line break, a tab or a quote written in quotes, "" for a quote;
// every cell that holds a quote quoted; every row as wide) reads so, whatever the widths of its
// plain lines, as the grid's own copy does. A quoted cell whose bytes could be ditto marks' (a
// line break in it, a tab or a line break at its start or a tab at its end) reads so only in the
// grid's own copy, which then quotes every cell and closes every row with an empty quoted cell.
// One row of one cell is a value.
std::vector<std::vector<std::string>> PastedRows(const std::string& Text);
// The words of a paste stopped by a refused row: Done rows of Total went in before it.
std::string PasteStoppedText(std::size_t Done, std::size_t Total);

// A string column named FILEPATH... that may be edited: it offers the ellipsis button.
bool IsFilePathVector(TQORCustomDBGrid* Grid, TQORDBVector* Vector);

// The list behind a dataset (nil without one) and whether its dictionary keeps per-user grid
// setups.
TListDesc* DataSetListDesc(TDataSet* DataSet);
bool GridSetupsEnabled(TDataSet* DataSet);
// The field names of a view of the list in the view's order (a view's records are made on first
// asking); nil View: the list's first view.
std::vector<std::string> ViewFieldNames(TListDesc* List, TGridSetup* View);

// ---------------------------------------------------------------------------------------------
// The data link.

class TQORGridDataLink : public TDataLink {
  QOR_CLASS(TQORGridDataLink, TDataLink)
  explicit TQORGridDataLink(TQORCustomDBGrid* AGrid) : Grid(AGrid) {}

  int AddMapping(TField* Field);
  // With SparseMap a missing field maps to -1; without it the name must name a field.
  int AddMapping(const std::string& FieldName);
  void ClearMapping();
  TField* Fields(int I) const;
  int MappedIndex(int I) const { return I >= 0 && I < FieldCount ? FieldMap[std::size_t(I)] : -1; }
  bool DefaultFields() const;
  void SetModified() { Modified = true; }
  void Reset();
  bool HasData() const { return Active() && DataSet(); }
  // The explicit data-set-changed event of a move made while the dataset's controls are off.
  void ForceDataSetChanged() { DataEvent(deDataSetChange, 0); }

  int FieldCount = 0;
  std::vector<int> FieldMap;
  TQORCustomDBGrid* Grid;
  bool InUpdateData = false;
  bool Modified = false;
  bool SparseMap = false;
  TField* TextColorField = nullptr;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void FocusControl(TField* Field) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;
};

// The grid's selected records, as the dataset's bookmarks in the dataset's order.
class TQORDBBookmarkList : public TQORBookmarkList {
  QOR_CLASS(TQORDBBookmarkList, TQORBookmarkList)
  explicit TQORDBBookmarkList(TQORCustomDBGrid* AGrid);
  bool IsValidBookmark(const std::string& Bookmark) override;
  void EndBatch() override;
  void BeginBatch() override;
  void CheckBrowseMode() override;
  void DeleteAt(const std::string& Bookmark) override;
  int Compare(const std::string& A, const std::string& B) override;
  std::string CurrentRow() override;
  void UpdateCursor() override;

  // Every record of the dataset walked once (controls off, back on the first record): selected,
  // toggled or deselected. The list is rebuilt in one piece rather than record by record.
  enum class TWalk : std::uint8_t { SelectAll, Invert, DeselectAll };
  void Walk(TWalk How);

 private:
  TDataSet* DataSet() const;
};

class TQORCustomDBGrid;

// The grid's multi-select contract. A companion answers it, because its ClearSelection leaves the
// grid's selection alone while the grid's own ClearSelection empties it.
class TDBGridMultiSelect final : public IrMultiSelect {
 public:
  explicit TDBGridMultiSelect(TQORCustomDBGrid* AGrid) : FGrid(AGrid) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  void GetSelectedText(std::string& Text) override { Text.clear(); }
  void ClearSelection() override {}

 private:
  TQORCustomDBGrid* FGrid;
};

// ---------------------------------------------------------------------------------------------
// The grid.

struct THintRequestEvent : TEvent<void(TObject*, int, int, std::string&)> {
  using TEvent::TEvent;
};

// What a key does, before the dataset's state and the options decide whether it may.
enum class TGridKeyAction : std::uint8_t {
  None, Paste, WindowFirst, WindowLast, LastRecord, FirstRecord, FirstVector, LastVector, CopyCell, Delete,
  SelectAll, InvertSelection, DeselectAll, PasteAllRows, Post, NextVector, PriorVector, Cancel, PageUp, PageDown,
  End, Home, Left, Right, Prior, Next, OpenEditor, Insert
};
// The key table: one row per (key, Ctrl, Shift, Alt) that does something.
TGridKeyAction GridKeyAction(std::uint16_t Key, TShiftState Shift, bool TabOnReturn);

// Sets the shown-field list of every data-aware grid among Owner's components.
void SetGridsVisibleFields(TComponent* Owner, const std::string& List);

// The text colour of a record's colour value V (16 entries, then colour values as they are).
TColor RecordTextColor(std::int32_t V);
// A typed date (and time) made whole: missing parts from today, a two-digit year in the current
// century; false for a date or time that does not exist.
bool NormaliseDateText(const std::string& Text, std::string& Result);

// Operation codes of the access entries the grid reads.
constexpr std::int32_t aoGridVisible = -9997521;
constexpr std::int32_t aoGridEditable = -9997526;
constexpr std::int32_t aoGridDelete = -9997527;

class TQORCustomDBGrid : public TQORCustomGrid, public IDataActions, public IAccessControl {
  QOR_CLASS(TQORCustomDBGrid, TQORCustomGrid)
  explicit TQORCustomDBGrid(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TQORDBGridVectors* Columns() const { return Cast<TQORDBGridVectors>(TTextGrid::Vectors()); }
  void SetColumns(TQORDBGridVectors*) {}
  TQORGridDataLink* DataLink() const noexcept { return FDataLink; }
  TDataSource* DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }
  void SetDataSource(TDataSource* Value);
  TField* SelectedField();
  TQORDBBookmarkList* Bookmarks() const noexcept { return FBookmarks; }

  std::string HiddenFields() const;
  void SetHiddenFields(const std::string& v);
  std::string ImageListFields() const;
  void SetImageListFields(const std::string& v);
  std::string ReadOnlyFields() const;
  void SetReadOnlyFields(const std::string& v);
  std::string VisibleFields() const;
  void SetVisibleFields(const std::string& v);
  int ScrollDisableInterval() const noexcept { return FScrollDisableInterval; }
  void SetScrollDisableInterval(int Value);
  // A view of the list (a TGridSetup, kept weakly: views are collection items) or any object a
  // caller sets; nil when it is freed.
  TObject* GridSetup() const noexcept { return static_cast<TObject*>(FGridSetup.Get()); }
  // The view in force: the grid setup when it is a view of the list, else nil (the first view).
  TGridSetup* GridSetupView() const;
  // Lays the grid out again when the setup changes.
  void SetGridSetup(TObject* Value);
  // With grid setups in use: the stored setup for this grid, its owner, the window and
  // GridSetupNumber becomes the grid setup (nil when none matches).
  void SelectGridSetup();
  // The list's view Number (made, empty, when the list has fewer) becomes the grid setup.
  void SelectGridSetupView(int Number);
  // Whether column captions come from companion fields ("NAME_" for NAME): off here, the flat
  // grid asks the list.
  virtual bool TitlesFromData() { return FTitlesFromData; }
  void SetTitlesFromData(bool Value);
  // The first non-empty value is kept and the rights are applied at once; later ones are ignored.
  const std::string& AccessIdent() const noexcept { return FAccessIdent; }
  void SetAccessIdent(const std::string& Value);
  IrMultiSelect* MultiSelect() noexcept { return &FMultiSelect; }

  // IDataActions
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;
  // IAccessControl: hides the grid, hides columns' fields and makes columns read-only by the
  // application's access entries (a column's key: its default caption, "@", its field name).
  void ApplyAccessRights() override;
  std::int32_t GetAccessTypeID() override { return atDBGrid; }
  // The field's column is hidden by an access entry (a list's view cannot show it again).
  bool AccessHidden(TField* Field) const;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return TQORCustomGrid::_AddRef(); }
  std::int32_t _Release() override { return TQORCustomGrid::_Release(); }

  // The selection walks of Ctrl+A, Ctrl+I and Ctrl+O (only with dgMultiSelect).
  void SelectAll();
  void InvertSelection();
  void DeselectAll();
  // Ctrl+Delete: the selected records, or the current one, after the confirmation.
  void DeleteRecords();
  // True while a Shift-selection has an anchor.
  bool Selecting() const noexcept { return FSelecting; }
  const std::string& SelectionAnchor() const noexcept { return FSelectionAnchor; }

  std::string HintFieldName;
  bool SummaRedColor = true;
  bool NotKeyLocate = false;
  THintRequestEvent HintRequest;
  TNotifyEvent OnRowEnter, OnRowExit;
  // The current column changed through SelectVector (exit from the old one, entry into the new).
  TNotifyEvent OnColEnter, OnColExit;
  std::string TextColorFieldName;
  std::string IncrementalSearchText;
  int EditRow = 0;
  bool FocusOnMouseDown = true;
  bool MeasureWithColumnFont = true;
  int GridSetupNumber = 0;
  int LastHintCol = -1, LastHintRow = -1;

  virtual void DoRowEnter();
  virtual void DoRowExit();
  virtual void DataChanged();
  virtual void EditingChanged();
  virtual std::string GetFieldCaption(TField* Field);
  virtual bool IsFieldVisible(TField* Field);
  virtual int DataVectorWidth() { return 1; }
  virtual void LinkActive(bool Value);
  virtual void RecordChanged(TField* Field);
  virtual void Scroll(int Distance);
  virtual void UpdateVectorWidths();
  virtual void UpdateRowCount();
  virtual std::string GetCellHint(int ACol, int ARow);

  bool FieldVisible(TField* Field) { return IsFieldVisible(Field); }
  void SelectVector(int Index);
  void CopyToClipboard(bool AllRows, bool Titles, bool SelectedOnly, char DecimalChar);
  // F9: the list read again, back on the same record by its key; ClearCache (Ctrl+F9) drops the
  // cached state first; a closed list (its reading failed) is opened. False when the dataset is
  // neither browsing nor closed, or keeps no key.
  bool Reread(bool ClearCache);
  // Mode: the keys' shift state (Alt+Ctrl all rows; Shift+Ctrl nothing).
  void PasteFromClipboard(TShiftState Mode);
  void PressKey(std::uint16_t Key, TShiftState Shift);
  void DrawFieldText(TRect Rect, TField* Field);
  // Moves the dataset by Distance through the fast-scroll mode when it is on.
  void MoveBy(int Distance);
  // The fast-scroll timer is running (the dataset's controls stay disabled until it fires).
  bool FastScrollPending() const { return FFastScrollDisabled; }
  // The grid's title line as copied: titles each followed by a tab.
  std::string TitleLine();
  // One column's title as the title line holds it.
  static std::string ColumnTitle(TQORDBVector* V);

  // The simple grid's data contract.
  bool HasData() override { return FDataLink && FDataLink->HasData(); }
  int GetRecordState() override;
  int GetIndicatorGlyph() override;
  int GetCurrentRecord() override { return FDataLink && FDataLink->Active() ? FDataLink->ActiveRecord() : -1; }
  void SetActiveRecord(int Index) override;
  bool IsRecordSelected() override;
  bool CanEditCell() override;
  TColor GetCellFontColor(TGridVector* Vector) override;
  void PostData() override;
  void EditData() override;
  // In editor mode the open cell editor's text goes into its field, as leaving the cell stores it;
  // nothing is posted.
  void FinishEditing();
  void ClearSelection() override;
  void UpdateLayout() override;
  bool CanEditVector(int I);
  // The column under a cell offers a pick list from its field (a lookup, a linked descriptor);
  // a file-path column never does: its button is the ellipsis.
  bool HasPickList(int ACol, int ARow) override;
  // The title line is as tall as the most lines a column title breaks into (dictionary titles
  // are padded with CRs to the same count per level).
  void FitTitleHeight();
  // Lines of the tallest column title.
  int TitleLineCount();
  // A column resized by the user: the stored setup in force keeps its width, in characters.
  void StoreSetupWidth(TQORDBVector* Vector);

  // Class-library steps.
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  // Ctrl+S posts from the cell's editor as from the grid.
  bool EditorKeyToGrid(std::uint16_t Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  // A character typed into a column that cannot be edited (read-only itself, or in a read-only grid,
  // list or dataset) searches instead (IncrementalSearch) and is dropped.
  void KeyPress(std::string& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void DoExit() override;
  void Resize() override;
  void UpdateScrollBar() override;
  bool CellHint(int ACol, int ARow, std::string& HintStr) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  TTextVectors* CreateVectors() override;
  static void RegisterHandlers();

  // The process-wide FASTSCROLL setting: -1 off, else its number (1 for anything not a number).
  static int FastScrollSetting();
  static void ResetFastScrollSetting();

 protected:
  // The scroll messages move the dataset: a line by LineStep, a page by the window, the thumb to
  // a record number.
  void WMVScroll(TMessage& Msg);
  virtual int LineStep(bool Forward) { return Forward ? 1 : -1; }
  // The record window needs the window: it is laid out once the window exists.
  void CreateWnd() override;

 private:
  void BuildFieldMap();
  void DoKeyAction(TGridKeyAction Action, std::uint16_t& Key, TShiftState Shift);
  void MoveNext();
  void MovePrior();
  void NextOrPriorVector(bool Forward);
  bool CanInsertRecord();
  bool CanEditCurrentVector();
  // A list the user could change here but whose data source refuses him the operation (his
  // rights): the status line (and for a new row a box) says so, rather than the key doing nothing.
  bool ChangeableHere();
  void TellRefused(const std::string& Text, bool Box);
  // The answers of CanInsertRecord and CanEditCurrentVector, with the refusal told when the
  // user's rights are what refuses (a key, a paste or a menu item alike).
  bool InsertAllowedOrTold();
  bool EditAllowedOrTold();
  // Ctrl+D: the clipboard's value written into column V of every record, once the user agreed.
  void PasteIntoAllRows(TQORDBVector* V, const std::string& Text);
  // Up or Down (Left or Right in row-select mode): with Shift and dgMultiSelect the selection
  // grows from the anchor or shrinks back toward it; otherwise it is cleared.
  void SelectionMove(bool Forward, TShiftState Shift);
  void WalkSelection(TQORDBBookmarkList::TWalk How);
  // The selected records deleted in one transaction guard; a refusal undoes them all and leaves
  // the selection and the refused record current in the re-read list.
  void DeleteSelection(TDataSet* DataSet);
  void EndFastScroll(TObject* Sender = nullptr);
  void ScrollTimerFired(TObject*) { EndFastScroll(); }
  std::string ClipboardText(TQORDBVector* V);
  // A character typed into a lookup column: the typed text is located in the lookup dataset
  // and its key written into the key field; false when the column is no lookup.
  bool LookupKeyPress(const std::string& Key);

  TQORGridDataLink* FDataLink = nullptr;
  TQORDBBookmarkList* FBookmarks = nullptr;
  TWeakRef FGridSetup;
  TTimer* FScrollTimer = nullptr;
  int FScrollDisableInterval = 0;
  bool FFastScrollDisabled = false;
  TDataSet* FFastScrollDataSet = nullptr;
  bool FDeleting = false;
  // Insert was refused: the characters typed next were meant for the new row and reach no record
  // (the box that told of the refusal closes on a blank) until the user moves, clicks or presses
  // Escape.
  bool FInsertRefused = false;
  bool FSelecting = false;
  std::string FSelectionAnchor;
  std::string FAccessIdent;
  bool FAccessApplying = false;
  bool FTitlesFromData = false;
  std::vector<std::string> FAccessHidden;  // field names, upper case
  TDBGridMultiSelect FMultiSelect{this};
};

// Declared for the classes that expect them; they add nothing.
class TBookmarkDataSet : public TDataSet {
  QOR_CLASS(TBookmarkDataSet, TDataSet)
  using TDataSet::TDataSet;
};
class TMyDataSet : public TDataSet {
  QOR_CLASS(TMyDataSet, TDataSet)
  using TDataSet::TDataSet;
};
class TMyDataLink : public TDataLink {
  QOR_CLASS(TMyDataLink, TDataLink)
};

void InitQorDBGridUnit();

}  // namespace qor
