#pragma once
// The base of every query dataset of the program: a query that answers the data layer's dataset
// interfaces and writes each statement it executes to the debug trace with its duration.

#include <string>

#include "data/qordbintf.h"
#include "platform/sql/zdataset.h"

namespace qor {

class TInterfacedZQuery : public TZQuery, public IConnectionRef, public IrDataSet, public IQueryControl {
  QOR_CLASS(TInterfacedZQuery, TZQuery)
  explicit TInterfacedZQuery(TComponent* AOwner) : TZQuery(AOwner) {}

  // IConnectionRef and IDataSetRef.
  TComponent* GetConnection() override;
  TDataSet* GetDataSet() override { return this; }
  // IrDataSet.
  void CancelUpdates() override { TZAbstractDataset::CancelUpdates(); }
  // On Oracle a FILTER parameter becomes the statement's WHERE clause; then the data is read
  // again.
  void Requery() override;
  void AfterReopen() override {}
  void ResetCache() override {}
  // IQueryControl.
  std::string GetSQLText() override;
  void SetSQLText(const std::string& Value) override;
  void SetParamCheck(bool Value) override { TZAbstractRODataset::SetParamCheck(Value); }
  void Prepare() override {}
  // Runs the statement between two trace lines, the second with its duration in seconds.
  void ExecSQL() override;
  void PrepareSQL() override {}

  // Close and Open with the controls disabled; they are enabled again whatever happens.
  void Reopen();
  QOR_IINTERFACE_FORWARD(TZQuery)
};

// Unit start-up: registers the class.
void InitQorZeosDBUnit();

}  // namespace qor
