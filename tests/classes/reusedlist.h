#pragma once
// A string list whose class keeps its last freed block and hands it to the next one made, so a test
// sees a new object take a freed one's address whatever the allocator does (and ASan reads that
// block as live). Counts the lists alive: one freed through a slot that was not its own shows.

#include <cstddef>
#include <new>
#include <utility>

#include "platform/classes/strings.h"

namespace qor::test {

class TReusedList : public TStringList {
  QOR_CLASS(TReusedList, TStringList)
  TReusedList() { ++Alive; }
  ~TReusedList() override { --Alive; }
  static void* operator new(std::size_t size) {
    if (void* p = std::exchange(Spare, nullptr)) return p;
    return ::operator new(size);
  }
  static void operator delete(void* p) {
    if (Spare) ::operator delete(Spare);
    Spare = p;
  }
  static inline void* Spare = nullptr;
  static inline int Alive = 0;
};

// Gives the kept block back at the end of a test.
struct TSpareFreed {
  ~TSpareFreed() { ::operator delete(std::exchange(TReusedList::Spare, nullptr)); }
};

}  // namespace qor::test
