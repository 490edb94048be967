#pragma once
// Compiled code: the instruction list of one routine (TICode), its jump labels and the run loop.
// An instruction is an object with a virtual Execute over the operand stack; the run loop also
// knows the common instruction kinds by a tag and runs them inline, so the hot path of every
// script costs one switch per instruction and no allocation.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/collections.h"

namespace qor {

class TStackFrame;
class TICode;
class TLabelItem;
class TComponent;

// The kinds the run loop executes inline. An instruction class that overrides Execute of one of
// these must set its Kind back to tkOther.
enum class TIKind : std::uint8_t {
  Other, Value, Self, Pop, One, Two, Array, GetVar, SetVar, GetParam, SetParam, GetExt, SetExt,
  GetArray, SetArray, ConstEntry, VarEntry, Goto, If
};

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
  TLabelList* Labels() const noexcept { return FLabels; }
  TComponent* Owner() const noexcept { return FOwner; }

  std::int32_t Line = 0;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TLabelList* FLabels;
  TComponent* FOwner;
  // The run loop's copy of the order, made again after the compiler changed the list.
  void Prepare();
  std::vector<TI*> FRun;
  bool FRunValid = false;
};

void InitQorCodeUnit();

}  // namespace qor
