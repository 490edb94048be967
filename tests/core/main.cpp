#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "core/qorcounter.h"
#include "core/qordbvalues.h"
#include "core/qorglobals.h"
#include "core/qorcls.h"
#include "core/qordummy.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "core/qorprotocol.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorroutines.h"
#include "tests/core/fixtures.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  // Message boxes are real dialogs answered by the harness, on Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitDBUnit();
  qor::InitSqlUnit();
  qor::InitGraphicsUnit();
  qor::InitQtGraphics();
  qor::testing::StartTestApplication();
  qor::InitQorRootPtrUnit();
  qor::InitQorClsUnit();
  qor::InitQorSysUnit();
  qor::InitQorCoUnit();
  qor::InitQorClassesUnit();
  qor::InitQorMessagesUnit();
  qor::InitQorParamUnit();
  qor::InitQorProtocolUnit();
  qor::InitQorDummyUnit();
  qor::InitQorGlobalsUnit();
  qor::InitQorDBValuesUnit();
  qor::InitQorCounterUnit();
  qor::InitQorRoutinesUnit();
  qor::test::InitCoreFixtures();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qor::DoneQorRoutinesUnit();
  qor::DoneQorDBValuesUnit();
  qor::DoneQorGlobalsUnit();
  qor::DoneQorCoUnit();
  return rc;
}
