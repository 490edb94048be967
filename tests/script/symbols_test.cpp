#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "tests/script/fixtures.h"

namespace qor::test {
namespace {

class Symbols : public ::testing::Test {
 protected:
  void SetUp() override { Root = TestRoot(); }
  TCls* NewClass(const std::string& prefix, TCls* parent = nullptr) {
    TCls* c = DeclareCls(parent ? parent : Root, UniqueName(prefix));
    Made.push_back(c);
    return c;
  }
  void TearDown() override {
    for (auto it = Made.rbegin(); it != Made.rend(); ++it) (*it)->Free();
  }
  template <class T>
  T* NewItem(TComp* scope, const std::string& name) {
    auto* it = New<T>(scope);
    scope->PutItem(name, it);
    return it;
  }
  TCls* Root = nullptr;
  std::vector<TCls*> Made;
};

TEST_F(Symbols, LookupIgnoresCaseAndKeepsTheFirstItemOfAName) {
  TCls* c = NewClass("TLook");
  auto* first = NewItem<TVarItem>(c, "Caption");
  auto* second = NewItem<TVarItem>(c, "CAPTION");
  for (const char* n : {"Caption", "caption", "CAPTION"}) EXPECT_EQ(c->FindItem(n), first) << n;
  EXPECT_EQ(second->Master(), c);  // the later item still takes the scope as master
  EXPECT_EQ(c->CompItemCount(), 1);
  // Any text is a name: blanks, dots, Cyrillic.
  auto* odd = NewItem<TVarItem>(c, "два слова");
  EXPECT_EQ(c->FindItem("ДВА СЛОВА"), odd);
  // Freeing the listed item unlists it; the duplicate was never listed.
  first->Free();
  EXPECT_EQ(c->FindItem("caption"), nullptr);
  second->Free();
}

TEST_F(Symbols, RenamingRelistsAndMasterMoves) {
  TCls* a = NewClass("TA");
  TCls* b = NewClass("TB");
  auto* v = NewItem<TVarItem>(a, "One");
  v->SetName("Two");
  EXPECT_EQ(a->FindItem("One"), nullptr);
  EXPECT_EQ(a->FindItem("two"), v);
  v->SetName("TWO");  // a change of case counts
  EXPECT_EQ(v->Name(), "TWO");
  EXPECT_EQ(a->FindItem("Two"), v);
  v->SetMaster(b);
  EXPECT_EQ(a->FindItem("TWO"), nullptr);
  EXPECT_EQ(b->FindItem("TWO"), v);
  EXPECT_EQ(v->Master(), b);
  // A scope freed first leaves its items without master.
  TComp* scope = New<TComp>(nullptr);
  auto* w = New<TVarItem>(a);
  scope->PutItem("W", w);
  scope->Free();
  EXPECT_EQ(w->Master(), nullptr);
}

TEST_F(Symbols, DeepLookupOrder) {
  // Own items, then the master chain; a class then sees its ancestors, nearest first.
  TCls* base = NewClass("TBase");
  TCls* derived = NewClass("TDerived", base);
  EXPECT_EQ(derived->ClsParent(), base);
  auto* inBase = NewItem<TVarItem>(base, "X");
  auto* baseOnly = NewItem<TVarItem>(base, "Y");
  auto* inDerived = NewItem<TVarItem>(derived, "X");
  EXPECT_EQ(derived->ItemByNameDeep("x"), inDerived);
  EXPECT_EQ(derived->ItemByNameDeep("y"), baseOnly);
  EXPECT_EQ(base->ItemByNameDeep("x"), inBase);
  EXPECT_EQ(derived->ItemCount(), 1 + 2 + Root->ItemCount());

  // A scope with a master searches that chain and never the owner chain.
  TComp* scope = New<TComp>(derived);
  derived->AddItem("Scope", scope);
  auto* local = NewItem<TVarItem>(scope, "L");
  EXPECT_EQ(scope->ItemByNameDeep("l"), local);
  EXPECT_EQ(scope->ItemByNameDeep("y"), baseOnly);
  EXPECT_EQ(scope->ItemByNameDeep("nothing"), nullptr);

  // Without a master: the first owner up the chain that owns a component of the name leads to
  // that owner's per-instance class.
  auto* form = New<TScriptHost>(nullptr);
  auto* button = New<TScriptHost>(form);
  button->SetName("Button");
  auto* inst = New<TSiteInstanceCls>(form);
  inst->SetName(InstanceClsName(form));
  auto* found = NewItem<TVarItem>(inst, "Button");
  TComp* loose = New<TComp>(button);
  EXPECT_EQ(loose->ItemByNameDeep("button"), found);
  EXPECT_EQ(loose->ItemByNameDeep("Other"), nullptr);
  form->Free();
}

TEST_F(Symbols, RegistryAndDeclaration) {
  EXPECT_EQ(FindCls(""), Root);
  std::string name = UniqueName("TDecl");
  EXPECT_EQ(FindCls(name), nullptr);
  EXPECT_EQ(FindClsDef(name, Root), Root);
  TCls* c = DeclareCls(Root, name);
  Made.push_back(c);
  EXPECT_EQ(FindCls(UpperCase(name)), c);
  // Declaring again re-parents the same class.
  TCls* other = NewClass("TOther");
  EXPECT_EQ(DeclareCls(other, name), c);
  EXPECT_EQ(c->Owner(), other);
  EXPECT_EQ(c->ClsParent(), other);
  Made.erase(std::find(Made.begin(), Made.end(), c));  // freed with its new owner
  // Renaming moves the registry entry; freeing removes it.
  std::string renamed = UniqueName("TRenamed");
  c->SetName(renamed);
  EXPECT_EQ(FindCls(name), nullptr);
  EXPECT_EQ(FindCls(renamed), c);
  c->Free();
  EXPECT_EQ(FindCls(renamed), nullptr);
}

TEST_F(Symbols, ClsNameFindsOrDeclares) {
  TCls* c = NewClass("THolder");
  auto* v = NewItem<TVarItem>(c, "V");
  EXPECT_EQ(v->GetClsName(), " ");
  std::string typeName = UniqueName("TMadeByName");
  v->SetClsName(typeName);
  TCls* made = FindCls(typeName);
  ASSERT_NE(made, nullptr);
  Made.push_back(made);
  EXPECT_EQ(made->Owner(), Root);
  EXPECT_EQ(v->Cls(), made);
  EXPECT_EQ(v->GetClsName(), typeName);
  EXPECT_EQ(made->NativeClass(), nullptr);
}

TEST_F(Symbols, RegistrationPaths) {
  TCls* c = NewClass("TPath");
  std::string type;
  // "A.B.C": only the last two parts count.
  TCompItem* it = NewTypedItem("Ignored." + c->Name() + ".Member:Integer", TVarItem::StaticClass(), type);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(type, "Integer");
  EXPECT_EQ(c->FindItem("member"), it);
  EXPECT_EQ(NewPathItem(c->Name() + ".member", TVarItem::StaticClass()), nullptr);  // taken
  EXPECT_EQ(NewPathItem("TNoSuchClass.X", TVarItem::StaticClass()), nullptr);
  // A bare name lands in the root; members need not be identifiers.
  std::string bare = UniqueName("with blank ");
  TCompItem* rootItem = NewPathItem(bare, TVarItem::StaticClass());
  ASSERT_NE(rootItem, nullptr);
  EXPECT_EQ(Root->FindItem(bare), rootItem);
  rootItem->Free();

  std::string m, t;
  EXPECT_EQ(SplitTypedName("A:B", m, t), 2);
  EXPECT_EQ(m + "|" + t, "A|B");
  EXPECT_EQ(SplitTypedName(" A ", m, t), 0);
  EXPECT_EQ(m + "|" + t, " A |Variant");
}

TEST_F(Symbols, NativeClassesAreMirroredWithTheirAncestry) {
  TCls* host = GetClsForClass(TScriptHost::StaticClass());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->NativeClass(), TScriptHost::StaticClass());
  EXPECT_EQ(host->ClsParent(), FindCls("TComponent"));
  EXPECT_EQ(FindCls("TObject")->ClsParent(), Root);
  EXPECT_EQ(FindCls("TObject")->NativeClass(), TObject::StaticClass());  // declared by name first, mirrored since
  EXPECT_EQ(GetClsForClass(TScriptHost::StaticClass()), host);
  EXPECT_EQ(GetClass("TScriptHost"), TScriptHost::StaticClass());  // registered for streaming
  EXPECT_EQ(GetClsForClass(nullptr), Root);
}

class TLateNative : public TComponent {
  QOR_CLASS(TLateNative, TComponent)
  explicit TLateNative(TComponent* AOwner) : TComponent(AOwner) {}
};

TEST_F(Symbols, AClassDeclaredByNameMovesUnderItsNativeParent) {
  TCls* early = DeclareCls(Root, "TLateNative");
  auto* kept = New<TVarItem>(early);
  early->PutItem("Kept", kept);
  TCls* mirrored = GetClsForClass(TLateNative::StaticClass());
  EXPECT_EQ(mirrored, early);
  EXPECT_EQ(early->Owner(), FindCls("TComponent"));
  EXPECT_EQ(early->NativeClass(), TLateNative::StaticClass());
  EXPECT_EQ(early->FindItem("kept"), kept);
  EXPECT_NE(early->ItemByNameDeep("Name"), nullptr);  // TComponent's property, through the parent
}

TEST_F(Symbols, InstanceClassesTakeAnExplicitParent) {
  TCls* parent = NewClass("TExplicit");
  auto* inherited = New<TVarItem>(parent);
  parent->PutItem("Inherited", inherited);
  auto* inst = New<TSiteInstanceCls>(nullptr);
  inst->SetName(UniqueName("TInst_"));
  inst->SetClsParent(parent);
  EXPECT_EQ(inst->ClsParent(), parent);
  EXPECT_EQ(inst->ItemByNameDeep("inherited"), inherited);
  inst->Free();
}

}  // namespace
}  // namespace qor::test
