#pragma once
// The base of the system's windows: the selection that drives the window's Select, Search, Copy
// record and export actions, and the list of the stored panels placed on it.

#include "controls/qorpanels.h"
#include "controls/qorrefs.h"
#include "shell/qorrootf.h"

namespace qor {

class TBaseForm : public TRootForm {
  QOR_CLASS(TBaseForm, TRootForm)
  // The selection is made here, before the form text is read, so that every component the text
  // makes passes through its Notification.
  explicit TBaseForm(TComponent* AOwner);
  TBaseForm(TComponent* AOwner, int Dummy);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TAction* SelectAction = nullptr;
  TAction* WizBackAction = nullptr;
  TAction* WizNextAction = nullptr;
  TAction* WizCancelAction = nullptr;
  TAction* SearchAction = nullptr;
  TAction* CopyRecAction = nullptr;
  TAction* BuildExcelAction = nullptr;

  IXQORSelection* Selection() const noexcept { return FSelection.get(); }
  TXQORFormRefs* FormRefs() const noexcept { return FRefs; }
  IQORPanelList* PanelList() const noexcept { return FPanelList.get(); }

  void UpdateActions() override;

  void DBGridEllipsisClick(TObject* Sender);
  void DBGridSearchClick(TObject* Sender);
  void DBGridCopyRecClick(TObject* Sender);
  void WizSearchMIClick(TObject* Sender);
  void WizCopyRecMIClick(TObject* Sender);
  void BuildExcelActionExecute(TObject* Sender);
  // Descendants (wizards, the selection dialog, the browser) bring their own.
  virtual void WizBackMIClick(TObject*) {}
  virtual void WizNextMIClick(TObject*) {}
  virtual void WizCancelMIClick(TObject*) {}
  virtual void WizSelectedFieldMIClick(TObject*) {}
  // Brings the selection's actions up to date as the window shows.
  virtual void FormShow(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void MakeSelection();
  TXQORFormRefs* FRefs = nullptr;
  IPtr<IXQORSelection> FSelection;
  IPtr<IQORPanelList> FPanelList;
};

void InitQorBaseFUnit();

}  // namespace qor
