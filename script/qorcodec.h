#pragma once
// The script calls in progress on a thread: their slots on one value stack, a frame record for
// each call depth, and how a call of a compiled routine begins and ends. Shared by the routine's
// own runs (qorcodei.cpp) and the run loop's call op (qorcode.cpp), which sets up a call of a
// compiled routine where it runs: no hop through the entry and the routine before the callee's
// run loop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/qorcodei.h"

namespace qor {

struct TCodeItem::TRunState {
  std::int32_t Runs = 0;
  // The instructions, taken over when the item goes while calls are in progress.
  TICode* Code = nullptr;

  ~TRunState() {
    if (Code) Code->Free();
  }
};

namespace detail {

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
  // The routine whose calls set up these frames last, while ShapeStamp was Stamp: what stays the
  // same for its calls (VF's owner and size, SF's size, Used, ResultSlot, State) is set already.
  // A recursion's calls meet their own routine at each depth.
  const TCodeItem* Routine = nullptr;
  std::uint32_t Stamp = 0;
};

// Changes when a routine's frames may have changed shape, or a routine went: the frame records
// set up for a routine before are set up again.
inline std::atomic<std::uint32_t> ShapeStamp{1};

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
// blocks and frame sets are owned apart (qorcodei.cpp) and reached only when a call needs more.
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
inline constinit thread_local TCallStack Calls;

// Free slots past a block's end: a call's slots are tested and emptied a group at a time, past
// its last one too (free slots own nothing, so reading or emptying them changes nothing).
inline constexpr std::size_t SlotGroup = 8;

// A part of a stack.
struct TStackArea {
  char* Low = nullptr;
  char* High = nullptr;
  bool Has(const char* P) const noexcept { return P >= Low && P < High; }
};
// The part of the thread's stack where a call needs no more checks than its depth (empty until
// the thread's stack is known: the first call's full check learns it).
inline constinit thread_local TStackArea Roomy;

// Where the calling code's stack stands: its stack pointer where it can be read without making the
// code keep a frame pointer (the run loop needs every register), else its frame.
[[gnu::always_inline]] inline const char* StackHere() noexcept {
#if defined(__GNUC__) && defined(__x86_64__)
  const char* sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
#else
  return static_cast<const char*>(__builtin_frame_address(0));
#endif
}
// A call may go on here with only its depth checked: well inside the thread's own stack, and not
// too deep.
[[gnu::always_inline]] inline bool RoomFor(const char* Stack) noexcept {
  return Roomy.Has(Stack) && Calls.Depth < MaxScriptCallDepth;
}

// The next block, made first when there is none or it is too small (qorcodei.cpp).
Variant* TakeBlock(TCallStack& C, std::size_t Size, Variant*& Mark);
// The block before the one just given back is in use again.
void GiveBlock(TCallStack& C) noexcept;
// The owning values among the N slots at V released (they become empty); the plain ones stay.
void ReleaseSlots(Variant* V, std::size_t N) noexcept;
// The frame sets up to Depth made.
void AddFrames(TCallStack& C, std::size_t Depth);

// Size slots (the free ones: no owning values); Mark is where the stack stood before.
[[gnu::always_inline]] inline Variant* TakeSlots(TCallStack& C, std::size_t Size, Variant*& Mark) {
  Mark = C.Cur;
  // In bytes: the count of slots left would take a division.
  if (reinterpret_cast<std::uintptr_t>(C.End) - reinterpret_cast<std::uintptr_t>(C.Cur) < Size * sizeof(Variant)) [[unlikely]]
    return TakeBlock(C, Size, Mark);
  Variant* v = C.Cur;
  C.Cur += Size;
  return v;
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
  static_assert(sizeof(TVarType) == 2 && sizeof(Variant) % 8 == 0 && SlotGroup == 8);
  std::uint64_t acc = 0;
  do {
    acc |= HeadOf(V) | HeadOf(V + 1) | HeadOf(V + 2) | HeadOf(V + 3) | HeadOf(V + 4) | HeadOf(V + 5) | HeadOf(V + 6) |
           HeadOf(V + 7);
    V += 8;
  } while (N > 8 && (N -= 8));
  return (acc & 0xFFFFF8u) != 0;
}
// The one slot at V may own something: an empty value and a plain number up to a date own nothing.
[[gnu::always_inline]] inline bool MayOwn(const Variant* V) noexcept {
  static_assert(varEmpty == 0 && varDate == 7);
  return (Variant::NotPlain(*V, varEmpty) & ~std::uint32_t(varDate)) != 0;
}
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
// To := std::move(From), in whole words; From is a call's own local, never To. The code has just
// written From in pieces (a type, then a number), and a read wider than the pieces it spans waits
// until those stores are done; so does the next call's test of the emptied slot after narrow
// stores.
[[gnu::always_inline]] inline void MoveResult(Variant& To, Variant& From) noexcept {
  static_assert(sizeof(Variant) == 24);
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
  if (V == C.Base && C.Block > 0) [[unlikely]]
    GiveBlock(C);
}

[[gnu::always_inline]] inline TFrames& FramesAt(TCallStack& C, std::size_t Depth) {
  if (Depth >= C.FrameCount) [[unlikely]]
    AddFrames(C, Depth);
  return *C.FrameList[Depth];
}

// However a call ends: a function's result goes out of its slot, the slots go back, the depth
// and the run count down (the state goes with the last run of a freed routine).
[[gnu::always_inline]] inline void EndRun(TFrames& F) noexcept {
  TCallStack& c = Calls;
  Variant* slots = F.VF.Data;
  if (F.ResultSlot < std::size_t(F.VF.Limit)) MoveResult(*F.Result, slots[F.ResultSlot]);
  GiveSlots(c, slots, F.Used, F.Mark);
  --c.Depth;
  TCodeItem::TRunState* st = F.State;
  if (--st->Runs == 0 && st->Code) [[unlikely]]
    delete st;
}

// A call of a compiled routine made by a call op of the run loop (a tiConstEntry's), set up where
// the op runs: Code is the callee's instructions, for the op to run over F's frames; null when
// the call takes the general way (tiConstEntry::CallFor): a routine of another kind (Other: its
// call goes straight to CallOther), a routine not run in the register form yet (its first call
// learns its frames' shape), a call near the thread stack's end or too deep. Ends the call
// however the run ends; a procedure leaves an empty value where a function's result comes.
class TInlineCall {
 public:
  // The call of E for Instance with its N arguments at Args (the caller's stack slots: they
  // become the callee's parameters), its result into Args[0]'s slot. N is E's count of
  // parameters, as the op was made with it.
  [[gnu::always_inline]] TInlineCall(tiConstEntry* E, TObject* Instance, Variant* Args, std::int32_t N) {
    TEntryItem* item = E->Item();
    if (!item->RunsCode()) {
      Other = true;
      return;
    }
    auto* routine = static_cast<TCodeItem*>(static_cast<TObject*>(item->OnCall.Data));
    TICode* code = routine->Code();
    if (!code->CallFits(N) || !RoomFor(StackHere())) return;
    F = &routine->BeginRun<true>(code, Instance, Args, N, *Args);
    Code = code;
    if (!routine->ResultItem()) Leave = Args;
  }
  [[gnu::always_inline]] ~TInlineCall() {
    if (!Code) return;
    EndRun(*F);
    if (Leave) {
      if (MayOwn(Leave)) Leave->Clear();
      std::memset(static_cast<void*>(Leave), 0, 16);
    }
  }
  TInlineCall(const TInlineCall&) = delete;
  TInlineCall& operator=(const TInlineCall&) = delete;

  TICode* Code = nullptr;
  TFrames* F = nullptr;
  bool Other = false;  // the routine runs no compiled code (a native one)

 private:
  Variant* Leave = nullptr;  // a procedure's: the slot of its value
};

}  // namespace detail

// The call's frames and slots, at the next depth: the locals emptied, the result to come into
// AResult. The code whose register form is known to fit its calls knows its frames' shape.
template <bool Fits>
[[gnu::always_inline]] inline detail::TFrames& TCodeItem::BeginRun(TICode* ACode, TObject* AObject, Variant* AArgs,
                                                                   std::int32_t ACount, Variant& AResult) {
  using namespace detail;
  TCallStack& cs = Calls;
  TFrames& f = FramesAt(cs, std::size_t(cs.Depth) + 1);
  if (!Fits && ACode->CallShape.Vars < 0) [[unlikely]]
    LearnShape(ACode->CallShape);
  if (f.Routine != this || f.Stamp != ShapeStamp.load(std::memory_order_relaxed)) [[unlikely]]
    SetFrames(f, ACode->CallShape);
  const auto vars = std::size_t(f.VF.Limit);
  Variant* slots = TakeSlots(cs, f.Used, f.Mark);
  EmptyLocals(slots, vars);
  f.Result = &AResult;
  // From here on the run reads only its state: the code may free this item (and the state then
  // outlives it until the last run returns).
  ++f.State->Runs;
  ++cs.Depth;
  f.PF.Owner = FEntryItem ? FEntryItem->Cls() : nullptr;
  f.PF.Data = AArgs;
  f.PF.Limit = ACount;
  f.VF.Data = slots;
  f.SF.Owner = AObject;
  f.SF.Data = slots + vars;
  f.SF.Top = 0;
  return f;
}

}  // namespace qor
