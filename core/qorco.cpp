/*
 * Pairs objects that are not components with a component, so they can take part in free
 * notification. FreeNotifyObjects finds the component on each side and links the two; a removal
 * then travels through the companion to the object's Notification. A collection item and its item
 * component point at each other, and either may be made first, the file-level pending pointers
 * handing it to the constructor of the second. TItemList uses these links to drop entries, and one
 * such list serves as the register of tracked objects. InitQorCoUnit fills the interface tables
 * that the lookups use, so it must run before them.
 */
#include "core/qorco.h"

#include <utility>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"

namespace qor {

namespace {

// Handed from the side made first to the side made next, so neither makes a second partner.
TCoItemComponent* PendingItemComponent = nullptr;
TCoCollectionItem* PendingItem = nullptr;

// Made by the first TrackObject and freed by DoneQorCoUnit; while it is null, no object counts as
// tracked.
TItemList* TrackedObjects = nullptr;

TCoComponent* MakeCompanion(TObject* self, TCoNotifyHandler handler) {
  return New<TCoComponent>(self, std::move(handler));
}

void FreeCompanion(TCoComponent*& comp) noexcept {
  // The field is cleared before the free, so code running during the teardown finds no half-dead
  // companion through it.
  if (TCoComponent* c = std::exchange(comp, nullptr)) {
    try {
      c->Free();
    } catch (...) {
      // Nothing is thrown out of a teardown.
    }
  }
}

// The own interface table as a QueryInterface answer.
HRESULT TableQuery(TObject* self, const TGUID& iid, void** obj) {
  return self->GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// The IInterface entry of a class with more than one IInterface base: through the named one.
template <class T, class Via>
void AddUnknownEntry() {
  TInterfaceEntry unk;
  unk.IID = IInterface::IID;
  unk.Name = "IInterface";
  unk.Get = [](TObject* o, void** out) -> IInterface* {
    // A direct cast from T to IInterface would be ambiguous. The address handed out is that of the
    // interface part, which can differ from o.
    IInterface* i = static_cast<Via*>(static_cast<T*>(o));
    *out = i;
    return i;
  };
  T::StaticClassInfo()->AddInterface(unk);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TCoComponent::TCoComponent(TObject* CoObject, TCoNotifyHandler Handler)
    : TComponent(nullptr), FCoObject(CoObject), FOnNotify(std::move(Handler)) {}

void TCoComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A component made through the class factory has no handler and does just the inherited part.
  if (FOnNotify) FOnNotify(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// The lazily made companions. Each class repeats the same few lines over its own base.

#define QOR_CO_COMPANION_IMPL(Class, Base)                                               \
  Class::~Class() { FreeCompanion(FCoComponent); }                                       \
  void Class::BeforeDestruction() {                                                      \
    FreeCompanion(FCoComponent);                                                         \
    Base::BeforeDestruction();                                                           \
  }                                                                                      \
  void Class::Notification(TComponent*, TOperation) {}                                   \
  TComponent* Class::GetComponent() {                                                    \
    if (!FCoComponent)                                                                   \
      FCoComponent = MakeCompanion(this, [this](TComponent* c, TOperation op) { Notification(c, op); }); \
    return FCoComponent;                                                                 \
  }

// The companion is freed in BeforeDestruction, where virtual calls still reach the descendant's
// Notification. The destructor repeats it for an object destroyed without that step, or whose
// GetComponent made a new companion in between. The handler holds a bare this, so the companion
// must not outlive its object.
QOR_CO_COMPANION_IMPL(TCoObject, TObject)
QOR_CO_COMPANION_IMPL(TCoList, TList)
QOR_CO_COMPANION_IMPL(TCoPersistent, TPersistent)
QOR_CO_COMPANION_IMPL(TCoCollection, TCollection)
QOR_CO_COMPANION_IMPL(TCoStringList, TStringList)
QOR_CO_COMPANION_IMPL(TCoInterfacedObject, TInterfacedObject)
#undef QOR_CO_COMPANION_IMPL

HRESULT TCoObject::QueryInterface(const TGUID& iid, void** obj) { return TableQuery(this, iid, obj); }
HRESULT TCoList::QueryInterface(const TGUID& iid, void** obj) { return TableQuery(this, iid, obj); }
HRESULT TCoPersistent::QueryInterface(const TGUID& iid, void** obj) { return TableQuery(this, iid, obj); }
HRESULT TCoCollection::QueryInterface(const TGUID& iid, void** obj) { return TableQuery(this, iid, obj); }
HRESULT TCoStringList::QueryInterface(const TGUID& iid, void** obj) { return TableQuery(this, iid, obj); }

void TCoStringList::PutSlot(int index, const TObjectSlot& slot) {
  TStringList::PutSlot(index, slot);
  // An object without a component is stored all the same; the False result is ignored and no link
  // exists.
  if (TObject* obj = slot.Held()) FreeNotifyObjects(this, obj);
}

// ---------------------------------------------------------------------------------------------

TCoItemComponent::TCoItemComponent(TComponent* AOwner) : TComponent(AOwner) {
  if (TCoCollectionItem* item = std::exchange(PendingItem, nullptr)) {
    // Made by its item, which already has its collection: no later insertion is its parent.
    // (Hearing them made every new item component walk all earlier ones, and a sibling
    // collection's host arriving moved the item there.)
    FItem = item;
    item->FItemComponent = this;
  } else {
    HearInsertions();  // a parent read after this component attaches it when inserted
  }
}

TCoItemComponent::~TCoItemComponent() {
  // Freed without Free: only the back link.
  if (FItem) std::exchange(FItem, nullptr)->FItemComponent = nullptr;
}

void TCoItemComponent::AfterConstruction() {
  TComponent::AfterConstruction();
  // Not possible in the constructor: GetParentCollection is virtual and would resolve to the base
  // there, which answers nil.
  AttachToParent(Owner());
}

void TCoItemComponent::BeforeDestruction() {
  // Read before the inherited teardown, so the later choice does not depend on what that does to
  // the owner.
  bool owned = Owner() != nullptr;
  // The partners hear of the removal while the item is still known.
  TComponent::BeforeDestruction();
  // Both pointers are cut before the item is freed. The item's own BeforeDestruction then finds no
  // component and does not free this one again.
  if (TCoCollectionItem* item = std::exchange(FItem, nullptr)) {
    item->FItemComponent = nullptr;
    if (owned) item->Free();
  }
}

// With this answer AttachToParent does nothing. An override should answer nil for components that
// are not its host, since each insertion heard is tried as a parent.
TCoCollection* TCoItemComponent::GetParentCollection(TComponent*) { return nullptr; }

// Brings the component and its item into the collection Parent offers: makes the item when there
// is none, moves it when it sits elsewhere, and does nothing when it is already there.
void TCoItemComponent::AttachToParent(TComponent* Parent) {
  TCoCollection* coll = Parent ? GetParentCollection(Parent) : nullptr;
  if (!coll) return;
  if (!Owner()) Parent->InsertComponent(this);
  if (!FItem) {
    TClass ic = coll->ItemClass();
    // Checked before the pending pointer is set, because only the TCoCollectionItem constructor
    // picks it up.
    if (!ic->InheritsFrom(TCoCollectionItem::StaticClass())) return;
    PendingItemComponent = this;
    try {
      // The item's constructor takes the pending component and links both sides, so its
      // AfterConstruction finds a component and makes no second one.
      ic->Construct(coll);
    } catch (...) {
      // If construction failed before the pointer was taken, the next unrelated item would
      // otherwise link itself to this component.
      PendingItemComponent = nullptr;
      throw;
    }
    PendingItemComponent = nullptr;
  } else if (FItem->Collection() != coll) {
    // This can come back here through SetParentComponent; the second pass ends once the item's
    // collection is the one the parent offers.
    FItem->SetCollection(coll);
  }
}

void TCoItemComponent::SetParentComponent(TComponent* Value) {
  TComponent::SetParentComponent(Value);
  AttachToParent(Value);
}

void TCoItemComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (FItem) FItem->Notification(AComponent, Operation);
  // The component's own insertion is skipped, as it cannot be its own parent.
  if (Operation == opInsert && AComponent && AComponent != this) AttachToParent(AComponent);
}

TObject* TCoItemComponent::GetCoObject() { return FItem; }

// ---------------------------------------------------------------------------------------------

TCoCollectionItem::TCoCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {
  if (TCoItemComponent* ic = std::exchange(PendingItemComponent, nullptr)) {
    FItemComponent = ic;
    ic->FItem = this;
  }
}

TCoCollectionItem::~TCoCollectionItem() {
  if (FItemComponent) std::exchange(FItemComponent, nullptr)->FItem = nullptr;
}

void TCoCollectionItem::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  // Waits until the object is fully built, so that a descendant's ItemComponentClass is the one
  // asked.
  EnsureItemComponent(Collection());
}

void TCoCollectionItem::BeforeDestruction() {
  if (TCoItemComponent* ic = FItemComponent) {
    // The owner decides who frees the component: an owned one is only unlinked, one without owner
    // goes with the item.
    if (ic->Owner()) {
      // The owner frees it; it stays without an item.
      ic->FItem = nullptr;
      FItemComponent = nullptr;
    } else {
      // Freed with the item; its partners still learn which item goes.
      try {
        ic->Free();
      } catch (...) {
      }
      // Free normally clears this through the component's BeforeDestruction; the line also covers
      // a Free that threw before that.
      FItemComponent = nullptr;
    }
  }
  TCollectionItem::BeforeDestruction();
}

// Does nothing when a component exists. Otherwise the new component's constructor sets the links
// on both sides through PendingItem, so the result of Construct is not needed.
void TCoCollectionItem::EnsureItemComponent(TCollection* ACollection) {
  if (FItemComponent) return;
  TClass cls = ItemComponentClass();
  if (!cls || !cls->InheritsFrom(TCoItemComponent::StaticClass()))
    throw EInvalidCast(ClassName() + ": the item component class is no TCoItemComponent");
  auto* coll = Cast<TCoCollection>(ACollection);
  // A null collection, or one that is no TCoCollection, gives a component without owner, which is
  // later freed with the item.
  TComponent* owner = coll ? coll->GetItemComponentOwner() : nullptr;
  PendingItem = this;
  try {
    cls->Construct(owner);
  } catch (...) {
    // A pointer left behind would tie the next item component made to this item.
    PendingItem = nullptr;
    throw;
  }
  PendingItem = nullptr;
}

void TCoCollectionItem::SetCollection(TCollection* Value) {
  // Read first, because after the inherited call Collection() may already answer the new one.
  TCollection* old = Collection();
  TCollectionItem::SetCollection(Value);
  if (FItemComponent && Value && Value != old) {
    auto* coll = Cast<TCoCollection>(Value);
    // Between two collections with the same component owner nothing is reparented. With a null
    // Value the component keeps its owner.
    if (coll && coll->GetItemComponentOwner() && FItemComponent->Owner() != coll->GetItemComponentOwner())
      FItemComponent->SetParentComponent(coll->GetItemComponentOwner());
  }
}

void TCoCollectionItem::Notification(TComponent*, TOperation) {}

HRESULT TCoCollectionItem::QueryInterface(const TGUID& iid, void** obj) {
  if (GetInterface(iid, obj)) return S_OK;
  if (FItemComponent) return FItemComponent->QueryInterface(iid, obj);
  return E_NOINTERFACE;
}

TComponent* TCoCollectionItem::GetComponent() {
  EnsureItemComponent(Collection());
  return FItemComponent;
}

// ---------------------------------------------------------------------------------------------

TObject* TItemList::GetItem(int Index) const { return static_cast<TObject*>(Items(RealIndex(Index))); }

// With three entries, -1 becomes 3 - 1 = 2, the last, and -3 becomes 0. -4 becomes -1 and goes to
// the list as it is.
void TItemList::SetItem(int Index, TObject* Obj) { SetItems(RealIndex(Index), Obj); }

void TItemList::Notify(const TObjectSlot& Slot, TListNotification Action) {
  TCoList::Notify(Slot, Action);
  // Linking here rather than in Add covers other ways of adding that report lnAdded. It makes the
  // companions of the list and of the object if they are missing.
  if (Action == lnAdded && Slot.Ptr) FreeNotifyObjects(this, static_cast<TObject*>(Slot.Ptr));
}

void TItemList::Notification(TComponent* AComponent, TOperation Operation) {
  TCoList::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // Asked before anything is removed, while the component can still name its object.
  TObject* obj = ObjectOfComponent(AComponent);
  // Repeated until nothing is found, since the same object may be in the list more than once.
  while (TList::Remove(AComponent) >= 0) {
  }
  // A companion is not itself an entry, so the object behind it is removed. For an ordinary
  // component both are the same and the first loop was enough.
  if (obj && obj != AComponent)
    while (TList::Remove(obj) >= 0) {
    }
}

// ---------------------------------------------------------------------------------------------

TComponent* ComponentOfObject(TObject* Obj) {
  if (!Obj) return nullptr;
  if (auto* c = Cast<TComponent>(Obj)) return c;
  IPtr<IInterfaceComponentReference> ref;
  // Asking can create the companion, so this lookup is not free of side effects.
  if (Obj->GetInterface(ref)) return ref->GetComponent();
  return nullptr;
}

// Can answer null for a component that is not null: an item component without an item, or a
// companion without a handler.
TObject* ObjectOfComponent(TComponent* Comp) {
  if (!Comp) return nullptr;
  if (auto* c = Cast<TCoComponent>(Comp)) return c->GetCoObject();
  if (auto* c = Cast<TCoItemComponent>(Comp)) return c->Item();
  IPtr<ICoComponent> co;
  if (GetIntfEx(Comp, co)) return co->GetCoObject();
  return Comp;
}

bool ComponentIsObject(TComponent* AComponent, TObject* Obj) {
  // Without the null test, a companion that stands for no object would match a null Obj.
  if (!AComponent || !Obj) return false;
  return AComponent == Obj || ObjectOfComponent(AComponent) == Obj;
}

bool ObjectIsComponent(TObject* Obj, TComponent* AComponent) { return ComponentIsObject(AComponent, Obj); }

bool FreeNotifyObjects(TObject* A, TObject* B) {
  if (!A || !B) return false;
  // Both sides are looked up before the test, so A may have gained a companion even when the
  // answer is False.
  TComponent* ca = ComponentOfObject(A);
  TComponent* cb = ComponentOfObject(B);
  if (!ca || !cb) return false;
  ca->FreeNotification(cb);
  return true;
}

bool FreeNotifyObjectComponent(TObject* Obj, TComponent* Comp) { return FreeNotifyObjects(Obj, Comp); }
bool FreeNotifyComponentObject(TComponent* Comp, TObject* Obj) { return FreeNotifyObjects(Comp, Obj); }

// Tells whether a component can be had without making one, unlike ComponentOfObject.
bool HasCompanionComponent(TObject* Obj) {
  return Obj && (Is<TComponent>(Obj) || ObjSupports(Obj, IInterfaceComponentReference::IID));
}

TObject* TrackObject(TObject* Obj) {
  if (!Obj) return nullptr;
  if (!TrackedObjects) TrackedObjects = New<TItemList>();
  // Keeps one entry per object. Adding also links it for free notification; an object that has no
  // component must be taken out with UntrackObject before it is freed.
  if (TrackedObjects->IndexOf(Obj) < 0) TrackedObjects->Add(Obj);
  return Obj;
}

void UntrackObject(TObject* Obj) {
  if (TrackedObjects && Obj)
    while (TrackedObjects->Remove(Obj) >= 0) {
    }
}

bool IsObjectTracked(TObject* Obj) { return Obj && TrackedObjects && TrackedObjects->IndexOf(Obj) >= 0; }

TObject* TrackedObjectOrNil(TObject* Obj) { return IsObjectTracked(Obj) ? Obj : nullptr; }

// ---------------------------------------------------------------------------------------------

void InitQorCoUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCoComponent>().Implements<ICoComponent>();
  DefineClass<TCoItemComponent>().Implements<ICoComponent>();
  DefineClass<TCoObject>().Implements<IInterface>().Implements<IInterfaceComponentReference>();
  DefineClass<TCoList>().Implements<IInterface>().Implements<IInterfaceComponentReference>();
  DefineClass<TCoPersistent>().Implements<IInterface>().Implements<IInterfaceComponentReference>();
  DefineClass<TCoCollection>();
  // Implements<IInterface> is not used here because the class reaches IInterface by more than one
  // base; the entry names the path to take.
  AddUnknownEntry<TCoCollection, IInterfaceComponentReference>();
  TClassBuilder<TCoCollection>(TCoCollection::StaticClassInfo()).Implements<IInterfaceComponentReference>();
  DefineClass<TCoStringList>().Implements<IInterfaceComponentReference>();
  AddUnknownEntry<TCoStringList, IInterfaceComponentReference>();
  DefineClass<TCoInterfacedObject>().Implements<IInterfaceComponentReference>();
  DefineClass<TCoCollectionItem>().Implements<IInterface>().Implements<IInterfaceComponentReference>();
  DefineClass<TItemList>();
}

// The pointer is null afterwards, so lookups answer False and a later TrackObject would start a
// new register.
void DoneQorCoUnit() { FreeAndNil(TrackedObjects); }

}  // namespace qor
