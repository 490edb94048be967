#include "platform/classes/object.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <mutex>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

constinit TObjectTags ObjectTags;

namespace {

// A page's count of users, and two marks: queued to be given back, being given back.
constexpr std::uint32_t kQueued = 1u << 30;
constexpr std::uint32_t kReleasing = 1u << 31;
constexpr std::size_t kPageBytes = sizeof(TObjectTag) << TObjectTags::kPageBits;
// Pages whose last user went wait in a queue and are given back this many at a time, so an object
// made and freed over and over at one page's addresses costs no call to the system.
constexpr std::size_t kReleaseBatch = 8;

// The serials: the shared count hands each thread a block.
constexpr TObjectTag kSerialBlock = TObjectTag(1) << 16;
constinit std::atomic<TObjectTag> SerialsTaken{1};
struct TSerials {
  TObjectTag Next = 0, End = 0;
};
constinit thread_local TSerials Serials;

[[gnu::noinline]] void TakeSerials(TSerials& s) noexcept {
  s.Next = SerialsTaken.fetch_add(kSerialBlock, std::memory_order_relaxed);
  s.End = s.Next + kSerialBlock;
  // 2^62 serials: at a billion objects a second, 146 years of one program's run.
  if (s.End >> 62) std::terminate();
}

[[gnu::always_inline]] inline TObjectTag NextSerial() noexcept {
  TSerials& s = Serials;
  if (s.Next == s.End) [[unlikely]] TakeSerials(s);
  return s.Next++;
}

}  // namespace

void TObjectTags::SkipSerials(TObjectTag next, TObjectTag left) noexcept {
  TObjectTag taken = SerialsTaken.load(std::memory_order_relaxed), start;
  do start = std::max(taken, next);
  while (!SerialsTaken.compare_exchange_weak(taken, start + left, std::memory_order_relaxed));
  Serials = {start, start + left};
}

namespace {

void* Reserve(std::size_t bytes) noexcept {
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // An object that cannot be told from its successor cannot be made safely.
  if (m == MAP_FAILED) std::terminate();
  return m;
}

// Made once: a pointer slot that starts nil, filled by the first thread to need it.
template <class T>
T* MakeOnce(std::atomic_ref<T*> slot) noexcept {
  if (T* seen = slot.load(std::memory_order_acquire)) return seen;
  auto* fresh = static_cast<T*>(Reserve(sizeof(T)));
  T* seen = nullptr;
  if (slot.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) return fresh;
  munmap(fresh, sizeof(T));  // another thread made it first
  return seen;
}

std::mutex ReleaseLock;
struct TQueued {
  TObjectTags::TLeaf* Leaf;
  std::size_t Page;
};
TQueued ReleaseQueue[kReleaseBatch];
std::size_t ReleaseQueued = 0;

}  // namespace

const TObjectTags::TLeaf* TObjectTags::HighLeaf(std::uintptr_t a) const noexcept {
  const TTable* table = std::atomic_ref(const_cast<TTable*&>(FHigh[a >> kDirectBits])).load(std::memory_order_acquire);
  return table ? LeafSlot(*table, a).load(std::memory_order_acquire) : nullptr;
}

// The leaf of p's word, made on first use.
TObjectTags::TLeaf* TObjectTags::Leaf(const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  TLeaf* leaf = a >> kDirectBits ? const_cast<TLeaf*>(HighLeaf(a)) : LeafSlot(FTable, a).load(std::memory_order_acquire);
  return leaf ? leaf : MakeLeaf(a);
}

[[gnu::noinline]] TObjectTags::TLeaf* TObjectTags::MakeLeaf(std::uintptr_t a) noexcept {
  TTable* table = a >> kDirectBits ? MakeOnce(std::atomic_ref(FHigh[a >> kDirectBits])) : &FTable;
  return MakeOnce(LeafSlot(*table, a));
}

[[gnu::noinline]] TObjectTag TObjectTags::Born(const void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  TLeaf* leaf = Leaf(p);
  const std::size_t g = (a >> kGranuleBits) & (kLeafGranules - 1);
  // A page being given back takes its new user once it is empty.
  if (leaf->Users[g >> kPageBits].fetch_add(1, std::memory_order_acquire) & kReleasing) [[unlikely]]
    while (leaf->Users[g >> kPageBits].load(std::memory_order_acquire) & kReleasing) std::this_thread::yield();
  const TObjectTag tag = NextSerial() << 2 | Bit3(p) << 1 | 1;
  leaf->Words[g].store(tag, std::memory_order_relaxed);
  return tag;
}

[[gnu::noinline]] TObjectTag TObjectTags::Gone(const void* p) noexcept {
  std::atomic<TObjectTag>& w = Leaf(p)->Words[(reinterpret_cast<std::uintptr_t>(p) >> kGranuleBits) & (kLeafGranules - 1)];
  const TObjectTag tag = w.load(std::memory_order_relaxed);
  if (!(tag & 1)) return 0;
  w.store(tag & ~TObjectTag(1), std::memory_order_relaxed);
  return tag;
}

void TObjectTags::Back(const void* p, TObjectTag tag) noexcept {
  Leaf(p)->Words[(reinterpret_cast<std::uintptr_t>(p) >> kGranuleBits) & (kLeafGranules - 1)].store(tag, std::memory_order_relaxed);
}

[[gnu::noinline]] void TObjectTags::Died(const void* p) noexcept {
  TLeaf* leaf = Leaf(p);
  const std::size_t g = (reinterpret_cast<std::uintptr_t>(p) >> kGranuleBits) & (kLeafGranules - 1);
  leaf->Words[g].store(0, std::memory_order_relaxed);
  // The page's last user: it waits to be given back (unless queued already).
  if (leaf->Users[g >> kPageBits].fetch_sub(1, std::memory_order_release) == 1) [[unlikely]]
    Release(leaf, g >> kPageBits);
}

// Queues an empty page; a full queue gives back those of its pages that are still empty. A page
// that took a user meanwhile is left (it is queued again when its last user goes).
[[gnu::noinline]] void TObjectTags::Release(TLeaf* leaf, std::size_t page) noexcept {
  std::uint32_t empty = 0;
  if (!leaf->Users[page].compare_exchange_strong(empty, kQueued, std::memory_order_acq_rel)) return;
  std::lock_guard lock(ReleaseLock);
  ReleaseQueue[ReleaseQueued++] = {leaf, page};
  if (ReleaseQueued < kReleaseBatch) return;
  static const std::size_t systemPage = std::size_t(sysconf(_SC_PAGESIZE));
  for (std::size_t i = 0; i < ReleaseQueued; ++i) {
    TLeaf* l = ReleaseQueue[i].Leaf;
    std::atomic<std::uint32_t>& users = l->Users[ReleaseQueue[i].Page];
    std::uint32_t queued = kQueued;
    if (!users.compare_exchange_strong(queued, kReleasing, std::memory_order_acq_rel)) {
      users.fetch_and(~kQueued, std::memory_order_acq_rel);
      continue;
    }
    // Its words are all nil: given back, they read as nil again.
    if (kPageBytes % systemPage == 0)
      madvise(&l->Words[ReleaseQueue[i].Page << kPageBits], kPageBytes, MADV_DONTNEED);
    users.fetch_and(~kReleasing, std::memory_order_release);
  }
  ReleaseQueued = 0;
}

// Every object's birth, Free and death: the tag table's steps are taken in line, its rare roads (a new
// leaf, an address above the direct table, a page being given back, a new block of serials) are
// calls off the straight path.
TObject::TObject() noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(this);
  TSerials& s = Serials;
  TObjectTags::TLeaf* leaf = TObjectTags::LeafSlot(ObjectTags.FTable, a).load(std::memory_order_acquire);
  if (!(a >> TObjectTags::kDirectBits) && leaf && s.Next != s.End) [[likely]] {
    const std::size_t g = (a >> TObjectTags::kGranuleBits) & (TObjectTags::kLeafGranules - 1);
    std::atomic<std::uint32_t>& users = leaf->Users[g >> TObjectTags::kPageBits];
    if (!(users.fetch_add(1, std::memory_order_acquire) & kReleasing)) [[likely]] {
      leaf->Words[g].store(s.Next++ << 2 | (a >> 2 & 2) | 1, std::memory_order_relaxed);
      return;
    }
    users.fetch_sub(1, std::memory_order_relaxed);  // the long road counts it again
  }
  ObjectTags.Born(this);
}

TObject::~TObject() {
  // Gone for good (a plain delete, or a member object, goes from here; Free took the tag away
  // already): a search no longer finds the object's slots as its own.
  const auto a = reinterpret_cast<std::uintptr_t>(this);
  TObjectTags::TLeaf* leaf = TObjectTags::LeafSlot(ObjectTags.FTable, a).load(std::memory_order_relaxed);
  if (!(a >> TObjectTags::kDirectBits) && leaf) [[likely]] {
    const std::size_t g = (a >> TObjectTags::kGranuleBits) & (TObjectTags::kLeafGranules - 1);
    leaf->Words[g].store(0, std::memory_order_relaxed);
    if (leaf->Users[g >> TObjectTags::kPageBits].fetch_sub(1, std::memory_order_release) == 1) [[unlikely]]
      ObjectTags.Release(leaf, g >> TObjectTags::kPageBits);
  } else {
    ObjectTags.Died(this);
  }
  DetachWeakRefs();
}

void TObject::Free() {
  // Gone for every reader from here on: weak references and list slots read nil.
  const auto a = reinterpret_cast<std::uintptr_t>(this);
  TObjectTags::TLeaf* leaf = TObjectTags::LeafSlot(ObjectTags.FTable, a).load(std::memory_order_relaxed);
  TObjectTag tag;
  if (!(a >> TObjectTags::kDirectBits) && leaf) [[likely]] {
    std::atomic<TObjectTag>& w = leaf->Words[(a >> TObjectTags::kGranuleBits) & (TObjectTags::kLeafGranules - 1)];
    tag = w.load(std::memory_order_relaxed);
    if (tag & 1) w.store(tag & ~TObjectTag(1), std::memory_order_relaxed);
  } else {
    tag = ObjectTags.Gone(this);
  }
  DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    if (tag & 1) ObjectTags.Back(this, tag);  // not freed after all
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
