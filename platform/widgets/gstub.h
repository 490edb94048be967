/*
 * Supplies the plain value types that the widget code passes around: points, sizes, rectangles,
 * colours, shift states and key codes. They hold no shared state, so they can be copied and
 * compared freely. The one object is the font, whose setters and Assign all end in one private
 * notification that runs OnChange. System colours are marked integers that must go through
 * ColorToRGB before they can be used as pixel values.
 */
#pragma once
// Stand-ins for the graphics unit's basic types until it lands (points, rectangles, colours, the
// font, shift states and key codes). Same names and meanings; replaced by the real headers.

#include <cstdint>
#include <string>

#include "platform/classes/persistent.h"
#include "platform/classes/object.h"

namespace qor {

QOR_DECLARE_EXCEPTION(EResNotFound, Exception);

struct TPoint {
  int X = 0;
  int Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};
struct TSize {
  int cx = 0;
  int cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};
// Right and Bottom lie outside the rectangle: Rect(0, 0, 10, 10) is 10 wide and contains (9, 9)
// but not (10, 10). Rectangles that share an edge therefore share no pixel.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr int Width() const noexcept { return Right - Left; }
  constexpr int Height() const noexcept { return Bottom - Top; }
  // An inverted rectangle counts as empty too, although its Width or Height is then negative
  // rather than 0.
  constexpr bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const noexcept { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};
constexpr TPoint Point(int x, int y) noexcept { return {x, y}; }
constexpr TRect Rect(int l, int t, int r, int b) noexcept { return {l, t, r, b}; }
// Takes a size where Rect takes the far corner: Bounds(32, 0, 16, 16) equals Rect(32, 0, 48, 16).
constexpr TRect Bounds(int l, int t, int w, int h) noexcept { return {l, t, l + w, t + h}; }
constexpr bool PtInRect(const TRect& r, TPoint p) noexcept { return r.Contains(p); }

using TColor = std::int32_t;
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);
constexpr TColor clInfoBk = static_cast<TColor>(0xFF000018u);
constexpr TColor clBlack = 0;
constexpr TColor clWhite = 0xFFFFFF;
// clNone and clDefault are markers, not colours. ColorToRGB has no case for them and would turn
// clNone into white (0xFFFFFF) and clDefault into black (0), so test for them before converting.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
inline TColor ColorToRGB(TColor c) {
  switch (c) {
    case clWindow: return 0xFFFFFF;
    case clWindowText: return 0;
    case clBtnFace: return 0xEFEFEF;
    case clBtnText: return 0;
    case clInfoBk: return 0xE1FFFF;
    default: return c & 0xFFFFFF;
  }
}
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
enum TGraphicsBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TPersistent {
  QOR_CLASS(TFont, TPersistent)
  TNotifyEvent OnChange;
  // Copies the fields directly instead of through the setters, so OnChange runs once for the whole
  // copy. The handler itself is not copied.
  void Assign(TPersistent* Source) override {
    if (auto* f = Cast<TFont>(Source)) {
      FName = f->FName;
      FHeight = f->FHeight;
      FColor = f->FColor;
      FStyle = f->FStyle;
      Changed();
    } else {
      TPersistent::Assign(Source);
    }
  }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; Changed(); }
  int Height() const { return FHeight; }
  void SetHeight(int v) { FHeight = v; Changed(); }
  // Points at 96 pixels an inch, from a negative height: -12 gives 12 * 72 / 96 = 9. Multiplying
  // before dividing matters, as 72 / 96 alone is 0 in integers.
  int Size() const { return -FHeight * 72 / 96; }
  void SetSize(int v) { SetHeight(-v * 96 / 72); }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; Changed(); }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v) { FStyle = v; Changed(); }
  // A null font is never equal. OnChange takes no part in the comparison.
  bool IsEqual(const TFont* o) const {
    return o && FName == o->FName && FHeight == o->FHeight && FColor == o->FColor && FStyle == o->FStyle;
  }

 private:
  void Changed() { if (OnChange.Assigned()) OnChange(this); }
  std::string FName = "DejaVu Sans";
  int FHeight = -12;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
};
class TCanvas;

enum TShiftStateEnum : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateEnum>;
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
// The key sits in the low byte and the modifiers in the top bits, so Ctrl+F5 is 0x4000 | 0x74 =
// 0x4074. Mouse button flags in shift are ignored.
inline TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  TShortCut r = key & 0xFF;
  if (shift.Contains(ssShift)) r |= scShift;
  if (shift.Contains(ssCtrl)) r |= scCtrl;
  if (shift.Contains(ssAlt)) r |= scAlt;
  return r;
}
constexpr std::uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                        VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                        VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
                        VK_F1 = 112, VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117,
                        VK_F7 = 118, VK_F8 = 119, VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123;

}  // namespace qor
