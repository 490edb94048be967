/*
 * Lets one grid be drawn either way round: screen columns and rows become vector lines and record
 * lines, which the layout swaps when flipped. Each vector owns a title, and both answer a property
 * from their own field only while its flag is set in the vector's value set, otherwise from a
 * computed default. Changes travel from a vector through its collection to the grid, which
 * repaints one line or lays itself out anew. Cells are painted background first, then borders,
 * glyph and text, with cut texts cached per grid. The unit's set-up must run before a grid is
 * constructed, since construction loads the glyph resources registered there.
 */
#include "controls/qortextgrid.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/opaquebmp.h"
#include "script/qorroutines.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// TFlippedGrid

void TFlippedGrid::SetRecordLine(int L) { FFlipped ? SetCol(L) : SetRow(L); }
void TFlippedGrid::SetVectorLine(int L) { FFlipped ? SetRow(L) : SetCol(L); }
void TFlippedGrid::SetTopRecordLine(int L) { FFlipped ? SetLeftCol(L) : SetTopRow(L); }
void TFlippedGrid::InvalidateVectorLine(int L) { FFlipped ? InvalidateRow(L) : InvalidateCol(L); }

// Keeps at least one line beyond the fixed ones, however small N is. With 2 fixed lines, N = 5
// gives 5 lines, while N = 2 or N = 0 gives 3.
void TFlippedGrid::SetRecordLineCount(int N) {
  int fixed = FixedRecordCount();
  int n = fixed < N ? N : fixed + 1;
  FFlipped ? SetColCount(n) : SetRowCount(n);
}

void TFlippedGrid::SetVectorLineCount(int N) {
  int fixed = FixedVectorCount();
  int n = fixed < N ? N : fixed + 1;
  FFlipped ? SetRowCount(n) : SetColCount(n);
}

// The total grows first, so that the fixed lines stay fewer than all lines at every moment. Fixing
// 3 of 3 lines first makes the total 4.
void TFlippedGrid::SetFixedRecordCount(int N) {
  if (N >= RecordLineCount()) FFlipped ? SetColCount(N + 1) : SetRowCount(N + 1);
  FFlipped ? SetFixedCols(N) : SetFixedRows(N);
}

void TFlippedGrid::SetFixedVectorCount(int N) {
  if (N >= VectorLineCount()) FFlipped ? SetRowCount(N + 1) : SetColCount(N + 1);
  FFlipped ? SetFixedRows(N) : SetFixedCols(N);
}

// In the normal layout a column is a vector and a row a record; flipped, it is the other way
// round. LinesToCell is the exact inverse, so the two must change together.
void TFlippedGrid::CellToLines(int ACol, int ARow, int& AVectorLine, int& ARecordLine) const {
  AVectorLine = FFlipped ? ARow : ACol;
  ARecordLine = FFlipped ? ACol : ARow;
}

void TFlippedGrid::LinesToCell(int AVectorLine, int ARecordLine, int& ACol, int& ARow) const {
  ACol = FFlipped ? ARecordLine : AVectorLine;
  ARow = FFlipped ? AVectorLine : ARecordLine;
}

// Goes in two steps: the layout decides which coordinate is which line, then the line is turned
// into a data index.
void TFlippedGrid::CellToDataCoord(int ACol, int ARow, int& AVectorIndex, int& ARecordIndex) const {
  int v = 0, r = 0;
  CellToLines(ACol, ARow, v, r);
  AVectorIndex = LineToVector(v);
  ARecordIndex = LineToRecord(r);
}

TGridDataCoord TFlippedGrid::MouseToDataCoord(int X, int Y) const {
  TGridCoord c = MouseCoord(X, Y);
  TGridDataCoord d;
  CellToDataCoord(c.X, c.Y, d.VectorIndex, d.RecordIndex);
  return d;
}

// ---------------------------------------------------------------------------------------------
// TTextVectors

TPersistent* TTextVectors::GetOwner() const { return FGrid; }

TTextVector* TTextVectors::GetItem(int Index) const {
  return static_cast<TTextVector*>(TNamedCollection::GetItem(Index));
}

TTextVector* TTextVectors::FindOrAdd(const std::string& Name) {
  return static_cast<TTextVector*>(TNamedCollection::FindOrAdd(Name));
}

// Judges by the first vector alone: a passthrough title there, or no first vector, means there are
// no custom ones.
bool TTextVectors::HasCustomVectors() const {
  TTextVector* first = GetItem(0);
  return first && !Is<TPassthroughVectorTitle>(first->Title());
}

// A given item repaints just that vector's line; null means the set or its layout changed and
// everything is laid out again. Nothing is done while the grid loads or is being destroyed.
void TTextVectors::Update(TCollectionItem* Item) {
  if (!FGrid || FGrid->ComponentState().Contains(csLoading) || FGrid->ComponentState().Contains(csDestroying)) return;
  if (Item) FGrid->InvalidateVector(static_cast<TTextVector*>(Item));
  else FGrid->LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
// TTextVector

TTextGrid* TTextVector::Grid() const {
  // While the vector is being constructed it may not be in its collection yet, so FCreatingIn
  // stands in to find the grid until AfterConstruction clears it.
  auto* c = Cast<TTextVectors>(Collection() ? Collection() : FCreatingIn);
  return c ? c->Grid() : nullptr;
}

// The grid's update bracket stays open until the title exists, and it is closed on the failing
// path too, or the grid would stay locked in its update.
void TTextVector::AfterConstruction() {
  TTextGrid* g = Grid();
  if (g) g->BeginVectorsUpdate();
  try {
    inherited::AfterConstruction();
    FTitle = CreateTitle(g ? g->Titles() : nullptr);
    FVisible = true;
  } catch (...) {
    FCreatingIn = nullptr;
    if (g) g->EndVectorsUpdate();
    throw;
  }
  FCreatingIn = nullptr;
  if (g) g->EndVectorsUpdate();
}

// The title refers back to this vector for its flags and defaults, so it goes while the vector is
// still whole.
void TTextVector::BeforeDestruction() {
  FreeAndNil(FTitle);
  inherited::BeforeDestruction();
}

TTextTitle* TTextVector::CreateTitle(TCollection* ACollection) { return New<TTextTitle>(ACollection, this); }

void TTextVector::SetTitle(TTextTitle* Value) {
  if (FTitle) FTitle->Assign(Value);
}

TTextFormat* TTextVector::GetFontSource() {
  TTextGrid* g = Grid();
  return g && g->Format() ? g->Format() : inherited::GetFontSource();
}

void TTextVector::RestoreDefaults() {
  inherited::RestoreDefaults();
  if (FTitle) FTitle->RestoreDefaults();
}

// The pattern for all flagged values: the field counts only once its flag is set. A ReadOnly set
// to false therefore wins over a read-only grid, while an unflagged one follows the grid.
bool TTextVector::ImageDisplay() const {
  return FVectorValues.Contains(vvImageDisplay) ? FImageDisplay : GetDefaultImageDisplay();
}

bool TTextVector::GetReadOnly() const {
  return FVectorValues.Contains(vvReadOnly) ? FReadOnly : GetDefaultReadOnly();
}

bool TTextVector::GetDefaultReadOnly() const {
  TTextGrid* g = Grid();
  return g ? g->GetReadOnly() : false;
}

int TTextVector::GetDefaultWidth() const {
  TTextGrid* g = Grid();
  return g ? g->DefaultColWidth() : 64;
}

// In the normal layout a hidden vector reports -1. Flipped, the vector is a row and its width is
// not what hides it, so the real value is returned.
int TTextVector::Width() const {
  TTextGrid* g = Grid();
  if (!FVisible && !(g && g->Flipped())) return -1;
  return FVectorValues.Contains(vvWidth) ? FWidth : GetDefaultWidth();
}

// Ignores visibility. The Width property reads this one, so a hidden vector is saved with its real
// width and not with -1.
int TTextVector::StoredWidth() const { return FVectorValues.Contains(vvWidth) ? FWidth : GetDefaultWidth(); }

// Two conditions: the value was set and it differs from the present default. A value set to the
// same as the default is not written out.
bool TTextVector::IsImageDisplayStored() const {
  return FVectorValues.Contains(vvImageDisplay) && FImageDisplay != GetDefaultImageDisplay();
}
bool TTextVector::IsReadOnlyStored() const {
  return FVectorValues.Contains(vvReadOnly) && FReadOnly != GetDefaultReadOnly();
}
bool TTextVector::IsWidthStored() const { return FVectorValues.Contains(vvWidth) && FWidth != GetDefaultWidth(); }

// The early return needs the flag as well as an equal value: the first assignment must set the
// flag even when the field already holds that value.
void TTextVector::SetImageDisplay(bool Value) {
  if (FVectorValues.Contains(vvImageDisplay) && FImageDisplay == Value) return;
  FImageDisplay = Value;
  FVectorValues.Include(vvImageDisplay);
  Changed(false);
}

void TTextVector::SetReadOnly(bool Value) {
  if (FVectorValues.Contains(vvReadOnly) && FReadOnly == Value) return;
  FReadOnly = Value;
  FVectorValues.Include(vvReadOnly);
  Changed(false);
}

// Unlike the setters above, a first width equal to the default sets no flag, so the vector goes on
// following the grid. With a default of 64, setting 64 changes nothing, 80 is flagged, and a later
// 64 is kept as an explicit 64.
void TTextVector::SetWidth(int Value) {
  if (FVectorValues.Contains(vvWidth) || Value != GetDefaultWidth()) {
    FWidth = Value;
    FVectorValues.Include(vvWidth);
  }
  Changed(false);
}

// With CustomVisibleUpdate on, the flag changes without any notice, and laying out the grid is
// left to whoever changed it.
void TTextVector::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  TTextGrid* g = Grid();
  if (g && !g->CustomVisibleUpdate()) Changed(true);
}

// Only a source of exactly the same class is copied as a vector; others, descendants included, are
// copied as plain formats. Defaults are restored first so that values the source never set do not
// linger, and the update bracket joins the single changes into one.
void TTextVector::Assign(TPersistent* Source) {
  if (Source && Source->ClassType() == ClassType()) {
    auto* src = static_cast<TTextVector*>(Source);
    TCollection* c = Collection();
    if (c) c->BeginUpdate();
    try {
      RestoreDefaults();
      AssignVector(src);
    } catch (...) {
      if (c) c->EndUpdate();
      throw;
    }
    if (c) c->EndUpdate();
    return;
  }
  TTextFormat::Assign(Source);
}

// Width and read-only state are copied only when flagged in the source, so unflagged ones follow
// this vector's own grid.
void TTextVector::AssignVector(TTextVector* Source) {
  if (!Source) return;
  if (Source->FVectorValues.Contains(vvWidth)) SetWidth(Source->FWidth);
  if (Source->FVectorValues.Contains(vvReadOnly)) SetReadOnly(Source->FReadOnly);
  if (FTitle && Source->FTitle) FTitle->Assign(Source->FTitle);
  FVisible = Source->FVisible;
}

// ---------------------------------------------------------------------------------------------
// TTextTitle

TTextVector* TTextTitle::Vector() const { return Cast<TTextVector>(OwnerFormat()); }

// A title's flags live in its vector's value set, not in the title. Without a vector the answer is
// false, which is why the Is...Stored methods can use Vector() after this test without checking
// it.
bool TTextTitle::Has(TVectorValue v) const {
  TTextVector* vec = Vector();
  return vec && vec->VectorValues().Contains(v);
}

// The flag decides, not the text: a caption set to an empty string stays empty instead of falling
// back to the vector's default.
std::string TTextTitle::Caption() const {
  if (Has(vvTitleCaption)) return FCaption;
  TTextVector* vec = Vector();
  return vec ? vec->GetDefaultCaption() : FCaption;
}

int TTextTitle::IndIndex() const {
  if (Has(vvTitleIndIndex)) return FIndIndex;
  TTextVector* vec = Vector();
  return vec ? vec->GetDefaultIndIndex() : FIndIndex;
}

int TTextTitle::IndOffset() const {
  if (Has(vvTitleIndOffset)) return FIndOffset;
  TTextVector* vec = Vector();
  return vec ? vec->GetDefaultIndOffset() : FIndOffset;
}

bool TTextTitle::IsCaptionStored() const {
  return Has(vvTitleCaption) && FCaption != Vector()->GetDefaultCaption();
}
bool TTextTitle::IsIndIndexStored() const {
  return Has(vvTitleIndIndex) && FIndIndex != Vector()->GetDefaultIndIndex();
}
bool TTextTitle::IsIndOffsetStored() const {
  return Has(vvTitleIndOffset) && FIndOffset != Vector()->GetDefaultIndOffset();
}

// The flag is set before the vector is told, so that a repaint already reads the new caption. The
// two index setters below set their flags without telling the vector.
void TTextTitle::SetCaption(const std::string& Value) {
  if (Has(vvTitleCaption) && FCaption == Value) return;
  FCaption = Value;
  if (TTextVector* vec = Vector()) {
    vec->IncludeValue(vvTitleCaption);
    vec->VectorChanged(false);
  }
}

void TTextTitle::SetIndIndex(int Value) {
  if (Has(vvTitleIndIndex) && FIndIndex == Value) return;
  FIndIndex = Value;
  if (TTextVector* vec = Vector()) vec->IncludeValue(vvTitleIndIndex);
}

void TTextTitle::SetIndOffset(int Value) {
  if (Has(vvTitleIndOffset) && FIndOffset == Value) return;
  FIndOffset = Value;
  if (TTextVector* vec = Vector()) vec->IncludeValue(vvTitleIndOffset);
}

TTextFormat* TTextTitle::GetFontSource() {
  TTextVector* vec = Vector();
  TTextGrid* g = vec ? vec->Grid() : nullptr;
  return g && g->FixedFormat() ? g->FixedFormat() : inherited::GetFontSource();
}

void TTextTitle::RestoreDefaults() {
  FCaption.clear();
  FIndIndex = -1;
  FIndOffset = -1;
  if (TTextVector* vec = Vector()) {
    vec->ExcludeValue(vvTitleCaption);
    vec->ExcludeValue(vvTitleIndIndex);
    vec->ExcludeValue(vvTitleIndOffset);
  }
  inherited::RestoreDefaults();
}

// Values go through the setters, which also set the flags here; unflagged ones are left out,
// because the source's fields then hold no chosen value.
void TTextTitle::Assign(TPersistent* Source) {
  TTextFormat::Assign(Source);
  if (auto* t = Cast<TTextTitle>(Source)) {
    if (t->Has(vvTitleCaption)) SetCaption(t->FCaption);
    if (t->Has(vvTitleIndIndex)) SetIndIndex(t->FIndIndex);
    if (t->Has(vvTitleIndOffset)) SetIndOffset(t->FIndOffset);
  }
}

// ---------------------------------------------------------------------------------------------
// TTextGrid

const char* const GlyphResourceNames[10] = {"QORGPLUS",      "QORGMINUS",      "QORGARROW",    "QORGEDIT",
                                            "QORGINSERT",    "QORGMULTIDOT",   "QORGMULTIARROW", "QORGUNSORTED",
                                            "QORGSORTEDAZ",  "QORGSORTEDZA"};

namespace {
// TColor keeps blue in the highest byte, so this is red FF, green FF, blue E1: a pale yellow.
constexpr TColor HintYellow = 0xE1FFFF;
// The colour DrawGlyph fills the background with and AddGlyph masks out. Both must use the same
// one, and no glyph may draw its shape in it.
constexpr TColor GlyphMask = clOlive;
}  // namespace

// The vectors are made by whichever comes first, this or AfterConstruction; the null test in both
// keeps a second set from replacing the first.
void TTextGrid::CreateColumns() {
  inherited::CreateColumns();
  if (!FVectors) FVectors = CreateVectors();
}

TTextVectors* TTextGrid::CreateVectors() { return New<TTextVectors>(TTextVector::StaticClass(), this); }

void TTextGrid::AddGlyph(const char* ResourceName) {
  TAutoFree<TBitmap> bmp(New<TBitmap>());
  bmp->LoadFromResourceName(ResourceName);
  // The list takes its image size from the first bitmap.
  if (FGlyphs->Count() == 0) FGlyphs->SetSize(bmp->Width(), bmp->Height());
  FGlyphs->AddMasked(bmp.get(), GlyphMask);
}

void TTextGrid::AfterConstruction() {
  inherited::AfterConstruction();
  FGlyphs = New<TImageList>(nullptr);
  // The position in the name array becomes the image index, so the array, the gGlyph constants and
  // the cases in DrawGlyph must keep one order.
  for (const char* name : GlyphResourceNames) AddGlyph(name);
  AcquireSharedBitmap();
  FBitmapAcquired = true;
  SetParentFont(false);
  FFormats = New<TTextFormats>();
  if (!FVectors) FVectors = CreateVectors();
  FTitles = New<TNamedCollection>(TTextTitle::StaticClass());
  // The order of creation matters: it gives the indexes 0 to 6 under which the properties pass
  // their formats to SetGridFormat.
  MakeFormat(TextStyles->BaseFormat);
  // Comes after the base format exists, because SetColor also writes the colour into it, and
  // before the others, which start from the grid's font as it is then.
  SetColor(HintYellow);
  Font()->SetColor(clBlack);
  MakeFormat(TextStyles->FixedFormat);
  MakeFormat(TextStyles->GroupFormat);
  MakeFormat(TextStyles->GroupFixedFormat);
  MakeFormat(TextStyles->SunkFormat);
  MakeFormat(TextStyles->SunkFixedFormat);
  MakeFormat(TextStyles->HighlightFormat);
  SetParentColor(false);
  // Measured with the base format's font, so it has to wait until the formats are made.
  SetDefaultRowHeight(FormatLineHeight(Format()));
  FCustomVisibleUpdate = false;
}

void TTextGrid::MakeFormat(TTextStyle* Style) {
  auto* f = New<TTextFormat>(FFormats);
  // Named after its style, so that the grid stores only what differs from the style.
  f->SetName(Style->Name());
  f->SetFont(Font());
  f->AssignFormat(Style->Format());
  // Bound last, so that filling the format does not set off FormatChanged.
  f->OnChange = BindNotify<&TTextGrid::FormatChanged>(this);
}

// The destroying state comes first: it makes the vectors' Update and FormatChanged return early
// while their objects go. The vectors go before FTitles, as each frees its own title, which sits
// in that collection.
void TTextGrid::BeforeDestruction() {
  IncludeState(csDestroying);
  FreeAndNil(FVectors);
  FreeAndNil(FFormats);
  FreeAndNil(FGlyphs);
  FreeAndNil(FTitles);
  inherited::BeforeDestruction();
  if (FBitmapAcquired) {
    FBitmapAcquired = false;
    ReleaseSharedBitmap();
  }
}

// Copies into the grid's own format object and never adopts the one passed in, so the caller keeps
// its ownership.
void TTextGrid::SetGridFormat(int Index, TTextFormat* Value) {
  if (TTextFormat* f = GridFormat(Index)) f->Assign(Value);
}

bool TTextGrid::IsFormatStored(int Index) const {
  TTextFormat* f = GridFormat(Index);
  if (!f) return false;
  if (f->HasName()) {
    TTextStyle* s = TextStyles ? TextStyles->FindStyle(f->GetName()) : nullptr;
    // A format named after a style that does not exist is stored: nothing else would keep it.
    return !s || !TTextFormat::SameFormat(f, s->Format());
  }
  return f->HasStoredValues();
}

TColor TTextGrid::FixedColor() const { return FixedFormat() ? FixedFormat()->Color() : clBtnFace; }

void TTextGrid::SetFixedColor(TColor v) {
  if (FixedFormat()) FixedFormat()->SetColor(v);
}

TFont* TTextGrid::TitleFont() const { return FixedFormat() ? FixedFormat()->Font() : nullptr; }

void TTextGrid::SetTitleFont(TFont* v) {
  if (FixedFormat()) FixedFormat()->SetFont(v);
}

// The free notification moves from the old list to the new one; when the list is destroyed,
// Notification clears the pointer, so no dead list is drawn from.
void TTextGrid::SetImages(TImageList* v) {
  if (FImages == v) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

void TTextGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

// The base format may not exist yet when the colour is set early in construction, hence the test.
void TTextGrid::SetColor(TColor v) {
  inherited::SetColor(v);
  if (Format()) Format()->SetColor(v);
}

bool TTextGrid::GetReadOnly() const { return FReadOnly || !Options().Contains(goEditing); }

// Only a change sent by a font matters here. With fixed record lines the title heights may depend
// on it, so the grid is laid out again; otherwise a repaint will do.
void TTextGrid::FormatChanged(TObject* Sender) {
  if (!Is<TFont>(Sender) || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (FixedRecordCount() > 0) LayoutChanged();
  else Invalidate();
}

void TTextGrid::InvalidateVector(TTextVector* Vector) {
  if (Vector) InvalidateVectorLine(VectorToLine(Vector->Index()));
}

// Uses the grid's canvas only when window and canvas both have handles; measuring before that goes
// to a separate canvas and so does not force a window into being.
TCanvas* TTextGrid::MeasuringCanvas() {
  if (HandleAllocated() && Canvas()->HandleAllocated()) return Canvas();
  return MeasureCanvas();
}

// "Fj" reaches both above and below the letters' middle, so its height covers a full line. A text
// height of 13 with 1-pixel horizontal grid lines gives 13 + 5 + 1 = 19. The font stays selected
// on the canvas afterwards.
int TTextGrid::FormatLineHeight(TTextFormat* AFormat) {
  TCanvas* c = MeasuringCanvas();
  c->SetFont(AFormat->Font());
  int h = c->TextHeight("Fj") + 5;
  if (Options().Contains(goHorzLine)) h += GridLineWidth();
  return h;
}

// Rect comes back as the room inside the borders. The pens are numbered 0 left, 1 top, 2 right, 3
// bottom: with all four 1 wide, (0, 0, 100, 20) becomes (1, 1, 99, 19).
void TTextGrid::DrawBorders(TRect& Rect, TTextFormat* AFormat) {
  if (!CanPaint() || !AFormat || AFormat->Bevel() == bvNone) return;
  TCanvas* c = Canvas();
  TAutoFree<TPen> saved(New<TPen>());
  saved->Assign(c->Pen());
  const TRect r = Rect;
  // Left edge down, bottom edge right, right edge up, top edge back to the start.
  struct Edge {
    int Pen;
    int X, Y;
  };
  const Edge edges[] = {{0, r.Left, r.Bottom - 1}, {3, r.Right - 1, r.Bottom - 1}, {2, r.Right - 1, r.Top}, {1, r.Left, r.Top}};
  c->MoveTo(r.Left, r.Top);
  int shrink[4] = {0, 0, 0, 0};
  for (const Edge& e : edges) {
    TPen* p = AFormat->Pen(e.Pen);
    // An undrawn edge still moves the pen position, since the next edge starts where this one
    // ends. It takes no room from Rect.
    if (p->Style() == psClear) {
      c->MoveTo(e.X, e.Y);
      continue;
    }
    c->SetPen(p);
    c->LineTo(e.X, e.Y);
    shrink[e.Pen] = p->Width();
  }
  Rect.Left += shrink[0];
  Rect.Top += shrink[1];
  Rect.Right -= shrink[2];
  Rect.Bottom -= shrink[3];
  c->SetPen(saved.get());
}

// Has two modes, chosen by MeasureWidth on entry: nonzero only returns the image width in it and
// paints nothing; zero paints the cell and moves Rect.Left past the image, ready for the text.
void TTextGrid::DrawCellImage(TRect& Rect, TTextFormat* AFormat, int ImageIndex, int Level, TCustomImageList* ImageList,
                              int& MeasureWidth, int ExtraAfter, int OffsetBefore) {
  int w = ImageList ? ImageList->Width() : 0;
  if (MeasureWidth != 0) {
    MeasureWidth = w;
    return;
  }
  if (!CanPaint()) return;
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(ColorToRGB(AFormat->Color()));
  c->FillRect(Rect);
  DrawBorders(Rect, AFormat);
  if (ImageList && ImageIndex >= 0 && ImageIndex < ImageList->Count()) {
    // Sort glyphs ignore the indent level, but the text start below does not.
    int level = (ImageIndex == gGlyphSortedAZ || ImageIndex == gGlyphSortedZA) ? 0 : Level;
    int x = Rect.Left + level * w + OffsetBefore;
    int y = (Rect.Top + Rect.Bottom - ImageList->Height()) / 2;
    ImageList->Draw(c, x, y, ImageIndex);
  } else {
    ExtraAfter = 0;
  }
  // The image's room is kept even when none was drawn, so texts line up from record to record.
  // With images 12 wide, level 2 puts the image 24 from the left and the text at 36; level -1
  // keeps no room.
  Rect.Left += (Level + 1) * w + OffsetBefore + ExtraAfter;
}

void TTextGrid::DrawFixedCell(TRect Rect, TTextFormat* AFormat, const std::string& Text, int GlyphIndex, int Level) {
  if (!CanPaint()) return;
  int mw = 0;
  DrawCellImage(Rect, AFormat, GlyphIndex, Level, FGlyphs, mw, 0, 0);
  Canvas()->SetFont(AFormat->Font());
  SetCanvasColors(AFormat, -1);
  DrawAlignedText(Canvas(), Rect, Text, AFormat->Alignment(), AFormat->Layout());
}

// A FontColor of -1 means the format's own. Call this after SetFont, which would otherwise bring
// back the font's colour.
void TTextGrid::SetCanvasColors(TTextFormat* AFormat, TColor FontColor) {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(ColorToRGB(AFormat->Color()));
  c->Font()->SetColor(ColorToRGB(FontColor == TColor(-1) ? AFormat->Font()->Color() : FontColor));
}

// A text taller than the cell keeps the cell's top, so it is the bottom that is lost. In a cell 20
// high, a text 13 high starts at 3.
void TTextGrid::DrawCenteredText(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, const std::string& Text) {
  if (!CanPaint()) return;
  TCanvas* c = Canvas();
  int h = c->TextHeight(Text.empty() ? std::string_view("Fj") : std::string_view(Text));
  int top = Rect.Top + (Rect.Bottom - Rect.Top - h) / 2;
  if (top > Rect.Top) Rect.Top = top;
  DrawAlignedText(c, Rect, Text, Flipped() ? taLeftJustify : Alignment, AFormat->Layout());
}

namespace {

// Byte offsets where the UTF-8 characters of s start, and s.size() at the end, into out.
void CharStarts(std::string_view s, std::vector<std::size_t>& out) {
  // Bytes of the form 10xxxxxx continue a character and are skipped. An "a" followed by a two-byte
  // character gives 0, 1, 3, so the character count is one less than the size.
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(s.size());
}

}  // namespace

// Texts cut lately, by the text's hash: a cut takes several measures of prefixes, and a repaint or
// a scroll back cuts the same texts again. A new cut takes the place of the one there, in strings
// whose room is kept: paging through texts never shown allocates nothing for them.
struct TTextGrid::TFittedTexts {
  struct TCut {
    std::size_t Hash = 0;
    std::string Text;
    TFontData Font;  // the face it was measured in
    int Width = -1;  // none yet
    std::string Result;
  };
  static constexpr std::size_t Places = 4096;
  std::vector<TCut> Cuts = std::vector<TCut>(Places);
  std::string Probe;                // a prefix with "..." being measured
  std::string Cut;                  // the cut being made
  std::vector<std::size_t> Starts;  // of the characters of the text being cut, and of its cut
};

// Constructor and destructor stand below TFittedTexts because the unique pointer needs the
// complete type to delete it.
TTextGrid::TTextGrid(TComponent* AOwner) : TFlippedGrid(AOwner) {}
TTextGrid::~TTextGrid() = default;

void TTextGrid::FitText(const std::string& Text, int Width, std::string& Result, bool& Truncated, int& Gap, int Extra) {
  Result = FittedText(Text, Width, Truncated, Gap, Extra);
}

// The result refers either to Text itself or to a cache place, which a later cut may overwrite:
// use it before fitting another text. Measures use the font now on the canvas.
const std::string& TTextGrid::FittedText(const std::string& Text, int Width, bool& Truncated, int& Gap, int Extra) {
  TCanvas* c = HandleAllocated() ? Canvas() : MeasuringCanvas();
  Truncated = false;
  int tw = c->TextWidth(Text);
  // The gap is given up before any text is. With Width 100, Extra 0 and Gap 10, a text of 80 keeps
  // its gap (93); one of 90 loses it but fits whole in the remaining 98; one of 96 needs 99 and is
  // cut.
  if (tw + Extra + Gap + 3 > Width) {
    Width -= Extra + 2;
    Gap = 0;
  }
  if (tw + 3 <= Width) return Text;
  Truncated = true;
  if (!FFitted) FFitted = std::make_unique<TFittedTexts>();
  const TFontData& font = c->Font()->Data();
  auto sameFace = [&](const TFontData& f) {
    return f.Height == font.Height && f.Style == font.Style && f.Pitch == font.Pitch && f.Name == font.Name;
  };
  const std::size_t hash = std::hash<std::string_view>{}(Text);
  TFittedTexts::TCut& cut = FFitted->Cuts[hash % TFittedTexts::Places];
  // Texts sharing a place, or even a hash, are told apart by the full comparison. Width here is
  // the one already reduced above.
  if (cut.Width == Width && cut.Hash == hash && cut.Text == Text && sameFace(cut.Font)) return cut.Result;
  std::vector<std::size_t>& starts = FFitted->Starts;
  CharStarts(Text, starts);
  const int n = int(starts.size()) - 1;
  std::string& probe = FFitted->Probe;
  // Prefixes end at character starts, so no multi-byte character is split.
  auto fits = [&](int k) {
    probe.assign(Text, 0, starts[k]);
    probe += "...";
    return c->TextWidth(probe) <= Width - 3;
  };
  // The widest prefix that fits with "..." (widths grow with the prefix), but never below one
  // character: the same cut as dropping one character at a time from the end. The search starts
  // where the text's mean character width puts the cut, and steps from there: each measure shapes
  // a text anew, and the guess is mostly right or one off.
  int k = 1;
  if (n >= 2) {
    const int room = Width - 3 - c->TextWidth("...");
    // With room 86, 20 characters and a text width of 120 the guess is 86 * 20 / 120 = 14. The
    // product is taken in 64 bits because a long text could overflow an int.
    int guess = tw > 0 ? int(std::int64_t(std::max(room, 0)) * n / tw) : n;
    guess = std::clamp(guess, 2, n);
    if (fits(guess)) {
      k = guess;
      while (k < n && fits(k + 1)) ++k;
    } else {
      k = guess - 1;
      while (k >= 2 && !fits(k)) --k;
      k = std::max(k, 1);
    }
  }
  std::string& result = FFitted->Cut;
  // An empty text has n = 0 while k is 1; the smaller of them keeps the index inside starts.
  result.assign(Text, 0, starts[std::min(k, n)]);
  result += "...";
  CharStarts(result, starts);
  // Only a result of one character and its dots, or less, gets here: when even that is too wide,
  // it loses characters from the end until it fits or is empty.
  while (starts.size() - 1 <= 4 && starts.size() > 1 && c->TextWidth(result) > Width - 3) {
    result.resize(starts[starts.size() - 2]);
    starts.pop_back();
  }
  cut.Hash = hash;
  cut.Text = Text;
  cut.Font = font;
  cut.Width = Width;
  cut.Result = result;
  return cut.Result;
}

namespace {

// The whole string must be the number: "12" and "-1" pass, while "", "12a", " 12", "+12" and
// values beyond int do not.
bool WholeNumber(const std::string& s, int& v) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// In a vector that displays images, a whole number is taken as an index into the grid's images and
// no text is drawn; an index outside the list leaves the cell empty. Other texts are drawn as
// usual.
void TTextGrid::DrawDataCell(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, TColor FontColor, int Level,
                             int GlyphIndex, const std::string& Text, TTextFormat* Vector) {
  if (!CanPaint()) return;
  int image = 0;
  TTextVector* vec = FImages ? Cast<TTextVector>(Vector) : nullptr;
  if (vec && vec->ImageDisplay() && WholeNumber(Text, image)) {
    int mw = 0;
    DrawCellImage(Rect, AFormat, image, 0, FImages, mw, 0, 0);
    return;
  }
  TCanvas* c = Canvas();
  c->SetFont(AFormat->Font());
  bool truncated = false;
  int gap = 10;
  const std::string& shown = FittedText(Text, Rect.Right - Rect.Left + 1, truncated, gap, 0);
  int mw = 0;
  DrawCellImage(Rect, AFormat, GlyphIndex, Level, FGlyphs, mw, 0, 0);
  SetCanvasColors(AFormat, FontColor);
  DrawCenteredText(Rect, AFormat, Alignment, shown);
}

void TTextGrid::DrawTitleCell(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, TColor FontColor, int GlyphIndex,
                              const std::string& Text) {
  if (!CanPaint()) return;
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(ColorToRGB(AFormat->Color()));
  c->FillRect(Rect);
  DrawBorders(Rect, AFormat);
  if (!Flipped() && (GlyphIndex == gGlyphSortedAZ || GlyphIndex == gGlyphSortedZA) && FGlyphs) {
    // With a right edge of 100 and glyphs 12 wide, the glyph starts at 87 and the caption ends at
    // 86.
    int x = Rect.Right - FGlyphs->Width() - 1;
    FGlyphs->Draw(c, x, (Rect.Top + Rect.Bottom - FGlyphs->Height()) / 2, GlyphIndex);
    Rect.Right = x - 1;
    Alignment = taLeftJustify;
  }
  c->SetFont(AFormat->Font());
  SetCanvasColors(AFormat, FontColor);
  // Dictionary titles break their lines with CR: each line on a line of its own where the cell
  // is tall enough, else the lines joined by a blank rather than run together.
  std::vector<std::string> lines;
  // CR, LF and the pair CR LF each count as one break. Two CRs in a row give an empty line
  // between, and a break at the end gives an empty last line.
  for (std::size_t from = 0;;) {
    const std::size_t at = Text.find_first_of("\r\n", from);
    lines.push_back(Text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + (Text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (lines.size() == 1) {
    DrawCenteredText(Rect, AFormat, Alignment, Text);
    return;
  }
  const int lh = c->TextHeight("Fj");
  const int n = int(lines.size());
  // Three lines of 13 need 39: a cell 45 high starts them 3 below its top, a cell 30 high gets
  // them joined.
  if (lh * n <= Rect.Bottom - Rect.Top) {
    int top = Rect.Top + (Rect.Bottom - Rect.Top - lh * n) / 2;
    // Each line fills its own line box: a top or bottom layout's margin would cut the descenders.
    for (const std::string& line : lines) {
      DrawAlignedText(c, TRect{Rect.Left, top, Rect.Right, top + lh}, line, Flipped() ? taLeftJustify : Alignment,
                      tlCenter);
      top += lh;
    }
    return;
  }
  std::string joined;
  for (const std::string& line : lines)
    if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
  DrawCenteredText(Rect, AFormat, Alignment, joined);
}

// ---------------------------------------------------------------------------------------------
// The glyphs: the program's own small pictures on an olive background, which the image list
// leaves out.

namespace {

// The shapes in DrawGlyph use fixed coordinates within this square, so another size means
// redrawing them.
constexpr int GlyphSize = 12;

void DrawGlyph(TCanvas* c, int index) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(GlyphMask);
  c->FillRect(0, 0, GlyphSize, GlyphSize);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlack);
  auto tri = [&](std::initializer_list<TPoint> pts) {
    std::vector<TPoint> v(pts);
    c->Polygon(v);
  };
  switch (index) {
    case gGlyphPlus:
    case gGlyphMinus:
      c->Brush()->SetColor(clWhite);
      c->Rectangle(1, 1, 11, 11);
      c->MoveTo(3, 6);
      c->LineTo(9, 6);
      if (index == gGlyphPlus) {
        c->MoveTo(6, 3);
        c->LineTo(6, 9);
      }
      break;
    case gGlyphArrow: tri({{4, 2}, {9, 6}, {4, 10}}); break;
    case gGlyphEdit:  // an I-beam: the cell is being edited
      c->MoveTo(4, 2); c->LineTo(9, 2);
      c->MoveTo(6, 2); c->LineTo(6, 10);
      c->MoveTo(4, 10); c->LineTo(9, 10);
      break;
    case gGlyphInsert:  // an asterisk: a new record
      c->MoveTo(6, 2); c->LineTo(6, 11);
      c->MoveTo(2, 6); c->LineTo(11, 6);
      c->MoveTo(3, 3); c->LineTo(10, 10);
      c->MoveTo(9, 3); c->LineTo(2, 10);
      break;
    case gGlyphMultiDot: c->Ellipse(4, 4, 9, 9); break;
    case gGlyphMultiArrow:
      tri({{2, 2}, {6, 6}, {2, 10}});
      c->Ellipse(7, 4, 11, 8);
      break;
    case gGlyphUnsorted:
      c->Pen()->SetColor(clGray);
      c->Brush()->SetColor(clGray);
      tri({{6, 1}, {9, 4}, {3, 4}});
      tri({{3, 7}, {9, 7}, {6, 10}});
      break;
    case gGlyphSortedAZ: tri({{6, 2}, {10, 9}, {2, 9}}); break;
    case gGlyphSortedZA: tri({{2, 3}, {10, 3}, {6, 10}}); break;
    default: break;
  }
}

}  // namespace

// The classes are registered once, but the glyphs on every call, so that they come back when this
// runs again after DoneQorTextGridUnit.
void InitQorTextGridUnit() {
  static bool done = false;
  if (!done) {
    done = true;
    RegisterEnumType<TVectorValue>("TVectorValue", {"vvTitleCaption", "vvTitleIndIndex", "vvTitleIndOffset", "vvWidth",
                                                    "vvReadOnly", "vvImageDisplay"});
    RegisterSetType<TVectorValues>("TVectorValues");
    DefineClass<TFlippedGrid>();
    DefineClass<TTextTitle>()
        .Prop("Caption", &TTextTitle::Caption, &TTextTitle::SetCaption).Stored(&TTextTitle::IsCaptionStored)
        .Prop("IndIndex", &TTextTitle::IndIndex, &TTextTitle::SetIndIndex).Stored(&TTextTitle::IsIndIndexStored)
        .Prop("IndOffset", &TTextTitle::IndOffset, &TTextTitle::SetIndOffset).Stored(&TTextTitle::IsIndOffsetStored);
    DefineClass<TPassthroughVectorTitle>();
    DefineClass<TTextVector>()
        .Prop("ImageDisplay", &TTextVector::ImageDisplay, &TTextVector::SetImageDisplay)
        .Stored(&TTextVector::IsImageDisplayStored)
        .Prop("ReadOnly", &TTextVector::ReadOnly, &TTextVector::SetReadOnly).Stored(&TTextVector::IsReadOnlyStored)
        .Prop("Title", &TTextVector::Title, &TTextVector::SetTitle).Stored(true)
        .Prop("Width", &TTextVector::StoredWidth, &TTextVector::SetWidth).Stored(&TTextVector::IsWidthStored)
        .Prop("Visible", &TTextVector::Visible, &TTextVector::SetVisible).Stored(true);
    DefineClass<TTextGrid>()
        .Prop("FixedColor", &TTextGrid::FixedColor, &TTextGrid::SetFixedColor).Type("TColor").Stored(false)
        .Prop("FixedFormat", &TTextGrid::FixedFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(1, f); })
        .Stored(false)
        .Prop("Format", &TTextGrid::Format, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(0, f); })
        .Stored(&TTextGrid::IsFormat0Stored)
        .Prop("GroupFixedFormat", &TTextGrid::GroupFixedFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(3, f); })
        .Stored(&TTextGrid::IsFormat3Stored)
        .Prop("GroupFormat", &TTextGrid::GroupFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(2, f); })
        .Stored(&TTextGrid::IsFormat2Stored)
        .Prop("HighlightFormat", &TTextGrid::HighlightFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(6, f); })
        .Stored(&TTextGrid::IsFormat6Stored)
        .Prop("Images", &TTextGrid::Images, &TTextGrid::SetImages)
        .Prop("SunkFixedFormat", &TTextGrid::SunkFixedFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(5, f); })
        .Stored(&TTextGrid::IsFormat5Stored)
        .Prop("SunkFormat", &TTextGrid::SunkFormat, [](TTextGrid* g, TTextFormat* f) { g->SetGridFormat(4, f); })
        .Stored(&TTextGrid::IsFormat4Stored)
        .Prop("TitleFont", &TTextGrid::TitleFont, &TTextGrid::SetTitleFont).Stored(false)
        .Prop("CustomVisibleUpdate", &TTextGrid::CustomVisibleUpdate, &TTextGrid::SetCustomVisibleUpdate).Default(0);
  }
  for (int i = 0; i < 10; ++i) {
    TAutoFree<TBitmap> bmp(New<TBitmap>());
    bmp->SetSize(GlyphSize, GlyphSize);
    DrawGlyph(bmp->Canvas(), i);
    // As BMP: the glyphs are opaque (their mask colour is left out when a grid adds them), and
    // writing PNG (zlib's set-up for each) cost half a million instructions a glyph at start-up.
    RegisterResource(GlyphResourceNames[i], OpaqueBmp(bmp->Image()));
  }
}

// Takes back only the glyphs; the class registrations stay, in step with the flag above that keeps
// them from being made twice.
void DoneQorTextGridUnit() {
  for (const char* name : GlyphResourceNames) UnregisterResource(name);
}

}  // namespace qor
