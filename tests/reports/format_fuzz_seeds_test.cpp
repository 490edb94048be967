// The seed corpus of the format-string fuzz target, replayed through the same target body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/format_targets.h"

namespace qor {
namespace {

TEST(FormatFuzzSeeds, FormatStringTarget) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus/format")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    fuzz::FuzzFormatString(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    ++n;
  }
  EXPECT_GE(n, 10);
}

}  // namespace
}  // namespace qor
