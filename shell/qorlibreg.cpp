#include "shell/qorlibreg.h"

#include "data/qorzeossetup.h"
#include "scriptlib/h_qordsproc.h"
#include "scriptlib/h_qorglobals.h"
#include "scriptlib/h_qorprgs.h"
#include "scriptlib/qorscriptlib.h"

namespace qor {

void InitQorLibRegUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The hub of the bound libraries (RegisterScriptLibrary) comes first as it lands.
  RegisterProgressBindings();
  RegisterGlobalsBindings();
  RegisterAppBindings();
  RegisterPanelClasses();
  RegisterDescDataSets();
}

}  // namespace qor
