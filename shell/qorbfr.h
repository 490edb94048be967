#pragma once
// TBrowFrame: the tree browser with the list of the selected node's children beside the tree, in
// one of three list styles.

#include "platform/widgets/treeview.h"
#include "shell/qorcbfr.h"

namespace qor {

class TDBTreeListView;
class TListItem;

class TBrowFrame : public TCustomBrowFrame {
  QOR_CLASS(TBrowFrame, TCustomBrowFrame)
  using TCustomBrowFrame::TCustomBrowFrame;
  QOR_IINTERFACE_FORWARD(TCustomBrowFrame)

  TGroupBox* TreeListViewGroupBox = nullptr;
  TDBTreeListView* DBTreeListView = nullptr;
  TAction* IconListAction = nullptr;
  TAction* SmallIconAction = nullptr;
  TAction* SimpleListAction = nullptr;
  TAction* ListViewAction = nullptr;

  void DBTreeListViewCustomDrawItem(TObject* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw);
  void IconListActionExecute(TObject* Sender);
  void SmallIconListActionExecute(TObject* Sender);
  void SimpleListActionExecute(TObject* Sender);
  // Large icons, small icons, then the style it had: the list lays its items out anew.
  void ListViewActionExecute(TObject* Sender);
};

void InitQorBFrUnit();

}  // namespace qor
