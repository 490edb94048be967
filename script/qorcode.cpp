#include "script/qorcode.h"

#include "platform/classes/classbuilder.h"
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
}

namespace {

// Combined step kinds, after the TIKind values.
enum : std::uint8_t {
  skPushLocal = std::uint8_t(TIKind::If) + 1,  // GetVar: push a local slot
  skSetLocal,        // SetVar: pop into a local slot
  skPushOp,          // x, y, Two: push x op y
  skCmpEq,           // x, y, Two (=), If: jump unless x = y; the five after it for the other comparisons
  skCmpNe,
  skCmpLt,
  skCmpLe,
  skCmpGt,
  skCmpGe,
  skOpStore,         // x, y, Two, SetVar: local := x op y
  skTopOpStore,      // Two, SetVar: local := (the two values on the stack) op
  skTopOp,           // y, Two: top := top op y
  skStep,            // GetVar v, One (Inc or Dec), SetVar v
  skCopy,            // x, SetVar: local := x (any value)
  skOpOpStore,       // x, y, z, Two, Two, SetVar: local := x op2 (y op z)
  skStepUp,          // GetVar v, One (Inc), SetVar v, Goto
  skStepDown,        // GetVar v, One (Dec), SetVar v, Goto
  skSelfCall,        // Self, x, y, Two, ConstEntry of one parameter: the call for Self of x op y
  skJump,            // Goto
  skArgsCall,        // Self, up to four operands, ConstEntry of that many parameters
  skGetMember,       // x, GetExt: push the member of the object in x
  skSetMember,       // x, y, SetExt: the member of the object in x := y
  skSelfMember,      // Self, GetExt: push the member of Self
  skSelfNamedMember,  // Self, GetExt (a component of Self's by name), GetExt: push that component's member
  skAppend,          // Two (+), SetVar or SetParam (a value parameter): the text grows in place
  skHoldMember,      // Self, GetExt (a component of Self's by name) read only by the store below: nothing packed
  skSetHeldMember,   // SetExt whose object a held member is: the component looked up where it is written
  // Three steps again for the two commonest operators (the outer one of skOpOpStore): the operator
  // is the kind, so the step tests no operator at run time.
  skTopOpStoreAdd,
  skTopOpStoreSub,
  skOpOpStoreAdd,
  skOpOpStoreSub,
  skSelfCallAdd,
  skSelfCallSub,
};
enum : std::uint8_t { okLocal, okParam, okConst };

bool IntCompare(TFastOp Op, std::int32_t x, std::int32_t y) {
  Variant r;
  IntLane(Op, Variant(x), Variant(y), r);
  return r.PlainBoolean();
}
bool IntOp(TFastOp Op, std::int32_t x, std::int32_t y, Variant& R) { return IntLane(Op, Variant(x), Variant(y), R); }
bool IntArith(TFastOp Op, std::int32_t x, std::int32_t y, std::int32_t& R) {
  Variant r;
  if (!IntLane(Op, Variant(x), Variant(y), r) || !r.IsPlainInteger()) return false;
  R = r.PlainInteger();
  return true;
}
bool FastOne(TFastOp Op, Variant& A) { return IntLane(Op, A, A, A); }
bool FastTwo(TFastOp Op, Variant& A, const Variant& B) { return IntLane(Op, A, B, A); }
bool WideOp(TFastOp Op, Variant& A, const Variant& B) { return IntLane(Op, A, B, A); }

[[gnu::always_inline]] inline void Copy(Variant& D, const Variant& V) {
  if (V.IsPlainInteger())
    D.SetPlainInteger(V.PlainInteger());
  else
    D = V;
}

// v := v + text, where the value under the top is the copy of v pushed for the sum: v's copy
// on the stack is dropped first, so v's text is no longer shared and the text is appended where
// it is (VarAddTo: the operator's result, made in place). False when this is not that case.
// The slot below the top ends empty and the top keeps the right operand, as after Two, SetVar.
inline bool AppendInPlace(TStackFrame* S, Variant& D) {
  Variant& a = S->Data[S->Top - 2];
  const Variant& b = S->Data[S->Top - 1];
  if (!b.IsString() || !a.IsString() || a.VType() != D.VType() || &a.StringRef() != &D.StringRef()) return false;
  a.Clear();
  VarAddTo(D, b);
  S->Top -= 2;
  return true;
}

// Empties a slot: one compare for a slot that is empty already (as the free ones above the
// stack's top mostly are), plain bytes for an integer, the out-of-line clear for the rest.
[[gnu::always_inline]] inline void Empty(Variant& V) noexcept {
  if (V.IsEmpty()) return;
  // An integer owns nothing: a new empty value is made over it.
  if (V.IsPlainInteger() || V.IsPlainInt64())
    ::new (static_cast<void*>(&V)) Variant();
  else
    V.Clear();
}

// Objects travel in Variants the plain way (no hook installed): an object packed and unpacked
// again is the same object, so steps may skip the packing.
[[gnu::always_inline]] inline bool PlainObjects() noexcept {
  // The installed defaults first: the usual case answers after one compare each.
  return (ObjectToVariantHook == DefaultObjectToVariant || !ObjectToVariantHook) &&
         (VariantToObjectHook == DefaultVariantToObject || !VariantToObjectHook);
}

}  // namespace

void TICode::Prepare() {
  FRun.clear();
  FRun.reserve(std::size_t(Count()));
  for (int i = 0; i < Count(); ++i) FRun.push_back(Items(i));
  FSteps.assign(FRun.size(), TStep{});
  FLocalOwner = FParamOwner = nullptr;
  FLocalNeed = FParamNeed = 0;
  FConsts.clear();
  FArgs.clear();
  const std::size_t n = FRun.size();
  auto kindAt = [&](std::size_t i) { return i < n ? FRun[i]->Kind : TIKind::Other; };
  // A local slot of the one frame all steps read locals from.
  auto localOf = [&](std::size_t i, std::int32_t& Slot) {
    if (kindAt(i) != TIKind::GetVar && kindAt(i) != TIKind::SetVar) return false;
    TVarItem* v = static_cast<tiVar*>(FRun[i])->Item;
    if (!v || !v->Master() || v->SlotIndex() < 0) return false;
    if (FLocalOwner && FLocalOwner != v->Master()) return false;
    FLocalOwner = v->Master();
    Slot = v->SlotIndex();
    FLocalNeed = std::max(FLocalNeed, Slot + 1);
    return true;
  };
  // An operand: a local, a value parameter, or an integer constant.
  auto operandOf = [&](std::size_t i, std::uint8_t& Kind, std::int32_t& X) {
    switch (kindAt(i)) {
      case TIKind::GetVar:
        Kind = okLocal;
        return localOf(i, X);
      case TIKind::GetParam: {
        TParamItem* p = static_cast<tiGetParam*>(FRun[i])->Item;
        if (!p || (p->Flags & pfVar) || !p->Master() || p->SlotIndex() < 0) return false;
        if (FParamOwner && FParamOwner != p->Master()) return false;
        FParamOwner = p->Master();
        Kind = okParam;
        X = p->SlotIndex();
        FParamNeed = std::max(FParamNeed, X + 1);
        return true;
      }
      case TIKind::Value: {
        const Variant& v = static_cast<tiValue*>(FRun[i])->Value;
        if (!v.IsPlainInteger()) return false;
        Kind = okConst;
        X = std::int32_t(FConsts.size());
        FConsts.push_back(v);
        return true;
      }
      default:
        return false;
    }
  };
  auto twoAt = [&](std::size_t i) {
    return kindAt(i) == TIKind::Two ? static_cast<tiTwo*>(FRun[i])->Fast : TFastOp::None;
  };
  // The stores of held members: their place and the component field they write to.
  std::vector<std::pair<std::size_t, TObject*>> held;
  for (std::size_t i = 0; i < n; ++i) {
    TStep& st = FSteps[i];
    st.Kind = std::uint8_t(FRun[i]->Kind);
    TStep t;
    std::int32_t a = 0, b = 0;
    std::uint8_t zk = 0;
    std::int32_t z = 0;
    // Self, then one argument, then the call: the instance needs no packing into a Variant.
    auto oneParamCall = [&](std::size_t k) {
      return kindAt(k) == TIKind::ConstEntry && static_cast<tiConstEntry*>(FRun[k])->ParamCount() == 1 &&
             static_cast<tiConstEntry*>(FRun[k])->Item();
    };
    // A value of any type: a local, a value parameter or a constant.
    auto anyOf = [&](std::size_t j, std::uint8_t& Kind, std::int32_t& X) {
      if (kindAt(j) != TIKind::Value) return operandOf(j, Kind, X);
      Kind = okConst;
      X = std::int32_t(FConsts.size());
      FConsts.push_back(static_cast<tiValue*>(FRun[j])->Value);
      return true;
    };
    // The object of a member access: a local or a value parameter.
    auto objectOf = [&](std::size_t j, std::uint8_t& Kind, std::int32_t& X) {
      return (kindAt(j) == TIKind::GetVar || kindAt(j) == TIKind::GetParam) && operandOf(j, Kind, X);
    };
    // Self, then up to four arguments each read from a local, a value parameter or a constant,
    // then the call taking them: the arguments are copied straight to the stack, no packing.
    auto argsCall = [&](std::size_t From, std::int32_t& K) {
      const std::size_t mark = FArgs.size();
      for (std::size_t j = From; j < From + 5; ++j) {
        if (kindAt(j) == TIKind::ConstEntry) {
          auto* c = static_cast<tiConstEntry*>(FRun[j]);
          K = std::int32_t(j - From);
          if (c->ParamCount() == K && c->Item()) return true;
          break;
        }
        TArg a;
        if (!anyOf(j, a.Kind, a.X)) break;
        FArgs.push_back(a);
      }
      FArgs.resize(mark);
      return false;
    };
    auto getExt = [&](std::size_t j) { return kindAt(j) == TIKind::GetExt ? static_cast<tiGetExt*>(FRun[j])->Item : nullptr; };
    // The store into a member of the object pushed just before From: its place when the value
    // between is made only of instructions that run no script code (so nothing can free or rename
    // the component meanwhile) and leave exactly that value; else 0.
    auto heldStore = [&](std::size_t From) -> std::size_t {
      std::int32_t depth = 0;
      for (std::size_t j = From; j < n && j < From + 32; ++j) {
        switch (kindAt(j)) {
          case TIKind::Self:
          case TIKind::Value:
          case TIKind::GetVar:
            ++depth;
            break;
          case TIKind::GetParam: {
            TParamItem* p = static_cast<tiGetParam*>(FRun[j])->Item;
            if (!p || (p->Flags & pfVar)) return 0;
            ++depth;
            break;
          }
          case TIKind::GetExt: {
            TObject* item = getExt(j);
            if (depth < 1 || !(Is<TComponentFieldItem>(item) || Is<TSysPropItem>(item))) return 0;
            break;
          }
          case TIKind::One:
            if (depth < 1) return 0;
            break;
          case TIKind::Two:
            if (depth < 2) return 0;
            --depth;
            break;
          case TIKind::SetExt:
            return depth == 1 && static_cast<tiSetExt*>(FRun[j])->Item ? j : 0;
          default:
            return 0;
        }
      }
      return 0;
    };
    if (kindAt(i) == TIKind::Self && Cast<TComponentFieldItem>(getExt(i + 1)) && getExt(i + 2)) {
      t.Kind = skSelfNamedMember;
      st = t;
    } else if (std::size_t j = kindAt(i) == TIKind::Self && Cast<TComponentFieldItem>(getExt(i + 1)) ? heldStore(i + 2) : 0) {
      t.Kind = skHoldMember;
      st = t;
      held.push_back({j, getExt(i + 1)});
    } else if (kindAt(i) == TIKind::Self && getExt(i + 1)) {
      t.Kind = skSelfMember;
      st = t;
    } else if (kindAt(i + 1) == TIKind::GetExt && static_cast<tiGetExt*>(FRun[i + 1])->Item && objectOf(i, t.XKind, t.X)) {
      t.Kind = skGetMember;
      st = t;
    } else if (kindAt(i + 2) == TIKind::SetExt && static_cast<tiSetExt*>(FRun[i + 2])->Item && objectOf(i, t.XKind, t.X) &&
               anyOf(i + 1, t.YKind, t.Y)) {
      t.Kind = skSetMember;
      st = t;
    } else if (kindAt(i) == TIKind::Self && operandOf(i + 1, t.XKind, t.X) && operandOf(i + 2, t.YKind, t.Y) &&
        twoAt(i + 3) != TFastOp::None && !IsCompare(twoAt(i + 3)) && oneParamCall(i + 4)) {
      t.Kind = skSelfCall;
      t.Op = std::uint8_t(twoAt(i + 3));
      t.Dest = 4;
      st = t;
    } else if (std::int32_t k = 0; kindAt(i) == TIKind::Self && argsCall(i + 1, k)) {
      t.Kind = skArgsCall;
      t.X = std::int32_t(FArgs.size()) - k;
      t.Y = k;
      st = t;
    } else if (operandOf(i, t.XKind, t.X) && operandOf(i + 1, t.YKind, t.Y) && operandOf(i + 2, zk, z) &&
        twoAt(i + 3) != TFastOp::None && !IsCompare(twoAt(i + 3)) && twoAt(i + 4) != TFastOp::None && kindAt(i + 5) == TIKind::SetVar &&
        localOf(i + 5, t.Dest)) {
      t.Kind = skOpOpStore;
      t.Op = std::uint8_t(twoAt(i + 3));
      t.Op2 = std::uint8_t(twoAt(i + 4));
      t.ZKind = zk;
      t.Z = z;
      st = t;
    } else if (operandOf(i, t.XKind, t.X) && operandOf(i + 1, t.YKind, t.Y) && twoAt(i + 2) != TFastOp::None) {
      t.Op = std::uint8_t(twoAt(i + 2));
      if (IsCompare(twoAt(i + 2)) && kindAt(i + 3) == TIKind::If && static_cast<tiIf*>(FRun[i + 3])->LabelItem) {
        // The comparison is the kind: the step's code tests it without a switch.
        t.Kind = std::uint8_t(skCmpEq + (std::uint8_t(twoAt(i + 2)) - std::uint8_t(TFastOp::Eq)));
        t.Label = static_cast<tiIf*>(FRun[i + 3])->LabelItem;
      } else if (kindAt(i + 3) == TIKind::SetVar && localOf(i + 3, t.Dest)) {
        t.Kind = skOpStore;
      } else {
        t.Kind = skPushOp;
      }
      st = t;
    } else if (kindAt(i) == TIKind::GetVar && localOf(i, a) && kindAt(i + 1) == TIKind::One &&
               static_cast<tiOne*>(FRun[i + 1])->Fast != TFastOp::None && kindAt(i + 2) == TIKind::SetVar &&
               localOf(i + 2, b) && a == b) {
      t.Kind = skStep;
      t.Op = std::uint8_t(static_cast<tiOne*>(FRun[i + 1])->Fast);
      if (kindAt(i + 3) == TIKind::Goto && static_cast<tiGoto*>(FRun[i + 3])->LabelItem &&
          (TFastOp(t.Op) == TFastOp::Inc || TFastOp(t.Op) == TFastOp::Dec)) {
        t.Kind = TFastOp(t.Op) == TFastOp::Inc ? skStepUp : skStepDown;
        t.Label = static_cast<tiGoto*>(FRun[i + 3])->LabelItem;
      }
      t.Dest = a;
      st = t;
    } else if (twoAt(i) != TFastOp::None && kindAt(i + 1) == TIKind::SetVar && localOf(i + 1, t.Dest)) {
      t.Kind = skTopOpStore;
      t.Op = std::uint8_t(twoAt(i));
      st = t;
    } else if (twoAt(i) == TFastOp::Add &&
               ((kindAt(i + 1) == TIKind::SetVar && static_cast<tiSetVar*>(FRun[i + 1])->Item) ||
                (kindAt(i + 1) == TIKind::SetParam && static_cast<tiSetParam*>(FRun[i + 1])->Item &&
                 !(static_cast<tiSetParam*>(FRun[i + 1])->Item->Flags & pfVar)))) {
      // A global, a parameter, or a local of another frame.
      t.Kind = skAppend;
      st = t;
    } else if ((kindAt(i) == TIKind::GetVar || kindAt(i) == TIKind::GetParam) && operandOf(i, t.XKind, t.X) &&
               kindAt(i + 1) == TIKind::SetVar && localOf(i + 1, t.Dest)) {
      t.Kind = skCopy;
      st = t;
    } else if (operandOf(i, t.YKind, t.Y) && twoAt(i + 1) != TFastOp::None) {
      t.Kind = skTopOp;
      t.Op = std::uint8_t(twoAt(i + 1));
      st = t;
    } else if (kindAt(i) == TIKind::GetVar && localOf(i, t.X)) {
      t.Kind = skPushLocal;
      st = t;
    } else if (kindAt(i) == TIKind::SetVar && localOf(i, t.Dest)) {
      t.Kind = skSetLocal;
      st = t;
    } else if (kindAt(i) == TIKind::Goto && static_cast<tiGoto*>(FRun[i])->LabelItem) {
      t.Kind = skJump;
      t.Label = static_cast<tiGoto*>(FRun[i])->LabelItem;
      st = t;
    }
  }
  for (TStep& st : FSteps) {
    const TFastOp op = TFastOp(st.Kind == skOpOpStore ? st.Op2 : st.Op);
    if (op != TFastOp::Add && op != TFastOp::Sub) continue;
    const int sub = op == TFastOp::Sub ? 1 : 0;
    if (st.Kind == skTopOpStore) st.Kind = std::uint8_t(skTopOpStoreAdd + sub);
    else if (st.Kind == skOpOpStore) st.Kind = std::uint8_t(skOpOpStoreAdd + sub);
    else if (st.Kind == skSelfCall) st.Kind = std::uint8_t(skSelfCallAdd + sub);
  }
  // No other step starts at a store (a lone SetExt).
  for (const auto& [j, field] : held) {
    FSteps[j] = TStep{};
    FSteps[j].Kind = skSetHeldMember;
    FSteps[j].Field = field;
  }
  FRunValid = true;
}

// The end of a step: in the fast run the next step's dispatch, else back to the loop.
#define QOR_NEXT()                                  \
  {                                                 \
    if constexpr (Fast) {                           \
      if (P >= n) goto finished;                    \
      stp = &steps[P];                              \
      goto *Jump[stp->Kind];                        \
    } else {                                        \
      continue;                                     \
    }                                               \
  }

template <bool Fast>
std::int32_t TICode::Run(TStackFrame* S, TValueFrame* LF, TValueFrame* AF) {
  // The place lives in a register; the error learns it only when an instruction fails.
  std::int32_t P = 0;
  try {
  TI* const* code = FRun.data();
  const TStep* steps = FSteps.data();
  const std::int32_t n = std::int32_t(FRun.size());
  Variant* const L = Fast && LF ? LF->Data : nullptr;
  const Variant* const A = Fast && AF ? AF->Data : nullptr;
  // The integer value of an operand; false when it is no plain integer.
  const Variant* const base[3] = {L, A, FConsts.data()};
  auto operand = [&](std::uint8_t Kind, std::int32_t X, std::int32_t& V) {
    const Variant& v = base[Kind][X];
    if (!v.IsPlainInteger()) return false;
    V = v.PlainInteger();
    return true;
  };
  std::int32_t x, y;
  const TStep* stp = steps;
  // One indirect jump per step kind: each step ends with the dispatch of the next, so the
  // processor learns which step follows which.
  static void* const Jump[] = {
      &&single, &&single, &&single, &&single, &&single, &&single, &&single, &&single, &&single, &&single,
      &&single, &&single, &&single, &&single, &&single, &&single, &&single, &&single, &&single,
      &&L_skPushLocal, &&L_skSetLocal, &&L_skPushOp, &&L_skCmpEq, &&L_skCmpNe, &&L_skCmpLt, &&L_skCmpLe,
      &&L_skCmpGt, &&L_skCmpGe, &&L_skOpStore, &&L_skTopOpStore, &&L_skTopOp, &&L_skStep, &&L_skCopy,
      &&L_skOpOpStore, &&L_skStepUp, &&L_skStepDown, &&L_skSelfCall, &&L_skJump,
      &&L_skArgsCall, &&L_skGetMember, &&L_skSetMember, &&L_skSelfMember, &&L_skSelfNamedMember, &&L_skAppend,
      &&L_skHoldMember, &&L_skSetHeldMember, &&L_skTopOpStoreAdd, &&L_skTopOpStoreSub, &&L_skOpOpStoreAdd,
      &&L_skOpOpStoreSub, &&L_skSelfCallAdd, &&L_skSelfCallSub};
  static_assert(sizeof(Jump) / sizeof(Jump[0]) == skSelfCallSub + 1);
  while (P < n) {
    // A plain if: the table above reaches into this block (never taken in the run without steps).
    if (Fast) {
      stp = &steps[P];
      goto *Jump[stp->Kind];
        L_skPushLocal:
          if (S->Top < S->Size) {
            Copy(S->Data[S->Top++], L[stp->X]);
            ++P;
            QOR_NEXT();
          }
          goto single;
        L_skSetLocal:
          if (S->Top > 0) {
            L[stp->Dest] = std::move(S->Data[--S->Top]);
            ++P;
            QOR_NEXT();
          }
          goto single;
// Compare-and-jump for one comparison.
#define QOR_CMP_JUMP(Op)                                                                          \
  L_skCmp##Op:                                                                                    \
  if (S->Top + 2 <= S->Size && operand(stp->XKind, stp->X, x) && operand(stp->YKind, stp->Y, y)) { \
    P = IntCompare(TFastOp::Op, x, y) ? P + 4 : stp->Label->Place;                               \
    QOR_NEXT();                                                                                   \
  }                                                                                               \
  goto single;
        QOR_CMP_JUMP(Eq)
        QOR_CMP_JUMP(Ne)
        QOR_CMP_JUMP(Lt)
        QOR_CMP_JUMP(Le)
        QOR_CMP_JUMP(Gt)
        QOR_CMP_JUMP(Ge)
#undef QOR_CMP_JUMP
        L_skPushOp:
          if (S->Top + 2 <= S->Size && operand(stp->XKind, stp->X, x) && operand(stp->YKind, stp->Y, y) &&
              IntOp(TFastOp(stp->Op), x, y, S->Data[S->Top])) {
            ++S->Top;
            P += 3;
            QOR_NEXT();
          }
          goto single;
        L_skOpStore:
          if (S->Top + 2 <= S->Size && operand(stp->XKind, stp->X, x) && operand(stp->YKind, stp->Y, y) &&
              IntOp(TFastOp(stp->Op), x, y, L[stp->Dest])) {
            P += 4;
            QOR_NEXT();
          }
          goto single;
// local := (the two values on the stack) op.
#define QOR_TOP_OP_STORE(OP) \
          if (S->Top > 1) { \
            const Variant& a = S->Data[S->Top - 2]; \
            const Variant& b = S->Data[S->Top - 1]; \
            if (a.IsPlainInteger() && b.IsPlainInteger() && \
                IntOp((OP), a.PlainInteger(), b.PlainInteger(), L[stp->Dest])) { \
              S->Top -= 2; \
              P += 2; \
              QOR_NEXT(); \
            } \
            if ((OP) == TFastOp::Add && AppendInPlace(S, L[stp->Dest])) { \
              P += 2; \
              QOR_NEXT(); \
            } \
          } \
          goto single;
        L_skTopOpStore:
        QOR_TOP_OP_STORE(TFastOp(stp->Op))
        L_skTopOpStoreAdd:
        QOR_TOP_OP_STORE(TFastOp::Add)
        L_skTopOpStoreSub:
        QOR_TOP_OP_STORE(TFastOp::Sub)
#undef QOR_TOP_OP_STORE
        L_skAppend:
          if (S->Top > 1 && S->Data[S->Top - 1].IsString() && S->Data[S->Top - 2].IsString()) {
            // The variable is found at the store's place: an error there names the store.
            ++P;
            {
              TI* st = code[P];
              Variant& d = st->Kind == TIKind::SetVar
                               ? static_cast<tiSetVar*>(st)->Item->FrameSlot(detail::LocalFrame(S))
                               : static_cast<tiSetParam*>(st)->Item->FrameSlot(detail::ParamFrame(S));
              if (!AppendInPlace(S, d)) {
                --P;
                goto single;
              }
            }
            ++P;
            QOR_NEXT();
          }
          goto single;
        L_skTopOp:
          if (S->Top > 0 && S->Top < S->Size) {
            Variant& a = S->Data[S->Top - 1];
            if (a.IsPlainInteger() && operand(stp->YKind, stp->Y, y) && IntOp(TFastOp(stp->Op), a.PlainInteger(), y, a)) {
              P += 2;
              QOR_NEXT();
            }
            // A 64-bit integer (an Int64 property read just now) takes the wide lane, as Two would.
            if (a.IsPlainInt64() && WideOp(TFastOp(stp->Op), a, base[stp->YKind][stp->Y])) {
              P += 2;
              QOR_NEXT();
            }
          }
          goto single;
        L_skStep: {
          Variant& v = L[stp->Dest];
          if (S->Top < S->Size && FastOne(TFastOp(stp->Op), v)) {
            P += 3;
            QOR_NEXT();
          }
          goto single;
        }
// local := x op2 (y op z).
#define QOR_OP_OP_STORE(OP2) \
        { \
          std::int32_t z, r; \
          if (S->Top + 3 <= S->Size && operand(stp->XKind, stp->X, x) && operand(stp->YKind, stp->Y, y) && \
              operand(stp->ZKind, stp->Z, z) && IntArith(TFastOp(stp->Op), y, z, r) && \
              IntOp((OP2), x, r, L[stp->Dest])) { \
            P += 6; \
            QOR_NEXT(); \
          } \
          goto single; \
        }
        L_skOpOpStore:
        QOR_OP_OP_STORE(TFastOp(stp->Op2))
        L_skOpOpStoreAdd:
        QOR_OP_OP_STORE(TFastOp::Add)
        L_skOpOpStoreSub:
        QOR_OP_OP_STORE(TFastOp::Sub)
#undef QOR_OP_OP_STORE
        // A loop's step, then its jump back (to the loop's test, usually a compare-and-jump).
        L_skStepUp:
          if (S->Top < S->Size && FastOne(TFastOp::Inc, L[stp->Dest])) {
            P = stp->Label->Place;
            QOR_NEXT();
          }
          goto single;
        L_skStepDown:
          if (S->Top < S->Size && FastOne(TFastOp::Dec, L[stp->Dest])) {
            P = stp->Label->Place;
            QOR_NEXT();
          }
          goto single;
        L_skJump:
          P = stp->Label->Place;
          QOR_NEXT();
// The call for Self of x op y.
#define QOR_SELF_CALL(OP) \
        { \
          /* The packing of Self is skipped only while objects travel in Variants the plain way. */ \
          if (!PlainObjects()) goto single; \
          { \
            std::int32_t r; \
            if (S->Top + 3 > S->Size || !operand(stp->XKind, stp->X, x) || !operand(stp->YKind, stp->Y, y) || \
                !IntArith((OP), x, y, r)) \
              goto single; \
            S->Data[S->Top].SetPlainInteger(r); \
          } \
          ++S->Top; \
          /* At the call's own place: its errors name it. */ \
          P += stp->Dest; \
          static_cast<tiConstEntry*>(code[P])->CallFor(S, S->Owner); \
          if (FOrphaned) [[unlikely]] return 0; \
          ++P; \
          QOR_NEXT(); \
        }
        L_skSelfCall:
        QOR_SELF_CALL(TFastOp(stp->Op))
        L_skSelfCallAdd:
        QOR_SELF_CALL(TFastOp::Add)
        L_skSelfCallSub:
        QOR_SELF_CALL(TFastOp::Sub)
#undef QOR_SELF_CALL
        L_skArgsCall: {
          if (!PlainObjects()) goto single;
          // Room as the single instructions need it (Self's slot included): else they raise.
          const std::int32_t k = stp->Y;
          if (S->Top + k + 1 > S->Size) goto single;
          const TArg* a = FArgs.data() + stp->X;
          for (std::int32_t j = 0; j < k; ++j) Copy(S->Data[S->Top + j], base[a[j].Kind][a[j].X]);
          S->Top += k;
          P += k + 1;
          static_cast<tiConstEntry*>(code[P])->CallFor(S, S->Owner);
          if (FOrphaned) [[unlikely]] return 0;
          ++P;
          QOR_NEXT();
        }
        // The object is read where it is kept, not copied to the stack first; the member's
        // errors name the member instruction's place.
        L_skGetMember:
          if (S->Top + 1 <= S->Size) {
            ++P;
            // Read straight into the free slot above the top (emptied first: a getter is handed an
            // empty value); it counts as pushed once the read is done.
            Empty(S->Data[S->Top]);
            static_cast<tiGetExt*>(code[P])->Item->GetValue(VariantToObject(base[stp->XKind][stp->X]), S->Data[S->Top]);
            if (FOrphaned) [[unlikely]] return 0;
            ++S->Top;
            ++P;
            QOR_NEXT();
          }
          goto single;
        // Self (and the component it names) are used as they are, never packed into a Variant.
        L_skSelfMember:
          if (S->Top + 1 <= S->Size && PlainObjects()) {
            ++P;
            Empty(S->Data[S->Top]);
            static_cast<tiGetExt*>(code[P])->Item->GetValue(S->Owner, S->Data[S->Top]);
            if (FOrphaned) [[unlikely]] return 0;
            ++S->Top;
            ++P;
            QOR_NEXT();
          }
          goto single;
        L_skSelfNamedMember:
          if (S->Top + 1 <= S->Size && PlainObjects()) {
            ++P;
            TComponent* c = static_cast<TComponentFieldItem*>(static_cast<tiGetExt*>(code[P])->Item)->ComponentFor(S->Owner);
            if (FOrphaned) [[unlikely]] return 0;
            ++P;
            Empty(S->Data[S->Top]);
            static_cast<tiGetExt*>(code[P])->Item->GetValue(c, S->Data[S->Top]);
            if (FOrphaned) [[unlikely]] return 0;
            ++S->Top;
            ++P;
            QOR_NEXT();
          }
          goto single;
        L_skSetMember:
          if (S->Top + 2 <= S->Size) {
            P += 2;
            TObject* o = VariantToObject(base[stp->XKind][stp->X]);
            static_cast<tiSetExt*>(code[P])->Item->SetValue(o, base[stp->YKind][stp->Y]);
            if (FOrphaned) [[unlikely]] return 0;
            ++P;
            QOR_NEXT();
          }
          goto single;
        // The component a held member names is not packed into a Variant: the store looks it up.
        L_skHoldMember:
          if (S->Top < S->Size && PlainObjects()) {
            Empty(S->Data[S->Top++]);
            P += 2;
            QOR_NEXT();
          }
          goto single;
        // Its object slot is empty when the held member's step ran; else the single instructions
        // pushed the object itself.
        // The value is written from its slot, not moved out first (a move reads the value just
        // made back in one piece, which waits for the stores that made it); both slots stay on
        // the stack while the setter runs and are emptied after it.
        L_skSetHeldMember:
          if (S->Top > 1) {
            {
              Variant* const top = S->Data + S->Top;
              TObject* obj = top[-2].IsEmpty() ? static_cast<TComponentFieldItem*>(stp->Field)->ComponentFor(S->Owner)
                                               : VariantToObject(top[-2]);
              static_cast<tiSetExt*>(code[P])->Item->SetValue(obj, top[-1]);
              if (FOrphaned) [[unlikely]] return 0;
              S->Top -= 2;
              Empty(top[-1]);
              Empty(top[-2]);
            }
            ++P;
            QOR_NEXT();
          }
          goto single;
        L_skCopy:
          if (S->Top < S->Size) {
            if (stp->XKind != okLocal || stp->X != stp->Dest) Copy(L[stp->Dest], base[stp->XKind][stp->X]);
            P += 2;
            QOR_NEXT();
          }
          goto single;
    }
  single:
    TI* I = code[P];
    switch (I->Kind) {
      case TIKind::Value: static_cast<tiValue*>(I)->tiValue::Execute(S); ++P; QOR_NEXT();
      case TIKind::Self: static_cast<tiSelf*>(I)->tiSelf::Execute(S); ++P; QOR_NEXT();
      case TIKind::Pop: static_cast<tiPop*>(I)->tiPop::Execute(S); ++P; QOR_NEXT();
      case TIKind::One: {
        auto* o = static_cast<tiOne*>(I);
        if (!(o->Fast != TFastOp::None && S->Top > 0 && FastOne(o->Fast, S->Data[S->Top - 1]))) o->Execute(S);
        ++P;
        QOR_NEXT();
      }
      case TIKind::Two: {
        // Integer arithmetic stays here; everything else goes through the routine.
        auto* t = static_cast<tiTwo*>(I);
        if (t->Fast != TFastOp::None && S->Top > 1 && FastTwo(t->Fast, S->Data[S->Top - 2], S->Data[S->Top - 1]))
          --S->Top;
        else
          t->Execute(S);
        ++P;
        QOR_NEXT();
      }
      case TIKind::GetVar: static_cast<tiGetVar*>(I)->tiGetVar::Execute(S); ++P; QOR_NEXT();
      case TIKind::SetVar: static_cast<tiSetVar*>(I)->tiSetVar::Execute(S); ++P; QOR_NEXT();
      case TIKind::GetParam: static_cast<tiGetParam*>(I)->tiGetParam::Execute(S); ++P; QOR_NEXT();
      case TIKind::SetParam: static_cast<tiSetParam*>(I)->tiSetParam::Execute(S); ++P; QOR_NEXT();
      // An item read or written for an object may run code that frees this code's routine.
      case TIKind::GetExt:
        static_cast<tiGetExt*>(I)->tiGetExt::Execute(S);
        if (FOrphaned) [[unlikely]] return 0;
        ++P;
        QOR_NEXT();
      case TIKind::SetExt:
        static_cast<tiSetExt*>(I)->tiSetExt::Execute(S);
        if (FOrphaned) [[unlikely]] return 0;
        ++P;
        QOR_NEXT();
      case TIKind::Goto: P = static_cast<tiJump*>(I)->LabelItem->Place; QOR_NEXT();
      case TIKind::If:
        if (static_cast<tiIf*>(I)->tiIf::Execute(S) == 0)
          P = static_cast<tiJump*>(I)->LabelItem->Place;
        else
          ++P;
        QOR_NEXT();
      default:
        break;
    }
    std::int32_t R = I->Execute(S);
    // The routine of this code went while the instruction ran (its form was freed): the rest of
    // the code names items that are gone, so the run ends here.
    if (FOrphaned) [[unlikely]] return 0;
    if (I->IsJump) {
      if (R == 0) {
        TLabelItem* l = static_cast<tiJump*>(I)->LabelItem;
        P = l ? l->Place : P + 1;
      } else {
        ++P;
      }
    } else if (R == 0) {
      ++P;
    } else {
      return R > 0 ? R : R + 1;
    }
  }
  // Also where the run without steps ends (it has no other jump here).
  goto finished;
  finished:;
  } catch (Exception& e) {
    std::string where = FOrphaned ? FOwnerName : std::string();
    if (FOwner && FOwner->Owner()) where = FOwner->Owner()->Name();
    AddErrorPlace(e, where + "." + std::to_string(P) + ":" + FRun[std::size_t(P)]->ClassName());
    throw;
  }
  return 0;
}
#undef QOR_NEXT

std::int32_t TICode::Execute(TStackFrame* S) {
  return Execute(S, S ? detail::LocalFrame(S) : nullptr, S ? detail::ParamFrame(S) : nullptr);
}

std::int32_t TICode::Execute(TStackFrame* S, TValueFrame* lf, TValueFrame* af) {
  if (!FRunValid) Prepare();
  // The combined steps read the frames of their items directly: only when this call's frames
  // are those frames, with every slot the steps use. The run adds the failing place to an error
  // itself, so this call ends in a plain jump to it.
  const bool fast = UseCombinedSteps && S && (!FLocalOwner || (lf && lf->Owner == FLocalOwner && FLocalNeed <= lf->Limit)) &&
                    (!FParamOwner || (af && af->Owner == FParamOwner && FParamNeed <= af->Limit));
  return fast ? Run<true>(S, lf, af) : Run<false>(S, lf, af);
}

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
