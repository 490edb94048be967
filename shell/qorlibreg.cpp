#include "shell/qorlibreg.h"

#include "data/qorzeossetup.h"

namespace qor {

void InitQorLibRegUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The hub (RegisterScriptLibrary), RegisterProgressBindings, RegisterGlobalsBindings,
  // RegisterAppBindings and RegisterPanelClasses come first, in this order, as they land.
  RegisterDescDataSets();
}

}  // namespace qor
