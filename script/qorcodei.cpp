#include "script/qorcodei.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <ucontext.h>

#include <algorithm>
#include <cstdint>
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
};

// The slots of the script calls in progress on this thread, in call order: a call takes its
// locals and operand stack right after its caller's and gives them back, cleared, on return.
// Kept in blocks that never move (the frames of calls in progress point into them); the block in
// use is read through two pointers, so a call takes and gives its slots with one compare each.
struct TValueStack {
  struct TBlock {
    std::unique_ptr<Variant[]> Data;
    std::size_t Size = 0;
  };
  static constexpr std::size_t BlockSlots = 4096;
  std::vector<TBlock> Blocks;
  std::size_t Block = 0;   // the block calls take from now
  Variant* Base = nullptr;  // its first slot
  Variant* Cur = nullptr;   // its first free slot
  Variant* End = nullptr;   // past its last slot
  std::vector<std::unique_ptr<TFrames>> Frames;
  // The same frames, read through a plain pointer and count.
  std::vector<TFrames*> FrameRefs;
  TFrames* const* FrameList = nullptr;
  std::size_t FrameCount = 0;

  // Size unassigned slots; Mark is where the stack stood before.
  Variant* Take(std::size_t Size, Variant*& Mark) {
    Mark = Cur;
    // In bytes: the count of slots left would take a division.
    if (reinterpret_cast<std::uintptr_t>(End) - reinterpret_cast<std::uintptr_t>(Cur) < Size * sizeof(Variant)) [[unlikely]]
      return TakeBlock(Size, Mark);
    Variant* v = Cur;
    Cur += Size;
    return v;
  }
  // The next block, made first when there is none or it is too small: a block beyond the one in
  // use serves no call now. The first call of all goes back to the first block's start.
  Variant* TakeBlock(std::size_t Size, Variant*& Mark) {
    const std::size_t next = Base ? Block + 1 : 0;
    if (next == Blocks.size()) Blocks.emplace_back();
    TBlock& b = Blocks[next];
    if (b.Size < Size) {
      // Allocated before the size is kept: a failed allocation leaves the block as it was.
      const std::size_t n = std::max(BlockSlots, Size);
      b.Data = std::make_unique<Variant[]>(n);
      b.Size = n;
    }
    Block = next;
    Base = b.Data.get();
    if (next == 0) Mark = Base;
    End = Base + b.Size;
    Cur = Base + Size;
    return Base;
  }
  // Clears the Used slots at V and goes back to Mark.
  void Give(Variant* V, std::size_t Used, Variant* Mark) noexcept {
    // Most slots hold plain numbers by now, which need no release.
    for (Variant *p = V, *e = V + Used; p != e; ++p)
      if (!p->IsEmpty()) p->Clear();
    Cur = Mark;
    // The call that took a new block gives it back: the one before is in use again.
    if (V == Base && Block > 0) [[unlikely]] {
      --Block;
      Base = Blocks[Block].Data.get();
      End = Base + Blocks[Block].Size;
    }
  }
  TFrames& FramesAt(std::size_t Depth) {
    if (Depth >= FrameCount) [[unlikely]]
      AddFrames(Depth);
    return *FrameList[Depth];
  }
  void AddFrames(std::size_t Depth) {
    while (Frames.size() <= Depth) {
      Frames.push_back(std::make_unique<TFrames>());
      FrameRefs.push_back(Frames.back().get());
    }
    FrameList = FrameRefs.data();
    FrameCount = FrameRefs.size();
  }
};
thread_local TValueStack Values;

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

// Script calls nest on the C++ stack: a runaway recursion must end in an error, not a crash.
thread_local std::int32_t CallDepth = 0;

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

struct TDepthGuard {
  // MayBeDeep: the caller is not sure it runs well inside the thread's stack.
  explicit TDepthGuard(bool MayBeDeep) {
    if (MayBeDeep && OnScriptStack()) {
      char* sp = static_cast<char*>(__builtin_frame_address(0));
      if (!ScriptStack.Deepest || sp < ScriptStack.Deepest) ScriptStack.Deepest = sp;
      if (StackLeft() < ScriptStackReserve) RaiseNestedTooDeeply(CallDepth);
    }
    if (CallDepth >= MaxScriptCallDepth) RaiseNestedTooDeeply(CallDepth);
    ++CallDepth;
  }
  ~TDepthGuard() { --CallDepth; }
};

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

void TCodeItem::Run(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult) {
  // Well inside the thread's own stack (the usual case) only the count is checked.
  // (Until the thread's stack is known Roomy is empty: the first call's StackLeft learns it.)
  const char* sp = static_cast<const char*>(__builtin_frame_address(0));
  const bool roomy = Roomy.Has(sp);
  if (!roomy && StackLeft() < SwitchBelow && !OnScriptStack()) {
    RunSwitched(AObject, AArgs, AHigh, AResult);
    return;
  }
  TDepthGuard depth(!roomy);
  const std::int32_t vars = VarCount() < 0 ? 0 : VarCount();
  const std::int32_t stack = StackSize() < 0 ? 0 : StackSize();
  const int resultSlot = FResultItem ? FResultItem->SlotIndex() : -1;
  TICode* code = Code();
  // From here on the run reads only its state: the code may free this item (and the state then
  // outlives it until the last run returns).
  TRunState* st = FState;
  ++st->Runs;
  // The slots for the locals, then the stack, after the caller's; the stack's spare slot follows.
  // Nothing writes a frame's spare (the locals' is the stack's first), so only the used ones are
  // cleared.
  const std::size_t used = std::size_t(vars) + std::size_t(stack);
  TValueStack& vs = Values;
  Variant* mark;
  Variant* slots = vs.Take(used + 1, mark);
  // The slots go back (cleared) however the call ends.
  struct TGive {
    TValueStack& VS;
    TRunState* St;
    Variant* Slots;
    std::size_t Used;
    Variant* Mark;
    ~TGive() {
      VS.Give(Slots, Used, Mark);
      if (--St->Runs == 0 && St->Code) delete St;
    }
  } give{vs, st, slots, used, mark};
  TFrames& f = vs.FramesAt(std::size_t(CallDepth));
  f.PF.Owner = FEntryItem ? FEntryItem->Cls() : nullptr;
  f.PF.Data = AArgs;
  f.PF.Limit = AArgs && AHigh >= 0 ? AHigh + 1 : 0;
  f.VF.Owner = FVars;
  f.VF.Data = slots;
  f.VF.Limit = vars;
  f.SF.Owner = AObject;
  f.SF.Data = slots + vars;
  f.SF.Size = stack;
  f.SF.Top = 0;
  struct TFinish {
    int Slot;
    TVarFrame& VF;
    Variant& Result;
    ~TFinish() {
      if (Slot >= 0 && Slot < VF.Count()) Result = std::move(VF.Data[Slot]);
    }
  } finish{resultSlot, f.VF, AResult};
  code->Execute(&f.SF, &f.VF, &f.PF);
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
