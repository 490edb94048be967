#pragma once
// The login panel: a fixed 400 x 320 layout with the user name, the password and the OK and Cancel
// buttons. The main window derives from it, so the panel and the browser are one window.

#include "platform/widgets/extctrls.h"
#include "platform/widgets/stdctrls.h"
#include "shell/qorbasef.h"

namespace qor {

class TPassForm : public TBaseForm {
  QOR_CLASS(TPassForm, TBaseForm)
  using TBaseForm::TBaseForm;
  void AfterConstruction() override;

  TPanel* FormPanel = nullptr;
  TShape* Shape1 = nullptr;
  TPanel* TopPanel = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label2 = nullptr;
  TComboBox* UserNameComboBox = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* PasswordEdit = nullptr;
  TCheckBox* ChangePassword = nullptr;
  TPanel* BottomPanel = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;

  // Whether the login panel still shows.
  bool LoginShowing() const { return FormPanel && FormPanel->Visible(); }

  virtual void CancelBtnClick(TObject* Sender);
  virtual void OKBtnClick(TObject*) {}
  virtual void FormClose(TObject*, TCloseAction&) {}
  void Shape1ChangeBounds(TObject*) {}
};

void InitQorPassFUnit();

}  // namespace qor
