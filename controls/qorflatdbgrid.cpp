#include "controls/qorflatdbgrid.h"

#include <algorithm>
#include <vector>

#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/graphics.h"

namespace qor {

namespace {

// When the last search character was typed; process-wide, as the pause belongs to the keyboard.
std::uint32_t GLastSearchTick = 0;
bool GSearchTyped = false;

constexpr int SortAscendingImage = 8;
constexpr int SortDescendingImage = 9;

std::vector<std::string> SplitOrder(const std::string& Order) {
  std::vector<std::string> items;
  std::size_t from = 0;
  while (from <= Order.size()) {
    std::size_t p = Order.find(',', from);
    if (p == std::string::npos) p = Order.size();
    std::string item = Trim(Order.substr(from, p - from));
    if (!item.empty()) items.push_back(item);
    from = p + 1;
  }
  return items;
}

// The field name of an order item ("NAME DESC" gives NAME).
std::string ItemName(const std::string& Item) {
  const std::size_t sp = Item.find(' ');
  return sp == std::string::npos ? Item : Item.substr(0, sp);
}

bool ItemDescending(const std::string& Item) { return UpperCase(Item).find(" DESC") != std::string::npos; }

}  // namespace

void ResetIncrementalSearchClock() {
  GLastSearchTick = 0;
  GSearchTyped = false;
}

TQORFlatDBGrid::TQORFlatDBGrid(TComponent* AOwner) : TQORCustomDBGrid(AOwner) {}

void TQORFlatDBGrid::AfterConstruction() {
  inherited::AfterConstruction();
  SetScrollBars(ssBoth);
  FFixedApplied = false;
}

void TQORFlatDBGrid::SetFixedDataVecs(int Value) {
  FFixedDataVecs = std::max(0, Value);
  TDataSet* ds = DataLink() ? DataLink()->DataSet() : nullptr;
  if (ds && ds->Active()) {
    ApplyFixedDataVecs();
    FFixedApplied = true;
  }
}

void TQORFlatDBGrid::ApplyFixedDataVecs() {
  const int indicator = Options().Contains(dgIndicator) ? 1 : 0;
  // The last column stays scrollable.
  const int n = std::clamp(FFixedDataVecs, 0, std::max(0, VectorCount() - 1));
  PendingFixedDataVecs = n;
  TTextGrid::SetFixedDataVecs(n);
  SetFixedVectorCount(n + indicator);
}

void TQORFlatDBGrid::UpdateLayout() {
  inherited::UpdateLayout();
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !Columns()) return;
  TDataSet* ds = DataLink()->DataSet();
  // A list that names its frozen columns decides them for every grid over it.
  if (TListDesc* list = DataSetListDesc(ds); list && list->FixedCols() > 0) FFixedDataVecs = list->FixedCols();
  if (ds && ds->Active()) ApplyFixedDataVecs();
  if (HandleAllocated())
    if (TCanvas* c = MeasuringCanvas()) {
      TAutoFree<TFont> saved(New<TFont>());
      saved->Assign(c->Font());
      c->Font()->Assign(Font());
      SetDefaultRowHeight(c->TextHeight("Fj") + 5);
      c->Font()->Assign(saved.get());
      FitTitleHeight();
      UpdateRowCount();
    }
  FLastLayoutTime = GetTickCount();
}

bool TQORFlatDBGrid::TitlesFromData() {
  TListDesc* list = DataSetListDesc(DataLink() ? DataLink()->DataSet() : nullptr);
  return list ? list->TitlesFromData() : inherited::TitlesFromData();
}

void TQORFlatDBGrid::UpdateVectorWidths() {
  if (!Columns()) return;
  FStoringWidths = true;
  try {
    inherited::UpdateVectorWidths();
    if (Options().Contains(dgIndicator) && ColCount() > 0) SetColWidths(0, 11);
  } catch (...) {
    FStoringWidths = false;
    throw;
  }
  FStoringWidths = false;
}

void TQORFlatDBGrid::ColWidthsChanged() {
  inherited::ColWidthsChanged();
  if (FStoringWidths || !Columns() || VectorsUpdateDepth() > 0) return;
  // A column dragged wider or narrower: its vector keeps the width.
  FStoringWidths = true;
  try {
    for (int i = 0; i < Columns()->Count() && i < VectorCount(); ++i) {
      const int line = VectorToLine(i);
      if (line < 0 || line >= ColCount()) continue;
      TQORDBVector* v = Columns()->Items(i);
      if (v->Width() == ColWidths(line)) continue;
      v->SetWidth(ColWidths(line));
      StoreSetupWidth(v);
    }
  } catch (...) {
    FStoringWidths = false;
    throw;
  }
  FStoringWidths = false;
}

void TQORFlatDBGrid::IncrementalSearch(const std::string& Ch) {
  TField* f = SelectedField();
  if (!f || f->FieldKind() != fkData || !Is<TStringField>(f) || Ch.empty()) return;
  if (Ch == "\b" || Ch == "\x1b") {
    FSearchText.clear();
    return;
  }
  if (static_cast<unsigned char>(Ch[0]) < 32) return;
  const std::uint32_t now = GetTickCount();
  if (GSearchTyped && now - GLastSearchTick > SearchPause) FSearchText.clear();
  GLastSearchTick = now;
  GSearchTyped = true;
  if (Utf8ToUtf32(FSearchText).size() >= std::size_t(MaxSearchText)) return;
  const std::string text = FSearchText + Ch;
  TDataSet* ds = DataLink()->DataSet();
  const bool disable = !ds->ControlsDisabled();
  if (disable) ds->DisableControls();
  bool found = false;
  try {
    found = ds->Locate(f->FieldName(), Variant(text), TLocateOptions{loCaseInsensitive, loPartialKey});
  } catch (...) {
    if (disable) ds->EnableControls();
    throw;
  }
  if (disable) ds->EnableControls();
  if (found) FSearchText = text;
}

void TQORFlatDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FClickCtrl = Shift.Contains(ssCtrl);
  inherited::MouseDown(Button, Shift, X, Y);
}

void TQORFlatDBGrid::DoTitleClick(TGridVector* Vector) {
  inherited::DoTitleClick(Vector);
  SortByVector(Vector, FClickCtrl);
}

std::string TQORFlatDBGrid::NextOrder(const std::string& Order, const std::string& Name, bool Descending, bool Ctrl) {
  const std::string item = Descending ? Name + " DESC" : Name;
  if (!Ctrl) return item;
  std::vector<std::string> items = SplitOrder(Order);
  bool replaced = false;
  for (std::string& i : items)
    if (SameText(ItemName(i), Name)) {
      i = item;
      replaced = true;
    }
  if (!replaced) items.push_back(item);
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
  return out;
}

void TQORFlatDBGrid::SortByVector(TGridVector* Vector, bool Ctrl) {
  auto* v = Cast<TQORDBVector>(Vector);
  TDataSet* ds = DataLink()->DataSet();
  if (!v || !ds || ds->State() != dsBrowse) return;
  if (GetTickCount() - FLastLayoutTime <= LayoutGuard) return;
  IPtr<IPrimaryKeyControl> pk;
  IPtr<ISortedDataSet> sorted;
  IPtr<IrParamDataSet> pds;
  if (!GetIntfEx(ds, pk) || !pk || !GetIntfEx(ds, sorted) || !sorted || !GetIntfEx(ds, pds) || !pds) return;
  const std::string keys = pk->GetKeyFields();
  IPtr<IrDataParams> params = pds->GetParams();
  IPtr<IrDataItem> order = params ? params->FindItem("ORDER") : nullptr;
  if (keys.empty() || !order || !CanSortVector(v)) return;
  TField* f = v->GetField();
  // Only a field name reaches the order text. A lookup column sorts by its own name, so that the
  // list is ordered by the text the user sees (the list's function orders the looked-up names)
  // and the column that was clicked shows the mark; its key is a number the user does not see.
  const std::string name = f->FieldName();
  const bool descending = v->Title() && v->Title()->IndIndex() == SortAscendingImage;
  const std::string text = NextOrder(order->GetValue().AsString(), name, descending, Ctrl);

  // Back on the same record by its key values after the re-open.
  std::vector<std::string> keyNames = SplitFieldNames(keys);
  Variant keyValues;
  if (keyNames.size() == 1) {
    keyValues = ds->FieldByName(keyNames[0])->Value();
  } else {
    keyValues = VarArrayCreate({0, std::int32_t(keyNames.size()) - 1}, varVariant);
    for (std::size_t i = 0; i < keyNames.size(); ++i) keyValues.Put(std::int32_t(i), ds->FieldByName(keyNames[i])->Value());
  }
  // A parameter the list left untyped was made an integer one: the order is a text.
  if (order->GetDataType() != ftString) order->SetDataType(ftString);
  const Variant before = order->GetValue();
  order->SetValue(Variant(text));
  ds->DisableControls();
  try {
    ds->Close();
    ds->Open();
    if (!ds->Locate(keys, keyValues, {})) ds->First();
  } catch (...) {
    // Refused (the list cannot sort so, or the read failed): the list reads again in the order it
    // had, rather than staying empty with an order that every later read would meet again.
    order->SetValue(before);
    try {
      if (!ds->Active()) ds->Open();
      if (!ds->Locate(keys, keyValues, {})) ds->First();
    } catch (...) {
      // The refusal is what the user must hear; a second failure adds nothing to it.
    }
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  ShowSortOrder(text.empty() ? sorted->GetIndexFieldNames() : text);
  LayoutChanged();
}

bool TQORFlatDBGrid::CanSortVector(TGridVector* Vector) {
  auto* v = Cast<TQORDBVector>(Vector);
  TField* f = v ? v->GetField() : nullptr;
  // The list's function sorts the columns it reads and those it looks up; a calculated column
  // (one of the dictionary alone) has nothing on the server to sort by.
  return f && (f->FieldKind() == fkData || f->FieldKind() == fkLookup);
}

void TQORFlatDBGrid::ShowSortOrder(const std::string& Order) {
  if (!Columns()) return;
  for (int i = 0; i < Columns()->Count(); ++i)
    if (TTextTitle* t = Columns()->Items(i)->Title()) t->SetIndIndex(-1);
  for (const std::string& item : SplitOrder(Order)) {
    const std::string name = ItemName(item);
    for (int i = 0; i < Columns()->Count(); ++i) {
      TQORDBVector* v = Columns()->Items(i);
      if (!SameText(v->FieldName(), name) || !v->Title()) continue;
      v->Title()->SetIndIndex(ItemDescending(item) ? SortDescendingImage : SortAscendingImage);
      v->Title()->SetIndOffset(0);
    }
  }
  Invalidate();
}

void InitQorFlatDBGridUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORFlatDBGrid>().Prop("FixedDataVecs", &TQORFlatDBGrid::FixedDataVecs, &TQORFlatDBGrid::SetFixedDataVecs)
      .Default(0);
}

}  // namespace qor
