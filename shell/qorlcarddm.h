#pragma once
// The card module with the documents this one refers to ("фп_перечень_предков").

#include "shell/qorcarddm.h"

namespace qor {

class TLCardDM : public TCardDM {
  QOR_CLASS(TLCardDM, TCardDM)
  using TCardDM::TCardDM;
  void AfterConstruction() override;

  TQORDataSource* LinkDS = nullptr;
  TDataSet* LinksTable() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

void InitQorLCardDMUnit();

}  // namespace qor
