/*
 * Collects timed status lines at the front of a deque and rewrites the memo whole from it, at each
 * new line only while the form is visible.
 */
#include "shell/qorstatf.h"

#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "shell/formtexts.h"

namespace qor {

void TStatusForm::AddLine(const std::string& Text) {
  FLog.push_front(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now()) + " : " + Text);
  while (FLog.size() > std::size_t(StatusLogLines)) FLog.pop_back();
  if (Visible()) ShowLog();
}

// Catches up: lines added while the form was hidden are in FLog but not yet in Memo.
void TStatusForm::FormShow(TObject*) { ShowLog(); }

void TStatusForm::ShowLog() {
  if (!Memo) return;
  std::string text;
  for (const std::string& line : FLog) {
    text += line;
    text += "\r\n";
  }
  Memo->Lines()->SetText(text);
}

void InitQorStatFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TStatusForm>().Field("Memo", &TStatusForm::Memo).Method("FormShow", &TStatusForm::FormShow);
  RegisterFormText(TStatusForm::StaticClass(), shellres::qorstatf);
}

}  // namespace qor
