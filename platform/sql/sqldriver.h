#pragma once
// The driver interface: a connection to one server that executes statements with bound parameters
// and hands back result sets, runs explicit transactions and keeps the last server error text.
// Outside an explicit transaction every statement commits on its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/sql/sqltypes.h"

namespace qor {

// Takes the values of one row, each in the native form of its column's type: what a driver
// reads without making a Variant of a value whose type it knows (ISqlResultSet::ReadRowTo).
// A text is valid until the result set moves to another row.
class ISqlRowWriter {
 public:
  virtual void Null(int column) = 0;
  virtual void Integer(int column, std::int32_t value) = 0;
  virtual void Largeint(int column, std::int64_t value) = 0;
  virtual void Float(int column, double value) = 0;
  virtual void DateTime(int column, double value) = 0;         // a TDateTime
  virtual void Currency(int column, std::int64_t scaled) = 0;  // scaled by 10,000
  virtual void Boolean(int column, bool value) = 0;
  virtual void Text(int column, std::string_view value) = 0;   // texts and bytes
  // Any other value, as the driver's Value reads it.
  virtual void Value(int column, const Variant& value) = 0;

 protected:
  ~ISqlRowWriter() = default;
};

// The rows of one statement. Position starts before the first row: Next() moves to a row and
// returns false after the last one. Values of the current row are read in any order.
class ISqlResultSet {
 public:
  virtual ~ISqlResultSet() = default;

  virtual int ColumnCount() const = 0;
  virtual const TSqlColumn& Column(int index) const = 0;
  // The index of the column of that name (case-insensitive), -1 when there is none.
  int FindColumn(std::string_view name) const;

  virtual bool Next() = 0;
  // NULL reads as a Null Variant. EDatabaseError without a current row or for a bad index.
  virtual Variant Value(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  // Value(column) into a Variant the caller keeps from row to row (a driver may reuse its text).
  virtual void ReadValue(int column, Variant& into) const { into = Value(column); }
  // Every column of the current row at once: into holds ColumnCount() Variants.
  virtual void ReadRow(std::span<Variant> into) const {
    for (std::size_t i = 0; i < into.size(); ++i) ReadValue(int(i), into[i]);
  }
  // Every column of the current row into a writer, in column order.
  virtual void ReadRowTo(ISqlRowWriter& into) const;
  // The number of rows when the driver fetched them all at once, -1 when it streams them.
  virtual std::int64_t RowCount() const { return -1; }

  // Moves to the next result set of the same execution (a batch or procedure that returned several),
  // true when there is one. Drivers that keep only the last result set answer false.
  virtual bool NextResultSet() { return false; }
};

// What became of a transaction whose answer to COMMIT was lost.
enum class TCommitOutcome { Committed, RolledBack, Unknown };

// What one execution produced. Output parameters are written back into the parameters passed.
struct TSqlExecResult {
  std::unique_ptr<ISqlResultSet> ResultSet;  // nullptr when no statement returned rows
  std::int64_t RowsAffected = -1;            // of the last statement that changed rows; -1 unknown
  // The statement, still in a savepoint of its own, that its caller may undo (UndoStatement); 0 none.
  std::uint64_t KeptStatement = 0;
};

// A driver whose statement waits is on the stack under its waiter, who may let go of it (a
// disconnect from the wait's repaint or "Прервать"): its owners hold it shared, and every call
// that may wait holds it too, so it is freed only once the wait has unwound.
class TSqlConnection : public std::enable_shared_from_this<TSqlConnection> {
 public:
  TSqlConnection() = default;
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;
  virtual ~TSqlConnection() = default;

  // Raises ESqlError (with the server's text) when the server cannot be reached or refuses.
  virtual void Connect(const TSqlConnectParams& params) = 0;
  virtual void Disconnect() noexcept = 0;
  virtual bool Connected() const noexcept = 0;

  // Runs the statement (":NAME" markers bind the parameters of those names; a marker without a
  // parameter raises EDatabaseError before anything is sent). A text of several statements runs
  // them in order. Raises ESqlError with the server's text on failure.
  virtual TSqlExecResult Execute(std::string_view sql, TSqlParams& params) = 0;
  TSqlExecResult Execute(std::string_view sql) {
    TSqlParams none;
    return Execute(sql, none);
  }
  // Execute for a caller that reads the rows through at once and drops them: a driver may hand
  // them as they arrive instead of holding the whole result first. Until the result set is read
  // to its end or freed, the connection runs nothing else (a call that would ends it first).
  virtual TSqlExecResult ExecuteStreamed(std::string_view sql, TSqlParams& params) { return Execute(sql, params); }

  // Explicit transactions. StartTransaction inside one and Commit/Rollback outside one raise
  // EDatabaseError. A Commit the server turns into a rollback raises ESqlError.
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Before COMMIT is sent: what lets a new connection ask later whether the transaction was
  // committed when the answer to COMMIT never arrives. nullopt when this server cannot be asked;
  // an empty text when the transaction wrote nothing (nothing to lose); else the server's id of it.
  // Asks nothing of a transaction that already failed, and never raises for a live connection.
  virtual std::optional<std::string> CommitTicket() { return std::nullopt; }
  // On a new connection: what became of the transaction of that ticket.
  virtual TCommitOutcome CommitOutcome(const std::string& ticket);

  // Savepoints inside an explicit transaction (EDatabaseError outside one). Names are made by
  // the caller from letters, digits and "_" only; anything else is refused.
  virtual void Savepoint(std::string_view name);
  virtual void RollbackToSavepoint(std::string_view name);
  virtual void ReleaseSavepoint(std::string_view name);

  // A statement a driver ran in a savepoint of its own may stay there until its caller has taken
  // what it returned (the PostgreSQL driver's ExecuteInSavepoint): a caller that fails on it (an
  // open whose fields or rows are refused) undoes its work here, and anything else sent on the
  // connection keeps it. A connection whose undo fails is closed (the server rolls back the
  // transaction). The statement is named by the KeptStatement its call returned: once another
  // statement ran, it is no longer kept and nothing is undone (false: its work stays in the
  // transaction). True when it was undone or there was nothing to undo (0: none kept; a driver
  // that keeps no statement in a savepoint).
  virtual bool UndoStatement(std::uint64_t /*statement*/) noexcept { return true; }

  // The text of the last error the server reported (empty after a successful call).
  const std::string& LastErrorText() const noexcept { return FLastErrorText; }
  const std::string& LastSqlState() const noexcept { return FLastSqlState; }
  // Notices and informational messages of the last execution (PostgreSQL NOTICE, SQL Server PRINT).
  const std::vector<std::string>& Notices() const noexcept { return FNotices; }

  // "postgresql", "odbc", "oracle", "fake".
  virtual std::string DriverName() const = 0;

 protected:
  // PostgreSQL's ticket and outcome, for the drivers that reach a PostgreSQL server.
  std::optional<std::string> PgCommitTicket();
  TCommitOutcome PgCommitOutcome(const std::string& ticket);
  // Remembers the error as the last one and raises it.
  [[noreturn]] void RaiseError(ESqlError error);
  void ClearError() noexcept {
    FLastErrorText.clear();
    FLastSqlState.clear();
  }
  // Raises EDatabaseError unless the name is a plain identifier.
  static void CheckSavepointName(std::string_view name);
  void CheckConnected() const;

  // While a statement waits for its server, its waiter may run other code on this thread (a
  // repaint, the user's "Прервать"). The connection is the waiting statement's until it ends:
  // every other call on it is refused with ESqlError (kConnectionBusyText), so that no result or
  // stream is taken from under the waiting statement. A driver marks its waits with TWaitMark.
  // The thread's mark goes with it: a wait under the window layer's rule (TWait).
  class TWaitMark {
   public:
    explicit TWaitMark(TSqlConnection& c) : FConnection(c) { ++c.FWaiting; }
    ~TWaitMark() { --FConnection.FWaiting; }
    TWaitMark(const TWaitMark&) = delete;
    TWaitMark& operator=(const TWaitMark&) = delete;

   private:
    TSqlConnection& FConnection;
    TStatementWaitMark FThread;
  };
  bool Waiting() const noexcept { return FWaiting > 0; }
  // Raises the refusal while a statement of this connection waits.
  void CheckNotWaiting() const;

  std::vector<std::string> FNotices;

 private:
  int FWaiting = 0;
  std::string FLastErrorText;
  std::string FLastSqlState;
};

// The refusal of a call that reaches a connection while another statement on it waits (SQLSTATE
// "HY010", the call-sequence error).
extern const char* const kConnectionBusyText;

// A connection of the driver a protocol names: containing "postgres" - libpq; "oracle" or "oci" -
// OCI; "mssql", "odbc", "ado", "sybase", "freetds" - ODBC; "fake" - the scripted fake driver.
// EDatabaseError for another protocol.
std::unique_ptr<TSqlConnection> CreateSqlConnection(std::string_view protocol);

// While a statement waits for its server, a driver that can wait without blocking (PostgreSQL)
// asks the waiter of the scope in force about every 100 ms on the thread that runs it, with the
// milliseconds waited so far; the waiter may repaint windows, and true asks the server to cancel
// the statement, which then fails with the server's error. When a wait in which the waiter was
// asked ends, the scope's ended routine runs (a window shown for the wait can go). Scopes nest:
// the innermost waiter is asked, and its end puts back the one before.
class TSqlWaitScope {
 public:
  using TWaiter = std::function<bool(std::uint64_t waited)>;
  explicit TSqlWaitScope(TWaiter waiter, std::function<void()> ended = {});
  ~TSqlWaitScope();
  TSqlWaitScope(const TSqlWaitScope&) = delete;
  TSqlWaitScope& operator=(const TSqlWaitScope&) = delete;
  // Whether a scope is in force on this thread.
  static bool Active() noexcept;
  // The innermost waiter's answer; false without one.
  static bool CancelRequested(std::uint64_t waited);
  static void WaitEnded();

 private:
  TWaiter FWaiter;
  std::function<void()> FEnded;
  TSqlWaitScope* FOuter;
};

// Runs action inside a savepoint when the connection is in an explicit transaction, so that a
// failing row undoes only its own work and leaves the transaction usable; the error is raised on.
// A row whose work cannot be undone closes the connection (the server rolls the transaction back).
// Outside a transaction the action runs as is (each statement commits on its own).
void ExecInSavepoint(TSqlConnection& connection, const std::function<void()>& action);

}  // namespace qor
