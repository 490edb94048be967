#include "data/qordatainit.h"

#include "data/qorappintf.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qorfields.h"
#include "data/qormenus.h"
#include "data/qorprgs.h"

namespace qor {

namespace {
bool Started = false;
}

void InitDataUnits() {
  if (Started) return;
  Started = true;
  InitQorDBIntfUnit();
  InitQorDBClassesUnit();
  InitQorAppIntfUnit();
  InitQorFieldsUnit();
  InitQorMenusUnit();
  InitQorPrgsUnit();
}

void DoneDataUnits() {
  if (!Started) return;
  Started = false;
  DoneQorPrgsUnit();
  DoneQorAppIntfUnit();
}

}  // namespace qor
