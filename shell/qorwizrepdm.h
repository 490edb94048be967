#pragma once
// The report wizard's data: the reports that can be run for the opened object and the objects a
// chosen report applies to (its Tag chooses the report). Running a report is the scripts' work.

#include <cstdint>

#include "shell/qoradm.h"
#include "shell/qorwizf.h"

namespace qor {

class TDataSet;
class TDataSource;
class TQORDataSource;

class TWizReportDM : public TActionDM {
  QOR_CLASS(TWizReportDM, TActionDM)
  // The opened object's data source is looked up before the module's own components exist.
  explicit TWizReportDM(TComponent* AOwner);
  // Once the form text is read: the two lists, the objects' as the detail of the opened object.
  void AfterConstruction() override;

  TQORDataSource* ObjDS = nullptr;
  TQORDataSource* RepDS = nullptr;
  TDataSet* ObjTable() const;
  TDataSet* RepTable() const;
  // The component's Tag; writing it also sets the objects' parameter "SPBASEID" (when they have
  // one).
  std::intptr_t Tag() const noexcept { return TActionDM::Tag(); }
  void SetTag(std::intptr_t Value);
  // The opened object's data source found at construction (nil without one).
  TDataSource* Master() const noexcept { return FMaster; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSource* FMaster = nullptr;
};

// The step form of report wizards: a wizard step as it stands.
class TWizReportForm : public TWizForm {
  QOR_CLASS(TWizReportForm, TWizForm)
  using TWizForm::TWizForm;
};

void InitQorWizRepDMUnit();

}  // namespace qor
