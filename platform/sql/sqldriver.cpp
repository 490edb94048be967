/*
 * Holds what the drivers share: naming of types, lookup of parameters and columns, parsing of a
 * connection text, savepoints, error state, and the choice of a driver by protocol.
 * CreateSqlConnection makes the connection object without opening it. The base class methods build
 * plain SQL and send it through the virtual Execute, so a driver supplies only the execution.
 * ExecInSavepoint is built in turn on the savepoint methods. Wait scopes form a stack per thread,
 * linked through the scope objects themselves.
 */
#include "platform/sql/sqldriver.h"

#include <algorithm>
#include <atomic>

#include "platform/rtl/clock.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/ocidriver.h"
#include "platform/sql/odbcdriver.h"
#include "platform/sql/pgdriver.h"

namespace qor {

const char* SqlTypeName(TSqlType t) noexcept {
  switch (t) {
    case TSqlType::Unknown: return "Unknown";
    case TSqlType::String: return "String";
    case TSqlType::Smallint: return "Smallint";
    case TSqlType::Integer: return "Integer";
    case TSqlType::Word: return "Word";
    case TSqlType::Boolean: return "Boolean";
    case TSqlType::Float: return "Float";
    case TSqlType::Currency: return "Currency";
    case TSqlType::BCD: return "BCD";
    case TSqlType::Date: return "Date";
    case TSqlType::Time: return "Time";
    case TSqlType::DateTime: return "DateTime";
    case TSqlType::Bytes: return "Bytes";
    case TSqlType::VarBytes: return "VarBytes";
    case TSqlType::AutoInc: return "AutoInc";
    case TSqlType::Blob: return "Blob";
    case TSqlType::Memo: return "Memo";
    case TSqlType::Graphic: return "Graphic";
    case TSqlType::FixedChar: return "FixedChar";
    case TSqlType::WideString: return "WideString";
    case TSqlType::Largeint: return "Largeint";
    case TSqlType::Guid: return "Guid";
    case TSqlType::FMTBcd: return "FMTBcd";
  }
  // Reached only by a value outside the cases above; the switch has no default, so a compiler
  // warning about unhandled enumerators can point at a new type without a name.
  return "Unknown";
}

bool IsBinarySqlType(TSqlType t) noexcept {
  return t == TSqlType::Bytes || t == TSqlType::VarBytes || t == TSqlType::Blob || t == TSqlType::Graphic;
}

// The first match wins when a name occurs twice. The pointer leads into params itself, so it must
// not be kept past a change that moves the elements.
TSqlParam* FindSqlParam(TSqlParams& params, std::string_view name) {
  for (auto& p : params)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TSqlParam* FindSqlParam(const TSqlParams& params, std::string_view name) {
  for (auto& p : params)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

TSqlParamIndex::TSqlParamIndex(const TSqlParams& params)
    : TNameIndex<const TSqlParam>([](const TSqlParam& p) { return std::string_view(p.Name); }) {
  for (const TSqlParam& p : params) Add(&p);
}

std::string TSqlConnectParams::Property(std::string_view key, std::string_view def) const {
  for (auto& [k, v] : Properties)
    if (SameText(k, key)) return v;
  return std::string(def);
}

// Later items overwrite earlier ones for the known keys, while unknown keys pile up in Properties,
// where Property returns the first. Keys are trimmed but values are kept with their spaces, and
// there is no quoting, so a value cannot contain a semicolon.
TSqlConnectParams TSqlConnectParams::FromText(std::string_view text) {
  TSqlConnectParams p;
  std::size_t pos = 0;
  // The bound is inclusive so that the scan ends after the last item: for "Host=a;Port=5432;" (17
  // characters) the positions are 0, 7 and 17, the last giving an empty item that is skipped, and
  // then 18 ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    pos = end + 1;
    // Only the first equals sign splits the item, so a value may contain others.
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (!Trim(item).empty())
        throw EDatabaseError(Format("Connection text item \"%s\" is not Key=Value", {std::string(item)}));
      continue;
    }
    std::string key = Trim(item.substr(0, eq));
    std::string value(item.substr(eq + 1));
    if (SameText(key, "HostName") || SameText(key, "Host"))
      p.HostName = value;
    else if (SameText(key, "Port")) {
      std::int32_t port = 0;
      if (!TryStrToInt(Trim(value), port) || port < 0 || port > 65535)
        throw EDatabaseError(Format("Invalid port \"%s\" in the connection text", {value}));
      p.Port = port;
    } else if (SameText(key, "Database"))
      p.Database = value;
    else if (SameText(key, "User") || SameText(key, "UserName"))
      p.User = value;
    else if (SameText(key, "Password"))
      p.Password = value;
    else if (SameText(key, "Protocol"))
      p.Protocol = value;
    else if (SameText(key, "Catalog"))
      p.Catalog = value;
    else if (SameText(key, "LibraryLocation"))
      p.LibraryLocation = value;
    else
      p.Properties.emplace_back(std::move(key), std::move(value));
  }
  return p;
}

int ISqlResultSet::FindColumn(std::string_view name) const {
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i)
    if (SameText(Column(i).Name, name)) return i;
  return -1;
}

// The general road for a driver without a typed one: a NULL too arrives through Value, as a Null
// Variant. One Variant serves all columns, so a writer must copy what it wants to keep.
void ISqlResultSet::ReadRowTo(ISqlRowWriter& into) const {
  Variant v;
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i) {
    ReadValue(i, v);
    into.Value(i, v);
  }
}

// The texts are stored before the throw, so a handler can already read them from the connection.
void TSqlConnection::RaiseError(ESqlError error) {
  FLastErrorText = error.Message();
  FLastSqlState = error.SqlState();
  throw error;
}

// The name is pasted into the SQL text, as a savepoint name cannot be a bound parameter; this
// check keeps it a single identifier. "qor_row_12" passes, while "1a", "a b" and an empty name are
// refused.
void TSqlConnection::CheckSavepointName(std::string_view name) {
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) ok = false;
  if (!ok) throw EDatabaseError(Format("Invalid savepoint name \"%s\"", {std::string(name)}));
}

void TSqlConnection::CheckConnected() const {
  if (!Connected()) throw EDatabaseError("The database connection is not open");
}

const char* const kConnectionBusyText =
    "Соединение с базой данных занято: другой запрос на нём ещё ждёт ответа сервера. Повторите действие, "
    "когда он завершится.";

// Thrown directly and not through RaiseError, so the refused call leaves the last error texts of
// the connection as they were.
void TSqlConnection::CheckNotWaiting() const {
  if (Waiting()) throw ESqlError(kConnectionBusyText, "HY010", kConnectionBusyText);
}

TCommitOutcome TSqlConnection::CommitOutcome(const std::string&) { return TCommitOutcome::Unknown; }

namespace {
// The first column of the first row as text; empty for no row or Null.
std::string FirstText(TSqlExecResult& r) {
  if (!r.ResultSet || !r.ResultSet->Next() || r.ResultSet->IsNull(0)) return {};
  return r.ResultSet->Value(0).AsString();
}
}  // namespace

std::optional<std::string> TSqlConnection::PgCommitTicket() {
  // A transaction that wrote nothing has no id, and asks for none: it has nothing to lose.
  try {
    TSqlExecResult r = Execute("SELECT txid_current_if_assigned()::text");
    return FirstText(r);
  } catch (...) {
    // A lost line is the caller's to handle; on a live connection the failed question only means
    // no ticket, and its error is cleared so that it is not taken for the transaction's.
    if (!Connected()) throw;
    ClearError();
    return std::nullopt;
  }
}

TCommitOutcome TSqlConnection::PgCommitOutcome(const std::string& ticket) {
  if (ticket.empty()) return TCommitOutcome::RolledBack;
  // A COMMIT that never reached the server leaves its transaction in progress until the server
  // notices the broken line and rolls it back: asked again for a few seconds.
  constexpr int Tries = 50;
  // 50 tries with 100 ms between them make about 5 seconds of pauses, besides the time of the
  // queries.
  constexpr std::uint32_t PauseMs = 100;
  for (int i = 0; i < Tries; ++i) {
    TSqlParams id{TSqlParam("ID", Variant(ticket))};
    TSqlExecResult r = Execute("SELECT txid_status(CAST(:ID AS bigint))", id);
    const std::string status = FirstText(r);
    if (status == "committed") return TCommitOutcome::Committed;
    if (status == "aborted") return TCommitOutcome::RolledBack;
    // Includes the empty text FirstText gives for NULL, which the server answers for a transaction
    // too old for its status to be known.
    if (status != "in progress") return TCommitOutcome::Unknown;
    Sleep(PauseMs);
  }
  return TCommitOutcome::Unknown;
}

void TSqlConnection::Savepoint(std::string_view name) {
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
  Execute("SAVEPOINT " + std::string(name));
}

// The savepoint itself survives the rollback, so it still has to be released or rolled back to
// again.
void TSqlConnection::RollbackToSavepoint(std::string_view name) {
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
  Execute("ROLLBACK TO SAVEPOINT " + std::string(name));
}

void TSqlConnection::ReleaseSavepoint(std::string_view name) {
  CheckSavepointName(name);
  if (!InTransaction()) throw EDatabaseError("A savepoint needs an explicit transaction");
  Execute("RELEASE SAVEPOINT " + std::string(name));
}

// The first matching test wins, so the order counts: "odbc-postgres" gets the libpq driver, not
// ODBC.
std::unique_ptr<TSqlConnection> CreateSqlConnection(std::string_view protocol) {
  if (ContainsText(protocol, "postgres")) return std::make_unique<TPgConnection>();
  if (ContainsText(protocol, "oracle") || ContainsText(protocol, "oci")) return std::make_unique<TOciConnection>();
  if (ContainsText(protocol, "mssql") || ContainsText(protocol, "odbc") || ContainsText(protocol, "ado") ||
      ContainsText(protocol, "sybase") || ContainsText(protocol, "freetds"))
    return std::make_unique<TOdbcConnection>();
  if (ContainsText(protocol, "fake")) return std::make_unique<TFakeConnection>();
  throw EDatabaseError(Format("Unknown database protocol \"%s\"", {std::string(protocol)}));
}

namespace {
thread_local TSqlWaitScope* tWaitScope = nullptr;
}  // namespace

// Scopes must end in the reverse order of their making, on the same thread, because the destructor
// puts FOuter back without looking at what is in force.
TSqlWaitScope::TSqlWaitScope(TWaiter waiter, std::function<void()> ended)
    : FWaiter(std::move(waiter)), FEnded(std::move(ended)), FOuter(tWaitScope) {
  tWaitScope = this;
}

TSqlWaitScope::~TSqlWaitScope() { tWaitScope = FOuter; }

bool TSqlWaitScope::Active() noexcept { return tWaitScope != nullptr; }

// An inner scope with an empty waiter hides the outer one: the answer is false and the outer
// waiter is not asked.
bool TSqlWaitScope::CancelRequested(std::uint64_t waited) {
  return tWaitScope && tWaitScope->FWaiter && tWaitScope->FWaiter(waited);
}

void TSqlWaitScope::WaitEnded() {
  if (tWaitScope && tWaitScope->FEnded) tWaitScope->FEnded();
}

void ExecInSavepoint(TSqlConnection& connection, const std::function<void()>& action) {
  if (!connection.InTransaction()) {
    action();
    return;
  }
  static std::atomic<unsigned> counter{0};
  // The counter is shared by the whole process, so nested calls get different names and an inner
  // savepoint does not shadow an outer one.
  const std::string name = "qor_row_" + std::to_string(++counter);
  // Outside the try: when the savepoint cannot be set, the action has not run and there is nothing
  // to undo.
  connection.Savepoint(name);
  try {
    action();
    // A statement that ended the transaction (COMMIT, ROLLBACK) took the savepoint with it.
    if (!connection.InTransaction()) return;
    // A release that fails leaves the row's work in the transaction: it is undone as a failed row's.
    connection.ReleaseSavepoint(name);
  } catch (...) {
    // Nothing to go back to once the transaction has ended: the failure is told as it is.
    if (!connection.InTransaction()) throw;
    // The row's own failure is what the caller must see. An undo that fails leaves the row's work
    // in a transaction that would commit it: the connection goes with it (a lost connection's
    // recovery takes over).
    bool undone = true;
    try {
      connection.RollbackToSavepoint(name);
    } catch (...) {
      undone = false;
      connection.Disconnect();
    }
    try {
      // A failure here is swallowed, since the row's work is already undone and the savepoint left
      // behind ends with the transaction.
      if (undone) connection.ReleaseSavepoint(name);
    } catch (...) {
    }
    // The inner handlers have finished by now, so this raises the action's or the release's own
    // error, not one from the undo.
    throw;
  }
}

}  // namespace qor
