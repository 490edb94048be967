#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorcode.h"
#include "script/qorscriptinit.h"
#include "tests/script/fixtures.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // Forms read from stored texts are real windows, and message boxes real dialogs answered by
  // the harness, on Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitScriptUnits();
  qor::InitQtGraphics();
  qor::testing::StartTestApplication();
  qor::test::InitScriptFixtures();
  // The whole suite runs a second time with the run loop's fast paths off (CTest sets this).
  if (const char* f = std::getenv("QOR_SCRIPT_FAST_PATHS"); f && std::string(f) == "0") qor::UseCombinedSteps = false;
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  int rc = RUN_ALL_TESTS();
  qor::DoneScriptUnits();
  return rc;
}
