#pragma once
// Colour arithmetic and the gradient fills of the report generator's visual blocks. The fills are
// pixel-exact: they rely on the canvas's line drawing leaving out a line's end point.

#include <cstdint>

#include "platform/widgets/canvas.h"
#include "platform/widgets/graphics.h"

namespace qor {

enum TGradientKind : std::uint8_t {
  gkNone,
  gkHorizontal,
  gkVertical,
  gkRightDown,
  gkRightUp,
  gkCenterHor,
  gkCenterVer,
  gkCenterSquare,
  gkCenterRhomb,
  gkDiagRightDown,
  gkDiagRightUp,
  gkCornerLeftTop,
  gkCornerRightTop,
  gkCornerRightBottom,
  gkCornerLeftBottom
};

// Adds Delta to each of red, green and blue (clamped to 0..255); the bits above the colour go.
TColor LightenColor(int Color, int Delta);
// Fills Rect (right and bottom edges excluded for the plain fills) with a gradient of the kind;
// gkNone fills with the canvas's current brush.
void GradientRect(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2, TGradientKind Kind,
                  int Density);
// The line-drawing step: Rect includes its right and bottom coordinates; the pen colour is restored.
void GradientFill(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2, TGradientKind Kind,
                  int Density);
// The colour of step Position of Count from Color1 to Color2; Density 50 is linear, above 50 keeps
// Color1 longer, below reaches Color2 early. The density is clamped to 0..100.
TColor GradientColor(TColor Color1, TColor Color2, int Count, int Position, int Density);

void InitQorUtilsLibUnit();

}  // namespace qor
