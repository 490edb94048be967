// The seed corpus of the report key-script parser's fuzz target, replayed through its body.
#include <gtest/gtest.h>

#include "fuzz/dalvo_script_targets.h"
#include "tests/testing/seeds.h"

namespace qor::test {
namespace {

TEST(DalvoScriptFuzzSeeds, ParserAndCleaner) {
  fuzz::InitDalvoScriptFuzzing();
  EXPECT_GE(ReplaySeeds("dalvo", fuzz::FuzzDalvoScript), 3);
}

}  // namespace
}  // namespace qor::test
