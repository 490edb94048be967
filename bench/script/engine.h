#pragma once
// The engine start-up shared by the script benchmarks (once per process).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/qorcls.h"
#include "platform/classes/streams.h"

namespace qor::bench {
void StartEngine();

// Compiles the benchmark's script functions into the engine's root; a benchmark whose scripts do
// not compile measures nothing, so it stops with the compiler's message.
inline void CompileBenchPrograms(const char* Programs) {
  TStringStream source(Programs);
  std::string msg;
  RootEnv->ClsRoot->CompileProgram(&source, msg);
  if (!msg.empty()) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::abort();
  }
}

// Runs a peer's program (Command reads it from its argument) that prints the seconds its work took
// and the result: the peer times itself, so its process start is not counted.
inline void RunPeer(benchmark::State& state, const std::string& Command, std::int64_t Expect) {
  for (auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen((Command + " 2>/dev/null").c_str(), "r"), pclose);
    double secs = -1;
    long long r = 0;
    if (!p || std::fscanf(p.get(), "%lf %lld", &secs, &r) != 2) {
      state.SkipWithError("the peer did not run (bench/script/run.sh installs lua5.4)");
      return;
    }
    if (r != Expect) state.SkipWithError("wrong result from the peer");
    state.SetIterationTime(secs);
  }
}

// A Lua 5.4 chunk: Work leaves its result in r ("local r = ..."); no double quotes or dollars in it.
inline void RunLua(benchmark::State& state, const std::string& Work, std::int64_t Expect) {
  RunPeer(state, "lua5.4 -e \"local t = os.clock() " + Work + " io.write(os.clock() - t, ' ', r)\"", Expect);
}
}  // namespace qor::bench
