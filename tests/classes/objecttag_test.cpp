// Object tags: an address and its tag tell a live object from a gone one, and from another object
// that has taken its address since, without reading what it points at; list slots keep the tag of
// what they stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "tests/classes/reusedlist.h"

namespace qor::test {
namespace {

// Refuses to go once: Free raises from BeforeDestruction and the object stays.
class TStubborn : public TPersistent {
  QOR_CLASS(TStubborn, TPersistent)
  bool Refuse = true;
  const void* SeenWhileGoing = this;
  void BeforeDestruction() override {
    SeenWhileGoing = ObjectTag(this) ? this : nullptr;
    if (Refuse) {
      Refuse = false;
      throw Exception("not yet");
    }
  }
};

TEST(ObjectTag, TellsLiveFromGoneByTheAddressAlone) {
  TPersistent* a = New<TPersistent>();
  const TObjectTag tag = ObjectTag(a);
  EXPECT_NE(tag, 0u);
  EXPECT_EQ(TaggedObject(a, tag), a);
  TStringList member;  // not made by New: a member or a local is an object too
  EXPECT_EQ(TaggedObject(&member, ObjectTag(&member)), &member);
  EXPECT_EQ(ObjectTag(nullptr), 0u);
  EXPECT_EQ(TaggedObject(nullptr, 0), nullptr);
  a->Free();
  EXPECT_EQ(ObjectTag(a), 0u);  // ASan: the freed block is not read
  EXPECT_EQ(TaggedObject(a, tag), nullptr);

  // Memory that holds no object, and pointers into an object rather than at it.
  auto notAnObject = std::make_unique<int>(7);
  EXPECT_EQ(ObjectTag(notAnObject.get()), 0u);
  EXPECT_EQ(ObjectTag(reinterpret_cast<char*>(&member) + 8), 0u);
  EXPECT_EQ(ObjectTag(reinterpret_cast<char*>(&member) + 1), 0u);
  EXPECT_EQ(TaggedObject(reinterpret_cast<char*>(&member) + 8, ObjectTag(&member)), nullptr);

  // Gone for readers as soon as its freeing starts; a freeing that raises leaves it as it was.
  auto* s = New<TStubborn>();
  const TObjectTag stubborn = ObjectTag(s);
  try {
    s->Free();
    FAIL() << "Free did not raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "not yet");
  }
  EXPECT_EQ(s->SeenWhileGoing, nullptr);
  EXPECT_EQ(ObjectTag(s), stubborn);
  s->Free();
  EXPECT_EQ(ObjectTag(s), 0u);
}

// An object made where a freed one was is another object: the freed one's slots read nil, the
// new one reads as itself only through a slot that stored it.
TEST(ObjectTag, AnAddressANewObjectTookIsAnotherObject) {
  alignas(TStringList) unsigned char place[sizeof(TStringList)];
  auto* first = new (place) TStringList;
  const TObjectTag firstTag = ObjectTag(first);
  TList list;
  TStringList strings;
  list.Add(first);
  strings.AddObject("a", first);
  first->~TStringList();
  auto* second = new (place) TStringList;
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_NE(ObjectTag(second), firstTag);
  EXPECT_EQ(TaggedObject(first, firstTag), nullptr);
  EXPECT_EQ(list.HeldObject(0), nullptr);
  EXPECT_EQ(strings.HeldObject(0), nullptr);
  list.Add(second);
  strings.AddObject("b", second);
  EXPECT_EQ(list.HeldObject(1), second);
  EXPECT_EQ(strings.HeldObject(1), second);
  // Stored again, the slot holds the new object.
  list.SetItems(0, second);
  strings.PutObject(0, second);
  EXPECT_EQ(list.HeldObject(0), second);
  EXPECT_EQ(strings.HeldObject(0), second);
  second->~TStringList();
}

// Many objects, freed in a shuffled order while others are made: each answer stays right as the
// table grows, shrinks and moves entries back over the holes its deletions leave.
TEST(ObjectTag, ManyObjectsMadeAndFreedInAnyOrder) {
  std::mt19937 random(102);
  std::vector<TObject*> live;
  std::vector<std::pair<const void*, TObjectTag>> gone;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20000; ++i) live.push_back(New<TPersistent>());
    std::shuffle(live.begin(), live.end(), random);
    const std::size_t keep = round == 3 ? 0 : live.size() / 3;
    while (live.size() > keep) {
      gone.emplace_back(live.back(), ObjectTag(live.back()));
      live.back()->Free();
      live.pop_back();
    }
    for (TObject* o : live) ASSERT_NE(ObjectTag(o), 0u);
    // A gone object never answers, also where a new one of this round lives now.
    std::size_t wrong = 0;
    for (const auto& [g, tag] : gone)
      if (TaggedObject(g, tag)) ++wrong;
    ASSERT_EQ(wrong, 0u) << "round " << round;
  }
}

// Objects are made and freed on any thread.
TEST(ObjectTag, ObjectsOfSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      std::vector<TObject*> mine;
      for (int i = 0; i < 5000; ++i) mine.push_back(New<TPersistent>());
      for (TObject* o : mine)
        if (!ObjectTag(o)) ++wrong[std::size_t(t)];
      for (TObject* o : mine) o->Free();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}


// A slot's tag moves with its pointer through every reordering, and copies carry the object only
// while it is the one stored: a gone one (its block taken by another since) copies as nil.
TEST(ObjectTag, SlotsKeepTheirObjectsThroughMovesAndCopies) {
  TSpareFreed spare;
  TStringList a, b, c;
  TReusedList* gone = New<TReusedList>();
  TList list;
  list.Add(&a);
  list.Add(gone);
  list.Add(nullptr);
  list.Add(&b);
  TStringList strings;
  strings.AddObject("z", &a);
  strings.AddObject("y", gone);
  strings.AddObject("x", &b);
  gone->Free();
  TReusedList* newcomer = New<TReusedList>();
  ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(gone));
  auto held = [](const auto& l) {
    std::vector<const void*> r;
    for (int i = 0; i < l.Count(); ++i) r.push_back(l.HeldObject(i));
    return r;
  };
  using V = std::vector<const void*>;
  list.Exchange(0, 1);
  EXPECT_EQ(held(list), (V{nullptr, &a, nullptr, &b}));
  list.Move(0, 3);
  EXPECT_EQ(held(list), (V{&a, nullptr, &b, nullptr}));
  auto count = [&](const void* p) {
    const V h = held(list);
    return std::count(h.begin(), h.end(), p);
  };
  list.Sort([](void* x, void* y) { return x < y ? 1 : x > y ? -1 : 0; });
  EXPECT_EQ(list.Items(3), nullptr);
  EXPECT_EQ(count(nullptr), 2);
  EXPECT_EQ(count(&a), 1);
  EXPECT_EQ(count(&b), 1);
  list.Pack();  // drops the nil pointer, keeps the stale one (not nil to native code)
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(count(nullptr), 1);
  const int stale = list.IndexOf(gone);
  list.Extract(gone);
  EXPECT_EQ(list.IndexOf(gone), -1);
  list.Insert(std::min(stale, list.Count()), gone);  // stored again: it is the newcomer now
  EXPECT_EQ(list.HeldObject(std::min(stale, list.Count() - 1)), newcomer);
  list.SetCount(5);
  list.SetCapacity(5);
  EXPECT_EQ(list.HeldObject(4), nullptr);
  EXPECT_EQ(count(newcomer), 1);

  strings.Exchange(0, 1);
  strings.Move(2, 0);
  EXPECT_EQ(held(strings), (V{&b, nullptr, &a}));
  strings.Sort();
  EXPECT_EQ(held(strings), (V{&b, nullptr, &a}));
  c.AddStrings(&strings);
  EXPECT_EQ(held(c), (V{&b, nullptr, &a}));
  EXPECT_EQ(c.Objects(1), nullptr);  // copied as nil, not as the newcomer
  TStringList d;
  d.Assign(&strings);
  EXPECT_EQ(held(d), (V{&b, nullptr, &a}));
  newcomer->Free();
}

// A list that owns its objects frees only those that still live: one freed while the list held it
// is freed by nobody a second time, and the newcomer at its address is not freed in its place.
TEST(ObjectTag, AnOwningListNeverFreesAnObjectFreedAlready) {
  TSpareFreed spare;
  const int before = TReusedList::Alive;
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(how);
    auto* strings = New<TStringList>(true);
    auto* objects = New<TObjectList>(true);
    TReusedList* first = New<TReusedList>();
    TReusedList* kept = New<TReusedList>();
    strings->AddObject("a", first);
    strings->AddObject("b", kept);
    objects->Add(first);
    first->Free();
    TReusedList* newcomer = New<TReusedList>();  // at first's address
    ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(first));
    objects->Add(New<TStringList>());
    switch (how) {
      case 0: strings->Delete(0); objects->Delete(0); break;
      case 1: strings->Clear(); objects->Clear(); break;
      case 2: strings->Free(); objects->Free(); strings = nullptr; objects = nullptr; break;
      case 3: delete strings; delete objects; strings = nullptr; objects = nullptr; break;
    }
    EXPECT_EQ(TReusedList::Alive, before + (how == 0 ? 2 : 1));  // the newcomer, and kept after Delete
    EXPECT_EQ(ObjectTag(newcomer) != 0, true);
    if (strings) strings->Free();
    if (objects) objects->Free();
    newcomer->Free();
    EXPECT_EQ(TReusedList::Alive, before);
  }
}

// What the tags cannot follow. A list kind that keeps no tag (the base TStrings answers the tag of
// whatever lives at the address now) reads the newcomer; so does a list native code fills by
// copying pointers after the object went, since the copy stores the pointer anew.
class TRawStrings : public TStrings {
  QOR_CLASS(TRawStrings, TStrings)
  int GetCount() const override { return int(FItems.size()); }
  std::string Get(int) const override { return {}; }
  TObject* GetObject(int i) const override { return FItems[std::size_t(i)]; }
  void PutObject(int i, TObject* o) override { FItems[std::size_t(i)] = o; }
  void Insert(int i, const std::string&) override { FItems.insert(FItems.begin() + i, nullptr); }
  void Delete(int i) override { FItems.erase(FItems.begin() + i); }
  void Clear() override { FItems.clear(); }
  std::vector<TObject*> FItems;
};

TEST(ObjectTag, KindsThatKeepNoTagReadWhatTookTheAddress) {
  TSpareFreed spare;
  TRawStrings raw;
  TList source;
  TReusedList* first = New<TReusedList>();
  raw.AddObject("a", first);
  source.Add(first);
  first->Free();
  TReusedList* newcomer = New<TReusedList>();
  ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(first));
  EXPECT_EQ(source.HeldObject(0), nullptr);
  TList copy;
  for (void* p : source) copy.Add(p);
  EXPECT_EQ(raw.HeldObject(0), newcomer);
  EXPECT_EQ(copy.HeldObject(0), newcomer);
  newcomer->Free();
  EXPECT_EQ(raw.HeldObject(0), nullptr);
}

}  // namespace
}  // namespace qor::test
