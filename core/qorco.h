#pragma once
// Companion components: plain objects, lists, persistent objects, collections, collection items
// and string lists take part in free notification through a small component made when first
// needed, which forwards the notifications to the object's own virtual Notification. These
// objects answer IInterface without counting references; they are freed by their owners.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/strings.h"

namespace qor {

class TCoCollection;
class TCoCollectionItem;

// The object a component stands for.
struct ICoComponent : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{E264EE90-A651-4B6B-8CD4-A12562414B4C}");
  static constexpr const char* Name = "ICoComponent";
  virtual TObject* GetCoObject() = 0;

 protected:
  ~ICoComponent() = default;
};

using TCoNotifyHandler = std::function<void(TComponent* AComponent, TOperation Operation)>;

// The companion of one object: hears the notifications and hands them to the object.
class TCoComponent : public TComponent, public ICoComponent {
  QOR_CLASS(TCoComponent, TComponent)
  // A companion without owner for CoObject.
  TCoComponent(TObject* CoObject, TCoNotifyHandler Handler);
  // The class factory's form: no handler, no object.
  explicit TCoComponent(TComponent* AOwner) : TComponent(AOwner) {}

  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The object it belongs to; nil without a handler.
  TObject* GetCoObject() override { return FOnNotify ? FCoObject : nullptr; }
  QOR_IINTERFACE_FORWARD(TComponent)

 private:
  TObject* FCoObject = nullptr;
  TCoNotifyHandler FOnNotify;
};

// ---------------------------------------------------------------------------------------------
// Objects with a companion made on demand. GetComponent (IInterfaceComponentReference) makes it;
// the object frees it before it goes, while it is still whole, so the partners can still tell
// which object leaves.

class TCoObject : public TObject, public IInterfaceComponentReference {
  QOR_CLASS(TCoObject, TObject)
  TCoObject() = default;
  ~TCoObject() override;
  void BeforeDestruction() override;
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // The own interface table: S_OK or E_NOINTERFACE.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }

 private:
  TCoComponent* FCoComponent = nullptr;
};

class TCoList : public TList, public IInterfaceComponentReference {
  QOR_CLASS(TCoList, TList)
  TCoList() = default;
  ~TCoList() override;
  void BeforeDestruction() override;
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }

 private:
  TCoComponent* FCoComponent = nullptr;
};

class TCoPersistent : public TPersistent, public IInterfaceComponentReference {
  QOR_CLASS(TCoPersistent, TPersistent)
  TCoPersistent() = default;
  ~TCoPersistent() override;
  void BeforeDestruction() override;
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }

 private:
  TCoComponent* FCoComponent = nullptr;
};

class TCoCollection : public TCollection, public IInterfaceComponentReference {
  QOR_CLASS(TCoCollection, TCollection)
  explicit TCoCollection(TClass ItemClass) : TCollection(ItemClass) {}
  ~TCoCollection() override;
  void BeforeDestruction() override;
  // The owner of the items' companion components (nil: they have none). Descendants answer their
  // owner component so the items' components are owned and streamed by it.
  virtual TComponent* GetItemComponentOwner() const { return nullptr; }
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }
  TClass GetItemClass() const noexcept { return ItemClass(); }

 private:
  TCoComponent* FCoComponent = nullptr;
};

// Storing an object at a line also links the list and the object for free notification.
class TCoStringList : public TStringList, public IInterfaceComponentReference {
  QOR_CLASS(TCoStringList, TStringList)
  TCoStringList() = default;
  ~TCoStringList() override;
  void BeforeDestruction() override;
  void PutSlot(int index, const TObjectSlot& slot) override;
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }

 private:
  TCoComponent* FCoComponent = nullptr;
};

// Keeps the counting of TInterfacedObject; answers IInterfaceComponentReference besides.
class TCoInterfacedObject : public TInterfacedObject, public IInterfaceComponentReference {
  QOR_CLASS(TCoInterfacedObject, TInterfacedObject)
  TCoInterfacedObject() = default;
  ~TCoInterfacedObject() override;
  void BeforeDestruction() override;
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  TComponent* GetComponent() override;
  TCoComponent* CoComponent() const noexcept { return FCoComponent; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)

 private:
  TCoComponent* FCoComponent = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Collection items that stand as components, and the components that stand for them.

// A component standing for one collection item, so the item can be streamed and found like a
// component. Made by the item (owned by its collection's item-component owner), or made first,
// while a form is read, and then attaching itself to the collection its parent offers.
class TCoItemComponent : public TComponent, public ICoComponent {
  QOR_CLASS(TCoItemComponent, TComponent)
  explicit TCoItemComponent(TComponent* AOwner);
  ~TCoItemComponent() override;
  // Attaches to the owner once the whole constructor chain has run.
  void AfterConstruction() override;
  // An owned item component frees its item; one without owner only clears the item's back link.
  void BeforeDestruction() override;

  TCoCollectionItem* Item() const noexcept { return FItem; }
  // The collection of Parent into which this component's item belongs; nil in the base.
  virtual TCoCollection* GetParentCollection(TComponent* Parent);
  void AttachToParent(TComponent* Parent);
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override { return Owner(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TObject* GetCoObject() override;
  QOR_IINTERFACE_FORWARD(TComponent)

 private:
  friend class TCoCollectionItem;
  TCoCollectionItem* FItem = nullptr;
};

class TCoCollectionItem : public TCollectionItem, public IInterfaceComponentReference {
  QOR_CLASS(TCoCollectionItem, TCollectionItem)
  explicit TCoCollectionItem(TCollection* Collection);
  ~TCoCollectionItem() override;
  // Joins the collection, then makes the item component.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Moving to another collection reparents the item component to that collection's owner.
  void SetCollection(TCollection* Value) override;

  TCoItemComponent* ItemComponent() const noexcept { return FItemComponent; }
  // The class of the companion (a TCoItemComponent registered with DefineClass).
  virtual TClass ItemComponentClass() const { return TCoItemComponent::StaticClass(); }
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // The own table, then the item component's answer.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  // The item component, made with the current collection when missing.
  TComponent* GetComponent() override;
  void EnsureItemComponent(TCollection* ACollection);

 private:
  friend class TCoItemComponent;
  TCoItemComponent* FItemComponent = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A list of objects that drops an object (or the object a freed component stands for) when it is
// freed. Negative indexes count from the end.
class TItemList : public TCoList {
  QOR_CLASS(TItemList, TCoList)
  TItemList() = default;
  int Add(TObject* Obj) { return TList::Add(Obj); }
  int Remove(TObject* Obj) { return TList::Remove(Obj); }
  TObject* GetItem(int Index) const;
  void SetItem(int Index, TObject* Obj);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Notify(const TObjectSlot& Slot, TListNotification Action) override;
  int RealIndex(int Index) const { return Index < 0 ? Count() + Index : Index; }
};

// ---------------------------------------------------------------------------------------------

// Links the components standing for A and B for mutual free notification; False when one is
// missing.
bool FreeNotifyObjects(TObject* A, TObject* B);
bool FreeNotifyObjectComponent(TObject* Obj, TComponent* Comp);
bool FreeNotifyComponentObject(TComponent* Comp, TObject* Obj);
// Obj itself for a component, else the component its IInterfaceComponentReference gives.
TComponent* ComponentOfObject(TObject* Obj);
// The object a companion, an item component or an ICoComponent stands for; else the component.
TObject* ObjectOfComponent(TComponent* Comp);
bool ComponentIsObject(TComponent* AComponent, TObject* Obj);
bool ObjectIsComponent(TObject* Obj, TComponent* AComponent);
inline bool SameComponent(const TComponent* A, const TComponent* B) { return A == B; }
bool HasCompanionComponent(TObject* Obj);

// The process-wide register of live objects: a tracked object that takes part in free
// notification leaves it when freed.
TObject* TrackObject(TObject* Obj);
void UntrackObject(TObject* Obj);
bool IsObjectTracked(TObject* Obj);
TObject* TrackedObjectOrNil(TObject* Obj);

// Unit start-up: registers the classes. DoneQorCoUnit frees the register of live objects.
void InitQorCoUnit();
void DoneQorCoUnit();

}  // namespace qor
