#pragma once
// A scripted driver for tests of statement texts: it records every statement with the parameters
// it bound, and answers from a script of result sets, row counts, output values and errors.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/sql/sqldriver.h"

namespace qor {

// One statement the fake connection received.
struct TFakeStatement {
  std::string Sql;     // as passed to Execute
  TSqlParams Params;   // the parameters its markers named, in order of first use, with their values
};

// One answer of the script.
struct TFakeAnswer {
  // The answer is for the first statement whose text contains Match (case-insensitive); an empty
  // Match answers any statement.
  std::string Match{};
  std::vector<TSqlColumn> Columns{};  // a result set when not empty
  std::vector<std::vector<Variant>> Rows{};
  std::int64_t RowsAffected = -1;
  std::vector<std::pair<std::string, Variant>> Outputs{};  // written into output parameters by name
  std::string Error{};  // raises ESqlError with this text (and SqlState) when not empty
  std::string SqlState{};
  bool Persistent = false;  // answers every matching statement instead of the first one only
  bool BreaksLine = false;  // with Error: the connection is gone with it, as on a broken line

  // A column description for Columns.
  static TSqlColumn Col(std::string name, TSqlType type, int size = 0);
};

class TFakeConnection : public TSqlConnection {
 public:
  void Connect(const TSqlConnectParams& params) override;
  void Disconnect() noexcept override { FConnected = false; }
  bool Connected() const noexcept override { return FConnected; }

  // A statement without a matching answer returns no rows and RowsAffected 0.
  TSqlExecResult Execute(std::string_view sql, TSqlParams& params) override;
  using TSqlConnection::Execute;

  // Transactions are recorded as the statements "START TRANSACTION", "COMMIT" and "ROLLBACK".
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return FInTransaction; }

  std::string DriverName() const override { return "fake"; }

  void AddAnswer(TFakeAnswer answer) { FScript.push_back(std::move(answer)); }
  // The error Connect raises when not empty (a refused login).
  std::string ConnectError;
  // The error the next Commit raises after COMMIT went out, when not empty; with
  // BreakLineOnCommit the connection is gone with it, as when the line breaks before the answer.
  std::string CommitError;
  bool BreakLineOnCommit = false;
  const TSqlConnectParams& ConnectParams() const noexcept { return FConnectParams; }
  const std::vector<TFakeStatement>& Statements() const noexcept { return FLog; }
  // The statement texts alone, for comparing with a list.
  std::vector<std::string> StatementTexts() const;
  void ClearLog() { FLog.clear(); }

 private:
  bool FConnected = false;
  bool FInTransaction = false;
  TSqlConnectParams FConnectParams;
  std::deque<TFakeAnswer> FScript;
  std::vector<TFakeStatement> FLog;
};

}  // namespace qor
