#pragma once
// The registration card module: the component module whose object list is the registration cards
// ("фп_карточки") of the opened object, with the registers ("фп_реестры") the cards are grouped by
// and the document file query ("фп_документфайл") for scripts.

#include "shell/qorcompdm.h"

namespace qor {

class TRegCardDM : public TCompDM {
  QOR_CLASS(TRegCardDM, TCompDM)
  using TCompDM::TCompDM;
  void AfterConstruction() override;

  TQORDataSource* RegDS = nullptr;
  TAction* FileOpenAction = nullptr;
  TAction* SelectFileAction = nullptr;
  TDataSet* RegTable() const;
  TDataSet* DocFileQuery() const noexcept { return FDocFileQuery; }

  // The form text that rebinds the object dataset to the cards, as AfterConstruction builds it.
  static std::string CardsBindingText(const std::string& Name);

  // The component module's handler, then the file actions are enabled.
  void ObjTableAfterScroll(TDataSet* DataSet);
  void ViewClientActionExecute(TObject* Sender);
  // The file actions have no behaviour of their own in this system.
  void FileOpenActionExecute(TObject*) {}
  void SelectFileActionExecute(TObject* Sender) { FileOpenActionExecute(Sender); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The registers follow the opened object at every opening (see TCardDM::FollowMaster).
  void RegTableBeforeOpen(TDataSet* DataSet);
  TDataSet* FDocFileQuery = nullptr;
};

void InitQorRegCardDMUnit();

}  // namespace qor
