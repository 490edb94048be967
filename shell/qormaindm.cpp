#include "shell/qormaindm.h"

#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"
#include "shell/formtexts.h"

namespace qor {

TQORMainDM* QORMainDM = nullptr;

namespace {

// One symbol of a strip: a position, a short text and its colour.
struct TSymbol {
  int Index;
  const char* Text;
  TColor Color;
};

constexpr TColor kMask = clFuchsia;

// Draws the strip of Count images of W x H (transparent where nothing is drawn) with the symbols
// at their positions and adds it to the list in one go.
void FillFromStrip(TImageList* List, int Count, std::initializer_list<TSymbol> Symbols) {
  if (!List) return;
  const int w = List->Width(), h = List->Height();
  TAutoFree<TBitmap> strip(New<TBitmap>());
  strip->SetSize(w * Count, h);
  TCanvas* c = strip->Canvas();
  c->Brush()->SetColor(kMask);
  c->FillRect(0, 0, w * Count, h);
  c->Font()->SetSize(7);
  c->Font()->SetStyle(TFontStyles{fsBold});
  for (const TSymbol& s : Symbols) {
    const TRect cell = Rect(s.Index * w, 0, s.Index * w + w, h);
    c->Pen()->SetColor(s.Color);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
    c->Font()->SetColor(s.Color);
    c->Brush()->SetStyle(bsClear);
    const TSize ts = c->TextExtent(s.Text);
    c->TextOut(cell.Left + (w - ts.cx) / 2, cell.Top + (h - ts.cy) / 2, s.Text);
    c->Brush()->SetStyle(bsSolid);
  }
  List->Clear();
  List->AddMasked(strip.get(), kMask);
}

}  // namespace

void TQORMainDM::AfterConstruction() {
  TDataModule::AfterConstruction();
  FillFromStrip(BrowserHotImages, BrowserHotImageCount,
                {{imgCopyRec, "К", clNavy},     {imgRollback, "×", clMaroon},   {imgSelect, "…", clNavy},
                 {imgCommit, "✓", clGreen},      {imgHelp, "?", clBlue},         {imgWizBack, "<", clNavy},
                 {imgWizNext, ">", clNavy},      {imgWizCancel, "x", clMaroon},  {imgDesign, "Д", clPurple},
                 {imgRefreshSetup, "↻", clTeal}, {imgCalc, "±", clOlive},        {imgCalendar, "31", clRed},
                 {imgAccess, "A", clPurple},     {imgSearch, "Ф", clNavy},       {imgVerCtrl, "V", clTeal},
                 {imgOptions, "П", clGray},      {imgExcel, "X", clGreen},       {imgJScript, "J", clOlive}});
  // The navigator's buttons in order: first, prior, next, last, insert, delete, edit, post, cancel,
  // refresh, append, copy, search.
  FillFromStrip(NavigatorHotImages, NavigatorImageCount,
                {{0, "|<", clNavy}, {1, "<", clNavy}, {2, ">", clNavy}, {3, ">|", clNavy}, {4, "+", clGreen},
                 {5, "-", clMaroon}, {6, "E", clNavy}, {7, "✓", clGreen}, {8, "×", clMaroon}, {9, "↻", clTeal},
                 {10, "+", clNavy}, {11, "*", clNavy}, {12, "?", clNavy}});
  FillFromStrip(NavigatorImages, NavigatorImageCount,
                {{0, "|<", clGray}, {1, "<", clGray}, {2, ">", clGray}, {3, ">|", clGray}, {4, "+", clGray},
                 {5, "-", clGray}, {6, "E", clGray}, {7, "✓", clGray}, {8, "×", clGray}, {9, "↻", clGray},
                 {10, "+", clGray}, {11, "*", clGray}, {12, "?", clGray}});
}

void TQORMainDM::BeforeDestruction() {
  if (QORMainDM == this) QORMainDM = nullptr;
  TDataModule::BeforeDestruction();
}

void InitQorMainDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORMainDM>()
      .Field("BrowserHotImages", &TQORMainDM::BrowserHotImages)
      .Field("NavigatorHotImages", &TQORMainDM::NavigatorHotImages)
      .Field("NavigatorImages", &TQORMainDM::NavigatorImages);
  RegisterFormText(TQORMainDM::StaticClass(), shellres::qormaindm);
}

}  // namespace qor
