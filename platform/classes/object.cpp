#include "platform/classes/object.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <mutex>
#include <thread>
#include <utility>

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

// The serials' shared count (block 0 is never handed out).
constinit std::atomic<TObjectTag> SerialsTaken{TObjectTags::kSerialBlock};

// Frees left before this thread sweeps.
std::atomic<int> SweepPeriod{1 << 16};
constinit thread_local int DeathsBeforeSweep = 1 << 16;

}  // namespace

[[gnu::noinline]] TObjectTag TObjectTags::TakeSerials() noexcept {
  const TObjectTag block = SerialsTaken.fetch_add(kSerialBlock, std::memory_order_relaxed);
  // 2^60 serials: at a billion objects a second (20 times what this machine makes on all its
  // cores), 36 years of one program's run.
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

[[gnu::noinline]] void TObjectTags::WriteAfterSweep(std::atomic<TObjectTag>& w, TObjectTag tag) noexcept {
  for (;;) {
    std::uint64_t e;
    while ((e = SweepEpoch.load(std::memory_order_acquire)) & 1) std::this_thread::yield();
    SeenEpoch = e;
    w.store(tag, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (SweepEpoch.load(std::memory_order_relaxed) == e) return;
  }
}

void TObjectTags::SkipSerials(TObjectTag next) noexcept {
  const TObjectTag end = (next | (kSerialBlock - 1)) + 1;  // the end of next's block
  TObjectTag taken = SerialsTaken.load(std::memory_order_relaxed);
  do {
    if (taken > end - kSerialBlock) {  // next's block was handed out: a fresh one instead
      NextTag = 0;
      return;
    }
  } while (!SerialsTaken.compare_exchange_weak(taken, end, std::memory_order_relaxed));
  NextTag = next << kSerialShift | 1;
}

void TObjectTags::SweepEvery(int deaths) noexcept {
  SweepPeriod.store(deaths, std::memory_order_relaxed);
  DeathsBeforeSweep = deaths;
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

// Every leaf made, for the sweeps (2^16 leaves cover 4 TB of addresses where objects live; a leaf
// past them is kept whole).
constexpr std::size_t kMaxSweptLeaves = 1 << 16;
TObjectTags::TLeaf* SweptLeaves[kMaxSweptLeaves];
std::atomic<std::size_t> SweptLeavesMade{0};

void Swept(TObjectTags::TLeaf* leaf) noexcept {
  const std::size_t i = SweptLeavesMade.fetch_add(1, std::memory_order_relaxed);
  if (i < kMaxSweptLeaves) std::atomic_ref(SweptLeaves[i]).store(leaf, std::memory_order_release);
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
  return MakeOnce(LeafSlot(*table, LeafIndex(a)), Swept);
}

[[gnu::noinline]] TObjectTag TObjectTags::Born(const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  std::atomic<TObjectTag>& w = Leaf(p)->Words[Granule(a)];
  const TObjectTag tag = NextSerialTag() | (a & 8);
  WriteBorn(w, tag);
  return tag;
}

TObjectTag TObjectTags::Gone(const void* p) noexcept {
  std::atomic<TObjectTag>& w = Leaf(p)->Words[Granule(reinterpret_cast<std::uintptr_t>(p))];
  const TObjectTag tag = w.load(std::memory_order_relaxed);
  if (!(tag & 1)) return 0;
  w.store(tag & ~TObjectTag(1), std::memory_order_relaxed);
  return tag;
}

void TObjectTags::Back(const void* p) noexcept {
  std::atomic<TObjectTag>& w = Leaf(p)->Words[Granule(reinterpret_cast<std::uintptr_t>(p))];
  if (const TObjectTag tag = w.load(std::memory_order_relaxed)) w.store(tag | 1, std::memory_order_relaxed);
}

[[gnu::noinline]] std::atomic<TObjectTag>& TObjectTags::HighWord(std::uintptr_t a) noexcept {
  return ObjectTags.Leaf(reinterpret_cast<const void*>(a))->Words[Granule(a)];
}

void TObjectTags::Died(const void* p) noexcept {
  Leaf(p)->Words[Granule(reinterpret_cast<std::uintptr_t>(p))].store(0, std::memory_order_relaxed);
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

// The table is no memory of the allocator's: the sanitizer's checks would only slow the sweep.
__attribute__((no_sanitize("address"))) bool NoWordSet(const std::atomic<TObjectTag>* words, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; i += 8) {
    TObjectTag any = 0;
    for (std::size_t k = 0; k < 8; ++k) any |= words[i + k].load(std::memory_order_relaxed);
    if (any) return false;
  }
  return true;
}

std::mutex SweepLock;

}  // namespace

// Under an odd epoch, after every thread's fence, a page is given back only if still empty then: a
// birth that wrote there meanwhile either shows now or writes again once the epoch is even.
void TObjectTags::GiveBack(std::atomic<TObjectTag>* const* pages, std::size_t count, std::size_t pageBytes) noexcept {
  if (!count) return;
  // A fork waits for the sweeps' lock: a child forked under an odd epoch would wait for ever.
  static const bool forkWaits = pthread_atfork([] { SweepLock.lock(); }, [] { SweepLock.unlock(); },
                                               [] { SweepLock.unlock(); }) == 0;
  (void)forkWaits;
  SweepEpoch.fetch_add(1, std::memory_order_seq_cst);
  if (EveryThreadFenced()) {
    const std::size_t words = pageBytes / sizeof(TObjectTag);
    std::atomic<TObjectTag>* run = nullptr;
    std::size_t runPages = 0;
    auto giveRun = [&] {
      if (runPages) madvise(run, runPages * pageBytes, MADV_DONTNEED);  // reads as nil again
      runPages = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
      if (!NoWordSet(pages[i], words)) continue;
      if (!runPages || pages[i] != run + runPages * words) {
        giveRun();
        run = pages[i];
      }
      ++runPages;
    }
    giveRun();
  }
  SweepEpoch.fetch_add(1, std::memory_order_release);
}

void TObjectTags::SweepPages(std::atomic<TObjectTag>* const* pages, std::size_t count) noexcept {
  std::lock_guard lock(SweepLock);
  GiveBack(pages, count, std::size_t(sysconf(_SC_PAGESIZE)));
}

[[gnu::noinline]] void TObjectTags::SweepDue() noexcept {
  DeathsBeforeSweep = SweepPeriod.load(std::memory_order_relaxed);
  ObjectTags.Sweep();
}

void TObjectTags::Sweep() noexcept {
  std::unique_lock lock(SweepLock, std::try_to_lock);
  if (!lock) return;
  static const std::size_t pageBytes = std::size_t(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kLeafBytes = sizeof(TLeaf);
  if (pageBytes < 4096 || kLeafBytes % pageBytes) return;
  static unsigned char resident[kLeafBytes / 4096];
  // Pages found empty, given back a batch at a time (a birth meanwhile waits for one batch only).
  static std::atomic<TObjectTag>* found[256];
  std::size_t count = 0;
  const std::size_t words = pageBytes / sizeof(TObjectTag);
  const std::size_t leaves = std::min(SweptLeavesMade.load(std::memory_order_acquire), kMaxSweptLeaves);
  for (std::size_t l = 0; l < leaves; ++l) {
    TLeaf* leaf = std::atomic_ref(SweptLeaves[l]).load(std::memory_order_acquire);
    if (!leaf || mincore(leaf, kLeafBytes, resident) != 0) continue;
    for (std::size_t page = 0; page < kLeafBytes / pageBytes; ++page) {
      if (!(resident[page] & 1) || !NoWordSet(&leaf->Words[page * words], words)) continue;
      found[count++] = &leaf->Words[page * words];
      if (count == std::size(found)) GiveBack(found, std::exchange(count, 0), pageBytes);
    }
  }
  GiveBack(found, count, pageBytes);
}

// Every object's Free and death (its birth is in object.h): the tag table's steps are taken in line,
// its rare roads (an address above the direct table, a sweep due) are calls off the straight path.
TObject::~TObject() {
  // Gone for good (a plain delete, or a member object, goes from here; Free took the tag away
  // already): a search no longer finds the object's slots as its own. Weak references are detached
  // by TWeakTarget's destructor, next.
  ObjectTags.WordOfMade(reinterpret_cast<std::uintptr_t>(this)).store(0, std::memory_order_relaxed);
}

void TObject::Free() {
  // A thread's deaths bring the sweeps that give back the tag table's empty pages.
  if (--DeathsBeforeSweep == 0) [[unlikely]] TObjectTags::SweepDue();
  // Gone for every reader from here on: weak references and list slots read nil.
  std::atomic<TObjectTag>& w = ObjectTags.WordOfMade(reinterpret_cast<std::uintptr_t>(this));
  w.store(w.load(std::memory_order_relaxed) & ~TObjectTag(1), std::memory_order_relaxed);
  if (IsWatched()) DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    ObjectTags.Back(this);  // not freed after all
    throw;
  }
  delete this;
}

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
