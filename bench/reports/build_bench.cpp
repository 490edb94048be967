// A report built headless through the script entry: REPFORMAT, FILE, REPQ over a generating
// dataset (1,000,000 records x 10 columns: two sorted grouping fields of about 50 and 5,000
// groups, Cyrillic texts, integers, floats, a date), GROUPBY twice, each with a TAIL of the
// totals of the numeric columns, and REPBUILD. Counters: source records per second over the
// whole run, output bytes, peak resident memory of the run (VmHWM after resetting it) and the
// milliseconds of the prepare, preview and build passes.
// The same report as text, HTML, RTF, Excel-flavoured HTML and flat ODS (the preview pass always
// runs for the markup formats).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/reports/build_measure.h"
#include "bench/reports/generating_dataset.h"
#include "core/qorcls.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_run.h"
#include "reports/output/qordalvo_build.h"

namespace qor::bench {
namespace {

void ReportBuild(benchmark::State& state, const std::string& format, const std::string& ext) {
  InitReportUnits();
  DefineGeneratingClasses();
  const std::int64_t records = state.range(0);
  const std::filesystem::path dir = BuildBenchDir();
  const std::string out = (dir / ("report." + ext)).string();
  const DStr script = ToDStr(
      "-RepFormat " + format + " -File " + out + " -RepQ \"" + std::to_string(records) +
      "\" -Total A.N Sum -Total A.PRICE Sum -Total A.QTY Sum -Total A.CODE Sum -Total A.RATE Sum -Tail"
      " -GroupBy A.REG Head Showing Off Tail -GroupBy A.CITY Head Showing Off Tail -Head -RepBuild");
  IPtr<IrDataSets> savedFactory = RootEnv->DataSets;
  RootEnv->DataSets = nullptr;
  RootEnv->SetDataSets(New<TGeneratingFactory>());
  MeasureBuild(state, script, out, records);
  RootEnv->DataSets = savedFactory;
  std::filesystem::remove_all(dir);
}
void BM_ReportBuild_text(benchmark::State& state) { ReportBuild(state, "Text", "txt"); }
void BM_ReportBuild_html(benchmark::State& state) { ReportBuild(state, "HTML", "html"); }
void BM_ReportBuild_rtf(benchmark::State& state) { ReportBuild(state, "RTF", "rtf"); }
void BM_ReportBuild_xls(benchmark::State& state) { ReportBuild(state, "HExcel", "xls"); }
void BM_ReportBuild_fods(benchmark::State& state) { ReportBuild(state, "FlatODS", "fods"); }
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
BENCHMARK(BM_ReportBuild_fods)
    ->Name("BM_ReportBuild/fods")
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace qor::bench
