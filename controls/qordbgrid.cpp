#include "controls/qordbgrid.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <functional>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "script/qorroutines.h"
#include "data/qordb.h"
#include "data/qordbintf.h"
#include "data/qoraccessobj.h"
#include "data/qordblists.h"
#include "data/qorgridsetup.h"
#include "data/qorlistdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/messages.h"

namespace qor {

namespace {

constexpr const char* EmptyText = "(пусто)";
constexpr const char* Nbsp = "\xC2\xA0";
constexpr int MaxMappedFields = 268435454;
constexpr int ThumbRange = 32767;

std::string Upper(const std::string& s) { return UpperCase(s); }

bool IsNumericField(const TField* f) { return Is<TNumericField>(f); }

std::string RemoveAll(std::string s, const std::string& what) {
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
  return s;
}

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t p = s.find(sep); p != std::string::npos; p = s.find(sep, from)) {
    parts.push_back(s.substr(from, p - from));
    from = p + sep.size();
  }
  parts.push_back(s.substr(from));
  return parts;
}

// The names of a ";"-list, trimmed; "*" stays a name of its own.
bool ListHas(const std::string& List, const std::string& Name) {
  const std::string name = Upper(Name);
  for (const std::string& n : Split(List, ";"))
    if (Upper(Trim(n)) == name) return true;
  return false;
}

// Digits only and not empty, spaces removed first.
bool DigitPart(std::string s, int& Out) {
  s = RemoveAll(std::move(s), " ");
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  Out = std::stoi(s);
  return true;
}

// Each record from the first, with the dataset's controls off; back on the first record and the
// controls on again on every path. Without Each only the return to the first record happens.
void WalkRecords(TDataSet* DataSet, const std::function<void()>& Each) {
  DataSet->DisableControls();
  try {
    DataSet->First();
    if (Each)
      for (; !DataSet->Eof(); DataSet->Next()) Each();
    DataSet->First();
  } catch (...) {
    DataSet->EnableControls();
    throw;
  }
  DataSet->EnableControls();
}

// Work inside one update of the grid's vectors: the layout runs once at its end, and not at all
// when the work fails.
template <class F>
void InVectorsUpdate(TQORCustomDBGrid* Grid, F&& Work) {
  Grid->BeginVectorsUpdate();
  try {
    Work();
  } catch (...) {
    Grid->CancelVectorsUpdate();
    throw;
  }
  Grid->EndVectorsUpdate();
}

}  // namespace

bool NameListed(const std::string& List, const std::string& Name) {
  return ListHas(List, "*") || ListHas(List, Name);
}

bool IsFilePathVector(TQORCustomDBGrid* Grid, TQORDBVector* Vector) {
  TField* f = Vector ? Vector->GetField() : nullptr;
  if (!f || !Is<TStringField>(f) || !StartsText("FILEPATH", f->FieldName())) return false;
  return !Vector->GetReadOnly() && f->CanModify() && !Grid->GetReadOnly() && Grid->Options().Contains(dgEditing);
}


TListDesc* DataSetListDesc(TDataSet* DataSet) {
  TListControl* lc = DataSet ? ListControlOf(DataSet) : nullptr;
  return lc ? lc->ListDesc() : nullptr;
}

bool GridSetupsEnabled(TDataSet* DataSet) {
  TListControl* lc = DataSet ? ListControlOf(DataSet) : nullptr;
  TQORDescList* dict = lc && lc->ListDesc() ? lc->DescList() : nullptr;
  return dict && dict->HasGridSetups();
}

std::vector<std::string> ViewFieldNames(TListDesc* List, TGridSetup* View) {
  std::vector<std::string> names;
  if (!List || !List->Views() || List->Views()->Count() == 0) return names;
  if (!View || View->Collection() != List->Views()) View = List->Views()->Items(0);
  // A later view's records are made on first asking: every field asks once, so that the view
  // holds them all (a record it lacked is placed last).
  TViewedFieldDescList* props = static_cast<TViewedListDesc*>(List)->Props();
  if (View->Index() > 0)
    for (int i = 0; props && i < props->Count(); ++i)
      if (TViewedFieldDesc* d = props->Items(i)) d->GetFieldView(View);
  TViewFields* fields = View->ViewFields();
  for (int i = 0; fields && i < fields->Count(); ++i)
    if (TFieldView* fv = fields->GetView(i); fv && fv->FieldDesc())
      names.push_back(static_cast<TNamedCollectionItem*>(fv->FieldDesc())->GetName());
  return names;
}

// ---------------------------------------------------------------------------------------------
// Text colours and date entry.

TColor RecordTextColor(std::int32_t V) {
  static constexpr std::uint8_t Table[16][3] = {
      {0, 0, 0},       {0, 0, 128},   {0, 128, 0},     {0, 255, 255}, {255, 0, 0},     {128, 0, 128},
      {128, 0, 0},     {192, 192, 192}, {128, 128, 128}, {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
      {255, 136, 136}, {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
  if (V >= 16) return TColor(V);
  if (V == -1) return TColor(-1);
  const std::int64_t a = V < 0 ? -std::int64_t(V) : V;
  const auto& c = Table[a % 16];
  return TColor(c[0] | (c[1] << 8) | (c[2] << 16));
}

bool NormaliseDateText(const std::string& Text, std::string& Result) {
  const TFormatSettings& fs = FormatSettings;
  const char ds = fs.DateSeparator, ts = fs.TimeSeparator;
  // Day and month up to the first and second date separators; the rest holds year and time.
  std::size_t p1 = Text.find(ds);
  std::string day = p1 == std::string::npos ? std::string() : Text.substr(0, p1);
  std::string s = p1 == std::string::npos ? Text : Text.substr(p1 + 1);
  std::size_t p2 = s.find(ds);
  std::string month = p2 == std::string::npos ? std::string() : s.substr(0, p2);
  std::string rest = p2 == std::string::npos ? s : s.substr(p2 + 1);
  rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
  std::string year, time;
  if (rest.empty() || rest[0] != ts) {
    const std::size_t sp = rest.find(' '), tp = rest.find(ts);
    if (sp == std::string::npos && tp == std::string::npos) {
      year = rest;
    } else if (sp != std::string::npos && (tp == std::string::npos || sp < tp)) {
      year = rest.substr(0, sp);
      time = rest.substr(sp + 1);
    } else {
      time = rest;
    }
  } else {
    time = rest;
  }
  std::vector<std::string> tparts = Split(time, std::string(1, ts));
  auto tpart = [&](std::size_t i) { return i < tparts.size() ? tparts[i] : std::string(); };

  int todayY = 0, todayM = 0, todayD = 0;
  {
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    todayY = y;
    todayM = m;
    todayD = d;
  }
  int d = todayD, m = todayM, y = todayY, hh = 0, nn = 0, ss = 0;
  DigitPart(day, d);
  DigitPart(month, m);
  if (DigitPart(year, y) && y < 100) y += todayY / 100 * 100;
  DigitPart(tpart(0), hh);
  DigitPart(tpart(1), nn);
  DigitPart(tpart(2), ss);
  TDateTime dd, tt;
  if (!TryEncodeDate(y, m, d, dd) || !TryEncodeTime(hh, nn, ss, 0, tt)) return false;
  Result = FormatDateTime("dd.mm.yyyy hh:nn:ss", dd + tt, fs);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The key table.

TGridKeyAction GridKeyAction(std::uint16_t Key, TShiftState Shift, bool TabOnReturn) {
  using A = TGridKeyAction;
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  if ((shift && !ctrl && Key == VK_INSERT) || (ctrl && Key == 'V')) return A::Paste;
  if (ctrl) {
    switch (Key) {
      case VK_PRIOR: case VK_UP: return A::WindowFirst;
      case VK_NEXT: case VK_DOWN: return A::WindowLast;
      case VK_END: return A::LastRecord;
      case VK_HOME: return A::FirstRecord;
      case VK_LEFT: return A::FirstVector;
      case VK_RIGHT: return A::LastVector;
      case VK_INSERT: case 'C': return A::CopyCell;
      case VK_DELETE: return A::Delete;
      case 'A': return A::SelectAll;
      case 'I': return A::InvertSelection;
      case 'O': return A::DeselectAll;
      case 'D': return A::PasteAllRows;
      case 'S': return A::Post;
      default: return A::None;
    }
  }
  switch (Key) {
    case VK_TAB: return alt ? A::None : shift ? A::PriorVector : A::NextVector;
    case VK_RETURN: return TabOnReturn ? (shift ? A::PriorVector : A::NextVector) : A::None;
    case VK_ESCAPE: return A::Cancel;
    case VK_PRIOR: return A::PageUp;
    case VK_NEXT: return A::PageDown;
    case VK_END: return A::End;
    case VK_HOME: return A::Home;
    case VK_LEFT: return A::Left;
    case VK_RIGHT: return A::Right;
    case VK_UP: return A::Prior;
    case VK_DOWN: return alt ? A::OpenEditor : A::Next;
    case VK_INSERT: return A::Insert;
    case VK_F2: return A::OpenEditor;
    default: return A::None;
  }
}

// ---------------------------------------------------------------------------------------------
// TQORDBVector

TQORCustomDBGrid* TQORDBVector::DBGrid() const { return Cast<TQORCustomDBGrid>(Grid()); }
TQORDBGridVectors* TQORDBVector::DBVectors() const { return Cast<TQORDBGridVectors>(Collection()); }

TDataSet* TQORDBVector::DataSet() const {
  TQORCustomDBGrid* g = DBGrid();
  return g && g->DataLink() ? g->DataLink()->DataSet() : nullptr;
}

void TQORDBVector::BeforeDestruction() {
  FField = nullptr;
  FDisplayField = nullptr;
  inherited::BeforeDestruction();
}

std::string TQORDBVector::GetDisplayName() const {
  return FFieldName.empty() ? inherited::GetDisplayName() : FFieldName;
}

void TQORDBVector::SetName(const std::string& Value) {
  TQORCustomDBGrid* g = DBGrid();
  TField* f = nullptr;
  TDataSet* ds = DataSet();
  if (g && ds && !g->ComponentState().Contains(csLoading) && !Value.empty()) f = FindDataSetField(ds, Value);
  FFieldName = Value;
  if (f != FField) {
    FField = f;
    FDisplayField = nullptr;
    if (f && g) f->FreeNotification(g);
  }
  Changed(false);
}

void TQORDBVector::SetField(TField* Value) {
  if (Value == FField) return;
  FField = Value;
  FDisplayField = nullptr;
  if (Value) {
    if (TQORCustomDBGrid* g = DBGrid()) Value->FreeNotification(g);
    FFieldName = Value->FieldName();
  }
  Changed(false);
}

void TQORDBVector::SetDisplayField(TField* Value) {
  if (Value == FDisplayField) return;
  FDisplayField = Value;
  if (Value)
    if (TQORCustomDBGrid* g = DBGrid()) Value->FreeNotification(g);
}

void TQORDBVector::FieldFreed(TComponent* AComponent) {
  if (AComponent == FField) FField = nullptr;
  if (AComponent == FDisplayField) FDisplayField = nullptr;
}

TField* TQORDBVector::GetField() {
  TDataSet* ds = DataSet();
  if (!FField && !FFieldName.empty() && ds && (ds->Active() || !ds->DefaultFields())) {
    if (TField* f = FindDataSetField(ds, FFieldName)) {
      FField = f;
      if (TQORCustomDBGrid* g = DBGrid()) f->FreeNotification(g);
    }
  }
  if (!FField) return nullptr;
  if (!FDisplayField) {
    // A link field name "*NAME": the column shows, record by record, the field NAME names.
    IPtr<IrPropControl> pc;
    if (FindPropControl(FField, pc) && pc) {
      IPtr<IrPropDesc> pd = pc->GetPropDesc();
      const std::string link = pd ? pd->GetLinkFieldName() : std::string();
      if (link.size() > 1 && link[0] == '*')
        if (TField* df = ds ? ds->FindField(link.substr(1, 99)) : nullptr) SetDisplayField(df);
    }
  }
  if (FDisplayField && FDisplayField->DataSet() && FDisplayField != FField) {
    std::string name;
    try {
      name = FDisplayField->AsString();
    } catch (...) {
    }
    if (TField* shown = name.empty() ? nullptr : FDisplayField->DataSet()->FindField(name)) return shown;
    return FField;
  }
  if (!FDisplayField) SetDisplayField(FField);
  return FField;
}

TTextFormat* TQORDBVector::GetCellFormat(int Kind) {
  if (Kind < 0 || Kind >= 8) return inherited::GetCellFormat(Kind);
  if (!FCellFormatsMade[Kind]) {
    TTextFormat* fmt = nullptr;
    if (TField* f = GetField()) {
      TQORCustomDBGrid* g = DBGrid();
      IPtr<IrCellDesc> cd;
      bool found = false;
      if (g && g->Flipped()) {
        IPtr<IrFlippedCellDesc> fcd;
        if (GetIntfEx(f, fcd) && fcd) {
          cd = IPtr<IrCellDesc>(fcd.get());
          found = true;
        }
      }
      if (!found) GetIntfEx(f, cd);
      if (cd && TextStyles)
        if (TTextStyle* st = TextStyles->FindStyle(cd->GetCellStyle(Kind))) fmt = st->Format();
    }
    FCellFormats[Kind] = fmt;
    FCellFormatsMade[Kind] = true;
  }
  return FCellFormats[Kind] ? FCellFormats[Kind] : inherited::GetCellFormat(Kind);
}

TAlignment TQORDBVector::GetDefaultAlignment() const {
  TField* f = FieldForRead();
  return f ? f->Alignment() : taLeftJustify;
}

std::string TQORDBVector::GetDefaultCaption() const {
  TQORCustomDBGrid* g = DBGrid();
  TField* f = FieldForRead();
  if (!f || !g) return FFieldName;
  TDataSet* ds = f->DataSet();
  if (!g->TitlesFromData() || !ds || !DataSetListDesc(ds)) return g->GetFieldCaption(f);
  // Titles from the data: the companion field NAME_ of column NAME holds the caption, numbers
  // and dates shown with the column's own picture.
  if (TField* c = ds->FindField(f->FieldName() + "_")) {
    try {
      if (c->IsNull()) return {};
      if (Is<TIntegerField>(c) || Is<TLargeintField>(c)) return c->AsString();
      if (auto* n = Cast<TNumericField>(f); n && Is<TNumericField>(c) && !n->DisplayFormat().empty())
        return FormatFloat(n->DisplayFormat(), c->AsFloat());
      if (auto* d = Cast<TDateTimeField>(f); d && Is<TDateTimeField>(c) && !d->DisplayFormat().empty())
        return FormatDateTime(d->DisplayFormat(), c->AsDateTime());
      return c->AsString();
    } catch (...) {
      return EmptyText;
    }
  }
  // A field its descriptor marks takes its title from the data only: without a companion none.
  IPtr<IrPropControl> pc;
  if (FindPropControl(f, pc) && pc)
    if (IPtr<IrPropDesc> pd = pc->GetPropDesc(); pd && pd->GetMarked()) return {};
  return g->GetFieldCaption(f);
}

bool TQORDBVector::GetDefaultImageDisplay() const {
  TField* f = FieldForRead();
  if (!f) return false;
  IPtr<IrDisplayedFieldDesc> dd;
  if (GetIntfEx(f, dd) && dd && dd->GetImageDisplay() != 0) return true;
  TQORDBGridVectors* vs = DBVectors();
  return vs && vs->IsImageField(f);
}

bool TQORDBVector::ReadOnlyByField() const {
  TField* f = FieldForRead();
  if (!f) return false;
  // A calculated cell is the dataset's to fill: typing or pasting into it would only be refused.
  if (f->ReadOnly() || f->FieldKind() == fkCalculated) return true;
  if (TQORDBGridVectors* vs = DBVectors(); vs && vs->ReadOnlyListed(f)) return true;
  if (TQORCustomDBGrid* g = DBGrid(); g && g->DataSource() && !DataSourceCanEdit(g->DataSource())) return true;
  // The dictionary's read-only mark, and the list's key: a key changed in place would name another
  // record (a new record still takes the one typed for it).
  if (TPropControl* pc = GetPropControl(f))
    if (TPropDesc* p = pc->PropDesc(); p && p->ReadOnly()) return true;
  if (TDataSet* ds = f->DataSet(); ds && ds->State() != dsInsert) {
    IPtr<IPrimaryKeyControl> pk;
    if (GetIntfEx(ds, pk) && pk)
      for (const std::string& key : SplitFieldNames(pk->GetKeyFields()))
        if (SameText(key, f->FieldName())) return true;
  }
  if (f->Lookup()) {
    std::vector<std::string> keys = SplitFieldNames(f->KeyFields());
    TField* key = keys.empty() || !f->DataSet() ? nullptr : f->DataSet()->FindField(keys.back());
    if (!key || key->ReadOnly()) return true;
  }
  return false;
}

bool TQORDBVector::GetReadOnly() const { return inherited::GetReadOnly() || ReadOnlyByField(); }

bool TQORDBVector::GetDefaultReadOnly() const {
  TQORCustomDBGrid* g = DBGrid();
  return inherited::GetDefaultReadOnly() || (g && !g->Options().Contains(dgEditing)) || ReadOnlyByField();
}

void TQORDBVector::AssignVector(TTextVector* Source) {
  inherited::AssignVector(Source);
  if (auto* v = Cast<TQORDBVector>(Source)) SetFieldName(v->FieldName());
}

int TQORDBVector::GetDefaultWidth() const {
  TQORCustomDBGrid* g = DBGrid();
  if (!g) return 64;
  TField* f = FieldForRead();
  if (!f) return g->DefaultColWidth();
  // A stored grid setup in force keeps its own widths, in characters.
  int chars = f->DisplayWidth();
  if (TGridSetup* view = g->GridSetupView(); view && view->Index() > 0)
    if (TPropControl* pc = GetPropControl(f)) chars = pc->DisplayWidth(view);
  if (chars == 0) return 64;
  TCanvas* c = const_cast<TQORCustomDBGrid*>(g)->MeasuringCanvas();
  if (!c) return 64;
  TAutoFree<TFont> saved(New<TFont>());
  saved->Assign(c->Font());
  c->Font()->Assign(g->Font());
  const int charWidth = c->TextWidth("0") + 1;
  const std::string title = Title() ? Title()->Caption() : std::string();
  int w = std::max<int>(chars, int(Utf8ToUtf32(title).size())) * charWidth;
  if (g->Options().Contains(dgTitles)) {
    c->Font()->Assign(g->TitleFont());
    // A list's title keeps room for the sort mark drawn at its right edge, so that a sorted
    // column's caption is not cut by it: the mark, a pixel each side of it, the caption's right
    // margin and the grid line, with a few pixels for a screen font wider than the measure.
    const int mark = !g->Flipped() && g->Glyphs() ? g->Glyphs()->Width() + 2 + CellTextMargin + 1 + 4 : 0;
    w = std::max(w, c->TextWidth(title) + 6 + mark);
  }
  c->Font()->Assign(saved.get());
  return w;
}

bool TQORDBVector::CanEdit() {
  TField* f = GetField();
  return inherited::CanEdit() && f && f->CanModify() && (!f->IsBlob() || f->OnSetText.Assigned());
}

int TQORDBVector::GetEditorStyle() {
  TField* f = GetField();
  return inherited::GetEditorStyle() | (f && f->Lookup() ? 1 : 0);
}

int TQORDBVector::GetMaxLength() {
  TField* f = GetField();
  return Is<TStringField>(f) ? f->Size() : 0;
}

std::string TQORDBVector::GetEditMask() {
  TField* f = GetField();
  return f ? f->EditMask() : std::string();
}

std::string TQORDBVector::GetEditText() {
  TField* f = GetField();
  if (!f) return EmptyText;
  try {
    return f->Text();
  } catch (...) {
    return EmptyText;
  }
}

std::string TQORDBVector::GetDisplayText() {
  TField* f = GetField();
  if (!f) return EmptyText;
  try {
    return f->DisplayText();
  } catch (...) {
    return EmptyText;
  }
}

bool TQORDBVector::IsValidChar(char32_t Ch) {
  TField* f = GetField();
  return f && f->IsValidChar(Ch);
}

char32_t TQORDBVector::GetPasswordChar() { return Upper(FFieldName) == "PASSWORD" ? U'*' : 0; }

void TQORDBVector::SetEditText(const std::string& Text) {
  TField* f = GetField();
  if (!f) return;
  if (Is<TDateTimeField>(f) && !f->EditMask().empty()) {
    if (std::none_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      f->Clear();
      return;
    }
    std::string normal;
    if (!NormaliseDateText(Text, normal)) {
      MessageDlg("Такой даты не существует", mtError, TMsgDlgButtons{mbOK});
      return;
    }
    f->SetText(normal);
    return;
  }
  if (Is<TBooleanField>(f)) {
    const std::string t = Trim(Text);
    if (t.empty()) {
      if (!f->Required()) f->Clear();
      return;
    }
    switch (t[0]) {
      case '+': case '1': case 'T': case 'Y': case 't': case 'y': f->SetAsBoolean(true); return;
      case '-': case '0': case 'F': case 'N': case 'f': case 'n': f->SetAsBoolean(false); return;
      default: break;
    }
  }
  f->SetText(Text);
}

int TQORDBVector::GetDataType() {
  TField* f = GetField();
  return f ? int(f->DataType()) : 0;
}

bool TQORDBVector::IsNull() {
  TField* f = GetField();
  return !f || f->IsNull();
}

Variant TQORDBVector::GetValue() {
  TField* f = GetField();
  return f ? f->Value() : Variant();
}

// ---------------------------------------------------------------------------------------------
// Passthrough columns

bool TQORDBPassthroughVector::PassesThrough() {
  TQORCustomDBGrid* g = DBGrid();
  return g && g->HasData() && GetField();
}

TTextTitle* TQORDBPassthroughVector::CreateTitle(TCollection* ACollection) {
  return New<TQORDBPassthroughColumnTitle>(ACollection, this);
}

void TQORDBPassthroughVector::SetAlignment(TAlignment Value) {
  if (PassesThrough()) GetField()->SetAlignment(Value);
  else inherited::SetAlignment(Value);
}

void TQORDBPassthroughVector::SetReadOnly(bool Value) {
  if (PassesThrough()) GetField()->SetReadOnly(Value);
  else inherited::SetReadOnly(Value);
}

void TQORDBPassthroughVector::SetWidth(int Value) {
  TQORCustomDBGrid* g = DBGrid();
  if (g && g->VectorsUpdateDepth() > 0 && !IsWidthStored()) return;
  inherited::SetWidth(Value);
}

void TQORDBPassthroughVector::SetField(TField* Value) {
  inherited::SetField(Value);
  if (!Value) {
    SetFieldName({});
    RestoreDefaults();
  }
}

void TQORDBPassthroughVector::SetIndex(int Value) {
  TQORCustomDBGrid* g = DBGrid();
  TQORDBGridVectors* cols = DBVectors();
  TField* f = BoundField();
  TDataSet* ds = g && g->HasData() ? g->DataLink()->DataSet() : nullptr;
  if (!g || !cols || !f || Value == Index() || g->VectorsUpdateDepth() > 0 || !GridSetupsEnabled(ds)) {
    inherited::SetIndex(Value);
    return;
  }
  // The relayout the move starts waits until the field and the setup follow it.
  InVectorsUpdate(g, [&] {
    inherited::SetIndex(Value);
    FollowColumnOrder();
  });
}

void TQORDBPassthroughVector::FollowColumnOrder() {
  TQORCustomDBGrid* g = DBGrid();
  TQORDBGridVectors* cols = DBVectors();
  TField* f = BoundField();
  TDataSet* ds = g->DataLink()->DataSet();
  // The field goes right after the field of the column before it (before the next one's when
  // it is first), so the dataset's order among the columns' fields is the columns' order.
  const int at = Index();
  TField* prev = at > 0 ? cols->Items(at - 1)->BoundField() : nullptr;
  TField* next = at + 1 < cols->Count() ? cols->Items(at + 1)->BoundField() : nullptr;
  if (prev && prev->DataSet() == ds)
    f->SetIndex(prev->Index() + (f->Index() > prev->Index() ? 1 : 0));
  else if (next && next->DataSet() == ds)
    f->SetIndex(next->Index() - (f->Index() < next->Index() ? 1 : 0));
  // The same in the setup in force: its record of the field follows its neighbour's.
  TGridSetup* view = g->GridSetupView();
  TListDesc* list = DataSetListDesc(ds);
  if (!view || !list || view->Index() == 0) return;
  auto record = [&](TField* field) -> TFieldView* {
    return field ? view->GetPropView(field->FieldName()) : nullptr;
  };
  TFieldView* mine = record(f);
  TViewFields* fields = view->ViewFields();
  if (!mine || !fields) return;
  const int own = fields->IndexOf(mine);
  if (TFieldView* p = record(prev); p && fields->IndexOf(p) >= 0) {
    const int pi = fields->IndexOf(p);
    mine->SetIndex(pi + (own > pi ? 1 : 0));
  } else if (TFieldView* n = record(next); n && fields->IndexOf(n) >= 0) {
    const int ni = fields->IndexOf(n);
    mine->SetIndex(ni - (own < ni ? 1 : 0));
  }
}

void TQORDBPassthroughColumnTitle::SetCaption(const std::string& Value) {
  auto* v = Cast<TQORDBPassthroughVector>(Vector());
  if (v && v->PassesThrough()) v->GetField()->SetDisplayLabel(Value);
  else inherited::SetCaption(Value);
}

// ---------------------------------------------------------------------------------------------
// TQORDBGridVectors

TQORCustomDBGrid* TQORDBGridVectors::DBGrid() const { return Cast<TQORCustomDBGrid>(Grid()); }

TField* TQORDBGridVectors::FieldOf(int I) const {
  TQORDBVector* v = I >= 0 && I < Count() ? Items(I) : nullptr;
  return v ? v->GetField() : nullptr;
}

void TQORDBGridVectors::SetItem(int I, TQORDBVector* Source) {
  if (TQORDBVector* v = I >= 0 && I < Count() ? Items(I) : nullptr) v->Assign(Source);
}

void TQORDBGridVectors::SetHidden(const std::string& Value) {
  if (Value == FHidden) return;
  FHidden = Value;
  Reset();
}

void TQORDBGridVectors::SetImageListFields(const std::string& Value) {
  if (Value == FImageListFields) return;
  FImageListFields = Value;
  Reset();
}

void TQORDBGridVectors::SetReadOnly(const std::string& Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (TQORCustomDBGrid* g = DBGrid()) {
    g->LayoutChanged();
    g->Invalidate();
  }
}

void TQORDBGridVectors::SetVisible(const std::string& Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Reset();
}

bool TQORDBGridVectors::ShowsField(TField* Field) const {
  if (!Field) return false;
  if (TQORCustomDBGrid* g = DBGrid(); g && g->AccessHidden(Field)) return false;
  if (NameListed(FVisible, Field->FieldName())) return true;
  if (NameListed(FHidden, Field->FieldName())) return false;
  TQORCustomDBGrid* g = DBGrid();
  return g ? g->IsFieldVisible(Field) : Field->Visible();
}

bool TQORDBGridVectors::IsImageField(TField* Field) const {
  return Field && NameListed(FImageListFields, Field->FieldName());
}

bool TQORDBGridVectors::ReadOnlyListed(TField* Field) const {
  // "*" with a name: every field but that one.
  return Field && ListHas(FReadOnly, "*") != ListHas(FReadOnly, Field->FieldName());
}

void TQORDBGridVectors::Reset() {
  TQORCustomDBGrid* g = DBGrid();
  if (g) InVectorsUpdate(g, [&] { Clear(); });
}

void TQORDBGridVectors::RebuildColumns() {
  TQORCustomDBGrid* g = DBGrid();
  TDataSet* ds = g ? g->DataLink()->DataSet() : nullptr;
  if (!ds) return;
  std::vector<std::string> names;
  if (TGridSetup* setup = g->GridSetupView()) names = ViewFieldNames(DataSetListDesc(ds), setup);
  if (names.empty())
    for (int i = 0; i < ds->Fields()->Count(); ++i) names.push_back(ds->Fields()->Fields(i)->FieldName());
  InVectorsUpdate(g, [&] {
    Clear();
    for (const std::string& name : names) New<TQORDBVector>(this)->SetFieldName(name);
  });
}

// ---------------------------------------------------------------------------------------------
// TQORGridDataLink

int TQORGridDataLink::AddMapping(TField* Field) {
  if (FieldCount >= MaxMappedFields) throw EQORDBGridError("Too many columns");
  FieldMap.push_back(Field ? Field->Index() : -1);
  if (Field) Field->FreeNotification(Grid);
  return FieldCount++;
}

int TQORGridDataLink::AddMapping(const std::string& FieldName) {
  TDataSet* ds = DataSet();
  TField* f = nullptr;
  if (ds) f = SparseMap ? FindDataSetField(ds, FieldName) : DataSetFieldByName(ds, FieldName);
  return AddMapping(f);
}

void TQORGridDataLink::ClearMapping() {
  FieldMap.clear();
  FieldCount = 0;
}

TField* TQORGridDataLink::Fields(int I) const {
  const int idx = MappedIndex(I);
  TDataSet* ds = DataSet();
  return idx >= 0 && ds && idx < ds->Fields()->Count() ? ds->Fields()->Fields(idx) : nullptr;
}

bool TQORGridDataLink::DefaultFields() const {
  TDataSet* ds = DataSet();
  if (!ds) return true;
  if (SparseMap && std::find(FieldMap.begin(), FieldMap.end(), -1) != FieldMap.end()) return false;
  return ds->DefaultFields();
}

void TQORGridDataLink::Reset() {
  if (Modified) {
    // The link's own handling: the values come back and the mark goes, so the next reset leaves
    // the record (with the mark kept, Escape never left an edit made in the cell editor).
    RecordChanged(nullptr);
    return;
  }
  TDataSet* ds = DataSet();
  if (!ds) return;
  IPtr<ICanceledDataSet> cd;
  GetIntfEx(ds, cd);
  if (cd) {
    cd->SetCanceling(true);
    if (ds->State() == dsInsert) cd->SetCancelingInsert(true);
  }
  try {
    ds->Cancel();
  } catch (...) {
    if (cd) {
      cd->SetCanceling(false);
      cd->SetCancelingInsert(false);
    }
    throw;
  }
  if (cd) {
    cd->SetCanceling(false);
    cd->SetCancelingInsert(false);
  }
}

void TQORGridDataLink::ActiveChanged() { Grid->LinkActive(Active()); }

void TQORGridDataLink::DataSetChanged() {
  Grid->DataChanged();
  Modified = false;
  Grid->SyncWithData();
  if (!Active() || !Grid->EditorMode() || !Grid->InplaceEditor()) return;
  // Text typed into a row that went behind the cell's back (a refused row given up by its post, a
  // cancel from elsewhere) closes the open cell, focused or not: it must not stay there to be
  // written into the record the list is on now.
  TGridVector* v = Grid->CurrentVector();
  if (!Editing() && v && Grid->InplaceEditor()->GetText() != v->GetEditText()) {
    Grid->HideEditor();
    return;
  }
  if (Grid->Focused()) Grid->InplaceEditor()->UpdateContents();
}

void TQORGridDataLink::DataSetScrolled(int Distance) { Grid->Scroll(Distance); }

void TQORGridDataLink::FocusControl(TField* Field) {
  for (int i = 0; Grid->Columns() && i < Grid->Columns()->Count(); ++i)
    if (Grid->Columns()->FieldOf(i) == Field) {
      Grid->SelectVector(i);
      return;
    }
}

void TQORGridDataLink::EditingChanged() { Grid->EditingChanged(); }

void TQORGridDataLink::LayoutChanged() {
  Grid->LayoutChanged();
  TDataLink::LayoutChanged();
}

void TQORGridDataLink::RecordChanged(TField* Field) {
  Grid->RecordChanged(Field);
  Modified = false;
}

void TQORGridDataLink::UpdateData() {
  InUpdateData = true;
  try {
    if (Modified) Grid->StoreEditText();
  } catch (...) {
    InUpdateData = false;
    throw;
  }
  Modified = false;
  InUpdateData = false;
}

// ---------------------------------------------------------------------------------------------
// TQORDBBookmarkList

TQORDBBookmarkList::TQORDBBookmarkList(TQORCustomDBGrid* AGrid) : TQORBookmarkList(AGrid) {}

TDataSet* TQORDBBookmarkList::DataSet() const {
  auto* g = static_cast<TQORCustomDBGrid*>(Grid);
  return g->DataLink() ? g->DataLink()->DataSet() : nullptr;
}

bool TQORDBBookmarkList::IsValidBookmark(const std::string& Bookmark) {
  TDataSet* ds = DataSet();
  return ds && ds->BookmarkValid(Bookmark);
}
void TQORDBBookmarkList::EndBatch() {
  if (TDataSet* ds = DataSet()) ds->EnableControls();
}
void TQORDBBookmarkList::BeginBatch() {
  if (TDataSet* ds = DataSet()) ds->DisableControls();
}
void TQORDBBookmarkList::CheckBrowseMode() {
  if (TDataSet* ds = DataSet()) ds->CheckBrowseMode();
}
void TQORDBBookmarkList::DeleteAt(const std::string& Bookmark) {
  if (TDataSet* ds = DataSet()) {
    ds->SetBookmark(Bookmark);
    ds->Delete();
  }
}
int TQORDBBookmarkList::Compare(const std::string& A, const std::string& B) {
  TDataSet* ds = DataSet();
  return ds ? ds->CompareBookmarks(A, B) : A.compare(B);
}
std::string TQORDBBookmarkList::CurrentRow() {
  TQORBookmarkList::CurrentRow();
  TDataSet* ds = DataSet();
  return ds ? ds->Bookmark() : std::string();
}
void TQORDBBookmarkList::UpdateCursor() {
  if (TDataSet* ds = DataSet()) ds->UpdateCursorPos();
}

void TQORDBBookmarkList::Walk(TWalk How) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  std::vector<std::string> chosen;
  // While the walk comes in the bookmarks' order the old selection is read alongside it, one step
  // at a time; otherwise each record is looked up.
  bool ordered = true;
  int next = 0;
  std::string last;
  WalkRecords(ds, [&] {
    if (How == TWalk::DeselectAll) return;
    std::string b = ds->Bookmark();
    if (How == TWalk::SelectAll) {
      chosen.push_back(std::move(b));
      return;
    }
    if (ordered && !last.empty() && Compare(last, b) > 0) ordered = false;
    bool selected = false;
    if (ordered) {
      while (next < List->Count() && Compare(List->Strings(next), b) < 0) ++next;
      selected = next < List->Count() && Compare(List->Strings(next), b) == 0;
    } else {
      int at = 0;
      selected = Find(b, at);
    }
    last = b;
    if (!selected) chosen.push_back(std::move(b));
  });
  // The walk's order is the bookmarks' order for the usual datasets; others are sorted here.
  auto less = [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; };
  if (!std::is_sorted(chosen.begin(), chosen.end(), less)) std::sort(chosen.begin(), chosen.end(), less);
  List->BeginUpdate();
  try {
    List->Clear();
    for (std::string& b : chosen) List->Add(b);
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
  Cache.clear();
  CacheIndex = -1;
  if (Grid) Grid->Invalidate();
}

HRESULT TDBGridMultiSelect::QueryInterface(const TGUID& iid, void** obj) { return FGrid->QueryInterface(iid, obj); }

// ---------------------------------------------------------------------------------------------
// TQORCustomDBGrid

namespace {
int GFastScroll = 0;  // 0: not read yet; -1 off; else the number
}  // namespace

int TQORCustomDBGrid::FastScrollSetting() {
  if (GFastScroll != 0) return GFastScroll;
  std::string v;
  if (RootEnv && RootEnv->Params) {
    v = RootEnv->Params->GetValue("FASTSCROLL");
    if (v.empty()) v = RootEnv->Params->ReadString("SYSTEM", "FASTSCROLL", "Y");
  } else {
    v = "Y";
  }
  v = Trim(v);
  if (v == "N" || v == "n" || v == "0") {
    GFastScroll = -1;
  } else if (!v.empty() && v[0] >= '0' && v[0] <= '9') {
    std::size_t n = 0;
    while (n < v.size() && n < 9 && v[n] >= '0' && v[n] <= '9') ++n;
    GFastScroll = std::max(1, std::stoi(v.substr(0, n)));
  } else {
    GFastScroll = 1;
  }
  return GFastScroll;
}

void TQORCustomDBGrid::ResetFastScrollSetting() { GFastScroll = 0; }

TQORCustomDBGrid::TQORCustomDBGrid(TComponent* AOwner) : TQORCustomGrid(AOwner) {}

void TQORCustomDBGrid::AfterConstruction() {
  inherited::AfterConstruction();
  FDataLink = New<TQORGridDataLink>(this);
  FBookmarks = New<TQORDBBookmarkList>(this);
  FocusOnMouseDown = true;
  SetScrollBars(ssNone);
  SetFixedRecordCount(1);
  SetFixedVectorCount(1);
  SummaRedColor = true;
  SetFixedDataVecs(0);
  LastHintCol = LastHintRow = -1;
  GridSetupNumber = 0;
  FScrollTimer = New<TTimer>(this);
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetOnTimer(BindNotify<&TQORCustomDBGrid::ScrollTimerFired>(this));
}

void TQORCustomDBGrid::BeforeDestruction() {
  EndFastScroll();
  if (FDataLink) FDataLink->SetDataSource(nullptr);
  inherited::BeforeDestruction();
  FreeAndNil(FBookmarks);
  FreeAndNil(FDataLink);
}

TTextVectors* TQORCustomDBGrid::CreateVectors() {
  return New<TQORDBGridVectors>(TQORDBVector::StaticClass(), this);
}

std::string TQORCustomDBGrid::HiddenFields() const { return Columns() ? Columns()->Hidden() : std::string(); }
void TQORCustomDBGrid::SetHiddenFields(const std::string& v) { Columns()->SetHidden(v); }
std::string TQORCustomDBGrid::ImageListFields() const { return Columns() ? Columns()->ImageListFields() : std::string(); }
void TQORCustomDBGrid::SetImageListFields(const std::string& v) { Columns()->SetImageListFields(v); }
std::string TQORCustomDBGrid::ReadOnlyFields() const { return Columns() ? Columns()->ReadOnly() : std::string(); }
void TQORCustomDBGrid::SetReadOnlyFields(const std::string& v) { Columns()->SetReadOnly(v); }
std::string TQORCustomDBGrid::VisibleFields() const { return Columns() ? Columns()->Visible() : std::string(); }
void TQORCustomDBGrid::SetVisibleFields(const std::string& v) { Columns()->SetVisible(v); }

void TQORCustomDBGrid::SetScrollDisableInterval(int Value) {
  const int setting = FastScrollSetting();
  if (setting < 0) return;
  FScrollDisableInterval = setting > 1 && Value > 0 ? setting : Value;
}

TGridSetup* TQORCustomDBGrid::GridSetupView() const { return Cast<TGridSetup>(GridSetup()); }

void TQORCustomDBGrid::SetGridSetup(TObject* Value) {
  if (Value == GridSetup()) return;
  FGridSetup = Value ? TWeakRef(Value) : TWeakRef();
  LayoutChanged();
}

void TQORCustomDBGrid::SelectGridSetup() {
  TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
  if (!GridSetupsEnabled(ds)) return;
  SetGridSetup(FindGridSetup(this, this, GridSetupNumber, false));
}

void TQORCustomDBGrid::SelectGridSetupView(int Number) {
  TListDesc* list = DataSetListDesc(FDataLink ? FDataLink->DataSet() : nullptr);
  if (!list || !list->Views() || Number < 0) return;
  SetGridSetup(list->Views()->Items(Number));
}

void TQORCustomDBGrid::SetTitlesFromData(bool Value) {
  if (Value == FTitlesFromData) return;
  FTitlesFromData = Value;
  LayoutChanged();
}

void TQORCustomDBGrid::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  EndFastScroll();
  ClearSelection();
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  LinkActive(FDataLink->HasData());
}

TField* TQORCustomDBGrid::SelectedField() {
  if (!Columns()) return nullptr;
  return Columns()->FieldOf(VectorIndex());
}

void TQORCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FFastScrollDataSet) {
    FFastScrollDataSet = nullptr;
    FFastScrollDisabled = false;
  }
  if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  if (FDataLink && AComponent == FDataLink->TextColorField) FDataLink->TextColorField = nullptr;
  if (Is<TField>(AComponent) && Columns())
    for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->FieldFreed(AComponent);
}

// -- Notices of the link ------------------------------------------------------------------------

void TQORCustomDBGrid::DoRowEnter() {
  if (OnRowEnter.Assigned()) OnRowEnter(this);
}

void TQORCustomDBGrid::DoRowExit() {
  IncrementalSearchText.clear();
  if (OnRowExit.Assigned()) OnRowExit(this);
}

void TQORCustomDBGrid::DataChanged() {
  if (!HandleAllocated()) return;
  LayoutChanged();
  UpdateRowCount();
  UpdateScrollBar();
  Invalidate();
}

void TQORCustomDBGrid::EditingChanged() {
  if (FDataLink->Editing()) EditRow = RecordLine();
  if (Options().Contains(dgIndicator)) Invalidate();
}

std::string TQORCustomDBGrid::GetFieldCaption(TField* Field) {
  if (!Field) return {};
  IPtr<IrCellDesc> cd;
  if (GetIntfEx(Field, cd) && cd) return cd->GetTitle();
  return Field->DisplayLabel();
}

bool TQORCustomDBGrid::IsFieldVisible(TField* Field) {
  if (!Field) return false;
  IPtr<IrPropControl> pc;
  if (FindPropControl(Field, pc) && pc) {
    // The data layer's control answers for the view in force; the interface knows the first one.
    if (auto* c = Cast<TPropControl>(pc->GetPropControl())) return c->Visible(GridSetupView());
    return pc->GetVisible();
  }
  return Field->Visible();
}

void TQORCustomDBGrid::LinkActive(bool Value) {
  if (!Value && EditorMode()) HideEditor();
  if (FBookmarks) FBookmarks->SetLinkActive(Value);
  LayoutChanged();
  UpdateScrollBar();
  if (Value && Options().Contains(dgAlwaysShowEditor)) ShowEditor();
  if (Value) Invalidate();
}

void TQORCustomDBGrid::RecordChanged(TField* Field) {
  Invalidate();
  if (!EditorMode() || !InplaceEditor() || FDataLink->InUpdateData) return;
  if (!Field || Field == SelectedField()) InplaceEditor()->UpdateContents();
}

void TQORCustomDBGrid::Scroll(int Distance) {
  if (!FDataLink->Active()) return;
  const int line = RecordToLine(FDataLink->ActiveRecord());
  if (Distance == 0) {
    // A move inside the window (a click on another row): the window stays, the current line
    // follows the record, and the editor with it.
    if (line >= RecordLineCount() || line == RecordLine()) return;
    if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
    SetRecordLine(line);
    return;
  }
  if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
  if (line < RecordLineCount()) SetRecordLine(line);
  // A move within the window repaints the moved lines; a longer one the data area: one
  // invalidation serves both here.
  Invalidate();
  UpdateScrollBar();
}

void TQORCustomDBGrid::UpdateVectorWidths() {
  if (!Columns()) return;
  for (int i = 0; i < Columns()->Count() && i < VectorCount(); ++i) {
    const int w = Columns()->Items(i)->Width();
    const int line = VectorToLine(i);
    if (Flipped()) continue;
    if (line >= 0 && line < ColCount()) SetColWidths(line, w < 0 ? 0 : w);
  }
  if (Options().Contains(dgIndicator) && !Flipped() && ColCount() > 0) SetColWidths(0, 12);
}

void TQORCustomDBGrid::UpdateRowCount() {
  if (RecordCount() <= 0) SetRecordCount(1);
  TDataSet* ds = FDataLink->DataSet();
  if (FDataLink->Active() && ds && !ds->IsEmpty() && HandleAllocated()) {
    SetRecordCount(1000);
    const int rows = std::max(1, VisibleRecordLineCount());
    FDataLink->SetBufferCount(rows);
    SetRecordCount(std::max(1, FDataLink->RecordCount()));
    if (Options().Contains(dgRowSelect)) GoToVector(0);
  } else {
    SetRecordCount(1);
  }
  const int line = RecordToLine(std::max(0, GetCurrentRecord()));
  if (line < RecordLineCount() && line != RecordLine()) SetRecordLine(line);
}

void TQORCustomDBGrid::BuildFieldMap() {
  TDataSet* ds = FDataLink->DataSet();
  bool persistent = false;
  for (int i = 0; i < Columns()->Count(); ++i)
    if (!Is<TQORDBPassthroughVector>(Columns()->Items(i))) persistent = true;
  FDataLink->SparseMap = persistent;
  FDataLink->TextColorField = nullptr;
  if (persistent) {
    for (int i = 0; i < Columns()->Count(); ++i) FDataLink->AddMapping(Columns()->Items(i)->FieldName());
  } else {
    // A list's fields in the order of its view; other datasets' in field order.
    std::vector<std::string> names = ViewFieldNames(DataSetListDesc(ds), GridSetupView());
    if (names.empty())
      for (int i = 0; i < ds->Fields()->Count(); ++i) names.push_back(ds->Fields()->Fields(i)->FieldName());
    for (const std::string& name : names) {
      if (Upper(name) == "TEXTCOLOR") continue;
      TField* f = FindDataSetField(ds, name);
      if (f && Columns()->ShowsField(f)) FDataLink->AddMapping(f);
    }
  }
  const std::string colourName = TextColorFieldName.empty() ? std::string("TEXTCOLOR") : TextColorFieldName;
  if (TField* tc = FindDataSetField(ds, colourName)) {
    FDataLink->TextColorField = tc;
    tc->FreeNotification(this);
  }
}

void TQORCustomDBGrid::UpdateLayout() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !Columns()) return;
  TQORDBGridVectors* cols = Columns();
  // Stored columns and passthrough ones together: the stored columns win.
  bool ordinary = false, mixed = false;
  for (int i = 0; i < cols->Count(); ++i) {
    const bool pass = Is<TQORDBPassthroughVector>(cols->Items(i));
    if (!pass) ordinary = true;
    else if (ordinary) mixed = true;
  }
  if (mixed || ordinary)
    for (int i = cols->Count() - 1; i >= 0; --i)
      if (Is<TQORDBPassthroughVector>(cols->Items(i))) cols->Items(i)->Free();
  FDataLink->ClearMapping();
  const bool data = FDataLink->HasData();
  if (data) BuildFieldMap();
  const bool persistent = FDataLink->SparseMap && cols->Count() > 0;
  if (persistent) {
    for (int i = 0; i < cols->Count(); ++i) cols->Items(i)->FieldFreed(cols->Items(i)->BoundField());
  } else if (!data) {
    cols->Clear();
  } else {
    for (int i = cols->Count() - 1; i >= 0; --i) {
      TField* f = cols->Items(i)->BoundField();
      bool mapped = false;
      for (int m = 0; f && m < FDataLink->FieldCount; ++m) mapped = mapped || FDataLink->Fields(m) == f;
      if (!mapped) cols->Items(i)->Free();
    }
    for (int m = 0; m < FDataLink->FieldCount; ++m) {
      TField* f = FDataLink->Fields(m);
      int found = -1;
      for (int i = m; i < cols->Count() && found < 0; ++i)
        if (cols->Items(i)->BoundField() == f) found = i;
      if (found >= 0) {
        if (found != m) cols->Items(found)->SetIndex(m);
      } else {
        auto* v = New<TQORDBPassthroughVector>(cols);
        v->SetIndex(m);
        v->SetField(f);
      }
    }
  }
  const int fixedVectors = Options().Contains(dgIndicator) ? 1 : 0;
  SetFixedDataVecs(0);
  SetFixedVectorCount(fixedVectors);
  // The title line, with the extended titles' levels above it.
  const int levels = ExtendedTitles() ? ExtendedTitles()->LevelCount() + 1 : 0;
  SetFixedRecordCount(Options().Contains(dgTitles) ? 1 + levels : 0);
  SetVectorCount(std::max(1, cols->Count()));
  UpdateVectorWidths();
  FitTitleHeight();
  UpdateRowCount();
  UpdateScrollBar();
  Invalidate();
}

void TQORCustomDBGrid::CreateWnd() {
  inherited::CreateWnd();
  LayoutChanged();
}

void TQORCustomDBGrid::Loaded() {
  inherited::Loaded();
  if (Columns() && Columns()->Count() > 0) SetVectorCount(Columns()->Count());
  LayoutChanged();
}

// -- Data contract -----------------------------------------------------------------------------

int TQORCustomDBGrid::GetRecordState() {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds) return 0;
  switch (ds->State()) {
    case dsBrowse: return 1;
    case dsEdit: return 2;
    case dsInsert: return 3;
    default: return 0;
  }
}

int TQORCustomDBGrid::GetIndicatorGlyph() {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds) return gGlyphArrow;
  return ds->State() == dsEdit ? gGlyphEdit : ds->State() == dsInsert ? gGlyphInsert : gGlyphArrow;
}

void TQORCustomDBGrid::SetActiveRecord(int Index) {
  // The window's filled part only: an empty dataset still shows one (empty) row.
  if (Index >= 0 && Index < FDataLink->RecordCount()) FDataLink->SetActiveRecord(Index);
}

bool TQORCustomDBGrid::IsRecordSelected() {
  if (!Options().Contains(dgMultiSelect) || !HasData() || FBookmarks->Count() == 0) return false;
  TDataSet* ds = FDataLink->DataSet();
  if (ds->Eof() && ds->IsEmpty()) return false;
  int at = 0;
  return FBookmarks->Find(ds->Bookmark(), at);
}

void TQORCustomDBGrid::ClearSelection() {
  // The anchor goes with the selection: it may name a record that is deleted next.
  FSelecting = false;
  FSelectionAnchor.clear();
  if (FBookmarks && FBookmarks->Count() > 0) {
    FBookmarks->Clear();
    Invalidate();
  }
}

bool TQORCustomDBGrid::CanEditVector(int I) {
  TQORDBVector* v = Columns() ? (I >= 0 && I < Columns()->Count() ? Columns()->Items(I) : nullptr) : nullptr;
  TField* f = v ? v->GetField() : nullptr;
  return f && !v->GetReadOnly() && f->CanModify() && !GetReadOnly() && Options().Contains(dgEditing);
}

bool TQORCustomDBGrid::CanEditCell() {
  if (!inherited::CanEditCell() || FDataLink->ReadOnly()) return false;
  if (RootAppIntf)
    if (IPtr<IAccessObjects> ao = RootAppIntf->GetAccessObjects(); ao && !ao->IsGranted(this, "", -9997526))
      return false;
  if (TDataSet* ds = FDataLink->DataSet()) {
    IPtr<IrListControl> lc;
    if (FindListControl(ds, lc) && lc) lc->SetLinkedComponent(SelectedField());
  }
  if (!FDataLink->ReadOnly()) FDataLink->Edit();
  if (FDataLink->Editing()) FDataLink->SetModified();
  return FDataLink->Editing();
}

TColor TQORCustomDBGrid::GetCellFontColor(TGridVector* Vector) {
  TColor colour = TColor(0);
  TDataSet* ds = FDataLink->DataSet();
  if (FDataLink->TextColorField && ds && ds->Active() && !FDataLink->TextColorField->IsNull())
    colour = RecordTextColor(FDataLink->TextColorField->AsInteger());
  if (SummaRedColor)
    if (auto* v = Cast<TQORDBVector>(Vector))
      if (TField* f = v->GetField(); f && IsNumericField(f) && !f->IsNull() && f->AsFloat() < 0) colour = TColor(255);
  return colour;
}

void TQORCustomDBGrid::PostData() {
  TDataSet* ds = FDataLink->DataSet();
  if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Post();
}

void TQORCustomDBGrid::FinishEditing() {
  if (EditorMode() && FDataLink->Active() && FDataLink->Modified) FDataLink->UpdateRecord();
}

void TQORCustomDBGrid::EditData() {
  TDataSet* ds = FDataLink->DataSet();
  if (ds && ds->State() != dsEdit && ds->State() != dsInsert) ds->Edit();
}

void TQORCustomDBGrid::SelectVector(int Index) {
  const int n = VectorCount();
  if (n <= 0) return;
  Index = std::clamp(Index, 0, n - 1);
  const bool moves = Index != VectorIndex();
  // The text typed into the cell being left goes to its own field first: stored later, it went
  // to the field of the cell moved to (in a record grid Down moves to the next field).
  if (moves && FDataLink->Active() && FDataLink->Modified) FDataLink->UpdateRecord();
  if (moves && OnColExit.Assigned()) OnColExit(this);
  if (Flipped()) DoRowExit();
  GoToVector(Index);
  if (Flipped()) DoRowEnter();
  if (moves && OnColEnter.Assigned()) OnColEnter(this);
}

bool TQORCustomDBGrid::HasPickList(int ACol, int ARow) {
  if (!Columns()) return false;
  const int vector = LineToVector(Flipped() ? ARow : ACol);
  TQORDBVector* v = vector >= 0 && vector < Columns()->Count() ? Columns()->Items(vector) : nullptr;
  TField* f = v ? v->GetField() : nullptr;
  if (!f) return false;
  // A file-path column's button picks a file: its descriptor's list is not offered.
  if (IsFilePathVector(this, v)) return false;
  if (f->Lookup()) return true;
  IPtr<IrPropControl> pc;
  if (!FindPropControl(f, pc) || !pc) return false;
  IPtr<IrPropDesc> pd = pc->GetPropDesc();
  IPtr<IrLinkDesc> link = pd ? pd->GetLinkDesc() : nullptr;
  return link && !Trim(link->GetListID()).empty();
}

void TQORCustomDBGrid::StoreSetupWidth(TQORDBVector* Vector) {
  TGridSetup* view = GridSetupView();
  TField* f = Vector ? Vector->GetField() : nullptr;
  TFieldView* record = view && view->Index() > 0 && f ? view->GetPropView(f->FieldName()) : nullptr;
  TCanvas* c = record ? MeasuringCanvas() : nullptr;
  if (!c) return;
  TAutoFree<TFont> saved(New<TFont>());
  saved->Assign(c->Font());
  c->Font()->Assign(Font());
  const int charWidth = std::max(1, c->TextWidth("0") + 1);
  c->Font()->Assign(saved.get());
  // Rounded up, so that the width read back is not narrower than the one the user gave.
  record->SetDisplayWidth(std::max(1, (Vector->Width() + charWidth - 1) / charWidth));
}

int CaptionLineCount(const std::string& Caption) {
  int n = 1;
  for (std::size_t p = Caption.find_first_of("\r\n"); p != std::string::npos; p = Caption.find_first_of("\r\n", p + 1)) {
    if (Caption[p] == '\n' && p > 0 && Caption[p - 1] == '\r') continue;
    ++n;
  }
  return n;
}

int TQORCustomDBGrid::TitleLineCount() {
  int lines = 1;
  for (int i = 0; Columns() && i < Columns()->Count(); ++i) {
    TTextTitle* t = Columns()->Items(i)->Title();
    if (!t) continue;
    lines = std::max(lines, CaptionLineCount(t->Caption()));
  }
  return lines;
}

void TQORCustomDBGrid::FitTitleHeight() {
  if (Flipped() || !Options().Contains(dgTitles) || FixedRecordCount() <= 0 || !Columns()) return;
  const int lines = TitleLineCount();
  TCanvas* c = MeasuringCanvas();
  if (!c) return;
  TAutoFree<TFont> saved(New<TFont>());
  saved->Assign(c->Font());
  c->Font()->Assign(TitleFont());
  int h = c->TextHeight("Fj") * lines + 5;
  c->Font()->Assign(saved.get());
  if (Options().Contains(dgRowLines)) h += GridLineWidth();
  const int line = FixedRecordCount() - 1;
  // One line keeps the default height; more lines never make the title lower than it.
  const int want = lines > 1 ? std::max(h, DefaultRowHeight()) : DefaultRowHeight();
  if (line < RowCount() && RowHeights(line) != want) SetRowHeights(line, want);
}

// -- Selection, data actions and access rights -------------------------------------------------

HRESULT TQORCustomDBGrid::QueryInterface(const TGUID& iid, void** obj) {
  if (obj && iid == IrMultiSelect::IID) {
    *obj = static_cast<IrMultiSelect*>(&FMultiSelect);
    return S_OK;
  }
  return TQORCustomGrid::QueryInterface(iid, obj);
}

void TQORCustomDBGrid::SelectionMove(bool Forward, TShiftState Shift) {
  TDataSet* ds = FDataLink->DataSet();
  const bool extend = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && Options().Contains(dgMultiSelect) &&
                      FDataLink->HasData() && !ds->IsEmpty() && ds->State() == dsBrowse;
  if (!extend) {
    ClearSelection();
    if (Forward) MoveNext();
    else MovePrior();
    return;
  }
  // A plain move: Shift+Down on the last record extends nothing and appends nothing.
  const int step = Forward ? 1 : -1;
  if (!FSelecting) {
    FSelectionAnchor = ds->Bookmark();
    FBookmarks->SetCurrentRowSelected(true);
    FSelecting = true;
    MoveBy(step);
    FBookmarks->SetCurrentRowSelected(true);
    return;
  }
  const int side = FBookmarks->Compare(ds->Bookmark(), FSelectionAnchor);
  if ((Forward && side < 0) || (!Forward && side > 0)) {
    // Back toward the anchor: the record being left drops out.
    FBookmarks->SetCurrentRowSelected(false);
    MoveBy(step);
  } else {
    MoveBy(step);
    FBookmarks->SetCurrentRowSelected(true);
  }
}

void TQORCustomDBGrid::WalkSelection(TQORDBBookmarkList::TWalk How) {
  if (!Options().Contains(dgMultiSelect) || !HasData()) return;
  FSelecting = false;
  FSelectionAnchor.clear();
  FBookmarks->Walk(How);
}

void TQORCustomDBGrid::SelectAll() { WalkSelection(TQORDBBookmarkList::TWalk::SelectAll); }
void TQORCustomDBGrid::InvertSelection() { WalkSelection(TQORDBBookmarkList::TWalk::Invert); }
void TQORCustomDBGrid::DeselectAll() { WalkSelection(TQORDBBookmarkList::TWalk::DeselectAll); }

bool TQORCustomDBGrid::CanEdit() { return FDataLink && DataSource() && DataSourceCanEdit(DataSource()); }

bool TQORCustomDBGrid::CanInsert() { return FDataLink && DataSource() && CanInsertRecord(); }

bool TQORCustomDBGrid::CanDelete() {
  if (!FDataLink || !DataSource() || !DataSourceCanDelete(DataSource())) return false;
  TDataSet* ds = FDataLink->DataSet();
  if (GetReadOnly() || !ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify()) return false;
  if (RootAppIntf)
    if (IPtr<IAccessObjects> ao = RootAppIntf->GetAccessObjects()) return ao->IsGranted(this, FAccessIdent, aoGridDelete);
  return true;
}

void TQORCustomDBGrid::DeleteRecords() {
  if (!CanDelete()) {
    if (ChangeableHere() && !FDataLink->DataSet()->IsEmpty()) TellRefused(RefusedDeleteText, false);
    return;
  }
  const int selected = FBookmarks->Count();
  if (Options().Contains(dgConfirmDelete) &&
      MessageDlg(selected > 1 ? "Удалить элементы?" : "Удалить элемент?", mtConfirmation,
                 TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  TDataSet* ds = FDataLink->DataSet();
  FSelecting = false;
  FSelectionAnchor.clear();
  FDeleting = true;
  try {
    if (selected == 0) {
      EditRow = RecordLine();
      ds->Delete();
    } else {
      DeleteSelection(ds);
    }
  } catch (...) {
    FDeleting = false;
    UpdateRowCount();
    Invalidate();
    throw;
  }
  FDeleting = false;
  UpdateRowCount();
  Invalidate();
}

void TQORCustomDBGrid::DeleteSelection(TDataSet* DataSet) {
  // One "Yes" deletes the selection as one unit of work: every record or, when the server
  // refuses one, none. The keys of the selection bring it back after an undo.
  IPtr<IPrimaryKeyControl> pk;
  const std::string keys = GetIntfEx(DataSet, pk) ? pk->GetKeyFields() : std::string();
  std::vector<Variant> chosen;
  if (!keys.empty()) {
    FBookmarks->BeginBatch();
    try {
      for (int i = 0; i < FBookmarks->Count(); ++i) {
        DataSet->SetBookmark(FBookmarks->List->Strings(i));
        chosen.push_back(DataSet->FieldValues(keys));
      }
    } catch (...) {
      FBookmarks->EndBatch();
      throw;
    }
    FBookmarks->EndBatch();
  }
  IPtr<ITrnAutoSave> guard;
  BeginTrnAutoSave(DataSet, guard);
  try {
    FBookmarks->DeleteAll();
    EndTrnAutoSave(guard);
  } catch (...) {
    if (!guard) throw;
    // A failed deletion leaves the dataset on its record: the one the refusal names.
    const Variant refused = keys.empty() ? Variant() : DataSet->FieldValues(keys);
    guard = nullptr;  // undoes the records deleted before it
    try {
      // The list shows again what the server kept: the whole selection, on the refused record.
      FBookmarks->BeginBatch();
      try {
        if (pk)
          pk->ReopenAtBookmark();
        else
          DataSet->Refresh();
        FBookmarks->Clear();
        for (const Variant& key : chosen)
          if (DataSet->Locate(keys, key, {})) FBookmarks->SetCurrentRowSelected(true);
        if (!keys.empty()) DataSet->Locate(keys, refused, {});
      } catch (...) {
        FBookmarks->EndBatch();
        throw;
      }
      FBookmarks->EndBatch();
    } catch (...) {
      // The refusal is what the user must see; a list that could not be read again shows it too.
    }
    throw;
  }
}

bool TQORCustomDBGrid::AccessHidden(TField* Field) const {
  return Field && !FAccessHidden.empty() &&
         std::find(FAccessHidden.begin(), FAccessHidden.end(), Upper(Field->FieldName())) != FAccessHidden.end();
}

void TQORCustomDBGrid::SetAccessIdent(const std::string& Value) {
  if (!FAccessIdent.empty() || Value.empty()) return;
  FAccessIdent = Value;
  ApplyAccessRights();
}

void TQORCustomDBGrid::ApplyAccessRights() {
  IPtr<IAccessObjects> ao = RootAppIntf ? RootAppIntf->GetAccessObjects() : nullptr;
  if (!ao) return;
  // The setup decides the columns the entries are read for.
  SelectGridSetup();
  if (FAccessApplying || !Columns()) return;
  FAccessApplying = true;
  try {
    TDataSet* ds = FDataLink->DataSet();
    if (ds && FAccessIdent.empty()) FAccessIdent = GetContainerCaption(this);
    auto* entry = Cast<TQORAccessObject>(ao->FindAccess(this, FAccessIdent, aoGridVisible));
    if (!entry) {
      SetVisible(true);
    } else {
      TQORDBGridVectors* cols = Columns();
      for (int i = 0; i < cols->Count(); ++i) {
        TQORDBVector* v = cols->Items(i);
        const std::string key = v->GetDefaultCaption() + "@" + v->FieldName();
        if (auto* e = Cast<TQORAccessObject>(ao->FindByKey(entry, key, aoGridEditable))) v->SetReadOnly(!e->Granted);
        TField* f = v->GetField();
        auto* e = f ? Cast<TQORAccessObject>(ao->FindByKey(entry, key, aoGridVisible)) : nullptr;
        if (!e) continue;
        if (!e->Granted) {
          IPtr<IrPropControl> pc;
          if (FindPropControl(f, pc) && pc)
            if (IPtr<IrPropDesc> pd = pc->GetPropDesc()) pd->SetChanged(true);
        }
        const std::string name = Upper(f->FieldName());
        auto at = std::find(FAccessHidden.begin(), FAccessHidden.end(), name);
        if (!e->Granted && at == FAccessHidden.end()) FAccessHidden.push_back(name);
        if (e->Granted && at != FAccessHidden.end()) FAccessHidden.erase(at);
        const int before = cols->Count();
        f->SetVisible(e->Granted);
        // The column went with its field: the next one now stands at this index.
        if (cols->Count() < before) --i;
      }
      cols->Reset();
      SetVisible(entry->Granted);
    }
  } catch (...) {
    FAccessApplying = false;
    throw;
  }
  FAccessApplying = false;
}

// -- Moves and keys ----------------------------------------------------------------------------

void TQORCustomDBGrid::MoveBy(int Distance) {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds || Distance == 0) return;
  if (FScrollDisableInterval <= 0) {
    ds->MoveBy(Distance);
    return;
  }
  // One level of disabling for a burst of moves, ended by the timer (or focus loss, a new source,
  // the grid's end).
  if (!FFastScrollDisabled) {
    ds->DisableControls();
    FFastScrollDisabled = true;
    FFastScrollDataSet = ds;
    ds->FreeNotification(this);
  }
  ds->MoveBy(Distance);
  FDataLink->ForceDataSetChanged();
  FScrollTimer->SetEnabled(false);
  FScrollTimer->SetInterval(std::uint32_t(FScrollDisableInterval));
  FScrollTimer->SetEnabled(true);
}

void TQORCustomDBGrid::EndFastScroll(TObject*) {
  if (FScrollTimer) FScrollTimer->SetEnabled(false);
  if (!FFastScrollDisabled) return;
  FFastScrollDisabled = false;
  TDataSet* ds = FFastScrollDataSet;
  FFastScrollDataSet = nullptr;
  if (ds) {
    ds->RemoveFreeNotification(this);
    ds->EnableControls();
  }
}

bool TQORCustomDBGrid::CanInsertRecord() {
  TDataSet* ds = FDataLink->DataSet();
  return ds && Options().Contains(dgEditing) && !GetReadOnly() && !FDataLink->ReadOnly() && ds->CanModify() &&
         DataSourceCanInsert(DataSource());
}

bool TQORCustomDBGrid::CanEditCurrentVector() {
  return CanEditVector(VectorIndex()) && DataSourceCanEdit(DataSource());
}

bool TQORCustomDBGrid::ChangeableHere() {
  TDataSet* ds = FDataLink->DataSet();
  return ds && ds->Active() && DataSource() && Options().Contains(dgEditing) && !GetReadOnly() &&
         !FDataLink->ReadOnly() && ds->CanModify();
}

void TQORCustomDBGrid::TellRefused(const std::string& Text, bool Box) {
  SetStatusText(Text);
  // A refused new row is told in a box: what the user types next, meant for the new row, goes
  // to the box and not into the current record.
  if (Box) MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK});
}

bool TQORCustomDBGrid::InsertAllowedOrTold() {
  if (CanInsertRecord()) return true;
  if (ChangeableHere()) TellRefused(RefusedInsertText, true);
  return false;
}

bool TQORCustomDBGrid::EditAllowedOrTold() {
  if (CanEditCurrentVector()) return true;
  if (ChangeableHere() && !DataSourceCanEdit(DataSource())) TellRefused(RefusedEditText, false);
  return false;
}

void TQORCustomDBGrid::MovePrior() {
  TDataSet* ds = FDataLink->DataSet();
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified && ds->Eof()) {
    ds->Cancel();
    return;
  }
  MoveBy(-1);
}

void TQORCustomDBGrid::MoveNext() {
  TDataSet* ds = FDataLink->DataSet();
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified) {
    if (ds->Eof()) SelectVector(0);
    else ds->Cancel();
    return;
  }
  MoveBy(1);
  if (ds->Eof() && CanInsertRecord()) ds->Append();
}

void TQORCustomDBGrid::NextOrPriorVector(bool Forward) {
  const int n = VectorCount();
  const int i = VectorIndex();
  if (Forward) {
    if (i + 1 < n) {
      SelectVector(i + 1);
    } else {
      MoveNext();
      SelectVector(0);
    }
  } else if (i > 0) {
    SelectVector(i - 1);
  } else {
    MovePrior();
    SelectVector(n - 1);
  }
}

void TQORCustomDBGrid::DoKeyAction(TGridKeyAction Action, std::uint16_t& Key, TShiftState Shift) {
  using A = TGridKeyAction;
  FInsertRefused = false;
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = Shift.Contains(ssCtrl);
  const int last = VectorCount() - 1;
  const bool rowSelect = Options().Contains(dgRowSelect);
  auto moveKey = [&] {
    if (ctrl || !Shift.Contains(ssShift)) ClearSelection();
  };
  switch (Action) {
    case A::Paste: if (!GetReadOnly()) PasteFromClipboard(Shift); break;
    case A::WindowFirst: moveKey(); MoveBy(-FDataLink->ActiveRecord()); break;
    case A::WindowLast: moveKey(); MoveBy(FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord()); break;
    case A::LastRecord: moveKey(); ds->Last(); break;
    case A::FirstRecord: moveKey(); ds->First(); break;
    case A::FirstVector: moveKey(); SelectVector(0); break;
    case A::LastVector: moveKey(); SelectVector(last); break;
    case A::CopyCell: CopyToClipboard(false, false, false, '.'); break;
    case A::Delete: DeleteRecords(); break;
    case A::SelectAll: SelectAll(); break;
    case A::InvertSelection: InvertSelection(); break;
    case A::DeselectAll: DeselectAll(); break;
    case A::PasteAllRows: if (!GetReadOnly()) PasteFromClipboard(TShiftState{ssAlt, ssCtrl}); break;
    case A::Post: PostData(); break;
    case A::NextVector: NextOrPriorVector(true); break;
    case A::PriorVector: NextOrPriorVector(false); break;
    case A::Cancel:
      FDataLink->Reset();
      ClearSelection();
      if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
      break;
    case A::PageUp: ClearSelection(); MoveBy(-std::max(1, FDataLink->BufferCount())); break;
    case A::PageDown: ClearSelection(); MoveBy(std::max(1, FDataLink->BufferCount())); break;
    case A::End:
      moveKey();
      if (VectorIndex() == last || rowSelect) ds->Last();
      else SelectVector(last);
      break;
    case A::Home:
      moveKey();
      if (VectorIndex() == 0 || rowSelect) ds->First();
      else SelectVector(0);
      break;
    case A::Left: if (rowSelect) SelectionMove(false, Shift); else SelectVector(VectorIndex() - 1); break;
    case A::Right: if (rowSelect) SelectionMove(true, Shift); else SelectVector(VectorIndex() + 1); break;
    case A::Prior: SelectionMove(false, Shift); break;
    case A::Next: SelectionMove(true, Shift); break;
    case A::OpenEditor:
      if (EditAllowedOrTold()) ShowEditor();
      break;
    case A::Insert:
      ClearSelection();
      if (InsertAllowedOrTold()) ds->Insert();
      else if (ChangeableHere()) FInsertRefused = true;
      break;
    case A::None: return;
  }
  Key = 0;
}

void TQORCustomDBGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (!HasData()) {
    inherited::KeyDown(Key, Shift);
    return;
  }
  // The key-down event comes before the grid's own keys, which a handler consumes with Key 0 (a
  // wizard step takes Escape and Ctrl+Delete so).
  TWeakRef self(this);
  if (OnKeyDown.Assigned()) {
    OnKeyDown(this, Key, Shift);
    if (!self.Get() || Key == 0) return;
  }
  switch (Key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: IncrementalSearchText.clear(); break;
    default: break;
  }
  const TGridKeyAction a = GridKeyAction(Key, Shift, TabOnReturn);
  if (a == TGridKeyAction::None) {
    // Enter that closes the editor stores what was typed into the record, so the cell shows it.
    if (Key == VK_RETURN && EditorMode() && FDataLink->Active() && FDataLink->Modified) FDataLink->UpdateRecord();
    // The event has had the key already.
    TKeyEvent handler = std::exchange(OnKeyDown, TKeyEvent{});
    try {
      inherited::KeyDown(Key, Shift);
    } catch (...) {
      if (self.Get()) OnKeyDown = handler;
      throw;
    }
    if (self.Get()) OnKeyDown = handler;
    return;
  }
  DoKeyAction(a, Key, Shift);
}

bool TQORCustomDBGrid::EditorKeyToGrid(std::uint16_t Key, TShiftState Shift) {
  // Escape in the editor resets the record's values, as on the grid: a second one cancels the edit.
  const TGridKeyAction a = GridKeyAction(Key, Shift, TabOnReturn);
  return a == TGridKeyAction::Post || (a == TGridKeyAction::Cancel && HasData());
}

bool TQORCustomDBGrid::Reread(bool ClearCache) {
  TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
  if (!ds || (ds->State() != dsBrowse && ds->State() != dsInactive)) return false;
  IPtr<IPrimaryKeyControl> pk;
  if (!GetIntfEx(ds, pk) || !pk) return false;
  // A list whose reading failed (the server was away) is read anew.
  if (ds->State() == dsInactive) {
    ds->Open();
    EditRow = 0;
    return true;
  }
  if (ClearCache) pk->KeyChanged();
  RefreshKeepingPosition(ds);
  EditRow = 0;
  return true;
}

void TQORCustomDBGrid::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (Key == VK_F9 && Reread(Shift.Contains(ssCtrl))) {
    Key = 0;
    return;
  }
  inherited::KeyUp(Key, Shift);
}

bool TQORCustomDBGrid::LookupKeyPress(const std::string& Key) {
  if (NotKeyLocate || Key.empty() || static_cast<unsigned char>(Key[0]) < 32 || !HasData()) return false;
  TField* f = SelectedField();
  TDataSet* lookup = f && f->Lookup() ? f->LookupDataSet() : nullptr;
  if (!lookup || f->LookupResultField().empty() || f->LookupKeyFields().empty()) return false;
  const int vector = VectorIndex();
  if (!CanEditVector(vector) || Columns()->Items(vector)->GetReadOnly()) return false;
  IPtr<ILookupQuery> query;
  if (GetIntfEx(lookup, query) && query) query->RequeryIfFields();
  if (!lookup->Active()) return false;
  const std::string text = IncrementalSearchText + Key;
  if (!lookup->Locate(f->LookupResultField(), Variant(text), TLocateOptions{loCaseInsensitive, loPartialKey}))
    return true;
  IncrementalSearchText = text;
  TDataSet* ds = FDataLink->DataSet();
  const Variant key = lookup->FieldValues(f->LookupKeyFields());
  if (ds->State() != dsEdit && ds->State() != dsInsert) EditData();
  ds->SetFieldValues(f->KeyFields(), key);
  return true;
}

void TQORCustomDBGrid::KeyPress(std::string& Key) {
  if (FInsertRefused && !EditorMode()) {
    Key.clear();
    return;
  }
  if (!EditorMode() && LookupKeyPress(Key)) {
    Key.clear();
    return;
  }
  TGridVector* v = CurrentVector();
  // A column the user cannot edit here searches: its own mark, or a list, a grid or a dataset
  // that takes no edits (a journal read-only as a whole has editable-looking columns).
  if (!Key.empty() && v && HasData() && (v->GetReadOnly() || FDataLink->ReadOnly() || !CanEditVector(VectorIndex()))) {
    // A row in edit is not left for a search (the move would save it): what was typed is refused,
    // and the user told so.
    const TDataSetState state = FDataLink->DataSet()->State();
    if ((state == dsEdit || state == dsInsert) && static_cast<unsigned char>(Key[0]) >= 32) {
      Key.clear();
      auto* dv = Cast<TQORDBVector>(v);
      TellRefused("Значение поля «" + ColumnTitle(dv) + "» здесь изменить нельзя", true);
      return;
    }
    IncrementalSearch(Key);
    Key.clear();
    return;
  }
  inherited::KeyPress(Key);
}

void TQORCustomDBGrid::PressKey(std::uint16_t Key, TShiftState Shift) { KeyDown(Key, Shift); }

void TQORCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FInsertRefused = false;
  if (FocusOnMouseDown && CanFocus() && !Focused()) SetFocus();
  if (Shift.Contains(ssDouble) || !HasData()) {
    inherited::MouseDown(Button, Shift, X, Y);
    return;
  }
  TGridDataCoord d = MouseToDataCoord(X, Y);
  if (Button == mbLeft && d.RecordIndex >= 0 && d.VectorIndex >= 0) {
    const int distance = d.RecordIndex - FDataLink->ActiveRecord();
    if (distance != 0) MoveBy(distance);
    SelectVector(d.VectorIndex);
    if (Options().Contains(dgMultiSelect) && FDataLink->Active() && !FDataLink->DataSet()->IsEmpty()) {
      if (Shift.Contains(ssCtrl)) {
        FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
      } else {
        ClearSelection();
        FBookmarks->SetCurrentRowSelected(true);
      }
    }
    MouseDownOnCell = true;
    return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

bool TQORCustomDBGrid::DoMouseWheelDown(TShiftState, TPoint) {
  if (FDataLink->Active()) MoveBy(1);
  return true;
}

bool TQORCustomDBGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (FDataLink->Active()) MoveBy(-1);
  return true;
}

void TQORCustomDBGrid::DoExit() {
  FInsertRefused = false;
  EndFastScroll();
  if (HasData()) {
    TDataSet* ds = FDataLink->DataSet();
    try {
      if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->Modified && Options().Contains(dgCancelOnExit))
        ds->Cancel();
      else
        FDataLink->UpdateRecord();
    } catch (...) {
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  inherited::DoExit();
}

void TQORCustomDBGrid::Resize() {
  inherited::Resize();
  LayoutChanged();
  UpdateScrollBar();
  UpdateRowCount();
}

void TQORCustomDBGrid::UpdateScrollBar() {
  inherited::UpdateScrollBar();
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading) || !FDataLink) return;
  TScrollBarInfo info;
  info.Vertical = true;
  const bool wanted = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
  TDataSet* ds = FDataLink->DataSet();
  if (wanted && FDataLink->Active() && ds && ds->IsSequenced()) {
    // RecNo once per refresh: after an insert or a delete its first reading walks the positions.
    const int n = ds->RecordCount();
    if (n > FDataLink->RecordCount()) {
      const int at = std::clamp(ds->RecNo() - 1, 0, n - 1);
      info.Visible = true;
      // The thumb travels in 16 bits: longer lists map onto 0..32767.
      info.Max = std::min(n - 1, ThumbRange);
      info.Position = n - 1 <= ThumbRange ? at : int(std::int64_t(at) * ThumbRange / (n - 1));
      info.LargeChange = std::max(1, FDataLink->BufferCount());
    }
  }
  SetNativeScrollBar(1, info);
}

void TQORCustomDBGrid::WMVScroll(TMessage& Msg) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  const int page = std::max(1, FDataLink->BufferCount());
  switch (ScrollCode(Msg.WParam)) {
    case SB_LINEUP: MoveBy(LineStep(false)); break;
    case SB_LINEDOWN: MoveBy(LineStep(true)); break;
    case SB_PAGEUP: MoveBy(-page); break;
    case SB_PAGEDOWN: MoveBy(page); break;
    case SB_THUMBPOSITION:
      if (ds->IsSequenced()) {
        const int n = ds->RecordCount();
        const int pos = std::clamp(ScrollPos(Msg.WParam), 0, ThumbRange);
        ds->SetRecNo((n - 1 <= ThumbRange ? pos : int(std::int64_t(pos) * (n - 1) / ThumbRange)) + 1);
      }
      break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
  }
}

// -- Hints -------------------------------------------------------------------------------------

std::string TQORCustomDBGrid::GetCellHint(int ACol, int ARow) {
  std::string text;
  if (HintRequest.Assigned()) {
    HintRequest(this, ACol, ARow, text);
    return text;
  }
  int vl = 0, rl = 0;
  CellToLines(ACol, ARow, vl, rl);
  TQORDBVector* v = Columns() ? Columns()->Items(LineToVector(vl)) : nullptr;
  if (!v) return {};
  if (rl < FixedRecordCount()) return v->Title() ? v->Title()->Caption() : std::string();
  if (!HasData()) return {};
  const int rec = LineToRecord(rl);
  if (rec < 0 || rec >= FDataLink->RecordCount()) return {};
  const int keep = FDataLink->ActiveRecord();
  FDataLink->SetActiveRecord(rec);
  try {
    IPtr<IrDisplayedFieldDesc> dd;
    TField* f = v->GetField();
    if (f && GetIntfEx(f, dd) && dd && !dd->GetFieldHint().empty()) text = dd->GetFieldHint();
    else GetCellText(v, rec, text, LineToVector(vl));
  } catch (...) {
    FDataLink->SetActiveRecord(keep);
    throw;
  }
  FDataLink->SetActiveRecord(keep);
  return text;
}

bool TQORCustomDBGrid::CellHint(int ACol, int ARow, std::string& HintStr) {
  HintStr = GetCellHint(ACol, ARow);
  LastHintCol = ACol;
  LastHintRow = ARow;
  return !HintStr.empty();
}

// -- Clipboard ---------------------------------------------------------------------------------

namespace {
// A pasted value as its column takes it: a number loses the blanks that group its digits.
std::string PastedValue(TQORDBVector* V, std::string S) {
  if (IsNumericField(V->GetField())) S = RemoveAll(RemoveAll(std::move(S), Nbsp), " ");
  return S;
}

// A paste's rows are posted in the dataset's batch mode with its controls disabled; both come
// back on every path (leaving the batch reads the list again, which may fail: no destructor).
template <class F>
void InPasteBatch(TDataSet* DataSet, F&& Body) {
  IPtr<IBatchUpdateControl> batch;
  GetIntfEx(DataSet, batch);
  const bool was = batch ? batch->GetBatchUpdate() : false;
  if (batch) batch->SetBatchUpdate(true);
  DataSet->DisableControls();
  auto end = [&] {
    DataSet->EnableControls();
    if (batch) batch->SetBatchUpdate(was);
  };
  try {
    Body();
  } catch (...) {
    end();
    throw;
  }
  end();
}
}  // namespace

std::string TQORCustomDBGrid::ClipboardText(TQORDBVector* V) {
  std::string text;
  GetCellText(V, FDataLink->ActiveRecord(), text, V->Index());
  return text;
}

std::string TQORCustomDBGrid::ColumnTitle(TQORDBVector* V) {
  std::string t = V && V->Title() ? V->Title()->Caption() : std::string();
  // As the grid draws a title on one line: a hyphen that breaks a word goes, a line break
  // reads as a blank.
  t = RemoveAll(std::move(t), "-\r");
  t = StringReplace(StringReplace(t, "\r\n", " ", rfReplaceAll), "\r", " ", rfReplaceAll);
  return StringReplace(t, "\n", " ", rfReplaceAll);
}

std::string TQORCustomDBGrid::TitleLine() {
  std::string line;
  for (int i = 0; Columns() && i < Columns()->Count(); ++i) line += ColumnTitle(Columns()->Items(i)) + "\t";
  return line;
}

namespace {
using TPastedRows = std::vector<std::vector<std::string>>;

// The length of the line end at Text[I]: CR LF, LF or CR alone; 0 when there is none.
std::size_t LineEndAt(const std::string& Text, std::size_t I) {
  if (I >= Text.size()) return 0;
  if (Text[I] == '\r') return I + 1 < Text.size() && Text[I + 1] == '\n' ? 2 : 1;
  return Text[I] == '\n' ? 1 : 0;
}

bool BreaksCell(char C) { return C == '\t' || C == '\r' || C == '\n'; }

// A cell holding a line end that begins with a tab or a line end or ends with a tab: quoted
// alone, its bytes are those of ditto marks (between two ditto marks of a column, or an opening
// quote and a ditto mark below it, lie the ends of their lines).
bool LikeDittoMarks(const std::string& Cell) {
  return Cell.find_first_of("\r\n") != std::string::npos && (BreaksCell(Cell.front()) || Cell.back() == '\t');
}

// The rows of Text read plainly (Quotes false: lines at line ends, cells at tabs, a quote is text)
// or as a spreadsheet writes them (Quotes true: a cell that begins with a quote runs to its
// closing quote, "" inside for a quote). The spreadsheet's reading fails (false) where a
// spreadsheet would not have written the text so: a quoted cell not closed right before a tab, a
// line end or the end; a cell holding a quote unquoted; a cell quoted without need, or one
// `LikeDittoMarks`, unless the text is the grid's own copy that holds such a cell: that cell alone,
// or every cell quoted and every row closed by a tab and an empty quoted cell (ditto marks among
// names leave some cell unquoted or some row open; two ditto marks alone with no line end after
// them read as that one cell, a line end).
// Blank lines at the end make no row.
bool ReadPastedRows(const std::string& Text, bool Quotes, TPastedRows& Rows) {
  Rows.clear();
  const std::size_t n = Text.size();
  if (n == 0) return true;
  std::vector<std::string> row;
  std::size_t i = 0;
  bool unneeded = false, ditto = false, everyQuoted = true, everyClosed = true;
  for (;;) {
    std::string cell;
    const bool quoted = Quotes && i < n && Text[i] == '"';
    if (quoted) {
      std::size_t j = i + 1;
      bool doubled = false, spans = false;
      for (; j < n; ++j) {
        if (Text[j] != '"') {
          spans = spans || BreaksCell(Text[j]);
          cell += Text[j];
        } else if (j + 1 < n && Text[j + 1] == '"') {
          cell += '"';
          doubled = true;
          ++j;
        } else {
          break;
        }
      }
      if (j >= n || (j + 1 < n && !BreaksCell(Text[j + 1]))) return false;
      unneeded = unneeded || (!doubled && !spans);
      ditto = ditto || LikeDittoMarks(cell);
      i = j + 1;
    } else {
      const std::size_t end = std::min(Text.find_first_of("\t\r\n", i), n);
      cell = Text.substr(i, end - i);
      if (Quotes && cell.find('"') != std::string::npos) return false;
      everyQuoted = false;
      i = end;
    }
    const bool empty = cell.empty();
    row.push_back(std::move(cell));
    if (i < n && Text[i] == '\t') {
      ++i;  // a tab at the very end leaves the row's last cell empty
      continue;
    }
    everyClosed = everyClosed && quoted && empty && row.size() > 1;
    i += LineEndAt(Text, i);
    Rows.push_back(std::move(row));
    row.clear();
    if (i >= n) break;
  }
  const bool alone = Rows.size() == 1 && Rows[0].size() == 1 && Text.back() == '"';
  if ((unneeded || ditto) && !(ditto && everyQuoted && (alone || everyClosed))) return false;
  while (!Rows.empty() && Rows.back() == std::vector<std::string>{std::string()}) Rows.pop_back();
  return true;
}

bool AllRowsOfWidth(const TPastedRows& Rows, std::size_t Width) {
  return std::all_of(Rows.begin(), Rows.end(), [Width](const auto& R) { return R.size() == Width; });
}

// Pasted rows From..To named: One for a single row, Many for a range.
std::string PastedRowsText(std::size_t From, std::size_t To, const char* One, const char* Many) {
  return From == To ? std::string(One) + " " + std::to_string(From)
                    : std::string(Many) + " " + std::to_string(From) + "–" + std::to_string(To);
}

// A cell as the grid's copy writes it: quoted as a spreadsheet quotes it where it holds a tab, a
// line end or a quote, or where Every cell is (a copy holding a cell `LikeDittoMarks`), so that a
// paste reads it back as it was.
std::string CopiedCell(const std::string& Text, bool Every = false) {
  if (!Every && Text.find_first_of("\t\r\n\"") == std::string::npos) return Text;
  return "\"" + StringReplace(Text, "\"", "\"\"", rfReplaceAll) + "\"";
}
}  // namespace

TPastedRows PastedRows(const std::string& Text) {
  TPastedRows plain, quoted;
  ReadPastedRows(Text, false, plain);
  if (!ReadPastedRows(Text, true, quoted) || quoted.empty() || quoted == plain) return plain;
  // One way: a text that reads as a spreadsheet's quoting of a rectangle (every row as wide, as a
  // spreadsheet and the grid's own copy write them) reads so, whatever the widths of its plain
  // lines; anything else is read plainly.
  return AllRowsOfWidth(quoted, quoted.front().size()) ? quoted : plain;
}

void TQORCustomDBGrid::CopyToClipboard(bool AllRows, bool Titles, bool SelectedOnly, char DecimalChar) {
  if (!HasData() || !Columns()) return;
  if (!AllRows) {
    TQORDBVector* v = Columns()->Items(VectorIndex());
    if (!v) return;
    std::string text = ClipboardText(v);
    if (IsNumericField(v->GetField())) text = RemoveAll(std::move(text), Nbsp);
    // One cell goes as it is, unless a paste would read it as something else (rows, a quoted cell).
    if (PastedRows(text) != TPastedRows{{text}} && !text.empty()) text = CopiedCell(text);
    Clipboard()->SetAsText(text);
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  TPastedRows table;
  if (Titles) {
    table.emplace_back();
    for (int i = 0; i < Columns()->Count(); ++i) table.back().push_back(ColumnTitle(Columns()->Items(i)));
  }
  const bool none = SelectedOnly && !Options().Contains(dgMultiSelect);
  std::function<void()> each;
  if (!none)
    each = [&] {
      int at = 0;
      if (SelectedOnly && !FBookmarks->Find(ds->Bookmark(), at)) return;
      table.emplace_back();
      for (int i = 0; i < Columns()->Count(); ++i) {
        TQORDBVector* v = Columns()->Items(i);
        TField* f = v->GetField();
        std::string t;
        GetCellText(v, 0, t, i);
        if (IsNumericField(f)) {
          t = RemoveAll(std::move(t), Nbsp);
          if (DecimalChar != '.') std::replace(t.begin(), t.end(), '.', DecimalChar);
        } else if (Is<TStringField>(f) && t.size() >= 12 &&
                   std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          // A long digit string stays text in a spreadsheet.
          t += Nbsp;
        }
        table.back().push_back(std::move(t));
      }
    };
  WalkRecords(ds, each);
  // Each row is closed by a tab. A cell that would read as ditto marks has every cell quoted and
  // each row closed by an empty quoted cell too, as a text of ditto marks among names is not; a
  // spreadsheet reads the same cells either way.
  const bool every = std::any_of(table.begin(), table.end(), [](const auto& R) {
    return std::any_of(R.begin(), R.end(), [](const std::string& C) { return LikeDittoMarks(C); });
  });
  std::string out;
  for (const auto& r : table) {
    for (const std::string& c : r) out += CopiedCell(c, every) + "\t";
    out += every ? "\"\"\r\n" : "\r\n";
  }
  Clipboard()->SetAsText(out);
}

void TQORCustomDBGrid::PasteFromClipboard(TShiftState Mode) {
  if (!HasData() || !Columns()) return;
  if (Mode.Contains(ssShift) && Mode.Contains(ssCtrl)) return;
  const std::string text = Clipboard()->AsText();
  TDataSet* ds = FDataLink->DataSet();
  if (Mode.Contains(ssAlt) && Mode.Contains(ssCtrl)) {
    TQORDBVector* v = Columns()->Items(VectorIndex());
    if (v && EditAllowedOrTold()) PasteIntoAllRows(v, text);
    return;
  }
  const std::vector<std::vector<std::string>> rows = PastedRows(text);
  if (rows.size() <= 1 && (rows.empty() || rows[0].size() == 1)) {
    // One value: the current cell takes it as if typed.
    TQORDBVector* v = Columns()->Items(VectorIndex());
    if (!v || !EditAllowedOrTold()) return;
    EditData();
    v->SetEditText(PastedValue(v, rows.empty() ? std::string() : rows[0][0]));
    return;
  }
  std::size_t first = 0;
  const std::string titles = TitleLine();
  std::string head;
  for (std::size_t k = 0; k < rows[0].size(); ++k) head += (k ? "\t" : "") + rows[0][k];
  if (head == titles || head + "\t" == titles) first = 1;
  if (first == rows.size()) return;
  // Every row pasted is a new record: the right to create decides before the first is begun.
  if (!InsertAllowedOrTold()) return;
  const int from = Mode.Contains(ssShift) || Mode.Contains(ssCtrl) ? VectorIndex() : 0;
  const std::size_t total = rows.size() - first;
  std::size_t done = 0;
  InPasteBatch(ds, [&] {
    for (std::size_t l = first; l < rows.size(); ++l) {
      const std::vector<std::string>& values = rows[l];
      try {
        ds->Append();
        for (std::size_t k = 0; k < values.size(); ++k) {
          TQORDBVector* v = Columns()->Items(from + int(k));
          if (!v) break;  // surplus values are dropped
          if (v->GetField() && !v->GetReadOnly()) v->SetEditText(PastedValue(v, values[k]));
        }
        ds->Post();
      } catch (Exception& E) {
        // A list its owner holds (a wizard's walk) keeps one new row, as typed, to be saved with
        // the walk: the pasted row stays so; rows after it have no place and are told.
        if (dynamic_cast<EAbort*>(&E) && ds->PostsHeld() && ds->State() == dsInsert) {
          if (l + 1 == rows.size()) return;
          throw Exception("Список сохраняется по окончании мастера и принимает одну новую строку: строка " +
                          std::to_string(done + 1) + " ждёт его окончания; " +
                          PastedRowsText(done + 2, total, "не вставлена строка", "не вставлены строки") + ".");
        }
        // A refused row (the program's checks or the server) stops the paste: it is not left
        // half-made in insert, and the words say which rows went in and which did not.
        if (ds->State() == dsInsert || ds->State() == dsEdit) {
          try {
            ds->Cancel();
          } catch (const std::exception&) {
            // the refusal is what is told
          }
        }
        const std::string stopped = PasteStoppedText(done, total);
        if (dynamic_cast<EAbort*>(&E) || E.Message().empty()) throw Exception(stopped);
        E.SetMessage(E.Message() + "\n" + stopped);
        throw;
      }
      ++done;
    }
  });
}

std::string PasteStoppedText(std::size_t Done, std::size_t Total) {
  // Rows are counted as they were pasted, a skipped title line not among them.
  std::string text = "Вставка остановлена на строке " + std::to_string(Done + 1) + " из " + std::to_string(Total) + ": ";
  text += Done == 0 ? std::string("ни одна строка не вставлена")
                    : PastedRowsText(1, Done, "вставлена строка", "вставлены строки");
  text += "; " + PastedRowsText(Done + 1, Total, "не вставлена строка", "не вставлены строки") + ".";
  return text;
}

void TQORCustomDBGrid::PasteIntoAllRows(TQORDBVector* V, const std::string& Text) {
  TDataSet* ds = FDataLink->DataSet();
  const std::string value = PastedValue(V, Trim(RemoveAll(RemoveAll(Text, "\r"), "\n")));
  // A whole column rewritten by one key: asked as a delete is, so that a slip rewrites no book.
  if (Options().Contains(dgConfirmDelete) &&
      MessageDlg("Заменить значение поля «" + ColumnTitle(V) + "» во всех записях (" +
                     IntToStr(ds->RecordCount()) + ") текстом из буфера обмена?",
                 mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  InPasteBatch(ds, [&] {
    ds->First();
    while (!ds->Eof()) {
      ds->Edit();
      V->SetEditText(value);
      ds->Post();
      ds->Next();
    }
  });
}

void TQORCustomDBGrid::DrawFieldText(TRect Rect, TField* Field) {
  const std::string text = Field ? Field->DisplayText() : std::string();
  TCanvas* c = Canvas();
  const TAlignment a = Field ? Field->Alignment() : taLeftJustify;
  int x = Rect.Left + 2;
  if (a != taLeftJustify) {
    const int w = c->TextWidth(text);
    x = a == taRightJustify ? Rect.Right - w - 2 : Rect.Left + (Rect.Width() - w) / 2;
  }
  c->TextRect(Rect, x, Rect.Top + 2, text);
}

void SetGridsVisibleFields(TComponent* Owner, const std::string& List) {
  if (!Owner) return;
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto* g = Cast<TQORCustomDBGrid>(Owner->Components(i))) g->SetVisibleFields(List);
}

void TQORCustomDBGrid::RegisterHandlers() {
  RegisterMessageHandler<TQORCustomDBGrid>(WM_VSCROLL, &TQORCustomDBGrid::WMVScroll);
}

// ---------------------------------------------------------------------------------------------

void InitQorDBGridUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  TQORCustomDBGrid::RegisterHandlers();
  RegisterMethodType<THintRequestEvent>(
      "THintRequest", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "ACol", "Integer"}, {0, "ARow", "Integer"}, {pfVar, "Hint", "string"}});
  DefineClass<TQORDBVector>().Prop("FieldName", &TQORDBVector::FieldName, &TQORDBVector::SetFieldName);
  DefineClass<TQORDBPassthroughColumnTitle>();
  DefineClass<TQORDBPassthroughVector>();
  DefineClass<TQORDBGridVectors>()
      .Prop("Hidden", &TQORDBGridVectors::Hidden, &TQORDBGridVectors::SetHidden)
      .Prop("ImageListFields", &TQORDBGridVectors::ImageListFields, &TQORDBGridVectors::SetImageListFields)
      .Prop("ReadOnly", &TQORDBGridVectors::ReadOnly, &TQORDBGridVectors::SetReadOnly)
      .Prop("Visible", &TQORDBGridVectors::Visible, &TQORDBGridVectors::SetVisible);
  DefineClass<TQORCustomDBGrid>()
      .Implements<IDataActions>()
      .Implements<IAccessControl>()
      .Prop("AccessIdent", &TQORCustomDBGrid::AccessIdent, &TQORCustomDBGrid::SetAccessIdent)
      .Prop("HiddenFields", &TQORCustomDBGrid::HiddenFields, &TQORCustomDBGrid::SetHiddenFields)
      .Prop("HintFieldName", &TQORCustomDBGrid::HintFieldName, &TQORCustomDBGrid::HintFieldName)
      .Prop("ImageListFields", &TQORCustomDBGrid::ImageListFields, &TQORCustomDBGrid::SetImageListFields)
      .Prop("ReadOnlyFields", &TQORCustomDBGrid::ReadOnlyFields, &TQORCustomDBGrid::SetReadOnlyFields)
      .Prop("SummaRedColor", &TQORCustomDBGrid::SummaRedColor, &TQORCustomDBGrid::SummaRedColor).Default(1)
      .Prop("VisibleFields", &TQORCustomDBGrid::VisibleFields, &TQORCustomDBGrid::SetVisibleFields)
      .Prop("HintRequest", &TQORCustomDBGrid::HintRequest, &TQORCustomDBGrid::HintRequest)
      .Prop("ScrollDisableInterval", &TQORCustomDBGrid::ScrollDisableInterval,
            &TQORCustomDBGrid::SetScrollDisableInterval).Default(0)
      .Prop("NotKeyLocate", &TQORCustomDBGrid::NotKeyLocate, &TQORCustomDBGrid::NotKeyLocate).Default(0)
      .Prop("Columns", &TQORCustomDBGrid::Columns, &TQORCustomDBGrid::SetColumns).Stored(false)
      .Prop("ScrollBars", &TQORCustomDBGrid::ScrollBars, &TQORCustomDBGrid::SetScrollBars).Default(ssBoth)
      .Prop("OnColEnter", &TQORCustomDBGrid::OnColEnter, &TQORCustomDBGrid::OnColEnter)
      .Prop("OnColExit", &TQORCustomDBGrid::OnColExit, &TQORCustomDBGrid::OnColExit);
  DefineClass<TBookmarkDataSet>().Prop(
      "Bookmark", [](TBookmarkDataSet* d) { return d->Bookmark(); },
      [](TBookmarkDataSet* d, const std::string& b) { d->SetBookmark(b); });
  DefineClass<TMyDataSet>();
  DefineClass<TMyDataLink>();
  {
    TInterfaceEntry e;
    e.IID = IrMultiSelect::IID;
    e.Name = IrMultiSelect::Name;
    e.Get = [](TObject* o, void** out) -> IInterface* {
      IrMultiSelect* i = static_cast<TQORCustomDBGrid*>(o)->MultiSelect();
      *out = i;
      return i;
    };
    TQORCustomDBGrid::StaticClassInfo()->AddInterface(std::move(e));
  }
  RegisterClasses({TQORDBVector::StaticClass(), TQORDBPassthroughVector::StaticClass()});
}

}  // namespace qor
