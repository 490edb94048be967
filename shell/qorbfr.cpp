/*
 * Switches the browser's list between icon, small icon and plain list styles, and lets the tree
 * list view draw its own items. The three style actions share SetStyle, which also puts the chosen
 * action's image on ListViewAction, so that button shows the current style.
 */
#include "shell/qorbfr.h"

#include "controls/qordbtreelistview.h"
#include "platform/widgets/stdctrls.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/actions.h"
#include "shell/formtexts.h"

namespace qor {

namespace {
void SetStyle(TBrowFrame* Frame, TViewStyle Style, TAction* From) {
  // The view and the action are tested separately, so either works without the other.
  if (Frame->DBTreeListView) Frame->DBTreeListView->SetViewStyle(Style);
  if (Frame->ListViewAction && From) Frame->ListViewAction->SetImageIndex(From->ImageIndex());
}
}  // namespace

void TBrowFrame::DBTreeListViewCustomDrawItem(TObject*, TListItem* Item, TCustomDrawState State, bool& DefaultDraw) {
  if (DBTreeListView) DBTreeListView->DrawItemStyle(Item, State, DefaultDraw);
}

void TBrowFrame::IconListActionExecute(TObject*) { SetStyle(this, vsIcon, IconListAction); }
void TBrowFrame::SmallIconListActionExecute(TObject*) { SetStyle(this, vsSmallIcon, SmallIconAction); }
void TBrowFrame::SimpleListActionExecute(TObject*) { SetStyle(this, vsList, SimpleListAction); }

// Ends in the style it began with, and the button's image stays. Two steps in between guarantee a
// real change from any start: vsIcon is unchanged by the first but changed by the second.
void TBrowFrame::ListViewActionExecute(TObject*) {
  if (!DBTreeListView) return;
  const TViewStyle style = DBTreeListView->ViewStyle();
  DBTreeListView->SetViewStyle(vsIcon);
  DBTreeListView->SetViewStyle(vsSmallIcon);
  DBTreeListView->SetViewStyle(style);
}

void InitQorBFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  using T = TBrowFrame;
  // Fields and handlers are found by these strings, so they must match the names in the form text.
  DefineClass<TBrowFrame>()
      .Field("TreeListViewGroupBox", &T::TreeListViewGroupBox)
      .Field("DBTreeListView", &T::DBTreeListView)
      .Field("IconListAction", &T::IconListAction)
      .Field("SmallIconAction", &T::SmallIconAction)
      .Field("SimpleListAction", &T::SimpleListAction)
      .Field("ListViewAction", &T::ListViewAction)
      .Method("DBTreeListViewCustomDrawItem", &T::DBTreeListViewCustomDrawItem)
      .Method("IconListActionExecute", &T::IconListActionExecute)
      .Method("SmallIconListActionExecute", &T::SmallIconListActionExecute)
      .Method("SimpleListActionExecute", &T::SimpleListActionExecute)
      .Method("ListViewActionExecute", &T::ListViewActionExecute);
  RegisterFormText(T::StaticClass(), shellres::qorbfr);
}

}  // namespace qor
