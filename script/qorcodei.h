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

// How deeply script routine calls may nest before a call fails with an error.
inline constexpr std::int32_t MaxScriptCallDepth = 800;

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

 private:
  struct TSlots {
    std::unique_ptr<Variant[]> Data;
    std::size_t Size = 0;
  };
  // The run of the next nested call of this routine (at least Size slots, all unassigned).
  Variant* TakeSlots(std::size_t Size);
  // Clears the first Used slots of the latest run taken and frees it for the next call.
  void GiveSlots(std::size_t Used) noexcept;

  TEntryItem* FEntryItem = nullptr;
  TFastStringList* FLabelNames;
  TVarItem* FResultItem = nullptr;
  TConstItem* FSelfItem = nullptr;
  TComp* FVars;
  // Slot runs by nesting: run k serves the k-th call of this routine in progress, and stays for
  // later calls at that depth.
  std::vector<TSlots> FPool;
  std::size_t FActive = 0;
};

void InitQorCodeiUnit();

}  // namespace qor
