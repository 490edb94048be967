#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <cstdlib>

#include "platform/classes/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"
#include "tests/widgets/fixture.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  // Real widgets and real painting without a display server; one font everywhere so that
  // text metrics and grabbed images do not depend on the machine.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("DejaVu Sans", 9));

  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitGraphicsUnit();
  qor::InitQtGraphics();
  qor::testing::StartTestApplication();
  qor::test::InitWidgetFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  return RUN_ALL_TESTS();
}
