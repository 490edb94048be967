// A statement inside the user's transaction, as a dataset sends it (in its own savepoint, the one
// before it released in its round trip): a read of 20 rows streamed, and a row written. Against
// the test cluster QOR_PG_* names; for the client's instructions run it under callgrind with a
// fixed number of iterations (the difference of two counts is the statements').
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/sql/pgdriver.h"

namespace {

using namespace qor;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// QOR_BENCH_PG_ITERATIONS fixes the iterations (for callgrind: two counts, their difference).
void FixedIterations(benchmark::internal::Benchmark* b) {
  if (const char* v = std::getenv("QOR_BENCH_PG_ITERATIONS")) b->Iterations(std::atoi(v));
}

bool ConnectToCluster(TPgConnection& db, benchmark::State& state) {
  if (Env("QOR_PG_PORT").empty()) {
    state.SkipWithError("no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*");
    return false;
  }
  TSqlConnectParams p;
  p.HostName = Env("QOR_PG_HOST");
  p.Port = std::atoi(Env("QOR_PG_PORT").c_str());
  p.Database = Env("QOR_PG_DATABASE");
  p.User = Env("QOR_PG_USER");
  p.Password = Env("QOR_PG_PASSWORD");
  db.Connect(p);
  return true;
}

void BM_PgReadInTransaction(benchmark::State& state) {
  TPgConnection db;
  if (!ConnectToCluster(db, state)) return;
  db.StartTransaction();
  for (auto _ : state) {
    TSqlParams p = {{"N", 20}};
    TSqlExecResult r = db.ExecuteInSavepoint("select g, 'row ' || g as name from generate_series(1, cast(:N as int)) g", p,
                                             true);
    int rows = 0;
    while (r.ResultSet->Next()) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  db.Rollback();
}
BENCHMARK(BM_PgReadInTransaction)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);

void BM_PgWriteInTransaction(benchmark::State& state) {
  TPgConnection db;
  if (!ConnectToCluster(db, state)) return;
  const std::string table = "bench_w_" + std::to_string(::getpid());
  db.Execute("create temporary table " + table + " (id int, name text)");
  db.StartTransaction();
  int id = 0;
  for (auto _ : state) {
    TSqlParams p = {{"ID", ++id}, {"NAME", "name"}};
    db.ExecuteInSavepoint("insert into " + table + " values (cast(:ID as int), :NAME) returning id", p);
  }
  db.Rollback();
}
BENCHMARK(BM_PgWriteInTransaction)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);

// A row written in its savepoint (kept there), then a plain text: the text carries the release.
// The argument: the text's statements (1: one statement, its release in its pipeline; 2: a text of
// several, its release in a round trip before it).
void BM_PgPlainAfterKeptInTransaction(benchmark::State& state) {
  TPgConnection db;
  if (!ConnectToCluster(db, state)) return;
  const std::string table = "bench_p_" + std::to_string(::getpid());
  db.Execute("create temporary table " + table + " (id int, name text)");
  const std::string text = state.range(0) == 1 ? "select 1" : "select 1; select 2";
  db.StartTransaction();
  int id = 0;
  for (auto _ : state) {
    TSqlParams p = {{"ID", ++id}, {"NAME", "name"}};
    db.ExecuteInSavepoint("insert into " + table + " values (cast(:ID as int), :NAME)", p);
    db.Execute(text);
  }
  db.Rollback();
}
BENCHMARK(BM_PgPlainAfterKeptInTransaction)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Apply(FixedIterations);

}  // namespace
