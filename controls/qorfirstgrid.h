#pragma once
// The first grid of the family over the class library's grid base: it paints only while visible
// or at design time. And the exception for misuse of the grids of this family.

#include "platform/rtl/exceptions.h"
#include "platform/widgets/grids.h"

namespace qor {

QOR_DECLARE_EXCEPTION(EFirstInvalidGridOperation, Exception);

class TQORFirstGrid : public TCustomGrid {
  QOR_CLASS(TQORFirstGrid, TCustomGrid)
  explicit TQORFirstGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
  void Paint() override;
  // Visible or at design time: the painting primitives draw only then.
  bool CanPaint() const;
};

void InitQorFirstGridUnit();

}  // namespace qor
