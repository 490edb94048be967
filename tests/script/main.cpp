#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "script/qorscriptinit.h"
#include "tests/script/fixtures.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::SetCommandLine(argc, argv);
  qor::InitScriptUnits();
  qor::test::InitScriptFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneScriptUnits();
  return rc;
}
