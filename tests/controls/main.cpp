#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "controls/qorcontrolsinit.h"
#include "platform/rtl/files.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/fixture.h"
#include "tests/controls/treedata.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::test::UsePrivateTempFolder();
  // Grids are real windows painted through Qt, on its offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  // The graphics backend first: the grid unit draws its glyphs at start-up.
  qor::InitQtGraphics();
  qor::InitControlsUnits();
  qor::test::InitControlsFixtures();
  qor::test::InitTreeFixtures();
  qor::testing::StartTestApplication();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  int rc = RUN_ALL_TESTS();
  qor::DoneControlsUnits();
  return rc;
}
