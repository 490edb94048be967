#pragma once
// A selection frame: eight square sizing handles filled with a gradient, set around a rectangle.

#include "controls/panelgrad.h"

namespace qor {

class TSelectBox : public TPanelGrad {
  QOR_CLASS(TSelectBox, TPanelGrad)
  explicit TSelectBox(TComponent* AOwner);

  bool RoundBlock() const noexcept { return FRoundBlock; }
  // Painting does not depend on it.
  void SetRoundBlock(bool v);
  // Centres the handles on the border of the rectangle (X, Y, W, H).
  void SurroundRect(int X, int Y, int W, int H);
  // Puts the box on the rectangle itself.
  void SetRect(int X, int Y, int W, int H);
  // The handles in painting order, in client coordinates.
  std::vector<TRect> Handles() const;
  void Paint() override;

 private:
  void Place(int X, int Y, int W, int H);
  bool FRoundBlock = false;
};

void InitSelectBoxUnit();

}  // namespace qor
