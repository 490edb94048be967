#pragma once
// The query datasets over a connection component: the statement is a list of lines whose
// ":NAME" references become parameters; opening runs it and keeps the fetched rows in memory
// (sorted on the client by IndexFieldNames); an update object writes each posted or deleted row
// to the server at once through its insert, modify and delete statements, ":NAME" being the new
// value of field NAME and ":OLD_NAME" its old one. Values always travel as bound parameters.

#include <cstdint>
#include <string>

#include "platform/db/memds.h"
#include "platform/sql/sqltypes.h"

namespace qor {

class TStrings;
class TZAbstractConnection;
class TZUpdateSQL;
class TFiler;
class ISqlResultSet;

enum TZUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };

// A read-only query: Connection, SQL, Params, ExecSQL, the master link and its stored settings.
class TZAbstractRODataset : public TMemDataSet {
  QOR_CLASS(TZAbstractRODataset, TMemDataSet)
  explicit TZAbstractRODataset(TComponent* AOwner);
  ~TZAbstractRODataset() override;
  // Closes and leaves the connection while still whole.
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TZAbstractConnection* Connection() const noexcept { return FConnection; }
  // The number of the connection's transaction inside which the rows were last read or written
  // (TransactionSerial), 0 when outside one: rows of a transaction that was lost may be gone.
  std::uint64_t TouchedInTransaction() const noexcept { return FTouchedIn; }
  // Another connection closes the dataset first.
  void SetConnection(TZAbstractConnection* Value);
  // The statement. A change closes the dataset and, with ParamCheck, makes the parameter list
  // anew from the ":NAME" references (values of parameters that stay are kept).
  TStrings* SQL() const noexcept { return FSQL; }
  void SetSQL(TStrings* Value);
  bool ParamCheck() const noexcept { return FParamCheck; }
  void SetParamCheck(bool Value);
  TParam* ParamByName(std::string_view Name) const;

  // The statement is sent as written; preparing only marks the query prepared.
  void Prepare();
  void Unprepare();
  bool Prepared() const noexcept { return FPrepared; }
  void SetPrepared(bool Value);
  // Runs the statement without opening the dataset (rows it returns are dropped).
  virtual void ExecSQL();
  // The rows the last ExecSQL changed (-1 when the server did not say).
  std::int64_t RowsAffected() const noexcept { return FRowsAffected; }

  // Kept for stored forms and for the data layer, which sets and clears them; the master's
  // values reach the detail through DataSource and same-named parameters.
  const std::string& MasterFields() const noexcept { return FMasterFields; }
  void SetMasterFields(const std::string& v) { FMasterFields = v; }
  const std::string& LinkedFields() const noexcept { return FLinkedFields; }
  void SetLinkedFields(const std::string& v) { FLinkedFields = v; }
  TDataSource* MasterSource() const noexcept { return FMasterSource; }
  void SetMasterSource(TDataSource* Value);

  bool CanModify() const override { return false; }
  // Accepts the parameters stored as "ParamData" by older form texts.
  void DefineProperties(TFiler* Filer) override;

 protected:
  void InternalOpen() override;
  // The statement run and its rows taken (InternalOpen, which tells the connection of a failure).
  void OpenRows();
  void InternalClose() override;
  // The statement, still in its savepoint, is undone (see TZAbstractConnection::UndoStatement).
  void InternalOpenAbandoned() override;
  // The open's statement, kept in its savepoint while the open goes on (0: none).
  std::uint64_t FOpenedStatement = 0;
  void InternalInitFieldDefs() override;
  bool ReadsRowsOnOpen() const override { return true; }
  // Runs the statement again and takes its rows, keeping the position.
  void InternalRefresh() override;
  // The driver parameters of the statement, from Params.
  TSqlParams BuildParams() const;
  // Output parameters take what the driver returned.
  void ReturnParams(const TSqlParams& Values);
  void CheckConnection() const;
  // Field definitions from the columns of a result set.
  void DefineFields(const ISqlResultSet& Rows);
  void LoadRows(ISqlResultSet& Rows);
  virtual void SQLChanged();

 private:
  class TSQLLines;
  TZAbstractConnection* FConnection = nullptr;
  TStrings* FSQL;
  bool FParamCheck = true;
  bool FPrepared = false;
  std::int64_t FRowsAffected = -1;
  std::string FMasterFields, FLinkedFields;
  TDataSource* FMasterSource = nullptr;
  ISqlResultSet* FOpening = nullptr;  // the rows of the statement run by InternalOpen

 protected:
  // Notes the connection's transaction the rows now come from or go to.
  void NoteTouched() noexcept;
  std::uint64_t FTouchedIn = 0;
};

// A dataset whose rows can be edited: through its update object, at Post and Delete.
class TZAbstractDataset : public TZAbstractRODataset {
  QOR_CLASS(TZAbstractDataset, TZAbstractRODataset)
  explicit TZAbstractDataset(TComponent* AOwner) : TZAbstractRODataset(AOwner) {}
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TZUpdateSQL* UpdateObject() const noexcept { return FUpdateObject; }
  void SetUpdateObject(TZUpdateSQL* Value);
  // Rows are written when they are posted, so the cached-update calls are thin: ApplyUpdates
  // posts a pending edit, CancelUpdates cancels it.
  bool CachedUpdates() const noexcept { return FCachedUpdates; }
  void SetCachedUpdates(bool v) noexcept { FCachedUpdates = v; }
  void ApplyUpdates();
  void CancelUpdates();
  void CommitUpdates() {}
  bool UpdatesPending() const noexcept { return false; }

  // Only with an update object: without one nothing could write the rows to the server.
  bool CanModify() const override;

 protected:
  void InternalPost() override;
  void InternalDelete() override;
  // Runs the update object's statement for the current row: inside a savepoint on PostgreSQL
  // within a transaction, so a refused row leaves the transaction usable. A row the statement
  // returns gives its values back to the fields of the same names.
  void ApplyRow(TZUpdateKind Kind);

 private:
  TZUpdateSQL* FUpdateObject = nullptr;
  bool FCachedUpdates = false;
};

class TZQuery : public TZAbstractDataset {
  QOR_CLASS(TZQuery, TZAbstractDataset)
  explicit TZQuery(TComponent* AOwner) : TZAbstractDataset(AOwner) {}
};

// The statements that write a query's rows: dialect procedure calls or plain SQL.
class TZUpdateSQL : public TComponent {
  QOR_CLASS(TZUpdateSQL, TComponent)
  explicit TZUpdateSQL(TComponent* AOwner);
  ~TZUpdateSQL() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TStrings* InsertSQL() const noexcept { return FInsertSQL; }
  void SetInsertSQL(TStrings* v);
  TStrings* ModifySQL() const noexcept { return FModifySQL; }
  void SetModifySQL(TStrings* v);
  TStrings* DeleteSQL() const noexcept { return FDeleteSQL; }
  void SetDeleteSQL(TStrings* v);
  // Kept for stored forms: a row returned by the insert or modify statement refreshes the fields.
  TStrings* RefreshSQL() const noexcept { return FRefreshSQL; }
  void SetRefreshSQL(TStrings* v);
  TStrings* SQL(TZUpdateKind Kind) const;
  // Values for names that are neither fields nor "OLD_" fields.
  TParams* Params() const noexcept { return FParams; }

  // The dataset that uses this object (set by its UpdateObject).
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);

 private:
  TStrings* FInsertSQL;
  TStrings* FModifySQL;
  TStrings* FDeleteSQL;
  TStrings* FRefreshSQL;
  TParams* FParams;
  TDataSet* FDataSet = nullptr;
};

// The unit's start-up: registers the components and their published properties. Call after
// InitDBUnit.
void InitSqlUnit();

}  // namespace qor
