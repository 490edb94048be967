// The connection, query and update components over the scripted fake driver: what they send,
// how they bind, what they keep.

#include <gtest/gtest.h>

#include "platform/classes/formtext.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/sql/zdataset.h"
#include "tests/sql/zfixtures.h"
#include "tests/testing/errors.h"

using namespace qor;
using qor::test::ErrorOf;
using qor::test::FakeOf;
using qor::test::Handler;

namespace {

// A root that writes its owned components, as forms and data modules do.
class TZRoot : public TComponent {
  // Registers the class with the component system and names its base; the form-text tests use this
  // class as the root they write from and read into.
  QOR_CLASS(TZRoot, TComponent)
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    // Passes on only owned components without a parent. Connections, queries and update objects
    // sit directly under their owner, so without this loop the written text would lack them.
    for (int i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent()) Proc(Components(i));
    // The base call comes after the loop, so whatever the base class adds follows the owned
    // components.
    TComponent::GetChildren(Proc, Root);
  }
};

TFakeAnswer ClientRows() {
  // Answers any statement containing "from clients". Persistent keeps it in the script after use,
  // which Refresh depends on: it runs the same statement a second time with no new answer added.
  TFakeAnswer a;
  a.Match = "from clients";
  a.Persistent = true;
  a.Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("NAME", TSqlType::String),
               TFakeAnswer::Col("KINDID", TSqlType::Integer)};
  // The order 3, 1, 2 is sorted neither by ID nor by name, so a sort visibly changes it. Tests
  // also count on this order: the second row is ID 1 and has the NULL KINDID.
  a.Rows = {{3, "Ёлка", 1}, {1, "ООО «Ромашка»", Null()}, {2, "альфа", 2}};
  return a;
}

// Each test starts with a fake connection and a closed query that is already attached to it.
// Neither has an owner, so the fixture frees both.
class ZFake : public ::testing::Test {
 protected:
  void SetUp() override {
    Conn = qor::test::NewFakeConnection();
    // The statement is added in two lines and names :KIND twice, which lets the tests check line
    // keeping and merging of repeated references at once.
    Query = New<TZQuery>(nullptr);
    Query->SetConnection(Conn);
    Query->SQL()->Add("select * from clients");
    Query->SQL()->Add("where kindid = :KIND or :KIND is null");
    FakeOf(Conn).AddAnswer(ClientRows());
  }
  void TearDown() override {
    // The query goes before its connection. A test that frees one of them itself must set the
    // pointer to nullptr, or it would be freed twice here.
    if (Query) Query->Free();
    if (Conn) Conn->Free();
  }
  TZConnection* Conn = nullptr;
  TZQuery* Query = nullptr;
};

}  // namespace

TEST_F(ZFake, TheStatementKeepsItsLinesAndItsReferencesBecomeParameters) {
  EXPECT_EQ(Query->SQL()->Count(), 2);
  // Text() ends every line with CRLF, the last one too, so comparisons with a sent statement need
  // the trailing "\r\n".
  EXPECT_EQ(Query->SQL()->Text(), "select * from clients\r\nwhere kindid = :KIND or :KIND is null\r\n");
  // Two references to :KIND make one parameter.
  ASSERT_EQ(Query->Params()->Count(), 1);
  // The lookup ignores letter case: "kind" finds the parameter parsed from :KIND.
  Query->ParamByName("kind")->SetValue(Variant(7));

  // A new text keeps the values of the parameters that stay and drops the others.
  Query->SQL()->SetText("select * from clients where kindid = :KIND and name = :NAME -- :NOTE\n'::text :X'");
  // Only KIND and NAME count. :NOTE stands in a line comment, and both the "::text" cast and :X
  // stand inside a quoted literal, so the parser skips them.
  ASSERT_EQ(Query->Params()->Count(), 2);
  EXPECT_EQ(Query->ParamByName("KIND")->Value().AsInteger(), 7);
  // NAME is new in this text and starts as NULL, while KIND above still holds the 7 given under
  // the old text.
  EXPECT_TRUE(Query->ParamByName("NAME")->IsNull());
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Query->ParamByName("NOTE"); }), "Parameter 'NOTE' not found");

  // Without the check the list is left as it is.
  Query->SetParamCheck(false);
  Query->SQL()->SetText("select :OTHER");
  // The list still holds KIND and NAME; :OTHER is not added and nothing is removed.
  EXPECT_EQ(Query->Params()->Count(), 2);
}

TEST_F(ZFake, OpeningBindsTheParametersAndKeepsTheRows) {
  Query->ParamByName("KIND")->SetValue(Null());
  Query->Open();
  const auto& st = FakeOf(Conn).Statements();
  ASSERT_EQ(st.size(), 1u);
  // The text goes to the driver unchanged, with :KIND still in it; the values travel beside it in
  // Params, one entry per name and not per reference.
  EXPECT_EQ(st[0].Sql, Query->SQL()->Text());
  ASSERT_EQ(st[0].Params.size(), 1u);
  EXPECT_TRUE(st[0].Params[0].Value.IsNull());

  EXPECT_EQ(Query->RecordCount(), 3);
  EXPECT_EQ(Query->FieldByName("ID")->DataType(), ftInteger);
  EXPECT_EQ(Query->FieldByName("NAME")->DataType(), ftString);
  EXPECT_EQ(Query->FieldByName("NAME")->Size(), 0);  // unbounded text is never cut
  EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "Ёлка");
  Query->Next();
  // Next moves from ID 3 to ID 1, the row whose KINDID is NULL. The field must report NULL and not
  // a zero.
  EXPECT_TRUE(Query->FieldByName("KINDID")->IsNull());

  // Sorting happens on the fetched rows; texts ignore letter case (Cyrillic too).
  Query->SetIndexFieldNames("NAME");
  Query->First();
  std::vector<std::string> names;
  for (; !Query->Eof(); Query->Next()) names.push_back(Query->FieldByName("NAME")->AsString());
  // Plain code points would not give this order. Ё lies before А in Unicode, so the raw text would
  // put "Ёлка" first; lower-case ё lies after я, so folding case alone would put it last. It has
  // to sort as a letter next to Е.
  EXPECT_EQ(names, (std::vector<std::string>{"альфа", "Ёлка", "ООО «Ромашка»"}));
  // A field name followed by DESC sorts downwards, so the IDs run 3, 2, 1.
  Query->SetIndexFieldNames("ID DESC");
  Query->First();
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 3);

  EXPECT_TRUE(Query->Locate("NAME", Variant("ёлка"), TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 3);
  // Lookup returns the value of the result field for the matching row. When no row matches, as for
  // ID 9, it returns NULL and raises nothing.
  EXPECT_EQ(Query->Lookup("ID", Variant(2), "NAME").AsString(), "альфа");
  EXPECT_TRUE(Query->Lookup("ID", Variant(9), "NAME").IsNull());

  // Without an update object nothing could write an edit to the server.
  EXPECT_FALSE(Query->CanModify());
  // Edit raises at once, so the user cannot type into a row that could never be saved.
  EXPECT_THROW(Query->Edit(), EDatabaseError);
}

TEST_F(ZFake, RefreshReadsTheRowsAgainAndKeepsThePosition) {
  Query->Open();
  // Moves to the second row, ID 1, so that a refresh falling back to the first row would be
  // noticed.
  Query->Next();
  // Drops the statement sent by Open; the count below is then that of Refresh alone.
  FakeOf(Conn).ClearLog();
  Query->Refresh();
  EXPECT_EQ(FakeOf(Conn).Statements().size(), 1u);
  // RecNo counts from 1. Position and ID are both checked, since the same number on another row
  // would not be the same position.
  EXPECT_EQ(Query->RecNo(), 2);
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(Query->RecordCount(), 3);
}

TEST_F(ZFake, ErrorsNameTheirCauseAndLeaveTheDatasetClosed) {
  // The scripted error carries a message and an SQLSTATE. The exception brings the message to the
  // caller, and the connection keeps both for later reading.
  TFakeAnswer bad;
  bad.Match = "broken";
  bad.Error = "relation \"broken\" does not exist";
  bad.SqlState = "42P01";
  FakeOf(Conn).AddAnswer(bad);
  Query->SQL()->SetText("select * from broken");
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Query->Open(); }), "relation \"broken\" does not exist");
  // A failed open must leave the query closed, otherwise the next SetText and Open in this test
  // would start from a half-open dataset.
  EXPECT_FALSE(Query->Active());
  EXPECT_EQ(Conn->LastServerError(), "relation \"broken\" does not exist");
  EXPECT_EQ(Conn->LastSqlState(), "42P01");

  // A statement without rows cannot be opened; a parameter without value binds NULL.
  Query->SQL()->SetText("update clients set name = :NAME");
  // No answer is scripted for this update, so it succeeds but brings no columns. The error is
  // raised by the component and not by the server.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Query->Open(); }), "Can not open a Resultset");
  // The text of the earlier failure is gone: a statement the server accepted clears
  // LastServerError.
  EXPECT_EQ(Conn->LastServerError(), "");
  Query->SQL()->Clear();
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Query->Open(); }), "The query has no statement");

  // A query without a connection is refused by the component itself. It has no owner and the
  // fixture does not know it, hence the Free below.
  TZQuery* lone = New<TZQuery>(nullptr);
  lone->SQL()->SetText("select 1");
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { lone->Open(); }), "Database connection component is not assigned");
  lone->Free();
}

TEST_F(ZFake, ExecSqlReportsRowsAndOutputParameters) {
  TFakeAnswer a;
  a.Match = "sp_counter";
  a.RowsAffected = 4;
  // Output values are scripted by parameter name, and ExecSQL writes them back into the query's
  // parameter of that name.
  a.Outputs = {{"RESULT", Variant(42)}};
  FakeOf(Conn).AddAnswer(a);
  Query->SQL()->SetText("exec sp_counter :ID, :RESULT");
  Query->ParamByName("ID")->SetAsInteger(5);
  // Parsing the text cannot tell the direction, so the output parameter is marked before the call.
  Query->ParamByName("RESULT")->SetParamType(ptOutput);
  Query->ExecSQL();
  EXPECT_EQ(Query->RowsAffected(), 4);
  EXPECT_EQ(Query->ParamByName("RESULT")->Value().AsInteger(), 42);
  // ExecSQL runs the statement without opening the dataset.
  EXPECT_FALSE(Query->Active());
  const TFakeStatement& st = FakeOf(Conn).Statements().back();
  // The output parameter is sent along with the input one, in the order of the text: ID first,
  // then RESULT.
  ASSERT_EQ(st.Params.size(), 2u);
  EXPECT_EQ(st.Params[0].Value.AsInteger(), 5);
  EXPECT_EQ(st.Params[0].DataType, TSqlType::Integer);
}

// ":NAME" is the new value of field NAME, ":OLD_NAME" the old one; each applied row is one
// statement sent at Post or Delete.
TEST_F(ZFake, TheUpdateObjectWritesEachRowAtPostAndDelete) {
  // Walks one update object through insert, modify, delete, a refusal and two faulty statements on
  // the same open query. The steps build on each other: the row edited to ID 11 is the one deleted
  // next, so their order matters.
  TZUpdateSQL* upd = New<TZUpdateSQL>(nullptr);
  upd->InsertSQL()->SetText("select * from ins(:ID, :NAME, :OLD_ID)");
  upd->ModifySQL()->SetText("select * from upd(:OLD_ID, :ID, :NAME)");
  upd->DeleteSQL()->SetText("select * from del(:OLD_ID, :KIND)");
  Query->SetUpdateObject(upd);
  // The link runs both ways: setting it on the query also tells the update object which dataset it
  // serves.
  EXPECT_EQ(upd->DataSet(), Query);
  EXPECT_TRUE(Query->CanModify());
  // KIND is no field of the rows. It is set here so that the delete statement further down can
  // take its value from the query's parameters.
  Query->ParamByName("KIND")->SetAsInteger(1);
  Query->Open();
  auto& fake = FakeOf(Conn);

  // The server's answer to the insert (a number it drew) is what the record keeps.
  TFakeAnswer inserted;
  inserted.Match = "ins(";
  inserted.Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("NAME", TSqlType::String)};
  inserted.Rows = {{Variant(100), Variant("Новый")}};
  fake.AddAnswer(inserted);
  // Clears the log before the action under test, here and below, so that entry 0 is the statement
  // of that action.
  fake.ClearLog();
  Query->Append();
  Query->FieldByName("NAME")->SetAsString("  Новый");
  Query->Post();
  ASSERT_EQ(fake.Statements().size(), 1u);
  const TFakeStatement& ins = fake.Statements()[0];
  EXPECT_EQ(ins.Sql, "select * from ins(:ID, :NAME, :OLD_ID)\r\n");
  ASSERT_EQ(ins.Params.size(), 3u);
  // ID was never assigned, so it goes out as NULL and the server can draw the number.
  EXPECT_TRUE(ins.Params[0].Value.IsNull());
  // The leading blanks are sent exactly as typed; the record shows the shortened name only because
  // the answer returns it.
  EXPECT_EQ(ins.Params[1].Value.AsString(), "  Новый");
  // A new row has no old values, so :OLD_ID is NULL as well.
  EXPECT_TRUE(ins.Params[2].Value.IsNull());
  EXPECT_EQ(Query->FieldByName("ID")->AsInteger(), 100);
  EXPECT_EQ(Query->FieldByName("NAME")->AsString(), "Новый");
  EXPECT_EQ(Query->RecordCount(), 4);

  ASSERT_TRUE(Query->Locate("ID", Variant(1), {}));
  fake.ClearLog();
  Query->Edit();
  Query->FieldByName("ID")->SetAsInteger(11);
  Query->FieldByName("NAME")->SetAsString("Ромашка");
  Query->Post();
  ASSERT_EQ(fake.Statements().size(), 1u);
  const TSqlParams& mod = fake.Statements()[0].Params;
  // The parameters follow the statement text: :OLD_ID is 1, the value before the edit, then :ID is
  // 11 and :NAME the new name. With the new ID alone the server could not find the row.
  EXPECT_EQ(mod[0].Value.AsInteger(), 1);
  EXPECT_EQ(mod[1].Value.AsInteger(), 11);
  EXPECT_EQ(mod[2].Value.AsString(), "Ромашка");

  fake.ClearLog();
  Query->Delete();
  ASSERT_EQ(fake.Statements().size(), 1u);
  const TSqlParams& del = fake.Statements()[0].Params;
  // After a successful Post the new values become the old ones, so :OLD_ID is now 11 and no longer
  // 1.
  EXPECT_EQ(del[0].Value.AsInteger(), 11);
  EXPECT_EQ(del[1].Value.AsInteger(), 1);  // not a field: the query's own parameter
  EXPECT_EQ(Query->RecordCount(), 3);

  // A refused row stays in edit with what the user typed; the server's text is the error.
  TFakeAnswer refused;
  refused.Match = "upd(";
  refused.Error = "Не задано наименование клиента";
  fake.AddAnswer(refused);
  Query->First();
  // Remembers the name before the edit, to show that cancelling brings it back.
  const std::string before = Query->FieldByName("NAME")->AsString();
  Query->Edit();
  Query->FieldByName("NAME")->SetAsString("");
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Query->Post(); }), "Не задано наименование клиента");
  EXPECT_EQ(Query->State(), dsEdit);
  // Ends the edit as well as dropping the change: the state goes from dsEdit to dsBrowse.
  Query->CancelUpdates();
  EXPECT_EQ(Query->State(), dsBrowse);
  EXPECT_EQ(Query->FieldByName("NAME")->AsString(), before);

  // A name that is no field and no parameter stops the row before anything is sent.
  upd->ModifySQL()->SetText("select * from upd(:OLD_ID, :NOSUCH)");
  // No field is assigned after Edit, yet Post still builds the modify statement and so meets the
  // unknown name.
  Query->Edit();
  fake.ClearLog();
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Query->Post(); }),
            "Parameter \"NOSUCH\" of the modify statement names no field");
  EXPECT_TRUE(fake.Statements().empty());
  upd->ModifySQL()->Clear();
  // The failed Post left the row in edit, so ApplyUpdates tries to write that same row and now
  // finds an empty modify statement.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { Query->ApplyUpdates(); }),
            "The update object has no modify statement: the row cannot be written");
  // Leaves the edit state before the update object is freed.
  Query->Cancel();

  // Freeing the update object leaves the query read-only again.
  upd->Free();
  EXPECT_EQ(Query->UpdateObject(), nullptr);
  EXPECT_FALSE(Query->CanModify());

  // An update object the query owns goes with it.
  auto* owned = New<TZQuery>(nullptr);
  // The query is both owner and user of this update object. One Free must release the two without
  // either touching the other after it is gone.
  owned->SetUpdateObject(New<TZUpdateSQL>(owned));
  owned->Free();
}

TEST_F(ZFake, TheConnectionKnowsItsDatasetsAndClosesThemOnDisconnect) {
  TZQuery* second = New<TZQuery>(nullptr);
  second->SetConnection(Conn);
  // Datasets are listed in the order they were attached: the fixture's query at 0, this one at 1.
  // Index 2 is out of range and raises.
  ASSERT_EQ(Conn->DataSetCount(), 2);
  EXPECT_EQ(Conn->DataSets(0), Query);
  EXPECT_EQ(Conn->DataSets(1), second);
  EXPECT_THROW(Conn->DataSets(2), EListError);
  second->Free();
  EXPECT_EQ(Conn->DataSetCount(), 1);

  Query->Open();
  Conn->Disconnect();
  EXPECT_FALSE(Query->Active());
  EXPECT_FALSE(Conn->Connected());
  // Opening connects again.
  Conn->SetProtocol("fake");
  Query->SQL()->SetText("select 1 as X");
  TFakeAnswer one;
  one.Columns = {TFakeAnswer::Col("X", TSqlType::Integer)};
  one.Rows = {{1}};
  // Prepare comes before AddAnswer because the answer must be given to the driver connection that
  // is open now; those scripted before Disconnect are not relied on.
  Query->Prepare();  // connects
  FakeOf(Conn).AddAnswer(one);
  Query->Open();
  EXPECT_TRUE(Conn->Connected());
  EXPECT_EQ(Query->FieldByName("X")->AsInteger(), 1);

  // The connection going away closes the query and clears its reference.
  Conn->Free();
  // Keeps TearDown from freeing the connection again. The query outlives it and is still freed
  // there.
  Conn = nullptr;
  EXPECT_FALSE(Query->Active());
  EXPECT_EQ(Query->Connection(), nullptr);
}

TEST(ZConnection, SettingsReachTheDriver) {
  TZConnection* c = New<TZConnection>(nullptr);
  c->SetHostName("db.local");
  c->SetPort(5433);
  c->SetDatabase("учёт");
  c->SetUser("user");
  c->SetPassword("secret");
  c->SetProtocol("fake");
  c->SetCatalog("cat");
  c->SetLibraryLocation("/opt/lib.so");
  c->Properties()->Add("controls_cp=CP_UTF16");
  c->Properties()->Add("AutoEncodeStrings=ON");
  c->SetTransactIsolationLevel(tiReadUncommitted);
  // The setters only store values; Connect gathers them into the parameters that the driver
  // receives, which the checks below read back.
  c->Connect();
  const TSqlConnectParams& p = FakeOf(c).ConnectParams();
  EXPECT_EQ(p.HostName, "db.local");
  EXPECT_EQ(p.Port, 5433);
  EXPECT_EQ(p.Database, "учёт");
  EXPECT_EQ(p.User, "user");
  EXPECT_EQ(p.Password, "secret");
  EXPECT_EQ(p.Catalog, "cat");
  EXPECT_EQ(p.LibraryLocation, "/opt/lib.so");
  EXPECT_EQ(p.Property("controls_cp"), "CP_UTF16");
  // Property names are looked up without regard to letter case: "AutoEncodeStrings=ON" is found as
  // "autoencodestrings".
  EXPECT_EQ(p.Property("autoencodestrings"), "ON");
  EXPECT_EQ(p.Isolation, TSqlIsolation::ReadUncommitted);

  // A setting changed under an open connection closes it first.
  c->SetDatabase("other");
  EXPECT_FALSE(c->Connected());
  c->Free();

  TZConnection* none = New<TZConnection>(nullptr);
  none->SetProtocol("dbase");
  // An unknown protocol is accepted by the setter and raises only when connecting.
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { none->Connect(); }), "Unknown database protocol \"dbase\"");
  EXPECT_FALSE(none->Connected());
  none->Free();
}

TEST(ZConnection, LoginPromptAsksThroughTheEventOrTheDialog) {
  TZConnection* c = New<TZConnection>(nullptr);
  c->SetProtocol("fake");
  c->SetDatabase("qor");
  c->SetUser("admin");
  c->SetLoginPrompt(true);
  // The dialog procedure is shared by all connections, not held by this one, so the test clears it
  // here and again at the end.
  SetZLoginDialogProc(nullptr);
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { c->Connect(); }),
            "The connection asks for a login, but no login dialog is installed");

  std::string askedFor;
  // Receives the stored user as a starting value and may change user and password in place. It
  // captures a local by reference, so it must be replaced before this test ends.
  SetZLoginDialogProc([&](const std::string& db, std::string& user, std::string& pass) {
    askedFor = db + "/" + user;
    pass = "typed";
    return true;
  });
  c->Connect();
  EXPECT_EQ(askedFor, "qor/admin");
  EXPECT_EQ(FakeOf(c).ConnectParams().Password, "typed");
  // Disconnects so that the next Connect has to ask for the login again.
  c->Disconnect();

  // A cancelled dialog ends the connect silently, not as a success.
  SetZLoginDialogProc([](const std::string&, std::string&, std::string&) { return false; });
  EXPECT_THROW(c->Connect(), EAbort);
  EXPECT_FALSE(c->Connected());

  // The component's own event comes before the dialog.
  c->OnLogin = Handler<TZLoginEvent>([](TObject*, std::string& user, std::string& pass) {
    user = "клиент";
    pass = "пароль";
  });
  // The installed dialog still answers false. That this connect succeeds shows the dialog was not
  // asked.
  c->Connect();
  EXPECT_EQ(FakeOf(c).ConnectParams().User, "клиент");
  // The name given in the event is also stored in the component, not just passed to the driver.
  EXPECT_EQ(c->User(), "клиент");
  SetZLoginDialogProc(nullptr);
  c->Free();
}

TEST(ZConnection, TransactionsAndAutoCommit) {
  TZConnection* c = qor::test::NewFakeConnection();
  EXPECT_FALSE(c->InTransaction());
  c->StartTransaction();
  EXPECT_TRUE(c->InTransaction());
  // Transactions do not nest: a second start raises and leaves the first one open for the Commit
  // below.
  EXPECT_THROW(c->StartTransaction(), EDatabaseError);
  c->Commit();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_THROW(c->Rollback(), EDatabaseError);
  c->StartTransaction();
  c->Rollback();
  // Four statements for six calls: the refused StartTransaction and Rollback sent nothing to the
  // server.
  EXPECT_EQ(FakeOf(c).StatementTexts(),
            (std::vector<std::string>{"START TRANSACTION", "COMMIT", "START TRANSACTION", "ROLLBACK"}));

  // Without AutoCommit a transaction is always open; Commit starts the next one.
  c->SetAutoCommit(false);
  EXPECT_TRUE(c->InTransaction());
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { c->StartTransaction(); }), "Invalid operation in non AutoCommit mode");
  c->Commit();
  EXPECT_TRUE(c->InTransaction());
  c->SetAutoCommit(true);
  EXPECT_FALSE(c->InTransaction());
  // Switching AutoCommit back on commits the open transaction; it does not roll it back.
  EXPECT_EQ(FakeOf(c).StatementTexts().back(), "COMMIT");
  c->Free();
}

// A driver that cannot ask the server (SQL Server through ODBC, Oracle) after the line broke
// under COMMIT: the outcome is unknown, never "rolled back", and stays said until the
// application connects again; a commit the server refused is its own error.
TEST(ZConnection, ACommitWhoseAnswerIsLostWithoutAServerToAskIsUnknown) {
  const std::string unknown =
      "Связь с сервером прервалась во время сохранения: сохранены ли изменения, неизвестно. "
      "Проверьте данные, прежде чем вводить изменения заново";
  TAutoFree<TZConnection> c(qor::test::NewFakeConnection());
  c->StartTransaction();
  c->ExecuteDirect("insert into t values (1)");
  FakeOf(c.get()).CommitError = "server closed the connection unexpectedly";
  // This flag separates a lost line from a refusal. The last part of the test sets CommitError
  // without it and gets the server's own text.
  FakeOf(c.get()).BreakLineOnCommit = true;
  // The first report appends the driver's text after a colon and a line break. The later calls
  // below repeat only the fixed sentence.
  EXPECT_EQ(ErrorOf<ESqlError>([&] { c->Commit(); }), unknown + ":\nserver closed the connection unexpectedly");
  EXPECT_TRUE(c->TransactionLost());
  EXPECT_EQ(ErrorOf<ESqlError>([&] { c->ExecuteDirect("insert into t values (2)"); }), unknown);
  // Even Rollback is refused, since succeeding would suggest that the changes were undone.
  EXPECT_EQ(ErrorOf<ESqlError>([&] { c->Rollback(); }), unknown);
  // Connecting again is what clears the lost state; afterwards no transaction is open and a new
  // one can start.
  c->Connect();
  EXPECT_FALSE(c->InTransaction());
  c->StartTransaction();
  FakeOf(c.get()).CommitError = "deferred check failed";
  EXPECT_EQ(ErrorOf<ESqlError>([&] { c->Commit(); }), "deferred check failed");
  EXPECT_FALSE(c->TransactionLost());
  // After a plain refusal the connection stays usable, so this must not raise.
  c->ExecuteDirect("insert into t values (3)");
}

// The same break under a statement that commits (a commit script) inside a transaction; outside
// one the text is an ordinary statement.
TEST(ZConnection, AStatementThatCommitsIsACommit) {
  TAutoFree<TZConnection> c(qor::test::NewFakeConnection());
  c->StartTransaction();
  FakeOf(c.get()).AddAnswer({.Match = "COMMIT", .Error = "server closed the connection unexpectedly", .BreaksLine = true});
  // The text only contains a commit, inside a loop and in lower case, yet it must be treated like
  // Commit(). The check looks for the telling part of the message, not the whole of it.
  EXPECT_NE(ErrorOf<ESqlError>([&] { c->ExecuteDirect("while @@trancount > 0 commit transaction"); })
                .find("сохранены ли изменения, неизвестно"),
            std::string::npos);
  // Drops the lost transaction, so the second case runs outside of one.
  c->Connect();
  // Outside a transaction a broken line under the same text is the driver's own error.
  FakeOf(c.get()).AddAnswer({.Match = "COMMIT", .Error = "server closed the connection unexpectedly", .BreaksLine = true});
  EXPECT_EQ(ErrorOf<ESqlError>([&] { c->ExecuteDirect("COMMIT"); }), "server closed the connection unexpectedly");
  EXPECT_FALSE(c->TransactionLost());
}

TEST(ZFormText, ConnectionQueryAndUpdateObjectAreWrittenAndReadBack) {
  // Writes a connected set of components to text, frees it, reads the text into a new root and
  // compares. The root owns them all, so freeing it is enough.
  TComponent* root = New<TZRoot>(nullptr);
  root->SetName("Data");
  auto* conn = New<TZConnection>(root);
  conn->SetName("Conn");
  conn->SetHostName("127.0.0.1");
  conn->SetPort(55432);
  conn->SetDatabase("qor");
  conn->SetProtocol("postgresql-8");
  conn->SetTransactIsolationLevel(tiReadCommitted);
  conn->Properties()->Add("application_name=qor");
  auto* upd = New<TZUpdateSQL>(root);
  upd->SetName("ClientsUpd");
  upd->InsertSQL()->SetText("select * from fp_clients_i(:ID, :NAME, :CODE, :KINDID)");
  upd->DeleteSQL()->SetText("select * from fp_clients_d(:OLD_ID)");
  auto* q = New<TZQuery>(root);
  q->SetName("Clients");
  q->SetConnection(conn);
  q->SQL()->SetText("select *\nfrom fp_clients(:FILTER, :ORDER)");
  // Only ORDER gets a value; it has to survive the round trip together with the parameter list.
  q->ParamByName("ORDER")->SetAsString("NAME");
  q->SetUpdateObject(upd);
  q->SetMasterFields("ID");
  q->SetIndexFieldNames("NAME;ID DESC");

  const std::string text = WriteComponentToText(root);
  EXPECT_NE(text.find("object Clients: TZQuery"), std::string::npos) << text;
  // References to other components are written as their names, so both sides need a Name before
  // writing.
  EXPECT_NE(text.find("Connection = Conn"), std::string::npos) << text;
  EXPECT_NE(text.find("UpdateObject = ClientsUpd"), std::string::npos) << text;
  EXPECT_NE(text.find("'from fp_clients(:FILTER, :ORDER)'"), std::string::npos) << text;
  // The connection was never opened, and the text must not mention the property at all.
  EXPECT_EQ(text.find("Connected"), std::string::npos) << text;
  // The first set is gone before reading, so the references checked below can only point to the
  // new components.
  root->Free();

  TComponent* back = New<TZRoot>(nullptr);
  ReadComponentFromText(text, back);
  auto* c2 = Cast<TZConnection>(back->FindComponent("Conn"));
  auto* q2 = Cast<TZQuery>(back->FindComponent("Clients"));
  auto* u2 = Cast<TZUpdateSQL>(back->FindComponent("ClientsUpd"));
  // Stops here if a component is missing or of another class, as the checks below use all three
  // pointers.
  ASSERT_TRUE(c2 && q2 && u2);
  EXPECT_EQ(c2->Port(), 55432);
  EXPECT_EQ(c2->Protocol(), "postgresql-8");
  EXPECT_EQ(c2->TransactIsolationLevel(), tiReadCommitted);
  EXPECT_EQ(c2->Properties()->Values("application_name"), "qor");
  EXPECT_EQ(q2->Connection(), c2);
  // Resolving the reference also registers the query with its connection, exactly once.
  EXPECT_EQ(c2->DataSetCount(), 1);
  EXPECT_EQ(q2->UpdateObject(), u2);
  EXPECT_EQ(u2->DataSet(), q2);
  EXPECT_EQ(q2->SQL()->Count(), 2);
  EXPECT_EQ(q2->SQL()->Strings(1), "from fp_clients(:FILTER, :ORDER)");
  // Reading the SQL creates the parameters and the stored list names them too; they must merge to
  // two and not double to four.
  ASSERT_EQ(q2->Params()->Count(), 2);
  EXPECT_EQ(q2->ParamByName("ORDER")->AsString(), "NAME");
  EXPECT_EQ(q2->MasterFields(), "ID");
  EXPECT_EQ(q2->IndexFieldNames(), "NAME;ID DESC");
  EXPECT_EQ(u2->DeleteSQL()->Text(), "select * from fp_clients_d(:OLD_ID)\r\n");
  back->Free();
}

// Form texts of the original component pack keep the parameters as "ParamData".
TEST(ZFormText, ParamDataOfOlderFormTextsIsRead) {
  const char* text =
      "object Data: TComponent\n"
      "  object Q: TZQuery\n"
      "    SQL.Strings = (\n"
      "      'select * from fp_clients(:FILTER, :ORDER)')\n"
      "    ParamData = <\n"
      "      item\n"
      "        DataType = ftString\n"
      "        Name = 'FILTER'\n"
      "        ParamType = ptInput\n"
      "        Value = 'id > 1'\n"
      "      end\n"
      "      item\n"
      "        DataType = ftString\n"
      "        Name = 'ORDER'\n"
      "        ParamType = ptInputOutput\n"
      "      end>\n"
      "  end\n"
      "end\n";
  TComponent* root = New<TZRoot>(nullptr);
  ReadComponentFromText(text, root);
  auto* q = Cast<TZQuery>(root->FindComponent("Q"));
  ASSERT_NE(q, nullptr);
  // The items are matched by name with FILTER and ORDER from the SQL, so the count stays at two.
  ASSERT_EQ(q->Params()->Count(), 2);
  EXPECT_EQ(q->ParamByName("FILTER")->AsString(), "id > 1");
  // Parsing alone cannot yield ptInputOutput, so this shows that the stored item was applied.
  EXPECT_EQ(q->ParamByName("ORDER")->ParamType(), ptInputOutput);
  root->Free();
}

// A connection stored as connected connects once the whole text is read, whatever the order of
// its properties in the text.
TEST(ZFormText, AConnectionStoredAsConnectedConnectsAfterLoading) {
  // Connected stands first on purpose: connecting as soon as it is read would happen before
  // Protocol and Database are known.
  const char* text =
      "object Data: TComponent\n"
      "  object Conn: TZConnection\n"
      "    Connected = True\n"
      "    Protocol = 'fake'\n"
      "    Database = 'qor'\n"
      "  end\n"
      "end\n";
  TComponent* root = New<TZRoot>(nullptr);
  ReadComponentFromText(text, root);
  auto* c = Cast<TZConnection>(root->FindComponent("Conn"));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Connected());
  // The database name comes after Connected in the text, so finding it at the driver proves that
  // the connect waited.
  EXPECT_EQ(FakeOf(c).ConnectParams().Database, "qor");
  root->Free();
}
