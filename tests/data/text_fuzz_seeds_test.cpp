// The seed corpora of the fuzz targets over connection texts, server error texts and statement
// parameters, replayed through the targets' bodies.
#include <gtest/gtest.h>

#include "fuzz/text_targets.h"
#include "tests/testing/seeds.h"

namespace qor::test {
namespace {

TEST(TextFuzzSeeds, ConnectionText) { EXPECT_GE(ReplaySeeds("conn", fuzz::FuzzConnectionText), 6); }

TEST(TextFuzzSeeds, ServerError) { EXPECT_GE(ReplaySeeds("server", fuzz::FuzzServerError), 4); }

TEST(TextFuzzSeeds, SqlParams) { EXPECT_GE(ReplaySeeds("sql", fuzz::FuzzSqlParams), 3); }

}  // namespace
}  // namespace qor::test
