#pragma once
// The operator routines of the script language. A tiOne or tiTwo instruction holds one of them
// and calls it with operands taken from the operand stack; A is the left operand (pushed first).
// They follow the Variant type's own operations with three additions: division by zero answers
// the dividend, comparisons where a number takes part allow a difference of 0.0001, and an empty
// or Null comparison operand is first checked for conversion to the other operand's type.

#include "platform/rtl/variant.h"

namespace qor {

using TUnaryOp = void (*)(const Variant& A, Variant& R);
using TBinaryOp = void (*)(const Variant& A, const Variant& B, Variant& R);

void OpAdd(const Variant& A, const Variant& B, Variant& R);
void OpSub(const Variant& A, const Variant& B, Variant& R);
void OpMul(const Variant& A, const Variant& B, Variant& R);
void OpDivide(const Variant& A, const Variant& B, Variant& R);  // "/": A when B = 0
void OpIntDiv(const Variant& A, const Variant& B, Variant& R);  // "div": A when B = 0
void OpMod(const Variant& A, const Variant& B, Variant& R);     // "mod": fails on 0
void OpShl(const Variant& A, const Variant& B, Variant& R);
void OpShr(const Variant& A, const Variant& B, Variant& R);
void OpAnd(const Variant& A, const Variant& B, Variant& R);
void OpOr(const Variant& A, const Variant& B, Variant& R);
void OpXor(const Variant& A, const Variant& B, Variant& R);
void OpNot(const Variant& A, Variant& R);
void OpNeg(const Variant& A, Variant& R);
void OpEqual(const Variant& A, const Variant& B, Variant& R);
void OpNotEqual(const Variant& A, const Variant& B, Variant& R);
void OpLess(const Variant& A, const Variant& B, Variant& R);
void OpLessEqual(const Variant& A, const Variant& B, Variant& R);
void OpGreater(const Variant& A, const Variant& B, Variant& R);
void OpGreaterEqual(const Variant& A, const Variant& B, Variant& R);
// The steps of ascending and descending for loops.
void OpInc(const Variant& A, Variant& R);
void OpDec(const Variant& A, Variant& R);

// True for the type codes the comparisons treat as numbers: smallint, integer, single, double,
// currency, Boolean, shortint, byte, word, longword and int64 (not date, qword or texts).
bool IsComparedAsNumber(TVarType T) noexcept;

}  // namespace qor
