#pragma once
// TTabFrame: a page control whose pages are group-box frames. Off a host window that offers action
// lists its tabs are flat buttons, and clicking the open tab again collapses the host panel to the
// strip of tabs; clicking any tab of a collapsed strip gives the height back.

#include "shell/qorgbfr.h"

namespace qor {

// A collapsed strip is this high; a panel at or under the threshold counts as collapsed.
inline constexpr int CollapsedTabHeight = 28;
inline constexpr int CollapseThreshold = 32;

class TTabFrame : public TActionFrame {
  QOR_CLASS(TTabFrame, TActionFrame)
  explicit TTabFrame(TComponent* AOwner);
  void AfterConstruction() override;

  TPageControl* PageControl = nullptr;
  TAction* ViewTabAction = nullptr;

  void SetParentComponent(TComponent* Value) override;
  void ViewTabActionExecute(TObject* Sender);
  void PageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void UpdateLayout();

  int RememberedTab() const noexcept { return FTabIndex; }
  int RememberedHeight() const noexcept { return FHeight; }

 private:
  int FTabIndex = 0;
  int FHeight = 0;
};

void InitQorTabFrUnit();

}  // namespace qor
