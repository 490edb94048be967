// The library's bound calls beside a call of a script function, and what registering the library
// costs the program's start-up.
//
//   build/bench/bench/scriptlib/scriptlib_bench                  the calls and the dataset walk
//       (Google Benchmark)
//   build/bench/bench/scriptlib/scriptlib_bench --registration   the registration: each register
//       procedure of the whole library as the shell calls them (the hub's, then the shell's and the
//       standard event package) timed once, cold, in a fresh process after the start-up of the
//       layers below; the median of 9 processes, class lists apart from the members.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qorparam.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "script/qorcodeh.h"
#include "script/qorscriptinit.h"
#include "controls/qorcontrolsinit.h"
#include "data/qorfields.h"
#include "scriptlib/h_classes.h"
#include "scriptlib/h_controls.h"
#include "scriptlib/h_db.h"
#include "scriptlib/h_dbctrls.h"
#include "scriptlib/h_dialogs.h"
#include "scriptlib/h_extctrls.h"
#include "scriptlib/h_forms.h"
#include "scriptlib/h_math.h"
#include "scriptlib/h_qordsproc.h"
#include "scriptlib/h_qorglobals.h"
#include "scriptlib/h_qorprgs.h"
#include "scriptlib/h_roundsum.h"
#include "scriptlib/h_routines.h"
#include "scriptlib/h_stdctrls.h"
#include "scriptlib/h_stdevents.h"
#include "scriptlib/h_system.h"
#include "scriptlib/h_sysutils.h"
#include "scriptlib/qorscriptlib.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

constexpr std::int32_t Calls = 1'000'000;

constexpr const char* Programs = R"(
function BenchEmpty(X: Integer): Integer;
begin
end;

function BenchScriptCall(N: Integer): Integer;
var i: Integer;
begin
  for i := 1 to N do BenchEmpty(i);
  Result := N
end;

function BenchLength(N: Integer): Integer;
var i, s: Integer; t: String;
begin
  t := 'абв'; s := 0;
  for i := 1 to N do s := s + Length(t);
  Result := s
end;

function BenchCount(N: Integer): Integer;
var i, s: Integer; sl: TStringList;
begin
  sl := TStringList.Create; sl.Add('a'); s := 0;
  for i := 1 to N do s := s + sl.Count;
  sl.Free;
  Result := s
end;

function BenchStrings(N: Integer): Integer;
var i: Integer; t: String; sl: TStringList;
begin
  sl := TStringList.Create; sl.Add('a');
  for i := 1 to N do t := sl.Strings[0];
  sl.Free;
  Result := N
end;

function BenchReplaceObjects(N: Integer): Integer;
var i: Integer; sl: TStringList; x: TObject;
begin
  sl := TStringList.Create;
  for i := 1 to N do sl.AddObject('a', TStringList.Create);
  for i := 0 to N - 1 do begin
    x := sl.Objects[i];
    sl.Objects[i] := TStringList.Create;
    x.Free;
  end;
  for i := 0 to N - 1 do begin
    x := sl.Objects[i];
    x.Free;
  end;
  sl.Free;
  Result := N
end;

function BenchWalk(ds: TDataSet): Integer;
var s: Double;
begin
  s := 0;
  ds.First;
  while not ds.Eof do begin
    s := s + ds.FieldByName('ID').AsInteger + ds.F['N'];
    ds.Next;
  end;
  Result := s
end;

begin end.
)";

void StartEngine() {
  static bool started = [] {
    InitScriptUnits();
    RegisterScriptLibrary();
    qor::bench::CompileBenchPrograms(Programs);
    return true;
  }();
  (void)started;
}

void RunLoop(benchmark::State& state, const char* Name, std::int64_t Expect) {
  StartEngine();
  auto* e = Cast<TEntryItem>(RootCls->FindItem(Name));
  Variant args[2] = {Variant(Calls), Variant()};
  for (auto _ : state) {
    Variant r;
    e->Call(nullptr, args, 0, r);
    if (r.AsInt64() != Expect) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_ScriptCall1M(benchmark::State& s) { RunLoop(s, "BenchScriptCall", Calls); }
void BM_Length1M(benchmark::State& s) { RunLoop(s, "BenchLength", 3LL * Calls); }
void BM_StringListCount1M(benchmark::State& s) { RunLoop(s, "BenchCount", Calls); }
void BM_StringListStrings1M(benchmark::State& s) { RunLoop(s, "BenchStrings", Calls); }

// A script walks 100,000 rows of the in-memory dataset, reading two fields a row: one through
// FieldByName(...).AsInteger, one through ds.F[...].
void BM_DataSetWalk100k(benchmark::State& state) {
  StartEngine();
  constexpr int Rows = 100'000;
  TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->FieldDefs()->Add("N", ftInteger);
  ds->CreateDataSet();
  std::int64_t expect = 0;
  for (int i = 1; i <= Rows; ++i) {
    ds->AppendRowValues({Variant(i), Variant(i % 7)});
    expect += i + i % 7;
  }
  auto* e = Cast<TEntryItem>(RootCls->FindItem("BenchWalk"));
  Variant args[2];
  ObjectToVariant(ds.get(), args[0]);
  for (auto _ : state) {
    Variant r;
    e->Call(nullptr, args, 0, r);
    if (r.AsInt64() != expect) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

// A script fills a string list with objects, replaces every object (the replaced one freed), then
// frees them all: a slot read is told live or gone by the object's address alone, so the time per
// item stays flat as the list grows (nothing searches the list per replaced item).
void BM_StringListReplaceObjects(benchmark::State& state) {
  StartEngine();
  const auto n = static_cast<std::int32_t>(state.range(0));
  auto* e = Cast<TEntryItem>(RootCls->FindItem("BenchReplaceObjects"));
  Variant args[2] = {Variant(n), Variant()};
  for (auto _ : state) {
    Variant r;
    e->Call(nullptr, args, 0, r);
    if (r.AsInt64() != n) state.SkipWithError("wrong result");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_DataSetWalk100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListReplaceObjects)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCall1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Length1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListCount1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListStrings1M)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Registration, once per process.

using TStep = std::pair<const char*, void (*)()>;

const TStep Steps[] = {
    {"Classes: class list", [] {
       RegisterRootClasses({TList::StaticClass(), TComponent::StaticClass(), TStrings::StaticClass(),
                            TStringList::StaticClass(), TPersistent::StaticClass()});
     }},
    {"RegisterClassesBindings", &RegisterClassesBindings},
    {"RegisterControlsBindings", &RegisterControlsBindings},
    {"RegisterDBBindings", &RegisterDBBindings},
    {"RegisterDBCtrlsBindings", &RegisterDBCtrlsBindings},
    {"RegisterDialogsBindings", &RegisterDialogsBindings},
    {"RegisterExtCtrlsBindings", &RegisterExtCtrlsBindings},
    {"RegisterFormsBindings", &RegisterFormsBindings},
    {"RegisterMathBindings", &RegisterMathBindings},
    {"RegisterStdCtrlsBindings", &RegisterStdCtrlsBindings},
    {"RegisterSystemBindings", &RegisterSystemBindings},
    {"RegisterSysUtilsBindings", &RegisterSysUtilsBindings},
    {"RegisterRoundSumBindings", &RegisterRoundSumBindings},
    {"RegisterRoutineBindings", &RegisterRoutineBindings},
    {"RegisterQORParamsFunc", &RegisterQORParamsFunc},
    // The shell's registrations after the hub, in its order (RegisterAppBindings calls the data
    // layer's RegisterFieldClasses first: timed apart here, its second call inside changes nothing).
    {"RegisterProgressBindings", &RegisterProgressBindings},
    {"RegisterGlobalsBindings", &RegisterGlobalsBindings},
    {"RegisterFieldClasses", &RegisterFieldClasses},
    {"RegisterAppBindings", &RegisterAppBindings},
    {"RegisterPanelClasses", &RegisterPanelClasses},
    {"RegisterStdEventPackage", &RegisterStdEventPackage},
};

// In this (fresh) process: each step once, in the hub's order; "name microseconds" lines.
int RegisterOnce() {
  // The layers whose classes the registrations name, on the graphics backend the controls' start-up
  // draws with (their start-up is not timed).
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "scriptlib_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitQtGraphics();
  InitControlsUnits();
  double total = 0;
  for (const TStep& s : Steps) {
    auto t0 = std::chrono::steady_clock::now();
    s.second();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    total += us;
    std::printf("%s %.1f\n", s.first, us);
  }
  std::printf("total %.1f\n", total);
  return 0;
}

// The medians of 9 fresh processes.
int RegistrationMedians(const char* Self) {
  std::map<std::string, std::vector<double>> times;
  std::vector<std::string> order;
  for (int run = 0; run < 9; ++run) {
    std::string cmd = std::string("'") + Self + "' --registration-once";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p) return 1;
    char line[256];
    while (std::fgets(line, sizeof line, p.get())) {
      char* sp = std::strrchr(line, ' ');
      if (!sp) continue;
      std::string name(line, sp);
      if (run == 0) order.push_back(name);
      times[name].push_back(std::atof(sp + 1));
    }
  }
  std::printf("%-28s %12s\n", "step (median of 9, cold)", "microseconds");
  for (const std::string& n : order) {
    std::vector<double>& v = times[n];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    std::printf("%-28s %12.1f\n", n.c_str(), v[v.size() / 2]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpMemoryManager();
  if (argc > 1 && std::strcmp(argv[1], "--registration-once") == 0) return RegisterOnce();
  if (argc > 1 && std::strcmp(argv[1], "--registration") == 0) return RegistrationMedians(argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
