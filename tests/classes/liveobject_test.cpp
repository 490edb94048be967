// LiveObject: an address tells a live object from a gone one without reading what it points at.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"

namespace qor::test {
namespace {

// Refuses to go once: Free raises from BeforeDestruction and the object stays.
class TStubborn : public TPersistent {
  QOR_CLASS(TStubborn, TPersistent)
  bool Refuse = true;
  const void* SeenWhileGoing = this;
  void BeforeDestruction() override {
    SeenWhileGoing = LiveObject(this);
    if (Refuse) {
      Refuse = false;
      throw Exception("not yet");
    }
  }
};

TEST(LiveObject, TellsLiveFromGoneByTheAddressAlone) {
  TPersistent* a = New<TPersistent>();
  EXPECT_EQ(LiveObject(a), a);
  TStringList member;  // not made by New: a member or a local is an object too
  EXPECT_EQ(LiveObject(&member), &member);
  EXPECT_EQ(LiveObject(nullptr), nullptr);
  a->Free();
  EXPECT_EQ(LiveObject(a), nullptr);  // ASan: the freed block is not read

  // Memory that holds no object, and a pointer into an object rather than at it.
  auto notAnObject = std::make_unique<int>(7);
  EXPECT_EQ(LiveObject(notAnObject.get()), nullptr);
  EXPECT_EQ(LiveObject(reinterpret_cast<char*>(&member) + 8), nullptr);

  // Gone for readers as soon as its freeing starts; a freeing that raises leaves it live.
  auto* s = New<TStubborn>();
  try {
    s->Free();
    FAIL() << "Free did not raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "not yet");
  }
  EXPECT_EQ(s->SeenWhileGoing, nullptr);
  EXPECT_EQ(LiveObject(s), s);
  s->Free();
  EXPECT_EQ(LiveObject(s), nullptr);
}

// The one case the address cannot tell: an object made where a freed one was is that new object
// (live, never the freed one's memory).
TEST(LiveObject, AnAddressANewObjectTookReadsAsTheNewObject) {
  alignas(TStringList) unsigned char place[sizeof(TStringList)];
  auto* first = new (place) TStringList;
  TList list;
  list.Add(first);
  first->~TStringList();
  EXPECT_EQ(LiveObject(list.Items(0)), nullptr);
  auto* second = new (place) TStringList;
  EXPECT_EQ(LiveObject(list.Items(0)), second);
  second->~TStringList();
}

// Many objects, freed in a shuffled order while others are made: each answer stays right as the
// table grows, shrinks and moves entries back over the holes its deletions leave.
TEST(LiveObject, ManyObjectsMadeAndFreedInAnyOrder) {
  std::mt19937 random(102);
  std::vector<TObject*> live;
  std::vector<const void*> gone;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20000; ++i) live.push_back(New<TPersistent>());
    std::shuffle(live.begin(), live.end(), random);
    const std::size_t keep = round == 3 ? 0 : live.size() / 3;
    while (live.size() > keep) {
      gone.push_back(live.back());
      live.back()->Free();
      live.pop_back();
    }
    for (TObject* o : live) ASSERT_EQ(LiveObject(o), o);
    const std::unordered_set<const void*> alive(live.begin(), live.end());
    std::size_t wrong = 0;
    for (const void* g : gone)
      if (LiveObject(g) && !alive.contains(g)) ++wrong;
    ASSERT_EQ(wrong, 0u) << "round " << round;
  }
}

// Objects are made and freed on any thread.
TEST(LiveObject, ObjectsOfSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      std::vector<TObject*> mine;
      for (int i = 0; i < 5000; ++i) mine.push_back(New<TPersistent>());
      for (TObject* o : mine)
        if (LiveObject(o) != o) ++wrong[std::size_t(t)];
      for (TObject* o : mine) o->Free();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace qor::test
