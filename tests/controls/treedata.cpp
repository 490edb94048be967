/*
 * Puts three datasets in front of one table of rows: opening a dataset runs its query and appends
 * the rows found as records. The TTreeData constructor makes the datasets, parameters and queries,
 * and the queries find rows through maps that Index keeps. The queries hold the address of their
 * TTreeData, so it must stay in place while the datasets can be opened.
 */
#include "tests/controls/treedata.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/db/params.h"

namespace qor::test {

TCollection* TTreeParams::GetParams() { return GetDataSet() ? GetDataSet()->GetParams() : nullptr; }
TFieldType TTreeParams::GetParamDataType(TCollectionItem* P) { return static_cast<TParam*>(P)->DataType(); }
std::string TTreeParams::GetParamName(TCollectionItem* P) { return static_cast<TParam*>(P)->Name(); }
Variant TTreeParams::GetParamValue(TCollectionItem* P) { return static_cast<TParam*>(P)->Value(); }
void TTreeParams::SetParamDataType(TCollectionItem* P, TFieldType V) { static_cast<TParam*>(P)->SetDataType(V); }
void TTreeParams::SetParamValue(TCollectionItem* P, const Variant& V) { static_cast<TParam*>(P)->SetValue(V); }

TTreeDS::TTreeDS(TComponent* AOwner) : TMemDataSet(AOwner) {
  Control = TTreeParams::CreateFor<TTreeParams>(this);
  // The fields stand in the order in which InternalOpen lists its values; change both together.
  FieldDefs()->Add("NAME", ftString, 60);
  for (const char* n : {"ENABLED", "IMAGEINDEX", "SELECTEDINDEX", "STATEINDEX", "COUNT", "TEXTSTYLE", "ID", "PARENTID"})
    FieldDefs()->Add(n, ftInteger);
}

void TTreeDS::BeforeDestruction() {
  // The control works on this dataset, so it goes while the dataset is still whole.
  FreeAndNil(Control);
  TMemDataSet::BeforeDestruction();
}

IPtr<IrDataParams> TTreeDS::GetParams() { return IPtr<IrDataParams>(static_cast<IrDataParams*>(Control)); }

void TTreeDS::InternalOpen() {
  TMemDataSet::InternalOpen();
  ++Opens;
  if (!Query) return;
  for (const TTreeRow* r : Query(this))
    AppendRowValues({Variant(r->Name), Variant(r->Enabled), Variant(r->ID % 5), Variant(r->ID % 5 + 10), Variant(0),
                     Variant(r->Count), Variant(r->Style), Variant(r->ID),
                     r->Parent ? Variant(r->Parent) : Null()});
}

TTreeData::TTreeData(TComponent* Owner) {
  auto make = [&](TTreeDS*& ds, TDataSource*& src, std::initializer_list<const char*> params) {
    ds = New<TTreeDS>(Owner);
    for (const char* p : params) ds->Params()->CreateParam(ftUnknown, p, ptInput);
    src = New<TDataSource>(Owner);
    src->SetDataSet(ds);
  };
  make(Roots, RootSrc, {"Root"});
  make(Children, ChildSrc, {"Ident"});
  make(Path, PathSrc, {"Root", "Ident"});
  // The pointers lead into Rows, so they hold only until a row is added.
  auto childrenOf = [this](int id) {
    Index();
    std::vector<const TTreeRow*> out;
    auto it = FByParent.find(id);
    if (it != FByParent.end())
      for (std::size_t i : it->second) out.push_back(&Rows[i]);
    return out;
  };
  Roots->Query = [childrenOf](TTreeDS*) { return childrenOf(0); };
  Children->Query = [childrenOf](TTreeDS* ds) {
    // An unset Ident gives no rows, not the top level.
    const Variant p = ds->Params()->Items(0)->Value();
    return p.IsEmpty() || p.IsNull() ? std::vector<const TTreeRow*>{} : childrenOf(p.AsInteger());
  };
  Path->Query = [this](TTreeDS* ds) {
    std::vector<const TTreeRow*> out;
    const Variant p = ds->Params()->Items(1)->Value();
    if (p.IsEmpty() || p.IsNull()) return out;
    // Climbs from the row to the top, then reverses. An unknown identifier gives an empty path.
    for (const TTreeRow* r = Find(p.AsInteger()); r; r = r->Parent ? Find(r->Parent) : nullptr) out.push_back(r);
    std::reverse(out.begin(), out.end());
    return out;
  };
}

void TTreeData::Index() const {
  // Only the number of rows is compared, so editing an ID or Parent in place leaves the maps as
  // they were.
  if (FIndexed == Rows.size()) return;
  FById.clear();
  FByParent.clear();
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    // For a repeated ID the first row wins here, while the parent map lists both.
    FById.emplace(Rows[i].ID, i);
    FByParent[Rows[i].Parent].push_back(i);
  }
  FIndexed = Rows.size();
}

const TTreeRow* TTreeData::Find(int ID) const {
  Index();
  auto it = FById.find(ID);
  return it == FById.end() ? nullptr : &Rows[it->second];
}

void InitTreeFixtures() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTreeParams>();
  DefineClass<TTreeDS>().Implements<IrParamDataSet>();
}

}  // namespace qor::test
