// The run loop over a tight hand-written loop: 12 instructions per turn, about 10,000,000 in all.
//   i := 0; L: if not (i < N) goto E; s := s + i; i := i + 1; goto L; E: Result := s

#include <benchmark/benchmark.h>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "core/qorcls.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/rtl/variant.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

constexpr std::int32_t Turns = 833'334;  // 12 per turn + 4 around them: 10,000,012 instructions
constexpr std::int64_t Instructions = std::int64_t(Turns) * 12 + 4 + 3;

struct TLoop {
  TEntryItem* Entry = nullptr;
};

// Emits the loop's instructions straight through the code item, with no script source compiled.
// The static local makes this happen once, so repeated calls from the benchmark reuse the same
// entry instead of registering "Bench" again.
TLoop& Loop() {
  static TLoop loop = [] {
    // Must come first: the lines below already use RootCls.
    qor::bench::StartEngine();
    auto* fc = New<TFunctionCls>(RootCls);
    fc->SetName("TBenchFunc");
    fc->SetResultClsName("Variant");
    fc->AddParam("N", 0);
    TLoop l;
    l.Entry = New<TEntryItem>(RootCls);
    l.Entry->SetCls(fc);
    RootCls->PutItem("Bench", l.Entry);
    auto* code = New<TCodeItem>(l.Entry);
    TComp* vars = code->GetVars();
    auto* i = New<TVarItem>(vars);
    vars->PutItem("i", i);
    auto* s = New<TVarItem>(vars);
    vars->PutItem("s", s);
    TParamItem* n = fc->Params()[0];
    // Both labels are created ahead of the code because the exit jump names its target before that
    // place is reached; Define then fixes each one's position.
    TLabelItem* top = code->NewLabel();
    TLabelItem* done = code->NewLabel();
    code->EmitValue(Variant(0));
    code->EmitSet(i);
    code->EmitValue(Variant(0));
    code->EmitSet(s);
    top->Define();
    code->EmitGet(i);
    code->EmitGet(n);
    code->EmitTwo(OpLess);
    // Leaves the loop when i < N is false. The test precedes the body, so N = 0 would give 0.
    code->EmitIf(done);
    code->EmitGet(s);
    code->EmitGet(i);
    code->EmitTwo(OpAdd);
    code->EmitSet(s);
    code->EmitGet(i);
    code->EmitOne(OpInc);
    code->EmitSet(i);
    code->EmitGoto(top);
    done->Define();
    code->EmitGet(s);
    code->EmitSet(code->ResultItem());
    return l;
  }();
  return loop;
}

void BM_RunLoop10M(benchmark::State& state) {
  TLoop& l = Loop();
  Variant arg(Turns);
  for (auto _ : state) {
    Variant r;
    // The 0 is the index of the last argument, so one argument is passed.
    l.Entry->Call(nullptr, &arg, 0, r);
    benchmark::DoNotOptimize(r);
    // The sum of 0 to N-1: 833,334 * 833,333 / 2 = 347,222,361,111, too large for 32 bits, hence
    // the 64-bit product and AsInt64.
    if (r.AsInt64() != std::int64_t(Turns) * (Turns - 1) / 2) state.SkipWithError("wrong sum");
  }
  // Instructions is the count for one call; the flag multiplies it by the iterations before
  // dividing by the time.
  state.counters["instructions/s"] =
      benchmark::Counter(double(Instructions), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RunLoop10M)->Unit(benchmark::kMillisecond);

}  // namespace
