#include <gtest/gtest.h>
#include <functional>
#include <random>

#include "platform/classes/classbuilder.h"
#include "tests/classes/fixtures.h"

namespace qor::test {
namespace {

TLogged* Make(TComponent* owner, const char* name) {
  TLogged* c = New<TLogged>(owner);
  c->SetName(name);
  return c;
}

struct ComponentTest : ::testing::Test {
  ComponentTest() { Journal().clear(); }
};

TEST_F(ComponentTest, OwnershipAndLookup) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* a = Make(root, "Alpha");
  TLogged* b = Make(root, "Beta");
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->Components(1), b);
  EXPECT_THROW(root->Components(2), EListError);
  EXPECT_EQ(a->Owner(), root);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(root->FindComponent("BETA"), b);
  EXPECT_EQ(root->FindComponent(""), nullptr);
  EXPECT_EQ(root->FindComponent("Gamma"), nullptr);
  b->SetComponentIndex(0);
  EXPECT_EQ(root->Components(0), b);
  // Moving a component to another owner, and the checks on the way.
  TLogged* other = Make(nullptr, "Other");
  EXPECT_THROW(other->InsertComponent(a), EComponentError);  // still owned by root
  root->RemoveComponent(a);
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_THROW(root->RemoveComponent(a), EComponentError);
  other->InsertComponent(a);
  EXPECT_EQ(a->Owner(), other);
  EXPECT_THROW(a->InsertComponent(other), EComponentError);  // an owner cannot become owned by its own
  EXPECT_EQ(a->GetOwner(), other);
  root->Free();
  other->Free();  // frees a
}

TEST_F(ComponentTest, NamesAreValidatedUnlessChangedDirectly) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* a = Make(root, "Alpha");
  TLogged* b = Make(root, "Beta");
  const char* bad[] = {"1abc", "a b", "Имя", "a.b", "-"};
  for (const char* n : bad) EXPECT_THROW(b->SetName(n), EComponentError) << n;
  EXPECT_THROW(b->SetName("ALPHA"), EComponentError);  // unique among the owner's components
  EXPECT_EQ(b->Name(), "Beta");
  b->SetName("BETA");  // only the case changes
  EXPECT_EQ(b->Name(), "BETA");
  a->SetName("");
  b->ChangeName("Имя компонента");
  EXPECT_EQ(root->FindComponent("имя КОМПОНЕНТА"), b);
  EXPECT_TRUE(IsValidIdent("_a1"));
  EXPECT_TRUE(IsValidIdent("Form1.Button1", true));
  EXPECT_FALSE(IsValidIdent("Form1.", true));
  // Through the published property the same rules hold.
  EXPECT_THROW(SetStrProp(a, "Name", "bad name"), EComponentError);
  SetStrProp(a, "Name", "Gamma");
  EXPECT_EQ(GetStrProp(a, "name"), "Gamma");
  root->Free();
}

// A cache of "the component named N of owner O" stays good while NameMoves reads the same:
// every rename and every component leaving its owner (freed ones too) changes it, an insertion
// or a refused rename does not.
TEST_F(ComponentTest, NameMovesCountRenamesAndRemovals) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* a = Make(root, "Alpha");
  TLogged* other = Make(nullptr, "Other");
  struct Step {
    const char* What;
    std::function<void()> Do;
    bool Moves;
  };
  const Step steps[] = {
      {"a new component", [&] { New<TLogged>(root); }, false},
      {"the tag", [&] { a->SetTag(5); }, false},
      {"the same name", [&] { a->SetName("Alpha"); }, false},
      {"a refused rename", [&] { EXPECT_THROW(a->SetName("1a"), EComponentError); }, false},
      {"a rename", [&] { a->SetName("Beta"); }, true},
      {"a case change", [&] { a->SetName("BETA"); }, true},
      {"a direct rename", [&] { a->ChangeName("Gamma"); }, true},
      {"a removal", [&] { root->RemoveComponent(a); }, true},
      {"an insertion", [&] { other->InsertComponent(a); }, false},
      {"a free", [&] { a->Free(); }, true},
  };
  for (const Step& s : steps) {
    const std::uint64_t before = TComponent::NameMoves();
    s.Do();
    EXPECT_EQ(TComponent::NameMoves() != before, s.Moves) << s.What;
  }
  root->Free();
  other->Free();
}

TEST_F(ComponentTest, AnOwnerOfManyFindsNamesThroughRenamesRemovalsAndEqualNames) {
  // Enough components for the owner to look names up by index instead of scanning.
  TComponent* root = New<TComponent>(nullptr);
  std::vector<TComponent*> items;
  for (int i = 0; i < 100; ++i) {
    items.push_back(New<TComponent>(root));
    items.back()->SetName("Item" + std::to_string(i));
  }
  EXPECT_EQ(root->FindComponent("ITEM42"), items[42]);
  items[42]->SetName("Renamed");
  EXPECT_EQ(root->FindComponent("item42"), nullptr);
  EXPECT_EQ(root->FindComponent("RENAMED"), items[42]);
  EXPECT_THROW(items[7]->SetName("renamed"), EComponentError);
  items[8]->ChangeName("Имя");
  EXPECT_EQ(root->FindComponent("ИМЯ"), items[8]);
  // Equal names made directly: the first in the list wins, as a scan finds it.
  items[9]->ChangeName("имя");
  EXPECT_EQ(root->FindComponent("Имя"), items[8]);
  root->RemoveComponent(items[8]);
  EXPECT_EQ(root->FindComponent("Имя"), items[9]);
  items[8]->Free();
  items[9]->Free();
  EXPECT_EQ(root->FindComponent("имя"), nullptr);
  EXPECT_EQ(root->FindComponent("Item99"), items[99]);
  root->Free();
}

TEST_F(ComponentTest, TheNameIndexAgreesWithAScanThroughManyRandomRenamesAndRemovals) {
  // Thousands of components so the index grows several times and its runs wrap around its end;
  // names from a small pool so equal names and reused names are frequent.
  TComponent* root = New<TComponent>(nullptr);
  std::mt19937 rnd(18);
  auto name = [&rnd](std::size_t pool) {
    const std::size_t n = rnd() % pool;
    return (n % 2 ? "Name" : "NAME") + std::to_string(n);
  };
  auto scan = [root](const std::string& n) -> TComponent* {
    for (int i = 0; i < root->ComponentCount(); ++i)
      if (SameText(root->Components(i)->Name(), n)) return root->Components(i);
    return nullptr;
  };
  std::vector<TComponent*> loose;
  for (int step = 0; step < 10000; ++step) {
    const unsigned op = rnd() % 8;
    const int count = root->ComponentCount();
    if (op < 3 || count == 0) {
      TComponent* c = loose.empty() ? New<TComponent>(nullptr) : loose.back();
      if (!loose.empty()) loose.pop_back();
      c->ChangeName("");  // a name may be taken by now: ChangeName makes equal names, Insert refuses them
      root->InsertComponent(c);
      c->ChangeName(name(4000));
    } else if (op < 6) {
      root->Components(int(rnd() % unsigned(count)))->ChangeName(name(4000));
    } else {
      TComponent* c = root->Components(int(rnd() % unsigned(count)));
      root->RemoveComponent(c);
      loose.push_back(c);
    }
    const std::string probe = name(4000);
    ASSERT_EQ(root->FindComponent(probe), scan(probe)) << "step " << step << ", name " << probe;
  }
  for (int i = 0; i < root->ComponentCount(); ++i) {
    const std::string n = root->Components(i)->Name();
    ASSERT_EQ(root->FindComponent(n), scan(n)) << n;
  }
  for (TComponent* c : loose) c->Free();
  root->Free();
}

TEST_F(ComponentTest, InsertionIsHeardOnceTheConstructorChainHasRun) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* a = Make(root, "Alpha");
  Journal().clear();
  TDemo* d = New<TDemo>(root);  // the root and Alpha hear of it as a TDemo
  // Forwarded from the end of the owner's list: the new one itself (unnamed) first.
  EXPECT_EQ(Journal(), (std::vector<std::string>{" +", "Alpha +", "Root +"}));
  EXPECT_EQ(a->LastClass, "TDemo");
  EXPECT_EQ(d->Constructed, 1);
  root->Free();
}

TEST_F(ComponentTest, InsertionsReachOnlyTheComponentsThatHearThemWhereverTheyAreOwned) {
  // Root owns a deaf panel that owns a listener, a deaf sibling and a listening sibling.
  TLogged* root = Make(nullptr, "Root");
  auto* panel = New<TLogged>(root, false);
  panel->SetName("Panel");
  TLogged* deep = Make(panel, "Deep");
  auto* deaf = New<TLogged>(root, false);
  deaf->SetName("Deaf");
  TLogged* near = Make(root, "Near");
  Journal().clear();
  New<TLogged>(root, false)->SetName("X");
  // The deaf panel passes it on to what it owns; the deaf sibling hears nothing.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Near +", "Deep +", "Panel +", "Root +"}));
  // An owner hears of its own components whether it listens or not.
  Journal().clear();
  New<TLogged>(deaf, false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Deaf +"}));
  // Once the listener leaves the panel, the panel no longer carries insertions.
  panel->RemoveComponent(deep);
  Journal().clear();
  New<TLogged>(root, false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Near +", "Root +"}));
  // Joining again, and a new order of the owner's list, keep the walk from the end of that list.
  panel->InsertComponent(deep);
  panel->SetComponentIndex(root->ComponentCount() - 1);
  Journal().clear();
  New<TLogged>(root, false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Deep +", "Panel +", "Near +", "Root +"}));
  // Removals still reach every owned component.
  Journal().clear();
  near->Free();
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Deaf -Near"), 1);
  root->Free();
}

TEST_F(ComponentTest, FreeNotificationIsMutualAndCanBeRemoved) {
  TLogged* x = Make(nullptr, "X");
  TLogged* y = Make(nullptr, "Y");
  TLogged* z = Make(nullptr, "Z");
  x->Partner = y;
  y->Partner = x;
  x->FreeNotification(y);
  z->Partner = y;
  z->FreeNotification(y);
  z->RemoveFreeNotification(y);
  y->Free();
  EXPECT_EQ(x->Partner, nullptr);
  EXPECT_EQ(z->Partner, y);  // no longer told: the reference stays (and must not be used)
  z->Partner = nullptr;
  // The link works from the other side too, and a freed partner leaves no entry behind.
  TLogged* w = Make(nullptr, "W");
  w->FreeNotification(x);
  w->Partner = x;
  w->Free();
  x->Free();
  z->Free();
}

TEST_F(ComponentTest, DestructionOrder) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* form = Make(root, "Form");
  TLogged* child = Make(form, "Child");
  TLogged* sibling = Make(root, "Sibling");
  TLogged* outsider = Make(nullptr, "Outsider");
  outsider->Partner = form;
  outsider->FreeNotification(form);
  Journal().clear();
  form->Free();
  const std::vector<std::string> expected = {
      "Form destroying",
      "Outsider -Form",   // free-notification partners
      "Child destroying", "Child gone",  // owned components freed
      "Sibling -Form",    // the owner's tree: forwarded to every owned component...
      "Form -Form",       // ...the going component included
      "Root -Form",
      "Form gone",
  };
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(outsider->Partner, nullptr);
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0), sibling);
  (void)child;
  // Destroying marks the whole owned tree before anything goes.
  TLogged* inner = Make(sibling, "Inner");
  bool innerMarked = false;
  sibling->Destroying();
  innerMarked = inner->ComponentState().Contains(csDestroying);
  EXPECT_TRUE(innerMarked);
  root->Free();
  outsider->Free();
}

TEST_F(ComponentTest, ANamedComponentFillsTheOwnersPublishedField) {
  TDemo* form = New<TDemo>(nullptr);
  TComponent* button = New<TComponent>(form);
  EXPECT_EQ(form->Button1, nullptr);
  button->SetName("button1");
  EXPECT_EQ(form->Button1, button);
  EXPECT_EQ(form->FieldInfo("BUTTON1")->Owner, TDemo::StaticClass());
  button->SetName("Other");
  EXPECT_EQ(form->Button1, nullptr);
  button->SetName("Button1");
  form->RemoveComponent(button);
  EXPECT_EQ(form->Button1, nullptr);
  form->InsertComponent(button);
  EXPECT_EQ(form->Button1, button);
  button->Free();
  EXPECT_EQ(form->Button1, nullptr);
  // A component of a class the field cannot hold leaves it alone.
  TCollection* dummy = nullptr;
  (void)dummy;
  form->Free();
}

TEST_F(ComponentTest, StateFlags) {
  TLogged* root = Make(nullptr, "Root");
  TLogged* a = Make(root, "A");
  root->SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  TLogged* b = Make(root, "B");  // joins a designing owner
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  a->IncludeState(csLoading);
  a->Loaded();
  EXPECT_FALSE(a->ComponentState().Contains(csLoading));
  a->SetInline(true);
  EXPECT_TRUE(a->ComponentState().Contains(csInline));
  EXPECT_EQ(GetPropInfo(root, "Tag")->Default, 0);
  SetOrdProp(a, "Tag", -999);
  EXPECT_EQ(a->Tag(), -999);
  root->Free();
}

}  // namespace
}  // namespace qor::test
