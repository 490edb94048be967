/*
 * Extends the card module with two list datasets that follow the master dataset, created at run
 * time: one is reached through its data source, the other through a pointer kept here. The unit's
 * start-up registers the class, its form text and its root class.
 */
#include "shell/qormcarddm.h"

#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

void TMCardDM::AfterConstruction() {
  TLCardDM::AfterConstruction();
  // In the designer neither dataset is created, so SPCalcReglTable stays nil there.
  if (ComponentState().Contains(csDesigning)) return;
  FollowMaster(CreateListDataSetFor(StateDatesDS, "StateDatesTable", "фп_сост_окончания", ":BASEID, :FILTER, :ORDER",
                                    "ID", Master()));
  FSPCalcReglTable = CreateListDataSet(this, "SPCalcReglTable", "фп_расч_регламент", ":BASEID", "", Master());
  FollowMaster(FSPCalcReglTable);
}

TDataSet* TMCardDM::StateDatesTable() const { return GetSourceDataSet(StateDatesDS); }

// Clears the pointer to a component being removed, so that neither the data source nor the
// calculation dataset is used after it is gone.
void TMCardDM::Notification(TComponent* AComponent, TOperation Operation) {
  TLCardDM::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == StateDatesDS) StateDatesDS = nullptr;
  if (AComponent == FSPCalcReglTable) FSPCalcReglTable = nullptr;
}

// Repeated calls return at once, so the registrations run once.
void InitQorMCardDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TMCardDM>()
      .Field("StateDatesDS", &TMCardDM::StateDatesDS)
      .Prop("StateDatesTable", &TMCardDM::StateDatesTable)
      .Prop("SPCalcReglTable", &TMCardDM::SPCalcReglTable);
  RegisterFormText(TMCardDM::StaticClass(), shellres::qormcarddm);
  RegisterRootClasses({TMCardDM::StaticClass()});
}

}  // namespace qor
