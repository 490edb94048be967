#include "platform/widgets/qt/qtpainter.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <QBuffer>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPolygon>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QThread>
#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor {

QColor ToQColor(TColor rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {
QString QStr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QRect QR(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

QPainter::CompositionMode ModeOf(TPenMode m) {
  switch (m) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

Qt::PenStyle PenStyleOf(TPenStyle s) {
  switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle BrushStyleOf(TBrushStyle s) {
  switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

std::vector<QPoint> QPoints(std::span<const TPoint> points) {
  std::vector<QPoint> v;
  v.reserve(points.size());
  for (const TPoint& p : points) v.emplace_back(p.X, p.Y);
  return v;
}

// Saves the painter's state for one drawing call and gives it back at the end.
struct TStateGuard {
  QPainter* P;
  explicit TStateGuard(QPainter* p) : P(p) { P->save(); }
  ~TStateGuard() { P->restore(); }
};

}  // namespace

QFont ToQFont(const TFontData& font) {
  QFont f(QStr(font.Name));
  if (font.Pitch == fpFixed) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
  }
  f.setBold(font.Style.Contains(fsBold));
  f.setItalic(font.Style.Contains(fsItalic));
  f.setUnderline(font.Style.Contains(fsUnderline));
  f.setStrikeOut(font.Style.Contains(fsStrikeOut));
  if (font.Height < 0) {
    f.setPixelSize(-font.Height);
  } else if (font.Height > 0) {
    // A positive height is the whole cell: shrink the character height until the cell fits.
    f.setPixelSize(font.Height);
    int cell = QFontMetrics(f).height();
    if (cell > font.Height) f.setPixelSize(std::max(1, font.Height * font.Height / cell));
  } else {
    f.setPixelSize(12);
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
TQtPainter::TQtPainter(QPainter* painter) : FPainter(painter) {
  if (FPainter) {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FPainter->device() && FPainter->device()->devType() == QInternal::Image)
      FImage = static_cast<QImage*>(FPainter->device());
  }
}

TQtPainter::TQtPainter(QImage* image) {
  if (image && !image->isNull()) {
    FImage = image;
    FOwn = std::make_unique<QPainter>(image);
    FPainter = FOwn.get();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The painter detached the image when it began and draws into these pixels.
    if (FPainter->isActive() &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied)) {
      FBits = const_cast<uchar*>(std::as_const(*image).constBits());
      FStride = image->bytesPerLine();
      FWidth = image->width();
      FHeight = image->height();
      FFormat = image->format();
    }
  }
}

namespace {

// The 32-bit pixel of the opaque colour, as Qt fills it.
quint32 OpaquePixel(const QColor& color) { return 0xFF000000u | color.rgb(); }

// The bounding box of the pixels in image's w x h corner that differ from back (the background's
// pixel a text was drawn over; not the corner's, which the text may cover); empty when none does.
// The box of the pixels inside area (within the image) that differ from back; empty when none do.
QRect ChangedBox(const QImage& image, const QRect& area, QRgb back) {
  if (area.isEmpty()) return QRect();
  const int x0 = area.left(), w = area.width();
  int left = x0 + w, top = area.bottom() + 1, right = -1, bottom = -1;
  // Most lines are untouched (a glyph's stamp scratch is 128 lines for a dozen of ink): a line of
  // the background compared whole passes them at memcmp's pace.
  thread_local std::vector<QRgb> blank;
  if (blank.size() < std::size_t(w) || blank[0] != back) blank.assign(std::max<std::size_t>(w, 128), back);
  const std::size_t bytes = std::size_t(w) * sizeof(QRgb);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // A line's first changed pixel from the left, and its last from the right.
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + x0;
    if (std::memcmp(line, blank.data(), bytes) == 0) continue;
    int first = 0;
    while (first < w && line[first] == back) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (line[last] == back) --last;
    left = std::min(left, x0 + first);
    right = std::max(right, x0 + last);
    top = std::min(top, y);
    bottom = y;
  }
  return right < 0 ? QRect() : QRect(left, top, right - left + 1, bottom - top + 1);
}

QRect ChangedBox(const QImage& image, int w, int h, QRgb back) { return ChangedBox(image, QRect(0, 0, w, h), back); }

// r (inside the image) of 32-bit pixels at bits filled with the opaque colour, as Qt fills it.
void FillPixels(uchar* bits, qsizetype stride, const QRect& r, const QColor& color) {
  const quint32 pixel = OpaquePixel(color);
  if (r.width() == 1) {  // an upright line
    uchar* p = bits + r.top() * stride + r.left() * 4;
    for (int n = r.height(); n > 0; --n, p += stride) *reinterpret_cast<quint32*>(p) = pixel;
    return;
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<quint32*>(bits + y * stride) + r.left();
    int n = r.width();
#if defined(__SSE2__)
    // Four pixels a store: a cell's level line or a text's background is a few dozen.
    const __m128i four = _mm_set1_epi32(int(pixel));
    for (; n >= 4; n -= 4, line += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line), four);
#endif
    for (; n > 0; --n) *line++ = pixel;
  }
}

}  // namespace

bool TQtPainter::DirectState() const {
  // An own painter keeps its first state (plain source-over, no transform, full opacity) outside
  // the calls that change it and give it back; only a text's own clip is not in FClip.
  return FBits && !FTextClipped;
}

namespace {

// r cut to the image's w x h and, when there is one, to clip.
QRect Visible(const QRect& r, int w, int h, const TRect* clip) {
  int left = std::max(r.left(), 0), top = std::max(r.top(), 0);
  int right = std::min(r.left() + r.width(), w), bottom = std::min(r.top() + r.height(), h);
  if (clip) {
    left = std::max(left, clip->Left);
    top = std::max(top, clip->Top);
    right = std::min(right, clip->Right);
    bottom = std::min(bottom, clip->Bottom);
  }
  return left < right && top < bottom ? QRect(left, top, right - left, bottom - top) : QRect();
}

}  // namespace

bool TQtPainter::DirectFill(const QRect& r, const QColor& color) {
  // Qt's fill of a few pixels (a cell's line) costs far more than writing them; large fills it
  // makes with vector stores.
  if (std::int64_t(r.width()) * r.height() > 4096 || !DirectState()) return false;
  const QRect d = Visible(r, FWidth, FHeight, FHasClip ? &FClip : nullptr);
  if (!d.isEmpty()) FillPixels(FBits, FStride, d, color);
  return true;
}

bool TQtPainter::DirectCopy(QPoint at, const QImage& src, const QRect& from) {
  // Opaque pixels of the same format land as they are: a copy of each line.
  if (!DirectState() || src.format() != FFormat) return false;
  const QRect d =
      Visible(QRect(at, from.size()), FWidth, FHeight, FHasClip ? &FClip : nullptr);
  for (int y = d.top(); y <= d.bottom(); ++y)
    std::memcpy(FBits + y * FStride + d.left() * 4,
                src.constScanLine(from.top() + y - at.y()) + (from.left() + d.left() - at.x()) * 4,
                std::size_t(d.width()) * 4);
  return true;
}

TQtPainter::TQtPainter() = default;

TQtPainter::~TQtPainter() {
  if (FOwn) FOwn->end();
}

bool TQtPainter::Active() const { return FPainter && FPainter->isActive(); }

bool TQtPainter::ApplyPen(const TPenData& pen) {
  if (pen.Style == psClear || pen.Mode == pmNop || pen.Color == clNone) return false;
  QColor c = pen.Mode == pmBlack ? QColor(0, 0, 0) : pen.Mode == pmWhite ? QColor(255, 255, 255) : ToQColor(pen.Color);
  QPen p(c);
  p.setStyle(PenStyleOf(pen.Style));
  p.setWidth(pen.Width <= 1 ? 0 : pen.Width);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  FPainter->setPen(p);
  FPainter->setCompositionMode(ModeOf(pen.Mode));
  return true;
}

bool TQtPainter::ApplyBrush(const TBrushData& brush) {
  if (brush.Style == bsClear || brush.Color == clNone) {
    FPainter->setBrush(Qt::NoBrush);
    return false;
  }
  FPainter->setBrush(QBrush(ToQColor(brush.Color), BrushStyleOf(brush.Style)));
  return true;
}

void TQtPainter::FillRect(const TRect& r, const TBrushData& brush) {
  if (!Active() || r.IsEmpty() || brush.Style == bsClear || brush.Color == clNone) return;
  // A solid opaque fill of pixels the last call filled with the same colour changes nothing: a grid
  // fills each cell and the cell's TextRect fills it again, and each pass over a large image costs
  // its whole size in memory traffic.
  TRect effective = r;
  if (FHasClip) {
    effective.Left = std::max(r.Left, FClip.Left);
    effective.Top = std::max(r.Top, FClip.Top);
    effective.Right = std::min(r.Right, FClip.Right);
    effective.Bottom = std::min(r.Bottom, FClip.Bottom);
    if (effective.Left >= effective.Right || effective.Top >= effective.Bottom) return;
  }
  bool idempotent =
      brush.Style == bsSolid && (FBits || FPainter->compositionMode() == QPainter::CompositionMode_SourceOver);
  if (idempotent && FFilledValid && FFilledColor == brush.Color && effective.Left >= FFilled.Left &&
      effective.Top >= FFilled.Top && effective.Right <= FFilled.Right && effective.Bottom <= FFilled.Bottom)
    return;
  if (!idempotent || !OnBackground(effective, brush.Color)) {
    // A solid fill by colour: the engine fills the memory directly instead of blending span by span.
    if (brush.Style == bsSolid) {
      const QColor color = ToQColor(brush.Color);
      if (!DirectFill(QR(r), color)) {
        SyncClip();
        FPainter->fillRect(QR(r), color);
      }
    } else {
      SyncClip();
      FPainter->fillRect(QR(r), QBrush(ToQColor(brush.Color), BrushStyleOf(brush.Style)));
    }
    const auto area = [](const TRect& a) { return std::int64_t(a.Width()) * a.Height(); };
    const bool apart = FBackValid && (effective.Left >= FBack.Right || FBack.Left >= effective.Right ||
                                      effective.Top >= FBack.Bottom || FBack.Top >= effective.Bottom);
    if (idempotent && (!FBackValid || apart || area(effective) >= area(FBack))) {
      // The largest solid fill so far, or one beside it (a grid's next row), becomes the
      // background (what the one before knew is let go).
      FBack = effective;
      FBackColor = brush.Color;
      FBackValid = true;
      FBackDamage.clear();
    } else if (!idempotent || brush.Color != FBackColor) {
      Damage(effective);
    }
  }
  FFilledValid = idempotent;
  FFilled = effective;
  FFilledColor = brush.Color;
}

bool TQtPainter::OnBackground(const TRect& r, TColor color) const {
  if (!FBackValid || color != FBackColor || r.Left < FBack.Left || r.Top < FBack.Top || r.Right > FBack.Right ||
      r.Bottom > FBack.Bottom)
    return false;
  for (const TRect& d : FBackDamage)
    if (d.Left < r.Right && r.Left < d.Right && d.Top < r.Bottom && r.Top < d.Bottom) return false;
  return true;
}

void TQtPainter::Damage() {
  if (FHasClip) Damage(FClip);
  else FBackValid = false;
}

void TQtPainter::Damage(const TRect& r) {
  if (!FBackValid) return;
  TRect d = Rect(std::max(r.Left, FBack.Left), std::max(r.Top, FBack.Top), std::min(r.Right, FBack.Right),
                 std::min(r.Bottom, FBack.Bottom));
  if (FHasClip)
    d = Rect(std::max(d.Left, FClip.Left), std::max(d.Top, FClip.Top), std::min(d.Right, FClip.Right),
             std::min(d.Bottom, FClip.Bottom));
  if (d.Left >= d.Right || d.Top >= d.Bottom) return;
  // Cells are drawn along a row: damage within the band of a recent rectangle widens it (marking
  // more than was drawn only costs a fill), so a row of cells keeps a couple of rectangles.
  const std::size_t n = FBackDamage.size();
  for (std::size_t i = n; i > 0 && i + 4 > n; --i) {
    TRect& e = FBackDamage[i - 1];
    if (d.Top >= e.Top && d.Bottom <= e.Bottom) {
      e.Left = std::min(e.Left, d.Left);
      e.Right = std::max(e.Right, d.Right);
      return;
    }
  }
  if (n >= 512) FBackValid = false;
  else FBackDamage.push_back(d);
}

namespace {

// The pixels of a one-pixel line from a towards b, b left out as the classic canvas does (so that
// consecutive lines meet without a gap or an overlap), with the classic dash patterns; phase
// carries a pattern on from one segment of a polyline to the next.
void LinePixels(TPoint a, TPoint b, TPenStyle style, int& phase, std::vector<QPoint>& out) {
  static constexpr int Dash[] = {18, 6}, Dot[] = {3, 3}, DashDot[] = {9, 6, 3, 6}, DashDotDot[] = {9, 3, 3, 3, 3, 3};
  std::span<const int> pattern;
  switch (style) {
    case psDash: pattern = Dash; break;
    case psDot: pattern = Dot; break;
    case psDashDot: pattern = DashDot; break;
    case psDashDotDot: pattern = DashDotDot; break;
    default: break;
  }
  int period = 0;
  for (int n : pattern) period += n;
  auto on = [&](int k) {
    if (pattern.empty()) return true;
    k %= period;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (k < pattern[i]) return i % 2 == 0;
      k -= pattern[i];
    }
    return true;
  };
  int dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y);
  int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  int err = dx - dy;
  int x = a.X, y = a.Y;
  for (int n = std::max(dx, dy); n > 0; --n) {
    if (on(phase++)) out.emplace_back(x, y);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

void TQtPainter::Line(TPoint from, TPoint to, const TPenData& pen) {
  const TPoint pts[] = {from, to};
  Polyline(pts, pen);
}

void TQtPainter::KeepFilledBeside(const QRect& drawn) {
  if (!FFilledValid) return;
  // In right- and bottom-exclusive bounds, as FFilled keeps them.
  int left = drawn.left(), top = drawn.top(), right = left + drawn.width(), bottom = top + drawn.height();
  if (FHasClip) {
    left = std::max(left, FClip.Left);
    top = std::max(top, FClip.Top);
    right = std::min(right, FClip.Right);
    bottom = std::min(bottom, FClip.Bottom);
  }
  const TRect& f = FFilled;
  if (left >= right || top >= bottom || left >= f.Right || f.Left >= right || top >= f.Bottom || f.Top >= bottom)
    return;
  // A strip along one whole edge of the filled area leaves the rest of it filled.
  if (left <= f.Left && right >= f.Right) {
    if (top <= f.Top) FFilled.Top = bottom;
    else if (bottom >= f.Bottom) FFilled.Bottom = top;
    else FFilledValid = false;
  } else if (top <= f.Top && bottom >= f.Bottom) {
    if (left <= f.Left) FFilled.Left = right;
    else if (right >= f.Right) FFilled.Right = left;
    else FFilledValid = false;
  } else {
    FFilledValid = false;
  }
  if (FFilled.IsEmpty()) FFilledValid = false;
}

void TQtPainter::Polyline(std::span<const TPoint> points, const TPenData& pen) {
  const bool wasFilled = FFilledValid;
  FFilledValid = false;
  if (!Active() || points.size() < 2) return;
  if (pen.Width <= 1 && (pen.Style == psSolid || pen.Style == psInsideFrame) &&
      (pen.Mode == pmCopy || pen.Mode == pmBlack || pen.Mode == pmWhite) && pen.Color != clNone) {
    // Solid one-pixel lines that copy their colour: a level or upright segment is a one-pixel-wide
    // rectangle (the end point left out), far cheaper than its points (frames of fixed grid cells).
    QColor c = pen.Mode == pmBlack   ? QColor(0, 0, 0)
               : pen.Mode == pmWhite ? QColor(255, 255, 255)
                                     : ToQColor(pen.Color);
    bool straight = true;
    for (std::size_t i = 1; i < points.size() && straight; ++i)
      straight = points[i].X == points[i - 1].X || points[i].Y == points[i - 1].Y;
    if (straight && (FBits || (FPainter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                              FPainter->transform().type() <= QTransform::TxTranslate))) {
      // A grid's cell lines run along the edges of the cell just filled: the rest stays known.
      FFilledValid = wasFilled;
      for (std::size_t i = 1; i < points.size(); ++i) {
        TPoint a = points[i - 1], b = points[i];
        QRect drawn;
        if (a.Y == b.Y && a.X != b.X)
          drawn = a.X < b.X ? QRect(a.X, a.Y, b.X - a.X, 1) : QRect(b.X + 1, a.Y, a.X - b.X, 1);
        else if (a.X == b.X && a.Y != b.Y)
          drawn = a.Y < b.Y ? QRect(a.X, a.Y, 1, b.Y - a.Y) : QRect(a.X, b.Y + 1, 1, a.Y - b.Y);
        else
          continue;
        if (!DirectFill(drawn, c)) {
          SyncClip();
          FPainter->fillRect(drawn, c);
        }
        KeepFilledBeside(drawn);
        Damage(Bounds(drawn.left(), drawn.top(), drawn.width(), drawn.height()));
      }
      return;
    }
  }
  Damage();
  SyncClip();
  TStateGuard g(FPainter);
  if (!ApplyPen(pen)) return;
  if (pen.Width > 1) {
    // Wide pens: Qt's flat-capped stroke ends where the line ends.
    auto v = QPoints(points);
    FPainter->drawPolyline(v.data(), int(v.size()));
    return;
  }
  std::vector<QPoint> px;
  int phase = 0;
  for (std::size_t i = 1; i < points.size(); ++i) LinePixels(points[i - 1], points[i], pen.Style, phase, px);
  QPen p = FPainter->pen();
  p.setStyle(Qt::SolidLine);
  FPainter->setPen(p);
  FPainter->drawPoints(px.data(), int(px.size()));
}

void TQtPainter::Polygon(std::span<const TPoint> points, const TPenData& pen, const TBrushData& brush) {
  FFilledValid = false;
  Damage();
  if (!Active() || points.size() < 2) return;
  SyncClip();
  TStateGuard g(FPainter);
  bool filled = ApplyBrush(brush);
  bool outlined = ApplyPen(pen);
  if (!outlined) FPainter->setPen(Qt::NoPen);
  if (!filled && !outlined) return;
  auto v = QPoints(points);
  FPainter->drawPolygon(v.data(), int(v.size()), Qt::OddEvenFill);
}

void TQtPainter::Rectangle(const TRect& r, const TPenData& pen, const TBrushData& brush) {
  FFilledValid = false;
  Damage();
  if (!Active() || r.IsEmpty()) return;
  SyncClip();
  TStateGuard g(FPainter);
  bool filled = ApplyBrush(brush);
  if (!ApplyPen(pen)) {
    if (filled) FPainter->fillRect(QR(r), FPainter->brush());
    return;
  }
  // Outline on the first and last pixels inside r; Qt's aliased rectangle covers width+1 pixels.
  FPainter->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TQtPainter::Ellipse(const TRect& r, const TPenData& pen, const TBrushData& brush) {
  FFilledValid = false;
  Damage();
  if (!Active() || r.IsEmpty()) return;
  SyncClip();
  TStateGuard g(FPainter);
  bool filled = ApplyBrush(brush);
  bool outlined = ApplyPen(pen);
  if (!outlined) FPainter->setPen(Qt::NoPen);
  if (!filled && !outlined) return;
  FPainter->drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

// A text drawn in one colour over one solid background, as the pixels it changed: drawn again over
// the same background it is copied, not blended glyph by glyph. Kept with the laid-out text.
struct TInk {
  TColor Color, Back;
  QImage::Format Format;
  int Dx, Dy, Width, Height;  // the text's origin in its clip area, and the area's size
  QImage Pixels;              // the changed pixels' bounding box; null when none changed
  QPoint Offset;              // of Pixels from the text's origin
};
struct TLaidOutText {
  // Laid out when drawn again where no ink serves: a text only measured (a grid fitting a cell's
  // text) keeps its width.
  std::optional<QStaticText> Text;
  // Its laid-out text would not give the pixels of its first drawing (a fallback face moves the
  // baseline, a line along the text ends elsewhere): drawn the first way every time.
  bool DrawnAsFirst = false;
  int Width = -1;  // the advance, once measured
  std::vector<TInk> Inks;
  bool OverFill = false;  // drawn over a fill before: a text shown once (scrolled past) keeps no ink
  // Drawn once before: a text shown once (a page scrolled past) is drawn plainly, since laying it
  // out to keep costs more than drawing it; only a text drawn again is laid out or inked.
  bool Shown = false;
};

// Texts drawn or measured lately: a grid repaints the same cell texts whenever its current cell
// moves, and laying a text out (or measuring it, which shapes it again) costs more than drawing
// its glyphs. Kept per face (colour aside) and looked up by the UTF-8 text itself, so a text
// drawn again costs no conversion and no allocation. GUI thread only; emptied when full and
// before the application object goes (Qt's fonts must not outlive it).
namespace {

struct TKeptText {
  std::string_view Key;  // in the store's character blocks
  TLaidOutText Laid;
};

}  // namespace

// A face's texts in an open-addressed table of hashes and places: a look-up reads one slot and,
// when its hash matches, one text. A page of texts never shown is mostly look-ups that find
// nothing, and a node-based map walked nodes scattered over the heap for each.
struct TFaceTexts {
  struct TSlot {
    std::size_t Hash = 0;
    TKeptText* Text = nullptr;
  };
  TFontData Face;
  std::vector<TSlot> Slots;  // a power of two long, at most half used
  std::size_t Used = 0;
};

// A face's plain characters: below U+0500, neither controls nor marks, each with its own glyph and
// advance as the shaper gives them alone, and the pairs of them seen side by side. A text of plain
// characters whose every pair of neighbours the shaper leaves alone (no kerning, no ligature) is
// its characters' glyphs placed one advance after another, which is what shaping it gives: it is
// measured by summing and drawn as a glyph run, not shaped twice (once to measure, once to draw;
// Qt keeps no shaping). Each character and each pair is shaped once to learn whether it is plain.
struct TPlainFace {
  static constexpr char32_t Range = 0x500;
  static constexpr int MaxChars = 254;
  static constexpr std::uint8_t Unseen = 0, NotPlain = 255;
  enum : std::uint8_t { PairUnseen, PairPlain, PairShaped };
  TFontData Face;
  QFont Font;
  QRawFont Raw;
  std::array<std::uint8_t, Range> Index{};  // a character's place below, from 1; or Unseen, NotPlain
  int Count = 0;
  std::array<char16_t, MaxChars + 1> Chars{};
  std::array<quint32, MaxChars + 1> Glyphs{};
  std::array<int, MaxChars + 1> Advances{};  // in 64ths of a pixel, the engine's fixed point
  std::vector<std::uint8_t> Pairs;           // (MaxChars + 1) squared, by the two places
  // The run drawn last, over the two buffers.
  std::vector<quint32> RunGlyphs;
  std::vector<QPointF> RunPositions;
  std::vector<std::uint8_t> RunPlaces;  // of the characters
  std::vector<int> RunAt;               // the positions in 64ths of a pixel
  QGlyphRun Run;
  // A glyph drawn in one colour over one solid background at one fraction of a pixel, as the
  // pixels it changed: a new text over a known background is these copied side by side, not its
  // glyphs blended pixel by pixel, where no two of them share a pixel.
  struct TStamp {
    bool Made = false;
    QImage Pixels;  // the changed pixels' bounding box; null when none changed
    int Dx = 0, Dy = 0;  // of Pixels from the pen position on the baseline
    const uchar* Bits = nullptr;  // Pixels' own, its line length and its size
    qsizetype Stride = 0;
    int Width = 0, Height = 0;
  };
  using TGlyphStamps = std::array<TStamp, 64>;  // by the 64ths of a pixel the glyph starts at
  struct TStamps {
    TColor Color, Back;
    QImage::Format Format;
    QPainter::RenderHints Hints;
    std::array<std::unique_ptr<TGlyphStamps>, MaxChars + 1> ByPlace;  // by the character's place
  };
  static constexpr std::size_t MaxStamps = 8192, MaxStampSets = 64;
  static constexpr int MaxStampHeight = 40;  // of the face's line: larger faces are drawn
  std::vector<TStamps> Stamps;
  std::size_t StampCount = 0;
  std::vector<const TStamp*> Placed;  // the stamps of the text being stamped
};

namespace {

// Whether s, shaped as Qt measures and draws it, gives glyphs in one run placed at offsets from
// its start (in 64ths of a pixel), and width in all: then the shaper changed nothing.
bool ShapedAsPlaced(const QString& s, const QFont& font, std::span<const quint32> glyphs, std::span<const int> offsets,
                    int width) {
  QTextLayout layout(s, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) return false;
  line.setLineWidth(1 << 20);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes() != QList<quint32>(glyphs.begin(), glyphs.end())) return false;
  const QList<QPointF> positions = runs[0].positions();
  for (qsizetype i = 0; i < positions.size(); ++i)
    if (positions[i].x() - positions[0].x() != offsets[std::size_t(i)] / 64.0) return false;
  return QFontMetricsF(font).horizontalAdvance(s) == width / 64.0;
}

// Puts c at place with its own glyph and advance in face, unless it is no plain character: a
// control, the soft hyphen or the no-break space (which Qt treats apart), a combining mark, a
// character the face has no glyph for or whose advance is no whole 64th of a pixel.
bool PutPlain(TPlainFace& face, char32_t c, int place) {
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x300 && c < 0x370) || (c >= 0x483 && c < 0x48A))
    return false;
  const QString s{QChar(char16_t(c))};
  const QList<quint32> glyphs = face.Raw.glyphIndexesForString(s);
  if (glyphs.size() != 1 || glyphs[0] == 0) return false;
  const QList<QPointF> advances = face.Raw.advancesForGlyphIndexes(glyphs);
  if (advances.size() != 1) return false;
  const double advance = advances[0].x() * 64;
  if (advance != std::floor(advance) || advance < 0 || advance > (1 << 20)) return false;
  face.Chars[place] = char16_t(c);
  face.Glyphs[place] = glyphs[0];
  face.Advances[place] = int(advance);
  return true;
}

// c's place in face, learnt the first time it is met.
std::uint8_t PlainIndex(TPlainFace& face, char32_t c) {
  if (c >= TPlainFace::Range) return TPlainFace::NotPlain;
  std::uint8_t& index = face.Index[c];
  if (index != TPlainFace::Unseen) return index;
  index = TPlainFace::NotPlain;
  if (face.Count >= TPlainFace::MaxChars) return index;
  const int place = face.Count + 1;
  if (!PutPlain(face, c, place)) return index;
  const QString s{QChar(char16_t(c))};
  const int start = 0;
  if (!ShapedAsPlaced(s, face.Font, std::span(&face.Glyphs[place], 1), std::span(&start, 1), face.Advances[place]))
    return index;
  face.Count = place;
  index = std::uint8_t(place);
  return index;
}

// Whether the shaper leaves the neighbours at places a and b alone.
bool PlainPair(TPlainFace& face, int a, int b) {
  std::uint8_t& pair = face.Pairs[std::size_t(a) * (TPlainFace::MaxChars + 1) + std::size_t(b)];
  if (pair == TPlainFace::PairUnseen) {
    const quint32 glyphs[] = {face.Glyphs[a], face.Glyphs[b]};
    const int offsets[] = {0, face.Advances[a]};
    const char16_t chars[] = {face.Chars[a], face.Chars[b]};
    pair = ShapedAsPlaced(QString(reinterpret_cast<const QChar*>(chars), 2), face.Font, glyphs, offsets,
                          face.Advances[a] + face.Advances[b])
               ? TPlainFace::PairPlain
               : TPlainFace::PairShaped;
  }
  return pair == TPlainFace::PairPlain;
}

// Plain characters take one or two UTF-8 bytes: the next one of p, or false.
bool NextPlainChar(const unsigned char*& p, const unsigned char* end, char32_t& c) {
  c = *p++;
  if (c < 0x80) return true;
  if (c < 0xC2 || c >= 0xE0 || p == end || (*p & 0xC0) != 0x80) return false;
  c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
  return true;
}

// Learns the characters and pairs of text that face has not seen, from one shaping of the whole
// text: when the shaper leaves the text alone, it leaves each of them alone (shaping a character
// or a pair of neighbours by itself gives what it gives inside the text), and a new text costs one
// shaping, not one for each new character and pair in it. False, with nothing learnt, when the
// text is not plain as a whole: then each is learnt on its own, as is a long text (shaping it
// whole would cost more than its few new pairs).
bool LearnWhole(TPlainFace& face, std::string_view text) {
  if (text.size() > 256) return false;
  std::vector<char32_t> added;  // the characters given a place here, taken back on failure
  std::vector<std::size_t> pairs;
  std::vector<quint32> glyphs;
  std::vector<int> offsets;
  QString s;
  auto undo = [&] {
    for (char32_t c : added) face.Index[c] = TPlainFace::Unseen;
    return false;
  };
  int x = 0, last = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    char32_t c;
    if (!NextPlainChar(p, end, c) || c >= TPlainFace::Range) return undo();
    std::uint8_t place = face.Index[c];
    if (place == TPlainFace::NotPlain) return undo();
    if (place == TPlainFace::Unseen) {
      const int next = face.Count + int(added.size()) + 1;
      if (next > TPlainFace::MaxChars || !PutPlain(face, c, next)) return undo();
      place = std::uint8_t(next);
      face.Index[c] = place;
      added.push_back(c);
    }
    if (last != 0) {
      const std::size_t at = std::size_t(last) * (TPlainFace::MaxChars + 1) + place;
      if (face.Pairs[at] == TPlainFace::PairShaped) return undo();
      if (face.Pairs[at] == TPlainFace::PairUnseen) pairs.push_back(at);
    }
    glyphs.push_back(face.Glyphs[place]);
    offsets.push_back(x);
    s.append(QChar(face.Chars[place]));
    x += face.Advances[place];
    if (x > (1 << 28)) return undo();
    last = place;
  }
  if (!ShapedAsPlaced(s, face.Font, glyphs, offsets, x)) return undo();
  face.Count += int(added.size());
  for (std::size_t at : pairs) face.Pairs[at] = TPlainFace::PairPlain;
  return true;
}

// text's advance width in face, rounded as Qt rounds a text's, and with run its glyphs placed in
// the face's run buffers; false when text is not plain in face.
bool Place(TPlainFace& face, std::string_view text, int& width, bool run) {
  if (run) {
    face.RunGlyphs.clear();
    face.RunPositions.clear();
    face.RunPlaces.clear();
    face.RunAt.clear();
  }
  if (face.Pairs.empty()) face.Pairs.resize((TPlainFace::MaxChars + 1) * (TPlainFace::MaxChars + 1));
  int x = 0, last = 0;
  bool learnt = false;  // the whole text tried once
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    char32_t c;
    if (!NextPlainChar(p, end, c)) return false;
    std::uint8_t place = c < TPlainFace::Range ? face.Index[c] : TPlainFace::NotPlain;
    if (place == TPlainFace::Unseen && !learnt) {
      learnt = true;
      if (LearnWhole(face, text)) place = face.Index[c];
    }
    if (place == TPlainFace::Unseen) place = PlainIndex(face, c);
    if (place == TPlainFace::NotPlain) return false;
    if (last != 0) {
      std::uint8_t pair = face.Pairs[std::size_t(last) * (TPlainFace::MaxChars + 1) + place];
      if (pair == TPlainFace::PairUnseen && !learnt) {
        learnt = true;
        if (LearnWhole(face, text)) pair = TPlainFace::PairPlain;
      }
      if (pair != TPlainFace::PairPlain && (pair == TPlainFace::PairShaped || !PlainPair(face, last, place)))
        return false;
    }
    if (run) {
      face.RunGlyphs.push_back(face.Glyphs[place]);
      face.RunPositions.emplace_back(x / 64.0, 0.0);
      face.RunPlaces.push_back(place);
      face.RunAt.push_back(x);
    }
    x += face.Advances[place];
    if (x > (1 << 28)) return false;
    last = place;
  }
  width = ((x + 32) & -64) >> 6;
  return true;
}

}  // namespace

namespace {

// The texts of every face, in blocks kept when the store empties: a new text costs no allocation
// of its own (its characters go into a character block, its record into a record block).
struct TStaticTexts {
  static constexpr std::size_t RecordBlock = 4096, CharBlock = 64 << 10;
  static constexpr std::size_t MaxTexts = 65536, MaxCharBlocks = 64, MaxLaid = 8192, MaxInkBytes = 32u << 20;
  static constexpr std::size_t LongestText = CharBlock / 4;  // longer ones are not kept
  static constexpr int MaxInkWidth = 1024, MaxInkHeight = 256;  // the largest area ink is made for
  std::vector<std::unique_ptr<TFaceTexts>> Faces;
  std::vector<std::unique_ptr<TPlainFace>> PlainFaces;  // kept when the store empties
  unsigned Serial = 0;                                 // of the store, for the painters' font entries
  static constexpr std::size_t MaxPlainFaces = 32;
  std::vector<std::unique_ptr<TKeptText[]>> Records;
  std::vector<std::unique_ptr<char[]>> Chars;
  std::size_t Count = 0;      // texts kept: records in use
  std::size_t CharBlocks = 0; // character blocks in use, the last one filled up to CharsUsed
  std::size_t CharsUsed = CharBlock;
  std::size_t Laid = 0;       // of them laid out
  std::size_t InkBytes = 0;   // of every TInk kept
  unsigned Generation = 1;    // a face looked up under another generation is looked up again
  // Where ink is made: one image as large as any area ink is kept for, with its painter kept begun,
  // since an image and a painter made for each text cost more than drawing it.
  QImage Scratch;
  std::unique_ptr<QPainter> ScratchOn;
  QPainter::RenderHints ScratchHints;  // a new painter's own, which every ink is made with
  uchar* ScratchBits = nullptr;        // what its painter draws into: filled directly
  // Where a glyph's stamp is made, the same way.
  static constexpr int StampSide = 128, StampX = 40, StampBaseline = 80;
  QImage StampScratch;
  std::unique_ptr<QPainter> StampOn;
  uchar* StampBits = nullptr;
  // Set while every pixel of the stamp scratch is StampBack: a glyph's ink is wiped after its
  // stamp is cut, so the next glyph over the same background needs no fill of the whole square.
  bool StampUniform = false;
  quint32 StampBack = 0;

  QPainter& StampPainter(QImage::Format format) {
    if (!StampOn || StampScratch.format() != format) {
      StampUniform = false;
      StampOn.reset();
      StampScratch = QImage(StampSide, StampSide, format);
      StampOn = std::make_unique<QPainter>(&StampScratch);
      StampBits = const_cast<uchar*>(std::as_const(StampScratch).constBits());
    }
    return *StampOn;
  }

  QPainter& ScratchPainter(QImage::Format format) {
    if (!ScratchOn || Scratch.format() != format) {
      ScratchOn.reset();
      Scratch = QImage(MaxInkWidth, MaxInkHeight, format);
      ScratchOn = std::make_unique<QPainter>(&Scratch);
      ScratchHints = ScratchOn->renderHints();
      ScratchBits = const_cast<uchar*>(std::as_const(Scratch).constBits());
    }
    return *ScratchOn;
  }

  bool Full(std::size_t chars) const {
    return Count >= MaxTexts || Laid >= MaxLaid || InkBytes >= MaxInkBytes ||
           (CharsUsed + chars > CharBlock && CharBlocks >= MaxCharBlocks);
  }
  // Starts again, faces too, so that their list stays short.
  void Empty() {
    Faces.clear();
    for (std::size_t i = 0; i < Count; ++i) Records[i / RecordBlock][i % RecordBlock].Laid = TLaidOutText{};
    Count = Laid = InkBytes = CharBlocks = 0;
    CharsUsed = CharBlock;
    ++Generation;
  }
  TKeptText* Add(std::string_view text) {
    // Right after Empty no block is in use, not even for an empty text.
    if (CharsUsed + text.size() > CharBlock || CharBlocks == 0) {
      if (CharBlocks == Chars.size()) Chars.push_back(std::make_unique<char[]>(CharBlock));
      ++CharBlocks;
      CharsUsed = 0;
    }
    char* chars = Chars[CharBlocks - 1].get() + CharsUsed;
    std::copy(text.begin(), text.end(), chars);
    CharsUsed += text.size();
    if (Count / RecordBlock == Records.size()) Records.push_back(std::make_unique<TKeptText[]>(RecordBlock));
    TKeptText* k = &Records[Count / RecordBlock][Count % RecordBlock];
    ++Count;
    k->Key = std::string_view(chars, text.size());
    return k;
  }
};
TStaticTexts* gStaticTexts = nullptr;
unsigned gStoreSerial = 0;

void DropStaticTexts() {
  delete gStaticTexts;
  gStaticTexts = nullptr;
}

bool SameFace(const TFontData& a, const TFontData& b) {
  return a.Height == b.Height && a.Style == b.Style && a.Pitch == b.Pitch && a.Name == b.Name;
}

// The slot of text in face: where it lies, or the empty one where it would go.
TFaceTexts::TSlot& SlotOf(TFaceTexts& face, std::string_view text, std::size_t hash) {
  const std::size_t mask = face.Slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    TFaceTexts::TSlot& s = face.Slots[i];
    if (!s.Text || (s.Hash == hash && s.Text->Key == text)) return s;
  }
}

}  // namespace

TFaceTexts* TQtPainter::FaceTexts(std::string_view text, TFontEntry& fe) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return nullptr;
  if (text.size() > TStaticTexts::LongestText || text.find_first_of("\n\r\t") != std::string_view::npos)
    return nullptr;
  if (!gStaticTexts) {
    gStaticTexts = new TStaticTexts();
    gStaticTexts->Serial = ++gStoreSerial;
    qAddPostRoutine(DropStaticTexts);
  }
  if (!fe.Texts || fe.TextsGeneration != gStaticTexts->Generation) {
    fe.Texts = nullptr;
    for (auto& f : gStaticTexts->Faces)
      if (SameFace(f->Face, fe.Key)) fe.Texts = f.get();
    if (!fe.Texts) {
      gStaticTexts->Faces.push_back(std::make_unique<TFaceTexts>());
      gStaticTexts->Faces.back()->Face = fe.Key;
      gStaticTexts->Faces.back()->Slots.resize(1024);
      fe.Texts = gStaticTexts->Faces.back().get();
    }
    fe.TextsGeneration = gStaticTexts->Generation;
  }
  return static_cast<TFaceTexts*>(fe.Texts);
}

TPlainFace* TQtPainter::PlainFace(TFontEntry& fe) {
  if (gStaticTexts && fe.PlainStore == gStaticTexts->Serial) return fe.Plain;
  if (!FaceTexts(std::string_view(), fe)) return nullptr;
  fe.PlainStore = gStaticTexts->Serial;
  fe.Plain = nullptr;
  // Texts with lines drawn along them, or spaced apart, are laid out by Qt.
  const QFont& f = fe.Font;
  if (f.underline() || f.overline() || f.strikeOut() || f.letterSpacing() != 0 || f.wordSpacing() != 0 ||
      f.capitalization() != QFont::MixedCase)
    return nullptr;
  for (auto& p : gStaticTexts->PlainFaces)
    if (SameFace(p->Face, fe.Key)) fe.Plain = p.get();
  if (!fe.Plain && gStaticTexts->PlainFaces.size() < TStaticTexts::MaxPlainFaces) {
    auto p = std::make_unique<TPlainFace>();
    p->Face = fe.Key;
    p->Font = fe.Font;
    p->Raw = QRawFont::fromFont(fe.Font);
    if (p->Raw.isValid()) {
      p->Run.setRawFont(p->Raw);
      fe.Plain = p.get();
      gStaticTexts->PlainFaces.push_back(std::move(p));
    }
  }
  return fe.Plain;
}

void TQtPainter::DrawTextAt(QPainter& p, int x, int y, std::string_view text, TFontEntry& fe) {
  int width;
  if (TPlainFace* plain = PlainFace(fe); plain && Place(*plain, text, width, true)) {
    if (plain->RunGlyphs.empty()) return;
    plain->Run.setRawData(plain->RunGlyphs.data(), plain->RunPositions.data(), int(plain->RunGlyphs.size()));
    p.drawGlyphRun(QPointF(x, y + fe.Ascent), plain->Run);
    return;
  }
  if (&p == FPainter) UseFont(fe);
  else p.setFont(fe.Font);
  p.drawText(QPoint(x, y + fe.Ascent), QStr(text));
}

TLaidOutText* TQtPainter::KeptText(std::string_view text, TFontEntry& fe) {
  // A cell's text is measured, aligned and drawn in turn: the one found last is asked again.
  if (FLastText && gStaticTexts && FLastGeneration == gStaticTexts->Generation && FLastFace == fe.Texts &&
      fe.TextsGeneration == FLastGeneration && FLastKey == text)
    return FLastText;
  TFaceTexts* face = FaceTexts(text, fe);
  if (!face) return nullptr;
  const std::size_t hash = std::hash<std::string_view>{}(text);
  TFaceTexts::TSlot* slot = &SlotOf(*face, text, hash);
  if (!slot->Text) {
    if (gStaticTexts->Full(text.size())) {
      gStaticTexts->Empty();
      FLastText = nullptr;
      return KeptText(text, fe);
    }
    if ((face->Used + 1) * 2 > face->Slots.size()) {
      std::vector<TFaceTexts::TSlot> old(face->Slots.size() * 2);
      old.swap(face->Slots);
      for (const TFaceTexts::TSlot& s : old)
        if (s.Text) SlotOf(*face, s.Text->Key, s.Hash) = s;
      slot = &SlotOf(*face, text, hash);
    }
    *slot = {hash, gStaticTexts->Add(text)};
    ++face->Used;
  }
  FLastFace = face;
  FLastKey = slot->Text->Key;
  FLastText = &slot->Text->Laid;
  FLastGeneration = gStaticTexts->Generation;
  return FLastText;
}

TLaidOutText* TQtPainter::StaticText(std::string_view text, TFontEntry& fe) {
  TLaidOutText* laid = KeptText(text, fe);
  if (!laid || laid->Text || laid->DrawnAsFirst) return laid;
  QStaticText st(QStr(text));
  st.setTextFormat(Qt::PlainText);
  st.setPerformanceHint(QStaticText::AggressiveCaching);
  st.prepare(QTransform(), fe.Font);
  ++gStaticTexts->Laid;
  if (DrawsAsFirst(text, st, fe)) laid->Text = std::move(st);
  else laid->DrawnAsFirst = true;
  return laid;
}

bool TQtPainter::DrawsAsFirst(std::string_view text, const QStaticText& st, TFontEntry& fe) {
  // Both ways one above the other in the scratch image, black over white, each in its own band
  // with room around the text for what reaches out of its line (italics, taller fallback glyphs).
  const int margin = fe.Height, w = TextWidthIn(text, fe) + 2 * margin, h = 3 * fe.Height;
  if (w > TStaticTexts::MaxInkWidth || 2 * h > TStaticTexts::MaxInkHeight) return false;
  QPainter& p = gStaticTexts->ScratchPainter(gStaticTexts->ScratchOn ? gStaticTexts->Scratch.format()
                                                                      : QImage::Format_RGB32);
  const qsizetype stride = gStaticTexts->Scratch.bytesPerLine();
  FillPixels(gStaticTexts->ScratchBits, stride, QRect(0, 0, w, 2 * h), Qt::white);
  p.setRenderHints(~gStaticTexts->ScratchHints, false);
  p.setRenderHints(gStaticTexts->ScratchHints | FPainter->renderHints());
  p.setPen(Qt::black);
  p.setClipRect(QRect(0, 0, w, h));
  DrawTextAt(p, margin, margin, text, fe);
  p.setClipRect(QRect(0, h, w, h));
  p.setFont(fe.Font);
  p.drawStaticText(QPoint(margin, h + margin), st);
  p.setClipping(false);  // the scratch is drawn unclipped
  const std::size_t bytes = std::size_t(w) * 4;
  for (int y = 0; y < h; ++y)
    if (std::memcmp(gStaticTexts->ScratchBits + y * stride, gStaticTexts->ScratchBits + (y + h) * stride, bytes) != 0)
      return false;
  return true;
}

bool TQtPainter::InkFormat(const TRect& area, QImage::Format& format) const {
  // Only where the copy gives the very pixels drawing would: the same pixel format, whole-pixel
  // placement, plain source-over, and an area small enough for the scratch image.
  if (area.IsEmpty() || area.Width() > TStaticTexts::MaxInkWidth || area.Height() > TStaticTexts::MaxInkHeight)
    return false;
  if (FPainter->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  const QTransform& t = FPainter->deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
    return false;
  QPaintDevice* target = FImage;
  if (!target && FPainter->paintEngine() && FPainter->paintEngine()->type() == QPaintEngine::Raster)
    target = FPainter->paintEngine()->paintDevice();
  if (!target || target->devType() != QInternal::Image) return false;
  format = static_cast<QImage*>(target)->format();
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

const QImage& TQtPainter::DrawnInScratch(int dx, int dy, std::string_view text, TFontEntry& fe, TColor color,
                                         TColor back, const TRect& area, QImage::Format format) {
  // In the scratch image's corner, unclipped: what falls outside the area is never read.
  QPainter& p = gStaticTexts->ScratchPainter(format);
  FillPixels(gStaticTexts->ScratchBits, gStaticTexts->Scratch.bytesPerLine(), QRect(0, 0, area.Width(), area.Height()),
             ToQColor(back));
  const QPainter::RenderHints hints = gStaticTexts->ScratchHints | FPainter->renderHints();
  if (Stamped(gStaticTexts->ScratchBits, gStaticTexts->Scratch.bytesPerLine(), QRect(0, 0, area.Width(), area.Height()),
              dx, dy + fe.Ascent, text, fe, color, back, format, hints))
    return gStaticTexts->Scratch;
  p.setRenderHints(~gStaticTexts->ScratchHints, false);
  p.setRenderHints(hints);
  p.setPen(ToQColor(color));
  DrawTextAt(p, dx, dy, text, fe);
  return gStaticTexts->Scratch;
}

bool TQtPainter::Stamped(uchar* bits, qsizetype stride, const QRect& region, int px, int py, std::string_view text,
                         TFontEntry& fe, TColor color, TColor back, QImage::Format format,
                         QPainter::RenderHints hints) {
  TPlainFace* face = PlainFace(fe);
  int width;
  if (!face || fe.Height > TPlainFace::MaxStampHeight || color == back || !Place(*face, text, width, true))
    return false;
  if (face->RunGlyphs.empty()) return true;  // nothing to write
  if (face->StampCount + face->RunGlyphs.size() > TPlainFace::MaxStamps) {
    face->Stamps.clear();
    face->StampCount = 0;
  }
  TPlainFace::TStamps* set = nullptr;
  for (TPlainFace::TStamps& k : face->Stamps)
    if (k.Color == color && k.Back == back && k.Format == format && k.Hints == hints) set = &k;
  if (!set) {
    if (face->Stamps.size() >= TPlainFace::MaxStampSets) {
      face->Stamps.clear();
      face->StampCount = 0;
    }
    set = &face->Stamps.emplace_back(TPlainFace::TStamps{color, back, format, hints, {}});
  }
  // Each glyph's stamp, made the first time; none may reach left of where the one before ended.
  std::vector<const TPlainFace::TStamp*>& placed = face->Placed;
  placed.clear();
  int reached = std::numeric_limits<int>::min();
  for (std::size_t i = 0; i < face->RunGlyphs.size(); ++i) {
    const int at = face->RunAt[i];
    std::unique_ptr<TPlainFace::TGlyphStamps>& glyphStamps = set->ByPlace[face->RunPlaces[i]];
    if (!glyphStamps) glyphStamps = std::make_unique<TPlainFace::TGlyphStamps>();
    TPlainFace::TStamp& stamp = (*glyphStamps)[std::size_t(at & 63)];
    if (!stamp.Made) {
      // The glyph alone over the background in the stamp scratch, cut to what changed.
      QPainter& p = gStaticTexts->StampPainter(format);
      const int side = TStaticTexts::StampSide;
      const qsizetype sstride = gStaticTexts->StampScratch.bytesPerLine();
      const quint32 backPixel = OpaquePixel(ToQColor(back));
      if (!gStaticTexts->StampUniform || gStaticTexts->StampBack != backPixel)
        FillPixels(gStaticTexts->StampBits, sstride, QRect(0, 0, side, side), ToQColor(back));
      gStaticTexts->StampUniform = false;
      p.setRenderHints(~p.renderHints(), false);
      p.setRenderHints(hints);
      p.setPen(ToQColor(color));
      const quint32 glyph = face->RunGlyphs[i];
      const QPointF position((at & 63) / 64.0, 0.0);
      QGlyphRun one;
      one.setRawFont(face->Raw);
      one.setRawData(&glyph, &position, 1);
      p.drawGlyphRun(QPointF(TStaticTexts::StampX, TStaticTexts::StampBaseline), one);
      const QImage& scratch = gStaticTexts->StampScratch;
      // Looked for first around the glyph's own outline (a few pixels wider for smoothing), not
      // in the whole square: ink found there that reaches that area's edge, or none found, and
      // the whole square is looked at.
      const QRect whole(0, 0, side, side);
      const QRectF outline = face->Raw.boundingRect(glyph).translated(
          TStaticTexts::StampX + position.x(), TStaticTexts::StampBaseline);
      constexpr int margin = 4;
      const QRect around = QRect(QPoint(int(std::floor(outline.left())) - margin, int(std::floor(outline.top())) - margin),
                                 QPoint(int(std::ceil(outline.right())) + margin, int(std::ceil(outline.bottom())) + margin))
                               .intersected(whole);
      QRect box = ChangedBox(scratch, around, backPixel);
      if (box.isEmpty() || box.left() == around.left() || box.top() == around.top() ||
          box.right() == around.right() || box.bottom() == around.bottom())
        box = ChangedBox(scratch, side, side, backPixel);
      // Ink at the scratch's edge may have been cut off: such a glyph is drawn.
      const bool cut =
          !box.isEmpty() && (box.left() == 0 || box.top() == 0 || box.right() == side - 1 || box.bottom() == side - 1);
      if (!box.isEmpty() && !cut) {
        stamp.Pixels = scratch.copy(box);
        stamp.Dx = box.left() - TStaticTexts::StampX;
        stamp.Dy = box.top() - TStaticTexts::StampBaseline;
        stamp.Bits = stamp.Pixels.constBits();
        stamp.Stride = stamp.Pixels.bytesPerLine();
        stamp.Width = box.width();
        stamp.Height = box.height();
      }
      // Only the box differs from the background: wiping it leaves the square uniform again.
      if (!box.isEmpty()) FillPixels(gStaticTexts->StampBits, sstride, box, ToQColor(back));
      gStaticTexts->StampUniform = true;
      gStaticTexts->StampBack = backPixel;
      if (cut) return false;
      stamp.Made = true;
      ++face->StampCount;
    }
    if (stamp.Bits) {
      const int left = px + (at >> 6) + stamp.Dx;
      if (left < reached) return false;  // two glyphs would blend in one pixel
      reached = left + stamp.Width;
    }
    placed.push_back(&stamp);
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const TPlainFace::TStamp& stamp = *placed[i];
    if (!stamp.Bits) continue;
    const int left = px + (face->RunAt[i] >> 6) + stamp.Dx, top = py + stamp.Dy;
    const int x0 = std::max(left, region.left()), x1 = std::min(left + stamp.Width, region.right() + 1);
    const int y0 = std::max(top, region.top()), y1 = std::min(top + stamp.Height, region.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
      auto* to = reinterpret_cast<quint32*>(bits + y * stride) + x0;
      const auto* from = reinterpret_cast<const quint32*>(stamp.Bits + (y - top) * stamp.Stride) + (x0 - left);
      for (int n = x1 - x0; n > 0; --n) *to++ = *from++;
    }
  }
  return true;
}

bool TQtPainter::DrawInk(int x, int y, std::string_view text, TLaidOutText& laid, TFontEntry& fe, TColor color,
                         TColor back, const TRect& area) {
  QImage::Format format;
  if (!InkFormat(area, format)) return false;
  int dx = x - area.Left, dy = y - area.Top;
  const TInk* ink = nullptr;
  for (const TInk& k : laid.Inks)
    if (k.Color == color && k.Back == back && k.Format == format && k.Dx == dx && k.Dy == dy &&
        k.Width == area.Width() && k.Height == area.Height())
      ink = &k;
  if (!ink && !laid.OverFill) {
    laid.OverFill = true;
    return false;
  }
  if (!ink) {
    // Drawn once over the background, then cut to what changed.
    const int w = area.Width(), h = area.Height();
    const QImage& scratch = DrawnInScratch(dx, dy, text, fe, color, back, area, format);
    const QRect box = ChangedBox(scratch, w, h, OpaquePixel(ToQColor(back)));
    if (laid.Inks.size() >= 4) laid.Inks.erase(laid.Inks.begin());
    TInk k{color, back, format, dx, dy, area.Width(), area.Height(), QImage(), QPoint()};
    if (!box.isEmpty()) {
      k.Pixels = scratch.copy(box);
      k.Offset = QPoint(box.left() - dx, box.top() - dy);
      gStaticTexts->InkBytes += std::size_t(k.Pixels.sizeInBytes());
    }
    laid.Inks.push_back(std::move(k));
    ink = &laid.Inks.back();
  }
  if (!ink->Pixels.isNull()) {
    const QPoint at(x + ink->Offset.x(), y + ink->Offset.y());
    if (!DirectCopy(at, ink->Pixels, ink->Pixels.rect())) {
      SyncClip();
      FPainter->drawImage(at, ink->Pixels);
    }
  }
  return true;
}

TQtPainter::TFontEntry& TQtPainter::CachedFont(const TFontData& font) {
  // The colour does not change the face or its metrics.
  auto same = [&](const TFontData& k) {
    return k.Height == font.Height && k.Style == font.Style && k.Pitch == font.Pitch && k.Name == font.Name;
  };
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (same(FFonts[i]->Key)) {
      if (i > 0) std::swap(FFonts[i], FFonts[0]);
      return *FFonts[0];
    }
  QFont f = ToQFont(font);
  QFontMetrics metrics(f);
  const int height = metrics.height(), ascent = metrics.ascent();
  FFonts.insert(FFonts.begin(), std::make_unique<TFontEntry>(TFontEntry{font, f, metrics, height, ascent, nullptr, 0}));
  if (FFonts.size() > 16) {
    if (FPainterFont == FFonts.back().get()) FPainterFont = nullptr;
    FFonts.pop_back();
  }
  return *FFonts[0];
}

void TQtPainter::UseFont(const TFontEntry& fe) {
  // Setting a font resolves it again inside Qt; grid cells draw one after another in the same one.
  if (FPainterFont == &fe) return;
  FPainter->setFont(fe.Font);
  FPainterFont = &fe;
}

void TQtPainter::ClipForText(const TRect* clip) {
  SyncClip();
  if (FTextClipped) return;  // once a call
  // Nothing to do when the canvas clip already lies inside the text's (a grid clips each cell).
  FTextClipped = clip && !(FHasClip && clip->Left <= FClip.Left && clip->Top <= FClip.Top &&
                           clip->Right >= FClip.Right && clip->Bottom >= FClip.Bottom);
  if (!FTextClipped) return;
  QRect c = QR(*clip);
  if (FHasClip) c = c.intersected(QR(FClip));
  FPainter->setClipRect(c);
}

void TQtPainter::UnclipForText(const TRect*) {
  if (!FTextClipped) return;
  FTextClipped = false;
  if (FHasClip) FPainter->setClipRect(QR(FClip));
  else FPainter->setClipping(false);
}

// Text is the per-cell path of grids and lists: no state saved and restored around it, and the
// font with its metrics from the cache.
void TQtPainter::TextOut(int x, int y, std::string_view text, const TFontData& font, const TBrushData& brush,
                         const TRect* clip) {
  // What the last fill left: a text inside it lies on a known solid background.
  bool onFill = FFilledValid;
  FFilledValid = false;
  if (clip) Damage(*clip);
  else Damage();
  if (!Active()) return;
  TFontEntry& fe = CachedFont(font);
  if (brush.Style != bsClear && brush.Color != clNone) {
    ClipForText(clip);
    FPainter->fillRect(QRect(x, y, TextWidthIn(text, fe), fe.Height), ToQColor(brush.Color));
    onFill = false;
  }
  if (font.Color != clNone) {
    if (TLaidOutText* laid = KeptText(text, fe)) {
      // The area the text may touch: its own clip inside the canvas clip.
      TRect area = FClip;
      bool bounded = FHasClip;
      if (clip) {
        area = bounded ? Rect(std::max(clip->Left, FClip.Left), std::max(clip->Top, FClip.Top),
                              std::min(clip->Right, FClip.Right), std::min(clip->Bottom, FClip.Bottom))
                       : *clip;
        bounded = true;
      }
      bool inFill = onFill && bounded && area.Left >= FFilled.Left && area.Top >= FFilled.Top &&
                    area.Right <= FFilled.Right && area.Bottom <= FFilled.Bottom;
      QImage::Format format;
      if (!laid->Shown && !laid->Text && inFill && InkFormat(area, format)) {
        // A text shown the first time over a known background: drawn with its background in the
        // scratch image and copied whole, since glyphs drawn under a clip make the raster engine
        // set up that clip line by line over the whole device height, once for every new clip.
        laid->Shown = true;
        laid->OverFill = true;
        // Its glyphs' stamps go straight onto the known background where they may.
        gStaticTexts->ScratchPainter(format);
        const QPainter::RenderHints hints = gStaticTexts->ScratchHints | FPainter->renderHints();
        if (!DirectState() || FFormat != format ||
            !Stamped(FBits, FStride, QR(area).intersected(QRect(0, 0, FWidth, FHeight)), x, y + fe.Ascent, text, fe, font.Color,
                     FFilledColor, format, hints)) {
          const QImage& drawn =
              DrawnInScratch(x - area.Left, y - area.Top, text, fe, font.Color, FFilledColor, area, format);
          const QPoint at(area.Left, area.Top);
          const QRect from(0, 0, area.Width(), area.Height());
          if (!DirectCopy(at, drawn, from)) {
            SyncClip();
            FPainter->drawImage(at, drawn, from);
          }
        }
      } else if (!laid->Shown && !laid->Text) {
        laid->Shown = true;
        laid->OverFill = inFill;
        ClipForText(clip);
        FPainter->setPen(ToQColor(font.Color));
        DrawTextAt(*FPainter, x, y, text, fe);
      } else if (!inFill || !DrawInk(x, y, text, *laid, fe, font.Color, FFilledColor, area)) {
        // Ink lies inside the area by its making: it needs no clip of its own.
        StaticText(text, fe);
        ClipForText(clip);
        FPainter->setPen(ToQColor(font.Color));
        if (laid->Text) {
          UseFont(fe);
          FPainter->drawStaticText(QPoint(x, y), *laid->Text);
        } else {
          DrawTextAt(*FPainter, x, y, text, fe);
        }
      }
    } else {
      ClipForText(clip);
      FPainter->setPen(ToQColor(font.Color));
      DrawTextAt(*FPainter, x, y, text, fe);
    }
  }
  UnclipForText(clip);
}

void TQtPainter::TextInRect(const TRect& r, const TRect* clip, std::string_view text, const TTextRectStyle& style,
                            const TFontData& font) {
  FFilledValid = false;
  if (clip) Damage(*clip);
  else Damage();
  if (!Active() || font.Color == clNone) return;
  const TFontEntry& fe = CachedFont(font);
  QString s = QStr(text);
  int flags = 0;
  flags |= style.Alignment == taRightJustify ? Qt::AlignRight : style.Alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  flags |= style.Layout == tlBottom ? Qt::AlignBottom : style.Layout == tlCenter ? Qt::AlignVCenter : Qt::AlignTop;
  if (style.SingleLine) flags |= Qt::TextSingleLine;
  else if (style.Wordbreak) flags |= Qt::TextWordWrap;
  if (style.ExpandTabs) flags |= Qt::TextExpandTabs;
  if (style.ShowPrefix) flags |= Qt::TextShowMnemonic;
  if (style.RightToLeft) FPainter->setLayoutDirection(Qt::RightToLeft);
  if (style.EndEllipsis && (style.SingleLine || !style.Wordbreak))
    s = fe.Metrics.elidedText(s, Qt::ElideRight, std::max(0, r.Width()), flags & Qt::TextShowMnemonic);
  ClipForText(clip);
  UseFont(fe);
  FPainter->setPen(ToQColor(font.Color));
  FPainter->drawText(QR(r), flags, s);
  UnclipForText(clip);
  if (style.RightToLeft) FPainter->setLayoutDirection(Qt::LeftToRight);
}

TSize TQtPainter::TextExtent(std::string_view text, const TFontData& font) {
  TFontEntry& fe = CachedFont(font);
  return TSize{TextWidthIn(text, fe), fe.Height};
}

int TQtPainter::TextWidthIn(std::string_view text, TFontEntry& fe) {
  // A plain text is summed faster than it is looked up.
  if (TPlainFace* plain = PlainFace(fe)) {
    int width;
    if (Place(*plain, text, width, false)) return width;
  }
  TLaidOutText* kept = KeptText(text, fe);
  if (!kept) return fe.Metrics.horizontalAdvance(QStr(text));
  if (kept->Width < 0) kept->Width = fe.Metrics.horizontalAdvance(QStr(text));
  return kept->Width;
}

// Every text of a face has the face's line height: nothing to lay out.
int TQtPainter::TextHeight(std::string_view, const TFontData& font) { return CachedFont(font).Height; }

void TQtPainter::DrawFocusRect(const TRect& r) {
  FFilledValid = false;
  Damage(r);
  if (!Active() || r.IsEmpty()) return;
  std::vector<QPoint> pts;
  auto add = [&](int x, int y) {
    if (((x + y) & 1) == 0) pts.emplace_back(x, y);
  };
  for (int x = r.Left; x < r.Right; ++x) add(x, r.Top);
  if (r.Bottom - 1 > r.Top)
    for (int x = r.Left; x < r.Right; ++x) add(x, r.Bottom - 1);
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) add(r.Left, y);
  if (r.Right - 1 > r.Left)
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) add(r.Right - 1, y);
  SyncClip();
  TStateGuard g(FPainter);
  QPen p(Qt::white);
  p.setWidth(0);
  FPainter->setPen(p);
  FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
  FPainter->drawPoints(pts.data(), int(pts.size()));
}

void TQtPainter::DrawImage(const TRect& dest, const TRasterImage& image, const TRect& src, TColor transparentColor) {
  FFilledValid = false;
  Damage(dest);
  if (!Active() || dest.IsEmpty() || src.IsEmpty()) return;
  const QImage& qi = QtImageOf(image);
  SyncClip();
  TStateGuard g(FPainter);
  if (transparentColor == clNone) {
    FPainter->drawImage(QR(dest), qi, QR(src));
    return;
  }
  QImage part = qi.copy(QR(src)).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQColor(transparentColor).rgb() & 0xFFFFFF;
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    for (int x = 0; x < part.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  FPainter->drawImage(QR(dest), part);
}

TColor TQtPainter::GetPixel(int x, int y) {
  if (!FImage || x < 0 || y < 0 || x >= FImage->width() || y >= FImage->height()) return clNone;
  return FromQColor(FImage->pixelColor(x, y));
}

void TQtPainter::SetPixel(int x, int y, TColor rgb) {
  FFilledValid = false;
  Damage(Bounds(x, y, 1, 1));
  if (!Active() || rgb == clNone) return;
  SyncClip();
  TStateGuard g(FPainter);
  FPainter->setCompositionMode(QPainter::CompositionMode_Source);
  FPainter->fillRect(QRect(x, y, 1, 1), ToQColor(rgb));
}

void TQtPainter::SetClipRect(const TRect* r) {
  if (!Active()) return;
  FHasClip = r != nullptr;
  if (r) FClip = *r;
  // Given to Qt when it next draws: a grid clips each cell, and most cells are written directly.
  FClipPending = true;
}

void TQtPainter::SyncClip() {
  if (!FClipPending) return;
  FClipPending = false;
  if (FHasClip) FPainter->setClipRect(QR(FClip));
  else FPainter->setClipping(false);
}

// ---------------------------------------------------------------------------------------------
namespace {
constexpr int MaxSide = 32767;
constexpr long long MaxPixels = 1LL << 28;

void CheckSize(int w, int h) {
  if (w < 0 || h < 0 || w > MaxSide || h > MaxSide || (long long)w * h > MaxPixels)
    throw EInvalidGraphic("Invalid image size " + std::to_string(w) + "x" + std::to_string(h));
}

QImage NewWhite(int w, int h) {
  if (w == 0 || h == 0) return QImage();
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) throw EOutOfMemory("Out of memory for an image of " + std::to_string(w) + "x" + std::to_string(h));
  img.fill(Qt::white);
  return img;
}
}  // namespace

TQtImage::TQtImage(QImage image) : FImage(std::move(image)) {
  if (!FImage.isNull() && FImage.format() != QImage::Format_ARGB32_Premultiplied)
    FImage = FImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TQtImage::SetSize(int width, int height) {
  CheckSize(width, height);
  if (width == FImage.width() && height == FImage.height()) return;
  QImage img = NewWhite(width, height);
  if (!img.isNull() && !FImage.isNull()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FImage);
  }
  FImage = std::move(img);
}

// Copies are deep: a painter may be drawing into this image's pixels.
std::unique_ptr<TRasterImage> TQtImage::Clone() const { return std::make_unique<TQtImage>(FImage.copy()); }

std::unique_ptr<TRasterImage> TQtImage::Copy(const TRect& r) const {
  if (r.IsEmpty()) return std::make_unique<TQtImage>();
  CheckSize(r.Width(), r.Height());
  QImage img = NewWhite(r.Width(), r.Height());
  img.fill(Qt::transparent);
  if (!FImage.isNull()) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), FImage, QR(r));
  }
  return std::make_unique<TQtImage>(std::move(img));
}

void TQtImage::Load(std::string_view bytes) {
  const char* format = nullptr;
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) format = "PNG";
  else if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") format = "BMP";
  else throw EInvalidGraphic("Unknown image format (neither PNG nor BMP)");
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()), format))
    throw EInvalidGraphic(std::string("The ") + format + " image cannot be read");
  CheckSize(img.width(), img.height());
  FImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string TQtImage::Save(std::string_view format) const {
  if (format != "PNG" && format != "BMP") throw EInvalidGraphic("Unknown image format " + std::string(format));
  if (FImage.isNull()) throw EInvalidGraphic("An empty image cannot be saved");
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  // BMP keeps no alpha in most readers: write it opaque.
  const QImage& img = format == "BMP" ? FImage.convertToFormat(QImage::Format_RGB32) : FImage;
  if (!img.save(&buf, format == "PNG" ? "PNG" : "BMP"))
    throw EInvalidGraphic("The image cannot be written as " + std::string(format));
  return std::string(data.constData(), std::size_t(data.size()));
}

std::unique_ptr<TCanvasPainter> TQtImage::CreatePainter() { return std::make_unique<TQtPainter>(&FImage); }

TColor TQtImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height()) return clNone;
  QColor c = FImage.pixelColor(x, y);
  if (c.alpha() == 0) return clNone;
  return FromQColor(c);
}

void TQtImage::MakeTransparent(TColor rgb) {
  const QRgb key = ToQColor(rgb & 0xFFFFFF).rgb() & 0xFFFFFF;
  // The sizes read once: QImage's accessors are calls into Qt, not inlined.
  const int w = FImage.width(), h = FImage.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
}

void TQtImage::ApplyMask(const TRasterImage& mask) {
  const QImage& m = QtImageOf(mask);
  int w = std::min(FImage.width(), m.width()), h = std::min(FImage.height(), m.height());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
    for (int x = 0; x < w; ++x)
      if ((m.pixel(x, y) & 0xFFFFFF) != 0) line[x] = 0;
  }
}

std::unique_ptr<TRasterImage> TQtImage::Grayed() const {
  QImage img = FImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = line[x];
      int grey = (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100;
      int light = 128 + grey / 2;
      line[x] = qRgba(light, light, light, qAlpha(p));
    }
  }
  return std::make_unique<TQtImage>(std::move(img));
}

const QImage& QtImageOf(const TRasterImage& image) {
  auto* q = dynamic_cast<const TQtImage*>(&image);
  if (!q) throw EInvalidGraphic("The image does not belong to the Qt backend");
  return q->Image();
}

QImage& QtImageOf(TBitmap* bitmap) {
  if (!bitmap) throw EInvalidGraphic("No bitmap");
  auto* q = dynamic_cast<TQtImage*>(&bitmap->Image());
  if (!q) throw EInvalidGraphic("The image does not belong to the Qt backend");
  return q->Image();
}

bool TQtPainter::DrawThemedButton(const TRect& r, TThemedState state) {
  FFilledValid = false;
  Damage();
  if (!Active()) return true;
  if (state.Flat && !state.Hot && !state.Down) return true;
  QStyleOptionButton opt;
  opt.rect = QRect(r.Left, r.Top, r.Width(), r.Height());
  opt.state = QStyle::State_Raised;
  if (state.Enabled) opt.state |= QStyle::State_Enabled;
  if (state.Down) opt.state = (opt.state & ~QStyle::State_Raised) | QStyle::State_Sunken | QStyle::State_On;
  if (state.Hot) opt.state |= QStyle::State_MouseOver;
  if (state.Focused) opt.state |= QStyle::State_HasFocus;
  if (state.Flat) opt.features |= QStyleOptionButton::Flat;
  SyncClip();
  FPainter->save();
  QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &opt, FPainter, nullptr);
  FPainter->restore();
  return true;
}

bool TQtPainter::DrawThemedComboButton(const TRect& r, TThemedState state) {
  FFilledValid = false;
  Damage();
  if (!Active()) return true;
  QStyleOption opt;
  opt.rect = QRect(r.Left, r.Top, r.Width(), r.Height());
  opt.state = state.Enabled ? QStyle::State_Enabled : QStyle::State_None;
  if (state.Down) opt.state |= QStyle::State_Sunken;
  SyncClip();
  FPainter->save();
  DrawThemedButton(r, state);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, FPainter, nullptr);
  FPainter->restore();
  return true;
}

}  // namespace qor
