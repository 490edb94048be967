// Object tags: an address and its tag tell a live object from a gone one, and from another object
// that has taken its address since, without reading what it points at; list slots keep the tag of
// what they stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "platform/classes/objecttags_testing.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "tests/classes/reusedlist.h"

namespace qor {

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
  for (const int into : {1, 2, 4, 12}) EXPECT_EQ(ObjectTag(reinterpret_cast<char*>(&member) + into), 0u) << into;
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

// Objects placed in an arena the test owns, at addresses it chooses: made with New and freed with
// Free as every object is; only the block is the arena's.
class TBare : public TObject {
  QOR_CLASS(TBare, TObject)
  static void* operator new(std::size_t) { return std::exchange(At, nullptr); }
  static void operator delete(void*) {}
  static inline thread_local void* At = nullptr;
};
TBare* NewAt(void* at) {
  TBare::At = at;
  return New<TBare>();
}

using TWord = TObjectTagsTesting::TWord;

// Blocks of 64 bytes in memory of the test's own (mapped for it, so it can be given back), aligned
// to a page of tag words.
struct TArena {
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kAlign = std::size_t(1) << 20;
  std::size_t Blocks;
  std::byte* Mapped;
  std::byte* Base;
  explicit TArena(std::size_t blocks)
      : Blocks(blocks),
        Mapped(static_cast<std::byte*>(mmap(nullptr, Bytes() + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))),
        Base(Mapped + (kAlign - reinterpret_cast<std::uintptr_t>(Mapped) % kAlign) % kAlign) {
    if (Mapped == MAP_FAILED) std::abort();
  }
  ~TArena() { munmap(Mapped, Bytes() + kAlign); }
  std::size_t Bytes() const { return Blocks * kBlock; }
  std::byte* At(std::size_t i) const { return Base + i * kBlock; }
  // Blocks [from, to) given back to the system, as an allocator gives back what it holds free.
  void GiveBack(std::size_t from, std::size_t to) const { madvise(At(from), (to - from) * kBlock, MADV_DONTNEED); }
  // The pages of tag words that tell of the arena, in order.
  std::vector<TWord*> WordPages() const {
    std::vector<TWord*> pages;
    for (std::size_t i = 0; i < Blocks; i += BlocksPerWordPage()) pages.push_back(TObjectTagsTesting::Word(At(i)));
    return pages;
  }
  static std::size_t BlocksPerWordPage() { return std::size_t(sysconf(_SC_PAGESIZE)) / sizeof(TWord) * 16 / kBlock; }
};

// Which of pages are resident.
std::vector<bool> Resident(const std::vector<TWord*>& pages) {
  std::vector<bool> in;
  for (TWord* page : pages) {
    unsigned char c = 0;
    in.push_back(mincore(page, std::size_t(sysconf(_SC_PAGESIZE)), &c) == 0 && (c & 1));
  }
  return in;
}
std::size_t ResidentCount(const std::vector<TWord*>& pages) {
  const std::vector<bool> in = Resident(pages);
  return std::size_t(std::count(in.begin(), in.end(), true));
}

// A word tells of 16 bytes and objects are 8-byte aligned: an object in either half of its 16
// bytes is found at its own address only, never at the other half nor at a pointer into it; one in
// the other half after it is another object.
TEST(ObjectTag, AnObjectInEitherHalfOfItsSixteenBytes) {
  TArena arena(1);
  TObjectSlot before;
  for (const std::size_t offset : {0, 8, 0}) {
    SCOPED_TRACE(offset);
    std::byte* at = arena.At(0) + 16 + offset;
    TBare* o = NewAt(at);
    const TObjectTag tag = ObjectTag(o);
    EXPECT_NE(tag, 0u);
    for (const int into : {-8, -4, 4, 8}) EXPECT_EQ(ObjectTag(at + into), 0u) << into;
    EXPECT_EQ(TaggedObject(offset ? at - 8 : at + 8, tag), nullptr);
    EXPECT_EQ(TObjectSlot::Named(at + (offset ? -8 : 8)).Tag, 0u);
    EXPECT_EQ(before.Held(), nullptr);
    before = TObjectSlot::Of(o);
    EXPECT_EQ(before.Held(), o);
    o->Free();
    EXPECT_EQ(ObjectTag(o), 0u);
    EXPECT_EQ(before.Held(), nullptr);
  }
}

// Threads make and free objects in one range of addresses, each in blocks between the others'
// (their words side by side in the same pages of the table), few alive at a time, while another
// thread gives the range's empty pages of words back over and over. Every live object keeps its
// tag; a freed one, and the object after it at its address, never answer to its tag.
TEST(ObjectTag, ThreadsRacingOnOneAddressRange) {
  constexpr int kThreads = 4;
  TArena arena(1 << 16);  // 4 MB of addresses: 256K words, 256 pages of them
  const std::vector<TWord*> pages = arena.WordPages();
  std::atomic<int> making{kThreads};
  std::thread sweeper([&] {
    while (making.load() > 0) {
      TObjectTagsTesting::SweepPages(pages.data(), pages.size());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &arena, &faults, &making] {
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
          TBare* o = NewAt(at);
          tagAt[mine] = ObjectTag(o);
          if (!tagAt[mine] || tagAt[mine] == lastAt[mine]) fault("a new object's tag is nil or its predecessor's", mine);
          if (TaggedObject(at, lastAt[mine])) fault("a gone object answers through the newcomer", mine);
          live.push_back(mine);
        } else {
          const std::size_t k = random() % live.size();
          const std::size_t mine = live[k];
          live[k] = live.back();
          live.pop_back();
          auto* o = reinterpret_cast<TBare*>(arena.At(mine * kThreads + std::size_t(t)));
          if (ObjectTag(o) != tagAt[mine]) fault("a live object lost its tag", mine);
          o->Free();
          if (ObjectTag(o) || TaggedObject(o, tagAt[mine])) fault("a freed object still answers", mine);
          lastAt[mine] = std::exchange(tagAt[mine], 0);
        }
      }
      for (std::size_t mine : live) reinterpret_cast<TBare*>(arena.At(mine * kThreads + std::size_t(t)))->Free();
      --making;
    });
  for (std::thread& t : threads) t.join();
  sweeper.join();
  EXPECT_EQ(faults, std::vector<std::vector<std::string>>(kThreads));
}

// Pages of words that no live object uses go back to the system, by the sweeps a thread's Frees
// bring: at once where the memory they tell of has gone back too; else only once no object has
// lived there between two readings of the page (an allocator keeps what it frees for the next
// objects, whose words then need no fault). A page a live object uses stays whatever a sweep is
// asked.
TEST(ObjectTag, PagesOfTagsGoBackOnceTheyStayEmptyOrTheirMemoryGoes) {
  TArena arena(1 << 17);  // 8 MB of addresses: 2 MB of tag words, 512 pages of them
  std::vector<TBare*> made;
  for (std::size_t i = 0; i < arena.Blocks; ++i) made.push_back(NewAt(arena.At(i)));
  const std::vector<TWord*> pages = arena.WordPages();
  ASSERT_EQ(ResidentCount(pages), pages.size());
  // One object kept in the last page of words holds that page.
  for (std::size_t i = 0; i + 1 < made.size(); ++i) made[i]->Free();
  TObjectTagsTesting::SweepPages(pages.data() + pages.size() - 1, 1);
  EXPECT_NE(ObjectTag(made.back()), 0u) << "a page a live object uses was given back";
  // The first half's memory given back: its pages go at the first reading; the second half's stay.
  const std::size_t half = pages.size() / 2, perPage = TArena::BlocksPerWordPage();
  arena.GiveBack(0, half * perPage);
  TObjectTagsTesting::SweepWholeTable();
  std::vector<bool> expected(pages.size(), true);
  std::fill(expected.begin(), expected.begin() + std::ptrdiff_t(half), false);
  EXPECT_EQ(Resident(pages), expected);
  // An object lives and dies in one page between two readings: that page stays, the rest of the
  // second half goes.
  const std::size_t used = half + 3;
  NewAt(arena.At(used * perPage + 5))->Free();
  TObjectTagsTesting::SweepWholeTable();
  std::fill(expected.begin() + std::ptrdiff_t(half), expected.end() - 1, false);
  expected[used] = true;
  EXPECT_EQ(Resident(pages), expected);
  // The Frees bring the sweeps (their object elsewhere): with no object there since, the used page
  // goes at its next reading, and the last page, its object freed, at the one after.
  made.back()->Free();
  TObjectTagsTesting::SweepEvery(256);
  TArena other(1);
  for (int i = 0; i < 1 << 22 && ResidentCount(pages) > 0; i += 256)
    for (int k = 0; k < 256; ++k) NewAt(other.At(0))->Free();
  TObjectTagsTesting::SweepEvery(1 << 16);
  EXPECT_EQ(Resident(pages), std::vector<bool>(pages.size(), false));
}

// A process forked while another thread sweeps makes objects as before: a fork never lands in the
// middle of a sweep (a child would find the sweep begun and never ended, and its births would wait
// for ever).
TEST(ObjectTag, AForkDuringSweepsMakesObjects) {
  std::atomic<bool> stop{false};
  std::thread sweeper([&] {
    // The pages of words of an arena no object uses, given back over and over.
    TArena arena(1 << 14);
    const std::vector<TWord*> pages = arena.WordPages();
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

// A birth that meets a sweep, with the test's sweeps put exactly in its windows (its word was given
// back, so it reads 0 and the birth takes the road off the straight path): on New's own road, the
// sweep ran between the birth's store and its epoch load and did not see the store (it gave the
// word's page back under it), and a second sweep began after the birth waited for the first to end
// and gave the page back after the birth wrote its word again; at an address above the direct
// table (taken by address), the sweep ran between the birth's reading of its word and its store. The object keeps its tag all the same (a birth writes its
// word until no sweep began since it did), and the tag is none that an object at its address had
// before the page went back.
using TWindow = TObjectTagsTesting::TWindow;
enum class TSweepsAt { Stored, StoredThenAgain, ReadOffTheStraightPath };
struct TWindowSweeps {
  static inline TWord* Word = nullptr;  // the word of the birth the sweeps are put in
  static inline std::vector<TWindow> Seen;
  static inline TSweepsAt Where = TSweepsAt::Stored;
  static inline std::size_t SecondFound = 0;
  static void At(TWindow where, TWord& word) {
    if (&word != Word) return;
    Seen.push_back(where);
    TWord* page = TObjectTagsTesting::PageOf(&word);
    const bool first = std::count(Seen.begin(), Seen.end(), where) == 1;
    if (Where == TSweepsAt::ReadOffTheStraightPath) {
      if (where == TWindow::ReadNotStored) TObjectTagsTesting::SweepPages(&page, 1);
    } else if (where == TWindow::StoredThenSawTheEpochMove) {
      word.store(0);  // the store the sweep did not see
      TObjectTagsTesting::SweepPages(&page, 1);
    } else if (Where == TSweepsAt::StoredThenAgain && first && where == TWindow::WaitedNotStored) {
      SecondFound = TObjectTagsTesting::SweepBegins(&page, 1);
    } else if (Where == TSweepsAt::StoredThenAgain && first && where == TWindow::StoredNotChecked) {
      TObjectTagsTesting::SweepEnds();
    }
  }
};

TEST(ObjectTag, ABirthKeepsItsTagWhenASweepFallsInItsWindows) {
  for (const TSweepsAt where : {TSweepsAt::Stored, TSweepsAt::StoredThenAgain, TSweepsAt::ReadOffTheStraightPath}) {
    SCOPED_TRACE(int(where));
    const bool high = where == TSweepsAt::ReadOffTheStraightPath;
    TArena arena(TArena::BlocksPerWordPage());  // one page of words of its own
    void* at = high ? reinterpret_cast<void*>((std::uintptr_t(1) << 50) + 4096 + 16) : arena.At(1);
    TWord* page = TObjectTagsTesting::PageOf(TObjectTagsTesting::Word(at));
    auto born = [&] { return high ? reinterpret_cast<void*>(ObjectTags.Born(at) ? at : nullptr) : static_cast<void*>(NewAt(at)); };
    auto free = [&](void* o) {
      if (high) {
        ObjectTags.FreeBegins(o);
        ObjectTags.Died(o);
      } else {
        static_cast<TBare*>(o)->Free();
      }
    };
    // Objects at the birth's address before, their page given back after them: the birth meets a
    // sweep this thread has not seen yet.
    std::vector<TObjectSlot> before;
    for (int i = 0; i < 3; ++i) {
      void* o = born();
      before.push_back(TObjectSlot::Of(o));
      free(o);
    }
    TObjectTagsTesting::SweepPages(&page, 1);
    ASSERT_EQ(Resident({page}), std::vector<bool>{false});
    TWindowSweeps::Word = TObjectTagsTesting::Word(at);
    TWindowSweeps::Seen.clear();
    TWindowSweeps::Where = where;
    TWindowSweeps::SecondFound = 0;
    TObjectTagsTesting::AtSweepWindows(&TWindowSweeps::At);
    void* o = born();
    TObjectTagsTesting::AtSweepWindows(nullptr);
    using W = TWindow;
    std::vector<W> windows{W::StoredThenSawTheEpochMove, W::WaitedNotStored, W::StoredNotChecked};
    if (where == TSweepsAt::StoredThenAgain) windows.insert(windows.end(), {W::WaitedNotStored, W::StoredNotChecked});
    windows.insert(windows.begin(), W::ReadNotStored);  // a word given back reads 0: off the straight path
    EXPECT_EQ(TWindowSweeps::Seen, windows);
    EXPECT_EQ(TWindowSweeps::SecondFound, where == TSweepsAt::StoredThenAgain ? 1u : 0u)
        << "the second sweep did not find the page empty";
    const TObjectTag tag = ObjectTag(o);
    EXPECT_NE(tag, 0u);
    EXPECT_EQ(Resident({page}), std::vector<bool>{true});
    for (const TObjectSlot& slot : before) {
      EXPECT_NE(slot.Tag, tag);
      EXPECT_EQ(slot.Held(), nullptr);
    }
    const TObjectSlot slot = TObjectSlot::Of(o);
    free(o);
    EXPECT_EQ(slot.Held(), nullptr);
    EXPECT_EQ(ObjectTag(o), 0u);
    void* next = born();  // no sweep since: the straight road (below the high table)
    EXPECT_NE(ObjectTag(next), tag);
    free(next);
  }
}

// A page of words given back keeps the highest generation it held: objects made again at its
// addresses take tags none of the objects there before took, whichever address had the most
// births, and so do addresses where no object lived before. A page whose generations are near the
// top of a word's is never given back.
TEST(ObjectTag, APageGivenBackKeepsItsAddressesTagsNew) {
  TArena arena(TArena::BlocksPerWordPage());
  TWord* page = TObjectTagsTesting::PageOf(TObjectTagsTesting::Word(arena.At(0)));
  TObjectTagsTesting::SweepPages(&page, 1);
  // Address k has k + 1 objects, some in the other half of their 16 bytes; the last address none.
  const std::size_t addresses = 6;
  auto address = [&](std::size_t k) { return arena.At(k) + (k % 2 ? 8 : 0); };
  std::vector<std::vector<TObjectSlot>> before(addresses);
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k + 1 < addresses; ++k)
      for (std::size_t i = 0; i <= k; ++i) {
        TBare* o = NewAt(address(k));
        before[k].push_back(TObjectSlot::Of(o));
        o->Free();
      }
    TObjectTagsTesting::SweepPages(&page, 1);
    ASSERT_EQ(Resident({page}), std::vector<bool>{false}) << round;
    for (std::size_t k = 0; k < addresses; ++k) {
      TBare* o = NewAt(address(k));
      const TObjectTag tag = ObjectTag(o);
      EXPECT_NE(tag, 0u);
      for (const TObjectSlot& slot : before[k]) {
        EXPECT_NE(slot.Tag, tag) << "round " << round << " address " << k;
        EXPECT_EQ(slot.Held(), nullptr);
      }
      before[k].push_back(TObjectSlot::Of(o));
      o->Free();
    }
  }
  TObjectTagsTesting::SkipGenerations(arena.At(addresses), TObjectTags::kKeptGeneration);
  TObjectTagsTesting::SweepPages(&page, 1);
  EXPECT_EQ(Resident({page}), std::vector<bool>{true}) << "a page near the top of its generations was given back";
  EXPECT_LE(TObjectTagsTesting::BaseOf(page), TObjectTags::kKeptGeneration);
}

// Addresses above the direct table (a 48-bit layout puts the stack and mmap areas near 2^48, a
// 57-bit one higher still) take the slower road: the steps an object's life takes (birth, Free
// begun, refused, death) make, tell and clear tags there as below, an address that differs only
// above bit 47 is another address, and the sweeps give the high leaves' empty pages back. No object
// can live there on this system, so the steps are taken by address.
TEST(ObjectTag, AddressesAboveTheDirectTable) {
  std::vector<TWord*> pages;
  for (const std::uintptr_t a : {(std::uintptr_t(1) << 48) - 64, std::uintptr_t(1) << 47, (std::uintptr_t(1) << 47) + 8,
                                 (std::uintptr_t(1) << 56) + 4096, (std::uintptr_t(1) << 57) - 16, ~std::uintptr_t(7)}) {
    SCOPED_TRACE(a);
    const void* p = reinterpret_cast<void*>(a);
    const void* low = reinterpret_cast<void*>(a & ((std::uintptr_t(1) << 47) - 1));
    EXPECT_EQ(ObjectTag(p), 0u);
    // The address the bits below 47 make, with an object of its own (no page at 0 is one).
    const bool lowLives = reinterpret_cast<std::uintptr_t>(low) >= 4096;
    const TObjectTag lowTag = lowLives ? ObjectTags.Born(low) : 0;
    const TObjectTag first = ObjectTags.Born(p);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(ObjectTag(p), first);
    EXPECT_EQ(TaggedObject(p, first), p);
    EXPECT_EQ(ObjectTag(reinterpret_cast<const void*>(a + 8)), 0u);
    EXPECT_EQ(ObjectTag(reinterpret_cast<const void*>(a - 8)), 0u);
    EXPECT_EQ(ObjectTag(reinterpret_cast<const void*>(a + 4)), 0u);
    EXPECT_EQ(ObjectTag(low), lowTag);
    EXPECT_EQ(ObjectTags.FreeBegins(p), first);
    EXPECT_EQ(ObjectTag(p), 0u);
    EXPECT_EQ(ObjectTag(low), lowTag) << "the low address was freed in its place";
    EXPECT_EQ(TObjectSlot::Named(p).Tag, first);  // being freed: still itself to a search
    ObjectTags.FreeRefused(p);
    EXPECT_EQ(ObjectTag(p), first);
    EXPECT_EQ(ObjectTags.FreeBegins(p), first);
    ObjectTags.Died(p);
    EXPECT_EQ(TObjectSlot::Named(p).Tag, 0u);
    EXPECT_EQ(ObjectTag(low), lowTag);
    const TObjectTag second = ObjectTags.Born(p);
    EXPECT_NE(second, first);
    EXPECT_EQ(TaggedObject(p, first), nullptr);
    ObjectTags.FreeBegins(p);
    ObjectTags.Died(p);
    if (lowLives) {
      ObjectTags.FreeBegins(low);
      ObjectTags.Died(low);
    }
    pages.push_back(TObjectTagsTesting::PageOf(TObjectTagsTesting::Word(p)));
  }
  ASSERT_EQ(Resident(pages), std::vector<bool>(pages.size(), true));
  TObjectTagsTesting::SweepWholeTable();
  EXPECT_EQ(Resident(pages), std::vector<bool>(pages.size(), false)) << "a high leaf's empty page was kept";
}

// A tag is never taken again: at one address the generations run to the top of a word's, and on in
// the side table's serials, and every object made there has a tag of its own; a slot of each reads
// nil once the next is made.
TEST(ObjectTag, TagsAtOneAddressNeverRepeat) {
  TSpareFreed spare;
  std::set<TObjectTag> seen;
  TList slots;
  TReusedList* o = New<TReusedList>();
  void* at = o;
  slots.Add(o);
  seen.insert(ObjectTag(o));
  o->Free();
  TObjectTagsTesting::SkipGenerations(at, TObjectTags::kSideGeneration - 4);
  for (int i = 0; i < 8; ++i) {
    o = New<TReusedList>();
    ASSERT_EQ(static_cast<void*>(o), at);
    EXPECT_TRUE(seen.insert(ObjectTag(o)).second) << "tag " << ObjectTag(o) << " again";
    EXPECT_EQ(TObjectSlot::Of(o).Held(), o);
    for (int k = 0; k < slots.Count(); ++k) EXPECT_EQ(slots.HeldObject(k), nullptr) << k;
    slots.Add(o);
    o->Free();
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_GT(*seen.rbegin(), TObjectTag(0xFFFFFFFF)) << "the side table's tags are above every word's";
  // Threads take blocks of serials of their own: objects made at that address by new threads, one
  // after another (each the first of its thread's block), are told apart too.
  std::set<TObjectTag> tags;
  for (int t = 0; t < 3; ++t)
    std::thread([&] {
      TReusedList* o = New<TReusedList>();
      if (static_cast<void*>(o) != at) {
        o->Free();
        return;
      }
      for (int k = 0; k < slots.Count(); ++k) EXPECT_EQ(slots.HeldObject(k), nullptr) << k;
      slots.Add(o);
      tags.insert(ObjectTag(o));
      EXPECT_EQ(TObjectSlot::Of(o).Held(), o);
      o->Free();
    }).join();
  EXPECT_EQ(tags.count(0), 0u);
  for (const TObjectTag tag : tags) EXPECT_TRUE(seen.insert(tag).second) << "tag " << tag << " again";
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
