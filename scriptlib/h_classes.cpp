#include "scriptlib/h_classes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/slotwatch.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Lists and string lists keep plain pointers, and a script may free an object that a list still
// holds and read the item back (if only to compare it with nil), from that list or from any copy
// of it (AddStrings, Assign: copies native code makes). Every object a script stores into a list
// or reads out of one is therefore watched, by the object: the platform tells the table of every
// slot any list stores it in, and when the object is freed every such slot is cleared, so no list
// ever holds it dangling and a read gives nil. Each watched object keeps the lists that hold it,
// with the slot it went to last and how many slots hold it (a slot overwritten or deleted is
// told too): an object replaced in a list leaves it, and the common case (held once, not moved)
// is cleared in one step, anything else by one pass over that list.
class TScriptItems final : public TSlotWatch {
 public:
  // The object goes into a list or comes out of one in a script's hands: watched from now on.
  // Stored slots of a list it was in before any watch (a read) are not known: that list gets a
  // pass when the object goes.
  void Watch(const TObject* Item, const TObject* Container = nullptr, int Index = -1) {
    if (!Item) return;
    std::lock_guard lock(FLock);
    auto [it, added] = FItems.try_emplace(Item);
    if (added) {
      it->second.Item = TWeakRef(Item);
      FCount.store(FItems.size(), std::memory_order_release);
    }
    if (Container) Place(it->second, Container, Index, false);
  }

  // An object a string list takes that weak references watch (every object a script holds is)
  // is watched from now on too, whoever stores it: a script may free it later.
  void Stored(const TObject* Container, const void* Item, int Index, bool Object) override {
    const bool held = Object && static_cast<const TObject*>(Item)->IsWatched();
    if (!held && FCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(FLock);
    auto it = FItems.find(Item);
    if (it == FItems.end()) {
      if (!held) return;
      it = FItems.try_emplace(Item).first;
      it->second.Item = TWeakRef(static_cast<const TObject*>(Item));
      FCount.store(FItems.size(), std::memory_order_release);
    }
    Place(it->second, Container, Index, true);
  }

  void Left(const TObject* Container, const void* Item) override {
    if (FCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(FLock);
    auto it = FItems.find(Item);
    if (it == FItems.end()) return;
    auto& places = it->second.Places;
    for (auto p = places.begin(); p != places.end(); ++p)
      if (p->Raw == Container) {
        // Counted exactly (every store seen): gone from the list with its last slot.
        if (p->Known && --p->Stores == 0) places.erase(p);
        return;
      }
  }

  void Freeing(const TObject* Obj) override {
    if (FCount.load(std::memory_order_acquire) == 0) return;
    std::vector<TPlace> places;
    {
      std::lock_guard lock(FLock);
      auto it = FItems.find(Obj);
      if (it == FItems.end()) return;
      places = std::move(it->second.Places);
      FItems.erase(it);
      FCount.store(FItems.size(), std::memory_order_release);
    }
    // Outside the lock: clearing a string list's slot runs its change events, which may run a
    // script that reads lists (or frees more objects).
    for (const TPlace& p : places)
      if (TObject* c = static_cast<TObject*>(p.Container.Get())) {
        try {
          Clear(c, Obj, p);
        } catch (...) {
          // A change handler that raises does not stop the object's end (this may run in its
          // destructor); the slots before it are clear.
        }
      }
  }

  std::size_t Watched() {
    std::lock_guard lock(FLock);
    return FItems.size();
  }

 private:
  struct TPlace {
    TWeakRef Container;
    const TObject* Raw;
    int Index;             // the slot it went to last
    std::uint32_t Stores;  // how many slots of this list hold it, when Known
    bool Known;            // every store was seen (not so for a list it was in before the watch)
  };
  struct TEntry {
    TWeakRef Item;
    std::vector<TPlace> Places;
  };

  // A store into a slot of the list, or (stored false) a read out of one.
  static void Place(TEntry& e, const TObject* Container, int Index, bool Stored) {
    for (TPlace& p : e.Places)
      if (p.Raw == Container && p.Container.Get() == Container) {
        if (Stored) {
          p.Index = Index;
          ++p.Stores;
        }
        return;
      }
    // Lists freed since go when the object enters another one (an object rarely lives in many).
    if (e.Places.size() >= 4) std::erase_if(e.Places, [](const TPlace& p) { return !p.Container.Get(); });
    e.Places.push_back(TPlace{TWeakRef(Container), Container, Index, 1, Stored});
  }

  // Every slot of the list that holds obj becomes nil; the list's own notifications are not run
  // for a TList (an owning list must not free the object a second time).
  static void Clear(TObject* Container, const TObject* Obj, const TPlace& p) {
    if (auto* l = Cast<TList>(Container)) {
      // The list's own array, written in place: Items and SetItems would notify.
      void** slots = const_cast<void**>(l->begin());
      const int n = l->Count();
      if (p.Known && p.Stores == 1 && p.Index >= 0 && p.Index < n && slots[p.Index] == Obj) {
        slots[p.Index] = nullptr;
        return;
      }
      for (int i = 0; i < n; ++i)
        if (slots[i] == Obj) slots[i] = nullptr;
    } else if (auto* s = Cast<TStrings>(Container)) {
      auto* obj = const_cast<TObject*>(Obj);
      if (p.Known && p.Stores == 1 && p.Index >= 0 && p.Index < s->Count() && s->Objects(p.Index) == obj) {
        s->PutObject(p.Index, nullptr);
        return;
      }
      for (int i = 0; i < s->Count(); ++i)
        if (s->Objects(i) == obj) s->PutObject(i, nullptr);
    }
  }

  std::mutex FLock;
  std::unordered_map<const void*, TEntry> FItems;
  std::atomic<std::size_t> FCount{0};
};

TScriptItems& ScriptItems() {
  static TScriptItems* items = [] {
    auto* t = new TScriptItems;  // lives as long as the process: objects are freed until the end
    SlotWatch.store(t, std::memory_order_release);
    return t;
  }();
  return *items;
}

// An object read out of a list by a script: watched from now on (with that list as one it is in).
TObject* ReadOut(const TObject* Container, void* Raw, int Index) {
  auto* obj = static_cast<TObject*>(Raw);
  ScriptItems().Watch(obj, Container, Index);
  return obj;
}

int ListAdd(TList* L, TObject* Item) {
  ScriptItems().Watch(Item);
  return L->Add(Item);
}
void ListInsert(TList* L, int Index, TObject* Item) {
  ScriptItems().Watch(Item);
  L->Insert(Index, Item);
}
void ListPut(TList* L, int Index, TObject* Item) {
  ScriptItems().Watch(Item);
  L->SetItems(Index, Item);
}
TObject* ListGet(TList* L, int Index) { return ReadOut(L, L->Items(Index), Index); }
TObject* ListFirst(TList* L) { return ReadOut(L, L->First(), 0); }
TObject* ListLast(TList* L) { return ReadOut(L, L->Last(), L->Count() - 1); }

int StringsAddObject(TStrings* S, const std::string& Text, TObject* Item) {
  ScriptItems().Watch(Item);
  return S->AddObject(Text, Item);
}
void StringsPutObject(TStrings* S, int Index, TObject* Item) {
  ScriptItems().Watch(Item);
  S->PutObject(Index, Item);
}
TObject* StringsGetObject(TStrings* S, int Index) { return ReadOut(S, S->Objects(Index), Index); }

// A new string list without owner, whatever the bound object is; the script frees it.
void StringListCreate(TObject*, Variant*, std::int32_t, Variant& Result) { ObjectToVariant(New<TStringList>(), Result); }

// Nil is refused with the general exception before anything else, not with CheckClass's error.
void FindComponentFunc(TObject* Slf, Variant* Args, std::int32_t, Variant& Result) {
  if (!Slf) throw Exception("Slf = nil");
  TComponent* self = CheckClass<TComponent>(Slf);
  ObjectToVariant(self->FindComponent(Args[0].AsString()), Result);
}

constexpr TBindLine Lines[] = {
    Classes<TList, TComponent, TStrings, TStringList, TPersistent>(),
    Func("TLIST.ADD", "0", Method<&ListAdd>),
    Proc("TLIST.CLEAR", "2", Method<&TList::Clear>),
    Proc("TLIST.DELETE", "0", Method<&TList::Delete>),
    Proc("TLIST.EXCHANGE", "0 0", Method<&TList::Exchange>),
    Func("TLIST.EXPAND:TList", "2", Method<&TList::Expand>),
    Func("TLIST.FIRST:TObject", "2", Method<&ListFirst>),
    Func("TLIST.INDEXOF", "0", Method<&TList::IndexOf>),
    Proc("TLIST.INSERT", "0 0", Method<&ListInsert>),
    Func("TLIST.LAST:TObject", "2", Method<&ListLast>),
    Proc("TLIST.MOVE", "0 0", Method<&TList::Move>),
    Func("TLIST.REMOVE", "0", Method<&TList::Remove>),
    Proc("TLIST.PACK", "2", Method<&TList::Pack>),
    Prop("TLIST.CAPACITY", Get<&TList::Capacity>, Set<&TList::SetCapacity>),
    Prop("TLIST.COUNT", Get<&TList::Count>, Set<&TList::SetCount>),
    IProp("TLIST.Items:TObject", Get<&ListGet>, Set<&ListPut>),
    Proc("TPERSISTENT.ASSIGN", "0", Method<&TPersistent::Assign>),
    IProp("TSTRINGS.STRINGS", Get<&TStrings::Strings>, Set<&TStrings::Put>),
    IProp("TSTRINGS.Names", Get<&TStrings::Names>),
    IProp("TSTRINGS.Objects", Get<&StringsGetObject>, Set<&StringsPutObject>),
    IProp("TSTRINGS.Values", Get<&TStrings::Values>, Set<&TStrings::SetValue>),
    Func("TSTRINGS.ADD", "0", Method<&TStrings::Add>),
    Func("TSTRINGS.ADDOBJECT", "0 0", Method<&StringsAddObject>),
    Proc("TSTRINGS.APPEND", "0", Method<&TStrings::Append>),
    Proc("TSTRINGS.ADDSTRINGS", "0", Method<&TStrings::AddStrings>),
    Proc("TSTRINGS.BEGINUPDATE", "2", Method<&TStrings::BeginUpdate>),
    Proc("TSTRINGS.CLEAR", "2", Method<&TStrings::Clear>),
    Proc("TSTRINGS.DELETE", "0", Method<&TStrings::Delete>),
    Proc("TSTRINGS.ENDUPDATE", "2", Method<&TStrings::EndUpdate>),
    Func("TSTRINGS.EQUALS", "0", Method<&TStrings::Equals>),
    Proc("TSTRINGS.EXCHANGE", "0 0", Method<&TStrings::Exchange>),
    Func("TSTRINGS.INDEXOF", "0", Method<&TStrings::IndexOf>),
    Func("TSTRINGS.INDEXOFNAME", "0", Method<&TStrings::IndexOfName>),
    Func("TSTRINGS.INDEXOFOBJECT", "0", Method<&TStrings::IndexOfObject>),
    Proc("TSTRINGS.INSERT", "0 0", Method<&TStrings::Insert>),
    Proc("TSTRINGS.LOADFROMFILE", "0", Method<&TStrings::LoadFromFile>),
    Proc("TSTRINGS.MOVE", "0 0", Method<&TStrings::Move>),
    Proc("TSTRINGS.SAVETOFILE", "0", Method<&TStrings::SaveToFile>),
    Prop("TSTRINGS.COMMATEXT", Get<&TStrings::CommaText>, Set<&TStrings::SetCommaText>),
    Prop("TSTRINGS.COUNT", Get<&TStrings::Count>),
    Prop("TSTRINGS.TEXT", Get<&TStrings::Text>, Set<&TStrings::SetText>),
    Func("TSTRINGLIST.Create", "2", Entry<&StringListCreate>),
    Func("TSTRINGLIST.FIND", "0 1", Method<&TStringList::Find>),
    Proc("TSTRINGLIST.SORT", "2", Method<&TStringList::Sort>),
    Prop("TSTRINGLIST.DUPLICATES", Get<&TStringList::Duplicates>, Set<&TStringList::SetDuplicates>),
    Prop("TSTRINGLIST.SORTED", Get<&TStringList::Sorted>, Set<&TStringList::SetSorted>),
    Func("TCOMPONENT.FINDCOMPONENT:TComponent", "0", Entry<&FindComponentFunc>),
    Func("TCOMPONENT.GETPARENTCOMPONENT:TComponent", "2", Method<&TComponent::GetParentComponent>),
    Func("TCOMPONENT.HASPARENT", "2", Method<&TComponent::HasParent>),
    Proc("TCOMPONENT.INSERTCOMPONENT", "0", Method<&TComponent::InsertComponent>),
    Proc("TCOMPONENT.REMOVECOMPONENT", "0", Method<&TComponent::RemoveComponent>),
    Prop("TCOMPONENT.COMPONENTCOUNT", Get<&TComponent::ComponentCount>),
    Prop("TCOMPONENT.COMPONENTINDEX", Get<&TComponent::ComponentIndex>, Set<&TComponent::SetComponentIndex>),
    Prop("TCOMPONENT.OWNER:TComponent", Get<&TComponent::Owner>),
    IProp("TCOMPONENT.COMPONENTS:TComponent", Get<&TComponent::Components>),
    Const("ssShift", 0),
    Const("ssAlt", 1),
    Const("ssCtrl", 2),
    Const("ssLeft", 3),
    Const("ssRight", 4),
    Const("ssMiddle", 5),
    Const("ssDouble", 6),
    Const("dupIgnore", 0),
    Const("dupAccept", 1),
    Const("dupError", 2),
};

}  // namespace

void RegisterClassesBindings() {
  ScriptItems();  // the watch starts with the bindings, before any script runs
  RegisterLines(Lines);
}

std::size_t WatchedScriptItems() { return ScriptItems().Watched(); }

}  // namespace qor
