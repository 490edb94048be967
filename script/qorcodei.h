#pragma once
// A compiled script routine: a code writer that also owns the routine's local scope (with "Self"
// and "Result"), its declared labels, and runs its code when the routine's entry is called.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/qorcodew.h"

namespace qor {

class TFastStringList;
namespace detail {
struct TFrames;
class TInlineCall;
}  // namespace detail

// How deeply script routine calls may nest before a call fails with an error. Business scripts
// that walk trees recurse deeply: the calls move to a larger stack of their own (reserved when
// first needed) before the thread's stack runs short, and fail cleanly when that one runs short
// too (ScriptStackReserve bytes are kept for what the deepest call runs).
inline constexpr std::int32_t MaxScriptCallDepth = 50000;
inline constexpr std::size_t ScriptStackReserve = std::size_t(1) << 20;

// The bytes left on the stack the calling code runs on (the thread's, or the script stack).
std::size_t StackLeft() noexcept;
// The error of a call that nests too deeply.
[[noreturn]] void RaiseNestedTooDeeply(std::int32_t Depth);

class TCodeItem : public TCodeWriter {
  QOR_CLASS(TCodeItem, TCodeWriter)
  // Owned by an entry item, it becomes that entry's code: its Run is the entry's call method.
  explicit TCodeItem(TComponent* AOwner);
  ~TCodeItem() override;

  TEntryItem* EntryItem() const noexcept { return FEntryItem; }
  TVarItem* ResultItem() const noexcept { return FResultItem; }
  TConstItem* SelfItem() const noexcept { return FSelfItem; }
  // The local scope, completed on first use: listed in the routine class as "Vars" (so lookups go
  // on to the parameters and the declaring class), with "Self" when the routine belongs to a
  // class and "Result" when it is a function.
  TComp* GetVars();
  // The number of local slots; -1 without a local scope.
  std::int32_t VarCount() const;

  TLabelItem* AddLabel(const std::string& Name);
  TLabelItem* FindLabel(const std::string& Name) const;

  // Runs the code for AObject with the arguments AArgs[0..AHigh]: fresh parameter, local and
  // stack frames for every call. A function's result goes to AResult (unassigned when the code
  // never sets it), also when the code fails; a procedure leaves AResult alone.
  void Run(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult);
  // Run in the shape of a call method (the published "Run").
  Variant RunCall(TObject* AObject, std::span<Variant> AArgs);
  struct TRunState;

 private:
  // Its call of a compiled function runs the code with the frame set-up inline, and so does the
  // run loop's call op (qorcodec.h).
  friend class tiConstEntry;
  friend class detail::TInlineCall;
  // The call's frames and slots, at the next depth, for ACount arguments at AArgs (qorcodec.h).
  template <bool Fits>
  [[gnu::always_inline]] detail::TFrames& BeginRun(TICode* ACode, TObject* AObject, Variant* AArgs, std::int32_t ACount,
                                                   Variant& AResult);
  // The sizes of the code's call frames, learnt on its first call (again after the list changed).
  [[gnu::noinline]] void LearnShape(TICode::TCallShape& Shape) const;
  // What stays the same for every call of the routine, set in a depth's frames.
  [[gnu::noinline]] void SetFrames(detail::TFrames& F, const TICode::TCallShape& Shape) const;
  // The call of a compiled function from script code: its N arguments on top of S, the result
  // into the first one's slot.
  [[gnu::noinline]] void RunFunction(TStackFrame* S, TObject* Instance, std::int32_t N);
  // The run once the stack's room and the call depth are known to be good.
  void RunHere(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult);
  // The stack's room and the depth checked in full (near the thread stack's end, on the script
  // stack, too deep).
  [[gnu::noinline]] void RunChecked(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult);
  [[gnu::noinline]] void RunSwitched(TObject* AObject, Variant* AArgs, std::int32_t AHigh, Variant& AResult);
  TEntryItem* FEntryItem = nullptr;
  TFastStringList* FLabelNames;
  TVarItem* FResultItem = nullptr;
  TConstItem* FSelfItem = nullptr;
  TComp* FVars;
  // What a call in progress needs after its routine is gone (a handler that frees its own form):
  // the slot runs and, once the item is freed, the instructions. The last call frees it then.
  TRunState* FState;
};

void InitQorCodeiUnit();

}  // namespace qor
