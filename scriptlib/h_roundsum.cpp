#include "scriptlib/h_roundsum.h"

#include <cmath>

#include "platform/rtl/exceptions.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

constexpr long double Scale = 10000.0L;

// The rule of a mode on x >= 0: 1 halves away from zero, 2 toward zero, 3 away from zero,
// 4 halves toward zero.
long double Rule(std::int32_t Mode, long double X) {
  const long double whole = std::truncl(X), frac = X - whole;
  switch (Mode) {
    case 1: return frac >= 0.5L ? whole + 1 : whole;
    case 2: return whole;
    case 3: return frac > 0 ? whole + 1 : whole;
    default: return frac > 0.5L ? whole + 1 : whole;
  }
}

std::int64_t ToCurrency(long double Scaled) {
  if (!(std::fabs(Scaled) <= 9223372036854775807.0L) || std::fabs(Scaled) >= 9223372036854775808.0L)
    throw EOverflow("ROUNDSUM: the result is beyond the currency range");
  return std::int64_t(Scaled);
}

}  // namespace

std::int64_t RoundSum(std::int64_t Sum, std::int64_t Step, std::int32_t Mode) {
  if (Mode < 1 || Mode > 4 || Step == 0) return Sum;
  const long double sign = Sum < 0 ? -1 : 1;
  const long double a = std::fabs(static_cast<long double>(Sum));
  if (Step > 0) {
    // Both stored integers carry the same scale: their quotient is the count of steps.
    const long double q = Rule(Mode, a / static_cast<long double>(Step));
    return ToCurrency(sign * q * static_cast<long double>(Step));
  }
  // |Step| parts of one: the product of the two stored integers is exact, then scaled once.
  const long double per = std::fabs(static_cast<long double>(Step));
  const long double q = Rule(Mode, a * per / (Scale * Scale));
  return ToCurrency(std::roundl(sign * q * Scale * Scale / per));
}

namespace {

template <std::int32_t Mode>
Variant RoundSumOf(const Variant& Sum, const Variant& Step) {
  return Variant::Currency(RoundSum(Sum.AsCurrency(), Step.AsCurrency(), Mode));
}

Variant RoundSumFunc(const Variant& Sum, const Variant& Step, int Mode) {
  return Variant::Currency(RoundSum(Sum.AsCurrency(), Step.AsCurrency(), Mode));
}

constexpr TBindLine Lines[] = {
    Func("ROUNDSUM1", "0 0", Routine<&RoundSumOf<1>>),
    Func("ROUNDSUM2", "0 0", Routine<&RoundSumOf<2>>),
    Func("ROUNDSUM3", "0 0", Routine<&RoundSumOf<3>>),
    Func("ROUNDSUM4", "0 0", Routine<&RoundSumOf<4>>),
    Func("ROUNDSUM", "0 0 0", Routine<&RoundSumFunc>),
};

}  // namespace

void RegisterRoundSumBindings() { RegisterLines(Lines); }

}  // namespace qor
