/*
 * Shows a list of texts under a heading and lets the user choose one by arrow, double click or
 * typing its beginning. The caller fills it with SetValues, may place it with SelectValue, and
 * reads GetSelectedValue after the modal showing. Both SelectValue and the typed search move
 * through GoToRow. The grid is painted by hand, and a row change posts a message so that the
 * marker is redrawn once the move is over. Unit initialisation draws the marker and registers it
 * as a resource, which must happen before a form is constructed.
 */
#include "shell/qorsearchselectf.h"

#include <algorithm>

#include "controls/qorgroupbox.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/streams.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"
#include "platform/widgets/opaquebmp.h"
#include "shell/formtexts.h"

namespace qor {

std::uint32_t SearchSelectLastKey = 0;

namespace {
constexpr const char* MarkerResource = "QORGARROW";
// The same colour fills the background in DrawMarker and is masked out in AfterConstruction; if
// the two differed, the arrow would stand on an olive box.
constexpr TColor MarkerMask = clOlive;
constexpr int MarkerWidth = 9, MarkerHeight = 12;
// What the search keeps of the typed text, in characters.
constexpr std::size_t SearchLimit = 32;
// In milliseconds, compared with "greater than": a gap of exactly 2000 still continues the search.
constexpr std::uint32_t SearchPause = 2000;

// The row marker: a black arrow pointing at the value, on the transparent olive.
void DrawMarker(TCanvas* c) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(MarkerMask);
  c->FillRect(0, 0, MarkerWidth, MarkerHeight);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  const TPoint arrow[] = {{2, 2}, {7, 6}, {2, 10}};
  c->Polygon(arrow);
}
}  // namespace

void TSearchSelectForm::AfterConstruction() {
  TResultForm::AfterConstruction();
  FMarkers = New<TImageList>(this);
  TAutoFree<TBitmap> bmp(New<TBitmap>());
  bmp->LoadFromResourceName(MarkerResource);
  // The list takes the bitmap's size before the image is added, so the two agree.
  FMarkers->SetSize(bmp->Width(), bmp->Height());
  FMarkers->AddMasked(bmp.get(), MarkerMask);
  if (SearchGrid) {
    // The marker column is 11 wide for an arrow image of 9; the second column holds the values.
    SearchGrid->SetColWidths(0, 11);
    SearchGrid->SetColWidths(1, 284);
  }
}

// A heading and two values make three rows, 0 to 2. With fewer than two entries the grid still has
// rows 0 and 1, and row 1 is blanked so that no earlier text remains there to be chosen.
void TSearchSelectForm::SetValues(TStrings* Values) {
  const int count = Values ? Values->Count() : 0;
  // A grid keeps one line below its fixed title at least.
  SearchGrid->SetRowCount(std::max(count, 2));
  for (int i = 0; i < count; ++i) SearchGrid->SetCells(1, i, Values->Strings(i));
  if (count < 2) SearchGrid->SetCells(1, 1, "");
}

std::string TSearchSelectForm::GetSelectedValue() const { return SearchGrid->Cells(1, SearchGrid->Row()); }

// With 20 rows and a limit of 10, row 15 becomes current with row 10 on top, while row 4 is itself
// on top. A list shorter than the page gives a limit below 1, and the outer max then keeps the top
// row under the title.
void TSearchSelectForm::GoToRow(int Row, int Limit) {
  SearchGrid->SetRow(Row);
  SearchGrid->SetTopRow(std::max(1, std::min(Row, Limit)));
  SearchGrid->Invalidate();
}

// The comparison is exact, case included. An empty text, or one not in the list, leaves the
// current row where it is.
void TSearchSelectForm::SelectValue(const std::string& Text) {
  if (Text.empty()) return;
  for (int row = 1; row < SearchGrid->RowCount(); ++row)
    if (SearchGrid->Cells(1, row) == Text) {
      GoToRow(row, SearchGrid->RowCount() - SearchGrid->VisibleRowCount() + 1);
      return;
    }
}

void TSearchSelectForm::SearchGridKeyPress(TObject*, std::string& Key) {
  // Backspace and Escape drop the whole typed text, not its last character, and the key is
  // swallowed. The current row stays.
  if (Key == "\b" || Key == "\x1b") {
    FSearchText.clear();
    FStartRow = 1;
    Key.clear();
    return;
  }
  // Every character from the blank up, Cyrillic included; the control characters and DEL pass.
  if (Key.empty() || static_cast<unsigned char>(Key[0]) < 32 || Key == "\x7f") return;
  // Copied before Key is cleared; clearing keeps the grid from handling the character too.
  const std::string typed = Key;
  Key.clear();
  const std::uint32_t now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 gives
  // 1000, which is still the same search.
  if (now - SearchSelectLastKey > SearchPause) {
    FSearchText.clear();
    FStartRow = 1;
  }
  SearchSelectLastKey = now;
  // At 32 characters further keys are swallowed without searching, yet the time above has been
  // renewed, so the pause counts from them as well.
  if (Length(FSearchText) >= SearchLimit) return;
  const std::string candidate = FSearchText + typed;
  const std::string folded = LowerCase(candidate);
  // Starting at the last match is enough, since rows above it already failed a shorter beginning.
  // Over "Alpha", "Berlin", "Beta", typing "b" selects row 2 and "bet" moves on to row 3.
  for (int row = std::max(FStartRow, 1); row < SearchGrid->RowCount(); ++row)
    if (StartsWithFolded(SearchGrid->Cells(1, row), folded)) {
      FStartRow = row;
      GoToRow(row, SearchGrid->RowCount() - SearchGrid->VisibleRowCount());
      break;
    }
  // Kept even when no row matched, so further letters find nothing either until a pause, Backspace
  // or Escape starts afresh.
  FSearchText = candidate;
}

// Fixed cells get a frame, sunken on the current row and raised elsewhere, and the title is
// centred. Value cells are highlighted only while the grid has the focus.
void TSearchSelectForm::SearchGridDrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState State) {
  TCanvas* c = SearchGrid->Canvas();
  const bool current = ARow == SearchGrid->Row();
  // Painting works on a copy, leaving Rect whole for placing the marker at the end.
  TRect r = Rect;
  c->Brush()->SetStyle(bsSolid);
  if (State.Contains(gdFixed)) {
    c->Font()->SetColor(clCaptionText);
    c->Brush()->SetColor(ACol == 0 && current ? TColor(15138790) : SearchGrid->FixedColor());
    c->FillRect(r);
    if (current) Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    else Frame3D(c, r, TColor(16297517), TColor(15350287), 1);
    if (ACol == 1) {
      const std::string title = SearchGrid->Cells(1, 0);
      c->Brush()->SetStyle(bsClear);
      c->TextRect(r, r.Left + (r.Width() - c->TextWidth(title)) / 2, r.Top + (r.Height() - c->TextHeight(title)) / 2,
                  title);
    }
  } else {
    if (ACol == SearchGrid->Col() && current && SearchGrid->Focused()) {
      c->Font()->SetColor(clHighlightText);
      c->Brush()->SetColor(clHighlight);
    } else {
      c->Font()->SetColor(clBlack);
      c->Brush()->SetColor(TColor(12639424));
    }
    c->FillRect(r);
    c->TextRect(r, r.Left + 1, r.Top + 1, SearchGrid->Cells(ACol, ARow));
  }
  // Drawn last so that the cell's background does not cover it, and not in the title row. A marker
  // 12 high in a cell of 18 starts 3 below its top.
  if (ACol == 0 && current && ARow > 0 && FMarkers)
    FMarkers->Draw(c, Rect.Left, Rect.Top + (Rect.Height() - FMarkers->Height()) / 2, 0);
}

// The event comes before the move, so Row() is still the old row. Posting instead of repainting at
// once lets the move finish first, as SearchGridDrawCell places the marker by Row().
void TSearchSelectForm::SearchGridSelectCell(TObject*, int, int ARow, bool&) {
  if (Application) Application->PostMessage(this, WM_SEARCHSELECT_ROWMOVED, SearchGrid->Row(), ARow);
}

void TSearchSelectForm::RowMoved(TMessage& Message) {
  if (!SearchGrid) return;
  // Going from row 3 to row 5 repaints just the marker cells of those two rows: one loses the
  // arrow, the other gains it.
  SearchGrid->InvalidateCell(0, int(Message.WParam));
  SearchGrid->InvalidateCell(0, int(Message.LParam));
}

void TSearchSelectForm::SearchGridDblClick(TObject*) { SetModalResult(mrOk); }

void TSearchSelectForm::WizCancelMIClick(TObject* Sender) {
  TResultForm::WizCancelMIClick(Sender);
  if (CancelBtn) CancelBtn->Click();
}

void InitQorSearchSelectFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TSearchSelectForm>()
      .Field("DBGroupBox", &TSearchSelectForm::DBGroupBox)
      .Field("SearchGrid", &TSearchSelectForm::SearchGrid)
      .Method("SearchGridKeyPress", &TSearchSelectForm::SearchGridKeyPress)
      .Method("SearchGridDrawCell", &TSearchSelectForm::SearchGridDrawCell)
      .Method("SearchGridSelectCell", &TSearchSelectForm::SearchGridSelectCell)
      .Method("SearchGridDblClick", &TSearchSelectForm::SearchGridDblClick)
      .Method("WizCancelMIClick", &TSearchSelectForm::WizCancelMIClick);
  RegisterMessageHandler<TSearchSelectForm>(WM_SEARCHSELECT_ROWMOVED, &TSearchSelectForm::RowMoved);
  // Not registered by name: only the search form makes it.
  RegisterFormText(TSearchSelectForm::StaticClass(), shellres::qorsearchselectf);
  // AfterConstruction loads this picture by name, so registering it belongs to the unit's start
  // and not to the form.
  TAutoFree<TBitmap> bmp(New<TBitmap>());
  bmp->SetSize(MarkerWidth, MarkerHeight);
  DrawMarker(bmp->Canvas());
  // Opaque: the mask colour is left out when the form adds it to its list.
  RegisterResource(MarkerResource, OpaqueBmp(bmp->Image()));
}

}  // namespace qor
