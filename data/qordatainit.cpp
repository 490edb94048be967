#include "data/qordatainit.h"

#include "data/qorappintf.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qorfields.h"
#include "data/qormenus.h"
#include "data/qorprgs.h"
#include "platform/sql/zdataset.h"
#include "script/qorscriptinit.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitDataUnits() {
  if (Started) return;
  InitScriptUnits();
  // The database access platform, then the units: interfaces before the classes that answer
  // them; the progress stack last, since it registers script routines with the engine root.
  InitSqlUnit();
  InitQorDBIntfUnit();
  InitQorDBClassesUnit();
  InitQorAppIntfUnit();
  InitQorFieldsUnit();
  InitQorMenusUnit();
  InitQorPrgsUnit();
  Started = true;
}

void DoneDataUnits() {
  if (Started) {
    Started = false;
    DoneQorPrgsUnit();
    DoneQorAppIntfUnit();
  }
  DoneScriptUnits();
}

}  // namespace qor
