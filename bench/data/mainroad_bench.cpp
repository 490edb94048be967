// The 100,000-row demo list "большой_список" opened through the whole data layer (settings loaded
// after login, the list control, the dictionary's fields, every row fetched and every field read)
// and, in the same run, the same function read through the plain query dataset. The server is
// the test cluster named by QOR_PG_* (scripts/pg-test-cluster.sh start); without it the
// benchmarks report an error and measure nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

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

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

std::string ConnText() {
  return "HostName=" + Env("QOR_PG_HOST") + ";Port=" + Env("QOR_PG_PORT") + ";Database=" + Env("QOR_PG_DATABASE") +
         ";User=" + Env("QOR_PG_USER") + ";Password=" + Env("QOR_PG_PASSWORD") + ";Protocol=postgresql";
}

// The login's part, once for the process: the settings load on the connection of the text.
TComponent* Session(benchmark::State& state) {
  static TComponent* owner = nullptr;
  if (owner) return owner;
  if (Env("QOR_PG_PORT").empty()) {
    state.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return nullptr;
  }
  InitDataUnits();
  owner = New<TComponent>(nullptr);
  LoadSetupForConnection(owner, ConnText());
  return owner;
}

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
  TComponent* owner = Session(state);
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
  if (!Session(state)) return;
  TZConnection* conn = GetZConnection(ConnText());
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
