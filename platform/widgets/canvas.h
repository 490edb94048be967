#pragma once
// TCanvas: the classic drawing surface. It keeps the tools (Brush, Pen, Font) and the pen position
// and draws through a TCanvasPainter, the backend's drawing primitive over a real surface (an
// image in memory or a widget being painted). Coordinates are device pixels.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/widgets/graphics.h"

namespace qor {

class TGraphic;
class TRasterImage;

// The state of a themed button face.
struct TThemedState {
  bool Down = false;
  bool Hot = false;
  bool Enabled = true;
  bool Flat = false;     // no face unless hot or down (tool and flat speed buttons)
  bool Focused = false;
};

// Text drawing inside a rectangle.
struct TTextRectStyle {
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool SingleLine = true;   // line breaks are drawn as text on one line
  bool Clipping = true;     // nothing outside the rectangle
  bool ExpandTabs = false;
  bool ShowPrefix = false;  // "&x" underlines x, "&&" is "&"
  bool Wordbreak = false;   // wraps at word boundaries (SingleLine off)
  bool Opaque = false;      // fills the rectangle with the brush first
  bool SystemFont = false;
  bool RightToLeft = false;
  bool EndEllipsis = false; // "…" where the text does not fit
};

// The backend's drawing primitive. Tools come with every call, colours already resolved to RGB.
// Rectangles are Left..Right-1 x Top..Bottom-1; lines leave out their end point.
class TCanvasPainter {
 public:
  virtual ~TCanvasPainter() = default;
  // False while there is nothing to draw on (an empty image); drawing is then ignored.
  virtual bool Active() const = 0;
  virtual void FillRect(const TRect& r, const TBrushData& brush) = 0;
  virtual void Line(TPoint from, TPoint to, const TPenData& pen) = 0;
  virtual void Polyline(std::span<const TPoint> points, const TPenData& pen) = 0;
  virtual void Polygon(std::span<const TPoint> points, const TPenData& pen, const TBrushData& brush) = 0;
  virtual void Rectangle(const TRect& r, const TPenData& pen, const TBrushData& brush) = 0;
  virtual void Ellipse(const TRect& r, const TPenData& pen, const TBrushData& brush) = 0;
  // Text with its cell's top-left corner at (x, y); the brush fills the cell unless it is clear;
  // clip, when given, limits all of it.
  virtual void TextOut(int x, int y, std::string_view text, const TFontData& font, const TBrushData& brush,
                       const TRect* clip) = 0;
  // Text laid out in r by the style (alignment, layout, wrapping, ellipsis, prefix); clip, when
  // given, limits it. The brush is not used here: the canvas fills an opaque rectangle itself.
  virtual void TextInRect(const TRect& r, const TRect* clip, std::string_view text, const TTextRectStyle& style,
                          const TFontData& font) = 0;
  virtual TSize TextExtent(std::string_view text, const TFontData& font) = 0;
  // TextExtent's height alone, where a painter can give it without laying the text out.
  virtual int TextHeight(std::string_view text, const TFontData& font) { return TextExtent(text, font).cy; }
  // The classic dotted focus frame: every other border pixel inverted, so drawing it twice undoes it.
  virtual void DrawFocusRect(const TRect& r) = 0;
  // Part src of image into dest, scaled; pixels of transparentColor left out when it is not clNone.
  virtual void DrawImage(const TRect& dest, const TRasterImage& image, const TRect& src, TColor transparentColor) = 0;
  // clNone where the surface cannot be read or the point is outside.
  virtual TColor GetPixel(int x, int y) = 0;
  virtual void SetPixel(int x, int y, TColor rgb) = 0;
  // Limits all later drawing (nil: no limit).
  virtual void SetClipRect(const TRect* r) = 0;
  // The toolkit style's push button face and combo-box arrow button; false when the painter has
  // no style to ask (the canvas then draws a plain 3-D frame).
  virtual bool DrawThemedButton(const TRect&, TThemedState) { return false; }
  virtual bool DrawThemedComboButton(const TRect&, TThemedState) { return false; }
};

class TCanvas : public TPersistent {
  QOR_CLASS(TCanvas, TPersistent)
  TCanvas();
  ~TCanvas() override;

  TFont* Font() const noexcept { return FFont; }
  void SetFont(TFont* v) { FFont->Assign(v); }
  TPen* Pen() const noexcept { return FPen; }
  void SetPen(TPen* v) { FPen->Assign(v); }
  TBrush* Brush() const noexcept { return FBrush; }
  void SetBrush(TBrush* v) { FBrush->Assign(v); }
  TPoint PenPos() const noexcept { return FPenPos; }
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }

  void MoveTo(int x, int y);
  // From the pen position to (x, y) with the end point left out; the pen moves there.
  void LineTo(int x, int y);
  void FillRect(const TRect& r);
  void FillRect(int x1, int y1, int x2, int y2) { FillRect(Rect(x1, y1, x2, y2)); }
  // Outline with the pen, inside with the brush, right and bottom edges at x2-1 and y2-1.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FrameRect(const TRect& r);  // a one-pixel frame in the brush colour
  void Polyline(std::span<const TPoint> points);
  void Polygon(std::span<const TPoint> points);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The pen moves to the end of the text.
  void TextOut(int x, int y, std::string_view text);
  // Text at (x, y), clipped to r; an opaque brush fills r first.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  // Text aligned inside r by the style (x and y shift a left/top aligned text as in the classic call).
  void TextRect(const TRect& r, int x, int y, std::string_view text, const TTextRectStyle& style);
  TSize TextExtent(std::string_view text);
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::string_view text);
  void DrawFocusRect(const TRect& r);
  // A push button's face (as the toolkit's style draws it) and a combo box's arrow button.
  void DrawButtonFace(const TRect& r, const TThemedState& state);
  void DrawComboButton(const TRect& r, const TThemedState& state);
  // Images at their size, or scaled into r; a transparent graphic leaves its transparent colour out.
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  // Limits drawing to r until ClipRect is reset (an empty rectangle removes the limit).
  TRect ClipRect() const noexcept { return FClipRect; }
  void SetClipRect(const TRect& r);

  // Serialises drawing between threads; nests.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const noexcept { return FLockCount; }

  // The surface: made on demand by CreateHandle (by subclasses), released by FreeHandle.
  bool HandleAllocated() const noexcept { return FPainter != nullptr; }
  void HandleNeeded();
  // A surface given from outside (a control's paint event): not owned, dropped by FreeHandle.
  void SetPainter(TCanvasPainter* painter, bool owns = false);
  TCanvasPainter* Painter() const noexcept { return FPainter; }
  virtual void FreeHandle();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes the surface; the base has none, so drawing raises "Canvas does not allow drawing".
  virtual void CreateHandle() {}
  // Whether text is measured (with the font) while there is no surface.
  virtual bool MeasuresWithoutSurface() const { return false; }
  virtual void Changing();
  virtual void Changed();
  // The painter for a drawing call; raises when there is none.
  TCanvasPainter& RequirePainter();

 private:
  void ToolChanged(TObject* Sender);
  // measure(painter, font) on this canvas's surface, or on the shared measuring canvas with this
  // canvas's font where this one measures without a surface.
  template <typename Measure>
  auto Measured(Measure&& measure);
  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  TPoint FPenPos;
  TRect FClipRect;
  TCanvasPainter* FPainter = nullptr;
  bool FOwnsPainter = false;
  std::recursive_mutex FLock;
  int FLockCount = 0;
};

// A control's canvas: a surface while the control paints; between paints it still measures text
// (a status bar's panel widths are set from it when its form is made).
class TControlCanvas : public TCanvas {
  QOR_CLASS(TControlCanvas, TCanvas)
  TControlCanvas() = default;

 protected:
  bool MeasuresWithoutSurface() const override { return true; }
};

// A classic 3-D frame of width pixels around r (top and left in one colour, bottom and right in
// the other); r shrinks inside it.
void Frame3D(TCanvas* c, TRect& r, TColor TopLeft, TColor BottomRight, int Width);

// A canvas that measures text without a surface of its own to draw on (shared, never freed).
TCanvas* MeasureCanvas();

}  // namespace qor
