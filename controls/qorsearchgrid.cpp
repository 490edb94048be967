/*
 * Turns a grid of typed conditions into a filter expression with a readable description, and
 * applies it to a dataset. Each row stands for a searchable field and each data column for one
 * alternative, so cells in a row are joined by "or" and rows by "and". ApplyFilter drives
 * BuildFilter, which runs BuildGroupCondition once per row role, and that hands every filled cell
 * to AppendCellCondition. A bad cell sets FHasError, and nothing is applied. Searches are also
 * stored as objects and loaded back into the cells, so rows must exist before a search is loaded.
 * Data index 0 is grid column 1, because column 0 holds the titles.
 */
#include "controls/qorsearchgrid.h"

#include <algorithm>
#include <cstring>

#include "controls/qordbgrid.h"
#include "controls/qordbnodeobject.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qorappserverintf.h"
#include "data/qordbintf.h"
#include "data/qordblistdesc.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

namespace {

// A field that is neither one of these types nor a date type is treated as a number by
// AppendCellCondition: its text is checked as a number and written unquoted.
bool IsStringType(TFieldType T) {
  return T == ftString || T == ftMemo || T == ftFmtMemo || T == ftFixedChar || T == ftWideString ||
         T == ftFixedWideChar || T == ftWideMemo;
}

bool IsDateType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp; }

// The description shows a value as it was typed.
std::string DescValue(const std::string& Text) { return "'" + Text + "'"; }

// A number may be typed with a decimal comma, while the expression needs a point: "2,5" becomes
// "2.5". Only the first comma changes, and the range and list branches check the text before
// calling this.
std::string FirstCommaToPoint(std::string Text) {
  if (auto p = Text.find(','); p != std::string::npos) Text[p] = '.';
  return Text;
}

// The day of a date-time field, in the connection's dialect.
std::string WholeDayExpr(const std::string& Name) {
  // The default branch works on the day number: the cast to int cuts the fraction, so 45000.75
  // becomes 45000, midnight of the same day.
  switch (DBConnInfo.Kind) {
    case dbkPGS: return "date_trunc('day', " + Name + ")";
    case dbkORA: return "trunc(" + Name + ")";
    default: return "cast(cast(cast(" + Name + " as float) as int) as datetime)";
  }
}

// On a valid date text, an inner blank means that a time follows the day. Outer blanks are trimmed
// first, so a day typed with a trailing blank still counts as a day alone.
bool HasBlank(const std::string& Text) { return Trim(Text).find(' ') != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows

TTextTitle* TQORSearchVector::CreateTitle(TCollection* ACollection) {
  return New<TQORSearchVectorTitle>(ACollection, this);
}

TQORSearchGrid* TQORSearchVector::SearchGrid() const { return Cast<TQORSearchGrid>(TTextVector::Grid()); }

// Shows the condition in the grid's current data column. A row's Conditions may be shorter than
// the grid is wide, since SetCellText grows only the row it writes to; a missing slot reads as
// empty.
std::string TQORSearchVector::GetDisplayText() {
  TQORSearchGrid* g = SearchGrid();
  const int di = g ? g->CurrentDataIndex() : -1;
  return di >= 0 && di < int(Conditions.size()) ? Conditions[di] : std::string();
}

void TQORSearchGridVectors::CreateDefaultVectors() {
  auto* g = Cast<TQORSearchGrid>(Grid());
  if (!g) return;
  TDataSet* ds = g->DataSet();
  IPtr<IListDesc> ld;
  // The update bracket must be closed on both paths: an exception cancels it and is passed on, so
  // the grid is not left in its updating state.
  g->BeginVectorsUpdate();
  try {
    Clear();
    // Clearing comes before the dataset is checked, so a grid without a dataset or list descriptor
    // ends up with no rows.
    if (ds && GetIntfEx(ds, ld))
      if (TPropDescList* props = ld->GetProps())
        for (int i = 0; i < props->Count(); ++i) {
          TPropDesc* p = props->Items(i);
          // A searchable property still needs a field in the dataset, because TranslateCell later
          // looks the field up by this name to learn its type.
          if (!p || !p->Search() || !ds->FindField(p->GetName())) continue;
          auto* v = New<TQORSearchVector>(this);
          v->PropDesc = p;
          v->Title()->SetCaption(p->GetDisplayName());
        }
  } catch (...) {
    g->CancelVectorsUpdate();
    throw;
  }
  g->EndVectorsUpdate();
}

// ---------------------------------------------------------------------------------------------
// The grid

TQORSearchGrid::TQORSearchGrid(TComponent* AOwner) : TQORCustomGrid(AOwner) { SetFlipped(true); }

// Starts with the title column and one data column. The single grid row is there before any search
// row exists, so RowCount may be 1 while RowsCount is 0.
void TQORSearchGrid::AfterConstruction() {
  inherited::AfterConstruction();
  SetDefaultColWidth(FDataColumnWidth);
  SetColCount(2);
  SetFixedCols(1);
  SetRowCount(1);
  SetFixedRows(0);
  SetColWidths(0, FTitleColumnWidth);
  SetScrollBars(ssBoth);
  FocusCell(1, 0, true);
}

void TQORSearchGrid::BeforeDestruction() {
  // Detaching first cancels the free notification and drops the rows before the base class begins
  // its own teardown.
  SetDataSet(nullptr);
  inherited::BeforeDestruction();
}

TTextVectors* TQORSearchGrid::CreateVectors() {
  return New<TQORSearchGridVectors>(TQORSearchVector::StaticClass(), this);
}

// Counts the search rows, not the grid's drawn rows. It is 0 while there is no column collection,
// which lets the loops over rows run without a check.
int TQORSearchGrid::RowsCount() const { return Columns() ? Columns()->Count() : 0; }

TQORSearchVector* TQORSearchGrid::SearchRow(int Index) const {
  return Index >= 0 && Index < RowsCount() ? Columns()->Items(Index) : nullptr;
}

void TQORSearchGrid::UpdateLayout() {
  SetFixedVectorCount(0);
  SetVectorCount(RowsCount());
  SetDefaultColWidth(FDataColumnWidth);
  // Set after the default width, so column 0 ends with its own width whatever the default setter
  // does to the columns.
  SetColWidths(0, FTitleColumnWidth);
}

// Conditions live in the row objects, so a rebuild also discards what was typed. The width setters
// go through here too.
void TQORSearchGrid::RebuildRows() {
  if (Columns()) Columns()->CreateDefaultVectors();
}

void TQORSearchGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The tests below are independent, not exclusive, so a component held in more than one field is
  // cleared from each. Without this the fields would keep pointing at a destroyed component.
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) {
    FDataSet = nullptr;
    // The current search came from the dataset's collection, so it is forgotten along with the
    // dataset.
    FCurrentSearchObject = nullptr;
    RebuildRows();
  }
  if (AComponent == FComboBox) FComboBox = nullptr;
  if (AComponent == FStates) FStates = nullptr;
  if (AComponent == FAllCheckBox) FAllCheckBox = nullptr;
}

void TQORSearchGrid::SetAllCheckBox(TCustomCheckBox* Value) {
  if (FAllCheckBox) FAllCheckBox->RemoveFreeNotification(this);
  FAllCheckBox = Value;
  if (Value) Value->FreeNotification(this);
}

void TQORSearchGrid::SetStates(TWinControl* Value) {
  if (FStates) FStates->RemoveFreeNotification(this);
  FStates = Value;
  if (Value) Value->FreeNotification(this);
}

void TQORSearchGrid::SetComboBox(TCustomComboBox* Value) {
  if (FComboBox) FComboBox->RemoveFreeNotification(this);
  FComboBox = Value;
  if (Value) Value->FreeNotification(this);
  // A combo box attached after the dataset still gets the stored captions; when the dataset comes
  // later, SetDataSet does the filling.
  FillConditionComboBox();
}

void TQORSearchGrid::SetDataColumnWidth(int Value) {
  FDataColumnWidth = Value;
  RebuildRows();
}

void TQORSearchGrid::SetTitleColumnWidth(int Value) {
  FTitleColumnWidth = Value;
  RebuildRows();
}

// The dataset's own answer, else the list descriptor's behind it.
TQORSearchObjects* TQORSearchGrid::SearchObjects() const {
  if (!FDataSet) return nullptr;
  IPtr<ISearchObjects> so;
  // A dataset that offers the interface has the final word: even a null answer does not fall
  // through to the list descriptor.
  if (GetIntfEx(FDataSet, so)) return so->GetSearchObjects();
  IPtr<IListDesc> ld;
  TListDesc* list = GetIntfEx(FDataSet, ld) ? ld->GetListDesc() : nullptr;
  return list ? list->SearchObjects() : nullptr;
}

void TQORSearchGrid::SetDataSet(TDataSet* Value) {
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  FCurrentSearchObject = nullptr;
  if (Value) Value->FreeNotification(this);
  // The rows must match the new dataset before a stored search is loaded below, since loading
  // writes into existing rows only.
  RebuildRows();
  if (!Value) return;
  std::string filter;
  IPtr<IrDataItem> param;
  // The FILTER parameter takes precedence; the dataset's own Filter is consulted only when the
  // parameter gives no text and filtering is switched on.
  if (GetDataSetParam(Value, "FILTER", param)) {
    Variant v = param->GetValue();
    if (!VarIsNull(v) && !VarIsEmpty(v)) filter = VarToStr(v);
  }
  if (filter.empty() && Value->Filtered()) filter = Value->Filter();
  // Reserves index 0 for a blank entry. ApplyFilter inserts new captions at index 1 and depends on
  // that entry being there.
  if (FComboBox && FComboBox->Items()->Count() == 0) FComboBox->Items()->Add("");
  if (!filter.empty()) {
    // This path loads the matching search and applies it. With no filter in force, the branch
    // below only loads the search stored for the empty filter and applies nothing.
    SelectSearchObjectByFilter(filter);
  } else if (TQORSearchObjects* objs = SearchObjects()) {
    if (TQORSearchObject* o = objs->SelectByFilter("")) LoadSearchObject(o);
  }
  FillConditionComboBox();
}

void TQORSearchGrid::SetDisplayText(const std::string& Value) {
  if (TQORSearchObjects* objs = SearchObjects())
    for (int i = 0; i < objs->Count(); ++i)
      if (objs->Items(i)->Caption() == Value) {
        // The first search with this caption wins. It only fills the cells; the dataset keeps its
        // filter until ApplyFilter runs.
        LoadSearchObject(objs->Items(i));
        return;
      }
}

// ---- cells

std::string TQORSearchGrid::GetCellText(int DataIndex, int Row) const {
  TQORSearchVector* r = SearchRow(Row);
  if (!r || DataIndex < 0 || DataIndex >= int(r->Conditions.size())) return {};
  return r->Conditions[DataIndex];
}

void TQORSearchGrid::SetCellText(int DataIndex, int Row, const std::string& Text) {
  TQORSearchVector* r = SearchRow(Row);
  if (!r || DataIndex < 0) return;
  // Slots in between are created empty: writing index 2 in a row with one condition gives it
  // three, the middle one blank.
  if (int(r->Conditions.size()) <= DataIndex) r->Conditions.resize(DataIndex + 1);
  r->Conditions[DataIndex] = Text;
  // One column for the title plus DataIndex + 1 data columns: index 1 needs 3 columns. The grid
  // only widens here; DropEmptyColumnsRightOf narrows it.
  if (DataIndex + 2 > ColCount()) SetColCount(DataIndex + 2);
  Invalidate();
}

void TQORSearchGrid::GetCellText(TGridVector* Vector, int Record, std::string& Text, int) {
  // The grid is flipped, so its records run across: Record is the data index and the vector gives
  // the row. A null vector becomes row -1, which reads as empty.
  Text = GetCellText(Record, Vector ? Vector->Index() : -1);
}

std::string TQORSearchGrid::GetEditText(int ACol, int ARow) {
  FEditText = GetCellText(ACol - 1, ARow);
  return FEditText;
}

void TQORSearchGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  if (ACol < 1 || !SearchRow(ARow)) return;
  FEditText = Value;
  SetCellText(ACol - 1, ARow, Value);
}

void TQORSearchGrid::SetCurrentCellText(const std::string& Text) { SetCellText(CurrentDataIndex(), Row(), Text); }

// Also true when there are no rows, so KeyDown opens no further column in an empty grid.
bool TQORSearchGrid::IsCurrentColumnEmpty() const {
  for (int r = 0; r < RowsCount(); ++r)
    if (!GetCellText(CurrentDataIndex(), r).empty()) return false;
  return true;
}

// Empties the texts but keeps the slots and the column count.
void TQORSearchGrid::ClearConditions() {
  for (int r = 0; r < RowsCount(); ++r)
    for (std::string& c : SearchRow(r)->Conditions) c.clear();
  FocusCell(1, Row(), true);
  Invalidate();
}

void TQORSearchGrid::ClearColumnConditions() {
  const int di = CurrentDataIndex();
  for (int r = 0; r < RowsCount(); ++r)
    if (di >= 0 && di < int(SearchRow(r)->Conditions.size())) SearchRow(r)->Conditions[di].clear();
  FocusCell(Col(), Row(), true);
  Invalidate();
}

void TQORSearchGrid::ClearRowConditions() {
  if (TQORSearchVector* r = SearchRow(Row()))
    for (std::string& c : r->Conditions) c.clear();
  Invalidate();
}

void TQORSearchGrid::OpenEditor() { ShowEditor(); }

// Removes wholly empty data columns to the right of ACol, closing gaps between filled ones. The
// first data column is never removed, so there is always a place to type.
void TQORSearchGrid::DropEmptyColumnsRightOf(int ACol) {
  // Runs from right to left, so that an erase shifts only columns already checked. With 5 columns
  // and ACol 2 it looks at 4, then 3.
  for (int c = ColCount() - 1; c > std::max(ACol, 1); --c) {
    bool empty = true;
    for (int r = 0; r < RowsCount() && empty; ++r) empty = GetCellText(c - 1, r).empty();
    if (!empty) continue;
    for (int r = 0; r < RowsCount(); ++r) {
      auto& conds = SearchRow(r)->Conditions;
      if (c - 1 < int(conds.size())) conds.erase(conds.begin() + (c - 1));
    }
    SetColCount(ColCount() - 1);
  }
}

bool TQORSearchGrid::SelectCell(int ACol, int ARow) {
  // Done before the move is accepted. The target column itself is spared, so ACol stays valid even
  // when that column is empty.
  DropEmptyColumnsRightOf(ACol);
  return inherited::SelectCell(ACol, ARow);
}

bool TQORSearchGrid::HasData() { return FDataSet && FDataSet->Active(); }

// ---- input

void TQORSearchGrid::SelectCellValue() {
  TQORSearchVector* r = SearchRow(Row());
  if (!r || !r->PropDesc) return;
  // Uses FDataSet unchecked: both callers first test that a dataset and a handler are present.
  OnSelectCellValue(this, CurrentDataIndex(), Row(), FDataSet->FieldByName(r->PropDesc->GetName()));
}

void TQORSearchGrid::DoEditButtonClick() {
  inherited::DoEditButtonClick();
  if (OnSelectCellValue.Assigned() && FDataSet) SelectCellValue();
}

void TQORSearchGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The button is the last ButtonWidth pixels of the current cell, right and bottom edges
  // excluded: with a right edge of 200 and a width of 16, X from 184 to 199. Presses of other
  // mouse buttons there are swallowed.
  const TRect cell = CellRect(Col(), Row());
  if (X >= cell.Right - ButtonWidth && X < cell.Right && Y >= cell.Top && Y < cell.Bottom) {
    // The current cell's button: it asks the owner for a value instead of moving the cursor.
    if (Button == mbLeft) DoEditButtonClick();
    return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TQORSearchGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  // Cases written as "return action, eat()" do the work, zero the key and skip the inherited
  // handler. Cases that break leave the key to it.
  auto eat = [&Key] { Key = 0; };
  switch (Key) {
    case VK_INSERT:
      if (shift) return OpenEditor(), eat();
      if (ctrl) return Clipboard()->SetAsText(GetCellText(CurrentDataIndex(), Row())), eat();
      break;
    case 'V':
      if (ctrl) return OpenEditor(), eat();
      break;
    case 'C':
      if (ctrl) return Clipboard()->SetAsText(GetCellText(CurrentDataIndex(), Row())), eat();
      break;
    case VK_RETURN:
      ApplyFilter();
      // The event waits for a successful build, so a handler that closes a form, for example, does
      // not run while a bad cell has the focus.
      if (!FHasError && OnEnterKeyDown.Assigned()) OnEnterKeyDown(this, Shift);
      break;
    case VK_ESCAPE: TSimpleGrid::HideEditor(); break;
    // The column is added before the inherited call below, so the cursor has somewhere to go on
    // the same key press.
    case VK_RIGHT:
      // A new condition column opens to the right of the last one once it holds something.
      if (Col() == ColCount() - 1 && !IsCurrentColumnEmpty()) SetColCount(ColCount() + 1);
      break;
    case VK_DELETE:
      // The combination is tested first; otherwise Ctrl alone would match and clear just one
      // column.
      if (ctrl && shift) return ClearConditions(), eat();
      if (ctrl) return ClearColumnConditions(), eat();
      if (shift) return ClearRowConditions(), eat();
      break;
    case VK_F2: OpenEditor(); break;
    case VK_F7:
      if (OnSelectCellValue.Assigned() && FDataSet) return SelectCellValue(), eat();
      break;
    default: break;
  }
  inherited::KeyDown(Key, Shift);
}

// ---- building the filter

struct TQORSearchGrid::TPass {
  // S collects the filter expression, D its description. Both grow together over all rows of a
  // group, so a non-empty S tells that an earlier row's bracket is still open.
  std::string S, D;
};

// The focus goes to the offending cell; the added 1 steps over the title column. FHasError is what
// stops ApplyFilter and CreateSearchObject.
void TQORSearchGrid::FailAt(int DataIndex, int Row) {
  FHasError = true;
  if (DataIndex + 1 < ColCount() && Row < RowCount()) FocusCell(DataIndex + 1, Row, true);
}

// Collects what AppendCellCondition needs to know about one cell. The caller guarantees a dataset,
// a row with a PropDesc and an index within Conditions.
bool TQORSearchGrid::TranslateCell(TPass& P, TQORSearchVector* Row, int DataIndex, bool FirstInRow) {
  TSearchCell cell;
  cell.Text = Row->Conditions[DataIndex];
  cell.Name = Row->PropDesc->GetName();
  cell.Caption = Row->PropDesc->GetDisplayName();
  cell.Type = FDataSet->FieldByName(cell.Name)->DataType();
  // A format with hours means that the field is shown with a time of day. A day typed without a
  // time must then match the entire day, not just midnight.
  cell.WholeDay = Row->PropDesc->DisplayFormat().find('h') != std::string::npos;
  cell.Admin = IsAdmin;
  cell.InSeparator = FInSeparator;
  if (AppendCellCondition(cell, FirstInRow, P.S, P.D)) return true;
  FailAt(DataIndex, Row->Index());
  return false;
}

// Translates one cell using only what Cell carries. The tests run in a fixed order: NULL, raw
// condition, operator, range, list, single value. Thus ">=5" on numeric QTY, first in the first
// row, appends "( QTY  >= 5"; the bracket is closed later. False means an invalid date or number,
// and S and D are then half written and must be thrown away.
bool AppendCellCondition(const TSearchCell& Cell, bool FirstInRow, std::string& S, std::string& D) {
  std::string text = Cell.Text;
  const std::string& name = Cell.Name;
  const std::string& caption = Cell.Caption;
  const TFieldType type = Cell.Type;
  const bool wholeDay = Cell.WholeDay;
  const std::string& FInSeparator = Cell.InSeparator;
  auto fail = [] { return false; };
  // 1. Cells of a row are alternatives; rows are joined.
  if (FirstInRow) {
    // Two rows holding a, b and c grow as "(a", "(a or b", "(a or b) and (c". BuildGroupCondition
    // adds the last bracket.
    if (!S.empty()) {
      S += ") and ";
      D += ") и ";
    }
    S += "(";
    D += "(";
  } else {
    S += " or ";
    D += " или ";
  }
  // 2. The field reference; a whole-day comparison writes the field's day in its place.
  const size_t refPos = S.size();
  // The two blanks count: castRef later replaces exactly name.size() + 2 characters from refPos,
  // so this text and that length must change together.
  S += " " + name + " ";
  D += caption;
  bool casted = false;
  // Whether a cast is needed is known only after the operator has been written, so the reference
  // is replaced in place. The flag prevents a second replacement, which would cut into the longer
  // expression.
  auto castRef = [&] {
    if (casted) return;
    casted = true;
    S.replace(refPos, name.size() + 2, " " + WholeDayExpr(name) + " ");
  };
  // 3. NULL.
  if (SameText(text, "NULL") || SameText(text, "IS NULL")) {
    S += "IS NULL";
    D += " IS NULL";
    return true;
  }
  // 4. A condition of its own, for administrators only: any other user's text is a value.
  if (!text.empty() && text[0] == '\\' && Cell.Admin) {
    const std::string raw = text.substr(1, 999);
    S += raw;
    D += raw;
    return true;
  }
  // 5. Operator.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Blanks before an operator are skipped. If no operator follows, the text keeps them, as they
  // may belong to the value. Both "#5" and "<>5" yield " <> ".
  std::string op;
  if (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      op = " <> ";
      ++i;
    } else if (c == '=') {
      op = " = ";
      ++i;
    } else if (c == '<') {
      op = " <";
      ++i;
      if (i < text.size() && (text[i] == '=' || text[i] == '>')) op += text[i++];
      op += " ";
    } else if (c == '>') {
      op = " >";
      ++i;
      if (i < text.size() && text[i] == '=') op += text[i++];
      op += " ";
    }
  }
  const bool hasOp = !op.empty();
  // Stays npos after an operator, so "=A..B" on a string field compares with the single value
  // "A..B".
  size_t range = std::string::npos;
  if (hasOp) {
    S += op;
    D += op;
    text = text.substr(i, 1000);
  } else {
    range = text.find("..");
  }
  // 6. Float texts may carry thousands blanks.
  if (type == ftFloat) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // Removing blanks moves the dots: in "1 000..2 000" they stand at 5 before and at 4 after. The
    // old position would cut the bounds wrongly.
    if (!hasOp) range = text.find("..");
  }
  const bool isString = IsStringType(type), isDate = IsDateType(type);
  // 7. Range.
  if (range != std::string::npos) {
    const std::string A = text.substr(0, range);
    std::string B = text.substr(range + 2, 1000);
    // Both bounds are inclusive. The range needs no brackets between the "or" parts of its row,
    // because "and" binds tighter.
    if (isString) {
      S += " >= " + QuoteValue(A) + " and " + name + " <= " + QuoteValue(B);
      D += " >= " + DescValue(A) + " и " + caption + " <= " + DescValue(B);
    } else if (isDate) {
      if (!IsValidDateTimeText(A)) return fail();
      // A time alone ends the range on the day it began.
      if (B.find('.') == std::string::npos) {
        // With D standing for a day, "D 08:00..17:00" takes "D " from the start of the text and
        // turns the second bound into "D 17:00". If the text has no blank, nothing is put in
        // front.
        const size_t blank = text.find(' ');
        B = (blank == std::string::npos ? std::string() : text.substr(0, blank + 1)) + B;
      }
      if (!IsValidDateTimeText(B)) return fail();
      // Each bound decides for itself whether to compare by day. For two days without times, the
      // cast on the upper bound keeps the last day's rows after midnight in the result.
      if (wholeDay && !HasBlank(A)) castRef();
      std::string a, b;
      DateTimeToSQLText(A, true, a);
      DateTimeToSQLText(B, true, b);
      S += " >= " + a + " and " + (wholeDay && !HasBlank(B) ? WholeDayExpr(name) : name) + " <= " + b;
      D += " >= " + DescValue(A) + " и " + caption + " <= " + DescValue(B);
    } else {
      // The description keeps the comma as typed, while the expression gets the point.
      if (!IsValidNumberText(A) || !IsValidNumberText(B)) return fail();
      D += " >= " + A + " и " + caption + " <= " + B;
      S += " >= " + FirstCommaToPoint(A) + " and " + name + " <= " + FirstCommaToPoint(B);
    }
    return true;
  }
  // 8. List; after an operator the rest is one value, as for a range (an operator before a
  // list would make " = IN (...)", which no server takes).
  if (!hasOp && !FInSeparator.empty() && text.find(FInSeparator) != std::string::npos) {
    S += " IN (";
    D += " из (";
    size_t from = 0;
    // Cuts the text at each separator: with ";" the numeric cell "1;2,5" becomes " IN (1,2.5)".
    // Items are compared as they stand, without wildcards or the whole-day cast. A trailing
    // separator produces one last empty item.
    for (bool first = true;; first = false) {
      const size_t at = text.find(FInSeparator, from);
      const std::string item = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
      if (!first) {
        S += ",";
        D += ",";
      }
      if (isString) {
        S += QuoteValue(item);
        D += DescValue(item);
      } else if (isDate) {
        if (!IsValidDateTimeText(item)) return fail();
        std::string v;
        DateTimeToSQLText(item, true, v);
        S += v;
        D += DescValue(item);
      } else {
        if (!IsValidNumberText(item)) return fail();
        D += item;
        S += FirstCommaToPoint(item);
      }
      if (at == std::string::npos) break;
      // Steps by the separator's full length, since it may be longer than one character.
      from = at + FInSeparator.size();
    }
    S += ")";
    D += ")";
    return true;
  }
  // 9. One value.
  if (isString) {
    // "Ab*" without an operator becomes like 'Ab%'; without a star, the like compares the full
    // text. The description also receives the percent sign here, and BuildGroupCondition turns it
    // back into a star.
    std::replace(text.begin(), text.end(), '*', '%');
    if (!hasOp) {
      S += " like ";
      D += " = ";
    }
    S += QuoteValue(text);
    D += DescValue(text);
  } else if (isDate) {
    if (!IsValidDateTimeText(text)) return fail();
    text = Trim(text);
    if (!hasOp) {
      S += " = ";
      D += " = ";
    }
    // The operator is already in S, yet the cast lands on the field reference before it. With ">"
    // and a day alone, this makes the condition mean a later day, not a later moment of the same
    // day.
    if (wholeDay && !HasBlank(text)) castRef();
    std::string v;
    DateTimeToSQLText(text, true, v);
    S += v;
    D += DescValue(text);
  } else {
    if (!hasOp) {
      S += " = ";
      D += " = ";
    }
    if (!IsValidNumberText(text)) return fail();
    D += text;
    // In application server mode a single number is passed on as typed, comma included.
    S += IsAppServerMode() ? text : FirstCommaToPoint(text);
  }
  return true;
}

// Turns the checked boxes in FStates into one "or" condition and a string of flags. An empty
// FStatesFilter means no restriction: there is no container, or the all-states box is checked.
void TQORSearchGrid::BuildStates() {
  FStatesFilter.clear();
  FStatesDisplay.clear();
  FStateFlags.clear();
  if (!FStates || (FAllCheckBox && FAllCheckBox->Checked())) return;
  // One position for each accepted tag, 0 to 63. The range test in the loop keeps the tag a valid
  // index into this string.
  FStateFlags.assign(64, '0');
  int largest = -1;
  for (int i = 0; i < FStates->ControlCount(); ++i) {
    auto* box = Cast<TCustomCheckBox>(FStates->Controls(i));
    if (!box || box->Tag() < 0 || box->Tag() > 63) continue;
    const int tag = int(box->Tag());
    largest = std::max(largest, tag);
    if (!box->Checked()) continue;
    FStateFlags[tag] = '1';
    // Tag 0 is the box of all states: remembered, never a condition.
    if (tag == 0) continue;
    if (!FStatesFilter.empty()) {
      FStatesFilter += " or ";
      FStatesDisplay += " или ";
    }
    FStatesFilter += "STATENAME=" + QuoteValue(box->Caption());
    FStatesDisplay += "Состояние=" + DescValue(box->Caption());
  }
  // Trims to the highest tag found: boxes tagged 0, 1 and 3 with the last two checked give "0101".
  // With no usable box, largest stays -1 and the string becomes empty.
  FStateFlags.resize(largest + 1);
  // Having no state checked still writes a condition, so it differs from the unrestricted case
  // above.
  if (FStatesFilter.empty()) {
    FStatesFilter = "STATENAME=''";
    FStatesDisplay = "Состояние=''";
  }
}

// Builds the condition for rows whose role equals Group; -1 takes every row that has a PropDesc.
// Each call resets FHasError and, on success, overwrites FDisplayText, so the last call decides
// both.
void TQORSearchGrid::BuildGroupCondition(int Group, std::string& Text) {
  FHasError = false;
  TPass p;
  if (FDataSet) {
    FDisplayText.clear();
    for (int r = 0; r < RowsCount(); ++r) {
      TQORSearchVector* row = SearchRow(r);
      if (!row->PropDesc || (Group != -1 && row->PropDesc->Role() != Group)) continue;
      bool first = true;
      for (int di = 0; di < int(row->Conditions.size()); ++di) {
        if (row->Conditions[di].empty()) continue;
        // The early return leaves Text as the caller passed it, so the half-written pass is never
        // used.
        if (!TranslateCell(p, row, di, first)) return;
        // Cleared only after a filled cell, so leading empty cells do not cause a stray "or".
        first = false;
      }
    }
  }
  BuildStates();
  if (!p.S.empty()) {
    p.S += ")";
    p.D += ")";
    std::replace(p.D.begin(), p.D.end(), '%', '*');
    // The brackets keep the "or" between states from spilling over into the field conditions.
    if (!FStatesFilter.empty()) {
      p.S += " and (" + FStatesFilter + ")";
      p.D += " и (" + FStatesDisplay + ")";
    }
  } else {
    p.S = FStatesFilter;
    p.D = FStatesDisplay;
  }
  FDisplayText = p.D;
  Text = p.S;
}

// Joins the group conditions, 1 upwards and then 0. With roles 1 and 2 filled, the result looks
// like "(...) and(1=1) and (...) and(2=2)", followed by the condition of role 0 if there is one.
// The markers are written even for a group without conditions.
void TQORSearchGrid::BuildFilter(std::string& Filter) {
  FHasError = false;
  FKeptPredefined = false;
  FDisplayText.clear();
  Filter.clear();
  if (RowsCount() == 0) return;
  // Becomes the highest role in use. Roles are walked as numbers up to it, so a gap still yields a
  // marker.
  int groups = 0;
  for (int r = 0; r < RowsCount(); ++r)
    if (SearchRow(r)->PropDesc) groups = std::max(groups, int(SearchRow(r)->PropDesc->Role()));
  auto append = [&Filter](const std::string& Text) {
    if (Text.empty()) return;
    if (!Filter.empty()) Filter += " and ";
    Filter += Text;
  };
  for (int g = 1; g <= groups; ++g) {
    std::string text;
    BuildGroupCondition(g, text);
    append(text);
    // The server tells the groups apart by their markers.
    if (!Filter.empty()) Filter += " and";
    Filter += "(" + std::to_string(g) + "=" + std::to_string(g) + ")";
  }
  std::string text;
  BuildGroupCondition(0, text);
  append(text);
  // This last pass also settles FHasError: a later group's call may have reset an error found
  // earlier, and going through all rows meets the bad cell again.
  if (groups > 0) {
    // Describes all rows; its text is not used.
    std::string all;
    BuildGroupCondition(-1, all);
  }
  // Keeps the text built from the cells. CreateSearchObject stores this one, even when Filter is
  // replaced below by the predefined search's filter.
  FFilterText = Filter;
  if (Filter.empty() && FCurrentSearchObject && FCurrentSearchObject->Predefined()) {
    // An empty search keeps the list's predefined one in force, and is remembered as well.
    if (TQORSearchObjects* objs = SearchObjects())
      if (TQORSearchObject* added = objs->AddSearchObject(CreateSearchObject())) added->SetCurrent(false);
    FCurrentSearchObject->SetCurrent(true);
    // Changed only after the empty search was recorded, which therefore carries its own
    // description, not the predefined caption.
    FDisplayText = FCurrentSearchObject->Caption();
    if (FComboBox && FComboBox->Items()->IndexOf(FDisplayText) >= 0) ComboSelect(FDisplayText);
    Filter = FCurrentSearchObject->Filter();
    FKeptPredefined = true;
  }
}

// An empty caption selects nothing rather than the blank entry at index 0; an unknown caption also
// ends as -1.
void TQORSearchGrid::ComboSelect(const std::string& Caption) {
  if (FComboBox) FComboBox->SetItemIndex(Caption.empty() ? -1 : FComboBox->Items()->IndexOf(Caption));
}

void TQORSearchGrid::ApplyFilter() {
  std::string filter;
  BuildFilter(filter);
  // A failed build leaves the combo box, the stored searches and the dataset as they were.
  if (FHasError) return;
  if (FComboBox) {
    if (!FDisplayText.empty()) {
      TStrings* items = FComboBox->Items();
      if (items->Count() == 0) items->Add("");
      // Index 1 is just below the blank entry, so the newest search comes first.
      if (items->IndexOf(FDisplayText) < 0) items->Insert(1, FDisplayText);
    }
    ComboSelect(FDisplayText);
  }
  if (FDataSet) {
    // The empty search that kept the predefined one is recorded already: recording it again
    // would make it, not the predefined one, the search the list reopens on.
    if (TQORSearchObjects* objs = SearchObjects(); objs && !FKeptPredefined)
      objs->AddSearchObject(CreateSearchObject());
    IPtr<ISearchDataSet> sds;
    if (GetIntfEx(FDataSet, sds)) sds->SetFilterText(FDisplayText);
  }
  // Fires before both early returns below, so the handler also hears of an unchanged filter and of
  // a grid without a dataset.
  if (OnFilterUpdate.Assigned()) OnFilterUpdate(this, filter);
  if (!FDataSet) return;
  IPtr<IrDataItem> param;
  if (GetDataSetParam(FDataSet, "FILTER", param)) {
    const Variant old = param->GetValue();
    const std::string was = VarIsNull(old) || VarIsEmpty(old) ? std::string() : VarToStr(old);
    // An unchanged filter never reads the list again.
    if (was == filter) return;
    // String comparison: an empty text and a single blank both fail it, and the parameter is then
    // set to an empty variant instead of a string. A text starting with "(" passes.
    if (filter > " ") {
      param->SetDataType(ftString);
      param->SetValue(Variant(filter));
    } else {
      param->SetValue(Variant());
    }
    // The cached rows belong to the old filter, so they are dropped before the refresh.
    ClearDataSetCache(FDataSet);
    RefreshDataSet(FDataSet);
    UpdateDataSetView(FDataSet);
    return;
  }
  // A dataset of its own records filters them itself, by the expression's wildcard.
  std::replace(filter.begin(), filter.end(), '%', '*');
  const bool on = !filter.empty();
  // Assigned only on a real change, which spares the dataset a needless refiltering.
  if (FDataSet->Filter() != filter || FDataSet->Filtered() != on) {
    FDataSet->SetFilter(filter);
    FDataSet->SetFiltered(on);
  }
}

// Captures the cells together with the filter, description and state flags left by the latest
// BuildFilter, so it must follow a build. Returns null after a failed one; otherwise the caller
// takes the new object over.
TQORSearchObject* TQORSearchGrid::CreateSearchObject() {
  if (FHasError) return nullptr;
  auto* o = New<TQORSearchObject>(nullptr);
  o->SetFilter(FFilterText);
  o->SetCaption(FDisplayText);
  o->SetStateFlags(FStateFlags);
  // ColCount includes the title column: with 3 columns, the data indexes are 0 and 1.
  for (int di = 0; di <= ColCount() - 2; ++di)
    for (int r = 0; r < RowsCount(); ++r) {
      std::string text = GetCellText(di, r);
      if (text.empty()) continue;
      TQORSearchObjectCell* c = o->Cells()->Add();
      c->DataIndex = di;
      c->VectorIndex = r;
      c->Text = std::move(text);
      // The field name is stored beside the row number so that LoadSearchObject can find the row
      // again when the order of rows has changed.
      if (TPropDesc* p = SearchRow(r)->PropDesc) c->FieldName = p->GetName();
    }
  return o;
}

// Fills the cells and state boxes from a stored search without applying it. Null only clears the
// current search and leaves the cells alone.
void TQORSearchGrid::LoadSearchObject(TQORSearchObject* Object) {
  FCurrentSearchObject = Object;
  if (!Object) return;
  FDisplayText = Object->Caption();
  ClearConditions();
  for (int i = 0; i < Object->Cells()->Count(); ++i) {
    TQORSearchObjectCell* c = Object->Cells()->Items(i);
    // The stored row number is the fallback for a cell without a field name or with a name no row
    // carries. SetCellText ignores a number outside the rows.
    int row = c->VectorIndex;
    if (!c->FieldName.empty())
      for (int r = 0; r < RowsCount(); ++r)
        if (SearchRow(r)->PropDesc && SameText(SearchRow(r)->PropDesc->GetName(), c->FieldName)) {
          row = r;
          break;
        }
    SetCellText(c->DataIndex, row, c->Text);
  }
  if (!FStates) return;
  const std::string& flags = Object->StateFlags();
  for (int i = 0; i < FStates->ControlCount(); ++i)
    if (auto* box = Cast<TCustomCheckBox>(FStates->Controls(i))) {
      const std::intptr_t tag = box->Tag();
      // A box without a stored flag is checked. Flags "0101" switch tags 1 and 3 on and 0 and 2
      // off, while tag 4 is on for lack of a flag; an empty string checks every box.
      box->SetChecked(tag < 0 || tag >= std::intptr_t(flags.size()) || flags[tag] == '1');
    }
}

void TQORSearchGrid::SelectSearchObjectByFilter(const std::string& Filter) {
  if (TQORSearchObjects* objs = SearchObjects())
    if (TQORSearchObject* o = objs->SelectByFilter(Filter)) LoadSearchObject(o);
  // Runs even when no stored search matched, so the filter always ends up being the one built from
  // the cells.
  ApplyFilter();
}

void TQORSearchGrid::FillConditionComboBox() {
  if (!FDataSet || !FComboBox) return;
  TQORSearchObjects* objs = SearchObjects();
  if (!objs) return;
  TStrings* items = FComboBox->Items();
  // Only adds captions not yet listed, so repeated calls make no duplicates and entries already
  // there stay.
  for (int i = 0; i < objs->Count(); ++i) {
    const std::string& caption = objs->Items(i)->Caption();
    if (!caption.empty() && items->IndexOf(caption) < 0) items->Add(caption);
  }
  TQORSearchObject* current = objs->GetCurrent();
  ComboSelect(current ? current->Caption() : std::string());
}

// Anyone may store a name: a stored value that reads as a condition of the cell grammar (an
// administrator's raw condition, an operator, a range, a list, NULL) gets "=" before it, after
// which the rest of the cell is one value.
std::string ValueAsCellText(const std::string& Value, const std::string& InSeparator) {
  if (Value.empty()) return Value;
  // Follows the cell grammar: blanks may precede an operator, while a backslash counts only at
  // position 0. A change to the tests in AppendCellCondition has to be matched here.
  const size_t first = Value.find_first_not_of(' ');
  const bool condition = Value[0] == '\\' ||
                         (first != std::string::npos && std::strchr("#=<>", Value[first]) != nullptr) ||
                         SameText(Value, "NULL") || SameText(Value, "IS NULL") ||
                         Value.find("..") != std::string::npos ||
                         (!InSeparator.empty() && Value.find(InSeparator) != std::string::npos);
  // "1..5" becomes "=1..5" and is searched as that text, while "abc" stays as it is and is
  // compared with like.
  return condition ? "=" + Value : Value;
}

void TQORSearchGrid::PrepareFromGrid(TQORCustomDBGrid* Grid) {
  std::string filter;
  BuildFilter(filter);
  // A value is offered only when the build yields no filter. This method merely fills the cell;
  // ApplyFilter has to be called to search.
  if (!filter.empty() || !Grid || !FDataSet) return;
  auto* column = Cast<TQORDBVector>(Grid->CurrentVector());
  TField* field = column ? column->Field() : nullptr;
  if (!field) return;
  std::string name = field->FieldName();
  if (field->FieldKind() != fkData) {
    // A calculated or looked-up field is searched by the field it shows.
    IPtr<IrPropControl> control;
    // The column's control is asked first, then the field's. An empty parent name keeps the
    // field's own name.
    if (FindPropControl(column, control) || FindPropControl(field, control)) {
      const std::string parent = control->GetParentFieldName();
      if (!parent.empty()) name = parent;
    }
  }
  for (int r = 0; r < RowsCount(); ++r) {
    TPropDesc* p = SearchRow(r)->PropDesc;
    if (!p || !SameText(p->GetName(), name)) continue;
    // The value comes from the search dataset's current record under the resolved name, so a
    // looked-up field yields the underlying value instead of the text it shows.
    TField* source = FDataSet->FindField(name);
    SetCellText(0, r, source ? ValueAsCellText(source->AsString(), FInSeparator) : std::string());
    FocusCell(Col(), r, true);
    Invalidate();
    return;
  }
}

// Repeated calls are harmless: the flag lets the registration run once.
void InitQorSearchGridUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORSearchVectorTitle>();
  DefineClass<TQORSearchVector>();
  DefineClass<TQORSearchGridVectors>();
  // The events a form text binds to the search form's handlers.
  RegisterMethodType<TNotifyFilterEnterKeyDownEvent>("TNotifyFilterEnterKeyDownEvent", mkProcedure,
                                                     {{0, "Sender", "TQORSearchGrid"}, {0, "Shift", "TShiftState"}});
  // The event types are registered ahead of the grid class, whose event properties use them.
  RegisterMethodType<TNotifySelectCellValueEvent>(
      "TNotifySelectCellValueEvent", mkProcedure,
      {{0, "Sender", "TQORSearchGrid"}, {0, "DataIndex", "Integer"}, {0, "Row", "Integer"}, {0, "Field", "TField"}});
  // DataSet is marked as not stored, so the link is not written with the form and has to be made
  // while the program runs.
  DefineClass<TQORSearchGrid>()
      .Prop("DataColumnWidth", &TQORSearchGrid::DataColumnWidth, &TQORSearchGrid::SetDataColumnWidth)
      .Prop("TitleColumnWidth", &TQORSearchGrid::TitleColumnWidth, &TQORSearchGrid::SetTitleColumnWidth)
      .Prop("InSeparator", &TQORSearchGrid::InSeparator, &TQORSearchGrid::SetInSeparator)
      .Prop("DataSet", &TQORSearchGrid::DataSet, &TQORSearchGrid::SetDataSet).Stored(false)
      .Prop("ComboBox", &TQORSearchGrid::ComboBox, &TQORSearchGrid::SetComboBox)
      .Prop("OnEllipsisClick", &TQORSearchGrid::OnEllipsisClick, &TQORSearchGrid::OnEllipsisClick)
      .Prop("OnEnterKeyDown", &TQORSearchGrid::OnEnterKeyDown, &TQORSearchGrid::OnEnterKeyDown)
      .Prop("OnSelectCellValue", &TQORSearchGrid::OnSelectCellValue, &TQORSearchGrid::OnSelectCellValue);
  RegisterRootClasses({TQORSearchGrid::StaticClass()});
}

}  // namespace qor
