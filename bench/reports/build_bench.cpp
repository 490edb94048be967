// A plain-text report built headless through the script entry: two sorted grouping fields (50 and
// 5,000 groups), Cyrillic texts, integers and floats, TAIL totals on both levels and the table.
// The records are put into the table source just before the prepare pass (a stand-in until the
// generating dataset of the dataset framework exists), so the figure is the build itself.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/files.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_build.h"

namespace qor::bench {
namespace {

// Fills the main source with Records rows, then hands every pass to the real builder.
struct TFillingBuilder : TReportBuilder {
  int Records = 0;
  std::uint64_t Prepare = 0, Preview = 0, Build = 0;
  void PrepareReport(TRF* rf, TReportPart* part) override {
    TDalvoData* a = part->Datas->GetItem(0);
    std::string row;
    for (int i = 0; i < Records; ++i) {
      row = "Регион " + std::to_string(i / (Records / 50)) + ",Город " + std::to_string(i / (Records / 5000)) +
            ",Товар номер " + std::to_string(i % 997) + "," + std::to_string(i) + "," + std::to_string(i % 1000) +
            ".25," + std::to_string(i % 7) + "," + std::to_string(i * 3) + ",Склад " + std::to_string(i % 13) +
            "," + std::to_string(i % 100) + ".5,Примечание";
      a->AddRecordValues(ToDStr(row));
    }
    a->First();
    DalvoBuilder()->PrepareReport(rf, part);
  }
  void RunPreviewPass(TRF* rf, TReportPart* part) override { DalvoBuilder()->RunPreviewPass(rf, part); }
  void BuildPart(TRF* rf, TReportPart* part, bool readFirst) override {
    DalvoBuilder()->BuildPart(rf, part, readFirst);
    Prepare = rf->PrepareTicks;
    Preview = rf->PreviewTicks;
    Build = rf->BuildPassTicks;
  }
};

void BM_ReportBuild_text(benchmark::State& state) {
  InitReportUnits();
  const int records = static_cast<int>(state.range(0));
  const std::string dir = std::filesystem::temp_directory_path() / "qor-build-bench";
  std::filesystem::create_directories(dir);
  const std::string out = dir + "/report.txt";
  const DStr script = ToDStr(
      "-RepFormat Text -File " + out +
      " -RepQ \"\" Fields \"REG,CITY,NAME,N I,P F,Q I,R I,STORE,W F,NOTE\""
      " -Total A.N Sum -Total A.P Sum -Total A.Q Sum -Total A.R Sum -Total A.W Sum -Tail"
      " -GroupBy A.REG -Head -Tail -GroupBy A.CITY -Head -Tail -RepBuild");
  TFillingBuilder filler;
  filler.Records = records;
  SetReportBuilder(&filler);
  std::uint64_t bytes = 0, buildMs = 0;
  for (auto _ : state) {
    if (!RunDalvo(script)) state.SkipWithError("the report did not build");
    bytes = std::filesystem::file_size(out);
    buildMs = filler.Prepare + filler.Preview + filler.Build;
  }
  SetReportBuilder(DalvoBuilder());
  state.counters["records_per_s"] = buildMs ? records * 1000.0 / static_cast<double>(buildMs) : 0;
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.counters["prepare_ms"] = static_cast<double>(filler.Prepare);
  state.counters["preview_ms"] = static_cast<double>(filler.Preview);
  state.counters["build_ms"] = static_cast<double>(filler.Build);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportBuild_text)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qor::bench
