#include <gtest/gtest.h>

#include "platform/classes/classes.h"
#include "tests/classes/fixtures.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qor::InitClassesUnit();
  qor::test::InitFixtures();
  return RUN_ALL_TESTS();
}
