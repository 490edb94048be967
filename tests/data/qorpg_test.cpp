// The data layer against the test cluster's demo database: a connection from a connection text
// (a prompted password, a cancelled prompt), alias transactions in manual and automatic modes
// checked from a second connection, a savepoint inside the user's transaction, the statement log
// in the log file, counters, and a document stored into bytea and written back.

#include <gtest/gtest.h>
#include <dirent.h>

#include <deque>

#include "core/qordbvalues.h"
#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qortextconv.h"
#include "data/qordocblobs.h"
#include "data/qorzeos.h"
#include "data/qorzeosdb.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "script/qorroutines.h"
#include "platform/rtl/clock.h"
#include "platform/sql/zdataset.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/data/tempdir.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"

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
    // Bound meanwhile to the connection descriptions of the aliases it served: it goes with the test.
    FreeCachedConnection(PgText(P, P.Password));
    FreeCachedConnection(PgText(P, "?"));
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
  EXPECT_EQ(ErrorOf<EAbort>([&] { GetZConnection(text); }), "Operation aborted");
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
  const std::string own = UserTempDir();
  if (DIR* d = ::opendir(own.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind("QORLog", 0) == 0) log += TTempDir::Read(own + e->d_name);
    ::closedir(d);
  }
  const std::string statement = "before Q1.ExecSQL: UPDATE clients SET code = code WHERE id = 1\r\n";
  EXPECT_NE(log.find(statement + "( duration = 0.000s)"), std::string::npos) << log;
  EXPECT_NE(log.find(statement + "( duration = 1.500s)"), std::string::npos) << log;
}

// Counter 1 numbers the orders; the server knows only the counters the demo's lists use.
TEST_F(PgData, CounterNumbersFollowEachOther) {
  auto* counter = New<TQORZeosCounter>(Conn);
  const std::int32_t a = counter->GetNextValue(1);
  const std::int32_t b = counter->GetNextValue(1);
  EXPECT_EQ(b, a + 1);
  EXPECT_NE(ErrorOf<Exception>([&] { counter->GetNextValue(777); }).find("Счётчика 777 нет"), std::string::npos);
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
  EXPECT_EQ(clients->ModifySQL(),
            "EXEC FP_CLIENTS_U :OLD_ID, :ID, :NAME, :CODE, :KINDID, :ADATE, :NOTE, :ISVIP, :COUNTRYID, :REGIONID, "
            ":CITYID, :OLD_NAME, :OLD_CODE, :OLD_KINDID, :OLD_ADATE, :OLD_NOTE, :OLD_ISVIP, :OLD_COUNTRYID, "
            ":OLD_REGIONID, :OLD_CITYID");
  EXPECT_EQ(dict->FindListDesc("виды")->ItemComponent()->TComponent::Name(), "MD5_" + StrToMD5Hex("виды"));
  // The lookup chain: each reference list knows the field that points at it.
  TListDesc* regions = dict->FindListDesc("регионы");
  ASSERT_NE(regions, nullptr);
  EXPECT_EQ(regions->Links()->FindLinkSource("*", 0), dict->FindListDesc("города")->Props()->Find("REGIONID"));
  EXPECT_EQ(regions->Props()->Find("COUNTRYID")->LinkDesc()->LookupKeyFields(), "ID");
  // The clients' place: the chain country > region > city by NEXTFIELDNAME.
  TLinkDesc* country = clients->Props()->Find("COUNTRYID")->LinkDesc();
  EXPECT_EQ(country->LinkIDChain(), "COUNTRYID;REGIONID;CITYID");
  EXPECT_EQ(country->NextPropDesc(), clients->Props()->Find("REGIONID"));
  EXPECT_EQ(clients->Props()->Find("REGIONID")->LinkDesc()->NextPropDesc(), clients->Props()->Find("CITYID"));
  EXPECT_EQ(dict->FindListDesc("страны")->Links()->FindLinkSource("COUNTRYID;REGIONID;CITYID", 0),
            clients->Props()->Find("COUNTRYID"));
  // Orders: sum titles, the default search of the last month.
  TListDesc* orders = dict->FindListDesc("заказы");
  ASSERT_NE(orders, nullptr);
  EXPECT_TRUE(orders->HasSumTitle());
  EXPECT_EQ(orders->OrderBy(), "ORDERDATE DESC");
  EXPECT_EQ(orders->SearchObjects()->HasPredefined(), 1);
  EXPECT_EQ(orders->Props()->Find("-6C")->DisplayLabel(), orders->Props()->Find("ORDERDATE")->DisplayLabel());
}

// The list "клиенты" as a grid shows it: the dictionary's fields in their view order with their
// labels (line breaks equalised per title level), widths, visibility and titles; then a dataset
// of the list's function bound by a list control, and a new record's defaults and macros.
// The database sorts as a Russian dictionary does: "Ёлки" among the Е words, after "Альфа", not
// after "Я" as the bytes of its letters would put it.
TEST_F(PgData, TheClientsListSortsCyrillicAsADictionary) {
  const std::pair<int, const char*> rows[] = {{9101, "Ёлки"}, {9102, "Альфа"}, {9103, "Яблоня"}, {9104, "Ель"}};
  for (auto [id, name] : rows)
    Conn->ExecuteDirect("INSERT INTO clients (id, name) VALUES (" + std::to_string(id) + ", '" + name + "')");
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Conn);
  q->SQL()->SetText("SELECT \"NAME\" FROM fp_clients('id BETWEEN 9100 AND 9199', 'NAME')");
  q->Open();
  std::vector<std::string> names;
  for (; !q->Eof(); q->Next()) names.push_back(q->Fields()->Fields(0)->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Альфа", "Ёлки", "Ель", "Яблоня"}));
}

TEST_F(PgData, TheClientsListAsAGridShowsIt) {
  auto open = [&](const std::string& Sql) {
    auto* q = New<TZQuery>(Root);
    q->SetConnection(Conn);
    q->SQL()->SetText(Sql);
    q->Open();
    return q;
  };
  // The dictionary alone, loaded without the settings (no aliases, so no connection for lookup
  // datasets): the lookup fields are left to the settings-load test, the data layer's factory
  // stays out of the way here.
  struct TNoFactory {
    IPtr<IrDataSets> Saved = RootEnv->DataSets;
    TNoFactory() { RootEnv->SetDataSets(nullptr); }
    ~TNoFactory() { RootEnv->SetDataSets(Saved.get()); }
  } noFactory;
  TAutoFree<TQORDescList> dict(New<TQORDescList>(nullptr));
  dict->LoadListsFrom(open("SELECT * FROM lists_v"));
  dict->LoadPropsFrom(open("SELECT * FROM listfld_v"));
  dict->UpdateLinks();
  TListDesc* clients = dict->FindListDesc("клиенты");
  ASSERT_NE(clients, nullptr);
  clients->EqualizeTitleLines();
  auto label = [](std::string s) { return StringReplace(s, "\r", "/", rfReplaceAll); };
  std::string listing;
  TViewFields* view = clients->Views()->GetView(0)->ViewFields();
  for (int i = 0; i < view->Count(); ++i) {
    auto* p = Cast<TPropDesc>(view->GetView(i)->FieldDesc());
    TFieldView* v = p->DefaultView();
    listing += std::to_string(v->GetIndex()) + " " + p->GetName() + " \"" + label(p->DisplayLabel()) + "\" " +
               std::to_string(v->DisplayWidth()) + (v->Visible() ? " +" : " -");
    if (p->IsTitle()) listing += " [" + p->GroupFieldNames() + "]" + (p->Alignment() == taCenter ? " C" : "");
    listing += "\n";
  }
  // Reviewed: the titles "-1C" and "-2C" stand over the fields before them, "-3C" over both
  // titles (a second level), "-4C" over the place's fields back to "-3C"; the cells under one
  // title have as many lines as its tallest label; the fields after the last title stand alone.
  EXPECT_EQ(listing,
            "0 ID \"Номер\" 6 +\n"
            "1 NAME \"Наименование\" 40 +\n"
            "2 CODE \"Код\" 10 +\n"
            "3 -1C \"Клиент\" 0 + [] C\n"
            "4 KINDID \"Вид (номер)/\" 6 -\n"
            "5 KINDNAME \"Вид/клиента\" 20 +\n"
            "6 ISVIP \"VIP/\" 5 +\n"
            "7 -2C \"Вид и статус\" 0 + [] C\n"
            "8 -3C \"Сведения/о клиенте\" 0 + [-2C;-1C] C\n"
            "9 COUNTRYID \"Страна (номер)\" 6 -\n"
            "10 COUNTRYNAME \"Страна\" 16 +\n"
            "11 REGIONID \"Регион (номер)\" 6 -\n"
            "12 REGIONNAME \"Регион\" 24 +\n"
            "13 CITYID \"Город (номер)\" 6 -\n"
            "14 CITYNAME \"Город\" 16 +\n"
            "15 -4C \"Адрес\" 0 + [] C\n"
            "16 ADATE \"Дата/договора\" 10 +\n"
            "17 NOTE \"Примечание\" 30 +\n"
            "18 CREATED \"Заведён\" 16 +\n"
            "19 STATUS \"Состояние\" 12 +\n"
            "20 DA \"Удаление\" 3 -\n"
            "21 EA \"Изменение\" 3 -\n"
            "22 IA \"Создание\" 3 -\n");
  EXPECT_TRUE(clients->Props()->Find("CREATED")->ReadOnly());
  EXPECT_EQ(clients->Props()->Find("STATUS")->FieldType(), ftString);

  // The list's function through a list control: the dictionary-only field is calculated, the
  // fields take the dictionary's order, labels, widths and visibility.
  auto* q = New<TZQuery>(Root);
  q->SetConnection(Conn);
  q->SQL()->SetText("SELECT * FROM fp_clients(NULL, 'ID')");
  TListControl* ctl = TListControl::Create(q);
  ctl->SetDescList(dict.get());
  ctl->Bind("клиенты");
  q->InitFieldDefs();
  q->CreateFields();
  EXPECT_EQ(ctl->CreateDescFields(), 1);  // STATUS; the lookups need the lookup datasets' factory
  q->Open();
  ctl->ListEvent(9, 0);
  ctl->ListEvent(8, reinterpret_cast<std::intptr_t>(static_cast<TDataSet*>(q)));
  std::string fields;
  for (int i = 0; i < q->FieldCount(); ++i) {
    TField* f = q->Fields()->Fields(i);
    if (!f->Visible()) continue;
    // The moment a client was entered is when the demo was loaded.
    std::string text = f->FieldName() == "CREATED" ? std::string("*") : f->DisplayText();
    fields += f->FieldName() + " \"" + label(f->DisplayLabel()) + "\" " + std::to_string(f->DisplayWidth()) +
              " \"" + text + "\"\n";
  }
  EXPECT_EQ(fields,
            "ID \"Номер\" 6 \"1\"\n"
            "NAME \"Наименование\" 40 \"ООО «Ромашка»\"\n"
            "CODE \"Код\" 10 \"РОМ-001\"\n"
            "ISVIP \"VIP/\" 5 \"Нет\"\n"
            "ADATE \"Дата/договора\" 10 \"27.01.2023\"\n"
            "NOTE \"Примечание\" 30 \"\"\n"
            "CREATED \"Заведён\" 16 \"*\"\n"
            "STATUS \"Состояние\" 12 \"Действует\"\n");
  EXPECT_EQ(GetControlPropDesc(q->FieldByName("COUNTRYID")), clients->Props()->Find("COUNTRYID"));
  EXPECT_FALSE(q->FieldByName("COUNTRYID")->Visible());

  // New records: a client takes its counter number, code, stored note and the working date; an
  // order of that client its client, dates and first number.
  AddValuesDataSet(open("SELECT * FROM vallist"));
  TMemDataSet* client = MakeDataSet(Root, {{"ID", ftInteger}, {"NAME", ftString, 40}, {"CODE", ftString, 10},
                                           {"NOTE", ftString, 40}, {"ADATE", ftDate}, {"ISVIP", ftBoolean}});
  TListControl* cc = TListControl::Create(client);
  cc->SetDescList(dict.get());
  cc->Bind("клиенты");
  client->Append();
  cc->SetDefaults("*");
  EXPECT_GT(client->FieldByName("ID")->AsInteger(), 20);  // counter 0 goes on after the samples
  EXPECT_EQ(client->FieldByName("CODE")->AsString(), "0000");
  EXPECT_EQ(client->FieldByName("NOTE")->AsString(), "Новый клиент");
  EXPECT_EQ(client->FieldByName("ADATE")->AsDateTime(), QORDefaultDate());
  client->FieldByName("ADATE")->SetAsDateTime(EncodeDate(2024, 5, 6));
  client->Post();
  TMemDataSet* order = MakeDataSet(Root, {{"ID", ftInteger}, {"CLIENTID", ftInteger}, {"NUM", ftString, 10},
                                          {"ORDERDATE", ftDate}, {"CONTRACTDATE", ftDate}});
  auto* src = New<TDataSource>(Root);
  src->SetDataSet(client);
  order->SetDataSource(src);
  TListControl* oc = TListControl::Create(order);
  oc->SetDescList(dict.get());
  oc->Bind("заказы");
  order->Append();
  oc->SetDefaults("*");
  EXPECT_GT(order->FieldByName("ID")->AsInteger(), 5);  // counter 1
  EXPECT_EQ(order->FieldByName("CLIENTID")->AsInteger(), client->FieldByName("ID")->AsInteger());
  EXPECT_EQ(order->FieldByName("NUM")->AsString(), "0001");
  EXPECT_EQ(order->FieldByName("ORDERDATE")->AsDateTime(), QORDefaultDate());
  EXPECT_EQ(order->FieldByName("CONTRACTDATE")->AsDateTime(), EncodeDate(2024, 5, 6));
  order->Cancel();
  for (TListControl* c : {ctl, cc, oc}) c->Bind(static_cast<TObject*>(nullptr));
  for (TListControl* c : {ctl, cc, oc}) c->Free();
}

}  // namespace
}  // namespace qor::test
