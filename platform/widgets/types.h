#pragma once
// Points, rectangles and sizes in device pixels. A rectangle holds Left..Right-1 and Top..Bottom-1:
// Right and Bottom are the first pixels outside it.

#include <algorithm>

namespace qor {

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

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr int Width() const noexcept { return Right - Left; }
  constexpr int Height() const noexcept { return Bottom - Top; }
  constexpr TPoint TopLeft() const noexcept { return {Left, Top}; }
  constexpr TPoint BottomRight() const noexcept { return {Right, Bottom}; }
  constexpr bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const noexcept {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int x, int y) noexcept { return {x, y}; }
constexpr TSize Size(int cx, int cy) noexcept { return {cx, cy}; }
constexpr TRect Rect(int left, int top, int right, int bottom) noexcept { return {left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) noexcept {
  return {left, top, left + width, top + height};
}
constexpr bool PtInRect(const TRect& r, TPoint p) noexcept { return r.Contains(p); }
constexpr bool IsRectEmpty(const TRect& r) noexcept { return r.IsEmpty(); }
constexpr bool EqualRect(const TRect& a, const TRect& b) noexcept { return a == b; }
// The common part; an empty result is all zeros and the answer is false.
constexpr bool IntersectRect(TRect& dest, const TRect& a, const TRect& b) noexcept {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) {
    dest = TRect{};
    return false;
  }
  dest = r;
  return true;
}
// The smallest rectangle holding both; an empty one takes no part.
constexpr bool UnionRect(TRect& dest, const TRect& a, const TRect& b) noexcept {
  if (a.IsEmpty()) dest = b;
  else if (b.IsEmpty()) dest = a;
  else dest = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
  return !dest.IsEmpty();
}
constexpr void OffsetRect(TRect& r, int dx, int dy) noexcept {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}
constexpr void InflateRect(TRect& r, int dx, int dy) noexcept {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}

}  // namespace qor
