#include "script/qorcodei.h"

#include "core/qorclasses.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

TCodeItem::TCodeItem(TComponent* AOwner) : TCodeWriter(AOwner) {
  FVars = New<TComp>(this);
  FLabelNames = New<TFastStringList>();
  if (auto* e = Cast<TEntryItem>(AOwner)) {
    FEntryItem = e;
    e->OnCall = TCallNotify(MethodOf(this, "Run"));
  }
}

TCodeItem::~TCodeItem() {
  if (FLabelNames) std::exchange(FLabelNames, nullptr)->Free();
}

TComp* TCodeItem::GetVars() {
  if (FVars && !FVars->Master() && FEntryItem) {
    if (TCls* rc = FEntryItem->Cls()) rc->AddItem("Vars", FVars);
    if (auto* master = Cast<TCls>(FEntryItem->Master())) {
      FSelfItem = New<TConstItem>(FVars);
      FSelfItem->SetCls(master);
      FVars->PutItem("Self", FSelfItem);
    }
    if (auto* fc = Cast<TFunctionCls>(FEntryItem->Cls())) {
      FResultItem = New<TVarItem>(FVars);
      FResultItem->SetCls(fc->ResultCls());
      FVars->PutItem("Result", FResultItem);
    }
  }
  return FVars;
}

std::int32_t TCodeItem::VarCount() const { return FVars ? FVars->ComponentCount() : -1; }

TLabelItem* TCodeItem::AddLabel(const std::string& Name) {
  TLabelItem* l = NewLabel();
  FLabelNames->AddObject(UpperCase(Name), l);
  return l;
}

TLabelItem* TCodeItem::FindLabel(const std::string& Name) const {
  return static_cast<TLabelItem*>(FLabelNames->FindObject(Name));
}

Variant* TCodeItem::TakeSlots(std::size_t Size) {
  if (FActive == FPool.size()) FPool.emplace_back();
  TSlots& s = FPool[FActive];
  if (s.Size < Size) {
    s.Data = std::make_unique<Variant[]>(Size);
    s.Size = Size;
  }
  ++FActive;
  return s.Data.get();
}

void TCodeItem::GiveSlots(std::size_t Used) noexcept {
  // Back to unassigned; most slots hold plain numbers by now, which need no release.
  Variant* v = FPool[--FActive].Data.get();
  for (std::size_t i = 0; i < Used; ++i)
    if (!v[i].IsEmpty()) v[i].Clear();
}

namespace {
// Script calls nest on the C++ stack: a runaway recursion must end in an error, not a crash.
thread_local std::int32_t CallDepth = 0;
struct TDepthGuard {
  TDepthGuard() {
    if (++CallDepth > MaxScriptCallDepth) {
      --CallDepth;
      throw Exception("Script calls nested too deeply (more than " + std::to_string(MaxScriptCallDepth) + ")");
    }
  }
  ~TDepthGuard() { --CallDepth; }
};
}  // namespace

void TCodeItem::Run(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  TDepthGuard depth;
  const std::int32_t vars = VarCount() < 0 ? 0 : VarCount();
  const std::int32_t stack = StackSize() < 0 ? 0 : StackSize();
  // One run of slots for the locals and the stack (each with its spare slot), reused by later calls.
  const std::size_t used = std::size_t(vars) + 1 + std::size_t(stack) + 1;
  Variant* slots = TakeSlots(used);
  // The run goes back (cleared) however the call ends, after the frames over it.
  struct TGive {
    TCodeItem* Self;
    std::size_t Used;
    ~TGive() { Self->GiveSlots(Used); }
  } give{this, used};
  {
    TExternalParamFrame pf(FEntryItem ? FEntryItem->Cls() : nullptr, AArgs, AHigh, nullptr);
    TVarFrame vf(FVars, vars, &pf, slots);
    TStackFrame sf(AObject, stack, &vf, slots + vars + 1);
    struct TFinish {
      TCodeItem* Self;
      TVarFrame& VF;
      Variant& Result;
      ~TFinish() {
        if (Self->FResultItem) {
          int slot = Self->FResultItem->SlotIndex();
          if (slot >= 0 && slot < VF.Count()) Result = std::move(VF.Data[slot]);
        }
      }
    } finish{this, vf, AResult};
    Code()->Execute(&sf);
  }
}

Variant TCodeItem::RunCall(TObject* AObject, std::span<Variant> AArgs) {
  Variant r;
  Run(AObject, AArgs.data(), std::int32_t(AArgs.size()) - 1, r);
  return r;
}

namespace {
void RunDirect(void* Data, TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result) {
  static_cast<TCodeItem*>(static_cast<TObject*>(Data))->Run(Instance, Args, ArgsHigh, Result);
}
}  // namespace

void InitQorCodeiUnit() {
  DefineClass<TCodeItem>()
      .Prop("EntryItem", &TCodeItem::EntryItem)
      .Prop("VarCount", &TCodeItem::VarCount)
      .Method("Run", &TCodeItem::RunCall);
  DirectRun.Code = TCodeItem::StaticClassInfo()->FindMethod("Run");
  DirectRun.Run = &RunDirect;
}

}  // namespace qor
