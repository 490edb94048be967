#pragma once
// In-memory tree lists for the data-aware tree: a table of rows (identifier, parent, text, flags)
// behind datasets that answer their parameters by position, as the database's lists do: the top
// level, the children of ":Ident", and the path from the top down to ":Ident" (":Root, :Ident").

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "platform/db/memds.h"

namespace qor::test {

struct TTreeRow {
  int ID;
  int Parent;  // 0: top level
  std::string Name;
  int Count = 1;
  int Enabled = 1;
  int Style = 0;
};

// The rows a dataset yields for its present parameters.
using TTreeQuery = std::function<std::vector<const TTreeRow*>(class TTreeDS*)>;

// A parameter control over the dataset's TParams.
class TTreeParams : public TDBControl {
  QOR_CLASS(TTreeParams, TDBControl)
  explicit TTreeParams(TCollection* Collection) : TDBControl(Collection) {}
  TCollection* GetParams() override;
  TFieldType GetParamDataType(TCollectionItem* P) override;
  std::string GetParamName(TCollectionItem* P) override;
  std::int32_t GetParamSize(TCollectionItem*) override { return 0; }
  Variant GetParamValue(TCollectionItem* P) override;
  void SetParamDataType(TCollectionItem* P, TFieldType V) override;
  void SetParamValue(TCollectionItem* P, const Variant& V) override;
};

class TTreeDS : public TMemDataSet, public IrParamDataSet {
  QOR_CLASS(TTreeDS, TMemDataSet)
  explicit TTreeDS(TComponent* AOwner);
  void BeforeDestruction() override;
  using TMemDataSet::GetParams;
  IPtr<IrDataParams> GetParams() override;
  void RefreshParams() override {}
  void ParamsChanged() override {}
  QOR_IINTERFACE_FORWARD(TMemDataSet)

  TTreeQuery Query;
  int Opens = 0;
  TTreeParams* Control = nullptr;

 protected:
  void InternalOpen() override;
};

// The table and its three lists, each behind a data source.
class TTreeData {
 public:
  explicit TTreeData(TComponent* Owner);
  std::vector<TTreeRow> Rows;
  TTreeDS *Roots, *Children, *Path;
  TDataSource *RootSrc, *ChildSrc, *PathSrc;
  const TTreeRow* Find(int ID) const;

 private:
  // Positions of the rows by identifier and by parent, made again when rows were added.
  void Index() const;
  mutable std::unordered_map<int, std::size_t> FById;
  mutable std::unordered_map<int, std::vector<std::size_t>> FByParent;
  mutable std::size_t FIndexed = std::size_t(-1);
};

void InitTreeFixtures();

}  // namespace qor::test
