#pragma once
// The canvas painter over QPainter, the Qt image behind TBitmap, and the conversions between our
// tool values and Qt's.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"

namespace qor {
struct TLaidOutText;  // a text laid out once, with the pixels it gave (qtpainter.cpp)
struct TFaceTexts;    // a face's laid-out texts and measured widths (qtpainter.cpp)
struct TPlainFace;    // a face's plain characters, placed without the shaper (qtpainter.cpp)

QColor ToQColor(TColor rgb);  // rgb already resolved
TColor FromQColor(const QColor& c);
QFont ToQFont(const TFontData& font);

// Draws with a QPainter: either its own, begun on an image (TQtImage), or one lent by a widget's
// paint event (not owned). Aliased drawing, so pixels land where the classic canvas puts them.
class TQtPainter : public TCanvasPainter {
 public:
  // A painter lent for the duration of a paint event.
  explicit TQtPainter(QPainter* painter);
  // Begins its own painter on image (nothing to draw on when the image is null).
  explicit TQtPainter(QImage* image);
  // Measuring only.
  TQtPainter();
  ~TQtPainter() override;

  bool Active() const override;
  void FillRect(const TRect& r, const TBrushData& brush) override;
  void Line(TPoint from, TPoint to, const TPenData& pen) override;
  void Polyline(std::span<const TPoint> points, const TPenData& pen) override;
  void Polygon(std::span<const TPoint> points, const TPenData& pen, const TBrushData& brush) override;
  void Rectangle(const TRect& r, const TPenData& pen, const TBrushData& brush) override;
  void Ellipse(const TRect& r, const TPenData& pen, const TBrushData& brush) override;
  void TextOut(int x, int y, std::string_view text, const TFontData& font, const TBrushData& brush,
               const TRect* clip) override;
  void TextInRect(const TRect& r, const TRect* clip, std::string_view text, const TTextRectStyle& style,
                  const TFontData& font) override;
  TSize TextExtent(std::string_view text, const TFontData& font) override;
  int TextHeight(std::string_view text, const TFontData& font) override;
  void DrawFocusRect(const TRect& r) override;
  void DrawImage(const TRect& dest, const TRasterImage& image, const TRect& src, TColor transparentColor) override;
  TColor GetPixel(int x, int y) override;
  void SetPixel(int x, int y, TColor rgb) override;
  void SetClipRect(const TRect* r) override;
  bool DrawThemedButton(const TRect& r, TThemedState state) override;
  bool DrawThemedComboButton(const TRect& r, TThemedState state) override;

  QPainter* Painter() const noexcept { return FPainter; }

 private:
  // A face and its metrics, kept per font while the painter lives (the most recent first).
  struct TFontEntry {
    TFontData Key;
    QFont Font;
    QFontMetrics Metrics;
    int Height;  // Metrics.height(), which asks the face each time
    int Ascent;  // Metrics.ascent(), the same
    void* Texts = nullptr;  // this face's laid-out texts, valid under TextsGeneration
    unsigned TextsGeneration = 0;
    TPlainFace* Plain = nullptr;  // valid under PlainStore
    unsigned PlainStore = 0;
  };
  TFontEntry& CachedFont(const TFontData& font);
  // The painter's font set to fe's unless it already is.
  void UseFont(const TFontEntry& fe);
  // fe's face's kept texts, where text may be kept (GUI thread, one line); else null.
  TFaceTexts* FaceTexts(std::string_view text, TFontEntry& fe);
  // What is kept of text in fe's face across paints (made empty when new); null where it cannot
  // be kept.
  TLaidOutText* KeptText(std::string_view text, TFontEntry& fe);
  // text laid out once in fe's face, kept across paints; null where it cannot be kept.
  TLaidOutText* StaticText(std::string_view text, TFontEntry& fe);
  // Whether st, text laid out in fe's face, draws the pixels DrawTextAt draws.
  bool DrawsAsFirst(std::string_view text, const QStaticText& st, TFontEntry& fe);
  // text's advance in fe's face, kept across paints.
  int TextWidthIn(std::string_view text, TFontEntry& fe);
  // fe's face's plain characters, where text may be placed without the shaper; else null.
  TPlainFace* PlainFace(TFontEntry& fe);
  // text drawn on p with its baseline's start at (x, y): placed from its characters' own advances
  // where it is plain in fe's face, else laid out by Qt.
  void DrawTextAt(QPainter& p, int x, int y, std::string_view text, TFontEntry& fe);
  // The kept text found last, valid under its generation.
  TFaceTexts* FLastFace = nullptr;
  std::string_view FLastKey;
  TLaidOutText* FLastText = nullptr;
  unsigned FLastGeneration = 0;
  // Draws a laid-out text over a solid background by copying the pixels it gave there before;
  // false when that would not give the same pixels (then it is drawn).
  bool DrawInk(int x, int y, std::string_view text, TLaidOutText& laid, TFontEntry& fe, TColor color,
               TColor back, const TRect& area);
  // Whether area of the target may be drawn by copying from the scratch image, and in which format.
  bool InkFormat(const TRect& area, QImage::Format& format) const;
  // text drawn in color over back at (dx, dy) of the scratch image's corner of area's size.
  // text over the solid back written into region of the 32-bit pixels at bits, its baseline
  // starting at (px, py), from the kept stamps of its glyphs; false where that would not give the
  // pixels drawing gives (then nothing is written).
  bool Stamped(uchar* bits, qsizetype stride, const QRect& region, int px, int py, std::string_view text,
               TFontEntry& fe, TColor color, TColor back, QImage::Format format, QPainter::RenderHints hints);
  const QImage& DrawnInScratch(int dx, int dy, std::string_view text, TFontEntry& fe, TColor color, TColor back,
                               const TRect& area, QImage::Format format);
  const TFontEntry* FPainterFont = nullptr;
  // A text's own clip, inside the one SetClipRect gave, and back.
  void ClipForText(const TRect* clip);
  void UnclipForText(const TRect* clip);
  std::vector<std::unique_ptr<TFontEntry>> FFonts;
  TRect FClip;
  bool FHasClip = false;
  bool FClipPending = false;  // FClip not yet given to the QPainter
  void SyncClip();            // before the QPainter draws or saves its state
  bool FTextClipped = false;
  // What the last call filled (inside the clip) when it was a solid opaque fill and nothing has
  // drawn since; every other drawing call clears it.
  TRect FFilled;
  TColor FFilledColor = clNone;
  bool FFilledValid = false;
  // After drawn was painted over: what is left of the filled area where it stays one rectangle,
  // else nothing known.
  void KeepFilledBeside(const QRect& drawn);
  // A larger solid fill that later drawing has only partly painted over: its pixels outside the
  // damaged rectangles still hold its colour, so a fill of them in that colour is skipped (a grid
  // fills its cell area once instead of each cell). Every drawing call damages what it may touch;
  // one whose reach is not known here forgets the background.
  TRect FBack;
  TColor FBackColor = clNone;
  bool FBackValid = false;
  std::vector<TRect> FBackDamage;
  void Damage(const TRect& r);  // r inside the canvas clip may have changed
  void Damage();                 // anything inside the canvas clip may have changed
  bool OnBackground(const TRect& r, TColor color) const;
  bool ApplyPen(const TPenData& pen);      // false: the pen draws nothing
  bool ApplyBrush(const TBrushData& brush); // false: the brush fills nothing
  void ResetMode();
  // r filled with an opaque colour by writing the pixels of an own painter's image, inside the
  // canvas clip; false when the painter is not in a state where that gives Qt's very pixels.
  bool DirectFill(const QRect& r, const QColor& color);
  // The part from of opaque pixels src (of the image's format) copied to at in the same way.
  bool DirectCopy(QPoint at, const QImage& src, const QRect& from);
  // Whether the own painter's pixels may be written directly, as it would draw them.
  bool DirectState() const;
  QPainter* FPainter = nullptr;
  std::unique_ptr<QPainter> FOwn;
  QImage* FImage = nullptr;
  // The pixels an own painter draws into (taken when it began), 32 bits each; else null.
  uchar* FBits = nullptr;
  qsizetype FStride = 0;
  int FWidth = 0, FHeight = 0;
  QImage::Format FFormat = QImage::Format_Invalid;
};

// The image behind a TBitmap.
class TQtImage : public TRasterImage {
 public:
  TQtImage() = default;
  explicit TQtImage(QImage image);
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void SetSize(int width, int height) override;
  std::unique_ptr<TRasterImage> Clone() const override;
  std::unique_ptr<TRasterImage> Copy(const TRect& r) const override;
  void Load(std::string_view bytes) override;
  std::string Save(std::string_view format) const override;
  std::unique_ptr<TCanvasPainter> CreatePainter() override;
  TColor Pixel(int x, int y) const override;
  void MakeTransparent(TColor rgb) override;
  void ApplyMask(const TRasterImage& mask) override;
  std::unique_ptr<TRasterImage> Grayed() const override;

  QImage& Image() noexcept { return FImage; }
  const QImage& Image() const noexcept { return FImage; }

 private:
  QImage FImage;
};

// The QImage behind a bitmap (raises EInvalidGraphic for an image of another backend).
QImage& QtImageOf(TBitmap* bitmap);
const QImage& QtImageOf(const TRasterImage& image);

}  // namespace qor
