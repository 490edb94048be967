#include <gtest/gtest.h>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "tests/classes/fixtures.h"

namespace qor::test {
namespace {

TEST(Object, ClassInformation) {
  TDemo* d = New<TDemo>(nullptr);
  EXPECT_EQ(d->ClassName(), "TDemo");
  EXPECT_EQ(d->ClassType(), TDemo::StaticClass());
  EXPECT_EQ(d->ClassParent(), TLogged::StaticClass());
  EXPECT_TRUE(d->InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(d->InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(d->InheritsFrom(TCollection::StaticClass()));
  EXPECT_TRUE(d->ClassNameIs("tdemo"));
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
  EXPECT_TRUE(Is<TComponent>(d));
  EXPECT_FALSE(Is<TComponent>(nullptr));
  EXPECT_EQ(Cast<TCollection>(d), nullptr);
  EXPECT_EQ(As<TLogged>(d), d);
  EXPECT_EQ(As<TLogged>(nullptr), nullptr);
  EXPECT_THROW(As<TCollection>(d), EInvalidCast);
  EXPECT_EQ(d->Constructed, 1);  // AfterConstruction ran once, after the whole constructor chain
  d->Free();
}

TEST(Object, VirtualConstructionThroughTheRegistry) {
  TComponent* owner = New<TComponent>(nullptr);
  TClass cls = FindClass("tDemo");
  EXPECT_EQ(cls, TDemo::StaticClass());
  EXPECT_EQ(cls->CreateKind(), TCreateKind::Component);
  TComponent* c = CreateComponent(cls, owner);
  ASSERT_TRUE(Is<TDemo>(c));
  EXPECT_EQ(c->Owner(), owner);
  EXPECT_EQ(static_cast<TDemo*>(c)->Constructed, 1);
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  EXPECT_THROW(CreateComponent(TDemoItem::StaticClass(), owner), EInvalidCast);
  // A plain class and an abstract one.
  TObject* obj = TObject::StaticClass()->Construct();
  EXPECT_EQ(obj->ClassType(), TObject::StaticClass());
  obj->Free();
  // The registry: aliases, the same class twice, another class under a taken name.
  RegisterClassAlias(TLogged::StaticClass(), "TLoggedAlias");
  EXPECT_EQ(FindClass("TLOGGEDALIAS"), TLogged::StaticClass());
  EXPECT_NO_THROW(RegisterClass(TDemo::StaticClass()));
  EXPECT_THROW(RegisterClassAlias(TDemo::StaticClass(), "TLoggedAlias"), EFilerError);
  UnRegisterClass(TLogged::StaticClass());
  EXPECT_EQ(GetClass("TLoggedAlias"), nullptr);
  EXPECT_EQ(GetClass("TLogged"), nullptr);
  RegisterClass(TLogged::StaticClass());
  owner->Free();
}

struct TFailing : TComponent {
  QOR_CLASS(TFailing, TComponent)
  explicit TFailing(TComponent* AOwner) : TComponent(AOwner) {}
  void AfterConstruction() override {
    TComponent::AfterConstruction();
    throw EInvalidOperation("refused");
  }
};

TEST(Object, AFailedAfterConstructionFreesTheObject) {
  TComponent* owner = New<TComponent>(nullptr);
  EXPECT_THROW(New<TFailing>(owner), EInvalidOperation);
  EXPECT_EQ(owner->ComponentCount(), 0);
  owner->Free();
}

TEST(Object, PublishedMethodsAndEvents) {
  TDemo* d = New<TDemo>(nullptr);
  void* code = d->MethodAddress("CLICK");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(d->MethodName(code), "Click");
  EXPECT_EQ(d->MethodAddress("Nothing"), nullptr);
  EXPECT_EQ(d->MethodName(nullptr), "");
  // An event bound by method name, then fired through its typed thunk.
  SetMethodProp(d, "OnChange", MethodOf(d, "Click"));
  ASSERT_TRUE(d->FOnChange.Assigned());
  d->FOnChange(d);
  EXPECT_EQ(d->Clicks, std::vector<std::string>{"TDemo"});
  TMethod m = GetMethodProp(d, "OnChange");
  EXPECT_EQ(m.Code, code);
  EXPECT_EQ(m.Data, static_cast<TObject*>(d));
  // A method of another shape is refused by the event, and cannot be called through it.
  EXPECT_THROW(SetMethodProp(d, "OnChange", MethodOf(d, "Twice")), EInvalidCast);
  TNotifyEvent wrong(MethodOf(d, "Twice"));
  EXPECT_THROW(wrong(d), EInvalidCast);
  TEvent<int(int)> twice(MethodOf(d, "Twice"));
  EXPECT_EQ(twice(21), 42);
  // Data that is not of the method's class.
  TComponent* plain = New<TComponent>(d);
  TNotifyEvent foreign(TMethod{code, static_cast<TObject*>(plain)});
  EXPECT_THROW(foreign(nullptr), EInvalidCast);
  SetMethodProp(d, "OnChange", TMethod{});
  EXPECT_THROW(d->FOnChange(d), EInvalidOperation);
  d->Free();
}

TEST(Object, InterfacesCountedAndUncounted) {
  TCounted::Destroyed = 0;
  {
    IPtr<IDemo> demo;
    TCounted* obj = New<TCounted>();
    EXPECT_EQ(obj->RefCount(), 0);
    ASSERT_TRUE(Supports(obj, demo));
    EXPECT_EQ(demo->Answer(), 7);
    IPtr<IInterface> unk;
    ASSERT_TRUE(Supports(demo.get(), unk));  // through QueryInterface
    EXPECT_EQ(obj->RefCount(), 2);
    IPtr<IOther> other;
    EXPECT_FALSE(Supports(demo.get(), other));
    EXPECT_FALSE(other);
    // Freeing a referenced counted object is refused.
    EXPECT_THROW(obj->Free(), EInvalidOperation);
  }
  EXPECT_EQ(TCounted::Destroyed, 1);

  TDemo* d = New<TDemo>(nullptr);
  IPtr<IDemo> demo;
  ASSERT_TRUE(Supports(d, demo));
  EXPECT_EQ(demo->_AddRef(), -1);
  EXPECT_EQ(demo->_Release(), -1);
  IPtr<IInterfaceComponentReference> ref;
  ASSERT_TRUE(Supports(demo.get(), ref));
  EXPECT_EQ(ref->GetComponent(), d);
  demo = nullptr;
  ref = nullptr;
  d->Free();  // no count keeps it
}

TEST(Object, ComObjectLinkAnswersWhatTheComponentLacks) {
  TComponent* c = New<TComponent>(nullptr);
  IPtr<IDemo> demo;
  EXPECT_FALSE(Supports(static_cast<IInterface*>(static_cast<IInterfaceComponentReference*>(c)), demo));
  TCounted* companion = New<TCounted>();
  IPtr<IInterface> keep;
  Supports(companion, keep);
  c->SetVCLComObject(keep.get());
  ASSERT_TRUE(Supports(static_cast<IInterface*>(static_cast<IInterfaceComponentReference*>(c)), demo));
  EXPECT_EQ(demo->Answer(), 7);
  // The own table still answers first.
  IPtr<IInterfaceComponentReference> ref;
  ASSERT_TRUE(Supports(static_cast<IInterface*>(static_cast<IInterfaceComponentReference*>(c)), ref));
  EXPECT_EQ(ref->GetComponent(), c);
  c->SetVCLComObject(nullptr);
  ref = nullptr;  // an uncounted interface must not outlive its component
  c->Free();
}

struct TWatcher : TComponent {
  QOR_CLASS(TWatcher, TComponent)
  explicit TWatcher(TComponent* o) : TComponent(o) {}
  TWeakRef* Ref = nullptr;
  bool SawNil = false;
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) SawNil = Ref->Get() == nullptr;
  }
};

TEST(Object, WeakReferencesReadNilOnceFreed) {
  TDemo* d = New<TDemo>(nullptr);
  TWeakRef ref(d);
  EXPECT_EQ(ref.Get(), static_cast<TWeakTarget*>(d));
  TWatcher* w = New<TWatcher>(nullptr);
  w->Ref = &ref;
  w->FreeNotification(d);
  d->Free();
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_TRUE(ref.IsBound());
  EXPECT_TRUE(w->SawNil);  // already nil while the partners hear of the removal
  EXPECT_FALSE(TWeakRef(w).Get() == nullptr);
  w->Free();
}

TEST(Object, GlobalComponentFinders) {
  TComponent* form = New<TComponent>(nullptr);
  form->SetName("MainForm");
  int h = RegisterFindGlobalComponentProc([form](const std::string& n) -> TComponent* {
    return SameText(n, form->Name()) ? form : nullptr;
  });
  EXPECT_EQ(FindGlobalComponent("mainform"), form);
  EXPECT_EQ(FindGlobalComponent("Other"), nullptr);
  // A namesake in a narrower scope, registered first, is found before it; then the older finder.
  TComponent* near = New<TComponent>(nullptr);
  near->SetName("MainForm");
  int first = RegisterFindGlobalComponentProc(
      [near](const std::string& n) -> TComponent* { return SameText(n, near->Name()) ? near : nullptr; }, true);
  int last = RegisterFindGlobalComponentProc([](const std::string&) -> TComponent* { return nullptr; });
  EXPECT_EQ(FindGlobalComponent("MainForm"), near);
  UnregisterFindGlobalComponentProc(first);
  UnregisterFindGlobalComponentProc(last);
  EXPECT_EQ(FindGlobalComponent("MainForm"), form);
  near->Free();
  UnregisterFindGlobalComponentProc(h);
  EXPECT_EQ(FindGlobalComponent("MainForm"), nullptr);
  form->Free();
}

}  // namespace
}  // namespace qor::test
