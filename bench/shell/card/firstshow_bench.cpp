// The document card's first show on the test cluster's demo database, "kwt" logged in: a document
// of its own whose current state holds 1,000 resolutions and names 1,000 recipients of the next
// one, its two lists widened to 40 columns (the dictionary points them at functions that answer the
// card's columns and more). Measured: the card shown over its three modules up to its first paint
// (it opens the states, the resolutions and the recipients), and the same with its "Резолюции"
// page chosen and painted (both grids of 40 columns). The counter server_ms is the server's share:
// the same three list calls answered and fetched on a connection of their own. What the benchmark
// made on the server goes at its end (and before its start, after an interrupted run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/shell/pgprogram.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "platform/db/db.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorcarddm.h"
#include "shell/qorlcarddm.h"
#include "shell/qormcarddm.h"
#include "shell/qorwizmcardf.h"

namespace qor::bench {
namespace {

constexpr int Rows = 1000;
constexpr int Columns = 40;
constexpr int Doc = -966001;
const std::string DocText = std::to_string(Doc);

struct TWideList {
  const char* ListID;
  const char* Function;  // the card's own
  const char* Wide;      // the benchmark's, answering its columns and more
};
const TWideList Lists[] = {{"карточка_резолюции", "fp_card_resolutions", "fp_bench_card_resolutions"},
                           {"карточка_резолюции_с", "fp_card_nextres", "fp_bench_card_nextres"}};

std::string Upper(const std::string& S) {
  std::string u = S;
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
std::string ListText(const char* Function) { return Upper(Function) + " :ID, :FOLDERBASEID, :FILTER, :ORDER"; }

// The dictionary and the demo as they were; the document with its states and rows gone.
void Restore() {
  for (const TWideList& l : Lists) {
    OwnerExec("UPDATE lists SET \"TABLENAME\" = '" + ListText(l.Function) + "' WHERE \"ROOTID\" = '" + l.ListID + "'");
    OwnerExec(std::string("DELETE FROM listfld WHERE \"ROOTID\" = '") + l.ListID + "' AND \"FIELDNAME\" LIKE 'BENCH%'");
    OwnerExec(std::string("DROP FUNCTION IF EXISTS ") + l.Wide + "(integer, integer, text, text)");
  }
  OwnerExec("DELETE FROM documents WHERE id = " + DocText);
}

// Each list answers its columns and as many more as make 40, all shown.
void Widen() {
  for (const TWideList& l : Lists) {
    const int have = std::stoi(OwnerRead(std::string("SELECT count(*) FROM listfld WHERE \"ROOTID\" = '") + l.ListID + "'"));
    std::string result = OwnerRead(std::string("SELECT pg_get_function_result('") + l.Function +
                                   "(integer, integer, text, text)'::regprocedure)");
    result.pop_back();  // "TABLE(...)": the closing parenthesis
    std::string extra, fields;
    for (int k = 1; have + k <= Columns; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "BENCH%02d", k);
      result += std::string(", \"") + name + "\" text";
      extra += std::string(", 'Значение ' || r.\"ID\" || '.") + std::to_string(k) + "'";
      fields += std::string(fields.empty() ? "" : ", ") + "('" + l.ListID + "', '" + name + "', " +
                std::to_string(have + k - 1) + ", " + std::to_string(have + k) + ", 'Столбец " + std::to_string(k) +
                "', 10, true)";
    }
    OwnerExec(std::string("CREATE FUNCTION ") + l.Wide + "(id integer, folderbaseid integer, filter text, ord text) RETURNS " +
              result + ") LANGUAGE sql STABLE AS $$ SELECT r.*" + extra + " FROM " + l.Function +
              "(id, folderbaseid, filter, ord) r $$");
    OwnerExec(std::string("GRANT EXECUTE ON FUNCTION ") + l.Wide + "(integer, integer, text, text) TO PUBLIC");
    OwnerExec("INSERT INTO listfld (\"ROOTID\", \"FIELDNAME\", \"INDEX\", \"TAG\", \"NAME\", \"DISPLAYWIDTH\", \"VISIBLE\") VALUES " +
              fields);
    OwnerExec("UPDATE lists SET \"TABLENAME\" = '" + ListText(l.Wide) + "' WHERE \"ROOTID\" = '" + l.ListID + "'");
  }
}

// An incoming letter registered today: 1,000 resolutions of its state, 1,000 named recipients of
// the next one, the employees taken in turn.
void MakeDocument() {
  OwnerExec("INSERT INTO documents (id, rootid, docdate, doctypeid, subject) VALUES (" + DocText +
            ", 'ЗАМЕР-1', current_date, 1, 'Замер карточки')");
  OwnerExec("INSERT INTO docstates (id, docid, typeid, sdate, plandate, authorid) VALUES (" + DocText + ", " + DocText +
            ", 1, current_date, current_date + 3, 27)");
  const std::string employees = "(SELECT array_agg(id ORDER BY id) AS ids FROM employees) e";
  OwnerExec("INSERT INTO resolutions (id, stateid, sender, typeid, text) SELECT " + DocText + " - g, " + DocText +
            ", 26, e.ids[1 + g % array_length(e.ids, 1)], 'Резолюция ' || g FROM generate_series(1, " +
            std::to_string(Rows) + ") g, " + employees);
  OwnerExec("INSERT INTO nextresolutions (id, stateid, newstate, sender, typeid, text) SELECT " + DocText + " - g, " +
            DocText + ", 2, 26, e.ids[1 + g % array_length(e.ids, 1)], 'Получателю ' || g FROM generate_series(1, " +
            std::to_string(Rows) + ") g, " + employees);
}

// Set up once, before the login reads the dictionary; false (the error set) when it failed.
bool Prepared(benchmark::State& State) {
  static std::string failure = "-";
  if (failure == "-") {
    failure.clear();
    if (Env("QOR_PG_PORT").empty()) {
      failure = "no test cluster: eval \"$(scripts/pg-test-cluster.sh start)\" and export QOR_PG_*";
    } else {
      try {
        Restore();
        Widen();
        MakeDocument();
      } catch (const std::exception& e) {
        failure = std::string("the set-up failed: ") + e.what();
      }
    }
  }
  if (!failure.empty()) State.SkipWithError(failure.c_str());
  return failure.empty() && LoggedIn(State, "kwt");
}

// The document open as the browser holds it ("ObjDM.ObjDS"), and the card's modules.
struct TCardHost {
  std::vector<TComponent*> Modules;
  TCardHost() {
    auto* dm = New<TDataModule>(Application, 0);
    dm->SetName("ObjDM");
    Modules.push_back(dm);
    auto* obj = Cast<TQORZeosSPList>(
        CreateListDataSet(dm, "Object", "документ", GetDescList()->FindListDesc("документ")->Params(), "", nullptr));
    obj->Params()->ParamByName("FILTER")->SetAsString("id = " + DocText);
    obj->Open();
    auto* source = New<TDataSource>(dm);
    source->SetName("ObjDS");
    source->SetDataSet(obj);
    for (auto [cls, name] : {std::pair{TCardDM::StaticClass(), "CardDM"}, std::pair{TLCardDM::StaticClass(), "LCardDM"},
                             std::pair{TMCardDM::StaticClass(), "MCardDM"}}) {
      TComponent* m = CreateComponent(cls, Application);
      m->SetName(name);
      Modules.push_back(m);
    }
  }
  ~TCardHost() {
    while (!Modules.empty()) {
      Modules.back()->Free();
      Modules.pop_back();
    }
  }
};

int RowsOf(TDataSet* DataSet) { return DataSet && DataSet->Active() ? DataSet->RecordCount() : -1; }

// The three lists the first show opens, called and fetched on the owner's connection: ms.
double ServerShare() {
  const auto start = std::chrono::steady_clock::now();
  const std::string state = OwnerRead("SELECT id FROM docstates WHERE enddate IS NULL AND docid = " + DocText);
  for (const std::string& sql : {"SELECT * FROM fp_card_states(" + DocText + ", 0, '', '')",
                                 "SELECT * FROM fp_bench_card_resolutions(" + state + ", 0, '', '')",
                                 "SELECT * FROM fp_bench_card_nextres(" + state + ", 0, '', '')"}) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(OwnerConnection());
    q->SQL()->SetText(sql);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void FirstShow(benchmark::State& state, bool ResolutionsPage) {
  if (!Prepared(state)) return;
  int resolutions = 0, recipients = 0, columns = 0;
  bool expanded = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto* host = new TCardHost();
    auto* card = New<TWizMCardForm>(Application);
    testing::ProcessEvents();
    state.ResumeTiming();
    card->Show();
    testing::ProcessEvents();
    if (ResolutionsPage) {
      testing::ClickTab(card->CardPageControl, 0);
      testing::ProcessEvents();
    }
    state.PauseTiming();
    resolutions = RowsOf(card->EventsTable());
    recipients = RowsOf(card->NextEventsTable());
    columns = card->EventsTable() ? card->EventsTable()->FieldCount() : 0;
    if (ResolutionsPage) expanded = expanded && card->Expanded();
    card->Free();
    delete host;
    testing::ProcessEvents();
    state.ResumeTiming();
  }
  state.counters["resolutions"] = resolutions;
  state.counters["recipients"] = recipients;
  state.counters["columns"] = columns;
  double server = 0;
  constexpr int Calls = 5;
  for (int i = 0; i < Calls; ++i) server += ServerShare();
  state.counters["server_ms"] = server / Calls;
  if (resolutions != Rows || recipients < Rows || columns < Columns)
    state.SkipWithError(("the card did not hold the rows: " + std::to_string(resolutions) + " resolutions, " +
                         std::to_string(recipients) + " recipients, " + std::to_string(columns) + " columns")
                            .c_str());
  if (!expanded) state.SkipWithError("the tab's click did not open the resolutions page");
  const std::string failures = TakeFailureText();
  if (!failures.empty()) state.SkipWithError(failures.c_str());
}

void BM_CardFirstShow(benchmark::State& state) { FirstShow(state, false); }
BENCHMARK(BM_CardFirstShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardFirstShowWithTheResolutionsPage(benchmark::State& state) { FirstShow(state, true); }
BENCHMARK(BM_CardFirstShowWithTheResolutionsPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor::bench

int main(int argc, char** argv) {
  const int rc = qor::bench::RunProgramBenchmarks(argc, argv);
  if (!qor::bench::Env("QOR_PG_PORT").empty()) {
    try {
      qor::bench::Restore();
    } catch (...) {
    }
  }
  return rc;
}
