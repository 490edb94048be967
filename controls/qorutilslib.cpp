/*
 * Computes colours and paints gradients as runs of pen lines, one colour per step. GradientRect
 * takes a whole rectangle: it paints the plain fills itself, splits the centred kinds into two or
 * four mirrored parts and hands the other kinds on whole. GradientFill draws the lines and takes
 * their colours from GradientColor, which bends the step by the density before it mixes the
 * channels. The pen colour is put back after a gradient, while a solid fill leaves its colour in
 * the brush.
 */
#include "controls/qorutilslib.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/object.h"

namespace qor {

TColor LightenColor(int Color, int Delta) {
  auto ch = [&](int shift) {
    int c = (Color >> shift) & 0xFF;
    return std::clamp(c + Delta, 0, 255);
  };
  return RGB(ch(0), ch(8), ch(16));
}

namespace {

// Count × (Position / Count)^E, computed the classic way (Position^E × Count / Count^E) while the
// powers stay finite so the truncated results match it exactly, else as the ratio's power.
double Curve(int Count, int Position, double E) {
  // A large exponent soon overflows a double: 1000^100 is 1e300 and still fits, 2000^100 does not.
  // The ratio, which lies in 0..1 for the calls below, is then raised instead.
  double pc = std::pow(double(Count), E);
  if (std::isfinite(pc) && pc > 0) {
    double v = std::pow(double(Position), E) * Count / pc;
    if (std::isfinite(v)) return v;
  }
  return Count * std::pow(double(Position) / Count, E);
}

}  // namespace

TColor GradientColor(TColor Color1, TColor Color2, int Count, int Position, int Density) {
  // A gradient of no steps, such as one a single column wide, is all Color1; this also keeps a
  // zero Count out of the division below.
  if (Count == 0) return Color1;
  TColor c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
  int d = 100 - std::clamp(Density, 0, 100);
  // The curve is defined for steps inside the range; others (and a negative count) stay linear.
  if (d != 50 && Count > 0 && Position >= 0 && Position <= Count) {
    // The exponent grows as the density leaves 50. Density 75 gives d 25 and E 2, so step 5 of 10
    // becomes trunc(2.5) = 2 and stays near Color1. At d 0 the quotient does not exist, hence the
    // fixed 100.
    if (d < 50) {
      double E = d == 0 ? 100.0 : 50.0 / d;
      Position = int(std::trunc(Curve(Count, Position, E)));
    } else {
      // The same curve measured from the far end: density 25 also gives E 2, and step 5 of 10
      // becomes 10 - 2 = 8, close to Color2.
      double E = d == 100 ? 100.0 : 50.0 / (100 - d);
      Position = Count - int(std::trunc(Curve(Count, Count - Position, E)));
    }
  }
  auto ch = [&](int shift) {
    int a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
    return a + int((std::int64_t(Position) * (b - a)) / Count);
  };
  return RGB(ch(0), ch(8), ch(16));
}

void GradientFill(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2, TGradientKind Kind,
                  int Density) {
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  if (Color1 == Color2) {
    Canvas->Brush()->SetColor(Color1);
    // FillRect leaves out the right and bottom edges, which belong to Rect here, hence the added
    // 1.
    Canvas->FillRect(L, T, R + 1, B + 1);
    return;
  }
  const int W = R - L, H = B - T;
  TColor saved = Canvas->Pen()->Color();
  auto line = [&](int x1, int y1, int x2, int y2) {
    Canvas->MoveTo(x1, y1);
    Canvas->LineTo(x2, y2);
  };
  auto pen = [&](TColor c) { Canvas->Pen()->SetColor(c); };
  // The lines of one step of the two slanted kinds.
  auto rightDown = [&](int i) {
    int x1 = i <= H ? L : L + i - H, y1 = i <= H ? T + i : T + H;
    int x2 = i <= W ? L + i + 1 : L + W + 1, y2 = i <= W ? T - 1 : T + i - W - 1;
    line(x1, y1, x2, y2);
  };
  auto rightUp = [&](int i) {
    int x1 = i <= H ? L : L + i - H, y1 = i <= H ? B - i : B - H;
    int x2 = i <= W ? L + i + 1 : L + W + 1, y2 = i <= W ? B + 1 : B - i + W + 1;
    line(x1, y1, x2, y2);
  };
  // Goes to Color2 over steps 0..M and back over M+1..2M+1. Swapping the colours and turning
  // Density into 100 - Density makes the second half mirror the first.
  auto diagColor = [&](int M, int i) {
    return i <= M ? GradientColor(Color1, Color2, M, i, Density)
                  : GradientColor(Color2, Color1, M, i - M - 1, 100 - Density);
  };
  switch (Kind) {
    case gkHorizontal:
      for (int i = 0; i <= W; ++i) {
        pen(GradientColor(Color1, Color2, W, i, Density));
        line(L + i, T, L + i, B + 1);
      }
      break;
    case gkVertical:
      for (int i = 0; i <= H; ++i) {
        pen(GradientColor(Color1, Color2, H, i, Density));
        line(L, T + i, R, T + i);
      }
      break;
    case gkRightDown:
      for (int i = 0; i <= W + H; ++i) {
        pen(GradientColor(Color1, Color2, W + H, i, Density));
        rightDown(i);
      }
      break;
    case gkRightUp:
      for (int i = 0; i <= W + H; ++i) {
        pen(GradientColor(Color1, Color2, W + H, i, Density));
        rightUp(i);
      }
      break;
    case gkCenterSquare: {
      int N = std::min(W / 2 + 1, H / 2);
      for (int i = 0; i <= N; ++i) {
        pen(GradientColor(Color1, Color2, N, i, Density));
        line(L + i, T + i, R - i + 1, T + i);
        line(L + i, B - i, R - i + 1, B - i);
      }
      for (int i = 0; i <= N; ++i) {
        pen(GradientColor(Color1, Color2, N, i, Density));
        line(L + i, T + i, L + i, B - i + 1);
        line(R - i, T + i, R - i, B - i + 1);
      }
      break;
    }
    case gkDiagRightDown: {
      int M = (W + H) / 2;
      // When W + H is even the last step lies one past the far corner, where both ends of the line
      // coincide and nothing is drawn.
      for (int i = 0; i <= 2 * M + 1; ++i) {
        pen(diagColor(M, i));
        rightUp(i);
      }
      break;
    }
    case gkDiagRightUp: {
      int M = (W + H) / 2;
      for (int i = 0; i <= 2 * M + 1; ++i) {
        pen(diagColor(M, i));
        rightDown(i);
      }
      break;
    }
    case gkCornerLeftTop:
    case gkCornerRightTop:
    case gkCornerRightBottom:
    case gkCornerLeftBottom: {
      int N = std::min(W, H);
      // Each step is an angle of two lines. The first LineTo leaves out the corner pixel and the
      // second starts on it.
      for (int i = 0; i <= N; ++i) {
        pen(GradientColor(Color1, Color2, N, i, Density));
        switch (Kind) {
          case gkCornerLeftTop:
            Canvas->MoveTo(L + i, B);
            Canvas->LineTo(L + i, T + i);
            Canvas->LineTo(R + 1, T + i);
            break;
          case gkCornerRightTop:
            Canvas->MoveTo(L, T + i);
            Canvas->LineTo(R - i, T + i);
            Canvas->LineTo(R - i, B + 1);
            break;
          case gkCornerRightBottom:
            Canvas->MoveTo(R - i, T);
            Canvas->LineTo(R - i, B - i);
            Canvas->LineTo(L - 1, B - i);
            break;
          default:
            Canvas->MoveTo(L + i, T);
            Canvas->LineTo(L + i, B - i);
            Canvas->LineTo(R + 1, B - i);
            break;
        }
      }
      break;
    }
    default:  // the kinds GradientRect splits up draw nothing here
      break;
  }
  Canvas->Pen()->SetColor(saved);
}

void GradientRect(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2, TGradientKind Kind,
                  int Density) {
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  if (Kind == gkNone) {
    Canvas->FillRect(Rect);
    return;
  }
  if (Color1 == Color2) {
    Canvas->Brush()->SetColor(Color1);
    Canvas->FillRect(Rect);
    return;
  }
  switch (Kind) {
    case gkCenterHor: {
      int mid = (L + R) / 2;
      GradientFill(Canvas, TRect{L, T, mid, B}, Color1, Color2, gkHorizontal, Density);
      // GradientFill paints both edges of its rectangle, so the second part starts at mid + 1:
      // 0..9 splits into 0..4 and 5..9.
      GradientFill(Canvas, TRect{mid + 1, T, R, B}, Color2, Color1, gkHorizontal, 100 - Density);
      break;
    }
    case gkCenterVer: {
      int mid = (T + B) / 2;
      GradientFill(Canvas, TRect{L, T, R, mid}, Color1, Color2, gkVertical, Density);
      GradientFill(Canvas, TRect{L, mid + 1, R, B}, Color2, Color1, gkVertical, 100 - Density);
      break;
    }
    case gkCenterRhomb: {
      // Color1 lies at the four outer corners and Color2 in the middle. The two right parts start
      // from the middle, hence their swapped colours and mirrored density.
      int mx = (L + R) / 2, my = (T + B) / 2;
      GradientFill(Canvas, TRect{L, T, mx, my}, Color1, Color2, gkRightDown, Density);
      GradientFill(Canvas, TRect{mx + 1, T, R, my}, Color2, Color1, gkRightUp, 100 - Density);
      GradientFill(Canvas, TRect{L, my + 1, mx, B}, Color1, Color2, gkRightUp, Density);
      GradientFill(Canvas, TRect{mx + 1, my + 1, R, B}, Color2, Color1, gkRightDown, 100 - Density);
      break;
    }
    default:
      GradientFill(Canvas, Rect, Color1, Color2, Kind, Density);
      break;
  }
}

void InitQorUtilsLibUnit() {
  RegisterEnumType<TGradientKind>(
      "TGradientKind", {"gkNone", "gkHorizontal", "gkVertical", "gkRightDown", "gkRightUp", "gkCenterHor",
                        "gkCenterVer", "gkCenterSquare", "gkCenterRhomb", "gkDiagRightDown", "gkDiagRightUp",
                        "gkCornerLeftTop", "gkCornerRightTop", "gkCornerRightBottom", "gkCornerLeftBottom"});
}

}  // namespace qor
