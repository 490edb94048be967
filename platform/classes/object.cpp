#include "platform/classes/object.h"


namespace qor {

TClassInfo* TObject::StaticClassInfo() {
  static TClassInfo* info = new TClassInfo("TObject", nullptr, sizeof(TObject));
  return info;
}

TObject::~TObject() { DetachWeakRefs(); }

void TObject::Free() {
  DetachWeakRefs();
  BeforeDestruction();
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
