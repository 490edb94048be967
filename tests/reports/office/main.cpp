/*
 * Starts the office report tests: the report units are set up before the tests run and shut down
 * after them.
 */
#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "reports/language/qordalvo_init.h"
#include "tests/reports/office/officerun.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // Done before InitGoogleTest, which removes its own flags from argv.
  qor::SetCommandLine(argc, argv);
  qor::InitReportUnits();
  ::testing::InitGoogleTest(&argc, argv);
  qor::office::RegisterOfficeRun();
  qor::test::InstallTestWatchdog();
  // No test opens a file or starts a program on the desktop.
  qor::test::InstallNoDesktopLauncher();
  // The result is kept so that shutdown still precedes the return.
  int rc = RUN_ALL_TESTS();
  qor::DoneReportUnits();
  return rc;
}
