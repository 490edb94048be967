// The report datasets: made by the environment's dataset factory and set up through the data
// layer's interfaces, so every dataset class of the data layer answers without an adapter.

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qorsqlclasses.h"
#include "platform/db/db.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"

namespace qor {

namespace {

constexpr std::int32_t DataSetKindQuery = 3;
constexpr std::int32_t DataSetKindProc = 1;
constexpr std::int32_t DataSetKindTable = 0;

TDataSet* MakeDataSet(TRF* rf, std::int32_t kind) {
  if (!RootEnv || !RootEnv->DataSets) throw EDatabaseError("No dataset factory is installed");
  TDataSet* ds = RootEnv->DataSets->CreateDataSet(kind, rf->DataOwner);
  if (!ds) throw EDatabaseError("The dataset factory made no dataset of kind " + std::to_string(kind));
  return ds;
}

}  // namespace

void SetupReportQuery(TRF* rf, TDataSet* ds) {
  ds->Close();
  IPtr<ILocationControl> location;
  IPtr<IConnName> conn;
  if (GetIntfEx(ds, location)) location->SetListID("QOR");
  else if (GetIntfEx(ds, conn)) conn->SetConnName(rf->DatabaseName);
  // The declared Prepare carries no time-out: the run form keeps SQLTimeOut for the data layer.
  IPtr<IQueryControl> query;
  if (GetIntfEx(ds, query)) query->Prepare();
}

void SetupReportProc(TRF* rf, const std::string& procName, TDataSet* ds) {
  SetupReportQuery(rf, ds);
  IPtr<IDataSetControl> control;
  if (GetIntfEx(ds, control)) control->SetObjectName(procName);
}

TDataSet* CreateReportQuery(TRF* rf) {
  TDataSet* ds = MakeDataSet(rf, DataSetKindQuery);
  SetupReportQuery(rf, ds);
  return ds;
}

TDataSet* CreateReportProc(TRF* rf, const std::string& procName) {
  TDataSet* ds = MakeDataSet(rf, DataSetKindProc);
  SetupReportProc(rf, procName, ds);
  return ds;
}

TDataSet* CreateReportTable(TRF* rf, const std::string& tableName) {
  TDataSet* ds = MakeDataSet(rf, DataSetKindTable);
  try {
    SetupReportQuery(rf, ds);
    auto* table = dynamic_cast<TQORZeosTLocation*>(ds);
    if (!table) throw EDatabaseError("The dataset factory made no table dataset");
    table->SetTableName(tableName);
    // The keys want the table's fields only: a table of a million rows must not be read for them.
    IPtr<IQueryControl> query;
    if (GetIntfEx(ds, query)) {
      std::string sql = query->GetSQLText();
      while (!sql.empty() && static_cast<unsigned char>(sql.back()) <= ' ') sql.pop_back();
      query->SetSQLText(sql + " WHERE 1=0");
    }
  } catch (...) {
    Free(ds);
    throw;
  }
  return ds;
}

}  // namespace qor
