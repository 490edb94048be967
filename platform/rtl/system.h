#pragma once
// The language-level basics every unit sees: integer kinds, GUIDs, the root interface with its
// counted smart pointer, method pointers, and the weak cells through which a freed object reads nil.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qor {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// ---------------------------------------------------------------------------------------------
// TGUID: the classic 16-byte interface identifier, parsed at compile time from its text
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" so the system's identifiers are written as they stand.
struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  static constexpr TGUID Parse(const char* s) {
    TGUID g;
    auto hex = [](char c) -> unsigned {
      if (c >= '0' && c <= '9') return unsigned(c - '0');
      if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
      throw "TGUID: not a hex digit";
    };
    std::size_t i = (s[0] == '{') ? 1 : 0;
    auto take = [&](int digits) -> std::uint32_t {
      std::uint32_t v = 0;
      for (int k = 0; k < digits; ++k) {
        if (s[i] == '-') ++i;
        v = (v << 4) | hex(s[i++]);
      }
      return v;
    };
    g.D1 = take(8);
    g.D2 = std::uint16_t(take(4));
    g.D3 = std::uint16_t(take(4));
    for (int k = 0; k < 8; ++k) g.D4[k] = std::uint8_t(take(2));
    return g;
  }

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int k = 0; k < 8; ++k)
      if (a.D4[k] != b.D4[k]) return false;
    return true;
  }
  bool IsEmpty() const { return *this == TGUID{}; }
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
  std::string ToString() const;
};

std::string GUIDToString(const TGUID& g);
// Raises EConvertError on malformed text.
TGUID StringToGUID(const std::string& s);

// ---------------------------------------------------------------------------------------------
// IInterface: QueryInterface writes the pointer of the asked interface, already added a reference.
// Components answer _AddRef/_Release without counting; TInterfacedObject counts.
struct IInterface {
  static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// The late-bound interface of the classic automation model. Its calls are declared by the unit that
// first answers it; a Variant of type varDispatch carries it.
struct IDispatch : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{00020400-0000-0000-C000-000000000046}");

 protected:
  ~IDispatch() = default;
};

// IPtr<T>: calls _AddRef on taking a pointer and _Release on letting it go, nothing more.
template <class T>
class IPtr {
 public:
  IPtr() noexcept = default;
  IPtr(std::nullptr_t) noexcept {}
  IPtr(T* p) noexcept : FPtr(p) {
    if (FPtr) FPtr->_AddRef();
  }
  IPtr(const IPtr& o) noexcept : IPtr(o.FPtr) {}
  IPtr(IPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class U>
  IPtr(const IPtr<U>& o) noexcept : IPtr(static_cast<T*>(o.get())) {}
  ~IPtr() { reset(); }

  IPtr& operator=(const IPtr& o) noexcept {
    IPtr(o).swap(*this);
    return *this;
  }
  IPtr& operator=(IPtr&& o) noexcept {
    IPtr(std::move(o)).swap(*this);
    return *this;
  }
  IPtr& operator=(T* p) noexcept {
    IPtr(p).swap(*this);
    return *this;
  }
  IPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  void reset() noexcept {
    if (T* p = std::exchange(FPtr, nullptr)) p->_Release();
  }
  void swap(IPtr& o) noexcept { std::swap(FPtr, o.FPtr); }
  // Takes a pointer that already carries a reference (the result of QueryInterface).
  static IPtr Adopt(T* p) noexcept {
    IPtr r;
    r.FPtr = p;
    return r;
  }
  // Gives up the pointer together with its reference.
  T* Detach() noexcept { return std::exchange(FPtr, nullptr); }

  T* get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a.FPtr == b.FPtr; }
  friend bool operator==(const IPtr& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

 private:
  T* FPtr = nullptr;
};

// Supports(obj, result): asks an interface for another one by the target's IID.
template <class T>
bool Supports(IInterface* from, IPtr<T>& out) {
  out = nullptr;
  if (!from) return false;
  void* p = nullptr;
  if (from->QueryInterface(T::IID, &p) != S_OK || !p) return false;
  out = IPtr<T>::Adopt(static_cast<T*>(p));
  return true;
}

// ---------------------------------------------------------------------------------------------
// TMethod: a method pointer as the classic model keeps it, code and data. What Code points at is
// decided by the class model (a published method's record); here it is only carried.
struct TMethod {
  void* Code = nullptr;
  void* Data = nullptr;
  // The identity of the object in Data where the method was written by a script (0: not tracked).
  // An event whose object is gone then reads unassigned (TEvent::Assigned), never calls it.
  std::uint64_t Tag = 0;
  bool Assigned() const { return Code != nullptr; }
  friend bool operator==(const TMethod& a, const TMethod& b) { return a.Code == b.Code && a.Data == b.Data; }
};

// ---------------------------------------------------------------------------------------------
// Weak references. A TWeakTarget (the base of TObject) makes a cell on the first demand; the cell
// outlives the object while references hold it, and reads nil once the object has detached.
// Objects nobody watches carry one null pointer and pay nothing else.
class TWeakTarget;

struct TWeakCell {
  TWeakTarget* Target;
  std::size_t Refs;  // references held by TWeakRef values, plus one while the target lives
};

class TWeakTarget {
 public:
  TWeakTarget() noexcept = default;
  TWeakTarget(const TWeakTarget&) noexcept {}  // a copy is another object: no shared cell
  TWeakTarget& operator=(const TWeakTarget&) noexcept { return *this; }
  TWeakCell* WeakCell() const;
  bool IsWatched() const noexcept { return FWeakCell != nullptr; }

 protected:
  ~TWeakTarget() { DetachWeakRefs(); }
  // Makes every weak reference read nil; called as early in destruction as the class model can.
  void DetachWeakRefs() noexcept;

 private:
  mutable TWeakCell* FWeakCell = nullptr;
};

class TWeakRef {
 public:
  TWeakRef() noexcept = default;
  explicit TWeakRef(const TWeakTarget* target);
  TWeakRef(const TWeakRef& o) noexcept : FCell(o.FCell) {
    if (FCell) ++FCell->Refs;
  }
  TWeakRef(TWeakRef&& o) noexcept : FCell(std::exchange(o.FCell, nullptr)) {}
  TWeakRef& operator=(const TWeakRef& o) noexcept {
    TWeakRef(o).swap(*this);
    return *this;
  }
  TWeakRef& operator=(TWeakRef&& o) noexcept {
    TWeakRef(std::move(o)).swap(*this);
    return *this;
  }
  ~TWeakRef() { Release(); }
  void swap(TWeakRef& o) noexcept { std::swap(FCell, o.FCell); }

  // The target while it lives, nil after.
  TWeakTarget* Get() const noexcept { return FCell ? FCell->Target : nullptr; }
  // True when made from an object at all (even one since freed).
  bool IsBound() const noexcept { return FCell != nullptr; }
  friend bool operator==(const TWeakRef& a, const TWeakRef& b) noexcept { return a.FCell == b.FCell; }

 private:
  void Release() noexcept;
  TWeakCell* FCell = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Ending the process: one replaceable routine (the default exits with the code; tests replace it).
using THaltProc = void (*)(int Code);
extern THaltProc HaltProc;
void Halt(int Code);

// The run-time library's random generator: RandSeed is its state; Randomize seeds it from the
// clock; Random(Range) gives 0 <= n < Range (0 for a Range below 1).
extern std::uint32_t RandSeed;
void Randomize();
std::int32_t Random(std::int32_t Range);

}  // namespace qor
