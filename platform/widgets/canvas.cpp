/*
 * Carries out drawing calls by passing the canvas's tools to a painter. A typical call gets the
 * painter through RequirePainter, which makes the surface on demand or raises, then announces
 * Changing, draws and announces Changed. Measuring text sends no notices and may borrow one shared
 * canvas when this one has no surface. The clip rectangle belongs to the canvas and is handed to
 * each new painter.
 */
#include "platform/widgets/canvas.h"

#include "platform/widgets/images.h"

namespace qor {

TCanvas::TCanvas() : FFont(New<TFont>()), FPen(New<TPen>()), FBrush(New<TBrush>()) {
  FFont->OnChange = BindNotify<&TCanvas::ToolChanged>(this);
  FPen->OnChange = BindNotify<&TCanvas::ToolChanged>(this);
  FBrush->OnChange = BindNotify<&TCanvas::ToolChanged>(this);
}

// FreeHandle is virtual, but from here the TCanvas version runs, so a subclass with its own
// release work must do it in its own destructor.
TCanvas::~TCanvas() {
  FreeHandle();
  FFont->Free();
  FPen->Free();
  FBrush->Free();
}

// Tools are read at every drawing call, so a change needs nothing more than the notice.
void TCanvas::ToolChanged(TObject*) {}

void TCanvas::Changing() {
  if (OnChanging.Assigned()) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange.Assigned()) OnChange(this);
}

void TCanvas::SetPainter(TCanvasPainter* painter, bool owns) {
  // The same painter set again only updates ownership; going on would delete an owned painter and
  // then keep using it.
  if (painter == FPainter) {
    FOwnsPainter = owns;
    return;
  }
  FreeHandle();
  FPainter = painter;
  FOwnsPainter = owns;
  // A clip set earlier, even while there was no painter, takes effect on the new one.
  if (FPainter && !FClipRect.IsEmpty()) FPainter->SetClipRect(&FClipRect);
}

void TCanvas::FreeHandle() {
  // The field is cleared before the delete, so the canvas never points to a destroyed painter. A
  // painter that is not owned is merely forgotten.
  TCanvasPainter* p = std::exchange(FPainter, nullptr);
  if (p && FOwnsPainter) delete p;
  FOwnsPainter = false;
}

void TCanvas::HandleNeeded() {
  if (!FPainter) CreateHandle();
}

// Drawing methods call this before Changing, so a canvas that cannot draw raises without having
// announced a change.
TCanvasPainter& TCanvas::RequirePainter() {
  HandleNeeded();
  if (!FPainter) throw EInvalidOperation("Canvas does not allow drawing");
  return *FPainter;
}

namespace {
// Painters take RGB, so symbolic colours are resolved on a copy and the font keeps its own.
TFontData ResolvedFont(const TFont* f) {
  TFontData d = f->Data();
  d.Color = ColorToRGB(d.Color);
  return d;
}
constexpr TBrushData ClearBrush{clNone, bsClear};
}  // namespace

void TCanvas::MoveTo(int x, int y) { FPenPos = Point(x, y); }

void TCanvas::LineTo(int x, int y) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  p.Line(FPenPos, Point(x, y), FPen->Data());
  FPenPos = Point(x, y);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  p.FillRect(r, FBrush->Data());
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  p.Rectangle(Rect(x1, y1, x2, y2), FPen->Data(), FBrush->Data());
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  TCanvasPainter& p = RequirePainter();
  // Nothing to draw, so no change is announced either.
  if (r.IsEmpty() || FBrush->Style() == bsClear) return;
  Changing();
  TBrushData b = FBrush->Data();
  // Four filled strips one pixel thick, drawn inside r: for (0, 0, 10, 5) these are rows 0 and 4
  // and columns 0 and 9.
  p.FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1), b);
  p.FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), b);
  p.FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), b);
  p.FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), b);
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  // Comes before the empty check, so even an empty list raises on a canvas without a surface.
  TCanvasPainter& p = RequirePainter();
  if (points.empty()) return;
  Changing();
  p.Polyline(points, FPen->Data());
  FPenPos = points.back();
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  TCanvasPainter& p = RequirePainter();
  if (points.empty()) return;
  Changing();
  p.Polygon(points, FPen->Data(), FBrush->Data());
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  p.Ellipse(Rect(x1, y1, x2, y2), FPen->Data(), FBrush->Data());
  Changed();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  TFontData f = ResolvedFont(FFont);
  p.TextOut(x, y, text, f, FBrush->Data(), nullptr);
  // Advances by the measured width only: text 35 wide drawn at x 10 leaves the pen at 45, with y
  // unchanged.
  FPenPos = Point(x + p.TextExtent(text, f).cx, y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  // The brush covers all of r here, so the text itself is drawn with a clear brush.
  if (FBrush->Style() != bsClear) p.FillRect(r, FBrush->Data());
  p.TextOut(x, y, text, ResolvedFont(FFont), ClearBrush, &r);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text, const TTextRectStyle& style) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  if (style.Opaque && FBrush->Style() != bsClear) p.FillRect(r, FBrush->Data());
  // A left or top aligned text starts at x or y, as the classic call places it.
  TRect layout = r;
  // Only the layout rectangle moves; clipping still uses r. With r from 0 to 100 and x 4, text is
  // laid out from 4 to 100. For other alignments x is ignored.
  if (style.Alignment == taLeftJustify) layout.Left = x;
  if (style.Layout == tlTop) layout.Top = y;
  p.TextInRect(layout, style.Clipping ? &r : nullptr, text, style, ResolvedFont(FFont));
  Changed();
}

// The return type is deduced, so this definition must stay above TextExtent and TextHeight, which
// use it.
template <typename Measure>
auto TCanvas::Measured(Measure&& measure) {
  HandleNeeded();
  if (!FPainter && MeasuresWithoutSurface()) {
    TCanvas* m = MeasureCanvas();
    // The shared canvas takes on this canvas's font, so the lock has to cover both the assignment
    // and the measuring, or another thread could swap the font in between. Both exits unlock.
    m->Lock();
    try {
      m->Font()->Assign(FFont);
      auto r = measure(m->RequirePainter(), ResolvedFont(m->Font()));
      m->Unlock();
      return r;
    } catch (...) {
      m->Unlock();
      throw;
    }
  }
  return measure(RequirePainter(), ResolvedFont(FFont));
}

TSize TCanvas::TextExtent(std::string_view text) {
  return Measured([text](TCanvasPainter& p, const TFontData& f) { return p.TextExtent(text, f); });
}

int TCanvas::TextHeight(std::string_view text) {
  return Measured([text](TCanvasPainter& p, const TFontData& f) { return p.TextHeight(text, f); });
}

void TCanvas::DrawFocusRect(const TRect& r) {
  TCanvasPainter& p = RequirePainter();
  Changing();
  p.DrawFocusRect(r);
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A missing or empty graphic is ignored before a surface is asked for, so it does not raise.
  if (!graphic || graphic->Empty()) return;
  RequirePainter();
  Changing();
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  RequirePainter();
  Changing();
  graphic->Draw(this, r);
  Changed();
}

TColor TCanvas::Pixel(int x, int y) { return RequirePainter().GetPixel(x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) {
  TCanvasPainter& p = RequirePainter();
  TColor rgb = ColorToRGB(color);
  // A colour that resolves to clNone leaves the pixel as it is.
  if (rgb == clNone) return;
  Changing();
  p.SetPixel(x, y, rgb);
  Changed();
}

void TCanvas::SetClipRect(const TRect& r) {
  // Every empty rectangle is stored as the same zero one, and the painter gets null for no limit.
  FClipRect = r.IsEmpty() ? TRect{} : r;
  if (FPainter) FPainter->SetClipRect(FClipRect.IsEmpty() ? nullptr : &FClipRect);
}

void TCanvas::Lock() {
  FLock.lock();
  // The count changes only while the mutex is held: raised after locking, lowered before
  // unlocking.
  ++FLockCount;
}

void TCanvas::Unlock() {
  // Unlocking a mutex that is not held is undefined behaviour, so an unmatched call raises
  // instead.
  if (FLockCount <= 0) throw EInvalidOperation("Canvas is not locked");
  --FLockCount;
  FLock.unlock();
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

// ---------------------------------------------------------------------------------------------
namespace {
class TMeasureCanvas : public TCanvas {
  QOR_CLASS(TMeasureCanvas, TCanvas)

 protected:
  // The released painter passes to the canvas, which deletes it in FreeHandle.
  void CreateHandle() override { SetPainter(GraphicsBackend().NewMeasurePainter().release(), true); }
};
}  // namespace

// Callers that change its font must hold its lock, as Measured does.
TCanvas* MeasureCanvas() {
  // Shared by the whole process and never freed: text is measured up to the last moment.
  static TCanvas* canvas = New<TMeasureCanvas>();
  return canvas;
}

void TCanvas::DrawButtonFace(const TRect& r, const TThemedState& state) {
  TCanvasPainter& p = RequirePainter();
  if (p.DrawThemedButton(r, state)) return;
  // Without a style, a flat button at rest shows no frame.
  if (state.Flat && !state.Hot && !state.Down) return;
  // Frame3D shrinks the rectangle it is given, so it gets a copy. Swapping the two colours makes
  // the frame look sunken.
  TRect fr = r;
  Frame3D(this, fr, state.Down ? clBtnShadow : clBtnHighlight, state.Down ? clBtnHighlight : clBtnShadow, 1);
}

void TCanvas::DrawComboButton(const TRect& r, const TThemedState& state) {
  TCanvasPainter& p = RequirePainter();
  if (p.DrawThemedComboButton(r, state)) return;
  DrawButtonFace(r, state);
  // A triangle pointing down around the centre: for a 20x20 r at the origin its corners are (7,
  // 9), (13, 9) and (10, 12).
  TPoint tri[3] = {Point(r.Left + r.Width() / 2 - 3, r.Top + r.Height() / 2 - 1),
                   Point(r.Left + r.Width() / 2 + 3, r.Top + r.Height() / 2 - 1),
                   Point(r.Left + r.Width() / 2, r.Top + r.Height() / 2 + 2)};
  // The brush and pen keep these colours after the call.
  Brush()->SetColor(state.Enabled ? clBtnText : clGrayText);
  Pen()->SetColor(state.Enabled ? clBtnText : clGrayText);
  Polygon(tri);
}

}  // namespace qor
