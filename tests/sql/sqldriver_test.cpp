// Driver-independent parts: connection texts, the driver choice, parameter texts, the fake
// driver and the Oracle loader without a client library.

#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/ocidriver.h"
#include "platform/sql/sqlvalues.h"

using namespace qor;

// The text is cut at each semicolon, and only the first equals sign of a part separates name from
// value, so "Password=p=w" yields the password "p=w". A key without a field of its own, such as
// controls_cp, stays readable through Property, which ignores case and returns its second argument
// when the key is absent.
TEST(SqlConnectParams, FromText) {
  TSqlConnectParams p =
      TSqlConnectParams::FromText("HostName=127.0.0.1;Port=55432;Database=qor;User=qor;Password=p=w;Protocol=postgresql-8;"
                                  "controls_cp=CP_UTF16");
  EXPECT_EQ(p.HostName, "127.0.0.1");
  EXPECT_EQ(p.Port, 55432);
  EXPECT_EQ(p.Database, "qor");
  EXPECT_EQ(p.User, "qor");
  EXPECT_EQ(p.Password, "p=w");
  EXPECT_EQ(p.Protocol, "postgresql-8");
  EXPECT_EQ(p.Property("CONTROLS_CP"), "CP_UTF16");
  EXPECT_EQ(p.Property("missing", "def"), "def");
  // Three ways to be refused: a port that is no number, a port above the 16-bit limit of 65535,
  // and a part with no equals sign.
  EXPECT_THROW(TSqlConnectParams::FromText("Port=abc"), EDatabaseError);
  EXPECT_THROW(TSqlConnectParams::FromText("Port=70000"), EDatabaseError);
  EXPECT_THROW(TSqlConnectParams::FromText("HostName"), EDatabaseError);
}

// Several protocol spellings lead to one driver, whatever their case and with a suffix such as
// "-8" or "-9i". An unknown protocol throws instead of falling back to some default. No Connect is
// called, so no server is needed.
TEST(SqlDriver, ProtocolChoosesTheDriver) {
  struct Case {
    const char* protocol;
    const char* driver;
  } cases[] = {{"postgresql-8", "postgresql"}, {"POSTGRES", "postgresql"}, {"mssql", "odbc"},
               {"ado", "odbc"},                {"oracle-9i", "oracle"},     {"fake", "fake"}};
  for (auto& c : cases) EXPECT_EQ(CreateSqlConnection(c.protocol)->DriverName(), c.driver) << c.protocol;
  EXPECT_THROW(CreateSqlConnection("sqlite"), EDatabaseError);
}

// SqlParamToText reports through its result how a value travels (null, text or binary) and writes
// the text itself to its last argument. The type hint can change the outcome: the same date with a
// time gives "01:02:03.004" as Time and "2024-03-01" as Date. Without a hint, a date at midnight
// is written without its time. Currency is a whole number of ten-thousandths, so -5 becomes
// "-0.0005".
TEST(SqlValues, ParameterTexts) {
  struct Case {
    Variant value;
    TSqlType hint;
    TSqlParamForm form;
    const char* text;
  } cases[] = {
      {Null(), TSqlType::Unknown, TSqlParamForm::Null, ""},
      {Variant(), TSqlType::Integer, TSqlParamForm::Null, ""},
      {true, TSqlType::Unknown, TSqlParamForm::Text, "true"},
      {-5, TSqlType::Unknown, TSqlParamForm::Text, "-5"},
      {std::int64_t(-9223372036854775807 - 1), TSqlType::Unknown, TSqlParamForm::Text, "-9223372036854775808"},
      {std::uint64_t(18446744073709551615u), TSqlType::Unknown, TSqlParamForm::Text, "18446744073709551615"},
      {1.5, TSqlType::Unknown, TSqlParamForm::Text, "1.5"},  // never the user's decimal comma
      {1e300, TSqlType::Unknown, TSqlParamForm::Text, "1e+300"},
      {Variant::Currency(-5), TSqlType::Unknown, TSqlParamForm::Text, "-0.0005"},
      {Variant::Currency(-9223372036854775807 - 1), TSqlType::Unknown, TSqlParamForm::Text, "-922337203685477.5808"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 1)), TSqlType::Unknown, TSqlParamForm::Text, "2024-03-01"},
      {Variant::FromDateTime(EncodeDate(1899, 12, 29) - 0.25), TSqlType::Unknown, TSqlParamForm::Text,
       "1899-12-29 06:00:00.000"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 1) + EncodeTime(1, 2, 3, 4)), TSqlType::Time, TSqlParamForm::Text,
       "01:02:03.004"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 1) + EncodeTime(1, 2, 3, 4)), TSqlType::Date, TSqlParamForm::Text,
       "2024-03-01"},
      {"Ёж", TSqlType::Unknown, TSqlParamForm::Text, "Ёж"},
      {"\x01\xff", TSqlType::Blob, TSqlParamForm::Binary, "\x01\xff"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Fresh for each case, so that text left by the case before cannot satisfy the comparison.
    std::string out;
    EXPECT_EQ(SqlParamToText(TSqlParam("p", c.value, c.hint), out), c.form);
    EXPECT_EQ(out, c.text);
  }
  // An array of bytes goes out as binary even without the Blob hint.
  Variant bytes = VarArrayCreate({0, 2}, varByte);
  bytes.Put(0, 0);
  bytes.Put(1, 65);
  bytes.Put(2, 255);
  std::string out;
  EXPECT_EQ(SqlParamToText(TSqlParam("p", bytes), out), TSqlParamForm::Binary);
  // The length is given because the bytes begin with a zero, where a plain C string would end. The
  // three bytes are 0, 65 ("A") and 255.
  EXPECT_EQ(out, std::string("\0A\xff", 3));

  // Values with no faithful text: an array whose elements are not bytes, a string with a zero byte
  // inside (the explicit length 2 keeps it), a date past the supported range and an error value.
  const Variant refused[] = {VarArrayOf({1}), Variant(std::string_view("a\0", 2)),
                             Variant::FromDateTime(MaxDateTime + 10), Variant::FromError(5)};
  for (auto& v : refused) {
    try {
      SqlParamToText(TSqlParam("naughty", v), out);
      // Not FAIL, which would leave the test at once; the remaining values are still tried.
      ADD_FAILURE() << "sent";
    } catch (const EDatabaseError& e) {
      // The message has to name the parameter, since a statement may carry many of them.
      EXPECT_NE(e.Message().find("\"naughty\""), std::string::npos) << e.Message();
    }
  }
  EXPECT_THROW(SqlParamToText(TSqlParam("p", 5, TSqlType::Blob), out), EDatabaseError);
}

TEST(SqlValues, ServerTexts) {
  double d = 0;
  // The offset "+03" is accepted but not applied: the clock time stays 13:45:07.25. The tolerance
  // of 1e-9 days is below a tenth of a millisecond.
  EXPECT_TRUE(TryParseIsoDateTime("2024-02-29 13:45:07.25+03", d));
  EXPECT_NEAR(d, EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250), 1e-9);
  EXPECT_TRUE(TryParseIsoDateTime("1899-12-29 06:00:00", d));
  // Day -1 with a quarter of a day past midnight is -1.25, not -0.75: before day zero the time
  // fraction is still counted away from zero. The parameter text for the same moment above relies
  // on the same rule.
  EXPECT_DOUBLE_EQ(d, -1.25);
  // The end of the day is a valid time and gives one whole day, not 0.
  EXPECT_TRUE(TryParseIsoTime("24:00:00", d));
  EXPECT_EQ(d, 1.0);
  for (const char* bad : {"2024-02-30", "0044-03-15 BC", "12024-01-01", "2024-01-01 25:00:00", "2024/01/01", ""})
    EXPECT_FALSE(TryParseIsoDateTime(bad, d)) << bad;

  // The result is scaled by 10000. Zeros past the fourth decimal are harmless, so "12.34560000"
  // gives 123456, but "0.00001" is refused rather than rounded. The limits are those of a signed
  // 64-bit number, so the negative side reaches one step further.
  struct Dec {
    const char* text;
    bool ok;
    std::int64_t scaled;
  } decs[] = {{"0", true, 0},           {"-1.5", true, -15000},  {"12.34560000", true, 123456},
              {"0.00001", false, 0},    {"1e5", false, 0},        {"922337203685477.5807", true, INT64_MAX},
              {"922337203685477.5808", false, 0}, {"-922337203685477.5808", true, INT64_MIN}, {".5", true, 5000},
              {"-", false, 0},          {"", false, 0}};
  for (auto& c : decs) {
    std::int64_t v = 0;
    EXPECT_EQ(TryDecimalToCurrency(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.scaled) << c.text;
    }
  }
}

// An answer is picked when its Match occurs in the statement, ignoring case: "from xp_user" fits
// "FROM XP_USER(". It serves once unless Persistent is set.
TEST(FakeDriver, RecordsStatementsAndAnswersFromTheScript) {
  TFakeConnection db;
  EXPECT_THROW(db.Execute("select 1"), EDatabaseError);  // not connected
  db.Connect(TSqlConnectParams::FromText("Database=qor;Protocol=fake"));
  EXPECT_EQ(db.ConnectParams().Database, "qor");

  TFakeAnswer rows;
  rows.Match = "from xp_user";
  rows.Columns = {TFakeAnswer::Col("ID", TSqlType::Integer), TFakeAnswer::Col("UPASS", TSqlType::String, 40)};
  rows.Rows = {{7, "x"}};
  db.AddAnswer(rows);
  TFakeAnswer failure;
  failure.Match = "fp_clients_d";
  failure.Error = "Запись используется";
  failure.SqlState = "23503";
  db.AddAnswer(failure);
  TFakeAnswer out;
  out.Match = "sp_counter";
  out.Outputs = {{"ID", 42}};
  out.RowsAffected = 1;
  out.Persistent = true;
  db.AddAnswer(out);

  TSqlParams p = {{"UNAME", "Иванов"}, {"UPASS", Null()}, {"ID", 0}, {"LICNAME", ""}};
  TSqlExecResult r = db.Execute("SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)", p);
  ASSERT_TRUE(r.ResultSet);
  ASSERT_TRUE(r.ResultSet->Next());
  EXPECT_EQ(r.ResultSet->Value(r.ResultSet->FindColumn("id")).AsInteger(), 7);
  EXPECT_FALSE(r.ResultSet->Next());
  // The answer was used up: the same statement now returns nothing.
  EXPECT_FALSE(db.Execute("SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)", p).ResultSet);

  try {
    TSqlParams d = {{"OLD_ID", 3}};
    db.Execute("select * from fp_clients_d(:OLD_ID)", d);
    FAIL();
  } catch (const ESqlError& e) {
    EXPECT_EQ(e.Message(), "Запись используется");
    // The state is read from the connection after the exception, so it must outlive the failed
    // call.
    EXPECT_EQ(db.LastSqlState(), "23503");
  }
  for (int i = 0; i < 2; ++i) {
    // Built anew in each round, so the 42 must have been written back by this very call. The
    // second round works only because the answer is persistent.
    TSqlParams c = {{"ID", Null(), TSqlType::Integer, TSqlParamDirection::InputOutput}};
    EXPECT_EQ(db.Execute("EXEC dbo.SP_COUNTER :ID", c).RowsAffected, 1);
    EXPECT_EQ(c[0].Value.AsInteger(), 42);
  }

  TSqlParams missing;
  // A marker without a parameter of that name is refused before the statement is recorded.
  EXPECT_THROW(db.Execute("select :nothing", missing), EDatabaseError);

  db.StartTransaction();
  // The exception passes through unchanged after the savepoint has been rolled back and released,
  // so the transaction can go on with the next call.
  EXPECT_THROW(ExecInSavepoint(db, [&] { throw EAbort("row refused"); }), EAbort);
  ExecInSavepoint(db, [&] { db.Execute("update t set a = 1"); });
  db.Commit();

  const auto& log = db.Statements();
  // Five executions come before the transaction: two selects, the one that failed and two EXEC.
  // Eight entries follow from START TRANSACTION to COMMIT. The calls made without a connection or
  // without the needed parameter left no entry.
  ASSERT_EQ(log.size(), 13u);
  EXPECT_EQ(log[0].Sql, "SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)");
  ASSERT_EQ(log[0].Params.size(), 4u);
  EXPECT_EQ(log[0].Params[0].Name, "UNAME");
  EXPECT_EQ(log[0].Params[0].Value.AsString(), "Иванов");
  EXPECT_TRUE(log[0].Params[1].Value.IsNull());
  const std::vector<std::string> texts = db.StatementTexts();
  const std::vector<std::string> tail(texts.begin() + 5, texts.end());
  ASSERT_EQ(tail.size(), 8u);
  EXPECT_EQ(tail[0], "START TRANSACTION");
  // Only the beginning is compared; what follows the prefix in the savepoint name is left open.
  EXPECT_TRUE(tail[1].starts_with("SAVEPOINT qor_row_"));
  EXPECT_TRUE(tail[2].starts_with("ROLLBACK TO SAVEPOINT qor_row_"));
  EXPECT_TRUE(tail[3].starts_with("RELEASE SAVEPOINT qor_row_"));
  EXPECT_TRUE(tail[4].starts_with("SAVEPOINT qor_row_"));
  EXPECT_EQ(tail[5], "update t set a = 1");
  EXPECT_TRUE(tail[6].starts_with("RELEASE SAVEPOINT qor_row_"));
  EXPECT_EQ(tail[7], "COMMIT");

  TFakeConnection refused;
  refused.ConnectError = "Неверный пароль";
  EXPECT_THROW(refused.Connect({}), ESqlError);
  EXPECT_FALSE(refused.Connected());
  EXPECT_EQ(refused.LastErrorText(), "Неверный пароль");
}

// After one of these the session is gone: the connection reports itself closed, so that the
// connection component treats the open transaction as lost instead of sending more to it.
TEST(OciDriver, TheCodesOfALostSessionAreKnown) {
  // The check is static and needs neither a session nor a client library. Both lists matter: a
  // lost session taken for a live one would be sent more statements, and an ordinary error taken
  // for a loss would give up a transaction that is still open.
  for (std::int64_t code : {28, 1012, 1092, 2396, 3113, 3114, 3135, 12152, 12153, 12537, 12547, 12570, 12571})
    EXPECT_TRUE(TOciConnection::IsLostSessionCode(code)) << code;
  // A refused statement, a missing table, a deadlock: the session lives on.
  for (std::int64_t code : {0, 1, 60, 942, 1400, 1403, 6550})
    EXPECT_FALSE(TOciConnection::IsLostSessionCode(code)) << code;
}

TEST(OciDriver, WithoutTheClientLibraryConnectNamesThePath) {
  // An empty path makes the loader fall back to the default name, libclntsh.so.
  for (const char* path : {"/nonexistent/oracle/libclntsh.so", ""}) {
    TSqlConnectParams p;
    p.LibraryLocation = path;
    p.Database = "//db/orcl";
    TOciConnection db;
    try {
      db.Connect(p);
      // A machine with an Oracle client may load the default library and fail later instead.
      ADD_FAILURE() << "connected without a server";
    } catch (const EDatabaseError& e) {
      const std::string expected = *path ? path : "libclntsh.so";
      // With an explicit path the message must always name it. With the default name this holds
      // only if loading itself failed, as an installed client gets past that point and reports
      // something else.
      if (*path || e.Message().starts_with("Cannot load")) {
        EXPECT_NE(e.Message().find("\"" + expected + "\""), std::string::npos) << e.Message();
      }
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_THROW(db.Execute("select 1 from dual"), EDatabaseError);
  }
  // A library that is no Oracle client: the missing entry point is named.
  try {
    // The C library loads on Linux but exports no Oracle functions, so this reaches the lookup of
    // entry points, the step after loading.
    TOciConnection::LoadLibrary("libc.so.6");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("OCIEnvNlsCreate"), std::string::npos) << e.Message();
  }
}
