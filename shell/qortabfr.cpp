/*
 * Keeps the panel that hosts a page control either folded to its tab strip or open at a remembered
 * height. Construction takes the owner as parent and picks flat buttons where no action lists are
 * offered; after that a mouse release and a change of parent both end in UpdateLayout, which
 * compares the open tab with the one remembered by the previous call. The view action toggles the
 * parent's visibility and mirrors the result in its check.
 */
#include "shell/qortabfr.h"

#include "controls/qorgroupbox.h"
#include "controls/qorrefs.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

TTabFrame::TTabFrame(TComponent* AOwner) : TActionFrame(AOwner) {}

void TTabFrame::AfterConstruction() {
  try {
    TActionFrame::AfterConstruction();
    if (auto* parent = Cast<TWinControl>(Owner())) SetParent(parent);
    if (ViewTabAction) ViewTabAction->SetChecked(GetParentVisible());
    if (!Refs() || !Refs()->ActionLists()) {
      if (PageControl) PageControl->SetStyle(tsFlatButtons);
      SetColor(clBtnFace);
      UpdateLayout();
    }
  } catch (...) {
    Free();
    throw;
  }
}

void TTabFrame::SetParentComponent(TComponent* Value) {
  TActionFrame::SetParentComponent(Value);
  // The open tab is remembered before the layout runs, so with flat buttons UpdateLayout takes it
  // as clicked again and folds a host panel taller than the threshold.
  if (PageControl) FTabIndex = PageControl->TabIndex();
  UpdateLayout();
}

void TTabFrame::ViewTabActionExecute(TObject*) {
  if (!Parent()) {
    auto* owner = Cast<TWinControl>(Owner());
    if (!owner) return;
    SetParent(owner);
  }
  SetParentVisible(!GetParentVisible());
  if (ViewTabAction) ViewTabAction->SetChecked(GetParentVisible());
}

void TTabFrame::PageControlMouseUp(TObject*, TMouseButton, TShiftState, int, int) { UpdateLayout(); }

void TTabFrame::UpdateLayout() {
  SetColor(clBtnFace);
  TWinControl* parent = Parent();
  auto* panel = Cast<TCustomPanel>(parent);
  auto* splitPanel = Cast<TSplitterPanel>(parent);
  if (panel) panel->SetColor(clBtnFace);
  if (splitPanel && splitPanel->Splitter()) splitPanel->Splitter()->SetColor(clBtnFace);
  if (!panel || !PageControl || PageControl->Style() != tsFlatButtons || panel->Align() == alClient) return;
  if (panel->Height() > CollapseThreshold) {
    // A panel 300 high whose remembered tab is still the open one stores 300 and folds to 28; the
    // next call finds 28 not above 32 and restores 300. A different tab leaves an open panel's
    // height alone.
    if (PageControl->TabIndex() == FTabIndex) {
      FHeight = panel->Height();
      panel->SetHeight(CollapsedTabHeight);
    }
  } else {
    panel->SetHeight(FHeight);
  }
  panel->SetTop(1);
  if (splitPanel && splitPanel->Splitter()) {
    splitPanel->Splitter()->SetTop(1);
    splitPanel->Splitter()->SetEnabled(panel->Height() > CollapseThreshold);
  }
  FTabIndex = PageControl->TabIndex();
}

void InitQorTabFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  using T = TTabFrame;
  DefineClass<TTabFrame>()
      .Field("PageControl", &T::PageControl)
      .Field("ViewTabAction", &T::ViewTabAction)
      .Method("ViewTabActionExecute", &T::ViewTabActionExecute)
      .Method("PageControlMouseUp", &T::PageControlMouseUp);
  RegisterFormText(T::StaticClass(), shellres::qortabfr);
  RegisterRootClasses({T::StaticClass()});
}

}  // namespace qor
