#pragma once
// The concrete main window: its menus, the copy, paste, search, print and close actions, the full
// copy of a record, the registry of action lists whose shortcuts work here, and the close handling.

#include "controls/qorrefs.h"
#include "shell/qorcbf.h"

namespace qor {

class TDataSource;

class TBrowForm : public TCustomBrowForm, public IXQORActionLists {
  QOR_CLASS(TBrowForm, TCustomBrowForm)
  explicit TBrowForm(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TCustomBrowForm)
  using TComponent::Name;

  TAction* PrintSetupAction = nullptr;
  TAction* CloseAction = nullptr;
  TAction* CutAction = nullptr;
  TAction* CopyAction = nullptr;
  TAction* PasteAction = nullptr;
  TAction* SearchAllAction = nullptr;
  TAction* CopyContAction = nullptr;
  TMenuItem* PrintMenuItem = nullptr;
  TMenuItem* PrintDivMI = nullptr;
  TMenuItem* WizMenuItem = nullptr;
  TMenuItem* WizDivMI = nullptr;
  TMenuItem* DesignMI = nullptr;

  // IXQORActionLists
  void AddActionList(TCustomActionList* List) override;
  void RemoveActionList(TCustomActionList* List) override;

  // The data source of the focused grid that takes a full copy (nil: none); Update adds the
  // conditions of the action's state.
  TDataSource* FullCopySource(bool Update);
  void UpdateActions() override;
  // Rows in edit and pending changes ask "Сохранить изменения?": Yes posts and commits, No cancels
  // and rolls back, Cancel keeps the window.
  bool CloseQuery() override;

  void PrintSetupActionExecute(TObject*) {}
  void CloseActionExecute(TObject* Sender);
  void CutActionExecute(TObject*) {}
  void CopyActionExecute(TObject*) {}
  void PasteActionExecute(TObject*) {}
  void SearchAllActionExecute(TObject*) {}
  void CopyContActionExecute(TObject* Sender);
  void AddStartMenuMIClick(TObject*) {}
  void DelStartMenuMIClick(TObject*) {}
  void ClearStartMenuMIClick(TObject*) {}
  void FormActivate(TObject*) {}
  void FormDestroy(TObject*) {}

 private:
  bool FFirstForm = false;
};

// The one main window (nil before it is made and after it goes).
extern TBrowForm* BrowForm;

void InitQorBrowFUnit();

}  // namespace qor
