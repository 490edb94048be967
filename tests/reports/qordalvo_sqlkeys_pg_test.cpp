// The report keys on the test cluster's demo database, run as the program runs them: through the
// data layer's dataset factory, connected as a demo user's own role (petrov, an ordinary user).
// The owner's connection only sets rows up and takes them away.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/qorcls.h"
#include "data/qordbintf.h"
#include "platform/rtl/formatsettings.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_records.h"
#include "tests/data/demosetup.h"
#include "tests/reports/dalvo_fixtures.h"
#include "tests/sql/pgenv.h"

namespace qor::test {
namespace {

constexpr const char* User = "petrov";

std::string TrimmedEnd(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

class PgReportKeys : public ::testing::Test {
 protected:
  // The reports count their statements in temporary sequences of the session, which a program
  // role may make only while the owner lends it the right: for this suite's run.
  static void SetUpTestSuite() {
    TSqlConnectParams p;
    if (!PgTestParams(p)) return;
    LendTemporary(p, "GRANT TEMPORARY ON DATABASE \"" + p.Database + "\" TO ");
    Owner = LoadDemoSetup(p, SavedKind, {}, User);
  }
  static void TearDownTestSuite() {
    if (Owner) UnloadDemoSetup(Owner, SavedKind);
    TSqlConnectParams p;
    if (PgTestParams(p)) LendTemporary(p, "REVOKE TEMPORARY ON DATABASE \"" + p.Database + "\" FROM ");
  }
  static void LendTemporary(const TSqlConnectParams& p, const std::string& Statement) {
    TAutoFree<TZConnection> owner(New<TZConnection>(nullptr));
    ApplyConnectionText(owner.get(), PgConnectionText(p));
    owner->Connect();
    owner->ExecuteDirect(Statement + User);
  }
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    ASSERT_NE(Owner, nullptr);
    DBConnInfo.Kind = dbkPGS;
    Check = New<TZConnection>(nullptr);
    ApplyConnectionText(Check, PgConnectionText(P));
    Check->Connect();
    Conn = ProgramUserConnection(P);
    ASSERT_NE(Conn, nullptr);
  }
  void TearDown() override {
    if (Conn && Conn->InTransaction()) Conn->Rollback();
    if (Check) {
      Check->ExecuteDirect("DELETE FROM report_copies WHERE batch LIKE 'проба-отчёт%'");
      Free(Check);
    }
  }
  // The rows of a statement, on the owner's connection unless another is given.
  std::string Read(const std::string& sql, TZConnection* on = nullptr) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(on ? on : Check);
    q->SQL()->SetText(sql);
    q->Open();
    std::string out;
    for (q->First(); !q->Eof(); q->Next()) {
      for (int i = 0; i < q->Fields()->Count(); ++i) out += (i ? "|" : "") + q->Fields()->Fields(i)->AsString();
      out += "\n";
    }
    return out;
  }
  static std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The report file of the script, as UTF-8.
  std::string Build(TRunFixture& f, const std::string& script) {
    // The demo's jobs write HTML unless their caller asks for another format.
    f.Run("-Def Fmt,Text -RepFormat Text -File " + (Dir / "out.txt") + " " + script);
    const std::string bytes = ReadAll(Dir / "out.txt");
    return FromDStr(DStr(bytes.data(), bytes.size()));
  }
  std::string Dec(const std::string& s) {
    std::string r = s;
    for (char& c : r)
      if (c == '.') c = FormatSettings.DecimalSeparator;
    return r;
  }

  static inline TAliasListOwner* Owner = nullptr;
  static inline TDBKind SavedKind = dbkUnknown;
  TSqlConnectParams P;
  TZConnection* Check = nullptr;
  TZConnection* Conn = nullptr;
  TTempDir Dir;
};

// The kinds of the report fields over PostgreSQL's types: numeric is a float kind, bigint keeps
// numbers above 2^31, timestamps keep their time, Cyrillic text arrives whole; the sum of a
// numeric column is exact to the cent.
TEST_F(PgReportKeys, RepQOverADemoTableGivesEveryTypeItsKind) {
  TRunFixture f;
  const std::string out = Build(
      f,
      "-RepQ \"SELECT id, paid, amount, confirmed, note FROM payments WHERE id BETWEEN 3000000001 AND 3000000008 "
      "ORDER BY id\" -Width A.ID 11 -Width A.PAID 20 -Width A.AMOUNT 10 -Width A.CONFIRMED 5 -Width A.NOTE 24 "
      "-NoTotal A.ID -Total A.AMOUNT Sum -Tail -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_NE(a, nullptr);
  const TFieldType kinds[] = {ftInteger, ftDateTime, ftFloat, ftBoolean, ftString};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(FieldTypeKind(a->Fields->GetItem(i)->DataType), kinds[i]) << FromDStr(a->Fields->GetItem(i)->Name);
  EXPECT_NE(out.find("3000000005"), std::string::npos) << out;
  EXPECT_NE(out.find("Ёлочные игрушки"), std::string::npos) << out;
  EXPECT_NE(out.find("Предоплата «Василёк»"), std::string::npos) << out;
  EXPECT_NE(out.find(Dec("96732.74")), std::string::npos) << out;
}

// A select procedure of the demo read by REPQ, and a second query linked to it, opened again for
// every record of the main one: the server counts the statements (a sequence of the session). The
// data layer's query gives back the statement it was opened with when it closes, so the new one
// must reach it after the close, or every record would read the first record's rows again.
TEST_F(PgReportKeys, ALinkedQueryIsOpenedAgainForEveryRecord) {
  TRunFixture f;
  const std::string out = Build(
      f,
      "-Exec \"CREATE TEMP SEQUENCE IF NOT EXISTS rep_opens\" "
      "-RepQ \"SELECT * FROM fp_clients('id <= 3', NULL)\" "
      "-Link ID CLIENTID "
      "-RepQ \"SELECT nextval('rep_opens') AS n, clientid, amount FROM payments "
      "WHERE clientid = [*A.ID] ORDER BY id\" RefreshBy EachRec "
      "-Width A.ID 3 -Width A.NAME 30 -Width B.N 3 -Width B.CLIENTID 3 -Width B.AMOUNT 10 -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_NE(out.find("Ромашка"), std::string::npos) << out;
  EXPECT_NE(out.find(Dec("4999.95")), std::string::npos) << out;
  EXPECT_NE(out.find(Dec("1234.56")), std::string::npos) << out;
  // One open per main record (three clients) at the least: the first one made by REPQ itself.
  TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
  q->SetConnection(Conn);
  q->SQL()->SetText("SELECT last_value FROM rep_opens");
  q->Open();
  EXPECT_GE(q->Fields()->Fields(0)->AsInteger(), 3);
  Conn->ExecuteDirect("DROP SEQUENCE rep_opens");
}

// REPQ over the demo's select procedures, as the user's role reads them: every row reaches the
// report, the numeric amounts summing to the server's cents; the 100,000 generated rows too.
TEST_F(PgReportKeys, RepQOverTheDemosSelectProcedures) {
  struct TCase {
    const char* Name;
    const char* Sql;        // the report's
    const char* ServerSql;  // the same rows counted and summed in cents by the server
    const char* DateField;
  };
  const TCase cases[] = {
      // The demo's own orders: suites running beside this one add and remove orders from id 9000.
      {"fp_orders", "SELECT * FROM fp_orders(NULL, NULL, NULL) WHERE #034ID#034 < 9000",
       "SELECT count(*) || '|' || round(sum(\"AMOUNT\") * 100) FROM fp_orders(NULL, NULL, NULL) WHERE \"ID\" < 9000",
       "ORDERDATE"},
      {"fp_bigrows", "SELECT * FROM fp_bigrows(NULL, NULL)",
       "SELECT count(*) || '|' || round(sum(\"AMOUNT\") * 100) FROM fp_bigrows(NULL, NULL)", "ADATE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunFixture f;
    f.Run(std::string("-RepQ \"") + c.Sql + "\"");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
    ASSERT_NE(a, nullptr);
    TDalvoField* amount = a->FieldByName("AMOUNT");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(FieldTypeKind(a->FieldByName("ID")->DataType), ftInteger);
    EXPECT_EQ(FieldTypeKind(amount->DataType), ftFloat);
    EXPECT_EQ(FieldTypeKind(a->FieldByName(c.DateField)->DataType), ftDateTime);
    std::int64_t rows = 0, cents = 0;
    for (a->First(); !a->Eof(); a->Next()) {
      ++rows;
      cents += std::llround(amount->AsVariant().AsDouble() * 100);
    }
    EXPECT_EQ(std::to_string(rows) + "|" + std::to_string(cents) + "\n", Read(c.ServerSql, Conn));
  }
}

// A second query linked to the main one with REFRESHBY 1 (the first GROUPBY; level 0 is the whole
// report) is opened again by the report's walk once for each group, for its first record, with
// that record's values: each opening reads the new client's orders from the server (the query gets
// its new statement after it closes), one statement per opening, counted by the server (a sequence
// of the session).
// Only the demo's own orders: suites running beside this one add orders of their own (ids from
// 9000) to these clients for a while.
TEST_F(PgReportKeys, ALinkedQueryIsOpenedAgainForEveryGroup) {
  TRunFixture f;
  TTempDir dir;
  f.Run("-RepFormat Text -File " + (dir / "out.txt") +
        " -Exec \"CREATE TEMP SEQUENCE IF NOT EXISTS rep_group_opens\" "
        "-RepQ \"SELECT clientid, id AS payid FROM payments WHERE clientid <= 3 ORDER BY clientid, id\" "
        "-Link CLIENTID CLIENTID "
        "-RepQ \"SELECT nextval('rep_group_opens') AS n, #034CLIENTID#034 AS clientid, sum(#034AMOUNT#034) AS ordered "
        "FROM fp_orders([*A.CLIENTID], NULL, NULL) WHERE #034ID#034 < 9000 GROUP BY #034CLIENTID#034\" RefreshBy 1 "
        "-Hide \"A.PAYID,B.N,B.CLIENTID\" -NoTotal * -Width B.ORDERED 12 -GroupBy A.CLIENTID -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // The client's row of the second query follows the client's first payment.
  const std::string out = ReadUtf8(dir / "out.txt");
  for (const std::string& ordered : {Dec("23200.5"), std::string("120000"), std::string("990")})
    EXPECT_NE(out.find(ordered), std::string::npos) << ordered << "\n" << out;
  // The opening of REPQ and one per group (a text report walks the records once).
  EXPECT_EQ(Read("SELECT last_value FROM rep_group_opens", Conn), "4\n");
  Conn->ExecuteDirect("DROP SEQUENCE rep_group_opens");
}

// OPEN with CASH and ORDERED: the rates are read by "*" look-ups with text, date and number keys;
// a cache ordered by a date column is bisected in date order, not in the order of its texts.
TEST_F(PgReportKeys, ACachedLookUpTableAnswersTextDateAndNumberKeys) {
  TRunFixture f;
  f.Run("-Open RATES \"SELECT code, ratedate, rate, name FROM currencies ORDER BY code, ratedate\" Cash \"*\" "
        "-Open DAYS \"SELECT ratedate, rate FROM currencies WHERE code = 'USD' ORDER BY ratedate\" "
        "Cash \"*\" Ordered RATEDATE "
        "-Open BYRATE \"SELECT rate, name FROM currencies ORDER BY rate\" Cash \"*\" Ordered RATE "
        "-Def \"T,[*RATES.NAME?CODE=USD]\" -Def \"D,[*DAYS.RATE?RATEDATE=15.01.2024]\" "
        "-Def \"N,[*BYRATE.NAME?RATE=12.564]\" -Def \"NONE,[*RATES.NAME?CODE=XXX]\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TDalvoData* rates = f.RF->OpenDatas->FindByNameAnyCase("RATES");
  ASSERT_NE(rates, nullptr);
  ASSERT_TRUE(rates->HasCache);
  EXPECT_EQ(rates->Cache->VarTypes, (std::vector<std::uint16_t>{256, 7, 5, 256}));
  EXPECT_EQ(f.Var("T"), "Доллар США");
  EXPECT_EQ(f.Var("D"), Dec("89.6883"));
  EXPECT_EQ(f.Var("N"), "Китайский юань");
  EXPECT_EQ(f.Var("NONE"), "");
}

// SAVETOFILE keeps the statement as the server got it; an escaped bracket reaches the server as a
// bracket, not as a command of the format strings.
TEST_F(PgReportKeys, AnEscapedBracketReachesTheServerAsABracket) {
  TRunFixture f;
  f.Run("-RepQ \"SELECT '\\[Price\\]' AS txt\" SaveToFile " + (Dir / "q.sql"));
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(TrimmedEnd(ReadAll(Dir / "q.sql")), "SELECT '[Price]' AS txt");
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  a->First();
  EXPECT_EQ(FromDStr(a->Fields->GetItem(0)->AsString()), "[Price]");
}

// EXEC runs the statement on the user's role; TRYEXEC keeps the run going and leaves the server's
// message in LastErrText with its quote doubled; EXEC of a bad statement ends the run with it.
TEST_F(PgReportKeys, ExecAndTryExecOnTheUsersRole) {
  {
    TRunFixture f;
    f.Run("-TryExec \"SELECT * FROM #034no'table#034\" SaveToFile " + (Dir / "e.sql") +
          " -Def AFTER,1");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_NE(f.Var("LastErrText").find("relation \"no''table\" does not exist"), std::string::npos)
        << f.Var("LastErrText");
    EXPECT_EQ(f.Var("LastErrText").back(), ' ');
    EXPECT_EQ(TrimmedEnd(ReadAll(Dir / "e.sql")), "SELECT * FROM \"no'table\"");
  }
  {
    // The rights are the server's: petrov may not write the payments. LastErrText keeps the
    // server's words; EXEC shows the refusal in Russian, as the program's boxes tell it.
    TRunFixture f;
    f.Run("-TryExec \"UPDATE payments SET note = 'x' WHERE id = 3000000001\"");
    EXPECT_EQ(f.Var("LastErrText"), "permission denied for table payments ");
    f.Run("-Exec \"UPDATE payments SET note = 'x' WHERE id = 3000000001\"");
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_EQ(f.Errors()[0], "Ошибка: Недостаточно прав: сервер отказал в доступе к таблице payments.");
    f.Run("-TryExec \"SELECT 1\"");
    EXPECT_EQ(f.Var("LastErrText"), "");
  }
  {
    TRunFixture f;
    f.Run("-Exec \"SELECT * FROM #034no'table#034\" -Def AFTER,1");
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_NE(f.Errors()[0].find("Ошибка: "), std::string::npos) << f.Errors()[0];
    EXPECT_NE(f.Errors()[0].find("relation \"no'table\" does not exist"), std::string::npos) << f.Errors()[0];
    EXPECT_EQ(f.Var("AFTER"), "");
  }
  {
    TRunFixture f;
    f.Run("-Exec \"SELECT 'вчера'::date\" -Def AFTER,1");
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_EQ(f.Errors()[0], "Ошибка: Неверное значение \"вчера\": ожидается дата.");
  }
}

// The report's own query meets a server error of a kind the user can act on: the run log says it
// in Russian (the server's English goes to the program's log).
TEST_F(PgReportKeys, AServerErrorOfTheReportsQueryIsToldInRussian) {
  TRunFixture f;
  f.Run("-RepQ \"SELECT 'двенадцать'::integer AS a\" -Def AFTER,1");
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0].rfind("Ошибка: Неверное значение \"двенадцать\": ожидается целое число.\r\nПараметр: ", 0), 0u)
      << f.Errors()[0];
  EXPECT_EQ(f.Var("AFTER"), "");
}

// FIELDSOFTABLE gives a manual table the fields of a cluster table, names and kinds, and reads no
// row of it.
TEST_F(PgReportKeys, FieldsOfTableTakesTheFieldsWithoutReadingRows) {
  TRunFixture f;
  f.Run("-RepQ \"\" FieldsOfTable payments Vals \"1,2,03.02.2024 10:15:00,5.5,RUB,True,x\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_NE(a, nullptr);
  std::string names;
  for (int i = 0; i < a->Fields->Count(); ++i) names += FromDStr(a->Fields->GetItem(i)->Name) + " ";
  EXPECT_EQ(names, "id clientid paid amount currency confirmed note ");
  EXPECT_EQ(a->Fields->GetItem(0)->DataType, ftInteger);
  EXPECT_EQ(a->Fields->GetItem(2)->DataType, ftDateTime);
  EXPECT_EQ(a->Fields->GetItem(3)->DataType, ftFloat);
  EXPECT_EQ(a->Fields->GetItem(5)->DataType, ftBoolean);
  EXPECT_EQ(a->RecordCount(), 1);
  // The table dataset's statement selects no row.
  TRunFixture g;
  TAutoFree<TDataSet> t(CreateReportTable(g.RF, "payments"));
  IPtr<IQueryControl> q;
  ASSERT_TRUE(GetIntfEx(t.get(), q));
  std::string sql = q->GetSQLText();
  while (!sql.empty() && static_cast<unsigned char>(sql.back()) <= ' ') sql.pop_back();
  EXPECT_EQ(sql, "SELECT * FROM payments WHERE 1=0");
  t->Open();
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_EQ(t->Fields()->Count(), 7);
}

// A manual table copied into the cluster's table by plain inserts on petrov's role.
struct TInsertCase {
  const char* Name;
  const char* Keys;     // after "-InsertIntoTable A report_copies"
  const char* Expect;   // the rows of the batch, or empty
  const char* Message;  // a part of LastErrText, or empty
};

TEST_F(PgReportKeys, InsertIntoTableMapsFieldsInEveryWay) {
  const char* table =
      "-RepQ \"\" Fields \"NUM I,NAME,AMOUNT F,ORDERDATE D\" Vals \"1,Болты «М8»,10.5,01.02.2024\" "
      "Vals \"2,Гайки,0.01,02.02.2024\" ";
  const TInsertCase cases[] = {
      // Without lists every report field goes to the field of its name; FORMAT computes one more.
      {"ByName", "Format batch \"проба-отчёт-1\"",
       "1|Болты «М8»|10.50|2024-02-01\n2|Гайки|0.01|2024-02-02\n", ""},
      {"SourceFieldsOnly", "SourceFields \"NAME,AMOUNT\" Format batch \"проба-отчёт-2\" Format num \"7\"",
       "7|Болты «М8»|10.50|\n7|Гайки|0.01|\n", ""},
      {"BothLists", "DestFields \"name,amount,num\" SourceFields \"NAME,AMOUNT,NUM\" Format batch \"проба-отчёт-3\"",
       "1|Болты «М8»|10.50|\n2|Гайки|0.01|\n", ""},
      // The destination has more fields than the report table: the count check refuses.
      {"DestFieldsOnly", "DestFields \"num,name\" Format batch \"проба-отчёт-4\"", "",
       "Не соответствие количества полей. В таблице \"report_copies\" - 8, в \"A\" - 4"},
      {"CountsDiffer", "DestFields \"num,name\" SourceFields \"NUM\"", "",
       "Не соответствие количества полей. В таблице \"report_copies\" - 2, в \"A\" - 1"},
      {"MissingDestField", "DestFields \"num,nosuch\"", "", "В таблице \"report_copies\" не найдено поле \"nosuch\""},
      {"MissingSourceField", "SourceFields \"NOSUCH\"", "", "В таблице \"A\" не найдено поле \"NOSUCH\""},
      {"MissingTable", "", "", "Ошибка при открытии таблицы \"no_such_table\""},
  };
  for (const TInsertCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunFixture f;
    const std::string dest = std::string(c.Name) == "MissingTable" ? "no_such_table" : "report_copies";
    f.Run(std::string(table) + "-InsertIntoTable A " + dest + " " + c.Keys);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    if (*c.Message) {
      EXPECT_NE(f.Var("LastErrText").find(c.Message), std::string::npos) << f.Var("LastErrText");
    } else {
      EXPECT_EQ(f.Var("LastErrText"), "");
    }
    const std::string batch = "проба-отчёт-" + std::to_string(&c - cases + 1);
    EXPECT_EQ(Read("SELECT num::text, name, amount::text, orderdate::text FROM report_copies WHERE batch = '" + batch + "' ORDER BY num, amount DESC"),
              c.Expect);
  }
  // The insert state does not outlive its key.
  TRunFixture f;
  f.Run(std::string(table) + "-InsertIntoTable A report_copies Format batch x");
  EXPECT_TRUE(f.RF->InsertFormats.empty());
  EXPECT_TRUE(f.RF->InsertAlias.empty());
}

// The table refuses the third record: LastErrText names it and the Post, the records before stay,
// and the user's open transaction stays usable (the record ran in a savepoint).
TEST_F(PgReportKeys, ARefusedRecordIsReportedAndTheTransactionGoesOn) {
  Conn->StartTransaction();
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"NUM I,NAME,AMOUNT F\" Vals \"1,Первая,1\" Vals \"2,Вторая,2\" Vals \"3,Третья,-3\" "
        "Vals \"4,Четвёртая,4\" -InsertIntoTable A report_copies Format batch \"проба-отчёт-post\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string err = f.Var("LastErrText");
  EXPECT_EQ(err.find("Ошибка вставки в \"report_copies\" записи номер 3\r\nпри выполнении Post\r\n\r\nС сообщением: "), 0u)
      << err;
  EXPECT_NE(err.find("Сумма не может быть отрицательной: -3.00 (Третья)"), std::string::npos) << err;
  ASSERT_TRUE(Conn->InTransaction());
  // Not yet committed: the owner sees nothing; the transaction still takes statements.
  EXPECT_EQ(Read("SELECT num FROM report_copies WHERE batch = 'проба-отчёт-post'"), "");
  Conn->ExecuteDirect("SELECT 1");
  Conn->Commit();
  EXPECT_EQ(Read("SELECT num, name FROM report_copies WHERE batch = 'проба-отчёт-post' ORDER BY num"),
            "1|Первая\n2|Вторая\n");
}

// A value that does not convert to the destination's type fails setting the field, named with
// its source and destination and the value.
TEST_F(PgReportKeys, AValueThatDoesNotConvertNamesTheField) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"NUM,NAME\" Vals \"один,Первая\" -InsertIntoTable A report_copies "
        "Format batch \"проба-отчёт-conv\" Format amount 1");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string err = f.Var("LastErrText");
  EXPECT_EQ(err.find("Ошибка вставки в \"report_copies\" записи номер 1\r\nпри задании значения поля №1 NUM --> num\r\n"
                     "(значение: один)\r\n\r\nС сообщением: "),
            0u)
      << err;
}

// SQLTIMEOUT and the setting "ReportTimeout" only store the value: no statement is cut short.
TEST_F(PgReportKeys, SqlTimeOutIsStored) {
  TRunFixture f;
  f.Run("-SQLTimeOut 7 -RepQ \"SELECT pg_sleep(0.01) IS NULL AS x\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(f.RF->SQLTimeOut, 7);
}

// A report query that runs long is cancelled on the server when the run is stopped while it waits
// ("Прервать" of the progress window, closing the run log): the statement ends at once (what it
// would have done after its wait is never done), the run ends as failed without a message of the
// server's, and the connection serves the next statement.
TEST_F(PgReportKeys, StoppingTheRunCancelsTheQueryItWaitsFor) {
  // Two seconds into the run, while the query waits, the stop comes as the window's button brings it.
  struct TStoppingClock : TClock {
    TSystemClock System;
    TRF* Form = nullptr;
    std::uint64_t Start = 0;
    TStoppingClock() { SetClock(this); }
    ~TStoppingClock() override { SetClock(nullptr); }
    std::uint64_t Ticks() override {
      const std::uint64_t now = System.Ticks();
      if (Form && Form->Running) {
        if (!Start) Start = now;
        if (now - Start >= 2000) Form->StopFlag = true;
      }
      return now;
    }
    void Sleep(std::uint32_t ms) override { System.Sleep(ms); }
  };
  TRunFixture f;
  TStoppingClock clock;
  clock.Form = f.RF;
  f.Run("-Exec \"CREATE TEMP SEQUENCE IF NOT EXISTS report_started\" -Exec \"CREATE TEMP SEQUENCE IF NOT EXISTS report_waits\" "
        "-RepQ \"SELECT nextval('report_started') AS s, pg_sleep(20) IS NULL AS x, nextval('report_waits') AS n\" "
        "-Def After,1");
  clock.Form = nullptr;
  EXPECT_TRUE(RunFailed);
  EXPECT_EQ(f.Var("After"), "");
  EXPECT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // Sequences keep what a cancelled statement did: it started, and never got past its wait.
  EXPECT_EQ(Read("SELECT s.is_called::text, w.is_called::text FROM report_started s, report_waits w", Conn), "true|false\n");
}

// The demo's report scripts (demo/reports/), run as a user runs them from the program.
TEST_F(PgReportKeys, TheDemosReportScripts) {
  const std::filesystem::path demo = std::filesystem::path(QOR_SOURCE_DIR) / "demo/reports";
  {
    TRunFixture f;
    const std::string out = Build(f, ReadAll((demo / "clients_orders.rep").string()));
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    // Each kind once, headed in words; the columns in Russian, no rights columns; sums in roubles
    // by the rate of the payment's day (99.99 EUR at 99.1919, 77777.77 CNY at 12.564).
    const auto count = [&out](const std::string& what) {
      int n = 0;
      for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("Вид клиента: Покупатель"), 1) << out;
    EXPECT_EQ(count("Вид клиента: "), 4) << out;
    EXPECT_NE(out.find("Клиент             Платёж       Дата      Сумма    Валюта   В рублях"), std::string::npos) << out;
    EXPECT_EQ(out.find("kindname"), std::string::npos) << out;
    EXPECT_EQ(out.find("True"), std::string::npos) << out;
    EXPECT_NE(out.find("Петрова Мария Сергеевна"), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("9918.20")), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("977199.90")), std::string::npos) << out;
    EXPECT_NE(out.find("Всего в рублях"), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("1016732.85")), std::string::npos) << out;
    // An extra table opened again per group of kinds; cached look-ups by text, date and number keys.
    EXPECT_NE(out.find("Клиентов вида: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Доллар США на 15.01.2024 — " + Dec("89.6883") + "; 12,564 — Китайский юань"), std::string::npos)
        << out;
  }
  {
    TRunFixture f;
    const std::string out = Build(f, ReadAll((demo / "rates_lookup.rep").string()));
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.Var("UsdName"), "Доллар США");
    EXPECT_EQ(f.Var("UsdJan"), Dec("89.6883"));
    EXPECT_NE(out.find("  Платёж       Дата              Клиент             Сумма    Валюта    Курс    В рублях"),
              std::string::npos) << out;
    // The rate with four decimals on every row, a rouble's too (it once read "1", "90.404", "99.1919").
    EXPECT_NE(out.find(Dec("120.35") + " USD      " + Dec("90.4040") + "    " + Dec("10880.12")), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("1234.56") + " RUB       " + Dec("1.0000") + "     " + Dec("1234.56")), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("99.99") + " EUR      " + Dec("99.1919") + "     " + Dec("9918.20")), std::string::npos) << out;
    EXPECT_NE(out.find("Итого в рублях"), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("1016732.85")), std::string::npos) << out;
  }
  {
    // The batch given by the caller, and without one the demo's own; a refused row in Russian.
    TRunFixture f;
    f.Run("-Def Batch,проба-отчёт-demo " + ReadAll((demo / "copy_orders.rep").string()));
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_NE(f.Var("LastErrText").find("записи номер 3\r\nпри выполнении Post"), std::string::npos) << f.Var("LastErrText");
    EXPECT_NE(f.Var("LastErrText").find("Сумма не может быть отрицательной: -1.00 (Шайбы)"), std::string::npos)
        << f.Var("LastErrText");
    EXPECT_EQ(Read("SELECT num::text, note FROM report_copies WHERE batch = 'проба-отчёт-demo' ORDER BY num"),
              "1|Пакет «проба-отчёт-demo»\n2|Пакет «проба-отчёт-demo»\n");
    Check->ExecuteDirect("DELETE FROM report_copies WHERE batch = 'ведомость демо'");
    TRunFixture own;
    own.Run(ReadAll((demo / "copy_orders.rep").string()));
    ASSERT_TRUE(own.Errors().empty()) << own.Errors()[0];
    EXPECT_EQ(Read("SELECT count(*)::text FROM report_copies WHERE batch = 'ведомость демо'"), "2\n");
    // The note names the batch once (it read "ведомость ведомость демо").
    EXPECT_EQ(Read("SELECT DISTINCT note FROM report_copies WHERE batch = 'ведомость демо'"),
              "Пакет «ведомость демо»\n");
    EXPECT_EQ(Read("SELECT count(*)::text FROM report_copies WHERE batch LIKE '%[%%'"), "0\n");
    Check->ExecuteDirect("DELETE FROM report_copies WHERE batch = 'ведомость демо'");
  }
  {
    TRunFixture f;
    const std::string out =
        Build(f, "-Def DataFile," + (demo / "payments_feb.txt").string() + " " + ReadAll((demo / "payments_file.rep").string()));
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.Var("ReadError"), "");
    EXPECT_NE(out.find("ИП Ёлкин"), std::string::npos) << out;
    EXPECT_NE(out.find(Dec("92777.82")), std::string::npos) << out;
  }
}

// The orders of a period: a dialog asks the period, the client's kind (its items from the kinds
// table) and the file's format; nobody answers here, so the answers are preset as its test values.
TEST_F(PgReportKeys, TheOrdersOfAPeriodTakeTheirParametersFromTheDialog) {
  const std::string script = ReadAll((std::filesystem::path(QOR_SOURCE_DIR) / "demo/reports/orders_period.rep").string());
  // The dialog's test answers replaced: period, kind, format.
  auto preset = [&script](const std::string& Period, const std::string& Kind, const std::string& Format) {
    std::string s = script;
    // (The kind first: a period of 0 would read as the kind's key.)
    for (const auto& [from, to] : {std::pair{std::string("ItemIndex 0 DefTest 0"), "ItemIndex 0 DefTest " + Kind},
                                   std::pair{std::string("ItemIndex 0 DefTest 1"), "ItemIndex 0 DefTest " + Period},
                                   std::pair{std::string("DefTest Text"), "DefTest " + Format}}) {
      const std::size_t at = s.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) s.replace(at, from.size(), to);
    }
    return s;
  };
  struct TCase {
    const char *Period, *Kind, *Format;
    std::vector<std::string> Has, HasNot;
  };
  const TCase cases[] = {
      // The script's own test answers: the first quarter of 2024, every kind, text.
      {"1", "0", "Text",
       {"Заказы за период с 01.01.2024 по 31.03.2024, вид клиента: все виды", "Клиент", "Дата", "ООО «Ромашка»",
        "20.02.2024", "15.03.2024", Dec("143200.50")},
       {"12.05.2024"}},
      // Every order of the suppliers (kind 2).
      {"0", "2", "Text",
       {"Заказы за период с 01.02.2024 по ", ", вид клиента: Поставщик", "АО «Северсталь-Торг»",
        "ПАО «Волжский трубный завод»", Dec("680000.00")},
       {"Ромашка"}},
      // No order in the fourth quarter: the title, the head and a zero total.
      {"4", "0", "Text", {"Заказы за период с 01.10.2024 по 31.12.2024", "Клиент", "Итого"}, {"Ромашка", "0001"}},
      // The format chosen in the dialog wins over the caller's.
      {"2", "0", "HTML", {"<table", "12.05.2024", "02.04.2024"}, {"01.02.2024"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Period) + "/" + c.Kind + "/" + c.Format);
    TRunFixture f;
    const std::string out = Build(f, preset(c.Period, c.Kind, c.Format));
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    EXPECT_EQ(f.Var("PERIOD"), c.Period);
    EXPECT_EQ(f.Var("KIND"), c.Kind);
    EXPECT_EQ(f.Var("FMT"), c.Format);
    for (const std::string& s : c.Has) EXPECT_NE(out.find(s), std::string::npos) << s << " in " << out;
    for (const std::string& s : c.HasNot) EXPECT_EQ(out.find(s), std::string::npos) << s << " in " << out;
  }
}

// The markup formats run a preview pass that saves every source's position and restores it after;
// the nested query opened again for every client in between holds another result, and the
// position saved in the old one is not looked for in it.
TEST_F(PgReportKeys, APreviewPassOverANestedQueryOpenedAgainPerRecord) {
  const std::filesystem::path demo = std::filesystem::path(QOR_SOURCE_DIR) / "demo/reports";
  TRunFixture f;
  f.Run("-RepFormat HTML -File " + (Dir / "out.html") + " " + ReadAll((demo / "clients_orders.rep").string()));
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string bytes = ReadAll(Dir / "out.html");
  const std::string out = FromDStr(DStr(bytes.data(), bytes.size()));
  EXPECT_NE(out.find("Петрова Мария Сергеевна"), std::string::npos) << out;
  EXPECT_NE(out.find(Dec("1016732.85")), std::string::npos) << out;
}

}  // namespace
}  // namespace qor::test
