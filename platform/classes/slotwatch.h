#pragma once
// The watch over the slots of lists and string lists. Lists keep plain pointers: an object freed
// while a list still holds it leaves the slot dangling, and whoever reads it (a script comparing
// it with nil) reads freed memory. A watcher (the script library's) learns of every object stored
// into a slot of a TList, a TStringList or a control's item list, whoever stores it (copies made
// by AddStrings or Assign included), and of the end of every object weak references watched, so
// it can clear the slots that still hold it. Without a watcher nothing is called.

#include <atomic>

namespace qor {

class TObject;

class TSlotWatch {
 public:
  // container (a TList or a TStrings) stored item into its slot index; object: the item is known
  // to be an object (a string list's), not any pointer.
  virtual void Stored(const TObject* container, const void* item, int index, bool object) = 0;
  // item left a slot of container (overwritten or deleted); it may still be in others.
  virtual void Left(const TObject* container, const void* item) = 0;
  // obj's destruction is ending: its destructors have run, its memory is still there. Whatever
  // list slot still holds it would dangle from now on.
  virtual void Freeing(const TObject* obj) = 0;

 protected:
  ~TSlotWatch() = default;
};

extern std::atomic<TSlotWatch*> SlotWatch;

inline void NoteStoredSlot(const TObject* container, const void* item, int index) {
  if (!item) return;
  if (TSlotWatch* w = SlotWatch.load(std::memory_order_acquire)) w->Stored(container, item, index, false);
}

inline void NoteStoredObject(const TObject* container, const TObject* obj, int index) {
  if (!obj) return;
  if (TSlotWatch* w = SlotWatch.load(std::memory_order_acquire)) w->Stored(container, obj, index, true);
}

inline void NoteLeftSlot(const TObject* container, const void* item) {
  if (!item) return;
  if (TSlotWatch* w = SlotWatch.load(std::memory_order_acquire)) w->Left(container, item);
}

inline void NoteFreeing(const TObject* obj) {
  if (TSlotWatch* w = SlotWatch.load(std::memory_order_acquire)) w->Freeing(obj);
}

}  // namespace qor
