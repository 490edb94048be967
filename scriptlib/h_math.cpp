#include "scriptlib/h_math.h"

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// A result the floating-point unit would give as not-a-number or infinity is an error instead.
double Checked(double R, const char* Routine) {
  if (!std::isfinite(R)) throw EInvalidOp(std::string(Routine) + ": invalid floating-point operation");
  return R;
}

// The 32-bit integer's absolute value; that of its lowest value does not fit 32 bits and comes
// as a 64-bit integer.
Variant AbsFunc(int X) {
  if (X == std::numeric_limits<int>::min()) return Variant(-std::int64_t(X));
  return Variant(std::int32_t(X < 0 ? -X : X));
}

double LnFunc(double X) { return Checked(std::log(X), "Ln"); }
double ExpFunc(double X) { return Checked(std::exp(X), "Exp"); }
double LnXP1Func(double X) { return Checked(std::log1p(X), "LnXP1"); }
double FracFunc(double X) { return X - std::trunc(X); }
double IntFunc(double X) { return std::trunc(X); }

int CeilFunc(double X) {
  const double c = std::ceil(X);
  if (!(c >= std::numeric_limits<int>::min() && c <= std::numeric_limits<int>::max()))
    throw ERangeError("Ceil: the result is beyond the 32-bit integer range");
  return int(c);
}

constexpr TBindLine Lines[] = {
    Func("Abs", "0", Routine<&AbsFunc>),     Func("Ln", "0", Routine<&LnFunc>),
    Func("Exp", "0", Routine<&ExpFunc>),     Func("LnXP1", "0", Routine<&LnXP1Func>),
    Func("Frac", "0", Routine<&FracFunc>),   Func("Int", "0", Routine<&IntFunc>),
    Func("Ceil", "0", Routine<&CeilFunc>),
};

}  // namespace

void RegisterMathBindings() { RegisterLines(Lines); }

}  // namespace qor
