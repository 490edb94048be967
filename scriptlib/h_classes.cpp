#include "scriptlib/h_classes.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Lists and string lists keep plain pointers, and a script may free an object it put into one and
// read the item back (if only to compare it with nil). Objects a script puts into a container are
// therefore also held weakly here, per container: a pointer read back is unpacked only while the
// object the script put there lives, so a freed one reads nil and its memory is never touched.
// Items native code put in pass as they are.
class TScriptItems {
 public:
  // Holds tells whether the container still holds a pointer (for dropping stale entries).
  template <class HoldsF>
  void Put(const TObject* Container, const TObject* Item, std::size_t Count, HoldsF&& Holds) {
    if (!Item) return;
    std::lock_guard lock(FLock);
    if (FPut.size() >= FSweepAt) {
      std::erase_if(FPut, [](const auto& e) { return !e.second.Container.Get(); });
      FSweepAt = std::max<std::size_t>(64, 2 * FPut.size());
    }
    TPut& e = FPut[Container];
    if (e.Container.Get() != Container) e = TPut{TWeakRef(Container), {}};
    if (e.Items.size() > 2 * Count + 16)
      std::erase_if(e.Items, [&](const auto& i) { return !Holds(i.first); });
    e.Items.insert_or_assign(static_cast<const void*>(Item), TWeakRef(Item));
  }
  TObject* Read(const TObject* Container, const void* Raw) {
    if (!Raw) return nullptr;
    std::lock_guard lock(FLock);
    auto c = FPut.find(Container);
    if (c != FPut.end() && c->second.Container.Get() == Container) {
      auto i = c->second.Items.find(Raw);
      if (i != c->second.Items.end()) return static_cast<TObject*>(i->second.Get());
    }
    return static_cast<TObject*>(const_cast<void*>(Raw));
  }

 private:
  struct TPut {
    TWeakRef Container;
    std::unordered_map<const void*, TWeakRef> Items;
  };
  std::mutex FLock;
  std::unordered_map<const void*, TPut> FPut;
  std::size_t FSweepAt = 64;
};

TScriptItems& ScriptItems() {
  static TScriptItems items;
  return items;
}

void Hold(const TList* L, const TObject* Item) {
  ScriptItems().Put(L, Item, std::size_t(L->Count()), [L](const void* p) { return L->IndexOf(p) >= 0; });
}
void Hold(const TStrings* S, const TObject* Item) {
  ScriptItems().Put(S, Item, std::size_t(S->Count()),
                    [S](const void* p) { return S->IndexOfObject(static_cast<const TObject*>(p)) >= 0; });
}

int ListAdd(TList* L, TObject* Item) {
  Hold(L, Item);
  return L->Add(Item);
}
void ListInsert(TList* L, int Index, TObject* Item) {
  Hold(L, Item);
  L->Insert(Index, Item);
}
void ListPut(TList* L, int Index, TObject* Item) {
  Hold(L, Item);
  L->SetItems(Index, Item);
}
TObject* ListGet(TList* L, int Index) { return ScriptItems().Read(L, L->Items(Index)); }
TObject* ListFirst(TList* L) { return ScriptItems().Read(L, L->First()); }
TObject* ListLast(TList* L) { return ScriptItems().Read(L, L->Last()); }

int StringsAddObject(TStrings* S, const std::string& Text, TObject* Item) {
  Hold(S, Item);
  return S->AddObject(Text, Item);
}
void StringsPutObject(TStrings* S, int Index, TObject* Item) {
  Hold(S, Item);
  S->PutObject(Index, Item);
}
TObject* StringsGetObject(TStrings* S, int Index) { return ScriptItems().Read(S, S->Objects(Index)); }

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

void RegisterClassesBindings() { RegisterLines(Lines); }

}  // namespace qor
