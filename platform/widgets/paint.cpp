/*
 * Measures and wraps text and paints labels and panels. Measuring goes through one shared canvas,
 * locked for each call. WrapText decides the line breaks both for measuring and for drawing a
 * label, so the two agree. The painters set brush, font and pen themselves before drawing with
 * them.
 */
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/stdctrls.h"

#include <algorithm>
#include <vector>

namespace qor {

TSize MeasureText(const TFont* font, const std::string& text) {
  TCanvas* c = MeasureCanvas();
  // Every path out must unlock, including an exception from the font or the measuring.
  c->Lock();
  try {
    // With a null font the text is measured in whatever font the canvas has at that moment.
    if (font) c->Font()->Assign(const_cast<TFont*>(font));
    TSize sz = c->TextExtent(text);
    c->Unlock();
    return sz;
  } catch (...) {
    c->Unlock();
    throw;
  }
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  TRect r = ClientRect();
  if (!FTransparent) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  TTextRectStyle style;
  style.Alignment = FAlignment;
  style.Layout = FLayout;
  style.ShowPrefix = FShowAccelChar;
  style.Clipping = true;
  if (!FWordWrap) {
    c->TextRect(r, 0, 0, FText, style);
    return;
  }
  // The lines AdjustSize measured, so the drawn text has the measured height.
  std::vector<std::string> lines = WrapText(Font(), FText, r.Width());
  // One sample string sets the height of every line, as in MeasureWrappedText.
  int lh = MeasureText(Font(), "Wg").cy;
  int total = lh * int(lines.size());
  // Places the block as a whole: three lines of 15 in a height of 100 start at 27 when centred and
  // at 55 at the bottom. Each line then gets its own rectangle, hence tlTop below.
  int y = FLayout == tlCenter ? (r.Height() - total) / 2 : FLayout == tlBottom ? r.Height() - total : 0;
  style.Layout = tlTop;
  for (const std::string& line : lines) {
    c->TextRect(Rect(r.Left, y, r.Right, y + lh), r.Left, y, line, style);
    y += lh;
  }
}

TSize MeasureWrappedText(const TFont* font, const std::string& text, int width) {
  std::vector<std::string> lines = WrapText(font, text, width);
  int lh = MeasureText(font, "Wg").cy;
  int w = 0;
  for (const std::string& l : lines) w = std::max(w, MeasureText(font, l).cx);
  return TSize{w, lh * int(std::max<std::size_t>(lines.size(), 1))};
}

// Breaks at line feeds, then at spaces where the next word would exceed width; zero or less turns
// wrapping off. Blank lines are kept, so "a\n\nb" gives three lines.
std::vector<std::string> WrapText(const TFont* font, const std::string& text, int width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::string line;
    std::size_t p = 0;
    bool any = false;
    while (p <= para.size()) {
      std::size_t sp = para.find(' ', p);
      std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
      std::string candidate = line.empty() ? word : line + " " + word;
      // An empty line takes its word untested, so a word wider than width stays whole and may
      // stick out.
      if (!line.empty() && width > 0 && MeasureText(font, candidate).cx > width) {
        out.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      any = true;
      if (sp == std::string::npos) break;
      p = sp + 1;
    }
    if (any || para.empty()) out.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Shrinks r by one pixel per ring, so successive calls nest: width 2 turns 0, 0, 100, 50 into 2,
// 2, 98, 48.
void Frame3D(TCanvas* c, TRect& r, TColor topLeft, TColor bottomRight, int width) {
  for (int i = 0; i < width; ++i) {
    c->Pen()->SetColor(topLeft);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    c->Pen()->SetColor(bottomRight);
    // Continues from the top right corner where the last LineTo ended, so the order of the strokes
    // matters.
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left, r.Bottom - 1);
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
  }
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // Border, outer and inner bevel each take their share of r, and the text is laid out in what
  // remains.
  if (FBorderStyle == bsSingle) Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
  if (FBevelOuter != bvNone && FBevelOuter != bvSpace)
    Frame3D(c, r, FBevelOuter == bvLowered ? clBtnShadow : clBtnHighlight,
            FBevelOuter == bvLowered ? clBtnHighlight : clBtnShadow, FBevelWidth);
  if (FBevelInner != bvNone && FBevelInner != bvSpace)
    Frame3D(c, r, FBevelInner == bvLowered ? clBtnShadow : clBtnHighlight,
            FBevelInner == bvLowered ? clBtnHighlight : clBtnShadow, FBevelWidth);
  if (FText.empty()) return;
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  TTextRectStyle style;
  style.Alignment = FAlignment;
  style.Layout = tlCenter;
  style.ShowPrefix = true;
  c->TextRect(r, r.Left, r.Top, FText, style);
}

}  // namespace qor
