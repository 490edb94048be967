#include "platform/rtl/memory.h"

#include <malloc.h>

namespace qor {

void SetUpMemoryManager() noexcept {
#if defined(__GLIBC__)
  // Fixed values also turn off glibc's own adjusting of the mmap threshold.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

}  // namespace qor
