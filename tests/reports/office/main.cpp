#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "reports/language/qordalvo_init.h"
#include "tests/reports/office/officerun.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::SetCommandLine(argc, argv);
  qor::InitReportUnits();
  ::testing::InitGoogleTest(&argc, argv);
  qor::office::RegisterOfficeRun();
  qor::test::InstallTestWatchdog();
  int rc = RUN_ALL_TESTS();
  qor::DoneReportUnits();
  return rc;
}
