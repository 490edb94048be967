#include "shell/qorlibreg.h"

#include "data/qorzeossetup.h"
#include "scriptlib/h_qordsproc.h"
#include "scriptlib/h_qorglobals.h"
#include "scriptlib/h_qorprgs.h"
#include "scriptlib/h_stdevents.h"
#include "scriptlib/qorscriptlib.h"

namespace qor {

void InitQorLibRegUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The bound libraries first: the system's own objects may use their classes.
  RegisterScriptLibrary();
  RegisterProgressBindings();
  RegisterGlobalsBindings();
  RegisterAppBindings();
  RegisterPanelClasses();
  // Every other event the system publishes, after the two packages that keep their types.
  RegisterStdEventPackage();
  RegisterDescDataSets();
}

}  // namespace qor
