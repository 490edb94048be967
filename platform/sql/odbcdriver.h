#pragma once
// ODBC over unixODBC: Microsoft SQL Server through FreeTDS, or any server with an ODBC driver.
// Texts travel as UTF-16 (the wide ODBC calls), so Cyrillic needs no code page setting. Rows are
// streamed from the server as they are read.

#include <memory>
#include <string>

#include "platform/sql/sqldriver.h"

namespace qor {

class TOdbcConnection : public TSqlConnection {
 public:
  TOdbcConnection() = default;
  ~TOdbcConnection() override;

  // The connection text is the "ConnectionString" property when given; otherwise it is built:
  // DRIVER from LibraryLocation (a driver name or library path; FreeTDS for "mssql" protocols),
  // SERVER, PORT, DATABASE, UID, PWD, for "mssql" TDS_Version=7.4 and ClientCharset=UTF-8, and the
  // other Properties as they are. Values are braced, so a ";" in a password stays in it.
  // "mssql" protocols read uncommitted unless Isolation says otherwise.
  void Connect(const TSqlConnectParams& params) override;
  void Disconnect() noexcept override;
  bool Connected() const noexcept override;

  // The result set is the first one that has columns (row counts before it are skipped); the next
  // ones are reached with NextResultSet. With output parameters every result set is read at once,
  // since ODBC hands output values over only after the last one.
  TSqlExecResult Execute(std::string_view sql, TSqlParams& params) override;
  using TSqlConnection::Execute;

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return FInTransaction; }
  // A PostgreSQL server is asked as through libpq; other servers cannot be.
  std::optional<std::string> CommitTicket() override;
  TCommitOutcome CommitOutcome(const std::string& ticket) override;

  // SQL Server names savepoints with SAVE/ROLLBACK TRANSACTION and has no release.
  void Savepoint(std::string_view name) override;
  void RollbackToSavepoint(std::string_view name) override;
  void ReleaseSavepoint(std::string_view name) override;

  std::string DriverName() const override { return "odbc"; }
  // The server product the driver reports ("PostgreSQL", "Microsoft SQL Server").
  const std::string& DbmsName() const noexcept { return FDbmsName; }

  // The connection text Connect builds for these settings (for logs and tests; the password is in it).
  static std::string BuildConnectionString(const TSqlConnectParams& params);

 private:
  void EndTransaction(bool commit);
  bool IsMsSql() const;
  bool IsPostgreSQL() const;

  void* FEnv = nullptr;
  void* FDbc = nullptr;
  bool FInTransaction = false;
  bool FTransactionFailed = false;  // a statement failed since the transaction or the last savepoint undo
  std::string FDbmsName;
  std::shared_ptr<int> FAlive;  // statements of a closed connection see it expired
};

}  // namespace qor
