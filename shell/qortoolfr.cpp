/*
 * Toggles a tool-bar strip from a checkable action and registers the frame's fields, handler and
 * form text under the names the form text refers to.
 */
#include "shell/qortoolfr.h"

#include "platform/classes/classbuilder.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "shell/formtexts.h"

namespace qor {

void TToolFrame::ToolBarViewActionExecute(TObject*) {
  if (!ToolBarViewAction) return;
  // The action's check is the state being flipped: a checked action gives false here, so the strip
  // is hidden and the check removed.
  const bool shown = !ToolBarViewAction->Checked();
  ToolBarViewAction->SetChecked(shown);
  // If ToolFormPanel is missing, or holds two controls, say, the choice falls on ToolBarPanel and
  // the other control stays visible.
  TControl* strip = ToolFormPanel && ToolFormPanel->ControlCount() == 1 ? static_cast<TControl*>(ToolFormPanel)
                                                                          : static_cast<TControl*>(ToolBarPanel);
  if (strip) strip->SetVisible(shown);
}

void InitQorToolFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TToolFrame>()
      .Field("ToolFormPanel", &TToolFrame::ToolFormPanel)
      .Field("ToolBarPanel", &TToolFrame::ToolBarPanel)
      .Field("ToolBar", &TToolFrame::ToolBar)
      .Field("RightToolBar", &TToolFrame::RightToolBar)
      .Field("ToolBarViewAction", &TToolFrame::ToolBarViewAction)
      .Field("ViewMI", &TToolFrame::ViewMI)
      .Method("ToolBarViewActionExecute", &TToolFrame::ToolBarViewActionExecute);
  RegisterFormText(TToolFrame::StaticClass(), shellres::qortoolfr);
}

}  // namespace qor
