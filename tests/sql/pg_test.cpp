// The libpq driver against the test cluster.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/sql/pgdriver.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"

using namespace qor;
using qor::test::ErrorOf;

namespace {

class PgDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    Db.Connect(Params);
  }
  // The single value of a one-row, one-column query.
  Variant Scalar(std::string_view sql, TSqlParams params = {}) {
    TSqlExecResult r = Db.Execute(sql, params);
    EXPECT_TRUE(r.ResultSet && r.ResultSet->Next());
    return r.ResultSet ? r.ResultSet->Value(0) : Variant();
  }
  std::int64_t Count(std::string_view table) { return Scalar("select count(*) from " + std::string(table)).AsInt64(); }

  TSqlConnectParams Params;
  TPgConnection Db;
};

}  // namespace

TEST_F(PgDriver, ConnectsAndRefusesAWrongPassword) {
  EXPECT_TRUE(Db.Connected());
  EXPECT_FALSE(Db.InTransaction());
  TSqlConnectParams bad = Params;
  bad.Password = "wrong";
  TPgConnection other;
  try {
    other.Connect(bad);
    FAIL() << "a wrong password was accepted";
  } catch (const ESqlError& e) {
    EXPECT_NE(e.Message().find("password authentication failed"), std::string::npos) << e.Message();
    EXPECT_EQ(other.LastErrorText(), e.Message());
  }
  EXPECT_FALSE(other.Connected());
  EXPECT_THROW(other.Execute("select 1"), EDatabaseError);
}

// A connection refused for its login carries the server's class of an invalid authorization, so
// the login can answer it as a refused name or password; a server that is not there does not.
TEST_F(PgDriver, ARefusedLoginIsToldFromAServerThatIsNotThere) {
  struct Case {
    const char* What;
    std::string User, Password;
    int Port;
    const char* State;
    const char* Text;
  };
  const Case cases[] = {
      {"wrong password", Params.User, "wrong", Params.Port, "28P01", "password authentication failed"},
      {"unknown role", "no_such_role_qor", "x", Params.Port, "28P01", "password authentication failed"},
      {"no server", Params.User, Params.Password, 1, "08001", "Cannot connect to PostgreSQL"},
  };
  for (const Case& c : cases) {
    TSqlConnectParams bad = Params;
    bad.User = c.User;
    bad.Password = c.Password;
    bad.Port = c.Port;
    TPgConnection other;
    try {
      other.Connect(bad);
      ADD_FAILURE() << c.What << ": connected";
    } catch (const ESqlError& e) {
      EXPECT_EQ(e.SqlState(), c.State) << c.What << ": " << e.Message();
      EXPECT_NE(e.Message().find(c.Text), std::string::npos) << c.What << ": " << e.Message();
    }
  }
}

// A role (or database) that switches standard_conforming_strings off would let a backslash escape
// the apostrophe the one quoting routine doubles; the connection pins it on.
TEST_F(PgDriver, ABackslashInAQuotedTextStaysACharacterWhateverTheRoleSets) {
  // The test role's own default, for the sessions that start meanwhile; put back on every way out.
  Db.Execute("alter role current_user set standard_conforming_strings = off");
  struct TReset {
    TPgConnection& Db;
    ~TReset() { Db.Execute("alter role current_user reset standard_conforming_strings"); }
  } reset{Db};
  TPgConnection other;
  other.Connect(Params);
  TSqlParams none;
  TSqlExecResult r = other.Execute("show standard_conforming_strings", none);
  ASSERT_TRUE(r.ResultSet && r.ResultSet->Next());
  EXPECT_EQ(r.ResultSet->Value(0).AsString(), "on");
  // The typed text \' or 1=1) -- quoted by doubling its apostrophe.
  r = other.Execute("select '\\'' or 1=1) --'", none);
  ASSERT_TRUE(r.ResultSet && r.ResultSet->Next());
  EXPECT_EQ(r.ResultSet->Value(0).AsString(), "\\' or 1=1) --");
}

TEST_F(PgDriver, ParametersOfEveryTypeRoundTrip) {
  Db.Execute(
      "create temp table t(i int4, s int2, b int8, f float8, n numeric(12,2), nb numeric(30,10), nu numeric, "
      "d date, ts timestamp, tm time, bo bool, tx text, vc varchar(20), bp char(3), by bytea)");
  const std::string bytes("\x00\x01\xff\x80'\\x", 7);
  const double ts = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250);
  TSqlParams p = {
      {"i", -2147483647 - 1},
      {"s", 32767},
      {"b", std::int64_t(9007199254740993)},
      {"f", 0.1},
      {"n", Variant::Currency(-1234567)},  // -123.4567 rounds to two decimals on the server
      {"nb", 12345678901234567890.5},
      {"nu", Variant("1.5")},
      {"d", Variant::FromDateTime(EncodeDate(1812, 9, 7))},
      {"ts", Variant::FromDateTime(ts)},
      {"tm", Variant::FromDateTime(EncodeTime(23, 59, 58, 999)), TSqlType::Time},
      {"bo", true},
      {"tx", "Клиент «Ёлка»; '); drop table t; --"},
      {"vc", "ёЁ"},
      {"bp", "ab"},
      {"by", Variant(std::string_view(bytes)), TSqlType::Blob},
  };
  const char* insert =
      "insert into t values (:i, :s, :b, :f, :n, :nb, :nu, :d, :ts, :tm, :bo, :tx, :vc, :bp, :by)";
  EXPECT_EQ(Db.Execute(insert, p).RowsAffected, 1);
  for (auto& x : p) x.Value = Null();
  Db.Execute(insert, p);

  TSqlExecResult r = Db.Execute("select * from t order by i nulls last");
  ISqlResultSet& rs = *r.ResultSet;
  EXPECT_EQ(rs.RowCount(), 2);
  struct Col {
    const char* name;
    TSqlType type;
    int size;
  } cols[] = {{"i", TSqlType::Integer, 0},  {"s", TSqlType::Smallint, 0}, {"b", TSqlType::Largeint, 0},
              {"f", TSqlType::Float, 0},    {"n", TSqlType::BCD, 0},      {"nb", TSqlType::FMTBcd, 0},
              {"nu", TSqlType::FMTBcd, 0},  {"d", TSqlType::Date, 0},     {"ts", TSqlType::DateTime, 0},
              {"tm", TSqlType::Time, 0},    {"bo", TSqlType::Boolean, 0}, {"tx", TSqlType::String, 0},
              {"vc", TSqlType::String, 20}, {"bp", TSqlType::FixedChar, 3}, {"by", TSqlType::Blob, 0}};
  ASSERT_EQ(rs.ColumnCount(), int(std::size(cols)));
  for (int c = 0; c < rs.ColumnCount(); ++c) {
    SCOPED_TRACE(cols[c].name);
    EXPECT_EQ(rs.Column(c).Name, cols[c].name);
    EXPECT_EQ(rs.Column(c).DataType, cols[c].type);
    EXPECT_EQ(rs.Column(c).Size, cols[c].size);
  }
  EXPECT_EQ(rs.Column(4).Precision, 12);
  EXPECT_EQ(rs.Column(4).Scale, 2);
  EXPECT_EQ(rs.Column(0).ServerType, "int4");

  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(VarType(rs.Value(0)), varInteger);
  EXPECT_EQ(rs.Value(0).AsInteger(), -2147483647 - 1);
  EXPECT_EQ(rs.Value(1).AsInteger(), 32767);
  EXPECT_EQ(VarType(rs.Value(2)), varInt64);
  EXPECT_EQ(rs.Value(2).AsInt64(), 9007199254740993);
  EXPECT_EQ(rs.Value(3).AsDouble(), 0.1);
  EXPECT_EQ(VarType(rs.Value(4)), varCurrency);
  EXPECT_EQ(rs.Value(4).AsCurrency(), -1234600);
  EXPECT_EQ(VarType(rs.Value(5)), varDouble);  // beyond a currency
  EXPECT_DOUBLE_EQ(rs.Value(5).AsDouble(), 12345678901234567890.5);
  EXPECT_EQ(VarType(rs.Value(6)), varCurrency);
  EXPECT_EQ(rs.Value(6).AsCurrency(), 15000);
  EXPECT_EQ(VarType(rs.Value(7)), varDate);
  EXPECT_EQ(rs.Value(7).AsDateTime(), EncodeDate(1812, 9, 7));
  EXPECT_NEAR(rs.Value(8).AsDateTime(), ts, 1e-9);
  EXPECT_NEAR(rs.Value(9).AsDateTime(), EncodeTime(23, 59, 58, 999), 1e-9);
  EXPECT_EQ(VarType(rs.Value(10)), varBoolean);
  EXPECT_TRUE(rs.Value(10).AsBoolean());
  EXPECT_EQ(rs.Value(11).AsString(), "Клиент «Ёлка»; '); drop table t; --");
  EXPECT_EQ(rs.Value(12).AsString(), "ёЁ");
  EXPECT_EQ(rs.Value(13).AsString(), "ab ");
  EXPECT_EQ(VarType(rs.Value(14)), varString);
  EXPECT_EQ(rs.Value(14).AsString(), bytes);

  ASSERT_TRUE(rs.Next());
  for (int c = 0; c < rs.ColumnCount(); ++c) {
    EXPECT_TRUE(rs.IsNull(c)) << cols[c].name;
    EXPECT_TRUE(rs.Value(c).IsNull()) << cols[c].name;
  }
  EXPECT_FALSE(rs.Next());
  EXPECT_THROW(rs.Value(0), EDatabaseError);
  EXPECT_THROW(rs.Column(99), EDatabaseError);
}

TEST_F(PgDriver, UntypedParametersLetTheServerChooseTypes) {
  // Declared int4 or text parameters would find neither function: the server infers the types.
  Db.Execute(
      "create function pg_temp.half(x int2) returns int language sql as $$select x / 2$$;"
      "create function pg_temp.next_day(d date) returns date language sql as $$select d + 1$$");
  EXPECT_EQ(Scalar("select :a + 1", {{"a", 41}}).AsInteger(), 42);
  EXPECT_EQ(Scalar("select pg_temp.half(:a)", {{"a", 9}}).AsInteger(), 4);
  EXPECT_EQ(Scalar("select pg_temp.next_day(:a)", {{"a", Variant::FromDateTime(EncodeDate(2024, 2, 28))}}).AsDateTime(),
            EncodeDate(2024, 2, 29));
  // A value never becomes statement text.
  EXPECT_EQ(Scalar("select :a::text", {{"a", "1'); select 'x"}}).AsString(), "1'); select 'x");
}

TEST_F(PgDriver, RefusesWhatItCannotSendBeforeTheServerSeesIt) {
  TSqlParams p = {{"a", 1}};
  EXPECT_THROW(Db.Execute("select :a, :missing", p), EDatabaseError);
  TSqlParams zero = {{"a", Variant(std::string_view("a\0b", 3))}};
  EXPECT_THROW(Db.Execute("select :a", zero), EDatabaseError);
  TSqlParams arr = {{"a", VarArrayOf({1, 2})}};
  EXPECT_THROW(Db.Execute("select :a", arr), EDatabaseError);
  EXPECT_EQ(Scalar("select 1").AsInteger(), 1);  // the connection is still fine
}

TEST_F(PgDriver, SeveralStatementsRunInOrderAndTheLastResultSetIsReturned) {
  TSqlExecResult r = Db.Execute(
      "create temp table m(x int); insert into m values (1); select x from m; insert into m values (2), (3);");
  ASSERT_TRUE(r.ResultSet);
  EXPECT_EQ(r.ResultSet->RowCount(), 1);
  EXPECT_EQ(r.RowsAffected, 2);

  TSqlParams p = {{"a", 10}, {"b", "20"}};
  r = Db.Execute("insert into m values (:a); insert into m values (:b); select x from m where x >= :a order by x", p);
  ASSERT_TRUE(r.ResultSet);
  std::vector<int> xs;
  while (r.ResultSet->Next()) xs.push_back(r.ResultSet->Value(0).AsInteger());
  EXPECT_EQ(xs, (std::vector<int>{10, 20}));

  // Outside a transaction the statements of one text succeed or fail together, with or without
  // parameters.
  EXPECT_THROW(Db.Execute("insert into m values (100); insert into m values ('x')"), ESqlError);
  EXPECT_THROW(Db.Execute("insert into m values (:a); insert into m values ('x')", p), ESqlError);
  EXPECT_EQ(Count("m"), 5);
  EXPECT_FALSE(Db.InTransaction());
}

TEST_F(PgDriver, TransactionsCommitRollbackAndARefusedCommit) {
  Db.Execute("create table if not exists pg_tx_test(id int primary key)");
  Db.Execute("delete from pg_tx_test");
  TPgConnection other;
  other.Connect(Params);
  auto seen = [&] {
    TSqlExecResult r = other.Execute("select count(*) from pg_tx_test");
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsInt64();
  };

  Db.StartTransaction();
  EXPECT_TRUE(Db.InTransaction());
  EXPECT_THROW(Db.StartTransaction(), EDatabaseError);
  Db.Execute("insert into pg_tx_test values (1)");
  EXPECT_EQ(seen(), 0);
  Db.Commit();
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(seen(), 1);

  Db.StartTransaction();
  Db.Execute("insert into pg_tx_test values (2)");
  Db.Rollback();
  EXPECT_EQ(seen(), 1);

  // A failed statement dooms the transaction: the server answers COMMIT with ROLLBACK.
  Db.StartTransaction();
  Db.Execute("insert into pg_tx_test values (3)");
  EXPECT_THROW(Db.Execute("insert into pg_tx_test values (1)"), ESqlError);
  try {
    Db.Commit();
    FAIL() << "a rolled-back commit reported success";
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.SqlState(), "25P02");
    EXPECT_EQ(Db.LastErrorText(), e.Message());
  }
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(seen(), 1);

  EXPECT_THROW(Db.Commit(), EDatabaseError);
  EXPECT_THROW(Db.Rollback(), EDatabaseError);
  Db.Execute("drop table pg_tx_test");
}

TEST_F(PgDriver, EachRowInASavepointKeepsTheTransactionUsable) {
  Db.Execute("create temp table s(id int primary key)");
  Db.StartTransaction();
  TSqlParams p = {{"id", 1}};
  ExecInSavepoint(Db, [&] { Db.Execute("insert into s values (:id)", p); });
  EXPECT_THROW(ExecInSavepoint(Db, [&] { Db.Execute("insert into s values (:id)", p); }), ESqlError);
  p[0].Value = 2;
  ExecInSavepoint(Db, [&] { Db.Execute("insert into s values (:id)", p); });
  Db.Commit();
  EXPECT_EQ(Count("s"), 2);
  // Outside a transaction the action runs as it is.
  p[0].Value = 3;
  ExecInSavepoint(Db, [&] { Db.Execute("insert into s values (:id)", p); });
  EXPECT_EQ(Count("s"), 3);
  EXPECT_THROW(Db.Savepoint("x; drop table s"), EDatabaseError);
  EXPECT_THROW(Db.Savepoint("outside"), EDatabaseError);
}

TEST_F(PgDriver, ServerErrorsCarryTheirTexts) {
  struct Case {
    const char* sql;
    const char* state;
    const char* text;
  } cases[] = {
      {"select * from no_such_table", "42P01", "relation \"no_such_table\" does not exist"},
      {"select 1/0", "22012", "division by zero"},
      {"do $$ begin raise exception 'Нет доступа к списку «клиенты»' using hint = 'Спросите администратора'; end $$",
       "P0001", "Нет доступа к списку «клиенты»\nСпросите администратора"},
      {"selec 1", "42601", "syntax error at or near \"selec\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      Db.Execute(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const ESqlError& e) {
      EXPECT_EQ(e.SqlState(), c.state);
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_TRUE(e.InheritsFrom("EDatabaseError"));
      EXPECT_EQ(Db.LastErrorText(), c.text);
      EXPECT_EQ(Db.LastSqlState(), c.state);
    }
  }
  Db.Execute("create temp table u(id int primary key)");
  Db.Execute("insert into u values (1)");
  try {
    Db.Execute("insert into u values (1)");
    FAIL();
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.SqlState(), "23505");
    EXPECT_EQ(e.Detail(), "Key (id)=(1) already exists.");
  }
  EXPECT_EQ(Scalar("select 2").AsInteger(), 2);
  EXPECT_EQ(Db.LastErrorText(), "");
}

TEST_F(PgDriver, OutputParametersAndNotices) {
  Db.Execute(
      "create function pg_temp.split(x int, out half int, out rest text) language plpgsql as "
      "$$ begin raise notice 'делим %', x; half := x / 2; rest := 'остаток ' || x % 2; end $$");
  TSqlParams p = {{"x", 7},
                  {"HALF", Null(), TSqlType::Integer, TSqlParamDirection::Output},
                  {"rest", Null(), TSqlType::String, TSqlParamDirection::Output}};
  Db.Execute("select * from pg_temp.split(:x)", p);
  EXPECT_EQ(p[1].Value.AsInteger(), 3);
  EXPECT_EQ(p[2].Value.AsString(), "остаток 1");
  ASSERT_EQ(Db.Notices().size(), 1u);
  EXPECT_EQ(Db.Notices()[0], "делим 7");
}

TEST_F(PgDriver, SpecialValues) {
  TSqlExecResult r = Db.Execute(
      "select 'infinity'::timestamp, 'NaN'::float8, 'Infinity'::float8, 0.00001::numeric, "
      "-922337203685477.5808::numeric, 922337203685477.5808::numeric, ''::bytea, 'x'::\"char\", "
      "'12:30'::interval, '2000-01-01 10:00+05'::timestamptz, '13:45:30.5+03'::timetz");
  ISqlResultSet& rs = *r.ResultSet;
  ASSERT_TRUE(rs.Next());
  EXPECT_EQ(rs.Value(0).AsDateTime(), MaxDateTime);
  EXPECT_TRUE(std::isnan(rs.Value(1).AsDouble()));
  EXPECT_TRUE(std::isinf(rs.Value(2).AsDouble()));
  EXPECT_EQ(VarType(rs.Value(3)), varDouble);  // five decimals are beyond a currency
  EXPECT_EQ(VarType(rs.Value(4)), varCurrency);
  EXPECT_EQ(rs.Value(4).AsCurrency(), INT64_MIN);
  EXPECT_EQ(VarType(rs.Value(5)), varDouble);
  EXPECT_EQ(rs.Value(6).AsString(), "");
  EXPECT_EQ(rs.Value(7).AsString(), "x");
  EXPECT_EQ(rs.Value(8).AsString(), "12:30:00");
  EXPECT_EQ(rs.Column(9).DataType, TSqlType::DateTime);
  EXPECT_FALSE(rs.Value(9).IsNull());
  // A time with its offset keeps both, as the server's text.
  EXPECT_EQ(rs.Column(10).DataType, TSqlType::String);
  EXPECT_EQ(rs.Value(10).AsString(), "13:45:30.5+03");
}

// ---- rows read as they arrive --------------------------------------------------------------------

namespace {

// What a result set's rows read as Variants, row by row.
std::vector<std::vector<Variant>> AllRows(ISqlResultSet& rs) {
  std::vector<std::vector<Variant>> rows;
  while (rs.Next()) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < rs.ColumnCount(); ++i) row.push_back(rs.Value(i));
  }
  return rows;
}

}  // namespace

// A streamed statement reads as the whole one: every type, Nulls, output parameters; a text of
// several statements is run as Execute runs it.
TEST_F(PgDriver, StreamedRowsReadAsTheWholeResult) {
  const std::string sql =
      "select * from (values (1, true, 2::int2, 3::int8, 4::oid, 1.5::float4, 2.25::float8, 12.34::numeric(10,2), "
      "1.23456::numeric, '2024-02-29'::date, '13:45:30'::time, '2024-02-29 13:45:30'::timestamp, "
      "'2000-01-01 10:00+05'::timestamptz, '\\x00ff41'::bytea, 'ab'::char(3), 'вк'::varchar(5), 'текст'::text, "
      "'24:00'::time, '10000-01-01'::date, '12:30'::interval), "
      "(2, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
      "null)) v order by 1";
  TSqlParams none;
  TSqlExecResult whole = Db.Execute(sql);
  TSqlExecResult streamed = Db.ExecuteStreamed(sql, none);
  EXPECT_EQ(whole.ResultSet->RowCount(), 2);
  EXPECT_EQ(streamed.ResultSet->RowCount(), -1);
  ASSERT_EQ(streamed.ResultSet->ColumnCount(), whole.ResultSet->ColumnCount());
  for (int i = 0; i < whole.ResultSet->ColumnCount(); ++i) {
    EXPECT_EQ(streamed.ResultSet->Column(i).DataType, whole.ResultSet->Column(i).DataType) << i;
    EXPECT_EQ(streamed.ResultSet->Column(i).ServerType, whole.ResultSet->Column(i).ServerType) << i;
  }
  const auto a = AllRows(*whole.ResultSet), b = AllRows(*streamed.ResultSet);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (std::size_t r = 0; r < a.size(); ++r)
    for (std::size_t c = 0; c < a[r].size(); ++c) {
      EXPECT_EQ(VarType(b[r][c]), VarType(a[r][c])) << r << ", " << c;
      EXPECT_EQ(VarToStr(b[r][c]), VarToStr(a[r][c])) << r << ", " << c;
    }
  EXPECT_EQ(b[0][13].AsString(), std::string("\0\xff" "A", 3));
  EXPECT_TRUE(b[1][1].IsNull());
  EXPECT_FALSE(streamed.ResultSet->Next());

  TSqlParams p = {{"x", 7}, {"HALF", Null(), TSqlType::Integer, TSqlParamDirection::Output}};
  TSqlExecResult out = Db.ExecuteStreamed("select :x::int / 2 as half, g from generate_series(1, 3) g", p);
  EXPECT_EQ(p[1].Value.AsInteger(), 3);
  EXPECT_EQ(AllRows(*out.ResultSet).size(), 3u);

  TSqlExecResult multi = Db.ExecuteStreamed("select 1 as a; select 'два' as b", none);
  ASSERT_TRUE(multi.ResultSet->Next());
  EXPECT_EQ(multi.ResultSet->Value(0).AsString(), "два");
  TSqlExecResult empty = Db.ExecuteStreamed("select 1 where false", none);
  EXPECT_FALSE(empty.ResultSet->Next());
  EXPECT_EQ(Db.ExecuteStreamed("create temp table streamed_none (i int)", none).ResultSet, nullptr);
}

// A statement that fails after its first rows were read says so with the server's text where the
// reading stops, and leaves the connection (and outside a transaction, nothing else) as a failed
// statement does; inside one the transaction failed, as it would have.
TEST_F(PgDriver, AStreamedStatementFailingMidwayRaisesTheServersError) {
  const char* sql = "select g, 100 / (50000 - g) from generate_series(1, 100000) g";
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
    if (inTransaction) Db.StartTransaction();
    TSqlParams none;
    TSqlExecResult r = Db.ExecuteStreamed(sql, none);
    ASSERT_TRUE(r.ResultSet);
    EXPECT_EQ(Db.InTransaction(), inTransaction) << "while the rows arrive";
    int rows = 0;
    try {
      while (r.ResultSet->Next()) ++rows;
      FAIL() << "no error after " << rows << " rows";
    } catch (const ESqlError& e) {
      EXPECT_EQ(e.ServerMessage(), "division by zero");
      EXPECT_EQ(e.SqlState(), "22012");
    }
    EXPECT_EQ(rows, 49999);
    EXPECT_EQ(Db.LastErrorText(), "division by zero");
    EXPECT_EQ(Db.InTransaction(), inTransaction);
    if (inTransaction) {
      EXPECT_NE(ErrorOf<ESqlError>([&] { Db.Execute("select 1"); }).find("current transaction is aborted"), std::string::npos);
      Db.Rollback();
    }
    EXPECT_EQ(Scalar("select 2").AsInteger(), 2);
  }
}

// A result set freed half-read leaves the connection free for the next statement: the rest of its
// rows are read off, never cancelled, so the statement and an open transaction stay as they would
// be after a whole fetch. One overtaken by another statement, or by closing the connection, keeps
// the rest and reads on.
TEST_F(PgDriver, AHalfReadStreamLeavesTheConnectionUsable) {
  Db.Execute("create temp table streamed_t (i int)");
  Db.StartTransaction();
  Db.Execute("insert into streamed_t values (1)");
  TSqlParams none;
  const char* rows = "select g from generate_series(1, 50000) g";
  {
    TSqlExecResult r = Db.ExecuteStreamed(rows, none);
    for (int i = 1; i <= 10; ++i) {
      ASSERT_TRUE(r.ResultSet->Next());
      EXPECT_EQ(r.ResultSet->Value(0).AsInteger(), i);
    }
    EXPECT_TRUE(Db.InTransaction());
  }
  EXPECT_EQ(Scalar("select count(*) from streamed_t").AsInteger(), 1);
  auto readOn = [](ISqlResultSet& rs, int from) {
    int n = from;
    while (rs.Next())
      if (rs.Value(0).AsInteger() != ++n) return -n;
    return n;
  };
  TSqlExecResult first = Db.ExecuteStreamed(rows, none);
  ASSERT_TRUE(first.ResultSet->Next());
  Db.Execute("insert into streamed_t values (2)");
  EXPECT_EQ(readOn(*first.ResultSet, 1), 50000);
  Db.Commit();
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(Scalar("select string_agg(i::text, ',' order by i) from streamed_t").AsString(), "1,2");
  // A failure after the rows kept is raised where they end.
  TSqlExecResult failing = Db.ExecuteStreamed("select g, 100 / (20000 - g) from generate_series(1, 40000) g", none);
  ASSERT_TRUE(failing.ResultSet->Next());
  EXPECT_EQ(Scalar("select 3").AsInteger(), 3);
  int read = 1;
  EXPECT_EQ(ErrorOf<ESqlError>([&] {
              while (failing.ResultSet->Next()) ++read;
            }),
            "division by zero");
  EXPECT_EQ(read, 19999);
  TSqlExecResult last = Db.ExecuteStreamed(rows, none);
  ASSERT_TRUE(last.ResultSet->Next());
  Db.Disconnect();
  EXPECT_EQ(readOn(*last.ResultSet, 1), 50000);
}

// Under a wait scope a statement that waits for the server asks the waiter as it waits, and the
// waiter's request cancels it on the server: every way a statement goes out (one text, streamed,
// with parameters) fails with the server's cancel error, and the connection runs the next one.
TEST_F(PgDriver, AWaiterCancelsTheStatementItWaitsFor) {
  const struct {
    const char* What;
    std::function<void()> Run;
  } cases[] = {
      {"plain", [&] { Db.Execute("select pg_sleep(20)"); }},
      {"streamed", [&] {
         TSqlParams none;
         Db.ExecuteStreamed("select pg_sleep(20)", none);
       }},
      {"parameters", [&] {
         TSqlParams p = {{"s", 20}};
         Db.Execute("select pg_sleep(:s); select 1", p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    int asked = 0;
    {
      TSqlWaitScope scope([&](std::uint64_t) { return ++asked >= 3; });
      try {
        c.Run();
        ADD_FAILURE() << "not cancelled";
      } catch (const ESqlError& e) {
        EXPECT_EQ(e.SqlState(), "57014");
        EXPECT_NE(e.Message().find("canceling statement due to user request"), std::string::npos) << e.Message();
      }
    }
    EXPECT_GE(asked, 3);
    EXPECT_FALSE(TSqlWaitScope::Active());
    EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
  }
  // A waiter that lets the statement go on is asked as often as it takes, and the result comes
  // back whole (how often depends on the machine's speed: not counted).
  TSqlWaitScope scope([](std::uint64_t) { return false; });
  EXPECT_EQ(Scalar("select 8 from pg_sleep(0.3)").AsInteger(), 8);
}

// A statement that waits owns its connection: whatever its waiter runs on the same connection
// (transaction control, a query, a streamed query) is refused in Russian, and the waiting
// statement, read whole or as its rows arrive, returns every row; the transaction stays as it was.
TEST_F(PgDriver, AWaitingStatementOwnsItsConnection) {
  // Rows of 20 kB with a pause before each: a streamed read waits for every next row.
  const char* slow = "select g, repeat('x', 20000) as pad, pg_sleep(0.2) from generate_series(1, 5) g";
  const struct {
    const char* What;
    bool InTransaction;
    std::function<void()> Run;
  } intrusions[] = {
      {"begin", false, [&] { Db.StartTransaction(); }},
      {"commit", true, [&] { Db.Commit(); }},
      {"rollback", true, [&] { Db.Rollback(); }},
      {"query", false, [&] { Db.Execute("select 1"); }},
      {"query in a transaction", true, [&] { Db.Execute("select 1"); }},
      {"streamed query", false, [&] {
         TSqlParams none;
         Db.ExecuteStreamed("select 1", none);
       }},
      {"savepoint", true, [&] { Db.Savepoint("inside_wait"); }},
  };
  for (bool streamed : {false, true}) {
    for (const auto& in : intrusions) {
      SCOPED_TRACE(std::string(in.What) + (streamed ? ", streamed" : ", whole"));
      if (in.InTransaction) Db.StartTransaction();
      // A streamed read meets the intrusion with its first row read and the others to come.
      bool armed = !streamed, tried = false;
      std::string refusal;
      int rows = 0;
      {
        TSqlWaitScope scope([&](std::uint64_t) {
          if (armed && !tried) {
            tried = true;
            refusal = ErrorOf<ESqlError>(in.Run);
          }
          return false;
        });
        TSqlParams none;
        TSqlExecResult r = streamed ? Db.ExecuteStreamed(slow, none) : Db.Execute(slow);
        EXPECT_TRUE(r.ResultSet) << "no rows and no error";
        while (r.ResultSet && r.ResultSet->Next()) {
          ++rows;
          EXPECT_EQ(r.ResultSet->Value(0).AsInteger(), rows);
          armed = true;
        }
      }
      EXPECT_TRUE(tried);
      EXPECT_EQ(refusal, kConnectionBusyText);
      EXPECT_EQ(rows, 5);
      EXPECT_EQ(Db.InTransaction(), in.InTransaction);
      if (Db.InTransaction()) Db.Rollback();
      EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
    }
  }
}

// A connection closed from inside a statement's wait ends that statement with an error, never
// with fewer rows and no word; the connection is closed once the wait is over.
TEST_F(PgDriver, AConnectionClosedInsideAWaitFailsTheWaitingStatement) {
  bool closed = false;
  TSqlWaitScope scope([&](std::uint64_t) {
    if (!closed) Db.Disconnect();
    closed = true;
    return false;
  });
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Db.Execute("select pg_sleep(30), 1"); }),
            "Соединение с базой данных закрыто, пока запрос ждал ответа сервера: запрос прерван.");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Db.Connected());
  Db.Connect(Params);
  EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
}

// Inside a transaction a statement runs in a savepoint of its own in one round trip: what it
// returns (rows, output parameters, rows changed) comes back as from Execute, the savepoint is
// released after it, and one the server refuses (at once, after some rows, by its savepoint
// when the transaction had failed already, or cancelled by its waiter) is undone alone: the
// work before it, a write made by an earlier read among it, stays and is committed. A text of
// several statements and a statement outside a transaction run as they do elsewhere.
TEST_F(PgDriver, AStatementInItsOwnSavepointIsUndoneAloneWhenRefused) {
  Db.Execute("create temp table sp_t(id int primary key, name text)");
  Db.StartTransaction();
  Db.Execute("insert into sp_t values (1, 'before')");
  TSqlParams p = {{"FROM", 1}, {"N", Variant()}};
  p[1].Direction = TSqlParamDirection::Output;
  // One round trip: the savepoint and the statement queued in one pipeline; the statement stays in
  // its savepoint until the next one, whose pipeline releases it first.
  TPgFaultPlan counted;
  SetPgFaultPlan(&counted);
  TSqlExecResult r = Db.ExecuteInSavepoint("select g as n, 'row ' || g as name from generate_series(cast(:FROM as int), 3) g", p);
  SetPgFaultPlan(nullptr);
  EXPECT_EQ(counted.Calls[int(TPgCall::Send)], 2);
  EXPECT_EQ(counted.Calls[int(TPgCall::Sync)], 3);  // entered, synced, left
  EXPECT_EQ(counted.Calls[int(TPgCall::Exec)], 0);
  ASSERT_TRUE(r.ResultSet);
  int rows = 0;
  while (r.ResultSet->Next()) EXPECT_EQ(r.ResultSet->Value(0).AsInteger(), ++rows);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(p[1].Value.AsInteger(), 1);
  // Streamed: the same round trip with the release of the statement before, and the rows arrive as
  // the result set moves (no count ahead).
  for (int from : {1, 5}) {
    SCOPED_TRACE(from == 1 ? "streamed" : "streamed, no rows");
    TPgFaultPlan streamedCalls;
    SetPgFaultPlan(&streamedCalls);
    TSqlParams s = {{"FROM", from}};
    TSqlExecResult streamed =
        Db.ExecuteInSavepoint("select g as n from generate_series(cast(:FROM as int), 3) g", s, true);
    ASSERT_TRUE(streamed.ResultSet);
    EXPECT_EQ(streamed.ResultSet->RowCount(), from == 1 ? -1 : 0);
    rows = 0;
    while (streamed.ResultSet->Next()) EXPECT_EQ(streamed.ResultSet->Value(0).AsInteger(), ++rows);
    SetPgFaultPlan(nullptr);
    EXPECT_EQ(rows, from == 1 ? 3 : 0);
    EXPECT_EQ(streamedCalls.Calls[int(TPgCall::Send)], 3);
    EXPECT_EQ(streamedCalls.Calls[int(TPgCall::Sync)], 3);
    EXPECT_EQ(streamedCalls.Calls[int(TPgCall::Exec)], 0);
    EXPECT_TRUE(Db.InTransaction());
  }
  // A read that writes keeps its write.
  TSqlParams w = {{"ID", 2}};
  EXPECT_EQ(Db.ExecuteInSavepoint("with w as (insert into sp_t values (cast(:ID as int), 'read') returning id) "
                                  "select id from w", w).ResultSet->RowCount(), 1);
  TSqlParams none;
  EXPECT_EQ(Db.ExecuteInSavepoint("update sp_t set name = name where id <= 2", none).RowsAffected, 2);
  // Released: no savepoint of it is left to roll back to.
  EXPECT_NE(ErrorOf<ESqlError>([&] { Db.Execute("rollback to savepoint qor_statement"); }).find("qor_statement"),
            std::string::npos);
  Db.Rollback();
  Db.StartTransaction();
  Db.Execute("insert into sp_t values (1, 'before'), (2, 'read')");

  const struct {
    const char* What;
    const char* Sql;
    const char* Error;
  } refused[] = {
      {"at once", "select 1 / (cast(:ID as int) - 2)", "division by zero"},
      {"after rows", "select g, 100 / (cast(:ID as int) + 1000 - g) from generate_series(1, 3000) g", "division by zero"},
      {"a duplicate row", "insert into sp_t values (cast(:ID as int), 'again')", "duplicate key value violates unique constraint \"sp_t_pkey\"\nKey (id)=(2) already exists."},
      {"several statements", "select 1; select 1 / (cast(:ID as int) - 2)", "division by zero"},
  };
  for (bool streamed : {false, true})
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.What) + (streamed ? ", streamed" : ""));
    TPgFaultPlan calls;
    SetPgFaultPlan(&calls);
    EXPECT_EQ(ErrorOf<ESqlError>([&] {
                TSqlExecResult r = Db.ExecuteInSavepoint(c.Sql, w, streamed);
                while (r.ResultSet && r.ResultSet->Next()) {
                }
              }),
              c.Error);
    SetPgFaultPlan(nullptr);
    // A single statement: its pipeline, and the undo as the second round trip.
    if (std::string_view(c.What) != "several statements") {
      EXPECT_EQ(calls.Calls[int(TPgCall::Sync)], 3);
      EXPECT_EQ(calls.Calls[int(TPgCall::Exec)], 1);
    }
    EXPECT_TRUE(Db.InTransaction());
    EXPECT_EQ(Scalar("select string_agg(name, ',' order by id) from sp_t").AsString(), "before,read");
  }
  {
    SCOPED_TRACE("cancelled by its waiter");
    int asked = 0;
    TSqlWaitScope scope([&](std::uint64_t) { return ++asked >= 2; });
    try {
      Db.ExecuteInSavepoint("select pg_sleep(20)", none);
      ADD_FAILURE() << "not cancelled";
    } catch (const ESqlError& e) {
      EXPECT_EQ(e.SqlState(), "57014");
    }
    EXPECT_EQ(Scalar("select count(*) from sp_t").AsInteger(), 2);
  }
  Db.Commit();
  EXPECT_EQ(Scalar("select string_agg(name, ',' order by id) from sp_t").AsString(), "before,read");

  // A transaction that failed already refuses the savepoint itself, and says so.
  Db.StartTransaction();
  EXPECT_THROW(Db.Execute("select 1 / 0"), ESqlError);
  EXPECT_NE(ErrorOf<ESqlError>([&] { Db.ExecuteInSavepoint("select 1", none); }).find("current transaction is aborted"),
            std::string::npos);
  Db.Rollback();
  // Outside a transaction: as Execute, nothing left open.
  EXPECT_EQ(ErrorOf<ESqlError>([&] { Db.ExecuteInSavepoint("select 1 / (cast(:ID as int) - 2)", w); }), "division by zero");
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(Db.ExecuteInSavepoint("select 5", none).ResultSet->RowCount(), 1);
}
