#pragma once
// Run-time frames of script calls. Each call of a compiled routine has three, chained by Parent:
// its parameters, its local variables and its operand stack. A frame reaches its Variant slots
// through Data, the address of the first one; items of the symbol model find the frame that
// belongs to their scope by its Owner and read or write their own slot there.
//
// Frames are plain objects made on the C++ stack by whoever runs the call; they own storage only
// when made with their allocating constructors.

#include <cstdint>
#include <string>

#include "platform/classes/object.h"
#include "platform/rtl/variant.h"

namespace qor {

class TValueFrame;

class TDataFrame : public TObject {
  QOR_CLASS(TDataFrame, TObject)
  TDataFrame(TObject* AOwner, TDataFrame* AParent) noexcept : Owner(AOwner), Parent(AParent) {}

  // Raises Exception with "<frame class>! <Msg>".
  [[noreturn]] void Error(const std::string& Msg) const;
  // The value frame owned by AOwner on this frame's chain (see the descendants).
  virtual TValueFrame* FindValueFrame(const TObject* AOwner);
  bool IsValueFrame() const noexcept { return FIsValue; }

  Variant* Data = nullptr;
  TObject* Owner;
  TDataFrame* Parent;

 protected:
  bool FIsValue = false;
};

// The operand stack: Size slots (and one spare), Top values on it.
class TStackFrame : public TDataFrame {
  QOR_CLASS(TStackFrame, TDataFrame)
  // Allocates its Size + 1 slots.
  TStackFrame(TObject* AOwner, std::int32_t ASize, TDataFrame* AParent);
  // Over Size + 1 slots the caller lends (empty, and kept by the caller).
  TStackFrame(TObject* AOwner, std::int32_t ASize, TDataFrame* AParent, Variant* AStorage) noexcept
      : TDataFrame(AOwner, AParent), Size(ASize < 0 ? 0 : ASize), FOwnsStorage(false) {
    Data = AStorage;
  }
  ~TStackFrame() override {
    if (FOwnsStorage) delete[] Data;
  }

  void Push(const Variant& V) {
    if (Top >= Size) Overflow();
    Data[Top++] = V;
  }
  void Push(Variant&& V) {
    if (Top >= Size) Overflow();
    Data[Top++] = std::move(V);
  }
  // A copy of the top value; the slot keeps it until it is overwritten.
  Variant Pop() {
    if (Top <= 0) Underflow();
    return Data[--Top];
  }
  // The popped slot itself, for callers that take the value over at once.
  Variant& PopSlot() {
    if (Top <= 0) Underflow();
    return Data[--Top];
  }
  // Its parent's frame chain; raises when there is no parent.
  TValueFrame* FindValueFrame(const TObject* AOwner) override;

  [[noreturn]] void Overflow() const;
  [[noreturn]] void Underflow() const;

  std::int32_t Top = 0;
  std::int32_t Size;

 private:
  bool FOwnsStorage;
};

// A frame of indexed values; slots 0 .. Limit - 1 are valid.
class TValueFrame : public TDataFrame {
  QOR_CLASS(TValueFrame, TDataFrame)
  TValueFrame(TObject* AOwner, TDataFrame* AParent) noexcept : TDataFrame(AOwner, AParent) { FIsValue = true; }

  virtual bool CheckIndex(std::int32_t I) const { return I >= 0 && I < Limit; }
  void GetValue(std::int32_t I, Variant& V) const { V = Slot(I); }
  void SetValue(std::int32_t I, const Variant& V) { Slot(I) = V; }
  // Slot I, or "Range Error".
  Variant& Slot(std::int32_t I) const {
    if (static_cast<std::uint32_t>(I) >= static_cast<std::uint32_t>(Limit)) RangeError();
    return Data[I];
  }
  // From this frame along Parent, the first frame whose Owner is AOwner.
  TValueFrame* FindValueFrame(const TObject* AOwner) override;

  [[noreturn]] void RangeError() const;

  std::int32_t Limit = INT32_MAX;
};

// The local variables of one call: Count slots, all unassigned at the start.
class TVarFrame : public TValueFrame {
  QOR_CLASS(TVarFrame, TValueFrame)
  TVarFrame(TObject* AOwner, std::int32_t ACount, TDataFrame* AParent);
  // Over Count + 1 slots the caller lends.
  TVarFrame(TObject* AOwner, std::int32_t ACount, TDataFrame* AParent, Variant* AStorage) noexcept
      : TValueFrame(AOwner, AParent), FOwnsStorage(false) {
    Limit = ACount < 0 ? 0 : ACount;
    Data = AStorage;
  }
  ~TVarFrame() override {
    if (FOwnsStorage) delete[] Data;
  }
  std::int32_t Count() const noexcept { return Limit; }

 private:
  bool FOwnsStorage;
};

class TCustomParamFrame : public TValueFrame {
  QOR_CLASS(TCustomParamFrame, TValueFrame)
  using TValueFrame::TValueFrame;
};

// The parameters of a call made by compiled code: a view of the top ACount slots of the caller's
// operand stack (the first pushed is slot 0), which it takes off the stack. Owns no storage.
class TInternalParamFrame : public TCustomParamFrame {
  QOR_CLASS(TInternalParamFrame, TCustomParamFrame)
  TInternalParamFrame(TObject* AOwner, std::int32_t ACount, TStackFrame* AStack)
      : TCustomParamFrame(AOwner, AStack ? AStack->Parent : nullptr) {
    if (!AStack || ACount < 0 || AStack->Top < ACount) Error("Param's Stack Error");
    AStack->Top -= ACount;
    Data = AStack->Data + AStack->Top;
    Limit = ACount;
  }
  std::int32_t Count() const noexcept { return Limit; }
};

// The parameters of a call made by a host: the arguments it handed over (AHigh + 1 of them).
// Reading beyond them is a "Range Error", never a read past the host's values.
class TExternalParamFrame : public TCustomParamFrame {
  QOR_CLASS(TExternalParamFrame, TCustomParamFrame)
  TExternalParamFrame(TObject* AOwner, Variant* AArgs, std::int32_t AHigh, TDataFrame* AParent) noexcept
      : TCustomParamFrame(AOwner, AParent) {
    Data = AArgs;
    Limit = AArgs && AHigh >= 0 ? AHigh + 1 : 0;
  }
};

void InitQorCodefUnit();

}  // namespace qor
