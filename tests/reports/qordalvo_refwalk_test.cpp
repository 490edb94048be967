// The reference walk: seeded small parts over a main and a nested table, built by the engine in
// text and HTML, against the rows an independent walker gives (tests/reports/refwalk.cpp).
// QOR_REFWALK_SEEDS runs more seeds (the first seed with QOR_REFWALK_FROM).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/reports/dalvo_queries.h"
#include "tests/reports/refwalk.h"

namespace qor {
namespace {

using namespace test::refwalk;

std::uint32_t EnvOr(const char* name, std::uint32_t value) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : value;
}

// The formats of a case whose rows differ from the walker's; the first difference is told.
std::string Compare(std::uint32_t seed, bool tell) {
  const TCase c = Generate(seed);
  const std::vector<std::string> want = Walk(c);
  if (std::getenv("QOR_REFWALK_SHOW")) {  // the cases and what they must show, to read
    std::string rows;
    for (const std::string& r : want) rows += " | " + r;
    std::printf("seed %u: %s\n%s\n", seed, Describe(c).c_str(), rows.c_str());
  }
  std::string differ;
  for (const char* format : {"Text", "HTML"}) {
    const test::TScriptedQueriesScope scope([&c](const std::string& sql) { return Answer(c, sql); });
    const std::vector<std::string> got = test::ScriptReportRows(format, Script(c) + " -RepBuild");
    if (got == want) continue;
    differ += std::string(differ.empty() ? "" : ",") + format;
    if (tell) {
      EXPECT_EQ(got, want) << "seed " << seed << " " << format << ": " << Describe(c) << "\n" << Script(c);
    }
  }
  return differ;
}

TEST(ReferenceWalk, SeededPartsShowTheGroupsTheWalkerGives) {
  const std::uint32_t from = EnvOr("QOR_REFWALK_FROM", 1), count = EnvOr("QOR_REFWALK_SEEDS", 300);
  std::string failed;
  for (std::uint32_t seed = from; seed < from + count; ++seed) {
    const std::string differ = Compare(seed, failed.empty());
    if (!differ.empty()) failed += " " + std::to_string(seed) + "(" + differ + ")";
  }
  EXPECT_EQ(failed, "") << "seeds whose rows differ from the walker's";
}

}  // namespace
}  // namespace qor
