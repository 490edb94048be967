/*
 * Connects a wizard step's tree view to the tree data module. AfterConstruction binds the two, and
 * from then on node changes go through OpenTreeNode and item drawing returns to the view.
 * TreeData, Notification and BeforeDestruction share FTreeDM, a watched pointer that the form does
 * not own.
 */
#include "shell/qorwiztreef.h"

#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"
#include "shell/qortreedm.h"
#include "shell/qortreefr.h"

namespace qor {

void TWizTreeForm::AfterConstruction() {
  TWizForm::AfterConstruction();
  SelectRootOnTrees = true;
  if (!ComponentState().Contains(csDesigning)) BindTreeToTreeDM(DBTreeView, TreeData());
}

void TWizTreeForm::BeforeDestruction() {
  if (DBTreeView) {
    // The handlers are detached before the inherited teardown, so a tree that changes or redraws
    // while it is going cannot call into a half-destroyed form.
    DBTreeView->OnChange = {};
    DBTreeView->OnCustomDrawItem = {};
  }
  if (FTreeDM) FTreeDM->RemoveFreeNotification(this);
  FTreeDM = nullptr;
  TWizForm::BeforeDestruction();
}

TTreeDM* TWizTreeForm::TreeData() {
  // Once found, the module is kept even if TreeDM later points elsewhere. After Notification
  // clears it, the next call takes whatever TreeDM then holds.
  if (!FTreeDM && TreeDM) {
    FTreeDM = TreeDM;
    FTreeDM->FreeNotification(this);
  }
  return FTreeDM;
}

void TWizTreeForm::DBTreeViewChange(TObject*, TTreeNode* Node) { OpenTreeNode(TreeData(), Node, Visible()); }

void TWizTreeForm::DBTreeViewCustomDrawItem(TObject*, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw) {
  if (DBTreeView) DBTreeView->DrawNodeStyle(Node, State, DefaultDraw);
}

void TWizTreeForm::FormShow(TObject* Sender) {
  TWizForm::FormShow(Sender);
  // Without a view or a selection the node is null, so ChildrenNotLoaded has to answer false for
  // null or Expand would be called on nothing.
  if (TTreeNode* node = DBTreeView ? DBTreeView->Selected() : nullptr; ChildrenNotLoaded(node)) node->Expand(false);
}

void TWizTreeForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWizForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTreeDM) FTreeDM = nullptr;
}

void InitQorWizTreeFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TWizTreeForm>()
      .Field("DBTreeView", &TWizTreeForm::DBTreeView)
      .Field("WizTreeSplitter", &TWizTreeForm::WizTreeSplitter)
      .Method("DBTreeViewChange", &TWizTreeForm::DBTreeViewChange)
      .Method("DBTreeViewCustomDrawItem", &TWizTreeForm::DBTreeViewCustomDrawItem)
      .Method("FormShow", &TWizTreeForm::FormShow);
  RegisterFormText(TWizTreeForm::StaticClass(), shellres::qorwiztreef);
  RegisterRootClasses({TWizTreeForm::StaticClass()});
}

}  // namespace qor
