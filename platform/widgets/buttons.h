#pragma once
// Buttons with pictures: the bit button (a push button with a glyph and a kind) and the speed
// button (a graphic control painted with the style's button face; grouped buttons stay down).

#include <string>

#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TBitBtnKind : std::uint8_t {
  bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};

// Where a glyph and a caption go inside a button's rectangle.
void LayoutGlyphAndCaption(const TRect& Client, TSize Glyph, TSize Caption, TButtonLayout Layout, int Margin,
                           int Spacing, TPoint& GlyphPos, TRect& CaptionRect);

class TBitBtn : public TButton {
  QOR_CLASS(TBitBtn, TButton)
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitmap* Glyph() const noexcept { return FGlyph; }
  void SetGlyph(TBitmap* v) { FGlyph->Assign(v); }
  TButtonLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TButtonLayout v);
  int Margin() const noexcept { return FMargin; }
  void SetMargin(int v) { FMargin = v; }
  int Spacing() const noexcept { return FSpacing; }
  void SetSpacing(int v) { FSpacing = v; }
  int NumGlyphs() const noexcept { return FNumGlyphs; }
  void SetNumGlyphs(int v);
  TBitBtnKind Kind() const noexcept { return FKind; }
  // A kind sets the modal result it stands for (OK: Default, Cancel and Close: Cancel).
  void SetKind(TBitBtnKind v);

 protected:
  void InitializePeer() override;

 private:
  void GlyphChanged(TObject* Sender);
  TBitmap* FGlyph;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  int FNumGlyphs = 1;
  TBitBtnKind FKind = bkCustom;
};

class TSpeedButton : public TGraphicControl {
  QOR_CLASS(TSpeedButton, TGraphicControl)
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  TBitmap* Glyph() const noexcept { return FGlyph; }
  void SetGlyph(TBitmap* v);
  TButtonLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TButtonLayout v);
  int Margin() const noexcept { return FMargin; }
  void SetMargin(int v);
  int Spacing() const noexcept { return FSpacing; }
  void SetSpacing(int v);
  int NumGlyphs() const noexcept { return FNumGlyphs; }
  void SetNumGlyphs(int v);
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool v);
  int GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int v) { FGroupIndex = v; }
  bool Down() const noexcept { return FDown; }
  // In a group, a button going down lets the others of its group (same parent) up; the last
  // one stays down unless AllowAllUp.
  void SetDown(bool v);
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  void SetAllowAllUp(bool v);
  // The glyph part for the state: up, disabled, down, held (NumGlyphs parts side by side).
  TRect GlyphPart(int part) const;
  void Click() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void ActionChange(TObject* Sender, bool CheckDefaults) override;

 private:
  void GlyphChanged(TObject* Sender);
  TBitmap* FGlyph;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  int FNumGlyphs = 1;
  bool FFlat = false;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FPressed = false;
};

void InitButtonsUnit();

}  // namespace qor
