#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  qor::SetCommandLine(argc, argv);
  qor::InitVariants();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
