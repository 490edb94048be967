// A report of one record whose calculated columns name each other in a chain,
// C_i = ColVal('@.C_{i-1}') + ColVal('@.C_{i-2}'): the prepare pass resolves which record every
// column follows (each column once, whatever the chains), then the record is built as text.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/files.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_run.h"

namespace qor::bench {
namespace {

void BM_ChainedCalculatedColumns(benchmark::State& state) {
  static bool started = false;
  if (!started) {
    InitReportUnits();
    started = true;
  }
  const int n = static_cast<int>(state.range(0));
  // In this user's own folder: a fixed name in the shared one could be another user's link.
  const std::string file = UserTempDir() + "calcchain-bench.txt";
  std::string script = "-RepFormat Text -File " + file +
                       " -RepQ \"\" Fields \"N I\" Vals \"1\" -CalcField C0 integer \"1\" -CalcField C1 integer \"1\"";
  for (int i = 2; i < n; ++i)
    script += " -CalcField C" + std::to_string(i) + " integer \"ColVal('@.C" + std::to_string(i - 1) +
              "') + ColVal('@.C" + std::to_string(i - 2) + "')\"";
  script += " -RepBuild";
  const DStr text = ToDStr(script);
  for (auto _ : state)
    if (!RunDalvo(text)) state.SkipWithError("the report did not build");
  DeleteFile(file);
}
BENCHMARK(BM_ChainedCalculatedColumns)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::bench
