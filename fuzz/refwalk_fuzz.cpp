// The reference walk of report groups over seeds the fuzzer chooses: the first four bytes are the
// seed of a generated case (tests/reports/refwalk.h); the engine's text and HTML rows, and the
// statements its tables ran, must be the walker's. A difference aborts with the seed and the case.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reports/language/qordalvo_init.h"
#include "tests/reports/dalvo_queries.h"
#include "tests/reports/refwalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor::test::refwalk;
  static const bool started = (qor::InitReportUnits(), true);
  (void)started;
  std::uint32_t seed = 0;
  std::memcpy(&seed, data, size < sizeof seed ? size : sizeof seed);
  const TCase c = Generate(seed);
  const TWalk want = Walk(c);
  for (const char* format : {"Text", "HTML"}) {
    const qor::test::TScriptedQueriesScope scope([&c](const std::string& sql) { return Answer(c, sql); });
    const std::vector<std::string> rows = qor::test::ScriptReportRows(format, Script(c) + " -RepBuild");
    std::vector<std::string> statements;
    for (int pass = Passes(c, format); pass > 0; --pass) statements.insert(statements.end(), want.Statements.begin(), want.Statements.end());
    if (rows != want.Rows || PassStatements(qor::test::ScriptedStatements()) != statements) {
      std::fprintf(stderr, "seed %u %s: %s\n", seed, format, Describe(c).c_str());
      std::abort();
    }
  }
  return 0;
}
