#pragma once
// Seams through which the object tag tests reach the tag table where the program's objects cannot
// take them: the serial count, how often sweeps come, a sweep of chosen pages, and a sweep run at
// an exact point of a birth that met one. The program never calls them; the steps themselves are
// TObjectTags' own (object.h), the same for the program and the tests.

#include <atomic>
#include <cstddef>

#include "platform/classes/object.h"

namespace qor {

struct TObjectTagsTesting {
  // No serial below next is handed out from here on; this thread goes on from next to the end of
  // its block (the next multiple of the block's size).
  static void SkipSerials(TObjectTag next) noexcept;
  // A thread sweeps after every this many Frees (its count starts again from here).
  static void SweepEvery(int frees) noexcept;
  // One sweep, as a thread's Frees bring it (a share of the table, from where the last one stopped).
  static void Sweep() noexcept;
  // Sweeps until every leaf of the table has been read once.
  static void SweepWholeTable() noexcept;
  // Clears the marks of deaths in the pages and gives back those that are empty then, as a sweep
  // does with the pages it chose.
  static void SweepPages(std::atomic<TObjectTag>* const* pages, std::size_t count) noexcept;
  // The two halves of that, apart: the epoch odd and every thread fenced, the pages still empty
  // kept (how many: returned); then they are given back and the epoch is even again. Begun and
  // ended on one thread, with no other sweep of that thread's between.
  static std::size_t SweepBegins(std::atomic<TObjectTag>* const* pages, std::size_t count) noexcept;
  static void SweepEnds() noexcept;
  // The word that tells of p (its leaf made if need be).
  static std::atomic<TObjectTag>* Word(const void* p) noexcept;
  // The page of words w is in.
  static std::atomic<TObjectTag>* PageOf(const std::atomic<TObjectTag>* w) noexcept;

  // The points of a birth that met a sweep where a test's sweep can be put: the birth wrote its word
  // and found the epoch moved (a sweep ran between its store and its epoch load); it waited for that
  // sweep to end and has not written its word again yet; it has written it again and not yet read
  // the epoch. And the point of a sweep where a test's birth can be put: the sweep read the mark of
  // a death in a word and has not cleared it yet.
  enum class TWindow { StoredThenSawTheEpochMove, WaitedNotStored, StoredNotChecked, MarkReadNotCleared };
  using TWindowHook = void (*)(TWindow where, std::atomic<TObjectTag>& word);
  // This thread's births that meet a sweep, and its sweeps that clear marks, call hook at each of
  // those points (nil: none).
  static void AtSweepWindows(TWindowHook hook) noexcept;
};

}  // namespace qor
