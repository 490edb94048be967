#pragma once
// Variant: the one value type of scripts and of data exchange, with the classic type codes,
// conversions and operators. A value is 24 bytes: texts and arrays are held through one counted
// pointer (a text is never changed in place; an array is copied before a write while shared), so a
// copy is cheap and behaves as an independent value.
//
// Objects and method pointers travel inside Variants as the classic model has it (an object reads
// as an integer, a method as a double), but only a value that really came from an object or a
// method unpacks back to one: a number a script makes up never becomes a reference. The object is
// held weakly, so a Variant that outlives its object unpacks to nil.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/system.h"

namespace qor {

using TVarType = std::uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varQWord = 0x0015;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// Currency is a 64-bit integer scaled by this factor.
constexpr std::int64_t CurrencyScale = 10000;

// Raised when a conversion overflows its target ("Overflow while converting variant of type ...").
QOR_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);

// A Null converts to 0, an empty text or False when this is off (the system's setting, and the
// default); when on, such a conversion raises EVariantError as the strict classic library does.
extern bool NullStrictConvert;

struct TVarArrayRep;
struct TVarStrRep;

class Variant {
 public:
  Variant() noexcept : FType(varEmpty), FPayload(pkPlain), FInt(0) {}
  // Numbers, Booleans, Empty and Null are copied as plain bytes; the rest goes out of line.
  Variant(const Variant& o) noexcept {
    if (o.Owns())
      CopyFrom(o);
    else
      Relocate(o);
  }
  Variant(Variant&& o) noexcept {
    Relocate(o);
    o.Reset();
  }
  // Plain values on both sides are copied as bytes inline; the rest goes out of line.
  Variant& operator=(const Variant& o) {
    if (!Owns() && !o.Owns()) {
      Relocate(o);
      return *this;
    }
    return AssignOwned(o);
  }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      Clear();
      Relocate(o);
      o.Reset();
    }
    return *this;
  }
  ~Variant() {
    if (Owns()) Release();
  }

  // Integers keep their width: 8/16/32-bit signed and 8/16-bit unsigned values make varInteger,
  // 32-bit unsigned varLongWord, 64-bit varInt64 and varQWord. A bool makes varBoolean.
  template <class T>
    requires std::is_integral_v<T>
  Variant(T v) noexcept : FPayload(pkPlain) {
    if constexpr (std::is_same_v<T, bool>) {
      FType = varBoolean;
      FBool = v;
    } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      FType = varInteger;
      FInt = v;
    } else if constexpr (std::is_signed_v<T>) {
      FType = varInt64;
      FInt = static_cast<std::int64_t>(v);
    } else if constexpr (sizeof(T) <= 2) {
      FType = varInteger;
      FInt = v;
    } else if constexpr (sizeof(T) <= 4) {
      FType = varLongWord;
      FInt = v;
    } else {
      FType = varQWord;
      FQWord = static_cast<std::uint64_t>(v);
    }
  }
  // Characters are no numbers: write a text, or cast to an integer on purpose.
  Variant(char) = delete;
  Variant(char8_t) = delete;
  Variant(char16_t) = delete;
  Variant(char32_t) = delete;
  Variant(double v) noexcept : FType(varDouble), FPayload(pkPlain), FDouble(v) {}
  Variant(float v) noexcept : FType(varSingle), FPayload(pkPlain), FDouble(v) {}
  Variant(std::string_view s);
  Variant(const std::string& s) : Variant(std::string_view(s)) {}
  // Takes the text's buffer over: a value read into a string (a dataset's field) is not copied.
  Variant(std::string&& s);
  Variant(const char* s) : Variant(std::string_view(s ? s : "")) {}
  Variant(std::nullptr_t) = delete;  // say Null() or Unassigned()
  // varUnknown and varDispatch: the Variant holds one reference.
  Variant(IInterface* intf) noexcept;
  Variant(IDispatch* disp) noexcept;
  template <class T>
  Variant(const IPtr<T>& p) noexcept : Variant(p.get()) {}

  // Named constructors for what a plain C++ type cannot tell apart.
  static Variant Currency(std::int64_t scaled) noexcept;        // varCurrency
  static Variant CurrencyFromDouble(double v);                   // rounded to 4 decimals
  static Variant FromDateTime(double dt) noexcept;               // varDate
  static Variant FromError(std::int32_t code) noexcept;          // varError
  static Variant OleStr(std::string_view s);                     // varOleStr (UTF-8 inside too)
  static Variant FromObject(const TWeakTarget* obj);
  // A method: its code, and its object through a weak reference (nil code or object: no method).
  static Variant FromMethod(void* code, const TWeakTarget* self);

  // ---- what it is
  TVarType VType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  bool IsString() const noexcept { return FType == varString || FType == varOleStr; }
  // Made by FromObject / FromMethod (copies keep it; arithmetic results do not).
  bool IsObject() const noexcept { return FPayload == pkObject; }
  bool IsMethod() const noexcept { return FPayload == pkMethod; }
  // Fast paths of the script engine's run loop: a plain 32-bit integer or a Boolean, read without
  // any conversion.
  bool IsPlainInteger() const noexcept { return NotPlain(*this, varInteger) == 0; }
  std::int32_t PlainInteger() const noexcept { return static_cast<std::int32_t>(FInt); }
  // Both plain 32-bit integers, with one compare.
  [[gnu::always_inline]] static bool BothPlainIntegers(const Variant& A, const Variant& B) noexcept {
    return (NotPlain(A, varInteger) | NotPlain(B, varInteger)) == 0;
  }
  // The same for a plain integer of either width: varInteger (as above) or varInt64.
  bool IsPlainInt64() const noexcept { return NotPlain(*this, varInt64) == 0; }
  std::int64_t PlainWhole() const noexcept { return FInt; }
  bool IsPlainBoolean() const noexcept { return FType == varBoolean; }
  bool PlainBoolean() const noexcept { return FBool; }
  // Becomes the plain integer v. The type and payload kind go in one word: the next type test
  // reads them with one load, which a pair of narrow stores could not serve until they retire.
  [[gnu::always_inline]] void SetPlainInteger(std::int32_t v) noexcept {
    if (!IsPlainInteger() && Owns()) Release();
    static_assert(std::endian::native == std::endian::little && offsetof(Variant, FType) == 0 &&
                  offsetof(Variant, FPayload) == sizeof(TVarType) && offsetof(Variant, FInt) == 8);
    const std::uint64_t head = varInteger | std::uint64_t(pkPlain) << 8 * sizeof(TVarType);
    std::memcpy(static_cast<void*>(this), &head, sizeof head);
    FInt = v;
  }

  // The same for a plain 64-bit integer (varInt64).
  [[gnu::always_inline]] void SetPlainInt64(std::int64_t v) noexcept {
    if (Owns()) Release();
    const std::uint64_t head = varInt64 | std::uint64_t(pkPlain) << 8 * sizeof(TVarType);
    std::memcpy(static_cast<void*>(this), &head, sizeof head);
    FInt = v;
  }

  // The type and the payload kind read as one word (the byte after them masked off), less those
  // of a plain value of type T: zero exactly for such a value.
  [[gnu::always_inline]] static std::uint32_t NotPlain(const Variant& V, TVarType T) noexcept {
    constexpr unsigned bits = 8 * sizeof(TVarType);
    const std::uint32_t want = T | std::uint32_t(pkPlain) << bits;
    constexpr std::uint32_t mask = (std::uint32_t(1) << (bits + 8)) - 1;
    std::uint32_t w;
    std::memcpy(&w, static_cast<const void*>(&V), sizeof w);
    return (w ^ want) & mask;
  }

  void Clear() noexcept {  // back to Empty
    if (Owns()) Release();
    Reset();
  }

  // ---- conversions (EVariantError when the value does not convert; see NullStrictConvert)
  bool AsBoolean() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  std::uint64_t AsQWord() const;
  double AsDouble() const;
  std::int64_t AsCurrency() const;  // scaled by CurrencyScale
  double AsDateTime() const;
  std::string AsString() const;
  // varUnknown, varDispatch (nil for Empty and Null); anything else raises EVariantError.
  IPtr<IInterface> AsInterface() const;
  // varDispatch, or varUnknown answering IDispatch; nil for Empty and Null.
  IPtr<IDispatch> AsDispatch() const;
  std::int32_t AsError() const;
  // The object while it lives; nil after it was freed and for every value not made from an object.
  TWeakTarget* AsObjectTarget() const noexcept;
  // The code and the object of a value made by FromMethod while its object lives; nil for
  // everything else (a method whose object is gone has neither).
  void* MethodCode() const noexcept;
  TWeakTarget* MethodTarget() const noexcept;

  // The text of a varString/varOleStr value without a copy; raises EVariantError for others.
  const std::string& StringRef() const;

  // ---- arrays (EVariantError when not an array or an index is out of bounds)
  // One dimension: the element at index i (between the low and the high bound).
  const Variant& operator[](std::int32_t i) const;
  Variant GetElement(std::span<const std::int32_t> indices) const;
  Variant GetElement(std::initializer_list<std::int32_t> indices) const {
    return GetElement(std::span<const std::int32_t>(indices.begin(), indices.size()));
  }
  // The value is converted to the array's element type (kept as is for an array of varVariant).
  void PutElement(const Variant& value, std::span<const std::int32_t> indices);
  void PutElement(const Variant& value, std::initializer_list<std::int32_t> indices) {
    PutElement(value, std::span<const std::int32_t>(indices.begin(), indices.size()));
  }
  void Put(std::int32_t i, const Variant& value) { PutElement(value, {i}); }

  friend void swap(Variant& a, Variant& b) noexcept { a.Swap(b); }
  void Swap(Variant& o) noexcept;

 private:
  friend struct VariantAccess;
  friend void VarArrayRedim(Variant& v, std::int32_t highBound);
  enum TPayloadKind : std::uint8_t { pkPlain, pkObject, pkMethod };

  TWeakRef& ObjectRef() noexcept { return *reinterpret_cast<TWeakRef*>(FObject); }
  const TWeakRef& ObjectRef() const noexcept { return *reinterpret_cast<const TWeakRef*>(FObject); }
  TWeakRef& SelfRef() noexcept { return *reinterpret_cast<TWeakRef*>(FMethod.Self); }
  const TWeakRef& SelfRef() const noexcept { return *reinterpret_cast<const TWeakRef*>(FMethod.Self); }
  // True when the value holds something counted: a text, an array, an interface or an object.
  // Asked for every value a slot drops: the plain kinds (Empty, the numbers) answer after two
  // compares and a bit test, not a chain of six.
  [[gnu::always_inline]] bool Owns() const noexcept {
    if (FPayload != pkPlain) return true;  // an object's or a method's weak reference
    constexpr std::uint64_t counted = std::uint64_t(1) << varOleStr | std::uint64_t(1) << varDispatch |
                                      std::uint64_t(1) << varUnknown;
    if (FType < 64) return (counted >> FType) & 1;
    return FType == varString || (FType & varArray) != 0;
  }
  // Every payload, the object's weak reference included, may be moved as plain bytes.
  void Relocate(const Variant& o) noexcept { std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(Variant)); }
  void Reset() noexcept {
    FType = varEmpty;
    FPayload = pkPlain;
    FInt = 0;
  }
  void Release() noexcept;
  void CopyFrom(const Variant& o) noexcept;
  Variant& AssignOwned(const Variant& o);
  const TVarArrayRep& ArrayRep() const;
  TVarArrayRep& MutableArrayRep();  // unshares first

  TVarType FType;
  TPayloadKind FPayload;
  union {
    std::int64_t FInt;     // every integer type but varQWord; varError; varCurrency (scaled)
    std::uint64_t FQWord;  // varQWord
    double FDouble;        // varSingle, varDouble, varDate
    bool FBool;
    TVarStrRep* FStr;      // varString, varOleStr
    TVarArrayRep* FArr;    // varArray | element type
    IInterface* FIntf;     // varUnknown, varDispatch
    alignas(TWeakRef) unsigned char FObject[sizeof(TWeakRef)];  // an object (varInteger)
    struct {
      void* Code;
      alignas(TWeakRef) unsigned char Self[sizeof(TWeakRef)];
    } FMethod;  // a method (varDouble)
  };
};

static_assert(sizeof(Variant) <= 24, "Variant is the interpreter's operand: keep it small");

inline Variant Unassigned() noexcept { return Variant(); }
Variant Null();

// ---- type tests
TVarType VarType(const Variant& v) noexcept;
bool VarIsType(const Variant& v, TVarType t) noexcept;
bool VarIsEmpty(const Variant& v) noexcept;
bool VarIsNull(const Variant& v) noexcept;
// Empty, or an interface/dispatch Variant holding nil.
bool VarIsClear(const Variant& v) noexcept;
bool VarIsArray(const Variant& v) noexcept;
// Ordinal: Smallint, Integer, Boolean, ShortInt, Byte, Word, LongWord, Int64, QWord.
bool VarIsOrdinal(const Variant& v) noexcept;
// Float: Single, Double, Currency.
bool VarIsFloat(const Variant& v) noexcept;
bool VarIsNumeric(const Variant& v) noexcept;
bool VarIsStr(const Variant& v) noexcept;
// "Integer", "String", "Array Variant", ...: the names the error messages use.
std::string VarTypeAsText(TVarType t);

// ---- conversions
// The value converted to another type code (not an array or by-reference one). Empty and Null
// give the zero of the type; a value already of that type is copied unchanged.
Variant VarAsType(const Variant& v, TVarType t);
std::string VarToStr(const Variant& v);
// def for Null and Empty, the text of the value otherwise.
std::string VarToStrDef(const Variant& v, std::string_view def);

// ---- operators. Arithmetic with Null gives Null; the promotion rules are beside the code.
Variant VarAdd(const Variant& a, const Variant& b);
// a := a + b. A text on the left that no other Variant shares grows in place, so building a text
// step by step stays linear.
void VarAddTo(Variant& a, const Variant& b);
// v := s (a varString), reusing v's own text when no other Variant shares it: a reader that fills
// the same Variant row after row allocates nothing for the texts.
void VarSetText(Variant& v, std::string_view s);
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
Variant VarDiv(const Variant& a, const Variant& b);     // "/": EZeroDivide on a zero divisor
Variant VarIntDiv(const Variant& a, const Variant& b);  // "div": EDivByZero on zero
Variant VarMod(const Variant& a, const Variant& b);     // "mod": EDivByZero on zero
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Comparisons with the classic Null rules: Null equals only Null and is below every other value.
bool VarEq(const Variant& a, const Variant& b);
bool VarNe(const Variant& a, const Variant& b);
bool VarLt(const Variant& a, const Variant& b);
bool VarLe(const Variant& a, const Variant& b);
bool VarGt(const Variant& a, const Variant& b);
bool VarGe(const Variant& a, const Variant& b);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// vrNotEqual for values that have no order (interfaces, arrays, a text that is no number against
// a number); never raises.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// True when both have the same value by the comparison rules; never raises.
bool VarSameValue(const Variant& a, const Variant& b);

inline Variant operator+(const Variant& a, const Variant& b) { return VarAdd(a, b); }
inline Variant operator-(const Variant& a, const Variant& b) { return VarSub(a, b); }
inline Variant operator*(const Variant& a, const Variant& b) { return VarMul(a, b); }
inline Variant operator/(const Variant& a, const Variant& b) { return VarDiv(a, b); }
inline Variant operator%(const Variant& a, const Variant& b) { return VarMod(a, b); }
inline Variant operator&(const Variant& a, const Variant& b) { return VarAnd(a, b); }
inline Variant operator|(const Variant& a, const Variant& b) { return VarOr(a, b); }
inline Variant operator^(const Variant& a, const Variant& b) { return VarXor(a, b); }
inline Variant operator<<(const Variant& a, const Variant& b) { return VarShl(a, b); }
inline Variant operator>>(const Variant& a, const Variant& b) { return VarShr(a, b); }
inline Variant operator-(const Variant& a) { return VarNeg(a); }
inline Variant operator~(const Variant& a) { return VarNot(a); }
inline bool operator==(const Variant& a, const Variant& b) { return VarEq(a, b); }
inline bool operator!=(const Variant& a, const Variant& b) { return VarNe(a, b); }
inline bool operator<(const Variant& a, const Variant& b) { return VarLt(a, b); }
inline bool operator<=(const Variant& a, const Variant& b) { return VarLe(a, b); }
inline bool operator>(const Variant& a, const Variant& b) { return VarGt(a, b); }
inline bool operator>=(const Variant& a, const Variant& b) { return VarGe(a, b); }

// ---- arrays
// bounds: low and high of each dimension in turn ({0, 9} or {1, 3, 1, 2}); a dimension may hold no
// element (high = low - 1). elemType: a simple type code or varVariant.
Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elemType);
Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elemType);
// A one-dimensional array of varVariant, low bound 0.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(std::span<const Variant> values);
std::int32_t VarArrayDimCount(const Variant& v) noexcept;  // 0 for a value that is not an array
std::int32_t VarArrayLowBound(const Variant& v, std::int32_t dim);   // dim counts from 1
std::int32_t VarArrayHighBound(const Variant& v, std::int32_t dim);
// Sets the high bound of the last dimension, keeping the elements that stay in range.
void VarArrayRedim(Variant& v, std::int32_t highBound);

// The unit's start-up step: lets Format print Variant arguments (as VarToStr). Idempotent.
void InitVariants();

}  // namespace qor
