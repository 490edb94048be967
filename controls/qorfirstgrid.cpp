/*
 * Puts a visibility test, lifted at design time, in front of the inherited painting, and registers
 * the class.
 */
#include "controls/qorfirstgrid.h"

#include "platform/classes/classbuilder.h"

namespace qor {

bool TQORFirstGrid::CanPaint() const { return Visible() || ComponentState().Contains(csDesigning); }

void TQORFirstGrid::Paint() {
  if (CanPaint()) inherited::Paint();
}

void InitQorFirstGridUnit() { DefineClass<TQORFirstGrid>(); }

}  // namespace qor
