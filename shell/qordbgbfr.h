#pragma once
// The group-box frame bound to a data source: its view action also opens the group box's dataset.

#include "shell/qorgbfr.h"

namespace qor {

class TDBGroupBoxFrame : public TGroupBoxFrame {
  QOR_CLASS(TDBGroupBoxFrame, TGroupBoxFrame)
  using TGroupBoxFrame::TGroupBoxFrame;

  // The group box's data source (nil without a group box).
  TDataSource* DataSource() const;
  void SetDataSourceProp(TDataSource* Value) { SetDataSource(Value); }
  virtual void SetDataSource(TDataSource* Value);
  void ViewFrameActionExecute(TObject* Sender) override;
};

void InitQorDBGBFrUnit();

}  // namespace qor
