// The libpq driver under failures: a statement libpq refuses to send, a COPY, and every call of the
// driver's roads failing once (injected), after which the transaction's outcome is known.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/sql/pgdriver.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/testing/timefactor.h"

using namespace qor;
using qor::test::ErrorOf;
using qor::test::Handler;

namespace {

// The function with an output parameter one of the fault table's roads calls.
std::string TwiceFunction() { return "pf_twice_" + std::to_string(::getpid()); }

// A text with n parameters (:P0 ... ) and the parameters themselves.
std::string ManyMarkers(int n) {
  std::string sql = "select 1 where 1 in (";
  for (int i = 0; i < n; ++i) sql += (i ? ",:P" : ":P") + std::to_string(i);
  return sql + ")";
}

// A road of the driver the fault table drives: its steps, and what they write when they succeed.
struct TRoad {
  const char* Name;
  std::function<void(TPgConnection&)> Run;
  const char* Ids;  // the rows it writes when it succeeds ("2", "2,3")
  bool Ends;        // the transaction: 1 committed, -1 rolled back
  int End = 0;
  bool InTransactionOnly = false;
  // Its own failure undone by design (a server refusal may then land on the undo and close).
  bool FailsByDesign = false;
  // Statements of one text that go out one by one: inside a transaction, those before a failing
  // one keep their work (the failing one's alone is not there).
  bool OneByOne = false;
  // Inside a transaction, the libpq call (PQexec, from 1) that releases a row kept in its savepoint
  // before a text of several statements, when the road has one: should the library fail it on the
  // client alone (nothing reached the server, or its answer was lost there), the transaction the
  // server holds is sound and the kept row in it, so the road goes on as if it had not failed.
  int ReleaseExec = 0;
};

class PgFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    Admin.Connect(Params);
    Table = "pf_t_" + std::to_string(::getpid());
    Admin.Execute("create table if not exists " + Table + "(id int primary key)");
    Admin.Execute("delete from " + Table);
  }
  void TearDown() override {
    SetPgFaultPlan(nullptr);
    if (Admin.Connected()) Admin.Execute("drop table if exists " + Table);
  }
  // A connection component on the test cluster, connected.
  void Connect(TZConnection* conn) {
    conn->SetHostName(Params.HostName);
    conn->SetPort(Params.Port);
    conn->SetDatabase(Params.Database);
    conn->SetUser(Params.User);
    conn->SetPassword(Params.Password);
    conn->SetProtocol("postgresql-8");
    conn->Connect();
  }
  // The server process behind a connection.
  std::string BackendOf(TPgConnection& db) {
    TSqlExecResult r = db.Execute("select pg_backend_pid()");
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsString();
  }
  // Waits until a connection's server process has ended: a COMMIT whose answer the client lost
  // may still be running there, and its rows would land in the next road's table.
  void AwaitBackendGone(const std::string& pid) {
    const auto until = std::chrono::steady_clock::now() + qor::test::ScaledSeconds(60);
    for (;;) {
      TSqlExecResult r = Admin.Execute("select count(*) from pg_stat_activity where pid = " + pid);
      r.ResultSet->Next();
      if (r.ResultSet->Value(0).AsString() == "0") return;
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the server process " << pid << " of a closed connection is still there";
        return;
      }
      ::usleep(10000);
    }
  }
  // The rows the server holds, as another session sees them.
  std::string Rows() {
    TSqlExecResult r = Admin.Execute("select coalesce(string_agg(id::text, ',' order by id), '') from " + Table);
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsString();
  }

  // The user's transaction, row 1 in it, on a fresh connection and an empty table.
  void BeginWithRow1(TPgConnection& db) {
    Admin.Execute("delete from " + Table);
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
  }
  // After a failure: the transaction goes on, takes row id and commits; the server holds rows.
  void ExpectTheTransactionGoesOn(TPgConnection& db, int id, const char* rows) {
    ASSERT_TRUE(db.Connected());
    ASSERT_TRUE(db.InTransaction());
    db.Execute("insert into " + Table + " values (" + std::to_string(id) + ")");
    db.Commit();
    EXPECT_EQ(Rows(), rows);
  }
  // After a failure that left the user's transaction failed: the next statement and the commit say
  // so, and nothing of it is saved.
  void ExpectTheTransactionFailed(TPgConnection& db) {
    ASSERT_TRUE(db.Connected());
    ASSERT_TRUE(db.InTransaction());
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Execute("insert into " + Table + " values (4)"); }),
              "current transaction is aborted, commands ignored until end of transaction block");
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Commit(); }),
              "The transaction was rolled back by the server because a statement in it failed; nothing was "
              "committed");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows(), "");
  }
  // Every road of the driver failing at each call (see the definition).
  // The roads are taken in parts (the road's place modulo parts) that run beside each other.
  void RunTable(bool inTransaction, bool doubleFaults, int part = 0, int parts = 1);
  void JudgeRoad(const TRoad& road, TPgFaultPlan& plan, bool inTransaction, std::string& written);
  std::vector<TRoad> Roads(std::string& written);

  TSqlConnectParams Params;
  TPgConnection Admin;
  std::string Table;
};

// A query whose fields the dataset refuses once they are defined, or whose first records it
// refuses once its cursor is open (the client side of its open).
class TRefusingQuery : public TZQuery {
  QOR_CLASS(TRefusingQuery, TZQuery)
  explicit TRefusingQuery(TComponent* AOwner) : TZQuery(AOwner) {}
  bool Refuse = false, RefuseFirst = false;

 protected:
  void CreateFields() override {
    TZQuery::CreateFields();
    if (Refuse) throw EDatabaseError("the fields are refused");
  }
  // After the cursor is open, as its first records are read.
  void InternalFirst() override {
    TZQuery::InternalFirst();
    if (RefuseFirst) throw EDatabaseError("the first record is refused");
  }
};

}  // namespace

// A statement libpq will not send (more than 65,535 parameters) fails alone in the user's open
// transaction, on either road: the connection takes the next statement, and the work before it
// is committed.
TEST_F(PgFaults, AStatementLibpqRefusesToSendLosesNothing) {
  TSqlParams many;
  for (int i = 0; i < 65536; ++i) many.emplace_back("P" + std::to_string(i), Variant(i));
  const std::string sql = ManyMarkers(65536);
  for (const bool savepoint : {true, false}) {
    SCOPED_TRACE(savepoint ? "in a savepoint" : "plain");
    TPgConnection db;
    BeginWithRow1(db);
    const std::string told = ErrorOf<ESqlError>([&] {
      if (savepoint)
        db.ExecuteInSavepoint(sql, many);
      else
        db.Execute(sql, many);
    });
    EXPECT_NE(told.find("65535"), std::string::npos) << told;
    ExpectTheTransactionGoesOn(db, 2, "1,2");
  }
}

// The same through the components: the query's open is refused, the save after it keeps the
// user's earlier write.
TEST_F(PgFaults, AQueryLibpqRefusesToSendLeavesTheTransactionToSave) {
  TAutoFree<TZConnection> freeConn(New<TZConnection>(nullptr));
  TZConnection* conn = freeConn.get();
  Connect(conn);
  TAutoFree<TZQuery> freeQuery(New<TZQuery>(nullptr));
  TZQuery* q = freeQuery.get();
  q->SetConnection(conn);
  q->SQL()->SetText(ManyMarkers(65536));
  ASSERT_EQ(q->Params()->Count(), 65536);
  for (int i = 0; i < 65536; ++i) q->Params()->Items(i)->SetValue(Variant(i));
  conn->StartTransaction();
  conn->ExecuteDirect("insert into " + Table + " values (1)");
  const std::string told = ErrorOf<Exception>([&] { q->Open(); });
  EXPECT_NE(told.find("65535"), std::string::npos) << told;
  EXPECT_TRUE(conn->Connected());
  EXPECT_TRUE(conn->InTransaction());
  conn->Commit();
  EXPECT_EQ(Rows(), "1");
}

// COPY passing data through the client is refused before it is sent, in Russian, on every road;
// a COPY's start that arrives all the same is ended, not answered for ever.
TEST_F(PgFaults, ACopyIsRefusedAndNoLoopSpinsOnIt) {
  TPgConnection db;
  db.Connect(Params);
  TSqlParams none;
  const std::string refused = "Команда COPY с передачей данных через программу (FROM STDIN, TO STDOUT) не выполняется";
  for (const char* sql : {"copy (select 1) to stdout", "COPY pg_class FROM STDIN", "select 1; Copy (select 2) To StdOut",
                          "-- выгрузка\nCOPY (select 1) TO STDOUT", "/* a /* nested */ comment */ copy (select 1) to stdout",
                          "copy (with w as (select 1) select * from w) to stdout", "copy pg_class (oid) from stdin",
                          "select 1; /* ; */ copy\n(select ')') to\n-- the client\nstdout"}) {
    SCOPED_TRACE(sql);
    // Refused before it goes out: nothing reaches the server.
    TPgFaultPlan counted;
    SetPgFaultPlan(&counted);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Execute(sql, none); }), refused);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.ExecuteStreamed(sql, none); }), refused);
    SetPgFaultPlan(nullptr);
    db.StartTransaction();
    SetPgFaultPlan(&counted);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.ExecuteInSavepoint(sql, none); }), refused);
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(counted.Calls[int(TPgCall::Send)] + counted.Calls[int(TPgCall::Sync)], 0);
    db.Execute("insert into " + Table + " values (1)");
    db.Commit();
    EXPECT_EQ(Rows(), "1");
    Admin.Execute("delete from " + Table);
  }
  // A name that only contains the word is no COPY.
  EXPECT_EQ(db.Execute("select 'copy to stdout' as copy_stdout").ResultSet->RowCount(), 1);

  // A COPY's start in place of a result: each loop that takes results ends it and goes on.
  for (const bool transaction : {false, true}) {
    for (const int road : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(road) + (transaction ? " in a transaction" : ""));
      TPgConnection c;
      c.Connect(Params);
      if (transaction) c.StartTransaction();
      TPgFaultPlan plan{TPgCall::Result, 1, TPgFailure::CopyOut};
      SetPgFaultPlan(&plan);
      const std::string told = ErrorOf<ESqlError>([&] {
        if (road == 0) c.Execute("select 1", none);
        if (road == 1) c.ExecuteStreamed("select 1", none);
        if (road == 2) c.ExecuteInSavepoint("select 1", none);
      });
      SetPgFaultPlan(nullptr);
      EXPECT_FALSE(plan.Spun);
      EXPECT_EQ(told, refused);
      if (c.Connected()) {
        EXPECT_EQ(c.Execute("select 1").ResultSet->RowCount(), 1);
      }
    }
  }
}

// The judge of one case of the fault table: road run under plan on a fresh connection, the user's
// row 1 there before it (inside his transaction, or committed outside one); written: the ids the
// road's steps have written so far. Its expectations come from the road's steps and the fault's
// place alone: no loop spun; a failure was told with a text; a refusal by the server never closes
// the connection; the connection takes the next statement, or it is closed; and the server holds
// the user's rows exactly when their commit was answered, the road's rows only when the steps
// that wrote them succeeded (outside a transaction, the failing statement's own row may be there
// or not), and no other statement's work undone.
void PgFaults::JudgeRoad(const TRoad& road, TPgFaultPlan& plan, bool inTransaction, std::string& written) {
  auto idsOf = [](const std::string& ids) { return ids.empty() ? std::string("1") : "1," + ids; };
  written.clear();
  Admin.Execute("delete from " + Table);
  TPgConnection db;
  db.Connect(Params);
  const std::string backend = BackendOf(db);
  if (inTransaction) db.StartTransaction();
  db.Execute("insert into " + Table + " values (1)");
  bool ok = true;
  std::string told;
  SetPgFaultPlan(&plan);
  try {
    road.Run(db);
  } catch (const Exception& e) {
    ok = false;
    told = e.Message();
  }
  SetPgFaultPlan(nullptr);
  EXPECT_FALSE(plan.Spun) << "a loop spun";
  if (plan.Nth == 0) {
    EXPECT_TRUE(ok) << told;
  }
  if (!ok) {
    EXPECT_FALSE(told.empty());
  }
  if (inTransaction && road.ReleaseExec && plan.Call == TPgCall::Exec && plan.Nth == road.ReleaseExec &&
      plan.Then.Nth == 0 &&
      (plan.Failure == TPgFailure::Refused || plan.Failure == TPgFailure::FatalError ||
       plan.Failure == TPgFailure::CopyOut)) {
    EXPECT_TRUE(ok) << "a release failed on the client alone failed the road: " << told;
  }
  // The server refused a statement: that is no lost line.
  const bool refusal = plan.Fired && plan.Call == TPgCall::Send && !plan.ThenFired && !road.FailsByDesign &&
                       (plan.Failure == TPgFailure::ServerRefuses || plan.Failure == TPgFailure::ParseRefuses ||
                        plan.Failure == TPgFailure::RunsThenRefuses);
  if (refusal) {
    EXPECT_TRUE(db.Connected()) << "a refusal closed the connection: " << told;
  }
  // What the client knows of the transaction; unknown: a COMMIT that may have reached the server.
  enum { Unknown, Committed, Gone } outcome = Unknown;
  if (db.Connected()) {
    // A later statement runs (in a transaction that failed: it says so).
    try {
      db.Execute("select 1");
    } catch (const ESqlError& e) {
      if (db.Connected()) {
        EXPECT_EQ(e.SqlState(), "25P02") << "the next statement: " << e.Message();
      } else {
        // The break is found by the next statement that goes out.
        EXPECT_EQ(e.SqlState(), "08006") << "the next statement: " << e.Message();
      }
    }
    if (!inTransaction) {
      EXPECT_FALSE(db.InTransaction()) << "a transaction was left open";
      outcome = Committed;
    } else if (!db.Connected()) {
      if (!(road.Ends && road.End > 0)) outcome = Gone;
    } else if (db.InTransaction()) {
      try {
        db.Commit();
        outcome = Committed;
      } catch (const ESqlError&) {
        outcome = Gone;
      }
    } else if (road.Ends) {
      outcome = ok ? (road.End > 0 ? Committed : Gone) : Unknown;
    } else {
      ADD_FAILURE() << "the transaction ended by itself";
    }
  } else if (!inTransaction) {
    outcome = Committed;
  } else if (!(road.Ends && road.End > 0)) {
    outcome = Gone;
  }
  db.Disconnect();
  AwaitBackendGone(backend);
  const std::string rows = Rows();
  if (!inTransaction) {
    // Each statement commits alone: the failing one's row may have been written before the
    // client failed on its answer.
    const std::string all = idsOf(road.Ids), done = idsOf(ok ? road.Ids : written);
    EXPECT_TRUE(rows.rfind(done, 0) == 0 && all.rfind(rows, 0) == 0 &&
                (ok ? rows == done : true))
        << rows << " (" << told << ")";
  } else if (outcome == Committed && !ok && road.OneByOne) {
    EXPECT_TRUE(rows == idsOf(written) || rows == idsOf(road.Ids)) << rows << " (" << told << ")";
  } else if (outcome == Committed) {
    EXPECT_EQ(rows, idsOf(ok ? road.Ids : written)) << told;
  } else if (outcome == Gone) {
    EXPECT_EQ(rows, "");
  } else if (road.End < 0) {
    // A rollback whose answer never came: nothing of the transaction can have been saved.
    EXPECT_EQ(rows, "") << told;
  } else {
    // A commit whose answer never came: all of the transaction or nothing.
    EXPECT_TRUE(rows == "" || rows == idsOf(road.Ids)) << rows << " (" << told << ")";
  }
}

// The driver's roads the fault table drives, each with the rows its steps write; written takes the
// ids a road of several steps has written so far (its later steps may fail alone).
std::vector<TRoad> PgFaults::Roads(std::string& written) {
  const std::string twice = TwiceFunction(), insert2 = "insert into " + Table + " values (cast(:ID as int))";
  auto readAll = [](TSqlExecResult r, int rows) {
    int n = 0;
    while (r.ResultSet && r.ResultSet->Next()) ++n;
    if (n != rows) throw EDatabaseError("rows read: " + std::to_string(n));
  };
  auto write = [&written](const std::string& id) { written += (written.empty() ? "" : ",") + id; };
  return {
      {"open streamed",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteStreamed("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p), 40);
       },
       "", false},
      {"open whole",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.Execute("select g from generate_series(1, cast(:N as int)) g", p), 40);
       },
       "", false},
      {"open whole without parameters",
       [=, this](TPgConnection& db) { readAll(db.Execute("select g from generate_series(1, 40) g"), 40); }, "", false},
      {"a row written",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.Execute(insert2, p);
       },
       "2", false},
      {"a text of several statements",
       [=, this](TPgConnection& db) {
         readAll(db.Execute("insert into " + Table + " values (2); select g from generate_series(1, 3) g"), 3);
       },
       "2", false},
      {"a text of several statements with parameters",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         readAll(db.Execute(insert2 + "; select g from generate_series(1, cast(:ID as int)) g", p), 2);
       },
       "2", false, 0, false, false, true},
      {"a text of several statements in a savepoint",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         readAll(db.ExecuteInSavepoint(insert2 + "; select g from generate_series(1, cast(:ID as int)) g", p), 2);
       },
       "2", false},
      {"an open in a savepoint",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteInSavepoint("select g from generate_series(1, cast(:N as int)) g", p), 40);
       },
       "", false},
      {"an open streamed in a savepoint",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteInSavepoint("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p, true),
                 40);
       },
       "", false},
      {"an open streamed in a savepoint, half read when the next statement goes out",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         TSqlExecResult r =
             db.ExecuteInSavepoint("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p, true);
         for (int i = 0; i < 5; ++i)
           if (!r.ResultSet->Next()) throw EDatabaseError("rows read: " + std::to_string(i));
         TSqlParams none;
         readAll(db.Execute("select 1", none), 1);
         readAll(std::move(r), 35);
       },
       "", false},
      {"a row written and streamed in a savepoint",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         readAll(db.ExecuteInSavepoint(insert2 + " returning id", p, true), 1);
       },
       "2", false},
      {"a row written in a savepoint",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2 + " returning id", p);
       },
       "2", false},
      {"a row kept in its savepoint, released with the next statement's pipeline",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, none;
         db.ExecuteInSavepoint(insert2 + " returning id", p);
         write("2");
         readAll(db.ExecuteInSavepoint("select g from generate_series(1, 3) g", none), 3);
       },
       "2", false},
      {"a row kept in its savepoint, released before a plain statement",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         readAll(db.Execute("select 1"), 1);
       },
       "2", false},
      {"a row kept in its savepoint, released before a statement with parameters",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, n = {{"N", 1}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         readAll(db.Execute("select cast(:N as int)", n), 1);
       },
       "2", false},
      {"a row kept in its savepoint, released before a text of several statements",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         readAll(db.Execute("insert into " + Table + " values (3); select g from generate_series(1, 3) g"), 3);
       },
       "2,3", false, 0, false, false, false, 1},
      {"a row kept in its savepoint, released before a text of several statements with parameters",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, p3 = {{"ID", 3}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         readAll(db.Execute(insert2 + "; select g from generate_series(1, cast(:ID as int)) g", p3), 3);
       },
       "2,3", false, 0, false, false, true, 1},
      {"a row kept in its savepoint, then a text with parameters that commits",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, p3 = {{"ID", 3}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         db.Execute(insert2 + "; commit", p3);
       },
       "2,3", true, 1, false, false, true, 1},
      {"a row kept in its savepoint, then the user's savepoint and a row in it",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, p3 = {{"ID", 3}};
         db.ExecuteInSavepoint(insert2, p);
         write("2");
         db.Savepoint("mine");
         db.Execute(insert2, p3);
         write("3");
         db.ReleaseSavepoint("mine");
       },
       "2,3", false, 0, true},
      {"two rows kept in turn, the first one's undo after the second",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, p3 = {{"ID", 3}};
         const std::uint64_t first = db.ExecuteInSavepoint(insert2 + " returning id", p).KeptStatement;
         write("2");
         db.ExecuteInSavepoint(insert2 + " returning id", p3);
         write("3");
         if (db.UndoStatement(first)) throw EDatabaseError("the first one's undo undid something");
       },
       "2,3", false, 0, true},
      {"a row kept in its savepoint, then commit",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2 + " returning id", p);
         write("2");
         db.Commit();
       },
       "2", true, 1, true},
      {"a row kept in its savepoint, undone by its caller",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         if (!db.UndoStatement(db.ExecuteInSavepoint(insert2 + " returning id", p).KeptStatement))
           throw EDatabaseError("the undo said the row was released");
         // As the connection component tells it.
         if (!db.Connected()) throw EDatabaseError("the undo lost the connection");
       },
       "", false, 0, true},
      {"a row streamed in its savepoint, undone by its caller half read",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         TSqlExecResult r = db.ExecuteInSavepoint(
             "with w as (" + insert2 + " returning id) select w.id, repeat('x', g) from w, generate_series(1, 40) g", p,
             true);
         if (!r.ResultSet || !r.ResultSet->Next()) throw EDatabaseError("no first row");
         if (!db.UndoStatement(r.KeptStatement)) throw EDatabaseError("the undo said the row was released");
         if (!db.Connected()) throw EDatabaseError("the undo lost the connection");
       },
       "", false, 0, true},
      {"commit", [](TPgConnection& db) { db.Commit(); }, "", true, 1, true},
      {"rollback", [](TPgConnection& db) { db.Rollback(); }, "", true, -1, true},
      {"a row in savepoint steps",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         ExecInSavepoint(db, [&] { db.Execute(insert2, p); });
       },
       "2", false},
      {"a row refused after its write, undone by savepoint steps",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"ID", 3}};
         try {
           ExecInSavepoint(db, [&] {
             db.Execute(insert2, p);
             throw EAbort("refused by the caller");
           });
         } catch (const EAbort&) {
         }
       },
       "", false, 0, true, true},
      {"a procedure with output parameters",
       [=, this](TPgConnection& db) {
         TSqlParams p = {{"A", 21}, {"B", Variant()}};
         p[1].Direction = TSqlParamDirection::Output;
         db.Execute("select * from " + twice + "(cast(:A as int))", p);
         if (p[1].Value.AsInteger() != 42) throw EDatabaseError("output parameter " + p[1].Value.AsString());
       },
       "", false},
  };
}

// The lever: every call into libpq on each of the driver's roads fails once, in each way that
// call can fail (the second fault, when asked for: every call of the undo after a refusal failing
// too), each case judged by JudgeRoad.
void PgFaults::RunTable(bool inTransaction, bool doubleFaults, int part, int parts) {
  const std::string twice = TwiceFunction();
  // The ids a road of several steps has written so far (its later steps may fail alone).
  std::string written;
  const std::vector<TRoad> roads = Roads(written);
  Admin.Execute("create or replace function " + twice + "(a int, out b int) language sql as 'select a * 2'");
  int cases = 0;
  auto runCase = [&](const TRoad& road, TPgFaultPlan& plan) {
    ++cases;
    JudgeRoad(road, plan, inTransaction, written);
  };

  const std::vector<std::pair<TPgCall, std::vector<TPgFailure>>> ways = {
      {TPgCall::Send, {TPgFailure::Refused, TPgFailure::Lost, TPgFailure::ServerRefuses, TPgFailure::CopiesOut,
                       TPgFailure::ParseRefuses, TPgFailure::RunsThenRefuses}},
      {TPgCall::Sync, {TPgFailure::Refused, TPgFailure::Lost}},
      {TPgCall::Exec, {TPgFailure::Refused, TPgFailure::FatalError, TPgFailure::Lost, TPgFailure::CopyOut,
                       TPgFailure::ServerRefuses, TPgFailure::ParseRefuses}},
      {TPgCall::Result, {TPgFailure::FatalError, TPgFailure::Lost, TPgFailure::CopyOut}},
  };
  const char* const callNames[] = {"send", "pipeline", "exec", "result"};
  const char* const failureNames[] = {"refused", "fatal error", "lost", "copy out", "refused by the server",
                                      "a copy out run", "refused at parse time", "run, then refused"};
  for (std::size_t place = 0; place < roads.size(); ++place) {
    const TRoad& road = roads[place];
    if (int(place % std::size_t(parts)) != part) continue;
    if (road.InTransactionOnly && !inTransaction) continue;
    TPgFaultPlan count;
    {
      SCOPED_TRACE(road.Name);
      runCase(road, count);
    }
    if (!doubleFaults) {
      for (const auto& [call, failures] : ways) {
        for (int n = 1; n <= count.Calls[int(call)]; ++n) {
          for (const TPgFailure failure : failures) {
            SCOPED_TRACE(std::string(road.Name) + ": " + callNames[int(call)] + " call " + std::to_string(n) + " " +
                         failureNames[int(failure)]);
            TPgFaultPlan plan{call, n, failure};
            runCase(road, plan);
            EXPECT_TRUE(plan.Fired);
          }
        }
      }
      continue;
    }
    // The server refuses each statement sent in turn; then each call of the undo that follows (and
    // of anything after it) fails too.
    for (int n = 1; n <= count.Calls[int(TPgCall::Send)]; ++n) {
      TPgFaultPlan once{TPgCall::Send, n, TPgFailure::ServerRefuses};
      {
        SCOPED_TRACE(std::string(road.Name) + ": send call " + std::to_string(n) + " refused by the server");
        runCase(road, once);
      }
      for (const auto& [call, failures] : ways) {
        if (call != TPgCall::Exec && call != TPgCall::Send) continue;
        const int after = once.Calls[int(call)] - once.CallsAtFire[int(call)];
        for (int m = 1; m <= after; ++m) {
          for (const TPgFailure failure : failures) {
            SCOPED_TRACE(std::string(road.Name) + ": send call " + std::to_string(n) + " refused by the server, then " +
                         callNames[int(call)] + " call " + std::to_string(m) + " after it " +
                         failureNames[int(failure)]);
            TPgFaultPlan plan{TPgCall::Send, n, TPgFailure::ServerRefuses};
            plan.Then = {call, m, failure};
            runCase(road, plan);
            EXPECT_TRUE(plan.ThenFired);
          }
        }
      }
    }
  }
  Admin.Execute("drop function " + twice + "(int)");
  RecordProperty("cases", cases);
}

TEST_F(PgFaults, EveryCallOfEveryRoadFailingOnceLeavesTheOutcomeKnown1) { RunTable(true, false, 0, 3); }

TEST_F(PgFaults, EveryCallOfEveryRoadFailingOnceLeavesTheOutcomeKnown2) { RunTable(true, false, 1, 3); }

TEST_F(PgFaults, EveryCallOfEveryRoadFailingOnceLeavesTheOutcomeKnown3) { RunTable(true, false, 2, 3); }

TEST_F(PgFaults, EveryCallOfEveryRoadOutsideATransactionFailingOnceLeavesTheOutcomeKnown) { RunTable(false, false); }

TEST_F(PgFaults, AFaultInTheUndoAfterARefusalLeavesTheOutcomeKnown) { RunTable(true, true); }

// The driver's marks, each where it could be wrong: a disconnect asked for from inside the wait of
// a statement in its savepoint's pipeline (the close-after-wait mark) closes the connection once
// the wait ends, and the user's unsaved row goes with the server's rollback; the mark of the
// transaction a streamed statement was sent in answers for the connection while rows arrive, and
// the connection's own state again once they are read.
TEST_F(PgFaults, TheDriversMarksHoldAtTheirEdges) {
  {
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
    TSqlParams none;
    int asked = 0;
    TSqlWaitScope scope([&](std::uint64_t) {
      if (++asked == 2) db.Disconnect();
      return false;
    });
    const std::string told = ErrorOf<ESqlError>([&] { db.ExecuteInSavepoint("select pg_sleep(0.5)", none); });
    EXPECT_EQ(told, "Соединение с базой данных закрыто, пока запрос ждал ответа сервера: запрос прерван.");
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(db.InTransaction());
  }
  EXPECT_EQ(Rows(), "");
  {
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    TSqlParams none;
    TSqlExecResult r = db.ExecuteStreamed("select g from generate_series(1, 3) g", none);
    EXPECT_TRUE(db.InTransaction()) << "while the rows arrive";
    while (r.ResultSet->Next()) {
    }
    EXPECT_TRUE(db.InTransaction()) << "once they are read";
    db.Rollback();
    r = db.ExecuteStreamed("select g from generate_series(1, 3) g", none);
    EXPECT_FALSE(db.InTransaction()) << "sent outside a transaction";
  }
}

// An open inside the user's transaction that fails on the client after its statement ran (a value
// the dataset cannot read, fields it refuses, first records it refuses, a statement without rows,
// a refresh whose rows it refuses, a written row whose returned values it cannot take) leaves none
// of the statement's work behind: the user is told once, the connection takes the next statement,
// and the save keeps his own rows only.
TEST_F(PgFaults, AnOpenThatFailsOnTheClientLeavesNothingBehind) {
  static const bool defined = [] {
    DefineClass<TRefusingQuery>();
    return true;
  }();
  (void)defined;
  // Writes row a, then returns it with a value no client number holds when bad.
  const std::string writes = "pf_writes_" + std::to_string(::getpid());
  Admin.Execute("create or replace function " + writes + "(a int, bad bool) returns table(id int, v numeric) "
                "language sql as 'insert into " + Table + " values ($1); "
                "select $1, case when $2 then 1e400 else 1 end'");
  const std::string unreadable = "Column \"v\": the server's value \"1" + std::string(400, '0') + "\" cannot be read as";
  // An open of sql, the fields or the first records refused when asked.
  auto opens = [](std::string sql, bool refuseFields = false, bool refuseFirst = false) {
    return [=](TRefusingQuery* q) {
      q->Refuse = refuseFields;
      q->RefuseFirst = refuseFirst;
      q->SQL()->SetText(sql);
      q->Open();
    };
  };
  const std::string lost = "Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не сохранено";
  const struct {
    const char* What;
    std::function<void(TRefusingQuery*)> Fail;
    std::string Told;  // the start of what the user is told
    const char* Saved;  // nullptr: the line breaks (Breaks) and the transaction is lost
    TPgFaultPlan Breaks = {};
  } cases[] = {
      {"a value the dataset cannot read", opens("select * from " + writes + "(2, true)"), unreadable, "1"},
      {"fields the dataset refuses", opens("select * from " + writes + "(2, false)", true), "the fields are refused",
       "1"},
      {"the first records refused once the cursor is open", opens("select * from " + writes + "(2, false)", false, true),
       "the first record is refused", "1"},
      {"a statement without rows", opens("insert into " + Table + " values (2)"), "Can not open a Resultset", "1"},
      {"a refresh whose rows the dataset cannot read",
       [&](TRefusingQuery* q) {
         q->SQL()->SetText("select * from " + writes + "(cast(:A as int), cast(:BAD as boolean))");
         q->ParamByName("A")->SetValue(Variant(2));
         q->ParamByName("BAD")->SetValue(Variant(false));
         q->Open();
         q->ParamByName("A")->SetValue(Variant(3));
         q->ParamByName("BAD")->SetValue(Variant(true));
         q->Refresh();
       },
       unreadable, "1,2"},
      {"a written row whose returned values the dataset cannot take",
       [&](TRefusingQuery* q) {
         q->SQL()->SetText("select id, 1::numeric as v from " + Table + " where false");
         auto* upd = New<TZUpdateSQL>(q);
         upd->InsertSQL()->SetText("insert into " + Table + " values (cast(:ID as int)) returning id, 1e400 as v");
         q->SetUpdateObject(upd);
         q->Open();
         q->Append();
         q->FieldByName("ID")->SetValue(Variant(2));
         q->Post();
       },
       unreadable, "1"},
      // The undo of a value the dataset cannot read is the open's one PQexec.
      {"a line that breaks under the undo", opens("select * from " + writes + "(2, true)"), lost, nullptr,
       {TPgCall::Exec, 1, TPgFailure::Lost}},
      // Results: the savepoint's, its end, the first row; then the second breaks.
      {"a line that breaks under the rows",
       opens("select g, repeat('x', 100000) as pad from generate_series(1, 20) g"), lost, nullptr,
       {TPgCall::Result, 4, TPgFailure::Lost}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Admin.Execute("delete from " + Table);
    TAutoFree<TZConnection> freeConn(New<TZConnection>(nullptr));
    TZConnection* conn = freeConn.get();
    Connect(conn);
    TAutoFree<TRefusingQuery> freeQuery(New<TRefusingQuery>(nullptr));
    TRefusingQuery* q = freeQuery.get();
    q->SetConnection(conn);
    conn->StartTransaction();
    conn->ExecuteDirect("insert into " + Table + " values (1)");
    TPgFaultPlan plan = c.Breaks;
    SetPgFaultPlan(&plan);
    const std::string told = ErrorOf<Exception>([&] { c.Fail(q); });
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(told.rfind(c.Told, 0), 0u) << told;
    EXPECT_EQ(told.find(c.Told, 1), std::string::npos) << "told twice: " << told;
    if (!c.Saved) {
      EXPECT_TRUE(plan.Fired);
      EXPECT_FALSE(q->Active());
      EXPECT_TRUE(conn->TransactionLost());
      EXPECT_EQ(ErrorOf<ESqlError>([&] { conn->Commit(); }).rfind(lost, 0), 0u);
      EXPECT_EQ(Rows(), "");
      continue;
    }
    EXPECT_TRUE(conn->Connected());
    EXPECT_TRUE(conn->InTransaction());
    EXPECT_EQ(conn->ExecuteDirect("update " + Table + " set id = id where id = 1"), 1);
    conn->Commit();
    EXPECT_EQ(Rows(), c.Saved);
  }
  Admin.Execute("drop function " + writes + "(int, bool)");
}

// The statement kept in its savepoint (the driver's one state between calls), at each edge: rows
// let go half-read while the statement fails after them (undone alone: the transaction goes on,
// and the failure is the connection's last error, there being no caller to raise it to); the
// user's own savepoints around it (his ROLLBACK TO an outer one takes the kept row with it, and a
// savepoint of his after it is not released by its release); a disconnect (nothing of it reaches
// the next session's first statement); and an undo once the next statement has released it (the
// work is the transaction's then: nothing to undo).
TEST_F(PgFaults, TheKeptStatementHoldsAtItsEdges) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  auto fresh = [&](TPgConnection& db) { BeginWithRow1(db); };
  {
    SCOPED_TRACE("let go half-read, failing after its rows");
    TPgConnection db;
    fresh(db);
    // Its first row writes (a writing CTE or a set-returning function would run whole before any
    // row goes out).
    const std::string put = "pf_put_" + std::to_string(::getpid());
    Admin.Execute("create or replace function " + put + "(a int) returns int language sql as 'insert into " + Table +
                  " values ($1) returning id'");
    TSqlParams p = {{"ID", 2}};
    {
      TSqlExecResult r = db.ExecuteInSavepoint("select case when g = 1 then " + put +
                                                   "(cast(:ID as int)) end, 100 / (20000 - g) "
                                                   "from generate_series(1, 40000) g",
                                               p, true);
      ASSERT_TRUE(r.ResultSet && r.ResultSet->Next());
    }
    Admin.Execute("drop function " + put + "(int)");
    EXPECT_EQ(db.LastErrorText(), "division by zero");
    EXPECT_EQ(db.Execute("select 1").ResultSet->RowCount(), 1);
    db.Commit();
    EXPECT_EQ(Rows(), "1");
  }
  {
    SCOPED_TRACE("the user's savepoints");
    TPgConnection db;
    fresh(db);
    db.Savepoint("outer_sp");
    TSqlParams p2 = {{"ID", 2}}, p3 = {{"ID", 3}}, p4 = {{"ID", 4}};
    db.ExecuteInSavepoint(insert, p2);
    db.RollbackToSavepoint("outer_sp");
    db.ExecuteInSavepoint(insert, p3);
    db.Savepoint("mine");
    db.Execute(insert, p4);
    db.RollbackToSavepoint("mine");
    db.ReleaseSavepoint("mine");
    db.Commit();
    EXPECT_EQ(Rows(), "1,3");
  }
  {
    SCOPED_TRACE("a disconnect");
    TPgConnection db;
    fresh(db);
    TSqlParams p = {{"ID", 2}}, none;
    db.ExecuteInSavepoint(insert, p);
    db.Disconnect();
    fresh(db);
    TPgFaultPlan counted;
    SetPgFaultPlan(&counted);
    db.ExecuteInSavepoint("select 1", none);
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(counted.Calls[int(TPgCall::Send)], 2) << "a release of the old session's savepoint went out";
    db.Commit();
    EXPECT_EQ(Rows(), "1");
  }
  {
    SCOPED_TRACE("an undo after the next statement");
    TPgConnection db;
    fresh(db);
    TSqlParams p = {{"ID", 2}};
    const std::uint64_t kept = db.ExecuteInSavepoint(insert, p).KeptStatement;
    db.Execute("select 1");
    EXPECT_FALSE(db.UndoStatement(kept));
    EXPECT_TRUE(db.Connected());
    db.Commit();
    EXPECT_EQ(Rows(), "1,2");
  }
}

// An undo names its statement: a handler that runs inside an open (its filter, its calculated
// fields) and sends another statement on the same connection leaves the open's statement no
// longer kept. The open that fails after it undoes nothing: it says its work stays in the
// transaction, and the other statement's work stays as its dataset shows it.
TEST_F(PgFaults, AnUndoTouchesOnlyItsOwnStatement) {
  const std::string kept = TZAbstractConnection::StatementKeptText;
  const struct {
    const char* What;
    bool Calc;      // the handler: calculated fields (else the filter)
    bool Opens;     // it opens another query (else it runs a plain statement)
  } cases[] = {
      {"a filter handler that opens another query", false, true},
      {"a filter handler that runs a plain statement", false, false},
      {"a calculated fields handler that opens another query", true, true},
      {"a calculated fields handler that runs a plain statement", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Admin.Execute("delete from " + Table);
    TAutoFree<TZConnection> freeConn(New<TZConnection>(nullptr));
    TZConnection* conn = freeConn.get();
    Connect(conn);
    TAutoFree<TZQuery> freeA(New<TZQuery>(nullptr)), freeB(New<TZQuery>(nullptr));
    TZQuery* a = freeA.get();
    TZQuery* b = freeB.get();
    a->SetConnection(conn);
    b->SetConnection(conn);
    a->SQL()->SetText("insert into " + Table + " values (2) returning id");
    b->SQL()->SetText("insert into " + Table + " values (3) returning id");
    bool ran = false;
    auto handler = [&] {
      if (!ran) {
        ran = true;
        if (c.Opens)
          b->Open();
        else
          conn->ExecuteDirect("insert into " + Table + " values (3)");
      }
      throw EDatabaseError("the handler refused");
    };
    if (c.Calc) {
      auto* calc = New<TIntegerField>(a);
      calc->SetFieldName("CALC");
      calc->SetFieldKind(fkCalculated);
      calc->SetDataSet(a);
      auto* id = New<TIntegerField>(a);
      id->SetFieldName("ID");
      id->SetDataSet(a);
      a->OnCalcFields = Handler<TDataSetNotifyEvent>([&](TDataSet*) { handler(); });
    } else {
      a->SetFiltered(true);
      a->OnFilterRecord = Handler<TFilterRecordEvent>([&](TDataSet*, bool&) { handler(); });
    }
    conn->StartTransaction();
    conn->ExecuteDirect("insert into " + Table + " values (1)");
    const std::string told = ErrorOf<Exception>([&] { a->Open(); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(told, "the handler refused\n" + kept);
    EXPECT_FALSE(a->Active());
    if (c.Opens) {
      ASSERT_TRUE(b->Active());
      EXPECT_EQ(b->FieldByName("ID")->AsInteger(), 3);
    }
    ASSERT_TRUE(conn->Connected());
    ASSERT_TRUE(conn->InTransaction());
    conn->Commit();
    EXPECT_EQ(Rows(), "1,2,3");
  }
}

// A statement the server refuses, in whatever phase (the text parsed and refused, run and refused),
// after a row kept in its savepoint: the row's work stays as its caller was told, or the whole
// transaction fails and says so; never a transaction that goes on without it. A statement in a
// savepoint of its own is undone alone.
TEST_F(PgFaults, ARefusalInAnyPhaseUndoesNoOtherStatementsWork) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const char* const syntax = "syntax error at or near \"selec\"";
  const char* const zero = "division by zero";
  const struct {
    const char* What;
    std::function<void(TPgConnection&)> Next;
    const char* Says;
    bool Alone;  // in a savepoint of its own: undone alone, the transaction goes on
  } cases[] = {
      {"a plain text refused at parse time", [](TPgConnection& db) { db.Execute("selec 1"); }, syntax, false},
      {"a plain text refused at run time", [](TPgConnection& db) { db.Execute("select 1/0"); }, zero, false},
      {"a text of several statements refused at parse time",
       [](TPgConnection& db) { db.Execute("select 1; selec 2"); }, syntax, false},
      {"a text of several statements refused at run time",
       [](TPgConnection& db) { db.Execute("select 1; select 1/0"); }, zero, false},
      {"a statement with parameters refused at parse time",
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("selec cast(:N as int)", p);
       },
       syntax, false},
      {"a text of several statements with parameters, its second refused at parse time",
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int); selec 2", p);
       },
       syntax, false},
      {"a streamed statement refused at parse time",
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteStreamed("selec 1", none);
       },
       syntax, false},
      {"a statement in its savepoint refused at parse time",
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteInSavepoint("selec 1", none);
       },
       syntax, true},
      {"a statement in its savepoint refused at run time",
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteInSavepoint("select 1/0", none);
       },
       zero, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPgConnection db;
    BeginWithRow1(db);
    TSqlParams p2 = {{"ID", 2}};
    db.ExecuteInSavepoint(insert, p2);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { c.Next(db); }).rfind(c.Says, 0), 0u);
    ASSERT_TRUE(db.Connected());
    // Whichever way the driver chose, row 2 is never missing from a transaction that goes on.
    bool goesOn = true;
    try {
      db.Execute("insert into " + Table + " values (4)");
    } catch (const ESqlError& e) {
      goesOn = false;
      EXPECT_FALSE(c.Alone) << e.Message();
      EXPECT_EQ(e.SqlState(), "25P02") << e.Message();
    }
    if (goesOn) {
      db.Commit();
      EXPECT_EQ(Rows(), "1,2,4");
    } else {
      EXPECT_THROW(db.Commit(), ESqlError);
      EXPECT_EQ(Rows(), "");
    }
  }
}

// A transaction ended by a statement of the caller's own, in each spelling, through every road
// (plain, with parameters, in a savepoint, streamed), after a row kept in its savepoint: it ends as
// the server ended it, the connection takes the next statement, and what the server holds is what
// the word did. A COMMIT of a failed transaction says that nothing was saved.
TEST_F(PgFaults, ATransactionsEndThroughEveryRoadLeavesTheConnectionUsable) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const struct {
    const char* Word;
    bool Commits;
  } words[] = {
      {"commit", true},  {"COMMIT WORK", true}, {"end", true},       {"End Transaction", true},
      {"/* a comment */ commit;", true},        {"rollback", false}, {"ABORT WORK", false},
      {"rollback transaction", false},
  };
  const struct {
    const char* Name;
    std::function<void(TPgConnection&, const std::string&)> Run;
  } roads[] = {
      {"plain", [](TPgConnection& db, const std::string& w) { db.Execute(w); }},
      {"with parameters",
       [](TPgConnection& db, const std::string& w) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int); " + w, p);
       }},
      {"in a savepoint",
       [](TPgConnection& db, const std::string& w) {
         TSqlParams none;
         db.ExecuteInSavepoint(w, none);
       }},
      {"streamed",
       [](TPgConnection& db, const std::string& w) {
         TSqlParams none;
         db.ExecuteStreamed(w, none);
       }},
  };
  for (const auto& road : roads) {
    for (const auto& w : words) {
      SCOPED_TRACE(std::string(road.Name) + ": " + w.Word);
      TPgConnection db;
      BeginWithRow1(db);
      TSqlParams p2 = {{"ID", 2}};
      db.ExecuteInSavepoint(insert, p2);
      EXPECT_EQ(ErrorOf<ESqlError>([&] { road.Run(db, w.Word); }), "no exception");
      ASSERT_TRUE(db.Connected());
      EXPECT_FALSE(db.InTransaction());
      EXPECT_EQ(Rows(), w.Commits ? "1,2" : "");
      db.Execute("insert into " + Table + " values (5)");
      EXPECT_EQ(Rows(), w.Commits ? "1,2,5" : "5");
    }
    // The transaction had failed: its COMMIT is the server's ROLLBACK, and the caller is told.
    if (std::string_view(road.Name) == "with parameters") continue;  // its first statement fails first
    for (const char* word : {"commit", "end"}) {
      SCOPED_TRACE(std::string(road.Name) + ": " + word + " of a failed transaction");
      TPgConnection db;
      BeginWithRow1(db);
      EXPECT_THROW(db.Execute("select 1/0"), ESqlError);
      EXPECT_EQ(ErrorOf<ESqlError>([&] { road.Run(db, word); }),
                "The transaction was rolled back by the server because a statement in it failed; nothing was "
                "committed");
      ASSERT_TRUE(db.Connected());
      EXPECT_FALSE(db.InTransaction());
      EXPECT_EQ(Rows(), "");
    }
  }
}

// The kept statement's release fails where it goes out (the server refuses it: a cancel that
// lands on it, any error there), ahead of each kind of next statement: going back to its
// savepoint would undo work its caller was told is done, so the transaction fails as a whole and
// the failure says so; the connection stays usable.
TEST_F(PgFaults, AFailedReleaseFailsTheTransactionAsAWhole) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const std::string failed =
      "division by zero\nТранзакция прервана: точку сохранения предыдущего запроса не удалось освободить; "
      "ничего из сделанного в транзакции не будет сохранено, её нужно отменить";
  const struct {
    const char* What;
    TPgCall Call;  // the release's call, the first of its kind
    std::function<void(TPgConnection&)> Next;
  } cases[] = {
      {"a statement in its savepoint", TPgCall::Send,
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteInSavepoint("select 1", none);
       }},
      {"a plain text", TPgCall::Send, [](TPgConnection& db) { db.Execute("select 1"); }},
      {"a text of several statements (released on its own)", TPgCall::Exec,
       [](TPgConnection& db) { db.Execute("select 1; select 2"); }},
      {"a statement with parameters", TPgCall::Send,
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int)", p);
       }},
      {"a streamed statement", TPgCall::Send,
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteStreamed("select g from generate_series(1, 3) g", none);
       }},
      {"a text of several statements with parameters (released on its own)", TPgCall::Exec,
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int); select 2", p);
       }},
      {"the user's savepoint", TPgCall::Send, [](TPgConnection& db) { db.Savepoint("mine"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPgConnection db;
    BeginWithRow1(db);
    TSqlParams p2 = {{"ID", 2}};
    db.ExecuteInSavepoint(insert, p2);
    TPgFaultPlan plan{c.Call, 1, TPgFailure::ServerRefuses};
    SetPgFaultPlan(&plan);
    const std::string told = ErrorOf<ESqlError>([&] { c.Next(db); });
    SetPgFaultPlan(nullptr);
    EXPECT_TRUE(plan.Fired);
    EXPECT_EQ(told, failed);
    ExpectTheTransactionFailed(db);
  }
}

// The kept statement's release answered with a failure made on the client (the server never saw
// it, the transaction it holds is sound): its work is the transaction's either way, and the text
// behind it runs as if the release had gone out.
TEST_F(PgFaults, AReleaseFailedOnTheClientAloneCostsNothing) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  for (const TPgFailure failure : {TPgFailure::FatalError, TPgFailure::CopyOut}) {
    SCOPED_TRACE(failure == TPgFailure::FatalError ? "a failed result" : "a COPY's start");
    TPgConnection db;
    BeginWithRow1(db);
    TSqlParams p2 = {{"ID", 2}};
    db.ExecuteInSavepoint(insert, p2);
    TPgFaultPlan plan{TPgCall::Exec, 1, failure};
    SetPgFaultPlan(&plan);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Execute("insert into " + Table + " values (3); select 1"); }),
              "no exception");
    SetPgFaultPlan(nullptr);
    EXPECT_TRUE(plan.Fired);
    ExpectTheTransactionGoesOn(db, 4, "1,2,3,4");
  }
}

// A COPY whose rows the server sent all the same (the check let it through) ran to its end and
// wrote nothing: it is refused, and the transaction and the user's work in it go on, on every road.
TEST_F(PgFaults, ACopyOutThatRanCostsNothing) {
  const std::string refused = "Команда COPY с передачей данных через программу (FROM STDIN, TO STDOUT) не выполняется";
  const struct {
    const char* What;
    std::function<void(TPgConnection&)> Run;
  } roads[] = {
      {"plain", [](TPgConnection& db) { db.Execute("select 1"); }},
      {"with parameters",
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int)", p);
       }},
      {"streamed",
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.ExecuteStreamed("select cast(:N as int)", p);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.What);
    TPgConnection db;
    BeginWithRow1(db);
    TPgFaultPlan plan{TPgCall::Send, 1, TPgFailure::CopiesOut};
    SetPgFaultPlan(&plan);
    const std::string told = ErrorOf<ESqlError>([&] { road.Run(db); });
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(told, refused);
    ExpectTheTransactionGoesOn(db, 2, "1,2");
  }
}

// A connect, and a reconnect from inside a transaction that holds a kept row, fail at each of
// their calls in each way: the connection is made and takes statements with nothing of the old
// session in them (no release of the old kept statement goes out), or it is not made and says so.
TEST_F(PgFaults, EveryCallOfAConnectOrAReconnectFailingOnceLeavesAConnectionOrNone) {
  TSqlConnectParams serializable = Params;
  serializable.Isolation = TSqlIsolation::Serializable;
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const struct {
    const char* What;
    bool Reconnect;
    const TSqlConnectParams* With;
  } cases[] = {
      {"a connect", false, &Params},
      {"a connect that sets the isolation", false, &serializable},
      {"a reconnect from inside a transaction with a kept row", true, &Params},
      {"a reconnect that sets the isolation", true, &serializable},
  };
  auto run = [&](const auto& c, TPgFaultPlan& plan) {
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    if (c.Reconnect) {
      db.Connect(Params);
      db.StartTransaction();
      db.Execute("insert into " + Table + " values (1)");
      TSqlParams p = {{"ID", 2}};
      db.ExecuteInSavepoint(insert, p);
    }
    bool ok = true;
    std::string told;
    SetPgFaultPlan(&plan);
    try {
      db.Connect(*c.With);
    } catch (const Exception& e) {
      ok = false;
      told = e.Message();
    }
    SetPgFaultPlan(nullptr);
    if (plan.Nth == 0) {
      EXPECT_TRUE(ok) << told;
    }
    if (!ok) {
      EXPECT_FALSE(told.empty());
      EXPECT_FALSE(db.Connected());
      EXPECT_EQ(Rows(), "");
      return;
    }
    ASSERT_TRUE(db.Connected());
    EXPECT_FALSE(db.InTransaction());
    db.StartTransaction();
    TSqlParams p3 = {{"ID", 3}};
    TPgFaultPlan counted;
    SetPgFaultPlan(&counted);
    db.ExecuteInSavepoint(insert, p3);
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(counted.Calls[int(TPgCall::Send)], 2) << "a release of the old session's kept statement went out";
    db.Commit();
    EXPECT_EQ(Rows(), "3");
  };
  const std::vector<std::pair<TPgCall, std::vector<TPgFailure>>> ways = {
      {TPgCall::Connect, {TPgFailure::Refused}},
      {TPgCall::Exec, {TPgFailure::Refused, TPgFailure::FatalError, TPgFailure::Lost, TPgFailure::ServerRefuses}},
  };
  for (const auto& c : cases) {
    TPgFaultPlan count;
    {
      SCOPED_TRACE(c.What);
      run(c, count);
    }
    for (const auto& [call, failures] : ways) {
      for (int n = 1; n <= count.Calls[int(call)]; ++n) {
        for (const TPgFailure failure : failures) {
          SCOPED_TRACE(std::string(c.What) + ": call " + std::to_string(int(call)) + "/" + std::to_string(n) +
                       " failing as " + std::to_string(int(failure)));
          TPgFaultPlan plan{call, n, failure};
          run(c, plan);
          EXPECT_TRUE(plan.Fired);
        }
      }
    }
  }
}

// The user's "Прервать" (a cancel request sent while the statement waits) in each state a
// statement can be in: the statement fails with the server's words, and what stays is what a
// refusal there leaves: outside a transaction, nothing of the statement; in its savepoint, the
// transaction without it (the kept row before it included); a plain statement of the
// transaction, the transaction failed, and it says so.
TEST_F(PgFaults, ACancelInEveryStateLeavesWhatARefusalThereLeaves) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const std::string cancelled = "canceling statement due to user request";
  const struct {
    const char* What;
    bool InTransaction;
    std::function<void(TPgConnection&)> Run;
    const char* Saved;  // the rows after the commit; nullptr: the transaction failed
  } cases[] = {
      {"a plain statement outside a transaction", false,
       [&](TPgConnection& db) { db.Execute("insert into " + Table + " select 2 from pg_sleep(10)"); }, "1"},
      {"a statement in its savepoint", true,
       [&](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteInSavepoint("insert into " + Table + " select 2 from pg_sleep(10)", none);
       },
       "1"},
      {"a statement in its savepoint after a kept row", true,
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 3}}, none;
         db.ExecuteInSavepoint(insert, p);
         db.ExecuteInSavepoint("insert into " + Table + " select 2 from pg_sleep(10)", none);
       },
       "1,3"},
      {"a streamed read in its savepoint after a kept row", true,
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 3}}, none;
         db.ExecuteInSavepoint(insert, p);
         db.ExecuteInSavepoint("select pg_sleep(10)", none, true);
       },
       "1,3"},
      {"a text of several statements in its savepoint", true,
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert + "; select pg_sleep(10)", p);
       },
       "1"},
      {"a plain statement after a kept row", true,
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 3}};
         db.ExecuteInSavepoint(insert, p);
         db.Execute("select pg_sleep(10)");
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    db.Connect(Params);
    if (c.InTransaction) db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
    std::string told;
    {
      TSqlWaitScope scope([](std::uint64_t waited) { return waited >= 200; });
      told = ErrorOf<ESqlError>([&] { c.Run(db); });
    }
    EXPECT_EQ(told.rfind(cancelled, 0), 0u) << told;
    ASSERT_TRUE(db.Connected());
    if (c.InTransaction) {
      ASSERT_TRUE(db.InTransaction());
      if (!c.Saved) {
        EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Commit(); }),
                  "The transaction was rolled back by the server because a statement in it failed; nothing was "
                  "committed");
      } else {
        db.Commit();
      }
    }
    EXPECT_EQ(Rows(), c.Saved ? c.Saved : "");
  }
}

// One round trip a statement: after a statement kept in its savepoint, each kind of statement
// carries its release in its own round trip (no PQexec of its own; the pipeline synced once),
// and COMMIT and ROLLBACK end it with the rest.
TEST_F(PgFaults, AfterAKeptStatementEachKindOfStatementTakesOneRoundTrip) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const struct {
    const char* What;
    std::function<void(TPgConnection&)> Next;
    int Sends, Syncs, Execs;  // Syncs: pipeline entered, synced, left
  } cases[] = {
      {"a statement in its savepoint",
       [](TPgConnection& db) {
         TSqlParams none;
         db.ExecuteInSavepoint("select 1", none);
       },
       3, 3, 0},
      {"a plain text", [](TPgConnection& db) { db.Execute("select 1"); }, 2, 3, 0},
      // Released in a round trip of its own: a text of several statements cannot go in a pipeline.
      {"a text of several statements", [](TPgConnection& db) { db.Execute("select 1; select 2"); }, 1, 0, 1},
      {"a statement with parameters",
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int)", p);
       },
       2, 3, 0},
      {"a streamed statement",
       [](TPgConnection& db) {
         TSqlParams none;
         TSqlExecResult r = db.ExecuteStreamed("select g from generate_series(1, 3) g", none);
         while (r.ResultSet->Next()) {
         }
       },
       2, 3, 0},
      {"the user's savepoint", [](TPgConnection& db) { db.Savepoint("mine"); }, 2, 3, 0},
      {"commit", [](TPgConnection& db) { db.Commit(); }, 0, 0, 1},
      {"rollback", [](TPgConnection& db) { db.Rollback(); }, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPgConnection db;
    BeginWithRow1(db);
    TSqlParams p2 = {{"ID", 2}};
    db.ExecuteInSavepoint(insert, p2);
    TPgFaultPlan counted;
    SetPgFaultPlan(&counted);
    c.Next(db);
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(counted.Calls[int(TPgCall::Send)], c.Sends);
    EXPECT_EQ(counted.Calls[int(TPgCall::Sync)], c.Syncs);
    EXPECT_EQ(counted.Calls[int(TPgCall::Exec)], c.Execs);
    if (db.InTransaction()) db.Commit();
    EXPECT_EQ(Rows(), std::string_view(c.What) == "rollback" ? "" : "1,2");
  }
}
