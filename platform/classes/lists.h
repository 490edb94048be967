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

  int Count() const noexcept { return int(FItems.size()); }
  void SetCount(int value);  // shorter: the cut entries are deleted; longer: nil entries
  // The entries held room for; below Count or beyond MaxListSize raises EListError.
  int Capacity() const noexcept { return int(FItems.capacity()); }
  void SetCapacity(int value);
  // Room for more entries once the list is full; answers the list.
  TList* Expand();
  static constexpr int MaxListSize = 134217727;
  void* Items(int index) const;  // EListError out of range
  void SetItems(int index, void* item);
  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  int Remove(void* item);     // the former index, -1 when absent
  void* Extract(void* item);  // removed without lnDeleted (lnExtracted); nil when absent
  void Clear();
  int IndexOf(const void* item) const;
  void Exchange(int a, int b);
  void Move(int curIndex, int newIndex);
  // The object stored in the slot while it lives; nil when it is gone (whoever freed it, whatever
  // took its address since), when the slot is nil or holds no object.
  TObject* HeldObject(int index) const;
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  void Pack();  // drops nil entries
  void Sort(const std::function<int(void*, void*)>& compare);
  void* const* begin() const noexcept { return FItems.data(); }
  void* const* end() const noexcept { return FItems.data() + FItems.size(); }

 protected:
  // Called after an entry was added, and after one was removed (extracted or deleted).
  virtual void Notify(void* Ptr, TListNotification Action);
  void CheckIndex(int index) const;
  // During Notify: the tag the slot kept for Ptr.
  TObjectTag NotifiedTag() const noexcept { return FNotified; }

 private:
  void Notified(void* Ptr, TObjectTag tag, TListNotification Action);
  std::vector<void*> FItems;
  std::vector<TObjectTag> FTags;  // beside FItems, one for one
  TObjectTag FNotified = 0;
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
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

}  // namespace qor
