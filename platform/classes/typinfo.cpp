/*
 * Holds run-time type and class descriptions and reads and writes published properties of objects
 * by name. Type records are registered once in a process-wide registry and referred to by plain
 * pointers afterwards. A class record lists its own properties, methods, fields and interfaces,
 * and lookups climb from the class to its ancestors, so the nearest declaration wins. Property
 * access finds the TPropInfo, checks object, owner class, storage form and direction, and then
 * hands over to the property's accessor. Cached property lists depend on a shared counter that
 * AddProp raises under a lock.
 */
#include "platform/classes/typinfo.h"

#include <limits>
#include <mutex>

#include "platform/classes/object.h"
#include "platform/rtl/textindex.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Enumerations and sets

std::string GetEnumName(const TTypeInfo* ti, std::int64_t value) {
  if (!ti) return {};
  if (ti->Kind == tkBool) return value == 0 ? "False" : value == 1 ? "True" : std::string();
  if (ti->Kind != tkEnumeration || value < ti->MinValue || value > ti->MaxValue) return {};
  // Names are indexed from MinValue, not from zero: with MinValue 1 and the names A and B, the
  // value 2 is at index 1 and gives B. EnumNames may be shorter than the range, in which case the
  // result is empty.
  std::size_t i = std::size_t(value - ti->MinValue);
  return i < ti->EnumNames.size() ? ti->EnumNames[i] : std::string();
}

// Ignores letter case and returns -1 when the name is unknown or the type has no names. Callers
// here take a negative result as failure, so it must be checked before use as an ordinal.
std::int64_t GetEnumValue(const TTypeInfo* ti, std::string_view name) {
  if (!ti) return -1;
  if (ti->Kind == tkBool) return SameText(name, "False") ? 0 : SameText(name, "True") ? 1 : -1;
  if (ti->Kind != tkEnumeration) return -1;
  for (std::size_t i = 0; i < ti->EnumNames.size(); ++i)
    if (SameText(ti->EnumNames[i], name)) return ti->MinValue + std::int64_t(i);
  return -1;
}

// Bit v of value stands for the element with ordinal v. For the elements A, B, C, the value 5 has
// bits 0 and 2 set and gives "[A,C]". A type without an element type yields an empty set, not an
// error.
std::string SetToString(const TTypeInfo* setType, std::int64_t value, bool brackets) {
  std::string r;
  const TTypeInfo* comp = setType ? setType->CompType : nullptr;
  if (comp)
    for (std::int64_t v = comp->MinValue; v <= comp->MaxValue && v < 64; ++v)
      if ((std::uint64_t(value) >> v) & 1u) {
        if (!r.empty()) r += ',';
        r += GetEnumName(comp, v);
      }
  return brackets ? "[" + r + "]" : r;
}

// Reads what SetToString writes, with or without brackets. Blanks around names and empty parts are
// skipped and repeated names set the same bit, so "[A, ,C,A]" gives 5 for the elements A, B, C. An
// unknown name throws, and no partial result is returned.
std::int64_t StringToSet(const TTypeInfo* setType, std::string_view text) {
  const TTypeInfo* comp = setType ? setType->CompType : nullptr;
  if (!comp) throw EPropertyConvertError("Not a set type");
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '[') s.remove_prefix(1);
  if (!s.empty() && s.back() == ']') s.remove_suffix(1);
  std::uint64_t bits = 0;
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string part = Trim(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    if (part.empty()) continue;
    std::int64_t v = GetEnumValue(comp, part);
    if (v < 0 || v >= 64) throw EPropertyConvertError("Invalid enumeration name: \"" + part + "\"");
    // The shift is done unsigned because element 63 occupies the top bit. The same bits are then
    // returned as a signed value, which may be negative.
    bits |= std::uint64_t(1) << v;
  }
  return std::int64_t(bits);
}

// ---------------------------------------------------------------------------------------------
// Named types

namespace {

// Named types by their name, letter case ignored (names equal under CompareText are one name;
// HashText folds the same way, so such names share a hash).
struct TTypeRegistry {
  struct TNamed {
    const TTypeInfo* Type = nullptr;
    std::string Name;  // as registered
    explicit operator bool() const noexcept { return Type != nullptr; }
  };
  TTextHashIndex<TNamed> Types;
  // Keeps the records alive. Each is a heap object of its own, so the pointers handed out and
  // those in the name index stay valid while this vector grows.
  std::vector<std::unique_ptr<TTypeInfo>> Owned;  // named and unnamed

  const TTypeInfo* Find(std::string_view name) const {
    const TTypeInfo* found = nullptr;
    // Different names may share a hash, so the name itself decides. The exact comparison comes
    // first and spares CompareText when the letter case already matches.
    Types.ForEach(HashText(name), [&](const TNamed& n) {
      if (n.Name != name && CompareText(n.Name, name) != 0) return false;
      found = n.Type;
      return true;
    });
    return found;
  }
  // Does not look for an existing type of the same name; RegisterTypeInfo does that before
  // calling. An unnamed type is only owned and cannot be found by name.
  const TTypeInfo* Add(std::unique_ptr<TTypeInfo> ti) {
    const TTypeInfo* p = ti.get();
    if (!p->Name.empty()) Types.Add(HashText(p->Name), TNamed{p, p->Name});
    Owned.push_back(std::move(ti));
    return p;
  }
};

// Adds to the registry it is given and must not go through RegisterTypeInfo: that calls Types(),
// whose static variable is still being initialised while the built-in types are added. The bounds
// count for ordinal kinds, where CheckOrdPropRange compares values with them.
const TTypeInfo* AddBuiltin(TTypeRegistry& r, TTypeKind kind, const char* name, std::int64_t lo = 0,
                            std::int64_t hi = 0, TOrdType ot = otSLong, TFloatType ft = ftDouble) {
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = kind;
  ti->Name = name;
  ti->MinValue = lo;
  ti->MaxValue = hi;
  ti->OrdType = ot;
  ti->FloatType = ft;
  if (kind == tkBool) ti->EnumNames = {"False", "True"};
  return r.Add(std::move(ti));
}

TTypeRegistry& Types() {
  // Initialised once, at the first call, even when threads race for it. The registry is never
  // deleted, so type pointers stay usable during the destruction of static objects at exit.
  static TTypeRegistry* r = [] {
    auto* reg = new TTypeRegistry;
    constexpr auto i32 = std::numeric_limits<std::int32_t>::min(), i32x = std::numeric_limits<std::int32_t>::max();
    constexpr auto i64 = std::numeric_limits<std::int64_t>::min(), i64x = std::numeric_limits<std::int64_t>::max();
    AddBuiltin(*reg, tkInteger, "Integer", i32, i32x, otSLong);
    AddBuiltin(*reg, tkInteger, "LongInt", i32, i32x, otSLong);
    AddBuiltin(*reg, tkInteger, "Cardinal", 0, 4294967295LL, otULong);
    AddBuiltin(*reg, tkInteger, "SmallInt", -32768, 32767, otSWord);
    AddBuiltin(*reg, tkInteger, "Word", 0, 65535, otUWord);
    AddBuiltin(*reg, tkInteger, "ShortInt", -128, 127, otSByte);
    AddBuiltin(*reg, tkInteger, "Byte", 0, 255, otUByte);
    AddBuiltin(*reg, tkInt64, "Int64", i64, i64x, otSQWord);
    AddBuiltin(*reg, tkQWord, "QWord", i64, i64x, otUQWord);  // the bit pattern travels as Int64
    AddBuiltin(*reg, tkBool, "Boolean", 0, 1, otUByte);
    AddBuiltin(*reg, tkChar, "Char", 0, 255, otUByte);
    AddBuiltin(*reg, tkWChar, "WideChar", 0, 65535, otUWord);
    AddBuiltin(*reg, tkFloat, "Single", 0, 0, otSLong, ftSingle);
    AddBuiltin(*reg, tkFloat, "Double", 0, 0, otSLong, ftDouble);
    AddBuiltin(*reg, tkFloat, "Extended", 0, 0, otSLong, ftExtended);
    AddBuiltin(*reg, tkFloat, "Currency", 0, 0, otSLong, ftCurr);
    AddBuiltin(*reg, tkFloat, "TDateTime", 0, 0, otSLong, ftDouble);
    AddBuiltin(*reg, tkAString, "String");
    AddBuiltin(*reg, tkAString, "AnsiString");
    AddBuiltin(*reg, tkWString, "WideString");
    AddBuiltin(*reg, tkUString, "UnicodeString");
    AddBuiltin(*reg, tkVariant, "Variant");
    return reg;
  }();
  return *r;
}

}  // namespace

const TTypeInfo* FindTypeInfo(std::string_view name) {
  return Types().Find(name);
}

const TTypeInfo* RegisterTypeInfo(std::unique_ptr<TTypeInfo> ti) {
  if (!ti) throw EInvalidArgument("RegisterTypeInfo: nil type");
  auto& r = Types();
  // The name is looked up without regard to letter case, so "integer" is refused because "Integer"
  // exists. Unnamed types may be registered in unlimited number.
  if (!ti->Name.empty() && r.Find(ti->Name)) throw EInvalidOperation("A type named " + ti->Name + " already exists");
  return r.Add(std::move(ti));
}

const TTypeInfo* NewEnumType(std::string name, std::vector<std::string> names) {
  // Without names, MaxValue would become -1 and the range would be empty.
  if (names.empty()) throw EInvalidArgument("Enumeration " + name + " has no values");
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = tkEnumeration;
  ti->Name = std::move(name);
  ti->MinValue = 0;
  ti->MaxValue = std::int64_t(names.size()) - 1;
  // 256 names have the ordinals 0 to 255 and still fit a byte; the 257th needs a word. The size is
  // read here because names is moved away in the next statement.
  ti->OrdType = names.size() <= 256 ? otUByte : otUWord;
  ti->EnumNames = std::move(names);
  return RegisterTypeInfo(std::move(ti));
}

const TTypeInfo* NewSetType(std::string name, const TTypeInfo* compType) {
  // A set travels as the bits of one 64-bit value, so its elements must have ordinals from 0 to
  // 63. Boolean, with 0 and 1, qualifies, while Byte, which reaches 255, does not. The new type
  // keeps compType as a plain pointer, so that record has to outlive it.
  if (!compType || compType->MinValue < 0 || compType->MaxValue > 63)
    throw EInvalidArgument("Set " + name + " needs an element type of ordinals 0..63");
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = tkSet;
  ti->Name = std::move(name);
  ti->CompType = compType;
  return RegisterTypeInfo(std::move(ti));
}

// The signature is kept as an opaque pointer and is not read here. SetMethodProp compares it by
// address with that of a method, so matching types must share the same pointer; null turns that
// check off.
const TTypeInfo* NewMethodType(std::string name, TMethodKind kind, std::vector<TParamDesc> params,
                               std::string resultType, const void* signature) {
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = tkMethod;
  ti->Name = std::move(name);
  ti->MethodKind = kind;
  ti->Params = std::move(params);
  ti->ResultType = std::move(resultType);
  ti->Signature = signature;
  return RegisterTypeInfo(std::move(ti));
}

const TTypeInfo* NewStringType(std::string name, TTypeKind kind) {
  if (StorageOf(kind) != TPropStorage::Str) throw EInvalidArgument("Not a string kind");
  auto ti = std::make_unique<TTypeInfo>();
  ti->Kind = kind;
  ti->Name = std::move(name);
  return RegisterTypeInfo(std::move(ti));
}

// Decides which pair of accessor functions serves a kind. A new kind has to be added here before
// it can be published, because AddProp refuses whatever falls to the default branch.
TPropStorage StorageOf(TTypeKind kind) {
  switch (kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkBool:
    case tkInt64: case tkQWord: case tkUChar:
      return TPropStorage::Ord;
    case tkFloat:
      return TPropStorage::Float;
    case tkSString: case tkLString: case tkAString: case tkWString: case tkUString:
      return TPropStorage::Str;
    case tkVariant:
      return TPropStorage::Variant;
    case tkClass:
      return TPropStorage::Object;
    case tkInterface:
      return TPropStorage::Intf;
    case tkMethod:
      return TPropStorage::Method;
    default:
      return TPropStorage::None;
  }
}

// ---------------------------------------------------------------------------------------------
// Accessor defaults: the property is of another storage form.

namespace {
// Being marked noreturn, it lets the value-returning defaults below end without a return
// statement. A concrete accessor overrides the pair for its own storage form; the other calls end
// here.
[[noreturn]] void WrongKind() { throw EPropertyError("Invalid property type"); }
}  // namespace

TPropAccessor::~TPropAccessor() = default;
std::int64_t TPropAccessor::GetOrd(TObject*) const { WrongKind(); }
void TPropAccessor::SetOrd(TObject*, std::int64_t) const { WrongKind(); }
double TPropAccessor::GetFloat(TObject*) const { WrongKind(); }
void TPropAccessor::SetFloat(TObject*, double) const { WrongKind(); }
std::string TPropAccessor::GetStr(TObject*) const { WrongKind(); }
void TPropAccessor::SetStr(TObject*, const std::string&) const { WrongKind(); }
TObject* TPropAccessor::GetObject(TObject*) const { WrongKind(); }
void TPropAccessor::SetObject(TObject*, TObject*) const { WrongKind(); }
IPtr<IInterface> TPropAccessor::GetIntf(TObject*) const { WrongKind(); }
void TPropAccessor::SetIntf(TObject*, const IPtr<IInterface>&) const { WrongKind(); }
TMethod TPropAccessor::GetMethod(TObject*) const { WrongKind(); }
void TPropAccessor::SetMethod(TObject*, const TMethod&) const { WrongKind(); }
void TPropAccessor::GetVariant(TObject*, Variant&) const { WrongKind(); }
void TPropAccessor::SetVariant(TObject*, const Variant&) const { WrongKind(); }

// ---------------------------------------------------------------------------------------------
// Class records

TClassInfo::TClassInfo(std::string name, TClass parent, std::size_t size)
    : FName(std::move(name)), FParent(parent), FInstanceSize(size) {
  FTypeInfo.Kind = tkClass;
  FTypeInfo.Name = FName;
  // The type record points back to this object, so a class record must stay at its address for as
  // long as the type is in use.
  FTypeInfo.ClassType = this;
}

bool TClassInfo::InheritsFrom(TClass ancestor) const noexcept {
  for (TClass c = this; c; c = c->FParent)
    if (c == ancestor) return true;
  return false;
}

// Tests this class alone and ignores letter case; ancestors are not considered.
bool TClassInfo::ClassNameIs(std::string_view name) const { return SameText(FName, name); }

void TClassInfo::SetFactory(TCreateKind kind, TClass argClass, std::function<TObject*(TObject*)> factory) {
  // An empty factory resets the kind to None, which keeps FCreateKind in step with Construct's
  // refusal. The test must come before the move below empties the parameter.
  FCreateKind = factory ? kind : TCreateKind::None;
  FArgClass = argClass;
  FFactory = std::move(factory);
}

TObject* TClassInfo::Construct(TObject* arg) const {
  if (!FFactory) throw EInvalidOperation("Cannot create an instance of the abstract class " + FName);
  // A null argument is accepted; one that is present must descend from FArgClass when that is set.
  // The check comes before the factory runs, so nothing has been created when it throws.
  if (arg && FArgClass && !arg->InheritsFrom(FArgClass))
    throw EInvalidCast(FName + " cannot be created in a " + arg->ClassName());
  TObject* obj = FFactory(arg);
  // Called after the factory has returned, when the object is complete and virtual calls reach its
  // final class.
  RunAfterConstruction(obj);
  return obj;
}

TObject* TClassInfo::ConstructNew(TObject* owner) const {
  // Uses a factory separate from Construct's, so a class may support one way of creation and not
  // the other. The owner is held to the same FArgClass rule.
  if (!FNewFactory) throw EInvalidOperation("The class " + FName + " has no CreateNew constructor");
  if (owner && FArgClass && !owner->InheritsFrom(FArgClass))
    throw EInvalidCast(FName + " cannot be created in a " + owner->ClassName());
  TObject* obj = FNewFactory(owner);
  RunAfterConstruction(obj);
  return obj;
}

namespace {
// Counts the properties published so far: each class notes the count at its last one, and a kept
// list is stale when the class or an ancestor published one after it was made. Classes register
// on any thread, so the lists are kept under a lock (taken again by the parent's PropList while a
// class's list is made).
std::recursive_mutex PropListLock;
std::uint64_t PropAge = 0;
}  // namespace

// Returns a copy made under the lock, so a later rebuild of the kept list does not disturb the
// caller. The TPropInfo records themselves are shared, not copied.
std::vector<const TPropInfo*> TClassInfo::PropList() const {
  std::lock_guard<std::recursive_mutex> lock(PropListLock);
  bool stale = FPropListAge == 0;
  // Suppose a property is added at age 1 and the list is made at age 2. A property then added to
  // an ancestor gets age 3, and 3 >= 2 marks this list stale without the ancestor having to know
  // its descendants.
  for (TClass c = this; c && !stale; c = c->FParent) stale = c->FPropAge >= FPropListAge;
  if (stale) {
    FPropList = BuildPropList();
    // The age is taken after building, since the parent's PropList may raise the counter itself.
    // This list thus gets a later number than the parts it was built from.
    FPropListAge = ++PropAge;
  }
  return FPropList;
}

std::vector<const TPropInfo*> TClassInfo::BuildPropList() const {
  // The parent's list (kept, made again only when stale) is this class's before its own properties.
  std::vector<const TPropInfo*> list;
  if (FParent) list = FParent->PropList();
  // A key of each listed name beside the list (its length and its first and last ASCII characters
  // folded; a non-ASCII byte counts as 0, and folding keeps lengths and ASCII): a property is
  // compared by name only with inherited ones of its key (a class's list is checked for every
  // property it inherits, thousands of pairs at registration). A class's own names differ
  // (AddProp refuses a second), so only the inherited part of the list is searched.
  auto key = [](std::string_view n) -> std::uint32_t {
    auto fold = [](unsigned char c) -> std::uint32_t { return c >= 0x80 ? 0 : c >= 'A' && c <= 'Z' ? c + 32 : c; };
    // "Color" has length 5 and ends folded to 'c' (0x63) and 'r' (0x72), which gives 0x56372;
    // "COLOR" gives the same. Equal keys do not prove equal names, so SameText still decides.
    return n.empty() ? 0 : std::uint32_t(n.size()) << 16 | fold(n.front()) << 8 | fold(n.back());
  };
  std::vector<std::uint32_t> keys;
  keys.reserve(list.size() + FProps.size());
  for (const TPropInfo* p : list) keys.push_back(key(p->Name));
  // Fixed before the loop, because list grows as new names are appended. Up to this bound keys[i]
  // belongs to list[i], and the two must be kept in step.
  const std::size_t inherited = list.size();
  for (const auto& p : FProps) {
    const std::uint32_t k = key(p->Name);
    std::size_t i = 0;
    while (i < inherited && !(keys[i] == k && SameText(list[i]->Name, p->Name))) ++i;
    if (i < inherited) {
      // A redeclared property takes the place of the inherited one, so its position in the list
      // stays the same and the name does not occur twice. The key remains right because the names
      // match.
      list[i] = p.get();
    } else {
      list.push_back(p.get());
      keys.push_back(k);
    }
  }
  return list;
}

// The search starts at this class, so a redeclared property hides the ancestor's, in agreement
// with the replacement in BuildPropList. Returns null when the name is unknown.
const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& p : c->FProps)
      if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

TPropInfo& TClassInfo::AddProp(std::string name, const TTypeInfo* type, std::shared_ptr<const TPropAccessor> access) {
  if (!type) throw EInvalidArgument("Property " + FName + "." + name + " has no type");
  // Refuses kinds for which no accessor pair exists, so a published property has a storage form
  // the access functions can handle.
  if (StorageOf(type->Kind) == TPropStorage::None)
    throw EInvalidArgument("Property " + FName + "." + name + " is of a kind that cannot be published");
  // Only this class's own properties are searched. Redeclaring an ancestor's property is allowed,
  // and BuildPropList depends on own names being different.
  for (const auto& p : FProps)
    if (SameText(p->Name, name)) throw EInvalidOperation("Property " + FName + "." + name + " is published twice");
  auto p = std::make_unique<TPropInfo>();
  p->Name = std::move(name);
  // Hashes the stored name, since the parameter has just been moved from.
  p->NameHash = HashText(p->Name);
  p->PropType = type;
  p->Owner = this;
  p->Access = std::move(access);
  FProps.push_back(std::move(p));
  {
    std::lock_guard<std::recursive_mutex> lock(PropListLock);
    // The new age makes the kept lists of this class and its descendants stale; they are rebuilt
    // at the next PropList call.
    FPropAge = ++PropAge;
  }
  // The record is a heap object of its own, so the reference stays valid when further properties
  // are added and the caller can go on filling it in.
  return *FProps.back();
}

const TMethodCode* TClassInfo::FindMethod(std::string_view name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& m : c->FMethods)
      if (SameText(m->Name, name)) return m.get();
  return nullptr;
}

// Compares addresses only and never reads through code, so a pointer that is no published method
// simply gives an empty name. The address meant is that of the TMethodCode record, as in
// TMethod::Code in SetMethodProp.
std::string TClassInfo::MethodName(const void* code) const {
  if (!code) return {};
  for (TClass c = this; c; c = c->FParent)
    for (const auto& m : c->FMethods)
      if (m.get() == code) return m->Name;
  return {};
}

TMethodCode& TClassInfo::AddMethod(std::unique_ptr<TMethodCode> code) {
  if (!code) throw EInvalidArgument("AddMethod: nil");
  // Only this class's own methods are compared, so a method may reuse an ancestor's name and hides
  // it in FindMethod.
  for (const auto& m : FMethods)
    if (SameText(m->Name, code->Name)) throw EInvalidOperation("Method " + FName + "." + code->Name + " is published twice");
  code->Class = this;
  FMethods.push_back(std::move(code));
  return *FMethods.back();
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& f : c->FFields)
      if (SameText(f->Name, name)) return f.get();
  return nullptr;
}

TFieldInfo& TClassInfo::AddField(TFieldInfo field) {
  for (const auto& f : FFields)
    if (SameText(f->Name, field.Name)) throw EInvalidOperation("Field " + FName + "." + field.Name + " is published twice");
  // Owner is set to this class whatever the caller had put in it. The field is then moved to a
  // heap record, so the returned reference survives later additions.
  field.Owner = this;
  FFields.push_back(std::make_unique<TFieldInfo>(std::move(field)));
  return *FFields.back();
}

// An entry of the class itself is found before an ancestor's for the same identifier, so a
// descendant can supply its own getter.
const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& iid) const {
  for (TClass c = this; c; c = c->FParent)
    for (const auto& e : c->FInterfaces)
      if (e.IID == iid) return &e;
  return nullptr;
}

void TClassInfo::AddInterface(TInterfaceEntry entry) {
  if (!entry.Get) throw EInvalidArgument("AddInterface: no getter");
  for (auto& e : FInterfaces)
    if (e.IID == entry.IID) {
      // Unlike methods and fields, an interface registered again is no error: the new entry
      // replaces the old one in its place.
      e = std::move(entry);
      return;
    }
  FInterfaces.push_back(std::move(entry));
}

// ---------------------------------------------------------------------------------------------
// Property access by name

namespace {

const TPropInfo& CheckProp(const TObject* obj, const TPropInfo& p, TPropStorage storage) {
  if (!obj) throw EPropertyError("Property " + p.Name + " of a nil object");
  // The accessor receives the object as it is, so one of an unrelated class is turned away first.
  // A property without an owner skips this test.
  if (p.Owner && !obj->InheritsFrom(p.Owner))
    throw EPropertyError("Property " + p.Name + " does not belong to a " + obj->ClassName());
  // Checked here although the accessor defaults would throw as well, because this message can name
  // the property.
  if (StorageOf(p.Kind()) != storage) throw EPropertyError("Invalid property type: " + p.Name);
  return p;
}

const TPropInfo& ForRead(const TObject* obj, const TPropInfo& p, TPropStorage storage) {
  CheckProp(obj, p, storage);
  if (!p.CanRead()) throw EPropertyError("Property " + p.Name + " is write-only");
  return p;
}

const TPropInfo& ForWrite(const TObject* obj, const TPropInfo& p, TPropStorage storage) {
  CheckProp(obj, p, storage);
  if (!p.CanWrite()) throw EPropertyError("Property " + p.Name + " is read-only");
  return p;
}

}  // namespace

void CheckOrdPropRange(const TPropInfo& p, std::int64_t v) {
  const TTypeInfo* t = p.PropType;
  bool ok = true;
  switch (t->Kind) {
    // A QWord above the Int64 maximum arrives as a negative number with the same bits, so
    // comparing it with bounds would say nothing. For Int64 the parameter type is already the
    // range.
    case tkInt64: case tkQWord:
      break;
    case tkSet: {
      const TTypeInfo* comp = t->CompType;
      std::uint64_t allowed = 0;
      if (comp)
        for (std::int64_t b = comp->MinValue; b <= comp->MaxValue && b < 64; ++b)
          if (b >= 0) allowed |= std::uint64_t(1) << b;
      // Any bit outside the element range fails. With elements 0 to 2 the mask is 7, so 5 passes,
      // while 9 fails because of bit 3. Without an element type the mask is 0 and only the empty
      // set passes.
      ok = (std::uint64_t(v) & ~allowed) == 0;
      break;
    }
    default:
      ok = v >= t->MinValue && v <= t->MaxValue;
  }
  if (!ok) throw ERangeError("Value " + std::to_string(v) + " is out of the range of property " + p.Name);
}

// A null object or an unknown name gives null here, which suits a mere query. FindPropInfo throws
// in both cases and is the one the access functions by name use.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
  return obj ? obj->ClassType()->FindProp(name) : nullptr;
}
const TPropInfo* GetPropInfo(TClass cls, std::string_view name) { return cls ? cls->FindProp(name) : nullptr; }
std::vector<const TPropInfo*> GetPropList(const TObject* obj) {
  return obj ? obj->ClassType()->PropList() : std::vector<const TPropInfo*>{};
}
std::vector<const TPropInfo*> GetPropList(TClass cls) { return cls ? cls->PropList() : std::vector<const TPropInfo*>{}; }
bool IsPublishedProp(const TObject* obj, std::string_view name) { return GetPropInfo(obj, name) != nullptr; }

const TPropInfo& FindPropInfo(const TObject* obj, std::string_view name) {
  if (!obj) throw EPropertyError("Property " + std::string(name) + " of a nil object");
  const TPropInfo* p = obj->ClassType()->FindProp(name);
  if (!p) throw EPropertyError("Unknown property: \"" + std::string(name) + "\" of " + obj->ClassName());
  return *p;
}

TTypeKind PropType(const TObject* obj, std::string_view name) { return FindPropInfo(obj, name).Kind(); }

std::int64_t GetOrdProp(TObject* obj, const TPropInfo& p) {
  return ForRead(obj, p, TPropStorage::Ord).Access->GetOrd(obj);
}
std::int64_t GetOrdProp(TObject* obj, std::string_view name) { return GetOrdProp(obj, FindPropInfo(obj, name)); }
void SetOrdProp(TObject* obj, const TPropInfo& p, std::int64_t value) {
  // Storage form and write access are checked first, so a property of another form fails before
  // its value is looked at.
  ForWrite(obj, p, TPropStorage::Ord);
  SetCheckedOrdProp(obj, p, value);
}
void SetOrdProp(TObject* obj, std::string_view name, std::int64_t value) {
  SetOrdProp(obj, FindPropInfo(obj, name), value);
}
// No separate path is needed for 64-bit values: StorageOf puts Int64 and QWord under Ord, whose
// accessors carry 64 bits.
std::int64_t GetInt64Prop(TObject* obj, std::string_view name) { return GetOrdProp(obj, name); }
void SetInt64Prop(TObject* obj, std::string_view name, std::int64_t value) { SetOrdProp(obj, name, value); }

std::string GetEnumProp(TObject* obj, std::string_view name) {
  const TPropInfo& p = FindPropInfo(obj, name);
  std::int64_t v = GetOrdProp(obj, p);
  // Other ordinal kinds, such as integers and sets, have no single name and are returned as
  // decimal numbers.
  if (p.Kind() == tkEnumeration || p.Kind() == tkBool) return GetEnumName(p.PropType, v);
  return std::to_string(v);
}

void SetEnumProp(TObject* obj, std::string_view name, std::string_view value) {
  const TPropInfo& p = FindPropInfo(obj, name);
  // The kind is tested before the name, since GetEnumValue returns -1 for other kinds and the
  // error would then blame the name.
  if (p.Kind() != tkEnumeration && p.Kind() != tkBool) throw EPropertyError("Invalid property type: " + p.Name);
  std::int64_t v = GetEnumValue(p.PropType, value);
  if (v < 0) throw EPropertyConvertError("Invalid enumeration name: \"" + std::string(value) + "\"");
  SetOrdProp(obj, p, v);
}

std::string GetSetProp(TObject* obj, std::string_view name, bool brackets) {
  const TPropInfo& p = FindPropInfo(obj, name);
  if (p.Kind() != tkSet) throw EPropertyError("Invalid property type: " + p.Name);
  return SetToString(p.PropType, GetOrdProp(obj, p), brackets);
}

void SetSetProp(TObject* obj, std::string_view name, std::string_view value) {
  const TPropInfo& p = FindPropInfo(obj, name);
  if (p.Kind() != tkSet) throw EPropertyError("Invalid property type: " + p.Name);
  // The text is parsed in full before the write begins, so an unknown element name leaves the
  // property unchanged.
  SetOrdProp(obj, p, StringToSet(p.PropType, value));
}

double GetFloatProp(TObject* obj, const TPropInfo& p) {
  return ForRead(obj, p, TPropStorage::Float).Access->GetFloat(obj);
}
double GetFloatProp(TObject* obj, std::string_view name) { return GetFloatProp(obj, FindPropInfo(obj, name)); }
void SetFloatProp(TObject* obj, const TPropInfo& p, double value) {
  ForWrite(obj, p, TPropStorage::Float).Access->SetFloat(obj, value);
}
void SetFloatProp(TObject* obj, std::string_view name, double value) {
  SetFloatProp(obj, FindPropInfo(obj, name), value);
}

std::string GetStrProp(TObject* obj, const TPropInfo& p) {
  return ForRead(obj, p, TPropStorage::Str).Access->GetStr(obj);
}
std::string GetStrProp(TObject* obj, std::string_view name) { return GetStrProp(obj, FindPropInfo(obj, name)); }
void SetStrProp(TObject* obj, const TPropInfo& p, const std::string& value) {
  ForWrite(obj, p, TPropStorage::Str).Access->SetStr(obj, value);
}
void SetStrProp(TObject* obj, std::string_view name, const std::string& value) {
  SetStrProp(obj, FindPropInfo(obj, name), value);
}

TObject* GetObjectProp(TObject* obj, const TPropInfo& p, TClass minClass) {
  TObject* v = ForRead(obj, p, TPropStorage::Object).Access->GetObject(obj);
  // An object of an unsuitable class is reported as null, not as an error, so the caller cannot
  // tell it from an empty property. A null minClass accepts any object.
  if (v && minClass && !v->InheritsFrom(minClass)) return nullptr;
  return v;
}
TObject* GetObjectProp(TObject* obj, std::string_view name, TClass minClass) {
  return GetObjectProp(obj, FindPropInfo(obj, name), minClass);
}
void SetObjectProp(TObject* obj, const TPropInfo& p, TObject* value) {
  ForWrite(obj, p, TPropStorage::Object);
  TClass declared = p.PropType->ClassType;
  // The class is checked before the accessor is called, so a refused object leaves the property as
  // it was. Null passes without a class test, and so does any object when the type declares no
  // class.
  if (value && declared && !value->InheritsFrom(declared))
    throw EInvalidCast("A " + value->ClassName() + " cannot be assigned to property " + p.Name + " of type " +
                       declared->ClassName());
  p.Access->SetObject(obj, value);
}
void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
  SetObjectProp(obj, FindPropInfo(obj, name), value);
}
TClass GetObjectPropClass(TObject* obj, std::string_view name) {
  const TPropInfo& p = FindPropInfo(obj, name);
  if (p.Kind() != tkClass) throw EPropertyError("Invalid property type: " + p.Name);
  // This is the class the property was declared with, not that of the object it holds, so it is
  // available even while the property is empty.
  return p.PropType->ClassType;
}

IPtr<IInterface> GetInterfaceProp(TObject* obj, const TPropInfo& p) {
  return ForRead(obj, p, TPropStorage::Intf).Access->GetIntf(obj);
}
IPtr<IInterface> GetInterfaceProp(TObject* obj, std::string_view name) {
  return GetInterfaceProp(obj, FindPropInfo(obj, name));
}
void SetInterfaceProp(TObject* obj, const TPropInfo& p, const IPtr<IInterface>& value) {
  // The accessor asks the value for the declared interface and raises EInvalidCast when absent.
  ForWrite(obj, p, TPropStorage::Intf);
  p.Access->SetIntf(obj, value);
}
void SetInterfaceProp(TObject* obj, std::string_view name, const IPtr<IInterface>& value) {
  SetInterfaceProp(obj, FindPropInfo(obj, name), value);
}

TMethod GetMethodProp(TObject* obj, const TPropInfo& p) {
  return ForRead(obj, p, TPropStorage::Method).Access->GetMethod(obj);
}
TMethod GetMethodProp(TObject* obj, std::string_view name) { return GetMethodProp(obj, FindPropInfo(obj, name)); }
void SetMethodProp(TObject* obj, const TPropInfo& p, const TMethod& value) {
  ForWrite(obj, p, TPropStorage::Method);
  // A null Code skips the check, which allows an event to be cleared. Otherwise Code is read as a
  // TMethodCode and must point to one.
  if (value.Code && p.PropType->Signature) {
    auto* code = static_cast<const TMethodCode*>(value.Code);
    // Signatures fit only when they are the same pointer; their contents are not compared. A
    // method that carries no signature is accepted for any event type.
    if (code->Signature && code->Signature != p.PropType->Signature)
      throw EInvalidCast("Method " + code->Name + " does not fit the event type " + p.PropType->Name);
  }
  p.Access->SetMethod(obj, value);
}
void SetMethodProp(TObject* obj, std::string_view name, const TMethod& value) {
  SetMethodProp(obj, FindPropInfo(obj, name), value);
}

bool IsStoredProp(TObject* obj, const TPropInfo& p) {
  if (!obj) throw EPropertyError("Property " + p.Name + " of a nil object");
  // A StoredFunc takes precedence and is asked about this particular object. StoredConst is the
  // fixed answer used when there is none.
  return p.StoredFunc ? p.StoredFunc(obj) : p.StoredConst;
}
bool IsStoredProp(TObject* obj, std::string_view name) { return IsStoredProp(obj, FindPropInfo(obj, name)); }

}  // namespace qor
