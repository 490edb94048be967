#pragma once
// Compiled code: the instruction list of one routine (TICode), its jump labels and the run loop.
// An instruction is an object with an Execute over the operand stack: the compiler's and the
// tests' view of the code. The run loop runs a flat form made from the list: ops in register form
// (destination and source slots: locals, parameters, stack slots, constants), one opcode table
// and one dispatch, no allocation.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"

namespace qor {

class TStackFrame;
class TValueFrame;
class TICode;
class TLabelItem;
class TComponent;

// The kinds the run loop executes inline. An instruction class that overrides Execute of one of
// these must set its Kind back to tkOther.
enum class TIKind : std::uint8_t {
  Other, Value, Self, Pop, One, Two, Array, GetVar, SetVar, GetParam, SetParam, GetExt, SetExt,
  GetArray, SetArray, ConstEntry, VarEntry, Goto, If
};

// When false the run loop runs every instruction by the generic handler of its kind, never the
// register form (tests compare both ways; true by default).
extern bool UseCombinedSteps;

class TI : public TCollectionItem {
  QOR_CLASS(TI, TCollectionItem)
  // Takes the statement counter of its code as its Line.
  explicit TI(TCollection* ACollection);
  // "<Line>.<Index>", as "12.5".
  std::string GetDisplayName() const override;
  // 0 to go on (for jumps: to jump); the run loop's protocol gives other values to stop.
  virtual std::int32_t Execute(TStackFrame* AStack) = 0;

  std::int32_t Line = 0;
  TIKind Kind = TIKind::Other;
  bool IsJump = false;
};

class TLabelItem : public TCollectionItem {
  QOR_CLASS(TLabelItem, TCollectionItem)
  explicit TLabelItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  std::string GetDisplayName() const override { return std::to_string(Place); }
  // Places the label before the next instruction appended (again: moves it).
  void Define();
  void Reference() noexcept { Referenced = true; }
  // Placed exactly when some jump uses it.
  bool Consistent() const noexcept { return Exists == Referenced; }

  bool Exists = false;
  bool Referenced = false;
  std::int32_t Place = 0;
};

class TLabelList : public TCollection {
  QOR_CLASS(TLabelList, TCollection)
  TLabelList() : TCollection(TLabelItem::StaticClass()) {}
  TLabelItem* Add();
  TLabelItem* Items(int Index) const { return static_cast<TLabelItem*>(TCollection::Items(Index)); }
  // True when every label is consistent.
  bool Check() const;
  TICode* Code = nullptr;
};

// A jump: the label is set at creation.
class tiJump : public TI {
  QOR_CLASS(tiJump, TI)
  tiJump(TCollection* ACollection, TLabelItem* ALabel);
  // The label's place when the label is consistent, else -1.
  std::int32_t Place() const;
  TLabelItem* LabelItem;
};

class TICode : public TCollection {
  QOR_CLASS(TICode, TCollection)
  explicit TICode(TComponent* AOwner);
  ~TICode() override;
  TPersistent* GetOwner() const override;

  TI* Items(int Index) const { return static_cast<TI*>(TCollection::Items(Index)); }
  // Counts a statement: instructions made from now on carry the new Line.
  void NextLine() noexcept { ++Line; }
  // Runs the instructions over the operand stack. A failing instruction adds its place to the
  // error: a line feed, the routine's name, ".", the index, ":" and the instruction's class.
  std::int32_t Execute(TStackFrame* AStack);
  // The same for a caller that knows the stack's local and parameter frames.
  std::int32_t Execute(TStackFrame* AStack, TValueFrame* Locals, TValueFrame* Params);
  // The sizes of the frames of the routine's calls, with the local that holds a function's result
  // (-1: none): known after the first call, made again after the list changed (a local added to
  // the routine since is read only by instructions added since).
  struct TCallShape {
    std::int32_t Vars = -1;  // -1: not known
    std::int32_t Stack = 0;
    std::int32_t Result = -1;
  };
  TCallShape CallShape;
  // Execute for the frames a call of the code's routine sets up: their owners and the stack's place
  // after the locals are the same for every call, and their sizes only grow while the routine is
  // compiled (a change comes with new instructions), so whether the register
  // form fits them is known after the first call (again after the list changed), but for the
  // count of parameters, ParamCount. The stack is empty.
  std::int32_t ExecuteCall(TStackFrame* AStack, TValueFrame* Locals, TValueFrame* Params, std::int32_t ParamCount) {
    if (CallFits(ParamCount)) [[likely]]
      return Run<true>(FOps.data(), AStack, Locals, Params);
    return ExecuteCallFirst(AStack, Locals, Params);
  }
  // A call's frames with ParamCount parameters are known to fit the register form.
  bool CallFits(std::int32_t ParamCount) const noexcept {
    return FFits > 0 && UseCombinedSteps && FParamNeed <= ParamCount;
  }
  TLabelList* Labels() const noexcept { return FLabels; }
  TComponent* Owner() const noexcept { return FOwner; }
  // The code's routine was freed while this code ran (a handler freed its own form): the code
  // lives on until its runs return, and each run stops after the instruction that freed it.
  // Name is the routine's name, for the errors still to come.
  void Orphan(const std::string& Name);
  bool Orphaned() const noexcept { return FOrphaned; }

  std::int32_t Line = 0;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TLabelList* FLabels;
  TComponent* FOwner;
  std::string FOwnerName;  // the routine's name once it is gone
  bool FOrphaned = false;
  // The flat forms the run loop runs, made again after the compiler changed the list; the frames
  // are those of the run that needs them.
  void Prepare(TStackFrame* S, TValueFrame* Locals);
  // The register form; false when the code's stack heights cannot be known before it runs, or its
  // locals and stack slots cannot be read from one base (then only the one-op-per-instruction
  // form runs).
  bool Lower();
  bool Fits(TStackFrame* S, TValueFrame* Locals, TValueFrame* Params, bool AllParams) const;
  // One op of a flat form. Its operands are slots: a local, a parameter, a constant, a stack
  // slot (by its height, fixed for every run), Self, or a component of Self by name.
  struct TOp {
    std::uint8_t Code = 0;                // the opcode (qorcode.cpp)
    std::uint8_t XK = 0, YK = 0, RK = 0;  // the kinds of the operands and of the result
    std::int32_t X = 0, Y = 0, R = 0;     // their slots (the value of a constant an op holds)
    std::int32_t At = 0;                  // the instruction whose place an error of the op names
    std::int32_t Depth = 0;               // the stack's height before the op (register form)
    std::int32_t Next = 0;                // where a jump goes (an op); the component's instruction
    std::int32_t Top = 0;                 // a call's stack height after its arguments
    TI* I = nullptr;                      // the instruction at At
    TObject* Field = nullptr;             // the component field of Self an operand names
    const TOp* To = nullptr;              // the op at Next, for a jump
    const void* Handler = nullptr;        // where the run loop runs it
  };
  // An argument of a call made by an op: the slot it is read from, and its place among the
  // arguments.
  struct TArg {
    std::uint8_t Kind = 0;
    std::int32_t X = 0;
    std::int32_t To = 0;
  };
  static TObject* ObjectOf(const TOp* Op, TStackFrame* S, std::int32_t& ErrAt);
  template <bool Reg>
  std::int32_t Run(const TOp* Ops, TStackFrame* S, TValueFrame* L, TValueFrame* A);
  template <bool Reg>
  void SetHandlers(std::vector<TOp>& Ops);
  std::vector<TOp> FPlain;   // one op for each instruction: the generic handler of its kind
  std::vector<TOp> FOps;     // the register form
  std::vector<Variant> FConsts;
  std::vector<TArg> FArgs;
  // The frames whose slots the register form reads: the owner of each and how many slots it
  // must have; and the stack slots it uses.
  TObject* FLocalOwner = nullptr;
  TObject* FParamOwner = nullptr;
  std::int32_t FLocalNeed = 0;
  std::int32_t FParamNeed = 0;
  std::int32_t FStackNeed = 0;
  // Where the stack starts, in slots from the first local (the frames of the run that lowered the
  // code; every call of a routine sets them up alike): locals and stack slots are read from one
  // base, the first local. -1: no such place.
  std::int32_t FStackAt = 0;
  std::uintptr_t FStackBytes = 0;  // the same in bytes
  bool FLowered = false;
  bool FRunValid = false;
  std::int8_t FFits = 0;  // ExecuteCall's frames fit the register form: 1 yes, -1 no, 0 not known
  std::int32_t ExecuteCallFirst(TStackFrame* AStack, TValueFrame* Locals, TValueFrame* Params);
};

// Adds the place of a failing instruction ("<routine>.<index>:<class>") to an error on its own
// line. Past the first few, only the latest few places are kept, with the count of those left out.
void AddErrorPlace(Exception& E, const std::string& Place);

void InitQorCodeUnit();

}  // namespace qor
