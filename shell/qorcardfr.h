#pragma once
// The card frame: the states of the current document and the resolutions of a state, read-only,
// beside whatever window shows the document; its view action shows and hides it, opening the two
// lists while it is shown and holding them open as a client of their data sources.

#include "shell/qorgbfr.h"

namespace qor {

class TPanel;
class TQORDBGrid;
class TSplitter;

class TCardFrame : public TGroupBoxFrame {
  QOR_CLASS(TCardFrame, TGroupBoxFrame)
  using TGroupBoxFrame::TGroupBoxFrame;

  TQORDBGrid* StatesDBGrid = nullptr;
  TSplitter* EventsSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TQORFilterGroupBox* EventsGroupBox = nullptr;
  TQORDBGrid* EventsDBGrid = nullptr;
  TAction* ViewCardAction = nullptr;

  void ViewCardActionExecute(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

void InitQorCardFrUnit();

}  // namespace qor
