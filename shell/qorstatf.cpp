#include "shell/qorstatf.h"

#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "shell/formtexts.h"

namespace qor {

void TStatusForm::AddLine(const std::string& Text) {
  if (!Memo) return;
  TStrings* lines = Memo->Lines();
  lines->BeginUpdate();
  try {
    lines->Insert(0, FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now()) + " : " + Text);
    while (lines->Count() > StatusLogLines) lines->Delete(lines->Count() - 1);
  } catch (...) {
    lines->EndUpdate();
    throw;
  }
  lines->EndUpdate();
}

void InitQorStatFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TStatusForm>().Field("Memo", &TStatusForm::Memo);
  RegisterFormText(TStatusForm::StaticClass(), shellres::qorstatf);
}

}  // namespace qor
