#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "core/qorprotocol.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "tests/core/fixtures.h"

int main(int argc, char** argv) {
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitQorRootPtrUnit();
  qor::InitQorClsUnit();
  qor::InitQorSysUnit();
  qor::InitQorCoUnit();
  qor::InitQorClassesUnit();
  qor::InitQorMessagesUnit();
  qor::InitQorParamUnit();
  qor::InitQorProtocolUnit();
  qor::test::InitCoreFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneQorCoUnit();
  return rc;
}
