// The report's SQL on Microsoft SQL Server and Oracle connections, through the scripted fake
// driver: the data layer's own datasets, made by its factory, send each statement as the script
// wrote it (brackets escaped in the script reach the server as brackets), the table keys ask for
// the fields with a statement that reads no row, and INSERTINTOTABLE quotes the names as the
// dialect quotes identifiers and binds every value.

#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/sql/zdataset.h"
#include "reports/language/qordalvo_run.h"
#include "reports/model/qordalvo_data.h"
#include "tests/data/connfixtures.h"
#include "tests/reports/dalvo_fixtures.h"
#include "tests/sql/zfixtures.h"

namespace qor::test {
namespace {

// The data layer's factory, with every dataset it makes put on the fake connection.
class TFakeConnFactory : public TInterfacedObject, public IrDataSets {
  QOR_CLASS(TFakeConnFactory, TInterfacedObject)
 public:
  IPtr<IrDataSets> Real;
  TZConnection* Conn = nullptr;
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override {
    TDataSet* ds = Real->CreateDataSet(Kind, Owner);
    if (auto* q = dynamic_cast<TZAbstractRODataset*>(ds)) q->SetConnection(Conn);
    return ds;
  }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

class ReportSqlDialects : public ::testing::TestWithParam<TDBKind> {
 protected:
  void SetUp() override {
    static const bool defined = [] {
      DefineClass<TFakeConnFactory>().Implements<IrDataSets>();
      return true;
    }();
    (void)defined;
    Kind = std::make_unique<TKindScope>(GetParam());
    Conn = NewFakeConnection();
    Saved = RootEnv->DataSets;
    auto* factory = New<TFakeConnFactory>();
    factory->Real = Saved;
    factory->Conn = Conn;
    RootEnv->DataSets = nullptr;
    RootEnv->SetDataSets(factory);
  }
  void TearDown() override {
    RootEnv->DataSets = Saved;
    Free(Conn);
  }
  TFakeConnection& Fake() { return FakeOf(Conn); }
  bool Mss() const { return GetParam() == dbkMSS; }
  // The statements the server got, without the line break a statement list ends with.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (std::string s : FakeOf(Conn).StatementTexts()) {
      while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  // A destination table's fields, answered to every statement that asks for them.
  void AnswerCopiesFields() {
    Fake().AddAnswer({.Match = "WHERE 1=0",
                      .Columns = {TFakeAnswer::Col("NUM", TSqlType::Integer), TFakeAnswer::Col("NAME", TSqlType::String, 60),
                                  TFakeAnswer::Col("AMOUNT", TSqlType::Float), TFakeAnswer::Col("ORDERDATE", TSqlType::DateTime),
                                  TFakeAnswer::Col("BATCH", TSqlType::String, 30)},
                      .Persistent = true});
  }

  // The table dataset's statement for the fields: the main alias's object name of the table (its
  // owner prefix), on Microsoft SQL Server read without locks, and no row.
  std::string FieldsStatement(const std::string& table) const {
    auto* alias = Cast<TAliasDesc>(GetAliasList(nullptr)->FindAlias(MainAliasName));
    const std::string name = alias ? alias->ObjectPrefix() + table + alias->ObjectSuffix() : table;
    return "SELECT * FROM " + name + (Mss() ? " WITH (NOLOCK)" : "") + " WHERE 1=0";
  }

  std::unique_ptr<TKindScope> Kind;
  TZConnection* Conn = nullptr;
  IPtr<IrDataSets> Saved;
};

// REPQ, EXEC and TRYEXEC send the script's statement unchanged: the dialect's bracketed names,
// escaped in the script, reach the server as brackets; the rows come back into the report.
TEST_P(ReportSqlDialects, StatementsReachTheServerAsWritten) {
  const std::string query = Mss() ? "SELECT TOP 2 \\[ID\\], \\[NAME\\] FROM \\[CLIENTS\\] ORDER BY \\[ID\\]"
                                  : "SELECT ID, NAME FROM CLIENTS WHERE ROWNUM <= 2 ORDER BY ID";
  const std::string sentQuery = Mss() ? "SELECT TOP 2 [ID], [NAME] FROM [CLIENTS] ORDER BY [ID]"
                                      : "SELECT ID, NAME FROM CLIENTS WHERE ROWNUM <= 2 ORDER BY ID";
  Fake().AddAnswer({.Match = "CLIENTS",
                    .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("NAME", TSqlType::String, 40)},
                    .Rows = {{1, std::string("Ромашка")}, {2, std::string("Василёк")}}});
  Fake().AddAnswer({.Match = "NOSUCH",
                    .Error = Mss() ? "Invalid object name 'NOSUCH'." : "ORA-00942: table or view does not exist 'NOSUCH'",
                    .SqlState = Mss() ? "42S02" : "42000"});
  TRunFixture f;
  f.Run("-RepQ \"" + query + "\" -Exec \"UPDATE CLIENTS SET NOTE = 'a''b' WHERE ID = 1\" "
        "-TryExec \"DELETE FROM NOSUCH\" -Def AFTER,1");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(Sent(), (std::vector<std::string>{sentQuery, "UPDATE CLIENTS SET NOTE = 'a''b' WHERE ID = 1", "DELETE FROM NOSUCH"}));
  for (const TFakeStatement& s : Fake().Statements()) EXPECT_TRUE(s.Params.empty()) << s.Sql;
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_NE(a, nullptr);
  a->First();
  EXPECT_EQ(FromDStr(a->Fields->GetItem(1)->AsString()), "Ромашка");
  EXPECT_EQ(a->RecordCount(), 2);
  const std::string err = f.Var("LastErrText");
  EXPECT_NE(err.find(Mss() ? "Invalid object name ''NOSUCH''." : "table or view does not exist ''NOSUCH''"), std::string::npos)
      << err;
  EXPECT_EQ(f.Var("AFTER"), "1");
}

// A refused statement: LastErrText keeps the server's own words (a stored script searches them),
// while the error the user is shown explains it in Russian.
TEST_P(ReportSqlDialects, LastErrTextKeepsTheServersMessage) {
  const std::string refused = "permission denied for table o'clients";
  Fake().AddAnswer({.Match = "UPDATE", .Error = refused, .SqlState = "42501", .Persistent = true});
  TRunFixture f;
  f.Run("-TryExec \"UPDATE CLIENTS SET NOTE = 1\" -Def AFTER,1");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(f.Var("LastErrText"), "permission denied for table o''clients ");
  EXPECT_EQ(f.Var("AFTER"), "1");
  f.Run("-Exec \"UPDATE CLIENTS SET NOTE = 2\" -Def AFTER2,1");
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0], "Ошибка: Недостаточно прав: сервер отказал в доступе к таблице o'clients.");
  EXPECT_EQ(f.Var("LastErrText"), "permission denied for table o''clients ");
  EXPECT_EQ(f.Var("AFTER2"), "");
}

// FIELDSOFTABLE asks for the table's fields with a statement that reads no row.
TEST_P(ReportSqlDialects, FieldsOfTableReadsNoRow) {
  AnswerCopiesFields();
  TRunFixture f;
  f.Run("-RepQ \"\" FieldsOfTable REPORT_COPIES");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(Sent(), (std::vector<std::string>{FieldsStatement("REPORT_COPIES")}));
  TDalvoData* a = f.RF->CurPart->Datas->GetItem(0);
  ASSERT_NE(a, nullptr);
  std::string names;
  for (int i = 0; i < a->Fields->Count(); ++i) names += FromDStr(a->Fields->GetItem(i)->Name) + " ";
  EXPECT_EQ(names, "NUM NAME AMOUNT ORDERDATE BATCH ");
  EXPECT_EQ(a->Fields->GetItem(0)->DataType, ftInteger);
  EXPECT_EQ(a->Fields->GetItem(3)->DataType, ftDateTime);
}

// INSERTINTOTABLE: the destination's fields read without rows, then one insert per record with
// the names quoted as the dialect quotes them and every value bound with the field's type; a
// refused record is reported with its number and the Post, the records before it sent.
TEST_P(ReportSqlDialects, InsertIntoTableQuotesNamesAndBindsValues) {
  AnswerCopiesFields();
  Fake().AddAnswer({.Match = "INSERT INTO", .RowsAffected = 1});
  Fake().AddAnswer({.Match = "INSERT INTO", .RowsAffected = 1});
  Fake().AddAnswer({.Match = "INSERT INTO",
                    .Error = Mss() ? "The INSERT statement conflicted with the CHECK constraint \"CK_AMOUNT\"."
                                   : "ORA-02290: check constraint (QOR.CK_AMOUNT) violated",
                    .SqlState = "23000"});
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"NUM I,NAME,AMOUNT F,ORDERDATE D\" Vals \"1,Болты «М8»,10.5,01.02.2024\" "
        "Vals \"2,O'Brien,0.01,02.02.2024\" Vals \"3,Гайки,-1,03.02.2024\" "
        "-InsertIntoTable A REPORT_COPIES Format BATCH \"проба\"");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const std::string names = Mss() ? "[NUM], [NAME], [AMOUNT], [ORDERDATE], [BATCH]"
                                  : "\"NUM\", \"NAME\", \"AMOUNT\", \"ORDERDATE\", \"BATCH\"";
  const std::string insert = "INSERT INTO REPORT_COPIES (" + names + ") VALUES (:QORV1, :QORV2, :QORV3, :QORV4, :QORV5)";
  EXPECT_EQ(Sent(), (std::vector<std::string>{FieldsStatement("REPORT_COPIES"), insert, insert, insert}));
  const std::vector<TFakeStatement>& s = Fake().Statements();
  ASSERT_EQ(s.size(), 4u);
  const char* values[] = {"Болты «М8»", "O'Brien", "Гайки"};
  const double amounts[] = {10.5, 0.01, -1};
  for (std::size_t r = 1; r < 4; ++r) {
    SCOPED_TRACE(r);
    const TSqlParams& p = s[r].Params;
    ASSERT_EQ(p.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(p[i].Name, "QORV" + std::to_string(i + 1));
    EXPECT_EQ(p[0].Value.AsInteger(), static_cast<int>(r));
    EXPECT_EQ(p[1].Value.AsString(), values[r - 1]);
    EXPECT_DOUBLE_EQ(p[2].Value.AsDouble(), amounts[r - 1]);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", p[3].Value.AsDateTime()), "2024-02-0" + std::to_string(r));
    EXPECT_EQ(p[4].Value.AsString(), "проба");
    EXPECT_EQ(p[0].DataType, TSqlType::Integer);
    EXPECT_EQ(p[3].DataType, TSqlType::DateTime);
  }
  const std::string err = f.Var("LastErrText");
  EXPECT_EQ(err.find("Ошибка вставки в \"REPORT_COPIES\" записи номер 3\r\nпри выполнении Post\r\n\r\nС сообщением: "), 0u)
      << err;
  EXPECT_NE(err.find("CK_AMOUNT"), std::string::npos) << err;
}

// A record the server refuses does not stop the run, fails nothing and pauses nowhere, but the
// run ends "with errors", though a later key succeeds; every record stored ends it successfully.
TEST_P(ReportSqlDialects, ARunWithARefusedRecordEndsWithErrors) {
  const struct {
    bool refused;
    TRunEnd end;
  } cases[] = {{true, reWithErrors}, {false, reSucceeded}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    Fake().ClearLog();
    AnswerCopiesFields();
    Fake().AddAnswer({.Match = "INSERT INTO", .RowsAffected = 1});
    if (c.refused) Fake().AddAnswer({.Match = "INSERT INTO", .Error = "check constraint violated", .SqlState = "23000"});
    else Fake().AddAnswer({.Match = "INSERT INTO", .RowsAffected = 1});
    THeadlessRunHost host;
    TReports* reports = nullptr;
    std::string failure = "left from before";
    const TRunEnd end = RunDalvoJob(
        ToDStr("-RepQ \"\" Fields \"NUM I,NAME,AMOUNT F,ORDERDATE D\" Vals \"1,Болты,10.5,01.02.2024\" "
               "Vals \"3,Шайбы,-1,03.02.2024\" -InsertIntoTable A REPORT_COPIES -DeleteFiles /nonexistent-qor x"),
        reports, {}, &host, &failure);
    if (reports) reports->Free();
    EXPECT_EQ(end, c.end);
    // What failed, though a later key succeeded.
    if (c.refused)
      EXPECT_TRUE(failure.starts_with("Ошибка вставки в \"REPORT_COPIES\" записи номер 2")) << failure;
    else
      EXPECT_EQ(failure, "");
    EXPECT_EQ(host.Text().find("ПАУЗА"), std::string::npos) << host.Text();
  }
}

// A TRYEXEC is allowed to fail: refused, it sets LastErrText and nothing more, and the job ends
// as a success; refused then succeeded, LastErrText is empty again. A refused record after it
// still ends the run with errors, naming the record, not the statement.
TEST_P(ReportSqlDialects, ARefusedTryExecLeavesTheRunSucceeded) {
  const std::string refused = "table \"TMP_COPIES\" does not exist";
  const struct {
    const char* name;
    std::string script;
    TRunEnd end;
    std::vector<std::string> messages;
    const char* failure;
  } cases[] = {
      {"refused", "-TryExec \"DROP TABLE TMP_COPIES\" -Mes \"1: [%LastErrText]\"", reSucceeded,
       {"1: table \"TMP_COPIES\" does not exist "}, ""},
      {"refused, then succeeded",
       "-TryExec \"DROP TABLE TMP_COPIES\" -Mes \"1: [%LastErrText]\" -TryExec \"DROP TABLE TMP_COPIES\""
       " -Mes \"2: [%LastErrText]\"",
       reSucceeded, {"1: table \"TMP_COPIES\" does not exist ", "2: "}, ""},
      {"refused, then a record refused",
       "-TryExec \"DROP TABLE TMP_COPIES\" -RepQ \"\" Fields \"NUM I,NAME\" Vals \"1,Болты\""
       " -InsertIntoTable A REPORT_COPIES",
       reWithErrors, {}, "Ошибка вставки в \"REPORT_COPIES\" записи номер 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fake().ClearLog();
    // Each case's answers, used up by it.
    Fake().AddAnswer({.Match = "DROP TABLE", .Error = refused, .SqlState = "42S02"});
    if (c.script.find("2:") != std::string::npos) Fake().AddAnswer({.Match = "DROP TABLE", .RowsAffected = 0});
    if (c.end == reWithErrors) {
      AnswerCopiesFields();
      Fake().AddAnswer({.Match = "INSERT INTO", .Error = "check constraint violated", .SqlState = "23000"});
    }
    THeadlessRunHost host;
    TReports* reports = nullptr;
    std::string failure;
    std::vector<std::string> messages;
    const TRunEnd end = RunDalvoJob(ToDStr(c.script), reports, {}, &host, &failure);
    if (reports) reports->Free();
    EXPECT_EQ(end, c.end);
    EXPECT_TRUE(failure.starts_with(c.failure)) << failure;
    for (const std::string& m : c.messages) EXPECT_NE(host.Text().find(m), std::string::npos) << m << "\n" << host.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ReportSqlDialects, ::testing::Values(dbkMSS, dbkORA),
                         [](const ::testing::TestParamInfo<TDBKind>& i) { return std::string(i.param == dbkMSS ? "MSSQL" : "Oracle"); });

}  // namespace
}  // namespace qor::test
