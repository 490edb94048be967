#pragma once
// PostgreSQL over libpq. Parameters travel as text with no declared type, so the server resolves
// function overloads as for literals; binary parameters travel as bytea. Results are fetched
// whole, but for a streamed single statement (ExecuteStreamed, ExecuteInSavepoint asked to
// stream), whose rows are read as they arrive. The session runs in UTF-8 with ISO dates.

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/sql/pgfault.h"  // tests put faults into the driver's calls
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
  // savepoint until its caller has taken what it returned (UndoStatement with the result's
  // KeptStatement): the next statement of one statement carries its release in its own round
  // trip, as a message of its own ahead in its pipeline, so that its result is known apart from
  // the statement's; a text of several statements releases it in a round trip before its own.
  // COMMIT, END, ROLLBACK and ABORT end it with the rest; a release that fails in a transaction
  // the server then holds failed fails the transaction as a whole (the kept statement's work is
  // never undone behind its caller's back). A text with a transaction's end or a savepoint of the
  // user's runs as Execute runs it.
  TSqlExecResult ExecuteInSavepoint(std::string_view sql, TSqlParams& params, bool streamed = false);
  bool UndoStatement(std::uint64_t statement) noexcept override;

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
  // The statement kept in its savepoint is the caller's to release (ReleaseKept, or queued ahead).
  // index: the statement's parameters by name, built once for the statement.
  TSqlParsed BeginStatement(std::string_view sql, const TSqlParamIndex& index);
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
  // the statement is kept in its savepoint (FStatements.Kept).
  bool ReadPipeline(TPipeline& p, Exec& exec, bool streamed);
  // One statement in a pipeline behind the release of the statement kept before it (when one is):
  // in a savepoint of its own (ownSavepoint, ExecuteInSavepoint), or as a plain statement of the
  // transaction.
  TSqlExecResult RunPipeline(const TSqlParsed& whole, const TSqlParamIndex& index, TSqlParams& params, bool streamed,
                             bool ownSavepoint);
  void EndPipeline(std::unique_ptr<TPipeline> p, Exec& exec);
  // Pipeline mode left once the sync is read; the statement rolled back to its savepoint, which is
  // released. Either marks the pipeline broken when it fails.
  void LeavePipeline(TPipeline& p) noexcept;
  void UndoSavepoint(TPipeline& p) noexcept;
  // The one end of a failed release of the kept statement (a cancel landed on it, the server
  // refused it, the line broke): the kept statement's work stays in the transaction. A transaction
  // the server holds failed is lost as a whole, and e says so; a connection in any other state but
  // a sound transaction is closed (e told as the line lost).
  ESqlError FailedRelease(ESqlError e);
  // Nothing of the connection's statements is kept any more (the connection closes, the
  // transaction ends).
  void ForgetStatements() noexcept;
  // The statement kept in its savepoint is released, before anything else goes out.
  void ReleaseKept();
  // A streamed statement's rows in a savepoint ended (failure: how): its pipeline is ended.
  void EndStreamedPipeline(std::unique_ptr<ESqlError> failure);
  pg_conn* FConn = nullptr;
  // The statements a caller may still name by the number ExecuteInSavepoint returned, in one
  // holder: the one kept in its savepoint, the one whose pipeline is in flight, and what became of
  // the others.
  struct TStatements {
    // The statement kept in its savepoint, its pipeline read and left, until the next call settles
    // it: its number (0: none). The one in flight is kept once its pipeline ends well.
    std::uint64_t Kept = 0;
    // The savepoint's pipeline whose results still arrive (a streamed statement's rows and the sync).
    std::unique_ptr<TPipeline> InFlight;
    // What became of the statements no longer kept, for an undo that names one: those of an earlier
    // session or transaction (numbers up to Ended) went with it; those undone in flight (their rows
    // failed) are the last few in Undone; any other was released by a later statement.
    std::uint64_t Ended = 0;
    std::uint64_t Undone[8] = {};
    unsigned UndoneNext = 0;

    void NoteUndone(std::uint64_t statement) noexcept { Undone[UndoneNext++ % 8] = statement; }
    bool WasUndone(std::uint64_t statement) const noexcept {
      for (std::uint64_t undone : Undone)
        if (undone == statement) return true;
      return false;
    }
    // The kept statement is no longer the caller's to undo (released, or ended with the
    // transaction): whether there was one.
    bool TakeKept() noexcept { return std::exchange(Kept, 0) != 0; }
    // Every statement up to last went with the session or the transaction.
    void EndAll(std::uint64_t last) noexcept;
  } FStatements;
  TResultSet* FStream = nullptr;      // the result set whose rows still arrive
  bool FSentInTransaction = false;    // InTransaction when the statement that waits or streams was sent
  bool FCloseAfterWait = false;       // Disconnect called from inside a statement's wait
};

// Loads the client library on a thread of its own, so that the first connection finds it loaded
// (the program starts it while the login panel waits for the user). A failed load is left to
// that connection, which tries again and reports it.
void PreloadPgClientLibrary();

}  // namespace qor
