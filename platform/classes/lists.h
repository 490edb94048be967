#pragma once
// TList: a list of pointers with a hook on every addition and removal; TObjectList: a list of
// objects that may own (free) them. Each slot keeps, beside its pointer, the tag of the object
// stored there (object.h): HeldObject answers it only while that object lives, and an owning list
// frees only an object that still does.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/classes/object.h"

namespace qor {

enum TListNotification : std::uint8_t { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
  QOR_CLASS(TList, TObject)
  TList() = default;
  // Clears through Notify while the list is still whole.
  void BeforeDestruction() override;

  int Count() const noexcept { return int(FSlots.size()); }
  void SetCount(int value);  // shorter: the cut entries are deleted; longer: nil entries
  // The entries held room for; below Count or beyond MaxListSize raises EListError.
  int Capacity() const noexcept { return int(FSlots.capacity()); }
  void SetCapacity(int value);
  // Room for more entries once the list is full; answers the list.
  TList* Expand();
  static constexpr int MaxListSize = 134217727;
  void* Items(int index) const;  // EListError out of range
  void SetItems(int index, void* item);
  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // Searches find an object by identity (TObjectSlot::Named): a slot that held an object gone
  // since is not the place of another object that took its address.
  int Remove(void* item);     // the former index, -1 when absent
  void* Extract(void* item);  // removed without lnDeleted (lnExtracted); nil when absent
  void Clear();
  int IndexOf(const void* item) const;
  void Exchange(int a, int b);
  void Move(int curIndex, int newIndex);
  // The object stored in the slot while it lives; nil when it is gone (whoever freed it, whatever
  // took its address since), when the slot is nil or holds no object.
  TObject* HeldObject(int index) const;
  const TObjectSlot& Slot(int index) const;
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  void Pack();  // drops nil entries
  void Sort(const std::function<int(void*, void*)>& compare);
  // The slots in order (a copy that stores their pointers anew takes what lives there now: copy
  // slots, or read HeldObject).
  const TObjectSlot* begin() const noexcept { return FSlots.data(); }
  const TObjectSlot* end() const noexcept { return FSlots.data() + FSlots.size(); }

 protected:
  // Called after an entry was added, and after one was removed (extracted or deleted), with the
  // slot it had: its pointer and the tag of what it stored.
  virtual void Notify(const TObjectSlot& Slot, TListNotification Action);
  void CheckIndex(int index) const;
  // The last slot taken out without Notify (for a destructor, when overrides are gone).
  TObjectSlot PopLast();

 private:
  std::vector<TObjectSlot> FSlots;
};

class TObjectList : public TList {
  QOR_CLASS(TObjectList, TList)
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override;
  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool v) noexcept { FOwnsObjects = v; }
  TObject* Items(int index) const { return static_cast<TObject*>(TList::Items(index)); }
  void SetItems(int index, TObject* obj) { TList::SetItems(index, obj); }
  int Add(TObject* obj) { return TList::Add(obj); }
  void Insert(int index, TObject* obj) { TList::Insert(index, obj); }
  int Remove(TObject* obj) { return TList::Remove(obj); }
  TObject* Extract(TObject* obj) { return static_cast<TObject*>(TList::Extract(obj)); }
  int IndexOf(const TObject* obj) const { return TList::IndexOf(obj); }

 protected:
  void Notify(const TObjectSlot& Slot, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

}  // namespace qor
