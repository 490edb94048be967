#pragma once
// The card module with the deadlines of the document's states ("фп_сост_окончания") and the
// schedule calculation ("фп_расч_регламент", run by the card when the user goes on).

#include "shell/qorlcarddm.h"

namespace qor {

class TMCardDM : public TLCardDM {
  QOR_CLASS(TMCardDM, TLCardDM)
  using TLCardDM::TLCardDM;
  void AfterConstruction() override;

  TQORDataSource* StateDatesDS = nullptr;
  TDataSet* StateDatesTable() const;
  TDataSet* SPCalcReglTable() const noexcept { return FSPCalcReglTable; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FSPCalcReglTable = nullptr;
};

void InitQorMCardDMUnit();

}  // namespace qor
