#include "platform/sql/zconnection.h"

#include <algorithm>

#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/pgdriver.h"
#include "platform/sql/sqldriver.h"

namespace qor {

namespace {
TZLoginDialogProc& LoginDialog() {
  static TZLoginDialogProc proc;
  return proc;
}
}  // namespace

// Said by every statement, Commit and Rollback after the connection died inside a transaction,
// until the application connects again: the server has rolled the transaction back, and a silent
// reconnect would run the rest of its statements in autocommit.
const char* const ConnectionLostText =
    "Связь с сервером прервалась: сервер отменил незавершённую транзакцию, ничего из неё не "
    "сохранено";

// Said when the line broke after COMMIT was sent and the server could not be asked: the work may
// be saved or not, and entering it again blindly could make duplicates.
const char* const CommitOutcomeUnknownText =
    "Связь с сервером прервалась во время сохранения: сохранены ли изменения, неизвестно. "
    "Проверьте данные, прежде чем вводить изменения заново";

namespace {

// A text that may commit the open transaction: a statement that begins with END, or the word
// COMMIT anywhere outside quotes ("COMMIT", "while @@trancount > 0 commit transaction"). Taking
// too much for a commit only makes a broken line ask the server instead of saying "rolled back".
bool SendsCommit(std::string_view Sql) {
  bool statementStart = true;
  std::size_t i = 0;
  while (i < Sql.size()) {
    const char c = Sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = Sql.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
      statementStart = false;
      continue;
    }
    if (c == ';') statementStart = true;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < Sql.size() && ((Sql[j] >= 'A' && Sql[j] <= 'Z') || (Sql[j] >= 'a' && Sql[j] <= 'z') ||
                              (Sql[j] >= '0' && Sql[j] <= '9') || Sql[j] == '_'))
      ++j;
    const std::string_view word = Sql.substr(i, j - i);
    if (SameText(word, "COMMIT") || (statementStart && SameText(word, "END"))) return true;
    statementStart = false;
    i = j;
  }
  return false;
}

}  // namespace

void SetZLoginDialogProc(TZLoginDialogProc Proc) { LoginDialog() = std::move(Proc); }
const TZLoginDialogProc& ZLoginDialogProc() { return LoginDialog(); }

TZAbstractConnection::TZAbstractConnection(TComponent* AOwner)
    : TComponent(AOwner), FProperties(New<TStringList>()) {}

TZAbstractConnection::~TZAbstractConnection() {
  try {
    FreeAndNil(FProperties);
  } catch (...) {
  }
}

void TZAbstractConnection::BeforeDestruction() {
  // The datasets close while the connection is whole; the free notification of the inherited
  // step then clears their references to it.
  try {
    Disconnect();
  } catch (...) {
  }
  if (FDriver) FDriver->Disconnect();
  FDataSets.clear();
  TComponent::BeforeDestruction();
}

void TZAbstractConnection::Loaded() {
  TComponent::Loaded();
  if (FStreamedConnected) {
    FStreamedConnected = false;
    SetConnected(true);
  }
}

void TZAbstractConnection::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove)
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), static_cast<TComponent*>(AComponent)),
                    FDataSets.end());
}

// ---- settings ------------------------------------------------------------------------------------

void TZAbstractConnection::SettingChanged() {
  if (Connected()) Disconnect();
}

#define QOR_Z_SETTING(Setter, Field, Type) \
  void TZAbstractConnection::Setter(Type v) { \
    if (Field == v) return;                 \
    SettingChanged();                       \
    Field = v;                              \
  }
QOR_Z_SETTING(SetHostName, FHostName, const std::string&)
QOR_Z_SETTING(SetPort, FPort, int)
QOR_Z_SETTING(SetDatabase, FDatabase, const std::string&)
QOR_Z_SETTING(SetUser, FUser, const std::string&)
QOR_Z_SETTING(SetPassword, FPassword, const std::string&)
QOR_Z_SETTING(SetProtocol, FProtocol, const std::string&)
QOR_Z_SETTING(SetCatalog, FCatalog, const std::string&)
QOR_Z_SETTING(SetLibraryLocation, FLibraryLocation, const std::string&)
#undef QOR_Z_SETTING

void TZAbstractConnection::SetProperties(TStrings* v) { FProperties->Assign(v); }

void TZAbstractConnection::SetTransactIsolationLevel(TZTransactIsolationLevel v) {
  if (v > tiSerializable) throw ERangeError(Format("Invalid transaction isolation level %d", {int(v)}));
  FIsolation = v;
}

void TZAbstractConnection::SetAutoCommit(bool v) {
  if (FAutoCommit == v) return;
  FAutoCommit = v;
  if (!Connected()) return;
  // Switching on ends the pending work as the classic components do: committed.
  if (v && FDriver->InTransaction()) FDriver->Commit();
  if (!v && !FDriver->InTransaction()) FDriver->StartTransaction();
}

TSqlConnectParams TZAbstractConnection::ConnectParams() const {
  TSqlConnectParams p;
  p.HostName = FHostName;
  p.Port = FPort;
  p.Database = FDatabase;
  p.User = FUser;
  p.Password = FPassword;
  p.Protocol = FProtocol;
  p.Catalog = FCatalog;
  p.LibraryLocation = FLibraryLocation;
  for (int i = 0; i < FProperties->Count(); ++i) {
    const std::string line = FProperties->Strings(i);
    if (Trim(line).empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      p.Properties.emplace_back(Trim(line), "");
    else
      p.Properties.emplace_back(Trim(line.substr(0, eq)), line.substr(eq + 1));
  }
  switch (FIsolation) {
    case tiNone: p.Isolation = TSqlIsolation::Default; break;
    case tiReadUncommitted: p.Isolation = TSqlIsolation::ReadUncommitted; break;
    case tiReadCommitted: p.Isolation = TSqlIsolation::ReadCommitted; break;
    case tiRepeatableRead: p.Isolation = TSqlIsolation::RepeatableRead; break;
    case tiSerializable: p.Isolation = TSqlIsolation::Serializable; break;
  }
  return p;
}

// ---- connecting ----------------------------------------------------------------------------------

bool TZAbstractConnection::Connected() const noexcept { return FDriver && FDriver->Connected(); }

void TZAbstractConnection::SetConnected(bool v) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedConnected = v;
    return;
  }
  if (v)
    Connect();
  else
    Disconnect();
}

void TZAbstractConnection::Connect() {
  if (Connected()) return;
  // A driver whose server went away is dropped before a new one connects. Its datasets read their
  // rows whole at the open and stay open: a list stays on the screen while the server is away,
  // and the user's next refresh, sort or save reads or writes it over the new connection (one
  // still reading its rows fails with the line that broke).
  if (FDriver) DropDriver();
  if (BeforeConnect.Assigned()) BeforeConnect(this);
  TSqlConnectParams params = ConnectParams();
  if (FLoginPrompt) {
    if (OnLogin.Assigned()) {
      OnLogin(this, params.User, params.Password);
    } else if (ZLoginDialogProc()) {
      if (!ZLoginDialogProc()(FDatabase, params.User, params.Password)) Abort();
    } else {
      DatabaseError("The connection asks for a login, but no login dialog is installed", this);
    }
    // What the user typed is what the next connect uses.
    FUser = params.User;
    FPassword = params.Password;
  }
  std::shared_ptr<TSqlConnection> driver = CreateSqlConnection(FProtocol);
  try {
    driver->Connect(params);
    if (!FAutoCommit) driver->StartTransaction();
  } catch (const ESqlError& e) {
    FLastServerError = e.Message();
    FLastSqlState = e.SqlState();
    driver->Disconnect();
    throw;
  } catch (...) {
    driver->Disconnect();
    throw;
  }
  FDriver = std::move(driver);
  FLostText.clear();
  NoteTransactionState();
  FLastServerError.clear();
  FLastSqlState.clear();
  if (AfterConnect.Assigned()) AfterConnect(this);
}

void TZAbstractConnection::DropDriver() {
  FDriver->Disconnect();
  FDriver.reset();
  FLostText.clear();
  FOpenTransaction = false;
}

void TZAbstractConnection::Renew() {
  if (FDriver) DropDriver();
  Connect();
}

void TZAbstractConnection::Disconnect() {
  if (!FDriver) return;
  if (BeforeDisconnect.Assigned()) BeforeDisconnect(this);
  CloseAllDataSets();
  DropDriver();
  if (AfterDisconnect.Assigned()) AfterDisconnect(this);
}

void TZAbstractConnection::Reconnect() {
  Disconnect();
  Connect();
}

void TZAbstractConnection::CheckConnected() {
  CheckNotLost();
  if (Connected()) return;
  // The driver died holding a transaction (a fetch met the broken line, or nothing has asked
  // since): connecting again here would run what follows in autocommit.
  if (FDriver && FOpenTransaction) {
    FLastServerError.clear();
    TransactionLostBy(ConnectionLostText);
  }
  // Outside a transaction a connection that went away is made again once.
  Connect();
}

void TZAbstractConnection::CheckNotLost() const {
  if (!FLostText.empty()) throw ESqlError(FLostText, "08006");
}

void TZAbstractConnection::NoteTransactionState() noexcept {
  if (!FDriver || !FDriver->Connected()) return;
  const bool open = FDriver->InTransaction();
  if (open && !FOpenTransaction) ++FTransactionSerial;
  FOpenTransaction = open;
}

void TZAbstractConnection::TransactionLostBy(const std::string& Text) {
  FLostText = Text;
  std::string text = Text;
  if (!FLastServerError.empty()) text += ":\n" + FLastServerError;
  throw ESqlError(text, "08006", FLastServerError);
}

void TZAbstractConnection::DriverFailed(bool WasInTransaction) {
  NoteError(std::current_exception());
  if (FDriver && FDriver->Connected()) {
    NoteTransactionState();
    return;
  }
  if (!WasInTransaction || !FDriver) return;
  TransactionLostBy(ConnectionLostText);
}

void TZAbstractConnection::RunCommit(const std::function<void()>& Send) {
  const std::shared_ptr<TSqlConnection> driver = FDriver;
  std::optional<std::string> ticket;
  try {
    ticket = driver->CommitTicket();
  } catch (...) {
    // Found dead before COMMIT went out: the server rolled the transaction back.
    DriverFailed(true);
    throw;
  }
  try {
    Send();
  } catch (...) {
    NoteError(std::current_exception());
    // The server answered (refused, or rolled back a failed transaction): it says what happened.
    if (driver->Connected()) {
      NoteTransactionState();
      throw;
    }
    // Let go of from inside the wait: the component has no driver, or another one, now.
    if (driver != FDriver) throw;
    // The line broke after COMMIT was sent: only the server knows, asked on a new connection.
    TCommitOutcome outcome = TCommitOutcome::Unknown;
    std::unique_ptr<TSqlConnection> asker;
    if (ticket && ticket->empty()) {
      outcome = TCommitOutcome::RolledBack;  // it wrote nothing
    } else if (ticket) {
      try {
        asker = CreateSqlConnection(FProtocol);
        asker->Connect(ConnectParams());
        outcome = asker->CommitOutcome(*ticket);
      } catch (...) {
        outcome = TCommitOutcome::Unknown;
      }
    }
    if (outcome != TCommitOutcome::Committed)
      TransactionLostBy(outcome == TCommitOutcome::RolledBack ? ConnectionLostText : CommitOutcomeUnknownText);
    // Saved: the connection that asked carries on in place of the broken one.
    driver->Disconnect();
    FDriver = std::move(asker);
    FLastServerError.clear();
    FLastSqlState.clear();
  }
  NoteTransactionState();
}

void TZAbstractConnection::NoteError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const ESqlError& x) {
    FLastServerError = x.Message();
    FLastSqlState = x.SqlState();
  } catch (...) {
  }
}

// ---- statements and transactions -----------------------------------------------------------------

TSqlExecResult TZAbstractConnection::Execute(std::string_view Sql, TSqlParams& Params) {
  return Run(Sql, Params, false, false);
}

TSqlExecResult TZAbstractConnection::ExecuteStreamed(std::string_view Sql, TSqlParams& Params) {
  return Run(Sql, Params, true, false);
}

TSqlExecResult TZAbstractConnection::ExecuteInSavepoint(std::string_view Sql, TSqlParams& Params, bool Streamed) {
  return Run(Sql, Params, Streamed, true);
}

TSqlExecResult TZAbstractConnection::Run(std::string_view Sql, TSqlParams& Params, bool Streamed, bool OwnSavepoint) {
  CheckConnected();
  // Its waiter may disconnect or reconnect this component: the driver stays until the call is over.
  const std::shared_ptr<TSqlConnection> driver = FDriver;
  const bool inTransaction = driver->InTransaction();
  TSqlExecResult r;
  if (inTransaction && SendsCommit(Sql)) {
    RunCommit([&] { r = driver->Execute(Sql, Params); });
  } else {
    try {
      auto* pg = OwnSavepoint && inTransaction ? dynamic_cast<TPgConnection*>(driver.get()) : nullptr;
      if (pg)
        r = pg->ExecuteInSavepoint(Sql, Params, Streamed);
      else
        r = Streamed ? driver->ExecuteStreamed(Sql, Params) : driver->Execute(Sql, Params);
    } catch (...) {
      DriverFailed(inTransaction);
      throw;
    }
    NoteTransactionState();
  }
  FLastServerError.clear();
  FLastSqlState.clear();
  return r;
}

bool TZAbstractConnection::UndoStatement(std::uint64_t Statement) {
  // A transaction already lost went with its statement, and the caller's failure says so.
  if (!FDriver || TransactionLost()) return true;
  const bool inTransaction = FOpenTransaction;
  if (!FDriver->UndoStatement(Statement)) return false;
  if (FDriver->Connected() || !inTransaction) return true;
  if (std::current_exception()) NoteError(std::current_exception());
  TransactionLostBy(ConnectionLostText);
  return true;
}

void TZAbstractConnection::UndoFailedStatement(std::uint64_t Statement) {
  if (UndoStatement(Statement)) return;
  // Called from the caller's catch block: its failure is told with what became of the work.
  try {
    throw;
  } catch (Exception& e) {
    e.SetMessage(e.Message() + "\n" + StatementKeptText);
  } catch (...) {
  }
}

std::int64_t TZAbstractConnection::ExecuteDirect(const std::string& Sql) {
  TSqlParams none;
  return Execute(Sql, none).RowsAffected;
}

void TZAbstractConnection::StartTransaction() {
  CheckConnected();
  if (!FAutoCommit) DatabaseError("Invalid operation in non AutoCommit mode", this);
  const std::shared_ptr<TSqlConnection> driver = FDriver;  // as in SavepointStep
  try {
    driver->StartTransaction();
  } catch (...) {
    DriverFailed(false);
    throw;
  }
  NoteTransactionState();
  if (OnStartTransaction.Assigned()) OnStartTransaction(this);
}

void TZAbstractConnection::CheckAlive(const std::string& NotOpenText) {
  CheckNotLost();
  if (Connected()) return;
  if (FDriver && FOpenTransaction) {
    FLastServerError.clear();
    TransactionLostBy(ConnectionLostText);
  }
  DatabaseError(NotOpenText, this);
}

void TZAbstractConnection::Commit() {
  CheckAlive("Invalid operation in AutoCommit mode");
  const bool inTransaction = FDriver->InTransaction();
  try {
    if (inTransaction) {
      RunCommit([&] { FDriver->Commit(); });
    } else {
      try {
        FDriver->Commit();
      } catch (...) {
        DriverFailed(false);
        throw;
      }
    }
    if (!FAutoCommit) FDriver->StartTransaction();
  } catch (...) {
    if (!FAutoCommit && Connected() && !FDriver->InTransaction()) FDriver->StartTransaction();
    NoteTransactionState();
    throw;
  }
  NoteTransactionState();
  if (OnCommit.Assigned()) OnCommit(this);
}

void TZAbstractConnection::Rollback() {
  CheckAlive("Invalid operation in AutoCommit mode");
  const bool inTransaction = FDriver->InTransaction();
  const std::shared_ptr<TSqlConnection> driver = FDriver;  // as in SavepointStep
  try {
    driver->Rollback();
    if (!FAutoCommit) FDriver->StartTransaction();
  } catch (...) {
    DriverFailed(inTransaction);
    throw;
  }
  NoteTransactionState();
  if (OnRollback.Assigned()) OnRollback(this);
}

bool TZAbstractConnection::InTransaction() const {
  return TransactionLost() || (Connected() && FDriver->InTransaction());
}

void TZAbstractConnection::SavepointStep(void (TSqlConnection::*Step)(std::string_view), const std::string& Name) {
  CheckAlive("Savepoint \"" + Name + "\": the connection is not open");
  if (!FDriver->InTransaction()) DatabaseError("Savepoint \"" + Name + "\" outside a transaction", this);
  // Its waiter may let go of the driver: it stays until the call is over (the call then fails).
  const std::shared_ptr<TSqlConnection> driver = FDriver;
  try {
    (driver.get()->*Step)(Name);
  } catch (...) {
    DriverFailed(true);
    throw;
  }
  NoteTransactionState();
}

void TZAbstractConnection::Savepoint(const std::string& Name) { SavepointStep(&TSqlConnection::Savepoint, Name); }
void TZAbstractConnection::RollbackToSavepoint(const std::string& Name) {
  SavepointStep(&TSqlConnection::RollbackToSavepoint, Name);
}
void TZAbstractConnection::ReleaseSavepoint(const std::string& Name) {
  SavepointStep(&TSqlConnection::ReleaseSavepoint, Name);
}

// ---- datasets ------------------------------------------------------------------------------------

TDataSet* TZAbstractConnection::DataSets(int Index) const {
  if (Index < 0 || Index >= int(FDataSets.size()))
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FDataSets[std::size_t(Index)];
}

void TZAbstractConnection::RegisterDataSet(TDataSet* DataSet) {
  if (std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end()) FDataSets.push_back(DataSet);
}

void TZAbstractConnection::UnregisterDataSet(TDataSet* DataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
  std::erase(FUnread, DataSet);
}

void TZAbstractConnection::OpenFailed(TDataSet* DataSet) {
  if (TransactionLost() && std::find(FUnread.begin(), FUnread.end(), DataSet) == FUnread.end())
    FUnread.push_back(DataSet);
}

std::vector<TDataSet*> TZAbstractConnection::TakeUnread() {
  std::vector<TDataSet*> list;
  std::swap(list, FUnread);
  return list;
}

void TZAbstractConnection::CloseAllDataSets() {
  // A copy: a dataset's close handlers may bind or free datasets.
  const std::vector<TDataSet*> list = FDataSets;
  for (TDataSet* ds : list)
    if (std::find(FDataSets.begin(), FDataSets.end(), ds) != FDataSets.end()) ds->Close();
}

}  // namespace qor
