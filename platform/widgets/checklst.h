#pragma once
// The check list box: a list box with a check box before every item.

#include <vector>

#include "platform/widgets/stdctrls.h"

namespace qor {

class TCheckListBox : public TCustomListBox {
  QOR_CLASS(TCheckListBox, TCustomListBox)
  explicit TCheckListBox(TComponent* AOwner);
  bool Checked(int index) const { return State(index) == cbChecked; }
  void SetChecked(int index, bool v) { SetState(index, v ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int index) const;
  void SetState(int index, TCheckBoxState v);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool v);
  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  // The user's toggle of an item: unchecked, checked, grayed (when allowed); then OnClickCheck.
  void Toggle(int index);
  TNotifyEvent OnClickCheck;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyPress(std::string& Key) override;
  // The check box's rectangle inside an item's rectangle.
  static TRect CheckRect(const TRect& ItemRect);

 protected:
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
  void ItemsChanged(int index, bool inserted, bool deleted) override;
  int ItemIndent() const override { return 18; }
  virtual void ClickCheck();

 private:
  void Check(int index) const;
  std::vector<TCheckBoxState> FStates;
  std::vector<bool> FEnabled;
  bool FAllowGrayed = false;
};

void InitCheckLstUnit();

}  // namespace qor
