// The cost of one call or one member access from script code, each measured as a script loop of
// 1,000,000 passes doing it (ns_per_op includes the loop's own step and compare):
//   Call2:      a script function of two arguments called from script
//   ProcCall2:  a script procedure of two arguments called from script
//   NativeCall: a native function of two arguments called from script
//   PropRead:   an integer property (Tag) of a component read
//   PropWrite:  the same property written
//   Baseline:   the loop with a local assignment only (what the others' figures include)
// An event fired from native code into a script handler is BM_BoundClick100k in bench/stored.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/classes/classes.h"
#include "platform/classes/component.h"
#include "platform/classes/streams.h"
#include "script/qorcodeh.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

constexpr std::int32_t Passes = 1'000'000;

void NativeAdd(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  Result = Variant(std::int32_t(Args[0].AsInteger() + Args[1].AsInteger()));
}

bool CompileCalls() {
  static bool done = [] {
    qor::bench::StartEngine();
    RegisterScriptFunc("BenchNativeAdd:Integer", &NativeAdd, {0, 0});
    TStringStream source(
        "function BenchAdd(A, B: Integer): Integer;\n"
        "begin Result := A + B end;\n"
        "function BenchCall2(N: Integer): Integer;\n"
        "var i, s: Integer;\n"
        "begin s := 0; for i := 1 to N do s := BenchAdd(i, 1); Result := s end;\n"
        "procedure BenchProc(A, B: Integer);\n"
        "var k: Integer;\n"
        "begin k := A + B end;\n"
        "function BenchProcCall2(N: Integer): Integer;\n"
        "var i: Integer;\n"
        "begin for i := 1 to N do BenchProc(i, 1); Result := N + 1 end;\n"
        "function BenchNativeCall(N: Integer): Integer;\n"
        "var i, s: Integer;\n"
        "begin s := 0; for i := 1 to N do s := BenchNativeAdd(i, 1); Result := s end;\n"
        "function BenchPropRead(C: TComponent; N: Integer): Integer;\n"
        "var i, s: Integer;\n"
        "begin s := 0; for i := 1 to N do s := C.Tag; Result := s end;\n"
        "function BenchPropWrite(C: TComponent; N: Integer): Integer;\n"
        "var i: Integer;\n"
        "begin for i := 1 to N do C.Tag := i; Result := C.Tag end;\n"
        "function BenchBaseline(N: Integer): Integer;\n"
        "var i, s: Integer;\n"
        "begin s := 0; for i := 1 to N do s := i; Result := s end;\n"
        "begin end.");
    std::string msg;
    RootEnv->ClsRoot->CompileProgram(&source, msg);
    if (!msg.empty()) std::fprintf(stderr, "%s\n", msg.c_str());
    return msg.empty();
  }();
  return done;
}

void RunCalls(benchmark::State& state, const char* Name, bool WithComponent, std::int64_t Expect) {
  if (!CompileCalls()) {
    state.SkipWithError("the benchmark routines did not compile");
    return;
  }
  auto* e = Cast<TEntryItem>(RootCls->FindItem(Name));
  TAutoFree<TComponent> c(New<TComponent>(nullptr));
  c->SetTag(7);
  for (auto _ : state) {
    Variant args[3];
    std::int32_t high = 0;
    if (WithComponent) {
      ObjectToVariant(c.get(), args[0]);
      args[1] = Variant(Passes);
      high = 1;
    } else {
      args[0] = Variant(Passes);
    }
    Variant r;
    e->Call(nullptr, args, high, r);
    if (r.AsInt64() != Expect) state.SkipWithError("wrong result");
  }
  state.counters["ns_per_op"] =
      benchmark::Counter(double(Passes) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Call2(benchmark::State& s) { RunCalls(s, "BenchCall2", false, Passes + 1); }
void BM_ProcCall2(benchmark::State& s) { RunCalls(s, "BenchProcCall2", false, Passes + 1); }
void BM_NativeCall(benchmark::State& s) { RunCalls(s, "BenchNativeCall", false, Passes + 1); }
void BM_PropRead(benchmark::State& s) { RunCalls(s, "BenchPropRead", true, 7); }
void BM_PropWrite(benchmark::State& s) { RunCalls(s, "BenchPropWrite", true, Passes); }
void BM_Baseline(benchmark::State& s) { RunCalls(s, "BenchBaseline", false, Passes); }

BENCHMARK(BM_Call2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcCall2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

// Form code naming a component of its instance: "Comp1.Tag := Comp1.Tag + 1", as a button's
// handler would, on a stored object of class TComponent (no widgets needed).
#include "platform/classes/strings.h"
#include "script/qorlib99.h"

namespace {

void BM_NamedMember(benchmark::State& state) {
  qor::bench::StartEngine();  // the engine's units, stored objects' among them
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TAutoFree<TStringList> lines(New<TStringList>());
  lines->SetText(
      ".Bench:TComponent\n"
      "object Comp1: TComponent\nend\n"
      ":\n"
      "procedure TBench.Bump(N: Integer);\n"
      "var i: Integer;\n"
      "begin for i := 1 to N do Comp1.Tag := Comp1.Tag + 1 end;\n"
      "begin end.\n"
      ":\n");
  RunScriptObject(lines.get(), owner.get());
  TComponent* obj = owner->FindComponent("Bench");
  TEntryItem* bump = FindInstanceEntry(obj, "Bump");
  TComponent* comp = obj ? obj->FindComponent("Comp1") : nullptr;
  if (!bump || !comp) {
    state.SkipWithError("the stored object did not come alive");
    return;
  }
  for (auto _ : state) {
    comp->SetTag(0);
    Variant args[2] = {Variant(Passes), Variant()};
    Variant r;
    bump->Call(obj, args, 0, r);
    if (comp->Tag() != Passes) state.SkipWithError("wrong count");
  }
  state.counters["ns_per_op"] =
      benchmark::Counter(double(Passes) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NamedMember)->Unit(benchmark::kMillisecond);

}  // namespace
