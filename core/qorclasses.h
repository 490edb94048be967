#pragma once
// Stock containers: a sorted case-insensitive string list and its owning variant, collections
// whose items are found by name through a shared name index, items that keep their position,
// integer-keyed items, owning object lists and integer stacks. And the base of descriptions
// (named data read from the dictionary) and of object controls (small objects attached to live
// components, binding them to descriptions and answering interfaces on their behalf).

#include <cstdint>
#include <string>
#include <vector>

#include "core/qorco.h"
#include "platform/rtl/tvarrec.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// String lists.

// Sorted and not case sensitive: every lookup is a binary search that ignores letter case; a
// second line equal (ignoring case) to an existing one is ignored.
class TFastStringList : public TStringList {
  QOR_CLASS(TFastStringList, TStringList)
  TFastStringList();
  // Adds the line with its object unless an equal line exists (whose object is then kept).
  int AddObject(const std::string& S, TObject* Obj) override;
  TObject* FindObject(std::string_view S) const;
  // Exception "<Class>.ItemByName('<S>') = nil" when absent.
  TObject* ItemByName(std::string_view S) const;
  bool Remove(std::string_view S);
};

// With OwnsObjects set, the list frees the objects stored with its lines: an object replaced by
// another one, the object of a deleted line, and all of them on Clear and destruction.
class TObjectStringList : public TFastStringList {
  QOR_CLASS(TObjectStringList, TFastStringList)
  TObjectStringList() = default;
  explicit TObjectStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  void BeforeDestruction() override;
  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool v) noexcept { FOwnsObjects = v; }
  void PutSlot(int index, const TObjectSlot& slot) override;
  // A refused duplicate's object is freed when the list owns its objects: the caller handed it over.
  int AddObject(const std::string& S, TObject* Obj) override;
  void Delete(int index) override;
  void Clear() override;
  // Sets the object of every line, first to last, to nil.
  virtual void FreeObjects();

 private:
  bool FOwnsObjects = false;
};

// ---------------------------------------------------------------------------------------------
// Named collections.

class TNamedSubCollection;

class TNamedCollectionItem : public TCoCollectionItem {
  QOR_CLASS(TNamedCollectionItem, TCoCollectionItem)
  explicit TNamedCollectionItem(TCollection* Collection) : TCoCollectionItem(Collection) {}
  // Takes the item's line out of the name index while the item is whole.
  void BeforeDestruction() override;
  // Moving between collections of different name indexes moves the item's line too.
  void SetCollection(TCollection* Value) override;

  const std::string& GetName() const noexcept { return FName; }
  // Calls Changed only when the name index changed.
  virtual void SetName(const std::string& NewName);
  // Keeps the name index in step; answers whether it changed. The name is set in every case.
  bool UpdateName(const std::string& NewName);
  bool HasName() const noexcept { return !FName.empty(); }
  // Position of the item's line in the name index, -1 when not indexed.
  int IndexInNames() const;
  void MoveToCollection(TCollection* Value) { SetCollection(Value); }
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override { return FName; }
  void SetDisplayName(const std::string& Value) override { SetName(Value); }

 protected:
  TFastStringList* NameIndex() const;

 private:
  std::string FName;
};

// A collection whose items are found by name. The name index may be a master's, so that the master
// and its sub-collections form one name space; a sub-collection never frees it. The collection
// that owns the index detaches the sub-collections sharing it when it goes: they outlive it with no
// index.
class TNamedSubCollection : public TCoCollection {
  QOR_CLASS(TNamedSubCollection, TCoCollection)
  TNamedSubCollection(TNamedSubCollection* Master, TClass ItemClass);
  ~TNamedSubCollection() override;
  void BeforeDestruction() override;

  virtual TFastStringList* GetNames() const { return FNames; }
  virtual void SetNames(TFastStringList*) {}  // written names are ignored
  TFastStringList* Names() const { return GetNames(); }

  TNamedCollectionItem* Add();
  TNamedCollectionItem* FindItem(std::string_view Name) const;
  // Exception "<Class>.ItemByName('<Name>') = nil" when absent.
  TNamedCollectionItem* ItemByName(std::string_view Name) const;
  TNamedCollectionItem* FindOrAdd(const std::string& Name);
  // Nil outside 0..Count-1.
  TNamedCollectionItem* GetItem(int Index) const;
  // Found in the index; Index is the found item's position in its own collection.
  bool FindIndex(std::string_view Name, int& Index) const;
  int IndexOfName(std::string_view Name) const;

 protected:
  // The index owner's part: every sharer forgets the index before it is freed.
  void DetachSharers();
  TFastStringList* FNames = nullptr;

 private:
  void LeaveIndexOwner();
  TNamedSubCollection* FIndexOwner = nullptr;  // whose index FNames is, when not this collection's own
  std::vector<TNamedSubCollection*> FSharers;
};

class TNamedCollection : public TNamedSubCollection {
  QOR_CLASS(TNamedCollection, TNamedSubCollection)
  explicit TNamedCollection(TClass ItemClass);
  ~TNamedCollection() override;
  // The items leave the index first; then the index goes.
  void BeforeDestruction() override;
};

// An item with its own record of its position; -1 in no collection.
class TIndexedCollectionItem : public TCoCollectionItem {
  QOR_CLASS(TIndexedCollectionItem, TCoCollectionItem)
  explicit TIndexedCollectionItem(TCollection* Collection) : TCoCollectionItem(Collection) {}
  std::int32_t StoredIndex() const noexcept { return FStoredIndex; }
  void SetCollection(TCollection* Value) override;
  // Moves the item and renumbers every sibling the move shifts.
  void SetIndex(int Value) override;

 private:
  std::int32_t FStoredIndex = -1;
};

class TIntCollectionItem : public TCollectionItem {
  QOR_CLASS(TIntCollectionItem, TCollectionItem)
  explicit TIntCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {}
  std::int32_t Ident() const noexcept { return FIdent; }
  void SetIdent(std::int32_t v) noexcept { FIdent = v; }

 private:
  std::int32_t FIdent = 0;
};

// The Ident shown as a date: a day number formatted "dd.mm.yyyy" with the current separators.
class TDateCollectionItem : public TIntCollectionItem {
  QOR_CLASS(TDateCollectionItem, TIntCollectionItem)
  explicit TDateCollectionItem(TCollection* Collection) : TIntCollectionItem(Collection) {}
  std::string GetDisplayName() const override;
};

class TIntCollection : public TCollection {
  QOR_CLASS(TIntCollection, TCollection)
  explicit TIntCollection(TClass ItemClass = TIntCollectionItem::StaticClass()) : TCollection(ItemClass) {}
  TIntCollectionItem* FindByIdent(std::int32_t Value) const;
  TIntCollectionItem* FindItem(const TIntCollectionItem* Item) const;
  TIntCollectionItem* Items(int Index) const { return static_cast<TIntCollectionItem*>(TCollection::Items(Index)); }
};

// ---------------------------------------------------------------------------------------------
// Lists.

// Owns its objects: removing one with FreeItem, Clear and destruction free them.
class TObjList : public TItemList {
  QOR_CLASS(TObjList, TItemList)
  TObjList() = default;
  void BeforeDestruction() override;
  // The object's former index (-1 for an object with a companion, which its free notification
  // takes out of the list); then the object is freed.
  int FreeItem(TObject* Obj);
  void FreeItemAt(int Index);
  void Clear();
};

// Integers kept in the pointer slots of a list.
class TIntStack : public TList {
  QOR_CLASS(TIntStack, TList)
  TIntStack() = default;
  void Push(std::int32_t Value);
  // Exception "Стек пуст!!!" on an empty stack.
  std::int32_t Pop();
};

class TIntList : public TIntStack {
  QOR_CLASS(TIntList, TIntStack)
  TIntList() = default;
  int Add(std::int32_t Value);
  std::int32_t Items(int Index) const;
  void SetItems(int Index, std::int32_t Value);
};

// Bases that add no behaviour of their own.
class TCompared : public TPersistent {
  QOR_CLASS(TCompared, TPersistent)
  virtual std::int32_t Compare(TCompared* Other);
  bool CompareIsOne(TCompared* Other) { return Compare(Other) == 1; }
  bool CompareIsTwoOrMore(TCompared* Other) { return Compare(Other) >= 2; }
};

class TItemComponent : public TComponent {
  QOR_CLASS(TItemComponent, TComponent)
  explicit TItemComponent(TComponent* AOwner) : TComponent(AOwner) {}
  TObject* Ref = nullptr;
};

class TComponentItem : public TNamedCollectionItem {
  QOR_CLASS(TComponentItem, TNamedCollectionItem)
  explicit TComponentItem(TCollection* Collection) : TNamedCollectionItem(Collection) {}
  TObject* Ref = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Descriptions and object controls.

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// What a component's com-object link holds: here only so that a control can stand in it; its
// dispatch methods are not implemented.
struct IVCLComObject : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{BFC198C1-D41A-4C7E-8EAE-D7B2B8D27797}");
  static constexpr const char* Name = "IVCLComObject";
  virtual HRESULT GetTypeInfoCount(std::int32_t& Count) = 0;
  virtual HRESULT GetTypeInfo(std::int32_t Index, std::int32_t LocaleID, void** TypeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const TGUID& IID, void* Names, std::int32_t NameCount, std::int32_t LocaleID,
                                void* DispIDs) = 0;
  virtual HRESULT Invoke(std::int32_t DispID, const TGUID& IID, std::int32_t LocaleID, std::uint16_t Flags,
                         void* Params, void* VarResult, void* ExcepInfo, void* ArgErr) = 0;
  virtual void FreeOnRelease() = 0;

 protected:
  ~IVCLComObject() = default;
};

class TObjectControls;
class TObjectControl;

// A named description with the collection of the controls bound to it.
class TObjectDesc : public TNamedCollectionItem {
  QOR_CLASS(TObjectDesc, TNamedCollectionItem)
  explicit TObjectDesc(TCollection* Collection) : TNamedCollectionItem(Collection) {}
  // Makes the controls collection (through the virtual maker), then joins the collection.
  void AfterConstruction() override;
  // Frees the controls collection, and with it every control still bound.
  void BeforeDestruction() override;
  TObjectControls* ObjectControls() const noexcept { return FObjectControls; }

 protected:
  // The base makes a TObjectControls of TObjectControl items.
  virtual TObjectControls* CreateObjectControls();

 private:
  TObjectControls* FObjectControls = nullptr;
};

// A description with a caption: the caption when set, otherwise the Name. A caption that only
// repeats the name follows a rename.
class TDisplayedObjectDesc : public TObjectDesc {
  QOR_CLASS(TDisplayedObjectDesc, TObjectDesc)
  explicit TDisplayedObjectDesc(TCollection* Collection) : TObjectDesc(Collection) {}
  std::string GetDisplayName() const override;
  void SetDisplayName(const std::string& Value) override;
  std::string Caption() const { return GetDisplayName(); }
  void SetCaption(const std::string& Value) { SetDisplayName(Value); }
  // Stores a different caption; answers whether it did.
  bool UpdateCaption(const std::string& NewCaption);
  // Not empty and not the Name.
  virtual bool IsCaptionStored() const;
  void SetName(const std::string& NewName) override;

 private:
  std::string FCaption;
};

class TObjectDescList : public TNamedCollection {
  QOR_CLASS(TObjectDescList, TNamedCollection)
  explicit TObjectDescList(TClass ItemClass = TObjectDesc::StaticClass()) : TNamedCollection(ItemClass) {}
  TObjectDesc* FindItem(std::string_view Name) const;
  TObjectDesc* Items(int Index) const;  // nil out of range
};

// Attached to a live component for its whole life; binds it to a description and answers
// interfaces on its behalf: its own, then its description's, then those of the link the component
// had before (controls attached in turn form a chain, the newest first).
class TObjectControl : public TCoCollectionItem, public IVCLComObject {
  QOR_CLASS(TObjectControl, TCoCollectionItem)
  // The class factory's form; use Create to attach to a component.
  explicit TObjectControl(TCollection* Collection) : TCoCollectionItem(Collection) {}
  // A control in no collection, attached to Component (may be nil).
  static TObjectControl* Create(TComponent* Component) { return CreateFor<TObjectControl>(Component); }
  template <class T>
  static T* CreateFor(TComponent* Component) {
    T* c = New<T>(static_cast<TCollection*>(nullptr));
    c->AttachComponent(Component);
    return c;
  }
  // Leaves the component's chain of links, whatever its place in it.
  void BeforeDestruction() override;

  TObjectDesc* ObjectDesc() const noexcept { return FObjectDesc; }
  TComponent* Component() const noexcept { return FComponent; }
  IInterface* PrevComObject() const noexcept { return FPrevComObject; }

  virtual void SetObjectDesc(TObjectDesc* Desc);
  // The base knows no list to look in: both unbind.
  virtual void SetObjectDescID(std::int32_t ID);
  virtual void SetObjectDescName(const std::string& Name);
  // Binds to a description, unbinds for anything else.
  virtual void SetObjectDescSource(TObject* Source);
  // An integer by identifier, an object by source, a text by name; anything else unbinds. The
  // typed overloads keep a literal from reaching the tagged form as something else ("Alpha" is a
  // text, not a pointer).
  void Bind(const TVarRec& Value);
  void Bind(std::int32_t ID) { SetObjectDescID(ID); }
  void Bind(TObject* Source) { SetObjectDescSource(Source); }
  void Bind(const std::string& Name) { SetObjectDescName(Name); }
  void Bind(const char* Name) { SetObjectDescName(Name ? std::string(Name) : std::string()); }
  void Bind(std::nullptr_t) { SetObjectDesc(nullptr); }
  bool BindByID(std::int32_t ID);
  bool BindByName(const std::string& Name);
  bool BindBySource(TObject* Source);
  bool IsBound() const noexcept { return FObjectDesc != nullptr; }
  bool HasComponent() const noexcept { return FComponent != nullptr; }

  std::string GetDisplayName() const override;
  TPersistent* GetOwner() const override { return FComponent; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  HRESULT GetTypeInfoCount(std::int32_t&) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(std::int32_t, std::int32_t, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const TGUID&, void*, std::int32_t, std::int32_t, void*) override { return E_NOTIMPL; }
  HRESULT Invoke(std::int32_t, const TGUID&, std::int32_t, std::uint16_t, void*, void*, void*, void*) override {
    return E_NOTIMPL;
  }
  void FreeOnRelease() override {}

 protected:
  void AttachComponent(TComponent* AComponent);

 private:
  IInterface* ComLink() { return static_cast<IVCLComObject*>(this); }
  // Leaves the component and the component's chain of links.
  void DetachComponent();
  TObjectDesc* FObjectDesc = nullptr;
  TComponent* FComponent = nullptr;
  IInterface* FPrevComObject = nullptr;
};

// The controls of one description, which owns the collection.
class TObjectControls : public TCollection {
  QOR_CLASS(TObjectControls, TCollection)
  TObjectControls(TObjectDesc* AObjectDesc, TClass ControlClass) : TCollection(ControlClass), FObjectDesc(AObjectDesc) {}
  TObjectDesc* ObjectDesc() const noexcept { return FObjectDesc; }
  TPersistent* GetOwner() const override { return FObjectDesc; }
  TObjectControl* Items(int Index) const { return static_cast<TObjectControl*>(TCollection::Items(Index)); }

 private:
  TObjectDesc* FObjectDesc;
};

// Unit start-up: registers the classes (after InitQorCoUnit).
void InitQorClassesUnit();

}  // namespace qor
