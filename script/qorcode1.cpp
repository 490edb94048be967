#include "script/qorcode1.h"

#include "script/qorroutines.h"

namespace qor {

namespace {

bool IsZero(const Variant& B) {
  // Plain numbers decide at once; everything else by the Variant equality with the integer 0.
  switch (B.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      if (!B.IsObject()) return B.AsInt64() == 0;
      break;
    case varDouble: case varSingle:
      if (!B.IsMethod()) return B.AsDouble() == 0.0;
      break;
    default:
      break;
  }
  return VarEq(B, Variant(0));
}

long double NumberOf(const Variant& V) {
  switch (V.VType() & varTypeMask) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return static_cast<long double>(V.AsInt64());
    default:
      return static_cast<long double>(V.AsDouble());
  }
}

enum TCmp { cmpEq, cmpNe, cmpLt, cmpLe, cmpGt, cmpGe };

bool IsPlainInteger(const Variant& V) noexcept {
  switch (V.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return !V.IsObject();
    default:
      return false;
  }
}

template <TCmp K>
bool Decide(int c) noexcept {
  if constexpr (K == cmpEq) return c == 0;
  else if constexpr (K == cmpNe) return c != 0;
  else if constexpr (K == cmpLt) return c < 0;
  else if constexpr (K == cmpLe) return c <= 0;
  else if constexpr (K == cmpGt) return c > 0;
  else return c >= 0;
}

template <TCmp K>
void Compare(const Variant& A, const Variant& B, Variant& R) {
  // Two integers differ by at least 1 or not at all: the tolerance cannot change the answer, so
  // loop conditions compare them directly.
  if (IsPlainInteger(A) && IsPlainInteger(B)) {
    std::int64_t a = A.AsInt64(), b = B.AsInt64();
    R = Variant(Decide<K>(a < b ? -1 : a > b ? 1 : 0));
    return;
  }
  CheckNullOperands(A, B);
  bool res;
  if (IsComparedAsNumber(A.VType()) || IsComparedAsNumber(B.VType())) {
    int c = CompareFloat(NumberOf(A), NumberOf(B));
    if constexpr (K == cmpEq) res = c == 0;
    else if constexpr (K == cmpNe) res = c != 0;
    else if constexpr (K == cmpLt) res = c < 0;
    else if constexpr (K == cmpLe) res = c <= 0;
    else if constexpr (K == cmpGt) res = c > 0;
    else res = c >= 0;
  } else {
    if constexpr (K == cmpEq) res = VarEq(A, B);
    else if constexpr (K == cmpNe) res = !VarEq(A, B);
    else if constexpr (K == cmpLt) res = VarLt(A, B);
    else if constexpr (K == cmpLe) res = VarLe(A, B);
    else if constexpr (K == cmpGt) res = VarGt(A, B);
    else res = VarGe(A, B);
  }
  R = Variant(res);
}

}  // namespace

bool IsComparedAsNumber(TVarType T) noexcept {
  switch (T & varTypeMask) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varBoolean: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return (T & varArray) == 0;
    default:
      return false;
  }
}

void OpAdd(const Variant& A, const Variant& B, Variant& R) {
  // The loop counters of scripts are plain integers: spare them the general promotion.
  if (A.VType() == varInteger && B.VType() == varInteger && !A.IsObject() && !B.IsObject()) {
    std::int64_t s = A.AsInt64() + B.AsInt64();
    if (s >= INT32_MIN && s <= INT32_MAX) {
      R = Variant(static_cast<std::int32_t>(s));
      return;
    }
  }
  R = VarAdd(A, B);
}
void OpSub(const Variant& A, const Variant& B, Variant& R) { R = VarSub(A, B); }
void OpMul(const Variant& A, const Variant& B, Variant& R) { R = VarMul(A, B); }
void OpDivide(const Variant& A, const Variant& B, Variant& R) { R = IsZero(B) ? A : VarDiv(A, B); }
void OpIntDiv(const Variant& A, const Variant& B, Variant& R) { R = IsZero(B) ? A : VarIntDiv(A, B); }
void OpMod(const Variant& A, const Variant& B, Variant& R) { R = VarMod(A, B); }
void OpShl(const Variant& A, const Variant& B, Variant& R) { R = VarShl(A, B); }
void OpShr(const Variant& A, const Variant& B, Variant& R) { R = VarShr(A, B); }
void OpAnd(const Variant& A, const Variant& B, Variant& R) { R = VarAnd(A, B); }
void OpOr(const Variant& A, const Variant& B, Variant& R) { R = VarOr(A, B); }
void OpXor(const Variant& A, const Variant& B, Variant& R) { R = VarXor(A, B); }
void OpNot(const Variant& A, Variant& R) { R = VarNot(A); }
void OpNeg(const Variant& A, Variant& R) { R = VarNeg(A); }
void OpEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpEq>(A, B, R); }
void OpNotEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpNe>(A, B, R); }
void OpLess(const Variant& A, const Variant& B, Variant& R) { Compare<cmpLt>(A, B, R); }
void OpLessEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpLe>(A, B, R); }
void OpGreater(const Variant& A, const Variant& B, Variant& R) { Compare<cmpGt>(A, B, R); }
void OpGreaterEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpGe>(A, B, R); }
void OpInc(const Variant& A, Variant& R) { OpAdd(A, Variant(1), R); }
void OpDec(const Variant& A, Variant& R) { R = VarSub(A, Variant(1)); }

}  // namespace qor
