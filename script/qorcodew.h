#pragma once
// The instruction classes and the code writer through which the compiler appends them. The
// writer counts, while emitting, how deep the operand stack can grow: that size is fixed for
// every run of the code.

#include <cstdint>
#include <vector>

#include "platform/classes/component.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"

namespace qor {


class tiValue : public TI {
  QOR_CLASS(tiValue, TI)
  explicit tiValue(TCollection* C) : TI(C) { Kind = TIKind::Value; }
  std::int32_t Execute(TStackFrame* S) override;
  Variant Value;
};

class tiSelf : public TI {
  QOR_CLASS(tiSelf, TI)
  explicit tiSelf(TCollection* C) : TI(C) { Kind = TIKind::Self; }
  std::int32_t Execute(TStackFrame* S) override;
};

class tiPop : public TI {
  QOR_CLASS(tiPop, TI)
  explicit tiPop(TCollection* C) : TI(C) { Kind = TIKind::Pop; }
  std::int32_t Execute(TStackFrame* S) override;
};

// The operators with an integer path (IntLane, IntTest, IntStep below): the routines and the run
// loop's ops take it first; anything else, and every overflow, goes to the Variant routine.
enum class TFastOp : std::uint8_t { None, Add, Sub, Mul, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, Inc, Dec };
TFastOp FastOpOf(TBinaryOp Proc) noexcept;
TFastOp FastOpOf(TUnaryOp Proc) noexcept;

class tiOne : public TI {
  QOR_CLASS(tiOne, TI)
  explicit tiOne(TCollection* C) : TI(C) { Kind = TIKind::One; }
  std::int32_t Execute(TStackFrame* S) override;
  TUnaryOp Proc = nullptr;
  TFastOp Fast = TFastOp::None;
};

class tiTwo : public TI {
  QOR_CLASS(tiTwo, TI)
  explicit tiTwo(TCollection* C) : TI(C) { Kind = TIKind::Two; }
  std::int32_t Execute(TStackFrame* S) override;
  TBinaryOp Proc = nullptr;
  TFastOp Fast = TFastOp::None;
};

// The one integer path of the operators: x op y for two plain 32-bit integers (tested with one
// compare of their type words), or for a 64-bit integer (an Int64 property) with an integer; the
// result is the one the operator's Variant routine gives. False when that routine must decide
// (division by zero, a result beyond its width, every other type). R may be A or B. Division is
// done in 32 bits where it can: the 64-bit divide costs several times more.
constexpr bool IsCompare(TFastOp Op) noexcept { return Op >= TFastOp::Eq && Op <= TFastOp::Ge; }
template <TFastOp Op, class T>
[[gnu::always_inline]] inline bool IntCompare(T x, T y) noexcept {
  if constexpr (Op == TFastOp::Eq) return x == y;
  else if constexpr (Op == TFastOp::Ne) return x != y;
  else if constexpr (Op == TFastOp::Lt) return x < y;
  else if constexpr (Op == TFastOp::Le) return x <= y;
  else if constexpr (Op == TFastOp::Gt) return x > y;
  else return x >= y;
}
// x op y for the three operators whose result can leave the width: false when it does.
template <TFastOp Op, class T>
[[gnu::always_inline]] inline bool CheckedArith(T x, T y, T& r) noexcept {
  if constexpr (Op == TFastOp::Add) return !__builtin_add_overflow(x, y, &r);
  else if constexpr (Op == TFastOp::Sub) return !__builtin_sub_overflow(x, y, &r);
  else return !__builtin_mul_overflow(x, y, &r);
}
// The comparisons of integers of other widths (out of line: the rare case).
bool WideTest(TFastOp Op, const Variant& A, const Variant& B, bool& T) noexcept;
// The 64-bit lane of the arithmetic, for operands that are not both plain 32-bit integers: a
// 64-bit integer with an integer of either width gives a 64-bit one.
// The same for A and the whole number y.
template <TFastOp Op>
[[gnu::always_inline]] inline bool WideLane(const Variant& A, std::int64_t y, Variant& R) noexcept {
  if constexpr (Op != TFastOp::Add && Op != TFastOp::Sub && Op != TFastOp::Mul) {
    return false;
  } else {
    if (!(A.IsPlainInt64() || A.IsPlainInteger())) return false;
    std::int64_t r;
    if (!CheckedArith<Op>(A.PlainWhole(), y, r)) return false;
    R.SetPlainInt64(r);
    return true;
  }
}
template <TFastOp Op>
[[gnu::always_inline]] inline bool WideLane(const Variant& A, const Variant& B, Variant& R) noexcept {
  // Not both 32-bit ones: taken when both are plain integers of either width.
  return (B.IsPlainInt64() || B.IsPlainInteger()) && WideLane<Op>(A, B.PlainWhole(), R);
}
// A comparison's answer into T.
template <TFastOp Op>
[[gnu::always_inline]] inline bool IntTest(const Variant& A, const Variant& B, bool& T) noexcept {
  if (!Variant::BothPlainIntegers(A, B)) [[unlikely]]
    return WideTest(Op, A, B, T);
  T = IntCompare<Op>(A.PlainInteger(), B.PlainInteger());
  return true;
}
// The arithmetic of two plain 32-bit integers into r: false when the result leaves 32 bits or the
// operator's routine must decide (division by zero).
template <TFastOp Op>
[[gnu::always_inline]] inline bool Int32Lane(std::int32_t x, std::int32_t y, std::int32_t& r) noexcept {
  if constexpr (Op == TFastOp::Add || Op == TFastOp::Sub || Op == TFastOp::Mul) {
    return CheckedArith<Op>(x, y, r);
  } else if constexpr (Op == TFastOp::IntDiv) {
    if (y == 0) return false;
    // -x for y = -1: beyond 32 bits only for the smallest integer.
    if (y == -1) return !__builtin_sub_overflow(0, x, &r);
    r = x / y;
    return true;
  } else if constexpr (Op == TFastOp::Mod) {
    if (y == 0) return false;
    r = y == -1 ? 0 : x % y;
    return true;
  } else {
    return false;
  }
}
template <TFastOp Op>
[[gnu::always_inline]] inline bool IntLane(const Variant& A, const Variant& B, Variant& R) noexcept {
  if constexpr (IsCompare(Op)) {
    bool t;
    if (!IntTest<Op>(A, B, t)) return false;
    R = Variant(t);
    return true;
  } else {
    if (!Variant::BothPlainIntegers(A, B)) [[unlikely]]
      return WideLane<Op>(A, B, R);
    std::int32_t r;
    if (!Int32Lane<Op>(A.PlainInteger(), B.PlainInteger(), r)) return false;
    R.SetPlainInteger(r);
    return true;
  }
}
// A + 1 (Delta 1) or A - 1 (Delta -1): the path of the step operators (Inc, Dec).
template <int Delta>
[[gnu::always_inline]] inline bool IntStep(const Variant& A, Variant& R) noexcept {
  if (!A.IsPlainInteger()) [[unlikely]]
    return WideLane<(Delta > 0 ? TFastOp::Add : TFastOp::Sub)>(A, std::int64_t(1), R);
  std::int32_t r;
  if (__builtin_add_overflow(A.PlainInteger(), Delta, &r)) return false;
  R.SetPlainInteger(r);
  return true;
}
// The same for an operator known only at run time (Inc and Dec take A alone).
bool IntLane(TFastOp Op, const Variant& A, const Variant& B, Variant& R) noexcept;

class tiArray : public TI {
  QOR_CLASS(tiArray, TI)
  explicit tiArray(TCollection* C) : TI(C) { Kind = TIKind::Array; }
  std::int32_t Execute(TStackFrame* S) override;
  std::int32_t Size = 0;
};

// The abstract carriers of an item.
class tiGet : public TI {
  QOR_CLASS(tiGet, TI)
  explicit tiGet(TCollection* C) : TI(C) {}
  TConstItem* Item = nullptr;
};
class tiSet : public TI {
  QOR_CLASS(tiSet, TI)
  explicit tiSet(TCollection* C) : TI(C) {}
  TValueItem* Item = nullptr;
};
class tiVar : public TI {
  QOR_CLASS(tiVar, TI)
  explicit tiVar(TCollection* C) : TI(C) {}
  TVarItem* Item = nullptr;
};
class tiParam : public TI {
  QOR_CLASS(tiParam, TI)
  explicit tiParam(TCollection* C) : TI(C) {}
  TParamItem* Item = nullptr;
};
class tiEntry : public TI {
  QOR_CLASS(tiEntry, TI)
  explicit tiEntry(TCollection* C) : TI(C) {}
  TEntryItem* Item() const noexcept { return FItem; }
  // Also takes the routine's parameters (their count and flags) for the calls.
  void SetItem(TEntryItem* Value);
  std::int32_t ParamCount() const noexcept { return std::int32_t(FParams.size()); }
  const std::vector<TParamItem*>& Params() const noexcept { return FParams; }

 protected:
  TEntryItem* FItem = nullptr;
  std::vector<TParamItem*> FParams;
};

class tiGetVar : public tiVar {
  QOR_CLASS(tiGetVar, tiVar)
  explicit tiGetVar(TCollection* C) : tiVar(C) { Kind = TIKind::GetVar; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiSetVar : public tiVar {
  QOR_CLASS(tiSetVar, tiVar)
  explicit tiSetVar(TCollection* C) : tiVar(C) { Kind = TIKind::SetVar; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiGetParam : public tiParam {
  QOR_CLASS(tiGetParam, tiParam)
  explicit tiGetParam(TCollection* C) : tiParam(C) { Kind = TIKind::GetParam; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiSetParam : public tiParam {
  QOR_CLASS(tiSetParam, tiParam)
  explicit tiSetParam(TCollection* C) : tiParam(C) { Kind = TIKind::SetParam; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiGetExt : public tiGet {
  QOR_CLASS(tiGetExt, tiGet)
  explicit tiGetExt(TCollection* C) : tiGet(C) { Kind = TIKind::GetExt; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiSetExt : public tiSet {
  QOR_CLASS(tiSetExt, tiSet)
  explicit tiSetExt(TCollection* C) : tiSet(C) { Kind = TIKind::SetExt; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiGetArray : public TI {
  QOR_CLASS(tiGetArray, TI)
  explicit tiGetArray(TCollection* C) : TI(C) { Kind = TIKind::GetArray; }
  std::int32_t Execute(TStackFrame* S) override;
  TConstArrayItem* Item = nullptr;
};
class tiSetArray : public TI {
  QOR_CLASS(tiSetArray, TI)
  explicit tiSetArray(TCollection* C) : TI(C) { Kind = TIKind::SetArray; }
  std::int32_t Execute(TStackFrame* S) override;
  TArrayItem* Item = nullptr;
};
class tiConstEntry : public tiEntry {
  QOR_CLASS(tiConstEntry, tiEntry)
  explicit tiConstEntry(TCollection* C) : tiEntry(C) { Kind = TIKind::ConstEntry; }
  std::int32_t Execute(TStackFrame* S) override;
  // The call for Instance, with the arguments on the stack (the instance's slot already taken).
  // A compiled routine is run straight from here (qorcodei.cpp).
  void CallFor(TStackFrame* S, TObject* Instance);

 private:
  // The run loop's call op makes a native routine's call straight away.
  friend class TICode;
  // Every other call: a native routine, a stack short of the arguments.
  void CallOther(TStackFrame* S, TObject* Instance);
};
class tiVarEntry : public tiEntry {
  QOR_CLASS(tiVarEntry, tiEntry)
  explicit tiVarEntry(TCollection* C) : tiEntry(C) { Kind = TIKind::VarEntry; }
  std::int32_t Execute(TStackFrame* S) override;
};
class tiGoto : public tiJump {
  QOR_CLASS(tiGoto, tiJump)
  tiGoto(TCollection* C, TLabelItem* L) : tiJump(C, L) { Kind = TIKind::Goto; }
  std::int32_t Execute(TStackFrame* S) override;
};
// Jumps when the popped value is false.
class tiIf : public tiJump {
  QOR_CLASS(tiIf, tiJump)
  tiIf(TCollection* C, TLabelItem* L) : tiJump(C, L) { Kind = TIKind::If; }
  std::int32_t Execute(TStackFrame* S) override;
};

class TCodeWriter : public TComponent {
  QOR_CLASS(TCodeWriter, TComponent)
  explicit TCodeWriter(TComponent* AOwner);
  ~TCodeWriter() override;

  TICode* Code() const noexcept { return FCode; }
  std::int32_t CodeSize() const { return FCode->Count(); }
  std::int32_t LabelCount() const { return FCode->Labels()->Count(); }
  std::int32_t Depth() const noexcept { return FDepth; }
  std::int32_t StackSize() const noexcept { return FStackSize; }

  void AdjustStack(std::int32_t Delta) noexcept;
  void Push() noexcept { AdjustStack(1); }
  void Pop() noexcept { AdjustStack(-1); }
  TLabelItem* NewLabel();
  // True when every label is consistent.
  bool Link() const;
  std::int32_t Execute(TStackFrame* AStack);

  tiValue* EmitValue(const Variant& V);
  tiSelf* EmitSelf();
  tiPop* EmitPop();
  tiOne* EmitOne(TUnaryOp Proc);
  tiTwo* EmitTwo(TBinaryOp Proc);
  tiArray* EmitArray(std::int32_t N);
  // A registered constant gives its value; variables and parameters their frame slots; any other
  // item is read for the object on the stack.
  TI* EmitGet(TCompItem* Item);
  TI* EmitSet(TCompItem* Item);
  tiGetVar* EmitGetVar(TVarItem* Item);
  tiSetVar* EmitSetVar(TVarItem* Item);
  tiGetParam* EmitGetParam(TParamItem* Item);
  tiSetParam* EmitSetParam(TParamItem* Item);
  tiGetArray* EmitGetArray(TConstArrayItem* Item);
  tiSetArray* EmitSetArray(TArrayItem* Item);
  // tiVarEntry when a parameter of the routine is var, else tiConstEntry.
  tiEntry* EmitCall(TEntryItem* Entry);
  tiGoto* EmitGoto(TLabelItem* Label);
  tiIf* EmitIf(TLabelItem* Label);

 protected:
  // Hands the instructions over to the caller, who frees them.
  TICode* ReleaseCode() noexcept { return std::exchange(FCode, nullptr); }

 private:
  TICode* FCode;
  std::int32_t FDepth = 0;
  std::int32_t FStackSize = 0;
};

// ---------------------------------------------------------------------------------------------
// The simple instructions, inline: the run loop calls them directly by kind.

inline std::int32_t tiValue::Execute(TStackFrame* S) {
  S->Push(Value);
  return 0;
}

inline std::int32_t tiSelf::Execute(TStackFrame* S) {
  Variant v;
  ObjectToVariant(S->Owner, v);
  S->Push(std::move(v));
  return 0;
}

inline std::int32_t tiPop::Execute(TStackFrame* S) {
  S->PopSlot();
  return 0;
}

inline std::int32_t tiOne::Execute(TStackFrame* S) {
  if (S->Top <= 0) S->Underflow();
  Variant& x = S->Data[S->Top - 1];
  Variant r;
  Proc(x, r);
  x = std::move(r);
  return 0;
}

inline std::int32_t tiTwo::Execute(TStackFrame* S) {
  if (S->Top <= 1) S->Underflow();
  Variant r;
  Proc(S->Data[S->Top - 2], S->Data[S->Top - 1], r);
  --S->Top;
  S->Data[S->Top - 1] = std::move(r);
  return 0;
}

namespace detail {
// The local-variable frame (the stack's parent) and the parameter frame (its parent), as value
// frames; nil lets the item raise its own error.
inline TValueFrame* LocalFrame(TStackFrame* S) noexcept {
  TDataFrame* f = S->Parent;
  return f && f->IsValueFrame() ? static_cast<TValueFrame*>(f) : nullptr;
}
inline TValueFrame* ParamFrame(TStackFrame* S) noexcept {
  TDataFrame* f = S->Parent ? S->Parent->Parent : nullptr;
  return f && f->IsValueFrame() ? static_cast<TValueFrame*>(f) : nullptr;
}
}  // namespace detail

inline std::int32_t tiGetVar::Execute(TStackFrame* S) {
  S->Push(Item->FrameSlot(detail::LocalFrame(S)));
  return 0;
}

inline std::int32_t tiSetVar::Execute(TStackFrame* S) {
  Variant& v = S->PopSlot();
  Item->FrameSlot(detail::LocalFrame(S)) = std::move(v);
  return 0;
}

inline std::int32_t tiGetParam::Execute(TStackFrame* S) {
  if (Item->Flags & pfVar) {
    Variant v;
    Item->GetValue(detail::ParamFrame(S), v);
    S->Push(std::move(v));
  } else {
    S->Push(Item->FrameSlot(detail::ParamFrame(S)));
  }
  return 0;
}

inline std::int32_t tiSetParam::Execute(TStackFrame* S) {
  Variant v = std::move(S->PopSlot());
  if (Item->Flags & pfVar)
    Item->SetValue(detail::ParamFrame(S), v);
  else
    Item->FrameSlot(detail::ParamFrame(S)) = std::move(v);
  return 0;
}

inline std::int32_t tiGetExt::Execute(TStackFrame* S) {
  if (S->Top <= 0) S->Underflow();
  Variant& slot = S->Data[S->Top - 1];
  Variant v;
  Item->GetValue(VariantToObject(slot), v);
  slot = std::move(v);
  return 0;
}

inline std::int32_t tiSetExt::Execute(TStackFrame* S) {
  Variant v = std::move(S->PopSlot());
  TObject* o = VariantToObject(S->PopSlot());
  Item->SetValue(o, v);
  return 0;
}

inline std::int32_t tiGoto::Execute(TStackFrame*) { return 0; }

inline std::int32_t tiIf::Execute(TStackFrame* S) {
  const Variant& v = S->PopSlot();
  return (v.IsPlainBoolean() ? v.PlainBoolean() : v.AsBoolean()) ? -1 : 0;
}

void InitQorCodewUnit();

}  // namespace qor
