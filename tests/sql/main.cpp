#include <gtest/gtest.h>

#include "platform/rtl/variant.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qor::InitVariants();
  return RUN_ALL_TESTS();
}
