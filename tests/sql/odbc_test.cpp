// The ODBC driver against the test cluster through the PostgreSQL ODBC driver, named by its library
// path so that no ODBC setup is needed; and against SQL Server when QOR_MSSQL_CONN gives a
// connection text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/datetime.h"
#include "platform/sql/odbcdriver.h"
#include "tests/sql/pgenv.h"

using namespace qor;

namespace {

constexpr const char* PsqlOdbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

// Connects before each test body. Params stays filled in afterwards, so a test can open a second
// connection with the same settings or a changed copy.
class PgOdbc : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    // GTEST_SKIP returns from SetUp, so Connect is not reached, and GoogleTest then leaves out the
    // test body.
    if (!std::filesystem::exists(PsqlOdbc)) GTEST_SKIP() << PsqlOdbc << " is missing: install odbc-postgresql";
    Params.Protocol = "odbc";
    Params.LibraryLocation = PsqlOdbc;
    // Booleans as SQL_BIT; no savepoint of the driver's own around each statement (its bookkeeping
    // of them loses track of ours): a failed statement aborts the transaction as on the server.
    Params.Properties = {{"BoolsAsChar", "0"}, {"Protocol", "7.4-0"}};
    Db.Connect(Params);
  }
  // Returns the first column of the first row. The parameters are a copy, so output values that
  // Execute writes into them do not reach the caller.
  Variant Scalar(std::string_view sql, TSqlParams params = {}) {
    TSqlExecResult r = Db.Execute(sql, params);
    EXPECT_TRUE(r.ResultSet && r.ResultSet->Next());
    return r.ResultSet ? r.ResultSet->Value(0) : Variant();
  }

  TSqlConnectParams Params;
  TOdbcConnection Db;
};

}  // namespace

TEST(OdbcConnectionString, BracesValuesAndFillsSqlServerDefaults) {
  TSqlConnectParams p;
  p.Protocol = "mssql";
  p.HostName = "db.local";
  p.Port = 1433;
  p.Database = "qor";
  p.User = "sa";
  p.Password = "a;b}c";
  p.Properties = {{"controls_cp", "CP_UTF16"}, {"Encrypt", "no"}};
  // The password a;b}c holds a separator and a closing brace, so it is wrapped in braces and its
  // own brace doubled: {a;b}}c}. Encrypt passes through as given, while controls_cp does not
  // appear in the text.
  EXPECT_EQ(TOdbcConnection::BuildConnectionString(p),
            "DRIVER=FreeTDS;SERVER=db.local;PORT=1433;DATABASE=qor;UID=sa;PWD={a;b}}c};TDS_Version=7.4;"
            "ClientCharset=UTF-8;Encrypt=no");
  p.Properties = {{"ConnectionString", "DSN=x"}};
  // A ConnectionString property replaces everything else: the host, user and password are still
  // set in p, yet none of them shows up.
  EXPECT_EQ(TOdbcConnection::BuildConnectionString(p), "DSN=x");
  p.Properties = {{"a=b", "c"}};
  // An equals sign in a property name would move the border between name and value, so the name is
  // refused.
  EXPECT_THROW(TOdbcConnection::BuildConnectionString(p), EDatabaseError);
  // Cleared first, so that the bad name above cannot be what raises the next error.
  p.Properties.clear();
  p.Protocol = "odbc";
  EXPECT_THROW(TOdbcConnection::BuildConnectionString(p), EDatabaseError);  // no driver named
}

TEST_F(PgOdbc, ConnectsAndReportsAWrongPassword) {
  EXPECT_TRUE(Db.Connected());
  EXPECT_EQ(Db.DbmsName(), "PostgreSQL");
  TSqlConnectParams bad = Params;
  bad.Password = "wrong";
  TOdbcConnection other;
  try {
    // This needs a server that really asks for a password; under trust authentication any password
    // would connect.
    other.Connect(bad);
    FAIL() << "a wrong password was accepted";
  } catch (const ESqlError& e) {
    EXPECT_NE(e.Message().find("password authentication failed"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(other.Connected());
}

TEST_F(PgOdbc, ParametersOfEveryTypeRoundTrip) {
  Db.Execute(
      "create temp table t(i int4, b int8, f float8, n numeric(12,2), d date, ts timestamp, bo bool, "
      "vc varchar(40), by bytea)");
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. The seven bytes are 00, 01, ff, 80, an apostrophe, a backslash and an x.
  const std::string bytes("\x00\x01\xff\x80'\\x", 7);
  const double ts = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250);
  // Values chosen at the edges: the lowest int4; 2^53 + 1, which a double cannot hold; and a
  // currency counted in ten-thousandths, so -1234500 is -123.45.
  TSqlParams p = {
      {"i", -2147483647 - 1},
      {"b", std::int64_t(9007199254740993)},
      {"f", 0.1},
      {"n", Variant::Currency(-1234500)},
      {"d", Variant::FromDateTime(EncodeDate(1812, 9, 7)), TSqlType::Date},
      {"ts", Variant::FromDateTime(ts)},
      {"bo", true},
      {"vc", "Клиент «Ёлка»; ');--"},
      {"by", Variant(std::string_view(bytes)), TSqlType::Blob},
  };
  const char* insert = "insert into t values (:i, :b, :f, :n, :d, :ts, :bo, :vc, :by)";
  EXPECT_EQ(Db.Execute(insert, p).RowsAffected, 1);
  // Only the values change: names and declared types stay, so the same insert sends a null for
  // each column.
  for (auto& x : p) x.Value = Null();
  Db.Execute(insert, p);

  // The row of nulls has a null i and so comes second, the order in which the checks below read
  // the rows.
  TSqlExecResult r = Db.Execute("select * from t order by i nulls last");
  ISqlResultSet& rs = *r.ResultSet;
  EXPECT_EQ(rs.RowCount(), -1);  // streamed
  const TSqlType types[] = {TSqlType::Integer, TSqlType::Largeint, TSqlType::Float,   TSqlType::BCD,     TSqlType::Date,
                            TSqlType::DateTime, TSqlType::Boolean, TSqlType::String, TSqlType::Blob};
  ASSERT_EQ(rs.ColumnCount(), int(std::size(types)));
  for (int c = 0; c < rs.ColumnCount(); ++c) EXPECT_EQ(rs.Column(c).DataType, types[c]) << rs.Column(c).Name;
  EXPECT_EQ(rs.Column(7).Size, 40);

  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(rs.Value(0).AsInteger(), -2147483647 - 1);
  EXPECT_EQ(rs.Value(1).AsInt64(), 9007199254740993);
  EXPECT_EQ(rs.Value(2).AsDouble(), 0.1);
  EXPECT_EQ(VarType(rs.Value(3)), varCurrency);
  EXPECT_EQ(rs.Value(3).AsCurrency(), -1234500);
  EXPECT_EQ(rs.Value(4).AsDateTime(), EncodeDate(1812, 9, 7));
  // A date-time is a double counting days, so fractions of a day are compared with a tolerance:
  // 1e-9 of a day is about 0.09 milliseconds, far below the 250 being checked.
  EXPECT_NEAR(rs.Value(5).AsDateTime(), ts, 1e-9);
  EXPECT_TRUE(rs.Value(6).AsBoolean());
  EXPECT_EQ(rs.Value(7).AsString(), "Клиент «Ёлка»; ');--");
  EXPECT_EQ(rs.Value(8).AsString(), bytes);
  ASSERT_TRUE(rs.Next());
  for (int c = 0; c < rs.ColumnCount(); ++c) EXPECT_TRUE(rs.Value(c).IsNull()) << rs.Column(c).Name;
  EXPECT_FALSE(rs.Next());
  // Past the last row there is no current one, and Value must raise instead of repeating the old
  // row.
  EXPECT_THROW(rs.Value(0), EDatabaseError);
}

TEST_F(PgOdbc, TheEndOfTheDayReadsAsTheServersTextAndGoesBackAsIt) {
  Db.Execute("create temp table tt(i int, t time)");
  Db.Execute("insert into tt values (1, '24:00:00'), (2, '23:59:59.5'), (3, '00:00:00'), (4, null)");
  TSqlExecResult r = Db.Execute("select t from tt order by i");
  ISqlResultSet& rs = *r.ResultSet;
  ASSERT_TRUE(rs.Next());
  // No time of day a TDateTime holds: not midnight, and the query still opens.
  EXPECT_TRUE(rs.Value(0).IsString());
  EXPECT_EQ(rs.Value(0).AsString(), "24:00:00");
  ASSERT_TRUE(rs.Next());
  EXPECT_NEAR(rs.Value(0).AsDateTime(), EncodeTime(23, 59, 59, 500), 1e-9);
  ASSERT_TRUE(rs.Next());
  EXPECT_FALSE(rs.Value(0).IsString());
  // Real midnight reads as 0.0 and not as a text, which keeps it apart from the 24:00:00 of the
  // first row.
  EXPECT_EQ(rs.Value(0).AsDateTime(), 0.0);
  ASSERT_TRUE(rs.Next());
  EXPECT_TRUE(rs.Value(0).IsNull());
  // The text sent back untyped, as the dataset does for an unchanged field, is the same time.
  TSqlParams back = {{"t", "24:00:00", TSqlType::Unknown}};
  // Row 3 held 00:00:00, so the 24:00:00 read next can only come from this parameter.
  Db.Execute("update tt set t = :t where i = 3", back);
  EXPECT_EQ(Scalar("select t::text from tt where i = 3").AsString(), "24:00:00");
}

TEST_F(PgOdbc, DatesPastTheYear9999OrBeforeChristArriveWholeOnlyAsText) {
  // The PostgreSQL ODBC driver converts a date column itself, into a date struct or a text alike,
  // turning such years into other dates without an error (and refuses it as bytes); a text cast in
  // the statement hands over the server's own text, which goes back unchanged as an untyped value.
  Db.Execute("create temp table td(i int, d date, ts timestamp)");
  Db.Execute("insert into td values (1, '10000-01-01', '12000-05-06 07:08:09'), (2, '0044-03-15 BC', null)");
  TSqlExecResult r = Db.Execute("select d::text, ts::text from td order by i");
  ISqlResultSet& rs = *r.ResultSet;
  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(rs.Value(0).AsString(), "10000-01-01");
  EXPECT_EQ(rs.Value(1).AsString(), "12000-05-06 07:08:09");
  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(rs.Value(0).AsString(), "0044-03-15 BC");
  EXPECT_TRUE(rs.Value(1).IsNull());
  TSqlParams back = {{"d", "0044-03-15 BC", TSqlType::Unknown}, {"ts", "12000-05-06 07:08:09", TSqlType::Unknown}};
  Db.Execute("update td set d = :d, ts = :ts where i = 2", back);
  // Row 2 had a null ts, and joining a text with null gives null, so this line appears only if the
  // update stored the timestamp.
  EXPECT_EQ(Scalar("select d::text || ' ' || ts::text from td where i = 2").AsString(), "0044-03-15 BC 12000-05-06 07:08:09");
}

TEST_F(PgOdbc, LongTextsArriveWhole) {
  std::string text;
  // In UTF-8 the three letters take 2, 2 and 3 bytes, and the numbers grow from one digit to four.
  // The text comes to 53890 bytes, with characters starting at shifting offsets, so a read in
  // pieces that splits a character would show.
  for (int i = 0; i < 5000; ++i) text += "Ёж№" + std::to_string(i);
  EXPECT_EQ(Scalar("select :t::text", {{"t", text}}).AsString(), text);
}

TEST_F(PgOdbc, SeveralStatementsAndSeveralResultSets) {
  TSqlParams p = {{"a", 1}, {"b", 2}};
  // The create and the inserts return no columns and are passed over: the result set handed back
  // starts at the first select. Each insert takes a different parameter of the one list.
  TSqlExecResult r = Db.Execute(
      "create temp table m(x int); insert into m values (:a); insert into m values (:b); "
      "select x from m order by x; select count(*) as n from m",
      p);
  ASSERT_TRUE(r.ResultSet);
  ISqlResultSet& rs = *r.ResultSet;
  EXPECT_EQ(rs.Column(0).Name, "x");
  std::vector<int> xs;
  while (rs.Next()) xs.push_back(rs.Value(0).AsInteger());
  EXPECT_EQ(xs, (std::vector<int>{1, 2}));
  // Moves the same object on to the next select, so rs stays valid while its columns change from x
  // to n.
  ASSERT_TRUE(rs.NextResultSet());
  EXPECT_EQ(rs.Column(0).Name, "n");
  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(rs.Value(0).AsInteger(), 2);
  EXPECT_FALSE(rs.NextResultSet());
}

TEST_F(PgOdbc, TransactionsCommitRollbackAndARefusedCommit) {
  // An ordinary table, since a temporary one would be invisible to the second connection. The
  // delete clears rows left by a run that stopped before the drop.
  Db.Execute("create table if not exists odbc_tx_test(id int primary key)");
  Db.Execute("delete from odbc_tx_test");
  TOdbcConnection other;
  other.Connect(Params);
  // Counts through the other connection, which sees committed rows only.
  auto seen = [&] {
    TSqlExecResult r = other.Execute("select count(*) from odbc_tx_test");
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsInt64();
  };
  Db.StartTransaction();
  Db.Execute("insert into odbc_tx_test values (1)");
  EXPECT_EQ(seen(), 0);
  Db.Commit();
  EXPECT_EQ(seen(), 1);

  Db.StartTransaction();
  Db.Execute("insert into odbc_tx_test values (2)");
  Db.Rollback();
  EXPECT_EQ(seen(), 1);

  Db.StartTransaction();
  Db.Execute("insert into odbc_tx_test values (3)");
  EXPECT_THROW(Db.Execute("insert into odbc_tx_test values (1)"), ESqlError);
  // After the failed insert PostgreSQL answers COMMIT by rolling back, without an error of its
  // own; the driver has to turn that into one.
  EXPECT_THROW(Db.Commit(), ESqlError);
  // The refused commit has also ended the transaction, so no Rollback follows, and row 3 is gone
  // with it.
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(seen(), 1);

  // A row that fails inside its savepoint leaves the transaction committable.
  Db.StartTransaction();
  TSqlParams p = {{"id", 1}};
  // Id 1 is already committed, so the insert fails. The error still reaches the caller, but only
  // the work since the savepoint is undone.
  EXPECT_THROW(ExecInSavepoint(Db, [&] { Db.Execute("insert into odbc_tx_test values (:id)", p); }), ESqlError);
  // The lambdas hold p by reference, so the same insert now sends 4.
  p[0].Value = 4;
  ExecInSavepoint(Db, [&] { Db.Execute("insert into odbc_tx_test values (:id)", p); });
  Db.Commit();
  // Rows 1 and 4 remain; 2 and 3 were rolled back.
  EXPECT_EQ(seen(), 2);
  Db.Execute("drop table odbc_tx_test");
}

TEST_F(PgOdbc, ServerErrorsCarryTheirTexts) {
  try {
    Db.Execute("select * from no_such_table");
    FAIL();
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.SqlState(), "42P01");
    EXPECT_NE(e.Message().find("relation \"no_such_table\" does not exist"), std::string::npos) << e.Message();
    // The prefix that the driver manager puts before the server's words must be stripped.
    EXPECT_EQ(e.Message().find("[unixODBC]"), std::string::npos) << e.Message();
    EXPECT_EQ(Db.LastErrorText(), e.Message());
  }
  try {
    Db.Execute("do $$ begin raise exception 'Нет доступа'; end $$");
    FAIL();
  } catch (const ESqlError& e) {
    EXPECT_NE(e.Message().find("Нет доступа"), std::string::npos) << e.Message();
  }
  TSqlParams none;
  // A name absent from the list raises EDatabaseError, and the query after it shows that the
  // connection still works.
  EXPECT_THROW(Db.Execute("select :missing", none), EDatabaseError);
  EXPECT_EQ(Scalar("select 1").AsInteger(), 1);
}

TEST_F(PgOdbc, AResultSetOutlivingItsConnectionFailsCleanly) {
  TSqlExecResult r = Db.Execute("select 1 union all select 2");
  Db.Disconnect();
  // The rows are streamed, so with the connection closed Next must raise; returning false would
  // look like an empty result.
  EXPECT_THROW(r.ResultSet->Next(), EDatabaseError);
}

// SQL Server, when one is given: QOR_MSSQL_CONN is a full ODBC connection text.
TEST(MsSqlOdbc, LiveServer) {
  const char* conn = std::getenv("QOR_MSSQL_CONN");
  // An empty variable counts as unset.
  if (!conn || !*conn) GTEST_SKIP() << "set QOR_MSSQL_CONN to an ODBC connection text to test SQL Server";
  TSqlConnectParams p;
  p.Protocol = "mssql";
  p.Properties = {{"ConnectionString", conn}};
  TOdbcConnection db;
  db.Connect(p);
  TSqlParams params = {{"a", "Ёлка"}, {"n", 5}, {"out", Null(), TSqlType::Integer, TSqlParamDirection::Output}};
  // With n = 5 the select gives 5 + 1 = 6 and the set gives 5 * 2 = 10; the one parameter is used
  // twice.
  TSqlExecResult r = db.Execute("select :a as a, :n + 1 as n; set :out = :n * 2", params);
  ASSERT_TRUE(r.ResultSet && r.ResultSet->Next());
  EXPECT_EQ(r.ResultSet->Value(0).AsString(), "Ёлка");
  EXPECT_EQ(r.ResultSet->Value(1).AsInteger(), 6);
  // The output value is already in the list while the result set still stands on its row, although
  // the set statement comes after the select.
  EXPECT_EQ(params[2].Value.AsInteger(), 10);
  db.StartTransaction();
  // SQL Server has savepoint statements of its own (save transaction, with no release), so the
  // helper is tried here as well.
  ExecInSavepoint(db, [&] { db.Execute("select 1"); });
  db.Rollback();
}
