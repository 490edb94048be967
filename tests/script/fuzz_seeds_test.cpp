// The seed corpus of the script fuzz targets, replayed through the same target bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/script_targets.h"
#include "tests/script/fixtures.h"

namespace qor {
namespace {

// Binary mode keeps the bytes of each seed unchanged, line ends included. The directory order is
// unspecified, and a missing directory throws.
std::vector<std::string> ScriptSeeds() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus/script")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

// The targets' results are not compared: a seed passes when both calls return. The minimum of 8
// seeds keeps an emptied corpus from passing unnoticed.
TEST(ScriptFuzzSeeds, LexerAndCompilerTargets) {
  test::TScriptSandbox sandbox;
  auto seeds = ScriptSeeds();
  EXPECT_GE(seeds.size(), 8u);
  for (const auto& s : seeds) {
    fuzz::FuzzScriptLexer(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    fuzz::FuzzCompileProgram(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
}

}  // namespace
}  // namespace qor
