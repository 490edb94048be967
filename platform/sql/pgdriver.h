#pragma once
// PostgreSQL over libpq. Parameters travel as text with no declared type, so the server resolves
// function overloads as for literals; binary parameters travel as bytea. Results are fetched
// whole, but for a streamed single statement (ExecuteStreamed, ExecuteInSavepoint asked to
// stream), whose rows are read as they arrive. The session runs in UTF-8 with ISO dates.

#include "platform/sql/sqldriver.h"

struct pg_conn;
struct pg_result;

namespace qor {

struct TSqlParsed;

class TPgConnection : public TSqlConnection {
 public:
  TPgConnection();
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
  // A text of one statement goes out in single-row mode: the call returns at the first row, the
  // result set reads the others off the line as it moves, and freeing it half-read reads the
  // rest without keeping them. Another call on the connection first reads the rest and keeps
  // them for the result set. Any other text runs as Execute runs it.
  TSqlExecResult ExecuteStreamed(std::string_view sql, TSqlParams& params) override;

  // Inside a transaction: the statement in a savepoint of its own, so that one the server refuses
  // is undone alone and the transaction stays usable. The savepoint and the statement go out in
  // one round trip (a refusal costs a second, the undo); a text of several statements takes one
  // round trip each and is released at once. Outside a transaction: Execute. Streamed, the rows of
  // one statement arrive as ExecuteStreamed's do. A single statement that succeeded stays in its
  // savepoint until its caller has taken what it returned (UndoStatement): the next statement in
  // a savepoint releases it in its own round trip, COMMIT and ROLLBACK end it with the rest, and
  // anything else sent first releases it.
  TSqlExecResult ExecuteInSavepoint(std::string_view sql, TSqlParams& params, bool streamed = false);
  void UndoStatement() noexcept override;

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
  struct Binds;
  struct TPipeline;
  class TResultSet;
  TSqlExecResult Run(std::string_view sql, TSqlParams& params, bool streamed);
  // What every statement passes before it goes out (the connection free, the parameters there),
  // and what its results give back (the output parameters, the last rows).
  // queuesRelease: the caller sends the release of the statement kept in its savepoint itself.
  TSqlParsed BeginStatement(std::string_view sql, const TSqlParams& params, bool queuesRelease = false);
  TSqlExecResult EndStatement(Exec& exec, TSqlParams& params);
  // Takes res and every later result of the statements sent; raises the first failure.
  void TakeResults(pg_result* res, Exec& exec);
  // The next result of the statement sent. Under a TSqlWaitScope the wait polls the line, asks the
  // waiter, and sends the server a cancel request when the waiter asks for one.
  pg_result* NextResult();
  // Before anything else goes out: what is left of a streamed result set is read off the line.
  void EndStream() noexcept;
  void ExecSimple(const char* sql);
  // After a statement of a transaction failed: a transaction the server still holds sound ran the
  // statement, and only its result failed on the client; the connection is closed (told lost).
  void LoseIfAccepted() noexcept;
  // A savepoint's pipeline: its results read up to a streamed statement's first row (true), or to
  // the sync; then left, the statement undone alone when it failed, and the failure raised; else
  // the statement is kept in its savepoint (FPipeline).
  bool ReadPipeline(TPipeline& p, Exec& exec, bool streamed);
  void EndPipeline(std::unique_ptr<TPipeline> p, Exec& exec);
  // Pipeline mode left once the sync is read; the statement rolled back to its savepoint, which is
  // released. Either marks the pipeline broken when it fails.
  void LeavePipeline(TPipeline& p) noexcept;
  void UndoSavepoint(TPipeline& p) noexcept;
  // The statement kept in its savepoint is released, before anything else goes out.
  void ReleaseKept();
  // A streamed statement's rows in a savepoint ended (failure: how): its pipeline is ended.
  void EndStreamedPipeline(std::unique_ptr<ESqlError> failure);
  pg_conn* FConn = nullptr;
  // The savepoint's pipeline of the last statement in one: the rest of it while the statement's rows
  // arrive; then, done, the statement kept in its savepoint until the next call settles it.
  std::unique_ptr<TPipeline> FPipeline;
  TResultSet* FStream = nullptr;      // the result set whose rows still arrive
  bool FSentInTransaction = false;    // InTransaction when the statement that waits or streams was sent
  bool FCloseAfterWait = false;       // Disconnect called from inside a statement's wait
};

// Tests: the driver's calls into libpq of each kind are counted, and the Nth of one kind fails in a
// chosen way. The kinds: a statement sent (PQsendQuery, PQsendQueryParams), pipeline mode entered,
// synced or left, PQexec, a result taken (PQgetResult), a connection made (PQconnectdbParams).
enum class TPgCall { Send, Sync, Exec, Result, Connect };
// Refused: the call returns its failure without reaching the server (a result taken: as Lost; a
// connection: none is made).
// FatalError: a failed result in place of the server's (a statement sent or synced: Refused).
// Lost: the line breaks just before the call. CopyOut: a COPY's start in place of the server's
// result (a statement sent or synced: Refused).
enum class TPgFailure { Refused, FatalError, Lost, CopyOut };
struct TPgFaultPlan {
  TPgCall Call = TPgCall::Send;
  int Nth = 0;  // from 1; 0 only counts
  TPgFailure Failure = TPgFailure::Refused;
  // As the driver runs: the calls of each kind so far, whether the fault struck, and whether a
  // loop asked for results far past any statement's (the loop is then given the end).
  int Calls[5] = {};
  bool Fired = false;
  bool Spun = false;
};
// Puts plan in force for every connection of the process (nullptr ends it); the plan must outlive
// that. For tests, on one thread.
void SetPgFaultPlan(TPgFaultPlan* plan);

// Loads the client library on a thread of its own, so that the first connection finds it loaded
// (the program starts it while the login panel waits for the user). A failed load is left to
// that connection, which tries again and reports it.
void PreloadPgClientLibrary();

}  // namespace qor
