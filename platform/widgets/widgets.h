#pragma once
// The start-up of the control library: registers its types, classes, published properties and
// message handlers, and makes Application, Screen and Mouse. Call after InitClassesUnit (and the
// graphics unit); a program or test installs its backend afterwards.

namespace qor {

void InitWidgetsUnit();

}  // namespace qor
