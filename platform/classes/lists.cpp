/*
 * Keeps an ordered array of slots, each a pointer with its object tag, and reports additions and
 * removals through Notify. The array is changed first and Notify called afterwards, so an override
 * sees the list in its new state. Shrinking, clearing and removing all go through Delete, which is
 * where an owning list gets its lnDeleted and frees the object. Reordering, packing and PopLast
 * change the slots silently. BeforeDestruction clears the list while overrides can still be
 * reached; the owning list's destructor deals with whatever is left.
 */
#include "platform/classes/lists.h"

#include <algorithm>
#include <utility>

namespace qor {

namespace {

// Called when the array is full, so room goes 4, 8, 16 and so on, and appending stays cheap on
// average.
[[gnu::noinline]] void Grow(std::vector<TObjectSlot>& slots) { slots.reserve(slots.empty() ? 4 : slots.size() * 2); }

}  // namespace

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TList::BeforeDestruction() {
  TObject::BeforeDestruction();
  Clear();
}

// Shrinking deletes from the end, one Notify per non-nil entry; growing adds nil slots without any
// Notify.
void TList::SetCount(int value) {
  if (value < 0) throw EListError("List count out of bounds (" + std::to_string(value) + ")");
  while (Count() > value) Delete(Count() - 1);
  if (Count() < value) FSlots.resize(std::size_t(value));
}

void TList::SetCapacity(int value) {
  if (value < Count() || value > MaxListSize)
    throw EListError("List capacity out of bounds (" + std::to_string(value) + ")");
  if (std::size_t(value) > FSlots.capacity()) {
    FSlots.reserve(std::size_t(value));
  } else if (std::size_t(value) < FSlots.capacity()) {
    // A vector's reserve never shrinks, so the slots are copied into a smaller buffer and swapped
    // in; no entry is added or removed, hence no Notify.
    std::vector<TObjectSlot> exact;
    exact.reserve(std::size_t(value));
    exact.assign(FSlots.begin(), FSlots.end());
    FSlots.swap(exact);
  }
}

TList* TList::Expand() {
  // Steps by size: 8 becomes 12, 64 becomes 80, 100 becomes 125.
  if (Count() == Capacity()) SetCapacity(Capacity() > 64 ? Capacity() + Capacity() / 4 : Capacity() > 8 ? Capacity() + 16 : Capacity() + 4);
  return this;
}

void* TList::Items(int index) const { return Slot(index).Ptr; }

TObject* TList::HeldObject(int index) const { return Slot(index).Held(); }

const TObjectSlot& TList::Slot(int index) const {
  CheckIndex(index);
  return FSlots[std::size_t(index)];
}

void TList::SetItems(int index, void* item) {
  CheckIndex(index);
  const TObjectSlot slot = TObjectSlot::Of(item);
  const TObjectSlot old = std::exchange(FSlots[std::size_t(index)], slot);
  // Storing the same slot again must stop here, or an owning list would free the object it has
  // just stored.
  if (old == slot) return;
  if (old.Ptr) Notify(old, lnDeleted);
  if (item) Notify(slot, lnAdded);
}

int TList::Add(void* item) {
  const TObjectTag tag = ObjectTag(item);
  // The growth out of line: the store itself is two moves from registers (a slot built on the
  // stack and copied whole would read back two stores as one, which the processor cannot forward).
  if (FSlots.size() == FSlots.capacity()) [[unlikely]] Grow(FSlots);
  // Grow has made room by now, so the compiler may drop push_back's own reallocation path.
  if (FSlots.size() == FSlots.capacity()) __builtin_unreachable();
  FSlots.push_back({item, tag});
  if (item) Notify(TObjectSlot{item, tag}, lnAdded);
  return Count() - 1;
}



void TList::Insert(int index, void* item) {
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  const TObjectSlot slot = TObjectSlot::Of(item);
  FSlots.insert(FSlots.begin() + index, slot);
  if (item) Notify(slot, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index);
  const TObjectSlot old = FSlots[std::size_t(index)];
  FSlots.erase(FSlots.begin() + index);
  if (old.Ptr) Notify(old, lnDeleted);
}

int TList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* item) {
  int i = IndexOf(item);
  if (i < 0) return nullptr;
  const TObjectSlot old = FSlots[std::size_t(i)];
  FSlots.erase(FSlots.begin() + i);
  // Because the action is not lnDeleted, an owning list leaves the object alive for the caller.
  Notify(old, lnExtracted);
  return item;
}

TObjectSlot TList::PopLast() {
  // The list must not be empty here.
  const TObjectSlot last = FSlots.back();
  FSlots.pop_back();
  return last;
}

void TList::Clear() {
  while (!FSlots.empty()) Delete(Count() - 1);
  FSlots.shrink_to_fit();
}

int TList::IndexOf(const void* item) const {
  const TObjectSlot named = TObjectSlot::Named(item);
  for (std::size_t i = 0; i < FSlots.size(); ++i)
    if (named.Names(FSlots[i])) return int(i);
  return -1;
}

void TList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(FSlots[std::size_t(a)], FSlots[std::size_t(b)]);
}

void TList::Move(int curIndex, int newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  const TObjectSlot slot = FSlots[std::size_t(curIndex)];
  FSlots.erase(FSlots.begin() + curIndex);
  // newIndex is the final position: moving 1 to 3 in A B C D gives A C D B.
  FSlots.insert(FSlots.begin() + newIndex, slot);
}

void TList::Pack() {
  std::erase_if(FSlots, [](const TObjectSlot& s) { return !s.Ptr; });
}

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  // Entries that compare equal keep their order; compare also receives nil entries.
  std::stable_sort(FSlots.begin(), FSlots.end(), [&](const TObjectSlot& a, const TObjectSlot& b) { return compare(a.Ptr, b.Ptr) < 0; });
}

void TList::Notify(const TObjectSlot&, TListNotification) {}

TObjectList::~TObjectList() {
  // Freed without Free: the owned objects that still live go.
  if (FOwnsObjects)
    while (Count() > 0)
      if (TObject* obj = PopLast().Held()) {
        try {
          // The slot is already out of the list, and an exception must not leave a destructor, so
          // a failing Free falls back to delete.
          obj->Free();
        } catch (...) {
          delete obj;
        }
      }
}

void TObjectList::Notify(const TObjectSlot& Slot, TListNotification Action) {
  // An object freed while the list held it (by a script, by native code) is not freed again, nor
  // is another that took its address since.
  if (FOwnsObjects && Action == lnDeleted)
    if (TObject* obj = Slot.Held()) obj->Free();
  TList::Notify(Slot, Action);
}

}  // namespace qor
