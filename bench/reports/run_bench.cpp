// A report script run headless: a WHILE loop of 100,000 passes, each with a SET and an IF. Every
// condition and expression is compiled anew on each evaluation; the compile benchmark measures
// that share on its own (three compilations per pass: the WHILE, the SET and the IF).

#include <benchmark/benchmark.h>

#include "core/qorcls.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"
#include "reports/language/qordalvo_runtime.h"

namespace qor::bench {
namespace {

constexpr int Passes = 100000;

void Start() {
  static bool started = false;
  if (!started) {
    InitReportUnits();
    started = true;
  }
}

void BM_WhileLoopWithSetAndIf(benchmark::State& state) {
  Start();
  // Through the script run entry; an unknown word after the loop fails the run when the loop
  // stopped short.
  const std::string n = std::to_string(Passes);
  const DStr script = ToDStr("-Set I 0 -While %I<" + n + " -Set I %I+1 -If %I<0 -Def Never,1 -End -WhileEnd -If %I<>" +
                             n + " -Nokey -End");
  for (auto _ : state) {
    if (!RunDalvo(script)) state.SkipWithError("the loop did not run");
  }
  state.SetItemsProcessed(state.iterations() * Passes);
}
BENCHMARK(BM_WhileLoopWithSetAndIf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The three compilations of one pass, compiled and released as EvalExpression does.
void BM_CompileThreeExpressionsOfAPass(benchmark::State& state) {
  Start();
  TRF* rf = New<TRF>(nullptr);
  const char* codes[] = {"Result := 123<100000;", "Result := 123+1;", "Result := 124<0;"};
  for (auto _ : state) {
    for (const char* code : codes) {
      IPtr<IEntryItem> entry;
      RootEnv->ClsRoot->CompileEntry(rf, code, entry);
      ReleaseEntry(entry);
    }
  }
  state.SetItemsProcessed(state.iterations());
  rf->Free();
}
BENCHMARK(BM_CompileThreeExpressionsOfAPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::bench
