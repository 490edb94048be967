#pragma once
// Oracle through OCI, the client library loaded at run time (LibraryLocation, by default
// libclntsh.so), so the program runs and builds where no Oracle client is installed. The session
// speaks AL32UTF8 and "." as the decimal point. Rows are streamed one at a time.

#include <memory>
#include <string>

#include "platform/sql/sqldriver.h"

namespace qor {

struct TOciApi;
struct TOciSession;

class TOciConnection : public TSqlConnection {
 public:
  TOciConnection();
  ~TOciConnection() override;

  // Database is a TNS alias or an Easy Connect text; with a HostName it becomes
  // "//HostName[:Port]/Database". Without the client library this raises EDatabaseError naming
  // the path it tried.
  void Connect(const TSqlConnectParams& params) override;
  void Disconnect() noexcept override;
  bool Connected() const noexcept override;

  // One statement or PL/SQL block per text (a trailing ";" of a plain statement is dropped).
  // ":NAME" markers bind by name as ":1", ":2" ...; output parameters read back after execution.
  TSqlExecResult Execute(std::string_view sql, TSqlParams& params) override;
  using TSqlConnection::Execute;

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return FInTransaction; }
  // Oracle has no RELEASE SAVEPOINT: a savepoint simply ends with the transaction.
  void ReleaseSavepoint(std::string_view name) override;

  std::string DriverName() const override { return "oracle"; }

  // Loads the client library and its entry points; EDatabaseError naming the path (and the
  // missing entry point) on failure. Used by Connect; public so a caller can check a setup early.
  static std::shared_ptr<TOciApi> LoadLibrary(const std::string& path);
  // Oracle's codes of a session that is gone (end of file on the line, not connected, killed):
  // the connection reports itself closed after one of them.
  static bool IsLostSessionCode(std::int64_t code) noexcept;

 private:
  // Result sets share the session, so it ends when the last of them and the connection let go.
  std::shared_ptr<TOciSession> FSession;
  bool FInTransaction = false;
};

}  // namespace qor
