#include "platform/classes/object.h"

#include "platform/classes/objecttags_testing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <mutex>
#include <unordered_map>
#include <thread>
#include <utility>
#include <vector>

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

constinit TObjectTags ObjectTags;

namespace {

// The side table's shared count of serials (those below kFirstSerial are words' generations).
constinit std::atomic<TObjectTag> SerialsTaken{TObjectTags::kFirstSerial};

// Frees left before this thread sweeps.
std::atomic<int> SweepPeriod{1 << 16};
constinit thread_local int FreesBeforeSweep = 1 << 16;

// The tests' sweeps at the points of a birth that met a sweep (objecttags_testing.h).
constinit thread_local TObjectTagsTesting::TWindowHook WindowHook = nullptr;

// The side table: the serial (shifted) of the object at each 16 bytes whose generations reached
// the top. Its words' pages are never given back, so an entry never goes stale.
std::mutex SideLock;
std::unordered_map<std::uintptr_t, TObjectTag>& SideTags() {
  static auto* tags = new std::unordered_map<std::uintptr_t, TObjectTag>;
  return *tags;
}

}  // namespace

[[gnu::noinline]] TObjectTag TObjectTags::TakeSerials() noexcept {
  const TObjectTag block = SerialsTaken.fetch_add(kSerialBlock, std::memory_order_relaxed);
  // 2^60 serials: at a billion objects a second, 36 years of one program's run.
  if ((block + kSerialBlock) >> (64 - kSerialShift)) std::terminate();
  NextTag = (block + 1) << kSerialShift | 1;
  return block << kSerialShift | 1;
}

[[gnu::always_inline]] inline TObjectTag TObjectTags::NextSerialTag() noexcept {
  const TObjectTag t = NextTag;
  if (!(t & kSerialsInBlock)) [[unlikely]] return TakeSerials();
  NextTag = t + (TObjectTag(1) << kSerialShift);
  return t;
}

TObjectTag TObjectTags::SideTag(const void* p, std::uint32_t w) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  std::lock_guard lock(SideLock);
  const auto it = SideTags().find(a >> kGranuleBits);
  return it == SideTags().end() ? 0 : it->second | (w & (kAddressBit3 | kLive));
}

// The top of a word's generations: the 16 bytes go on in the side table, its serial kept there
// before the word says so.
[[gnu::noinline]] std::uint32_t TObjectTags::SideWord(std::uintptr_t a) noexcept {
  const TObjectTag serial = NextSerialTag() & ~TObjectTag(15);
  std::lock_guard lock(SideLock);
  SideTags()[a >> kGranuleBits] = serial;
  return kSideWord | (a & kAddressBit3) | kLive;
}

namespace {

// The first birth in a run of words takes the run's pages at once. Pages of it already there, or
// given back meanwhile, are left as they are or taken again as nil: either way they read as they
// would.
[[gnu::noinline, gnu::cold]] void TakeRun(TObjectTags::TLeaf& leaf, std::size_t run) noexcept {
  leaf.Taken[run / 64].fetch_or(std::uint64_t(1) << (run % 64), std::memory_order_relaxed);
  madvise(&leaf.Words[run * TObjectTags::kTakenGranules], TObjectTags::kTakenGranules * sizeof(TObjectTags::TWord),
          MADV_POPULATE_WRITE);
}

// Whether the run of pages of a granule's word was taken; the base of its page.
bool RunTaken(const TObjectTags::TLeaf& leaf, std::size_t granule) noexcept {
  const std::size_t run = granule / TObjectTags::kTakenGranules;
  return leaf.Taken[run / 64].load(std::memory_order_relaxed) & std::uint64_t(1) << (run % 64);
}
std::uint32_t BaseOf(const TObjectTags::TLeaf& leaf, std::size_t granule) noexcept {
  return leaf.Bases[granule / TObjectTags::kBaseGranules].load(std::memory_order_acquire);
}
// The word of an object born at a with the given generation.
constexpr std::uint32_t BornWord(std::uint32_t generation, std::uintptr_t a) noexcept {
  return generation << TObjectTags::kGenerationShift | (a & TObjectTags::kAddressBit3) | TObjectTags::kLive;
}

}  // namespace

[[gnu::always_inline]] inline std::uint32_t TObjectTags::FreshWord(TLeaf& leaf, std::size_t granule) noexcept {
  if (!RunTaken(leaf, granule)) [[unlikely]]
    TakeRun(leaf, granule / kTakenGranules);
  return BaseOf(leaf, granule) << kGenerationShift;
}

[[gnu::always_inline]] inline std::uint32_t TObjectTags::NextWord(TLeaf& leaf, std::size_t granule, std::uint32_t w,
                                                                  std::uintptr_t a) noexcept {
  const std::uint32_t generation = (w ? w : FreshWord(leaf, granule)) >> kGenerationShift;
  if (generation + 1 >= kSideGeneration) [[unlikely]] return SideWord(a);
  return BornWord(generation + 1, a);
}

[[gnu::noinline]] std::uint32_t TObjectTags::WriteAfterSweep(TWord& w, std::uint32_t tag) noexcept {
  using TWindow = TObjectTagsTesting::TWindow;
  if (WindowHook) [[unlikely]] WindowHook(TWindow::StoredThenSawTheEpochMove, w);
  for (;;) {
    std::uint64_t e;
    while ((e = SweepEpoch.load(std::memory_order_acquire)) & 1) std::this_thread::yield();
    SeenEpoch = e;
    if (WindowHook) [[unlikely]] WindowHook(TWindow::WaitedNotStored, w);
    w.store(tag, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (WindowHook) [[unlikely]] WindowHook(TWindow::StoredNotChecked, w);
    if (SweepEpoch.load(std::memory_order_relaxed) == e) return tag;
  }
}

namespace {

void* Reserve(std::size_t bytes) noexcept {
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // An object that cannot be told from its successor cannot be made safely.
  if (m == MAP_FAILED) std::terminate();
  return m;
}

// Made once: a pointer slot that starts nil, filled by the first thread to need it. made is told
// of what this thread made.
template <class T, class F>
T* MakeOnce(std::atomic_ref<T*> slot, F made) noexcept {
  if (T* seen = slot.load(std::memory_order_acquire)) return seen;
  auto* fresh = static_cast<T*>(Reserve(sizeof(T)));
  T* seen = nullptr;
  if (slot.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) {
    made(fresh);
    return fresh;
  }
  munmap(fresh, sizeof(T));  // another thread made it first
  return seen;
}

// Every leaf made and the first address it tells of, for the sweeps (2^16 leaves cover 4 TB of
// addresses where objects live; a leaf past them is kept whole).
constexpr std::size_t kMaxSweptLeaves = 1 << 16;
constexpr std::uintptr_t kLeafAddresses = std::uintptr_t(1) << (TObjectTags::kGranuleBits + TObjectTags::kLeafBits);
TObjectTags::TLeaf* SweptLeaves[kMaxSweptLeaves];
std::uintptr_t SweptLeafStarts[kMaxSweptLeaves];
std::atomic<std::size_t> SweptLeavesMade{0};

void Swept(TObjectTags::TLeaf* leaf, std::uintptr_t a) noexcept {
  const std::size_t i = SweptLeavesMade.fetch_add(1, std::memory_order_relaxed);
  if (i >= kMaxSweptLeaves) return;
  SweptLeafStarts[i] = a & ~(kLeafAddresses - 1);
  std::atomic_ref(SweptLeaves[i]).store(leaf, std::memory_order_release);
}

}  // namespace

const TObjectTags::TLeaf* TObjectTags::HighLeaf(std::uintptr_t a) const noexcept {
  const TTable* table = std::atomic_ref(const_cast<TTable*&>(FHigh[a >> kDirectBits])).load(std::memory_order_acquire);
  return table ? LeafSlot(*table, LeafIndex(a)).load(std::memory_order_acquire) : nullptr;
}

// The leaf of p's word, made on first use.
TObjectTags::TLeaf* TObjectTags::Leaf(const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  TLeaf* leaf = LeafIndex(a) < kTableLeaves ? LeafSlot(FTable, LeafIndex(a)).load(std::memory_order_acquire)
                                            : const_cast<TLeaf*>(HighLeaf(a));
  return leaf ? leaf : MakeLeaf(a);
}

[[gnu::noinline]] TObjectTags::TLeaf* TObjectTags::MakeLeaf(std::uintptr_t a) noexcept {
  TTable* table = LeafIndex(a) < kTableLeaves ? &FTable : MakeOnce(std::atomic_ref(FHigh[a >> kDirectBits]), [](TTable*) {});
  return MakeOnce(LeafSlot(*table, LeafIndex(a)), [a](TLeaf* leaf) { Swept(leaf, a); });
}

TObjectTag TObjectTags::BornFresh(TLeaf& leaf, const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const std::size_t granule = Granule(a);
  // In a run of pages already taken, the page's base with no call (so no registers to save here).
  if (!WindowHook && RunTaken(leaf, granule)) [[likely]] {
    if (const std::uint32_t next = BaseOf(leaf, granule) + 1; next < kSideGeneration) [[likely]]
      return WriteBorn(leaf.Words[granule], BornWord(next, a));
  }
  return ObjectTags.BornOffTheStraightPath(p);
}

TObjectTag TObjectTags::BornOffTheStraightPath(const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  TLeaf& leaf = *Leaf(p);
  const std::size_t granule = Granule(a);
  const std::uint32_t tag = NextWord(leaf, granule, leaf.Words[granule].load(std::memory_order_relaxed), a);
  if (WindowHook) [[unlikely]] WindowHook(TObjectTagsTesting::TWindow::ReadNotStored, leaf.Words[granule]);
  WriteBorn(leaf.Words[granule], tag);
  return tag >= kSideWord ? SideTag(p, tag) : tag;
}

void TObjectTags::FreeRefused(const void* p) noexcept {
  TWord& w = MadeWord(reinterpret_cast<std::uintptr_t>(p));
  if (const std::uint32_t tag = w.load(std::memory_order_relaxed); tag && !(tag & kGone))
    w.store(tag | kLive, std::memory_order_relaxed);
}

[[gnu::noinline]] TObjectTags::TWord& TObjectTags::HighWord(std::uintptr_t a) noexcept {
  return ObjectTags.Leaf(reinterpret_cast<const void*>(a))->Words[Granule(a)];
}

namespace {

// Every thread of the process passes a full memory barrier before this returns; false when the
// system cannot do it (then no page is given back: a birth could not be told of the sweep).
bool EveryThreadFenced() noexcept {
  static std::atomic<int> registered{0};  // 1 registered, -1 refused
  if (registered.load(std::memory_order_relaxed) == 0)
    registered.store(syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 ? 1 : -1,
                     std::memory_order_relaxed);
  return registered.load(std::memory_order_relaxed) == 1 &&
         syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}

using TWord = TObjectTags::TWord;

// The system's page (read once, before any sweep can run: a sweep needs 65,536 Frees). The sweeps
// give pages back only where it is the 4 KB a page's base tells of.
const std::size_t PageBytes = std::size_t(sysconf(_SC_PAGESIZE));
constexpr std::size_t kWordPageBytes = TObjectTags::kBaseGranules * sizeof(TWord);
// A page of words tells of four times its size of memory.
constexpr std::size_t kObjectPagesPerPage = (std::size_t(1) << TObjectTags::kGranuleBits) / sizeof(TWord);

// What a page of words holds: an object's word (living or being freed), or a generation past
// which it is kept; else the sum of its words (which only a birth raises) and its highest
// generation.
struct TPageRead {
  bool Kept = false;
  std::uint64_t Sum = 0;
  std::uint32_t Top = 0;
};
// The table is no memory of the allocator's: the sanitizer's checks would only slow the sweep.
__attribute__((no_sanitize("address"))) TPageRead ReadPage(const TWord* words) noexcept {
  using T = TObjectTags;
  TPageRead r;
  std::uint32_t top = 0;
  for (std::size_t i = 0; i < T::kBaseGranules; i += 8) {
    std::uint32_t noObject = T::kGone;  // stays while every word is gone or nil
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint32_t w = words[i + k].load(std::memory_order_relaxed);
      noObject &= w | std::uint32_t(w == 0) << 1;
      top = std::max(top, w);
      r.Sum += w;
    }
    if (!noObject || top >= T::kKeptGeneration << T::kGenerationShift) {
      r.Kept = true;
      return r;
    }
  }
  r.Top = top >> T::kGenerationShift;
  return r;
}

// The leaf and the page of words in it that w is in.
struct TPagePlace {
  TObjectTags::TLeaf* Leaf;
  std::size_t Page;
};
TPagePlace PlaceOf(const TWord* page) noexcept {
  const std::size_t leaves = std::min(SweptLeavesMade.load(std::memory_order_acquire), kMaxSweptLeaves);
  for (std::size_t i = 0; i < leaves; ++i) {
    TObjectTags::TLeaf* leaf = std::atomic_ref(SweptLeaves[i]).load(std::memory_order_acquire);
    if (leaf && page >= leaf->Words && page < leaf->Words + TObjectTags::kLeafGranules)
      return {leaf, std::size_t(page - leaf->Words) / TObjectTags::kBaseGranules};
  }
  return {nullptr, 0};
}

// No page of the memory at [a, a + bytes) is resident, or none is mapped (each page asked alone
// when some are not mapped).
bool MemoryGone(std::uintptr_t a, std::size_t bytes) noexcept {
  unsigned char in[64];
  const std::size_t pages = bytes / PageBytes;
  if (pages <= std::size(in) && mincore(reinterpret_cast<void*>(a), bytes, in) == 0)
    return std::none_of(in, in + pages, [](unsigned char c) { return c & 1; });
  for (std::size_t i = 0; i < pages; ++i)
    if (mincore(reinterpret_cast<void*>(a + i * PageBytes), PageBytes, in) == 0 && (in[0] & 1)) return false;
  return true;
}

std::mutex SweepLock;

// Where the next sweep starts reading: a leaf of SweptLeaves and a page of words in it.
std::size_t SweepLeaf = 0, SweepPage = 0;
// A sweep reads at most this many resident pages of words, and asks at most this many times which
// of them are resident (in runs of kRunPages). At 32 pages a sweep, a sweep after every 65,536
// Frees reads a page again after 2,048 Frees for every page of the table resident: more than the
// objects of 16 bytes or more that page tells of.
constexpr std::size_t kRunPages = 256;
constexpr std::size_t kSweepReads = 32, kSweepRuns = 8;
// A page's reading kept when it held no object (0: none kept).
constexpr std::uint64_t kRead = std::uint64_t(1) << 63;

}  // namespace

// Under an odd epoch, after every thread's fence, a page is given back only if it still holds no
// object and its words are as they were read: a birth that wrote there meanwhile either shows now
// or writes again, above the page's new base, once the epoch is even.
std::size_t TObjectTags::SweepBegins(TWord** pages, const std::uint64_t* sums, std::size_t count) noexcept {
  // A fork waits for the sweeps' lock: a child forked under an odd epoch would wait for ever.
  static const bool forkWaits = pthread_atfork([] { SweepLock.lock(); }, [] { SweepLock.unlock(); },
                                               [] { SweepLock.unlock(); }) == 0;
  (void)forkWaits;
  SweepEpoch.fetch_add(1, std::memory_order_seq_cst);
  if (!EveryThreadFenced()) return 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TPageRead r = ReadPage(pages[i]);
    if (r.Kept || (sums && r.Sum != sums[i])) continue;
    const TPagePlace place = PlaceOf(pages[i]);
    if (!place.Leaf) continue;
    // The base before the words go: a birth that reads a word given back takes a generation above
    // every one the page held.
    std::atomic<std::uint32_t>& base = place.Leaf->Bases[place.Page];
    if (r.Top > base.load(std::memory_order_relaxed)) base.store(r.Top, std::memory_order_release);
    place.Leaf->Readings[place.Page] = 0;
    pages[kept++] = pages[i];
  }
  return kept;
}

void TObjectTags::SweepEnds(TWord* const* pages, std::size_t count) noexcept {
  constexpr std::size_t words = kBaseGranules;
  for (std::size_t i = 0; i < count;) {  // runs of adjacent pages, one call each
    std::size_t run = 1;
    while (i + run < count && pages[i + run] == pages[i] + run * words) ++run;
    madvise(pages[i], run * kWordPageBytes, MADV_DONTNEED);  // reads as nil again
    i += run;
  }
  SweepEpoch.fetch_add(1, std::memory_order_release);
}

void TObjectTags::GiveBack(TWord** pages, const std::uint64_t* sums, std::size_t count) noexcept {
  if (count && PageBytes == kWordPageBytes) SweepEnds(pages, SweepBegins(pages, sums, count));
}

[[gnu::noinline]] void TObjectTags::SweepDue() noexcept {
  FreesBeforeSweep = SweepPeriod.load(std::memory_order_relaxed);
  ObjectTags.Sweep();
}

// From where the last sweep stopped: runs of pages of words, those resident read until the sweep
// has read its share. A page with no object goes back when its memory has gone back to the system,
// when it holds nothing at all, or when its words are as the last reading found them (no object
// has lived there since).
void TObjectTags::Sweep() noexcept {
  std::unique_lock lock(SweepLock, std::try_to_lock);
  if (!lock) return;
  if (PageBytes != kWordPageBytes) return;
  constexpr std::size_t leafPages = sizeof(TLeaf::Words) / kWordPageBytes;
  const std::size_t leaves = std::min(SweptLeavesMade.load(std::memory_order_acquire), kMaxSweptLeaves);
  TWord* found[kSweepReads];
  std::uint64_t sums[kSweepReads];
  std::size_t count = 0, reads = 0;
  for (std::size_t runs = 0; runs < kSweepRuns && reads < kSweepReads; ++runs) {
    if (SweepLeaf >= leaves) {
      if (runs) break;  // a sweep ends where the table does: no page is read twice by one
      SweepLeaf = SweepPage = 0;
    }
    TLeaf* leaf = SweepLeaf < leaves ? std::atomic_ref(SweptLeaves[SweepLeaf]).load(std::memory_order_acquire) : nullptr;
    if (!leaf) {  // none yet, or one being recorded
      ++SweepLeaf;
      SweepPage = 0;
      continue;
    }
    unsigned char resident[kRunPages];
    unsigned char memory[kRunPages * kObjectPagesPerPage];
    const std::size_t first = SweepPage, run = std::min(kRunPages, leafPages - first);
    std::size_t page = first;
    if (mincore(&leaf->Words[first * kBaseGranules], run * kWordPageBytes, resident) == 0) {
      // The memory the run tells of, asked at once; page by page where some of it is not mapped.
      const std::uintptr_t start = SweptLeafStarts[SweepLeaf] + first * kWordPageBytes * kObjectPagesPerPage;
      const bool asked = mincore(reinterpret_cast<void*>(start), run * kWordPageBytes * kObjectPagesPerPage, memory) == 0;
      for (; page < first + run && reads < kSweepReads; ++page) {
        if (!(resident[page - first] & 1)) continue;
        TWord* const words0 = &leaf->Words[page * kBaseGranules];
        ++reads;
        const TPageRead r = ReadPage(words0);
        std::uint64_t& reading = leaf->Readings[page];
        if (r.Kept) {
          reading = 0;
          continue;
        }
        if (r.Sum && reading != (r.Sum | kRead)) {
          const unsigned char* in = memory + (page - first) * kObjectPagesPerPage;
          if (asked ? std::any_of(in, in + kObjectPagesPerPage, [](unsigned char c) { return c & 1; })
                    : !MemoryGone(start + (page - first) * kWordPageBytes * kObjectPagesPerPage, kWordPageBytes * kObjectPagesPerPage)) {
            reading = r.Sum | kRead;
            continue;
          }
        }
        sums[count] = r.Sum;
        found[count++] = words0;
      }
    } else {
      page = first + run;
    }
    SweepPage = page;
    if (SweepPage >= leafPages) {
      ++SweepLeaf;
      SweepPage = 0;
    }
  }
  GiveBack(found, sums, count);
}

// Every object's Free and death (its birth is in object.h), through the tag table's steps.
TObject::~TObject() {
  // Gone for good (a plain delete, or a member object, goes from here; Free took the tag away
  // already): a search no longer finds the object's slots as its own. Weak references are detached
  // by TWeakTarget's destructor, next.
  ObjectTags.Died(this);
}

void TObject::Free() {
  // A thread's Frees bring the sweeps that give back the tag table's empty pages.
  if (--FreesBeforeSweep == 0) [[unlikely]] TObjectTags::SweepDue();
  // Gone for every reader from here on: weak references and list slots read nil.
  ObjectTags.FreeBegins(this);
  if (IsWatched()) DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    ObjectTags.FreeRefused(this);  // not freed after all
    throw;
  }
  delete this;
}

// ---------------------------------------------------------------------------------------------
// The tests' seams (objecttags_testing.h).

void TObjectTagsTesting::SkipGenerations(const void* p, std::uint32_t generation) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  Word(p)->store(generation << TObjectTags::kGenerationShift | (a & TObjectTags::kAddressBit3) | TObjectTags::kGone);
}

void TObjectTagsTesting::SweepEvery(int frees) noexcept {
  SweepPeriod.store(frees, std::memory_order_relaxed);
  FreesBeforeSweep = frees;
}

void TObjectTagsTesting::Sweep() noexcept { ObjectTags.Sweep(); }

void TObjectTagsTesting::SweepWholeTable() noexcept {
  {
    std::lock_guard lock(SweepLock);
    SweepLeaf = SweepPage = 0;
  }
  // Each sweep reads on from where the last stopped, and stops where the table ends.
  for (;;) {
    ObjectTags.Sweep();
    std::lock_guard lock(SweepLock);
    if (SweepLeaf >= std::min(SweptLeavesMade.load(std::memory_order_acquire), kMaxSweptLeaves)) return;
  }
}

void TObjectTagsTesting::SweepPages(TWord* const* pages, std::size_t count) noexcept {
  std::vector<TWord*> chosen(pages, pages + count);
  std::lock_guard lock(SweepLock);
  TObjectTags::GiveBack(chosen.data(), nullptr, chosen.size());
}

namespace {
std::unique_lock<std::mutex> TestSweepLock;
std::vector<TWord*> TestSweepPages;
}  // namespace

std::size_t TObjectTagsTesting::SweepBegins(TWord* const* pages, std::size_t count) noexcept {
  TestSweepLock = std::unique_lock(SweepLock);
  TestSweepPages.assign(pages, pages + count);
  TestSweepPages.resize(TObjectTags::SweepBegins(TestSweepPages.data(), nullptr, count));
  return TestSweepPages.size();
}

void TObjectTagsTesting::SweepEnds() noexcept {
  TObjectTags::SweepEnds(TestSweepPages.data(), TestSweepPages.size());
  TestSweepLock.unlock();
}

TWord* TObjectTagsTesting::Word(const void* p) noexcept {
  return &ObjectTags.Leaf(p)->Words[TObjectTags::Granule(reinterpret_cast<std::uintptr_t>(p))];
}

TWord* TObjectTagsTesting::PageOf(const TWord* w) noexcept {
  return reinterpret_cast<TWord*>(reinterpret_cast<std::uintptr_t>(w) & ~(kWordPageBytes - 1));
}

std::uint32_t TObjectTagsTesting::BaseOf(const TWord* page) noexcept {
  const TPagePlace place = PlaceOf(page);
  return place.Leaf ? place.Leaf->Bases[place.Page].load() : 0;
}

void TObjectTagsTesting::AtSweepWindows(TWindowHook hook) noexcept { WindowHook = hook; }

bool TObject::GetInterface(const TGUID& iid, void** out) {
  if (!out) return false;
  *out = nullptr;
  const TInterfaceEntry* e = ClassType()->FindInterface(iid);
  if (!e) return false;
  IInterface* unk = e->Get(this, out);
  if (!*out || !unk) {
    *out = nullptr;
    return false;
  }
  unk->_AddRef();
  return true;
}

void* TObject::MethodAddress(std::string_view name) const {
  return const_cast<TMethodCode*>(ClassType()->FindMethod(name));
}

TMethod MethodOf(TObject* obj, std::string_view name) {
  TMethod m;
  if (!obj) return m;
  if (void* code = obj->MethodAddress(name)) {
    m.Code = code;
    m.Data = obj;
  }
  return m;
}

void RunAfterConstruction(TObject* obj) {
  try {
    obj->AfterConstruction();
  } catch (...) {
    try {
      obj->Free();
    } catch (...) {
      delete obj;
    }
    throw;
  }
}

void RaiseInvalidCast(const TObject* obj, TClass cls) {
  throw EInvalidCast("Invalid class typecast: " + (obj ? obj->ClassName() : std::string("nil")) + " is not " +
                     (cls ? cls->ClassName() : std::string("nil")));
}

void RaiseTypeNotRegistered(const char* what) {
  throw EInvalidOperation(std::string("No type description registered for ") + what);
}

const TTypeInfo* BuiltinType(std::string_view name) {
  const TTypeInfo* t = FindTypeInfo(name);
  if (!t) throw EInvalidOperation("Unknown type " + std::string(name));
  return t;
}

const TTypeInfo* InterfaceTypeInfo(const std::string& name, const TGUID& iid) {
  if (const TTypeInfo* t = FindTypeInfo(name)) {
    if (t->Kind != tkInterface || !(t->Guid == iid))
      throw EInvalidOperation("Type " + name + " is not the interface " + iid.ToString());
    return t;
  }
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = tkInterface;
  ti->Name = name;
  ti->Guid = iid;
  return RegisterTypeInfo(std::move(ti));
}

// ---------------------------------------------------------------------------------------------

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::_AddRef() { return ++FRefCount; }

std::int32_t TInterfacedObject::_Release() {
  std::int32_t r = --FRefCount;
  if (r == 0 && !FDestroying) Free();
  return r;
}

void TInterfacedObject::AfterConstruction() {
  --FRefCount;
  TObject::AfterConstruction();
}

void TInterfacedObject::BeforeDestruction() {
  if (FRefCount != 0)
    throw EInvalidOperation("Freeing a " + ClassName() + " that still has " + std::to_string(FRefCount) +
                            " reference(s)");
  FDestroying = true;
  TObject::BeforeDestruction();
}

}  // namespace qor
