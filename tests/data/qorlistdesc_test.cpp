/*
 * Checks how a list description orders its fields per view, copies view settings and groups fields
 * under titles. Each test gets a fresh list "L" from the fixture, and those that need fields
 * create them through Add. Changes made through a field's GetField record are then read back,
 * mostly as the comma-joined names that Order returns for a view.
 */
#include <gtest/gtest.h>

#include "data/qorlistdesc.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

class ViewTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Lists = New<TLinkedDescList>(TViewedListDesc::StaticClass());
    List = Cast<TViewedListDesc>(Lists->FindOrAdd("L"));
  }
  void TearDown() override {
    // List was obtained from this container and is not freed separately.
    FreeAndNil(Lists);
    DataTest::TearDown();
  }
  TViewedFieldDesc* Add(const std::string& Name) {
    auto* f = Cast<TViewedFieldDesc>(List->Props()->Add());
    f->SetName(Name);
    return f;
  }
  // The field names of view N in order.
  std::string Order(int N = 0) {
    std::string r;
    TViewFields* vf = List->Views()->GetView(N)->ViewFields();
    for (int i = 0; i < vf->Count(); ++i) r += (i ? "," : "") + vf->GetView(i)->FieldDesc()->GetName();
    return r;
  }
  TLinkedDescList* Lists = nullptr;
  TViewedListDesc* List = nullptr;
};

TEST_F(ViewTest, EveryListHasTwoViewsAndViewsGrowOnDemand) {
  EXPECT_EQ(List->Views()->Count(), 2);
  // Asking for index 4 while two views exist creates the missing ones, so the count becomes 5.
  EXPECT_NE(List->Views()->GetView(4), nullptr);
  EXPECT_EQ(List->Views()->Count(), 5);
}

TEST_F(ViewTest, SettingIndexesOrdersTheViewByIndexThenName) {
  TViewedFieldDesc* a = Add("NAME");
  TViewedFieldDesc* b = Add("ID");
  TViewedFieldDesc* c = Add("CODE");
  // NAME and CODE tie on 30, so the name decides and CODE comes first although it was added last.
  for (auto [f, i] : {std::pair{a, 30}, {b, 10}, {c, 30}}) f->GetField()->SetIndex(i);
  EXPECT_EQ(Order(), "ID,CODE,NAME");
  EXPECT_EQ(a->GetField()->GetIndex(), 30);
  a->GetField()->SetIndex(5);
  EXPECT_EQ(Order(), "NAME,ID,CODE");
  c->GetField()->SetIndex(5);
  EXPECT_EQ(Order(), "CODE,NAME,ID");
}

TEST_F(ViewTest, AFieldWithoutANameIgnoresIndexes) {
  TViewedFieldDesc* f = Add("");
  f->GetField()->SetIndex(7);
  EXPECT_EQ(f->GetField()->GetIndex(), 0);
}

TEST_F(ViewTest, LaterViewsCopyTheDefaultRecord) {
  TViewedFieldDesc* f = Add("F");
  f->GetField()->SetVisible(false);
  f->GetField()->SetDisplayWidth(12);
  // The default record is changed before this call, so records 1 to 3 have values to copy.
  TFieldView* v3 = f->GetFieldView(List->Views()->GetView(3));
  ASSERT_NE(v3, nullptr);
  EXPECT_EQ(f->FieldViews()->Count(), 4);
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(f->FieldViews()->GetView(i)->Visible());
    EXPECT_EQ(f->FieldViews()->GetView(i)->DisplayWidth(), 12);
  }
  EXPECT_EQ(List->Views()->GetView(3)->GetPropView("F"), v3);
  EXPECT_EQ(List->Views()->GetView(3)->GetPropView("NOFIELD"), nullptr);
  EXPECT_EQ(Order(3), "F");
}

TEST_F(ViewTest, TitlesGroupTheFieldsBeforeThem) {
  Add("A");
  Add("B");
  TViewedFieldDesc* t1 = Add("-T1");
  TViewedFieldDesc* t2 = Add("-T2CBI12");
  EXPECT_EQ(t2->GroupFieldNames(), "-T1");
  EXPECT_EQ(t1->GroupField(), t2);
  EXPECT_EQ(t2->FontSize(), 12);
  EXPECT_EQ(t2->FontStyle(), tfsBold | tfsItalic);
  EXPECT_EQ(t2->Alignment(), taCenter);
  EXPECT_EQ(t1->FontSize(), 1);
  EXPECT_EQ(t1->Alignment(), taLeftJustify);
  // A title after grouped fields takes those with a group up to the first without one.
  Add("C");
  // C, directly before this title, has no group, so nothing is collected.
  TViewedFieldDesc* t3 = Add("-T3R");
  EXPECT_EQ(t3->GroupFieldNames(), "");
  EXPECT_EQ(t3->Alignment(), taRightJustify);
  // Freeing a title must clear the reference its grouped fields hold.
  t2->Free();
  EXPECT_EQ(t1->GroupField(), nullptr);
}

}  // namespace
}  // namespace qor::test
