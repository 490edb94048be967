// The search objects of a list: the history rules of recorded and predefined searches.

#include <gtest/gtest.h>

#include "data/qorsearchobj.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

TQORSearchObject* Snapshot(const std::string& Filter) {
  auto* o = New<TQORSearchObject>(nullptr);
  o->SetFilter(Filter);
  o->SetCaption("о " + Filter);
  return o;
}

std::string Order(TQORSearchObjects* Objs) {
  std::string s;
  for (int i = 0; i < Objs->Count(); ++i) s += (i ? "," : "") + Objs->Items(i)->Filter() + (Objs->Items(i)->Current() ? "*" : "");
  return s;
}

TEST_F(DataTest, SearchObjectsKeepTheOldestFirstAndTheNewestSecond) {
  auto* owner = New<TComponent>(Root);
  TAutoFree<TQORSearchObjects> objs(New<TQORSearchObjects>(owner));
  EXPECT_EQ(objs->OwnerObject(), owner);
  EXPECT_FALSE(objs->FixFilter());
  EXPECT_EQ(objs->HasPredefined(), 0);
  EXPECT_EQ(objs->GetCurrent(), nullptr);
  EXPECT_EQ(objs->Items(0), nullptr);
  EXPECT_EQ(objs->Items(-1), nullptr);
  TQORSearchObject* a = objs->AddSearchObject(Snapshot("a"));
  EXPECT_EQ(a->OwnerObject(), owner);
  objs->AddSearchObject(Snapshot("b"));
  objs->AddSearchObject(Snapshot("c"));
  EXPECT_EQ(Order(objs.get()), "a,c*,b");
  // The same filter again: the held one becomes current where it stands.
  TQORSearchObject* again = objs->AddSearchObject(Snapshot("b"));
  EXPECT_EQ(again, objs->Items(2));
  EXPECT_EQ(Order(objs.get()), "a,c,b*");
  EXPECT_EQ(objs->GetCurrent(), again);
  // Selecting by filter moves the object to position 1; an unknown filter selects nothing.
  EXPECT_EQ(objs->SelectByFilter("b"), again);
  EXPECT_EQ(Order(objs.get()), "a,b*,c");
  EXPECT_EQ(objs->SelectByFilter("zz"), nullptr);
  EXPECT_EQ(Order(objs.get()), "a,b,c");
  EXPECT_EQ(objs->AddSearchObject(nullptr), nullptr);
}

TEST_F(DataTest, ASnapshotWithAPredefinedFilterSelectsThePredefinedSearch) {
  TAutoFree<TQORSearchObjects> objs(New<TQORSearchObjects>(nullptr));
  for (const char* f : {"p", "p"}) {
    TQORSearchObject* o = objs->Add();
    o->SetFilter(f);
    o->SetPredefined(true);
  }
  TQORSearchObject* got = objs->AddSearchObject(Snapshot("p"));
  EXPECT_EQ(got, objs->Items(0));
  EXPECT_TRUE(got->Predefined());
  EXPECT_EQ(objs->Count(), 2);
  // Selecting marks every object with the filter; the last moves to position 1.
  EXPECT_EQ(objs->SelectByFilter("p"), objs->Items(1));
  EXPECT_EQ(Order(objs.get()), "p*,p*");
  TQORSearchObjectCell* c = objs->Items(0)->Cells()->Add();
  c->Text = "5";
  EXPECT_EQ(objs->Items(0)->Cells()->Items(0)->Text, "5");
  EXPECT_EQ(objs->Items(0)->Cells()->Items(1), nullptr);
  TAutoFree<TQORSearchObject> loose(New<TQORSearchObject>(nullptr));
  EXPECT_EQ(loose->OwnerObject(), nullptr);
}

}  // namespace
}  // namespace qor::test
