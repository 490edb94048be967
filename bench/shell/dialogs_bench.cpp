// The search form's pick list: made over the names of "большой_список" once its 100,000 rows are
// fetched, as the search form's pick command makes it (the values collected, sorted and made
// unique, the form filled and painted); filled with 100,000 values; and one keystroke whose match
// lies near the end of them. The list needs the program logged in on the test cluster
// (bench/shell/pgprogram.h); the other two need no server.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/shell/pgprogram.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbrowf.h"
#include "shell/qorsearchf.h"
#include "shell/qorsearchselectf.h"

namespace qor::bench {
namespace {

constexpr int Values = 100000;

// "большой_список" opened and fetched to its end once for the process, owned by the main window.
TDataSet* BigList(benchmark::State& state) {
  static TDataSet* ds = nullptr;
  if (ds) return ds;
  if (!LoggedIn(state, "kwt")) return nullptr;
  TListDesc* desc = GetDescList()->FindListDesc("большой_список");
  if (!desc) {
    state.SkipWithError("no list \"большой_список\" in the dictionary");
    return nullptr;
  }
  ds = CreateListDataSet(BrowForm, "BigList", "большой_список", desc->Params(), "", nullptr);
  ds->Open();
  ds->Last();
  ds->First();
  if (ds->RecordCount() != Values) state.SkipWithError("the list did not fetch its 100,000 rows");
  return ds;
}

void BM_PickListOverTheBigList(benchmark::State& state) {
  TDataSet* ds = BigList(state);
  if (!ds) return;
  TField* field = ds->FieldByName("NAME");
  int rows = 0;
  for (auto _ : state) {
    // What the search form's pick command does up to the modal loop, and the form's first paint.
    TAutoFree<TSearchSelectForm> pick(New<TSearchSelectForm>(Application));
    std::vector<std::string> values;
    CollectFieldValues(field, values);
    TAutoFree<TStringList> list(New<TStringList>());
    list->Add("Наименование");
    for (const std::string& v : values) list->Add(v);
    pick->SetValues(list.get());
    pick->SelectValue("Строка 50000");
    pick->Show();
    testing::ProcessEvents();
    rows = pick->SearchGrid->RowCount();
  }
  state.counters["rows"] = rows;
  if (rows != Values + 1) state.SkipWithError("the pick list did not hold every name");
  const std::string failures = TakeFailureText();
  if (!failures.empty()) state.SkipWithError(failures.c_str());
}
BENCHMARK(BM_PickListOverTheBigList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heading, then 100,000 values of which the last ten begin with "Я".
TStringList* ManyValues() {
  auto* list = New<TStringList>();
  list->Add("Наименование");
  char text[32];
  for (int i = 1; i <= Values; ++i) {
    std::snprintf(text, sizeof text, i > Values - 10 ? "Ящик %06d" : "Товар %06d", i);
    list->Add(text);
  }
  return list;
}

void BM_SearchSelectSetValues100000(benchmark::State& state) {
  TAutoFree<TStringList> list(ManyValues());
  TAutoFree<TSearchSelectForm> pick(New<TSearchSelectForm>(Application));
  for (auto _ : state) pick->SetValues(list.get());
  if (pick->SearchGrid->RowCount() != Values + 1) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_SearchSelectSetValues100000)->Unit(benchmark::kMillisecond);

// One key ("я") typed into the shown pick list: the search runs over the values to the last ten.
void BM_SearchSelectKeystrokeNearTheEnd(benchmark::State& state) {
  TAutoFree<TStringList> list(ManyValues());
  TAutoFree<TSearchSelectForm> pick(New<TSearchSelectForm>(Application));
  pick->SetValues(list.get());
  pick->Show();
  pick->SearchGrid->SetFocus();
  testing::ProcessEvents();
  for (auto _ : state) {
    testing::TypeText(pick->SearchGrid, "я");
    testing::ProcessEvents();
    state.PauseTiming();
    if (pick->SearchGrid->Row() != Values - 9) state.SkipWithError("the key did not find the first \"Ящик\"");
    // Backspace: the next key starts a new search from the top.
    std::string back = "\b";
    pick->SearchGridKeyPress(pick->SearchGrid, back);
    pick->SearchGrid->SetRow(1);
    testing::ProcessEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SearchSelectKeystrokeNearTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::bench

int main(int argc, char** argv) { return qor::bench::RunProgramBenchmarks(argc, argv); }
