#pragma once
// Plain routines that reach the program's dataset services from any dataset or component through
// the data layer's interfaces, answering a neutral value when the object offers none; the dialect
// rewrites of procedure-call texts; datasets made through the environment's dataset factory.

#include <cstdint>
#include <string>

#include "data/qordbintf.h"

namespace qor {

class TComponent;
class TDataSet;
class TDataSource;
class TStream;

// Parameters (IrParamDataSet). The ...ByIndex routines and the name routines that must find the
// parameter (GetParamValue, GetParamDataType, SetParamDataType, SetDataParamStream) raise the
// collection's error for a missing one; the Is... routines, DataSetParamExists and
// SetDataParamValue never do.
std::int32_t GetParamCount(TDataSet* DataSet);
std::string GetParamName(TDataSet* DataSet, std::int32_t Index);
Variant GetParamValueByIndex(TDataSet* DataSet, std::int32_t Index);
Variant GetParamValue(TDataSet* DataSet, const std::string& Name);
TFieldType GetParamDataTypeByIndex(TDataSet* DataSet, std::int32_t Index);
TFieldType GetParamDataType(TDataSet* DataSet, const std::string& Name);
std::int32_t GetParamSizeByIndex(TDataSet* DataSet, std::int32_t Index);
void SetParamDataType(TDataSet* DataSet, const std::string& Name, TFieldType DataType);
void SetParamDataTypeByIndex(TDataSet* DataSet, std::int32_t Index, TFieldType DataType);
void SetParamSizeByIndex(TDataSet* DataSet, std::int32_t Index, std::int32_t Size);
bool IsParamValueByIndex(TDataSet* DataSet, std::int32_t Index, const Variant& Value, TFieldType DataType);
bool IsParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType DataType);
bool DataSetParamExists(TDataSet* DataSet, const std::string& Name);
// The item takes DataType (or the Variant's type when ftUnknown) before the value.
void SetDataParamValueByIndex(TDataSet* DataSet, std::int32_t Index, const Variant& Value, TFieldType DataType);
void SetDataParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType DataType);
void SetDataParamStream(TDataSet* DataSet, const std::string& ParamName, TStream* Stream);
void SetDataSetParamText(TDataSet* DataSet, const std::string& Text);
void ClearDataSetParams(TDataSet* DataSet);
void RefreshDataSetParams(TDataSet* DataSet);
void DataSetParamsChanged(TDataSet* DataSet);
void SetLookupKeys(TDataSet* DataSet, std::string& KeyFields, Variant& KeyValues, const Variant& Extra);

// The selected procedure (ISelectProc).
std::string GetProcText(TDataSet* DataSet);
void SetProcText(TDataSet* DataSet, const std::string& Text);
std::string GetProcName(TDataSet* DataSet);
// Only the first word of the trimmed name.
void SetProcName(TDataSet* DataSet, const std::string& Name);
std::string GetProcParams(TDataSet* DataSet);
void SetProcParams(TDataSet* DataSet, const std::string& Params);
std::string GetDataSetProcParams(TDataSet* DataSet);
void SetDataSetProcParams(TDataSet* DataSet, const std::string& Params);

// IrDataSet, IQueryControl, ITransactionControl, ILocationControl, IrListDesc.
void ClearDataSetCache(TDataSet* DataSet);
// Only an open dataset.
void RefreshDataSet(TDataSet* DataSet);
void UpdateDataSetView(TDataSet* DataSet);
std::string GetQuerySQL(TDataSet* DataSet);
void SetQuerySQL(TDataSet* DataSet, const std::string& SQL);
// The statement in the server's dialect (SQL Server: wrapped in its own transaction; PostgreSQL:
// an "EXEC name args" call becomes a function select), then PrepareSQL and ExecSQL. The rewritten
// text stays, so a second call runs it unchanged.
void ExecQuerySQL(TDataSet* DataSet);
void CommitTransactions(TObject* Object);
void RollbackTransactions(TObject* Object);
std::string GetDataSetListID(TDataSet* DataSet);
void SetDataSetListID(TDataSet* DataSet, const std::string& ListID);
std::string GetDataSetListName(TDataSet* DataSet);

// A call text "EXEC name args" split into the name and the argument text; false without
// arguments.
bool SplitExecSQL(const std::string& SQL, std::string& Name, std::string& Args);
// On PostgreSQL a text beginning with "EXEC " (any letter case) becomes
// "select * from name(args)" (args cut at "; EXEC"); any other text stays.
std::string DialectExecSQL(const std::string& SQL);

// Through the environment's dataset factory (kinds 3, 4, 5); nil without one.
TDataSet* CreateQueryDataSet(TComponent* Owner);
TDataSet* CreateSelectProcDataSet(TComponent* Owner);
TDataSet* CreateSPListDataSet(TComponent* Owner);
// A stored-procedure list dataset named Name, bound to ListID, with MasterSource as its
// DataSource (or MasterSource), ProcParams and UniqueKeyFields; nil for a nil owner or when no
// dataset was made.
TDataSet* CreateListDataSet(TComponent* Owner, const std::string& Name, const std::string& ListID,
                            const std::string& ProcParams, const std::string& UniqueKeyFields, TComponent* MasterSource);
// Owned by the data source's owner, and the data source's dataset.
TDataSet* CreateListDataSetFor(TDataSource* DataSource, const std::string& Name, const std::string& ListID,
                               const std::string& ProcParams, const std::string& UniqueKeyFields, TComponent* MasterSource);
// The master is found by its path from the running script object's component.
TDataSet* CreateListDataSetByPath(TDataSource* DataSource, const std::string& Name, const std::string& ListID,
                                  const std::string& ProcParams, const std::string& UniqueKeyFields,
                                  const std::string& MasterPath);
TDataSet* GetSourceDataSet(TDataSource* DataSource);

// A pair of key values: a selected record handed between list controls, frames and object
// scripts (a folder and an item in it, or an unassigned first key and the item alone).
class TTwoKeys : public TObject {
  QOR_CLASS(TTwoKeys, TObject)
  TTwoKeys() = default;
  TTwoKeys(const Variant& AKey1, const Variant& AKey2) : Key1(AKey1), Key2(AKey2) {}
  Variant Key1;
  Variant Key2;
};

}  // namespace qor
