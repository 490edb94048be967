#include "platform/classes/lists.h"

#include <algorithm>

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
  if (Count() < value) FItems.resize(std::size_t(value), nullptr);
}

void TList::SetCapacity(int value) {
  if (value < Count() || value > MaxListSize)
    throw EListError("List capacity out of bounds (" + std::to_string(value) + ")");
  if (std::size_t(value) > FItems.capacity()) FItems.reserve(std::size_t(value));
  else if (std::size_t(value) < FItems.capacity()) {
    std::vector<void*> exact;
    exact.reserve(std::size_t(value));
    exact.assign(FItems.begin(), FItems.end());
    FItems.swap(exact);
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

void TList::SetItems(int index, void* item) {
  CheckIndex(index);
  void* old = FItems[std::size_t(index)];
  if (old == item) return;
  FItems[std::size_t(index)] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

int TList::Add(void* item) {
  FItems.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  FItems.insert(FItems.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* old = FItems[std::size_t(index)];
  FItems.erase(FItems.begin() + index);
  if (old) Notify(old, lnDeleted);
}

int TList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  FItems.erase(FItems.begin() + i);
  Notify(item, lnExtracted);
  return item;
}

void TList::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
  FItems.shrink_to_fit();
}

int TList::IndexOf(const void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
}

void TList::Move(int curIndex, int newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  void* p = FItems[std::size_t(curIndex)];
  FItems.erase(FItems.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, p);
}

void TList::Pack() { std::erase(FItems, nullptr); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Notify(void*, TListNotification) {}

TObjectList::~TObjectList() {
  // Freed without Free: the owned objects still go.
  if (FOwnsObjects)
    while (Count() > 0) {
      auto* obj = static_cast<TObject*>(TList::Items(Count() - 1));
      TList::Extract(obj);
      try {
        obj->Free();
      } catch (...) {
        delete obj;
      }
    }
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  if (FOwnsObjects && Action == lnDeleted) static_cast<TObject*>(Ptr)->Free();
  TList::Notify(Ptr, Action);
}

}  // namespace qor
