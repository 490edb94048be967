// The data layer's main road on the test cluster's demo database: the settings load after login,
// the login procedure, the list "клиенты" opened through its function with FILTER and ORDER,
// edited through its insert, modify and delete functions in both transaction modes (checked from
// a second session), a refused row, a stored value written through the values table, and the
// alias entries under the owner's system menu.

#include <gtest/gtest.h>

#include "core/qordbvalues.h"
#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordbparams.h"
#include "data/qorgridsetup.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorlookup.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/pgdriver.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/menus.h"
#include "script/qorlib96.h"
#include "script/qorlib99.h"
#include "script/qorty.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/data/fixtures.h"
#include "tests/sql/pgenv.h"

namespace qor::test {
namespace {

// The settings are loaded once for the suite, as once per process in the program (the scripts
// they compile cannot be declared twice).
class PgMainRoad : public DataTest {
 protected:
  static void SetUpTestSuite() {
    TSqlConnectParams p;
    if (!PgTestParams(p)) return;
    Owner = LoadDemoSetup(p, SavedKind, [](TAliasListOwner* owner) {
      System = New<TMenuItem>(owner);
      System->SetName("SystemMI");
      auto* values = New<TMenuItem>(owner);
      values->SetName("SysValuesMI");
      values->SetCaption("Значения");
    });
  }
  static void TearDownTestSuite() {
    if (!Owner) return;
    UnloadDemoSetup(Owner, SavedKind);
    RootEnv->TrnCtrl = nullptr;
    RootEnv->VerCtrl = nullptr;
  }
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    DataTest::SetUp();
    ASSERT_NE(Owner, nullptr);
    DBConnInfo.Kind = dbkPGS;
    Stub = New<TStubTrnCtrl>(Root);
    Scope = new TEnvTrnScope(Stub);
    Check = New<TZConnection>(Root);
    ApplyConnectionText(Check, PgConnectionText(P));
    Check->Connect();
    // The program's own connection, as kwt's role: the load opened it.
    Conn = GetZConnection(PgUserConnectionText(P));
    // Other suites open connections of their own meanwhile: numbers come from this one's counter.
    SavedCounter = SharedCounter;
    for (int i = 0; i < Conn->ComponentCount(); ++i)
      if (auto* c = Cast<TQORZeosCounter>(Conn->Components(i))) SharedCounter = c;
  }
  void TearDown() override {
    if (Conn) {
      try {
        if (Conn->InTransaction()) Conn->Rollback();
      } catch (const Exception&) {
        Conn->Reconnect();  // a test that failed after ending the session
      }
    }
    if (Check) {
      Check->ExecuteDirect("DELETE FROM clients WHERE name LIKE 'Проба-26%'");
      Check->ExecuteDirect("DELETE FROM vallist WHERE \"ROOTID\" = 'ПРОБА_26'");
    }
    if (TComponent* c = Owner ? Owner->FindComponent("Clients") : nullptr) c->Free();
    delete Scope;
    SharedCounter = SavedCounter;
    DataTest::TearDown();
  }
  std::int64_t Count(const std::string& Where) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT count(*) AS N FROM clients WHERE " + Where);
    q->Open();
    return q->Fields()->Fields(0)->AsLargeInt();
  }
  void KillConnSession() { KillUserSession(Conn, P); }
  template <class F>
  std::string LostPrefix(F&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return std::string(e.Message()).substr(0, std::string(LostText).size());
    }
    return "(no error)";
  }
  TQORZeosSPList* OpenClients(const std::string& Filter, const std::string& Order) {
    auto* ds = Cast<TQORZeosSPList>(CreateListDataSet(Owner, "Clients", "клиенты", GetDescList()->FindListDesc("клиенты")->Params(), "", nullptr));
    EXPECT_NE(ds, nullptr);
    ds->Params()->ParamByName("FILTER")->SetAsString(Filter);
    ds->Params()->ParamByName("ORDER")->SetAsString(Order);
    ds->Open();
    return ds;
  }
  static inline TAliasListOwner* Owner = nullptr;
  static inline TMenuItem* System = nullptr;
  static inline TDBKind SavedKind = dbkUnknown;
  TSqlConnectParams P;
  TStubTrnCtrl* Stub = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TZConnection* Conn = nullptr;
  TZConnection* Check = nullptr;
  TQORZeosCounter* SavedCounter = nullptr;
};

TEST_F(PgMainRoad, TheSettingsLoadReadsAliasesListsFieldsValuesAndScripts) {
  EXPECT_TRUE(SetupLoaded);
  TListDesc* clients = GetDescList()->FindListDesc("клиенты");
  ASSERT_NE(clients, nullptr);
  EXPECT_EQ(clients->TableName(), "FP_CLIENTS");
  EXPECT_EQ(clients->Params(), ":FILTER, :ORDER");
  EXPECT_NE(clients->Props()->Find("KINDNAME"), nullptr);
  // One entry per alias whose name does not begin with a blank; the values command is enabled
  // under the alias that loads values only.
  ASSERT_EQ(System->Count(), 2);
  std::string entries;
  for (int i = 0; i < System->Count(); ++i) {
    TMenuItem* e = System->Items(i);
    entries += e->Caption() + "|" + e->Hint() + "|";
    ASSERT_EQ(e->Count(), 1);
    entries += e->Items(0)->Caption() + (e->Items(0)->Enabled() ? "+" : "-") + "\n";
  }
  EXPECT_EQ(entries,
            "+ Основные данные |QOR|Значения-\n"
            "+ Значения |VALS V+ F- S-|Значения+\n");
  // The scripts table is the application object's script source.
  ASSERT_NE(QORApp()->ScriptSources, nullptr);
  EXPECT_EQ(QORApp()->ScriptSources->Count(), 1);
  // A second load in the same process reads nothing.
  LoadSetupForConnection(Owner, PgUserConnectionText(P));
  EXPECT_EQ(System->Count(), 2);
}

TEST_F(PgMainRoad, TheLoginProcedureRunsThroughItsList) {
  auto* q = New<TQORZeosSelectProc>(Root);
  q->ListControl()->SetAliasListRef(IPtr<IAliasListRef>(static_cast<IAliasListRef*>(Owner)));
  q->SetListID("XP_USER");
  q->SetProcExec("XP_USER :UNAME, :UPASS, :ID, :LICNAME");
  EXPECT_EQ(q->SQL()->Text(), "SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)\r\n");
  // The program's session is kwt's role: the procedure accepts him, and answers 0 for another
  // user's name and password on it.
  q->Params()->ParamByName("UNAME")->SetAsString("kwt");
  q->Params()->ParamByName("UPASS")->SetAsString("kwt");
  q->Params()->ParamByName("LICNAME")->SetAsString("");
  q->Open();
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(q->FieldByName("UPASS")->AsString(), "1");
  q->Close();
  q->Params()->ParamByName("UNAME")->SetAsString("admin");
  q->Params()->ParamByName("UPASS")->SetAsString("admin");
  q->Open();
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 0);
}

TEST_F(PgMainRoad, AListOpensThroughItsFunctionWithFilterOrderAndLookups) {
  // The demo's own rows only: tests running beside this one add clients of their own.
  const std::string filter = "name LIKE 'ООО%' AND id <= 40";
  TQORZeosSPList* ds = OpenClients(filter, "NAME DESC");
  EXPECT_EQ(ds->SQL()->Text(), "SELECT * FROM FP_CLIENTS(:FILTER, :ORDER)\r\n");
  EXPECT_EQ(ds->RecordCount(), Count(filter));
  TAutoFree<TZQuery> first(New<TZQuery>(nullptr));
  first->SetConnection(Check);
  first->SQL()->SetText("SELECT name FROM clients WHERE " + filter + " ORDER BY name DESC, id LIMIT 1");
  first->Open();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), first->Fields()->Fields(0)->AsString());
  // Labels from the dictionary, the lookup field over the kinds' shared lookup dataset.
  EXPECT_EQ(ds->FieldByName("NAME")->DisplayLabel(), "Наименование");
  ASSERT_NE(ds->FindField("KINDNAME"), nullptr);
  EXPECT_EQ(ds->FieldByName("KINDNAME")->AsString(), "Покупатель");
  EXPECT_EQ(ds->UniqueKeyFields(), "ID");
  EXPECT_TRUE(ds->Locate("ID", 4, {}));
  EXPECT_EQ(ds->FieldByName("KINDNAME")->AsString(), "Партнёр");
  // A server error names the bad order.
  ds->Close();
  ds->Params()->ParamByName("ORDER")->SetAsString("NAME; DROP TABLE clients");
  try {
    ds->Open();
    FAIL() << "the order was accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Неверный порядок сортировки"), std::string::npos) << e.what();
  }
}

TEST_F(PgMainRoad, RowsAreWrittenThroughTheListsFunctionsAndFoundAgain) {
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  EXPECT_FALSE(ds->FieldByName("ID")->IsNull()) << "the COUNTER default numbers a new row";
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), "0000");
  const std::int32_t id = ds->FieldByName("ID")->AsInteger();
  ds->FieldByName("NAME")->SetAsString("Проба-26 новый");
  ds->FieldByName("KINDID")->SetAsInteger(2);
  ds->Post();
  EXPECT_EQ(Count("id = " + std::to_string(id) + " AND name = 'Проба-26 новый'"), 1) << "committed at once";
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), id) << "found again after the data was read anew";
  EXPECT_EQ(ds->FieldByName("KINDNAME")->AsString(), "Поставщик");
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Проба-26 изменён");
  ds->Post();
  EXPECT_EQ(Count("id = " + std::to_string(id) + " AND name = 'Проба-26 изменён'"), 1);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Проба-26 изменён");
  ds->Delete();
  EXPECT_EQ(Count("id = " + std::to_string(id)), 0);
  EXPECT_FALSE(Conn->InTransaction());
}

// Two users edit one counterparty: B renames it and commits while A's list still shows the row as
// it was read; A's save of another column is refused with the server's text, A's edit stays and
// B's name is kept; after A reads the list again, A's change goes through. A delete of a row
// changed since it was read is refused the same way.
TEST_F(PgMainRoad, AnEditOfARowChangedByAnotherUserIsRefusedNotApplied) {
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 общий");
  ds->Post();
  const std::string id = std::to_string(ds->FieldByName("ID")->AsInteger());
  const std::string refusal = "Запись изменена другим пользователем. Обновите список и повторите изменение.";
  // B is petrov on a connection of his own role, renaming through the list's procedure.
  auto* b = New<TZConnection>(Root);
  ApplyConnectionText(b, PgUserConnectionText(P, "petrov"));
  b->Connect();
  auto renameByB = [&](const std::string& Name) {
    b->ExecuteDirect("SELECT fp_clients_u(id, id, '" + Name + "', code, kindid) FROM clients WHERE id = " + id);
  };
  renameByB("Проба-26 от Б");
  ds->Edit();
  ds->FieldByName("CODE")->SetAsString("А-1");
  try {
    ds->Post();
    FAIL() << "A's save overwrote B's committed change";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
  }
  EXPECT_EQ(ds->State(), dsEdit) << "A's edit stays";
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), "А-1");
  EXPECT_EQ(Count("id = " + id + " AND name = 'Проба-26 от Б' AND code <> 'А-1'"), 1) << "B's name is kept";
  // A reads the list again and saves: the change goes through over B's name.
  ds->Cancel();
  ds->Close();
  ds->Open();
  ASSERT_TRUE(ds->Locate("ID", Variant(std::stoi(id)), {}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Проба-26 от Б");
  ds->Edit();
  ds->FieldByName("CODE")->SetAsString("А-1");
  ds->Post();
  EXPECT_EQ(Count("id = " + id + " AND name = 'Проба-26 от Б' AND code = 'А-1'"), 1);
  // A delete of a row B changed meanwhile is refused too.
  renameByB("Проба-26 снова от Б");
  try {
    ds->Delete();
    FAIL() << "a row changed since it was read was deleted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
  }
  EXPECT_EQ(Count("id = " + id), 1);
}

TEST_F(PgMainRoad, ManualModeCommitsAndRollsBackAtTheUsersWord) {
  Stub->Active = true;
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 первый");
  ds->Post();
  EXPECT_TRUE(Conn->InTransaction());
  EXPECT_EQ(Count("name = 'Проба-26 первый'"), 0) << "not before the user's commit";
  // The server refuses the second row: the user's edit and the first row stay.
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 второй");
  ds->FieldByName("CODE")->SetAsString("Б-2");
  ds->FieldByName("KINDID")->SetAsInteger(99);
  try {
    ds->Post();
    FAIL() << "a row of an unknown kind was accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Вид клиента 99 не найден"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), "Б-2");
  EXPECT_TRUE(Conn->InTransaction());
  ds->FieldByName("KINDID")->SetAsInteger(1);
  ds->Post();
  CommitAliases(Owner->List);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Count("name IN ('Проба-26 первый', 'Проба-26 второй')"), 2);

  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 третий");
  ds->Post();
  RollbackAliases(Owner->List);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Count("name = 'Проба-26 третий'"), 0);
}

// With manual saving, kwt adds a client and presses Insert again, leaving both unsaved: his
// transaction holds two numbers of the clients' counter. petrov, in a program of his own, draws
// the next number through his connection's counter and adds a client meanwhile; neither waits for
// kwt (a lock time-out of five seconds stops a wait), and no number is handed out twice.
TEST_F(PgMainRoad, AnUnsavedInsertKeepsNoOtherUserWaitingForANumber) {
  Stub->Active = true;
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 несохранённый");
  ds->Post();
  ds->Append();
  const int kwts = ds->FieldByName("ID")->AsInteger();
  ASSERT_TRUE(Conn->InTransaction());
  auto* b = New<TZConnection>(Root);
  ApplyConnectionText(b, PgUserConnectionText(P, "petrov"));
  b->Connect();
  b->ExecuteDirect("SET lock_timeout = '5s'");
  auto* counter = New<TQORZeosCounter>(b);
  int petrovs = 0;
  try {
    petrovs = counter->GetNextValue(0);
    b->ExecuteDirect("SELECT fp_clients_i(NULL, 'Проба-26 Петрова', '', 1)");
  } catch (const Exception& e) {
    FAIL() << "petrov waited for kwt's unsaved insert: " << e.what();
  }
  EXPECT_GT(petrovs, kwts);
  EXPECT_EQ(Count("name = 'Проба-26 Петрова'"), 1);
  ds->Cancel();
  RollbackAliases(Owner->List);
  EXPECT_EQ(Count("name = 'Проба-26 несохранённый'"), 0);
}

// The server ends the list's session inside the user's transaction: no later edit, reopening of
// the list or commit may run on a new session as if nothing happened, and the user's commit says
// that nothing was saved instead of reporting success.
TEST_F(PgMainRoad, ALostTransactionIsSaidByEveryLaterEditAndByTheCommit) {
  Stub->Active = true;
  TQORZeosSPList* ds = OpenClients("", "");
  auto post = [&](const std::string& Name) {
    ds->Append();
    ds->FieldByName("NAME")->SetAsString(Name);
    ds->Post();
  };
  post("Проба-26 первый");
  ASSERT_TRUE(Conn->InTransaction());
  KillConnSession();
  EXPECT_EQ(LostPrefix([&] { post("Проба-26 второй"); }), LostText);
  ds->Cancel();
  EXPECT_EQ(LostPrefix([&] { post("Проба-26 третий"); }), LostText);
  ds->Cancel();
  // The user opens the list again.
  ds->Close();
  EXPECT_EQ(LostPrefix([&] { ds->Open(); }), LostText);
  EXPECT_TRUE(Conn->InTransaction()) << "the commit stays possible: the user must hear what happened";
  EXPECT_EQ(LostPrefix([&] { CommitAliases(Owner->List); }), LostText);
  EXPECT_EQ(Count("name LIKE 'Проба-26%'"), 0);
  EXPECT_EQ(Stub->Log.back(), "out") << "nothing is pending any more";
  // The connection is back; the list the user opens again shows what the server holds.
  EXPECT_FALSE(Conn->InTransaction());
  ds->Open();
  EXPECT_FALSE(ds->Locate("NAME", Variant("Проба-26 первый"), {}));
  post("Проба-26 четвёртый");
  CommitAliases(Owner->List);
  EXPECT_EQ(Count("name LIKE 'Проба-26%'"), 1);
}

// The recovery after a loss reads each list on its own: one that cannot be read on the new session
// (a setting of the old session went with it) is closed, the others are read all the same and show
// what the server kept, and a list whose own refresh met the loss (closed by it) is read again.
TEST_F(PgMainRoad, TheRecoveryReadsEachListOnItsOwn) {
  Stub->Active = true;
  // Bound first, read first.
  TAutoFree<TZQuery> probe(New<TZQuery>(nullptr));
  probe->SetConnection(Conn);
  probe->SQL()->SetText("SELECT current_setting('qor.recover_probe')::int AS x");
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 первый");
  ds->Post();
  ASSERT_TRUE(Conn->InTransaction());
  Conn->ExecuteDirect("SET qor.recover_probe = '1'");
  probe->Open();
  auto* again = Cast<TQORZeosSPList>(CreateListDataSet(Owner, "ClientsAgain", "клиенты",
                                                       GetDescList()->FindListDesc("клиенты")->Params(), "", nullptr));
  ASSERT_NE(again, nullptr);
  again->Params()->ParamByName("FILTER")->SetAsString("");
  again->Params()->ParamByName("ORDER")->SetAsString("");
  KillConnSession();
  // The list's refresh (closed, then opened) meets the loss.
  EXPECT_EQ(LostPrefix([&] { again->Open(); }), LostText);
  ASSERT_FALSE(again->Active());

  EXPECT_EQ(RecoverLostAliases(Owner->List).substr(0, std::string(LostText).size()), LostText);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(probe->Active()) << "the list that cannot be read again still shows the lost rows";
  ASSERT_TRUE(ds->Active());
  EXPECT_FALSE(ds->Locate("NAME", Variant("Проба-26 первый"), {})) << "a list after the failed one shows rolled-back rows";
  EXPECT_TRUE(again->Active()) << "the list whose refresh met the loss stays empty";
  EXPECT_GT(again->RecordCount(), 0);
  again->Free();
}

// Without a new session (the server refuses it) no list can be read again: every list that read or
// wrote inside the lost transaction is closed, not only the one the user changed, so no lookup
// offers a row the server no longer has; a query without the list's table interface included. A
// list read before the transaction keeps the rows the server still holds.
TEST_F(PgMainRoad, ARecoveryWithoutASessionClosesEveryListThatReadTheLostWork) {
  Stub->Active = true;
  auto query = [&](const std::string& Sql) {
    auto* q = New<TZQuery>(nullptr);
    q->SetConnection(Conn);
    q->SQL()->SetText(Sql);
    return q;
  };
  TAutoFree<TZQuery> before(query("SELECT name FROM clients ORDER BY id LIMIT 3"));
  before->Open();
  // A script's query with an update object, read before the transaction and written inside it.
  TAutoFree<TZQuery> script(query("SELECT * FROM fp_clients('', '')"));
  TAutoFree<TZUpdateSQL> upd(New<TZUpdateSQL>(nullptr));
  upd->InsertSQL()->SetText("select * from fp_clients_i(:ID, :NAME, :CODE, :KINDID)");
  script->SetUpdateObject(upd.get());
  script->Open();
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 первый");
  ds->Post();
  ASSERT_TRUE(Conn->InTransaction());
  TAutoFree<TZQuery> reader(query("SELECT name FROM clients WHERE name LIKE 'Проба-26%'"));
  reader->Open();
  ASSERT_EQ(reader->RecordCount(), 1);
  script->Append();
  script->FieldByName("ID")->SetAsInteger(SharedCounter->GetNextValue(0));  // a number the server handed out
  script->FieldByName("NAME")->SetAsString("Проба-26 из сценария");
  script->FieldByName("KINDID")->SetAsInteger(1);
  script->Post();
  KillConnSession();
  EXPECT_EQ(LostPrefix([&] { Conn->ExecuteDirect("SELECT 1"); }), LostText);
  TPgFaultPlan refused{TPgCall::Connect, 1, TPgFailure::Refused};
  SetPgFaultPlan(&refused);
  const std::string told = RecoverLostAliases(Owner->List);
  SetPgFaultPlan(nullptr);
  EXPECT_TRUE(refused.Fired) << "a new session was not tried";
  EXPECT_EQ(told.substr(0, std::string(LostText).size()), LostText);
  EXPECT_FALSE(ds->Active()) << "the changed list";
  EXPECT_FALSE(reader->Active()) << "a list that read the lost row still shows it";
  EXPECT_FALSE(script->Active()) << "a query without the table interface keeps its lost edit";
  EXPECT_TRUE(before->Active()) << "a list read before the transaction";
  script->SetUpdateObject(nullptr);
}

TEST_F(PgMainRoad, TheUsersRollbackAcknowledgesALostTransaction) {
  Stub->Active = true;
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 первый");
  ds->Post();
  KillConnSession();
  RollbackAliases(Owner->List);  // the server did it already: no error
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_TRUE(ds->Active());
  EXPECT_FALSE(ds->Locate("NAME", Variant("Проба-26 первый"), {})) << "the list shows what the server holds";
  EXPECT_EQ(Count("name LIKE 'Проба-26%'"), 0);
}

TEST_F(PgMainRoad, TheListEditorsHintNamesTheFieldAndTheParameterOfATag) {
  TMemDataSet* row = MakeDataSet(Root, {{"INSERTSQL", ftString, 80}});
  row->AppendRecord({"EXEC FP_CLIENTS_I :1, :2, :3, :4"});
  ASSERT_NE(ParamHintHook, nullptr);
  EXPECT_EQ(ParamHintHook(row->FieldByName("INSERTSQL"), "клиенты", -3, 3), ":-3   CODE, параметр № -3 - new_code");
  EXPECT_EQ(ParamHintByTag(row->FieldByName("INSERTSQL"), "клиенты", 2, 11), ":2   NAME, параметр № 2 - ?")
      << "past the function's last argument";
  EXPECT_EQ(ParamHintByTag(row->FieldByName("INSERTSQL"), "клиенты", 77, 1), "");
}

TEST_F(PgMainRoad, DatasetStepsCopyAndDefaultThroughTheListControl) {
  TQORZeosSPList* ds = OpenClients("", "");
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Проба-26 образец");
  ds->FieldByName("CODE")->SetAsString("ОБР");
  ds->Post();
  TAutoFree<TYA> args(New<TYA>(nullptr));
  auto* copy = New<tyDS>(Root);
  copy->SetDataSet(ds);
  copy->Action = nbAppendCopy;
  EXPECT_EQ(copy->AcceptIt(args.get()), 0);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("CODE")->AsString(), "ОБР") << "copied";
  EXPECT_NE(ds->FieldByName("ID")->AsInteger(), 0) << "a new number";
  ds->FieldByName("NAME")->SetAsString("Проба-26 копия");
  copy->Action = nbPost;
  copy->AcceptIt(args.get());
  EXPECT_EQ(Count("name = 'Проба-26 копия' AND code = 'ОБР'"), 1);
  // The list's default code written back to the current row through its modify function.
  auto* defaults = New<tyDSDefVal>(Root);
  defaults->SetDataSet(ds);
  defaults->FieldNames = "CODE";
  EXPECT_EQ(defaults->AcceptIt(args.get()), 0);
  EXPECT_EQ(Count("name = 'Проба-26 копия' AND code = '0000'"), 1);
}

// A window of the shell as the grid setups see it: its object's identifier and text.
class TClientWindow : public TComponent, public IXQORClientForm {
  QOR_CLASS(TClientWindow, TComponent)
  explicit TClientWindow(TComponent* AOwner) : TComponent(AOwner) {}
  TRootEnv* GetRootEnv() override { return RootEnv; }
  void HostHook1() override {}
  void HostHook2() override {}
  void HostHook3() override {}
  void HostHook4() override {}
  std::int64_t GetObjectID() override { return 5000000001; }
  std::string GetObjectIdent() override { return "Окно клиентов"; }
  void RefreshView() override {}
  void RebuildTree() override {}
  QOR_IINTERFACE_FORWARD(TComponent)
};

// A grid as the grid setups see it: a component with a data source.
class TSetupGrid : public TComponent {
  QOR_CLASS(TSetupGrid, TComponent)
  explicit TSetupGrid(TComponent* AOwner) : TComponent(AOwner) {}
  TDataSource* DataSource = nullptr;
};

TEST_F(PgMainRoad, AGridSetupIsSavedFoundAppliedAndDeleted) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TClientWindow>().Implements<IXQORClientForm>();
    DefineClass<TSetupGrid>().Prop("DataSource", &TSetupGrid::DataSource, &TSetupGrid::DataSource);
  }
  Conn->ExecuteDirect("SELECT fp_item_dr(id) FROM codes WHERE typeid = -42 AND valc = 'клиенты'");
  TQORZeosSPList* ds = OpenClients("", "");
  auto* window = New<TClientWindow>(Root);
  window->SetName("ClientsWindow");
  auto* source = New<TDataSource>(window);
  source->SetDataSet(ds);
  auto* grid = New<TSetupGrid>(window);
  grid->DataSource = source;
  TListDesc* list = GridListDesc(grid);
  ASSERT_EQ(list, GetDescList()->FindListDesc("клиенты"));
  SetGridSetupsLoaded(list, false);
  EXPECT_EQ(FindGridSetup(grid, window, 1, false), nullptr) << "nothing stored";

  list->Views()->GetView(1);
  auto* setup = New<TGridSetup>(list->Views());
  ASSERT_NE(setup->GetPropView("NAME"), nullptr);
  setup->GetPropView("NAME")->SetDisplayWidth(55);
  SaveGridSetup(grid, window, 1, setup);
  const std::int32_t id = setup->SetupID();
  EXPECT_NE(id, 0) << "numbered by the counter";
  EXPECT_FALSE(Conn->InTransaction()) << "committed";
  TAutoFree<TZQuery> stored(New<TZQuery>(nullptr));
  stored->SetConnection(Check);
  stored->SQL()->SetText("SELECT valn FROM numbers WHERE typeid = -45110 AND id = " + std::to_string(id));
  stored->Open();
  EXPECT_EQ(stored->Fields()->Fields(0)->AsLargeInt(), 5000000001) << "the full 64-bit identifier";

  SetGridSetupsLoaded(list, false);
  TGridSetup* found = FindGridSetup(grid, window, 1, false);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, setup) << "read anew from the database";
  EXPECT_EQ(found->SetupID(), id);
  EXPECT_EQ(found->GetPropView("NAME")->DisplayWidth(), 55);
  EXPECT_EQ(FindGridSetup(grid, window, 2, false), nullptr) << "another grid of the window";
  EXPECT_EQ(FindGridSetup(grid, window, 1, true), nullptr) << "not a flagged setup";

  DeleteGridSetup(found);
  stored->Close();
  stored->SQL()->SetText("SELECT count(*) FROM codes WHERE id = " + std::to_string(id));
  stored->Open();
  EXPECT_EQ(stored->Fields()->Fields(0)->AsInteger(), 0);
  SetGridSetupsLoaded(list, false);
  EXPECT_EQ(FindGridSetup(grid, window, 1, false), nullptr);
}

TEST_F(PgMainRoad, AStoredValueIsWrittenThroughTheValuesTable) {
  SetDBValueA("ПРОБА_26", "записано");
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Check);
  q->SQL()->SetText("SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'ПРОБА_26'");
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  EXPECT_EQ(q->Fields()->Fields(0)->AsString(), "записано");
  EXPECT_EQ(GetDBValueA("ОРГАНИЗАЦИЯ"), "ООО «Северная звезда»");
}

}  // namespace
}  // namespace qor::test
