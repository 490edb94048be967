#pragma once
// A wizard step with the object tree beside its client area; choosing a node opens its object in
// the tree data module in use.

#include "platform/widgets/treeview.h"
#include "shell/qorwizf.h"

namespace qor {

class TDBTreeView;
class TQORSplitter;
class TTreeDM;

class TWizTreeForm : public TWizForm {
  QOR_CLASS(TWizTreeForm, TWizForm)
  using TWizForm::TWizForm;
  // Once the form text is read: the tree is bound to the newest tree data module, and the first
  // node is chosen after every run.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TDBTreeView* DBTreeView = nullptr;
  TQORSplitter* WizTreeSplitter = nullptr;

  // The newest tree data module, found once and watched.
  TTreeDM* TreeData();
  void DBTreeViewChange(TObject* Sender, TTreeNode* Node);
  void DBTreeViewCustomDrawItem(TObject* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
  // The step's show, then the chosen node's children are loaded.
  void FormShow(TObject* Sender) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTreeDM* FTreeDM = nullptr;
};

void InitQorWizTreeFUnit();

}  // namespace qor
