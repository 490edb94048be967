#pragma once
// The record-grid frame: the current object as a record, one row per field, with the built-in
// administrator's go-to entries.

#include "shell/qordbgbfr.h"

namespace qor {

class TQORObjGrid;

class TRecGridFrame : public TDBGroupBoxFrame {
  QOR_CLASS(TRecGridFrame, TDBGroupBoxFrame)
  using TDBGroupBoxFrame::TDBGroupBoxFrame;
  void AfterConstruction() override;
  void Loaded() override;

  TQORObjGrid* DBGrid = nullptr;
  TPopupMenu* GridPopupMenu = nullptr;
  TMenuItem* GoSetupMI = nullptr;
  TMenuItem* GoScriptMI = nullptr;

  void GridPopupMenuPopup(TObject* Sender);
  void GoSetupMIClick(TObject* Sender);
  void GoScriptMIClick(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

void InitQorRecGridFrUnit();

}  // namespace qor
