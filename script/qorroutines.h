#pragma once
// Small Variant and float helpers that the script engine shares with the field writers: the
// tolerant float comparison, the Null check of comparison operands and the clearing of Variants.

#include <cstdint>

#include "platform/rtl/variant.h"

namespace qor {

// The tolerance of every numeric comparison of scripts and of the field writers.
constexpr long double FloatTolerance = 0.0001L;

// -1 when X - Y is below -0.0001, 1 when it is above 0.0001, else 0 (NaN included).
int CompareFloat(long double X, long double Y) noexcept;

// When A is empty or Null, A is cast to B's type; otherwise when B is empty or Null, B is cast to
// A's type. The cast value is dropped: the operands stay as they are, and the only effect is the
// cast's error when the value does not convert.
void CheckNullOperands(const Variant& A, const Variant& B);

void ClearVariant(Variant& V) noexcept;
// Elements 0..High of a run of Variants.
void ClearVariants(Variant* Values, std::int32_t High) noexcept;

}  // namespace qor
