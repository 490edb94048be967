// Deep recursion and pending events.
//   Depth10k:   a script function recursing 10,000 calls deep (past the thread's stack: the calls
//               move to the script stack once per run) and back, against Depth500, which never
//               leaves the thread's stack.
//   Pending200k: 200,000 pending-event holders made and freed; "kept" is the heap that stays in
//               use afterwards (mallinfo2), which the holders' tickets must not grow.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "platform/classes/streams.h"
#include "script/qorcodeh.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

void CompileDepth() {
  static bool done = [] {
    qor::bench::StartEngine();
    TStringStream source(
        "function BenchDepth(N: Integer): Integer;\n"
        "begin if N = 0 then Result := 0 else Result := BenchDepth(N - 1) + 1 end;\nbegin end.");
    std::string msg;
    RootEnv->ClsRoot->CompileProgram(&source, msg);
    return msg.empty();
  }();
  (void)done;
}

void RunDepth(benchmark::State& state, int Depth) {
  CompileDepth();
  auto* e = Cast<TEntryItem>(RootCls->FindItem("BenchDepth"));
  if (!e) {
    state.SkipWithError("BenchDepth did not compile");
    return;
  }
  for (auto _ : state) {
    Variant args[2] = {Variant(Depth), Variant()}, r;
    e->Call(nullptr, args, 0, r);
    if (r.AsInteger() != Depth) state.SkipWithError("wrong result");
  }
  state.SetItemsProcessed(state.iterations() * Depth);
}

void BM_Script_Depth10k(benchmark::State& state) { RunDepth(state, 10000); }
void BM_Script_Depth500(benchmark::State& state) { RunDepth(state, 500); }

void BM_PendingEvents200k(benchmark::State& state) {
  qor::bench::StartEngine();
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 200000; ++i) New<TMethodNameHolder>(nullptr, "Handler")->Free();
    kept = mallinfo2().uordblks - before;
  }
  state.counters["kept"] = double(kept);
}

BENCHMARK(BM_Script_Depth10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Depth500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PendingEvents200k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
