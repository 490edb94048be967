#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorscriptinit.h"
#include "tests/script/fixtures.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  // Forms read from stored texts are real windows, and message boxes real dialogs answered by
  // the harness, on Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitScriptUnits();
  qor::InitQtGraphics();
  qor::testing::StartTestApplication();
  qor::test::InitScriptFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneScriptUnits();
  return rc;
}
