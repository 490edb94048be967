#include "script/qorcodei.h"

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

struct TCodeItem::TRunState {
  std::int32_t Runs = 0;
  // The instructions, taken over when the item goes while calls are in progress.
  TICode* Code = nullptr;

  ~TRunState() {
    if (Code) Code->Free();
  }
};

namespace {

// The three frames of a call, one set for each call depth of the thread, set up anew by every
// call at that depth: a call builds and tears down no frame objects.
struct TFrames {
  TExternalParamFrame PF{nullptr, nullptr, -1, nullptr};
  TVarFrame VF{nullptr, 0, &PF, nullptr};
  TStackFrame SF{nullptr, 0, &VF, nullptr};
  // What the call needs again when it ends, kept here rather than held across the run (its
  // locals are VF's slots).
  Variant* Mark = nullptr;      // where the value stack stood before
  std::size_t Used = 0;         // the slots taken
  std::size_t ResultSlot = 0;   // the result's local; beyond the locals when there is none
  Variant* Result = nullptr;
  TCodeItem::TRunState* State = nullptr;
};

// The slots of the script calls in progress on this thread, in call order: a call takes its
// locals and operand stack right after its caller's and gives them back on return. Kept in blocks
// that never move (the frames of calls in progress point into them).
//
// The free slots hold no value that owns anything (a text, an object, an array...): a call gives
// its slots back with the owning values released, but plain numbers left where they are, so a
// call whose slots held only those pays one pass of loads over them; a call empties its locals
// when it takes them (the operand stack's slots are always written before they are read).
//
// What every call reads is one plain record (no thread-exit hook to check on each access); the
// blocks and frame sets are owned apart and reached only when a call needs more of them.
struct TCallStack {
  Variant* Base = nullptr;  // the block calls take from now: its first slot
  Variant* Cur = nullptr;   // its first free slot
  Variant* End = nullptr;   // past its last slot
  std::size_t Block = 0;    // its number
  TFrames* const* FrameList = nullptr;
  std::size_t FrameCount = 0;
  // The script calls in progress on this thread: a runaway recursion must end in an error, not a
  // crash (calls nest on the C++ stack). Also the index of the calls' frame sets.
  std::int32_t Depth = 0;
};
constinit thread_local TCallStack Calls;

struct TCallStore {
  struct TBlock {
    std::unique_ptr<Variant[]> Data;
    std::size_t Size = 0;
  };
  static constexpr std::size_t BlockSlots = 4096;
  // Free slots past a block's end: a call's slots are tested and emptied a group at a time, past
  // its last one too (free slots own nothing, so reading or emptying them changes nothing).
  static constexpr std::size_t Group = 8;
  std::vector<TBlock> Blocks;
  std::vector<std::unique_ptr<TFrames>> Frames;
  std::vector<TFrames*> FrameRefs;  // the same, read through Calls.FrameList
};
thread_local TCallStore CallStore;

// Size slots (the free ones: no owning values); Mark is where the stack stood before.
[[gnu::always_inline]] inline Variant* TakeSlots(TCallStack& C, std::size_t Size, Variant*& Mark);
// The next block, made first when there is none or it is too small: a block beyond the one in
// use serves no call now. The first call of all goes back to the first block's start.
[[gnu::noinline]] Variant* TakeBlock(TCallStack& C, std::size_t Size, Variant*& Mark) {
  TCallStore& st = CallStore;
  const std::size_t next = C.Base ? C.Block + 1 : 0;
  if (next == st.Blocks.size()) st.Blocks.emplace_back();
  TCallStore::TBlock& b = st.Blocks[next];
  if (b.Size < Size) {
    // Allocated before the size is kept: a failed allocation leaves the block as it was.
    const std::size_t n = std::max(TCallStore::BlockSlots, Size);
    b.Data = std::make_unique<Variant[]>(n + TCallStore::Group);
    b.Size = n;
  }
  C.Block = next;
  C.Base = b.Data.get();
  if (next == 0) Mark = C.Base;
  C.End = C.Base + b.Size;
  C.Cur = C.Base + Size;
  return C.Base;
}
inline Variant* TakeSlots(TCallStack& C, std::size_t Size, Variant*& Mark) {
  Mark = C.Cur;
  // In bytes: the count of slots left would take a division.
  if (reinterpret_cast<std::uintptr_t>(C.End) - reinterpret_cast<std::uintptr_t>(C.Cur) < Size * sizeof(Variant)) [[unlikely]]
    return TakeBlock(C, Size, Mark);
  Variant* v = C.Cur;
  C.Cur += Size;
  return v;
}

// The owning values among the N slots at V released (they become empty); the plain ones stay.
[[gnu::noinline]] void ReleaseSlots(Variant* V, std::size_t N) noexcept {
  for (Variant *p = V, *e = V + N; p != e; ++p)
    if (!p->IsEmpty()) p->Clear();
}
// The word that opens slot P: its type (two bytes), payload kind (one byte) and padding.
[[gnu::always_inline]] inline std::uint64_t HeadOf(const Variant* P) noexcept {
  std::uint64_t head;
  std::memcpy(&head, static_cast<const void*>(P), sizeof head);
  return head;
}
// Any of the N slots at V may own something. The words that open them are or-ed and tested once:
// a type up to varDate with the plain payload owns nothing (the word's other bytes are padding).
// Eight slots at a time, with no branch: the slots past the call's are free ones (the block has
// some spare at its end), which own nothing.
[[gnu::always_inline]] inline bool MayOwn(const Variant* V, std::size_t N) noexcept {
  static_assert(sizeof(TVarType) == 2 && sizeof(Variant) % 8 == 0 && TCallStore::Group == 8);
  std::uint64_t acc = 0;
  do {
    acc |= HeadOf(V) | HeadOf(V + 1) | HeadOf(V + 2) | HeadOf(V + 3) | HeadOf(V + 4) | HeadOf(V + 5) | HeadOf(V + 6) |
           HeadOf(V + 7);
    V += 8;
  } while (N > 8 && (N -= 8));
  return (acc & 0xFFFFF8u) != 0;
}
// The one slot at V may own something.
[[gnu::always_inline]] inline bool MayOwn(const Variant* V) noexcept { return (HeadOf(V) & 0xFFFFF8u) != 0; }
// N locals at V made empty; the first slot always (a call's first slot is a local, or its stack's
// first or spare slot, where an empty value changes nothing). The free slots own nothing, so
// nothing is released.
[[gnu::always_inline]] inline void EmptyLocals(Variant* V, std::size_t N) noexcept {
  // All bytes zero: the empty type, the plain payload, a zero number; one wide store (the slot's
  // next reader may read its opening word whole).
  auto empty = [](Variant* P) { std::memset(static_cast<void*>(P), 0, 16); };
  empty(V);
  for (std::size_t i = 1; i < N; ++i) empty(V + i);
}
// To := std::move(From), in whole words. The code has just written From in pieces (a type, then
// a number), and a read wider than the pieces it spans waits until those stores are done; so does
// the next call's test of the emptied slot after narrow stores.
[[gnu::always_inline]] inline void MoveResult(Variant& To, Variant& From) noexcept {
  static_assert(sizeof(Variant) == 24);
  if (&To == &From) return;
  if (MayOwn(&To)) To.Clear();
  auto* from = reinterpret_cast<unsigned char*>(&From);
  std::uint64_t w0, w1, w2;
  std::memcpy(&w0, from, 8);
  std::memcpy(&w1, from + 8, 8);
  std::memcpy(&w2, from + 16, 8);
  // Kept in three registers: merged into one wide load they would span the pieces again.
  asm("" : "+r"(w0), "+r"(w1), "+r"(w2));
  auto* to = reinterpret_cast<unsigned char*>(&To);
  std::memcpy(to, &w0, 8);
  std::memcpy(to + 8, &w1, 8);
  std::memcpy(to + 16, &w2, 8);
  // Empty: a zero type, the plain payload and a zero number.
  std::memset(from, 0, 16);
}
// Gives back the N slots at V, taken when the stack stood at Mark.
[[gnu::always_inline]] inline void GiveSlots(TCallStack& C, Variant* V, std::size_t N, Variant* Mark) noexcept {
  if (MayOwn(V, N)) [[unlikely]]
    ReleaseSlots(V, N);
  C.Cur = Mark;
  // The call that took a new block gives it back: the one before is in use again.
  if (V == C.Base && C.Block > 0) [[unlikely]] {
    --C.Block;
    const TCallStore::TBlock& b = CallStore.Blocks[C.Block];
    C.Base = b.Data.get();
    C.End = C.Base + b.Size;
  }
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
[[gnu::always_inline]] inline TFrames& FramesAt(TCallStack& C, std::size_t Depth) {
  if (Depth >= C.FrameCount) [[unlikely]]
    AddFrames(C, Depth);
  return *C.FrameList[Depth];
}

}  // namespace

TCodeItem::TCodeItem(TComponent* AOwner) : TCodeWriter(AOwner), FState(new TRunState) {
  FVars = New<TComp>(this);
  FLabelNames = New<TFastStringList>();
  if (auto* e = Cast<TEntryItem>(AOwner)) {
    FEntryItem = e;
    e->OnCall = TCallNotify(MethodOf(this, "Run"));
  }
}

TCodeItem::~TCodeItem() {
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

// The thread's own stack, and the script stack once reserved.
struct TStackArea {
  char* Low = nullptr;
  char* High = nullptr;
  bool Has(const char* P) const noexcept { return P >= Low && P < High; }
};
thread_local TStackArea ThreadStack;
// The part of the thread's stack where a call needs no more checks than its depth (set with
// ThreadStack).
thread_local TStackArea Roomy;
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

// Inline in the two callers below: the usual call makes no other call before the run's.
[[gnu::always_inline]] inline void TCodeItem::RunHere(TObject* AObject, Variant* AArgs, std::int32_t AHigh,
                                                      Variant& AResult) {
  TCallStack& cs = Calls;
  TFrames& f = FramesAt(cs, std::size_t(cs.Depth) + 1);
  TICode* code = Code();
  TICode::TCallShape& sh = code->CallShape;
  if (sh.Vars < 0) [[unlikely]]
    sh = {std::max(VarCount(), 0), std::max(StackSize(), 0), FResultItem ? FResultItem->SlotIndex() : -1};
  const std::size_t vars = std::size_t(sh.Vars);
  const std::int32_t stack = sh.Stack;
  const int resultSlot = sh.Result;
  // The slots for the locals, then the stack, after the caller's; the stack's spare slot follows.
  f.Used = vars + std::size_t(stack) + 1;
  Variant* slots = TakeSlots(cs, f.Used, f.Mark);
  EmptyLocals(slots, vars);
  f.ResultSlot = resultSlot < 0 ? vars : std::size_t(resultSlot);
  f.Result = &AResult;
  // From here on the run reads only its state: the code may free this item (and the state then
  // outlives it until the last run returns).
  f.State = FState;
  ++f.State->Runs;
  ++cs.Depth;
  f.PF.Owner = FEntryItem ? FEntryItem->Cls() : nullptr;
  f.PF.Data = AArgs;
  f.PF.Limit = AArgs && AHigh >= 0 ? AHigh + 1 : 0;
  f.VF.Owner = FVars;
  f.VF.Data = slots;
  f.VF.Limit = std::int32_t(vars);
  f.SF.Owner = AObject;
  f.SF.Data = slots + vars;
  f.SF.Size = stack;
  f.SF.Top = 0;
  // However the call ends: a function's result goes out of its slot, the slots go back, the depth
  // and the run count down.
  struct TFinish {
    TFrames& F;
    [[gnu::always_inline]] ~TFinish() {
      TCallStack& c = Calls;
      Variant* slots = F.VF.Data;
      if (F.ResultSlot < std::size_t(F.VF.Limit)) MoveResult(*F.Result, slots[F.ResultSlot]);
      GiveSlots(c, slots, F.Used, F.Mark);
      --c.Depth;
      TRunState* st = F.State;
      if (--st->Runs == 0 && st->Code) [[unlikely]]
        delete st;
    }
  } finish{f};
  code->ExecuteCall(&f.SF, &f.VF, &f.PF, f.PF.Limit);
}

void TCodeItem::Run(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  // Well inside the thread's own stack (the usual case) only the count is checked.
  // (Until the thread's stack is known Roomy is empty: the first call's StackLeft learns it.)
  if (!Roomy.Has(static_cast<const char*>(__builtin_frame_address(0))) || Calls.Depth >= MaxScriptCallDepth) [[unlikely]]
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

// Every other call leaves before anything is set up for the run (natives cost no more here).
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
  if (!Roomy.Has(static_cast<const char*>(__builtin_frame_address(0))) || Calls.Depth >= MaxScriptCallDepth) [[unlikely]]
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
