#include "script/qorroutines.h"

namespace qor {

int CompareFloat(long double X, long double Y) noexcept {
  long double d = X - Y;
  if (d < -FloatTolerance) return -1;
  if (d > FloatTolerance) return 1;
  return 0;
}

namespace {
bool IsClearOperand(const Variant& V) noexcept { return V.VType() == varEmpty || V.VType() == varNull; }
// Casting to Empty or Null itself, or to an array type, is no conversion anybody could fail.
bool CastTarget(const Variant& V) noexcept {
  TVarType t = V.VType();
  return t != varEmpty && t != varNull && !(t & varArray);
}
}  // namespace

void CheckNullOperands(const Variant& A, const Variant& B) {
  if (IsClearOperand(A)) {
    if (CastTarget(B)) (void)VarAsType(A, TVarType(B.VType() & varTypeMask));
  } else if (IsClearOperand(B)) {
    if (CastTarget(A)) (void)VarAsType(B, TVarType(A.VType() & varTypeMask));
  }
}

void ClearVariant(Variant& V) noexcept { V.Clear(); }

void ClearVariants(Variant* Values, std::int32_t High) noexcept {
  if (!Values) return;
  for (std::int32_t i = 0; i <= High; ++i) Values[i].Clear();
}

}  // namespace qor
