/*
 * Paints the shell's image lists at run time instead of loading pictures. AfterConstruction hands
 * each list to FillFromStrip with a table of positions; that draws one wide bitmap, a cell per
 * image, and adds it in a single call, so a cell's place in the strip is its image index. Short
 * texts in a frame serve most of the positions, and DrawPicture supplies small drawings for the
 * rest. Positions in neither table still exist, as fully transparent images.
 */
#include "shell/qormaindm.h"

#include <utility>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"
#include "shell/formtexts.h"

namespace qor {

// BeforeDestruction resets it, so code running later finds nil rather than a freed module.
TQORMainDM* QORMainDM = nullptr;

namespace {

// One symbol of a strip: a position, a short text and its colour.
struct TSymbol {
  // Zero-based and multiplied by the image width: in a list 16 wide, index 6 starts at x = 96.
  int Index;
  const char* Text;
  TColor Color;
};

// Pixels of this colour turn transparent when the strip is added, so no symbol or picture may be
// drawn in it.
constexpr TColor kMask = clFuchsia;

// Pictures drawn in a 16 x 16 cell: what the tree's nodes and some tool buttons show.
enum class TStripPicture { Building, Folder, OpenFolder, Book, Document, Tree, Funnel, Spreadsheet };

// Coordinates inside are relative to the cell; the three helpers add X and Y. Shapes overlap on
// purpose, so the order of calls within a case matters: later ones cover earlier ones.
void DrawPicture(TCanvas* C, int X, int Y, TStripPicture Picture) {
  auto at = [X, Y](int x, int y) { return TPoint{X + x, Y + y}; };
  auto poly = [&](std::initializer_list<TPoint> Points, TColor Fill, TColor Line) {
    std::vector<TPoint> pts;
    for (const TPoint& p : Points) pts.push_back(at(p.X, p.Y));
    C->Brush()->SetColor(Fill);
    C->Pen()->SetColor(Line);
    C->Polygon(pts);
  };
  auto box = [&](int x1, int y1, int x2, int y2, TColor Fill, TColor Line) {
    C->Brush()->SetColor(Fill);
    C->Pen()->SetColor(Line);
    C->Rectangle(X + x1, Y + y1, X + x2, Y + y2);
  };
  auto line = [&](int x1, int y1, int x2, int y2, TColor Colour) {
    C->Pen()->SetColor(Colour);
    C->MoveTo(X + x1, Y + y1);
    C->LineTo(X + x2, Y + y2);
  };
  const TColor folder = RGB(240, 200, 80), folderLine = RGB(150, 110, 20);
  switch (Picture) {
    case TStripPicture::Building:
      box(2, 4, 14, 16, RGB(200, 200, 210), clNavy);
      poly({{1, 5}, {8, 0}, {15, 5}}, RGB(180, 60, 50), clMaroon);
      // Two rows of three windows; fill and outline share a colour, so they show as plain squares.
      for (int y : {7, 11})
        for (int x : {4, 8, 11}) box(x, y, x + 2, y + 2, RGB(120, 180, 240), RGB(120, 180, 240));
      break;
    case TStripPicture::Folder:
      poly({{1, 3}, {6, 3}, {7, 5}, {15, 5}, {15, 14}, {1, 14}}, folder, folderLine);
      break;
    case TStripPicture::OpenFolder:
      poly({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 7}, {1, 7}}, folder, folderLine);
      // The front flap comes second, to lie over the back drawn above.
      poly({{1, 14}, {3, 7}, {15, 7}, {13, 14}}, RGB(250, 225, 130), folderLine);
      break;
    case TStripPicture::Book:
      box(3, 1, 14, 15, RGB(60, 110, 190), clNavy);
      // The darker spine covers the left edge of the cover.
      box(3, 1, 5, 15, RGB(30, 60, 130), clNavy);
      line(7, 5, 12, 5, clWhite);
      line(7, 7, 12, 7, clWhite);
      break;
    case TStripPicture::Document:
      poly({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, clWhite, clGray);
      poly({{10, 1}, {10, 4}, {13, 4}}, RGB(220, 220, 220), clGray);
      for (int y : {6, 8, 10, 12}) line(5, y, 11, y, clNavy);
      break;
    case TStripPicture::Tree:
      box(1, 1, 6, 5, RGB(240, 200, 80), RGB(150, 110, 20));
      box(7, 6, 12, 9, clWhite, clNavy);
      box(7, 11, 12, 14, clWhite, clNavy);
      line(3, 5, 3, 13, clGray);
      line(3, 7, 7, 7, clGray);
      line(3, 12, 7, 12, clGray);
      break;
    case TStripPicture::Funnel:
      poly({{1, 2}, {15, 2}, {10, 8}, {10, 14}, {6, 12}, {6, 8}}, RGB(90, 150, 220), clNavy);
      break;
    case TStripPicture::Spreadsheet:
      box(1, 2, 15, 14, clWhite, RGB(30, 120, 60));
      box(1, 2, 15, 5, RGB(30, 120, 60), RGB(30, 120, 60));
      for (int x : {5, 10}) line(x, 5, x, 14, RGB(30, 120, 60));
      for (int y : {8, 11}) line(1, y, 15, y, RGB(30, 120, 60));
      break;
  }
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
}

// Draws the strip of Count images of W x H (transparent where nothing is drawn) with the symbols
// at their positions and adds it to the list in one go.
void FillFromStrip(TImageList* List, int Count, std::initializer_list<TSymbol> Symbols,
                   std::initializer_list<std::pair<int, TStripPicture>> Pictures = {}) {
  // A list field left nil is skipped, and the other lists are still filled.
  if (!List) return;
  const int w = List->Width(), h = List->Height();
  TAutoFree<TBitmap> strip(New<TBitmap>());
  strip->SetSize(w * Count, h);
  TCanvas* c = strip->Canvas();
  // The whole strip starts in the mask colour, which is what keeps unlisted positions and cell
  // margins transparent.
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
    // A clear brush keeps the text from painting its own background over the frame. It must be
    // solid again before the next symbol, or that one's rectangle would not be filled white.
    c->Brush()->SetStyle(bsClear);
    const TSize ts = c->TextExtent(s.Text);
    // Centres the text: 10 pixels wide in a cell of 16 starts 3 in. A text wider than the cell
    // gets a negative offset and runs into the neighbouring images.
    c->TextOut(cell.Left + (w - ts.cx) / 2, cell.Top + (h - ts.cy) / 2, s.Text);
    c->Brush()->SetStyle(bsSolid);
  }
  // Pictures keep their 16 x 16 size and are centred in larger cells: 24 wide gives an offset of
  // 4. Drawn after the symbols, a picture would cover a symbol at the same index.
  for (const auto& [index, picture] : Pictures) DrawPicture(c, index * w + (w - 16) / 2, (h - 16) / 2, picture);
  // Images already in the list would push the new ones to higher indexes, and the named positions
  // would no longer match.
  List->Clear();
  List->AddMasked(strip.get(), kMask);
}

}  // namespace

void TQORMainDM::AfterConstruction() {
  TDataModule::AfterConstruction();
  // Each index has to stay below the count passed here, since anything drawn past the strip's end
  // is lost. No index is in both tables.
  FillFromStrip(BrowserHotImages, BrowserHotImageCount,
                {{imgCopyRec, "К", clNavy},     {imgRollback, "×", clMaroon},   {imgSelect, "…", clNavy},
                 {imgCommit, "✓", clGreen},      {imgHelp, "?", clBlue},         {imgWizBack, "<", clNavy},
                 {imgWizNext, ">", clNavy},      {imgWizCancel, "x", clMaroon},  {imgDesign, "Д", clPurple},
                 {imgRefreshSetup, "↻", clTeal}, {imgCalc, "±", clOlive},        {imgCalendar, "31", clRed},
                 {imgAccess, "A", clPurple},     {imgVerCtrl, "V", clTeal},
                 {imgOptions, "П", clGray},      {imgJScript, "J", clOlive},
                 {imgResolutions, "Р", clNavy},  {imgRegisters, "≡", clTeal},    {imgFileOpen, "Ф", clNavy},
                 {imgFileList, "☰", clNavy},     {imgPrint, "Р", clMaroon},      {imgViewAccess, "Д", clTeal},
                 {imgOneOper, "О", clTeal},     {imgAttachments, "П", clNavy},  {imgBases, "О", clNavy},
                 {imgDeadlines, "С", clMaroon}},
                // The tree's nodes (the company, folders closed and open, books, documents), the
                // tree button, the filter and the export to a spreadsheet.
                {{0, TStripPicture::Building},
                 {1, TStripPicture::Building},
                 {2, TStripPicture::Folder},
                 {3, TStripPicture::OpenFolder},
                 {4, TStripPicture::Book},
                 {5, TStripPicture::Document},
                 {imgTree, TStripPicture::Tree},
                 {imgSearch, TStripPicture::Funnel},
                 {imgExcel, TStripPicture::Spreadsheet}});
  // The navigator's buttons in order: first, prior, next, last, insert, delete, edit, post, cancel,
  // refresh, append, copy, search.
  FillFromStrip(NavigatorHotImages, NavigatorImageCount,
                {{0, "|<", clNavy}, {1, "<", clNavy}, {2, ">", clNavy}, {3, ">|", clNavy}, {4, "+", clGreen},
                 {5, "-", clMaroon}, {6, "E", clNavy}, {7, "✓", clGreen}, {8, "×", clMaroon}, {9, "↻", clTeal},
                 {10, "+", clNavy}, {11, "*", clNavy}, {12, "?", clNavy}});
  // The same symbols in the same order as the hot list, all in grey: a change to one table needs
  // the same change in the other, or a button would switch symbols between its two states.
  FillFromStrip(NavigatorImages, NavigatorImageCount,
                {{0, "|<", clGray}, {1, "<", clGray}, {2, ">", clGray}, {3, ">|", clGray}, {4, "+", clGray},
                 {5, "-", clGray}, {6, "E", clGray}, {7, "✓", clGray}, {8, "×", clGray}, {9, "↻", clGray},
                 {10, "+", clGray}, {11, "*", clGray}, {12, "?", clGray}});
}

void TQORMainDM::BeforeDestruction() {
  // The test keeps a second instance, when destroyed, from clearing a pointer to another one.
  if (QORMainDM == this) QORMainDM = nullptr;
  TDataModule::BeforeDestruction();
}

void InitQorMainDMUnit() {
  // Repeated calls return at once, so the class and its form text are registered a single time.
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
