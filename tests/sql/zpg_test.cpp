// The components against the test cluster and its demo database: the demo list edited through its
// functions, master-detail parameters, transactions with a refused row, every parameter type.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <unistd.h>

#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/sql/pgdriver.h"
#include "platform/sql/sqldriver.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/testing/timefactor.h"

using namespace qor;
using qor::test::ErrorOf;

namespace {

class PgZComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    TSqlConnectParams p;
    QOR_REQUIRE_PG(p);
    Conn = New<TZConnection>(nullptr);
    Conn->SetHostName(p.HostName);
    Conn->SetPort(p.Port);
    Conn->SetDatabase(p.Database);
    Conn->SetUser(p.User);
    Conn->SetPassword(p.Password);
    Conn->SetProtocol("postgresql-8");
    Conn->Connect();
    Clients = NewQuery("select * from fp_clients(:FILTER, :ORDER)");
    Upd = New<TZUpdateSQL>(nullptr);
    // The data layer's dialect form of "EXEC FP_CLIENTS_I :1, :2, :3, :4" and its kin.
    Upd->InsertSQL()->SetText("select * from fp_clients_i(:ID, :NAME, :CODE, :KINDID)");
    Upd->ModifySQL()->SetText("select * from fp_clients_u(:OLD_ID, :ID, :NAME, :CODE, :KINDID)");
    Upd->DeleteSQL()->SetText("select * from fp_clients_d(:OLD_ID)");
    Clients->SetUpdateObject(Upd);
  }
  void TearDown() override {
    for (TZQuery* q : Queries) q->Free();
    if (Upd) Upd->Free();
    if (Conn) Conn->Free();
  }
  TZQuery* NewQuery(const std::string& sql) {
    TZQuery* q = New<TZQuery>(nullptr);
    q->SetConnection(Conn);
    q->SQL()->SetText(sql);
    Queries.push_back(q);
    return q;
  }
  // The clients whose filter condition holds, as the program's list asks for them.
  void OpenClients(const std::string& filter) {
    Clients->Close();
    Clients->ParamByName("FILTER")->SetAsString(filter);
    Clients->ParamByName("ORDER")->SetAsString("NAME");
    Clients->Open();
  }
  // A session of its own on the same server (the caller frees it).
  TZConnection* OtherSession() {
    TZConnection* other = New<TZConnection>(nullptr);
    other->SetHostName(Conn->HostName());
    other->SetPort(Conn->Port());
    other->SetDatabase(Conn->Database());
    other->SetUser(Conn->User());
    other->SetPassword(Conn->Password());
    other->SetProtocol(Conn->Protocol());
    return other;
  }
  // The clients with id the server holds, as another session sees them.
  int CountOnServer(int id) {
    TZConnection* other = OtherSession();
    TSqlParams p{{"ID", id}};
    const int n = int(other->Execute("select * from clients where id = :ID", p).ResultSet->RowCount());
    other->Free();
    return n;
  }
  Variant Scalar(const std::string& sql) {
    TZQuery* q = NewQuery(sql);
    q->Open();
    return q->Fields()->Fields(0)->Value();
  }

  TZConnection* Conn = nullptr;
  TZQuery* Clients = nullptr;
  TZUpdateSQL* Upd = nullptr;
  std::vector<TZQuery*> Queries;
};

}  // namespace

TEST_F(PgZComponents, TheDemoListIsReadWithItsUpperCaseColumns) {
  OpenClients("kindid = 1");
  ASSERT_GT(Clients->RecordCount(), 0);
  EXPECT_EQ(Clients->FieldByName("ID")->DataType(), ftInteger);
  EXPECT_EQ(Clients->FieldByName("NAME")->DataType(), ftString);
  EXPECT_EQ(Clients->FieldByName("KINDID")->DataType(), ftInteger);
  for (Clients->First(); !Clients->Eof(); Clients->Next()) EXPECT_EQ(Clients->FieldByName("KINDID")->AsInteger(), 1);
  ASSERT_TRUE(Clients->Locate("NAME", Variant("ООО «Ромашка»"), {}));
  EXPECT_EQ(Clients->FieldByName("ID")->AsInteger(), 1);

  // The client-side order turns the server's upside down.
  Clients->SetIndexFieldNames("NAME DESC");
  Clients->First();
  std::string prev = Clients->FieldByName("NAME")->AsString();
  for (Clients->Next(); !Clients->Eof(); Clients->Next()) {
    const std::string cur = Clients->FieldByName("NAME")->AsString();
    EXPECT_LE(AnsiCompareText(cur, prev), 0) << cur << " after " << prev;
    prev = cur;
  }
}

// Insert, modify and delete go through the demo functions, inside the user's transaction.
TEST_F(PgZComponents, TheUpdateObjectEditsTheDemoListThroughItsFunctions) {
  Conn->StartTransaction();
  OpenClients("");
  const int before = Clients->RecordCount();

  Clients->Append();
  Clients->FieldByName("NAME")->SetAsString("  ИП Сидоров «Ёж»  ");
  Clients->FieldByName("KINDID")->SetAsInteger(2);
  Clients->Post();
  // The function drew the number and trimmed the name: the record shows what was stored.
  const int id = Clients->FieldByName("ID")->AsInteger();
  EXPECT_GT(id, 0);
  EXPECT_EQ(Clients->FieldByName("NAME")->AsString(), "ИП Сидоров «Ёж»");
  EXPECT_EQ(Clients->FieldByName("CODE")->AsString(), "");

  Clients->Edit();
  Clients->FieldByName("CODE")->SetAsString("ЁЖ-1");
  Clients->FieldByName("KINDID")->Clear();
  Clients->Post();
  TZQuery* check = NewQuery("select code, kindid from clients where id = :ID");
  check->ParamByName("ID")->SetAsInteger(id);
  check->Open();
  EXPECT_EQ(check->FieldByName("code")->AsString(), "ЁЖ-1");
  EXPECT_TRUE(check->FieldByName("kindid")->IsNull());

  Clients->Delete();
  check->Refresh();
  EXPECT_TRUE(check->IsEmpty());
  EXPECT_EQ(Clients->RecordCount(), before);
  Conn->Rollback();
}

// One refused row must not spoil the rest of the user's transaction.
TEST_F(PgZComponents, ARefusedRowRunsInItsOwnSavepoint) {
  Conn->StartTransaction();
  OpenClients("id in (1, 2)");
  ASSERT_EQ(Clients->RecordCount(), 2);
  ASSERT_TRUE(Clients->Locate("ID", Variant(1), {}));
  Clients->Edit();
  Clients->FieldByName("NAME")->SetAsString(" ");
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Clients->Post(); }), "Не задано наименование клиента");
  EXPECT_EQ(Conn->LastServerError(), "Не задано наименование клиента");
  EXPECT_EQ(Clients->State(), dsEdit);
  Clients->Cancel();

  Clients->Edit();
  Clients->FieldByName("CODE")->SetAsString("после отказа");
  Clients->Post();
  EXPECT_TRUE(Conn->InTransaction());
  EXPECT_EQ(Scalar("select code from clients where id = 1").AsString(), "после отказа");
  Conn->Rollback();
  EXPECT_NE(Scalar("select code from clients where id = 1").AsString(), "после отказа");
}

// Outside a transaction every row commits on its own.
TEST_F(PgZComponents, RowsCommitAtOnceOutsideATransaction) {
  const int id = 800000 + int(getpid() % 100000);
  OpenClients("id = " + std::to_string(id));
  EXPECT_TRUE(Clients->IsEmpty());
  Clients->Append();
  Clients->FieldByName("ID")->SetAsInteger(id);
  Clients->FieldByName("NAME")->SetAsString("Временный клиент");
  Clients->Post();

  EXPECT_EQ(CountOnServer(id), 1);

  Clients->Delete();
  EXPECT_EQ(CountOnServer(id), 0);
  // A row deleted meanwhile is an error, not a silent success.
  Clients->Append();
  Clients->FieldByName("ID")->SetAsInteger(id);
  Clients->FieldByName("NAME")->SetAsString("Ещё раз");
  Clients->Post();
  TZConnection* other = OtherSession();
  other->ExecuteDirect("delete from clients where id = " + std::to_string(id));
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Clients->Delete(); }), "Клиент с номером " + std::to_string(id) + " не найден");
  EXPECT_EQ(Clients->FieldByName("ID")->AsInteger(), id);
  other->Free();
}

TEST_F(PgZComponents, MasterScrollReopensTheDetailWithItsParameters) {
  TZQuery* kinds = NewQuery("select * from fp_kinds()");
  kinds->SetIndexFieldNames("ROOTID");
  TDataSource* src = New<TDataSource>(nullptr);
  src->SetDataSet(kinds);
  TZQuery* detail = NewQuery("select \"ID\" from fp_clients('kindid = ' || :ROOTID, null)");
  detail->SetDataSource(src);
  kinds->Open();
  detail->Open();
  TZQuery* count = NewQuery("select count(*) from clients where kindid = :K");
  for (kinds->First(); !kinds->Eof(); kinds->Next()) {
    count->Close();
    count->ParamByName("K")->SetValue(kinds->FieldByName("ROOTID")->Value());
    count->Open();
    EXPECT_EQ(detail->RecordCount(), count->Fields()->Fields(0)->AsInteger())
        << "kind " << kinds->FieldByName("ROOTID")->AsInteger();
    EXPECT_EQ(detail->ParamByName("ROOTID")->AsInteger(), kinds->FieldByName("ROOTID")->AsInteger());
  }
  detail->SetDataSource(nullptr);
  src->Free();
}

TEST_F(PgZComponents, TransactionsCommitRollBackAndReportARefusedCommit) {
  NewQuery("create temp table zt(i int primary key)")->ExecSQL();
  TZQuery* ins = NewQuery("insert into zt values (:I)");
  Conn->StartTransaction();
  ins->ParamByName("I")->SetAsInteger(1);
  ins->ExecSQL();
  EXPECT_EQ(ins->RowsAffected(), 1);
  Conn->Commit();
  Conn->StartTransaction();
  ins->ParamByName("I")->SetAsInteger(2);
  ins->ExecSQL();
  Conn->Rollback();
  EXPECT_EQ(Scalar("select string_agg(i::text, ',' order by i) from zt").AsString(), "1");

  // A failed statement dooms the transaction: its commit is refused, not reported as done.
  Conn->StartTransaction();
  ins->ParamByName("I")->SetAsInteger(1);
  EXPECT_THROW(ins->ExecSQL(), ESqlError);
  EXPECT_NE(Conn->LastServerError().find("duplicate key"), std::string::npos) << Conn->LastServerError();
  EXPECT_THROW(Conn->Commit(), ESqlError);
  EXPECT_FALSE(Conn->InTransaction());
}

TEST_F(PgZComponents, ParametersOfEveryTypeTravelBound) {
  TZQuery* q = NewQuery(
      "select :I::int4 as i, :B::int8 as b, :F::float8 as f, :C::numeric(12,4) as c, :D::date as d, "
      ":TS::timestamp as ts, :BO::bool as bo, :T::text as t, :BY::bytea as by, :N::int4 as n, "
      "length(:BY::bytea) as bylen");
  const std::string bytes("\x00\x01\xff'\\", 5);
  q->ParamByName("I")->SetAsInteger(-2147483647 - 1);
  q->ParamByName("B")->SetAsLargeInt(9007199254740993);
  q->ParamByName("F")->SetAsFloat(0.1);
  q->ParamByName("C")->SetAsCurrency(-1234567);
  q->ParamByName("D")->SetAsDate(EncodeDate(1812, 9, 7));
  q->ParamByName("TS")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250));
  q->ParamByName("BO")->SetAsBoolean(true);
  q->ParamByName("T")->SetAsString("Клиент «Ёлка»'); drop table clients; --");
  q->ParamByName("BY")->SetAsBlob(bytes);
  q->ParamByName("N")->Clear();
  q->Open();
  EXPECT_EQ(q->FieldByName("i")->AsInteger(), -2147483647 - 1);
  EXPECT_EQ(q->FieldByName("b")->DataType(), ftLargeint);
  EXPECT_EQ(q->FieldByName("b")->AsLargeInt(), 9007199254740993);
  EXPECT_DOUBLE_EQ(q->FieldByName("f")->AsFloat(), 0.1);
  EXPECT_EQ(q->FieldByName("c")->DataType(), ftBCD);
  EXPECT_EQ(q->FieldByName("c")->AsCurrency(), -1234567);
  EXPECT_EQ(q->FieldByName("d")->DataType(), ftDate);
  EXPECT_EQ(q->FieldByName("d")->AsDateTime(), EncodeDate(1812, 9, 7));
  EXPECT_NEAR(q->FieldByName("ts")->AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250), 1e-9);
  EXPECT_TRUE(q->FieldByName("bo")->AsBoolean());
  EXPECT_EQ(q->FieldByName("t")->AsString(), "Клиент «Ёлка»'); drop table clients; --");
  EXPECT_EQ(q->FieldByName("by")->DataType(), ftBlob);
  EXPECT_EQ(q->FieldByName("by")->AsString(), bytes);
  EXPECT_EQ(q->FieldByName("bylen")->AsInteger(), 5);
  EXPECT_TRUE(q->FieldByName("n")->IsNull());
}

TEST_F(PgZComponents, ServerErrorsKeepTheirText) {
  TZQuery* q = NewQuery("select * from no_such_table");
  EXPECT_NE(ErrorOf<ESqlError>([&] { q->Open(); }).find("\"no_such_table\" does not exist"), std::string::npos);
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(Conn->LastSqlState(), "42P01");
  EXPECT_EQ(Scalar("select 1").AsInteger(), 1);
  EXPECT_EQ(Conn->LastServerError(), "");

  // Several statements in one text: the rows of the last one.
  TZQuery* multi = NewQuery("select 1 as a;\nselect 'два' as b");
  multi->Open();
  EXPECT_EQ(multi->FieldCount(), 1);
  EXPECT_EQ(multi->FieldByName("b")->AsString(), "два");
}

// An open reads the rows as the server sends them: every record there, the cursor on the first; a
// statement that fails after its first rows leaves the query closed with the server's error, and
// the connection (or the transaction, failed as by any statement) as a failed statement does.
TEST_F(PgZComponents, AnOpenReadsEveryRowAndAFailureMidwayKeepsTheServersError) {
  TZQuery* q = NewQuery("select g, 'строка ' || g as s from generate_series(1, 3000) g");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 3000);
  EXPECT_EQ(q->RecNo(), 1);
  EXPECT_EQ(q->FieldByName("G")->AsInteger(), 1);
  q->Last();
  EXPECT_EQ(q->RecNo(), 3000);
  EXPECT_EQ(q->FieldByName("S")->AsString(), "строка 3000");

  TZQuery* bad = NewQuery("select g, 100 / (2000 - g) as k from generate_series(1, 3000) g");
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
    if (inTransaction) Conn->StartTransaction();
    EXPECT_EQ(ErrorOf<ESqlError>([&] { bad->Open(); }), "division by zero");
    EXPECT_FALSE(bad->Active());
    EXPECT_EQ(Conn->LastServerError(), "division by zero");
    EXPECT_EQ(Conn->LastSqlState(), "22012");
    EXPECT_EQ(Conn->InTransaction(), inTransaction);
    if (inTransaction) Conn->Rollback();
    EXPECT_EQ(Scalar("select 1").AsInteger(), 1);
  }
}

// ---- a connection that dies: through libpq and through the ODBC driver ---------------------------

namespace {

constexpr const char* LostText =
    "Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не "
    "сохранено";

class PgLostConnection : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    Conn = New<TZConnection>(nullptr);
    Conn->SetHostName(Params.HostName);
    Conn->SetPort(Params.Port);
    Conn->SetDatabase(Params.Database);
    Conn->SetUser(Params.User);
    Conn->SetPassword(Params.Password);
    if (std::string(GetParam()) == "odbc") {
      constexpr const char* psqlOdbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
      if (access(psqlOdbc, R_OK) != 0) GTEST_SKIP() << psqlOdbc << " is missing: install odbc-postgresql";
      Conn->SetProtocol("odbc");
      Conn->SetLibraryLocation(psqlOdbc);
      Conn->Properties()->SetText("BoolsAsChar=0\nProtocol=7.4-0");
    } else {
      Conn->SetProtocol("postgresql-8");
    }
    Conn->Connect();
    Killer = CreateSqlConnection("postgresql");
    Killer->Connect(Params);
    // A real table: the statements after the kill may run on another session.
    Table = "zlost_" + std::to_string(getpid()) + "_" + GetParam();
    Killer->Execute("drop table if exists " + Table + "; create table " + Table + " (i int)");
  }
  void TearDown() override {
    if (Conn) Conn->Free();  // first: an open transaction of it would hold the table
    if (Killer) Killer->Execute("drop table if exists " + Table);
  }
  void Insert(int i) { Conn->ExecuteDirect("insert into " + Table + " values (" + std::to_string(i) + ")"); }
  void QueryInsert(int i) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Conn);
    q->SQL()->SetText("insert into " + Table + " values (" + std::to_string(i) + ")");
    q->ExecSQL();
  }
  std::string Stored() {
    TSqlExecResult r = Killer->Execute("select coalesce(string_agg(i::text, ',' order by i), '') from " + Table);
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsString();
  }
  void KillSession() {
    TSqlParams none;
    TZQuery* q = New<TZQuery>(nullptr);
    q->SetConnection(Conn);
    q->SQL()->SetText("select pg_backend_pid()");
    q->Open();
    const int pid = q->Fields()->Fields(0)->AsInteger();
    q->Free();
    // Waits until the backend is gone.
    Killer->Execute("select pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
  }
  template <class F>
  std::string LostError(F&& f) {
    const std::string m = ErrorOf<ESqlError>(f);
    return m.substr(0, std::min(m.size(), std::string(LostText).size()));
  }

  TSqlConnectParams Params;
  TZConnection* Conn = nullptr;
  std::unique_ptr<TSqlConnection> Killer;
  std::string Table;
};

}  // namespace

TEST_P(PgLostConnection, NoStatementRunsInAutocommitAfterTheTransactionDied) {
  Conn->StartTransaction();
  Insert(1);
  KillSession();
  EXPECT_EQ(LostError([&] { Insert(2); }), LostText);
  // Every later statement says so too, instead of reconnecting and committing on its own.
  EXPECT_EQ(LostError([&] { Insert(3); }), LostText);
  EXPECT_FALSE(Conn->Connected());
  EXPECT_EQ(LostError([&] { Conn->Commit(); }), LostText);
  EXPECT_EQ(LostError([&] { Conn->Rollback(); }), LostText);
  EXPECT_EQ(LostError([&] { Conn->StartTransaction(); }), LostText);
  EXPECT_EQ(Stored(), "");
  // The application connects again, and works as before.
  Conn->Connect();
  Insert(4);
  EXPECT_EQ(Stored(), "4");
}

TEST_P(PgLostConnection, ACommitOnADeadConnectionSaysNothingWasCommitted) {
  Conn->StartTransaction();
  Insert(1);
  KillSession();
  EXPECT_EQ(LostError([&] { Conn->Commit(); }), LostText);
  EXPECT_EQ(LostError([&] { Insert(2); }), LostText);
  Conn->Reconnect();
  Conn->StartTransaction();
  Insert(3);
  KillSession();
  EXPECT_EQ(LostError([&] { Conn->Rollback(); }), LostText);
  Conn->Disconnect();
  Insert(5);  // connects by itself
  EXPECT_EQ(Stored(), "5");
}

// A dataset checks its connection before every statement: that check must never be the
// application's word that ends a lost transaction (it once was: the query connected again and
// ran the next insert in autocommit).
TEST_P(PgLostConnection, QueriesAfterTheKillRaiseTooAndCommitNothing) {
  Conn->StartTransaction();
  QueryInsert(1);
  KillSession();
  EXPECT_EQ(LostError([&] { QueryInsert(2); }), LostText);
  EXPECT_EQ(LostError([&] { QueryInsert(3); }), LostText);
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Conn);
  q->SQL()->SetText("select count(*) from " + Table);
  EXPECT_EQ(LostError([&] { q->Open(); }), LostText);
  EXPECT_TRUE(Conn->InTransaction()) << "the application's transaction ends only at its own word";
  EXPECT_EQ(LostError([&] { Conn->Rollback(); }), LostText);
  EXPECT_EQ(Stored(), "");
  Conn->Connect();
  EXPECT_FALSE(Conn->InTransaction());
  QueryInsert(4);
  EXPECT_EQ(Stored(), "4");
}

// The application's word after a loss can be a new session that keeps the open datasets with
// the rows they read (the windows' lists stay on their records); read again, they show what the
// server kept.
TEST_P(PgLostConnection, ARenewedSessionKeepsTheDatasetsOpenForTheirReadingAgain) {
  Conn->StartTransaction();
  QueryInsert(1);
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Conn);
  q->SQL()->SetText("select count(*) as n from " + Table);
  q->Open();
  EXPECT_EQ(q->Fields()->Fields(0)->AsInteger(), 1);
  KillSession();
  EXPECT_EQ(LostError([&] { QueryInsert(2); }), LostText);
  Conn->Renew();
  EXPECT_TRUE(Conn->Connected());
  EXPECT_FALSE(Conn->TransactionLost());
  EXPECT_FALSE(Conn->InTransaction());
  ASSERT_TRUE(q->Active()) << "the dataset stays open";
  EXPECT_EQ(q->Fields()->Fields(0)->AsInteger(), 1) << "with the rows it read";
  q->Refresh();
  EXPECT_EQ(q->Fields()->Fields(0)->AsInteger(), 0);
  QueryInsert(3);
  EXPECT_EQ(Stored(), "3");
}

// The server ends the session while the rows of a query are read (ODBC reads them in batches
// here, libpq one by one as they arrive).
TEST_P(PgLostConnection, ADeathWhileRowsAreReadLosesTheTransactionForEveryLaterStatement) {
  Conn->Disconnect();
  Conn->Properties()->Add("UseDeclareFetch=1");
  Conn->Properties()->Add("Fetch=10");
  Conn->Connect();
  Conn->StartTransaction();
  Insert(1);
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Conn);
  q->SQL()->SetText("select g, case when g = 50 then pg_terminate_backend(pg_backend_pid()) end as k "
                    "from generate_series(1, 100) g");
  EXPECT_EQ(LostError([&] { q->Open(); }), LostText);
  EXPECT_EQ(LostError([&] { QueryInsert(2); }), LostText);
  EXPECT_EQ(LostError([&] { Insert(3); }), LostText);
  EXPECT_EQ(Stored(), "");
}

TEST_P(PgLostConnection, OutsideATransactionTheNextStatementConnectsAgain) {
  Insert(1);
  KillSession();
  try {
    Insert(2);  // the driver's own error: the statement may or may not have reached the server
  } catch (const ESqlError& e) {
    EXPECT_EQ(std::string(e.Message()).find(LostText), std::string::npos) << e.Message();
  }
  Insert(3);
  const std::string stored = Stored();
  EXPECT_TRUE(stored == "1,3" || stored == "1,2,3") << stored;
}

INSTANTIATE_TEST_SUITE_P(Drivers, PgLostConnection, ::testing::Values("libpq", "odbc"));

TEST_F(PgZComponents, DatesTheClientCannotHoldReadAsNullShowTheServersTextAndAreKept) {
  // A real table: the update statements run through the server.
  const std::string table = "zdates_" + std::to_string(getpid());
  NewQuery("drop table if exists " + table + "; create table " + table + " (id int primary key, d date, ts timestamp, n text, t time)")->ExecSQL();
  NewQuery("insert into " + table + " values (1, '10000-01-01', '12000-05-06 07:08:09', 'a', '24:00'), "
           "(2, '0044-03-15 BC', '2024-02-29 13:45:00', 'b', '23:59:59'), (3, '2024-02-29', null, 'c', null)")->ExecSQL();
  TZQuery* q = NewQuery("select * from " + table + " order by id");
  auto* upd = New<TZUpdateSQL>(nullptr);
  upd->ModifySQL()->SetText("update " + table + " set d = :D, ts = :TS, n = :N, t = :T where id = :OLD_ID and d is not distinct from :OLD_D");
  q->SetUpdateObject(upd);
  q->Open();  // one unreadable value does not stop the list
  EXPECT_EQ(q->RecordCount(), 3);
  TField* d = q->FieldByName("D");
  TField* ts = q->FieldByName("TS");
  EXPECT_TRUE(d->IsNull());
  EXPECT_EQ(d->DisplayText(), "10000-01-01");
  EXPECT_EQ(ts->DisplayText(), "12000-05-06 07:08:09");
  // The end of the day is not midnight.
  EXPECT_TRUE(q->FieldByName("T")->IsNull());
  EXPECT_EQ(q->FieldByName("T")->DisplayText(), "24:00:00");
  q->Next();
  EXPECT_EQ(q->FieldByName("T")->AsDateTime(), EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(d->DisplayText(), "0044-03-15 BC");
  EXPECT_FALSE(ts->IsNull());
  q->Next();
  EXPECT_EQ(d->AsDateTime(), EncodeDate(2024, 2, 29));
  // Editing another field leaves the server's values as they are.
  q->First();
  q->Edit();
  q->FieldByName("N")->SetAsString("changed");
  q->Post();
  EXPECT_EQ(d->DisplayText(), "10000-01-01");
  q->Next();
  q->Edit();
  q->FieldByName("N")->SetAsString("changed too");
  q->Post();
  auto text = [&](const std::string& sql) {
    TZQuery* r = NewQuery(sql);
    r->Open();
    return r->Fields()->Fields(0)->AsString();
  };
  EXPECT_EQ(text("select string_agg(id || ':' || coalesce(d::text, '-') || ':' || coalesce(ts::text, '-') || ':' || n || "
                 "':' || coalesce(t::text, '-'), ' | ' order by id) from " + table),
            "1:10000-01-01:12000-05-06 07:08:09:changed:24:00:00 | "
            "2:0044-03-15 BC:2024-02-29 13:45:00:changed too:23:59:59 | 3:2024-02-29:-:c:-");
  // A date the user sets replaces it.
  q->First();
  q->Edit();
  d->SetAsDateTime(EncodeDate(2025, 1, 2));
  q->Post();
  EXPECT_EQ(d->AsDateTime(), EncodeDate(2025, 1, 2));
  EXPECT_EQ(text("select d::text from " + table + " where id = 1"), "2025-01-02");
  q->Close();
  q->SetUpdateObject(nullptr);
  upd->Free();
  NewQuery("drop table " + table)->ExecSQL();
}

// ---- the connection let go of while one of its statements waits -----------------------------------

namespace {

constexpr const char* ClosedInWaitText =
    "Соединение с базой данных закрыто, пока запрос ждал ответа сервера: запрос прерван.";

// Whether the server still has a session of that backend, asked from a session of its own.
class TBackendWatch {
 public:
  explicit TBackendWatch(const TSqlConnectParams& p) : FDb(CreateSqlConnection("postgresql")) { FDb->Connect(p); }
  bool Alive(int pid) {
    TSqlParams id{TSqlParam("PID", Variant(pid))};
    TSqlExecResult r = FDb->Execute("select count(*) from pg_stat_activity where pid = cast(:PID as int)", id);
    return r.ResultSet->Next() && r.ResultSet->Value(0).AsInteger() > 0;
  }
  // A backend ends a moment after its client said goodbye: asked until it is gone, within bounds.
  bool GoneSoon(int pid) {
    const auto until = std::chrono::steady_clock::now() + test::ScaledSeconds(10);
    while (Alive(pid)) {
      if (std::chrono::steady_clock::now() > until) return false;
      usleep(20000);
    }
    return true;
  }

 private:
  std::unique_ptr<TSqlConnection> FDb;
};

}  // namespace

// A waiter (the repaint or "Прервать" of a statement's wait) that disconnects or reconnects the
// connection component: the waiting statement fails with the closed connection's text, its
// driver is freed only once its wait is over (under ASan a driver freed under the wait is a
// use after free), and the server's session of it really ends. A statement run whole, a query's
// open waiting for its first row, one waiting for a later row, and both inside a transaction: the
// open inside one waits in its savepoint's streamed cursor (the first row handed over, the pipeline
// not yet left), which a whole fetch never reaches before its last row.
TEST_F(PgZComponents, ADriverLetGoOfInsideItsWaitClosesWhenTheWaitEnds) {
  TSqlConnectParams p;
  QOR_REQUIRE_PG(p);
  TBackendWatch watch(p);
  // Rows of 20 kB, the third after a pause: the server sends what fills its buffer, so the first
  // row arrives whole once the second pushes it out, and the wait is for a later row.
  const char* later = "select g, repeat('x', 20000) as pad, pg_sleep(case when g = 3 then 20 else 0 end) "
                      "from generate_series(1, 4) g";
  const struct {
    const char* What;
    bool InTransaction;
    std::function<void(TZQuery*)> Run;
    const char* Sql;
  } cases[] = {
      {"ExecSQL", false, [](TZQuery* q) { q->ExecSQL(); }, "select pg_sleep(20)"},
      {"first row", false, [](TZQuery* q) { q->Open(); }, "select pg_sleep(20), 1 as k"},
      {"a later row", false, [](TZQuery* q) { q->Open(); }, later},
      {"ExecSQL in a transaction", true, [](TZQuery* q) { q->ExecSQL(); }, "select pg_sleep(20)"},
      {"open in a transaction", true, [](TZQuery* q) { q->Open(); }, later},
  };
  for (bool reconnect : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (reconnect ? ", reconnected" : ", disconnected"));
      if (!Conn->Connected()) Conn->Connect();
      const int pid = Scalar("select pg_backend_pid()").AsInteger();
      if (c.InTransaction) Conn->StartTransaction();
      TZQuery* q = NewQuery(c.Sql);
      bool done = false;
      // The libpq calls so far, counted for the open in a transaction: results taken (the
      // savepoint's, its end, the first row) and pipeline calls (entered, synced) when it lets go.
      const bool streamedInSavepoint = c.InTransaction && std::string_view(c.What) != "ExecSQL in a transaction";
      TPgFaultPlan counted;
      int resultsAtClose = 0, pipelineAtClose = 0;
      if (streamedInSavepoint) SetPgFaultPlan(&counted);
      {
        TSqlWaitScope scope([&](std::uint64_t) {
          if (!done && (!streamedInSavepoint || counted.Calls[int(TPgCall::Result)] >= 3)) {
            done = true;
            resultsAtClose = counted.Calls[int(TPgCall::Result)];
            pipelineAtClose = counted.Calls[int(TPgCall::Sync)];
            if (reconnect) Conn->Reconnect();
            else Conn->Disconnect();
          }
          return false;
        });
        EXPECT_EQ(ErrorOf<ESqlError>([&] { c.Run(q); }), ClosedInWaitText);
      }
      SetPgFaultPlan(nullptr);
      EXPECT_TRUE(done);
      if (streamedInSavepoint) {
        EXPECT_EQ(resultsAtClose, 3);
        EXPECT_EQ(pipelineAtClose, 2);
      }
      EXPECT_FALSE(q->Active());
      EXPECT_TRUE(watch.GoneSoon(pid)) << "the session of the closed driver still runs";
      EXPECT_EQ(Conn->Connected(), reconnect);
      EXPECT_FALSE(Conn->InTransaction());
      // The component carries on, on a session of its own.
      EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
      EXPECT_NE(Scalar("select pg_backend_pid()").AsInteger(), pid);
    }
  }
}

// A row posted in the user's transaction (its statement kept in its savepoint), then a text the
// server refuses at parse time: the row the list shows is on the server after the commit, or the
// commit fails and says so; never a commit that succeeds without it.
TEST_F(PgZComponents, ATextRefusedAtParseTimeNeverUndoesTheRowBeforeIt) {
  const int id = 810000 + int(getpid() % 100000);
  Conn->ExecuteDirect("delete from clients where id = " + std::to_string(id));
  Conn->StartTransaction();
  OpenClients("id = " + std::to_string(id));
  Clients->Append();
  Clients->FieldByName("ID")->SetAsInteger(id);
  Clients->FieldByName("NAME")->SetAsString("Клиент до отказа");
  Clients->Post();
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Conn->ExecuteDirect("selec 1"); }), "syntax error at or near \"selec\"");
  EXPECT_EQ(Clients->FieldByName("ID")->AsInteger(), id);
  bool committed = true;
  try {
    Conn->Commit();
  } catch (const ESqlError& e) {
    committed = false;
    EXPECT_EQ(e.SqlState(), "25P02") << e.Message();
  }
  EXPECT_EQ(CountOnServer(id), committed ? 1 : 0);
  Conn->ExecuteDirect("delete from clients where id = " + std::to_string(id));
}

// A handler whose own query the server refuses for want of rights, run before the write
// (BeforePost) or after the server refused the row for its values (OnPostError: a code already
// taken): the post fails with the handler's refusal, the row stays as the user typed it, and once
// mended and let pass it is saved with the transaction.
TEST_F(PgZComponents, AHandlersRightsRefusalKeepsTheRowAsTyped) {
  const int id = 820000 + int(getpid() % 100000);
  const int taken = id + 100000;  // a client the server holds already
  auto cleanUp = [&] {
    Conn->ExecuteDirect("delete from clients where id in (" + std::to_string(id) + ", " + std::to_string(taken) + ")");
  };
  cleanUp();
  Conn->ExecuteDirect("insert into clients (id, name) values (" + std::to_string(taken) + ", 'Занятый код')");
  // The handler reads a table only the server's superuser may read.
  TZQuery* roles = NewQuery("select rolname from pg_authid");
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "BeforePost" : "OnPostError");
    Conn->StartTransaction();
    OpenClients("id = " + std::to_string(id));
    bool refuse = true;
    if (before)
      Clients->BeforePost = qor::test::Handler<TDataSetNotifyEvent>([&](TDataSet*) {
        if (refuse) roles->Open();
      });
    else
      Clients->OnPostError = qor::test::Handler<TDataSetErrorEvent>([&](TDataSet*, EDatabaseError&, TDataAction&) {
        if (refuse) roles->Open();
      });
    Clients->Append();
    Clients->FieldByName("ID")->SetAsInteger(before ? id : taken);
    Clients->FieldByName("NAME")->SetAsString("Клиент с обработчиком");
    std::string state;
    try {
      Clients->Post();
    } catch (const ESqlError& e) {
      state = e.SqlState();
      EXPECT_EQ(e.Message(), "permission denied for table pg_authid");
    }
    EXPECT_EQ(state, "42501");
    EXPECT_EQ(Clients->State(), dsInsert);
    EXPECT_EQ(Clients->FieldByName("ID")->AsInteger(), before ? id : taken);
    EXPECT_EQ(Clients->FieldByName("NAME")->AsString(), "Клиент с обработчиком");
    refuse = false;
    Clients->FieldByName("ID")->SetAsInteger(id);
    Clients->Post();
    Conn->Commit();
    EXPECT_EQ(CountOnServer(id), 1);
    Clients->BeforePost = {};
    Clients->OnPostError = {};
    Conn->ExecuteDirect("delete from clients where id = " + std::to_string(id));
  }
  cleanUp();
}
