#include "platform/classes/lists.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace qor {

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TList::BeforeDestruction() {
  TObject::BeforeDestruction();
  Clear();
}

void TList::SetCount(int value) {
  if (value < 0) throw EListError("List count out of bounds (" + std::to_string(value) + ")");
  while (Count() > value) Delete(Count() - 1);
  if (Count() < value) {
    FItems.resize(std::size_t(value), nullptr);
    FTags.resize(std::size_t(value), 0);
  }
}

void TList::SetCapacity(int value) {
  if (value < Count() || value > MaxListSize)
    throw EListError("List capacity out of bounds (" + std::to_string(value) + ")");
  if (std::size_t(value) > FItems.capacity()) {
    FItems.reserve(std::size_t(value));
    FTags.reserve(std::size_t(value));
  } else if (std::size_t(value) < FItems.capacity()) {
    std::vector<void*> exact;
    exact.reserve(std::size_t(value));
    exact.assign(FItems.begin(), FItems.end());
    FItems.swap(exact);
    std::vector<TObjectTag> tags;
    tags.reserve(std::size_t(value));
    tags.assign(FTags.begin(), FTags.end());
    FTags.swap(tags);
  }
}

TList* TList::Expand() {
  if (Count() == Capacity()) SetCapacity(Capacity() > 64 ? Capacity() + Capacity() / 4 : Capacity() > 8 ? Capacity() + 16 : Capacity() + 4);
  return this;
}

void* TList::Items(int index) const {
  CheckIndex(index);
  return FItems[std::size_t(index)];
}

TObject* TList::HeldObject(int index) const {
  CheckIndex(index);
  return TaggedObject(FItems[std::size_t(index)], FTags[std::size_t(index)]);
}

void TList::Notified(void* Ptr, TObjectTag tag, TListNotification Action) {
  FNotified = tag;
  Notify(Ptr, Action);
}

void TList::SetItems(int index, void* item) {
  CheckIndex(index);
  const auto i = std::size_t(index);
  void* old = FItems[i];
  const TObjectTag tag = ObjectTag(item);
  if (old == item && FTags[i] == tag) return;
  const TObjectTag oldTag = std::exchange(FTags[i], tag);
  FItems[i] = item;
  if (old) Notified(old, oldTag, lnDeleted);
  if (item) Notified(item, tag, lnAdded);
}

int TList::Add(void* item) {
  const TObjectTag tag = ObjectTag(item);
  FItems.push_back(item);
  FTags.push_back(tag);
  if (item) Notified(item, tag, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  const TObjectTag tag = ObjectTag(item);
  FItems.insert(FItems.begin() + index, item);
  FTags.insert(FTags.begin() + index, tag);
  if (item) Notified(item, tag, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* old = FItems[std::size_t(index)];
  const TObjectTag tag = FTags[std::size_t(index)];
  FItems.erase(FItems.begin() + index);
  FTags.erase(FTags.begin() + index);
  if (old) Notified(old, tag, lnDeleted);
}

int TList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  const TObjectTag tag = FTags[std::size_t(i)];
  FItems.erase(FItems.begin() + i);
  FTags.erase(FTags.begin() + i);
  Notified(item, tag, lnExtracted);
  return item;
}

void TList::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
  FItems.shrink_to_fit();
  FTags.shrink_to_fit();
}

int TList::IndexOf(const void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
  std::swap(FTags[std::size_t(a)], FTags[std::size_t(b)]);
}

void TList::Move(int curIndex, int newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  void* p = FItems[std::size_t(curIndex)];
  const TObjectTag tag = FTags[std::size_t(curIndex)];
  FItems.erase(FItems.begin() + curIndex);
  FTags.erase(FTags.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, p);
  FTags.insert(FTags.begin() + newIndex, tag);
}

void TList::Pack() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]) {
      FItems[kept] = FItems[i];
      FTags[kept++] = FTags[i];
    }
  FItems.resize(kept);
  FTags.resize(kept);
}

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  // The slots move with their tags.
  std::vector<std::pair<void*, TObjectTag>> slots(FItems.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = {FItems[i], FTags[i]};
  std::stable_sort(slots.begin(), slots.end(), [&](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
  for (std::size_t i = 0; i < slots.size(); ++i) std::tie(FItems[i], FTags[i]) = slots[i];
}

void TList::Notify(void*, TListNotification) {}

TObjectList::~TObjectList() {
  // Freed without Free: the owned objects that still live go.
  if (FOwnsObjects)
    while (Count() > 0) {
      TObject* obj = HeldObject(Count() - 1);
      TList::Extract(TList::Items(Count() - 1));
      if (!obj) continue;
      try {
        obj->Free();
      } catch (...) {
        delete obj;
      }
    }
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  // An object freed while the list held it (by a script, by native code) is not freed again.
  if (FOwnsObjects && Action == lnDeleted)
    if (TObject* obj = TaggedObject(Ptr, NotifiedTag())) obj->Free();
  TList::Notify(Ptr, Action);
}

}  // namespace qor
