// From process start to the login panel's first paint: the program itself is started (offscreen)
// with QOR_STARTUP_TRACE, which writes the monotonic time of each start-up step and ends the run
// after the first paint. The time is taken from just before the process is spawned; the counters
// give each step's share in milliseconds, so that a slow step is found by name.
// BM_BesideBareWindow runs the program and its peer (bare_window: a minimal Qt window with a few
// edits, traced the same way) in turns and gives the medians and their ratio; run.sh pins both to
// one core.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One traced run of the program: the step times (ns) by name, "spawn" the parent's start.
std::map<std::string, long long> TracedRun(const char* Program = QOR_PROGRAM) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("QOR_STARTUP_TRACE=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = Program;
  char* argv[] = {program.data(), nullptr};
  std::map<std::string, long long> steps;
  steps["spawn"] = MonotonicNs();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[512];
  while (in && std::fgets(line, sizeof line, in)) {
    char name[64];
    long long ns = 0;
    if (std::sscanf(line, "qor-startup %63s %lld", name, &ns) == 2) steps[name] = ns;
  }
  if (in) std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!steps.count("painted")) throw std::runtime_error(program + " did not paint its first window");
  return steps;
}

void BM_StartToLoginPanel(benchmark::State& state) {
  // Each step's share: from the step before it to its own mark.
  const char* marks[] = {"toolkit", "units", "QORMainDM", "MainDM", "BrowForm", "painted"};
  const char* names[] = {"1_process_and_toolkit_ms", "2_unit_inits_ms",        "3_image_list_module_ms",
                         "4_main_data_module_ms",    "5_main_window_opform_ms", "6_first_paint_ms"};
  std::map<std::string, double> sums;
  for (auto _ : state) {
    std::map<std::string, long long> s = TracedRun();
    state.SetIterationTime(double(s["painted"] - s["spawn"]) / 1e9);
    long long before = s["spawn"];
    for (int i = 0; i < 6; ++i) {
      sums[names[i]] += double(s[marks[i]] - before) / 1e6;
      before = s[marks[i]];
    }
  }
  for (auto& [name, sum] : sums) state.counters[name] = benchmark::Counter(sum / double(state.iterations()));
}
BENCHMARK(BM_StartToLoginPanel)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const std::size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// One iteration is one round: the peer, then the program (start to first paint each).
void BM_BesideBareWindow(benchmark::State& state) {
  std::vector<double> program, peer;
  for (auto _ : state) {
    std::map<std::string, long long> b = TracedRun(QOR_BARE_WINDOW);
    std::map<std::string, long long> p = TracedRun();
    peer.push_back(double(b["painted"] - b["spawn"]) / 1e6);
    program.push_back(double(p["painted"] - p["spawn"]) / 1e6);
    state.SetIterationTime(program.back() / 1e3);
  }
  const double mp = Median(program), mb = Median(peer);
  state.counters["program_median_ms"] = mp;
  state.counters["bare_window_median_ms"] = mb;
  state.counters["ratio"] = mp / mb;
}
BENCHMARK(BM_BesideBareWindow)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
