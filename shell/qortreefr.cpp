/*
 * Connects a tree control with the tree data module and opens the object of the node the user
 * moves to. The frame binds its tree to the module current at construction, then finds that module
 * again through the owner of the tree's object source and caches it. A node change passes through
 * OpenTreeNode, which loads the children first and then calls the module's GoToIdent.
 */
#include "shell/qortreefr.h"

#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "data/qordatasource.h"
#include "platform/classes/classbuilder.h"
#include "shell/formtexts.h"
#include "shell/qortreedm.h"

namespace qor {

void BindTreeToTreeDM(TDBTreeView* Tree, TTreeDM* DM) {
  if (!Tree || !DM) return;
  Tree->SetRootSource(DM->RootDS);
  Tree->SetNodeDataSource(DM->NodesDS);
  Tree->SetDataSetSource(DM->PathDS);
  Tree->SetDataSource(DM->ObjDS);
}

bool ChildrenNotLoaded(TTreeNode* Node) { return Node && Node->HasChildren() && Node->Count() == 0; }

void OpenTreeNode(TTreeDM* DM, TTreeNode* Node, bool Expand) {
  if (!DM) return;
  if (Expand && ChildrenNotLoaded(Node)) Node->Expand(false);
  // False marks the move as the user's, so choosing the node whose object is already open does not
  // reopen it.
  DM->GoToIdent(DBNodeID(Node), false);
}

void TTreeFrame::AfterConstruction() {
  TDBGroupBoxFrame::AfterConstruction();
  // A form text cannot name the module of another root: the one in use is taken here.
  if (!ComponentState().Contains(csDesigning)) BindTreeToTreeDM(DBTreeView, TreeDM);
}

void TTreeFrame::BeforeDestruction() {
  if (DBTreeView) {
    // The handlers are dropped before the base class takes the frame down, so that late changes in
    // the tree no longer reach it.
    DBTreeView->OnChange = {};
    DBTreeView->OnCustomDrawItem = {};
  }
  if (FTreeDM) FTreeDM->RemoveFreeNotification(this);
  FTreeDM = nullptr;
  TDBGroupBoxFrame::BeforeDestruction();
}

TTreeDM* TTreeFrame::TreeData() {
  if (!FTreeDM && DBTreeView && DBTreeView->DataSource()) {
    FTreeDM = Cast<TTreeDM>(DBTreeView->DataSource()->Owner());
    // The module is not owned here; the notification lets Notification clear the cached pointer
    // when the module is freed first.
    if (FTreeDM) FTreeDM->FreeNotification(this);
  }
  return FTreeDM;
}

void TTreeFrame::DBTreeViewChange(TObject*, TTreeNode* Node) { OpenTreeNode(TreeData(), Node, true); }

void TTreeFrame::DBTreeViewCustomDrawItem(TObject*, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw) {
  // DefaultDraw goes on by reference, so the tree itself decides whether the standard drawing
  // follows.
  if (DBTreeView) DBTreeView->DrawNodeStyle(Node, State, DefaultDraw);
}

void TTreeFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TDBGroupBoxFrame::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTreeDM) FTreeDM = nullptr;
}

void InitQorTreeFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTreeFrame>()
      .Field("DBTreeView", &TTreeFrame::DBTreeView)
      .Method("DBTreeViewChange", &TTreeFrame::DBTreeViewChange)
      .Method("DBTreeViewCustomDrawItem", &TTreeFrame::DBTreeViewCustomDrawItem);
  RegisterFormText(TTreeFrame::StaticClass(), shellres::qortreefr);
  RegisterRootClasses({TTreeFrame::StaticClass()});
}

}  // namespace qor
