#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "core/qorglobals.h"
#include "platform/classes/component.h"
#include "tests/core/fixtures.h"

namespace qor::test {
namespace {

class Globals : public ::testing::Test {
 protected:
  // Each test starts from an empty store.
  void SetUp() override { DoneQorGlobalsUnit(); }
  void TearDown() override { DoneQorGlobalsUnit(); }
  TGlobalVariables* G() { return TGlobalVariables::Instance(); }
  int ScopeCount() { return G()->Scopes->Count(); }
};

TEST_F(Globals, ValuesByNameInTheGlobalScope) {
  G()->SetValue("Counter", 1, nullptr);
  EXPECT_EQ(G()->GetValue("COUNTER", nullptr).AsInteger(), 1);
  G()->SetValue("counter", 2, nullptr);
  EXPECT_EQ(G()->GetValue("Counter", nullptr).AsInteger(), 2);
  EXPECT_EQ(ScopeCount(), 1);

  EXPECT_TRUE(G()->GetValue("Missing", nullptr).IsNull());
  EXPECT_EQ(G()->GetObject("Missing", nullptr), nullptr);
  auto* form = New<TComponent>(nullptr);
  EXPECT_TRUE(G()->GetValue("Counter", form).IsNull());
  EXPECT_EQ(ScopeCount(), 1);  // reading made no scope
  form->Free();
}

TEST_F(Globals, AScopeGoesWithItsComponent) {
  auto* form = New<TComponent>(nullptr);
  G()->SetValue("X", "form's", form);
  G()->SetValue("X", "global", nullptr);
  EXPECT_EQ(G()->GetValue("X", form).AsString(), "form's");
  EXPECT_EQ(ScopeCount(), 2);
  form->Free();
  EXPECT_EQ(ScopeCount(), 1);
  EXPECT_EQ(G()->GetValue("X", nullptr).AsString(), "global");
}

TEST_F(Globals, AVariableGoesWithItsObject) {
  auto* form = New<TComponent>(nullptr);
  auto* obj = New<TComponent>(nullptr);
  auto* kept = New<TComponent>(nullptr);
  G()->SetObject("Obj", obj, form);
  EXPECT_EQ(G()->GetObject("Obj", form), obj);
  // The only variable of its scope: the scope goes too.
  obj->Free();
  EXPECT_TRUE(G()->GetValue("Obj", form).IsNull());
  EXPECT_EQ(G()->GetScope(form, false), nullptr);

  // With another variable beside it the scope stays.
  obj = New<TComponent>(nullptr);
  G()->SetObject("Obj", obj, nullptr);
  G()->SetObject("Kept", kept, nullptr);
  obj->Free();
  EXPECT_EQ(G()->GetObject("Kept", nullptr), kept);
  EXPECT_EQ(ScopeCount(), 1);
  kept->Free();
  form->Free();
  EXPECT_EQ(ScopeCount(), 0);
}

TEST_F(Globals, ANewValueUnlinksTheObjectHeldBefore) {
  auto* obj = New<TComponent>(nullptr);
  G()->SetObject("V", obj, nullptr);
  G()->SetValue("V", 5, nullptr);
  obj->Free();  // no longer the variable's business
  EXPECT_EQ(G()->GetValue("V", nullptr).AsInteger(), 5);

  auto* first = New<TComponent>(nullptr);
  auto* second = New<TComponent>(nullptr);
  G()->SetObject("W", first, nullptr);
  G()->SetObject("W", second, nullptr);
  first->Free();
  EXPECT_EQ(G()->GetObject("W", nullptr), second);
  second->Free();
  EXPECT_TRUE(G()->GetValue("W", nullptr).IsNull());
}

TEST_F(Globals, DestroyingTheStoreFreesEveryScope) {
  auto* a = New<TComponent>(nullptr);
  auto* b = New<TComponent>(nullptr);
  auto* obj = New<TComponent>(nullptr);
  G()->SetValue("x", 1, nullptr);
  G()->SetValue("x", 2, a);
  G()->SetObject("o", obj, b);
  EXPECT_EQ(ScopeCount(), 3);
  DoneQorGlobalsUnit();
  EXPECT_EQ(GlobalVariablesInstance, nullptr);
  // The links went with the scopes: freeing the components touches nothing freed.
  obj->Free();
  a->Free();
  b->Free();
}

TEST_F(Globals, TGVPublishesItsParentAndMovesBetweenScopes) {
  auto* form = New<TComponent>(nullptr);
  form->SetName("Form1");
  auto* gv = New<TGV>(form);
  gv->SetName("X");
  EXPECT_EQ(gv->Item(), nullptr);
  gv->SetScope(form);  // no variable yet: nothing moves
  EXPECT_EQ(ScopeCount(), 0);

  gv->SetParentComponent(form);
  EXPECT_EQ(G()->GetObject("X", nullptr), form);
  EXPECT_EQ(gv->GetScope(), nullptr);

  gv->SetScope(form);
  EXPECT_EQ(gv->GetScope(), form);
  EXPECT_EQ(G()->GetObject("X", form), form);
  EXPECT_TRUE(G()->GetValue("X", nullptr).IsNull());

  gv->SetName("Y");
  EXPECT_EQ(G()->GetObject("Y", form), form);
  EXPECT_TRUE(G()->GetValue("X", form).IsNull());
  // An empty name falls back to the object's own.
  gv->SetName("");
  EXPECT_EQ(G()->GetObject("Form1", form), form);

  TVariantCollection* global = G()->GetScope(nullptr, false);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->Count(), 0);  // the moved variable left its old scope empty, but in place
  form->Free();  // the TGV, its variable and the form's scope go together
  EXPECT_EQ(G()->GetScope(form, false), nullptr);
  EXPECT_EQ(ScopeCount(), 1);
}

TEST_F(Globals, TGVWithoutNameUsesItsParentsAndLosesAFreedVariable) {
  auto* form = New<TComponent>(nullptr);
  form->SetName("Main");
  auto* gv = New<TGV>(nullptr);
  gv->SetParentComponent(form);
  EXPECT_EQ(G()->GetObject("Main", nullptr), form);
  form->Free();
  EXPECT_EQ(gv->Item(), nullptr);
  gv->SetName("Z");  // nothing left to rename
  EXPECT_EQ(ScopeCount(), 0);
  gv->Free();
}

}  // namespace
}  // namespace qor::test
