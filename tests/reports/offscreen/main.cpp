#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/rtl/memory.h"
#include "platform/rtl/files.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "reports/language/qordalvo_init.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/testing/tempfolder.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitReportUnits();
  qor::InitQtGraphics();
  // Real widgets for the dialog windows: the backend, the test clock and the scripted answers.
  qor::testing::StartTestApplication();
  ::testing::InitGoogleTest(&argc, argv);
  // No test opens a file or starts a program on the desktop.
  qor::test::InstallNoDesktopLauncher();
  int rc = RUN_ALL_TESTS();
  qor::DoneReportUnits();
  return rc;
}
