#pragma once
// PostgreSQL over libpq. Parameters travel as text with no declared type, so the server resolves
// function overloads as for literals; binary parameters travel as bytea. Results are fetched
// whole. The session runs in UTF-8 with ISO dates.

#include "platform/sql/sqldriver.h"

struct pg_conn;

namespace qor {

class TPgConnection : public TSqlConnection {
 public:
  TPgConnection() = default;
  ~TPgConnection() override;

  // HostName, Port, Database, User, Password; Properties that libpq knows (sslmode,
  // connect_timeout, application_name, ...) are passed on.
  void Connect(const TSqlConnectParams& params) override;
  void Disconnect() noexcept override;
  bool Connected() const noexcept override;

  // A text of several statements without parameters goes to the server as it stands; with
  // parameters it is split at its top-level semicolons and each statement gets the parameters
  // it names. Outside a transaction the statements of one text commit or fail together. The
  // result set is the one of the last statement that returned rows.
  TSqlExecResult Execute(std::string_view sql, TSqlParams& params) override;
  using TSqlConnection::Execute;

  void StartTransaction() override;
  // A COMMIT the server answers with ROLLBACK (the transaction had failed) raises ESqlError.
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  // txid_current_if_assigned() of a transaction that has not failed; txid_status() afterwards.
  std::optional<std::string> CommitTicket() override;
  TCommitOutcome CommitOutcome(const std::string& ticket) override { return PgCommitOutcome(ticket); }

  std::string DriverName() const override { return "postgresql"; }

  // The libpq connection, for code that talks to libpq directly (benchmarks, COPY).
  pg_conn* Handle() const noexcept { return FConn; }

 private:
  struct Exec;
  void ExecSimple(const char* sql);
  pg_conn* FConn = nullptr;
};

}  // namespace qor
