/*
 * Lets the user move a dialog by dragging its title panel and toggle its size with a double click.
 * FPress holds the point where the button went down, with (-1, -1) meaning that no drag is under
 * way; mouse down sets it, mouse move uses it, and mouse up, a double click and FormCreate reset
 * it.
 */
#include "shell/qorresf.h"

#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"

namespace qor {

void TResultForm::SetResultCaption(const std::string& Value) {
  SetCaption(Value);
  if (TopPanel && !TopPanel->ParentFont()) TopPanel->SetCaption(Value);
}

void TResultForm::FormCreate(TObject*) { FPress = Point(-1, -1); }

void TResultForm::ResultPanelDblClick(TObject*) {
  // The second press of the double click has set FPress; left in place, a move before the release
  // would drag the window just resized.
  FPress = Point(-1, -1);
  SetWindowState(WindowState() == wsNormal ? wsMaximized : wsNormal);
}

void TResultForm::ResultPanelMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) { FPress = Point(X, Y); }

void TResultForm::ResultPanelMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FPress.X == -1 && FPress.Y == -1) return;
  // X and Y are relative to the panel, which travels with the window, so FPress stays fixed.
  // Pressed at (10, 5) and moved to (14, 8), the window shifts by 4 and 3, which puts the pointer
  // back at (10, 5) on the panel.
  SetBounds(Left() + X - FPress.X, Top() + Y - FPress.Y, Width(), Height());
}

void TResultForm::ResultPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) { FPress = Point(-1, -1); }

void InitQorResFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TResultForm>()
      .Field("TopPanel", &TResultForm::TopPanel)
      .Field("OkBtn", &TResultForm::OkBtn)
      .Field("CancelBtn", &TResultForm::CancelBtn)
      .Field("ResShape1", &TResultForm::ResShape1)
      .Field("ResShape2", &TResultForm::ResShape2)
      .Prop("Caption", &TResultForm::Caption, &TResultForm::SetResultCaption)
      .Method("FormCreate", &TResultForm::FormCreate)
      .Method("ResultPanelDblClick", &TResultForm::ResultPanelDblClick)
      .Method("ResultPanelMouseDown", &TResultForm::ResultPanelMouseDown)
      .Method("ResultPanelMouseMove", &TResultForm::ResultPanelMouseMove)
      .Method("ResultPanelMouseUp", &TResultForm::ResultPanelMouseUp);
  // Not registered by name: stored texts cannot make a result form.
  RegisterFormText(TResultForm::StaticClass(), shellres::qorresf);
}

}  // namespace qor
