/*
 * Prepares the process, starting with SetUpMemoryManager, then runs the GoogleTest tests under a
 * watchdog and returns their result as the exit code.
 */
#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "platform/rtl/memory.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  return RUN_ALL_TESTS();
}
