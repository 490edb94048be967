/*
 * Checks that the core units can be started and finished repeatedly in one process. A second start
 * keeps the same RootEnv, finishing clears it together with the root object, and a new start makes
 * them again. The first test expects the units to be running already and leaves them running.
 */
#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qorco.h"
#include "core/qorcounter.h"
#include "core/qordbvalues.h"
#include "core/qordummy.h"
#include "core/qorglobals.h"
#include "core/qorinit.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "core/qorprotocol.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"

namespace qor {
namespace {

TEST(StartUp, CoreUnitsStartOnceAndStartAgainAfterTheirFinalisation) {
  ASSERT_TRUE(CoreUnitsStarted());
  TRootEnv* env = RootEnv;
  InitCoreUnits();
  EXPECT_EQ(RootEnv, env);
  DoneCoreUnits();
  EXPECT_FALSE(CoreUnitsStarted());
  EXPECT_EQ(RootEnv, nullptr);
  EXPECT_EQ(GetRootObject(), nullptr);
  DoneCoreUnits();  // nothing left to finish
  // Needed for more than this test: others in the process use RootEnv and expect the units
  // started.
  InitCoreUnits();
  ASSERT_TRUE(CoreUnitsStarted());
  ASSERT_NE(RootEnv, nullptr);
  EXPECT_EQ(GetRootObject(), RootEnv);
}

// A unit started twice (by two layers' routines, or a host and the program) registers nothing twice.
TEST(StartUp, EveryCoreUnitMayBeStartedAgain) {
  void (*const inits[])() = {InitQorRootPtrUnit,  InitQorClsUnit,     InitQorSysUnit,     InitQorCoUnit,
                             InitQorClassesUnit,  InitQorMessagesUnit, InitQorParamUnit,   InitQorProtocolUnit,
                             InitQorDummyUnit,    InitQorGlobalsUnit, InitQorDBValuesUnit, InitQorCounterUnit};
  TRootEnv* env = RootEnv;
  // RootEnv must still be the same object afterwards, since other code may hold the pointer.
  for (auto init : inits) EXPECT_NO_THROW(init());
  EXPECT_EQ(RootEnv, env);
}

}  // namespace
}  // namespace qor
