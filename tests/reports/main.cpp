#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "reports/language/qordalvo_init.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/testing/tempfolder.h"
#include "tests/testing/watchdog.h"

namespace {
// The script library's IntToStr, which the numbering formulas of GP call; these tests do not link
// that library.
void IntToStrFunc(qor::TObject*, qor::Variant* args, std::int32_t high, qor::Variant& result) {
  result = qor::Variant(high >= 0 ? std::to_string(args[0].AsInt64()) : std::string());
}
}  // namespace

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::test::UsePrivateTempFolder();
  qor::SetCommandLine(argc, argv);
  qor::InitReportUnits();
  qor::RegisterScriptFunc("IntToStr", &IntToStrFunc, {0});
  ::testing::InitGoogleTest(&argc, argv);
  qor::test::InstallTestWatchdog();
  // No test opens a file or starts a program on the desktop.
  qor::test::InstallNoDesktopLauncher();
  int rc = RUN_ALL_TESTS();
  qor::DoneReportUnits();
  return rc;
}
