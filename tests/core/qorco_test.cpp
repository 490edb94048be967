#include <gtest/gtest.h>

#include "core/qorco.h"
#include "core/qorsys.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Records the removals its companion hears of.
class TWatcher : public TCoObject {
  QOR_CLASS(TWatcher, TCoObject)
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && ComponentIsObject(AComponent, Watched)) Watched = nullptr;
  }
  TObject* Watched = nullptr;
};

TEST(CoObject, AnswersWithoutCountingAndTakesPartInFreeNotification) {
  auto* obj = New<TCoObject>();
  IPtr<IInterface> unk;
  ASSERT_TRUE(Supports(obj, unk));
  IPtr<IInterfaceComponentReference> ref;
  ASSERT_TRUE(Supports(obj, ref));
  EXPECT_EQ(obj->_AddRef(), -1);
  EXPECT_EQ(obj->_Release(), -1);
  EXPECT_EQ(obj->CoComponent(), nullptr);
  TComponent* comp = ref->GetComponent();
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(ComponentOfObject(obj), comp);
  EXPECT_EQ(ObjectOfComponent(comp), obj);
  EXPECT_TRUE(ComponentIsObject(comp, obj));
  EXPECT_TRUE(ObjectIsComponent(obj, comp));
  EXPECT_TRUE(HasCompanionComponent(obj));
  unk = nullptr;
  ref = nullptr;

  auto* watcher = New<TWatcher>();
  watcher->Watched = obj;
  EXPECT_TRUE(FreeNotifyObjects(watcher, obj));
  obj->Free();
  EXPECT_EQ(watcher->Watched, nullptr);
  watcher->Free();
}

TEST(CoObject, ObjectsWithoutCompanionAreNotLinked) {
  TPlainObj plain;
  auto* co = New<TCoObject>();
  EXPECT_FALSE(FreeNotifyObjects(co, &plain));
  EXPECT_FALSE(FreeNotifyObjects(co, nullptr));
  EXPECT_FALSE(HasCompanionComponent(&plain));
  EXPECT_EQ(ComponentOfObject(&plain), nullptr);
  auto* comp = New<TPropHost>(nullptr);
  EXPECT_EQ(ObjectOfComponent(comp), comp);
  EXPECT_EQ(ComponentOfObject(comp), comp);
  EXPECT_TRUE(FreeNotifyObjectComponent(co, comp));
  co->Free();
  comp->Free();
}

TEST(CoBases, EveryBaseAnswersItsComponentReference) {
  TObject* objs[] = {New<TCoList>(), New<TCoPersistent>(), New<TCoCollection>(TCoCollectionItem::StaticClass()),
                     New<TCoStringList>()};
  for (TObject* o : objs) {
    SCOPED_TRACE(o->ClassName());
    EXPECT_TRUE(HasCompanionComponent(o));
    TComponent* c = ComponentOfObject(o);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ObjectOfComponent(c), o);
  }
  for (TObject* o : objs) o->Free();

  // The counted one keeps its counting.
  IPtr<IInterfaceComponentReference> ref;
  {
    IPtr<IInterface> keep(static_cast<TInterfacedObject*>(New<TCoInterfacedObject>()));
    auto* obj = static_cast<TCoInterfacedObject*>(static_cast<TInterfacedObject*>(keep.get()));
    ASSERT_TRUE(Supports(keep.get(), ref));
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_EQ(ObjectOfComponent(ref->GetComponent()), obj);
    ref = nullptr;
  }
}

TEST(CoStringList, StoredObjectsAreLinkedForFreeNotification) {
  class TListWatcher : public TCoStringList {
   public:
    int Removed = 0;
    void Notification(TComponent*, TOperation Operation) override { Removed += Operation == opRemove; }
  };
  auto* list = new TListWatcher;
  RunAfterConstruction(list);
  auto* obj = New<TCoObject>();
  list->AddObject("a", obj);
  obj->Free();
  EXPECT_EQ(list->Removed, 1);
  list->Free();
}

TEST(ItemList, DropsFreedObjectsAndCountsNegativeIndexesFromTheEnd) {
  auto* list = New<TItemList>();
  auto* a = New<TCoObject>();
  auto* b = New<TPropHost>(nullptr);
  auto* c = New<TCoObject>();
  list->Add(a);
  list->Add(b);
  list->Add(c);
  EXPECT_EQ(list->GetItem(-1), c);
  EXPECT_EQ(list->GetItem(-3), a);
  EXPECT_EQ(ErrorOf<EListError>([&] { list->GetItem(-4); }), "List index out of bounds (-1)");
  list->SetItem(-1, a);
  EXPECT_EQ(list->GetItem(2), a);
  list->SetItem(-1, c);
  a->Free();  // a companion-carrying object
  b->Free();  // a component
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetItem(0), c);
  EXPECT_EQ(list->Remove(c), 0);
  EXPECT_EQ(list->Remove(c), -1);
  list->Free();
  c->Free();  // the link to the freed list is gone with it
}

TEST(TrackedObjects, AFreedObjectIsNoLongerTracked) {
  EXPECT_FALSE(IsObjectTracked(nullptr));
  EXPECT_EQ(TrackObject(nullptr), nullptr);
  auto* obj = New<TCoObject>();
  EXPECT_EQ(TrackObject(obj), obj);
  TrackObject(obj);
  EXPECT_TRUE(IsObjectTracked(obj));
  EXPECT_EQ(TrackedObjectOrNil(obj), obj);
  obj->Free();
  EXPECT_FALSE(IsObjectTracked(obj));  // compared by address only
  auto* other = New<TCoObject>();
  TrackObject(other);
  UntrackObject(other);
  EXPECT_EQ(TrackedObjectOrNil(other), nullptr);
  other->Free();
}

TEST(ItemComponents, AnItemMakesItsComponentAndAnswersThroughIt) {
  auto* coll = New<TCoCollection>(TCoCollectionItem::StaticClass());
  auto* item = static_cast<TCoCollectionItem*>(coll->Add());
  TCoItemComponent* ic = item->ItemComponent();
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(ic->Item(), item);
  EXPECT_EQ(ic->Owner(), nullptr);
  EXPECT_EQ(item->GetComponent(), ic);
  EXPECT_EQ(ObjectOfComponent(ic), item);
  // Not in the item's own table: answered by its item component.
  void* p = nullptr;
  ASSERT_EQ(item->QueryInterface(ICoComponent::IID, &p), S_OK);
  EXPECT_EQ(static_cast<ICoComponent*>(p)->GetCoObject(), item);
  EXPECT_EQ(item->QueryInterface(ITestIntf::IID, &p), E_NOINTERFACE);
  EXPECT_EQ(item->_AddRef(), -1);
  coll->Free();  // the unowned item component goes with its item
}

TEST(ItemComponents, OwnedComponentsAndItemsFreeEachOtherOneWay) {
  auto* form = New<TPropHost>(nullptr);
  auto* host = New<TItemHost>(form);
  auto* item = static_cast<TCoCollectionItem*>(host->Items->Add());
  TCoItemComponent* ic = item->ItemComponent();
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(ic->Owner(), host);
  EXPECT_TRUE(Is<THostedItemComponent>(ic));
  // Freeing the item leaves the owned component in place, with no item.
  item->Free();
  EXPECT_EQ(host->Items->Count(), 0);
  EXPECT_EQ(ic->Item(), nullptr);
  EXPECT_EQ(ic->Owner(), host);
  // Freeing an owned item component frees its item.
  auto* item2 = static_cast<TCoCollectionItem*>(host->Items->Add());
  item2->ItemComponent()->Free();
  EXPECT_EQ(host->Items->Count(), 0);
  form->Free();
}

TEST(ItemComponents, AComponentMadeFirstJoinsTheCollectionOnceItsParentArrives) {
  auto* form = New<TPropHost>(nullptr);
  // Read first, as a stream may: no collection to join yet.
  auto* ic = New<THostedItemComponent>(form);
  EXPECT_EQ(ic->Item(), nullptr);
  auto* host = New<TItemHost>(form);
  ASSERT_NE(ic->Item(), nullptr);
  EXPECT_EQ(ic->Item()->Collection(), host->Items);
  EXPECT_EQ(host->Items->Count(), 1);
  EXPECT_EQ(ic->Item()->ItemComponent(), ic);
  // A component made after the host joins at once.
  auto* ic2 = New<THostedItemComponent>(form);
  ASSERT_NE(ic2->Item(), nullptr);
  EXPECT_EQ(host->Items->Count(), 2);
  // One owned by a component that does not listen itself still hears of a later parent.
  auto* panel = New<TComponent>(form);
  auto* ic3 = New<THostedItemComponent>(panel);
  EXPECT_EQ(ic3->Item(), nullptr);
  auto* host2 = New<TItemHost>(form);
  ASSERT_NE(ic3->Item(), nullptr);
  EXPECT_EQ(ic3->Item()->Collection(), host2->Items);
  form->Free();
}

TEST(ItemComponents, AComponentMadeByItsItemStaysWithItsCollection) {
  auto* form = New<TPropHost>(nullptr);
  auto* host = New<TItemHost>(form);
  auto* item = static_cast<TCoCollectionItem*>(host->Items->Add());
  TCoItemComponent* ic = item->ItemComponent();
  ASSERT_EQ(ic->Owner(), host);
  // Another collection's host arriving beside it (owned by the same component) is no parent
  // for a component whose item already has a collection.
  auto* other = New<TItemHost>(host);
  EXPECT_EQ(ic->Item(), item);
  EXPECT_EQ(item->Collection(), host->Items);
  EXPECT_EQ(other->Items->Count(), 0);
  // A component read without its item still joins the collection that arrives later.
  auto* panel = New<TComponent>(form);
  auto* late = New<THostedItemComponent>(panel);
  EXPECT_EQ(late->Item(), nullptr);
  auto* host3 = New<TItemHost>(panel);
  ASSERT_NE(late->Item(), nullptr);
  EXPECT_EQ(late->Item()->Collection(), host3->Items);
  EXPECT_EQ(item->Collection(), host->Items);
  form->Free();
}

}  // namespace
}  // namespace qor::test
