/*
 * Tests the stack of nested progress operations and the enabled flag they share. The stack
 * outlives a single test, so the fixture clears it before and after each one.
 */
#include <gtest/gtest.h>

#include "data/qorprgs.h"

namespace qor::test {
namespace {

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProgress(); }
  void TearDown() override { ClearProgress(); }
};

TEST_F(ProgressTest, EmptyStackOperationsDoNothing) {
  FreeProgress();
  IncLastProgress();
  EXPECT_EQ(ProgressItems()->Count(), 0);
}

TEST_F(ProgressTest, OnlyTheOutermostOperationSwitchesTheFlagOn) {
  TProgressItem* outer = NewProgress("Загрузка", 10);
  EXPECT_TRUE(IsProgressEnabled());
  EXPECT_EQ(outer->Step, 1);
  EXPECT_EQ(outer->MaxValue, 10);
  outer->IncProgress();
  // With one operation on the stack, the last one is outer, so both calls advance it: 1 + 1 = 2.
  IncLastProgress();
  EXPECT_EQ(outer->CurValue, 2);
  outer->breakProgress();
  EXPECT_FALSE(outer->GetProgressEnabled());
  TProgressItem* inner = NewProgress("Списки", 3);
  EXPECT_FALSE(IsProgressEnabled());  // the break stays in force
  IncLastProgress();
  EXPECT_EQ(inner->CurValue, 1);
  EXPECT_EQ(outer->CurValue, 2);
  FreeProgress();
  FreeProgress();
  EXPECT_EQ(ProgressItems()->Count(), 0);
  // A pulse on an empty stack switches the flag back on and leaves no item behind.
  PulseProgress("Снова");
  EXPECT_TRUE(IsProgressEnabled());
  EXPECT_EQ(ProgressItems()->Count(), 0);
}

}  // namespace
}  // namespace qor::test
