/*
 * Keeps a check state and an enabled flag for each item of a list box, and draws and toggles the
 * box in front of the item's text. FStates and FEnabled run parallel to the items: ItemsChanged
 * follows insertions and deletions and brings both vectors back to Count() entries. Mouse and
 * keyboard input goes through Toggle, which ends in ClickCheck, while SetState changes a state
 * without that event.
 */
#include "platform/widgets/checklst.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/canvas.h"

namespace qor {

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

// The limit is Count(), not the size of the vectors; the two agree because ItemsChanged ends by
// resizing both.
void TCheckListBox::Check(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TCheckBoxState TCheckListBox::State(int index) const {
  Check(index);
  return FStates[std::size_t(index)];
}

void TCheckListBox::SetState(int index, TCheckBoxState v) {
  Check(index);
  FStates[std::size_t(index)] = v;
  Invalidate();
}

bool TCheckListBox::ItemEnabled(int index) const {
  Check(index);
  return FEnabled[std::size_t(index)];
}

void TCheckListBox::SetItemEnabled(int index, bool v) {
  Check(index);
  FEnabled[std::size_t(index)] = v;
  Invalidate();
}

void TCheckListBox::ItemsChanged(int index, bool inserted, bool deleted) {
  // A deletion with a negative index drops all states at once; if items remain, the resize below
  // gives them the defaults.
  if (index < 0 && deleted) {
    FStates.clear();
    FEnabled.clear();
  } else if (inserted && index >= 0) {
    // The position is capped because inserting past end() is undefined: with 3 states, an insert
    // reported at 5 lands at 3.
    FStates.insert(FStates.begin() + std::min<std::size_t>(std::size_t(index), FStates.size()), cbUnchecked);
    FEnabled.insert(FEnabled.begin() + std::min<std::size_t>(std::size_t(index), FEnabled.size()), true);
  } else if (deleted && index >= 0 && std::size_t(index) < FStates.size()) {
    FStates.erase(FStates.begin() + index);
    FEnabled.erase(FEnabled.begin() + index);
  }
  // This runs on every path and before the inherited call, so the base class already finds one
  // entry per item.
  FStates.resize(std::size_t(Count()), cbUnchecked);
  FEnabled.resize(std::size_t(Count()), true);
  TCustomListBox::ItemsChanged(index, inserted, deleted);
}

void TCheckListBox::Toggle(int index) {
  Check(index);
  if (!FEnabled[std::size_t(index)] || !Enabled()) return;
  TCheckBoxState& s = FStates[std::size_t(index)];
  switch (s) {
    // With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it, an item
    // that SetState made grayed still moves on to checked.
    case cbUnchecked: s = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbChecked: s = cbUnchecked; break;
    case cbGrayed: s = cbChecked; break;
  }
  Invalidate();
  ClickCheck();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck.Assigned()) OnClickCheck(this);
}

TRect TCheckListBox::CheckRect(const TRect& r) {
  int s = 13;
  // A row 17 high at Top 40 gives (17 - 13) / 2 = 2, so the box starts at 42. Across, it covers
  // pixels 2 to 15 of the 18 in ItemIndent.
  int top = r.Top + (r.Height() - s) / 2;
  return Bounds(r.Left + 2, top, s, s);
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The item is looked up before the inherited handler, which may scroll, delete items or free the
  // control; hence the weak reference and the second test against Count().
  int i = ItemAtPos(Point(X, Y), true);
  TWeakRef self(this);
  TCustomListBox::MouseDown(Button, Shift, X, Y);
  if (!self.Get() || Button != mbLeft || i < 0 || i >= Count()) return;
  // A click on the check box toggles it.
  TRect r = ItemRect(i);
  if (X >= r.Left && X < r.Left + ItemIndent()) Toggle(i);
}

void TCheckListBox::KeyPress(std::string& Key) {
  TCustomListBox::KeyPress(Key);
  if (Key == " " && FItemIndex >= 0) {
    // Clearing the key marks the space as used up.
    Key.clear();
    Toggle(FItemIndex);
  }
}

void TCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  bool enabled = FEnabled[std::size_t(Index)] && Enabled();
  // The check box stays on the window colour; the item's text part is drawn as a list box's.
  TColor textBrush = c->Brush()->Color();
  c->Brush()->SetColor(Color());
  c->FillRect(Bounds(Rect.Left, Rect.Top, ItemIndent(), Rect.Height()));
  TRect cb = CheckRect(Rect);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(enabled ? clWindowText : clGrayText);
  c->Brush()->SetColor(FStates[std::size_t(Index)] == cbGrayed ? clBtnFace : clWindow);
  c->Rectangle(cb);
  if (FStates[std::size_t(Index)] != cbUnchecked) {
    TPoint tick[3] = {Point(cb.Left + 3, cb.Top + 6), Point(cb.Left + 5, cb.Top + 9), Point(cb.Left + 10, cb.Top + 3)};
    c->Pen()->SetWidth(2);
    c->Polyline(tick);
    c->Pen()->SetWidth(1);
  }
  TRect text = Rect;
  text.Left += ItemIndent();
  // The base class gets back the brush colour that was set on entry, since the box drawing changed
  // it.
  c->Brush()->SetColor(textBrush);
  if (!enabled) {
    State.Include(odDisabled);
    c->Font()->SetColor(clGrayText);
  }
  TCustomListBox::DrawItem(Index, text, State);
}

void InitCheckLstUnit() {
  // A repeated call does nothing, so the class is defined once.
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCheckListBox>()
      .Prop("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(0)
      .Prop("BorderStyle", &TCheckListBox::BorderStyle, &TCheckListBox::SetBorderStyle).Default(bsSingle)
      .Prop("Columns", &TCheckListBox::Columns, &TCheckListBox::SetColumns).Default(0)
      .Prop("ItemHeight", &TCheckListBox::ItemHeight, &TCheckListBox::SetItemHeight)
      .Prop("Sorted", &TCheckListBox::Sorted, &TCheckListBox::SetSorted).Default(0)
      .Prop("Style", &TCheckListBox::Style, &TCheckListBox::SetStyle).Default(lbStandard)
      .Prop("OnClickCheck", &TCheckListBox::OnClickCheck, &TCheckListBox::OnClickCheck)
      .Prop("OnDrawItem", &TCheckListBox::OnDrawItem, &TCheckListBox::OnDrawItem)
      .Prop("OnMeasureItem", &TCheckListBox::OnMeasureItem, &TCheckListBox::OnMeasureItem)
      .Method("Checked", &TCheckListBox::Checked)
      .Method("SetChecked", &TCheckListBox::SetChecked)
      .Method("State", &TCheckListBox::State)
      .Method("SetState", &TCheckListBox::SetState)
      .Method("ItemEnabled", &TCheckListBox::ItemEnabled)
      .Method("SetItemEnabled", &TCheckListBox::SetItemEnabled);
  RegisterClasses({TCheckListBox::StaticClass()});
}

}  // namespace qor
