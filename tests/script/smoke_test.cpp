/*
 * Checks that the test program links and has a root.
 */
#include <gtest/gtest.h>

#include "tests/script/fixtures.h"

namespace qor::test {
TEST(Smoke, Builds) { EXPECT_TRUE(TestRoot() != nullptr); }
}  // namespace qor::test
