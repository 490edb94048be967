/*
 * Hands a waiting argument list over to a dialog as it shows and frees it with the dialog or at
 * its next showing.
 */
#include "shell/qorutilf.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"

namespace qor {

void TUtilForm::BeforeDestruction() {
  qor::Free(FArgs);
  FArgs = nullptr;
  TBaseForm::BeforeDestruction();
}

void TUtilForm::FormShow(TObject* Sender) {
  TBaseForm::FormShow(Sender);
  qor::Free(FArgs);
  // Ownership moves here: the global is cleared right after, otherwise the next dialog would take
  // the same list and free it a second time.
  FArgs = NextRootArgs ? NextRootArgs : New<TYA>();
  NextRootArgs = nullptr;
}

void TUtilForm::OkBtnClick(TObject*) { SetNextRootArgs(nullptr); }

void InitQorUtilFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TUtilForm>()
      .Field("ClientPanel", &TUtilForm::ClientPanel)
      .Field("ButtomPanel", &TUtilForm::ButtomPanel)
      .Method("FormShow", &TUtilForm::FormShow)
      .Method("OkBtnClick", &TUtilForm::OkBtnClick);
  RegisterRootClasses({TUtilForm::StaticClass()});
  RegisterFormText(TUtilForm::StaticClass(), shellres::qorutilf);
}

}  // namespace qor
