#include "platform/classes/object.h"

#include "platform/classes/slotwatch.h"

namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

std::atomic<TSlotWatch*> SlotWatch{nullptr};

namespace {
// Objects Free has detached from their weak references while a slot watch was there: told to it
// when their destruction ends. Destructions nest (an object frees what it owns), so the one
// ending is the last one begun. Plain arrays: objects are freed until the very end of the
// program, after any thread-local object with a destructor has gone.
constexpr int kFreeingDepth = 256;
thread_local const TObject* tFreeing[kFreeingDepth];
thread_local int tFreeingCount = 0;
}  // namespace

// The slot watch hears of an object at the very end of its destruction, once its own destructors
// have taken it out of the lists they keep (by its address), and only when weak references
// watched it (the watch holds what it watches weakly): the others pay one test.
TObject::~TObject() {
  bool tell = IsWatched();
  if (tFreeingCount > 0 && tFreeing[tFreeingCount - 1] == this) {
    --tFreeingCount;
    tell = true;
  }
  DetachWeakRefs();
  if (tell) NoteFreeing(this);
}

void TObject::Free() {
  bool watched = IsWatched() && SlotWatch.load(std::memory_order_acquire);
  if (watched && tFreeingCount == kFreeingDepth) {
    NoteFreeing(this);  // nested past any real ownership: told before its destructors, not after
    watched = false;
  }
  if (watched) tFreeing[tFreeingCount++] = this;
  DetachWeakRefs();
  try {
    BeforeDestruction();
  } catch (...) {
    if (watched && tFreeingCount > 0 && tFreeing[tFreeingCount - 1] == this) --tFreeingCount;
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
