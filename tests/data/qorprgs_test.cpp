#include <gtest/gtest.h>

#include "core/qorcls.h"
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
  PulseProgress("Снова");
  EXPECT_TRUE(IsProgressEnabled());
  EXPECT_EQ(ProgressItems()->Count(), 0);
}

TEST_F(ProgressTest, ScriptsMakeAndFreeProgressItems) {
  Variant v;
  RootEnv->ClsRoot->Execute(nullptr, "NewProgress('Скрипт', 5).IncProgress;", v);
  ASSERT_EQ(ProgressItems()->Count(), 1);
  auto* item = static_cast<TProgressItem*>(ProgressItems()->Items(0));
  EXPECT_EQ(item->Caption, "Скрипт");
  EXPECT_EQ(item->CurValue, 1);
  RootEnv->ClsRoot->Execute(nullptr, "FreeProgress;", v);
  EXPECT_EQ(ProgressItems()->Count(), 0);
}

}  // namespace
}  // namespace qor::test
