// The reference walk: seeded small parts built by the engine in text and HTML, against the rows and
// the statements an independent walker gives (tests/reports/refwalk.cpp). QOR_REFWALK_SEEDS runs
// more seeds (the first seed with QOR_REFWALK_FROM); QOR_REFWALK_SHOW prints the cases.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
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
  // HTML: the texts of the levels outside NEWHEADBY's stand between the tables, in their place.
  r.Rows = test::ScriptReportRows(format, Script(c) + " -RepBuild", true);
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

// Where two lists part, with a few lines around: the failure message of a long report.
std::string Parting(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "same";
  std::string s = "from line " + std::to_string(i) + ":\n  got: ";
  for (std::size_t k = i > 2 ? i - 2 : 0; k < std::min(got.size(), i + 6); ++k) s += " | " + got[k];
  s += "\n  want:";
  for (std::size_t k = i > 2 ? i - 2 : 0; k < std::min(want.size(), i + 6); ++k) s += " | " + want[k];
  return s;
}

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

// One walk of a case: its rows and the statements of one pass (nothing: the case is skipped).
using TOracle = std::function<std::optional<TWalk>(const TCase&)>;

// The chunk of seeds a test takes (100 from `from` + chunk * 100, up to `count` seeds): every
// seed's rows and statements, in text and HTML, are the oracle's (its statements once per pass).
// Answers the seeds that differ.
std::string CheckSeeds(int chunk, std::uint32_t from, std::uint32_t count, TCase (*generate)(std::uint32_t),
                       const TOracle& oracle) {
  const std::uint32_t first = from + static_cast<std::uint32_t>(chunk) * 100;
  std::string failed;
  for (std::uint32_t seed = first; seed < std::min(first + 100, from + count); ++seed) {
    const TCase c = generate(seed);
    const std::optional<TWalk> walk = oracle(c);
    if (!walk) continue;
    const TWalk& w = *walk;
    if (std::getenv("QOR_REFWALK_SHOW")) {
      std::string rows;
      for (const std::string& r : w.Rows) rows += " | " + r;
      std::printf("seed %u: %s\n%s\n", seed, Describe(c).c_str(), rows.c_str());
    }
    std::string differ;
    for (const char* format : {"Text", "HTML"}) {
      const TRun got = RunEngine(c, format);
      TRun want{w.Rows, {}};
      for (int pass = Passes(c, format); pass > 0; --pass) want.Statements.insert(want.Statements.end(), w.Statements.begin(), w.Statements.end());
      if (Same(got, want)) continue;
      differ += std::string(differ.empty() ? "" : ",") + format;
      if (failed.empty())
        ADD_FAILURE() << "seed " << seed << " " << format << ": " << Describe(c) << "\nrows " << Parting(got.Rows, want.Rows)
                      << "\nstatements " << Parting(got.Statements, want.Statements) << "\n" << Script(c);
    }
    if (!differ.empty()) failed += " " + std::to_string(seed) + "(" + differ + ")";
  }
  return failed;
}

// Every seed's rows and statements are the walker's, in text and HTML (QOR_REFWALK_SEEDS seeds from
// QOR_REFWALK_FROM, in chunks of 100, each its own test).
class ReferenceWalk : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceWalk, SeededPartsShowTheRowsAndRunTheStatementsTheWalkerGives) {
  const std::uint32_t from = EnvOr("QOR_REFWALK_FROM", 1), count = EnvOr("QOR_REFWALK_SEEDS", 300);
  EXPECT_EQ(CheckSeeds(GetParam(), from, count, Generate, [](const TCase& c) { return std::optional<TWalk>(Walk(c)); }), "")
      << "seeds whose rows or statements differ from the walker's";
}

// As many chunks as the seeds asked for take, however many that is.
int SeedChunks(const char* count) { return static_cast<int>((EnvOr(count, 300) + 99) / 100); }

INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceWalk, ::testing::Range(0, SeedChunks("QOR_REFWALK_SEEDS")));

// The independent model (refmodel.cpp) over the wider grammar: every seed's rows and statements are
// the model's, in text and HTML (QOR_REFMODEL_SEEDS seeds from QOR_REFMODEL_FROM, in chunks of 100).
class ReferenceModel : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceModel, SeededPartsShowTheRowsAndRunTheStatementsTheModelGives) {
  const std::uint32_t from = EnvOr("QOR_REFMODEL_FROM", 1), count = EnvOr("QOR_REFMODEL_SEEDS", 300);
  const auto model = [](const TCase& c) {
    const std::optional<TWalk> w = Model(c);
    if (!w) ADD_FAILURE() << "outside the model's grammar: " << Describe(c);
    return w;
  };
  EXPECT_EQ(CheckSeeds(GetParam(), from, count, GenerateWide, model), "") << "seeds whose rows or statements differ from the model's";
  // The old walker's cases too, those in the model's grammar.
  EXPECT_EQ(CheckSeeds(GetParam(), from, count, Generate, Model), "") << "the walker's seeds whose rows or statements differ from the model's";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceModel, ::testing::Range(0, SeedChunks("QOR_REFMODEL_SEEDS")));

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
