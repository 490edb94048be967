// A commit whose answer is lost: a proxy on a socket of its own (tests/sql/commitproxy.py) breaks the
// line at COMMIT, and the connection must neither report a saved transaction as rolled back nor a
// lost one as saved. The outcome is read back through a second session.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/classes/strings.h"
#include "platform/sql/sqldriver.h"
#include "platform/sql/zconnection.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"

using namespace qor;
using qor::test::ErrorOf;

namespace {

constexpr const char* RolledBackText =
    "Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не "
    "сохранено";
constexpr const char* UnknownText =
    "Связь с сервером прервалась во время сохранения: сохранены ли изменения, неизвестно. "
    "Проверьте данные, прежде чем вводить изменения заново";

// The proxy process: started with a pipe on its stdin, which it watches to stop with us. It listens
// on a socket in a folder of its own (0700) under the name libpq gives port 5432 there.
class TCommitProxy {
 public:
  static constexpr int Port = 5432;
  ~TCommitProxy() {
    if (FIn >= 0) close(FIn);
    if (FPid > 0) waitpid(FPid, nullptr, 0);
    if (!FDir.empty()) {
      unlink((FDir + "/.s.PGSQL.5432").c_str());
      rmdir(FDir.c_str());
    }
  }
  // The folder it listens in (the connection's host); empty when it did not start.
  std::string Start(const std::string& TargetSocket, const std::string& Mode) {
    const std::string script = std::string(QOR_SQL_TESTS_DIR) + "/commitproxy.py";
    char dir[] = "/tmp/qor-proxy.XXXXXX";
    if (!mkdtemp(dir)) return {};
    FDir = dir;
    const std::string listen = FDir + "/.s.PGSQL.5432";
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {};
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return {};
    }
    FPid = fork();
    if (FPid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execlp("python3", "python3", script.c_str(), TargetSocket.c_str(), listen.c_str(), Mode.c_str(), "60", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    FIn = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return line == "ready" ? FDir : std::string();
  }

 private:
  pid_t FPid = -1;
  int FIn = -1;
  std::string FDir;
};

class PgCommitOutcome : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(Params);
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing: the proxy needs it";
    Odbc = std::string(GetParam()) == "odbc";
    constexpr const char* psqlOdbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
    if (Odbc && access(psqlOdbc, R_OK) != 0) GTEST_SKIP() << psqlOdbc << " is missing: install odbc-postgresql";
    Checker = CreateSqlConnection("postgresql");
    Checker->Connect(Params);
    Table = "zcommit_" + std::to_string(getpid()) + "_" + GetParam();
    Checker->Execute("drop table if exists " + Table + "; create table " + Table + " (i int)");
  }
  void TearDown() override {
    if (Conn) Conn->Free();
    if (Checker) Checker->Execute("drop table if exists " + Table);
  }
  // A connection through a proxy of that mode.
  void ConnectThrough(const std::string& Mode) {
    // The server's own socket in its folder (the test cluster listens on no TCP address).
    const std::string host = Proxy.Start(Params.HostName + "/.s.PGSQL." + std::to_string(Params.Port), Mode);
    ASSERT_FALSE(host.empty()) << "the proxy did not start";
    Conn = New<TZConnection>(nullptr);
    Conn->SetHostName(host);
    Conn->SetPort(TCommitProxy::Port);
    Conn->SetDatabase(Params.Database);
    Conn->SetUser(Params.User);
    Conn->SetPassword(Params.Password);
    if (Odbc) {
      Conn->SetProtocol("odbc");
      Conn->SetLibraryLocation("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");
      Conn->Properties()->SetText("BoolsAsChar=0\nSSLmode=disable");
    } else {
      Conn->SetProtocol("postgresql-8");
      Conn->Properties()->SetText("sslmode=disable");
    }
    Conn->Connect();
  }
  void Insert(int i) { Conn->ExecuteDirect("insert into " + Table + " values (" + std::to_string(i) + ")"); }
  std::string Stored() {
    TSqlExecResult r = Checker->Execute("select coalesce(string_agg(i::text, ',' order by i), '') from " + Table);
    r.ResultSet->Next();
    return r.ResultSet->Value(0).AsString();
  }
  template <class F>
  std::string Said(F&& f, const char* Text) {
    const std::string m = ErrorOf<ESqlError>(f);
    return m.substr(0, std::min(m.size(), std::string(Text).size()));
  }

  TSqlConnectParams Params;
  bool Odbc = false;
  TCommitProxy Proxy;
  TZConnection* Conn = nullptr;
  std::unique_ptr<TSqlConnection> Checker;
  std::string Table;
};

}  // namespace

TEST_P(PgCommitOutcome, ASavedTransactionWhoseAnswerWasLostIsReportedSaved) {
  ConnectThrough("answer");
  Conn->StartTransaction();
  Insert(1);
  Conn->Commit();  // the server committed; the new session that asked carries on
  EXPECT_EQ(Stored(), "1");
  EXPECT_FALSE(Conn->TransactionLost());
  EXPECT_FALSE(Conn->InTransaction());
  Insert(2);
  EXPECT_EQ(Stored(), "1,2");
  if (Odbc) return;
  // The main data module's commit script sends COMMIT as a statement.
  Conn->StartTransaction();
  Insert(3);
  Conn->ExecuteDirect("COMMIT");
  EXPECT_EQ(Stored(), "1,2,3");
  EXPECT_FALSE(Conn->InTransaction());
}

TEST_P(PgCommitOutcome, ACommitThatNeverReachedTheServerIsReportedRolledBack) {
  ConnectThrough("request");
  Conn->StartTransaction();
  Insert(1);
  EXPECT_EQ(Said([&] { Conn->Commit(); }, RolledBackText), RolledBackText);
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(Said([&] { Insert(2); }, RolledBackText), RolledBackText);
  EXPECT_EQ(Stored(), "");
}

TEST_P(PgCommitOutcome, WhenTheServerCannotBeAskedTheOutcomeIsUnknown) {
  ConnectThrough("answer-once");
  Conn->StartTransaction();
  Insert(1);
  EXPECT_EQ(Said([&] { Conn->Commit(); }, UnknownText), UnknownText);
  EXPECT_EQ(Stored(), "1") << "saved, though nobody could tell";
  // Every later statement says so until the application connects again.
  EXPECT_EQ(Said([&] { Insert(2); }, UnknownText), UnknownText);
  EXPECT_TRUE(Conn->TransactionLost());
}

INSTANTIATE_TEST_SUITE_P(Drivers, PgCommitOutcome, ::testing::Values("libpq", "odbc"));
