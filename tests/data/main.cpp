/*
 * Runs the data-layer suite between setting up and tearing down the data units.
 */
#include <gtest/gtest.h>

#include "data/qordatainit.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "tests/data/fixtures.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  qor::SetCommandLine(argc, argv);
  qor::InitDataUnits();
  qor::test::InitDataFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  // The result is held so that the tear-down still runs after failed tests.
  int rc = RUN_ALL_TESTS();
  qor::DoneDataUnits();
  return rc;
}
