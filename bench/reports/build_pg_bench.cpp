// The build benchmark's report over the demo's 100,000-row select procedure fp_bigrows on the test
// cluster named by QOR_PG_* (scripts/pg-test-cluster.sh start), read through the data layer's own
// query dataset as the program reads it after login (the settings loaded on the connection, the
// dataset made by the data layer's factory): a text report grouped by month and by day with the
// totals of the numbers. The counters are the build benchmark's; the data layer's query reads its
// whole result on open, so the peak holds every row. Without the cluster the benchmark reports an
// error and measures nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/reports/build_measure.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classes.h"
#include "reports/language/qordalvo_init.h"

namespace qor::bench {
namespace {

constexpr int BigRows = 100000;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void BM_ReportBuild_pg(benchmark::State& state) {
  if (Env("QOR_PG_PORT").empty()) {
    state.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return;
  }
  InitReportUnits();
  // The login's part, once for the process.
  static TComponent* session = [] {
    auto* owner = New<TComponent>(nullptr);
    LoadSetupForConnection(owner, "HostName=" + Env("QOR_PG_HOST") + ";Port=" + Env("QOR_PG_PORT") +
                                      ";Database=" + Env("QOR_PG_DATABASE") + ";User=" + Env("QOR_PG_USER") +
                                      ";Password=" + Env("QOR_PG_PASSWORD") + ";Protocol=postgresql");
    return owner;
  }();
  (void)session;
  const std::filesystem::path dir = BuildBenchDir();
  const std::string out = (dir / "report.txt").string();
  const DStr script = ToDStr(
      "-RepFormat Text -File " + out +
      " -RepQ \"SELECT b.*, extract(month FROM b.#034ADATE#034)::integer AS mon FROM fp_bigrows(NULL, NULL) b"
      " ORDER BY b.#034ADATE#034, b.#034ID#034\""
      " -Total A.ID Sum -Total A.AMOUNT Sum -Total A.MON Sum -Tail"
      " -GroupBy A.MON Head Showing Off Tail -GroupBy A.ADATE Head Showing Off Tail -Head -RepBuild");
  MeasureBuild(state, script, out, BigRows);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportBuild_pg)->Name("BM_ReportBuild/pg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace qor::bench
