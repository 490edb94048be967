/*
 * Runs the array and call instructions, gives the integer path of the operators its run-time entry
 * points, and implements the writer that appends instructions to a TICode. An instruction takes
 * its operands from the top of the TStackFrame and leaves its result, if it has one, where they
 * began. The Emit methods record the same net stack change that the matching Execute makes, so the
 * two must be changed together or StackSize no longer fits the code. Calls take one of two routes,
 * chosen when they are emitted: arguments used in place on the stack, or copied so that var
 * parameters can be written back.
 */
#include "script/qorcodew.h"

#include "platform/classes/classbuilder.h"
#include "script/qorcodei.h"
#include "script/qorroutines.h"

namespace qor {

std::int32_t tiArray::Execute(TStackFrame* S) {
  // A negative Size counts as 0. The bounds are then 0 to -1, the loop does not run, and an empty
  // array is pushed.
  std::int32_t n = Size < 0 ? 0 : Size;
  Variant a = VarArrayCreate({0, n - 1}, varVariant);
  // The last element was pushed last, so the array is filled from its high end. With 10, 20, 30 on
  // the stack, 30 goes to index 2 and 10 to index 0.
  for (std::int32_t i = n - 1; i >= 0; --i) a.Put(i, S->PopSlot());
  S->Push(std::move(a));
  return 0;
}

std::int32_t tiGetArray::Execute(TStackFrame* S) {
  std::int32_t dims = Item->DimCount;
  // The object lies below its indexes, so the frame must take the indexes before the object can be
  // popped.
  TInternalParamFrame pf(Item->Cls(), dims, S);
  TObject* o = VariantToObject(S->PopSlot());
  // The result is built outside the stack, because the push reuses slots that the indexes and the
  // object still occupy during GetValue.
  Variant r;
  Item->GetValue(o, std::span<const Variant>(pf.Data, std::size_t(dims)), r);
  S->Push(std::move(r));
  return 0;
}

std::int32_t tiSetArray::Execute(TStackFrame* S) {
  // The new value lies above the indexes and the object. It is moved into a local because PopSlot
  // returns a reference to the stack slot itself.
  Variant v = std::move(S->PopSlot());
  std::int32_t dims = Item->DimCount;
  TInternalParamFrame pf(Item->Cls(), dims, S);
  TObject* o = VariantToObject(S->PopSlot());
  Item->SetValue(o, std::span<const Variant>(pf.Data, std::size_t(dims)), v);
  return 0;
}

namespace {
// An integer of any width up to 64 bits that came from no object.
bool IsWholeNumber(const Variant& V) noexcept {
  switch (V.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return !V.IsObject();
    default:
      return false;
  }
}
}  // namespace

// The return value says whether the comparison was decided; its answer is in T, which stays
// untouched on false. Both operands are widened to 64 bits first, so a byte 200 and an Int64 200
// are equal.
bool WideTest(TFastOp Op, const Variant& A, const Variant& B, bool& T) noexcept {
  // Two integers differ by at least 1 or not at all: the comparison's tolerance cannot change
  // the answer.
  if (!IsWholeNumber(A) || !IsWholeNumber(B)) return false;
  const std::int64_t x = A.AsInt64(), y = B.AsInt64();
  switch (Op) {
    case TFastOp::Eq: T = IntCompare<TFastOp::Eq>(x, y); return true;
    case TFastOp::Ne: T = IntCompare<TFastOp::Ne>(x, y); return true;
    case TFastOp::Lt: T = IntCompare<TFastOp::Lt>(x, y); return true;
    case TFastOp::Le: T = IntCompare<TFastOp::Le>(x, y); return true;
    case TFastOp::Gt: T = IntCompare<TFastOp::Gt>(x, y); return true;
    case TFastOp::Ge: T = IntCompare<TFastOp::Ge>(x, y); return true;
    default: return false;
  }
}

// Turns the run-time operator into the matching template instance. False, which TFastOp::None also
// gives, leaves R unchanged, and the caller must then use the operator's Variant routine.
bool IntLane(TFastOp Op, const Variant& A, const Variant& B, Variant& R) noexcept {
  switch (Op) {
    case TFastOp::Add: return IntLane<TFastOp::Add>(A, B, R);
    case TFastOp::Sub: return IntLane<TFastOp::Sub>(A, B, R);
    case TFastOp::Mul: return IntLane<TFastOp::Mul>(A, B, R);
    case TFastOp::IntDiv: return IntLane<TFastOp::IntDiv>(A, B, R);
    case TFastOp::Mod: return IntLane<TFastOp::Mod>(A, B, R);
    case TFastOp::Eq: return IntLane<TFastOp::Eq>(A, B, R);
    case TFastOp::Ne: return IntLane<TFastOp::Ne>(A, B, R);
    case TFastOp::Lt: return IntLane<TFastOp::Lt>(A, B, R);
    case TFastOp::Le: return IntLane<TFastOp::Le>(A, B, R);
    case TFastOp::Gt: return IntLane<TFastOp::Gt>(A, B, R);
    case TFastOp::Ge: return IntLane<TFastOp::Ge>(A, B, R);
    case TFastOp::Inc: return IntStep<1>(A, R);
    case TFastOp::Dec: return IntStep<-1>(A, R);
    default: return false;
  }
}

// The parameter list is a copy taken here, and ParamCount and the calls rely on it. Clearing it
// first leaves no parameters of the former item behind when Value is null or has no entry class.
void tiEntry::SetItem(TEntryItem* Value) {
  FItem = Value;
  FParams.clear();
  if (Value)
    if (TEntryCls* c = Value->EntryCls()) FParams = c->Params();
}

std::int32_t tiConstEntry::Execute(TStackFrame* S) {
  const std::int32_t n = ParamCount();
  // The callee sees the caller's stack slots: no argument is copied.
  TInternalParamFrame pf(FItem->Cls(), n, S);
  TObject* o = VariantToObject(S->PopSlot());
  Variant r;
  // Call takes the highest argument index, not the count: 1 for two arguments, -1 for none.
  FItem->Call(o, pf.Data, n - 1, r);
  S->Push(std::move(r));
  return 0;
}

void tiConstEntry::CallOther(TStackFrame* S, TObject* Instance) {
  const std::int32_t n = ParamCount();
  // The arguments are the top n slots, as Execute's parameter frame sees them.
  if (n < 0 || S->Top < n) TInternalParamFrame(FItem->Cls(), n, S);
  // Lowering Top first leaves the arguments readable above it until the result is pushed. With Top
  // 5 and two arguments, args covers slots 3 and 4, and the result then goes into slot 3.
  S->Top -= n;
  Variant* args = S->Data + S->Top;
  Variant r;
  FItem->Call(Instance, args, n - 1, r);
  S->Push(std::move(r));
}

namespace {
// A var argument: the item the caller named and the object it is read for. A member of an object
// comes as the array [object, item]; a local variable or parameter as the item alone, read in the
// caller's frames.
struct TVarTarget {
  TObject* Item = nullptr;
  TObject* Instance = nullptr;
};
// Only an array of exactly two elements counts as an object and item pair. Its lower bound is
// read, not assumed to be 0; any other slot is taken as the item itself, with Frame as its
// instance.
TVarTarget VarTargetOf(const Variant& Slot, TObject* Frame) {
  if (Slot.IsArray() && VarArrayHighBound(Slot, 1) - VarArrayLowBound(Slot, 1) == 1) {
    std::int32_t lo = VarArrayLowBound(Slot, 1);
    return {VariantToObject(Slot.GetElement({lo + 1})), VariantToObject(Slot.GetElement({lo}))};
  }
  return {VariantToObject(Slot), Frame};
}
[[noreturn]] void NoVarItem(const TParamItem* P, std::int32_t I) {
  throw Exception(P->Name() + "! TValueFrame(VF)[" + std::to_string(I) + "] = nil");
}
}  // namespace

std::int32_t tiVarEntry::Execute(TStackFrame* S) {
  const std::int32_t n = ParamCount();
  TInternalParamFrame pf(FItem->Cls(), n, S);
  TObject* o = VariantToObject(S->PopSlot());
  // The arguments are copied (the last element is spare), var arguments read from the items the
  // caller named; only a normal return writes them back.
  std::vector<Variant> args(std::size_t(n) + 1);
  // An entry whose Item stays null marks an argument passed by value, which the write-back skips.
  std::vector<TVarTarget> targets(static_cast<std::size_t>(n), TVarTarget{});
  for (std::int32_t i = 0; i < n; ++i) {
    if (FParams[std::size_t(i)]->Flags & pfVar) {
      // The frame pf stands in as the instance for a bare item, which is how a local variable or
      // parameter of the caller is reached.
      TVarTarget t = VarTargetOf(pf.Data[i], &pf);
      auto* item = Cast<TConstItem>(t.Item);
      if (!item) NoVarItem(FParams[std::size_t(i)], i);
      item->GetValue(t.Instance, args[std::size_t(i)]);
      targets[std::size_t(i)] = t;
    } else {
      args[std::size_t(i)] = pf.Data[i];
    }
  }
  Variant r;
  // The spare element is not counted: two arguments make a vector of three but a highest index of
  // 1. It also keeps the vector from being empty when there are no parameters.
  FItem->Call(o, args.data(), n - 1, r);
  // When the call freed the caller's routine, the items named are gone with it (and so may be
  // the parameters of the routine called, when it was the caller's own).
  if (!static_cast<TICode*>(Collection())->Orphaned())
    for (std::int32_t i = 0; i < n; ++i) {
      if (!targets[std::size_t(i)].Item) continue;
      auto* item = Cast<TValueItem>(targets[std::size_t(i)].Item);
      if (!item) NoVarItem(FParams[std::size_t(i)], i);
      // Written in parameter order, so when two var arguments name the same item, the later one
      // decides its final value.
      item->SetValue(targets[std::size_t(i)].Instance, args[std::size_t(i)]);
    }
  S->Push(std::move(r));
  return 0;
}

// ---------------------------------------------------------------------------------------------

TCodeWriter::TCodeWriter(TComponent* AOwner) : TComponent(AOwner) { FCode = New<TICode>(this); }

// FCode is null here once ReleaseCode has handed the instructions over. Otherwise the field is
// cleared before Free runs.
TCodeWriter::~TCodeWriter() {
  if (FCode) std::exchange(FCode, nullptr)->Free();
}

// FStackSize is a high-water mark and does not fall with the depth: two pushes, a pop and a push
// end at depth 2 with a size of 2.
void TCodeWriter::AdjustStack(std::int32_t Delta) noexcept {
  FDepth += Delta;
  if (FDepth > FStackSize) FStackSize = FDepth;
}

TLabelItem* TCodeWriter::NewLabel() { return FCode->Labels()->Add(); }

bool TCodeWriter::Link() const { return FCode->Labels()->Check(); }

std::int32_t TCodeWriter::Execute(TStackFrame* AStack) { return FCode->Execute(AStack); }

tiValue* TCodeWriter::EmitValue(const Variant& V) {
  auto* i = New<tiValue>(FCode);
  i->Value = V;
  Push();
  return i;
}

tiSelf* TCodeWriter::EmitSelf() {
  auto* i = New<tiSelf>(FCode);
  Push();
  return i;
}

tiPop* TCodeWriter::EmitPop() {
  auto* i = New<tiPop>(FCode);
  Pop();
  return i;
}

// The match is by routine address. An operator with any other routine gets None and so has no
// integer path.
TFastOp FastOpOf(TBinaryOp Proc) noexcept {
  if (Proc == OpAdd) return TFastOp::Add;
  if (Proc == OpSub) return TFastOp::Sub;
  if (Proc == OpMul) return TFastOp::Mul;
  if (Proc == OpIntDiv) return TFastOp::IntDiv;
  if (Proc == OpMod) return TFastOp::Mod;
  if (Proc == OpEqual) return TFastOp::Eq;
  if (Proc == OpNotEqual) return TFastOp::Ne;
  if (Proc == OpLess) return TFastOp::Lt;
  if (Proc == OpLessEqual) return TFastOp::Le;
  if (Proc == OpGreater) return TFastOp::Gt;
  if (Proc == OpGreaterEqual) return TFastOp::Ge;
  return TFastOp::None;
}

TFastOp FastOpOf(TUnaryOp Proc) noexcept {
  if (Proc == OpInc) return TFastOp::Inc;
  if (Proc == OpDec) return TFastOp::Dec;
  return TFastOp::None;
}

tiOne* TCodeWriter::EmitOne(TUnaryOp Proc) {
  auto* i = New<tiOne>(FCode);
  i->Proc = Proc;
  i->Fast = FastOpOf(Proc);
  return i;
}

tiTwo* TCodeWriter::EmitTwo(TBinaryOp Proc) {
  auto* i = New<tiTwo>(FCode);
  i->Proc = Proc;
  i->Fast = FastOpOf(Proc);
  Pop();
  return i;
}

// The result is counted before the elements are taken off, so the recorded peak can be one slot
// above what Execute uses. For N = 3 at depth 5 the count goes to 6, then to 3.
tiArray* TCodeWriter::EmitArray(std::int32_t N) {
  auto* i = New<tiArray>(FCode);
  i->Size = N;
  Push();
  AdjustStack(-N);
  return i;
}

tiGetVar* TCodeWriter::EmitGetVar(TVarItem* Item) {
  auto* i = New<tiGetVar>(FCode);
  i->Item = Item;
  Push();
  return i;
}

tiSetVar* TCodeWriter::EmitSetVar(TVarItem* Item) {
  auto* i = New<tiSetVar>(FCode);
  i->Item = Item;
  Pop();
  return i;
}

tiGetParam* TCodeWriter::EmitGetParam(TParamItem* Item) {
  auto* i = New<tiGetParam>(FCode);
  i->Item = Item;
  Push();
  return i;
}

tiSetParam* TCodeWriter::EmitSetParam(TParamItem* Item) {
  auto* i = New<tiSetParam>(FCode);
  i->Item = Item;
  Pop();
  return i;
}

// The constant's value is copied into the instruction now, so the run does not consult the item.
// The tiGetExt case leaves the depth alone, since the value replaces the object in its slot.
TI* TCodeWriter::EmitGet(TCompItem* Item) {
  if (auto* c = Cast<TReservedConstItem>(Item)) return EmitValue(c->Value());
  if (auto* v = Cast<TVarItem>(Item)) return EmitGetVar(v);
  if (auto* p = Cast<TParamItem>(Item)) return EmitGetParam(p);
  auto* i = New<tiGetExt>(FCode);
  i->Item = As<TConstItem>(Item);
  return i;
}

// For an item that is neither variable nor parameter, the object must be emitted first and the
// value after it; tiSetExt takes both, hence -2.
TI* TCodeWriter::EmitSet(TCompItem* Item) {
  if (auto* v = Cast<TVarItem>(Item)) return EmitSetVar(v);
  if (auto* p = Cast<TParamItem>(Item)) return EmitSetParam(p);
  auto* i = New<tiSetExt>(FCode);
  i->Item = As<TValueItem>(Item);
  AdjustStack(-2);
  return i;
}

// One slot remains, the object's, which receives the element: with two dimensions, depth 3 becomes
// 1. Execute reads DimCount again, so it must not change after this.
tiGetArray* TCodeWriter::EmitGetArray(TConstArrayItem* Item) {
  auto* i = New<tiGetArray>(FCode);
  i->Item = Item;
  AdjustStack(-Item->DimCount);
  return i;
}

tiSetArray* TCodeWriter::EmitSetArray(TArrayItem* Item) {
  auto* i = New<tiSetArray>(FCode);
  i->Item = Item;
  AdjustStack(-2);
  AdjustStack(-Item->DimCount);
  return i;
}

// The instance's slot is not subtracted because the result takes its place. The parameters must be
// complete by now: their count, their var flags and the choice of instruction are fixed here.
tiEntry* TCodeWriter::EmitCall(TEntryItem* Entry) {
  TEntryCls* cls = Entry ? Entry->EntryCls() : nullptr;
  AdjustStack(-(cls ? cls->ParamCount() : 0));
  tiEntry* i;
  if (cls && cls->HasVarParam())
    i = New<tiVarEntry>(FCode);
  else
    i = New<tiConstEntry>(FCode);
  i->SetItem(Entry);
  return i;
}

// The depth is counted in emission order, not along jumps. Where two branches each leave a value,
// the caller must correct the count through AdjustStack.
tiGoto* TCodeWriter::EmitGoto(TLabelItem* Label) {
  auto* i = New<tiGoto>(FCode, Label);
  if (Label) Label->Reference();
  return i;
}

// The condition is popped whether or not the jump is taken, so one Pop is right for both paths.
tiIf* TCodeWriter::EmitIf(TLabelItem* Label) {
  auto* i = New<tiIf>(FCode, Label);
  if (Label) Label->Reference();
  Pop();
  return i;
}

void InitQorCodewUnit() {
  DefineClass<tiValue>().Prop("Value", &tiValue::Value, &tiValue::Value);
  DefineClass<tiSelf>();
  DefineClass<tiPop>();
  DefineClass<tiOne>();
  DefineClass<tiTwo>();
  DefineClass<tiArray>().Prop("Size", &tiArray::Size, &tiArray::Size);
  DefineClass<tiGet>().Prop("Item", &tiGet::Item, &tiGet::Item);
  DefineClass<tiSet>().Prop("Item", &tiSet::Item, &tiSet::Item);
  DefineClass<tiVar>().Prop("Item", &tiVar::Item, &tiVar::Item);
  DefineClass<tiParam>().Prop("Item", &tiParam::Item, &tiParam::Item);
  // Writing goes through SetItem so that the parameter list follows the item.
  DefineClass<tiEntry>().Prop("Item", &tiEntry::Item, &tiEntry::SetItem);
  DefineClass<tiGetVar>();
  DefineClass<tiSetVar>();
  DefineClass<tiGetParam>();
  DefineClass<tiSetParam>();
  DefineClass<tiGetExt>();
  DefineClass<tiSetExt>();
  DefineClass<tiGetArray>().Prop("Item", &tiGetArray::Item, &tiGetArray::Item);
  DefineClass<tiSetArray>().Prop("Item", &tiSetArray::Item, &tiSetArray::Item);
  DefineClass<tiConstEntry>();
  DefineClass<tiVarEntry>();
  DefineClass<tiGoto>();
  DefineClass<tiIf>();
  DefineClass<TCodeWriter>()
      .Prop("Code", &TCodeWriter::Code)
      .Prop("CodeSize", &TCodeWriter::CodeSize)
      .Prop("LabelCount", &TCodeWriter::LabelCount)
      .Prop("StackSize", &TCodeWriter::StackSize);
}

}  // namespace qor
