// Next and Back between two wizard steps whose data grid and record grid stand on the demo list
// "большой_список": all of its 100,000 rows, and 100 of them for comparison. The list is opened
// once before the timing; each iteration is one run of the wizard of 22 moves (ten times Next and
// Back, then Next to the second step and Next to finish), each move a step shown modally with its
// grids painted and their editors hidden. The figure of interest is the time per move
// ("per_move"), which must not grow with the rows: nothing in a move walks them. The server is
// the test cluster named by QOR_PG_* (scripts/pg-test-cluster.sh start); without it the benchmark
// reports an error and measures nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/pgsession.h"
#include "bench/qtmain.h"
#include "controls/qordbgrids.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/classes.h"
#include "platform/db/db.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "shell/qorshellinit.h"
#include "shell/qorwizf.h"

namespace qor {
namespace {

constexpr int Moves = 22;

// Answers for one run: Next on the first step and Back on the second, ten times each, then Next
// twice (to the second step, then the finish).
void QueueMoves(TWizForm* First) {
  for (int k = 0; k < Moves; ++k)
    testing::AnswerModal([k, First](TCustomForm* m) {
      auto* step = static_cast<TWizForm*>(m);
      const bool back = k < Moves - 2 && step != First;
      testing::Click(back ? static_cast<TControl*>(step->BackBtn) : static_cast<TControl*>(step->OkSpeedBtn));
    });
}

void BM_WizardMovesOverTheBigList(benchmark::State& state) {
  TComponent* session = bench::PgSession(state);
  if (!session) return;
  const int rows = int(state.range(0));
  TAutoFree<TComponent> keep(New<TComponent>(nullptr));
  const std::string params = GetDescList()->FindListDesc("большой_список")->Params();
  TDataSet* list = CreateListDataSet(keep.get(), "Big", "большой_список", params, "", nullptr);
  if (rows < 100000) SetDataParamValue(list, "FILTER", Variant("id <= " + std::to_string(rows)), ftString);
  list->Open();
  list->Last();
  list->First();
  if (list->RecordCount() != rows) {
    state.SkipWithError("wrong row count");
    return;
  }
  auto* source = New<TDataSource>(keep.get());
  source->SetDataSet(list);
  auto* wiz = New<TWiz>(keep.get());
  wiz->SetCaption("Мастер");
  TWizForm* first = nullptr;
  for (const char* caption : {"Список", "Запись"}) {
    auto* step = New<TWizForm>(wiz);
    step->SetWizCaption(caption);
    auto* grid = New<TQORDBGrid>(step);
    grid->SetParent(step->ClientPanel);
    grid->SetAlign(alLeft);
    grid->SetWidth(480);
    grid->SetDataSource(source);
    auto* record = New<TQORDBRecGrid>(step);
    record->SetParent(step->ClientPanel);
    record->SetAlign(alClient);
    record->SetDataSource(source);
    if (!first) first = step;
  }
  for (auto _ : state) {
    QueueMoves(first);
    if (wiz->AcceptIt(nullptr) != -1 || testing::PendingAnswers() != 0) state.SkipWithError("the walk went wrong");
  }
  state.counters["per_move"] =
      benchmark::Counter(Moves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WizardMovesOverTheBigList)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  return qor::bench::RunPaintingBenchmarks(argc, argv, [] {
    qor::InitQtGraphics();
    qor::InitShellUnits();
  });
}
