/*
 * Plays back a prepared script in place of a database server. Execute logs the statement with
 * copies of the parameters its markers name, then takes the first script entry that fits the text
 * and turns it into an error, or into output values, a result set and a row count. Transaction
 * calls go into the same log, so statements and transaction borders can be compared as one ordered
 * list.
 */
#include "platform/sql/fakedriver.h"

#include <utility>

#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqlparse.h"

namespace qor {

namespace {

class TFakeResultSet final : public ISqlResultSet {
 public:
  TFakeResultSet(std::vector<TSqlColumn> cols, std::vector<std::vector<Variant>> rows)
      : FColumns(std::move(cols)), FRows(std::move(rows)) {}

  int ColumnCount() const override { return int(FColumns.size()); }
  const TSqlColumn& Column(int index) const override {
    CheckColumn(index);
    return FColumns[std::size_t(index)];
  }
  bool Next() override {
    // FRow starts at -1, before the first row, and stops at the row count. With two rows it goes
    // 0, 1, 2 and then stays at 2, so further calls keep returning false and Cell finds no current
    // row.
    if (FRow < std::int64_t(FRows.size())) ++FRow;
    return FRow < std::int64_t(FRows.size());
  }
  Variant Value(int column) const override { return Cell(column); }
  bool IsNull(int column) const override { return Cell(column).IsNull(); }
  std::int64_t RowCount() const override { return std::int64_t(FRows.size()); }

 private:
  void CheckColumn(int index) const {
    if (index < 0 || index >= int(FColumns.size()))
      throw EDatabaseError(Format("Column index %d out of range (0..%d)", {index, int(FColumns.size()) - 1}));
  }
  const Variant& Cell(int column) const {
    CheckColumn(column);
    if (FRow < 0 || FRow >= std::int64_t(FRows.size())) throw EDatabaseError("The result set has no current row");
    const auto& row = FRows[std::size_t(FRow)];
    // A script row may be shorter than the column list; its missing cells read as null.
    if (std::size_t(column) >= row.size()) return FNull;
    return row[std::size_t(column)];
  }

  std::vector<TSqlColumn> FColumns;
  std::vector<std::vector<Variant>> FRows;
  std::int64_t FRow = -1;
  // A member rather than a temporary, because Cell returns a reference.
  Variant FNull = Null();
};

}  // namespace

TSqlColumn TFakeAnswer::Col(std::string name, TSqlType type, int size) {
  TSqlColumn c;
  c.Name = std::move(name);
  c.DataType = type;
  c.ServerType = SqlTypeName(type);
  c.Size = size;
  return c;
}

void TFakeConnection::Connect(const TSqlConnectParams& params) {
  FConnectParams = params;
  ClearError();
  if (!ConnectError.empty()) RaiseError(ESqlError(ConnectError, "28000", ConnectError));
  FConnected = true;
}

TSqlExecResult TFakeConnection::Execute(std::string_view sql, TSqlParams& params) {
  CheckConnected();
  ClearError();
  TFakeStatement st;
  st.Sql = std::string(sql);
  // The parse serves only to find the names; the log keeps the text as passed. An unknown name
  // throws before anything is logged or an answer is used up.
  for (auto& name : ParseSqlParams(sql, TSqlMarkerStyle::Dollar).Names) {
    const TSqlParam* p = FindSqlParam(params, name);
    if (!p) throw EDatabaseError(Format("Parameter \"%s\" not found", {name}));
    st.Params.push_back(*p);
  }
  FLog.push_back(std::move(st));

  TSqlExecResult result;
  result.RowsAffected = 0;
  for (auto it = FScript.begin(); it != FScript.end(); ++it) {
    if (!it->Match.empty() && !ContainsText(sql, it->Match)) continue;
    // A one-time answer leaves the script before it is acted on, so it is spent even when it
    // raises an error. The erase invalidates the iterator, so the loop must not go on after this
    // entry.
    TFakeAnswer a = it->Persistent ? *it : std::move(*it);
    if (!a.Persistent) FScript.erase(it);
    if (!a.Error.empty()) {
      if (a.BreaksLine) FConnected = false;
      RaiseError(ESqlError(a.Error, a.SqlState, a.Error));
    }
    // An output name that matches no parameter is skipped.
    for (auto& [name, value] : a.Outputs)
      if (TSqlParam* p = FindSqlParam(params, name)) p->Value = value;
    if (!a.Columns.empty())
      result.ResultSet = std::make_unique<TFakeResultSet>(std::move(a.Columns), std::move(a.Rows));
    result.RowsAffected = a.RowsAffected;
    break;
  }
  return result;
}

void TFakeConnection::StartTransaction() {
  CheckConnected();
  if (FInTransaction) throw EDatabaseError("A transaction is already active");
  FLog.push_back({"START TRANSACTION", {}});
  FInTransaction = true;
}

void TFakeConnection::Commit() {
  CheckConnected();
  if (!FInTransaction) throw EDatabaseError("No transaction is active");
  FLog.push_back({"COMMIT", {}});
  // Cleared before the scripted error is raised, so a failed commit leaves no transaction open
  // either.
  FInTransaction = false;
  if (CommitError.empty()) return;
  // The exchange empties CommitError, so the error hits one commit and the following one succeeds.
  const std::string error = std::exchange(CommitError, {});
  if (BreakLineOnCommit) FConnected = false;
  RaiseError(ESqlError(error, "08006", error));
}

void TFakeConnection::Rollback() {
  CheckConnected();
  if (!FInTransaction) throw EDatabaseError("No transaction is active");
  FLog.push_back({"ROLLBACK", {}});
  FInTransaction = false;
}

std::vector<std::string> TFakeConnection::StatementTexts() const {
  std::vector<std::string> out;
  for (auto& s : FLog) out.push_back(s.Sql);
  return out;
}

}  // namespace qor
