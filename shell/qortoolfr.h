#pragma once
// TToolFrame: an action frame with a tool-bar strip on top, a left and a right tool bar; the
// browser frames stand on it.

#include "shell/qorgbfr.h"

namespace qor {

class TPanel;
class TToolBar;

class TToolFrame : public TActionFrame {
  QOR_CLASS(TToolFrame, TActionFrame)
  using TActionFrame::TActionFrame;

  TPanel* ToolFormPanel = nullptr;
  TPanel* ToolBarPanel = nullptr;
  TToolBar* ToolBar = nullptr;
  TToolBar* RightToolBar = nullptr;
  TAction* ToolBarViewAction = nullptr;
  TMenuItem* ViewMI = nullptr;

  // Hides or shows the strip: the whole strip when the tool bars are all it holds, otherwise only
  // the tool bars' panel.
  void ToolBarViewActionExecute(TObject* Sender);
};

void InitQorToolFrUnit();

}  // namespace qor
