#pragma once
// The client area inside a control's single border: the two-pixel sunken frame that list boxes,
// grids, tree and list views draw themselves.

#include "platform/widgets/controls.h"

namespace qor {

inline TRect InsideBorder(TRect r, TBorderStyle Style) {
  if (Style == bsSingle) {
    r.Left += 2;
    r.Top += 2;
    r.Right -= 2;
    r.Bottom -= 2;
  }
  return r;
}

}  // namespace qor
