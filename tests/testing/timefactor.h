#pragma once
// How much slower than a developer's machine the tests may run: QOR_TIME_FACTOR (a whole number,
// 1 when unset), set by scripts/test.sh for a loaded machine. CTest's limits scale by it (cmake/
// qor.cmake), and so do the tests' own bounded waits, so one factor governs them all.

#include <chrono>
#include <cstdlib>

namespace qor::test {

inline long TimeFactor() {
  const char* v = std::getenv("QOR_TIME_FACTOR");
  const long f = v && *v ? std::strtol(v, nullptr, 10) : 1;
  return f >= 1 ? f : 1;
}

inline std::chrono::seconds ScaledSeconds(long seconds) { return std::chrono::seconds(seconds * TimeFactor()); }

}  // namespace qor::test
