#pragma once
// What the data-layer tests share: in-memory datasets made of the system's field classes, a data
// link that records the data events it hears, and a fake transaction control that records what a
// guard starts, commits and undoes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qorfields.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"

namespace qor::test {

struct TFieldSpec {
  std::string Name;
  TFieldType Type;
  int Size = 0;
};

// An open in-memory dataset owned by Owner whose fields are of the system's classes (DS: a
// dataset of another class to shape instead of a new one).
TMemDataSet* MakeDataSet(TComponent* Owner, const std::vector<TFieldSpec>& Fields, TMemDataSet* DS = nullptr);

// Records the data events that reach it through its data source.
class TEventLink : public TDataLink {
  QOR_CLASS(TEventLink, TDataLink)
  std::vector<TDataEvent> Events;
  std::vector<std::intptr_t> Infos;
  void Clear() {
    Events.clear();
    Infos.clear();
  }
  int CountOf(TDataEvent E) const;

 protected:
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
};

// A transaction control (and optionally savepoints) that writes each call into Log.
class TFakeTrn : public TComponent, public ITransactionControl, public ITrnSavepoints {
  QOR_CLASS(TFakeTrn, TComponent)
  explicit TFakeTrn(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::string> Log;
  bool Open = false;
  bool FailCommit = false;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override { return Open; }
  void Savepoint(const std::string& Name) override { Log.push_back("savepoint " + Name); }
  void RollbackToSavepoint(const std::string& Name) override { Log.push_back("rollback to " + Name); }
  void ReleaseSavepoint(const std::string& Name) override { Log.push_back("release " + Name); }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// The same without savepoints.
class TBareTrn : public TComponent, public ITransactionControl {
  QOR_CLASS(TBareTrn, TComponent)
  explicit TBareTrn(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::string> Log;
  void StartTransaction() override { Log.push_back("start"); }
  void Commit() override { Log.push_back("commit"); }
  void Rollback() override { Log.push_back("rollback"); }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// A parameter control over a dataset's TParams (the base control knows no parameter type).
class TParamsControl : public TDBControl {
  QOR_CLASS(TParamsControl, TDBControl)
  explicit TParamsControl(TCollection* Collection) : TDBControl(Collection) {}
  static TParamsControl* Create(TDataSet* DataSet) { return CreateFor<TParamsControl>(DataSet); }
  TCollection* GetParams() override { return GetDataSet() ? GetDataSet()->GetParams() : nullptr; }
  TFieldType GetParamDataType(TCollectionItem* P) override { return static_cast<TParam*>(P)->DataType(); }
  std::string GetParamName(TCollectionItem* P) override { return static_cast<TParam*>(P)->Name(); }
  std::int32_t GetParamSize(TCollectionItem* P) override { return static_cast<TParam*>(P)->Size(); }
  Variant GetParamValue(TCollectionItem* P) override { return static_cast<TParam*>(P)->Value(); }
  void SetParamDataType(TCollectionItem* P, TFieldType V) override { static_cast<TParam*>(P)->SetDataType(V); }
  void SetParamValue(TCollectionItem* P, const Variant& V) override { static_cast<TParam*>(P)->SetValue(V); }
};

// A field description with free parameters that answers IrDisplayedFieldDesc.
class TParamFieldDesc : public TFieldDesc, public IrDisplayedFieldDesc {
  QOR_CLASS(TParamFieldDesc, TFieldDesc)
  explicit TParamFieldDesc(TCollection* Collection) : TFieldDesc(Collection) {}
  std::string GetName() override { return TFieldDesc::GetName(); }
  std::string GetCaption() override { return Caption(); }
  IPtr<IrCellDesc> GetCellDesc(bool) override { return nullptr; }
  std::string GetFieldHint() override { return {}; }
  std::int32_t GetImageDisplay() override { return 0; }
  TStrings* GetParamValues() override { return ParamValues(); }
  QOR_IINTERFACE_FORWARD(TFieldDesc)
};

// A component owner for one test; frees what it owns.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override { Root = New<TComponent>(nullptr); }
  void TearDown() override { FreeAndNil(Root); }
  TComponent* Root = nullptr;
};

void InitDataFixtures();

}  // namespace qor::test
