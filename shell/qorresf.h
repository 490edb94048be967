#pragma once
// Dialogs that return a result: a title panel that drags the window and maximises it on a double
// click, and the OK and Cancel buttons.

#include "controls/qorpanels.h"
#include "platform/widgets/extctrls.h"
#include "shell/qorutilf.h"

namespace qor {

class TResultForm : public TUtilForm {
  QOR_CLASS(TResultForm, TUtilForm)
  using TUtilForm::TUtilForm;

  TPanel* TopPanel = nullptr;
  TAlignedBitBtn* OkBtn = nullptr;
  TAlignedBitBtn* CancelBtn = nullptr;
  TShape* ResShape1 = nullptr;
  TShape* ResShape2 = nullptr;

  // The window's caption, and the title panel's while that keeps a font of its own.
  virtual void SetResultCaption(const std::string& Value);
  TPoint PressPoint() const noexcept { return FPress; }

  void FormCreate(TObject* Sender);
  void ResultPanelDblClick(TObject* Sender);
  void ResultPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ResultPanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ResultPanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

 private:
  TPoint FPress{-1, -1};
};

void InitQorResFUnit();

}  // namespace qor
