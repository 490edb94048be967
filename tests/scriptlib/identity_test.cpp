// Identity, not occupancy: a slot whose object is gone reads nil to a script also when another
// object has taken its address since, whoever stored and freed it; and a list that owns its objects
// never frees one a script freed. The new object comes from a class that hands its last freed
// block out again (so the old address is taken whatever the allocator does), and from the real
// allocator (scripts/test.sh runs these again with its quarantine off, when it reuses a block at
// once).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/qorglobals.h"
#include "platform/classes/lists.h"
#include "platform/classes/strings.h"
#include "platform/widgets/grids.h"
#include "tests/classes/reusedlist.h"
#include "tests/scriptlib/scriptfixture.h"

namespace qor {
namespace {

using ScriptIdentity = test::ScriptTest;

using test::TReusedList;
using test::TSpareFreed;

void SetGlobal(const char* name, TObject* obj) { TGlobalVariables::Instance()->SetObject(name, obj, nullptr); }

// The script's ordinary clean-up of a slot: frees what it reads unless it reads nil.
constexpr const char* CleanUp = R"(
var l: TList; s: TStrings; x: TObject;
begin
  l := GetGlobalObject('L', nil);
  s := GetGlobalObject('S', nil);
  if l.Items[0] = nil then Print([1, 'list: nil']);
  if s.Objects[0] = nil then Print([1, 'strings: nil']);
  x := l.Items[0];
  if x <> nil then x.Free;
  x := s.Objects[0];
  if x <> nil then x.Free;
end.)";

// Native code stored the object in a list and a string list and freed it; a new object took its
// block: the script reads nil from both and its clean-up frees nothing.
TEST_F(ScriptIdentity, ASlotWhoseBlockANewObjectTookReadsNil) {
  TSpareFreed spare;
  TAutoFree<TList> list(New<TList>());
  TAutoFree<TStringList> strings(New<TStringList>());
  TReusedList* first = New<TReusedList>();
  list->Add(first);
  strings->AddObject("a", first);
  first->Free();
  TReusedList* second = New<TReusedList>();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  SetGlobal("L", list.get());
  SetGlobal("S", strings.get());
  EXPECT_EQ(Run(CleanUp), "list: nil\nstrings: nil\n");
  EXPECT_EQ(TReusedList::Alive, 1);
  // Nor is the stale slot the newcomer's place: searches and Remove pass it by.
  SetGlobal("N", second);
  EXPECT_EQ(Run(R"(
var l: TList; s: TStrings; n: TObject;
begin
  l := GetGlobalObject('L', nil);
  s := GetGlobalObject('S', nil);
  n := GetGlobalObject('N', nil);
  Print([1, IntToStr(l.IndexOf(n)) + ' ' + IntToStr(s.IndexOfObject(n)) + ' ' + IntToStr(l.Remove(n)) + ' ' +
    IntToStr(l.Count) + ' ' + IntToStr(l.IndexOf(nil)) + ' ' + IntToStr(s.IndexOfObject(nil))]);
end.)"),
            "-1 -1 -1 1 0 0\n");
  second->Free();
}

// The same with the script storing and freeing, then native code making the newcomer.
TEST_F(ScriptIdentity, ASlotTheScriptFilledAndFreedReadsNilAfterItsBlockIsTaken) {
  TSpareFreed spare;
  TAutoFree<TList> list(New<TList>());
  TAutoFree<TStringList> strings(New<TStringList>());
  TReusedList* first = New<TReusedList>();
  SetGlobal("L", list.get());
  SetGlobal("S", strings.get());
  SetGlobal("O", first);
  EXPECT_EQ(Run(R"(
var l: TList; s: TStrings; o: TObject;
begin
  l := GetGlobalObject('L', nil);
  s := GetGlobalObject('S', nil);
  o := GetGlobalObject('O', nil);
  l.Add(o);
  s.AddObject('a', o);
  o.Free;
end.)"),
            "");
  TReusedList* second = New<TReusedList>();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(Run(CleanUp), "list: nil\nstrings: nil\n");
  EXPECT_EQ(TReusedList::Alive, 1);
  second->Free();
}

// The real allocator: the block it hands out next is the freed one once its quarantine is off (as
// scripts/test.sh runs these again, and as a build without the sanitizers always is); the slot
// reads nil and the new object stays.
TEST_F(ScriptIdentity, ASlotReadsNilWhateverTheAllocatorHandsOutNext) {
  TAutoFree<TList> list(New<TList>());
  TAutoFree<TStringList> strings(New<TStringList>());
  TStringList* first = New<TStringList>();
  list->Add(first);
  strings->AddObject("a", first);
  first->Free();
  TAutoFree<TStringList> second(New<TStringList>());
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan && std::strstr(asan, "quarantine_size_mb=0")) ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(first));
  else if (static_cast<void*>(second.get()) != static_cast<void*>(first))
    GTEST_SKIP() << "the allocator holds freed blocks back (the sanitizers' quarantine)";
  second->Add("kept");
  SetGlobal("L", list.get());
  SetGlobal("S", strings.get());
  EXPECT_EQ(Run(CleanUp), "list: nil\nstrings: nil\n");
  EXPECT_EQ(second->Strings(0), "kept");
}

// A string grid's cell: native code freed its object and another took the block; the script's
// clean-up through the column reads nil and frees nothing.
TEST_F(ScriptIdentity, AGridCellsCleanUpFreesNoNewcomer) {
  TSpareFreed spare;
  TAutoFree<TStringGrid> grid(New<TStringGrid>(nullptr));
  grid->SetColCount(2);
  grid->SetRowCount(3);
  TReusedList* first = New<TReusedList>();
  grid->SetObjects(0, 1, first);
  first->Free();
  TReusedList* second = New<TReusedList>();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  SetGlobal("G", grid.get());
  SetGlobal("C", grid->Cols(0));
  SetGlobal("R", grid->Rows(1));
  EXPECT_EQ(Run(R"(
var c, r: TStrings; x: TObject;
begin
  c := GetGlobalObject('C', nil);
  r := GetGlobalObject('R', nil);
  if (c.Objects[1] = nil) and (r.Objects[0] = nil) then Print([1, 'cell: nil']);
  x := c.Objects[1];
  if x <> nil then x.Free;
end.)"),
            "cell: nil\n");
  EXPECT_EQ(TReusedList::Alive, 1);
  second->Free();
}

// A list that owns its objects frees only those that live: one the script freed is not freed
// again when the list goes (nor when its slot is deleted or cleared).
TEST_F(ScriptIdentity, AnOwningListNeverFreesAnObjectTheScriptFreed) {
  EXPECT_EQ(Run(R"(
var s: TStringList; o, p, q: TStringList;
begin
  s := TStringList.Create;
  s.OwnsObjects := True;
  o := TStringList.Create;
  p := TStringList.Create;
  q := TStringList.Create;
  s.AddObject('a', o);
  s.AddObject('b', p);
  s.AddObject('c', q);
  o.Free;
  p.Free;
  s.Delete(1);
  if s.Objects[0] = nil then Print([1, 'freed: nil']);
  s.Free;
  if q = nil then Print([1, 'owned: freed with the list']);
end.)"),
            "freed: nil\nowned: freed with the list\n");
}

}  // namespace
}  // namespace qor
