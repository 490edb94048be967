// The symbol model declared in qorcodeh.h: items and scopes, classes and their registry, the data
// items, the published properties of native classes, the entries and routine classes, and the
// unit's start-up. The events, the dispatch bridge and the engine root are in qorcodehroot.cpp.
#include "script/qorcodeh.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/qorclasses.h"
#include "core/qorsys.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "script/qorcodef.h"
#include "script/qorcodehintf.h"

namespace qor {

// Created by the first Register call as a TClassNameList. Register casts it back to that type
// without a test, so no other kind of list may be put here.
TFastStringList* ScriptClasses = nullptr;
TCls* RootCls = nullptr;
// CallEntry compares a callback's Code with DirectRun.Code. On a match it calls Run with the plain
// argument pointer and high index instead of going through the callback and a span.
TDirectRun DirectRun;
// Null when nobody binds event packages. GetMethodTypeCls calls it for a new method type whose
// EventCode is still unset.
void (*BindEventPackagesHook)(TEntryCls* Cls) = nullptr;
TClsCompilerClass CompilerClass = nullptr;

// ---------------------------------------------------------------------------------------------
// TCompItem

void TCompItem::BeforeDestruction() {
  // RemoveItem detaches the item only if the master lists it under its present name. An item that
  // was adopted, or whose name was already taken, is a member without an entry of its own, so
  // FMaster is still set afterwards and Unlist finishes the work. The local m is needed because a
  // successful RemoveItem clears FMaster.
  if (FMaster) {
    TComp* m = FMaster;
    m->RemoveItem(Name(), this);
    if (FMaster) m->Unlist(this);
  }
  TComponent::BeforeDestruction();
}

void TCompItem::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
}

// An item without a class answers with a single space, not with an empty text.
std::string TCompItem::GetClsName() const { return FCls ? FCls->Name() : std::string(" "); }

void TCompItem::SetClsName(const std::string& Value) {
  TCls* c = FindCls(Value);
  // Only an unknown name goes to DeclareCls, because that function would also move an existing
  // class under RootCls. A type may thus be named before it is defined; GetClsForClass later moves
  // such a class under its native parent.
  if (!c) c = DeclareCls(RootCls, Value);
  SetCls(c);
}

// The old master has to let go first: AddItem ignores an item that still has a master. A null
// Value just leaves the item without one.
void TCompItem::SetMaster(TComp* Value) {
  if (Value == FMaster) return;
  if (FMaster) {
    TComp* m = FMaster;
    m->RemoveItem(Name(), this);
    if (FMaster) m->Unlist(this);
  }
  if (Value) Value->AddItem(Name(), this);
}

TComponent* TCompItem::GetMasterComponent() const { return FMaster; }

void TCompItem::SetName(const std::string& NewName) {
  if (NewName != Name()) {
    // The lists are changed while the item still has its old name, since RenameItem finds the
    // entry by it. An item without a master is entered into its owner's list if the owner is a
    // TComp, which also makes that owner its master; with another kind of owner only the name
    // changes.
    std::string old = Name();
    if (FMaster)
      FMaster->RenameItem(old, NewName, this);
    else if (TComp* o = Cast<TComp>(Owner()))
      o->AddItem(NewName, this);
  }
  ChangeName(NewName);
}

// ---------------------------------------------------------------------------------------------
// TComp

void TComp::BeforeDestruction() {
  // Members may outlive this scope, so their FMaster is cleared before the lists go. Otherwise a
  // member destroyed later would call RemoveItem on a scope that no longer exists. The inherited
  // call then takes this scope out of its own master.
  for (TCompItem* it : FMembers) it->FMaster = nullptr;
  FMembers.clear();
  FItems.Clear();
  TCompItem::BeforeDestruction();
}

// The caller makes sure that Item has no master yet. FMemberIndex remembers the position in
// FMembers, which lets Unlist work without a search.
void TComp::Enlist(TCompItem* Item) {
  Item->FMaster = this;
  Item->FMemberIndex = FMembers.size();
  FMembers.push_back(Item);
}

// Fills the gap with the last member, so the cost does not grow with the list but the order of
// FMembers is not kept. With members A, B, C, unlisting A moves C to position 0, sets its
// FMemberIndex to 0 and leaves C, B. The test on the index keeps a wrong position from removing
// another item.
void TComp::Unlist(TCompItem* Item) {
  std::size_t i = Item->FMemberIndex;
  if (i < FMembers.size() && FMembers[i] == Item) {
    FMembers[i] = FMembers.back();
    FMembers[i]->FMemberIndex = i;
    FMembers.pop_back();
  }
  Item->FMaster = nullptr;
}

// Hash must be HashText(Name). It only narrows the candidates, as different names can share a
// hash, so the names are compared as well, ignoring letter case.
TCompItem* TComp::Listed(std::size_t Hash, std::string_view Name) const {
  TCompItem* found = nullptr;
  FItems.ForEach(Hash, [&](const TListed& l) {
    // Most hits are spelt as listed: the plain compare spares the letter-case fold.
    if (l.Name != Name && !SameText(l.Name, Name)) return false;
    found = l.Item;
    return true;
  });
  return found;
}

bool TComp::ItemExists(const std::string& Name) { return Listed(HashText(Name), Name) != nullptr; }

int TComp::CompItemCount() const { return int(FItems.Count()); }

// Adds up the listed names along the master chain: 3 here and 2 in a master that has none itself
// give 5. Members without an entry of their own are not counted, and a name listed in both scopes
// counts twice.
int TComp::ItemCount() const { return CompItemCount() + (Master() ? Master()->ItemCount() : 0); }

bool TComp::FindItem(std::string_view Name, TCompItem*& Item) const {
  // An empty scope answers without hashing the name. Item is assigned in either case, so a miss
  // leaves null and not the caller's old value.
  Item = FItems.Count() ? Listed(HashText(Name), Name) : nullptr;
  return Item != nullptr;
}

TCompItem* TComp::FindItem(std::string_view Name) const {
  TCompItem* it = nullptr;
  FindItem(Name, it);
  return it;
}

bool TComp::FindItemDeep(std::string_view Name, TCompItem*& Item) const {
  TDeepLookup l{HashText(Name), Name};
  return FindItemDeep(l, Item);
}

bool TComp::FindItemDeep(TDeepLookup& L, TCompItem*& Item) const {
  // Own names come first and hide those of the master. A scope with a master leaves the rest of
  // the search to it; only a scope without one goes on to FindInInstanceCls.
  Item = FItems.Count() ? Listed(L.Hash, L.Name) : nullptr;
  if (Item) return true;
  if (Master()) {
    // The master starts with a fresh lookup that shares the hash and the name alone. L.Top belongs
    // to the owner chain of this scope, and the master may have other owners.
    TDeepLookup m{L.Hash, L.Name};
    return Master()->FindItemDeep(m, Item);
  }
  return FindInInstanceCls(L, Item);
}

bool TComp::FindInInstanceCls(TDeepLookup& L, TCompItem*& Item) const {
  // No master: the first owner up the chain that owns a component of that name leads to its
  // per-instance class. Only components bound to code have one, never a class: where the owners
  // are classes alone (a class's ancestors, which TCls::FindItemDeep walks itself) nothing is
  // looked for, and registration looks up every inherited property this way.
  Item = nullptr;
  // Top is kept in the lookup, so that the ancestors which TCls::FindItemDeep visits next with the
  // same L need not climb the same owners again. A null Top with TopKnown set means that the chain
  // was climbed and holds nothing but classes.
  if (!L.TopKnown) {
    L.Top = Owner();
    while (L.Top && Is<TCls>(L.Top)) L.Top = L.Top->Owner();
    L.TopKnown = true;
  }
  if (!L.Top) return false;
  for (TComponent* o = Owner(); o; o = o->Owner()) {
    if (o->FindComponent(L.Name)) {
      // Back at the searching class itself: its instance owns a component the class does not
      // list (made after the class was bound), and the walk would only come here again.
      if (TCls* c = FindCls(InstanceClsName(o)); c && c != this) return c->FindItemDeep(L.Name, Item);
      // The first owner that has a component of this name settles the search, even when it has no
      // per-instance class. Owners further up are not tried.
      break;
    }
  }
  return false;
}

TCompItem* TComp::ItemByNameDeep(std::string_view Name) const {
  TCompItem* it = nullptr;
  FindItemDeep(Name, it);
  return it;
}

TCompItem* TComp::AddItem(const std::string& Name, TCompItem* Item) {
  // An item that already has a master is returned unchanged and is not listed here; moving it
  // takes SetMaster. The hash is computed only when the item will really be added.
  return Item && !Item->Master() ? AddItem(Name, Item, HashText(Name)) : Item;
}

// Hash must be HashText(Name), because later look-ups and RemoveItem compute it from the name
// again.
TCompItem* TComp::AddItem(const std::string& Name, TCompItem* Item, std::size_t Hash) {
  if (Item && !Item->Master()) {
    // A name listed already keeps its item; the new one still takes this scope as its master.
    if (!Listed(Hash, Name)) FItems.Add(Hash, TListed{Item, Name});
    Enlist(Item);
  }
  return Item;
}

void TComp::RemoveItem(const std::string& Name, TCompItem* Item) {
  // An entry goes only when both the item and the name match, so an item whose name belongs to
  // another one cannot remove that other entry. In that case nothing happens at all and the item
  // stays a member; SetMaster and BeforeDestruction call Unlist themselves for this reason.
  if (!Item || !FItems.Drop(HashText(Name), [&](const TListed& l) { return l.Item == Item && SameText(l.Name, Name); }))
    return;
  if (Item->Master() == this) Unlist(Item);
}

void TComp::RenameItem(const std::string& OldName, const std::string& NewName, TCompItem* Item) {
  // The order matters: removing a listed item clears its master, and AddItem takes only items
  // without one.
  RemoveItem(OldName, Item);
  AddItem(NewName, Item);
}

TCompItem* TComp::PutItem(const std::string& Name, TCompItem* Item) {
  // The hash is only wanted to list an item that has no master yet.
  if (Item && !Item->Master()) return PutItem(Name, Item, HashText(Name));
  // An item that has a master stays with it and is renamed there. It is not moved to this scope,
  // whatever scope PutItem was called on.
  if (Item) Item->SetName(Name);
  return Item;
}

TCompItem* TComp::PutItem(const std::string& Name, TCompItem* Item, std::size_t Hash) {
  if (!Item) return nullptr;
  if (!Item->Master()) {
    AddItem(Name, Item, Hash);
    // AddItem has just listed the item under Name, so ChangeName is enough here; SetName would go
    // through the lists a second time.
    Item->ChangeName(Name);
  } else {
    Item->SetName(Name);
  }
  return Item;
}

// Makes Item a member without listing a name for it. Look-ups by name do not find it through this
// scope, yet its master is set and is cleared again when the scope is destroyed.
void TComp::AdoptItem(TCompItem* Item) {
  if (Item && !Item->Master()) Enlist(Item);
}

// Counts the components that Scope owns, not the names it lists, so the figure can differ from
// CompItemCount. DeclItem indexes the same owned components from 0; a null scope gives 0 and null.
int DeclCount(const TComponent* Scope) { return Scope ? Scope->ComponentCount() : 0; }
TComponent* DeclItem(const TComponent* Scope, int Index) { return Scope ? Scope->Components(Index) : nullptr; }

// ---------------------------------------------------------------------------------------------
// TCls and the registry

namespace {

// The registry's names hashed beside its sorted list, which keeps the order its readers walk:
// FindCls runs for every class a registration names.
struct TRegistered {
  TCls* Cls = nullptr;
  std::string Name;
  // An entry without a class counts as empty.
  explicit operator bool() const noexcept { return Cls != nullptr; }
};

TTextHashIndex<TRegistered>& ClassIndex() {
  // Built on first use, so a class can be registered during start-up without regard to the order
  // in which static objects are constructed.
  static TTextHashIndex<TRegistered> index;
  return index;
}

TCls* Registered(std::size_t Hash, std::string_view Name) {
  TCls* found = nullptr;
  ClassIndex().ForEach(Hash, [&](const TRegistered& r) {
    if (!SameText(r.Name, Name)) return false;
    found = r.Cls;
    return true;
  });
  return found;
}

// The registry's sorted list of names. Hundreds of classes register at start-up, each a sorted
// insert that moves every line after it: a name registered waits beside the list until the list
// is next read or changed, and the names that wait join it in one sort. The hashed index above
// keeps names unique, so the lines come out as the inserts would have put them.
class TClassNameList final : public TFastStringList {
 public:
  // Does not look for duplicates. Register has to ask the hashed index first, as a name waiting
  // here is not yet in the sorted list.
  void Append(const std::string& Name, TCls* Cls) { FWaiting.emplace_back(Name, Cls); }

  // This and the following overrides first bring in the waiting names and then call the base
  // method by its qualified name. An access that skipped Settled would miss names, and an index
  // taken before the merge would no longer fit after it.
  int GetCount() const override { return Settled()->TFastStringList::GetCount(); }
  std::string Get(int index) const override { return Settled()->TFastStringList::Get(index); }
  TObjectSlot GetSlot(int index) const override { return Settled()->TFastStringList::GetSlot(index); }
  void Put(int index, const std::string& s) override { Settled()->TFastStringList::Put(index, s); }
  void PutSlot(int index, const TObjectSlot& slot) override { Settled()->TFastStringList::PutSlot(index, slot); }
  void Insert(int index, const std::string& s) override { Settled()->TFastStringList::Insert(index, s); }
  void Delete(int index) override { Settled()->TFastStringList::Delete(index); }
  void Clear() override { Settled()->TFastStringList::Clear(); }
  int Add(const std::string& s) override { return Settled()->TFastStringList::Add(s); }
  int AddObject(const std::string& s, TObject* obj) override { return Settled()->TFastStringList::AddObject(s, obj); }
  void Exchange(int a, int b) override { Settled()->TFastStringList::Exchange(a, b); }
  void Move(int curIndex, int newIndex) override { Settled()->TFastStringList::Move(curIndex, newIndex); }
  int IndexOf(std::string_view s) const override { return Settled()->TFastStringList::IndexOf(s); }
  bool Find(std::string_view s, int& index) const override { return Settled()->TFastStringList::Find(s, index); }
  void Sort() override { Settled()->TFastStringList::Sort(); }
  void CustomSort(const TStringListSortCompare& compare) override {
    Settled()->TFastStringList::CustomSort(compare);
  }
  std::string GetText() const override { return Settled()->TFastStringList::GetText(); }
  void SetText(std::string_view text) override { Settled()->TFastStringList::SetText(text); }
  void LoadFromStream(TStream* stream) override { Settled()->TFastStringList::LoadFromStream(stream); }
  void SaveToStream(TStream* stream) const override { Settled()->TFastStringList::SaveToStream(stream); }

 private:
  // The list with the waiting names in their places.
  TClassNameList* Settled() const {
    auto* self = const_cast<TClassNameList*>(this);
    if (!FWaiting.empty()) {
      std::vector<std::pair<std::string, TCls*>> waiting;
      // The waiting names are moved out before the first insert. Base methods may call the
      // overrides of this class, which settle again and must then find nothing waiting.
      waiting.swap(self->FWaiting);
      // Chooses the cheaper merge. With 100 names in the list, 10 waiting ones give 80, which is
      // less than 100, so they are inserted singly; 20 give 160, so they are appended and sorted
      // together. An empty list always takes the second way.
      if (waiting.size() * 8 < std::size_t(self->TFastStringList::GetCount())) {
        // A few names into a long list: their inserts move less than a sort of the whole list.
        for (auto& [name, cls] : waiting) self->TFastStringList::AddObject(name, cls);
      } else {
        // Sorting is switched off so that the names are simply appended, and switching it on again
        // puts the whole list in order once.
        self->TFastStringList::SetSorted(false);
        for (auto& [name, cls] : waiting) self->TStrings::AddObject(name, cls);  // appended: no look-up
        self->TFastStringList::SetSorted(true);
      }
    }
    return self;
  }
  std::vector<std::pair<std::string, TCls*>> FWaiting;
};

void Register(const std::string& Name, TCls* Cls) {
  if (!ScriptClasses) ScriptClasses = New<TClassNameList>();
  const std::size_t h = HashText(Name);
  // The index is asked and not the list, since a look-up in the list would settle it on each
  // registration and lose the gain of waiting.
  if (Registered(h, Name)) return;  // the class first registered under a name keeps it
  static_cast<TClassNameList*>(ScriptClasses)->Append(Name, Cls);
  ClassIndex().Add(h, TRegistered{Cls, Name});
}

// Must run while the class still has the name it was registered under. A class whose name belongs
// to another class is not the one the index returns, so nothing is removed. Find settles the list
// first, which means a name that was still waiting is found and deleted too. The list and the
// index are changed together to stay in step.
void Unregister(TCls* Cls) {
  int i = 0;
  if (!ScriptClasses || Registered(HashText(Cls->Name()), Cls->Name()) != Cls || !ScriptClasses->Find(Cls->Name(), i))
    return;
  ScriptClasses->Delete(i);
  ClassIndex().Drop(HashText(Cls->Name()), [Cls](const TRegistered& r) { return r.Cls == Cls; });
}

}  // namespace

void TCls::BeforeDestruction() {
  // The registry entry is found by name, so it is removed before the base classes take the object
  // apart. RootCls is cleared so that it does not point to a destroyed class.
  Unregister(this);
  if (RootCls == this) RootCls = nullptr;
  TComp::BeforeDestruction();
}

// Unlike other items, a class is entered in the registry and not in the item list of its owner.
// Unregister comes first because it searches by the old name. If NewName is taken, this class
// still gets the name, but FindCls goes on returning the class that had it first.
void TCls::SetName(const std::string& NewName) {
  Unregister(this);
  ChangeName(NewName);
  Register(NewName, this);
}

TCls* TCls::ClsParent() const { return Cast<TCls>(Owner()); }

int TCls::ItemCount() const {
  int n = TComp::ItemCount();
  TCls* p = ClsParent();
  // When the parent is also the master, TComp::ItemCount has counted it already. With 4 own names
  // and such a parent holding 6, the result is 10; without the test it would be 16.
  if (p && p != Master()) n += p->ItemCount();
  return n;
}

bool TCls::FindItemDeep(TDeepLookup& L, TCompItem*& Item) const {
  // The class's own scope, its masters and its per-instance look-up come before the parent, so a
  // redeclared member hides the inherited one. A parent that is also the master was searched in
  // this call already.
  if (TComp::FindItemDeep(L, Item)) return true;
  TCls* p = ClsParent();
  if (!p || p == Master()) {
    Item = nullptr;
    return false;
  }
  // The parent's first owner that is no class is this class's when the parent owns this class.
  if (p != Owner()) L.TopKnown = false;
  return p->FindItemDeep(L, Item);
}

// The classes FindItemDeep visits from here, in order, when each of them has no master and no
// owner outside the classes: then each answers from its own list alone (FindInInstanceCls finds
// nothing without such an owner) and hands over to its parent. False, and the chain unusable,
// otherwise.
bool TCls::PlainLookupChain(std::vector<const TCls*>& Chain) const {
  const TComponent* top = nullptr;
  bool topKnown = false;
  for (const TCls* c = this; c;) {
    // A master adds scopes that a plain list of classes cannot express, so the caller has to fall
    // back to FindItemDeep.
    if (c->Master()) return false;
    if (!topKnown) {
      top = c->Owner();
      while (top && Is<TCls>(top)) top = top->Owner();
      topKnown = true;
    }
    if (top) return false;
    Chain.push_back(c);
    const TCls* p = c->ClsParent();
    // A parent that is not the owner has owners of its own to look at (as FindItemDeep does).
    if (p && p != c->Owner()) topKnown = false;
    c = p;
  }
  return true;
}

TParamItem* TCls::AddParam(const std::string& Name, std::uint8_t Flags) {
  // The class owns the parameter, and a frame item's slot is its position among the owner's
  // components. Parameters therefore have to be added in the order in which the arguments are
  // passed.
  auto* p = New<TParamItem>(this);
  p->Flags = Flags;
  PutItem(Name, p);
  return p;
}

namespace {
// A property item under Name ("Member:Type"), its handlers set by Handlers.
template <class F>
void AddPropItem(TCls* Cls, const std::string& Name, IPtr<ICompItem>& Item, F&& Handlers) {
  // For "Count:Integer" the item is listed as Count and gets the class Integer; without a colon
  // the type is Variant. The class owns the item, and Item receives an interface to it.
  std::string member, type;
  SplitTypedName(Name, member, type);
  auto* p = New<TPropItem>(Cls);
  Handlers(p);
  p->SetClsName(type);
  Cls->PutItem(member, p);
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(p));
}
}  // namespace

void TCls::AddCallProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                           IPtr<ICompItem>& Item) {
  // These handlers take the argument array that CallEntry passes. Those of AddNotifyProperty are
  // called directly with the instance, and the value when writing, and TConstItem and TValueItem
  // prefer them when both kinds are assigned.
  AddPropItem(this, Name, Item, [&](TPropItem* p) {
    p->OnGetValueCall = Getter;
    p->OnSetValueCall = Setter;
  });
}

void TCls::AddNotifyProperty(const std::string& Name, const TGetValueNotify& Getter, const TSetValueNotify& Setter,
                             IPtr<ICompItem>& Item) {
  AddPropItem(this, Name, Item, [&](TPropItem* p) {
    p->OnGetValue = Getter;
    p->OnSetValue = Setter;
  });
}

void TCls::SetNativeClass(TClass AClass) {
  if (!AClass) return;
  // Set before the properties are created: resolving their types can come back to this class
  // through GetClsForClass, which would start SetNativeClass again if the native class still
  // looked unset.
  FNativeClass = AClass;
  std::vector<const TPropInfo*> props;
  try {
    props = AClass->PropList();
  } catch (const Exception&) {
    // A class whose property list cannot be built keeps its native class but gets no property
    // items.
    return;
  }
  // The first owner above this class that is no class is the same for every property's look-up
  // (FindInInstanceCls would walk up to it each time): found once.
  const TComponent* top = Owner();
  while (top && Is<TCls>(top)) top = top->Owner();
  // Where every class on the way answers from its own list alone, the look-ups probe those lists
  // directly instead of walking the chain again for each property.
  std::vector<const TCls*> chain;
  // The chain starts with this class and goes on through its parents, so the nearest declaration
  // is found first, as in FindItemDeep.
  const bool plain = PlainLookupChain(chain);
  for (const TPropInfo* p : props) {
    TCompItem* found = nullptr;
    if (plain) {
      for (const TCls* c : chain)
        if (c->CompItemCount() && (found = c->Listed(p->NameHash, p->Name))) break;
    } else {
      TDeepLookup l{p->NameHash, p->Name, top, true};
      FindItemDeep(l, found);
    }
    // The same record found here or in an ancestor already has its item, so an inherited property
    // is not repeated. A redeclared property has a record of its own and gets a new item. If the
    // name found is listed in this very class, PutItem leaves that entry in place and the new item
    // is only a member.
    if (found) {
      auto* sp = Cast<TSysPropItem>(found);
      if (sp && sp->PropInfo() == p) continue;
    }
    TClass ic = SysPropItemClass(p->Kind());
    // Kinds for which SysPropItemClass has no item class are left out, so scripts do not see those
    // properties.
    if (!ic) continue;
    auto* item = static_cast<TSysPropItem*>(ic->Construct(this));
    item->SetPropInfo(p);
    // NameHash takes the place of HashText(p->Name) and must be equal to it, or later look-ups by
    // name would miss the item.
    PutItem(p->Name, item, p->NameHash);
  }
}

void TInstanceCls::Notification(TComponent* AComponent, TOperation Operation) {
  TCls::Notification(AComponent, Operation);
  // Once the explicit parent is gone, ClsParent falls back to the owner instead of using a
  // dangling pointer.
  if (Operation == opRemove && AComponent == FExplicitParent) FExplicitParent = nullptr;
}

TCls* TInstanceCls::ClsParent() const { return FExplicitParent ? FExplicitParent : TCls::ClsParent(); }

// Gives the class a parent for look-ups without changing its owner; null goes back to the owner.
// The free notification always follows the pointer, so that Notification hears when the parent is
// destroyed.
void TInstanceCls::SetClsParent(TCls* Value) {
  if (FExplicitParent == Value) return;
  if (FExplicitParent) RemoveFreeNotification(FExplicitParent);
  FExplicitParent = Value;
  if (Value) FreeNotification(Value);
}

TCls* FindCls(std::string_view Name) {
  return Registered(HashText(Name), Name);
}

TCls* FindClsDef(std::string_view Name, TCls* Default) {
  TCls* c = FindCls(Name);
  return c ? c : Default;
}

namespace {
// Changes the owner only; the name and the registry entry stay. A null Parent leaves the class
// without an owner.
void MoveUnder(TCls* Cls, TComponent* Parent) {
  if (Cls->Owner() == Parent) return;
  if (Cls->Owner()) Cls->Owner()->RemoveComponent(Cls);
  if (Parent) Parent->InsertComponent(Cls);
}
}  // namespace

TCls* DeclareCls(TCls* Parent, const std::string& Name) {
  TCls* c = FindCls(Name);
  if (!c) {
    c = New<TCls>(Parent);
    c->SetName(Name);
  }
  // An existing class is moved under Parent as well, also when it had another owner. Callers that
  // only want the class by name use FindCls first.
  MoveUnder(c, Parent);
  return c;
}

// Finds or builds the script class of a native class, with its ancestors built first by recursion.
// The recursion ends at a class already known, or above the topmost native class, where a null
// AClass gives RootCls.
TCls* GetClsForClass(TClass AClass) {
  if (!AClass) return RootCls;
  if (AClass->InheritsFrom(TPersistent::StaticClass()) && !GetClass(AClass->ClassName())) RegisterClass(AClass);
  TCls* c = FindCls(AClass->ClassName());
  if (!c) {
    // The parent is completed before the class itself, so that SetNativeClass finds the inherited
    // property items and does not create them again.
    TCls* parent = GetClsForClass(AClass->ClassParent());
    c = New<TCls>(parent);
    // Registered before its properties are made. A property whose type is this class, or leads
    // back to it, then finds it by name; otherwise the recursion would not end.
    c->SetName(AClass->ClassName());
    c->SetNativeClass(AClass);
  } else if (RootCls && c->Owner() == RootCls && c != RootCls && !c->NativeClass()) {
    // Declared by name before its native class was seen (TObject's class is, at start-up, and
    // stays under the root, its parent).
    TCls* parent = GetClsForClass(AClass->ClassParent());
    if (parent && parent != c) {
      MoveUnder(c, parent);
      c->SetNativeClass(AClass);
    }
  }
  return c;
}

// FindInInstanceCls looks up per-instance classes by exactly this text, so such a class has to be
// registered under it. A null instance gives an empty name.
std::string InstanceClsName(const TObject* Instance) {
  if (!Instance) return {};
  return Instance->ClassName() + "_" + ObjToStr(Instance);
}

// Splits at the first colon. "Items:TStrings" gives the member "Items" and the type "TStrings" and
// returns 6, the position of the colon counted from 1. Without a colon the type is "Variant" and
// the result is 0.
int SplitTypedName(const std::string& S, std::string& Member, std::string& TypeName) {
  std::size_t p = S.find(':');
  if (p != std::string::npos) {
    Member = S.substr(0, p);
    TypeName = S.substr(p + 1);
    return int(p) + 1;
  }
  Member = S;
  TypeName = "Variant";
  return 0;
}

TCompItem* NewScopeItem(TComp* Scope, const std::string& Name, TClass ItemClass) {
  // Only this scope's own names count as taken, so an inherited member can be declared again. A
  // name that is taken gives null and leaves the existing item alone, and callers must be ready
  // for that.
  if (!Scope || Scope->ItemExists(Name) || !ItemClass) return nullptr;
  auto* item = Cast<TCompItem>(ItemClass->Construct(Scope));
  if (!item) return nullptr;
  Scope->PutItem(Name, item);
  return item;
}

TCompItem* NewRegisteredItem(TComp* Scope, const std::string& Name, TClass ItemClass) {
  // The library's registration is the member scripts mean on the class it names; the published
  // item it replaces was only declared from the class's type information.
  if (Scope && ItemClass)
    if (TCompItem* old = Scope->FindItem(Name); Is<TSysPropItem>(old) && old->Owner() == Scope) {
      Scope->RemoveItem(Name, old);
      old->Free();
    }
  return NewScopeItem(Scope, Name, ItemClass);
}

TCompItem* NewClassItem(const std::string& ClassName, const std::string& Name, TClass ItemClass, bool Registered) {
  // An unknown class name gives a null scope, for which both functions return null without
  // creating anything.
  TComp* scope = FindCls(ClassName);
  return Registered ? NewRegisteredItem(scope, Name, ItemClass) : NewScopeItem(scope, Name, ItemClass);
}

TCompItem* NewPathItem(const std::string& Path, TClass ItemClass, bool Registered) {
  std::size_t p = Path.find('.');
  if (p == std::string::npos) return NewClassItem("", Path, ItemClass, Registered);
  std::string owner = Path.substr(0, p), rest = Path.substr(p + 1);
  // Just the last two parts of a path count. For "System.TList.Count" the rest "TList.Count" still
  // has a dot, so the call repeats with it and creates Count in the class TList.
  if (rest.find('.') != std::string::npos) return NewPathItem(rest, ItemClass, Registered);
  return NewClassItem(owner, rest, ItemClass, Registered);
}

// The type is cut off before the path is split: "TList.Count:Integer" creates Count in TList.
// TypeName is only handed back, and setting the class of the item is left to the caller.
TCompItem* NewTypedItem(const std::string& Name, TClass ItemClass, std::string& TypeName, bool Registered) {
  std::string member;
  SplitTypedName(Name, member, TypeName);
  return NewPathItem(member, ItemClass, Registered);
}

// ---------------------------------------------------------------------------------------------
// Data items

void TConstItem::GetValue(TObject* Instance, Variant& Value) {
  // A handler in OnGetValue wins. Otherwise CallEntry tries GetterWrapper and then OnGetValueCall,
  // and an item with none of them reads as the instance itself.
  if (OnGetValue.Assigned())
    Value = OnGetValue(Instance);
  else
    CallGetter(Instance, GetterWrapper, OnGetValueCall, Value);
}

void TReservedConstItem::GetValue(TObject*, Variant& Value) { Value = FValue; }

void TReservedConstItem::AssignTo(TPersistent* Dest) {
  // The mask leaves only the base type, so flag bits beside it do not hide a string. Both string
  // kinds go through the text setters of the field or parameter, other values through the Variant
  // ones.
  const bool text = (FValue.VType() & varTypeMask) == varString || (FValue.VType() & varTypeMask) == varOleStr;
  if (auto* f = Cast<TField>(Dest)) {
    if (text) f->SetAsString(FValue.AsString());
    else f->SetAsVariant(FValue);
    return;
  }
  if (auto* p = Cast<TParam>(Dest)) {
    if (text) p->SetAsString(FValue.AsString());
    else p->SetValue(FValue);
    return;
  }
  TConstItem::AssignTo(Dest);
}

void TValueItem::SetValue(TObject* Instance, const Variant& Value) {
  // The handler works on a copy, so the caller's value stays as it was.
  Variant copy = Value;
  if (OnSetValue.Assigned())
    OnSetValue(Instance, copy);
  else
    CallSetter(Instance, copy, SetterWrapper, OnSetValueCall);
}

bool TPropItem::IsStored(TObject* Instance) {
  if (OnGetStored.Assigned()) return OnGetStored(Instance);
  Variant r;
  CallGetter(Instance, StoredWrapper, OnGetStoredCall, r);
  return r.AsBoolean();
}

// The slot is the item's position among the components of its owner: as the third component it
// uses slot 2. Any owned component takes up a position, also one that is no frame item. The result
// is kept in FSlot; -1 means not found, which Slot turns into a "Range Error" because it compares
// unsigned.
int TFrameItem::FindSlotIndex() const {
  TComponent* o = Owner();
  if (!o) return -1;
  const auto& list = o->ComponentList();
  auto it = std::find(list.begin(), list.end(), static_cast<const TComponent*>(this));
  FSlot = it == list.end() ? -1 : int(it - list.begin());
  return FSlot;
}

Variant& TFrameItem::FindFrameSlot(TValueFrame* Frame) {
  if (!Frame) throw Exception(Name() + "! TFrameItem.FindValueFrame(Slf = nil)");
  // The frame at hand is used directly when it belongs to the item's master. Otherwise the search
  // follows Parent, which is how a nested scope reaches outer variables, and it raises an
  // exception when no frame fits or the item has no master.
  TValueFrame* f = Frame->Owner == Master() && Master() ? Frame : Frame->FindValueFrame(Master());
  return f->Slot(SlotIndex());
}

Variant& TFrameItem::FrameSlot(TObject* Frame) {
  if (!Frame) throw Exception(Name() + "! TFrameItem.FindValueFrame(Slf = nil)");
  // Tested because the static_cast below would otherwise treat an ordinary object as a frame.
  if (!Frame->InheritsFrom(TValueFrame::StaticClass()))
    throw Exception(Name() + "! TFrameItem.FindValueFrame(Slf is not TValueFrame)");
  return FrameSlot(static_cast<TValueFrame*>(Frame));
}

void TFrameItem::GetValue(TObject* Instance, Variant& Value) { Value = FrameSlot(Instance); }
void TFrameItem::SetValue(TObject* Instance, const Variant& Value) { FrameSlot(Instance) = Value; }

// Fields of script classes keep their values per object. Components drop theirs when freed
// (through a free notification); other objects are recognised by a weak reference, so a freed
// object's values are never handed to a new object at the same address, and are swept away.
namespace {

// The values one object holds for script fields, found by a linear search for the field item. Ref
// tells whether the object still exists; the map key alone cannot, since an address may be used
// again.
struct TObjectFields {
  TWeakRef Ref;
  std::vector<std::pair<const TFieldItem*, Variant>> Values;
};

class TFieldStoreWatcher : public TComponent {
  QOR_CLASS(TFieldStoreWatcher, TComponent)
  TFieldStoreWatcher() : TComponent(nullptr) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// Recent points into Objects. That works because an unordered_map keeps its elements in place when
// it grows and only erasing one ends its life, so whatever erases an entry must clear its place in
// Recent too.
struct TFieldStore {
  std::unordered_map<const TObject*, TObjectFields> Objects;
  std::size_t SweepAt = 64;
  TFieldStoreWatcher* Watcher = nullptr;
  // The objects whose values were reached last, by a hash of their addresses: a method reads and
  // writes one object's fields in a row, and a few objects take turns, so most accesses find
  // their values here without a look-up. The weak reference tells a freed object from a new one
  // at its address.
  struct TRecent {
    const TObject* Obj = nullptr;
    TObjectFields* Fields = nullptr;
  };
  std::array<TRecent, 8> Recent{};
  ~TFieldStore() {
    if (Watcher) Watcher->Free();
  }

  static std::size_t RecentSlot(const TObject* obj) {
    // The product's top 3 bits are kept, since a shift by 61 leaves 3 of 64, which gives 0 to 7
    // for the 8 places of Recent. The size of the array and the shift must be changed together.
    return std::size_t((reinterpret_cast<std::uintptr_t>(obj) >> 4) * 0x9E3779B97F4A7C15ull >> 61);
  }
  TObjectFields* Cached(const TObject* obj) const {
    const TRecent& r = Recent[RecentSlot(obj)];
    // An unused place has a null Obj and null Fields. Testing obj first keeps a null argument from
    // matching such a place and following Fields.
    return obj && r.Obj == obj && r.Fields->Ref.Get() == obj ? r.Fields : nullptr;
  }
  TObjectFields* Remember(const TObject* obj, TObjectFields* f) {
    Recent[RecentSlot(obj)] = TRecent{obj, f};
    return f;
  }
  void Forget(const TObject* obj) {
    if (TRecent& r = Recent[RecentSlot(obj)]; r.Obj == obj) r = TRecent{};
  }
  // Finds or creates the values of obj, which must not be null. The reference stays good until the
  // entry is erased.
  TObjectFields& For(TObject* obj) {
    if (TObjectFields* f = Cached(obj)) return *f;
    auto [it, added] = Objects.try_emplace(obj);
    if (!added && it->second.Ref.Get() != obj) {  // an earlier object at this address is gone
      it->second.Values.clear();
      added = true;
    }
    if (added) {
      it->second.Ref = TWeakRef(obj);
      // Components report their own end through the watcher, so their values go at once. Other
      // objects leave an entry behind until a sweep or until a new object at that address replaces
      // it.
      if (auto* c = Cast<TComponent>(obj)) {
        if (!Watcher) Watcher = New<TFieldStoreWatcher>();
        Watcher->FreeNotification(c);
      }
      // The sweep erases only entries of freed objects: this one's stays where it is.
      if (Objects.size() >= SweepAt) Sweep();
    }
    // Remembered after the sweep, which empties Recent.
    return *Remember(obj, &it->second);
  }
  // Never creates an entry, so reading a field of an object that has no values yet costs no
  // memory. An entry left by an earlier object at the address counts as not found.
  TObjectFields* Find(const TObject* obj) {
    if (TObjectFields* f = Cached(obj)) return f;
    auto it = Objects.find(obj);
    if (it == Objects.end() || it->second.Ref.Get() != obj) return nullptr;
    return Remember(obj, &it->second);
  }
  void Erase(const TObject* obj) {
    // Has to go first or Recent would keep a pointer to the erased values.
    Forget(obj);
    Objects.erase(obj);
  }
  void Sweep() {
    Recent.fill(TRecent{});
    for (auto it = Objects.begin(); it != Objects.end();)
      it = it->second.Ref.Get() ? std::next(it) : Objects.erase(it);
    // The limit is twice the number of survivors, at least 64. If 50 of 64 entries remain, the
    // next sweep comes at 100; if 10 remain, it comes at 64 again. The cost of sweeping is thus
    // spread over many additions.
    SweepAt = std::max<std::size_t>(64, Objects.size() * 2);
  }
};

TFieldStore& FieldStore() {
  static TFieldStore store;
  return store;
}

void TFieldStoreWatcher::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) {
    RemoveFreeNotification(AComponent);
    FieldStore().Erase(AComponent);
  }
}

}  // namespace

TFieldItem::~TFieldItem() {
  // Values are found by the address of their item. If they stayed, a new field item created at the
  // same address would read the values of this one.
  for (auto& [obj, fields] : FieldStore().Objects)
    std::erase_if(fields.Values, [this](const auto& v) { return v.first == this; });
}

// An object whose values were reached lately is no value frame (a frame's items never come here):
// it skips the class test.
void TFieldItem::GetValue(TObject* Instance, Variant& Value) {
  TFieldStore& store = FieldStore();
  TObjectFields* f = store.Cached(Instance);
  if (!f) {
    // With a frame as the instance, the field is an ordinary slot of that frame, and the
    // per-object store is not touched.
    if (Instance && Instance->InheritsFrom(TValueFrame::StaticClass())) return TFrameItem::GetValue(Instance, Value);
    if (!Instance) throw Exception("Field " + Name() + ": no object (nil)");
    f = store.Find(Instance);
  }
  if (f)
    for (auto& [item, v] : f->Values)
      if (item == this) {
        Value = v;
        return;
      }
  // A field that was never written reads as an empty Variant and not as an error.
  Value.Clear();
}

void TFieldItem::SetValue(TObject* Instance, const Variant& Value) {
  TFieldStore& store = FieldStore();
  TObjectFields* f = store.Cached(Instance);
  if (!f) {
    if (Instance && Instance->InheritsFrom(TValueFrame::StaticClass())) return TFrameItem::SetValue(Instance, Value);
    if (!Instance) throw Exception("Field " + Name() + ": no object (nil)");
    f = &store.For(Instance);
  }
  for (auto& [item, v] : f->Values)
    if (item == this) {
      v = Value;
      return;
    }
  // The first write of this field to this object adds its value; later ones find it in the loop
  // above.
  f->Values.emplace_back(this, Value);
}

void TSysFieldItem::GetValue(TObject* Instance, Variant& Value) {
  if (!Instance) throw Exception("Field " + Name() + ": no object (nil)");
  // The field is looked up by name on the actual class of the instance at each access, so one item
  // can serve different classes that publish the name. Only object references are carried, as the
  // conversions on both sides show.
  const TFieldInfo* fi = Instance->FieldInfo(Name());
  if (!fi) throw Exception("Field " + Name() + ": " + Instance->ClassName() + " publishes no such field");
  ObjectToVariant(fi->Get(Instance), Value);
}

void TSysFieldItem::SetValue(TObject* Instance, const Variant& Value) {
  if (!Instance) throw Exception("Field " + Name() + ": no object (nil)");
  const TFieldInfo* fi = Instance->FieldInfo(Name());
  if (!fi) throw Exception("Field " + Name() + ": " + Instance->ClassName() + " publishes no such field");
  fi->Set(Instance, VariantToObject(Value));
}

namespace {
[[noreturn]] void NoVarItem(const TParamItem* p, int slot) {
  throw Exception(p->Name() + "! TValueFrame(VF)[" + std::to_string(slot) + "] = nil");
}
}  // namespace

void TParamItem::GetValue(TObject* Instance, Variant& Value) {
  // In a call made by compiled code, the slot of a var parameter holds the caller's item, not its
  // value. The access is passed on to that item with the same frame, whose Parent chain leads to
  // the caller's variables. In other frames the slot holds the value itself. An item that refers
  // to itself is refused, since it would call itself without end.
  if ((Flags & pfVar) && Instance && Instance->InheritsFrom(TInternalParamFrame::StaticClass())) {
    auto* target = Cast<TConstItem>(VariantToObject(FrameSlot(Instance)));
    if (!target || target == this) NoVarItem(this, SlotIndex());
    target->GetValue(Instance, Value);
    return;
  }
  TFrameItem::GetValue(Instance, Value);
}

void TParamItem::SetValue(TObject* Instance, const Variant& Value) {
  if ((Flags & pfVar) && Instance && Instance->InheritsFrom(TInternalParamFrame::StaticClass())) {
    // Writing asks for a TValueItem, so an item that can only be read is refused here although
    // GetValue accepts it.
    auto* target = Cast<TValueItem>(VariantToObject(FrameSlot(Instance)));
    if (!target || target == this) NoVarItem(this, SlotIndex());
    target->SetValue(Instance, Value);
    return;
  }
  TFrameItem::SetValue(Instance, Value);
}

// Moves the free notification along with the pointer, so that Notification clears FComponent when
// the component is destroyed.
void TComponentFieldItem::SetComponent(TComponent* Value) {
  if (FComponent == Value) return;
  if (FComponent) RemoveFreeNotification(FComponent);
  FComponent = Value;
  if (Value) FreeNotification(Value);
}

void TComponentFieldItem::GetValue(TObject* Instance, Variant& Value) { ObjectToVariant(ComponentFor(Instance), Value); }

// The slow path of a component look-up. It returns null when there is neither a component to
// search nor one of that name; a miss is not cached, so a component created later is found by the
// next call.
TComponent* TComponentFieldItem::FindComponentFor(TObject* Instance) {
  // A rename or move since the last look: the cached component still serves when it is where it
  // was under this name (letter case ignored).
  if (FComponent && Instance == FLastInstance && FComponent->Owner() == FLastHolder &&
      SameText(FComponent->Name(), Name())) {
    FNameMoves = TComponent::NameMoves();
    return FComponent;
  }
  auto* inst = Cast<TComponent>(Instance);
  // An item of a per-instance class names a component of the instance that owns the class, also
  // when other code reads it (form code naming a module's component runs with the form as Self).
  if (Is<TSiteInstanceCls>(Owner()))
    if (TComponent* holder = Owner()->Owner(); holder && !Is<TCompItem>(holder)) inst = holder;
  TComponent* found = nullptr;
  if (inst) {
    // The cached component only serves the instance that owns it under this name.
    if (FComponent && FComponent->Owner() == inst && (FComponent->Name() == Name() || SameText(FComponent->Name(), Name())))
      found = FComponent;
    else
      found = inst->FindComponent(Name());
    if (found) {
      SetComponent(found);
      // The instance passed in and the component searched are kept apart, because for an item of a
      // per-instance class the holder replaces the instance. The quick test at the top needs both.
      FLastInstance = Instance;
      FLastHolder = inst;
      FNameMoves = TComponent::NameMoves();
    }
  }
  return found;
}

void TComponentFieldItem::Notification(TComponent* AComponent, TOperation Operation) {
  TConstItem::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FComponent) FComponent = nullptr;
}

namespace {
// Small argument copies live on the C++ stack.
struct TArgCopy {
  explicit TArgCopy(std::size_t n) : Size(n) {
    // Up to 8 arguments stay in Local; a ninth puts them all into Heap. Data decides by whether
    // Heap is empty, so Heap must not be filled in any other case.
    if (n > std::size(Local)) Heap.resize(n);
  }
  Variant* Data() { return Heap.empty() ? Local : Heap.data(); }
  std::size_t Size;
  Variant Local[8];
  std::vector<Variant> Heap;
};
}  // namespace

void TConstArrayItem::GetValue(TObject* Instance, std::span<const Variant> Indexes, Variant& Value) {
  TArgCopy args(Indexes.size());
  // CallEntry passes its arguments as writable, so the caller's constant indexes are copied first.
  // Without indexes the high index is -1, which gives the callback an empty span.
  std::copy(Indexes.begin(), Indexes.end(), args.Data());
  if (OnGetValue.Assigned())
    Value = OnGetValue(Instance, std::span<const Variant>(args.Data(), args.Size));
  else
    CallEntry(Instance, args.Data(), std::int32_t(args.Size) - 1, Value, OnGetValueCall, GetterWrapper);
}

void TArrayItem::SetValue(TObject* Instance, std::span<const Variant> Indexes, const Variant& Value) {
  TArgCopy args(Indexes.size());
  std::copy(Indexes.begin(), Indexes.end(), args.Data());
  Variant v = Value;
  if (OnSetValue.Assigned())
    OnSetValue(Instance, std::span<const Variant>(args.Data(), args.Size), v);
  else
    CallArraySetter(Instance, DimCount, args.Data(), v, SetterWrapper, OnSetValueCall);
}

// ---------------------------------------------------------------------------------------------
// Published properties of native classes

void TSysPropItem::SetPropInfo(const TPropInfo* Value) {
  FPropInfo = Value;
  // Both classes were checked against the previous record and say nothing about the new one, so
  // the next read and the next write are checked again.
  FReadClass = FWriteClass = nullptr;
  SetCls(Value ? GetTypeCls(Value->PropType) : nullptr);
}

TCls* TSysPropItem::GetTypeCls(const TTypeInfo* TI) {
  if (!TI) return nullptr;
  TCls* c = FindCls(TI->Name);
  // A type that is not known yet is declared by name under the root, and an existing class is not
  // moved.
  return c ? c : DeclareCls(RootCls, TI->Name);
}

std::string TSysPropItem::Place() const {
  std::string cls = Owner() ? Owner()->Name() : std::string();
  return cls + "." + Name();
}

// Out of line: the accesses that catch keep no room for its texts.
[[gnu::noinline, gnu::cold]] void TSysPropItem::AddPlace(Exception& E) const { E.SetMessage(Place() + ": " + E.Message()); }

template <class F>
[[gnu::always_inline]] inline void TSysPropItem::Guarded(F&& f) {
  // Puts the class and property name in front of the message, so that "x" becomes "TList.Count:
  // x", and raises the same exception again with its type kept. FPropInfo must not be null here.
  try {
    f(*FPropInfo);
  } catch (Exception& e) {
    AddPlace(e);
    throw;
  }
}

template <class F>
void TSysPropItem::Access(TObject* Instance, F&& f) {
  // Both tests stand outside Guarded: their messages name the property already and would otherwise
  // name it twice.
  if (!FPropInfo) throw EPropertyError(Place() + ": no property record");
  if (!Instance) throw EPropertyError(Place() + ": no object (nil)");
  Guarded(std::forward<F>(f));
}

// The checked reads and writes are out of line: the accessor's path keeps a small frame.
[[gnu::noinline]] void TSysPropItem::ReadCheckedOrd(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) {
    V.SetPlainInt64(GetOrdProp(I, p));
    // Reached only when GetOrdProp did not raise. One class is remembered, so instances of two
    // classes taking turns go through the checked read each time.
    FReadClass = I->ClassType();
  });
}

[[gnu::always_inline]] inline void TSysPropItem::ReadOrd(TObject* I, Variant& V) {
  // A class is kept only once its instance passed with this record (a new record forgets it).
  if (I && I->ClassType() == FReadClass) [[likely]]
    Guarded([&](const TPropInfo& p) { V.SetPlainInt64(GetCheckedOrdProp(I, p)); });
  else
    ReadCheckedOrd(I, V);
}

template <class F>
[[gnu::always_inline]] inline void TSysPropItem::WriteOrd(TObject* I, F&& ValueOf) {
  // Writing has a class of its own, as a property that can be read may still refuse to be written.
  // ValueOf runs inside Guarded, so a failed conversion is reported with the name of the property
  // as well.
  if (I && I->ClassType() == FWriteClass) [[likely]] {
    Guarded([&](const TPropInfo& p) { SetCheckedOrdProp(I, p, ValueOf(p)); });
    return;
  }
  [&]() __attribute__((noinline)) {
    Access(I, [&](const TPropInfo& p) {
      SetOrdProp(I, p, ValueOf(p));
      FWriteClass = I->ClassType();
    });
  }();
}

bool TSysPropItem::IsStored(TObject* Instance) {
  bool r = false;
  Access(Instance, [&](const TPropInfo& p) { r = IsStoredProp(Instance, p); });
  return r;
}

namespace {
// The value written to an ordinal property: a plain integer of either width as it is, the rest
// converted.
[[gnu::always_inline]] inline std::int64_t OrdinalOf(const Variant& V) {
  return V.IsPlainInteger() || V.IsPlainInt64() ? V.PlainWhole() : V.AsInt64();
}
}  // namespace

void TOrdSysPropItem::GetValue(TObject* I, Variant& V) { ReadOrd(I, V); }
void TOrdSysPropItem::SetValue(TObject* I, const Variant& V) {
  // A Boolean's ordinal is 0 or 1, while the Variant True reads as the integer -1.
  WriteOrd(I, [&](const TPropInfo& p) { return p.Kind() == tkBool ? std::int64_t(V.AsBoolean()) : OrdinalOf(V); });
}

void TInt64SysPropItem::GetValue(TObject* I, Variant& V) { ReadOrd(I, V); }
void TInt64SysPropItem::SetValue(TObject* I, const Variant& V) {
  WriteOrd(I, [&](const TPropInfo&) { return OrdinalOf(V); });
}

void TFloatSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { V = Variant(GetFloatProp(I, p)); });
}
void TFloatSysPropItem::SetValue(TObject* I, const Variant& V) {
  // The conversion is done inside Access, here and in the setters below, so its errors carry the
  // property name too.
  Access(I, [&](const TPropInfo& p) { SetFloatProp(I, p, V.AsDouble()); });
}

void TStrSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { V = Variant(GetStrProp(I, p)); });
}
void TStrSysPropItem::SetValue(TObject* I, const Variant& V) {
  Access(I, [&](const TPropInfo& p) { SetStrProp(I, p, V.AsString()); });
}

void TVariantSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { V = GetVariantProp(I, p); });
}
void TVariantSysPropItem::SetValue(TObject* I, const Variant& V) {
  Access(I, [&](const TPropInfo& p) { SetVariantProp(I, p, V); });
}

void TClassSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { ObjectToVariant(GetObjectProp(I, p), V); });
}
void TClassSysPropItem::SetValue(TObject* I, const Variant& V) {
  Access(I, [&](const TPropInfo& p) { SetObjectProp(I, p, VariantToObject(V)); });
}
TCls* TClassSysPropItem::GetTypeCls(const TTypeInfo* TI) {
  // A property of a class type leads to the script class of that native class, which
  // GetClsForClass creates with its ancestors and properties if needed. Without a native class the
  // type is resolved by name like any other.
  return TI && TI->ClassType ? GetClsForClass(TI->ClassType) : TSysPropItem::GetTypeCls(TI);
}

void TIntfSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { V = Variant(GetInterfaceProp(I, p)); });
}
void TIntfSysPropItem::SetValue(TObject* I, const Variant& V) {
  Access(I, [&](const TPropInfo& p) { SetInterfaceProp(I, p, V.AsInterface()); });
}

void TMethodSysPropItem::GetValue(TObject* I, Variant& V) {
  Access(I, [&](const TPropInfo& p) { MethodToVariant(GetMethodProp(I, p), V); });
}
void TMethodSysPropItem::SetValue(TObject* I, const Variant& V) {
  Access(I, [&](const TPropInfo& p) {
    TMethod m;
    // The Variant is first turned into the TMethod that SetMethodProp expects.
    VariantToMethod(V, m);
    SetMethodProp(I, p, m);
  });
}
TCls* TMethodSysPropItem::GetTypeCls(const TTypeInfo* TI) { return TI ? GetMethodTypeCls(TI) : nullptr; }

// Chooses the item class that can convert values of this kind. A null result tells SetNativeClass
// to leave the property out.
TClass SysPropItemClass(TTypeKind Kind) {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkBool: case tkUChar:
      return TOrdSysPropItem::StaticClass();
    case tkInt64: case tkQWord:
      return TInt64SysPropItem::StaticClass();
    case tkFloat:
      return TFloatSysPropItem::StaticClass();
    case tkSString: case tkLString: case tkAString: case tkWString: case tkUString:
      return TStrSysPropItem::StaticClass();
    case tkVariant:
      return TVariantSysPropItem::StaticClass();
    case tkClass:
      return TClassSysPropItem::StaticClass();
    case tkInterface:
      return TIntfSysPropItem::StaticClass();
    case tkMethod:
      return TMethodSysPropItem::StaticClass();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Entries and routine classes

void CallEntry(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result,
               const TCallNotify& CallMethod, TClsProcEntry Wrapper) {
  // The wrapper comes first, then the callback, and with neither the result is the instance
  // itself. ArgsHigh is the last valid index and not a count: 3 arguments have ArgsHigh 2, and the
  // span gets 2 + 1 elements. A null Args gives an empty span.
  if (Wrapper) {
    Wrapper(Instance, Args, ArgsHigh, Result);
  } else if (CallMethod.Code) {
    if (CallMethod.Code == DirectRun.Code && DirectRun.Run)
      DirectRun.Run(CallMethod.Data, Instance, Args, ArgsHigh, Result);
    else
      Result = CallMethod(Instance, std::span<Variant>(Args, Args ? std::size_t(ArgsHigh + 1) : 0));
  } else {
    ObjectToVariant(Instance, Result);
  }
}

void CallGetter(TObject* Instance, TClsProcEntry Wrapper, const TCallNotify& CallMethod, Variant& Result) {
  // The callee gets one empty argument at index 0, the place where CallSetter passes the value.
  Variant arg;
  CallEntry(Instance, &arg, 0, Result, CallMethod, Wrapper);
}

void CallSetter(TObject* Instance, const Variant& Value, TClsProcEntry Wrapper, const TCallNotify& CallMethod) {
  // The value is copied because the callee may change its argument. The result is needed for the
  // call and then dropped.
  Variant arg = Value, result;
  CallEntry(Instance, &arg, 0, result, CallMethod, Wrapper);
}

void CallArraySetter(TObject* Instance, std::int32_t DimCount, const Variant* Indexes, const Variant& Value,
                     TClsProcEntry Wrapper, const TCallNotify& CallMethod) {
  if (DimCount < 0) DimCount = 0;
  TArgCopy args(std::size_t(DimCount) + 1);
  Variant* a = args.Data();
  for (std::int32_t i = 0; i < DimCount; ++i) a[i] = Indexes[i];
  // The value follows the indexes as the last argument. For DimCount 2 the callee gets the two
  // indexes at 0 and 1 and the value at 2, and DimCount serves as the high index. Indexes must
  // hold at least DimCount values.
  a[DimCount] = Value;
  Variant result;
  CallEntry(Instance, a, DimCount, result, CallMethod, Wrapper);
}

void TEntryItem::CallOther(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result) {
  // Without this test CallEntry would find nothing to call and return the instance as if the
  // routine had run. A wrapper or a callback can still be called although the body failed.
  if (BodyFailed && !Wrapper && !OnCall.Code)
    throw Exception("Routine " + Name() + " cannot be called: its body did not compile");
  CallEntry(Instance, Args, ArgsHigh, Result, OnCall, Wrapper);
}

TEntryCls* TEntryItem::EntryCls() const { return Cast<TEntryCls>(Cls()); }

void TEntryItem::SetCls(TCls* Value) {
  // Refused before it is stored, so that EntryCls can count on finding a TEntryCls in an item
  // whose class was set here. Null is allowed.
  if (Value && !Is<TEntryCls>(Value)) RaiseInvalidCast(Value, TEntryCls::StaticClass());
  TCompItem::SetCls(Value);
}

std::vector<TParamItem*> TEntryCls::Params() const {
  std::vector<TParamItem*> r;
  // The list keeps the order of the owned components, which is also the order of the argument
  // slots. Components of other kinds are passed over.
  for (TComponent* c : ComponentList())
    if (auto* p = Cast<TParamItem>(c)) r.push_back(p);
  return r;
}

int TEntryCls::ParamCount() const {
  int n = 0;
  for (TComponent* c : ComponentList()) n += Is<TParamItem>(c);
  return n;
}

bool TEntryCls::HasVarParam() const {
  for (TComponent* c : ComponentList())
    if (auto* p = Cast<TParamItem>(c); p && (p->Flags & pfVar)) return true;
  return false;
}

void TFunctionCls::Notification(TComponent* AComponent, TOperation Operation) {
  TEntryCls::Notification(AComponent, Operation);
  // The result class is not owned, so the pointer has to be dropped when that class is destroyed.
  if (Operation == opRemove && AComponent == FResultCls) FResultCls = nullptr;
}

void TFunctionCls::SetResultCls(TCls* Value) {
  if (FResultCls == Value) return;
  if (FResultCls) RemoveFreeNotification(FResultCls);
  FResultCls = Value;
  if (Value) FreeNotification(Value);
}

std::string TFunctionCls::GetResultClsName() const { return FResultCls ? FResultCls->Name() : std::string(" "); }

void TFunctionCls::SetResultClsName(const std::string& Value) {
  TCls* c = FindCls(Value);
  // As in SetClsName, DeclareCls is used for unknown names only, so that a known class keeps its
  // place.
  SetResultCls(c ? c : DeclareCls(RootCls, Value));
}

TCls* GetMethodTypeCls(const TTypeInfo* TI) {
  if (!TI) return nullptr;
  // A method type is built once; later calls get the registered class by its name.
  if (TCls* c = FindCls(TI->Name)) return c;
  TClass kind;
  switch (TI->MethodKind) {
    case mkProcedure: kind = TProcedureCls::StaticClass(); break;
    case mkFunction: kind = TFunctionCls::StaticClass(); break;
    case mkConstructor: case mkClassProcedure: case mkClassConstructor: kind = TSafeProcedureCls::StaticClass(); break;
    default: kind = TSafeFunctionCls::StaticClass(); break;
  }
  // The new class goes under the script class of its own kind, which is created from the native
  // class on first use.
  TCls* owner = FindCls(kind->ClassName());
  if (!owner) owner = GetClsForClass(kind);
  auto* cls = static_cast<TEntryCls*>(kind->Construct(owner));
  // Named before the parameters are added. A parameter that names this same type then finds this
  // class; otherwise SetClsName would declare a plain class under the name, and this one could no
  // longer register.
  cls->SetName(TI->Name);
  if (BindEventPackagesHook && !cls->EventCode) BindEventPackagesHook(cls);
  // Added in declared order, since the order fixes the slots. The item's class comes from the type
  // name, which may be declared on the spot.
  for (const TParamDesc& d : TI->Params) cls->AddParam(d.Name, d.Flags)->SetClsName(d.TypeName);
  // Classes that are no TFunctionCls have no place for a result type, so it is left out for them.
  if (auto* f = Cast<TFunctionCls>(cls)) f->SetResultClsName(TI->ResultType);
  return cls;
}

// ---------------------------------------------------------------------------------------------

void InitQorCodehUnit() {
  // The triples give the flags, name and type of the parameters, and the last text is the result
  // type. These descriptions must agree with the C++ signatures of the callback types.
  RegisterMethodType<TGetValueNotify>("TGetValueNotify", mkFunction, {{0, "Slf", "TObject"}}, "Variant");
  RegisterMethodType<TSetValueNotify>("TSetValueNotify", mkProcedure,
                                      {{0, "Slf", "TObject"}, {0, "Value", "Variant"}});
  // S is marked pfVar as well as pfArray because this callback takes a writable span of arguments.
  // The index lists of the array callbacks are constant spans and carry pfArray alone.
  RegisterMethodType<TCallNotify>("TCallNotify", mkFunction,
                                  {{0, "Slf", "TObject"}, {TParamFlags(pfVar | pfArray), "S", "Variant"}}, "Variant");
  RegisterMethodType<TGetStoredNotify>("TGetStoredNotify", mkFunction, {{0, "Slf", "TObject"}}, "Boolean");
  RegisterMethodType<TGetArrayValueNotify>("TGetArrayValueNotify", mkFunction,
                                           {{0, "Slf", "TObject"}, {pfArray, "Indexes", "Variant"}}, "Variant");
  RegisterMethodType<TSetArrayValueNotify>(
      "TSetArrayValueNotify", mkProcedure,
      {{0, "Slf", "TObject"}, {pfArray, "Indexes", "Variant"}, {0, "Value", "Variant"}});
  RegisterMethodType<TGetMethodNotify>(
      "TGetMethodNotify", mkFunction,
      {{0, "Root", "TObject"}, {pfConst, "AName", "String"}, {pfVar, "Method", "TMethod"}}, "Boolean");

  DefineClass<TCompItem>()
      .Prop("Caption", &TCompItem::Caption, &TCompItem::SetCaption)
      .Prop("Cls", &TCompItem::Cls, &TCompItem::SetCls)
      .Prop("Master", &TCompItem::Master, &TCompItem::SetMaster)
      .Prop("ClsName", &TCompItem::GetClsName, &TCompItem::SetClsName)
      .Implements<ICompItem>();
  // Both counts are given a getter alone, as they are computed from the lists and there is nothing
  // to assign.
  DefineClass<TComp>()
      .Prop("CompItemCount", &TComp::CompItemCount)
      .Prop("ItemCount", &TComp::ItemCount)
      .Implements<IComp>();
  DefineClass<TCls>().Prop("ClsParent", &TCls::ClsParent).Implements<ICls>();
  DefineClass<TInstanceCls>();
  DefineClass<TSiteInstanceCls>();
  DefineClass<TDataItem>();
  DefineClass<TConstItem>()
      .Method("GetValueOf", &TConstItem::GetValueOf)
      .Prop("OnGetValue", &TConstItem::OnGetValue, &TConstItem::OnGetValue)
      .Prop("OnGetValueCall", &TConstItem::OnGetValueCall, &TConstItem::OnGetValueCall);
  DefineClass<TReservedConstItem>().Prop("Value", &TReservedConstItem::Value);
  DefineClass<TValueItem>()
      .Method("SetValueOf", &TValueItem::SetValueOf)
      .Prop("OnSetValue", &TValueItem::OnSetValue, &TValueItem::OnSetValue)
      .Prop("OnSetValueCall", &TValueItem::OnSetValueCall, &TValueItem::OnSetValueCall);
  DefineClass<TPropItem>()
      .Prop("OnGetStored", &TPropItem::OnGetStored, &TPropItem::OnGetStored)
      .Prop("OnGetStoredCall", &TPropItem::OnGetStoredCall, &TPropItem::OnGetStoredCall);
  DefineClass<TFrameItem>();
  DefineClass<TVarItem>();
  DefineClass<TFieldItem>();
  DefineClass<TSysFieldItem>();
  DefineClass<TParamItem>().Prop("Flags", &TParamItem::Flags, &TParamItem::Flags);
  DefineClass<TComponentFieldItem>().Prop("Component", &TComponentFieldItem::Component);
  DefineClass<TConstArrayItem>()
      .Prop("DimCount", &TConstArrayItem::DimCount, &TConstArrayItem::DimCount)
      .Prop("OnGetValue", &TConstArrayItem::OnGetValue, &TConstArrayItem::OnGetValue)
      .Prop("OnGetValueCall", &TConstArrayItem::OnGetValueCall, &TConstArrayItem::OnGetValueCall)
      .Implements<IConstArrayItem>();
  DefineClass<TArrayItem>()
      .Prop("OnSetValue", &TArrayItem::OnSetValue, &TArrayItem::OnSetValue)
      .Prop("OnSetValueCall", &TArrayItem::OnSetValueCall, &TArrayItem::OnSetValueCall)
      .Implements<IVarArrayItem>();
  DefineClass<TArrayPropItem>();
  DefineClass<TSysPropItem>();
  DefineClass<TOrdSysPropItem>();
  DefineClass<TInt64SysPropItem>();
  DefineClass<TFloatSysPropItem>();
  DefineClass<TStrSysPropItem>();
  DefineClass<TVariantSysPropItem>();
  DefineClass<TClassSysPropItem>();
  DefineClass<TIntfSysPropItem>();
  DefineClass<TMethodSysPropItem>();
  DefineClass<TEntryItem>()
      .Method("CallOf", &TEntryItem::CallOf)
      .Prop("OnCall", &TEntryItem::OnCall, &TEntryItem::OnCall)
      .Implements<IEntryItem>();
  DefineClass<TEntryCls>().Prop("OnGetMethod", &TEntryCls::OnGetMethod, &TEntryCls::OnGetMethod);
  DefineClass<TUnitCls>();
  DefineClass<TProgramCls>();
  DefineClass<TProcedureCls>();
  DefineClass<TFunctionCls>()
      .Prop("ResultCls", &TFunctionCls::ResultCls, &TFunctionCls::SetResultCls)
      .Prop("ResultClsName", &TFunctionCls::GetResultClsName, &TFunctionCls::SetResultClsName);
  DefineClass<TSafeProcedureCls>();
  DefineClass<TSafeFunctionCls>();
  DefineClass<TEventItem>();
  DefineClass<TEventPackage>();
  DefineClass<TClsIntf>().Implements<IClsIntf>();
  DefineClass<TClsDsp>().Implements<IDispatch>().Implements<IScriptDispatch>();
  DefineClass<TRootCls>().Implements<IClsRoot>();
}

}  // namespace qor
