// Methods and fields of script objects, beside the same program in Lua 5.4 and CPython: a script
// class with two integer fields and three methods, 1,000,000 passes each depositing to and
// withdrawing from two objects and reading their balances (six method calls and eighteen field
// accesses a pass). The peers time themselves (os.clock, time.process_time), so their process
// start is not counted.

#include <benchmark/benchmark.h>

#include <string>

#include "core/qorcls.h"
#include "platform/classes/component.h"
#include "platform/classes/streams.h"
#include "platform/rtl/variant.h"
#include "script/qorcodeh.h"
#include "bench/script/engine.h"

namespace {

using namespace qor;

constexpr std::int32_t Passes = 1'000'000;

constexpr const char* Accounts = R"(
type
  TBenchAccount = class(TComponent)
    Balance: Integer;
    Moves: Integer;
    procedure Deposit(V: Integer);
    procedure Withdraw(V: Integer);
    function Total: Integer;
  end;

procedure TBenchAccount.Deposit(V: Integer);
begin Balance := Balance + V; Moves := Moves + 1 end;

procedure TBenchAccount.Withdraw(V: Integer);
begin Balance := Balance - V; Moves := Moves + 1 end;

function TBenchAccount.Total: Integer;
begin Result := Balance end;

function BenchAccounts(A0, B0: TComponent; N: Integer): Integer;
var a, b: TBenchAccount;
    i, s: Integer;
begin
  a := A0; b := B0;
  a.Balance := 0; a.Moves := 0; b.Balance := 0; b.Moves := 0;
  s := 0;
  for i := 1 to N do begin
    a.Deposit(3); b.Deposit(2); a.Withdraw(1); b.Withdraw(1);
    s := (s + a.Total + b.Total) mod 1000003
  end;
  Result := s + a.Moves + b.Moves
end;

begin end.
)";

// The same sum in C++: after pass i, a holds 2i and b holds i.
std::int64_t Expected() {
  std::int64_t s = 0;
  for (std::int64_t i = 1; i <= Passes; ++i) s = (s + 3 * i) % 1000003;
  return s + 4LL * Passes;
}

void BM_Script_Objects1M(benchmark::State& state) {
  static const bool compiled = [] {
    qor::bench::StartEngine();
    qor::bench::CompileBenchPrograms(Accounts);
    return true;
  }();
  (void)compiled;
  auto* e = Cast<TEntryItem>(RootCls->FindItem("BenchAccounts"));
  const std::int64_t expect = Expected();
  for (auto _ : state) {
    // Two new objects a round: their fields start afresh.
    TAutoFree<TComponent> a(New<TComponent>(nullptr)), b(New<TComponent>(nullptr));
    Variant args[4] = {Variant(), Variant(), Variant(Passes), Variant()};
    ObjectToVariant(a.get(), args[0]);
    ObjectToVariant(b.get(), args[1]);
    Variant r;
    e->Call(nullptr, args, 2, r);
    if (r.AsInt64() != expect) state.SkipWithError("wrong result");
  }
}

void BM_Lua_Objects1M(benchmark::State& state) {
  qor::bench::RunLua(state,
                     "local A = {} A.__index = A "
                     "local function new() return setmetatable({balance = 0, moves = 0}, A) end "
                     "function A:deposit(v) self.balance = self.balance + v self.moves = self.moves + 1 end "
                     "function A:withdraw(v) self.balance = self.balance - v self.moves = self.moves + 1 end "
                     "function A:total() return self.balance end "
                     "local a, b = new(), new() local s = 0 "
                     "for i = 1, 1000000 do a:deposit(3) b:deposit(2) a:withdraw(1) b:withdraw(1) "
                     "s = (s + a:total() + b:total()) % 1000003 end "
                     "local r = s + a.moves + b.moves",
                     Expected());
}

void BM_Python_Objects1M(benchmark::State& state) {
  // One line per statement: the program goes through printf's %b so that no shell quoting bites.
  qor::bench::RunPeer(state,
                      "printf '%b' '"
                      "import time\\n"
                      "class A:\\n"
                      "  def __init__(self): self.balance = 0; self.moves = 0\\n"
                      "  def deposit(self, v): self.balance += v; self.moves += 1\\n"
                      "  def withdraw(self, v): self.balance -= v; self.moves += 1\\n"
                      "  def total(self): return self.balance\\n"
                      "def run():\\n"
                      "  a = A(); b = A(); s = 0\\n"
                      "  for i in range(1000000):\\n"
                      "    a.deposit(3); b.deposit(2); a.withdraw(1); b.withdraw(1)\\n"
                      "    s = (s + a.total() + b.total()) % 1000003\\n"
                      "  return s + a.moves + b.moves\\n"
                      "t = time.process_time(); r = run(); print(time.process_time() - t, r)\\n"
                      "' | python3 -",
                      Expected());
}

BENCHMARK(BM_Script_Objects1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Objects1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Python_Objects1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
