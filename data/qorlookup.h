#pragma once
// Lookup datasets and the process-wide dataset factory. Every target list of a lookup gets one
// shared lookup dataset, a stored-procedure list that answers key lookups and reads its procedure
// again only when a key that is a procedure parameter changes. The factory makes datasets of a
// kind for scripts and other units through the root environment.

#include <cstdint>
#include <string>

#include "core/qorcls.h"
#include "data/qordsproc.h"

namespace qor {

class TDBListDesc;

// Owns the lookup datasets; the first one made is DefaultLookup.
class TQORLookup : public TComponent {
  QOR_CLASS(TQORLookup, TComponent)
  explicit TQORLookup(TComponent* AOwner);
  ~TQORLookup() override;
};

extern TQORLookup* DefaultLookup;

class TQORLookupZeos : public TQORZeosSPList, public IHidenDataSet, public ILookupQuery {
  QOR_CLASS(TQORLookupZeos, TQORZeosSPList)
  explicit TQORLookupZeos(TComponent* AOwner) : TQORZeosSPList(AOwner) {}

  // Binds the list: its argument text into the executor, its alias's connection, read-only, and
  // the open prepared once.
  void SetList(const std::string& ListID) override;
  // Null for a Null or empty key; else the pushed parameters and the rows answer.
  Variant LookupValue(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) override;
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) override {
    return LookupValue(KeyFields, KeyValues, ResultFields);
  }
  using TQORZeosSPList::Lookup;
  void Lookup(std::string& KeyFields, Variant& KeyValues, const Variant& Extra) override {
    TQORZeosSPList::Lookup(KeyFields, KeyValues, Extra);
  }
  void EnsureKey(const std::string&, const Variant&, const Variant&) override {}
  // Made for a list at run time: never written to a stream.
  void WriteState(TWriter*) override {}
  // Requery when the dataset has parameters.
  void RequeryIfFields() override;

  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override { TQORZeosSPList::CancelUpdates(); }
  void Requery() override { TQORZeosSPList::Requery(); }
  void AfterReopen() override { TQORZeosSPList::AfterReopen(); }
  void ResetCache() override {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TQORZeosSPList::QueryInterface(iid, obj); }
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

 protected:
  void DoBeforeOpen() override;

 private:
  void RestoreListFromName();
  Variant LookupDirect(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields);
};

// The lookup dataset of a list: the one its links keep, else a new TQORLookupZeos named "LU_" and
// the list's object reference.
TDataSet* CreateLookupDataSet(TDBListDesc* ListDesc, TComponent* Owner);

// Kind 0 table locations, 1 and 4 select procedures, 2 and 5 stored-procedure lists, 3 query
// locations; a list's row component as owner gets the list's lookup dataset. Nil in
// application-server mode and for other kinds.
class TDataSetFactory : public TInterfacedObject, public IrDataSets {
  QOR_CLASS(TDataSetFactory, TInterfacedObject)
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// Unit start-up: the classes, and the factory handed to the root environment.
void InitQorLookupUnit();

}  // namespace qor
