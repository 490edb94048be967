#pragma once
// Colours, the drawing tools (font, pen, brush) and the alignment types shared by controls and
// the canvas. Toolkit-free: the backend turns these values into its own objects when it draws.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/classes/component.h"
#include "platform/classes/persistent.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/types.h"

namespace qor {

QOR_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QOR_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
QOR_DECLARE_EXCEPTION(EResNotFound, Exception);

// ---------------------------------------------------------------------------------------------
// Colours: $00BBGGRR (red in the low byte). A value with the high byte $FF names a system colour
// (its low byte is the index), resolved from the theme by ColorToRGB.
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor SysColor(int index) noexcept { return clSystemColor | index; }

constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);
constexpr TColor clHotLight = SysColor(26);
constexpr TColor clGradientActiveCaption = SysColor(27);
constexpr TColor clGradientInactiveCaption = SysColor(28);
constexpr TColor clMenuHighlight = SysColor(29);
constexpr TColor clMenuBar = SysColor(30);
constexpr int SysColorCount = 31;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// "No colour" (nothing is painted) and "the control's default colour".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(int r, int g, int b) noexcept {
  return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) noexcept { return c & 0xFF; }
constexpr int GetGValue(TColor c) noexcept { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) noexcept { return (c >> 16) & 0xFF; }

// The plain $00BBGGRR value of a colour: system colours from the theme, clDefault as the window
// colour; clNone stays clNone (the caller paints nothing); other values keep their low 24 bits.
TColor ColorToRGB(TColor color);
// The theme's value of system colour index (0..SysColorCount-1); the backend sets them from its
// palette. An index out of range reads black and is ignored when set.
TColor GetSysColor(int index);
void SetSysColor(int index, TColor rgb);

// Colour names of form texts: "clBtnFace", "clNone"... IdentToColor ignores letter case.
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(std::string_view ident, TColor& color);
// A name when there is one, else "$00BBGGRR".
std::string ColorToString(TColor color);
// A name, or a number ("$FF0000", "255", "-16777201"); anything else raises EConvertError.
TColor StringToColor(std::string_view text);

// ---------------------------------------------------------------------------------------------
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
enum TGraphicsBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset OEM_CHARSET = 255;
// Character set names of form texts ("RUSSIAN_CHARSET").
bool CharsetToIdent(int charset, std::string& ident);
bool IdentToCharset(std::string_view ident, int& charset);

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : std::uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle : std::uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Logical pixels per inch of the screen: Font.Size and Font.Height convert through it.
extern int ScreenPixelsPerInch;

// ---------------------------------------------------------------------------------------------
// The plain values of the tools, as the backend's painter receives them.
struct TFontData {
  std::string Name;
  int Height = 0;  // negative: character height in pixels; positive: cell height
  TFontStyles Style;
  TColor Color = clBlack;
  TFontPitch Pitch = fpDefault;
  bool operator==(const TFontData&) const = default;
};
struct TPenData {
  TColor Color = clBlack;  // resolved to RGB (or clNone)
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  bool operator==(const TPenData&) const = default;
};
struct TBrushData {
  TColor Color = clWhite;  // resolved to RGB (or clNone)
  TBrushStyle Style = bsSolid;
  bool operator==(const TBrushData&) const = default;
};

// An event bound to a member function of self without publishing it (the internal hooks of owners
// on their tools): BindNotify<&TCanvas::ToolChanged>(this).
template <auto PM, class C>
TNotifyEvent BindNotify(C* self) {
  static const std::unique_ptr<TMethodCode> code = MakeMethodCode<C>("", PM);
  TNotifyEvent ev;
  ev.Code = code.get();
  ev.Data = static_cast<TObject*>(self);
  return ev;
}

// ---------------------------------------------------------------------------------------------
// A drawing tool: OnChange fires after every change of a value (the owner repaints or re-selects).
class TGraphicsObject : public TPersistent {
  QOR_CLASS(TGraphicsObject, TPersistent)
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

class TFont : public TGraphicsObject {
  QOR_CLASS(TFont, TGraphicsObject)
  // Starts as a copy of the default font.
  TFont();
  void Assign(TPersistent* Source) override;

  const std::string& Name() const noexcept { return FData.Name; }
  void SetName(const std::string& v);
  // Points; set through Height (Height = -Size * PixelsPerInch / 72).
  int Size() const noexcept;
  void SetSize(int v);
  int Height() const noexcept { return FData.Height; }
  void SetHeight(int v);
  TFontStyles Style() const noexcept { return FData.Style; }
  void SetStyle(TFontStyles v);
  TColor Color() const noexcept { return FData.Color; }
  void SetColor(TColor v);
  TFontCharset Charset() const noexcept { return FCharset; }
  void SetCharset(TFontCharset v);
  TFontPitch Pitch() const noexcept { return FData.Pitch; }
  void SetPitch(TFontPitch v);
  int PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int v);  // EInvalidArgument for v <= 0

  bool IsEqual(const TFont* other) const;
  // The values for the painter (Color left unresolved).
  const TFontData& Data() const noexcept { return FData; }

 private:
  TFontData FData;
  TFontCharset FCharset = DEFAULT_CHARSET;
  int FPixelsPerInch = 96;
};

// The library's default font: new fonts start as a copy of it. Change it before forms are made.
TFont* DefaultFont();

class TPen : public TGraphicsObject {
  QOR_CLASS(TPen, TGraphicsObject)
  TPen() = default;
  void Assign(TPersistent* Source) override;
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor v);
  int Width() const noexcept { return FWidth; }
  void SetWidth(int v);  // below 1 reads 1 (a cosmetic pen)
  TPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const noexcept { return FMode; }
  void SetMode(TPenMode v);
  TPenData Data() const;  // colour resolved

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
  QOR_CLASS(TBrush, TGraphicsObject)
  TBrush() = default;
  void Assign(TPersistent* Source) override;
  TColor Color() const noexcept { return FColor; }
  // A colour makes a clear brush solid again, as classic brushes do.
  void SetColor(TColor v);
  TBrushStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBrushStyle v);
  TBrushData Data() const;  // colour resolved

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// Registers the enumeration, set and integer types (TColor, TFontCharset...) and the classes of
// this unit with their published properties. Call after InitClassesUnit.
void InitGraphicsUnit();

}  // namespace qor
