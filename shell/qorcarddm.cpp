/*
 * Creates the four lists of a document card and keeps their parameters and permission actions in
 * line with the rows they depend on. AfterConstruction makes the lists in two levels: states and
 * attached documents under the object's data source, both resolution lists under the states.
 * FollowMaster hooks each list so that it takes its master's values just before it opens.
 * Scrolling the recipients and the update event of the state edit action switch the actions, and
 * Notification clears pointers to components that go.
 */
#include "shell/qorcarddm.h"

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

// The master is looked up before the module's own components exist.
TCardDM::TCardDM(TComponent* AOwner) : TActionDM(AOwner), FMaster(FindObjectDataSource()) {
  // The source is found outside this module and may go first; the notice lets Notification clear
  // FMaster.
  if (FMaster) FMaster->FreeNotification(this);
}

void TCardDM::AfterConstruction() {
  TActionDM::AfterConstruction();
  // No lists are made while the module is being designed.
  if (ComponentState().Contains(csDesigning)) return;
  FollowMaster(CreateListDataSetFor(StateDS, "StatesTable", "карточка_состояния",
                                    ":ID, :FOLDERBASEID, :FILTER, :ORDER", "ID", FMaster));
  // StateDS as master, not FMaster: the parameters of this list and of the next one come from the
  // current state's row, so a state has to be current for them to find its resolutions.
  FollowMaster(CreateListDataSetFor(EventDS, "EventsTable", "карточка_резолюции", ":ID, :FOLDERBASEID, :FILTER, :ORDER",
                                    "ID;SENDER;TYPEID", StateDS));
  if (TDataSet* next = CreateListDataSetFor(NextEventsDS, "NextEventsTable", "карточка_резолюции_с",
                                            ":ID, :FOLDERBASEID, :FILTER, :ORDER", "ID;SENDER;TYPEID", StateDS)) {
    // The handler is looked up by name, so the string must match the one registered in
    // InitQorCardDMUnit. It is attached only when the list was made.
    next->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "NextEventsTableADOAfterScroll"));
    FollowMaster(next);
  }
  FollowMaster(
      CreateListDataSetFor(ChildDS, "ChildTable", "карточка_приложения", ":BASEID, :FILTER, :ORDER", "ID", FMaster));
}

// Accepts null, as a list may not have been made. The assignment takes the place of a BeforeOpen
// handler the data set already had.
void TCardDM::FollowMaster(TDataSet* DataSet) {
  if (DataSet) DataSet->BeforeOpen = BindDataSetNotify<&TCardDM::MasterListBeforeOpen>(this);
}

void TCardDM::MasterListBeforeOpen(TDataSet* DataSet) { FillParamsFromMasterFields(DataSet); }

// These four ask the data source at each call instead of keeping the data set, so the answer
// follows a data set exchanged behind the source.
TDataSet* TCardDM::StatesTable() const { return GetSourceDataSet(StateDS); }
TDataSet* TCardDM::EventsTable() const { return GetSourceDataSet(EventDS); }
TDataSet* TCardDM::NextEventsTable() const { return GetSourceDataSet(NextEventsDS); }
TDataSet* TCardDM::ChildTable() const { return GetSourceDataSet(ChildDS); }

void TCardDM::StateEAUpdate(TObject*) {
  TDataSet* states = StatesTable();
  // Only dsInsert counts: browsing, editing a stored row and a missing list all turn the action
  // off.
  if (StateEA) StateEA->SetEnabled(states && states->State() == dsInsert);
}

void TCardDM::NextEventsTableADOAfterScroll(TDataSet* DataSet) {
  if (!DataSet) return;
  // FieldByName: a list without the permission fields is an error of the list, not a denial.
  const bool da = FieldAsBoolean(DataSet->FieldByName("DA"), false);
  const bool ea = FieldAsBoolean(DataSet->FieldByName("EA"), false);
  const bool ia = FieldAsBoolean(DataSet->FieldByName("IA"), false);
  // The three fields are read before the first action changes, so a missing field raises its error
  // with the actions still as they were, not half updated.
  if (NextEventDA) NextEventDA->SetEnabled(da);
  if (NextEventEA) NextEventEA->SetEnabled(ea);
  if (NextEventIA) NextEventIA->SetEnabled(ia);
}

// Goes through the addresses of the members, so the one that held the removed component becomes
// null. The null tests in the handlers above rely on it, and a new component member belongs in one
// of these loops.
void TCardDM::Notification(TComponent* AComponent, TOperation Operation) {
  TActionDM::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMaster) FMaster = nullptr;
  for (TQORDataSource** p : {&StateDS, &EventDS, &NextEventsDS, &ChildDS})
    if (AComponent == *p) *p = nullptr;
  for (TAction** p : {&StateDA, &StateEA, &StateIA, &EventDA, &EventEA, &EventIA, &NextEventDA, &NextEventEA,
                      &NextEventIA})
    if (AComponent == *p) *p = nullptr;
}

void InitQorCardDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  auto c = DefineClass<TCardDM>();
  c.Field("StateDS", &TCardDM::StateDS)
      .Field("EventDS", &TCardDM::EventDS)
      .Field("NextEventsDS", &TCardDM::NextEventsDS)
      .Field("ChildDS", &TCardDM::ChildDS)
      .Field("StateDA", &TCardDM::StateDA)
      .Field("StateEA", &TCardDM::StateEA)
      .Field("StateIA", &TCardDM::StateIA)
      .Field("EventDA", &TCardDM::EventDA)
      .Field("EventEA", &TCardDM::EventEA)
      .Field("EventIA", &TCardDM::EventIA)
      .Field("NextEventDA", &TCardDM::NextEventDA)
      .Field("NextEventEA", &TCardDM::NextEventEA)
      .Field("NextEventIA", &TCardDM::NextEventIA)
      .Prop("StatesTable", &TCardDM::StatesTable)
      .Prop("EventsTable", &TCardDM::EventsTable)
      .Prop("NextEventsTable", &TCardDM::NextEventsTable)
      .Prop("ChildTable", &TCardDM::ChildTable)
      .Method("StateEAUpdate", &TCardDM::StateEAUpdate)
      .Method("NextEventsTableADOAfterScroll", &TCardDM::NextEventsTableADOAfterScroll);
  // Nine handler names share one empty method, so each action finds its own name to bind to.
  for (const char* name : {"StateDAExecute", "StateEAExecute", "StateIAExecute", "EventDAExecute", "EventEAExecute",
                           "EventIAExecute", "NextEventDAExecute", "NextEventEAExecute", "NextEventIAExecute"})
    c.Method(name, &TCardDM::ActionExecute);
  RegisterFormText(TCardDM::StaticClass(), shellres::qorcarddm);
  RegisterRootClasses({TCardDM::StaticClass()});
}

}  // namespace qor
