#include "core/qorinit.h"

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qorco.h"
#include "core/qorcounter.h"
#include "core/qordbvalues.h"
#include "core/qordummy.h"
#include "core/qorglobals.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "core/qorprotocol.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/widgets.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitCoreUnits() {
  if (Started) return;
  // The platform below core: values, the component model, datasets, graphics and controls (the
  // control shims of qordummy extend the controls' classes).
  InitVariants();
  InitClassesUnit();
  InitDBUnit();
  InitGraphicsUnit();
  InitWidgetsUnit();
  // Core: the root pointer before the environment that stores itself through it; the class and
  // companion-object units before the units whose classes derive from theirs.
  InitQorRootPtrUnit();
  InitQorClsUnit();
  InitQorSysUnit();
  InitQorCoUnit();
  InitQorClassesUnit();
  InitQorMessagesUnit();
  InitQorParamUnit();
  InitQorProtocolUnit();
  InitQorDummyUnit();
  InitQorGlobalsUnit();
  InitQorDBValuesUnit();
  InitQorCounterUnit();
  Started = true;
}

void DoneCoreUnits() {
  if (!Started) return;
  Started = false;
  DoneQorDBValuesUnit();
  DoneQorGlobalsUnit();
  DoneQorCoUnit();
  DoneQorClsUnit();
}

bool CoreUnitsStarted() { return Started; }

}  // namespace qor
