#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "core/qorcls.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "core/qorparam.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcode2.h"
#include "script/qorcoder.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"
#include "tests/script/fixtures.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitDBUnit();
  qor::InitQorRootPtrUnit();
  qor::InitQorClsUnit();
  qor::InitQorSysUnit();
  qor::InitQorCoUnit();
  qor::InitQorClassesUnit();
  qor::InitQorCodefUnit();
  qor::InitQorCodehUnit();
  qor::InitQorCodeUnit();
  qor::InitQorCodewUnit();
  qor::InitQorCodeiUnit();
  qor::InitQorRoutinesUnit();
  qor::InitQorCoderUnit();
  qor::InitQorCode1Unit();
  qor::InitQorCode2Unit();
  qor::InitQorParamUnit();
  qor::InitScriptEngineRoot();
  qor::test::InitScriptFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneQorRoutinesUnit();
  qor::DoneQorCoUnit();
  return rc;
}
