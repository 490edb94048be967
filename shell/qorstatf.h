#pragma once
// The status window: the log of the status texts the main window's status bar showed, newest on
// top.

#include "platform/widgets/forms.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TStatusForm : public TForm {
  QOR_CLASS(TStatusForm, TForm)
  using TForm::TForm;

  TMemo* Memo = nullptr;

  // The time ("dd.mm.yyyy hh:nn:ss.zzz"), " : " and Text as the first line; past 4000 lines the
  // oldest goes.
  void AddLine(const std::string& Text);
};

// The longest log the window keeps.
inline constexpr int StatusLogLines = 4000;

void InitQorStatFUnit();

}  // namespace qor
