#pragma once
// Run-time type information: type descriptions, published properties, published methods and
// fields, interface tables and the class record itself. All of it is plain data that can be built
// at run time as well as by the C++ registration helpers of object.h, because the script engine
// reads it by name and builds its own descriptions beside the native ones.

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/system.h"

namespace qor {

class TObject;
class TClassInfo;
class Variant;
using TClass = const TClassInfo*;

// ---------------------------------------------------------------------------------------------
// Type kinds, in the classic order.
enum TTypeKind : std::uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkSet, tkMethod, tkSString, tkLString,
  tkAString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkClass, tkObject, tkWChar,
  tkBool, tkInt64, tkQWord, tkDynArray, tkInterfaceRaw, tkProcVar, tkUString, tkUChar, tkHelper,
  tkFile, tkClassRef, tkPointer
};

enum TOrdType : std::uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong, otSQWord, otUQWord };
enum TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
enum TMethodKind : std::uint8_t {
  mkProcedure, mkFunction, mkConstructor, mkDestructor, mkClassProcedure, mkClassFunction,
  mkClassConstructor, mkClassDestructor, mkOperatorOverload
};

// Parameter flags of a method type, as bits.
using TParamFlags = std::uint8_t;
constexpr TParamFlags pfVar = 1, pfConst = 2, pfArray = 4, pfAddress = 8, pfReference = 16, pfOut = 32;

// TSet<E>: a small Pascal-style set of enumeration values (ordinals 0..63). Its ordinal value as a
// property is the bit mask.
template <class E>
class TSet {
 public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> items) noexcept {
    for (E e : items) Include(e);
  }
  static constexpr TSet FromBits(std::uint64_t bits) noexcept {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr std::uint64_t Bits() const noexcept { return FBits; }
  constexpr bool Contains(E e) const noexcept { return (FBits >> unsigned(e)) & 1u; }
  constexpr TSet& Include(E e) noexcept {
    FBits |= std::uint64_t(1) << unsigned(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) noexcept {
    FBits &= ~(std::uint64_t(1) << unsigned(e));
    return *this;
  }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromBits(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromBits(a.FBits & b.FBits); }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.FBits == b.FBits; }

 private:
  std::uint64_t FBits = 0;
};

template <class T>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {
  using Elem = E;
};

// ---------------------------------------------------------------------------------------------
// A parameter of a method type.
struct TParamDesc {
  TParamFlags Flags = 0;
  std::string Name;
  std::string TypeName;
};

// The description of one type. Only the members of its kind are meaningful.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  std::string Name;
  // Ordinals (integer, char, enumeration, boolean, set element range, int64, qword).
  TOrdType OrdType = otSLong;
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  std::vector<std::string> EnumNames;  // enumeration: the names of MinValue..MaxValue
  const TTypeInfo* CompType = nullptr;  // set: the element type
  TFloatType FloatType = ftDouble;      // float
  TClass ClassType = nullptr;           // class: the declared class
  TGUID Guid;                           // interface
  const TTypeInfo* IntfParent = nullptr;
  // Method types.
  TMethodKind MethodKind = mkProcedure;
  std::vector<TParamDesc> Params;
  std::string ResultType;              // functions: the result type's name
  const void* Signature = nullptr;     // the C++ call signature events of this type use; nil when unknown
};

// Enumeration helpers: the name of an ordinal ("" when out of range) and the ordinal of a name
// (letter case ignored; -1 when absent). Booleans answer "False"/"True".
std::string GetEnumName(const TTypeInfo* ti, std::int64_t value);
std::int64_t GetEnumValue(const TTypeInfo* ti, std::string_view name);
// Sets as text: "[a,b]" (brackets optional when reading); an unknown name raises EPropertyConvertError.
std::string SetToString(const TTypeInfo* setType, std::int64_t value, bool brackets = true);
std::int64_t StringToSet(const TTypeInfo* setType, std::string_view text);

// The process-wide list of named types. The built-in types (Integer, Cardinal, SmallInt, Word,
// ShortInt, Byte, Int64, QWord, Boolean, Char, WideChar, Single, Double, Extended, Currency,
// TDateTime, String, AnsiString, WideString, UnicodeString, Variant) are there from the start.
const TTypeInfo* FindTypeInfo(std::string_view name);
// Takes a type made at run time and keeps it for the process; a name already taken raises.
const TTypeInfo* RegisterTypeInfo(std::unique_ptr<TTypeInfo> ti);
// Builders of common types, registered under their name.
const TTypeInfo* NewEnumType(std::string name, std::vector<std::string> names);
const TTypeInfo* NewSetType(std::string name, const TTypeInfo* compType);
const TTypeInfo* NewMethodType(std::string name, TMethodKind kind, std::vector<TParamDesc> params,
                               std::string resultType = {}, const void* signature = nullptr);
// A string type of another name (TCaption, AnsiString...).
const TTypeInfo* NewStringType(std::string name, TTypeKind kind = tkAString);

// A unique tag per C++ call signature: a method can only be called through an event of the same one.
template <class Sig>
const void* SignatureTag() noexcept {
  static const char tag = 0;
  return &tag;
}

// ---------------------------------------------------------------------------------------------
// Published methods. TMethod::Code of an event points at one of these records (or is nil): it
// carries a thunk of the C++ signature that calls the method on TMethod::Data.
struct TMethodCode {
  std::string Name;
  TClass Class = nullptr;          // the class that publishes it; nil for run-time made code
  const void* Signature = nullptr; // SignatureTag of the thunk's signature; nil: never callable
  void (*Thunk)() = nullptr;       // really R (*)(const TMethodCode*, void* data, Args...)
  std::any Target;                 // what the thunk calls (a member function pointer, a std::function...)
};

// ---------------------------------------------------------------------------------------------
// Property accessors. A property's values travel in one of these storage forms; the accessor of
// a property answers the one its kind uses and raises EPropertyError for the others.
enum class TPropStorage : std::uint8_t { None, Ord, Float, Str, Variant, Object, Intf, Method };
TPropStorage StorageOf(TTypeKind kind);

class TPropAccessor {
 public:
  virtual ~TPropAccessor();
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual std::int64_t GetOrd(TObject* obj) const;
  virtual void SetOrd(TObject* obj, std::int64_t v) const;
  virtual double GetFloat(TObject* obj) const;
  virtual void SetFloat(TObject* obj, double v) const;
  virtual std::string GetStr(TObject* obj) const;
  virtual void SetStr(TObject* obj, const std::string& v) const;
  virtual TObject* GetObject(TObject* obj) const;
  virtual void SetObject(TObject* obj, TObject* v) const;
  virtual IPtr<IInterface> GetIntf(TObject* obj) const;
  virtual void SetIntf(TObject* obj, const IPtr<IInterface>& v) const;
  virtual TMethod GetMethod(TObject* obj) const;
  virtual void SetMethod(TObject* obj, const TMethod& v) const;
  virtual void GetVariant(TObject* obj, Variant& out) const;
  virtual void SetVariant(TObject* obj, const Variant& v) const;
};

// An accessor over two functions of one storage type S (std::int64_t, double, std::string,
// TObject*, IPtr<IInterface> or TMethod); an empty setter makes the property read-only. This is
// what run-time made properties use; the C++ builder makes them too.
template <class S>
class TFuncPropAccessor final : public TPropAccessor {
 public:
  using TGetter = std::function<S(TObject*)>;
  using TSetter = std::function<void(TObject*, const S&)>;
  TFuncPropAccessor(TGetter g, TSetter s) : FGet(std::move(g)), FSet(std::move(s)) {}
  bool CanRead() const override { return bool(FGet); }
  bool CanWrite() const override { return bool(FSet); }

#define QOR_ACCESS_PAIR(GetName, SetName, Type)                                           \
  Type GetName(TObject* o) const override {                                               \
    if constexpr (std::is_same_v<S, Type>) return FGet(o);                                \
    else return TPropAccessor::GetName(o);                                                \
  }                                                                                       \
  void SetName(TObject* o, const Type& v) const override {                                \
    if constexpr (std::is_same_v<S, Type>) FSet(o, v);                                    \
    else TPropAccessor::SetName(o, v);                                                    \
  }
  std::int64_t GetOrd(TObject* o) const override {
    if constexpr (std::is_same_v<S, std::int64_t>) return FGet(o);
    else return TPropAccessor::GetOrd(o);
  }
  void SetOrd(TObject* o, std::int64_t v) const override {
    if constexpr (std::is_same_v<S, std::int64_t>) FSet(o, v);
    else TPropAccessor::SetOrd(o, v);
  }
  double GetFloat(TObject* o) const override {
    if constexpr (std::is_same_v<S, double>) return FGet(o);
    else return TPropAccessor::GetFloat(o);
  }
  void SetFloat(TObject* o, double v) const override {
    if constexpr (std::is_same_v<S, double>) FSet(o, v);
    else TPropAccessor::SetFloat(o, v);
  }
  TObject* GetObject(TObject* o) const override {
    if constexpr (std::is_same_v<S, TObject*>) return FGet(o);
    else return TPropAccessor::GetObject(o);
  }
  void SetObject(TObject* o, TObject* v) const override {
    if constexpr (std::is_same_v<S, TObject*>) FSet(o, v);
    else TPropAccessor::SetObject(o, v);
  }
  QOR_ACCESS_PAIR(GetStr, SetStr, std::string)
  QOR_ACCESS_PAIR(GetIntf, SetIntf, IPtr<IInterface>)
  QOR_ACCESS_PAIR(GetMethod, SetMethod, TMethod)
#undef QOR_ACCESS_PAIR

  void GetVariant(TObject* o, Variant& out) const override {
    if constexpr (std::is_same_v<S, Variant>) out = FGet(o);
    else TPropAccessor::GetVariant(o, out);
  }
  void SetVariant(TObject* o, const Variant& v) const override {
    if constexpr (std::is_same_v<S, Variant>) FSet(o, v);
    else TPropAccessor::SetVariant(o, v);
  }

 private:
  TGetter FGet;
  TSetter FSet;
};

// ---------------------------------------------------------------------------------------------
// A published property.
struct TPropInfo {
  std::string Name;
  std::size_t NameHash = 0;  // HashText(Name), taken by AddProp: the script classes look names up by it
  const TTypeInfo* PropType = nullptr;
  TClass Owner = nullptr;  // the class that publishes it
  std::shared_ptr<const TPropAccessor> Access;
  // Ordinal default ("nodefault" when HasDefault is false).
  bool HasDefault = false;
  std::int64_t Default = 0;
  // Stored: the function when set, else the constant.
  bool StoredConst = true;
  std::function<bool(TObject*)> StoredFunc;

  TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
  bool CanRead() const { return Access && Access->CanRead(); }
  bool CanWrite() const { return Access && Access->CanWrite(); }
};

// A published field: an object reference the class publishes by name.
struct TFieldInfo {
  std::string Name;
  TClass Owner = nullptr;       // the declaring class
  TClass FieldClass = nullptr;  // the declared class of the reference
  std::function<TObject*(TObject*)> Get;
  std::function<void(TObject*, TObject*)> Set;  // unchecked; use SetFieldObject
};

// An entry of a class's interface table. Get writes the interface pointer (of the asked type) to
// *out and answers the same object as IInterface (to count the reference on).
struct TInterfaceEntry {
  TGUID IID;
  std::string Name;
  IInterface* (*Get)(TObject* obj, void** out) = nullptr;
};

// How a class is constructed virtually.
enum class TCreateKind : std::uint8_t {
  None,            // abstract, or no factory registered
  Plain,           // T()
  Component,       // T(TComponent* Owner)
  CollectionItem,  // T(TCollection* Collection)
};

// ---------------------------------------------------------------------------------------------
// The class record: what a class reference (TClass) points at.
class TClassInfo {
 public:
  // size: the C++ size of an instance (QOR_CLASS gives it).
  TClassInfo(std::string name, TClass parent, std::size_t size = 0);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const std::string& ClassName() const noexcept { return FName; }
  TClass ClassParent() const noexcept { return FParent; }
  std::size_t InstanceSize() const noexcept { return FInstanceSize; }
  bool InheritsFrom(TClass ancestor) const noexcept;
  bool ClassNameIs(std::string_view name) const;
  // The tkClass type description of this class.
  const TTypeInfo* TypeInfo() const noexcept { return &FTypeInfo; }

  // Virtual construction. Construct makes an instance through the factory (arg is the owner or
  // the collection, by CreateKind, and must be of ArgClass or nil), then calls AfterConstruction.
  TCreateKind CreateKind() const noexcept { return FCreateKind; }
  TClass ArgClass() const noexcept { return FArgClass; }
  void SetFactory(TCreateKind kind, TClass argClass, std::function<TObject*(TObject*)> factory);
  TObject* Construct(TObject* arg = nullptr) const;
  // The second constructor of forms and data modules, T(Owner, 0), which reads no form text
  // (CreateNew); EInvalidOperation for a class without one. The owner is checked as Construct's.
  bool HasCreateNew() const noexcept { return bool(FNewFactory); }
  void SetCreateNewFactory(std::function<TObject*(TObject*)> factory) { FNewFactory = std::move(factory); }
  TObject* ConstructNew(TObject* owner) const;

  // Published properties: the own ones, and the whole list (ancestors' first, declaration order;
  // a property published again by a descendant keeps its place and takes the new record).
  const std::vector<std::unique_ptr<TPropInfo>>& OwnProps() const noexcept { return FProps; }
  // The list is kept by the class until it or an ancestor publishes another property (the script
  // engine reads every class's list more than once at registration).
  std::vector<const TPropInfo*> PropList() const;
  const TPropInfo* FindProp(std::string_view name) const;  // nearest class first, letter case ignored
  TPropInfo& AddProp(std::string name, const TTypeInfo* type, std::shared_ptr<const TPropAccessor> access);

  // Published methods, looked up in this class and then its ancestors (letter case ignored).
  const TMethodCode* FindMethod(std::string_view name) const;
  // The name of a published method record of this class or an ancestor; "" when it is none.
  std::string MethodName(const void* code) const;
  TMethodCode& AddMethod(std::unique_ptr<TMethodCode> code);
  const std::vector<std::unique_ptr<TMethodCode>>& OwnMethods() const noexcept { return FMethods; }

  // Published fields.
  const TFieldInfo* FindField(std::string_view name) const;
  TFieldInfo& AddField(TFieldInfo field);
  const std::vector<std::unique_ptr<TFieldInfo>>& OwnFields() const noexcept { return FFields; }

  // Interface table.
  const TInterfaceEntry* FindInterface(const TGUID& iid) const;
  void AddInterface(TInterfaceEntry entry);
  const std::vector<TInterfaceEntry>& OwnInterfaces() const noexcept { return FInterfaces; }

 private:
  std::string FName;
  TClass FParent;
  std::size_t FInstanceSize = 0;
  TTypeInfo FTypeInfo;
  TCreateKind FCreateKind = TCreateKind::None;
  TClass FArgClass = nullptr;
  std::function<TObject*(TObject*)> FFactory;
  std::function<TObject*(TObject*)> FNewFactory;
  std::vector<std::unique_ptr<TPropInfo>> FProps;
  std::vector<const TPropInfo*> BuildPropList() const;
  std::uint64_t FPropAge = 0;  // the age of the class's last published property
  mutable std::vector<const TPropInfo*> FPropList;  // PropList's, made at FPropListAge
  mutable std::uint64_t FPropListAge = 0;
  std::vector<std::unique_ptr<TMethodCode>> FMethods;
  std::vector<std::unique_ptr<TFieldInfo>> FFields;
  std::vector<TInterfaceEntry> FInterfaces;
};

// ---------------------------------------------------------------------------------------------
// Property access by name, as the classic type-information unit offers it. Unknown names raise
// EPropertyError; so do a property of another kind, a read of a property without a getter and a
// write of one without a setter. Ordinals out of their type's range raise ERangeError; an object
// or interface that does not fit the declared type raises EInvalidCast. Nothing is written then.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);  // nil when absent
const TPropInfo* GetPropInfo(TClass cls, std::string_view name);
std::vector<const TPropInfo*> GetPropList(const TObject* obj);
std::vector<const TPropInfo*> GetPropList(TClass cls);
bool IsPublishedProp(const TObject* obj, std::string_view name);
const TPropInfo& FindPropInfo(const TObject* obj, std::string_view name);  // raises when absent
TTypeKind PropType(const TObject* obj, std::string_view name);

std::int64_t GetOrdProp(TObject* obj, const TPropInfo& p);
std::int64_t GetOrdProp(TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, const TPropInfo& p, std::int64_t value);
void SetOrdProp(TObject* obj, std::string_view name, std::int64_t value);
// The same for an object whose class has passed GetOrdProp's or SetOrdProp's checks for p before
// (they depend on the class alone: a caller that reads or writes one property of many objects
// checks once per class). The value written is still checked against the property's range.
inline std::int64_t GetCheckedOrdProp(TObject* obj, const TPropInfo& p) { return p.Access->GetOrd(obj); }
// Raises ERangeError when value is outside the property's type (a set: a bit of no element).
void CheckOrdPropRange(const TPropInfo& p, std::int64_t value);
inline void SetCheckedOrdProp(TObject* obj, const TPropInfo& p, std::int64_t value) {
  // A value within the bounds of a type other than a set needs no call.
  const TTypeInfo* t = p.PropType;
  if (t->Kind == tkSet || (t->Kind != tkInt64 && t->Kind != tkQWord && (value < t->MinValue || value > t->MaxValue)))
    CheckOrdPropRange(p, value);
  p.Access->SetOrd(obj, value);
}
std::int64_t GetInt64Prop(TObject* obj, std::string_view name);
void SetInt64Prop(TObject* obj, std::string_view name, std::int64_t value);
std::string GetEnumProp(TObject* obj, std::string_view name);
void SetEnumProp(TObject* obj, std::string_view name, std::string_view value);
std::string GetSetProp(TObject* obj, std::string_view name, bool brackets = false);
void SetSetProp(TObject* obj, std::string_view name, std::string_view value);

double GetFloatProp(TObject* obj, const TPropInfo& p);
double GetFloatProp(TObject* obj, std::string_view name);
void SetFloatProp(TObject* obj, const TPropInfo& p, double value);
void SetFloatProp(TObject* obj, std::string_view name, double value);

std::string GetStrProp(TObject* obj, const TPropInfo& p);
std::string GetStrProp(TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, const TPropInfo& p, const std::string& value);
void SetStrProp(TObject* obj, std::string_view name, const std::string& value);

// minClass: the value is answered only when it is of that class (nil otherwise).
TObject* GetObjectProp(TObject* obj, const TPropInfo& p, TClass minClass = nullptr);
TObject* GetObjectProp(TObject* obj, std::string_view name, TClass minClass = nullptr);
void SetObjectProp(TObject* obj, const TPropInfo& p, TObject* value);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);
TClass GetObjectPropClass(TObject* obj, std::string_view name);

IPtr<IInterface> GetInterfaceProp(TObject* obj, const TPropInfo& p);
IPtr<IInterface> GetInterfaceProp(TObject* obj, std::string_view name);
void SetInterfaceProp(TObject* obj, const TPropInfo& p, const IPtr<IInterface>& value);
void SetInterfaceProp(TObject* obj, std::string_view name, const IPtr<IInterface>& value);

TMethod GetMethodProp(TObject* obj, const TPropInfo& p);
TMethod GetMethodProp(TObject* obj, std::string_view name);
// The code must be nil or a TMethodCode whose signature fits the event type (EInvalidCast).
void SetMethodProp(TObject* obj, const TPropInfo& p, const TMethod& value);
void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value);

Variant GetVariantProp(TObject* obj, const TPropInfo& p);
Variant GetVariantProp(TObject* obj, std::string_view name);
void SetVariantProp(TObject* obj, const TPropInfo& p, const Variant& value);
void SetVariantProp(TObject* obj, std::string_view name, const Variant& value);

// Any kind through a Variant: ordinals read as 64-bit integers (booleans as booleans), objects
// as object Variants, methods as method Variants, interfaces as varUnknown. Writing converts the
// Variant to the property's kind; only a Variant made from an object (or Empty/Null, giving nil)
// is accepted for a class property.
Variant GetPropValue(TObject* obj, std::string_view name);
void SetPropValue(TObject* obj, std::string_view name, const Variant& value);

bool IsStoredProp(TObject* obj, const TPropInfo& p);
bool IsStoredProp(TObject* obj, std::string_view name);

}  // namespace qor
