#include "scriptlib/h_classes.h"

#include <cstdint>

#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Lists and string lists keep plain pointers: a slot may still hold an object freed since (by the
// script, by native code, by its owner), in the list it was stored in or in any copy of it, and
// another object may have taken its address. A read hands the script the object the slot stored
// only while that object lives (HeldObject: the slot's tag against the tag of its address; the
// memory is never read), else nil.
TObject* ListGet(TList* L, int Index) { return L->HeldObject(Index); }
TObject* ListFirst(TList* L) { return L->HeldObject(0); }
TObject* ListLast(TList* L) { return L->HeldObject(L->Count() - 1); }
TObject* StringsGetObject(TStrings* S, int Index) { return S->HeldObject(Index); }
// Searches by the same rule: a slot whose object is gone holds nil, never the object that took its
// address (nor is it that object's place to remove).
int ListIndexOf(TList* L, TObject* Item) {
  for (int i = 0; i < L->Count(); ++i)
    if (L->HeldObject(i) == Item) return i;
  return -1;
}
int ListRemove(TList* L, TObject* Item) {
  const int i = ListIndexOf(L, Item);
  if (i >= 0) L->Delete(i);
  return i;
}
int StringsIndexOfObject(TStrings* S, TObject* Item) {
  for (int i = 0; i < S->Count(); ++i)
    if (S->HeldObject(i) == Item) return i;
  return -1;
}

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
    Func("TLIST.ADD", "0", Method<&TList::Add>),
    Proc("TLIST.CLEAR", "2", Method<&TList::Clear>),
    Proc("TLIST.DELETE", "0", Method<&TList::Delete>),
    Proc("TLIST.EXCHANGE", "0 0", Method<&TList::Exchange>),
    Func("TLIST.EXPAND:TList", "2", Method<&TList::Expand>),
    Func("TLIST.FIRST:TObject", "2", Method<&ListFirst>),
    Func("TLIST.INDEXOF", "0", Method<&ListIndexOf>),
    Proc("TLIST.INSERT", "0 0", Method<&TList::Insert>),
    Func("TLIST.LAST:TObject", "2", Method<&ListLast>),
    Proc("TLIST.MOVE", "0 0", Method<&TList::Move>),
    Func("TLIST.REMOVE", "0", Method<&ListRemove>),
    Proc("TLIST.PACK", "2", Method<&TList::Pack>),
    Prop("TLIST.CAPACITY", Get<&TList::Capacity>, Set<&TList::SetCapacity>),
    Prop("TLIST.COUNT", Get<&TList::Count>, Set<&TList::SetCount>),
    IProp("TLIST.Items:TObject", Get<&ListGet>, Set<&TList::SetItems>),
    Proc("TPERSISTENT.ASSIGN", "0", Method<&TPersistent::Assign>),
    IProp("TSTRINGS.STRINGS", Get<&TStrings::Strings>, Set<&TStrings::Put>),
    IProp("TSTRINGS.Names", Get<&TStrings::Names>),
    IProp("TSTRINGS.Objects", Get<&StringsGetObject>, Set<&TStrings::PutObject>),
    IProp("TSTRINGS.Values", Get<&TStrings::Values>, Set<&TStrings::SetValue>),
    Func("TSTRINGS.ADD", "0", Method<&TStrings::Add>),
    Func("TSTRINGS.ADDOBJECT", "0 0", Method<&TStrings::AddObject>),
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
    Func("TSTRINGS.INDEXOFOBJECT", "0", Method<&StringsIndexOfObject>),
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
