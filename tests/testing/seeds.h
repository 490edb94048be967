#pragma once
// Replays a fuzz target's seed corpus (fuzz/corpus/<folder>) through the target's body, as the
// fuzzer starts from it: a seed that crashes or breaks an invariant fails the ordinary tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qor::test {

// The number of seeds replayed.
template <class Body>
int ReplaySeeds(const std::string& Folder, Body&& Target) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus" / Folder)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    Target(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    ++n;
  }
  return n;
}

}  // namespace qor::test
