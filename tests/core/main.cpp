#include <gtest/gtest.h>

#include "core/qorcls.h"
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
  qor::test::InitCoreFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
