#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/qorinit.h"
#include "platform/rtl/files.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorroutines.h"
#include "tests/core/fixtures.h"
#include "platform/rtl/memory.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // Message boxes are real dialogs answered by the harness, on Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitCoreUnits();
  // The SQL components for the fixtures' queries, and the Qt backend the forms need.
  qor::InitSqlUnit();
  qor::InitQtGraphics();
  qor::testing::StartTestApplication();
  // The general routines alone, without the script engine: these tests check the registration
  // facade with no engine root installed.
  qor::InitQorRoutinesUnit();
  qor::test::InitCoreFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  int rc = RUN_ALL_TESTS();
  qor::DoneQorRoutinesUnit();
  qor::DoneCoreUnits();
  return rc;
}
