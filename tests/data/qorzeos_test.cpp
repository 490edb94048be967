// The connection text, the connection list, the counter over the server's counter procedure, and
// the interfaced query with its statement log; over the fake driver, the database kind choosing
// the dialect.

#include <gtest/gtest.h>

#include <deque>

#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qorzeos.h"
#include "data/qorzeosdb.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/sql/zdataset.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// One row: a connection text and the six settings a new connection must have after it. A key the
// text leaves out is expected at its default, so the first row, with an empty text, lists all the
// defaults.
struct TTextCase {
  const char* Text;
  const char* Host;
  const char* Database;
  const char* User;
  const char* Password;
  const char* Protocol;
  int Port;
};

// Among synonyms the key decides, not the position: Data Source wins over HostName although it
// stands first, while Initial Catalog wins over Database and User ID over User although they stand
// last. In the last row the blank part, the word without "=" and the value without a key are
// passed over, and Provider does not displace Protocol.
TEST(ConnectionText, KeysSynonymsDefaultsAndQuotes) {
  const TTextCase cases[] = {
      {"", "127.0.0.1", "qor", "postgres", "", "postgresql-8", 0},
      {"Data Source=a;HostName=b", "a", "qor", "postgres", "", "postgresql-8", 0},
      {"hostname=b;PORT=5433", "b", "qor", "postgres", "", "postgresql-8", 5433},
      {"Database='x'", "127.0.0.1", "x", "postgres", "", "postgresql-8", 0},
      {"Database=''", "127.0.0.1", "qor", "postgres", "", "postgresql-8", 0},
      {"Database=d;Initial Catalog=\"c\"", "127.0.0.1", "c", "postgres", "", "postgresql-8", 0},
      {"User=u;User ID=v;Password=p", "127.0.0.1", "qor", "v", "p", "postgresql-8", 0},
      {"User ID=v", "127.0.0.1", "qor", "v", "", "postgresql-8", 0},
      // Only enclosing quotes go: a password may hold quotes.
      {"Password='it''s\"x'", "127.0.0.1", "qor", "postgres", "it''s\"x", "postgresql-8", 0},
      {"Password=a\"b", "127.0.0.1", "qor", "postgres", "a\"b", "postgresql-8", 0},
      {"Protocol=fake; ;garbage;=v;Provider=SQLOLEDB", "127.0.0.1", "qor", "postgres", "", "fake", 0},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A new connection for each row, so that no value set by one text can pass for the default of
    // the next.
    auto* conn = New<TZConnection>(nullptr);
    ApplyConnectionText(conn, c.Text);
    EXPECT_EQ(conn->HostName(), c.Host);
    EXPECT_EQ(conn->Database(), c.Database);
    EXPECT_EQ(conn->User(), c.User);
    EXPECT_EQ(conn->Password(), c.Password);
    EXPECT_EQ(conn->Protocol(), c.Protocol);
    EXPECT_EQ(conn->Port(), c.Port);
    // The same for all rows: with neither protocol used here does the text switch the code page or
    // leave lines in Properties.
    EXPECT_TRUE(conn->AutoEncodeStrings());
    EXPECT_EQ(conn->ControlsCodePage(), cCP_UTF8);
    EXPECT_EQ(conn->Properties()->Count(), 0);
    Free(conn);
  }
}

// The settings are given values other than the defaults first, so both clearing them and resetting
// them to a default would show.
TEST(ConnectionText, EmptyValuesKeepTheCurrentSettings) {
  auto* conn = New<TZConnection>(nullptr);
  conn->SetPort(1521);
  conn->SetPassword("old");
  conn->SetCatalog("cat");
  conn->SetLibraryLocation("/lib/x.so");
  // An empty port counts as not given: 1521 stays and no conversion error is raised, unlike for
  // 54x below.
  ApplyConnectionText(conn, "Port=;Password=;Catalog=;LibraryLocation=");
  EXPECT_EQ(conn->Port(), 1521);
  EXPECT_EQ(conn->Password(), "old");
  EXPECT_EQ(conn->Catalog(), "cat");
  EXPECT_EQ(conn->LibraryLocation(), "/lib/x.so");
  ApplyConnectionText(conn, "Catalog=c2;LibraryLocation=/lib/y.so");
  EXPECT_EQ(conn->Catalog(), "c2");
  EXPECT_EQ(conn->LibraryLocation(), "/lib/y.so");
  try {
    ApplyConnectionText(conn, "Port=54x");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'54x' is not a valid integer value");
  }
  // With no connection the call returns before the port is converted: the text that raised an
  // error just above raises none here.
  ApplyConnectionText(nullptr, "Port=54x");
  Free(conn);
}

TEST(ConnectionText, SqlServerProtocolSwitchesToUtf16AndReadUncommitted) {
  auto* conn = New<TZConnection>(nullptr);
  // A password of "?" is a request to ask for it, not a password: the login prompt is switched on
  // and the stored password stays empty. The second connection has a real password and gets no
  // prompt.
  PrepareZConnection(conn, "Protocol=MSSQL;Password=?");
  EXPECT_EQ(conn->ControlsCodePage(), cCP_UTF16);
  EXPECT_EQ(conn->Properties()->Text(), "controls_cp=CP_UTF16\r\nAutoEncodeStrings=ON\r\n");
  EXPECT_EQ(conn->TransactIsolationLevel(), tiReadUncommitted);
  EXPECT_TRUE(conn->LoginPrompt());
  EXPECT_EQ(conn->Password(), "");
  // The tag holds the connection's own address as a number.
  EXPECT_EQ(conn->Tag(), reinterpret_cast<std::intptr_t>(conn));
  Free(conn);
  conn = New<TZConnection>(nullptr);
  PrepareZConnection(conn, "Protocol=postgresql-8;Password=x");
  EXPECT_EQ(conn->ControlsCodePage(), cCP_UTF8);
  EXPECT_EQ(conn->TransactIsolationLevel(), tiNone);
  EXPECT_FALSE(conn->LoginPrompt());
  Free(conn);
}

TEST(ConnectionText, IfClosedOnlyForATextAndAClosedConnection) {
  TZConnection* conn = NewFakeConnection();
  ApplyConnectionTextIfClosed(conn, "HostName=h");
  EXPECT_EQ(conn->HostName(), "") << "connected";
  conn->Disconnect();
  ApplyConnectionTextIfClosed(conn, "");
  // The escape ends before the H, which is no hex digit, so the text is character 1 followed by
  // "HostName=h". A text that begins so is not applied, not even for its defaults.
  ApplyConnectionTextIfClosed(conn, std::string("\x01HostName=h"));
  EXPECT_EQ(conn->HostName(), "");
  ApplyConnectionTextIfClosed(conn, "HostName=h;Protocol=fake");
  EXPECT_EQ(conn->HostName(), "h");
  // The call takes any component; one that is not a connection must pass without an error.
  auto* other = New<TComponent>(nullptr);
  ApplyConnectionTextIfClosed(other, "HostName=h");
  Free(other);
  Free(conn);
}

// ---------------------------------------------------------------------------------------------
// The connection list.

class ConnectionListTest : public ::testing::Test {
 protected:
  // The login dialog and the shared counter are global to the program, and the tests below replace
  // both.
  void SetUp() override {
    SavedLogin = ZLoginDialogProc();
    SavedCounter = SharedCounter;
  }
  // The fake connections' counters answer nothing: later tests must not draw from them.
  void TearDown() override {
    SetZLoginDialogProc(SavedLogin);
    SharedCounter = SavedCounter;
  }
  TZLoginDialogProc SavedLogin;
  TQORZeosCounter* SavedCounter = nullptr;
  // Opened with the kind already in force, so it changes nothing at the start. It is needed
  // because GetZConnection and one of the tests overwrite the kind.
  TKindScope Kind{DBConnInfo.Kind};
};

// The list is not emptied between tests, so each test uses a text of its own: a text already
// listed would bring back the earlier connection. For the same reason the connections got here are
// not freed.
TEST_F(ConnectionListTest, SameTextSameConnection) {
  TZConnection* a = GetZConnection("Protocol=fake;Database=list1");
  ASSERT_TRUE(a->Connected());
  // Making a connection also makes a counter owned by it and puts it in SharedCounter. A
  // connection found in the list leaves the counter alone, and a new one replaces it.
  TQORZeosCounter* counter = SharedCounter;
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Owner(), a);
  EXPECT_EQ(DBConnInfo.Kind, dbkMSS) << "the kind follows the text";
  a->Disconnect();
  EXPECT_EQ(GetZConnection("Protocol=fake;Database=list1"), a) << "returned as it is, not reconnected";
  EXPECT_FALSE(a->Connected());
  EXPECT_EQ(SharedCounter, counter);
  TZConnection* b = GetZConnection("Protocol=fake;Database=LIST1");
  EXPECT_NE(b, a) << "lines are compared exactly";
  EXPECT_NE(SharedCounter, counter);
}

// The dialog is offered the user from the text, and its refusal becomes EAbort. After that neither
// the shared counter nor the list may show a trace of the attempt, or the next call with this text
// would get a connection that was never opened.
TEST_F(ConnectionListTest, CancelledPromptLeavesNothingOpen) {
  std::string askedUser;
  SetZLoginDialogProc([&](const std::string&, std::string& User, std::string&) {
    askedUser = User;
    return false;
  });
  const std::string text = "Protocol=fake;Database=prompt;User=clerk;Password=?";
  TQORZeosCounter* counter = SharedCounter;
  try {
    GetZConnection(text);
    FAIL() << "no error";
  } catch (const EAbort& e) {
    EXPECT_STREQ(e.what(), "Operation aborted");
  }
  EXPECT_EQ(askedUser, "clerk");
  EXPECT_EQ(SharedCounter, counter);
  TStringList* list = ConnectionList();
  for (int i = 0; i < list->Count(); ++i) EXPECT_NE(list->Strings(i), text);
  // Answered the next time: connected with what the user typed.
  SetZLoginDialogProc([](const std::string&, std::string&, std::string& Password) {
    Password = "secret";
    return true;
  });
  TZConnection* c = GetZConnection(text);
  EXPECT_TRUE(c->Connected());
  // The typed password goes to the driver, while the text, which is the key in the list, still
  // says "?".
  EXPECT_EQ(FakeOf(c).ConnectParams().Password, "secret");
}

TEST_F(ConnectionListTest, TextWithoutProtocolIsPostgreSQL) {
  // Set to unknown first, so that PostgreSQL afterwards can only come from the call. The kind is
  // set even though the connect fails.
  DBConnInfo.Kind = dbkUnknown;
  // Nothing listens there: the connect fails, and the text is not kept.
  const std::string refused =
      ErrorOf<Exception>([&] { GetZConnection("HostName=127.0.0.1;Port=1;Database=none;User=u;Password=p"); });
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the message and leaves the rest, which depends on the system, open.
  EXPECT_EQ(refused.rfind("Cannot connect to PostgreSQL: connection to server at \"127.0.0.1\", port 1 failed", 0), 0u)
      << refused;
  EXPECT_EQ(DBConnInfo.Kind, dbkPGS);
}

// ---------------------------------------------------------------------------------------------
// The counter.

TEST(ZeosCounter, StatementFollowsTheDatabaseKind) {
  // Two kinds send the counter number as a parameter, so their statement is the same for every
  // counter. For PostgreSQL it is written into the text: counter 5 gives sf_counter(5) and no
  // parameters.
  struct TCase {
    TDBKind Kind;
    const char* Statement;  // the first one sent for counter 5
    bool Bound;             // the number travels as parameter ID
  } cases[] = {
      {dbkMSS, "EXEC dbo.SP_COUNTER :ID", true},
      {dbkORA, "SELECT * FROM TABLE(COUNTER.SP(:ID))", true},
      {dbkPGS, "SELECT * FROM sf_counter(5)", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Statement);
    TKindScope kind(c.Kind);
    TZConnection* conn = NewFakeConnection();
    // The connection owns the counter, so freeing the connection at the end of the round frees
    // both.
    auto* counter = New<TQORZeosCounter>(conn);
    TFakeAnswer a;
    a.Columns = {TFakeAnswer::Col("VALUE", TSqlType::Integer)};
    a.Rows = {{Variant(42)}};
    FakeOf(conn).AddAnswer(a);
    EXPECT_EQ(counter->GetNextValue(5), 42);
    ASSERT_EQ(FakeOf(conn).Statements().size(), 1u);
    const TFakeStatement& st = FakeOf(conn).Statements()[0];
    EXPECT_EQ(st.Sql, std::string(c.Statement) + "\r\n");
    if (c.Bound) {
      ASSERT_EQ(st.Params.size(), 1u);
      EXPECT_EQ(st.Params[0].Name, "ID");
      EXPECT_EQ(st.Params[0].Value.AsInteger(), 5);
    } else {
      EXPECT_TRUE(st.Params.empty());
    }
    // No row: the counter says so.
    TFakeAnswer empty;
    empty.Columns = a.Columns;
    // This answer has the column but no row. Counter 6 is asked for instead of 5, so the message
    // must name the number of this call.
    FakeOf(conn).AddAnswer(empty);
    try {
      counter->GetNextValue(6);
      FAIL() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "The counter 6 returned no number");
    }
    Free(conn);
  }
}

TEST(ZeosCounter, NumbersANullFieldOfALocationControl) {
  TKindScope kind(dbkPGS);
  TComponent* root = New<TComponent>(nullptr);
  TZConnection* conn = NewFakeConnection(root);
  TQORZeosCounter* saved = SharedCounter;
  SharedCounter = New<TQORZeosCounter>(conn);
  TFakeAnswer a;
  a.Columns = {TFakeAnswer::Col("VALUE", TSqlType::Integer)};
  a.Rows = {{Variant(12)}};
  // The answer serves any number of statements. A second draw would therefore succeed, and only
  // the statement list below shows that there was just one, for counter 0.
  a.Persistent = true;
  FakeOf(conn).AddAnswer(a);
  TMemDataSet* ds = MakeDataSet(root, {{"ID", ftInteger}});
  TQORLocationControl* lc = TQORLocationControl::Create(ds);
  ds->Append();
  EXPECT_TRUE(lc->AssignCounterValue(ds->FieldByName("ID")));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 12);
  EXPECT_FALSE(lc->AssignCounterValue(ds->FieldByName("ID"))) << "a field with a value is left alone";
  EXPECT_EQ(FakeOf(conn).StatementTexts(), std::vector<std::string>{"SELECT * FROM sf_counter(0)\r\n"});
  ds->Cancel();
  // Cancel has dropped the record that held 12, so the refusal below comes from the missing
  // counter and not from a filled field.
  SharedCounter = nullptr;
  EXPECT_FALSE(lc->AssignCounterValue(ds->FieldByName("ID")));
  // Put back before root is freed, since root owns the connection and, through it, the counter
  // made here.
  SharedCounter = saved;
  Free(lc);
  Free(root);
}

// ---------------------------------------------------------------------------------------------
// The interfaced query.

// A clock that answers the ticks it was given, then the last one.
class TScriptedClock : public TClock {
 public:
  // Needs at least one tick, because Ticks reads the front of the queue without checking for an
  // empty one.
  explicit TScriptedClock(std::deque<std::uint64_t> T) : FTicks(std::move(T)) {}
  std::uint64_t Ticks() override {
    // The last tick is never removed. With 1000 and 2234 the first call gets 1000 and every later
    // one 2234, however often the clock is read.
    if (FTicks.size() > 1) {
      const std::uint64_t t = FTicks.front();
      FTicks.pop_front();
      return t;
    }
    return FTicks.front();
  }
  void Sleep(std::uint32_t) override {}

 private:
  std::deque<std::uint64_t> FTicks;
};

// Trace is a free function and cannot see the fixture, so it reaches the current test's lines
// through this pointer, which is null outside a test.
std::vector<std::string>* TraceLines = nullptr;
void Trace(const char* Text) { TraceLines->push_back(Text); }

class InterfacedQuery : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    TraceLines = &Lines;
    SavedDebug = DebugProc;
    DebugProc = &Trace;
    Conn = NewFakeConnection(Root);
    Q = New<TInterfacedZQuery>(Root);
    // The name appears in the log lines, as in "before Q1.ExecSQL".
    Q->SetName("Q1");
    Q->SetConnection(Conn);
  }
  // The debug procedure is put back before TraceLines is cleared, as Trace would otherwise write
  // through a null pointer. Resetting the clock here also covers a test that ended early with its
  // own local clock still set.
  void TearDown() override {
    DebugProc = SavedDebug;
    SetClock(nullptr);
    TraceLines = nullptr;
    DataTest::TearDown();
  }
  std::vector<std::string> Lines;
  TDebugProc SavedDebug = nullptr;
  TZConnection* Conn = nullptr;
  TInterfacedZQuery* Q = nullptr;
};

// The duration is the difference of two ticks in milliseconds, written as seconds with three
// decimals: 2234 - 1000 = 1234 gives 1.234. The second line repeats the whole first one and adds
// the duration.
TEST_F(InterfacedQuery, StatementLogWritesTheStatementAndItsDuration) {
  struct TCase {
    std::deque<std::uint64_t> Ticks;
    const char* Duration;
  } cases[] = {{{1000, 1000}, "0.000"}, {{1000, 2234}, "1.234"}, {{5, 60005}, "60.000"}};
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Duration);
    TScriptedClock clock(c.Ticks);
    SetClock(&clock);
    Lines.clear();
    Q->SQL()->SetText("UPDATE t SET a = 1");
    Q->ExecSQL();
    const std::string first = "before Q1.ExecSQL: UPDATE t SET a = 1\r\n";
    EXPECT_EQ(Lines, (std::vector<std::string>{first, first + "( duration = " + c.Duration + "s)"}));
    // The clock is local to this round and must be taken out before it is destroyed.
    SetClock(nullptr);
  }
}

// The duration is written only after the statement has succeeded. The server's error still reaches
// the caller with its text unchanged.
TEST_F(InterfacedQuery, FailedStatementLeavesOnlyTheFirstLine) {
  TFakeAnswer a;
  a.Error = "relation \"t\" does not exist";
  FakeOf(Conn).AddAnswer(a);
  Q->SQL()->SetText("DELETE FROM t");
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Q->ExecSQL(); }), "relation \"t\" does not exist");
  EXPECT_EQ(Lines, std::vector<std::string>{"before Q1.ExecSQL: DELETE FROM t\r\n"});
}

TEST_F(InterfacedQuery, InterfacesReachTheQuery) {
  IPtr<IQueryControl> qc;
  ASSERT_TRUE(GetIntfEx(Q, qc));
  qc->SetSQLText("SELECT 1");
  EXPECT_EQ(qc->GetSQLText(), "SELECT 1\r\n");
  IPtr<IConnectionRef> cr;
  ASSERT_TRUE(GetIntfEx(Q, cr));
  EXPECT_EQ(cr->GetConnection(), Conn);
  IPtr<IrDataSet> ds;
  ASSERT_TRUE(GetIntfEx(Q, ds));
  EXPECT_EQ(ds->GetDataSet(), Q);
  qc->ExecSQL();
  EXPECT_EQ(Lines.size(), 2u) << "the interface runs the logged statement";
}

struct TRequeryCase {
  TDBKind Kind;
  const char* Sql;
  Variant Filter;
  const char* Expected;  // the statement text afterwards
};

// For Oracle the text is trimmed, cut at " where " and given the filter: "select * from t where
// B=2" becomes "select * from t", then "select * from t where A=1". With a null or empty filter it
// stays cut. For the other kinds the text is left as it was.
TEST_F(InterfacedQuery, RequeryPutsTheFilterIntoTheOracleStatement) {
  const TRequeryCase cases[] = {
      {dbkORA, "select * from t where B=2", Variant("A=1"), "select * from t where A=1\r\n"},
      {dbkORA, "select * from t where B=2", Null(), "select * from t\r\n"},
      {dbkORA, "select * from t", Variant(""), "select * from t\r\n"},
      {dbkORA, "  select * from t\n", Variant("C>3"), "select * from t where C>3\r\n"},
      // Only the lower-case keyword with blanks around it is recognised.
      {dbkORA, "select * from t WHERE B=2", Variant("A=1"), "select * from t WHERE B=2 where A=1\r\n"},
      {dbkMSS, "select * from t where B=2", Variant("A=1"), "select * from t where B=2\r\n"},
      {dbkPGS, "select * from t where B=2", Variant("A=1"), "select * from t where B=2\r\n"},
  };
  TFakeAnswer rows;
  rows.Columns = {TFakeAnswer::Col("A", TSqlType::Integer)};
  rows.Rows = {{Variant(1)}};
  // Each row opens the query twice, so one answer has to serve all the opens.
  rows.Persistent = true;
  FakeOf(Conn).AddAnswer(rows);
  for (const TRequeryCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    TKindScope kind(c.Kind);
    Q->Close();
    Q->SQL()->SetText(c.Sql);
    // The statements contain no :FILTER, so the parameter is made by hand. It is cleared at the
    // end of the round, or the next one would add a second parameter of the same name.
    Q->Params()->CreateParam(ftString, "FILTER", ptInput)->SetValue(c.Filter);
    Q->Requery();
    EXPECT_EQ(Q->SQL()->Text(), c.Expected);
    EXPECT_TRUE(Q->Active());
    Q->Requery();  // open: reopened
    EXPECT_TRUE(Q->Active());
    Q->Params()->Clear();
  }
}

// The first answer is used up by Open, so the reopening meets the failing one.
TEST_F(InterfacedQuery, ReopenEnablesTheControlsAfterAFailedOpen) {
  TFakeAnswer rows;
  rows.Columns = {TFakeAnswer::Col("A", TSqlType::Integer)};
  rows.Rows = {{Variant(1)}};
  FakeOf(Conn).AddAnswer(rows);
  Q->SQL()->SetText("SELECT a FROM t");
  Q->Open();
  TFakeAnswer fail;
  fail.Error = "connection reset";
  FakeOf(Conn).AddAnswer(fail);
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Q->Reopen(); }), "connection reset");
  // The exception leaves Reopen, but the disabling of the controls must not outlast it, or
  // controls bound to the query would no longer follow its data.
  EXPECT_FALSE(Q->ControlsDisabled());
}

}  // namespace
}  // namespace qor::test
