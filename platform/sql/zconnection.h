#pragma once
// The connection component: the settings of one database connection (host, port, database,
// user, password, protocol, client library, driver options), connecting with an optional login
// prompt, explicit transactions, the datasets bound to it and the text of the last server error.
// The protocol chooses the driver (platform/sql/sqldriver.h).

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/component.h"
#include "platform/sql/sqltypes.h"

namespace qor {

class TDataSet;
class TStrings;
class TSqlConnection;
struct TSqlExecResult;

enum TZTransactIsolationLevel : std::uint8_t {
  tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead, tiSerializable
};
// How the controls exchange text with the connection. The layer is UTF-8 throughout; the value is
// kept for the settings that read it.
enum TZControlsCodePage : std::uint8_t { cCP_UTF16, cCP_UTF8, cGET_ACP };

// procedure (Sender: TObject; var Username, Password: string) of object
struct TZLoginEvent : TEvent<void(TObject*, std::string&, std::string&)> {
  using TEvent::TEvent;
};

// The program's login dialog: asks for the user and password of a database (both may be edited)
// and answers false when the user cancelled.
using TZLoginDialogProc = std::function<bool(const std::string& Database, std::string& User, std::string& Password)>;
void SetZLoginDialogProc(TZLoginDialogProc Proc);
const TZLoginDialogProc& ZLoginDialogProc();

class TZAbstractConnection : public TComponent {
  QOR_CLASS(TZAbstractConnection, TComponent)
  explicit TZAbstractConnection(TComponent* AOwner);
  ~TZAbstractConnection() override;
  // Disconnects and lets go of the bound datasets while still whole.
  void BeforeDestruction() override;
  // A connection read as Connected connects once the whole form text is read.
  void Loaded() override;
  // A dataset that goes leaves the list.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- settings (a change of HostName, Port, Database, User, Password, Protocol, Catalog or
  // LibraryLocation disconnects first)
  const std::string& HostName() const noexcept { return FHostName; }
  void SetHostName(const std::string& v);
  int Port() const noexcept { return FPort; }
  void SetPort(int v);
  const std::string& Database() const noexcept { return FDatabase; }
  void SetDatabase(const std::string& v);
  const std::string& User() const noexcept { return FUser; }
  void SetUser(const std::string& v);
  const std::string& Password() const noexcept { return FPassword; }
  void SetPassword(const std::string& v);
  const std::string& Protocol() const noexcept { return FProtocol; }
  void SetProtocol(const std::string& v);
  const std::string& Catalog() const noexcept { return FCatalog; }
  void SetCatalog(const std::string& v);
  const std::string& LibraryLocation() const noexcept { return FLibraryLocation; }
  void SetLibraryLocation(const std::string& v);
  // Driver options, one "Key=Value" per line.
  TStrings* Properties() const noexcept { return FProperties; }
  void SetProperties(TStrings* v);
  bool LoginPrompt() const noexcept { return FLoginPrompt; }
  void SetLoginPrompt(bool v) noexcept { FLoginPrompt = v; }
  // Applied when the connection opens.
  TZTransactIsolationLevel TransactIsolationLevel() const noexcept { return FIsolation; }
  void SetTransactIsolationLevel(TZTransactIsolationLevel v);
  bool AutoEncodeStrings() const noexcept { return FAutoEncodeStrings; }
  void SetAutoEncodeStrings(bool v) noexcept { FAutoEncodeStrings = v; }
  TZControlsCodePage ControlsCodePage() const noexcept { return FControlsCodePage; }
  void SetControlsCodePage(TZControlsCodePage v) noexcept { FControlsCodePage = v; }
  // Off: every statement belongs to a transaction that Commit or Rollback ends and the next
  // statement starts again (no explicit StartTransaction then).
  bool AutoCommit() const noexcept { return FAutoCommit; }
  void SetAutoCommit(bool v);
  // Kept for stored settings; the drivers do not restrict the session.
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v) noexcept { FReadOnly = v; }
  bool SQLHourGlass() const noexcept { return FSQLHourGlass; }
  void SetSQLHourGlass(bool v) noexcept { FSQLHourGlass = v; }
  bool UseMetadata() const noexcept { return FUseMetadata; }
  void SetUseMetadata(bool v) noexcept { FUseMetadata = v; }
  bool DesignConnection() const noexcept { return FDesignConnection; }
  void SetDesignConnection(bool v) noexcept { FDesignConnection = v; }

  // ---- connecting. Connect raises the server's error (ESqlError) or EAbort when the user
  // cancels the login prompt; nothing stays half open.
  void Connect();
  void Disconnect();
  void Reconnect();
  // A new session in place of the driver's, alive or not (a transaction the server lost is over
  // with it): the bound datasets stay open with the rows they read, for the caller to read again.
  void Renew();
  bool Connected() const noexcept;
  void SetConnected(bool v);

  // ---- transactions. Outside an explicit transaction every statement commits on its own.
  // When the connection dies inside a transaction (whoever finds it dead: a statement, a fetch,
  // a dataset opening), every later statement, Commit and Rollback raise LostText() until the
  // application calls Connect, Reconnect or Disconnect; outside a transaction the next statement
  // connects again by itself. When the line breaks after COMMIT was sent, a new connection asks
  // the server what became of the transaction (drivers that can ask): committed is success;
  // otherwise the connection is lost with the rollback text, or with the unknown-outcome text.
  // StartTransaction inside one, Commit/Rollback outside one raise EDatabaseError; a commit that
  // the server turned into a rollback raises ESqlError (and the transaction is over).
  void StartTransaction();
  void Commit();
  void Rollback();
  // True inside a transaction, and while a lost one is not acknowledged (the application still
  // holds work that only Commit or Rollback, both raising, can end).
  bool InTransaction() const;
  bool TransactionLost() const noexcept { return !FLostText.empty(); }
  // The open transaction's number (one more for each transaction this component saw begin), 0
  // outside one; a lost transaction keeps its number until the loss is acknowledged. A dataset
  // notes it when it reads or writes, so a recovery knows which lists hold the lost work.
  std::uint64_t TransactionSerial() const noexcept { return FOpenTransaction ? FTransactionSerial : 0; }
  // What the statements say while the transaction is lost; empty otherwise.
  const std::string& LostText() const noexcept { return FLostText; }
  // Savepoints of the open transaction, forwarded to the driver (names are plain identifiers).
  // EDatabaseError when the connection is not open or no transaction is.
  void Savepoint(const std::string& Name);
  void RollbackToSavepoint(const std::string& Name);
  void ReleaseSavepoint(const std::string& Name);

  // Runs a statement with bound parameters (":NAME"); connects first when needed. Every
  // statement of the components passes here, so the last server error is always recorded.
  TSqlExecResult Execute(std::string_view Sql, TSqlParams& Params);
  // Execute for a caller that reads the rows through at once (a dataset's open): they may come
  // as the server sends them (see TSqlConnection::ExecuteStreamed).
  TSqlExecResult ExecuteStreamed(std::string_view Sql, TSqlParams& Params);
  // Runs a statement the server may refuse (a row applied, a list read) inside a PostgreSQL
  // transaction in a savepoint of its own, so that a refusal undoes only the statement (a failed
  // statement would spoil the whole transaction) and leaves the transaction and its other work
  // usable. Streamed: outside a transaction the rows may come as the server sends them. The
  // statement stays in its savepoint until the caller has taken what it returned (UndoStatement).
  TSqlExecResult ExecuteInSavepoint(std::string_view Sql, TSqlParams& Params, bool Streamed = false);
  // Called from the catch block of a caller that failed on what ExecuteInSavepoint returned (an
  // open's fields or rows, a row's values written back): the statement's work (the result's
  // KeptStatement) is undone while it is still in its savepoint. When the undo loses the
  // connection, the transaction is lost and that is raised in place of the caller's failure.
  // False when another statement ran after it (a handler's): nothing is undone, its work stays in
  // the transaction.
  bool UndoStatement(std::uint64_t Statement);
  // UndoStatement from the catch block of the statement's caller; when nothing could be undone,
  // the failure being raised says that the work stays (StatementKeptText).
  void UndoFailedStatement(std::uint64_t Statement);
  // Added to the failure of a caller whose statement could no longer be undone.
  static constexpr const char* StatementKeptText =
      "Сделанное этим запросом не отменено: после него на том же соединении выполнялись другие "
      "запросы, и оно осталось в транзакции (отменить его можно только откатом транзакции)";
  // Runs a statement without parameters; answers the rows it changed (-1 when unknown).
  std::int64_t ExecuteDirect(const std::string& Sql);

  // The text of the last error the server reported to this connection; empty after the next
  // successful statement.
  const std::string& LastServerError() const noexcept { return FLastServerError; }
  const std::string& LastSqlState() const noexcept { return FLastSqlState; }

  // ---- the datasets bound to the connection (open or not)
  int DataSetCount() const noexcept { return int(FDataSets.size()); }
  TDataSet* DataSets(int Index) const;
  void CloseAllDataSets();
  // The bound datasets whose opening met the lost transaction and left them closed (a list's
  // refresh that closes and opens): the application's recovery reads them again on the new
  // session, as it reads the open ones. Taken once; a dataset freed meanwhile is not among them.
  std::vector<TDataSet*> TakeUnread();

  // The driver connection; nil before the first connect.
  TSqlConnection* DbcConnection() const noexcept { return FDriver.get(); }
  // The driver settings the component's properties make.
  TSqlConnectParams ConnectParams() const;

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect, OnStartTransaction,
      OnCommit, OnRollback;
  TZLoginEvent OnLogin;

 protected:
  friend class TZAbstractRODataset;
  void RegisterDataSet(TDataSet* DataSet);
  void UnregisterDataSet(TDataSet* DataSet);
  // A bound dataset's opening failed: kept for TakeUnread when it met a lost transaction.
  void OpenFailed(TDataSet* DataSet);
  // What every statement and every dataset passes before it reaches the driver: connects again
  // when the connection went away outside a transaction; raises while a lost transaction is
  // unacknowledged, and marks it lost when the driver died holding one.
  void CheckConnected();
  // Raises LostText() after the connection died inside a transaction, until Connect, Reconnect
  // or Disconnect.
  void CheckNotLost() const;
  // Lets the driver go, its transaction with it; the datasets are left as they are.
  void DropDriver();
  // Called from a catch block of a driver call: notes the error; when the connection died under a
  // transaction, marks it lost and raises the lost-connection error instead.
  void DriverFailed(bool WasInTransaction);
  // A dataset's fetch failed after its statement ran.
  void FetchFailed() { DriverFailed(FOpenTransaction); }
  // Runs a driver call that sends COMMIT (Commit, or a statement text that commits); see Commit.
  void RunCommit(const std::function<void()>& Send);
  // Marks the transaction lost with that text and raises it with the server's text.
  [[noreturn]] void TransactionLostBy(const std::string& Text);
  // The driver's transaction state after a call returned on a live connection.
  void NoteTransactionState() noexcept;
  // CheckNotLost, then: a driver found dead holding a transaction lost it; not open raises
  // NotOpenText.
  void CheckAlive(const std::string& NotOpenText);
  void SavepointStep(void (TSqlConnection::*Step)(std::string_view), const std::string& Name);
  // Remembers a server error (ESqlError) as the last one.
  void NoteError(const std::exception_ptr& e);
  // Settings cannot change under an open connection.
  void SettingChanged();
  TSqlExecResult Run(std::string_view Sql, TSqlParams& Params, bool Streamed, bool OwnSavepoint);

 private:
  std::string FHostName, FDatabase, FUser, FPassword, FProtocol, FCatalog, FLibraryLocation;
  int FPort = 0;
  TStrings* FProperties;
  bool FLoginPrompt = false;
  TZTransactIsolationLevel FIsolation = tiNone;
  bool FAutoEncodeStrings = false;
  TZControlsCodePage FControlsCodePage = cCP_UTF8;
  bool FAutoCommit = true;
  bool FReadOnly = false;
  bool FSQLHourGlass = false;
  bool FUseMetadata = true;
  bool FDesignConnection = false;
  bool FStreamedConnected = false;
  // Set while a lost transaction is unacknowledged: the text every call raises.
  std::string FLostText;
  // The driver held a transaction when last seen alive: a driver found dead later lost it.
  bool FOpenTransaction = false;
  std::uint64_t FTransactionSerial = 0;
  // Shared with the calls that may wait on it (Run, RunCommit, Rollback, StartTransaction, the
  // savepoint steps) and the rows that still arrive over it: a disconnect from inside a wait lets go of it, and it closes and goes when the wait
  // is over.
  std::shared_ptr<TSqlConnection> FDriver;
  std::vector<TDataSet*> FDataSets;
  std::vector<TDataSet*> FUnread;
  std::string FLastServerError, FLastSqlState;
};

class TZConnection : public TZAbstractConnection {
  QOR_CLASS(TZConnection, TZAbstractConnection)
  explicit TZConnection(TComponent* AOwner) : TZAbstractConnection(AOwner) {}
};

}  // namespace qor
