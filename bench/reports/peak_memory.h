#pragma once
// The memory figures of the report benchmarks, read from /proc/self.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace qor::bench {

// A memory figure of /proc/self/status in bytes ("VmHWM:" the peak resident set since the last
// reset, "VmRSS:" the present one); -1 when it is missing.
inline std::int64_t StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  return -1;
}

// Resets the peak to the present resident set (writing 5 to clear_refs).
inline bool ResetPeakResident() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace qor::bench
