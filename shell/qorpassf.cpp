/*
 * Sets up the login window and makes it known to the class system. AfterConstruction lets the base
 * class finish and then draws the heading image from the shared image list, leaving the image as
 * it is when the data module or the list is absent. InitQorPassFUnit binds the member names and
 * the form text to the class.
 */
#include "shell/qorpassf.h"

#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"
#include "shell/qormaindm.h"

namespace qor {

void TPassForm::AfterConstruction() {
  TBaseForm::AfterConstruction();
  // The heading's picture: the program's own, from the shared images.
  if (Image1 && QORMainDM && QORMainDM->BrowserHotImages) QORMainDM->BrowserHotImages->GetBitmap(0, Image1->Picture()->Bitmap());
}

void TPassForm::CancelBtnClick(TObject*) { Close(); }

void InitQorPassFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // Some of these handlers are virtual. A pointer to a virtual member is dispatched on the object,
  // so a derived window's override is reached without being listed again.
  DefineClass<TPassForm>()
      .Field("FormPanel", &TPassForm::FormPanel)
      .Field("Shape1", &TPassForm::Shape1)
      .Field("TopPanel", &TPassForm::TopPanel)
      .Field("Image1", &TPassForm::Image1)
      .Field("Label3", &TPassForm::Label3)
      .Field("Label4", &TPassForm::Label4)
      .Field("Label2", &TPassForm::Label2)
      .Field("UserNameComboBox", &TPassForm::UserNameComboBox)
      .Field("Label1", &TPassForm::Label1)
      .Field("PasswordEdit", &TPassForm::PasswordEdit)
      .Field("ChangePassword", &TPassForm::ChangePassword)
      .Field("BottomPanel", &TPassForm::BottomPanel)
      .Field("OKBtn", &TPassForm::OKBtn)
      .Field("CancelBtn", &TPassForm::CancelBtn)
      .Method("CancelBtnClick", &TPassForm::CancelBtnClick)
      .Method("OKBtnClick", &TPassForm::OKBtnClick)
      .Method("FormClose", &TPassForm::FormClose)
      .Method("Shape1ChangeBounds", &TPassForm::Shape1ChangeBounds);
  RegisterFormText(TPassForm::StaticClass(), shellres::qorpassf);
}

}  // namespace qor
