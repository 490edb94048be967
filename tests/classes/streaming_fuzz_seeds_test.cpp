// The seed corpus of the form streaming fuzz targets, replayed through the same target bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/targets.h"

namespace qor {
namespace {

// Each file is read whole and in binary mode, so the bytes reach the target unchanged. A missing
// directory throws from the iterator and fails the test.
std::vector<std::string> Seeds(const char* kind) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus" / kind)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

TEST(StreamingFuzzSeeds, TextTarget) {
  auto seeds = Seeds("text");
  // The loop below would pass on an empty directory without running the target once, so the count
  // is checked first.
  EXPECT_GE(seeds.size(), 5u);
  for (const auto& s : seeds) fuzz::FuzzFormText(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(StreamingFuzzSeeds, BinaryTarget) {
  auto seeds = Seeds("binary");
  EXPECT_GE(seeds.size(), 5u);
  for (const auto& s : seeds) fuzz::FuzzFormBinary(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace
}  // namespace qor
