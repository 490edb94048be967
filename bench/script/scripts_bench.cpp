// Whole scripts compiled by the engine, beside the same programs in Lua 5.4 as the reference
// interpreter, and the compile time of a generated 10,000-line unit.
//   Loop10M: a 10,000,000-pass loop summing i mod 7
//   Fib27:   a recursive fib(27)
//   Conv100k: 100,000 integer-to-text conversions summing the text lengths
// The Lua runs time themselves (os.clock around the work), so the process start is not counted.
// Lua is Debian's lua5.4 (bench/script/run.sh installs it); without it the Lua cases are skipped.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/qorcls.h"
#include "platform/classes/streams.h"
#include "platform/rtl/variant.h"
#include "script/qorcodeh.h"
#include "script/qorscriptinit.h"
#include "scriptlib/h_system.h"
#include "scriptlib/h_sysutils.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

constexpr const char* Programs = R"(
function BenchLoop(N: Integer): Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to N do s := s + i mod 7;
  Result := s
end;

function BenchFib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := BenchFib(N - 1) + BenchFib(N - 2)
end;

function BenchConv(N: Integer): Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to N do s := s + Length(IntToStr(i));
  Result := s
end;

function BenchText(N: Integer): Integer;
var i: Integer;
    s: String;
begin
  s := '';
  for i := 1 to N do s := s + 'abcdefghijklmnopqrstuvwxyz';
  Result := Length(s)
end;

begin end.
)";

}  // namespace

void qor::bench::StartEngine() {
  static bool started = [] {
    InitScriptUnits();
    // The library's own text routines (IntToStr, Length), as the program registers them.
    RegisterSystemBindings();
    RegisterSysUtilsBindings();
    qor::bench::CompileBenchPrograms(Programs);
    return true;
  }();
  (void)started;
}

namespace {
using qor::bench::StartEngine;

TEntryItem* Routine(const char* Name) { return Cast<TEntryItem>(RootCls->FindItem(Name)); }

void RunScript(benchmark::State& state, const char* Name, std::int32_t Arg, std::int64_t Expect) {
  StartEngine();
  TEntryItem* e = Routine(Name);
  Variant args[2] = {Variant(Arg), Variant()};
  for (auto _ : state) {
    Variant r;
    e->Call(nullptr, args, 0, r);
    if (r.AsInt64() != Expect) state.SkipWithError("wrong result");
    benchmark::DoNotOptimize(r);
  }
}

void RunLua(benchmark::State& state, const std::string& Work, std::int64_t Expect) {
  qor::bench::RunLua(state, Work, Expect);
}

// 1,428,571 full turns of 0..6 (21 each), then 1, 2 and 3.
constexpr std::int64_t LoopSum = 1'428'571LL * 21 + 1 + 2 + 3;
constexpr std::int64_t Fib27 = 196418;
constexpr std::int64_t ConvSum = 9 * 1 + 90 * 2 + 900 * 3 + 9000 * 4 + 90000 * 5 + 1 * 6;

void BM_Script_Loop10M(benchmark::State& s) { RunScript(s, "BenchLoop", 10'000'000, LoopSum); }
void BM_Script_Fib27(benchmark::State& s) { RunScript(s, "BenchFib", 27, Fib27); }
void BM_Script_Conv100k(benchmark::State& s) { RunScript(s, "BenchConv", 100'000, ConvSum); }
void BM_Lua_Loop10M(benchmark::State& s) {
  RunLua(s, "local r = 0 for i = 1, 10000000 do r = r + i % 7 end", LoopSum);
}
void BM_Lua_Fib27(benchmark::State& s) {
  RunLua(s, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end local r = fib(27)",
         Fib27);
}
void BM_Lua_Conv100k(benchmark::State& s) {
  RunLua(s, "local r = 0 for i = 1, 100000 do r = r + #tostring(i) end", ConvSum);
}

BENCHMARK(BM_Script_Loop10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Loop10M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Script_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Script_Conv100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Conv100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A unit of 1,000 routines of ten lines each, every one calling the one before.
std::string GeneratedUnit() {
  std::string s = "unit Generated;\n";
  for (int k = 0; k < 1000; ++k) {
    std::string n = std::to_string(k);
    s += "function Gen" + n + "(A: Integer; B: Integer): Integer;\n";
    s += "var i, s: Integer;\n";
    s += "begin\n";
    s += "  s := 0;\n";
    s += "  for i := 1 to A do\n";
    s += "    s := s + i * B mod 7;\n";
    s += "  if s > 100 then s := s - 100 else s := s + 1;\n";
    s += "  while s > 10 do s := s div 2;\n";
    s += k > 0 ? "  Result := s + Gen" + std::to_string(k - 1) + "(1, 2)\n" : std::string("  Result := s\n");
    s += "end;\n";
  }
  s += "end.\n";
  return s;
}

void BM_Compile10kLineUnit(benchmark::State& state) {
  StartEngine();
  const std::string text = GeneratedUnit();
  auto* root = static_cast<TRootCls*>(RootCls);
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = root->ComponentList().size();
    TStringStream stream(text);
    auto* entry = New<TEntryItem>(root);
    entry->SetCls(root->UnitCls());
    state.ResumeTiming();
    TAutoFree<TClsCompiler> compiler(CompilerClass(&stream));
    compiler->CompileText(entry);
    compiler.reset();
    state.PauseTiming();
    // The routines go again, so that the next pass may declare them anew.
    std::vector<TWeakRef> made;
    for (std::size_t i = before; i < root->ComponentList().size(); ++i) made.emplace_back(root->ComponentList()[i]);
    for (TWeakRef& r : made)
      if (auto* o = static_cast<TObject*>(r.Get())) o->Free();
    state.ResumeTiming();
  }
  state.counters["lines"] = 10'002;
}
// "s := s + part", 26 bytes a step: linear when the text grows in place.
void BM_Script_TextBuild(benchmark::State& state) {
  RunScript(state, "BenchText", std::int32_t(state.range(0)), 26 * state.range(0));
}
BENCHMARK(BM_Script_TextBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Compile10kLineUnit)->Unit(benchmark::kMillisecond);

// The same compile as the first work of a fresh process (the engine started, its heap not yet
// grown), as the program compiles its stored scripts at start-up: this program runs itself for
// BM_Compile10kLineFirst once a round. Lua's peer loads the same routines as one chunk.
void BM_Compile10kLineFirst(benchmark::State& state) {
  if (!std::getenv("QOR_BENCH_FRESH")) {
    state.SkipWithError("runs only as BM_Compile10kLineFresh's child");
    return;
  }
  StartEngine();
  const std::string text = GeneratedUnit();
  auto* root = static_cast<TRootCls*>(RootCls);
  for (auto _ : state) {
    TStringStream stream(text);
    auto* entry = New<TEntryItem>(root);
    entry->SetCls(root->UnitCls());
    const auto t0 = std::chrono::steady_clock::now();
    TAutoFree<TClsCompiler> compiler(CompilerClass(&stream));
    compiler->CompileText(entry);
    compiler.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_Compile10kLineFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Runs Command and reads the first figure printed after Key.
double FigureOf(const std::string& Command, const std::string& Key) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(Command.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p.get())) out += buf;
  const std::size_t at = out.find(Key);
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + Key.size());
}

void BM_Compile10kLineFresh(benchmark::State& state) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (auto _ : state) {
    const double ms = FigureOf("QOR_BENCH_FRESH=1 '" + self +
                                   "' --benchmark_filter='^BM_Compile10kLineFirst/' --benchmark_format=json 2>/dev/null",
                               "\"real_time\": ");
    if (ms < 0) {
      state.SkipWithError("the child did not report");
      return;
    }
    state.SetIterationTime(ms / 1000);
  }
}
BENCHMARK(BM_Compile10kLineFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same 1,000 routines in Lua, compiled (load) in a fresh lua5.4.
std::string GeneratedLua() {
  std::string s;
  for (int k = 0; k < 1000; ++k) {
    const std::string n = std::to_string(k);
    s += "function Gen" + n + "(A, B)\n";
    s += "  local s = 0\n";
    s += "  for i = 1, A do\n";
    s += "    s = s + i * B % 7\n";
    s += "  end\n";
    s += "  if s > 100 then s = s - 100 else s = s + 1 end\n";
    s += "  while s > 10 do s = s // 2 end\n";
    s += k > 0 ? "  return s + Gen" + std::to_string(k - 1) + "(1, 2)\n" : std::string("  return s\n");
    s += "end\n\n";
  }
  return s;
}

void BM_Lua_Compile10kLineFresh(benchmark::State& state) {
  char path[] = "/tmp/qor-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  const std::string text = GeneratedLua();
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  if (written)
    qor::bench::RunPeer(state,
                        std::string("lua5.4 -e \"local f = io.open('") + path +
                            "') local text = f:read('a') f:close() local t = os.clock() "
                            "local r = load(text) and 1 or 0 io.write(os.clock() - t, ' ', r)\"",
                        1);
  else
    state.SkipWithError("the Lua text was not written");
  unlink(path);
}
BENCHMARK(BM_Lua_Compile10kLineFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
