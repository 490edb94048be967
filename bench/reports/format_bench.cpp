// A format string is compiled and bound once and evaluated per cell: the cost per cell against
// compiling the text again for every cell.

#include <benchmark/benchmark.h>

#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_format.h"

namespace qor::bench {
namespace {

constexpr const char* CellText = "[R12;[*A.SUMMA]] [L10;[+[*A.NAME]]] [=UNIT]";

struct TFormFixture {
  TRF* RF;
  TDalvoData* A;
  static TRF* MakeForm() {
    InitReportUnits();  // the classes must be known before the run form is made
    return New<TRF>(nullptr);
  }
  TFormFixture() : RF(MakeForm()) {
    RF->Pars = New<TDalvoPars>();
    RF->Pars->Defs->SetDef("UNIT", "RUB", true, vkUser);
    A = RF->CurPart->Datas->AddNamed("A", rdtHandle);
    A->Fields->AddField("NAME", ftString, 20);
    A->Fields->AddField("SUMMA", ftFloat, 8);
    for (int i = 0; i < 1000; ++i) A->AddRecordValues(ToDStr("item" + std::to_string(i) + "," + std::to_string(i) + ".5"));
    A->Open();
    A->First();
  }
  ~TFormFixture() { RF->Free(); }
  void Step() {
    A->Next();
    if (A->Eof()) A->First();
  }
};

void BM_EvaluateCompiledCell(benchmark::State& state) {
  TFormFixture f;
  TFormatCommands* l = CompileFormatString(CellText, f.RF, false, false, false, true, false);
  l->Bind();
  for (auto _ : state) {
    benchmark::DoNotOptimize(l->Evaluate(0, 10, 10, false, nullptr, -1));
    f.Step();
  }
  ReleaseFormatCommands(l);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateCompiledCell);

void BM_CompileAndEvaluateEachCell(benchmark::State& state) {
  TFormFixture f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateFormatString(CellText, f.RF, false, -1, 10, -1, false, false));
    f.Step();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompileAndEvaluateEachCell);

}  // namespace
}  // namespace qor::bench
