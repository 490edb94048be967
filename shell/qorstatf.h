#pragma once
// The status window: the log of the status texts the main window's status bar showed, newest on
// top.

#include <deque>
#include <string>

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
  // The log, newest first.
  const std::deque<std::string>& Log() const noexcept { return FLog; }
  void FormShow(TObject* Sender);

 private:
  // The memo gets the log while the window shows: rewriting a hidden memo of 4000 lines for every
  // status text would cost milliseconds each.
  void ShowLog();
  std::deque<std::string> FLog;
};

// The longest log the window keeps.
inline constexpr int StatusLogLines = 4000;

void InitQorStatFUnit();

}  // namespace qor
