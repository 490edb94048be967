#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

TSize MeasureText(const TFont* font, const std::string& text) {
  TCanvas* c = MeasureCanvas();
  c->Lock();
  try {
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
  TTextStyle style;
  style.Alignment = FAlignment;
  style.Layout = FLayout;
  style.SingleLine = !FWordWrap;
  style.Wordbreak = FWordWrap;
  style.ShowPrefix = FShowAccelChar;
  style.Clipping = true;
  c->TextRect(r, 0, 0, FText, style);
}

namespace {
void Frame3D(TCanvas* c, TRect& r, TColor topLeft, TColor bottomRight, int width) {
  for (int i = 0; i < width; ++i) {
    c->Pen()->SetColor(topLeft);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right - 1, r.Top);
    c->Pen()->SetColor(bottomRight);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left, r.Bottom - 1);
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
  }
}
}  // namespace

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  if (!c) return;
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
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
  TTextStyle style;
  style.Alignment = FAlignment;
  style.Layout = tlCenter;
  style.ShowPrefix = true;
  c->TextRect(r, r.Left, r.Top, FText, style);
}

}  // namespace qor
