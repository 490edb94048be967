/*
 * Entry point for the SQL tests: it prepares the platform units, then runs GoogleTest and returns
 * its result.
 */
#include <gtest/gtest.h>

#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "platform/sql/zdataset.h"
#include "platform/rtl/memory.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // Called before InitGoogleTest, which removes its own flags from argv, so the whole command line
  // arrives here.
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitDBUnit();
  qor::InitSqlUnit();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  return RUN_ALL_TESTS();
}
