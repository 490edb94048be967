#include "script/qorscriptinit.h"

#include "core/qorinit.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcode2.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcoder.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitScriptUnits() {
  if (Started) return;
  InitCoreUnits();
  // Frames and the class model before the instructions that refer to them, the code items before
  // the reader and the compilers; the root last, since it registers the engine's own classes.
  InitQorCodefUnit();
  InitQorCodehUnit();
  InitQorCodeUnit();
  InitQorCodewUnit();
  InitQorCodeiUnit();
  InitQorRoutinesUnit();
  InitQorCoderUnit();
  InitQorCode1Unit();
  InitQorCode2Unit();
  InitScriptEngineRoot();
  Started = true;
}

void DoneScriptUnits() {
  if (Started) {
    Started = false;
    if (RootCls) {
      RootCls->Free();
      RootCls = nullptr;
    }
    DoneQorRoutinesUnit();
  }
  DoneCoreUnits();
}

}  // namespace qor
