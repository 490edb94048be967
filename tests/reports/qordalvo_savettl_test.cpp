#include <gtest/gtest.h>

#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_savettl.h"

namespace qor {
namespace {

// Two levels below the report: three groups of level 2 inside one group of level 1.
struct SaveTtlFixture : ::testing::Test {
  TAutoFree<TGroupBys> Levels{New<TGroupBys>()};
  TAutoFree<TCols> Cols{New<TCols>()};
  TCol* Sum = nullptr;
  TCol* Avg = nullptr;
  TSaveTotals Saved;
  SaveTtlFixture() {
    Levels->Add();
    Levels->Add();
    Cols->LevelCount = 3;
    Sum = Cols->Add();
    Sum->IsNumeric = true;
    Sum->TotalType = ttSum;
    Avg = Cols->Add();
    Avg->IsNumeric = true;
    Avg->TotalType = ttAverageNotNull;
    for (TCol* c : {Sum, Avg}) c->SizeLevels(3);
  }
  // One deepest-level group of rows (value, or Null), closed at breakLevel.
  void Group(std::initializer_list<Variant> values, int breakLevel) {
    TGroupBy* deepest = Levels->GetItem(2);
    deepest->PP = deepest->ExistPP = deepest->VisiblePP = 0;
    for (const Variant& v : values) {
      for (TCol* c : {Sum, Avg}) {
        c->Value = v;
        c->PackField.Count = 1;
        c->AddToTotals(-1, true, true);
      }
      ++deepest->PP;
      ++deepest->ExistPP;
      ++deepest->VisiblePP;
    }
    Saved.SaveCurrentTotals(Levels.get(), Cols.get(), breakLevel);
    for (TCol* c : {Sum, Avg}) c->ClearTotal(2);
  }
};

TEST_F(SaveTtlFixture, AHeadLoadsTheSumOfItsGroupsAndTheRunningTotalsComeBack) {
  Group({Variant(4), Variant(6)}, 2);
  Group({Null()}, 2);  // a sum of 0 and no not-null value: no entry, but its row counts
  Group({Variant(5)}, 1);
  Group({Variant(1)}, 1);  // the next group of level 1
  // Running totals of level 1 before the head of the first group's build.
  Sum->Totals[1] = TTtlSum{3, 1, 1, 1};
  Saved.LoadSavedTotals(Cols.get(), 1);
  EXPECT_EQ(Sum->Totals[1].Sum, 15);
  EXPECT_EQ(Saved.LoadedRows(), 4);
  EXPECT_EQ(Sum->ValueRef->AsDouble(), 15);
  // The average divides by the loaded not-null count of all the group's rows (3), not by the
  // number of entries.
  EXPECT_EQ(Avg->ValueRef->AsDouble(), 5);
  int exist = 0, visible = 0;
  Saved.SavedRowCounts(1, exist, visible);
  EXPECT_EQ(exist, 4);
  EXPECT_EQ(visible, 4);
  Saved.SavedRowCounts(2, exist, visible);
  EXPECT_EQ(exist, 2);
  Saved.RestoreRunningTotals(Cols.get(), 1);
  EXPECT_EQ(Sum->Totals[1].Sum, 3);
  EXPECT_EQ(Sum->Totals[1].ExistCount, 1);
  EXPECT_EQ(Sum->ValueRef, &Sum->Value);
  // Into the third group of level 2: level 1 still counts from its group's first entry (what its
  // tail reads), level 2 from the third group's.
  Saved.StartGroups(2, 3);
  Saved.StartGroups(2, 3);
  Saved.SavedRowCounts(1, exist, visible);
  EXPECT_EQ(exist, 4);
  Saved.SavedRowCounts(2, exist, visible);
  EXPECT_EQ(exist, 1);
  // The next group of level 1 loads its own.
  Saved.StartGroups(1, 3);
  Saved.LoadSavedTotals(Cols.get(), 1);
  EXPECT_EQ(Sum->Totals[1].Sum, 1);
  Saved.RestoreRunningTotals(Cols.get(), 1);
}

}  // namespace
}  // namespace qor
