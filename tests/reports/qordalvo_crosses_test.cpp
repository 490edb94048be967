// Crosses in the prepare pass: the head and body columns found among the part's columns, the
// order list, and the errors that end the run.
#include <gtest/gtest.h>

#include <string>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {


TEST(CrossPrepare, HeadBodyAndOrderColumns) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
          "-RepQ \"\" Fields \"K,H,G,B I\" Vals \"1,x,2,5\" "
          "-Cross \"A.H, A.G\" A.B OrderBy \"G\" -Cross \"H,G\" B MainHeadCount 2 OrderBy \"G,H\" -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const TReportPart* part = s.F.RF->CurPart;
  ASSERT_EQ(part->Crosses.Count(), 2);
  const THors* a = part->Crosses.Item(0);
  ASSERT_EQ(a->HeadCols.size(), 2u);  // H decides, G is read for the order
  EXPECT_EQ(FromDStr(a->HeadCols[0]->FieldName), "H");
  EXPECT_EQ(FromDStr(a->HeadCols[1]->FieldName), "G");
  EXPECT_EQ(a->KeyHeadCount, 1);
  EXPECT_EQ(a->MainHeadCount, 2);
  EXPECT_EQ(a->OrderList, (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(a->Ordered);
  EXPECT_TRUE(a->OrderByFields.empty());
  EXPECT_EQ(a->Values.size(), 2u);
  ASSERT_EQ(a->BodyTemplates.size(), 1u);
  EXPECT_EQ(a->BodyTemplates[0]->HorType, htHorBody);
  EXPECT_EQ(a->HeadCols[1]->HorType, htHorHead);
  EXPECT_EQ(a->SourceIndex, 0);
  const THors* b = part->Crosses.Item(1);
  EXPECT_EQ(b->KeyHeadCount, 2);
  EXPECT_EQ(b->OrderList, (std::vector<std::int32_t>{1, 0}));
  EXPECT_TRUE(part->Packing);
  EXPECT_EQ(part->Cols->FindByRef("K")->HorType, htSimpleField);
}

// The heading values of a cross's first values, in their order.
std::string HeadValues(const THors* x) {
  std::string s;
  for (int i = 0; i < x->Count(); ++i) {
    const THor* h = x->GetItem(i);
    if (!s.empty()) s += ',';
    s += h->IsCase ? "case" : h->Conds.empty() ? "?" : h->Conds[0].Value1.AsString();
  }
  return s;
}

TEST(CrossPrepare, RecordsFindTheirHeadingValues) {
  const struct {
    const char* Keys;
    const char* Heads;
  } cases[] = {
      {"", "x,y,z,w"},
      {"Order Desc", "w,z,y,x"},
      {"OrderBy H", "w,x,y,z"},
      {"OrderBy H Order Desc", "z,y,x,w"},
      {"Case \"=:y\" Y Else AutoCross Case \"<=:w\" W", "case,x,z,case"},
      {"Formula \"1\"", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
            "-RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" Vals \"2,z,8\" "
            "Vals \"2,w,9\" -Cross H B " + c.Keys + " -RepBuild NoLast");
    ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
    const THors* x = s.F.RF->CurPart->Crosses.Item(0);
    EXPECT_EQ(HeadValues(x), c.Heads);
  }
}

// Rows packed by K: the record that ends a row counts in the row it opens.
TEST(CrossPrepare, HeldBackRecordCountsInTheNextRow) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
          "-RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" Vals \"2,z,8\" "
          "Vals \"2,w,9\" Vals \"3,x,1\" -Cross H B -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const THors* x = s.F.RF->CurPart->Crosses.Item(0);
  ASSERT_EQ(HeadValues(x), "x,y,z,w");
  std::vector<int> counts;
  for (int i = 0; i < x->Count(); ++i) counts.push_back(x->GetItem(i)->RecordCount);
  EXPECT_EQ(counts, (std::vector<int>{3, 1, 1, 1}));
  EXPECT_TRUE(x->GetItem(0)->Receiving);  // the last row began with its held-back x
  EXPECT_EQ(x->CurrentHead, x->GetItem(0));
}

TEST(CrossPrepare, ErrorsEndTheRun) {
  const struct {
    const char* Keys;
    const char* Message;
  } cases[] = {
      {"-Cross \"H,Nope\" B", "Не найдено поле в ключе -Cross: Nope"},
      {"-Cross \" , \" B", "Не найдено ни одно известное поле в ключе -Cross: ,"},
      {"-Cross H \"B,Z\"", "Не найдено поле в ключе -Cross: Z"},
      {"-Cross H B OrderBy Q", "Не найдено поле Q в OrderBy в ключе -Cross"},
      {"-Cross H B OrderBy K", "Поле K, заданное в OrderBy в ключе -Cross, не явлется Head-полем"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " + "-RepQ \"\" Fields \"K,H,G,B I\" Vals \"1,x,2,5\" " +
            c.Keys + " -RepBuild -Let Reached 1");
    ASSERT_EQ(s.F.Errors().size(), 1u);
    EXPECT_EQ(s.F.Errors()[0], c.Message);
    EXPECT_EQ(s.F.Var("Reached"), "");
  }
}

}  // namespace
}  // namespace qor
