#pragma once
// The simplest controls the kernel needs to be shown and tested: a label, a push button, a
// one-line edit and a panel.

#include <string>

#include "platform/widgets/controls.h"

namespace qor {

// Text measured with the control's font (real glyph metrics once a backend measures text).
TSize MeasureText(const TFont* font, const std::string& text);

class TCustomLabel : public TGraphicControl {
  QOR_CLASS(TCustomLabel, TGraphicControl)
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TTextLayout v);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool v);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool v);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const noexcept { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  TWinControl* FocusControl() const noexcept { return FFocusControl; }
  void SetFocusControl(TWinControl* v);
  void Paint() override;
  // Sizes the label to its text when AutoSize is on.
  void AdjustSize();

 protected:
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};
class TLabel : public TCustomLabel {
  QOR_CLASS(TLabel, TCustomLabel)
  using TCustomLabel::TCustomLabel;
};

class TButtonControl : public TWinControl {
  QOR_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
  QOR_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent* AOwner);
  // Sets the form's ModalResult to the button's, then the classic click.
  void Click() override;
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool v) { FDefault = v; }
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  int ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Button; }
  void CNCommand(TMessage& m);
  void CMDialogKey(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};

class TCustomEdit : public TWinControl {
  QOR_CLASS(TCustomEdit, TWinControl)
  explicit TCustomEdit(TComponent* AOwner);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v);
  int MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int v);
  char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(char v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v) { FBorderStyle = v; }
  bool AutoSelect() const noexcept { return FAutoSelect; }
  void SetAutoSelect(bool v) { FAutoSelect = v; }
  // Character positions (not bytes).
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  std::string SelText() const;
  void SelectAll();
  void Clear() { SetText(""); }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool v) { FModified = v; }
  TNotifyEvent OnChange;
  void NativeTextChanged(const std::string& text) override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Edit; }
  void InitializePeer() override;
  void TextChanged() override;
  virtual void Change();

 private:
  bool FReadOnly = false;
  int FMaxLength = 0;
  char FPasswordChar = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoSelect = true;
  bool FModified = false;
  int FSelStart = 0, FSelLength = 0;
};
class TEdit : public TCustomEdit {
  QOR_CLASS(TEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
};


class TCustomPanel : public TCustomControl {
  QOR_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent* AOwner);
  TGraphicsBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TGraphicsBevelCut v);
  TGraphicsBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TGraphicsBevelCut v);
  int BevelWidth() const noexcept { return FBevelWidth; }
  void SetBevelWidth(int v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  void Paint() override;

 protected:
  void AdjustClientRect(TRect& Rect) override;

 private:
  TGraphicsBevelCut FBevelInner = bvNone;
  TGraphicsBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
};
class TPanel : public TCustomPanel {
  QOR_CLASS(TPanel, TCustomPanel)
  using TCustomPanel::TCustomPanel;
};

}  // namespace qor
