#pragma once
// Currency rounding for scripts: ROUNDSUM1..ROUNDSUM4 (one rule each) and ROUNDSUM (the rule by
// number).

#include <cstdint>

namespace qor {

// Sum and Step as currency (the amount times 10000); Mode 1..4 picks the rule, any other returns
// Sum. A positive Step is the unit to round to, a negative one asks for fractions 1/|Step|, zero
// leaves Sum. A result beyond the currency range raises EOverflow.
std::int64_t RoundSum(std::int64_t Sum, std::int64_t Step, std::int32_t Mode);

void RegisterRoundSumBindings();

}  // namespace qor
