#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorscriptinit.h"
#include "shell/qorshellinit.h"
#include "tests/scriptlib/recorder.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // The shell's windows are real windows painted through Qt, on its offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  // The graphics backend first: the grid unit draws its glyphs at start-up.
  qor::InitQtGraphics();
  // The program's own start-up routine, the registrations after the script engine's recorded on
  // the way: the tests check what the program registers, in its order.
  qor::InitScriptUnits();
  qor::testing::StartRecording();
  qor::InitShellUnits();
  qor::testing::StopRecording();
  qor::testing::StartTestApplication();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  // No test opens a file or starts a program on the desktop.
  qor::test::InstallNoDesktopLauncher();
  int rc = RUN_ALL_TESTS();
  qor::testing::ClearRecordings();
  qor::StopProgram();
  qor::DoneShellUnits();
  return rc;
}
