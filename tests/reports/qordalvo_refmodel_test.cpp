// The reference model: seeded small parts built by the engine in text and HTML, against the rows and
// the statements an independent model gives (tests/reports/refmodel.cpp). QOR_REFMODEL_SEEDS runs
// more seeds (the first seed with QOR_REFMODEL_FROM); QOR_REFMODEL_SHOW prints the cases.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tests/reports/dalvo_queries.h"
#include "tests/reports/refmodel.h"

namespace qor {
namespace {

using namespace test::refmodel;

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

// What a walk of one pass says the engine must show and run in a format (its statements once per
// pass).
TRun Expected(const TWalk& w, const TCase& c, const std::string& format) {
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
    if (std::getenv("QOR_REFMODEL_SHOW")) {
      std::string rows;
      for (const std::string& r : w.Rows) rows += " | " + r;
      std::printf("seed %u: %s\n%s\n", seed, Describe(c).c_str(), rows.c_str());
    }
    std::string differ;
    for (const char* format : {"Text", "HTML"}) {
      const TRun got = RunEngine(c, format);
      const TRun want = Expected(w, c, format);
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

// As many chunks as the seeds asked for take, however many that is.
int SeedChunks(const char* count) { return static_cast<int>((EnvOr(count, 300) + 99) / 100); }

// Every seed's rows and statements are the model's, in text and HTML (QOR_REFMODEL_SEEDS seeds from
// QOR_REFMODEL_FROM, in chunks of 100, each its own test).
class ReferenceModel : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceModel, SeededPartsShowTheRowsAndRunTheStatementsTheModelGives) {
  const std::uint32_t from = EnvOr("QOR_REFMODEL_FROM", 1), count = EnvOr("QOR_REFMODEL_SEEDS", 300);
  const auto model = [](const TCase& c) {
    const std::optional<TWalk> w = Model(c);
    if (!w) ADD_FAILURE() << "outside the model's grammar: " << Describe(c);
    return w;
  };
  EXPECT_EQ(CheckSeeds(GetParam(), from, count, GenerateWide, model), "") << "seeds whose rows or statements differ from the model's";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReferenceModel, ::testing::Range(0, SeedChunks("QOR_REFMODEL_SEEDS")));

// Every departure from the written steps the model follows is the engine's: with its switch off
// (the steps as written there), some of the first hundred seeds show other rows or run other
// statements.
TEST(ReferenceModelDepartures, EachDepartureFromTheWrittenStepsIsTheEngines) {
  const struct {
    const char* Name;
    bool TDepartures::*Member;
  } departures[] = {{"NestedRowsKeepTheirGroup", &TDepartures::NestedRowsKeepTheirGroup},
                    {"MainValuesOverNestedRows", &TDepartures::MainValuesOverNestedRows},
                    {"OpenedLevelTablesReadAtInnerGroups", &TDepartures::OpenedLevelTablesReadAtInnerGroups},
                    {"OpenedRecordTablesReadOnMainRows", &TDepartures::OpenedRecordTablesReadOnMainRows}};
  std::vector<int> differing(std::size(departures), 0);
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    const TCase c = GenerateWide(seed);
    std::vector<bool> departs(std::size(departures), false);
    for (const char* format : {"Text", "HTML"}) {
      const TRun got = RunEngine(c, format);
      for (std::size_t i = 0; i < std::size(departures); ++i) {
        TDepartures d;
        d.*departures[i].Member = false;
        if (const std::optional<TWalk> w = Model(c, d); w && !Same(got, Expected(*w, c, format))) departs[i] = true;
      }
    }
    for (std::size_t i = 0; i < departs.size(); ++i) differing[i] += departs[i];
  }
  std::string never;
  for (std::size_t i = 0; i < std::size(departures); ++i) {
    if (differing[i] == 0) never += std::string(" ") + departures[i].Name;
    if (std::getenv("QOR_REFMODEL_SHOW")) std::printf("%s off: %d seeds differ\n", departures[i].Name, differing[i]);
  }
  EXPECT_EQ(never, "") << "departures from the written steps that no seed shows";
}

}  // namespace
}  // namespace qor
