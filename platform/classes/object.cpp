#include "platform/classes/object.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <thread>

namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

namespace {

// The addresses of the live objects. A list keeps plain pointers, and a script may read a slot
// whose object is gone (freed by the script, by native code or by its owner, in this list or in
// any copy of it): the address alone, looked up here, tells live from gone, and what it points at
// is never read. Lists pay nothing; each object pays one entry, made and dropped by TObject.
//
// Open addressing with linear probing and backward-shift deletion (no tombstones), in shards
// picked by the address, each under a lock of its own: objects are made and freed on any thread.
// Plain zero-initialised memory that is never freed, so objects may come and go until the very
// end of the process.
class TLiveObjects {
 public:
  void Add(const void* p) noexcept {
    const std::uint64_t h = Hash(p);
    TShard& s = FShards[h >> (64 - kShardBits)];
    TLock lock(s);
    if ((s.Count + 1) * 2 > s.Mask + 1) Resize(s, s.Mask ? (s.Mask + 1) * 2 : kMinSlots);
    Place(s, p, h);
    ++s.Count;
  }

  void Remove(const void* p) noexcept {
    const std::uint64_t h = Hash(p);
    TShard& s = FShards[h >> (64 - kShardBits)];
    TLock lock(s);
    if (!s.Mask) return;
    std::size_t i = h & s.Mask;
    for (; s.Slots[i] != p; i = (i + 1) & s.Mask)
      if (!s.Slots[i]) return;
    // The entries after it that probed past it move back, so every probe still ends at a hole.
    for (std::size_t j = (i + 1) & s.Mask; s.Slots[j]; j = (j + 1) & s.Mask) {
      const std::size_t home = Hash(s.Slots[j]) & s.Mask;
      const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (between) continue;
      s.Slots[i] = s.Slots[j];
      i = j;
    }
    s.Slots[i] = nullptr;
    --s.Count;
    if (s.Mask + 1 > kMinSlots * 4 && s.Count * 8 < s.Mask + 1) Resize(s, (s.Mask + 1) / 2);
  }

  bool Has(const void* p) noexcept {
    const std::uint64_t h = Hash(p);
    TShard& s = FShards[h >> (64 - kShardBits)];
    TLock lock(s);
    if (!s.Mask) return false;
    for (std::size_t i = h & s.Mask; s.Slots[i]; i = (i + 1) & s.Mask)
      if (s.Slots[i] == p) return true;
    return false;
  }

 private:
  static constexpr int kShardBits = 4;
  static constexpr std::size_t kMinSlots = 256;

  struct alignas(64) TShard {
    std::atomic<bool> Busy{false};
    const void** Slots = nullptr;
    std::size_t Mask = 0;  // slots - 1; 0 before the first entry
    std::size_t Count = 0;
  };

  // Held for a few instructions: spinning costs less than a mutex, and it has no destructor to
  // run at the end of the process.
  struct TLock {
    TShard& S;
    explicit TLock(TShard& s) noexcept : S(s) {
      while (S.Busy.exchange(true, std::memory_order_acquire))
        while (S.Busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    ~TLock() { S.Busy.store(false, std::memory_order_release); }
  };

  // Objects are at least 16 bytes apart; the multiplication spreads the rest over every bit, the
  // top ones picking the shard, the low ones the slot.
  static std::uint64_t Hash(const void* p) noexcept {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(p) >> 4;
    x *= 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 32);
  }

  static void Place(TShard& s, const void* p, std::uint64_t h) noexcept {
    std::size_t i = h & s.Mask;
    while (s.Slots[i]) i = (i + 1) & s.Mask;
    s.Slots[i] = p;
  }

  static void Resize(TShard& s, std::size_t slots) noexcept {
    auto* fresh = static_cast<const void**>(std::calloc(slots, sizeof(void*)));
    if (!fresh) std::terminate();  // an object that cannot be told live cannot be made safely
    const void** old = s.Slots;
    const std::size_t oldSlots = s.Mask ? s.Mask + 1 : 0;
    s.Slots = fresh;
    s.Mask = slots - 1;
    for (std::size_t i = 0; i < oldSlots; ++i)
      if (old[i]) Place(s, old[i], Hash(old[i]));
    std::free(old);
  }

  TShard FShards[std::size_t(1) << kShardBits];
};

constinit TLiveObjects LiveObjects;

// The object whose Free took it out of the table last on this thread: its destructor need not
// look again (one that nests another's freeing looks again, and finds nothing).
thread_local const TObject* tTakenOut = nullptr;

}  // namespace

TObject::TObject() noexcept { LiveObjects.Add(this); }

TObject::~TObject() {
  // A plain delete, or a member object: out of the table here.
  if (tTakenOut == this) tTakenOut = nullptr;
  else LiveObjects.Remove(this);
  DetachWeakRefs();
}

TObject* LiveObject(const void* p) noexcept {
  return p && LiveObjects.Has(p) ? static_cast<TObject*>(const_cast<void*>(p)) : nullptr;
}

void TObject::Free() {
  // Gone for every reader from here on: weak references and list slots read nil.
  LiveObjects.Remove(this);
  DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    LiveObjects.Add(this);  // not freed after all
    throw;
  }
  tTakenOut = this;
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
