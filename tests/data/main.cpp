#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qorparam.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "data/qordatainit.h"
#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcode2.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcoder.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"
#include "tests/data/fixtures.h"

int main(int argc, char** argv) {
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitDBUnit();
  qor::InitQorRootPtrUnit();
  qor::InitQorClsUnit();
  qor::InitQorSysUnit();
  qor::InitQorCoUnit();
  qor::InitQorClassesUnit();
  qor::InitQorDBValuesUnit();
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
  qor::InitDataUnits();
  qor::test::InitDataFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneDataUnits();
  qor::DoneQorRoutinesUnit();
  qor::DoneQorDBValuesUnit();
  qor::DoneQorCoUnit();
  return rc;
}
