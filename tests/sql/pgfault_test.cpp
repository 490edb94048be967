// The libpq driver under failures: a statement libpq refuses to send, a COPY, and every call of the
// driver's roads failing once (injected), after which the transaction's outcome is known.

#include <gtest/gtest.h>

#include <unistd.h>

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

using namespace qor;
using qor::test::ErrorOf;
using qor::test::Handler;

namespace {

// A text with n parameters (:P0 ... ) and the parameters themselves.
std::string ManyMarkers(int n) {
  std::string sql = "select 1 where 1 in (";
  for (int i = 0; i < n; ++i) sql += (i ? ",:P" : ":P") + std::to_string(i);
  return sql + ")";
}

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
  // The rows the server holds, as another session sees them.
  std::string Rows() {
    TSqlExecResult r = Admin.Execute("select coalesce(string_agg(id::text, ',' order by id), '') from " + Table);
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsString();
  }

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
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
    const std::string told = ErrorOf<ESqlError>([&] {
      if (savepoint)
        db.ExecuteInSavepoint(sql, many);
      else
        db.Execute(sql, many);
    });
    EXPECT_NE(told.find("65535"), std::string::npos) << told;
    ASSERT_TRUE(db.Connected());
    EXPECT_TRUE(db.InTransaction());
    db.Execute("insert into " + Table + " values (2)");
    db.Commit();
    EXPECT_EQ(Rows(), "1,2");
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
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.Execute(sql, none); }), refused);
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.ExecuteStreamed(sql, none); }), refused);
    db.StartTransaction();
    EXPECT_EQ(ErrorOf<ESqlError>([&] { db.ExecuteInSavepoint(sql, none); }), refused);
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

// The lever: every call into libpq on each of the driver's roads fails once, in each way that
// call can fail. Inside a transaction that already holds the user's row 1, after each: no loop
// spun; a failure was told with a text; the connection takes the next statement, or it is
// closed; and what the server holds is what the client was told: row 1 (and the road's row 2)
// are there exactly when their commit was answered, the road's row only when the road succeeded.
TEST_F(PgFaults, EveryCallOfEveryRoadFailingOnceLeavesTheOutcomeKnown) {
  const std::string insert2 = "insert into " + Table + " values (cast(:ID as int))";
  // Set by a road of two steps once its first has written row 2 (the second may fail alone).
  bool written = false;
  struct Road {
    const char* Name;
    std::function<void(TPgConnection&)> Run;
    bool Writes;  // row 2 (when the road succeeded, or its first step did)
    bool Ends;    // the transaction: 1 committed, -1 rolled back
    int End = 0;
  };
  auto readAll = [](TSqlExecResult r, int rows) {
    int n = 0;
    while (r.ResultSet && r.ResultSet->Next()) ++n;
    if (n != rows) throw EDatabaseError("rows read: " + std::to_string(n));
  };
  const std::vector<Road> roads = {
      {"open streamed",
       [&](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteStreamed("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p), 40);
       },
       false, false},
      {"open whole",
       [&](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.Execute("select g from generate_series(1, cast(:N as int)) g", p), 40);
       },
       false, false},
      {"open whole without parameters",
       [&](TPgConnection& db) { readAll(db.Execute("select g from generate_series(1, 40) g"), 40); }, false, false},
      {"a row written",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.Execute(insert2, p);
       },
       true, false},
      {"an open in a savepoint",
       [&](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteInSavepoint("select g from generate_series(1, cast(:N as int)) g", p), 40);
       },
       false, false},
      {"an open streamed in a savepoint",
       [&](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         readAll(db.ExecuteInSavepoint("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p, true),
                 40);
       },
       false, false},
      {"an open streamed in a savepoint, half read when the next statement goes out",
       [&](TPgConnection& db) {
         TSqlParams p = {{"N", 40}};
         TSqlExecResult r =
             db.ExecuteInSavepoint("select g, repeat('x', g) from generate_series(1, cast(:N as int)) g", p, true);
         for (int i = 0; i < 5; ++i)
           if (!r.ResultSet->Next()) throw EDatabaseError("rows read: " + std::to_string(i));
         TSqlParams none;
         readAll(db.Execute("select 1", none), 1);
         readAll(std::move(r), 35);
       },
       false, false},
      {"a row written and streamed in a savepoint",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         readAll(db.ExecuteInSavepoint(insert2 + " returning id", p, true), 1);
       },
       true, false},
      {"a row written in a savepoint",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2 + " returning id", p);
       },
       true, false},
      {"a row kept in its savepoint, released with the next statement's pipeline",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}}, none;
         db.ExecuteInSavepoint(insert2 + " returning id", p);
         written = true;
         readAll(db.ExecuteInSavepoint("select g from generate_series(1, 3) g", none), 3);
       },
       true, false},
      {"a row kept in its savepoint, released before a plain statement",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2, p);
         written = true;
         readAll(db.Execute("select 1"), 1);
       },
       true, false},
      {"a row kept in its savepoint, then commit",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.ExecuteInSavepoint(insert2 + " returning id", p);
         written = true;
         db.Commit();
       },
       true, true, 1},
      {"a row kept in its savepoint, undone by its caller",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         db.UndoStatement(db.ExecuteInSavepoint(insert2 + " returning id", p).KeptStatement);
         // As the connection component tells it.
         if (!db.Connected()) throw EDatabaseError("the undo lost the connection");
       },
       false, false},
      {"a row streamed in its savepoint, undone by its caller half read",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         TSqlExecResult r = db.ExecuteInSavepoint(
             "with w as (" + insert2 + " returning id) select w.id, repeat('x', g) from w, generate_series(1, 40) g", p,
             true);
         if (!r.ResultSet || !r.ResultSet->Next()) throw EDatabaseError("no first row");
         db.UndoStatement(r.KeptStatement);
         if (!db.Connected()) throw EDatabaseError("the undo lost the connection");
       },
       false, false},
      {"commit", [](TPgConnection& db) { db.Commit(); }, false, true, 1},
      {"rollback", [](TPgConnection& db) { db.Rollback(); }, false, true, -1},
      {"a row in savepoint steps",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 2}};
         ExecInSavepoint(db, [&] { db.Execute(insert2, p); });
       },
       true, false},
      {"a row refused after its write, undone by savepoint steps",
       [&](TPgConnection& db) {
         TSqlParams p = {{"ID", 3}};
         try {
           ExecInSavepoint(db, [&] {
             db.Execute(insert2, p);
             throw EAbort("refused by the caller");
           });
         } catch (const EAbort&) {
         }
       },
       false, false},
      {"a procedure with output parameters",
       [&](TPgConnection& db) {
         TSqlParams p = {{"A", 21}, {"B", Variant()}};
         p[1].Direction = TSqlParamDirection::Output;
         db.Execute("select * from pf_twice(cast(:A as int))", p);
         if (p[1].Value.AsInteger() != 42) throw EDatabaseError("output parameter " + p[1].Value.AsString());
       },
       false, false},
  };
  Admin.Execute("create or replace function pf_twice(a int, out b int) language sql as 'select a * 2'");

  // Runs road under plan; false with a trace of what broke.
  int cases = 0;
  auto runCase = [&](const Road& road, TPgFaultPlan& plan) {
    ++cases;
    written = false;
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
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
      if (!db.Connected()) {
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
    } else if (!(road.Ends && road.End > 0)) {
      outcome = Gone;
    }
    db.Disconnect();
    const std::string rows = Rows();
    if (outcome == Committed)
      EXPECT_EQ(rows, road.Writes && (ok || written) ? "1,2" : "1");
    else if (outcome == Gone)
      EXPECT_EQ(rows, "");
    else
      EXPECT_TRUE(rows == "" || rows == "1") << rows;
  };

  const std::vector<std::pair<TPgCall, std::vector<TPgFailure>>> ways = {
      {TPgCall::Send, {TPgFailure::Refused, TPgFailure::Lost}},
      {TPgCall::Sync, {TPgFailure::Refused, TPgFailure::Lost}},
      {TPgCall::Exec, {TPgFailure::Refused, TPgFailure::FatalError, TPgFailure::Lost, TPgFailure::CopyOut}},
      {TPgCall::Result, {TPgFailure::FatalError, TPgFailure::Lost, TPgFailure::CopyOut}},
  };
  const char* const callNames[] = {"send", "pipeline", "exec", "result"};
  const char* const failureNames[] = {"refused", "fatal error", "lost", "copy out"};
  for (const Road& road : roads) {
    TPgFaultPlan count;
    {
      SCOPED_TRACE(road.Name);
      runCase(road, count);
    }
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
  }
  Admin.Execute("drop function pf_twice(int)");
  RecordProperty("cases", cases);
}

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
  auto fresh = [&](TPgConnection& db) {
    Admin.Execute("delete from " + Table);
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
  };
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

// The kept statement's release fails where it goes out (the server refuses it: a cancel that
// lands on it, any error there), ahead of each kind of next statement: the transaction goes back
// to that statement's savepoint, which still stands, and says so; the user's earlier work stays
// and the transaction takes the next statement.
TEST_F(PgFaults, AFailedReleaseGoesBackToTheKeptStatementsSavepoint) {
  const std::string insert = "insert into " + Table + " values (cast(:ID as int))";
  const std::string undone =
      "division by zero\nСделанное предыдущим запросом на этом соединении отменено: его точку сохранения не удалось "
      "освободить; остальная работа транзакции сохранена";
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
      {"a statement with parameters", TPgCall::Exec,
       [](TPgConnection& db) {
         TSqlParams p = {{"N", 1}};
         db.Execute("select cast(:N as int)", p);
       }},
      {"the user's savepoint", TPgCall::Send, [](TPgConnection& db) { db.Savepoint("mine"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
    TSqlParams p2 = {{"ID", 2}}, p4 = {{"ID", 4}};
    db.ExecuteInSavepoint(insert, p2);
    TPgFaultPlan plan{c.Call, 1, TPgFailure::ServerRefuses};
    SetPgFaultPlan(&plan);
    const std::string told = ErrorOf<ESqlError>([&] { c.Next(db); });
    SetPgFaultPlan(nullptr);
    EXPECT_TRUE(plan.Fired);
    EXPECT_EQ(told, undone);
    ASSERT_TRUE(db.Connected());
    ASSERT_TRUE(db.InTransaction());
    db.Execute(insert, p4);
    db.Commit();
    EXPECT_EQ(Rows(), "1,4");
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
    Admin.Execute("delete from " + Table);
    TPgConnection db;
    db.Connect(Params);
    db.StartTransaction();
    db.Execute("insert into " + Table + " values (1)");
    TPgFaultPlan plan{TPgCall::Send, 1, TPgFailure::CopiesOut};
    SetPgFaultPlan(&plan);
    const std::string told = ErrorOf<ESqlError>([&] { road.Run(db); });
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(told, refused);
    ASSERT_TRUE(db.Connected());
    ASSERT_TRUE(db.InTransaction());
    db.Execute("insert into " + Table + " values (2)");
    db.Commit();
    EXPECT_EQ(Rows(), "1,2");
  }
}
