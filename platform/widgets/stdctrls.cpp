#include "platform/widgets/stdctrls.h"

#include <algorithm>

#include "platform/rtl/ustrings.h"
#include "platform/widgets/forms.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout v) {
  if (FLayout == v) return;
  FLayout = v;
  Invalidate();
}
void TCustomLabel::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  AdjustSize();
}
void TCustomLabel::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  AdjustSize();
  Invalidate();
}
void TCustomLabel::SetTransparent(bool v) {
  if (FTransparent == v) return;
  FTransparent = v;
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool v) {
  if (FShowAccelChar == v) return;
  FShowAccelChar = v;
  AdjustSize();
  Invalidate();
}
void TCustomLabel::SetFocusControl(TWinControl* v) {
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = v;
  if (v) v->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

namespace {
// The text a label shows: "&x" marks an accelerator, "&&" is "&".
std::string DisplayText(const std::string& s, bool accel) {
  if (!accel) return s;
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        r += '&';
        ++i;
      }
      continue;
    }
    r += s[i];
  }
  return r;
}
}  // namespace

void TCustomLabel::AdjustSize() {
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  std::string text = DisplayText(FText, FShowAccelChar);
  TSize sz = MeasureText(Font(), text.empty() ? " " : text);
  if (FWordWrap) {
    SetBounds(Left(), Top(), Width(), sz.cy);
  } else {
    int w = text.empty() ? 0 : sz.cx;
    // Right-aligned and centred labels grow to the left or both ways around their anchor.
    int l = Left();
    if (FAlignment == taRightJustify) l = Left() + Width() - w;
    else if (FAlignment == taCenter) l = Left() + (Width() - w) / 2;
    SetBounds(l, Top(), w, sz.cy);
  }
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

void TCustomLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustSize();
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

// ---------------------------------------------------------------------------------------------
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // Clicks come from the native button (CN_COMMAND), not from the mouse messages.
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  TWeakRef self(this);
  if (TCustomForm* f = GetParentForm()) f->SetModalResult(FModalResult);
  if (self.Get()) TButtonControl::Click();
}

bool TButton::WantsKey(std::uint16_t Key, TShiftState Shift) const {
  if (Key == VK_RETURN) return false;
  return TButtonControl::WantsKey(Key, Shift);
}

void TButton::CNCommand(TMessage&) {
  if (Enabled()) Click();
}

void TButton::CMDialogKey(TMessage& m) {
  bool hit = (m.WParam == VK_RETURN && (FDefault || Focused())) || (m.WParam == VK_ESCAPE && FCancel);
  if (hit && Showing() && Enabled() && !KeysToShiftState(m.LParam).Contains(ssAlt)) {
    Click();
    m.Result = 1;
  }
}

void TButton::RegisterHandlers() {
  RegisterMessageHandler<TButton>(CN_COMMAND, &TButton::CNCommand);
  RegisterMessageHandler<TButton>(CM_DIALOGKEY, &TButton::CMDialogKey);
}

// ---------------------------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clWindow;
  SetParentColor(false);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  SetBounds(0, 0, 121, 21);
}

void TCustomEdit::InitializePeer() {
  TWinControl::InitializePeer();
  FPeer->SetReadOnly(FReadOnly);
  FPeer->SetMaxLength(FMaxLength);
  FPeer->SetPasswordChar(FPasswordChar);
}

void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  if (FPeer) FPeer->SetReadOnly(v);
}
void TCustomEdit::SetMaxLength(int v) {
  FMaxLength = std::max(v, 0);
  if (FPeer) FPeer->SetMaxLength(FMaxLength);
}
void TCustomEdit::SetPasswordChar(char v) {
  FPasswordChar = v;
  if (FPeer) FPeer->SetPasswordChar(v);
}

int TCustomEdit::SelStart() const { return FPeer ? FPeer->SelStart() : FSelStart; }
int TCustomEdit::SelLength() const { return FPeer ? FPeer->SelLength() : FSelLength; }

void TCustomEdit::SetSelStart(int v) {
  int len = int(Length(FText));
  FSelStart = std::clamp(v, 0, len);
  FSelLength = 0;
  if (FPeer) FPeer->SetSelection(FSelStart, 0);
}

void TCustomEdit::SetSelLength(int v) {
  int len = int(Length(FText));
  int start = SelStart();
  FSelStart = start;
  FSelLength = std::clamp(v, 0, len - start);
  if (FPeer) FPeer->SetSelection(start, FSelLength);
}

std::string TCustomEdit::SelText() const { return Copy(FText, SelStart() + 1, SelLength()); }

void TCustomEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = int(Length(FText));
  if (FPeer) FPeer->SetSelection(0, FSelLength);
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  Change();
}

void TCustomEdit::NativeTextChanged(const std::string& text) {
  if (FText == text) return;
  FText = text;
  FModified = true;
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable};
  FColor = clBtnFace;
  SetParentColor(false);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TGraphicsBevelCut v) {
  if (FBevelInner == v) return;
  FBevelInner = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TGraphicsBevelCut v) {
  if (FBevelOuter == v) return;
  FBevelOuter = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelWidth(int v) {
  v = std::max(v, 1);
  if (FBevelWidth == v) return;
  FBevelWidth = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  int inset = 0;
  if (FBorderStyle == bsSingle) inset += 1;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
}

}  // namespace qor
