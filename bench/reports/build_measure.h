#pragma once
// The measuring of the report-build benchmarks: the script run once per iteration through the
// script entry with the real builder, and the counters every build benchmark reports (source
// records per second, output bytes, peak resident memory of the run, the passes' milliseconds).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "bench/reports/peak_memory.h"
#include "platform/rtl/files.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_run.h"
#include "reports/output/qordalvo_build.h"

namespace qor::bench {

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

// The folder the report is written in: this process's own, in the user's private temporary folder,
// so that two runs side by side (the two builds compared, each pinned to a core) never write one
// file, and removed when the process ends.
inline std::filesystem::path BuildBenchDir() {
  struct TOwnDir {
    std::filesystem::path dir;
    TOwnDir() {
      const std::string base = UserTempDir();
      if (base.empty()) throw std::runtime_error("no private temporary folder for the report");
      dir = std::filesystem::path(base) / ("build-bench-" + std::to_string(GetProcessID()));
      std::filesystem::create_directories(dir);
    }
    ~TOwnDir() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const TOwnDir own;
  return own.dir;
}

// Runs the script (which writes the report to out) once per iteration; records is the number of
// source records the report reads.
inline void MeasureBuild(benchmark::State& state, const DStr& script, const std::string& out, std::int64_t records) {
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
    if (!ok || !std::filesystem::exists(out)) state.SkipWithError("the report did not build");
    bytes = std::filesystem::exists(out) ? static_cast<std::int64_t>(std::filesystem::file_size(out)) : 0;
    state.ResumeTiming();
  }
  SetReportBuilder(DalvoBuilder());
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
}

}  // namespace qor::bench
