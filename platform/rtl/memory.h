#pragma once
// The allocator's settings, made once at start-up by the program, every test program and every
// benchmark program, so that no figure depends on environment variables.

namespace qor {

// Keeps freed memory for reuse instead of returning it to the system at every step, and keeps
// blocks of up to 32 MB on the heap: a text or list that grows step by step past the default
// thresholds (128 KB) would otherwise be unmapped and faulted back in at each step.
void SetUpMemoryManager() noexcept;

}  // namespace qor
