#include "controls/qorcontrolsinit.h"

#include "controls/qortextstyles.h"
#include "script/qorscriptinit.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitControlsUnits() {
  if (Started) return;
  InitScriptUnits();
  InitQorTextStylesUnit();
  Started = true;
}

void DoneControlsUnits() {
  if (!Started) return;
  Started = false;
  DoneQorTextStylesUnit();
  DoneScriptUnits();
}

}  // namespace qor
