#include "script/qorcodei.h"
#include "script/qorcodec.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <ucontext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>

// AddressSanitizer must be told when the stack changes under it.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ASAN_FIBERS 1
#endif
#endif
#ifdef QOR_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#define QOR_START_SWITCH_FIBER(Save, Bottom, Size) __sanitizer_start_switch_fiber(Save, Bottom, Size)
#define QOR_FINISH_SWITCH_FIBER(Save, Bottom, Size) __sanitizer_finish_switch_fiber(Save, Bottom, Size)
// AddressSanitizer cleans a stack after a throw only up to 64 MiB deep: a deeper throw would leave
// false reports behind. Its stack frames are several times larger, so this still holds well over
// ten thousand script calls.
constexpr std::size_t ScriptStackSize = std::size_t(60) << 20;
#else
constexpr std::size_t ScriptStackSize = std::size_t(256) << 20;
#define QOR_START_SWITCH_FIBER(Save, Bottom, Size) ((void)0)
#define QOR_FINISH_SWITCH_FIBER(Save, Bottom, Size) ((void)0)
#endif

#include "core/qorclasses.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

namespace detail {

namespace {
// The blocks of the call stack and the frame sets, reached only when a call needs more of them.
struct TCallStore {
  struct TBlock {
    std::unique_ptr<Variant[]> Data;
    std::size_t Size = 0;
  };
  static constexpr std::size_t BlockSlots = 4096;
  std::vector<TBlock> Blocks;
  std::vector<std::unique_ptr<TFrames>> Frames;
  std::vector<TFrames*> FrameRefs;  // the same, read through Calls.FrameList
};
thread_local TCallStore CallStore;
}  // namespace

// A block beyond the one in use serves no call now. The first call of all goes back to the first
// block's start.
[[gnu::noinline]] Variant* TakeBlock(TCallStack& C, std::size_t Size, Variant*& Mark) {
  TCallStore& st = CallStore;
  const std::size_t next = C.Base ? C.Block + 1 : 0;
  if (next == st.Blocks.size()) st.Blocks.emplace_back();
  TCallStore::TBlock& b = st.Blocks[next];
  if (b.Size < Size) {
    // Allocated before the size is kept: a failed allocation leaves the block as it was.
    const std::size_t n = std::max(TCallStore::BlockSlots, Size);
    b.Data = std::make_unique<Variant[]>(n + SlotGroup);
    b.Size = n;
  }
  C.Block = next;
  C.Base = b.Data.get();
  if (next == 0) Mark = C.Base;
  C.End = C.Base + b.Size;
  C.Cur = C.Base + Size;
  return C.Base;
}

[[gnu::noinline]] void GiveBlock(TCallStack& C) noexcept {
  --C.Block;
  const TCallStore::TBlock& b = CallStore.Blocks[C.Block];
  C.Base = b.Data.get();
  C.End = C.Base + b.Size;
}

[[gnu::noinline]] void ReleaseSlots(Variant* V, std::size_t N) noexcept {
  for (Variant *p = V, *e = V + N; p != e; ++p)
    if (!p->IsEmpty()) p->Clear();
}

[[gnu::noinline]] void AddFrames(TCallStack& C, std::size_t Depth) {
  TCallStore& st = CallStore;
  while (st.Frames.size() <= Depth) {
    st.Frames.push_back(std::make_unique<TFrames>());
    st.FrameRefs.push_back(st.Frames.back().get());
  }
  C.FrameList = st.FrameRefs.data();
  C.FrameCount = st.FrameRefs.size();
}

}  // namespace detail

using namespace detail;

TCodeItem::TCodeItem(TComponent* AOwner) : TCodeWriter(AOwner), FState(new TRunState) {
  FVars = New<TComp>(this);
  FLabelNames = New<TFastStringList>();
  if (auto* e = Cast<TEntryItem>(AOwner)) {
    FEntryItem = e;
    e->OnCall = TCallNotify(MethodOf(this, "Run"));
  }
}

TCodeItem::~TCodeItem() {
  // A routine made later at this one's address is not taken for it.
  ShapeStamp.fetch_add(1, std::memory_order_relaxed);
  if (FLabelNames) std::exchange(FLabelNames, nullptr)->Free();
  if (FState->Runs > 0) {
    // Freed by code it runs: the calls in progress keep the instructions and free them.
    FState->Code = ReleaseCode();
    if (FState->Code) FState->Code->Orphan(FEntryItem ? FEntryItem->Name() : std::string());
  } else {
    delete FState;
  }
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

namespace {

// The thread's own stack (Roomy is set with it), and the script stack once reserved.
thread_local TStackArea ThreadStack;
struct TScriptStack : TStackArea {
  char* Base = nullptr;  // the mapping, its lowest GuardSize bytes a guard
  char* Deepest = nullptr;  // the lowest frame of calls since the last switch
  ~TScriptStack() {
    if (Base) munmap(Base, ScriptStackSize);
  }
};
thread_local TScriptStack ScriptStack;
constexpr std::size_t GuardSize = 64 << 10;
// Below this much of the thread's stack, calls move to the script stack.
constexpr std::size_t SwitchBelow = 2 * ScriptStackReserve;

const TStackArea& ThreadStackArea() noexcept {
  if (!ThreadStack.High) {
    pthread_attr_t a;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
      pthread_attr_getstack(&a, &addr, &size);
      pthread_attr_destroy(&a);
    }
    ThreadStack.Low = static_cast<char*>(addr);
    ThreadStack.High = static_cast<char*>(addr) + size;
    if (size > SwitchBelow) Roomy = {ThreadStack.Low + SwitchBelow, ThreadStack.High};
  }
  return ThreadStack;
}

bool OnScriptStack() noexcept {
  return ScriptStack.Base && ScriptStack.Has(static_cast<const char*>(__builtin_frame_address(0)));
}

// Runs Work on the script stack of this thread (reserved on first use; its pages are given back
// afterwards). An exception of Work comes out here, on the caller's stack.
struct TStackSwitch {
  const std::function<void()>* Work;
  std::exception_ptr Error;
  ucontext_t Caller, Callee;
  const void* CallerBottom = nullptr;
  std::size_t CallerSize = 0;
};

void SwitchedEntry(unsigned Lo, unsigned Hi) {
  auto* sw = reinterpret_cast<TStackSwitch*>((std::uintptr_t(Hi) << 32) | std::uintptr_t(Lo));
  QOR_FINISH_SWITCH_FIBER(nullptr, &sw->CallerBottom, &sw->CallerSize);
  try {
    (*sw->Work)();
  } catch (...) {
    sw->Error = std::current_exception();
  }
  // Back to the caller for good: this stack's frames end here.
  QOR_START_SWITCH_FIBER(nullptr, sw->CallerBottom, sw->CallerSize);
}

void RunOnScriptStack(const std::function<void()>& Work) {
  if (!ScriptStack.Base) {
    void* p = mmap(nullptr, ScriptStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw Exception("Script calls nested too deeply (no memory for a deeper stack)");
    ScriptStack.Base = static_cast<char*>(p);
    mprotect(p, GuardSize, PROT_NONE);
    ScriptStack.Low = ScriptStack.Base + GuardSize;
    ScriptStack.High = ScriptStack.Base + ScriptStackSize;
  }
  TStackSwitch sw;
  sw.Work = &Work;
  getcontext(&sw.Callee);
  sw.Callee.uc_stack.ss_sp = ScriptStack.Low;
  sw.Callee.uc_stack.ss_size = std::size_t(ScriptStack.High - ScriptStack.Low);
  sw.Callee.uc_link = &sw.Caller;
  const auto addr = reinterpret_cast<std::uintptr_t>(&sw);
  makecontext(&sw.Callee, reinterpret_cast<void (*)()>(&SwitchedEntry), 2, unsigned(addr & 0xFFFFFFFFu),
              unsigned(addr >> 32));
  [[maybe_unused]] void* fake = nullptr;
  QOR_START_SWITCH_FIBER(&fake, ScriptStack.Low, std::size_t(ScriptStack.High - ScriptStack.Low));
  swapcontext(&sw.Caller, &sw.Callee);
  QOR_FINISH_SWITCH_FIBER(fake, nullptr, nullptr);
  // The deep run is over: the pages it went down to go back, but for the top ones that every
  // switch uses.
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  char* keep = ScriptStack.High - ScriptStackReserve;
  if (ScriptStack.Deepest && ScriptStack.Deepest < keep) {
    char* from = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(ScriptStack.Deepest) & ~(page - 1));
    madvise(from, std::size_t(keep - from), MADV_DONTNEED);
  }
  ScriptStack.Deepest = nullptr;
  if (sw.Error) std::rethrow_exception(sw.Error);
}

// A call running off the thread's own stack: on the script stack, the deepest frame is noted (its
// pages go back after the deep run) and a call that would leave too little of it fails.
[[gnu::noinline]] void CheckScriptStack(std::int32_t Depth) {
  if (!OnScriptStack()) return;
  char* sp = static_cast<char*>(__builtin_frame_address(0));
  if (!ScriptStack.Deepest || sp < ScriptStack.Deepest) ScriptStack.Deepest = sp;
  if (StackLeft() < ScriptStackReserve) RaiseNestedTooDeeply(Depth);
}

}  // namespace

std::size_t StackLeft() noexcept {
  const char* sp = static_cast<const char*>(__builtin_frame_address(0));
  const TStackArea& a = ScriptStack.Base && ScriptStack.Has(sp) ? ScriptStack : ThreadStackArea();
  // A stack the thread's attributes do not describe (a coroutine of some library) is not judged.
  return a.Has(sp) ? std::size_t(sp - a.Low) : SIZE_MAX;
}

void RaiseNestedTooDeeply(std::int32_t Depth) {
  throw Exception("Script calls nested too deeply (" + std::to_string(Depth) + " calls)");
}

void TCodeItem::LearnShape(TICode::TCallShape& Shape) const {
  Shape = {std::max(VarCount(), 0), std::max(StackSize(), 0), FResultItem ? FResultItem->SlotIndex() : -1};
  ShapeStamp.fetch_add(1, std::memory_order_relaxed);
}

void TCodeItem::SetFrames(TFrames& F, const TICode::TCallShape& Shape) const {
  const auto vars = std::size_t(Shape.Vars);
  // The slots for the locals, then the stack, after the caller's; the stack's spare slot follows.
  F.Used = vars + std::size_t(Shape.Stack) + 1;
  F.ResultSlot = Shape.Result < 0 ? vars : std::size_t(Shape.Result);
  F.State = FState;
  F.VF.Owner = FVars;
  F.VF.Limit = std::int32_t(vars);
  F.SF.Size = Shape.Stack;
  F.Routine = this;
  F.Stamp = ShapeStamp.load(std::memory_order_relaxed);
}

// Inline in the two callers below: the usual call makes no other call before the run's.
[[gnu::always_inline]] inline void TCodeItem::RunHere(TObject* AObject, Variant* AArgs, std::int32_t AHigh,
                                                      Variant& AResult) {
  TICode* code = Code();
  TFrames& f = BeginRun<false>(code, AObject, AArgs, AArgs && AHigh >= 0 ? AHigh + 1 : 0, AResult);
  struct TFinish {
    TFrames& F;
    [[gnu::always_inline]] ~TFinish() { EndRun(F); }
  } finish{f};
  code->ExecuteCall(&f.SF, &f.VF, &f.PF, f.PF.Limit);
}

void TCodeItem::Run(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  // Well inside the thread's own stack (the usual case) only the count is checked.
  // (Until the thread's stack is known Roomy is empty: the first call's StackLeft learns it.)
  if (!RoomFor(static_cast<const char*>(__builtin_frame_address(0)))) [[unlikely]]
    RunChecked(AObject, AArgs, AHigh, AResult);
  else
    RunHere(AObject, AArgs, AHigh, AResult);
}

void TCodeItem::RunChecked(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  if (!Roomy.Has(static_cast<const char*>(__builtin_frame_address(0)))) {
    if (StackLeft() < SwitchBelow && !OnScriptStack()) {
      RunSwitched(AObject, AArgs, AHigh, AResult);
      return;
    }
    CheckScriptStack(Calls.Depth);
  }
  if (Calls.Depth >= MaxScriptCallDepth) RaiseNestedTooDeeply(Calls.Depth);
  RunHere(AObject, AArgs, AHigh, AResult);
}

namespace {
// The compiled routines CallFor does not set up itself: a procedure, a function without
// parameters, a function run near the thread stack's end, on the script stack or too deep.
[[gnu::noinline]] void RunOther(TCodeItem* Code, TStackFrame* S, TObject* Instance, std::int32_t N) {
  S->Top -= N;
  Variant* args = S->Data + S->Top;
  if (N > 0 && Code->ResultItem()) {
    Code->Run(Instance, args, N - 1, *args);
    ++S->Top;
    return;
  }
  // A procedure leaves the value alone.
  Variant r;
  Code->Run(Instance, args, N - 1, r);
  S->Push(std::move(r));
}
}  // namespace

// The call op's general way: the calls it does not set up itself (qorcodec.h) come here, a
// routine's first call and calls near the stack's end among them. Every other call leaves before
// anything is set up for the run (natives cost no more here).
void tiConstEntry::CallFor(TStackFrame* S, TObject* Instance) {
  const std::int32_t n = ParamCount();
  if (S->Top < n || !FItem->RunsCode()) [[unlikely]]
    return CallOther(S, Instance);
  // A compiled routine is run straight from here, on the caller's stack slots.
  auto* code = static_cast<TCodeItem*>(static_cast<TObject*>(FItem->OnCall.Data));
  if (n <= 0 || !code->ResultItem()) [[unlikely]]
    return RunOther(code, S, Instance, n);
  code->RunFunction(S, Instance, n);
}

// A compiled function sets its result when its code is done with the parameters: straight into
// the slot the result is pushed to, the first argument's. Its run is set up here.
void TCodeItem::RunFunction(TStackFrame* S, TObject* Instance, std::int32_t N) {
  S->Top -= N;
  Variant* args = S->Data + S->Top;
  if (!RoomFor(static_cast<const char*>(__builtin_frame_address(0)))) [[unlikely]]
    RunChecked(Instance, args, N - 1, *args);
  else
    RunHere(Instance, args, N - 1, *args);
  ++S->Top;
}

// Out of line: the call that moves to the script stack keeps its closure out of every other
// call's frame.
void TCodeItem::RunSwitched(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  const std::function<void()> work = [&] { Run(AObject, AArgs, AHigh, AResult); };
  RunOnScriptStack(work);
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

// This unit's macros end with it (units compile together in batches).
#undef QOR_ASAN_FIBERS
#undef QOR_FINISH_SWITCH_FIBER
#undef QOR_START_SWITCH_FIBER
