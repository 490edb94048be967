// The 100,000-row demo list "большой_список" opened through the whole data layer (settings loaded
// after login, the list control, the dictionary's fields, every row fetched and every field read)
// and, in the same run, the same function read through the plain query dataset. The server is
// the test cluster named by QOR_PG_* (scripts/pg-test-cluster.sh start); without it the
// benchmarks report an error and measure nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/pgsession.h"
#include "data/qordatainit.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classes.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"

namespace {

using namespace qor;

constexpr int Rows = 100000;

using bench::PgConnText;
using bench::PgSession;

// Every field of every row read, as a grid or an export does.
std::int64_t ReadAll(TDataSet* ds) {
  std::int64_t sum = 0;
  std::size_t text = 0;
  TField* id = ds->FieldByName("ID");
  TField* name = ds->FieldByName("NAME");
  TField* code = ds->FieldByName("CODE");
  TField* amount = ds->FieldByName("AMOUNT");
  TField* date = ds->FieldByName("ADATE");
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    sum += id->AsInteger();
    text += name->AsString().size() + code->AsString().size();
    sum += std::int64_t(amount->AsFloat() + date->AsDateTime());
  }
  ds->EnableControls();
  benchmark::DoNotOptimize(text);
  return sum;
}

void BM_BigListThroughTheDataLayer(benchmark::State& state) {
  TComponent* owner = PgSession(state);
  if (!owner) return;
  const std::string params = GetDescList()->FindListDesc("большой_список")->Params();
  for (auto _ : state) {
    auto* ds = Cast<TQORZeosSPList>(CreateListDataSet(owner, "Big", "большой_список", params, "", nullptr));
    ds->Open();
    if (ds->RecordCount() != Rows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(ReadAll(ds));
    ds->Free();
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_BigListThroughTheDataLayer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BigListThroughTheQuery(benchmark::State& state) {
  if (!PgSession(state)) return;
  TZConnection* conn = GetZConnection(PgConnText());
  auto* q = New<TZQuery>(nullptr);
  q->SetConnection(conn);
  q->SQL()->SetText("SELECT * FROM FP_BIGROWS(:FILTER, :ORDER)");
  for (auto _ : state) {
    q->Open();
    if (q->RecordCount() != Rows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(ReadAll(q));
    q->Close();
  }
  q->Free();
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_BigListThroughTheQuery)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
