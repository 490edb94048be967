#include "platform/rtl/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace qor {

namespace {

// The sanitizers bring their own allocator: the heap below is not theirs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool OwnHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool OwnHeap = false;
#else
constexpr bool OwnHeap = true;
#endif
#else
constexpr bool OwnHeap = true;
#endif

// The first 30 MB of the heap are reserved at once and backed by large pages where the system
// gives them on request: a fresh process that makes many small objects (the stored scripts
// compiled at start-up) would otherwise stop for a page fault at every 4 KB it first touches, and
// on a virtual machine a fault costs many microseconds. Only what is touched becomes resident.
void AdviseLargePages() noexcept {
  // Called in every build, so that no build finds it unused (clang would, where a discarded branch
  // is its only caller).
  if constexpr (!OwnHeap) return;
  constexpr std::size_t reserve = 30 * 1024 * 1024;  // below the mmap threshold: taken from the heap
  constexpr std::uintptr_t large = 2 * 1024 * 1024;
  void* p = std::malloc(reserve);
  if (!p) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + large - 1) & ~(large - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(p) + reserve;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  // Freed, it stays on the heap for the allocations to come (the trim threshold is above it).
  std::free(p);
}

}  // namespace

void SetUpMemoryManager() noexcept {
#if defined(__GLIBC__)
  // Fixed values also turn off glibc's own adjusting of the mmap threshold.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  AdviseLargePages();
#endif
}

}  // namespace qor
