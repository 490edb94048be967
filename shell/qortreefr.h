#pragma once
// A frame showing the object tree in its group box, over the lists of the tree data module; a
// change of node opens the node's object in that module. TWizTreeForm shares the tree's ways.

#include "platform/widgets/treeview.h"
#include "shell/qordbgbfr.h"

namespace qor {

class TDBTreeView;
class TTreeDM;

// The tree reads the module's lists (roots, children, path) and follows its object.
void BindTreeToTreeDM(TDBTreeView* Tree, TTreeDM* DM);
// A node whose children are not loaded yet is expanded (one level, when Expand), then the module
// opens the node's object.
void OpenTreeNode(TTreeDM* DM, TTreeNode* Node, bool Expand);
// A node that has children none of which is loaded.
bool ChildrenNotLoaded(TTreeNode* Node);

class TTreeFrame : public TDBGroupBoxFrame {
  QOR_CLASS(TTreeFrame, TDBGroupBoxFrame)
  using TDBGroupBoxFrame::TDBGroupBoxFrame;
  // Once the form text is read, the tree is bound to the tree data module in use.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TDBTreeView* DBTreeView = nullptr;

  // The owner of the tree's object source, found once and watched.
  TTreeDM* TreeData();
  void DBTreeViewChange(TObject* Sender, TTreeNode* Node);
  void DBTreeViewCustomDrawItem(TObject* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTreeDM* FTreeDM = nullptr;
};

void InitQorTreeFrUnit();

}  // namespace qor
