/*
 * Builds in-memory datasets from field lists and keeps logs of data events and transaction calls
 * for tests to compare; InitDataFixtures registers the fixture classes with the interfaces they
 * answer.
 */
#include "tests/data/fixtures.h"

#include "tests/data/connfixtures.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"

namespace qor::test {

TMemDataSet* MakeDataSet(TComponent* Owner, const std::vector<TFieldSpec>& Fields, TMemDataSet* DS) {
  TMemDataSet* ds = DS ? DS : New<TMemDataSet>(Owner);
  for (const TFieldSpec& s : Fields) {
    TClass cls = FieldClassForType(s.Type);
    auto* f = static_cast<TField*>(cls->Construct(Owner));
    f->SetFieldName(s.Name);
    // A Size of 0 or less leaves the new field's own size untouched.
    if (s.Size > 0) f->SetSize(s.Size);
    f->SetDataSet(ds);
  }
  ds->CreateDataSet();
  return ds;
}

int TEventLink::CountOf(TDataEvent E) const { return int(std::count(Events.begin(), Events.end(), E)); }

void TEventLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // Both lists grow together, so one index gives an event and its Info.
  Events.push_back(Event);
  Infos.push_back(Info);
  TDataLink::DataEvent(Event, Info);
}

void TFakeTrn::StartTransaction() {
  Log.push_back("start");
  Open = true;
}

void TFakeTrn::Commit() {
  // Throws before logging, so Log shows no commit and an open transaction still reads as open.
  if (FailCommit) throw Exception("commit refused");
  Log.push_back("commit");
  Open = false;
}

void TFakeTrn::Rollback() {
  Log.push_back("rollback");
  Open = false;
}

void InitDataFixtures() {
  DefineClass<TFakeTrn>().Implements<ITransactionControl>().Implements<ITrnSavepoints>();
  DefineClass<TBareTrn>().Implements<ITransactionControl>();
  DefineClass<TParamsControl>();
  DefineClass<TAliasListOwner>().Implements<IAliasListRef>();
  DefineClass<TParamFieldDesc>().Implements<IrFieldDesc>().Implements<IrDisplayedFieldDesc>();
}

}  // namespace qor::test
