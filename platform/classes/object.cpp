#include "platform/classes/object.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <sys/mman.h>

namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

constinit TObjectTags ObjectTags;

TObjectTag TObjectTags::Born(const void* p) noexcept {
  std::atomic<TObjectTag>* w = Word(p, true);
  TObjectTag generation = (w->load(std::memory_order_relaxed) >> 2) + 1;
  if (generation >> 30) generation = 1;
  const TObjectTag tag = generation << 2 | Bit3(p) << 1 | 1;
  w->store(tag, std::memory_order_relaxed);
  return tag;
}

TObjectTag TObjectTags::Gone(const void* p) noexcept {
  std::atomic<TObjectTag>* w = Word(p, false);
  const TObjectTag tag = w->load(std::memory_order_relaxed);
  if (!(tag & 1)) return 0;
  w->store(tag & ~TObjectTag(1), std::memory_order_relaxed);
  return tag;
}

void TObjectTags::Back(const void* p, TObjectTag tag) noexcept { Word(p, false)->store(tag, std::memory_order_relaxed); }

// An object's word (made with its leaf when make); an object is never made above the user half.
std::atomic<TObjectTag>* TObjectTags::Word(const void* p, bool make) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  if (a >> kAddressBits) std::terminate();
  const auto g = a >> kGranuleBits;
  const TSlot slot = Slot(g);
  std::atomic<TObjectTag>* leaf = slot.load(std::memory_order_acquire);
  if (!leaf) [[unlikely]] {
    if (!make) std::terminate();  // freeing what was never made
    leaf = MakeLeaf(slot);
  }
  return &leaf[g & kLeafMask];
}

std::atomic<TObjectTag>* TObjectTags::MakeLeaf(TSlot slot) noexcept {
  constexpr std::size_t kLeafBytes = sizeof(TObjectTag) << kLeafBits;
  void* m = mmap(nullptr, kLeafBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) std::terminate();  // an object that cannot be told from its successor cannot be made safely
  auto* fresh = static_cast<std::atomic<TObjectTag>*>(m);
  std::atomic<TObjectTag>* seen = nullptr;
  if (slot.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) return fresh;
  munmap(m, kLeafBytes);  // another thread made it first
  return seen;
}

TObject::TObject() noexcept { ObjectTags.Born(this); }

TObject::~TObject() {
  // A plain delete, or a member object: its tag goes here (Free took it already).
  ObjectTags.Gone(this);
  DetachWeakRefs();
}

void TObject::Free() {
  // Gone for every reader from here on: weak references and list slots read nil.
  const TObjectTag tag = ObjectTags.Gone(this);
  DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    if (tag) ObjectTags.Back(this, tag);  // not freed after all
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
