// Object tags: an address and its tag tell a live object from a gone one, and from another object
// that has taken its address since, without reading what it points at; list slots keep the tag of
// what they stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "tests/classes/reusedlist.h"

namespace qor {

// The table's own roads, reached without an object: an address the system never gives this process
// (above 2^47 on x86-64) is only a number to the table.
struct TObjectTagsTesting {
  static TObjectTag Born(std::uintptr_t a) { return ObjectTags.Born(reinterpret_cast<void*>(a)); }
  static TObjectTag Gone(std::uintptr_t a) { return ObjectTags.Gone(reinterpret_cast<void*>(a)); }
  static void Died(std::uintptr_t a) { ObjectTags.Died(reinterpret_cast<void*>(a)); }
  static void SkipSerials(TObjectTag next) { TObjectTags::SkipSerials(next); }
  static void SweepEvery(int deaths) { TObjectTags::SweepEvery(deaths); }
  static void SweepPages(std::atomic<TObjectTag>* const* pages, std::size_t count) { TObjectTags::SweepPages(pages, count); }
  // The word that tells of p.
  static const void* Word(const void* p) {
    return &ObjectTags.Leaf(p)->Words[TObjectTags::Granule(reinterpret_cast<std::uintptr_t>(p))];
  }
};

namespace test {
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

// A bare object placed in an arena the test owns, so threads can make and free objects at
// addresses they choose; Free leaves the block to the arena.
class TBare : public TObject {
  QOR_CLASS(TBare, TObject)
  static void operator delete(void*) {}
};

// Blocks of 64 bytes in one range aligned to a page of tag words, freed at the end.
struct TArena {
  static constexpr std::size_t kBlock = 64;
  std::size_t Blocks;
  std::byte* Base;
  explicit TArena(std::size_t blocks)
      : Blocks(blocks), Base(static_cast<std::byte*>(::operator new(blocks * kBlock, std::align_val_t(1 << 20)))) {}
  ~TArena() { ::operator delete(Base, std::align_val_t(1 << 20)); }
  void* At(std::size_t i) const { return Base + i * kBlock; }
};

// A word tells of 16 bytes and objects are 8-byte aligned: an object in either half of its 16
// bytes is found at its own address only, never at the other half.
TEST(ObjectTag, AnObjectInEitherHalfOfItsSixteenBytes) {
  TArena arena(1);
  for (const std::size_t offset : {0, 8}) {
    SCOPED_TRACE(offset);
    std::byte* at = static_cast<std::byte*>(arena.At(0)) + 16 + offset;
    auto* o = new (at) TBare;
    const TObjectTag tag = ObjectTag(o);
    EXPECT_NE(tag, 0u);
    EXPECT_EQ(ObjectTag(at - 8), 0u);
    EXPECT_EQ(ObjectTag(at + 8), 0u);
    EXPECT_EQ(TaggedObject(offset ? at - 8 : at + 8, tag), nullptr);
    o->Free();
    EXPECT_EQ(ObjectTag(o), 0u);
  }
}

// Threads make and free objects in one range of addresses, each in blocks between the others'
// (their words side by side in the same pages of the table), few alive at a time so that pages
// empty and are given back while other threads make objects in them (each thread sweeps after
// every 512 Frees here). Every live object keeps its tag; a freed one, and the object after it at
// its address, never answer to its tag.
TEST(ObjectTag, ThreadsRacingOnOneAddressRange) {
  constexpr int kThreads = 4;
  TArena arena(1 << 16);  // 4 MB: 32 pages of tag words
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &arena, &faults] {
      TObjectTagsTesting::SweepEvery(512);
      std::mt19937 random(unsigned(t) + 1);
      std::vector<TObjectTag> tagAt(arena.Blocks / kThreads, 0);  // my blocks' objects (0: none)
      std::vector<TObjectTag> lastAt(arena.Blocks / kThreads, 0);
      std::vector<std::size_t> live;
      auto fault = [&](const char* what, std::size_t i) {
        if (faults[std::size_t(t)].size() < 5) faults[std::size_t(t)].push_back(std::string(what) + " at block " + std::to_string(i));
      };
      for (int step = 0; step < 60000; ++step) {
        if (live.size() < 6 || (live.size() < 24 && random() % 2)) {
          const std::size_t mine = random() % tagAt.size();
          if (tagAt[mine]) continue;
          void* at = arena.At(mine * kThreads + std::size_t(t));
          auto* o = new (at) TBare;
          tagAt[mine] = ObjectTag(o);
          if (!tagAt[mine] || tagAt[mine] == lastAt[mine]) fault("a new object's tag is nil or its predecessor's", mine);
          if (TaggedObject(at, lastAt[mine])) fault("a gone object answers through the newcomer", mine);
          live.push_back(mine);
        } else {
          const std::size_t k = random() % live.size();
          const std::size_t mine = live[k];
          live[k] = live.back();
          live.pop_back();
          auto* o = static_cast<TBare*>(arena.At(mine * kThreads + std::size_t(t)));
          if (ObjectTag(o) != tagAt[mine]) fault("a live object lost its tag", mine);
          o->Free();
          if (ObjectTag(o) || TaggedObject(o, tagAt[mine])) fault("a freed object still answers", mine);
          lastAt[mine] = std::exchange(tagAt[mine], 0);
        }
      }
      for (std::size_t mine : live) static_cast<TBare*>(arena.At(mine * kThreads + std::size_t(t)))->Free();
    });
  for (std::thread& t : threads) t.join();
  TObjectTagsTesting::SweepEvery(1 << 16);
  EXPECT_EQ(faults, std::vector<std::vector<std::string>>(kThreads));
}

// The table's pages of words that no live object uses any more go back to the system: after many
// objects made and freed over a range, the pages of words for that range are no longer resident
// once a sweep has come (a thread sweeps after so many Frees).
TEST(ObjectTag, PagesOfTagsNoObjectUsesAreGivenBack) {
  const std::size_t systemPage = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t blocksPerPage = systemPage / sizeof(TObjectTag) * 16 / TArena::kBlock;
  TArena arena(1 << 17);  // 8 MB of addresses: 4 MB of tag words
  std::vector<TBare*> made;
  for (std::size_t i = 0; i < arena.Blocks; ++i) made.push_back(new (arena.At(i)) TBare);
  auto residentPages = [&] {
    std::size_t resident = 0;
    for (std::size_t i = 0; i < arena.Blocks; i += blocksPerPage) {
      unsigned char in = 0;
      if (mincore(const_cast<void*>(TObjectTagsTesting::Word(arena.At(i))), systemPage, &in) != 0) return std::size_t(99999);
      resident += in & 1;
    }
    return resident;
  };
  const std::size_t pages = arena.Blocks / blocksPerPage;
  EXPECT_EQ(residentPages(), pages);
  // One object kept in the last page holds that page.
  for (std::size_t i = 0; i + 1 < made.size(); ++i) made[i]->Free();
  // The Frees that bring a sweep, all at the first block: its page stays too.
  TObjectTagsTesting::SweepEvery(1 << 16);
  for (int i = 0; i < 1 << 16; ++i) (new (arena.At(0)) TBare)->Free();
  EXPECT_LE(residentPages(), 2u);
  EXPECT_NE(ObjectTag(made.back()), 0u);
  made.back()->Free();
}

// A process forked while another thread sweeps makes objects as before: a fork never lands in the
// middle of a sweep (a child would find the sweep begun and never ended, and its births would wait
// for ever).
TEST(ObjectTag, AForkDuringSweepsMakesObjects) {
  std::atomic<bool> stop{false};
  std::thread sweeper([&] {
    // The pages of words of an arena no object uses, given back over and over.
    const std::size_t systemPage = std::size_t(sysconf(_SC_PAGESIZE));
    TArena arena(1 << 14);
    std::vector<std::atomic<TObjectTag>*> pages;
    for (std::size_t i = 0; i < arena.Blocks; i += systemPage / sizeof(TObjectTag) * 16 / TArena::kBlock)
      pages.push_back(const_cast<std::atomic<TObjectTag>*>(static_cast<const std::atomic<TObjectTag>*>(TObjectTagsTesting::Word(arena.At(i)))));
    while (!stop.load()) TObjectTagsTesting::SweepPages(pages.data(), pages.size());
  });
  int hung = 0, failed = 0;
  for (int i = 0; i < 20 && !hung; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      alarm(5);
      TObject* o = New<TPersistent>();
      const bool told = ObjectTag(o) != 0;
      o->Free();
      _exit(told ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    hung += WIFSIGNALED(status);
    failed += WIFEXITED(status) && WEXITSTATUS(status) != 0;
  }
  stop = true;
  sweeper.join();
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(failed, 0);
}

// Addresses above the direct table (a 48-bit layout puts the stack and mmap areas near 2^48, a
// 57-bit one higher still) take the slower road: tags there are made, told and cleared as below,
// and an address that differs only above bit 47 is another address.
TEST(ObjectTag, AddressesAboveTheDirectTable) {
  using T = TObjectTagsTesting;
  for (const std::uintptr_t a : {std::uintptr_t(1) << 47, (std::uintptr_t(1) << 47) + 8, (std::uintptr_t(1) << 48) - 64,
                                 (std::uintptr_t(1) << 56) + 4096, (std::uintptr_t(1) << 57) - 16, ~std::uintptr_t(7)}) {
    SCOPED_TRACE(a);
    const void* p = reinterpret_cast<void*>(a);
    const void* low = reinterpret_cast<void*>(a & ((std::uintptr_t(1) << 47) - 1));
    EXPECT_EQ(ObjectTag(p), 0u);
    const TObjectTag first = T::Born(a);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(ObjectTag(p), first);
    EXPECT_EQ(TaggedObject(p, first), p);
    EXPECT_EQ(ObjectTag(reinterpret_cast<const void*>(a + 8)), 0u);
    EXPECT_EQ(ObjectTag(reinterpret_cast<const void*>(a - 8)), 0u);
    EXPECT_NE(ObjectTag(low), first);
    EXPECT_EQ(T::Gone(a), first);
    EXPECT_EQ(ObjectTag(p), 0u);
    EXPECT_EQ(TObjectSlot::Named(p).Tag, first);  // being freed: still itself to a search
    T::Died(a);
    EXPECT_EQ(TObjectSlot::Named(p).Tag, 0u);
    const TObjectTag second = T::Born(a);
    EXPECT_NE(second, first);
    EXPECT_EQ(TaggedObject(p, first), nullptr);
    T::Gone(a);
    T::Died(a);
  }
}

// A tag is never taken again: the serials run past the ends of the counts a 30- or 32-bit word
// would hold, and past this thread's block into the next, at one address, and every object made
// there has a tag of its own; a slot of each reads nil once the next is made.
TEST(ObjectTag, TagsAtOneAddressNeverRepeat) {
  TSpareFreed spare;
  for (const TObjectTag end : {TObjectTag(1) << 30, TObjectTag(1) << 32}) {
    SCOPED_TRACE(end);
    std::set<TObjectTag> seen;
    TList slots;
    TReusedList* o = New<TReusedList>();
    void* at = o;
    slots.Add(o);
    seen.insert(ObjectTag(o));
    o->Free();
    TObjectTagsTesting::SkipSerials(end - 3);  // this thread's block ends at the old end
    for (int i = 0; i < 8; ++i) {
      o = New<TReusedList>();
      ASSERT_EQ(static_cast<void*>(o), at);
      EXPECT_TRUE(seen.insert(ObjectTag(o)).second) << "tag " << ObjectTag(o) << " again";
      for (int k = 0; k < slots.Count(); ++k) EXPECT_EQ(slots.HeldObject(k), nullptr) << k;
      slots.Add(o);
      o->Free();
    }
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_GE(*seen.rbegin() >> TObjectTags::kSerialShift, end);
  }
  // Threads take blocks of serials of their own: objects made at one address by new threads, one
  // after another (each the first of its thread's block), are told apart too.
  TList slots;
  for (int t = 0; t < 3; ++t)
    std::thread([&] {
      TReusedList* o = New<TReusedList>();
      for (int k = 0; k < slots.Count(); ++k) EXPECT_EQ(slots.HeldObject(k), nullptr) << k;
      slots.Add(o);
      o->Free();
    }).join();
  EXPECT_EQ(slots.Count(), 3);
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
  // The stale slot is not the newcomer's place; found by its pointer, it goes.
  EXPECT_EQ(list.IndexOf(gone), -1);
  const int stale = int(std::find_if(list.begin(), list.end(), [&](const TObjectSlot& s) { return s.Ptr == gone; }) - list.begin());
  ASSERT_LT(stale, list.Count());
  list.Delete(stale);
  list.Insert(stale, gone);  // stored again: it is the newcomer now
  EXPECT_EQ(list.HeldObject(stale), newcomer);
  EXPECT_EQ(list.IndexOf(gone), stale);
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

// A string list kind of its own, written as simply as a kind can be: it keeps the slots it is
// given, so it tells the object it stored from a newcomer at its address like every other kind.
class TRawStrings : public TStrings {
  QOR_CLASS(TRawStrings, TStrings)
  int GetCount() const override { return int(FItems.size()); }
  std::string Get(int) const override { return {}; }
  TObjectSlot GetSlot(int i) const override { return FItems[std::size_t(i)]; }
  void PutSlot(int i, const TObjectSlot& o) override { FItems[std::size_t(i)] = o; }
  void Insert(int i, const std::string&) override { FItems.insert(FItems.begin() + i, TObjectSlot()); }
  void Delete(int i) override { FItems.erase(FItems.begin() + i); }
  void Clear() override { FItems.clear(); }
  std::vector<TObjectSlot> FItems;
};

TEST(ObjectTag, EveryStringsKindAndEveryCopyReadsNilForTheNewcomer) {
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
  EXPECT_EQ(raw.HeldObject(0), nullptr);
  EXPECT_EQ(raw.IndexOfObject(newcomer), -1);
  TList copy;
  for (const TObjectSlot& slot : source) copy.Add(slot.Held());
  EXPECT_EQ(copy.HeldObject(0), nullptr);
  TStringList strings;
  strings.AddStrings(&raw);
  EXPECT_EQ(strings.HeldObject(0), nullptr);
  raw.PutObject(0, newcomer);  // stored anew: the newcomer's slot
  EXPECT_EQ(raw.HeldObject(0), newcomer);
  EXPECT_EQ(raw.IndexOfObject(newcomer), 0);
  newcomer->Free();
  EXPECT_EQ(raw.HeldObject(0), nullptr);
}

// Native searches go by identity: a slot whose object went is not the place of the newcomer that
// took its address, for IndexOf, Remove and Extract of a list and an owning list, IndexOfObject of
// a string list, and an owning list's Delete, Clear and destructor free only the objects they hold.
// An object being freed still finds its own slots (its destructor takes it out of lists), and a
// pointer that is no object is found by address.
TEST(ObjectTag, NativeSearchesGoByIdentity) {
  TSpareFreed spare;
  enum TWay { Search, RemoveIt, ExtractIt, DeleteIt, ClearIt, FreeList };
  for (const TWay way : {Search, RemoveIt, ExtractIt, DeleteIt, ClearIt, FreeList}) {
    SCOPED_TRACE(int(way));
    const int before = TReusedList::Alive;
    auto* owning = New<TObjectList>(true);
    auto* plain = New<TList>();
    TStringList strings;
    TReusedList* first = New<TReusedList>();
    owning->Add(first);
    plain->Add(first);
    strings.AddObject("a", first);
    first->Free();
    TReusedList* newcomer = New<TReusedList>();
    ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(first));
    switch (way) {
      case Search:
        EXPECT_EQ(owning->IndexOf(newcomer), -1);
        EXPECT_EQ(plain->IndexOf(newcomer), -1);
        EXPECT_EQ(strings.IndexOfObject(newcomer), -1);
        owning->Add(newcomer);
        EXPECT_EQ(owning->IndexOf(newcomer), 1);
        EXPECT_EQ(owning->Extract(newcomer), newcomer);
        break;
      case RemoveIt:
        EXPECT_EQ(owning->Remove(newcomer), -1);
        EXPECT_EQ(plain->Remove(newcomer), -1);
        EXPECT_EQ(owning->Count(), 1);
        EXPECT_EQ(plain->Count(), 1);
        break;
      case ExtractIt:
        // Not handed over: the stale slot is not the newcomer's, so the list would not free it
        // later while the caller believes it owns it.
        EXPECT_EQ(owning->Extract(newcomer), nullptr);
        EXPECT_EQ(plain->Extract(newcomer), nullptr);
        break;
      case DeleteIt: owning->Delete(0); break;
      case ClearIt: owning->Clear(); break;
      case FreeList: delete owning; owning = nullptr; break;
    }
    EXPECT_EQ(TReusedList::Alive, before + 1) << "the newcomer was freed through a slot that was not its own";
    EXPECT_NE(ObjectTag(newcomer), 0u);
    if (owning) owning->Free();
    plain->Free();
    newcomer->Free();
    EXPECT_EQ(TReusedList::Alive, before);
  }

  // What is no object is found by its address; an object being freed finds its own slot.
  int notAnObject = 0;
  TList list;
  list.Add(&notAnObject);
  EXPECT_EQ(list.IndexOf(&notAnObject), 0);
  struct TLeaves : TPersistent {
    TList* From = nullptr;
    ~TLeaves() override { From->Remove(this); }
  };
  auto* leaving = new TLeaves;
  list.Add(leaving);
  leaving->From = &list;
  leaving->Free();
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace test
}  // namespace qor
