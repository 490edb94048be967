/*
 * Shows a window of dataset records as grid rows through a data link, and sends edits and cursor
 * moves back to the dataset. UpdateLayout turns the column collection into a list of visible
 * columns, sizes the base grid and the link's buffer, then calls SyncRow, which maps the buffered
 * records to rows. Moves go to the dataset first, and the link's events then reposition the row.
 * Typed text waits in FEditText, with FEditModified set, until UpdateData writes it to the field.
 * FLayoutLock stops layout steps from setting off further layouts, and FSettingText stops the
 * grid's own dataset calls from overwriting the editor.
 */
#include "platform/widgets/dbgrids.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
std::string TColumnTitle::Caption() const {
  // An empty FCaption means the title is derived: the field's label if the field is found,
  // otherwise the bare field name. Setting an empty caption therefore returns to the derived one.
  if (!FCaption.empty()) return FCaption;
  if (TField* f = FColumn->Field()) return f->DisplayLabel();
  return FColumn->FieldName();
}

void TColumnTitle::SetCaption(const std::string& v) {
  FCaption = v;
  FColumn->TitleChanged();
}

void TColumnTitle::Assign(TPersistent* Source) {
  if (auto* t = Cast<TColumnTitle>(Source)) {
    // Copies the stored caption, not the result of Caption(), so a derived title stays derived in
    // the copy. No change is signalled here; TColumn::Assign does that once for the whole column.
    FCaption = t->FCaption;
    return;
  }
  TPersistent::Assign(Source);
}

TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection), FTitle(new TColumnTitle(this)), FFont(new TFont()) {}

TColumn::~TColumn() {
  delete FTitle;
  delete FFont;
}

TCustomDBGrid* TColumn::Grid() const {
  auto* c = Cast<TDBGridColumns>(Collection());
  // Null when the column sits in a collection of another kind, so callers must test the result.
  return c ? c->Grid() : nullptr;
}

TField* TColumn::Field() const {
  TCustomDBGrid* g = Grid();
  TDataSet* ds = g ? g->DataLink()->DataSet() : nullptr;
  // The field is looked up by name on each call and no pointer is kept, so a closed or rebuilt
  // dataset can't leave a stale one behind. The result is null without a grid, a dataset or a
  // field name.
  return ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
}

void TColumn::SetFieldName(const std::string& v) {
  FFieldName = v;
  Changed(false);
}

int TColumn::Width() const {
  // A negative FWidth means no width was set and one is computed below. An explicit 0 counts as a
  // real width.
  if (FWidth >= 0) return FWidth;
  // The field's display width in characters of the grid's font.
  TField* f = Field();
  // Without a field the column takes 10 characters; with one, its display width up to 40. A field
  // 60 wide and a short title give 40 * 7 + 6 = 286 pixels. The cap does not apply to the title,
  // so a 50-character title gives 356.
  const int chars = f ? std::min(f->DisplayWidth(), 40) : 10;
  const int titleChars = int(Utf8ToUtf32(FTitle->Caption()).size());
  return std::max(chars, titleChars) * 7 + 6;
}

void TColumn::SetWidth(int v) {
  // Negative values become 0, so this setter can't bring back the computed width.
  FWidth = std::max(v, 0);
  Changed(false);
}

void TColumn::SetVisible(bool v) {
  FVisible = v;
  Changed(false);
}

TAlignment TColumn::Alignment() const {
  // Until SetAlignment is called the column follows its field's alignment, and the flag keeps an
  // explicit left alignment distinct from none at all.
  if (FAlignmentSet) return FAlignment;
  TField* f = Field();
  return f ? f->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment v) {
  FAlignment = v;
  FAlignmentSet = true;
  Changed(false);
}

void TColumn::SetColor(TColor v) {
  FColor = v;
  Changed(false);
}

void TColumn::SetFont(TFont* v) {
  FFont->Assign(v);
  Changed(false);
}

void TColumn::Assign(TPersistent* Source) {
  if (auto* c = Cast<TColumn>(Source)) {
    FFieldName = c->FFieldName;
    FTitle->Assign(c->FTitle);
    // The raw width and the alignment flag are copied, so a column with computed settings gives a
    // copy that also computes them from its own grid and field.
    FWidth = c->FWidth;
    FVisible = c->FVisible;
    FReadOnly = c->FReadOnly;
    FAlignmentSet = c->FAlignmentSet;
    FAlignment = c->FAlignment;
    FColor = c->FColor;
    FFont->Assign(c->FFont);
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* Grid) : TCollection(TColumn::StaticClass()), FGrid(Grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

TColumn* TDBGridColumns::Add() {
  // The first column added from outside replaces the ones made from the fields. The lock keeps the
  // grid from laying itself out while Clear runs, which would create those columns again.
  // UpdateLayout calls Add with the lock already held, so its own columns skip this branch and
  // FDefault stays set.
  if (FDefault && FGrid && !FGrid->FLayoutLock) {
    FGrid->FLayoutLock = true;
    Clear();
    FGrid->FLayoutLock = false;
    FDefault = false;
  }
  return static_cast<TColumn*>(TCollection::Add());
}

void TDBGridColumns::Update(TCollectionItem*) {
  // With the lock held the change comes from the grid's own layout work and is ignored. Otherwise
  // the change is from outside, and even altering one property of a generated column makes the
  // whole set permanent.
  if (FGrid && !FGrid->FLayoutLock) {
    // A column added by the form or by code ends the columns made from the fields.
    if (FDefault) FDefault = false;
    FGrid->UpdateLayout();
  }
}

// ---------------------------------------------------------------------------------------------
void TGridDataLink::ActiveChanged() { FGrid->LinkActive(Active()); }
void TGridDataLink::DataSetChanged() { FGrid->DataChanged(); }
// Scrolling is handled like a data change, since both can alter which records are buffered and
// which one is active.
void TGridDataLink::DataSetScrolled(int) { FGrid->DataChanged(); }
void TGridDataLink::LayoutChanged() { FGrid->LayoutChanged(); }
void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }
void TGridDataLink::RecordChanged(TField* Field) { FGrid->RecordChanged(Field); }
void TGridDataLink::UpdateData() { FGrid->UpdateData(); }
void TGridDataLink::FocusControl(TField* Field) { FGrid->FocusField(Field); }

// ---------------------------------------------------------------------------------------------
TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner), FDataLink(new TGridDataLink(this)), FColumns(New<TDBGridColumns>(this)) {
  FDBOptions = TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                              dgConfirmDelete, dgCancelOnExit};
  // SetDBOptions ends in UpdateLayout, which must not run before the row height and indicator
  // width below are set. The lock holds it back, and one layout follows at the end.
  FLayoutLock = true;
  SetDBOptions(FDBOptions);
  SetDefaultRowHeight(18);
  FIndicatorWidth = 12;
  FLayoutLock = false;
  UpdateLayout();
}

TCustomDBGrid::~TCustomDBGrid() {
  // The lock comes first so that events raised while the link and the columns are torn down can't
  // start a layout on a half-destroyed grid.
  FLayoutLock = true;
  TGridDataLink* link = FDataLink;
  delete link;
  FDataLink = nullptr;
  FColumns->Free();
  FColumns = nullptr;
}

void TCustomDBGrid::SetDataSource(TDataSource* v) {
  if (v == FDataLink->DataSource()) return;
  FDataLink->SetDataSource(v);
  // Asks to be told when the source is destroyed; Notification then detaches the link from it.
  if (v) v->FreeNotification(this);
  UpdateLayout();
}

void TCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGrid::Notification(AComponent, Operation);
  // The link is tested because a removal can still be reported after the destructor has dropped
  // it.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
    FDataLink->SetDataSource(nullptr);
    UpdateLayout();
  }
}

void TCustomDBGrid::Loaded() {
  TCustomGrid::Loaded();
  // UpdateLayout does nothing while the component is loading, so the layout for all the streamed
  // properties is made here.
  UpdateLayout();
}

void TCustomDBGrid::SetColumns(TDBGridColumns* v) { FColumns->Assign(v); }

void TCustomDBGrid::SetDBOptions(TDBGridOptions v) {
  FDBOptions = v;
  // The base grid's options are built afresh from the set each time. The options not translated
  // here, such as dgConfirmDelete and dgCancelOnExit, are read from FDBOptions where they matter.
  TGridOptions o;
  if (v.Contains(dgEditing)) o.Include(goEditing);
  if (v.Contains(dgAlwaysShowEditor)) o.Include(goAlwaysShowEditor);
  if (v.Contains(dgColLines)) {
    o.Include(goVertLine);
    o.Include(goFixedVertLine);
  }
  if (v.Contains(dgRowLines)) {
    o.Include(goHorzLine);
    o.Include(goFixedHorzLine);
  }
  if (v.Contains(dgColumnResize)) o.Include(goColSizing);
  if (v.Contains(dgTabs)) o.Include(goTabs);
  if (v.Contains(dgRowSelect)) o.Include(goRowSelect);
  // Marked rows can't outlive multiple selection, because drawing tests only the list and not the
  // option.
  if (!v.Contains(dgMultiSelect)) FSelectedRows.clear();
  SetOptions(o);
  UpdateLayout();
}

TField* TCustomDBGrid::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) return nullptr;
  // The index counts visible columns only, so it can differ from the position in the column
  // collection. The result is also null when the column's field isn't found.
  return FVisible[std::size_t(i)]->Field();
}

// Turns a grid column into a data column: with one indicator column, grid column 3 is index 2.
int TCustomDBGrid::SelectedIndex() const { return FCol - Offset(); }

void TCustomDBGrid::SetSelectedIndex(int v) {
  if (v < 0 || v >= FieldCount()) return;
  SetCol(v + Offset());
}

TField* TCustomDBGrid::SelectedField() const { return Fields(SelectedIndex()); }

void TCustomDBGrid::SetSelectedField(TField* v) {
  // A field with no visible column leaves the selection as it was.
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i) == v) {
      SetSelectedIndex(i);
      return;
    }
}

TColumn* TCustomDBGrid::ColumnAt(int ACol) const {
  const int i = ACol - Offset();
  return i >= 0 && i < FieldCount() ? FVisible[std::size_t(i)] : nullptr;
}

void TCustomDBGrid::UpdateLayout() {
  // Nested calls, loading and destruction are all skipped. Loaded runs the layout later, and the
  // outer call finishes the work for a nested one.
  if (FLayoutLock || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FLayoutLock = true;
  try {
    TDataSet* ds = FDataLink->DataSet();
    const bool active = FDataLink->Active();
    // Columns from the fields while the grid has none of its own.
    if (FColumns->Count() == 0 || FColumns->FDefault) {
      // The generated columns are rebuilt on each layout, so pointers to them must not be kept
      // across one. With an inactive link the collection is left empty.
      FColumns->Clear();
      FColumns->FDefault = true;
      if (active)
        for (int i = 0; i < ds->FieldCount(); ++i)
          if (TField* f = ds->Fields()->Fields(i); f->Visible()) FColumns->Add()->SetFieldName(f->FieldName());
    }
    FVisible.clear();
    for (int i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->Visible()) FVisible.push_back(FColumns->Items(i));
    const int off = Offset();
    // The fixed count drops to 0 before the column count changes, so it can't exceed the total in
    // between. At least one data column is kept: an indicator and no fields give 1 + 1 = 2
    // columns.
    SetFixedCols(0);
    SetColCount(off + std::max(1, FieldCount()));
    SetFixedCols(off);
    if (off) SetColWidths(0, FIndicatorWidth);
    // The lock is held, so ColWidthsChanged ignores these assignments and computed widths are not
    // stored as if the user had dragged them.
    for (int i = 0; i < FieldCount(); ++i) SetColWidths(off + i, FVisible[std::size_t(i)]->Width());
    // The link's window is the rows that fit.
    const int line = DefaultRowHeight() + GridLineWidth();
    // With a client height of 200, one title row and lines of 19 pixels, (200 - 19) / 19 gives 9
    // whole rows. At least one row is requested, however small the grid is.
    const int rows = std::max(1, (ClientHeight() - TitleRows() * line) / std::max(1, line));
    FDataLink->SetBufferCount(rows);
    // The cursor column is clamped directly. Setting FLastCol to match keeps SelectCell from later
    // raising the exit and enter events for this correction.
    if (FCol < off) FCol = off;
    if (FCol >= ColCount()) FCol = ColCount() - 1;
    FLastCol = FCol;
  } catch (...) {
    FLayoutLock = false;
    throw;
  }
  FLayoutLock = false;
  // Row events that arrived during the layout were dropped by the lock, so the rows are matched to
  // the link once it is released.
  SyncRow();
}

void TCustomDBGrid::SyncRow() {
  if (FLayoutLock) return;
  FLayoutLock = true;
  const int titles = TitleRows();
  // An empty or closed dataset still gets one data row, so the row count stays above the fixed
  // title rows.
  const int records = FDataLink->Active() ? std::max(1, FDataLink->RecordCount()) : 1;
  SetFixedRows(0);
  SetRowCount(titles + records);
  SetFixedRows(titles);
  // The base grid is kept at its top row, because scrolling happens by moving the link's window.
  // With one title row and active record 2, FRow becomes 3.
  FTopRow = titles;
  FRow = titles + (FDataLink->Active() ? FDataLink->ActiveRecord() : 0);
  FAnchorRow = FRow;
  FAnchorCol = FCol;
  FLayoutLock = false;
  // Text typed but not yet written is left alone; otherwise the editor reloads for the record now
  // under the cursor.
  if (EditorMode() && InplaceEditor() && !FEditModified) InplaceEditor()->UpdateContents();
  UpdateEdit();
  UpdateScrollBar();
  Invalidate();
}

void TCustomDBGrid::LinkActive(bool Active) {
  if (!Active) {
    // The marks are bookmarks, which have no meaning once the dataset is closed.
    FSelectedRows.clear();
    if (EditorMode()) HideEditor();
  }
  UpdateLayout();
}

void TCustomDBGrid::DataChanged() { SyncRow(); }
void TCustomDBGrid::LayoutChanged() { UpdateLayout(); }

void TCustomDBGrid::EditingChanged() {
  // Leaving edit mode, by a post or a cancel, ends the pending edit, so the editor may reload from
  // the field.
  if (!FDataLink->Editing()) FEditModified = false;
  if (EditorMode() && InplaceEditor() && !FSettingText && !FEditModified) InplaceEditor()->UpdateContents();
  Invalidate();
}

void TCustomDBGrid::RecordChanged(TField* Field) {
  Invalidate();
  if (FSettingText || !EditorMode() || !InplaceEditor()) return;
  // A null field means the whole record may have changed. Other fields don't concern the editor,
  // and pending text is not overwritten.
  if ((!Field || Field == SelectedField()) && !FEditModified) InplaceEditor()->UpdateContents();
}

void TCustomDBGrid::UpdateData() {
  if (!FEditModified) return;
  TField* f = SelectedField();
  if (!f) return;
  // An incomplete masked value is refused; the field keeps its value.
  if (InplaceEditor() && InplaceEditor()->IsMasked()) InplaceEditor()->ValidateEdit();
  // Keeps RecordChanged from reloading the editor while the field takes the text. If SetText
  // throws, FEditModified stays set and the text is still pending.
  FSettingText = true;
  try {
    f->SetText(FEditText);
  } catch (...) {
    FSettingText = false;
    throw;
  }
  FSettingText = false;
  FEditModified = false;
}

void TCustomDBGrid::FocusField(TField* Field) {
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i) == Field) {
      if (CanFocus()) SetFocus();
      SetSelectedIndex(i);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
void TCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  const int titles = TitleRows();
  if (ARow < titles) {
    if (TColumn* col = ColumnAt(ACol)) c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, col->Title()->Caption());
    return;
  }
  if (!FDataLink->Active()) return;
  const int rec = ARow - titles;
  if (ACol < Offset()) {
    // The indicator: the current record and what the dataset does with it.
    if (rec != FDataLink->ActiveRecord()) return;
    const TDataSetState s = FDataLink->DataSet()->State();
    c->TextRect(ARect, ARect.Left + 1, ARect.Top + 2, s == dsEdit ? "I" : s == dsInsert ? "*" : "▶");
    return;
  }
  TColumn* col = ColumnAt(ACol);
  // This leaves blank the spare row that SyncRow keeps for an empty dataset.
  if (!col || rec >= FDataLink->RecordCount()) return;
  const int old = FDataLink->ActiveRecord();
  // Fields return the values of the link's active record, so it is pointed at the row being drawn
  // and put back afterwards, also on an exception. Otherwise the dataset would go on reading from
  // the wrong record.
  FDataLink->SetActiveRecord(rec);
  try {
    // Rows chosen with dgMultiSelect show as selected.
    if (!FSelectedRows.empty() && RowSelected()) AState.Include(gdSelected);
    if (DefaultDrawing()) DefaultDrawColumnCell(ARect, ACol - Offset(), col, AState);
    // The handler runs after the default drawing, so it can paint over it, and fields read inside
    // it belong to this row.
    if (OnDrawColumnCell.Assigned()) OnDrawColumnCell(this, ARect, ACol - Offset(), col, AState);
  } catch (...) {
    FDataLink->SetActiveRecord(old);
    throw;
  }
  FDataLink->SetActiveRecord(old);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& Rect, int, TColumn* Column, TGridDrawState State) {
  TField* f = Column->Field();
  const std::string text = f ? f->DisplayText() : std::string();
  TCanvas* c = Canvas();
  // gdSelected alone may only mean the cursor cell, so the highlight is painted here just for
  // marked rows. A cursor cell in an unmarked row keeps the background it already has.
  if (State.Contains(gdSelected) && !FSelectedRows.empty() && RowSelected()) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->FillRect(Rect);
  } else if (!State.Contains(gdSelected) && Column->Color() != clWindow) {
    c->Brush()->SetColor(Column->Color());
    c->FillRect(Rect);
  }
  int x = Rect.Left + 2;
  const TAlignment a = Column->Alignment();
  if (a != taLeftJustify) {
    const int w = c->TextWidth(text);
    // In a cell from 100 to 200, text 30 wide starts at 168 when right-aligned and at 135 when
    // centred.
    x = a == taRightJustify ? Rect.Right - w - 2 : Rect.Left + (Rect.Width() - w) / 2;
  }
  c->TextRect(Rect, x, Rect.Top + 2, text);
}

// ---------------------------------------------------------------------------------------------
bool TCustomDBGrid::SelectCell(int ACol, int ARow) {
  if (ACol < Offset()) return false;
  if (FDataLink->Active() && ARow >= TitleRows() && ARow != FRow && !FLayoutLock) {
    // Moving the dataset makes the link call SyncRow, which sets FRow. From row 3 to row 5 this is
    // MoveBy(2). If the dataset stops elsewhere, FRow differs from ARow and the cell is refused.
    FDataLink->DataSet()->MoveBy(ARow - FRow);
    if (FRow != ARow) return false;
  }
  // Compared with FLastCol, so moving between rows in the same column raises no column events.
  if (ACol != FLastCol) {
    if (OnColExit.Assigned()) OnColExit(this);
    FLastCol = ACol;
    if (OnColEnter.Assigned()) OnColEnter(this);
  }
  return true;
}

bool TCustomDBGrid::CanEditModify() {
  if (FReadOnly || !FDBOptions.Contains(dgEditing) || !FDataLink->Active() || FDataLink->ReadOnly()) return false;
  TColumn* col = ColumnAt(FCol);
  TField* f = col ? col->Field() : nullptr;
  // Blob fields are excluded from editing in the cell even when the dataset would accept a change.
  return f && !col->ReadOnly() && f->CanModify() && !f->IsBlob();
}

bool TCustomDBGrid::CanEditShow() {
  return !FDBOptions.Contains(dgRowSelect) && CanEditModify() && TCustomGrid::CanEditShow();
}

std::string TCustomDBGrid::GetEditMask(int ACol, int) {
  TColumn* col = ColumnAt(ACol);
  TField* f = col ? col->Field() : nullptr;
  return f ? f->EditMask() : std::string();
}

std::string TCustomDBGrid::GetEditText(int ACol, int) {
  TColumn* col = ColumnAt(ACol);
  TField* f = col ? col->Field() : nullptr;
  // Loading the editor from the field starts a new edit, so earlier pending text is forgotten.
  FEditModified = false;
  FEditText = f ? f->Text() : std::string();
  return FEditText;
}

void TCustomDBGrid::SetEditText(int, int, const std::string& Value) {
  // Ignores text changes that come back from the grid's own Edit or SetText calls.
  if (FSettingText) return;
  FEditText = Value;
  if (!FDataLink->Editing()) {
    // The first change puts the dataset in edit mode; a refusal puts the cell back.
    FSettingText = true;
    try {
      FDataLink->Edit();
    } catch (...) {
      FSettingText = false;
      throw;
    }
    FSettingText = false;
    if (!FDataLink->Editing()) {
      if (InplaceEditor()) InplaceEditor()->UpdateContents();
      return;
    }
  }
  FEditModified = true;
  InvalidateCol(0);
}

int TCustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  // Only string fields limit the length, by their declared size; other types give 0.
  return f && (f->DataType() == ftString || f->DataType() == ftWideString) ? f->Size() : 0;
}

void TCustomDBGrid::MoveRecord(int Distance, TShiftState Shift) {
  // The mark goes on the record being left, before the move. Shift+Down pressed three times from
  // record 1 marks 1, 2 and 3 and stops on 4.
  if (FDBOptions.Contains(dgMultiSelect) && Shift.Contains(ssShift)) ToggleSelected();
  FDataLink->DataSet()->MoveBy(Distance);
}

bool TCustomDBGrid::RowSelected() const {
  if (!FDataLink->Active()) return false;
  // The bookmark is that of the link's active record, so during drawing this answers for the row
  // being painted.
  const TBookmark b = FDataLink->DataSet()->Bookmark();
  return std::find(FSelectedRows.begin(), FSelectedRows.end(), b) != FSelectedRows.end();
}

void TCustomDBGrid::ToggleSelected() {
  if (!FDataLink->Active() || !FDBOptions.Contains(dgMultiSelect)) return;
  const TBookmark b = FDataLink->DataSet()->Bookmark();
  // A record without a bookmark can't be found again, so it is not marked.
  if (b.empty()) return;
  auto it = std::find(FSelectedRows.begin(), FSelectedRows.end(), b);
  if (it == FSelectedRows.end())
    FSelectedRows.push_back(b);
  else
    FSelectedRows.erase(it);
  Invalidate();
}

void TCustomDBGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (!FDataLink->Active()) {
    TCustomGrid::KeyDown(Key, Shift);
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = Shift.Contains(ssCtrl);
  // Also governs deletion, not only insertion and appending.
  const bool canInsert = FDBOptions.Contains(dgEditing) && !FReadOnly && ds->CanModify();
  switch (Key) {
    case VK_UP:
      // Pending text is written first, so the tests below and the move see the record as the user
      // typed it.
      if (FEditModified) FDataLink->UpdateRecord();
      if (ds->State() == dsInsert && !ds->Modified() && !FEditModified && ds->Eof())
        ds->Cancel();  // an untouched appended row goes away
      else
        MoveRecord(-1, Shift);
      Key = 0;
      return;
    case VK_DOWN:
      if (FEditModified) FDataLink->UpdateRecord();
      // An untouched new row ignores Down, so repeated presses don't pile up empty records.
      if (ds->State() == dsInsert && !ds->Modified() && !FEditModified) {
        Key = 0;
        return;
      }
      MoveRecord(1, Shift);
      // Down past the last record appends one.
      if (ds->Eof() && canInsert) ds->Append();
      Key = 0;
      return;
    case VK_PRIOR:
      MoveRecord(-std::max(1, FDataLink->BufferCount()), Shift);
      Key = 0;
      return;
    case VK_NEXT:
      MoveRecord(std::max(1, FDataLink->BufferCount()), Shift);
      Key = 0;
      return;
    case VK_HOME:
    case VK_END:
      if (ctrl) {
        if (Key == VK_HOME)
          ds->First();
        else
          ds->Last();
        Key = 0;
        return;
      }
      // Without Ctrl these keys are left to the base grid.
      break;
    case VK_INSERT:
      if (!ctrl && !Shift.Contains(ssShift) && canInsert) {
        ds->Insert();
        Key = 0;
        return;
      }
      break;
    case VK_DELETE:
      if (ctrl) {
        // Ctrl+Delete is consumed even when the deletion is refused or not confirmed, so the base
        // grid never sees it.
        Key = 0;
        if (ds->IsEmpty() || !canInsert) return;
        if (FDBOptions.Contains(dgConfirmDelete) &&
            MessageDlg("Удалить запись?", mtConfirmation, mbOKCancel) != mrOk)
          return;
        ds->Delete();
        return;
      }
      break;
    case VK_ESCAPE:
      // The typed text is dropped first, so the refreshes set off by Cancel may reload the editor
      // from the field.
      FEditModified = false;
      ds->Cancel();
      if (EditorMode() && !FDBOptions.Contains(dgAlwaysShowEditor)) HideEditor();
      Key = 0;
      return;
    case VK_RETURN:
      if (FEditModified) FDataLink->UpdateRecord();
      break;
    case VK_SPACE:
      if (ctrl && FDBOptions.Contains(dgMultiSelect)) {
        ToggleSelected();
        Key = 0;
        return;
      }
      break;
    default:
      break;
  }
  TCustomGrid::KeyDown(Key, Shift);
}

void TCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomGrid::MouseUp(Button, Shift, X, Y);
  TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < TitleRows() || !FDataLink->Active()) return;
  // Toggles the dataset's current record; no row is worked out from the mouse position.
  if (Shift.Contains(ssCtrl)) ToggleSelected();
  // A click in the indicator column has no data column and raises no event.
  if (TColumn* col = ColumnAt(cell.X); col && OnCellClick.Assigned()) OnCellClick(col);
}

void TCustomDBGrid::HeaderClick(bool IsColumn, int Index) {
  TCustomGrid::HeaderClick(IsColumn, Index);
  if (IsColumn && OnTitleClick.Assigned())
    if (TColumn* col = ColumnAt(Index)) OnTitleClick(col);
}

void TCustomDBGrid::ColWidthsChanged() {
  TCustomGrid::ColWidthsChanged();
  if (FLayoutLock) return;
  // A width dragged by the user stays with its column.
  FLayoutLock = true;
  for (int i = 0; i < FieldCount(); ++i) {
    TColumn* col = FVisible[std::size_t(i)];
    const int w = ColWidths(i + Offset());
    // Only a width that differs is stored, so untouched columns keep computing theirs from the
    // field and title.
    if (w != col->Width()) col->FWidth = w;
  }
  FLayoutLock = false;
}

void TCustomDBGrid::DoExit() {
  if (FDataLink->Active() && FDBOptions.Contains(dgCancelOnExit)) {
    TDataSet* ds = FDataLink->DataSet();
    // A new record is dropped when the focus leaves only if nothing was entered in it; a changed
    // one stays open.
    if (ds->State() == dsInsert && !ds->Modified() && !FEditModified) ds->Cancel();
  }
  TCustomGrid::DoExit();
}

void TCustomDBGrid::UpdateScrollBar() {
  TCustomGrid::UpdateScrollBar();
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading) || !FDataLink) return;
  TScrollBarInfo info;
  info.Vertical = true;
  const bool wanted = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
  if (wanted && FDataLink->Active()) {
    TDataSet* ds = FDataLink->DataSet();
    const int n = ds->RecordCount();
    // The bar appears only when the dataset holds more records than the window, which also makes n
    // at least 1 and the clamp bounds valid. With 100 records and record 40 current, the range is
    // 0 to 99 and the position 39.
    if (n > FDataLink->RecordCount()) {
      info.Visible = true;
      info.Max = n - 1;
      info.Position = std::clamp(ds->RecNo() - 1, 0, n - 1);
      info.LargeChange = std::max(1, FDataLink->BufferCount());
    }
  }
  SetNativeScrollBar(1, info);
}

void TCustomDBGrid::WMVScroll(TMessage& m) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  const int page = std::max(1, FDataLink->BufferCount());
  switch (ScrollCode(m.WParam)) {
    case SB_LINEUP: ds->MoveBy(-1); break;
    case SB_LINEDOWN: ds->MoveBy(1); break;
    case SB_PAGEUP: ds->MoveBy(-page); break;
    case SB_PAGEDOWN: ds->MoveBy(page); break;
    // Adds back the 1 that UpdateScrollBar takes off, so position 39 leads to record 40. Only the
    // released thumb moves the dataset; tracking codes fall to the default.
    case SB_THUMBPOSITION: ds->SetRecNo(ScrollPos(m.WParam) + 1); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
  }
}

bool TCustomDBGrid::DoMouseWheelDown(TShiftState, TPoint) {
  if (FDataLink->Active()) FDataLink->DataSet()->MoveBy(1);
  // One record per wheel step. The result is true even with a closed dataset, so the wheel event
  // counts as handled.
  return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (FDataLink->Active()) FDataLink->DataSet()->MoveBy(-1);
  return true;
}

void TCustomDBGrid::RegisterHandlers() {
  RegisterMessageHandler<TCustomDBGrid>(WM_VSCROLL, &TCustomDBGrid::WMVScroll);
}

void TCustomDBGrid::Resize() {
  TCustomGrid::Resize();
  // The height decides how many records the link buffers, so a new size needs a full layout.
  UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
void InitDBGridsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a repeated or nested call returns at once.
  done = true;
  InitDBUnit();
  // The names stand in the order of the TDBGridOption enumerators; a change to one list must be
  // made in the other.
  RegisterEnumType<TDBGridOption>(
      "TDBGridOption", {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
                        "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete",
                        "dgCancelOnExit", "dgMultiSelect", "dgTabOnReturn"});
  RegisterSetType<TDBGridOptions>("TDBGridOptions");
  RegisterMethodType<TDBGridClickEvent>("TDBGridClickEvent", mkProcedure, {{0, "Column", "TColumn"}});
  RegisterMethodType<TDrawColumnCellEvent>("TDrawColumnCellEvent", mkProcedure,
                                           {{0, "Sender", "TObject"}, {0, "Rect", "TRect"}, {0, "DataCol", "Integer"},
                                            {0, "Column", "TColumn"}, {0, "State", "TGridDrawState"}});
  TCustomDBGrid::RegisterHandlers();
  DefineClass<TColumnTitle>().Prop("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption)
      .Stored(&TColumnTitle::IsCaptionStored);
  DefineClass<TColumn>()
      .Prop("FieldName", &TColumn::FieldName, &TColumn::SetFieldName)
      .Prop("Title", &TColumn::Title, &TColumn::SetTitle)
      .Prop("Width", &TColumn::Width, &TColumn::SetWidth)
      .Prop("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(1)
      .Prop("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(0)
      .Prop("Alignment", &TColumn::Alignment, &TColumn::SetAlignment)
      .Prop("Color", &TColumn::Color, &TColumn::SetColor)
      .Prop("Font", &TColumn::Font, &TColumn::SetFont)
      .Prop("Field", &TColumn::Field);
  DefineClass<TDBGridColumns>().Method("Add", &TDBGridColumns::Add).Method("Items", &TDBGridColumns::Items);
  DefineClass<TCustomDBGrid>()
      .Prop("DataSource", &TCustomDBGrid::DataSource, &TCustomDBGrid::SetDataSource)
      .Prop("Columns", &TCustomDBGrid::Columns, &TCustomDBGrid::SetColumns)
      .Stored(&TCustomDBGrid::IsColumnsStored)
      .Prop("Options", &TCustomDBGrid::DBOptions, &TCustomDBGrid::SetDBOptions)
      .Prop("ReadOnly", &TCustomDBGrid::ReadOnly, &TCustomDBGrid::SetReadOnly).Default(0)
      .Prop("SelectedField", &TCustomDBGrid::SelectedField, &TCustomDBGrid::SetSelectedField)
      .Prop("SelectedIndex", &TCustomDBGrid::SelectedIndex, &TCustomDBGrid::SetSelectedIndex)
      .Prop("FieldCount", &TCustomDBGrid::FieldCount)
      .Prop("DefaultDrawing", &TCustomDBGrid::DefaultDrawing, &TCustomDBGrid::SetDefaultDrawing).Default(1)
      .Prop("FixedColor", &TCustomDBGrid::FixedColor, &TCustomDBGrid::SetFixedColor).Type("TColor").Default(clBtnFace)
      .Prop("ScrollBars", &TCustomDBGrid::ScrollBars, &TCustomDBGrid::SetScrollBars).Default(ssBoth)
      .Prop("BorderStyle", &TCustomDBGrid::BorderStyle, &TCustomDBGrid::SetBorderStyle).Default(bsSingle)
      .Prop("OnDrawColumnCell", &TCustomDBGrid::OnDrawColumnCell, &TCustomDBGrid::OnDrawColumnCell)
      .Prop("OnCellClick", &TCustomDBGrid::OnCellClick, &TCustomDBGrid::OnCellClick)
      .Prop("OnTitleClick", &TCustomDBGrid::OnTitleClick, &TCustomDBGrid::OnTitleClick)
      .Prop("OnColEnter", &TCustomDBGrid::OnColEnter, &TCustomDBGrid::OnColEnter)
      .Prop("OnColExit", &TCustomDBGrid::OnColExit, &TCustomDBGrid::OnColExit)
      .Prop("OnEditButtonClick", &TCustomDBGrid::OnEditButtonClick, &TCustomDBGrid::OnEditButtonClick)
      .Method("Fields", &TCustomDBGrid::Fields);
  DefineClass<TDBGrid>();
  RegisterClasses({TDBGrid::StaticClass(), TColumn::StaticClass()});
}

TDataSource* EditableDBGridSource(TControl* Control) {
  auto* grid = Cast<TCustomDBGrid>(Control);
  // Checks only the grid's own settings, not the dataset or single columns. The result can also be
  // null for an editable grid with no source.
  if (!grid || grid->ReadOnly() || !grid->DBOptions().Contains(dgEditing)) return nullptr;
  return grid->DataSource();
}

}  // namespace qor
