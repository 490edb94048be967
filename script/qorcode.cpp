#include "script/qorcode.h"

#include "platform/classes/classbuilder.h"
#include "script/qorcodec.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"

#include <algorithm>
#include <new>

namespace qor {

bool UseCombinedSteps = true;

TI::TI(TCollection* ACollection) : TCollectionItem(ACollection) {
  if (auto* code = Cast<TICode>(ACollection)) Line = code->Line;
}

std::string TI::GetDisplayName() const { return std::to_string(Line) + "." + std::to_string(Index()); }

void TLabelItem::Define() {
  auto* list = static_cast<TLabelList*>(Collection());
  Place = list && list->Code ? list->Code->Count() : 0;
  Exists = true;
}

TLabelItem* TLabelList::Add() { return New<TLabelItem>(this); }

bool TLabelList::Check() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Consistent()) return false;
  return true;
}

tiJump::tiJump(TCollection* ACollection, TLabelItem* ALabel) : TI(ACollection), LabelItem(ALabel) { IsJump = true; }

std::int32_t tiJump::Place() const { return LabelItem && LabelItem->Consistent() ? LabelItem->Place : -1; }

TICode::TICode(TComponent* AOwner) : TCollection(TI::StaticClass()), FOwner(AOwner) {
  FLabels = New<TLabelList>();
  FLabels->Code = this;
}

TICode::~TICode() {
  // The items go first (the collection's own teardown), the labels after them.
  if (FLabels) std::exchange(FLabels, nullptr)->Free();
}

TPersistent* TICode::GetOwner() const { return FOwner; }

void TICode::Orphan(const std::string& Name) {
  FOwnerName = Name;
  FOwner = nullptr;
  FOrphaned = true;
}

void TICode::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  FRunValid = false;
  FFits = 0;
  CallShape.Vars = -1;
}

namespace {

// The operand kinds of ops (TICode::TOp): the first four read a slot of their run's frames (a
// local's and a stack slot's from the same base, see TICode::Run). okInt is a plain integer
// constant held in the op itself: only the ops made for it take it.
enum : std::uint8_t { okLocal, okParam, okConst, okStack, okSelf, okField, okInt };

// The opcodes. The g-ops run one instruction of their kind as its Execute does (over the stack's
// top as it stands: in the register form the op sets the top first); the r-ops are the register
// form.
#define QOR_OPCODES(X)                                                                                           \
  X(oEnd) X(oHandlers) X(oGoto) X(gValue) X(gSelf) X(gPop) X(gOne) X(gTwo) X(gArray) X(gGetVar) X(gSetVar) X(gGetParam)       \
  X(gSetParam) X(gGetExt) X(gSetExt) X(gGetArray) X(gSetArray) X(gCall) X(gVarCall) X(gIf) X(gOther)             \
  X(rCopy) X(rMove) X(rSelf) X(rAdd) X(rSub) X(rMul) X(rIntDiv) X(rMod) X(rEq) X(rNe) X(rLt) X(rLe) X(rGt)       \
  X(rGe) X(rBin) X(rJEq) X(rJNe) X(rJLt) X(rJLe) X(rJGt) X(rJGe) X(rIf) X(rInc) X(rDec) X(rOne) X(rIncGoto)     \
  X(rDecGoto) X(rIncLoop) X(rDecLoop) X(rCall) X(rCallOn) X(rGetMember) X(rSetMember) X(rAddSetItem)      \
  QOR_SHAPES(X, rAdd) QOR_SHAPES(X, rSub) QOR_SHAPES(X, rMul) QOR_SHAPES(X, rIntDiv) QOR_SHAPES(X, rMod)       \
  QOR_SHAPES(X, rJEq) QOR_SHAPES(X, rJNe) QOR_SHAPES(X, rJLt) QOR_SHAPES(X, rJLe) QOR_SHAPES(X, rJGt)          \
  QOR_SHAPES(X, rJGe) X(rIncLoop_F) X(rIncLoop_A) X(rIncLoop_I) X(rDecLoop_F) X(rDecLoop_A) X(rDecLoop_I)     \
  X(rCopy_F) X(rCopy_A) X(rCopy_I) X(rMove_F)
// The ops made for the shapes of their operands, in this order: the first operand a local or stack
// slot (F) or a parameter (A), the second one of these or a plain integer constant (I); the
// result, where there is one, a local or stack slot. Every other shape takes the op of its kind.
#define QOR_SHAPES(X, Name) X(Name##_FF) X(Name##_FA) X(Name##_FI) X(Name##_AF) X(Name##_AA) X(Name##_AI)
#define QOR_ENUM(Name) Name,
enum TOpCode : std::uint8_t { QOR_OPCODES(QOR_ENUM) };
#undef QOR_ENUM

// The run loops' tables of ops, by Reg (TICode::SetHandlers).
const void* const* RunHandlers[2] = {};

// The g-op of each instruction kind (in TIKind's order).
constexpr TOpCode GenericOp[] = {gOther, gValue,  gSelf,     gPop,     gOne,   gTwo,     gArray,
                                 gGetVar, gSetVar, gGetParam, gSetParam, gGetExt, gSetExt, gGetArray,
                                 gSetArray, gCall, gVarCall,  oGoto,     gIf};
static_assert(sizeof(GenericOp) == std::size_t(TIKind::If) + 1);

// The values an instruction takes from the stack and leaves on it; false for a kind of its own.
bool EffectOf(TI* I, std::int32_t& Pops, std::int32_t& Pushes) {
  Pushes = 0;
  switch (I->Kind) {
    case TIKind::Value: case TIKind::Self: case TIKind::GetVar: case TIKind::GetParam: Pops = 0; Pushes = 1; break;
    case TIKind::Pop: case TIKind::SetVar: case TIKind::SetParam: case TIKind::If: Pops = 1; break;
    case TIKind::One: case TIKind::GetExt: Pops = 1; Pushes = 1; break;
    case TIKind::Two: Pops = 2; Pushes = 1; break;
    case TIKind::SetExt: Pops = 2; break;
    case TIKind::Goto: Pops = 0; break;
    case TIKind::Array: Pops = std::max(static_cast<tiArray*>(I)->Size, 0); Pushes = 1; break;
    case TIKind::GetArray: {
      auto* a = static_cast<tiGetArray*>(I);
      if (!a->Item) return false;
      Pops = a->Item->DimCount + 1;
      Pushes = 1;
      break;
    }
    case TIKind::SetArray: {
      auto* a = static_cast<tiSetArray*>(I);
      if (!a->Item) return false;
      Pops = a->Item->DimCount + 2;
      break;
    }
    case TIKind::ConstEntry: case TIKind::VarEntry:
      if (!static_cast<tiEntry*>(I)->Item()) return false;
      Pops = static_cast<tiEntry*>(I)->ParamCount() + 1;
      Pushes = 1;
      break;
    default:
      return false;
  }
  return Pops >= 0;
}

bool IsJumpOp(std::uint8_t Code) {
  switch (Code) {
    case oGoto: case gIf: case gOther: case rJEq: case rJNe: case rJLt: case rJLe: case rJGt: case rJGe:
    case rIf: case rIncGoto: case rDecGoto: case rIncLoop: case rDecLoop:
      return true;
    default:
      return false;
  }
}

// The op of an operator for two operands, and of a comparison that decides a jump.
TOpCode BinaryOp(TFastOp Op) {
  switch (Op) {
    case TFastOp::Add: return rAdd;
    case TFastOp::Sub: return rSub;
    case TFastOp::Mul: return rMul;
    case TFastOp::IntDiv: return rIntDiv;
    case TFastOp::Mod: return rMod;
    default: return IsCompare(Op) ? TOpCode(rEq + (std::uint8_t(Op) - std::uint8_t(TFastOp::Eq))) : rBin;
  }
}

[[gnu::noinline]] void Drop(Variant& V) noexcept { V.Clear(); }

// R becomes the plain integer V. R's value is released only when it may own something: one test
// of its opening word.
[[gnu::always_inline]] inline void PutInteger(Variant& R, std::int32_t V) noexcept {
  if (detail::MayOwn(&R)) [[unlikely]]
    Drop(R);
  // A new empty value over it, which costs nothing: the integer's whole words overwrite it.
  ::new (static_cast<void*>(&R)) Variant();
  R.SetPlainInteger(V);
}

[[gnu::always_inline]] inline void Copy(Variant& D, const Variant& V) {
  if (V.IsPlainInteger())
    PutInteger(D, V.PlainInteger());
  else
    D = V;
}

// Empties a slot: one compare for a slot that is empty already, plain bytes for an integer, the
// out-of-line clear for the rest.
[[gnu::always_inline]] inline void Empty(Variant& V) noexcept {
  if (V.IsEmpty()) return;
  // An integer owns nothing: a new empty value is made over it.
  if (V.IsPlainInteger() || V.IsPlainInt64())
    ::new (static_cast<void*>(&V)) Variant();
  else
    V.Clear();
}

// D := the value of V, which is left empty; inline, as the move assignment is not.
[[gnu::always_inline]] inline void MoveOver(Variant& D, Variant& V) noexcept {
  Empty(D);
  ::new (static_cast<void*>(&D)) Variant(std::move(V));
}

// Objects travel in Variants the plain way (no hook installed): an object packed and unpacked
// again is the same object, so ops may skip the packing.
[[gnu::always_inline]] inline bool PlainObjects() noexcept {
  // The installed defaults first: the usual case answers after one compare each.
  return (ObjectToVariantHook == DefaultObjectToVariant || !ObjectToVariantHook) &&
         (VariantToObjectHook == DefaultVariantToObject || !VariantToObjectHook);
}

// An object as it comes back from its trip through a Variant on the stack.
[[gnu::noinline]] TObject* Repacked(TObject* O) {
  Variant v;
  ObjectToVariant(O, v);
  return VariantToObject(v);
}
[[gnu::always_inline]] inline TObject* Travelled(TObject* O) { return PlainObjects() ? O : Repacked(O); }

// The operator of an op for values the integer path leaves alone, into R (which may be one of
// them). v := v + text appends to v's text where it is, when v's text is v's alone.
[[gnu::noinline]] void Binary(const TI* I, const Variant& X, const Variant& Y, Variant& R) {
  if (&R == &X && &R != &Y && X.IsString() && Y.IsString() && static_cast<const tiTwo*>(I)->Proc == OpAdd) {
    VarAddTo(R, Y);
    return;
  }
  Variant r;
  static_cast<const tiTwo*>(I)->Proc(X, Y, r);
  R = std::move(r);
}
[[gnu::noinline]] void Unary(const TI* I, const Variant& X, Variant& R) {
  Variant r;
  static_cast<const tiOne*>(I)->Proc(X, r);
  R = std::move(r);
}
// The test of a comparison that decides a jump, as the comparison and the jump give it.
[[gnu::noinline]] bool Test(const TI* I, const Variant& X, const Variant& Y) {
  Variant r;
  static_cast<const tiTwo*>(I)->Proc(X, Y, r);
  return r.IsPlainBoolean() ? r.PlainBoolean() : r.AsBoolean();
}

// What an op made for its operands' shapes does when they are not two plain 32-bit integers, or
// the result leaves 32 bits: as the op of its kind.
template <TFastOp Op>
[[gnu::noinline]] void Arith(const TI* I, const Variant& X, const Variant& Y, Variant& R) {
  if (!IntLane<Op>(X, Y, R)) Binary(I, X, Y, R);
}
template <TFastOp Op>
[[gnu::noinline]] bool Decide(const TI* I, const Variant& X, const Variant& Y) {
  bool t;
  return IntTest<Op>(X, Y, t) ? t : Test(I, X, Y);
}
// The same with a plain integer constant second (made here: the run loop's frame stays small).
template <TFastOp Op>
[[gnu::noinline]] void Arith(const TI* I, const Variant& X, std::int32_t Y, Variant& R) {
  Arith<Op>(I, X, Variant(Y), R);
}
template <TFastOp Op>
[[gnu::noinline]] bool Decide(const TI* I, const Variant& X, std::int32_t Y) {
  return Decide<Op>(I, X, Variant(Y));
}

// The op made for an op's operand shapes: the op itself when there is none. Shape: 0 a local or
// stack slot, 1 a parameter, 2 a plain integer constant, -1 anything else.
std::uint8_t ShapedOp(std::uint8_t Code, int X, int Y) {
  auto shaped = [&](std::uint8_t First) {
    return X >= 0 && X <= 1 && Y >= 0 ? std::uint8_t(First + 3 * X + Y) : Code;
  };
  switch (Code) {
    case rAdd: return shaped(rAdd_FF);
    case rSub: return shaped(rSub_FF);
    case rMul: return shaped(rMul_FF);
    case rIntDiv: return shaped(rIntDiv_FF);
    case rMod: return shaped(rMod_FF);
    case rJEq: return shaped(rJEq_FF);
    case rJNe: return shaped(rJNe_FF);
    case rJLt: return shaped(rJLt_FF);
    case rJLe: return shaped(rJLe_FF);
    case rJGt: return shaped(rJGt_FF);
    case rJGe: return shaped(rJGe_FF);
    case rIncLoop: return X == 0 && Y >= 0 ? std::uint8_t(rIncLoop_F + Y) : Code;
    case rDecLoop: return X == 0 && Y >= 0 ? std::uint8_t(rDecLoop_F + Y) : Code;
    case rCopy: return X >= 0 ? std::uint8_t(rCopy_F + X) : Code;
    case rMove: return X == 0 ? std::uint8_t(rMove_F) : Code;
    default: return Code;
  }
}

}  // namespace

// The object an op reads or writes a member of when it is not an operand's: Self, or the component
// of Self it names (whose errors name that component's instruction).
[[gnu::always_inline]] inline TObject* TICode::ObjectOf(const TOp* Op, TStackFrame* S, std::int32_t& ErrAt) {
  if (Op->XK == okSelf) return Travelled(S->Owner);
  ErrAt = Op->Next;
  TObject* c = static_cast<TComponentFieldItem*>(Op->Field)->ComponentFor(Travelled(S->Owner));
  ErrAt = -1;
  return Travelled(c);
}

// The one-op-per-instruction form is made for every code; the register form when the code's
// stack heights are known before it runs.
void TICode::Prepare(TStackFrame* S, TValueFrame* Locals) {
  const std::int32_t n = Count();
  FPlain.assign(std::size_t(n) + 1, TOp{});
  for (std::int32_t i = 0; i < n; ++i) {
    TOp& o = FPlain[std::size_t(i)];
    o.I = Items(i);
    o.Code = GenericOp[std::size_t(o.I->Kind)];
    o.At = o.Next = i;
    if (o.I->IsJump) {
      // A jump without a label goes on, as the instruction's protocol has it.
      TLabelItem* l = static_cast<tiJump*>(o.I)->LabelItem;
      o.Next = l ? std::clamp(l->Place, 0, n) : i + 1;
    }
  }
  FPlain[std::size_t(n)].Code = oEnd;
  FPlain[std::size_t(n)].At = n;
  for (TOp& o : FPlain)
    if (o.I && o.I->IsJump) o.To = &FPlain[std::size_t(o.Next)];
  SetHandlers<false>(FPlain);
  // Where this run's stack starts, counted in slots from its first local: the same for every call
  // of the routine (its frames are set up alike), checked for every other run.
  FStackAt = -1;
  if (S && Locals && Locals->Data) {
    const auto d = reinterpret_cast<std::intptr_t>(S->Data + S->Top) - reinterpret_cast<std::intptr_t>(Locals->Data);
    constexpr auto size = std::intptr_t(sizeof(Variant));
    if (d >= 0 && d % size == 0 && d / size <= (std::intptr_t(1) << 20)) FStackAt = std::int32_t(d / size);
  }
  FLowered = Lower();
  SetHandlers<true>(FOps);
  FRunValid = true;
}

// Each op learns where its run loop runs it: an op goes on to the next without looking its code up.
template <bool Reg>
void TICode::SetHandlers(std::vector<TOp>& Ops) {
#if defined(__GNUC__)
  // The loop gives its table to an op of its own.
  static const void* const* const table = [this] {
    TOp o;
    o.Code = oHandlers;
    TStackFrame s(nullptr, 0, nullptr);
    Run<Reg>(&o, &s, nullptr, nullptr);
    return RunHandlers[Reg];
  }();
  for (TOp& o : Ops) o.Handler = table[o.Code];
#else
  (void)Ops;
#endif
}

bool TICode::Lower() {
  const std::int32_t n = Count();
  FOps.clear();
  FConsts.clear();
  FArgs.clear();
  FLocalOwner = FParamOwner = nullptr;
  FLocalNeed = FParamNeed = FStackNeed = 0;
  // The stack's height before each instruction, from the code alone: the same on every path.
  std::vector<std::int32_t> depth(std::size_t(n) + 1, -1);
  std::vector<bool> target(std::size_t(n) + 1, false);
  std::int32_t d = 0;
  bool live = true;
  auto reach = [&](std::int32_t At, std::int32_t D) {
    if (depth[std::size_t(At)] >= 0) return depth[std::size_t(At)] == D;
    depth[std::size_t(At)] = D;
    return true;
  };
  for (std::int32_t i = 0; i <= n; ++i) {
    if (depth[std::size_t(i)] >= 0) {
      if (live && depth[std::size_t(i)] != d) return false;
      d = depth[std::size_t(i)];
    } else {
      depth[std::size_t(i)] = d;
    }
    live = true;
    if (i == n) break;
    TI* I = Items(i);
    std::int32_t pops, pushes;
    if (!EffectOf(I, pops, pushes) || d < pops) return false;
    d += pushes - pops;
    FStackNeed = std::max(FStackNeed, d);
    if (I->IsJump) {
      TLabelItem* l = static_cast<tiJump*>(I)->LabelItem;
      if (!l || l->Place < 0 || l->Place > n || !reach(l->Place, d)) return false;
      target[std::size_t(l->Place)] = true;
      live = I->Kind != TIKind::Goto;
    }
  }
  // A slot of the one local frame (or parameter frame) all ops read.
  auto frameSlot = [](TFrameItem* Item, TObject*& Owner, std::int32_t& Need, std::int32_t& Slot) {
    if (!Item || !Item->Master() || Item->SlotIndex() < 0) return false;
    if (Owner && Owner != Item->Master()) return false;
    Owner = Item->Master();
    Slot = Item->SlotIndex();
    Need = std::max(Need, Slot + 1);
    return true;
  };
  auto localOf = [&](TI* I, std::int32_t& Slot) {
    return frameSlot(static_cast<tiVar*>(I)->Item, FLocalOwner, FLocalNeed, Slot);
  };
  auto paramOf = [&](TI* I, std::int32_t& Slot) {
    TParamItem* p = static_cast<tiParam*>(I)->Item;
    return p && !(p->Flags & pfVar) && frameSlot(p, FParamOwner, FParamNeed, Slot);
  };
  // The values on the stack as the ops see them: a stack slot at its height, or an operand read
  // only when the op that takes it runs (what comes between runs no script code).
  struct TEntry {
    std::uint8_t Kind = okStack;
    std::int32_t X = 0;
    std::int32_t At = 0;  // the instruction that pushed it
    TObject* Field = nullptr;
    std::int32_t Maker = -1;  // the op that made it in its slot, while no jump lands between
  };
  std::vector<TEntry> vs;
  std::vector<std::int32_t> opAt(std::size_t(n) + 1, 0);
  auto emit = [&](std::uint8_t Code, std::int32_t At, std::int32_t Depth) -> TOp& {
    TOp& o = FOps.emplace_back();
    o.Code = Code;
    o.At = At;
    o.I = At < n ? Items(At) : nullptr;
    o.Depth = Depth;
    return o;
  };
  // The entry at height H into its stack slot.
  auto materialize = [&](std::size_t H) {
    TEntry& e = vs[H];
    if (e.Kind == okStack) return;
    const std::int32_t h = std::int32_t(H);
    if (e.Kind == okSelf) {
      TOp& o = emit(rSelf, e.At, h);
      o.RK = okStack;
      o.R = h;
    } else if (e.Kind == okField) {
      TOp& o = emit(rGetMember, e.At, h);
      o.XK = okSelf;
      o.RK = okStack;
      o.R = h;
    } else {
      TOp& o = emit(rCopy, e.At, h);
      o.RK = okStack;
      o.R = h;
      o.XK = e.Kind;
      o.X = e.X;
    }
    e = TEntry{okStack, h, e.At, nullptr, std::int32_t(FOps.size()) - 1};
  };
  auto flush = [&](std::size_t Below) {
    for (std::size_t h = 0; h < Below && h < vs.size(); ++h) materialize(h);
  };
  auto operand = [&](std::size_t H) {
    if (vs[H].Kind > okStack) materialize(H);
  };
  auto isObject = [](const TEntry& e) { return e.Kind == okLocal || e.Kind == okParam || e.Kind == okSelf || e.Kind == okField; };
  auto pushStack = [&](std::int32_t At) {
    const auto h = std::int32_t(vs.size());
    const bool made = !FOps.empty() && FOps.back().RK == okStack && FOps.back().R == h &&
                      ((FOps.back().Code >= rCopy && FOps.back().Code <= rBin) || FOps.back().Code == rInc ||
                       FOps.back().Code == rDec || FOps.back().Code == rOne || FOps.back().Code == rGetMember);
    vs.push_back(TEntry{okStack, h, At, nullptr, made ? std::int32_t(FOps.size()) - 1 : -1});
  };
  auto constant = [&](const Variant& V) {
    FConsts.push_back(V);
    return std::int32_t(FConsts.size() - 1);
  };
  // The instruction after I, when it is of that kind and no jump lands on it.
  auto follows = [&](std::int32_t I, TIKind K) { return I + 1 < n && !target[std::size_t(I + 1)] && Items(I + 1)->Kind == K; };
  for (std::int32_t i = 0; i < n; ++i) {
    TI* I = Items(i);
    const auto D = std::size_t(depth[std::size_t(i)]);
    if (target[std::size_t(i)]) {
      flush(vs.size());
      for (TEntry& e : vs) e.Maker = -1;
    }
    // After a jump away: the values its target's jumps leave, all in their slots.
    if (vs.size() != D) {
      vs.resize(D);
      for (std::size_t h = 0; h < D; ++h) vs[h] = TEntry{okStack, std::int32_t(h), i, nullptr, -1};
    }
    opAt[std::size_t(i)] = std::int32_t(FOps.size());
    std::int32_t slot = 0;
    switch (I->Kind) {
      case TIKind::Value:
        vs.push_back(TEntry{okConst, constant(static_cast<tiValue*>(I)->Value), i, nullptr});
        continue;
      case TIKind::Self:
        vs.push_back(TEntry{okSelf, 0, i, nullptr});
        continue;
      case TIKind::GetVar:
        if (!localOf(I, slot)) break;
        vs.push_back(TEntry{okLocal, slot, i, nullptr});
        continue;
      case TIKind::GetParam:
        if (!paramOf(I, slot)) break;
        vs.push_back(TEntry{okParam, slot, i, nullptr});
        continue;
      case TIKind::Pop:
        if (vs.back().Kind >= okSelf) materialize(D - 1);
        vs.pop_back();
        continue;
      case TIKind::One:
      case TIKind::Two: {
        const bool two = I->Kind == TIKind::Two;
        const std::size_t h = D - (two ? 2 : 1);
        // An object (Self, a component) is no operand: it goes to its slot first.
        operand(h);
        if (two) operand(h + 1);
        const TFastOp f = two ? static_cast<tiTwo*>(I)->Fast : static_cast<tiOne*>(I)->Fast;
        std::uint8_t code = two ? BinaryOp(f) : f == TFastOp::Inc ? rInc : f == TFastOp::Dec ? rDec : rOne;
        TOp o;
        o.XK = vs[h].Kind;
        o.X = vs[h].X;
        if (two) {
          o.YK = vs[h + 1].Kind;
          o.Y = vs[h + 1].X;
        }
        o.RK = okStack;
        o.R = std::int32_t(h);
        std::int32_t consumed = 0;
        if (two && IsCompare(f) && follows(i, TIKind::If)) {
          code = rJEq + (code - rEq);
          o.Next = static_cast<tiIf*>(Items(i + 1))->LabelItem->Place;
          consumed = 1;
        } else if (follows(i, TIKind::SetVar) && localOf(Items(i + 1), slot)) {
          o.RK = okLocal;
          o.R = slot;
          consumed = 1;
          if (!two && (f == TFastOp::Inc || f == TFastOp::Dec) && follows(i + 1, TIKind::Goto)) {
            code = f == TFastOp::Inc ? rIncGoto : rDecGoto;
            o.Next = static_cast<tiGoto*>(Items(i + 2))->LabelItem->Place;
            consumed = 2;
          }
        } else if (follows(i, TIKind::SetParam) && paramOf(Items(i + 1), slot)) {
          o.RK = okParam;
          o.R = slot;
          consumed = 1;
        } else if (two && f == TFastOp::Add &&
                   ((follows(i, TIKind::SetVar) && static_cast<tiSetVar*>(Items(i + 1))->Item) ||
                    (follows(i, TIKind::SetParam) && static_cast<tiSetParam*>(Items(i + 1))->Item &&
                     !(static_cast<tiSetParam*>(Items(i + 1))->Item->Flags & pfVar)))) {
          // v := v + text for a variable of another frame (a global) or a parameter's own slot.
          flush(D);
          code = rAddSetItem;
          o.XK = o.YK = okStack;
          o.X = std::int32_t(h);
          o.Y = std::int32_t(h + 1);
          o.Next = i + 1;
          consumed = 1;
        }
        // A jump leaves the values below in their slots, where its target has them.
        if (code >= rJEq && code <= rJGe) flush(h);
        if (code == rIncGoto || code == rDecGoto) flush(h);
        // The stores write operands the entries below may still read.
        if (consumed && o.RK != okStack)
          for (std::size_t k = 0; k < h; ++k)
            if (vs[k].Kind == o.RK && vs[k].X == o.R) materialize(k);
        o.Code = code;
        o.At = i;
        o.I = I;
        o.Depth = std::int32_t(h);
        FOps.push_back(o);
        vs.resize(h);
        if (consumed == 0) pushStack(i);
        for (std::int32_t k = 1; k <= consumed; ++k) opAt[std::size_t(i + k)] = std::int32_t(FOps.size()) - 1;
        i += consumed;
        continue;
      }
      case TIKind::GetExt: {
        TObject* item = static_cast<tiGetExt*>(I)->Item;
        if (!item) break;
        // Reads that run no script code: what lies below on the stack may stay where it is read.
        const bool pure = Is<TComponentFieldItem>(item) || Is<TSysPropItem>(item) || Is<TFieldItem>(item);
        TEntry& top = vs.back();
        if (top.Kind == okSelf && Is<TComponentFieldItem>(item)) {
          top = TEntry{okField, 0, i, item};
          continue;
        }
        if (!isObject(top)) break;
        if (!pure) flush(D - 1);
        TOp& o = emit(rGetMember, i, std::int32_t(D - 1));
        o.RK = okStack;
        o.XK = top.Kind;
        o.X = top.X;
        o.Field = top.Field;
        o.Next = top.At;
        o.R = std::int32_t(D - 1);
        vs.pop_back();
        pushStack(i);
        continue;
      }
      case TIKind::SetExt: {
        if (!static_cast<tiSetExt*>(I)->Item) break;
        flush(D - 2);
        if (!isObject(vs[D - 2])) break;
        operand(D - 1);
        TOp& o = emit(rSetMember, i, std::int32_t(D - 2));
        o.XK = vs[D - 2].Kind;
        o.X = vs[D - 2].X;
        o.Field = vs[D - 2].Field;
        o.Next = vs[D - 2].At;
        o.YK = vs[D - 1].Kind;
        o.Y = vs[D - 1].X;
        vs.resize(D - 2);
        continue;
      }
      case TIKind::SetVar:
      case TIKind::SetParam: {
        const bool var = I->Kind == TIKind::SetVar;
        if (!(var ? localOf(I, slot) : paramOf(I, slot))) break;
        const std::uint8_t kind = var ? okLocal : okParam;
        for (std::size_t k = 0; k + 1 < D; ++k)
          if (vs[k].Kind == kind && vs[k].X == slot) materialize(k);
        operand(D - 1);
        TOp& o = emit(vs.back().Kind == okStack ? rMove : rCopy, i, std::int32_t(D - 1));
        o.RK = kind;
        o.R = slot;
        o.XK = vs.back().Kind;
        o.X = vs.back().X;
        vs.pop_back();
        continue;
      }
      case TIKind::Goto:
        flush(D);
        emit(oGoto, i, std::int32_t(D)).Next = static_cast<tiGoto*>(I)->LabelItem->Place;
        continue;
      case TIKind::If: {
        flush(D - 1);
        operand(D - 1);
        TOp& o = emit(rIf, i, std::int32_t(D - 1));
        o.XK = vs.back().Kind;
        o.X = vs.back().X;
        o.Next = static_cast<tiIf*>(I)->LabelItem->Place;
        vs.pop_back();
        continue;
      }
      case TIKind::ConstEntry: {
        // Self's call, or a call for the object a local or parameter holds (a method of a script
        // class): the arguments go straight to their slots and the object is never packed.
        const std::int32_t k = static_cast<tiConstEntry*>(I)->ParamCount();
        const std::size_t h = D - std::size_t(k) - 1;
        flush(h);
        const TEntry on = vs[h];
        if (on.Kind != okSelf && on.Kind != okLocal && on.Kind != okParam) break;
        for (std::size_t a = h + 1; a < D; ++a) operand(a);
        // The arguments go to the slots from Self's on, where the result comes: unless one was
        // made in its own slot (after Self's) already. The op that made a lone argument last
        // makes it in Self's slot instead.
        bool shifted = false;
        for (std::size_t a = h + 1; a < D; ++a) shifted = shifted || vs[a].Kind == okStack;
        if (k == 1 && shifted && vs[D - 1].Maker >= 0 && vs[D - 1].Maker == std::int32_t(FOps.size()) - 1) {
          FOps.back().R = std::int32_t(h);
          vs[D - 1].X = std::int32_t(h);
          shifted = false;
        }
        // The object's slot is read as the call runs: the entry before the arguments'.
        if (on.Kind != okSelf) FArgs.push_back(TArg{on.Kind, on.X, -1});
        TOp& o = emit(on.Kind == okSelf ? rCall : rCallOn, i, std::int32_t(h));
        o.X = std::int32_t(FArgs.size());
        o.Y = k;
        o.R = std::int32_t(h + (shifted ? 1 : 0));
        o.Top = o.R + k;
        // The arguments read from elsewhere than their slots: Next of them.
        for (std::size_t a = h + 1; a < D; ++a)
          if (vs[a].Kind != okStack) FArgs.push_back(TArg{vs[a].Kind, vs[a].X, std::int32_t(a - h - 1)});
        o.Next = std::int32_t(FArgs.size()) - o.X;
        vs.resize(h);
        pushStack(i);
        continue;
      }
      default:
        break;
    }
    // Any other instruction runs by its generic op over the stack as it stands.
    std::int32_t pops, pushes;
    EffectOf(I, pops, pushes);
    flush(D);
    TOp& o = emit(GenericOp[std::size_t(I->Kind)], i, std::int32_t(D));
    o.Next = FPlain[std::size_t(i)].Next;
    vs.resize(D - std::size_t(pops));
    for (std::int32_t k = 0; k < pushes; ++k) pushStack(i);
  }
  // The end: the values left on the stack go to their slots.
  if (vs.size() != std::size_t(depth[std::size_t(n)])) vs.assign(std::size_t(depth[std::size_t(n)]), TEntry{});
  flush(vs.size());
  opAt[std::size_t(n)] = std::int32_t(FOps.size());
  emit(oEnd, n, depth[std::size_t(n)]);
  // Jumps go to ops.
  for (TOp& o : FOps)
    if (IsJumpOp(o.Code)) o.Next = opAt[std::size_t(o.Next)];
  // A for loop's step that jumps back to the loop's test of the same counter: the test is made
  // at once (the loop ops; the test's op runs only when the integer path cannot decide).
  for (TOp& o : FOps) {
    if (o.Code != rIncGoto && o.Code != rDecGoto) continue;
    const TOp& t = FOps[std::size_t(o.Next)];
    if (t.Code != (o.Code == rIncGoto ? rJLe : rJGe) || t.XK != o.RK || t.X != o.R || o.XK != o.RK || o.X != o.R) continue;
    o.Code = o.Code == rIncGoto ? rIncLoop : rDecLoop;
    o.YK = t.YK;
    o.Y = t.Y;
  }
  for (TOp& o : FOps) {
    o.To = IsJumpOp(o.Code) ? &FOps[std::size_t(o.Next)] : nullptr;
    // A jump to the end ends there.
    if (o.Code == oGoto && o.To->Code == oEnd) {
      o.Code = oEnd;
      o.Depth = o.To->Depth;
    }
  }
  // A local and a stack slot are read from one base: the stack starts FStackAt slots after the
  // first local (the frames a call sets up), so the locals must end before it.
  if (!FLocalOwner) FStackAt = 0;
  if (FStackAt < FLocalNeed) return false;
  FStackBytes = std::uintptr_t(FStackAt) * sizeof(Variant);
  // The ops made for their operands' shapes; a plain integer constant they take goes into them.
  auto shape = [&](std::uint8_t K, std::int32_t X) {
    if (K == okLocal || K == okStack) return 0;
    if (K == okParam) return 1;
    return K == okConst && FConsts[std::size_t(X)].IsPlainInteger() ? 2 : -1;
  };
  for (TOp& o : FOps) {
    const bool result = !IsJumpOp(o.Code) || o.Code == rIncLoop || o.Code == rDecLoop;
    if (result && o.RK != okLocal && o.RK != okStack) continue;
    const std::uint8_t code = ShapedOp(o.Code, shape(o.XK, o.X), shape(o.YK, o.Y));
    if (code == o.Code) continue;
    o.Code = code;
    if (code == rCopy_I) {
      o.XK = okInt;
      o.X = FConsts[std::size_t(o.X)].PlainInteger();
    } else if (code != rCopy_F && code != rCopy_A && code != rMove_F && shape(o.YK, o.Y) == 2) {
      o.YK = okInt;
      o.Y = FConsts[std::size_t(o.Y)].PlainInteger();
    }
  }
  // Slots by their offsets in bytes from their base (a call's X and Y count its arguments).
  constexpr auto size = std::int32_t(sizeof(Variant));
  auto offset = [&](std::uint8_t K, std::int32_t& X) {
    if (K == okStack)
      X = (FStackAt + X) * size;
    else if (K < okStack)
      X *= size;
  };
  for (TOp& o : FOps) {
    if (o.Code == rCall || o.Code == rCallOn) {
      offset(okStack, o.R);
      continue;
    }
    offset(o.XK, o.X);
    offset(o.YK, o.Y);
    offset(o.RK, o.R);
  }
  for (TArg& a : FArgs) offset(a.Kind, a.X);
  return true;
}

// The end of an op: the dispatch of the next (one indirect jump per op kind, so the processor
// learns which op follows which), or back to the switch.
#if defined(__GNUC__)
#define QOR_OP(Name) L_##Name:
#define QOR_DISPATCH() goto* op->Handler
#else
#define QOR_OP(Name) case Name:
#define QOR_DISPATCH() continue
#endif
#define QOR_NEXT() \
  {                \
    ++op;          \
    QOR_DISPATCH(); \
  }
#define QOR_JUMP(Taken) \
  {                     \
    op = (Taken) ? op->To : op + 1; \
    QOR_DISPATCH();     \
  }
// A g-op in the register form: the stack's top is where the code has it before the instruction.
#define QOR_SYNC() \
  if constexpr (Reg) S->Top = T0 + op->Depth
// Ops that may run script code: the routine of this code may have gone meanwhile (a handler
// freed its form); the rest of the code names items that are gone, so the run ends.
#define QOR_ALIVE() \
  if (FOrphaned) [[unlikely]] return 0
#define QOR_SLOT(K, X) \
  (*reinterpret_cast<Variant*>(((K) == okParam ? A : (K) == okConst ? reinterpret_cast<char*>(FConsts.data()) : F) + (X)))
// The object whose member an op reads or writes.
#define QOR_OBJECT() (op->XK >= okSelf ? ObjectOf(op, S, errAt) : VariantToObject(QOR_SLOT(op->XK, op->X)))
// The operands of the ops made for their shapes: a local or stack slot, a parameter.
#define QOR_F(X) (*reinterpret_cast<Variant*>(F + (X)))
#define QOR_A(X) (*reinterpret_cast<Variant*>(A + (X)))

template <bool Reg>
std::int32_t TICode::Run(const TOp* Ops, TStackFrame* S, [[maybe_unused]] TValueFrame* LF, TValueFrame* AF) {
  const TOp* op = Ops;
  // The place an error names when it is not the op's own (an op that does two instructions' work).
  std::int32_t errAt = -1;
  try {
    const std::int32_t T0 = Reg ? S->Top : 0;
    // The stack's slots, and the base of the locals' and theirs: the first local, FStackAt slots
    // before the stack (the callers check it).
    Variant* const K = Reg ? S->Data + T0 : nullptr;
    char* const F = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(K) - FStackBytes);
    char* const A = Reg && AF ? reinterpret_cast<char*>(AF->Data) : nullptr;
    // The result of the integer path of an op made for its operands' shapes (one for all: a
    // sanitizer gives each its own place in the frame).
    std::int32_t lane;
#if defined(__GNUC__)
#define QOR_LABEL(Name) &&L_##Name,
    static void* const Jump[] = {QOR_OPCODES(QOR_LABEL)};
#undef QOR_LABEL
    goto* Jump[op->Code];
#else
    for (;;) switch (op->Code) {
#endif
    QOR_OP(oEnd) {
      if constexpr (Reg) S->Top = T0 + op->Depth;
      return 0;
    }
    // Gives the loop's table of ops (SetHandlers).
    QOR_OP(oHandlers) {
#if defined(__GNUC__)
      RunHandlers[Reg] = Jump;
#endif
      return 0;
    }
    QOR_OP(oGoto) QOR_JUMP(true)
    QOR_OP(gValue) { QOR_SYNC(); static_cast<tiValue*>(op->I)->tiValue::Execute(S); QOR_NEXT() }
    QOR_OP(gSelf) { QOR_SYNC(); static_cast<tiSelf*>(op->I)->tiSelf::Execute(S); QOR_NEXT() }
    QOR_OP(gPop) { QOR_SYNC(); static_cast<tiPop*>(op->I)->tiPop::Execute(S); QOR_NEXT() }
    QOR_OP(gOne) { QOR_SYNC(); static_cast<tiOne*>(op->I)->tiOne::Execute(S); QOR_NEXT() }
    QOR_OP(gTwo) { QOR_SYNC(); static_cast<tiTwo*>(op->I)->tiTwo::Execute(S); QOR_NEXT() }
    QOR_OP(gGetVar) { QOR_SYNC(); static_cast<tiGetVar*>(op->I)->tiGetVar::Execute(S); QOR_NEXT() }
    QOR_OP(gSetVar) { QOR_SYNC(); static_cast<tiSetVar*>(op->I)->tiSetVar::Execute(S); QOR_NEXT() }
    QOR_OP(gGetParam) { QOR_SYNC(); static_cast<tiGetParam*>(op->I)->tiGetParam::Execute(S); QOR_NEXT() }
    QOR_OP(gSetParam) { QOR_SYNC(); static_cast<tiSetParam*>(op->I)->tiSetParam::Execute(S); QOR_NEXT() }
    QOR_OP(gGetExt) { QOR_SYNC(); static_cast<tiGetExt*>(op->I)->tiGetExt::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gSetExt) { QOR_SYNC(); static_cast<tiSetExt*>(op->I)->tiSetExt::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gArray) { QOR_SYNC(); static_cast<tiArray*>(op->I)->tiArray::Execute(S); QOR_NEXT() }
    QOR_OP(gGetArray) { QOR_SYNC(); static_cast<tiGetArray*>(op->I)->tiGetArray::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gSetArray) { QOR_SYNC(); static_cast<tiSetArray*>(op->I)->tiSetArray::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gCall) { QOR_SYNC(); static_cast<tiConstEntry*>(op->I)->tiConstEntry::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gVarCall) { QOR_SYNC(); static_cast<tiVarEntry*>(op->I)->tiVarEntry::Execute(S); QOR_ALIVE(); QOR_NEXT() }
    QOR_OP(gIf) { QOR_SYNC(); QOR_JUMP(static_cast<tiIf*>(op->I)->tiIf::Execute(S) == 0) }
    // An instruction class of its own: its Execute, by the protocol of TI::Execute.
    QOR_OP(gOther) {
      QOR_SYNC();
      const std::int32_t r = op->I->Execute(S);
      QOR_ALIVE();
      if (op->I->IsJump) QOR_JUMP(r == 0)
      if (r != 0) return r > 0 ? r : r + 1;
      QOR_NEXT()
    }
    QOR_OP(rCopy) { Copy(QOR_SLOT(op->RK, op->R), QOR_SLOT(op->XK, op->X)); QOR_NEXT() }
    QOR_OP(rMove) { MoveOver(QOR_SLOT(op->RK, op->R), QOR_SLOT(op->XK, op->X)); QOR_NEXT() }
    QOR_OP(rSelf) {
      {
        // Its own block: an indirect jump may not leave the scope of a value with a destructor.
        Variant v;
        ObjectToVariant(S->Owner, v);
        QOR_SLOT(okStack, op->R) = std::move(v);
      }
      QOR_NEXT()
    }
// R := X op Y: the integer path, else the operator.
#define QOR_BINARY(Name, Fast)                                                             \
  QOR_OP(Name) {                                                                           \
    const Variant& x = QOR_SLOT(op->XK, op->X);                                            \
    const Variant& y = QOR_SLOT(op->YK, op->Y);                                            \
    Variant& r = QOR_SLOT(op->RK, op->R);                                                  \
    if (!IntLane<TFastOp::Fast>(x, y, r)) Binary(op->I, x, y, r);                          \
    QOR_NEXT()                                                                             \
  }
    QOR_BINARY(rAdd, Add)
    QOR_BINARY(rSub, Sub)
    QOR_BINARY(rMul, Mul)
    QOR_BINARY(rIntDiv, IntDiv)
    QOR_BINARY(rMod, Mod)
    QOR_BINARY(rEq, Eq)
    QOR_BINARY(rNe, Ne)
    QOR_BINARY(rLt, Lt)
    QOR_BINARY(rLe, Le)
    QOR_BINARY(rGt, Gt)
    QOR_BINARY(rGe, Ge)
#undef QOR_BINARY
    QOR_OP(rBin) {
      Binary(op->I, QOR_SLOT(op->XK, op->X), QOR_SLOT(op->YK, op->Y), QOR_SLOT(op->RK, op->R));
      QOR_NEXT()
    }
// A comparison and the jump taken when it fails.
#define QOR_TEST(Name, Fast)                                    \
  QOR_OP(Name) {                                                \
    const Variant& x = QOR_SLOT(op->XK, op->X);                 \
    const Variant& y = QOR_SLOT(op->YK, op->Y);                 \
    bool t;                                                     \
    if (!IntTest<TFastOp::Fast>(x, y, t)) t = Test(op->I, x, y); \
    QOR_JUMP(!t)                                                \
  }
    QOR_TEST(rJEq, Eq)
    QOR_TEST(rJNe, Ne)
    QOR_TEST(rJLt, Lt)
    QOR_TEST(rJLe, Le)
    QOR_TEST(rJGt, Gt)
    QOR_TEST(rJGe, Ge)
#undef QOR_TEST
    QOR_OP(rIf) {
      const Variant& v = QOR_SLOT(op->XK, op->X);
      QOR_JUMP(!(v.IsPlainBoolean() ? v.PlainBoolean() : v.AsBoolean()))
    }
// R := X + 1 or X - 1, and the loop's jump back after it.
#define QOR_STEP(Name, Delta, Jumps)                                \
  QOR_OP(Name) {                                                    \
    const Variant& x = QOR_SLOT(op->XK, op->X);                     \
    Variant& r = QOR_SLOT(op->RK, op->R);                           \
    if (!IntStep<Delta>(x, r)) Unary(op->I, x, r);                  \
    QOR_JUMP(Jumps)                                                 \
  }
    QOR_STEP(rInc, 1, false)
    QOR_STEP(rDec, -1, false)
    QOR_STEP(rIncGoto, 1, true)
    QOR_STEP(rDecGoto, -1, true)
#undef QOR_STEP
// The loop's step, then its test: on into the body (after the test's op) or out of the loop.
#define QOR_LOOP(Name, Delta, Test)                                 \
  QOR_OP(Name) {                                                    \
    const Variant& x = QOR_SLOT(op->XK, op->X);                     \
    Variant& r = QOR_SLOT(op->RK, op->R);                           \
    const TOp* const test = op->To;                                 \
    bool t;                                                         \
    if (!IntStep<Delta>(x, r)) {                                    \
      Unary(op->I, x, r);                                           \
      op = test;                                                    \
    } else if (IntTest<TFastOp::Test>(r, QOR_SLOT(op->YK, op->Y), t)) { \
      op = t ? test + 1 : test->To;                                 \
    } else {                                                        \
      op = test;                                                    \
    }                                                               \
    QOR_DISPATCH();                                                 \
  }
    QOR_LOOP(rIncLoop, 1, Le)
    QOR_LOOP(rDecLoop, -1, Ge)
#undef QOR_LOOP
    QOR_OP(rOne) {
      Unary(op->I, QOR_SLOT(op->XK, op->X), QOR_SLOT(op->RK, op->R));
      QOR_NEXT()
    }
    // Self's call (rCall) or a call for an object in a local or parameter (rCallOn): its
    // arguments copied to the slots after the object's, the object never packed. The result
    // comes in the first argument's slot and goes to the object's. A compiled routine's run is
    // set up here and its run loop called straight from here.
#define QOR_CALL(Name, Self)                                                                     \
  QOR_OP(Name) {                                                                                 \
    Variant* const a = &QOR_SLOT(okStack, op->R);                                                \
    const TArg* const from = FArgs.data() + op->X;                                               \
    TObject* const self = Self;                                                                  \
    for (std::int32_t j = 0; j < op->Next; ++j) Copy(a[from[j].To], QOR_SLOT(from[j].Kind, from[j].X)); \
    {                                                                                            \
      auto* const entry = static_cast<tiConstEntry*>(op->I);                                     \
      detail::TInlineCall call(entry, self, a, op->Y);                                           \
      if (call.Code) [[likely]] {                                                                \
        call.Code->Run<true>(call.Code->FOps.data(), &call.F->SF, &call.F->VF, &call.F->PF);     \
      } else {                                                                                   \
        S->Top = T0 + op->Top;                                                                   \
        if (call.Other)                                                                          \
          entry->CallOther(S, self);                                                             \
        else                                                                                     \
          entry->CallFor(S, self);                                                               \
      }                                                                                          \
    }                                                                                            \
    QOR_ALIVE();                                                                                 \
    if (a != K + op->Depth) MoveOver(K[op->Depth], *a);                                          \
    QOR_NEXT()                                                                                   \
  }
    QOR_CALL(rCall, Travelled(S->Owner))
    // The object's slot is the entry before the arguments'.
    QOR_CALL(rCallOn, VariantToObject(QOR_SLOT(from[-1].Kind, from[-1].X)))
#undef QOR_CALL
    // The object is read where it is kept, not copied to the stack first. The result goes to a
    // slot emptied first (a getter is handed an empty value).
    QOR_OP(rGetMember) {
      TObject* o = QOR_OBJECT();
      QOR_ALIVE();
      Variant& r = QOR_SLOT(okStack, op->R);
      Empty(r);
      static_cast<tiGetExt*>(op->I)->Item->GetValue(o, r);
      QOR_ALIVE();
      QOR_NEXT()
    }
    // The value is written from its slot, not moved out first (a move reads the value just made
    // back in one piece, which waits for the stores that made it); a stack slot is emptied after.
    QOR_OP(rSetMember) {
      TObject* o = QOR_OBJECT();
      QOR_ALIVE();
      static_cast<tiSetExt*>(op->I)->Item->SetValue(o, QOR_SLOT(op->YK, op->Y));
      QOR_ALIVE();
      if (op->YK == okStack) Empty(QOR_SLOT(okStack, op->Y));
      QOR_NEXT()
    }
    // v := v + text for a variable the ops do not read directly: v's copy on the stack is dropped
    // first, so v's text is no longer shared and grows where it is. Else the sum, then the store.
    QOR_OP(rAddSetItem) {
      Variant& a = QOR_SLOT(okStack, op->X);
      const Variant& b = QOR_SLOT(okStack, op->Y);
      TI* const st = Items(op->Next);
      if (a.IsString() && b.IsString()) {
        errAt = op->Next;
        Variant& d = st->Kind == TIKind::SetVar ? static_cast<tiSetVar*>(st)->Item->FrameSlot(detail::LocalFrame(S))
                                                : static_cast<tiSetParam*>(st)->Item->FrameSlot(detail::ParamFrame(S));
        errAt = -1;
        if (a.VType() == d.VType() && &a.StringRef() == &d.StringRef()) {
          a.Clear();
          VarAddTo(d, b);
          QOR_NEXT()
        }
      }
      if (!IntLane<TFastOp::Add>(a, b, a)) Binary(op->I, a, b, a);
      errAt = op->Next;
      S->Top = T0 + op->Depth + 1;
      if (st->Kind == TIKind::SetVar)
        static_cast<tiSetVar*>(st)->tiSetVar::Execute(S);
      else
        static_cast<tiSetParam*>(st)->tiSetParam::Execute(S);
      errAt = -1;
      QOR_NEXT()
    }
// The ops made for their operands' shapes, in QOR_SHAPES' order: Op reads its operands with XS and
// YS, OpI the first with XS and a plain integer constant second.
#define QOR_SHAPED(Name, Fast, Op, OpI)                                                          \
  Op(Name##_FF, Fast, QOR_F, QOR_F) Op(Name##_FA, Fast, QOR_F, QOR_A) OpI(Name##_FI, Fast, QOR_F) \
  Op(Name##_AF, Fast, QOR_A, QOR_F) Op(Name##_AA, Fast, QOR_A, QOR_A) OpI(Name##_AI, Fast, QOR_A)
#define QOR_ARITH(Name, Fast, XS, YS)                                                                     \
  QOR_OP(Name) {                                                                                          \
    const Variant& x = XS(op->X);                                                                         \
    const Variant& y = YS(op->Y);                                                                         \
    Variant& r = QOR_F(op->R);                                                                            \
    if (Variant::BothPlainIntegers(x, y) && Int32Lane<TFastOp::Fast>(x.PlainInteger(), y.PlainInteger(), lane)) \
      [[likely]] PutInteger(r, lane);                                                                     \
    else                                                                                                  \
      Arith<TFastOp::Fast>(op->I, x, y, r);                                                               \
    QOR_NEXT()                                                                                            \
  }
// The same with a plain integer constant second (a 64-bit integer first takes the 64-bit lane, as
// an integer property's value does).
#define QOR_ARITH_I(Name, Fast, XS)                                                   \
  QOR_OP(Name) {                                                                      \
    const Variant& x = XS(op->X);                                                     \
    Variant& r = QOR_F(op->R);                                                        \
    if (x.IsPlainInteger()) [[likely]] {                                              \
      if (Int32Lane<TFastOp::Fast>(x.PlainInteger(), op->Y, lane)) [[likely]] {       \
        PutInteger(r, lane);                                                          \
        QOR_NEXT()                                                                    \
      }                                                                               \
    } else if (WideLane<TFastOp::Fast>(x, op->Y, r)) {                                \
      QOR_NEXT()                                                                      \
    }                                                                                 \
    Arith<TFastOp::Fast>(op->I, x, op->Y, r);                                         \
    QOR_NEXT()                                                                        \
  }
#define QOR_TEST(Name, Fast, XS, YS)                                              \
  QOR_OP(Name) {                                                                  \
    const Variant& x = XS(op->X);                                                 \
    const Variant& y = YS(op->Y);                                                 \
    const bool t = Variant::BothPlainIntegers(x, y)                               \
                       ? IntCompare<TFastOp::Fast>(x.PlainInteger(), y.PlainInteger()) \
                       : Decide<TFastOp::Fast>(op->I, x, y);                      \
    QOR_JUMP(!t)                                                                  \
  }
#define QOR_TEST_I(Name, Fast, XS)                                               \
  QOR_OP(Name) {                                                                 \
    const Variant& x = XS(op->X);                                                \
    const bool t = x.IsPlainInteger() ? IntCompare<TFastOp::Fast>(x.PlainInteger(), op->Y) \
                                      : Decide<TFastOp::Fast>(op->I, x, op->Y);          \
    QOR_JUMP(!t)                                                                 \
  }
    QOR_SHAPED(rAdd, Add, QOR_ARITH, QOR_ARITH_I) QOR_SHAPED(rSub, Sub, QOR_ARITH, QOR_ARITH_I)
    QOR_SHAPED(rMul, Mul, QOR_ARITH, QOR_ARITH_I) QOR_SHAPED(rIntDiv, IntDiv, QOR_ARITH, QOR_ARITH_I)
    QOR_SHAPED(rMod, Mod, QOR_ARITH, QOR_ARITH_I) QOR_SHAPED(rJEq, Eq, QOR_TEST, QOR_TEST_I)
    QOR_SHAPED(rJNe, Ne, QOR_TEST, QOR_TEST_I) QOR_SHAPED(rJLt, Lt, QOR_TEST, QOR_TEST_I)
    QOR_SHAPED(rJLe, Le, QOR_TEST, QOR_TEST_I) QOR_SHAPED(rJGt, Gt, QOR_TEST, QOR_TEST_I)
    QOR_SHAPED(rJGe, Ge, QOR_TEST, QOR_TEST_I)
#undef QOR_SHAPED
#undef QOR_ARITH_I
#undef QOR_ARITH
#undef QOR_TEST_I
#undef QOR_TEST
// A for loop's step and test for a counter in a local: the limit a local or stack slot, a
// parameter, or a plain integer constant. What the integer path cannot decide goes to the test's
// op, as in the loop op of its kind.
#define QOR_LOOP(Name, Delta, Test, Limit)                                       \
  QOR_OP(Name) {                                                                 \
    Variant& r = QOR_F(op->R);                                                   \
    const TOp* const test = op->To;                                              \
    if (!IntStep<Delta>(r, r)) [[unlikely]] {                                    \
      Unary(op->I, r, r);                                                        \
      op = test;                                                                 \
    } else {                                                                     \
      Limit(Test)                                                                \
    }                                                                            \
    QOR_DISPATCH();                                                              \
  }
#define QOR_LIMIT_SLOT(Test, YS)                                                                       \
  const Variant& y = YS(op->Y);                                                                       \
  op = !Variant::BothPlainIntegers(r, y)                                   ? test                      \
       : IntCompare<TFastOp::Test>(r.PlainInteger(), y.PlainInteger()) ? test + 1                     \
                                                                         : test->To;
#define QOR_LIMIT_F(Test) QOR_LIMIT_SLOT(Test, QOR_F)
#define QOR_LIMIT_A(Test) QOR_LIMIT_SLOT(Test, QOR_A)
#define QOR_LIMIT_I(Test) \
  op = !r.IsPlainInteger() ? test : IntCompare<TFastOp::Test>(r.PlainInteger(), op->Y) ? test + 1 : test->To;
    QOR_LOOP(rIncLoop_F, 1, Le, QOR_LIMIT_F)
    QOR_LOOP(rIncLoop_A, 1, Le, QOR_LIMIT_A)
    QOR_LOOP(rIncLoop_I, 1, Le, QOR_LIMIT_I)
    QOR_LOOP(rDecLoop_F, -1, Ge, QOR_LIMIT_F)
    QOR_LOOP(rDecLoop_A, -1, Ge, QOR_LIMIT_A)
    QOR_LOOP(rDecLoop_I, -1, Ge, QOR_LIMIT_I)
#undef QOR_LIMIT_I
#undef QOR_LIMIT_A
#undef QOR_LIMIT_F
#undef QOR_LIMIT_SLOT
#undef QOR_LOOP
    QOR_OP(rCopy_F) { Copy(QOR_F(op->R), QOR_F(op->X)); QOR_NEXT() }
    QOR_OP(rCopy_A) { Copy(QOR_F(op->R), QOR_A(op->X)); QOR_NEXT() }
    QOR_OP(rCopy_I) { PutInteger(QOR_F(op->R), op->X); QOR_NEXT() }
    QOR_OP(rMove_F) { MoveOver(QOR_F(op->R), QOR_F(op->X)); QOR_NEXT() }
#if !defined(__GNUC__)
    }
#endif
  } catch (Exception& e) {
    const std::int32_t at = errAt >= 0 ? errAt : op->At;
    std::string where = FOrphaned ? FOwnerName : std::string();
    if (FOwner && FOwner->Owner()) where = FOwner->Owner()->Name();
    AddErrorPlace(e, where + "." + std::to_string(at) + ":" + Items(at)->ClassName());
    throw;
  }
}
#undef QOR_OP
#undef QOR_DISPATCH
#undef QOR_NEXT
#undef QOR_JUMP
#undef QOR_SYNC
#undef QOR_ALIVE
#undef QOR_SLOT
#undef QOR_F
#undef QOR_OBJECT
#undef QOR_A

std::int32_t TICode::Execute(TStackFrame* S) {
  return Execute(S, S ? detail::LocalFrame(S) : nullptr, S ? detail::ParamFrame(S) : nullptr);
}

// The register form reads the frames of its items directly, and the stack slots it uses: only
// when the run's frames are those frames, with every slot it needs (and, but for a call's, enough
// parameters), its stack FStackAt slots after its locals.
bool TICode::Fits(TStackFrame* S, TValueFrame* lf, TValueFrame* af, bool AllParams) const {
  return FLowered && S && S->Top + FStackNeed <= S->Size &&
         (!FLocalOwner || (lf && lf->Owner == FLocalOwner && FLocalNeed <= lf->Limit && lf->Data + FStackAt == S->Data + S->Top)) &&
         (!FParamOwner || (af && af->Owner == FParamOwner && (!AllParams || FParamNeed <= af->Limit)));
}

std::int32_t TICode::Execute(TStackFrame* S, TValueFrame* lf, TValueFrame* af) {
  if (!FRunValid) [[unlikely]] {
    Prepare(S, lf);
    return Execute(S, lf, af);
  }
  return UseCombinedSteps && Fits(S, lf, af, true) ? Run<true>(FOps.data(), S, lf, af) : Run<false>(FPlain.data(), S, lf, af);
}

std::int32_t TICode::ExecuteCallFirst(TStackFrame* S, TValueFrame* lf, TValueFrame* af) {
  if (!FRunValid) Prepare(S, lf);
  if (FFits == 0) FFits = Fits(S, lf, af, false) ? 1 : -1;
  return Execute(S, lf, af);
}

template std::int32_t TICode::Run<true>(const TOp*, TStackFrame*, TValueFrame*, TValueFrame*);

namespace {
// The places an error has passed through so far: the first few and the last few are shown, with
// the count of those between (a runaway recursion passes through thousands).
constexpr std::size_t ShownPlaces = 8;
struct TErrorPlaces {
  const Exception* Error = nullptr;
  std::string Base;      // the message before the first place
  std::string Shown;     // the message as last set here
  std::vector<std::string> Head;
  std::vector<std::string> Tail;  // a ring of the latest places
  std::size_t TailStart = 0;
  std::size_t Skipped = 0;
};
thread_local TErrorPlaces ErrorPlaces;
}  // namespace

void AddErrorPlace(Exception& E, const std::string& Place) {
  TErrorPlaces& p = ErrorPlaces;
  if (p.Error != &E || p.Shown != E.Message()) {
    // Another error, or one whose message was changed since: its places start here.
    p = TErrorPlaces{};
    p.Error = &E;
    p.Base = E.Message();
  }
  if (p.Head.size() < ShownPlaces) {
    p.Head.push_back(Place);
  } else if (p.Tail.size() < ShownPlaces) {
    p.Tail.push_back(Place);
  } else {
    p.Tail[p.TailStart] = Place;
    p.TailStart = (p.TailStart + 1) % ShownPlaces;
    ++p.Skipped;
  }
  std::string m = p.Base;
  for (const std::string& h : p.Head) m += "\n" + h;
  if (p.Skipped > 0) m += "\n... " + std::to_string(p.Skipped) + " more ...";
  for (std::size_t i = 0; i < p.Tail.size(); ++i) m += "\n" + p.Tail[(p.TailStart + i) % p.Tail.size()];
  E.SetMessage(m);
  p.Shown = E.Message();
}

void InitQorCodeUnit() {
  DefineClass<TI>().Prop("Line", &TI::Line, &TI::Line);
  DefineClass<TLabelItem>()
      .Prop("Exists", &TLabelItem::Exists)
      .Prop("Place", &TLabelItem::Place)
      .Prop("Referenced", &TLabelItem::Referenced);
  DefineClass<TLabelList>();
  DefineClass<tiJump>()
      .Prop("LabelItem", &tiJump::LabelItem)
      .Prop("Place", &tiJump::Place);
  DefineClass<TICode>().Prop("Labels", &TICode::Labels);
}

}  // namespace qor

// This unit's macros end with it (units compile together in batches).
#undef QOR_OPCODES
#undef QOR_SHAPES
