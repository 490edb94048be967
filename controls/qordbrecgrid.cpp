/*
 * Lays a data grid on its side, fields down and records across, and fits it to the client area. A
 * layout pass hides the rows of invisible fields, then settles how many records stand side by
 * side, with the widths calculated both before and after that count. Keys are translated to the
 * turned axes before the inherited handler sees them. For statement fields of two particular
 * lists, the pointer's offset becomes a character, the character a parameter number, and a hook
 * supplies the hint text. The last such answer sits in file-level variables shared by the grids of
 * this class.
 */
#include "controls/qordbrecgrid.h"

#include <algorithm>

#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/messages.h"

namespace qor {

namespace {

// The last parameter hint: asked again only for another root identifier or number.
std::string GHintRoot;
std::string GHintText;
int GHintNumber = 0;
bool GHintCached = false;

// The name is upper-cased first, so the field matches in any letter case.
bool IsStatementField(const std::string& Name) {
  const std::string n = UpperCase(Name);
  return n == "INSERTSQL" || n == "MODIFYSQL" || n == "DELETESQL";
}

}  // namespace

void ResetParamHintCache() {
  GHintRoot.clear();
  GHintText.clear();
  GHintNumber = 0;
  GHintCached = false;
}

// CharIndex counts code points from 0, not UTF-8 bytes. In "EXEC X :12, :-3" index 14, the digit
// 3, finds the colon at 12 and gives Number -3, Position 2; index 11, the space after the comma,
// still leads back to ":12" and gives 12 and 1. Both outputs are zeroed first, so they are 0
// whenever the result is False.
bool ParamAtChar(const std::string& Text, int CharIndex, int& Number, int& Position) {
  const std::u32string s = Utf8ToUtf32(Text);
  Number = 0;
  Position = 0;
  if (CharIndex < 0 || CharIndex >= int(s.size())) return false;
  int colon = CharIndex;
  while (colon >= 0 && s[std::size_t(colon)] != U':') --colon;
  if (colon < 0) return false;
  std::size_t p = std::size_t(colon) + 1;
  bool negative = false;
  if (p < s.size() && s[p] == U'-') {
    negative = true;
    ++p;
  }
  // Up to 100 digits are read; more would not fit a number anyway.
  long long n = 0;
  // The cap is applied after each digit, so n cannot overflow however many digits follow, and the
  // cast to int below is exact.
  for (int k = 0; p < s.size() && k < 100 && s[p] >= U'0' && s[p] <= U'9'; ++p, ++k)
    n = std::min<long long>(n * 10 + (s[p] - U'0'), 1000000000LL);
  Number = int(negative ? -n : n);
  // A colon with no digits after it gives 0 and still returns True, with Position 0; GetCellHint
  // rejects that case itself.
  if (Number != 0) {
    int commas = 0;
    for (int i = colon - 1; i >= 0 && s[std::size_t(i)] != U';'; --i)
      if (s[std::size_t(i)] == U',') ++commas;
    Position = commas + 1;
  }
  return true;
}

// Once flipped, the base grid's vectors (fields) are rows and its record lines are columns; the
// width, height and key code below relies on this.
TQORDBRecordGrid::TQORDBRecordGrid(TComponent* AOwner) : TQORCustomDBGrid(AOwner) { SetFlipped(true); }

void TQORDBRecordGrid::AfterConstruction() {
  inherited::AfterConstruction();
  SetDefaultColWidth(160);
  SetScrollBars(ssBoth);
}

void TQORDBRecordGrid::SetFirstColWidth(int Value) {
  FFirstColWidth = Value;
  TQORDBGridOptions o = Options();
  if (Value > 0) o.Include(dgTitles);
  else o.Exclude(dgTitles);
  // LayoutChanged is called directly only when dgTitles already had the wanted state, because the
  // new width must take effect even if no option changes.
  if (o != Options()) SetOptions(o);
  else LayoutChanged();
}

void TQORDBRecordGrid::SetSecondColWidth(int Value) {
  if (Value == FSecondColWidth) return;
  FSecondColWidth = std::max(0, Value);
  LayoutChanged();
}

std::string TQORDBRecordGrid::GetFieldCaption(TField* Field) {
  IPtr<IrFlippedCellDesc> fd;
  if (Field && GetIntfEx(Field, fd) && fd) return fd->GetTitle();
  return inherited::GetFieldCaption(Field);
}

// Needs a window handle, since the widths come from ClientWidth. With captions, column 0 holds
// them and column 1 the values; without captions, column 0 is itself the first value column.
void TQORDBRecordGrid::UpdateVectorWidths() {
  if (!HandleAllocated() || ColCount() == 0) return;
  if (FSecondColWidth > 0) SetDefaultColWidth(FSecondColWidth);
  const int lines = Options().Contains(dgColLines) ? 2 : 0;
  if (Options().Contains(dgTitles) && FixedCols() > 0) {
    int first = FFirstColWidth;
    if (first < 1) {
      first = 0;
      TCanvas* c = MeasuringCanvas();
      if (c && Columns()) {
        TAutoFree<TFont> saved(New<TFont>());
        saved->Assign(c->Font());
        // The captions are drawn in the fixed cells' format: measured with its font.
        TTextFormat* fixed = GridFormat(1);
        c->Font()->Assign(fixed && fixed->Font() ? fixed->Font() : TitleFont());
        for (int i = 0; i < Columns()->Count(); ++i)
          if (TTextTitle* t = Columns()->Items(i)->Title()) first = std::max(first, c->TextWidth(t->Caption()));
        // The canvas font was borrowed for measuring, so it is put back before anyone else uses
        // the canvas.
        c->Font()->Assign(saved.get());
      }
      // The title cell keeps margins of its own on both sides of the text.
      first += 10;
    }
    SetColWidths(0, first);
    // With a client width of 400, captions of 90, grid lines of 1 and dgColLines set, rest is 400
    // - 90 - 4 - 2 = 304. The card takes all of it; with side-by-side records column 1 is only
    // ever narrowed to it.
    const int rest = ClientWidth() - first - 4 * GridLineWidth() - lines;
    if (ColCount() > 1 && (FSecondColWidth == 0 || rest < ColWidths(1))) SetColWidths(1, std::max(1, rest));
  } else {
    SetColWidths(0, std::max(1, ClientWidth() - 2 * GridLineWidth() - lines));
  }
}

// Keeps at least one record line, even for a closed or empty dataset, so that a value column
// remains.
void TQORDBRecordGrid::UpdateRowCount() {
  if (RecordCount() <= 0) SetRecordCount(1);
  UpdateVectorWidths();
  TDataSet* ds = DataLink()->DataSet();
  if (DataLink()->Active() && ds && !ds->IsEmpty() && HandleAllocated()) {
    if (FSecondColWidth != 0) {
      // The 100 is provisional: it gives the grid enough columns to count how many fit. If 6 fit,
      // the link buffers 6 records, and the final count is what the link then holds, for example 4
      // for a short dataset.
      SetRecordCount(100);
      const int fit = std::max(1, VisibleRecordLineCount());
      DataLink()->SetBufferCount(fit);
      SetRecordCount(std::max(1, DataLink()->RecordCount()));
    } else {
      SetRecordCount(1);
      DataLink()->SetBufferCount(1);
    }
  } else {
    SetRecordCount(1);
  }
  // Repeated because the number of columns may have changed since the first call, and column 1 is
  // sized only when it exists.
  UpdateVectorWidths();
  if (Options().Contains(dgRowSelect)) GoToVector(0);
  // A negative current record is treated as 0, and the line moves only if the target exists and
  // differs from the present one.
  const int line = RecordToLine(std::max(0, GetCurrentRecord()));
  if (line < RecordLineCount() && line != RecordLine()) SetRecordLine(line);
}

void TQORDBRecordGrid::UpdateLayout() {
  inherited::UpdateLayout();
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !Columns()) return;
  if (TTextFormat* f = GridFormat(0)) SetDefaultRowHeight(FormatLineHeight(f));
  // A hidden field keeps its row with height -1, so vector numbers still agree with the indexes of
  // Columns().
  for (int i = 0; i < Columns()->Count() && i < VectorCount(); ++i)
    if (!Columns()->Items(i)->Visible()) SetRowHeights(VectorToLine(i), -1);
  UpdateRowCount();
}

// Up and Down become Left and Right because the inherited handler thinks in unturned axes. Left
// and Right step between records only when these stand side by side; on a one-record card they
// give 0. Combinations with Shift or Alt pass through unchanged.
std::uint16_t TQORDBRecordGrid::MapKey(std::uint16_t Key, TShiftState& Shift, bool SideBySide) {
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  if (!ctrl && !shift && !alt) {
    switch (Key) {
      case VK_PRIOR: return VK_HOME;
      case VK_NEXT: return VK_END;
      case VK_LEFT: return SideBySide ? VK_UP : 0;
      case VK_RIGHT: return SideBySide ? VK_DOWN : 0;
      case VK_UP: return VK_LEFT;
      case VK_DOWN: return VK_RIGHT;
      default: return Key;
    }
  }
  if (ctrl && !shift && !alt) {
    switch (Key) {
      case VK_PRIOR: Shift.Exclude(ssCtrl); return VK_HOME;
      case VK_NEXT: Shift.Exclude(ssCtrl); return VK_END;
      case VK_UP: case VK_DOWN: Shift.Exclude(ssCtrl); return Key;
      default: return Key;
    }
  }
  return Key;
}

void TQORDBRecordGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // MapKey may take Ctrl out of Shift; this is the local copy, and the inherited handler must get
  // the same reduced state.
  const std::uint16_t mapped = MapKey(Key, Shift, DataVectorWidth() != 0);
  if (mapped == 0) {
    Key = 0;
    return;
  }
  std::uint16_t k = mapped;
  inherited::KeyDown(k, Shift);
  // The caller sees either 0, when the key was consumed, or its original key, never the mapped
  // one.
  Key = k == 0 ? 0 : Key;
}

void TQORDBRecordGrid::Resize() {
  inherited::Resize();
  UpdateVectorWidths();
}

void TQORDBRecordGrid::MouseMove(TShiftState Shift, int X, int Y) {
  // Stored before the inherited call, so whatever that call sets off reads the current position.
  HintX = X;
  inherited::MouseMove(Shift, X, Y);
}

int TQORDBRecordGrid::LineStep(bool Forward) {
  // A line past the window's edge: the window moves by one record.
  const int active = DataLink()->ActiveRecord();
  // With 5 buffered records and record 3 active, forward gives 2 and backward -4: each lands just
  // outside the buffered range 0 to 4.
  return Forward ? std::max(1, DataLink()->RecordCount() - active) : -(active + 1);
}

std::string TQORDBRecordGrid::GetCellHint(int ACol, int ARow) {
  TDataSet* ds = DataLink()->DataSet();
  TListControl* lc = ds ? ListControlOf(ds) : nullptr;
  TListDesc* ld = lc ? lc->ListDesc() : nullptr;
  const std::string list = ld ? ld->GetName() : std::string();
  // A null dataset leaves the list name empty and so returns here, which is why ds can be used
  // below without another check.
  if (!ParamHintHook || (list != "фп_списки" && list != "рп_списки") || !HasData())
    return inherited::GetCellHint(ACol, ARow);
  int vl = 0, rl = 0;
  CellToLines(ACol, ARow, vl, rl);
  TQORDBVector* v = Columns() ? Columns()->Items(LineToVector(vl)) : nullptr;
  const int rec = LineToRecord(rl);
  if (!v || !IsStatementField(v->FieldName()) || rec < 0 || rec >= DataLink()->RecordCount())
    return inherited::GetCellHint(ACol, ARow);
  // Field values are read from the link's active record, so it is switched to the hovered one and
  // restored on both the normal and the exception path.
  const int keep = DataLink()->ActiveRecord();
  std::string text, root;
  TField* field = v->GetField();
  DataLink()->SetActiveRecord(rec);
  try {
    text = field ? field->AsString() : std::string();
    if (TField* r = ds->FindField("ROOTID")) root = r->AsString();
  } catch (...) {
    DataLink()->SetActiveRecord(keep);
    throw;
  }
  DataLink()->SetActiveRecord(keep);
  // The character under the pointer: the shortest prefix wider than the pointer's offset, measured
  // with the font the value is drawn with.
  const std::u32string chars = Utf8ToUtf32(text);
  TCanvas* c = MeasuringCanvas();
  if (!c || chars.empty()) return inherited::GetCellHint(ACol, ARow);
  const int x = HintX - CellRect(ACol, ARow).Left - 2;
  TTextFormat* fmt = v->GetCellFormat(0);
  TAutoFree<TFont> saved(New<TFont>());
  saved->Assign(c->Font());
  c->Font()->Assign(fmt && fmt->Font() ? fmt->Font() : Font());
  // Binary search over prefix lengths. With characters 10 wide and x = 14 in "abc", length 2 (20)
  // is wide enough and length 1 (10) is not, so lo ends at 2 and the character index is 1.
  int lo = 1, hi = int(chars.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (c->TextWidth(Utf32ToUtf8(chars.substr(0, std::size_t(mid)))) > x) hi = mid;
    else lo = mid + 1;
  }
  // When no prefix is wide enough the search ends on the whole text, so this test tells a pointer
  // beyond the text from one on its last character.
  const bool inside = c->TextWidth(Utf32ToUtf8(chars.substr(0, std::size_t(lo)))) > x;
  c->Font()->Assign(saved.get());
  int number = 0, position = 0;
  if (x < 0 || !inside || !ParamAtChar(text, lo - 1, number, position) || number == 0)
    return inherited::GetCellHint(ACol, ARow);
  if (!GHintCached || root != GHintRoot || number != GHintNumber) {
    // The key is stored only after the hook has returned, so an exception in it leaves the
    // previous entry consistent.
    GHintText = ParamHintHook(field, root, number, position);
    GHintRoot = root;
    GHintNumber = number;
    GHintCached = true;
  }
  return GHintText;
}

void TQORDBRecordGrid::RegisterHandlers() {
  // Both scroll bars go to one handler, since records run across here.
  RegisterMessageHandler<TQORDBRecordGrid>(WM_HSCROLL, &TQORDBRecordGrid::WMVScroll);
  RegisterMessageHandler<TQORDBRecordGrid>(WM_VSCROLL, &TQORDBRecordGrid::WMVScroll);
}

void InitQorDBRecGridUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  TQORDBRecordGrid::RegisterHandlers();
  DefineClass<TQORDBRecordGrid>()
      .Prop("FirstColWidth", &TQORDBRecordGrid::FirstColWidth, &TQORDBRecordGrid::SetFirstColWidth).Default(0)
      .Prop("SecondColWidth", &TQORDBRecordGrid::SecondColWidth, &TQORDBRecordGrid::SetSecondColWidth).Default(0);
}

void DoneQorDBRecGridUnit() { ResetParamHintCache(); }

}  // namespace qor
