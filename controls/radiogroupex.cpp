/*
 * Defines the radio group class for the class library once, however often called.
 */
#include "controls/radiogroupex.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor {

void InitRadioGroupExUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRadioGroupEx>();
}

}  // namespace qor
