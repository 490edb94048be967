/*
 * Draws eight square handles, each BorderWidth wide, in the box's client area. SetRect and
 * SurroundRect both move the box through Place, and Paint asks Handles for the squares anew, so
 * they follow the current size. The constructor sets the starting look.
 */
#include "controls/selectbox.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor {

TSelectBox::TSelectBox(TComponent* AOwner) : TPanelGrad(AOwner) {
  SetBorderWidth(6);
  SetRoundBlock(true);
  SetBorderStyle(bsNone);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetColor(0xFF0000);
  SetColor1(0xFFFFFF);
  SetColor2(0xFF0000);
  SetGradKind(gkCenterRhomb);
  SetHotColor1(0xFFFFFF);
  SetHotColor2(0x30CF30);
}

void TSelectBox::SetRoundBlock(bool v) {
  FRoundBlock = v;
  Invalidate();
}

void TSelectBox::Place(int X, int Y, int W, int H) {
  // Through a zero size first, so the box never spans both the old and the new place.
  Canvas()->Lock();
  try {
    SetWidth(0);
    SetHeight(0);
    SetLeft(X);
    SetTop(Y);
    SetWidth(W);
    SetHeight(H);
  } catch (...) {
    Canvas()->Unlock();
    throw;
  }
  Canvas()->Unlock();
}

void TSelectBox::SurroundRect(int X, int Y, int W, int H) {
  // With B 6, the rectangle (100, 50, 40, 20) gives a box at (97, 47) of 46 by 26, so the left
  // handles span 97 to 103 around 100.
  int B = BorderWidth();
  Place(X - B / 2, Y - B / 2, W + B, H + B);
}

void TSelectBox::SetRect(int X, int Y, int W, int H) { Place(X, Y, W, H); }

std::vector<TRect> TSelectBox::Handles() const {
  int W = Width(), H = Height(), B = BorderWidth();
  // Taking B2 off and then adding the full B keeps an odd handle whole: 5 wide runs from 2 before
  // the middle to 3 after.
  int W2 = W / 2, H2 = H / 2, B2 = B / 2;
  return {TRect{0, 0, B, B},
          TRect{W2 - B2, 0, W2 - B2 + B, B},
          TRect{W - B, 0, W, B},
          TRect{W - B, H2 - B2, W, H2 - B2 + B},
          TRect{W - B, H - B, W, H},
          TRect{W2 - B2, H - B, W2 - B2 + B, H},
          TRect{0, H - B, B, H},
          TRect{0, H2 - B2, B, H2 - B2 + B}};
}

void TSelectBox::Paint() {
  TCanvas* c = Canvas();
  for (const TRect& r : Handles()) {
    // GradientRect fills with this brush when GradKind is gkNone.
    c->Brush()->SetColor(Color());
    GradientRect(c, r, Color1(), Color2(), GradKind(), GradDensityPercent());
  }
}

void InitSelectBoxUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitPanelGradUnit();
  DefineClass<TSelectBox>().Prop("RoundBlock", &TSelectBox::RoundBlock, &TSelectBox::SetRoundBlock).NoDefault();
}

}  // namespace qor
