// A report built headless through the script entry: REPFORMAT, FILE, REPQ over a generating
// dataset (1,000,000 records x 10 columns: two sorted grouping fields of about 50 and 5,000
// groups, Cyrillic texts, integers, floats, a date), GROUPBY twice, each with a TAIL of the
// totals of the numeric columns, and REPBUILD. Counters: source records per second over the
// whole run, output bytes, peak resident memory of the run (VmHWM after resetting it) and the
// milliseconds of the prepare, preview and build passes.
// The same report as text, HTML, RTF, Excel-flavoured HTML and flat ODS (the preview pass always
// runs for the markup formats).
// BM_ReportBeside/<format>: the report beside its peer, report_stdio_peer (a C program writing the
// same bytes with stdio, built with this benchmark), in alternating rounds on the calling thread's
// core (QOR_BENCH_ROUNDS, default 5): medians of wall and CPU time of both and their ratios; the
// two files are compared byte for byte and a difference fails the benchmark.
// BM_ReportBuild/cross: the records packed a thousand to a row (ROWNO), an automatic cross over
// CROSSV (values: 1,000, or 100 to show that a record's cost does not grow with the heading
// values) with QTY as its one body field, as text.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The report's script: the generating dataset's records grouped twice, with totals.
DStr ReportScript(const std::string& format, const std::string& out, std::int64_t records) {
  return ToDStr("-RepFormat " + format + " -File " + out + " -RepQ \"" + std::to_string(records) +
                "\" -Total A.N Sum -Total A.PRICE Sum -Total A.QTY Sum -Total A.CODE Sum -Total A.RATE Sum -Tail"
                " -GroupBy A.REG Head Showing Off Tail -GroupBy A.CITY Head Showing Off Tail -Head -RepBuild");
}

// The records of a run: the benchmark's argument, or QOR_BENCH_RECORDS (fewer records for a count
// of instructions under callgrind).
std::int64_t RecordCount(const benchmark::State& state) {
  const char* env = std::getenv("QOR_BENCH_RECORDS");
  return env && std::atoll(env) > 0 ? std::atoll(env) : state.range(0);
}

// The report units started and the generating dataset factory in place while it lives.
struct TGeneratingSource {
  IPtr<IrDataSets> Saved;
  TGeneratingSource() {
    InitReportUnits();
    DefineGeneratingClasses();
    Saved = RootEnv->DataSets;
    RootEnv->DataSets = nullptr;
    RootEnv->SetDataSets(New<TGeneratingFactory>());
  }
  ~TGeneratingSource() { RootEnv->DataSets = Saved; }
};

void ReportBuild(benchmark::State& state, const std::string& format, const std::string& ext) {
  const TGeneratingSource source;
  const std::int64_t records = RecordCount(state);
  const std::filesystem::path dir = BuildBenchDir();
  const std::string out = (dir / ("report." + ext)).string();
  MeasureBuild(state, ReportScript(format, out, records), out, records);
  std::filesystem::remove_all(dir);
}

// ---- a cross-tab

DStr CrossReportScript(const std::string& out, std::int64_t records, std::int64_t values) {
  return ToDStr("-RepFormat Text -File " + out + " -RepQ \"" + std::to_string(records) + " 1000 " +
                std::to_string(values) + "\" -Cross A.CROSSV A.QTY -KeyFields A.ROWNO"
                " -ColOrder \"A.ROWNO,A.CROSSV\" AddCols Off -RepBuild");
}

void BM_ReportBuild_cross(benchmark::State& state) {
  const TGeneratingSource source;
  const std::int64_t records = RecordCount(state);
  const std::filesystem::path dir = BuildBenchDir();
  const std::string out = (dir / "cross.txt").string();
  MeasureBuild(state, CrossReportScript(out, records, state.range(1)), out, records);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportBuild_cross)
    ->Name("BM_ReportBuild/cross")
    ->Args({1000000, 1000})
    ->Args({1000000, 100})
    ->ArgNames({"records", "values"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- beside the stdio peer

struct TRunTimes {
  double Wall = 0, Cpu = 0;  // milliseconds
};

double Milliseconds(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The peer program beside this benchmark's own.
std::string PeerPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "report_stdio_peer").string();
}

// Runs the peer to its end; false when it could not start or failed.
bool RunPeer(const std::string& format, std::int64_t records, const std::string& out, TRunTimes& t) {
  const std::string path = PeerPath(), count = std::to_string(records);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(format.c_str()), const_cast<char*>(count.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  t.Wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  t.Cpu = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool RunReport(const DStr& script, TRunTimes& t) {
  const auto started = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuMilliseconds();
  TReports* reports = nullptr;
  const bool ok = RunDalvoScriptText(script, reports, {});
  t.Cpu = ProcessCpuMilliseconds() - cpu;
  t.Wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (reports) reports->Free();
  return ok;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0) return true;
  }
}

void ReportBeside(benchmark::State& state, const std::string& format, const std::string& ext, const std::string& peerFormat) {
  const TGeneratingSource source;
  const std::int64_t records = RecordCount(state);
  const std::filesystem::path dir = BuildBenchDir();
  const std::string out = (dir / ("report." + ext)).string(), peerOut = (dir / ("peer." + ext)).string();
  const DStr script = ReportScript(format, out, records);
  const char* env = std::getenv("QOR_BENCH_ROUNDS");
  const int rounds = std::max(1, env ? std::atoi(env) : 5);
  std::vector<double> wall, cpu, peerWall, peerCpu;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      TRunTimes r, p;
      // Each goes first in every other round: neither always meets the other's leftovers.
      for (int k = 0; k < 2; ++k) {
        if ((k == 0) == (round % 2 == 0)) {
          std::filesystem::remove(out);
          if (!RunReport(script, r)) state.SkipWithError("the report did not build");
        } else {
          std::filesystem::remove(peerOut);
          if (!RunPeer(peerFormat, records, peerOut, p)) state.SkipWithError(("the peer failed: " + PeerPath()).c_str());
        }
      }
      wall.push_back(r.Wall);
      cpu.push_back(r.Cpu);
      peerWall.push_back(p.Wall);
      peerCpu.push_back(p.Cpu);
    }
  }
  if (!SameBytes(out, peerOut)) state.SkipWithError("the peer's file differs from the report's");
  const double w = Median(wall), c = Median(cpu), pw = Median(peerWall), pc = Median(peerCpu);
  state.counters["report_ms"] = w;
  state.counters["peer_ms"] = pw;
  state.counters["ratio"] = pw > 0 ? w / pw : 0;
  state.counters["report_cpu_ms"] = c;
  state.counters["peer_cpu_ms"] = pc;
  state.counters["ratio_cpu"] = pc > 0 ? c / pc : 0;
  state.counters["records_per_s"] = w > 0 ? static_cast<double>(records) * 1e3 / w : 0;
  state.counters["output_bytes"] = static_cast<double>(std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0);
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

void BM_ReportBeside_text(benchmark::State& state) { ReportBeside(state, "Text", "txt", "text"); }
void BM_ReportBeside_html(benchmark::State& state) { ReportBeside(state, "HTML", "html", "html"); }
void BM_ReportBeside_xls(benchmark::State& state) { ReportBeside(state, "HExcel", "xls", "xls"); }
void BM_ReportBeside_fods(benchmark::State& state) { ReportBeside(state, "FlatODS", "fods", "fods"); }
BENCHMARK(BM_ReportBeside_text)->Name("BM_ReportBeside/text")->Arg(1000000)->ArgName("records")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReportBeside_html)->Name("BM_ReportBeside/html")->Arg(1000000)->ArgName("records")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReportBeside_xls)->Name("BM_ReportBeside/xls")->Arg(1000000)->ArgName("records")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReportBeside_fods)->Name("BM_ReportBeside/fods")->Arg(1000000)->ArgName("records")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace qor::bench
