// A million rows fetched through the query component and through bare libpq in the same run, from
// the same server: the component's cost over the client library. Wall time ("Time") and the
// client process's CPU time ("CPU": the server's work is not in it) are both reported, each side
// freeing what it fetched inside the timing. The server is the test cluster
// named by QOR_PG_* in the environment; without it the benchmark starts its own with
// scripts/pg-test-cluster.sh and stops it at the end.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/classes/classes.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/variant.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"

namespace {

using namespace qor;

const char* const Statement =
    "select i as id, 'клиент № ' || i as name, i * 0.25::float8 as amount "
    "from generate_series(1, 1000000) i";
constexpr int Million = 1000000;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The cluster's settings; a cluster of our own when the environment names none.
struct TCluster {
  std::string Host, Port, Database, User, Password, Dir;
  bool Own = false;

  TCluster() {
    if (Env("QOR_PG_PORT").empty()) Start();
    Host = Env("QOR_PG_HOST");
    Port = Env("QOR_PG_PORT");
    Database = Env("QOR_PG_DATABASE");
    User = Env("QOR_PG_USER");
    Password = Env("QOR_PG_PASSWORD");
  }
  ~TCluster() {
    if (Own) {
      const std::string cmd = std::string(QOR_SOURCE_DIR) + "/scripts/pg-test-cluster.sh stop '" + Dir + "' >/dev/null";
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sql_bench: the cluster in %s did not stop\n", Dir.c_str());
    }
  }
  void Start() {
    const std::string cmd = std::string(QOR_SOURCE_DIR) + "/scripts/pg-test-cluster.sh start";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + cmd);
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      const auto eq = s.find('=');
      if (eq == std::string::npos) continue;
      std::string value = s.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
      setenv(s.substr(0, eq).c_str(), value.c_str(), 1);
    }
    if (pclose(p) != 0 || Env("QOR_PG_PORT").empty()) throw std::runtime_error("the test cluster did not start");
    Dir = Env("QOR_PG_DIR");
    Own = true;
  }
};

// The peak resident size of the process so far: run one benchmark per process
// (--benchmark_filter) for the peak of each side.
double PeakRssMB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024;
}

TCluster& Cluster() {
  static TCluster c;
  return c;
}

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  InitVariants();
  InitClassesUnit();
  InitDBUnit();
  InitSqlUnit();
}

// One round of the bare side: what a minimal reader does, the numbers parsed, the texts looked at.
// Out of line, so that an instruction count can be taken of the rounds alone (run.sh).
[[gnu::noinline]] bool FetchBare(PGconn* conn, benchmark::State& state) {
  PGresult* res = PQexec(conn, Statement);
  if (PQresultStatus(res) != PGRES_TUPLES_OK) {
    state.SkipWithError(PQresultErrorMessage(res));
    PQclear(res);
    return false;
  }
  const int n = PQntuples(res);
  std::int64_t ids = 0;
  std::size_t text = 0;
  double amount = 0;
  for (int r = 0; r < n; ++r) {
    const char* v = PQgetvalue(res, r, 0);
    std::int32_t id = 0;
    std::from_chars(v, v + PQgetlength(res, r, 0), id);
    ids += id;
    text += std::strlen(PQgetvalue(res, r, 1));
    amount += std::strtod(PQgetvalue(res, r, 2), nullptr);
  }
  benchmark::DoNotOptimize(ids);
  benchmark::DoNotOptimize(text);
  benchmark::DoNotOptimize(amount);
  PQclear(res);
  return true;
}

void BM_Fetch1M_BareLibpq(benchmark::State& state) {
  TCluster& c = Cluster();
  const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
  const char* values[] = {c.Host.c_str(), c.Port.c_str(), c.Database.c_str(), c.User.c_str(), c.Password.c_str(),
                          "UTF8", nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  for (auto _ : state) {
    if (!FetchBare(conn, state)) break;
  }
  PQfinish(conn);
  state.SetItemsProcessed(state.iterations() * Million);
  state.counters["peakRSS_MB"] = PeakRssMB();
}
BENCHMARK(BM_Fetch1M_BareLibpq)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

TZConnection* Connect() {
  TCluster& c = Cluster();
  Init();
  auto* conn = New<TZConnection>(nullptr);
  conn->SetHostName(c.Host);
  conn->SetPort(std::atoi(c.Port.c_str()));
  conn->SetDatabase(c.Database);
  conn->SetUser(c.User);
  conn->SetPassword(c.Password);
  conn->SetProtocol("postgresql-8");
  return conn;
}

// One round of the program's side: the statement runs and every row lands in the dataset's records;
// freeing the records is part of the work, as PQclear is on the bare side.
[[gnu::noinline]] void OpenQuery(TZQuery* q, benchmark::State& state) {
  q->Open();
  if (q->RecordCount() != Million) state.SkipWithError("wrong row count");
  q->Close();
}

// Open: the statement runs and every row lands in the dataset's records.
void BM_Fetch1M_ZQueryOpen(benchmark::State& state) {
  TZConnection* conn = Connect();
  TZQuery* q = New<TZQuery>(nullptr);
  q->SetConnection(conn);
  q->SQL()->SetText(Statement);
  for (auto _ : state) OpenQuery(q, state);
  q->Free();
  conn->Free();
  state.SetItemsProcessed(state.iterations() * Million);
  state.counters["peakRSS_MB"] = PeakRssMB();
}
BENCHMARK(BM_Fetch1M_ZQueryOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// The same open inside the user's open transaction: the statement runs in a savepoint of its own,
// its rows arriving as they do outside one (the peak memory is the figure to compare).
void BM_Fetch1M_ZQueryOpenInTransaction(benchmark::State& state) {
  TZConnection* conn = Connect();
  TZQuery* q = New<TZQuery>(nullptr);
  q->SetConnection(conn);
  q->SQL()->SetText(Statement);
  conn->StartTransaction();
  for (auto _ : state) OpenQuery(q, state);
  conn->Rollback();
  q->Free();
  conn->Free();
  state.SetItemsProcessed(state.iterations() * Million);
  state.counters["peakRSS_MB"] = PeakRssMB();
}
BENCHMARK(BM_Fetch1M_ZQueryOpenInTransaction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Open and one pass over the records reading every field, as a report or an export does.
void BM_Fetch1M_ZQueryOpenAndScan(benchmark::State& state) {
  TZConnection* conn = Connect();
  TZQuery* q = New<TZQuery>(nullptr);
  q->SetConnection(conn);
  q->SQL()->SetText(Statement);
  for (auto _ : state) {
    q->Open();
    TField* id = q->FieldByName("id");
    TField* name = q->FieldByName("name");
    TField* amount = q->FieldByName("amount");
    std::int64_t ids = 0;
    std::size_t text = 0;
    double sum = 0;
    q->DisableControls();
    for (q->First(); !q->Eof(); q->Next()) {
      ids += id->AsInteger();
      text += name->AsString().size();
      sum += amount->AsFloat();
    }
    q->EnableControls();
    benchmark::DoNotOptimize(ids);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sum);
    q->Close();
  }
  q->Free();
  conn->Free();
  state.SetItemsProcessed(state.iterations() * Million);
  state.counters["peakRSS_MB"] = PeakRssMB();
}
BENCHMARK(BM_Fetch1M_ZQueryOpenAndScan)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// A generated statement of many distinct parameters (an insert of many rows built by a program),
// each marker given its number: the cost per marker must not grow with their count.
void BM_ParseSqlParams_DistinctMarkers(benchmark::State& state) {
  std::string sql = "insert into t (a, b) values ";
  for (int i = 0; i < state.range(0); ++i) sql += (i ? ", (:A" : "(:A") + std::to_string(i) + ", :B" + std::to_string(i) + ")";
  for (auto _ : state) benchmark::DoNotOptimize(ParseSqlParams(sql, TSqlMarkerStyle::Dollar));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ParseSqlParams_DistinctMarkers)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    Cluster();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sql_bench: %s\n", e.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
