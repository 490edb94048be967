#pragma once
// The selection dialog: the list a lookup field draws from, opened on the field's current value;
// the chosen record's key goes back to the caller through NextRootArgs.

#include "shell/qorresf.h"

namespace qor {

struct IXQORClientForm;
class TDataSet;
class TGridFrame;
class TQORDataSource;
class TPropControl;

class TSelectForm : public TResultForm {
  QOR_CLASS(TSelectForm, TResultForm)
  using TResultForm::TResultForm;
  // Once the form text is read, and out of design: ObjDS gets a list dataset "ObjTable" over the
  // root's master list, and the grid frame shows it.
  void AfterConstruction() override;

  TGridFrame* DBGrid = nullptr;
  TQORDataSource* ObjDS = nullptr;

  TDataSet* ObjTable() const;
  // A failed save on OK keeps the dialog open: FormClose answers caNone once.
  bool ErrorFlag() const noexcept { return FError; }

  // Opens the list on the record the property control's lookup keys name.
  void FormShow(TObject* Sender) override;
  // Posts a pending edit of the list (a failure is shown and keeps the dialog), then chooses.
  void OkBtnClick(TObject* Sender);
  // The current record's key as the answer, and the dialog closes with OK.
  void DBGridDblClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void WizNextMIClick(TObject* Sender) override;
  void WizCancelMIClick(TObject* Sender) override;

  // The client window of the field being filled (found from the master field's owners), or nil.
  IXQORClientForm* ClientForm() const;

 private:
  // The root's master field as a property control, else nil.
  TPropControl* MasterControl() const;
  bool FError = false;
};

void InitQorSelectFUnit();

}  // namespace qor
