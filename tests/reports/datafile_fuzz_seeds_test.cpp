// The seed corpus of the data-file fuzz target, replayed through the same target body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/datafile_targets.h"

namespace qor {
namespace {

TEST(DataFileFuzzSeeds, DataFileTarget) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus/datafile")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    fuzz::FuzzDataFile(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    ++n;
  }
  EXPECT_GE(n, 6);
}

}  // namespace
}  // namespace qor
