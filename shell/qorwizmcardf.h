/*
 * Extends the links card with a deadlines page and a calculation run after the inherited Next. The
 * page follows the same cycle as the links page: slot filled on show, opened when active, closed
 * with the form.
 */
#pragma once
// The document card with the deadlines of the document's states ("Сроки"); going on with Next
// recalculates the schedule.

#include "shell/qorwizlcardf.h"

namespace qor {

class TWizMCardForm : public TWizLCardForm {
  QOR_CLASS(TWizMCardForm, TWizLCardForm)
  using TWizLCardForm::TWizLCardForm;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TTabSheet* StateDatesTabSheet = nullptr;
  TPanel* StateDatesPanel = nullptr;
  TQORDBGrid* StateDatesDBGrid = nullptr;
  // Optional: Next runs its dataset only when this is set, and Notification clears it on removal.
  TQORDataSource* SPCalcReglDS = nullptr;

  TDataSet* StateDatesTable() const { return FStateDates.Table(); }
  TQORDataSource* StateDatesDS() const { return FStateDates.DS(); }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void CardPageControlChange(TObject* Sender) override;
  void CardPageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void EventsAfterScroll(TDataSet* DataSet) override { TWizLCardForm::EventsAfterScroll(DataSet); }
  void OpenActivePageData() override;
  void WizNextMIClick(TObject* Sender) override;

 protected:
  void ShowActivePagePanels() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Separate from the links slot of the base class, so each level closes only its own.
  TSlot FStateDates;
};

void InitQorWizMCardFUnit();

}  // namespace qor
