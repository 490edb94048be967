#pragma once
// Seams through which the object tag tests reach the tag table where the program's objects cannot
// take them: a word's generation, how often sweeps come, a sweep of chosen pages, and a sweep run
// at an exact point of a birth that met one. The program never calls them; the steps themselves are
// TObjectTags' own (object.h), the same for the program and the tests.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/classes/object.h"

namespace qor {

struct TObjectTagsTesting {
  using TWord = TObjectTags::TWord;
  // The 16 bytes at p (no object living there) as if generation births had been made there: the
  // next one at p takes the generation after it.
  static void SkipGenerations(const void* p, std::uint32_t generation) noexcept;
  // A thread sweeps after every this many Frees (its count starts again from here).
  static void SweepEvery(int frees) noexcept;
  // One sweep, as a thread's Frees bring it (a share of the table, from where the last one stopped).
  static void Sweep() noexcept;
  // Sweeps until every leaf of the table has been read once.
  static void SweepWholeTable() noexcept;
  // Gives back those of the pages that hold no object, as a sweep does with the pages it chose.
  static void SweepPages(TWord* const* pages, std::size_t count) noexcept;
  // The two halves of that, apart: the epoch odd and every thread fenced, the pages that still hold
  // no object kept (how many: returned); then they are given back and the epoch is even again.
  // Begun and ended on one thread, with no other sweep of that thread's between.
  static std::size_t SweepBegins(TWord* const* pages, std::size_t count) noexcept;
  static void SweepEnds() noexcept;
  // The word that tells of p (its leaf made if need be).
  static TWord* Word(const void* p) noexcept;
  // The page of words w is in, and the base that page keeps (the highest generation it held when
  // it was last given back).
  static TWord* PageOf(const TWord* w) noexcept;
  static std::uint32_t BaseOf(const TWord* page) noexcept;

  // The points of a birth that met a sweep where a test's sweep can be put: off the straight path,
  // the birth read its word (and its page's base) and has not written it yet; it wrote its word and
  // found the epoch moved (a sweep ran between its store and its epoch load); it waited for that
  // sweep to end and has not written its word again yet; it has written it again and not yet read
  // the epoch.
  enum class TWindow { ReadNotStored, StoredThenSawTheEpochMove, WaitedNotStored, StoredNotChecked };
  using TWindowHook = void (*)(TWindow where, TWord& word);
  // This thread's births off the straight path, and its births that meet a sweep, call hook at each
  // of those points (nil: none).
  static void AtSweepWindows(TWindowHook hook) noexcept;
};

}  // namespace qor
