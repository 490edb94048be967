#include <gtest/gtest.h>

#include "platform/classes/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_outclasses.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  qor::InitClassesUnit();
  qor::InitDalvoLib();
  qor::InitDalvoKeysUnit();
  qor::InitDalvoOutClassesUnit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
