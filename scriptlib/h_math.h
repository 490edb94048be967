#pragma once
// Math bindings: Abs, Ln, Exp, LnXP1, Frac, Int, Ceil.

namespace qor {

void RegisterMathBindings();

}  // namespace qor
