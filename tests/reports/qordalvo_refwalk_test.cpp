// The reference walk: seeded small parts built by the engine in text and HTML, against the rows and
// the statements an independent walker gives (tests/reports/refwalk.cpp). QOR_REFWALK_SEEDS runs
// more seeds (the first seed with QOR_REFWALK_FROM); QOR_REFWALK_SHOW prints the cases.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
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

// What the engine showed and ran for a case in a format, beside what a walk says it must.
struct TRun {
  std::vector<std::string> Rows, Statements;
};

TRun RunEngine(const TCase& c, const std::string& format) {
  const test::TScriptedQueriesScope scope([&c](const std::string& sql) { return Answer(c, sql); });
  TRun r;
  r.Rows = test::ScriptReportRows(format, Script(c) + " -RepBuild");
  r.Statements = PassStatements(test::ScriptedStatements());
  return r;
}

TRun Expected(const TCase& c, const std::string& format, const TSwitches& s) {
  const TWalk w = Walk(c, s);
  TRun r{w.Rows, {}};
  for (int pass = Passes(c, format); pass > 0; --pass) r.Statements.insert(r.Statements.end(), w.Statements.begin(), w.Statements.end());
  return r;
}

bool Same(const TRun& a, const TRun& b) { return a.Rows == b.Rows && a.Statements == b.Statements; }

// The switches, one at a time off: the walk then follows the steps as written there.
struct TSwitchCase {
  const char* Name;
  bool TSwitches::*Member;
};
const TSwitchCase Switches[] = {{"NestedRowsKeepTheirGroup", &TSwitches::NestedRowsKeepTheirGroup},
                                {"MainValuesOverNestedRows", &TSwitches::MainValuesOverNestedRows},
                                {"NestedLevelTablesReadBeforeTheMove", &TSwitches::NestedLevelTablesReadBeforeTheMove},
                                {"OpenedLevelTablesReadAtInnerGroups", &TSwitches::OpenedLevelTablesReadAtInnerGroups},
                                {"OpenedRecordTablesReadOnMainRows", &TSwitches::OpenedRecordTablesReadOnMainRows},
                                {"KeysCalculatedLastAreComputedForTheGroupChange", &TSwitches::KeysCalculatedLastAreComputedForTheGroupChange}};

// Every seed's rows and statements are the walker's, in text and HTML (QOR_REFWALK_SEEDS seeds from
// QOR_REFWALK_FROM, in chunks of 100, each its own test).
class ReferenceWalk : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceWalk, SeededPartsShowTheRowsAndRunTheStatementsTheWalkerGives) {
  const std::uint32_t from = EnvOr("QOR_REFWALK_FROM", 1), count = EnvOr("QOR_REFWALK_SEEDS", 300);
  const std::uint32_t first = from + static_cast<std::uint32_t>(GetParam()) * 100;
  if (first >= from + count) GTEST_SKIP() << "beyond the seeds asked for";
  std::string failed;
  for (std::uint32_t seed = first; seed < std::min(first + 100, from + count); ++seed) {
    const TCase c = Generate(seed);
    if (std::getenv("QOR_REFWALK_SHOW")) {
      std::string rows;
      for (const std::string& r : Walk(c).Rows) rows += " | " + r;
      std::printf("seed %u: %s\n%s\n", seed, Describe(c).c_str(), rows.c_str());
    }
    std::string differ;
    for (const char* format : {"Text", "HTML"}) {
      const TRun got = RunEngine(c, format);
      const TRun want = Expected(c, format, {});
      if (Same(got, want)) continue;
      differ += std::string(differ.empty() ? "" : ",") + format;
      if (failed.empty()) {
        EXPECT_EQ(got.Rows, want.Rows) << "seed " << seed << " " << format << ": " << Describe(c) << "\n" << Script(c);
        EXPECT_EQ(got.Statements, want.Statements) << "seed " << seed << " " << format << ": " << Describe(c);
      }
    }
    if (!differ.empty()) failed += " " + std::to_string(seed) + "(" + differ + ")";
  }
  EXPECT_EQ(failed, "") << "seeds whose rows or statements differ from the walker's";
}

// The chunks a few hundred seeds take (more when QOR_REFWALK_SEEDS asks: chunks beyond 10 are not run).
INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceWalk, ::testing::Range(0, 10));

// Every departure from the written steps the walker models is the engine's: with its switch off (the
// steps as written there), some of the first hundred seeds show other rows or run other statements.
TEST(ReferenceWalkSwitches, EachDepartureFromTheWrittenStepsIsTheEngines) {
  std::vector<int> departures(std::size(Switches), 0);
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    const TCase c = Generate(seed);
    std::vector<bool> departs(std::size(Switches), false);
    for (const char* format : {"Text", "HTML"}) {
      const TRun got = RunEngine(c, format);
      for (std::size_t i = 0; i < std::size(Switches); ++i) {
        TSwitches s;
        s.*Switches[i].Member = false;
        if (!Same(got, Expected(c, format, s))) departs[i] = true;
      }
    }
    for (std::size_t i = 0; i < departs.size(); ++i) departures[i] += departs[i];
  }
  std::string never;
  for (std::size_t i = 0; i < std::size(Switches); ++i) {
    if (departures[i] == 0) never += std::string(" ") + Switches[i].Name;
    if (std::getenv("QOR_REFWALK_SHOW")) std::printf("%s off: %d seeds differ\n", Switches[i].Name, departures[i]);
  }
  EXPECT_EQ(never, "") << "departures from the written steps that no seed shows";
}

}  // namespace
}  // namespace qor
