#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/rtl/memory.h"
#include "platform/rtl/files.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "reports/language/qordalvo_init.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitReportUnits();
  qor::InitQtGraphics();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneReportUnits();
  return rc;
}
