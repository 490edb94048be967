// A list's read through the query component, outside a transaction and inside the user's open
// one (where a read the server refuses must be undone alone, the transaction staying usable).
//   TxRead_Alone:         open and close a query of 20 rows with two bound parameters.
//   TxRead_InTransaction: the same read inside an open transaction with one written row.
//   TxRead_RefusedInTransaction: a read the server refuses inside it, and the next read.
// Each iteration is one read; "Time" is wall time (the server's work and the round trips
// included), "CPU" the client's. The server is the test cluster QOR_PG_* names (eval "$(scripts/
// pg-test-cluster.sh start)"); without it every benchmark is skipped with that word.
// Round trips a read: the sendto calls strace counts over 11 repetitions of one iteration less
// those over 1, divided by 10, less the repetition's own statements (a transaction's BEGIN, its
// row and ROLLBACK: 3; the refused read's count check adds 1):
//   strace -f -c -e trace=sendto build/bench/bench/data/data_bench \
//     --benchmark_filter=TxRead_InTransaction/ --benchmark_min_time=0.0000001 --benchmark_repetitions=11

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "data/qordatainit.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"

namespace {

using namespace qor;

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

// The cluster's connection and a table written inside the transaction (nil and the benchmark
// skipped without a cluster).
TZConnection* Connection(benchmark::State& state) {
  static TZConnection* conn = nullptr;
  if (conn) return conn;
  if (Env("QOR_PG_CONN").empty() || Env("QOR_PG_PORT").empty()) {
    state.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return nullptr;
  }
  InitDataUnits();
  conn = New<TZConnection>(nullptr);
  conn->SetHostName(Env("QOR_PG_HOST"));
  conn->SetPort(std::atoi(Env("QOR_PG_PORT").c_str()));
  conn->SetDatabase(Env("QOR_PG_DATABASE"));
  conn->SetUser(Env("QOR_PG_USER"));
  conn->SetPassword(Env("QOR_PG_PASSWORD"));
  conn->SetProtocol("postgresql-8");
  conn->Connect();
  conn->ExecuteDirect("create temporary table txread_edits (id int primary key, name text)");
  return conn;
}

TZQuery* NewRead(TZConnection* conn, const char* sql) {
  TZQuery* q = New<TZQuery>(nullptr);
  q->SetConnection(conn);
  q->SQL()->SetText(sql);
  return q;
}

// The shape of a list's read: a function's rows, a filter and an order passed bound.
const char* const ListRead =
    "select g as id, 'клиент № ' || g as name, g * 0.25 as amount from generate_series(1, cast(:N as int)) g "
    "where cast(:FILTER as text) is null or g > 0 order by g";

void OpenAndClose(benchmark::State& state, TZQuery* q) {
  q->Open();
  if (q->RecordCount() != 20) state.SkipWithError("the read did not return 20 rows");
  q->Close();
}

void Read(benchmark::State& state, bool inTransaction) {
  TZConnection* conn = Connection(state);
  if (!conn) return;
  TZQuery* q = NewRead(conn, ListRead);
  q->ParamByName("N")->SetAsInteger(20);
  q->ParamByName("FILTER")->SetAsString("name is not null");
  if (inTransaction) {
    conn->StartTransaction();
    conn->ExecuteDirect("insert into txread_edits values (1, 'несохранённая правка')");
  }
  for (auto _ : state) OpenAndClose(state, q);
  if (inTransaction) conn->Rollback();
  q->Free();
  state.SetItemsProcessed(state.iterations());
}

void BM_TxRead_Alone(benchmark::State& state) { Read(state, false); }
BENCHMARK(BM_TxRead_Alone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TxRead_InTransaction(benchmark::State& state) { Read(state, true); }
BENCHMARK(BM_TxRead_InTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The refused read costs what undoing it costs; the unsaved row must still be there after it.
void BM_TxRead_RefusedInTransaction(benchmark::State& state) {
  TZConnection* conn = Connection(state);
  if (!conn) return;
  TZQuery* bad = NewRead(conn, "select 1 / (cast(:N as int) - 20) as k");
  bad->ParamByName("N")->SetAsInteger(20);
  TZQuery* check = NewRead(conn, "select count(*) from txread_edits");
  conn->StartTransaction();
  conn->ExecuteDirect("insert into txread_edits values (1, 'несохранённая правка')");
  for (auto _ : state) {
    try {
      bad->Open();
      state.SkipWithError("the server took a division by zero");
    } catch (const Exception&) {
    }
  }
  check->Open();
  if (check->Fields()->Fields(0)->AsInteger() != 1) state.SkipWithError("the unsaved row was lost");
  check->Close();
  conn->Rollback();
  bad->Free();
  check->Free();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TxRead_RefusedInTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
