// The data layer against the test cluster's demo database: a connection from a connection text
// (a prompted password, a cancelled prompt), alias transactions in manual and automatic modes
// checked from a second connection, a savepoint inside the user's transaction, the statement log
// in the log file, counters, and a document stored into bytea and written back.

#include <gtest/gtest.h>
#include <dirent.h>

#include <deque>

#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qortextconv.h"
#include "data/qordocblobs.h"
#include "data/qorzeos.h"
#include "data/qorzeosdb.h"
#include "platform/classes/strings.h"
#include "platform/db/params.h"
#include "platform/rtl/clock.h"
#include "platform/sql/zdataset.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/data/tempdir.h"
#include "tests/sql/pgenv.h"

namespace qor::test {
namespace {

std::string PgText(const TSqlConnectParams& p, const std::string& Password) {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User=" + p.User + ";Password=" + Password + ";Protocol=postgresql";
}

class PgData : public DataTest {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    DataTest::SetUp();
    Kind = new TKindScope(DBConnInfo.Kind);
    Conn = GetZConnection(PgText(P, P.Password));
    ASSERT_TRUE(Conn->Connected());
    // The kind is read when a text first connects; other tests change it meanwhile.
    DBConnInfo.Kind = dbkPGS;
    // The checking connection: a session of its own.
    Check = New<TZConnection>(Root);
    ApplyConnectionText(Check, PgText(P, P.Password));
    Check->Connect();
  }
  void TearDown() override {
    if (Conn) {
      if (Conn->InTransaction()) Conn->Rollback();
      Conn->ExecuteDirect("DELETE FROM clients WHERE id BETWEEN 9100 AND 9199");
      Conn->ExecuteDirect("DELETE FROM files WHERE \"ID\" BETWEEN 9100 AND 9199");
    }
    delete Kind;
    DataTest::TearDown();
  }
  // Rows the checking session sees.
  std::int64_t Count(const std::string& Where) {
    auto* q = New<TZQuery>(Root);
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT count(*) AS N FROM clients WHERE " + Where);
    q->Open();
    const std::int64_t n = q->Fields()->Fields(0)->AsLargeInt();
    Free(q);
    return n;
  }
  void Insert(std::int32_t Id) {
    Conn->ExecuteDirect("INSERT INTO clients (id, name) VALUES (" + std::to_string(Id) + ", 'Проба')");
  }
  TSqlConnectParams P;
  TKindScope* Kind = nullptr;
  TZConnection* Conn = nullptr;
  TZConnection* Check = nullptr;
};

TEST_F(PgData, PromptedPasswordAndACancelledPrompt) {
  TZLoginDialogProc saved = ZLoginDialogProc();
  const std::string text = PgText(P, "?");
  SetZLoginDialogProc([](const std::string&, std::string&, std::string&) { return false; });
  EXPECT_THROW(GetZConnection(text), EAbort);
  TStringList* list = ConnectionList();
  for (int i = 0; i < list->Count(); ++i) EXPECT_NE(list->Strings(i), text) << "nothing cached";
  const std::string password = P.Password;
  SetZLoginDialogProc([password](const std::string& Database, std::string&, std::string& Password) {
    EXPECT_EQ(Database, "qor");
    Password = password;
    return true;
  });
  DBConnInfo.Kind = dbkUnknown;
  TZConnection* c = GetZConnection(text);
  EXPECT_TRUE(c->Connected());
  EXPECT_EQ(DBConnInfo.Kind, dbkPGS);
  EXPECT_EQ(c->Tag(), reinterpret_cast<std::intptr_t>(c));
  EXPECT_EQ(SharedCounter->Owner(), c);
  EXPECT_EQ(GetZConnection(text), c);
  SetZLoginDialogProc(saved);
}

class PgAliases : public PgData {
 protected:
  void SetUp() override {
    PgData::SetUp();
    if (IsSkipped()) return;
    Stub = New<TStubTrnCtrl>(Root);
    List = New<TQORAliasList>();
    Scope = new TEnvTrnScope(Stub);
    Desc = List->FindAlias("QOR")->GetConnDesc();
    Control = BindZConnection(Conn, Desc);
    ASSERT_NE(Control, nullptr);
  }
  void TearDown() override {
    if (Control) Control->SetObjectDesc(nullptr);
    delete Scope;
    if (List) Free(List);
    RootEnv->Aliases = nullptr;
    RootEnv->VerCtrl = nullptr;
    PgData::TearDown();
  }
  TStubTrnCtrl* Stub = nullptr;
  TQORAliasList* List = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TConnDesc* Desc = nullptr;
  TZConnectionControl* Control = nullptr;
};

TEST_F(PgAliases, ManualModeCommitsOnlyAtTheUsersCommit) {
  Stub->Active = true;
  Desc->StartTransaction();
  Insert(9101);
  Desc->Commit();
  EXPECT_TRUE(Conn->InTransaction());
  EXPECT_EQ(Count("id = 9101"), 0);
  CommitAliases(List);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Count("id = 9101"), 1);
  EXPECT_EQ(Stub->Log.back(), "out");
}

TEST_F(PgAliases, AutomaticModeCommitsAtOnce) {
  Desc->StartTransaction();
  Insert(9102);
  EXPECT_EQ(Count("id = 9102"), 0);
  Desc->Commit();
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Count("id = 9102"), 1);
}

TEST_F(PgAliases, RollbackUndoesTheAliasTransactions) {
  Stub->Active = true;
  Desc->StartTransaction();
  Insert(9103);
  RollbackAliases(List);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_EQ(Count("id = 9103"), 0);
  Desc->StartTransaction();
  Insert(9103);
  Desc->Rollback();
  EXPECT_EQ(Count("id = 9103"), 0);
}

TEST_F(PgAliases, FailedGuardedWorkRollsBackToItsSavepoint) {
  Stub->Active = true;
  Desc->StartTransaction();
  Insert(9104);
  {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(Desc, guard);
    Insert(9105);
    // a failure: the guard goes without a commit
  }
  EXPECT_TRUE(Conn->InTransaction()) << "the user's transaction stays open";
  {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(Desc, guard);
    Insert(9106);
    EndTrnAutoSave(guard);  // manual mode: the work joins the user's transaction
  }
  EXPECT_TRUE(Conn->InTransaction());
  CommitAliases(List);
  EXPECT_EQ(Count("id = 9104"), 1);
  EXPECT_EQ(Count("id = 9105"), 0);
  EXPECT_EQ(Count("id = 9106"), 1);
}

// A clock that answers the ticks it was given, then the last one.
class TTicks : public TClock {
 public:
  explicit TTicks(std::deque<std::uint64_t> T) : FTicks(std::move(T)) {}
  std::uint64_t Ticks() override {
    const std::uint64_t t = FTicks.front();
    if (FTicks.size() > 1) FTicks.pop_front();
    return t;
  }
  void Sleep(std::uint32_t) override {}

 private:
  std::deque<std::uint64_t> FTicks;
};

TEST_F(PgData, StatementLogLinesReachTheLogFile) {
  TTempDir tmp;
  TDebugProc saved = DebugProc;
  DebugProc = DebugLog;
  auto* q = New<TInterfacedZQuery>(Root);
  q->SetName("Q1");
  q->SetConnection(Conn);
  q->SQL()->SetText("UPDATE clients SET code = code WHERE id = 1");
  TTicks instant({500, 500});
  SetClock(&instant);
  q->ExecSQL();
  TTicks slow({500, 2000});
  SetClock(&slow);
  q->ExecSQL();
  SetClock(nullptr);
  DebugProc = saved;
  std::string log;
  if (DIR* d = ::opendir(tmp.Path.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind("QORLog", 0) == 0) log += TTempDir::Read(tmp.File(e->d_name));
    ::closedir(d);
  }
  const std::string statement = "before Q1.ExecSQL: UPDATE clients SET code = code WHERE id = 1\r\n";
  EXPECT_NE(log.find(statement + "( duration = 0.000s)"), std::string::npos) << log;
  EXPECT_NE(log.find(statement + "( duration = 1.500s)"), std::string::npos) << log;
}

TEST_F(PgData, CounterNumbersFollowEachOther) {
  auto* counter = New<TQORZeosCounter>(Conn);
  const std::int32_t a = counter->GetNextValue(777);
  const std::int32_t b = counter->GetNextValue(777);
  EXPECT_EQ(b, a + 1);
  Free(counter);
}

TEST_F(PgData, DocumentStoredInByteaComesBackByteIdentical) {
  TTempDir tmp;
  std::string doc;
  for (int i = 0; i < 20000; ++i) doc += char(i * 7 % 256);
  doc += "Конец документа";
  TTempDir::Write(tmp.File("in.bin"), doc);
  auto* ins = New<TZQuery>(Root);
  ins->SetConnection(Conn);
  ins->SQL()->SetText("INSERT INTO files (\"ID\", \"NAME\", \"FILEPATH\", \"BODY\") VALUES (9101, 'Проба', 'in.bin', :BODY)");
  ASSERT_TRUE(LoadParamFromFile(tmp.File("in.bin"), ins->ParamByName("BODY"), -1));
  ins->ExecSQL();

  auto* sel = New<TZQuery>(Root);
  sel->SetConnection(Conn);
  sel->SQL()->SetText("SELECT \"ID\", \"BODY\" FROM files WHERE \"ID\" IN (1, 9101) ORDER BY \"ID\"");
  sel->Open();
  ASSERT_EQ(sel->RecordCount(), 2);
  TField* body = sel->FieldByName("BODY");
  // Document 1 was stored by another tool, uncompressed: read as it is.
  EXPECT_EQ(ReadBlobText(body), "Памятка клиенту: договор подписывается в двух экземплярах, по одному для каждой стороны.");
  sel->Next();
  EXPECT_LT(body->AsString().size(), doc.size());
  ASSERT_TRUE(SaveBlobToFile(tmp.File("out.bin"), body, true));
  EXPECT_EQ(TTempDir::Read(tmp.File("out.bin")), doc);
}

TEST_F(PgData, TheDictionaryLoadsFromTheDemoViews) {
  auto open = [&](const std::string& View) {
    auto* q = New<TZQuery>(Root);
    q->SetConnection(Conn);
    q->SQL()->SetText("SELECT * FROM " + View);
    q->Open();
    return q;
  };
  TAutoFree<TQORDescList> dict(New<TQORDescList>(nullptr));
  dict->LoadListsFrom(open("lists_v"));
  dict->LoadPropsFrom(open("listfld_v"));
  dict->UpdateLinks();
  TListDesc* clients = dict->FindListDesc("клиенты");
  ASSERT_NE(clients, nullptr);
  EXPECT_EQ(clients->ItemComponent()->TComponent::Name(), "ClientsList");
  EXPECT_EQ(clients->TableName(), "FP_CLIENTS");
  EXPECT_EQ(clients->Params(), ":FILTER, :ORDER");
  EXPECT_EQ(clients->OrderBy(), "NAME");
  EXPECT_EQ(clients->PrimaryFields(), "ID");
  TPropDesc* kind = clients->Props()->Find("KINDID");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->LinkDesc()->ListDesc(), dict->FindListDesc("виды"));
  EXPECT_EQ(kind->LinkDesc()->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(clients->Props()->Find("KINDNAME")->Caption(), "Вид\rклиента");
  EXPECT_EQ(clients->Props()->Find("ID")->ParamName(), "COUNTER");
  clients->PrepareProcSQL();
  EXPECT_EQ(clients->ModifySQL(), "EXEC FP_CLIENTS_U :OLD_ID, :ID, :NAME, :CODE, :KINDID");
  EXPECT_EQ(dict->FindListDesc("виды")->ItemComponent()->TComponent::Name(), "MD5_" + StrToMD5Hex("виды"));
  // The lookup chain: each reference list knows the field that points at it.
  TListDesc* regions = dict->FindListDesc("регионы");
  ASSERT_NE(regions, nullptr);
  EXPECT_EQ(regions->Links()->FindLinkSource("*", 0), dict->FindListDesc("города")->Props()->Find("REGIONID"));
  EXPECT_EQ(dict->FindListDesc("страны")->Links()->FindLinkSource("*", 0), regions->Props()->Find("COUNTRYID"));
  EXPECT_EQ(regions->Props()->Find("COUNTRYID")->LinkDesc()->LookupKeyFields(), "ID");
}

}  // namespace
}  // namespace qor::test
