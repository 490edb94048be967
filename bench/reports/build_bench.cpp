// A report built headless through the script entry: REPFORMAT, FILE, REPQ over a generating
// dataset (1,000,000 records x 10 columns: two sorted grouping fields of about 50 and 5,000
// groups, Cyrillic texts, integers, floats, a date), GROUPBY twice, each with a TAIL of the
// totals of the numeric columns, and REPBUILD. Counters: source records per second over the
// whole run, output bytes, peak resident memory of the run (VmHWM after resetting it) and the
// milliseconds of the prepare, preview and build passes.
// The same report as text, HTML and RTF (the preview pass always runs for HTML); the spreadsheet
// variants join with their writers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/reports/generating_dataset.h"
#include "bench/reports/peak_memory.h"
#include "core/qorcls.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_run.h"
#include "reports/output/qordalvo_build.h"

namespace qor::bench {
namespace {

// Hands every pass to the real builder and keeps the run form's pass timers, which go with
// the form when the run ends.
struct TTimedBuilder : TReportBuilder {
  std::uint64_t Prepare = 0, Preview = 0, Build = 0;
  void PrepareReport(TRF* rf, TReportPart* part) override { DalvoBuilder()->PrepareReport(rf, part); }
  void RunPreviewPass(TRF* rf, TReportPart* part) override { DalvoBuilder()->RunPreviewPass(rf, part); }
  void BuildPart(TRF* rf, TReportPart* part, bool readFirst) override {
    DalvoBuilder()->BuildPart(rf, part, readFirst);
    Prepare = rf->PrepareTicks;
    Preview = rf->PreviewTicks;
    Build = rf->BuildPassTicks;
  }
};

void ReportBuild(benchmark::State& state, const std::string& format, const std::string& ext) {
  InitReportUnits();
  DefineGeneratingClasses();
  const std::int64_t records = state.range(0);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor-build-bench";
  std::filesystem::create_directories(dir);
  const std::string out = (dir / ("report." + ext)).string();
  const DStr script = ToDStr(
      "-RepFormat " + format + " -File " + out + " -RepQ \"" + std::to_string(records) +
      "\" -Total A.N Sum -Total A.PRICE Sum -Total A.QTY Sum -Total A.CODE Sum -Total A.RATE Sum -Tail"
      " -GroupBy A.REG Head Showing Off Tail -GroupBy A.CITY Head Showing Off Tail -Head -RepBuild");
  IPtr<IrDataSets> savedFactory = RootEnv->DataSets;
  RootEnv->DataSets = nullptr;
  RootEnv->SetDataSets(New<TGeneratingFactory>());
  TTimedBuilder timed;
  SetReportBuilder(&timed);
  std::int64_t bytes = 0, peak = 0, base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);
    if (!ResetPeakResident()) state.SkipWithError("cannot reset the peak resident set");
    base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    TReports* reports = nullptr;
    const bool ok = RunDalvoScriptText(script, reports, {});
    state.PauseTiming();
    peak = StatusBytes("VmHWM:");
    if (reports) reports->Free();
    if (!ok) state.SkipWithError("the report did not build");
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(out));
    state.ResumeTiming();
  }
  SetReportBuilder(DalvoBuilder());
  RootEnv->DataSets = savedFactory;
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_bytes"] = static_cast<double>(peak);
  state.counters["rss_before_bytes"] = static_cast<double>(base);
  state.counters["peak_per_output"] = bytes ? static_cast<double>(peak) / static_cast<double>(bytes) : 0;
  state.counters["prepare_ms"] = static_cast<double>(timed.Prepare);
  state.counters["preview_ms"] = static_cast<double>(timed.Preview);
  state.counters["build_ms"] = static_cast<double>(timed.Build);
  // QOR_BENCH_REPORT names a file to keep the built report in (to compare two builds' output).
  if (const char* keep = std::getenv("QOR_BENCH_REPORT"); keep && *keep && std::filesystem::exists(out))
    std::filesystem::copy_file(out, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(dir);
}
void BM_ReportBuild_text(benchmark::State& state) { ReportBuild(state, "Text", "txt"); }
void BM_ReportBuild_html(benchmark::State& state) { ReportBuild(state, "HTML", "html"); }
void BM_ReportBuild_rtf(benchmark::State& state) { ReportBuild(state, "RTF", "rtf"); }
void BM_ReportBuild_xls(benchmark::State& state) { ReportBuild(state, "HExcel", "xls"); }
BENCHMARK(BM_ReportBuild_text)
    ->Name("BM_ReportBuild/text")
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ReportBuild_html)
    ->Name("BM_ReportBuild/html")
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ReportBuild_rtf)
    ->Name("BM_ReportBuild/rtf")
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ReportBuild_xls)
    ->Name("BM_ReportBuild/xls")
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace qor::bench
