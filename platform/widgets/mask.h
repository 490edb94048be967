#pragma once
// The masked edit: an edit whose text follows an input mask (platform/rtl/editmask.h). The model
// places each typed character; the native edit only shows the text and the caret.

#include <string>

#include "platform/rtl/editmask.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TCustomMaskEdit : public TCustomEdit {
  QOR_CLASS(TCustomMaskEdit, TCustomEdit)
  explicit TCustomMaskEdit(TComponent* AOwner);
  const std::string& EditMask() const noexcept { return FMaskText; }
  // A new mask reformats the current text.
  void SetEditMask(const std::string& v);
  bool IsMasked() const { return !FMask.Empty(); }
  // The text as shown, literals and blank characters included.
  std::string EditText() const { return FText; }
  void SetEditText(const std::string& v);
  // Text: what is stored (literals only when the mask saves them).
  std::string GetText() const override;
  void SetMaskedText(const std::string& v);
  // Raises EDBEditError and puts the caret on the first position that is missing or invalid.
  virtual void ValidateEdit();
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  void NativeTextChanged(const std::string& text) override;
  const TEditMask& Mask() const noexcept { return FMask; }

 protected:
  void DoExit() override;

 private:
  void Place(int pos, const std::u32string& text, int caret);
  std::string FMaskText;
  TEditMask FMask;
};

class TMaskEdit : public TCustomMaskEdit {
  QOR_CLASS(TMaskEdit, TCustomMaskEdit)
  using TCustomMaskEdit::TCustomMaskEdit;
};

void InitMaskUnit();

}  // namespace qor
