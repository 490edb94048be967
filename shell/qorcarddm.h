#pragma once
// The card data modules: the lists a document card lives on. TCardDM holds the document's states,
// the resolutions of a state, the recipients of the next resolutions and the attached documents,
// each behind a data source whose delete, edit and insert actions say what a grid on it may do.
// The lists follow the opened object ("ObjDM.ObjDS" of the enclosing window); the module itself
// opens nothing.

#include "shell/qoradm.h"
#include "shell/qorcompdm.h"

namespace qor {

class TDataSet;
class TDataSource;
class TQORDataSource;

class TCardDM : public TActionDM {
  QOR_CLASS(TCardDM, TActionDM)
  explicit TCardDM(TComponent* AOwner);
  void AfterConstruction() override;

  TQORDataSource* StateDS = nullptr;
  TQORDataSource* EventDS = nullptr;
  TQORDataSource* NextEventsDS = nullptr;
  TQORDataSource* ChildDS = nullptr;
  TAction *StateDA = nullptr, *StateEA = nullptr, *StateIA = nullptr;
  TAction *EventDA = nullptr, *EventEA = nullptr, *EventIA = nullptr;
  TAction *NextEventDA = nullptr, *NextEventEA = nullptr, *NextEventIA = nullptr;

  TDataSet* StatesTable() const;
  TDataSet* EventsTable() const;
  TDataSet* NextEventsTable() const;
  TDataSet* ChildTable() const;
  // The object data source found at construction (nil without one).
  TDataSource* Master() const noexcept { return FMaster; }

  // A state row can be edited only while it is being added.
  void StateEAUpdate(TObject* Sender);
  // A recipient row carries its own permissions in its fields DA, EA and IA.
  void NextEventsTableADOAfterScroll(TDataSet* DataSet);
  // The actions are the permission switches of their data sources and do nothing themselves.
  void ActionExecute(TObject*) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The list takes its master's current values into the parameters named after the master's
  // fields at every opening: a list made while its master was closed would keep NULL otherwise.
  void FollowMaster(TDataSet* DataSet);

 private:
  void MasterListBeforeOpen(TDataSet* DataSet);
  TDataSource* FMaster = nullptr;
};

void InitQorCardDMUnit();

}  // namespace qor
