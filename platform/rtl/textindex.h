#pragma once
// Values found by a name whose letter case is ignored, through the name's HashText: open
// addressing over a flat array of (hash, value) slots, at most half full, so a lookup reads one
// short run of the array and compares names only where the hashes match. The index keeps no
// names itself: the caller's match test reads the name from the value (or one the value holds).

#include <cstddef>
#include <utility>
#include <vector>

namespace qor {

// T is default-constructible and tests true when it holds a value: a default T marks a free slot.
template <class T>
class TTextHashIndex {
 public:
  std::size_t Count() const noexcept { return FCount; }
  void Clear() noexcept {
    FSlots.clear();
    FCount = 0;
  }

  void Add(std::size_t Hash, T Value) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Hash & mask;
    while (FSlots[i].Value) i = (i + 1) & mask;
    FSlots[i] = TSlot{Hash, std::move(Value)};
    ++FCount;
  }

  // Calls Visit(value) for each value under Hash until Visit answers true.
  template <class Visit>
  void ForEach(std::size_t Hash, Visit&& V) const {
    if (FSlots.empty()) return;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Hash & mask; FSlots[i].Value; i = (i + 1) & mask)
      if (FSlots[i].Hash == Hash && V(FSlots[i].Value)) return;
  }

  // Removes the first value under Hash that Match accepts; false when there is none.
  template <class Match>
  bool Drop(std::size_t Hash, Match&& M) {
    if (FSlots.empty()) return false;
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = Hash & mask;
    for (;; i = (i + 1) & mask) {
      if (!FSlots[i].Value) return false;
      if (FSlots[i].Hash == Hash && M(FSlots[i].Value)) break;
    }
    // Close the gap: pull back each later entry of the run whose home is not between the gap and it.
    for (std::size_t j = (i + 1) & mask; FSlots[j].Value; j = (j + 1) & mask) {
      const std::size_t home = FSlots[j].Hash & mask;
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (!stays) {
        FSlots[i] = std::move(FSlots[j]);
        i = j;
      }
    }
    FSlots[i] = TSlot{};
    --FCount;
    return true;
  }

 private:
  struct TSlot {
    std::size_t Hash = 0;
    T Value{};
  };
  void Grow() {
    std::vector<TSlot> old(FSlots.empty() ? 8 : FSlots.size() * 2);
    old.swap(FSlots);
    const std::size_t mask = FSlots.size() - 1;
    for (TSlot& s : old)
      if (s.Value) {
        std::size_t i = s.Hash & mask;
        while (FSlots[i].Value) i = (i + 1) & mask;
        FSlots[i] = std::move(s);
      }
  }
  std::vector<TSlot> FSlots;  // a power of two in size
  std::size_t FCount = 0;
};

}  // namespace qor
