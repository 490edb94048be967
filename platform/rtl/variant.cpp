#include "platform/rtl/variant.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace qor {

// Read by CheckNull. While it is false, Null converts to the zero of the target type; once true,
// the same conversion raises EVariantError. VarToStr and VarToStrDef test for Null themselves and
// are not affected.
bool NullStrictConvert = false;

// Texts are immutable once made, so sharing one is safe; a copy only bumps the count.
struct TVarStrRep {
  // Starts at 1 for the Variant that creates the block, so a maker stores the pointer without
  // adding a reference.
  std::atomic<std::uint32_t> Refs{1};
  std::string S;
  explicit TVarStrRep(std::string_view s) : S(s) {}
  explicit TVarStrRep(std::string&& s) noexcept : S(std::move(s)) {}
};

// A dimension is kept as its first index and its length, so an empty one is simply Count 0. The
// high bound is derived as Low + Count - 1.
struct TVarArrayBound {
  std::int32_t Low;
  std::int32_t Count;
};

// Elements are kept first index fastest, so growing the last dimension only appends.
struct TVarArrayRep {
  std::atomic<std::uint32_t> Refs{1};
  // PutElement converts values to this type before storing them; varVariant means elements are
  // stored as they come.
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  // Its size equals the product of all Counts in Bounds. ElementOffset relies on this when it
  // checks indices against Bounds alone.
  std::vector<Variant> Items;
};

// The helpers below work on the representation; one friend gives them access.
struct VariantAccess {
  // The accessors from here to Arr read one union member without checking the type, so the caller
  // must have looked at Type or the payload kind first.
  static TVarType Type(const Variant& v) { return v.FType; }
  static bool Plain(const Variant& v) { return v.FPayload == Variant::pkPlain; }
  static std::int64_t RawInt(const Variant& v) { return v.FInt; }
  static std::uint64_t RawQWord(const Variant& v) { return v.FQWord; }
  static double RawDouble(const Variant& v) { return v.FDouble; }
  static bool RawBool(const Variant& v) { return v.FBool; }
  static const TVarStrRep* Str(const Variant& v) { return v.FStr; }
  static IInterface* Intf(const Variant& v) { return v.FIntf; }
  static const TVarArrayRep& Arr(const Variant& v) { return *v.FArr; }

  // For the types stored in FInt: the integer types except varQWord, plus varCurrency (already
  // scaled), varError and varNull. No range check is made; callers such as VarAsType run ToRange
  // first.
  static Variant Make(TVarType t, std::int64_t i) {
    Variant r;
    r.FType = t;
    r.FInt = i;
    return r;
  }
  static Variant MakeQWord(std::uint64_t q) {
    Variant r;
    r.FType = varQWord;
    r.FQWord = q;
    return r;
  }
  // A varSingle is stored as a double too, so the caller has to round it to single precision
  // beforehand, as VarAsType does.
  static Variant MakeDouble(TVarType t, double d) {
    Variant r;
    r.FType = t;
    r.FDouble = d;
    return r;
  }
  static Variant MakeBool(bool b) {
    Variant r;
    r.FType = varBoolean;
    r.FBool = b;
    return r;
  }
  static Variant MakeStr(TVarType t, std::string_view s) {
    Variant r;
    // The text is allocated before the type is set. If the allocation throws, r is still Empty and
    // its destructor finds nothing to release.
    r.FStr = new TVarStrRep(s);
    r.FType = t;
    return r;
  }
  static Variant MakeStr(TVarType t, std::string&& s) {
    Variant r;
    r.FStr = new TVarStrRep(std::move(s));
    r.FType = t;
    return r;
  }
  // The text of v when no other Variant shares it, nil otherwise.
  static std::string* OwnText(Variant& v) {
    // A count of 1 means no other Variant can see the text, so it may be changed in place. The
    // acquire load pairs with the decrement in Release, so work done by a former owner is visible
    // before the change.
    if (!v.IsString() || v.FStr->Refs.load(std::memory_order_acquire) != 1) return nullptr;
    return &v.FStr->S;
  }
  // Changes the tag and leaves the payload alone, so it is fit only for types with the same
  // storage, such as varString and varOleStr.
  static void SetType(Variant& v, TVarType t) { v.FType = t; }
  // Takes over the reference the new block was born with; the caller must not delete rep
  // afterwards.
  static Variant MakeArray(TVarArrayRep* rep) {
    Variant r;
    r.FArr = rep;
    r.FType = TVarType(varArray | rep->ElemType);
    return r;
  }
  static Variant MakeIntf(TVarType t, IInterface* p) {
    Variant r;
    r.FType = t;
    r.FIntf = p;
    // The Variant holds its own reference, which Release gives back. A nil pointer is a valid
    // value and is skipped in both places.
    if (p) p->_AddRef();
    return r;
  }

  // The integer an object reads as: 0 for nil (or freed), otherwise a positive number drawn from
  // the address. It only has to tell nil apart; identity is compared on the reference itself.
  static std::int64_t ObjectInt(const Variant& v) {
    const TWeakTarget* t = v.ObjectRef().Get();
    if (!t) return 0;
    auto a = reinterpret_cast<std::uintptr_t>(t);
    // Folds the upper address bits into the lower ones and drops the lowest four. An object at
    // 0x1230 gives 0x123, which is 291.
    std::uint32_t x = std::uint32_t(a >> 4) ^ std::uint32_t(std::uint64_t(a) >> 36);
    // Keeping 31 bits makes the number positive and lets it pass the range check of AsInteger. A
    // fold that comes out as 0 becomes 1, since 0 is reserved for nil.
    x &= 0x7FFFFFFFu;
    return x ? x : 1;
  }
  static const TWeakTarget* ObjectTarget(const Variant& v) { return v.ObjectRef().Get(); }
  // A method's code while its object lives, else nil: a method whose object is gone is nil.
  static void* LiveCode(const Variant& v) { return v.SelfRef().Get() ? v.FMethod.Code : nullptr; }
  static const TWeakTarget* MethodTarget(const Variant& v) { return v.SelfRef().Get(); }

  // The integer value of every integer type but varQWord.
  static std::int64_t IntValue(const Variant& v) { return v.FPayload == Variant::pkObject ? ObjectInt(v) : v.FInt; }
  // varSingle, varDouble, varDate; a method reads as its code address.
  static double DoubleValue(const Variant& v) {
    // The address goes through LiveCode, so a method whose object has been freed reads as 0 and
    // not as its old code address.
    if (v.FPayload == Variant::pkMethod) return double(reinterpret_cast<std::uintptr_t>(LiveCode(v)));
    return v.FDouble;
  }
};

using VA = VariantAccess;

namespace {

// Returns nil for a code without a name; VarTypeAsText then prints the number. It expects the code
// with the array and by-reference bits already masked off.
const char* BaseTypeName(TVarType t) {
  switch (t) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varQWord: return "QWord";
    case varString: return "String";
    default: return nullptr;
  }
}

// Being noreturn, these helpers can end a switch branch or a function that must return a value,
// and the callers need no dummy result.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                      VarTypeAsText(to) + ")");
}
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}
[[noreturn]] void InvalidOp() { throw EVariantError("Invalid variant operation"); }
[[noreturn]] void NotAnArray() { throw EVariantError("Variant is not an array"); }
[[noreturn]] void IndexError() { throw EVariantError("Variant or safe array index out of bounds"); }

// varQWord is left out because it lives in FQWord and may exceed the Int64 range. Each caller has
// to treat it separately before using IntValue.
bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// A type code that VarAsType and arrays accept as a simple type.
bool IsSimpleType(TVarType t) { return t == varString || (t <= varQWord && t != 14 && t != 15); }

// Null converts without an error unless the strict classic rule is switched on.
void CheckNull(const Variant& v, TVarType to) {
  if (NullStrictConvert && VA::Type(v) == varNull) CastError(varNull, to);
}

// Folds only the letters A to Z, so the result does not depend on the locale and other bytes must
// match exactly.
bool AsciiSame(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Round half to even, as the classic conversions of floats to integers do; false when out of range.
bool RoundToInt64(double d, std::int64_t& out) {
  // A NaN would pass both range tests below, as every ordered comparison with it is false, and the
  // cast would then be undefined.
  if (std::isnan(d)) return false;
  // Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(d);
  // The upper test is >= because the largest Int64 has no exact double; the nearest one is 2 to
  // the 63rd, which is already too big. The lower limit is exact and therefore allowed.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

// Tries the two words first, then an integer, then a float, and a number other than zero means
// true. When it returns false the text was none of these and out must not be used.
bool TextToBool(std::string_view s, bool& out) {
  s = TrimSpaces(s);
  if (AsciiSame(s, "true")) return out = true, true;
  if (AsciiSame(s, "false")) return out = false, true;
  std::int64_t i;
  if (TryStrToInt64(s, i)) return out = i != 0, true;
  double d;
  if (TryStrToFloat(s, d)) return out = d != 0, true;
  return false;
}

double TextToDouble(std::string_view s, TVarType to) {
  double d;
  if (!TryStrToFloat(s, d)) CastError(varString, to);
  return d;
}

// The number a text reads as: an integer when it is one, a double otherwise.
Variant TextToNumber(std::string_view s) {
  std::int64_t i;
  // The narrowest fitting type is chosen, so "5" becomes an Int32 and "3000000000" an Int64.
  // Arithmetic on the result then follows the width rules for real integers.
  if (TryStrToInt64(s, i)) return i >= INT32_MIN && i <= INT32_MAX ? Variant(std::int32_t(i)) : Variant(i);
  return Variant(TextToDouble(s, varDouble));
}

// The common route to an integer for the As methods, VarAsType and the operators. The argument to
// serves the error text and the Null check alone; narrowing to a smaller type is done by ToRange.
std::int64_t ToInt64(const Variant& v, TVarType to) {
  TVarType t = VA::Type(v);
  switch (t) {
    case varEmpty: return 0;
    case varNull: CheckNull(v, to); return 0;
    case varBoolean: return VA::RawBool(v) ? -1 : 0;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return VA::IntValue(v);
    case varQWord:
      // Checked before the cast, since a larger value would turn negative.
      if (VA::RawQWord(v) > std::uint64_t(INT64_MAX)) OverflowError(t, to);
      return std::int64_t(VA::RawQWord(v));
    case varSingle:
    case varDouble:
    case varDate: {
      std::int64_t r;
      if (!RoundToInt64(VA::DoubleValue(v), r)) OverflowError(t, to);
      return r;
    }
    case varCurrency: {
      std::int64_t c = VA::RawInt(v);
      // Division truncates toward zero, so rem has the sign of the amount. With a scale of 10000,
      // 2.5 is 25000: q is 2, rem is 5000, and the even q stays 2. For 3.5 the odd q goes up to 4,
      // and for -3.5 it goes down to -4.
      std::int64_t q = c / CurrencyScale, rem = c % CurrencyScale;
      // half to even on the fourth decimal
      if (rem > CurrencyScale / 2 || (rem == CurrencyScale / 2 && (q & 1))) ++q;
      else if (rem < -CurrencyScale / 2 || (rem == -CurrencyScale / 2 && (q & 1))) --q;
      return q;
    }
    case varString:
    case varOleStr: {
      std::string_view s = VA::Str(v)->S;
      std::int64_t i;
      // The integer form is tried first because a detour through double would lose digits beyond 2
      // to the 53rd. A text that is a fraction falls through to the float path and is rounded.
      if (TryStrToInt64(s, i)) return i;
      double d;
      if (!TryStrToFloat(s, d)) CastError(t, to);
      if (!RoundToInt64(d, i)) OverflowError(t, to);
      return i;
    }
    default:
      CastError(t, to);
  }
}

// Bounds are inclusive. With the limits 0 and 255, a value of 300 raises an overflow error, where
// a plain cast would silently give 44.
std::int64_t ToRange(const Variant& v, TVarType to, std::int64_t lo, std::int64_t hi) {
  std::int64_t i = ToInt64(v, to);
  if (i < lo || i > hi) OverflowError(VA::Type(v), to);
  return i;
}

// Dates give their raw day number and True gives -1. Integers of large magnitude lose their lowest
// digits here, which is why comparisons and currency arithmetic avoid this route for integers.
double ToDouble(const Variant& v, TVarType to) {
  TVarType t = VA::Type(v);
  switch (t) {
    case varEmpty: return 0;
    case varNull: CheckNull(v, to); return 0;
    case varBoolean: return VA::RawBool(v) ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return VA::DoubleValue(v);
    case varCurrency: return double(VA::RawInt(v)) / double(CurrencyScale);
    case varQWord: return double(VA::RawQWord(v));
    case varString:
    case varOleStr: return TextToDouble(VA::Str(v)->S, to);
    default:
      // Objects arrive here as varInteger, and IntValue turns them into 0 or their address-derived
      // number. Errors, interfaces and arrays end in the cast error.
      if (IsIntegerType(t)) return double(VA::IntValue(v));
      CastError(t, to);
  }
}

std::int64_t DoubleToCurrency(double d, TVarType from) {
  std::int64_t r;
  // With a scale of 10000, 1.5 becomes 15000. Digits past the scale are rounded half to even, and
  // NaN or a product outside Int64 raises an overflow naming the source type.
  if (!RoundToInt64(d * double(CurrencyScale), r)) OverflowError(from, varCurrency);
  return r;
}

std::int64_t ToCurrency(const Variant& v) {
  TVarType t = VA::Type(v);
  if (t == varCurrency) return VA::RawInt(v);
  // Integers are multiplied as integers so that no digits are lost on the way through a double. At
  // a scale of 10000 the largest whole amount that fits is 922337203685477; one more overflows and
  // raises.
  if (IsIntegerType(t) || t == varBoolean) {
    std::int64_t i = ToInt64(v, varCurrency), r;
    if (__builtin_mul_overflow(i, CurrencyScale, &r)) OverflowError(t, varCurrency);
    return r;
  }
  return DoubleToCurrency(ToDouble(v, varCurrency), t);
}

double ToDate(const Variant& v) {
  TVarType t = VA::Type(v);
  // A text is parsed as a date and time, not as a number. Other types give their numeric value,
  // taken as the day number.
  if (t == varString || t == varOleStr) {
    TDateTime d;
    if (!TryStrToDateTime(TrimSpaces(VA::Str(v)->S), d)) CastError(t, varDate);
    return d;
  }
  return ToDouble(v, varDate);
}

// Tests the stored value against zero without rounding, so a double of 0.3 is true although
// ToInt64 would make it 0.
bool ToBool(const Variant& v) {
  TVarType t = VA::Type(v);
  switch (t) {
    case varEmpty: return false;
    case varNull: CheckNull(v, varBoolean); return false;
    case varBoolean: return VA::RawBool(v);
    case varQWord: return VA::RawQWord(v) != 0;
    case varCurrency: return VA::RawInt(v) != 0;
    case varSingle:
    case varDouble:
    case varDate: return VA::DoubleValue(v) != 0;
    case varString:
    case varOleStr: {
      bool b;
      if (!TextToBool(VA::Str(v)->S, b)) CastError(t, varBoolean);
      return b;
    }
    default:
      if (IsIntegerType(t)) return VA::IntValue(v) != 0;
      CastError(t, varBoolean);
  }
}

// The shortest general text that reads back as the same single: the fewest significant digits
// that do, so 0.1f reads "0,1" and not as its double widening 0,10000000149011612.
std::string SingleText(float v) {
  // Infinities and NaN have no digits to search for; NaN would also never compare equal to its own
  // text and would use up the loop.
  if (!std::isfinite(v)) return FloatToStr(v);
  std::string text;
  // Nine significant digits are enough to tell any two singles apart, so the loop has a match by
  // then for finite values. The comparison is made after narrowing back to float, since the double
  // read from "0,1" differs from the widened single.
  for (int digits = 1; digits <= 9; ++digits) {
    text = FloatToStrF(v, TFloatFormat::ffGeneral, digits, 0);
    double back = 0;
    if (TryStrToFloat(text, back) && static_cast<float>(back) == v) break;
  }
  return text;
}

// The target type decides nothing but the error text and the strict Null check, so varString and
// varOleStr get the same characters.
std::string ToText(const Variant& v, TVarType to) {
  TVarType t = VA::Type(v);
  switch (t) {
    case varEmpty: return {};
    case varNull: CheckNull(v, to); return {};
    case varBoolean: return VA::RawBool(v) ? "True" : "False";
    case varQWord: return std::to_string(VA::RawQWord(v));
    case varSingle: return SingleText(static_cast<float>(VA::RawDouble(v)));
    case varDouble: return FloatToStr(VA::DoubleValue(v));
    case varCurrency: return CurrToStr(VA::RawInt(v));
    case varDate: return DateTimeToStr(VA::RawDouble(v));
    case varString:
    case varOleStr: return VA::Str(v)->S;
    default:
      if (IsIntegerType(t)) return IntToStr(VA::IntValue(v));
      CastError(t, to);
  }
}

// Gives the neutral value of a type. It serves conversions from Null and Empty, the initial
// elements of arrays, and the comparison of Empty with a typed value.
Variant ZeroOf(TVarType t) {
  switch (t) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varBoolean: return VA::MakeBool(false);
    case varSingle:
    case varDouble:
    case varDate: return VA::MakeDouble(t, 0);
    case varQWord: return VA::MakeQWord(0);
    case varString:
    case varOleStr: return VA::MakeStr(t, std::string_view());
    case varUnknown:
    case varDispatch: return VA::MakeIntf(t, nullptr);
    case varVariant: return Variant();
    default: return VA::Make(t, 0);  // integers, currency, error
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void Variant::CopyFrom(const Variant& o) noexcept {
  // Overwrites this Variant without releasing what it held, so it may be called only on one that
  // owns nothing yet.
  FType = o.FType;
  FPayload = o.FPayload;
  if (FPayload == pkObject) {
    // The weak reference is built by its copy constructor in raw storage. Copying its bytes would
    // give two references where the target knows of one.
    new (FObject) TWeakRef(o.ObjectRef());
    return;
  }
  if (FPayload == pkMethod) {
    FMethod.Code = o.FMethod.Code;
    new (FMethod.Self) TWeakRef(o.SelfRef());
    return;
  }
  // Copies the whole payload bitwise whatever its type; the branches below then add the reference
  // for a payload that is a counted pointer.
  std::memcpy(static_cast<void*>(&FMethod), &o.FMethod, sizeof(FMethod));
  if (FType & varArray) {
    // Relaxed order is enough here because o already holds a reference, so the block cannot vanish
    // during the copy.
    FArr->Refs.fetch_add(1, std::memory_order_relaxed);
  } else if (FType == varString || FType == varOleStr) {
    FStr->Refs.fetch_add(1, std::memory_order_relaxed);
  } else if ((FType == varUnknown || FType == varDispatch) && FIntf) {
    FIntf->_AddRef();
  }
}

Variant& Variant::AssignOwned(const Variant& o) {
  if (this != &o) {
    // The copy is made before the old payload is dropped. In v = v[0] the source lives inside the
    // array that v is about to release, and would otherwise be gone before it was read. The old
    // payload leaves with tmp.
    Variant tmp(o);
    Swap(tmp);
  }
  return *this;
}

void Variant::Swap(Variant& o) noexcept {
  // Needed because memcpy must not be given overlapping ranges. Otherwise the swap only moves
  // bytes, so no reference count changes and nothing can throw.
  if (this == &o) return;
  // An object payload holds a TWeakRef, which is one pointer and may be moved bitwise.
  unsigned char buf[sizeof(Variant)];
  std::memcpy(buf, static_cast<void*>(this), sizeof(Variant));
  std::memcpy(static_cast<void*>(this), static_cast<void*>(&o), sizeof(Variant));
  std::memcpy(static_cast<void*>(&o), buf, sizeof(Variant));
}

// Drops what the payload owns but leaves type and pointer as they were. The Variant must be
// overwritten or end its life right after, since a second call would give back the reference
// twice.
void Variant::Release() noexcept {
  // The payload kind is tested before the type, because an object is tagged varInteger and a
  // method varDouble and their weak references would otherwise never be destroyed.
  if (FPayload == pkObject) {
    ObjectRef().~TWeakRef();
  } else if (FPayload == pkMethod) {
    SelfRef().~TWeakRef();
  } else if (FType & varArray) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last owner. The
    // acquire and release order makes the other owners' work visible before the block is
    // destroyed. Deleting an array releases its elements in turn.
    if (FArr->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FArr;
  } else if (FType == varString || FType == varOleStr) {
    if (FStr->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FStr;
  } else if ((FType == varUnknown || FType == varDispatch) && FIntf) {
    FIntf->_Release();
  }
}

Variant::Variant(std::string_view s) : FType(varString), FPayload(pkPlain), FStr(new TVarStrRep(s)) {}
Variant::Variant(std::string&& s) : FType(varString), FPayload(pkPlain), FStr(new TVarStrRep(std::move(s))) {}

Variant::Variant(IInterface* intf) noexcept : FType(varUnknown), FPayload(pkPlain), FIntf(intf) {
  if (FIntf) FIntf->_AddRef();
}

Variant::Variant(IDispatch* disp) noexcept : FType(varDispatch), FPayload(pkPlain), FIntf(disp) {
  if (FIntf) FIntf->_AddRef();
}

Variant Variant::Currency(std::int64_t scaled) noexcept { return VA::Make(varCurrency, scaled); }
// Rounds half to even to the currency scale and raises EVariantOverflowError when the scaled
// amount does not fit Int64. Currency above takes an amount that is already scaled.
Variant Variant::CurrencyFromDouble(double v) { return VA::Make(varCurrency, DoubleToCurrency(v, varDouble)); }
Variant Variant::FromDateTime(double dt) noexcept { return VA::MakeDouble(varDate, dt); }
Variant Variant::FromError(std::int32_t code) noexcept { return VA::Make(varError, code); }
Variant Variant::OleStr(std::string_view s) { return VA::MakeStr(varOleStr, s); }

// The result answers to VarType as varInteger and is told from a real integer by pkObject alone.
// It does not keep the object alive: once the object is freed, the value reads as 0.
Variant Variant::FromObject(const TWeakTarget* obj) {
  Variant r;
  new (r.FObject) TWeakRef(obj);
  r.FType = varInteger;
  r.FPayload = pkObject;
  return r;
}

Variant Variant::FromMethod(void* code, const TWeakTarget* self) {
  Variant r;
  // If either half is nil, both are stored as nil. This leaves a single form of the nil method,
  // which comparison by identity depends on.
  new (r.FMethod.Self) TWeakRef(code ? self : nullptr);
  r.FMethod.Code = self ? code : nullptr;
  r.FType = varDouble;
  r.FPayload = pkMethod;
  return r;
}

Variant Null() { return VA::Make(varNull, 0); }

// ---------------------------------------------------------------------------------------------
// Conversions

bool Variant::AsBoolean() const { return ToBool(*this); }
std::int32_t Variant::AsInteger() const { return std::int32_t(ToRange(*this, varInteger, INT32_MIN, INT32_MAX)); }
std::int64_t Variant::AsInt64() const { return ToInt64(*this, varInt64); }

std::uint64_t Variant::AsQWord() const {
  if (FType == varQWord) return FQWord;
  if (FType == varString || FType == varOleStr) {
    // Digits are parsed as unsigned first, because ToInt64 cannot take values above the Int64
    // maximum, such as "18446744073709551615". A text that is not purely such a number goes on to
    // the general path below.
    std::string_view s = TrimSpaces(FStr->S);
    std::uint64_t q;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), q);
    if (ec == std::errc() && p == s.data() + s.size()) return q;
  }
  if (FType == varSingle || FType == varDouble || FType == varDate) {
    double d = std::nearbyint(VA::DoubleValue(*this));
    // Written as a negated condition so that NaN, for which both comparisons are false, is
    // rejected as well. A value like -0.4 has already been rounded to minus zero, passes as >= 0
    // and gives 0.
    if (!(d >= 0 && d < 18446744073709551616.0)) OverflowError(FType, varQWord);
    return std::uint64_t(d);
  }
  std::int64_t i = ToInt64(*this, varQWord);
  // Reached by signed integers, Booleans, Currency and texts not taken above. True counts as -1
  // and so raises an overflow.
  if (i < 0) OverflowError(FType, varQWord);
  return std::uint64_t(i);
}

double Variant::AsDouble() const { return ToDouble(*this, varDouble); }
std::int64_t Variant::AsCurrency() const {
  if (FType == varNull) CheckNull(*this, varCurrency);
  if (FType == varString || FType == varOleStr) return DoubleToCurrency(TextToDouble(FStr->S, varCurrency), FType);
  return ToCurrency(*this);
}
double Variant::AsDateTime() const { return ToDate(*this); }
std::string Variant::AsString() const { return ToText(*this, varString); }

// Empty gives nil, and so does Null unless the strict rule is on. Numbers and texts are an error,
// and so are objects, which are not interfaces here.
IPtr<IInterface> Variant::AsInterface() const {
  if (FType == varUnknown || FType == varDispatch) return IPtr<IInterface>(FIntf);
  if (FType == varEmpty) return {};
  if (FType == varNull) {
    CheckNull(*this, varUnknown);
    return {};
  }
  CastError(FType, varUnknown);
}

IPtr<IDispatch> Variant::AsDispatch() const {
  // The cast down relies on varDispatch being used just for pointers that came in as IDispatch or
  // are nil.
  if (FType == varDispatch) return IPtr<IDispatch>(static_cast<IDispatch*>(FIntf));
  if (FType == varUnknown) {
    IPtr<IDispatch> d;
    // A pointer stored as a plain interface has to be asked for IDispatch. Nil is not asked and
    // stays nil, while an interface that lacks it raises the cast error.
    if (FIntf && !Supports(FIntf, d)) CastError(FType, varDispatch);
    return d;
  }
  if (FType == varEmpty) return {};
  if (FType == varNull) {
    CheckNull(*this, varDispatch);
    return {};
  }
  CastError(FType, varDispatch);
}

// Accepts varError alone. An integer is not taken as an error code here, although VarAsType can
// convert one to varError explicitly.
std::int32_t Variant::AsError() const {
  if (FType == varError) return std::int32_t(FInt);
  CastError(FType, varError);
}

TWeakTarget* Variant::AsObjectTarget() const noexcept { return FPayload == pkObject ? ObjectRef().Get() : nullptr; }

void* Variant::MethodCode() const noexcept { return FPayload == pkMethod ? VA::LiveCode(*this) : nullptr; }
TWeakTarget* Variant::MethodTarget() const noexcept { return FPayload == pkMethod ? SelfRef().Get() : nullptr; }

// Gives the stored text without a copy. The reference lasts as long as a Variant holds the block,
// and its contents change if VarAddTo or VarSetText edits the text in place.
const std::string& Variant::StringRef() const {
  if (FType != varString && FType != varOleStr) CastError(FType, varString);
  return FStr->S;
}

// ---------------------------------------------------------------------------------------------
// Type tests

TVarType VarType(const Variant& v) noexcept { return v.VType(); }
bool VarIsType(const Variant& v, TVarType t) noexcept { return v.VType() == t; }
bool VarIsEmpty(const Variant& v) noexcept { return v.VType() == varEmpty; }
bool VarIsNull(const Variant& v) noexcept { return v.VType() == varNull; }
// A nil interface counts as clear along with Empty; Null does not. Compare uses this to let Empty
// equal a nil interface.
bool VarIsClear(const Variant& v) noexcept {
  TVarType t = v.VType();
  return t == varEmpty || ((t == varUnknown || t == varDispatch) && !VA::Intf(v));
}
bool VarIsArray(const Variant& v) noexcept { return v.IsArray(); }
bool VarIsOrdinal(const Variant& v) noexcept {
  TVarType t = v.VType();
  return IsIntegerType(t) || t == varBoolean || t == varQWord;
}
// Currency counts as a float although it is stored as a scaled integer. Dates do not, so
// VarIsNumeric is false for them.
bool VarIsFloat(const Variant& v) noexcept {
  TVarType t = v.VType();
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& v) noexcept { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsStr(const Variant& v) noexcept { return v.IsString(); }

std::string VarTypeAsText(TVarType t) {
  std::string prefix;
  if (t & varArray) prefix += "Array ";
  if (t & varByRef) prefix += "ByRef ";
  // The flag bits must be removed first, since the name table knows base types only. An array of
  // varInteger comes out as "Array Integer".
  const char* name = BaseTypeName(t & varTypeMask);
  return prefix + (name ? name : "Unknown type " + std::to_string(t & varTypeMask));
}

Variant VarAsType(const Variant& v, TVarType t) {
  TVarType from = v.VType();
  if (!IsSimpleType(t) && t != varEmpty && t != varNull) {
    throw EVariantError("Invalid variant type " + std::to_string(t));
  }
  // Returns v unchanged when the type already matches, so an object asked for as varInteger, or a
  // method as varDouble, keeps its weak reference and is not frozen into a number.
  if (from == t || t == varVariant) return v;
  if (t == varEmpty) return Variant();
  if (t == varNull) return Null();
  // Handled ahead of the switch so that both give the zero of the target type: "" for a text, 0
  // for a number, nil for an interface. In strict mode CheckNull raises for Null but not for
  // Empty.
  if (from == varNull || from == varEmpty) {
    CheckNull(v, t);
    return ZeroOf(t);
  }
  switch (t) {
    case varSmallint: return VA::Make(t, ToRange(v, t, INT16_MIN, INT16_MAX));
    case varInteger: return VA::Make(t, ToRange(v, t, INT32_MIN, INT32_MAX));
    case varShortInt: return VA::Make(t, ToRange(v, t, INT8_MIN, INT8_MAX));
    case varByte: return VA::Make(t, ToRange(v, t, 0, UINT8_MAX));
    case varWord: return VA::Make(t, ToRange(v, t, 0, UINT16_MAX));
    case varLongWord: return VA::Make(t, ToRange(v, t, 0, UINT32_MAX));
    case varInt64: return VA::Make(t, ToInt64(v, t));
    case varQWord: return VA::MakeQWord(v.AsQWord());
    case varSingle: {
      double d = ToDouble(v, t);
      // A finite value that is too large raises, but infinities and NaN exist as singles and pass
      // through.
      if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) OverflowError(from, t);
      // The trip through float drops the excess precision, so 0.1 is stored as about
      // 0.100000001490116. ToText later relies on the stored value being an exact single.
      return VA::MakeDouble(t, double(float(d)));
    }
    case varDouble: return VA::MakeDouble(t, ToDouble(v, t));
    case varCurrency: return VA::Make(t, v.AsCurrency());
    case varDate: return VA::MakeDouble(t, ToDate(v));
    case varBoolean: return VA::MakeBool(ToBool(v));
    case varString:
    case varOleStr: return VA::MakeStr(t, ToText(v, t));
    case varUnknown: return Variant(v.AsInterface());
    case varDispatch: return Variant(v.AsDispatch());
    case varError:
      if (IsIntegerType(from)) return VA::Make(t, ToRange(v, t, INT32_MIN, INT32_MAX));
      CastError(from, t);
    default: CastError(from, t);
  }
}

std::string VarToStr(const Variant& v) {
  // Tested here so that Null gives "" even under the strict rule, where AsString would raise.
  if (v.IsNull()) return {};
  return v.AsString();
}

std::string VarToStrDef(const Variant& v, std::string_view def) {
  // Empty takes the default too, although AsString would turn it into "". An empty text is a value
  // and is returned as it is.
  if (v.IsNull() || v.IsEmpty()) return std::string(def);
  return v.AsString();
}

// ---------------------------------------------------------------------------------------------
// Operators
//
// Each operand falls into a class; texts and Empty are resolved against the other operand first.
//
//   A \ B      | Int32   Int64   Float   Curr    Date    Bool    Text        Null
//   -----------+---------------------------------------------------------------------
//   Int32      | Int32*  Int64*  Double  Curr    Date    Int32*  number(B)   Null
//   Int64      | Int64*  Int64*  Double  Curr    Date    Int64*  number(B)   Null
//   Float      | Double  Double  Double  Curr    Date    Double  number(B)   Null
//   Curr       | Curr    Curr    Curr    Curr    Date    Curr    number(B)   Null
//   Date       | Date    Date    Date    Date    Date/D  Date    date(B)     Null
//   Bool       | Int32*  Int64*  Double  Curr    Date    Int32*  bool(B)     Null
//   Text       | number  number  number  number  date    bool    + concat,   Null
//                                                              else both
//                                                              numbers
//
//   * an integer result that overflows widens: Int32 to Int64, Int64 to Double.
//   Int32 stands for Smallint, Integer, ShortInt, Byte and Word; Int64 for LongWord, Int64 and
//   QWord up to the Int64 maximum (a larger QWord counts as Float).
//   Date/D: date - date gives the days between them as a Double; date + date a Date.
//   Date only survives + and -: "*" and "/" with a date give a Double.
//   "/" gives a Double, except with Currency (Currency) and Text (resolved first).
//   Bool counts -1 for True and 0 for False, as the classic conversions do.
//   Text with a number converts the text to the number it reads as (an integer text to an
//   integer, otherwise a Double, EVariantError when it is none); with a date, to a date; with a
//   Boolean, to a Boolean ("True"/"False" or a number).
//   Empty acts as "" beside a text and as the integer 0 otherwise.
//   Null with anything gives Null. Interfaces, errors and arrays raise "Invalid variant operation".
//
// The integer operators (div mod and or xor shl shr) convert both operands to integers (floats
// rounded half to even) and give Int64 when either is of the Int64 class or does not fit Int32,
// Int32 otherwise; and/or/xor of two Booleans (or a Boolean and a Boolean text) give a Boolean.

namespace {

enum TOpClass { ocEmpty, ocNull, ocBool, ocInt, ocInt64, ocFloat, ocCurr, ocDate, ocText, ocOther };

// Objects fall into ocInt and methods into ocFloat because of their type codes. Array types carry
// an extra bit, match no case and end in ocOther.
TOpClass ClassOf(const Variant& v) {
  switch (v.VType()) {
    case varEmpty: return ocEmpty;
    case varNull: return ocNull;
    case varBoolean: return ocBool;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return ocInt;
    case varLongWord:
    case varInt64: return ocInt64;
    // Values above the Int64 maximum cannot enter the integer path, so they are counted as floats
    // and the operators compute with them as doubles.
    case varQWord: return VA::RawQWord(v) > std::uint64_t(INT64_MAX) ? ocFloat : ocInt64;
    case varSingle:
    case varDouble: return ocFloat;
    case varCurrency: return ocCurr;
    case varDate: return ocDate;
    case varString:
    case varOleStr: return ocText;
    default: return ocOther;
  }
}

// A text operand resolved against the class of the other operand.
Variant ResolveText(const Variant& text, TOpClass other) {
  const std::string& s = VA::Str(text)->S;
  switch (other) {
    case ocDate: return Variant::FromDateTime(ToDate(text));
    case ocBool: {
      bool b;
      if (!TextToBool(s, b)) CastError(text.VType(), varBoolean);
      return VA::MakeBool(b);
    }
    // Goes from the text to the scaled amount directly, so an overflow error names the text type
    // as its source.
    case ocCurr: return VA::Make(varCurrency, DoubleToCurrency(TextToDouble(s, varCurrency), text.VType()));
    default: return TextToNumber(s);
  }
}

enum TArith { arAdd, arSub, arMul, arDiv };

// With wide set, even a small result stays varInt64, so the type follows the operands. Without it
// the result widens when needed: 2147483647 + 1 gives 2147483648 as Int64.
Variant IntResult(std::int64_t r, bool wide) {
  if (!wide && r >= INT32_MIN && r <= INT32_MAX) return VA::Make(varInteger, r);
  return VA::Make(varInt64, r);
}

[[noreturn]] void ZeroDivide() { throw EZeroDivide("Floating point division by zero"); }
[[noreturn]] void DivByZero() { throw EDivByZero("Division by zero"); }

std::int64_t CurrMulDiv(__int128 num, __int128 den, TVarType from) {
  // Truncating division leaves a remainder with the sign of num. For 0.0003 * 0.5 at a scale of
  // 10000 the call gets 15000 and 10000: q is 1, rem is 5000, an exact tie, and the odd q becomes
  // 2, which is 0.0002.
  __int128 q = num / den, rem = num % den;
  // round half to even
  __int128 twice = rem * 2;
  if (twice < 0) twice = -twice;
  __int128 aden = den < 0 ? -den : den;
  // The direction is taken from the signs of num and den, because q may be 0 and then no longer
  // shows that the result is negative.
  if (twice > aden || (twice == aden && (q & 1))) q += ((num < 0) != (den < 0)) ? -1 : 1;
  // Checked after the rounding, which can itself push the quotient past the limit.
  if (q > INT64_MAX || q < INT64_MIN) OverflowError(from, varCurrency);
  return std::int64_t(q);
}

// The tests run in order of precedence: Null, invalid types, text, Empty, date, currency, float,
// integer. Each branch may assume that the earlier classes are gone, so their order must not
// change.
Variant Arith(TArith op, const Variant& a0, const Variant& b0) {
  TOpClass ca = ClassOf(a0), cb = ClassOf(b0);
  if (ca == ocNull || cb == ocNull) return Null();
  if (ca == ocOther || cb == ocOther) InvalidOp();
  if (ca == ocText || cb == ocText) {
    // Plus joins when both sides are text or one is text and the other Empty. A text plus a number
    // is an addition: "2" + 3 gives 5.
    if (op == arAdd && (ca == ocText || ca == ocEmpty) && (cb == ocText || cb == ocEmpty)) {
      // The other operand is returned as it is, sharing its text and keeping varOleStr if it had
      // that type.
      if (ca == ocEmpty) return b0;
      if (cb == ocEmpty) return a0;
      const std::string& x = VA::Str(a0)->S;
      const std::string& y = VA::Str(b0)->S;
      std::string r;
      r.reserve(x.size() + y.size());
      r += x;
      r += y;
      TVarType t = (a0.VType() == varOleStr && b0.VType() == varOleStr) ? varOleStr : varString;
      return VA::MakeStr(t, std::move(r));
    }
    // When both are texts, ocFloat stands in for the other class and leads ResolveText to read a
    // plain number. "6" * "7" thus becomes two Int32 values and gives 42.
    Variant a = ca == ocText ? ResolveText(a0, cb == ocText ? ocFloat : cb) : a0;
    Variant b = cb == ocText ? ResolveText(b0, ca == ocText ? ocFloat : ca) : b0;
    // The resolved operands are never texts, so this recursion cannot come back to this branch.
    return Arith(op, a, b);
  }
  if (ca == ocEmpty || cb == ocEmpty) {
    Variant a = ca == ocEmpty ? VA::Make(varInteger, 0) : a0;
    Variant b = cb == ocEmpty ? VA::Make(varInteger, 0) : b0;
    return Arith(op, a, b);
  }

  if (ca == ocDate || cb == ocDate) {
    double x = ToDouble(a0, varDate), y = ToDouble(b0, varDate);
    switch (op) {
      case arAdd: return Variant::FromDateTime(x + y);
      case arSub: return ca == ocDate && cb == ocDate ? Variant(x - y) : Variant::FromDateTime(x - y);
      case arMul: return Variant(x * y);
      case arDiv:
        if (y == 0) ZeroDivide();
        return Variant(x / y);
    }
  }
  if (ca == ocCurr || cb == ocCurr) {
    // The operand that is not a currency is named in the overflow error; when both are, it is b0.
    TVarType from = ca == ocCurr ? b0.VType() : a0.VType();
    std::int64_t x = ToCurrency(a0), y = ToCurrency(b0), r;
    switch (op) {
      case arAdd:
        if (__builtin_add_overflow(x, y, &r)) OverflowError(from, varCurrency);
        return Variant::Currency(r);
      case arSub:
        if (__builtin_sub_overflow(x, y, &r)) OverflowError(from, varCurrency);
        return Variant::Currency(r);
      // Each factor carries the scale, so the product carries it twice and one is divided out.
      // With 1.5 * 2.5 that is 15000 * 25000 / 10000 = 37500, or 3.75. The product needs 128 bits
      // to stay exact.
      case arMul: return Variant::Currency(CurrMulDiv(__int128(x) * y, CurrencyScale, from));
      case arDiv:
        if (y == 0) ZeroDivide();
        // The dividend is scaled up before the division so that the quotient keeps its decimals: 1
        // / 3 is 10000 * 10000 / 30000, which rounds to 3333, or 0.3333.
        return Variant::Currency(CurrMulDiv(__int128(x) * CurrencyScale, y, from));
    }
  }
  // The slash sends integers here too, so 7 / 2 gives 3.5. Zero is tested before dividing, and a
  // zero divisor raises EZeroDivide where the hardware would give an infinity or NaN.
  if (ca == ocFloat || cb == ocFloat || op == arDiv) {
    double x = ToDouble(a0, varDouble), y = ToDouble(b0, varDouble);
    switch (op) {
      case arAdd: return Variant(x + y);
      case arSub: return Variant(x - y);
      case arMul: return Variant(x * y);
      case arDiv:
        if (y == 0) ZeroDivide();
        return Variant(x / y);
    }
  }
  // Integers and Booleans.
  bool wide = ca == ocInt64 || cb == ocInt64;
  std::int64_t x = ToInt64(a0, varInt64), y = ToInt64(b0, varInt64), r;
  bool overflow = false;
  switch (op) {
    case arAdd: overflow = __builtin_add_overflow(x, y, &r); break;
    case arSub: overflow = __builtin_sub_overflow(x, y, &r); break;
    default: overflow = __builtin_mul_overflow(x, y, &r); break;
  }
  if (overflow) {
    // The operation is repeated in double from the original operands, because r holds wrapped bits
    // after an overflow.
    double dx = double(x), dy = double(y);
    return Variant(op == arAdd ? dx + dy : op == arSub ? dx - dy : dx * dy);
  }
  return IntResult(r, wide);
}

enum TIntOp { ioDiv, ioMod, ioAnd, ioOr, ioXor, ioShl, ioShr };

// Recognises the two words alone. A text such as "1" is not a Boolean by itself, so "1" and "1" is
// an integer operation.
bool IsBoolText(const Variant& v) {
  if (!v.IsString()) return false;
  std::string_view s = TrimSpaces(VA::Str(v)->S);
  return AsciiSame(s, "true") || AsciiSame(s, "false");
}

Variant IntOp(TIntOp op, const Variant& a, const Variant& b) {
  TOpClass ca = ClassOf(a), cb = ClassOf(b);
  if (ca == ocNull || cb == ocNull) return Null();
  if (ca == ocOther || cb == ocOther) InvalidOp();
  if (op == ioAnd || op == ioOr || op == ioXor) {
    // A text counts as Boolean beside a real Boolean or when it is one of the two words. Beside a
    // Boolean, "5" is then read as true, and a text that is neither word nor number raises.
    bool ba = ca == ocBool || (ca == ocText && (cb == ocBool || IsBoolText(a)));
    bool bb = cb == ocBool || (cb == ocText && (ca == ocBool || IsBoolText(b)));
    if (ba && bb) {
      bool x = ToBool(a), y = ToBool(b);
      return VA::MakeBool(op == ioAnd ? (x && y) : op == ioOr ? (x || y) : (x != y));
    }
  }
  // Operands that are not both Boolean meet as integers: True and 6 is -1 & 6, which gives 6.
  std::int64_t x = ToInt64(a, varInt64), y = ToInt64(b, varInt64);
  auto fits32 = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  bool wide = ca == ocInt64 || cb == ocInt64 || !fits32(x) || !fits32(y);
  switch (op) {
    case ioDiv:
      if (y == 0) DivByZero();
      // The true quotient is one above the Int64 maximum, and the processor may trap on this
      // division.
      if (x == INT64_MIN && y == -1) OverflowError(a.VType(), varInt64);
      return IntResult(x / y, wide);
    case ioMod:
      if (y == 0) DivByZero();
      // Any integer is divisible by -1, so the answer is known. Computing it would hit the same
      // overflow as the quotient when x is the smallest Int64.
      return IntResult(y == -1 ? 0 : x % y, wide);
    case ioAnd: return IntResult(x & y, wide);
    case ioOr: return IntResult(x | y, wide);
    case ioXor: return IntResult(x ^ y, wide);
    case ioShl:
    case ioShr: {
      // Shifts keep the width of the left operand's class and take the count modulo it; shr is a
      // logical shift, as in the classic language.
      if (wide) {
        // Shifting as unsigned makes the right shift fill with zeros and keeps a left shift of a
        // negative number defined.
        auto u = std::uint64_t(x);
        unsigned n = unsigned(y) & 63u;
        return VA::Make(varInt64, std::int64_t(op == ioShl ? u << n : u >> n));
      }
      // Narrowing to 32 bits before the shift matters for negative values: -1 shr 28 gives 15,
      // while the sign bits of the 64-bit form would leave a much larger number.
      auto u = std::uint32_t(std::int32_t(x));
      // The mask keeps the count below the width, as a larger shift is undefined in C++. A count
      // of 33 acts as 1, so 1 shl 33 gives 2.
      unsigned n = unsigned(y) & 31u;
      return VA::Make(varInteger, std::int32_t(op == ioShl ? u << n : u >> n));
    }
  }
  InvalidOp();
}

}  // namespace

Variant VarAdd(const Variant& a, const Variant& b) { return Arith(arAdd, a, b); }
void VarAddTo(Variant& a, const Variant& b) {
  if (b.IsString() && ClassOf(a) == ocText) {
    // Appending in place spares a full copy of the text each time when a loop builds it up. It
    // needs a as sole owner; otherwise the other holders would see their text grow.
    if (std::string* own = VA::OwnText(a)) {
      // b may be a itself: its length is taken before the append.
      if (&a == &b) {
        own->append(*own);
      } else {
        own->append(VA::Str(b)->S);
      }
      // Matches the rule in Arith: the result is varOleStr when both sides are, and varString
      // otherwise.
      if (b.VType() != varOleStr) VA::SetType(a, varString);
      return;
    }
  }
  // The sum is complete before a is assigned, so b may be a itself or share its text.
  a = VarAdd(a, b);
}

void VarSetText(Variant& v, std::string_view s) {
  // Restricted to varString because the result must have that type. A varOleStr or a shared text
  // is replaced by a new value, which leaves other holders untouched.
  if (v.VType() == varString)
    if (std::string* own = VA::OwnText(v)) {
      own->assign(s.data(), s.size());
      return;
    }
  v = Variant(s);
}

Variant VarSub(const Variant& a, const Variant& b) { return Arith(arSub, a, b); }
Variant VarMul(const Variant& a, const Variant& b) { return Arith(arMul, a, b); }
Variant VarDiv(const Variant& a, const Variant& b) { return Arith(arDiv, a, b); }
Variant VarIntDiv(const Variant& a, const Variant& b) { return IntOp(ioDiv, a, b); }
Variant VarMod(const Variant& a, const Variant& b) { return IntOp(ioMod, a, b); }
Variant VarAnd(const Variant& a, const Variant& b) { return IntOp(ioAnd, a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return IntOp(ioOr, a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return IntOp(ioXor, a, b); }
Variant VarShl(const Variant& a, const Variant& b) { return IntOp(ioShl, a, b); }
Variant VarShr(const Variant& a, const Variant& b) { return IntOp(ioShr, a, b); }

Variant VarNot(const Variant& a) {
  switch (ClassOf(a)) {
    case ocNull: return Null();
    case ocBool: return VA::MakeBool(!VA::RawBool(a));
    case ocOther: InvalidOp();
    case ocText:
      // The two words are negated as a Boolean. Other texts fall through and are complemented as
      // integers, so "5" gives -6.
      if (IsBoolText(a)) return VA::MakeBool(!ToBool(a));
      [[fallthrough]];
    default: {
      std::int64_t x = ToInt64(a, varInt64);
      // A float or text that needs more than 32 bits makes the result Int64, even when its own
      // class is not ocInt64.
      bool wide = ClassOf(a) == ocInt64 || x < INT32_MIN || x > INT32_MAX;
      return IntResult(~x, wide);
    }
  }
}

Variant VarNeg(const Variant& a) {
  switch (ClassOf(a)) {
    case ocNull: return Null();
    case ocEmpty: return VA::Make(varInteger, 0);
    case ocOther: InvalidOp();
    case ocText: return VarNeg(TextToNumber(VA::Str(a)->S));
    case ocFloat: return Variant(-ToDouble(a, varDouble));
    case ocDate: return Variant::FromDateTime(-VA::RawDouble(a));
    case ocCurr:
      // The smallest scaled amount has no positive counterpart, so negating it would overflow.
      if (VA::RawInt(a) == INT64_MIN) OverflowError(varCurrency, varCurrency);
      return Variant::Currency(-VA::RawInt(a));
    default: {
      std::int64_t x = ToInt64(a, varInt64);
      // The same gap for integers is closed by widening to Double. The smallest Int32 needs no
      // test: IntResult turns 2147483648 into an Int64.
      if (x == INT64_MIN) return Variant(-double(x));
      return IntResult(-x, ClassOf(a) == ocInt64);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Comparisons

namespace {

constexpr int cmpUnordered = 2;  // no order between the two; only "<>" holds

// Uses just the less-than operator, so it also orders pairs. It would report 0 for NaN, which is
// why CompareNumbers filters NaN out first.
int Sign(auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); }

int CompareNumbers(const Variant& a, const Variant& b) {
  TOpClass ca = ClassOf(a), cb = ClassOf(b);
  bool ia = ca == ocInt || ca == ocInt64 || ca == ocBool, ib = cb == ocInt || cb == ocInt64 || cb == ocBool;
  if (ia && ib) return Sign(ToInt64(a, varInt64), ToInt64(b, varInt64));
  // A QWord above the Int64 maximum against anything integral.
  if (a.VType() == varQWord && b.VType() == varQWord) return Sign(VA::RawQWord(a), VA::RawQWord(b));
  // ocFloat on a QWord means it is above the Int64 maximum, so it is greater than any integer or
  // Boolean. A double comparison could round the two to the same value.
  if (ca == ocFloat && a.VType() == varQWord && ib) return 1;
  if (cb == ocFloat && b.VType() == varQWord && ia) return -1;
  if ((ca == ocCurr || ia) && (cb == ocCurr || ib)) {
    // Integers are brought to the currency scale and compared exactly in 128 bits, where the
    // multiplication cannot overflow. For 1.5 against 2 this compares 15000 with 20000.
    __int128 x = ca == ocCurr ? __int128(VA::RawInt(a)) : __int128(ToInt64(a, varInt64)) * CurrencyScale;
    __int128 y = cb == ocCurr ? __int128(VA::RawInt(b)) : __int128(ToInt64(b, varInt64)) * CurrencyScale;
    return Sign(x, y);
  }
  double x = ToDouble(a, varDouble), y = ToDouble(b, varDouble);
  if (std::isnan(x) || std::isnan(y)) return cmpUnordered;
  return Sign(x, y);
}

int Compare(const Variant& a, const Variant& b, bool equality);

// Answers equal or unordered and gives no order. Rank, low bounds and lengths must agree before
// elements are compared, so 0..2 and 1..3 differ even with the same contents.
int CompareArrays(const Variant& a, const Variant& b) {
  const TVarArrayRep& x = VA::Arr(a);
  const TVarArrayRep& y = VA::Arr(b);
  // The same block is equal without a look at its elements, even if it holds a NaN, which would
  // not equal itself.
  if (&x == &y) return 0;
  if (x.Bounds.size() != y.Bounds.size() || x.Items.size() != y.Items.size()) return cmpUnordered;
  for (std::size_t i = 0; i < x.Bounds.size(); ++i)
    if (x.Bounds[i].Low != y.Bounds[i].Low || x.Bounds[i].Count != y.Bounds[i].Count) return cmpUnordered;
  for (std::size_t i = 0; i < x.Items.size(); ++i)
    if (Compare(x.Items[i], y.Items[i], true) != 0) return cmpUnordered;
  return 0;
}

// -1, 0, 1, or cmpUnordered. A magnitude comparison (equality false) raises where equality only
// answers "not equal".
int Compare(const Variant& a, const Variant& b, bool equality) {
  TOpClass ca = ClassOf(a), cb = ClassOf(b);
  // Null equals only Null and sorts below everything else.
  if (ca == ocNull || cb == ocNull) return ca == cb ? 0 : (ca == ocNull ? -1 : 1);
  if (ca == ocEmpty && cb == ocEmpty) return 0;
  if (ca == ocEmpty || cb == ocEmpty) {
    const Variant& other = ca == ocEmpty ? b : a;
    int sign = ca == ocEmpty ? -1 : 1;  // other was compared with the zero: turn it to a's side
    if (other.IsArray() || ClassOf(other) == ocOther) {
      if (VarIsClear(other)) return 0;
      if (!equality) InvalidOp();
      return cmpUnordered;
    }
    // Empty takes the zero of the other side's type, so it equals "", 0 and False. Against 5 this
    // computes 5 against 0, which is 1, and the sign turns it into -1 because Empty is on the
    // left.
    int c = Compare(other, ZeroOf(other.VType()), equality);
    return c == cmpUnordered ? c : sign * c;
  }
  if (a.IsObject() && b.IsObject()) {
    // Two references to freed objects both read as nil here and compare equal. The order of live
    // ones follows their addresses and means nothing beyond that.
    return Sign(reinterpret_cast<std::uintptr_t>(VA::ObjectTarget(a)),
                reinterpret_cast<std::uintptr_t>(VA::ObjectTarget(b)));
  }
  if (a.IsMethod() && b.IsMethod()) {
    // By identity: a method whose object is gone equals the nil method.
    auto key = [](const Variant& m) {
      return std::pair(reinterpret_cast<std::uintptr_t>(VA::LiveCode(m)),
                       reinterpret_cast<std::uintptr_t>(VA::MethodTarget(m)));
    };
    return Sign(key(a), key(b));
  }
  if (ca == ocOther || cb == ocOther) {
    if (a.IsArray() && b.IsArray() && equality) return CompareArrays(a, b);
    TVarType ta = a.VType(), tb = b.VType();
    bool intfA = ta == varUnknown || ta == varDispatch, intfB = tb == varUnknown || tb == varDispatch;
    if (intfA && intfB && equality) return VA::Intf(a) == VA::Intf(b) ? 0 : cmpUnordered;
    if (ta == varError && tb == varError) return Sign(VA::RawInt(a), VA::RawInt(b));
    if (!equality) InvalidOp();
    return cmpUnordered;
  }
  if (ca == ocText && cb == ocText) {
    // Compares the bytes, so case matters and no locale is used. Two texts stay texts: "10" sorts
    // before "9", whereas "10" against the number 9 is greater.
    int c = VA::Str(a)->S.compare(VA::Str(b)->S);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // A text that does not convert to the other side's type raises here even when only equality was
  // asked; VarCompareValue catches that.
  if (ca == ocText) return Compare(ResolveText(a, cb), b, equality);
  if (cb == ocText) return Compare(a, ResolveText(b, ca), equality);
  return CompareNumbers(a, b);
}

}  // namespace

bool VarEq(const Variant& a, const Variant& b) { return Compare(a, b, true) == 0; }
bool VarNe(const Variant& a, const Variant& b) { return Compare(a, b, true) != 0; }
// An unordered result is 2, so the ordering operators test for exact values. With a NaN all four
// of them are false.
bool VarLt(const Variant& a, const Variant& b) { return Compare(a, b, false) == -1; }
bool VarLe(const Variant& a, const Variant& b) {
  int c = Compare(a, b, false);
  return c == -1 || c == 0;
}
bool VarGt(const Variant& a, const Variant& b) { return Compare(a, b, false) == 1; }
bool VarGe(const Variant& a, const Variant& b) {
  int c = Compare(a, b, false);
  return c == 1 || c == 0;
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  try {
    // Asking for equality keeps arrays and interfaces from raising. What can still raise, such as
    // a text that is not a number, is reported as not equal.
    switch (Compare(a, b, true)) {
      case -1: return vrLessThan;
      case 0: return vrEqual;
      case 1: return vrGreaterThan;
      default: return vrNotEqual;
    }
  } catch (const Exception&) {
    return vrNotEqual;
  }
}

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {

std::size_t ElementOffset(const TVarArrayRep& r, std::span<const std::int32_t> indices) {
  if (indices.size() != r.Bounds.size()) IndexError();
  std::size_t offset = 0, stride = 1;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const TVarArrayBound& b = r.Bounds[k];
    // Computed in 64 bits, since an index minus a negative low bound can leave the Int32 range.
    std::int64_t i = std::int64_t(indices[k]) - b.Low;
    if (i < 0 || i >= b.Count) IndexError();
    // The stride is the product of the lengths passed so far. With bounds 0..2 and 1..4, indices 2
    // and 3 give 2 * 1 + 2 * 3 = 8.
    offset += std::size_t(i) * stride;
    stride *= std::size_t(b.Count);
  }
  return offset;
}

// Copies the elements as Variants, so nested texts and arrays are shared with the original until
// one side changes them.
TVarArrayRep* CloneArray(const TVarArrayRep& r) {
  auto* c = new TVarArrayRep;
  c->ElemType = r.ElemType;
  c->Bounds = r.Bounds;
  c->Items = r.Items;
  return c;
}

}  // namespace

const TVarArrayRep& Variant::ArrayRep() const {
  if (!IsArray()) NotAnArray();
  return *FArr;
}

TVarArrayRep& Variant::MutableArrayRep() {
  if (!IsArray()) NotAnArray();
  // Copy on write: a shared block is cloned and this Variant moves to its own copy. Code about to
  // change elements or bounds must come through here and drop references taken from ArrayRep
  // before.
  if (FArr->Refs.load(std::memory_order_acquire) != 1) {
    TVarArrayRep* c = CloneArray(*FArr);
    // The other owners may have let go while the clone was being made, so this can still turn out
    // to be the last reference.
    if (FArr->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FArr;
    FArr = c;
  }
  return *FArr;
}

// For arrays of one dimension; with more, ElementOffset raises. The reference points into the
// block and does not survive a write to the array or its release, unlike the copy from GetElement.
const Variant& Variant::operator[](std::int32_t i) const {
  const TVarArrayRep& r = ArrayRep();
  return r.Items[ElementOffset(r, std::span<const std::int32_t>(&i, 1))];
}

Variant Variant::GetElement(std::span<const std::int32_t> indices) const {
  const TVarArrayRep& r = ArrayRep();
  return r.Items[ElementOffset(r, indices)];
}

void Variant::PutElement(const Variant& value, std::span<const std::int32_t> indices) {
  const TVarArrayRep& r = ArrayRep();
  // Indices are checked before the conversion and before any clone, so a failed call leaves the
  // array unchanged and still shared.
  std::size_t at = ElementOffset(r, indices);
  // Converted (and so copied) before the array is unshared: storing an array into itself stores
  // its former value, never a cycle.
  Variant v = r.ElemType == varVariant ? value : VarAsType(value, r.ElemType);
  // The offset stays valid across a clone because the clone has the same bounds.
  MutableArrayRep().Items[at] = std::move(v);
}

// Takes pairs of low and high bounds, first dimension first. The list 0, 2, 1, 4 gives lengths 3
// and 4 and twelve elements.
Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elemType) {
  if (bounds.empty() || bounds.size() % 2 != 0) throw EVariantError("Error creating variant or safe array");
  if (!IsSimpleType(elemType) || elemType == varEmpty || elemType == varNull)
    throw EVariantError("Variant array of type (" + VarTypeAsText(elemType) + ") cannot be created");
  auto* rep = new TVarArrayRep;
  rep->ElemType = elemType;
  std::size_t total = 1;
  for (std::size_t k = 0; k < bounds.size(); k += 2) {
    // A high bound one below the low bound gives length 0, which is allowed and makes the array
    // empty; anything lower is rejected.
    std::int64_t count = std::int64_t(bounds[k + 1]) - bounds[k] + 1;
    // Limits the element count to 2 to the 31st. Dividing the limit by count tests the product
    // before it is formed, so the multiplication cannot wrap.
    if (count < 0 || count > INT32_MAX || (count > 0 && total > (std::size_t(1) << 31) / std::size_t(count))) {
      delete rep;
      throw EVariantError("Error creating variant or safe array");
    }
    rep->Bounds.push_back({bounds[k], std::int32_t(count)});
    total *= std::size_t(count);
  }
  try {
    // The elements are copies of one zero value, so in a text array they begin by sharing a single
    // empty text.
    rep->Items.assign(total, ZeroOf(elemType));
  } catch (const std::bad_alloc&) {
    delete rep;
    throw EOutOfMemory("Out of memory creating a variant array");
  }
  return VA::MakeArray(rep);
}

Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elemType) {
  return VarArrayCreate(std::span<const std::int32_t>(bounds.begin(), bounds.size()), elemType);
}

Variant VarArrayOf(std::span<const Variant> values) {
  auto* rep = new TVarArrayRep;
  rep->ElemType = varVariant;
  // The low bound is 0. An empty list gives a valid array of length 0, whose high bound reads as
  // -1.
  rep->Bounds.push_back({0, std::int32_t(values.size())});
  rep->Items.assign(values.begin(), values.end());
  return VA::MakeArray(rep);
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

std::int32_t VarArrayDimCount(const Variant& v) noexcept {
  return v.IsArray() ? std::int32_t(VA::Arr(v).Bounds.size()) : 0;
}

namespace {
const TVarArrayBound& DimBound(const Variant& v, std::int32_t dim) {
  if (!v.IsArray()) NotAnArray();
  const TVarArrayRep& r = VA::Arr(v);
  // Dimensions are numbered from 1, and the first one is entry 0 of Bounds.
  if (dim < 1 || std::size_t(dim) > r.Bounds.size()) throw EVariantError("Variant array bounds error");
  return r.Bounds[std::size_t(dim - 1)];
}
}  // namespace

std::int32_t VarArrayLowBound(const Variant& v, std::int32_t dim) { return DimBound(v, dim).Low; }
std::int32_t VarArrayHighBound(const Variant& v, std::int32_t dim) {
  const TVarArrayBound& b = DimBound(v, dim);
  return std::int32_t(std::int64_t(b.Low) + b.Count - 1);
}

// Changes the length of the last dimension only. That index varies slowest, so existing elements
// keep their offsets: going from 3 by 4 to 3 by 5 appends three elements to the twelve, and
// shrinking cuts off the tail.
void VarArrayRedim(Variant& v, std::int32_t highBound) {
  if (!v.IsArray()) NotAnArray();
  const TVarArrayBound& last = VA::Arr(v).Bounds.back();
  std::int64_t count = std::int64_t(highBound) - last.Low + 1;
  if (count < 0) throw EVariantError("Variant array bounds error");
  std::size_t rest = 1;
  const TVarArrayRep& cr = VA::Arr(v);
  for (std::size_t k = 0; k + 1 < cr.Bounds.size(); ++k) rest *= std::size_t(cr.Bounds[k].Count);
  if (count > 0 && rest > (std::size_t(1) << 31) / std::size_t(count))
    throw EVariantError("Variant array bounds error");
  // Made while cr is still good. The next call may replace the block that cr and last refer to, so
  // neither is used after it.
  Variant zero = ZeroOf(cr.ElemType);
  TVarArrayRep& r = v.MutableArrayRep();
  r.Bounds.back().Count = std::int32_t(count);
  r.Items.resize(rest * std::size_t(count), zero);
}

// Lets the formatting code turn a Variant into text without depending on this unit. It has to run
// before formatting that goes through the hook; Null then prints as an empty text, by way of
// VarToStr.
void InitVariants() { FormatVariantHook = &VarToStr; }

}  // namespace qor
