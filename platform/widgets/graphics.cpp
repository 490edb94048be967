/*
 * Holds the process-wide system colour table, converts colours and charsets to and from the names
 * form texts use, and implements the font, pen and brush objects. A colour value may be symbolic,
 * and stays so in the objects; ColorToRGB looks it up in the table only when Data() hands a pen or
 * brush over for drawing. Most setters follow one path: compare, store, then call Changed, which
 * fires OnChange. New fonts copy a shared default font once that exists. InitGraphicsUnit
 * registers the types and classes with their properties, so that streamed values pass through the
 * same setters.
 */
#include "platform/widgets/graphics.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"
#include "platform/widgets/shortcuts.h"

namespace qor {

// Starts at 96, the density at which a 9 point font is 12 pixels high (9 * 96 / 72).
int ScreenPixelsPerInch = 96;

// ---------------------------------------------------------------------------------------------
// System colours: a light classic theme until the backend loads its palette.
namespace {

// An entry's position is its system colour index, the low byte of a symbolic colour, so entries
// must not be reordered: window is 5 and button face is 15. Being a static inside a function, the
// table is ready even when another unit's start-up code asks for a colour first.
std::array<TColor, SysColorCount>& SysColors() {
  static std::array<TColor, SysColorCount> colors = {
      RGB(200, 200, 200),  // scroll bar
      RGB(0, 0, 0),        // background
      RGB(153, 180, 209),  // active caption
      RGB(191, 205, 219),  // inactive caption
      RGB(240, 240, 240),  // menu
      RGB(255, 255, 255),  // window
      RGB(100, 100, 100),  // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(0, 0, 0),        // caption text
      RGB(180, 180, 180),  // active border
      RGB(244, 247, 252),  // inactive border
      RGB(171, 171, 171),  // application work space
      RGB(0, 120, 215),    // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(240, 240, 240),  // button face
      RGB(160, 160, 160),  // button shadow
      RGB(109, 109, 109),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(0, 0, 0),        // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(105, 105, 105),  // 3D dark shadow
      RGB(227, 227, 227),  // 3D light
      RGB(0, 0, 0),        // info text
      RGB(255, 255, 225),  // info background
      RGB(0, 0, 0),        // (unused)
      RGB(0, 102, 204),    // hot light
      RGB(185, 209, 234),  // gradient active caption
      RGB(215, 228, 242),  // gradient inactive caption
      RGB(0, 120, 215),    // menu highlight
      RGB(240, 240, 240),  // menu bar
  };
  return colors;
}

struct TIdentEntry {
  TColor Value;
  const char* Name;
};

// Form texts name these; the order decides which name a colour with two names is written as.
constexpr TIdentEntry ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

// The numbering has gaps. A charset such as 3 has no entry, and CharsetToIdent answers false for
// it.
constexpr struct {
  int Value;
  const char* Name;
} CharsetNames[] = {
    {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},  {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},  {130, "JOHAB_CHARSET"}, {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},   {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

}  // namespace

TColor GetSysColor(int index) {
  // ColorToRGB passes any low byte from 0 to 255, so indexes past the table do arrive here; they
  // give black.
  if (index < 0 || index >= SysColorCount) return clBlack;
  return SysColors()[std::size_t(index)];
}

void SetSysColor(int index, TColor rgb) {
  if (index < 0 || index >= SysColorCount) return;
  // The mask keeps entries plain RGB, because ColorToRGB returns them without resolving them
  // again. A symbolic colour passed in is not looked up: 0xFF00000F would be stored as 0x00000F.
  // No OnChange fires; pens and brushes show the new value at their next Data() call.
  SysColors()[std::size_t(index)] = rgb & 0xFFFFFF;
}

TColor ColorToRGB(TColor color) {
  // The two special values are tested before the top byte is looked at or cut off. clNone comes
  // back unchanged, so callers must be ready for a result that is not an RGB value.
  if (color == clNone) return clNone;
  // Index 5 is the window background.
  if (color == clDefault) return GetSysColor(5);
  // A top byte of FF marks a system colour and the low byte is its index: 0xFF00000F reads entry
  // 15, the button face, RGB(240, 240, 240) by default. The comparison is done unsigned because
  // such values are negative as a signed 32-bit number.
  if ((std::uint32_t(color) & 0xFF000000u) == 0xFF000000u) return GetSysColor(color & 0xFF);
  return color & 0xFFFFFF;
}

// Compares the raw value, so a system colour keeps its symbolic name and an RGB that merely equals
// its present shade does not get it. On false, ident is left untouched.
bool ColorToIdent(TColor color, std::string& ident) {
  for (const auto& e : ColorNames)
    if (e.Value == color) {
      ident = e.Name;
      return true;
    }
  return false;
}

// Letter case is ignored. On false, color keeps what the caller put there.
bool IdentToColor(std::string_view ident, TColor& color) {
  for (const auto& e : ColorNames)
    if (SameText(ident, e.Name)) {
      color = e.Value;
      return true;
    }
  return false;
}

std::string ColorToString(TColor color) {
  std::string s;
  if (ColorToIdent(color, s)) return s;
  char buf[16];
  // Eight digits keep the top byte, so an unnamed system colour survives the trip through
  // StringToColor. 0x123456 is written as "$00123456".
  std::snprintf(buf, sizeof buf, "$%.8X", unsigned(color));
  return buf;
}

TColor StringToColor(std::string_view text) {
  TColor c = 0;
  // Names are tried first; only a text that matches none is read as a number.
  if (IdentToColor(Trim(text), c)) return c;
  std::int64_t v = 0;
  // Hex texts are unsigned ("$FF00000F" is a system colour); decimal ones may be negative.
  if (!TryStrToInt64(text, v) || v < INT32_MIN || v > 0xFFFFFFFFLL)
    throw EConvertError("'" + std::string(text) + "' is not a valid colour");
  // Going through 32 unsigned bits lets both spellings meet: 4278190095 ("$FF00000F") and
  // -16777201 give the same colour.
  return static_cast<TColor>(std::uint32_t(v));
}

bool CharsetToIdent(int charset, std::string& ident) {
  for (const auto& e : CharsetNames)
    if (e.Value == charset) {
      ident = e.Name;
      return true;
    }
  return false;
}

// Only names are accepted, in any letter case; there is no numeric fallback as in StringToColor.
// On false, charset is unchanged.
bool IdentToCharset(std::string_view ident, int& charset) {
  for (const auto& e : CharsetNames)
    if (SameText(ident, e.Name)) {
      charset = e.Value;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
void TGraphicsObject::Changed() {
  // Runs inside the setter, after the new value is stored, so a handler reads the object's new
  // state.
  if (OnChange.Assigned()) OnChange(this);
}

namespace {
// Rounds to the nearest, halves away from zero, for a positive c; c must not be 0. Division
// truncates towards zero, so half of c is added or subtracted according to the sign: 10 * 96 / 72
// is (960 + 36) / 72 = 13, and -13 * 72 / 96 is (-936 - 48) / 96 = -10. The product is formed in
// 64 bits so that it cannot overflow.
int MulDivRound(int a, int b, int c) {
  long long n = (long long)a * b;
  long long r = (n >= 0 ? n + c / 2 : n - c / 2) / c;
  return int(r);
}

// Kept apart from DefaultFont so that the TFont constructor can look for the default without
// creating it; calling DefaultFont there would recurse without end.
TFont*& DefaultFontSlot() {
  static TFont* font = nullptr;
  return font;
}
}  // namespace

TFont* DefaultFont() {
  // While the first font is being constructed the slot is still null, so that font takes the
  // built-in values. The caller does not own the result. Changing it affects fonts made
  // afterwards, not those that already exist.
  TFont*& f = DefaultFontSlot();
  // Made once for the process: the template every new font copies.
  if (!f) f = new TFont();
  return f;
}

TFont::TFont() {
  // Fields are copied directly and OnChange is not, so a new font starts without the default
  // font's handler.
  if (const TFont* d = DefaultFontSlot()) {
    FData = d->FData;
    FCharset = d->FCharset;
    FPixelsPerInch = d->FPixelsPerInch;
  } else {
    FData.Name = "DejaVu Sans";
    FData.Height = -12;  // 9 points at 96 pixels per inch
    FData.Color = clWindowText;
  }
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = Cast<TFont>(Source)) {
    if (f == this) return;
    FData = f->FData;
    FCharset = f->FCharset;
    FPixelsPerInch = f->FPixelsPerInch;
    // Copying the fields rather than calling the setters gives one notification for the whole
    // font, even when nothing differed. The target keeps its own OnChange.
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::SetName(const std::string& v) {
  if (v.empty() || v == FData.Name) return;  // an empty name keeps the font as it is
  FData.Name = v;
  Changed();
}

// Derived from Height, which is negative for a font given in points: -12 at 96 pixels per inch
// reads as 9. A positive Height gives a negative size, 16 reading as -12.
int TFont::Size() const noexcept {
  return -MulDivRound(FData.Height, 72, FPixelsPerInch);
}

// Stores only a height, so 10 points at 96 pixels per inch becomes -13, which Size reads back as
// 10. SetHeight does the comparison and the notification.
void TFont::SetSize(int v) { SetHeight(-MulDivRound(v, FPixelsPerInch, 72)); }

void TFont::SetHeight(int v) {
  if (v == FData.Height) return;
  FData.Height = v;
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  if (v == FData.Style) return;
  FData.Style = v;
  Changed();
}

void TFont::SetColor(TColor v) {
  if (v == FData.Color) return;
  FData.Color = v;
  Changed();
}

void TFont::SetCharset(TFontCharset v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == FData.Pitch) return;
  FData.Pitch = v;
  Changed();
}

void TFont::SetPixelsPerInch(int v) {
  // Size divides by this value, so zero must never be stored.
  if (v <= 0) throw EInvalidArgument("Font pixels per inch must be positive: " + std::to_string(v));
  // Height stays as it is, so the point size reads differently afterwards: -12 is 9 points at 96
  // but 6 at 144. To keep a point size, set Size again after this call.
  FPixelsPerInch = v;
}

bool TFont::IsEqual(const TFont* other) const {
  // Pixels per inch are not compared: two fonts of equal Height count as equal even if their Size
  // differs. A null font is never equal.
  return other && other->FData == FData && other->FCharset == FCharset;
}

// ---------------------------------------------------------------------------------------------
void TPen::Assign(TPersistent* Source) {
  if (auto* p = Cast<TPen>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    // One notification covers all four fields, and it is sent even if they were equal already.
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}

void TPen::SetWidth(int v) {
  // Clamped before the comparison, so setting 0 on a pen of width 1 changes nothing and stays
  // silent.
  if (v < 1) v = 1;
  if (v == FWidth) return;
  FWidth = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

void TPen::SetMode(TPenMode v) {
  if (v == FMode) return;
  FMode = v;
  Changed();
}

// Colours are resolved at each call, so the result is a snapshot that does not follow later
// changes of the system colours.
TPenData TPen::Data() const { return TPenData{ColorToRGB(FColor), FWidth, FStyle, FMode}; }

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = Cast<TBrush>(Source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor v) {
  // On a clear brush even the same colour goes on, because setting a colour also makes the brush
  // solid.
  if (v == FColor && FStyle != bsClear) return;
  FColor = v;
  // Giving a clear brush a real colour makes it paint: a clear white brush set to white becomes
  // solid white. clNone leaves it clear.
  if (FStyle == bsClear && v != clNone) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
  if (v == FStyle) return;
  // The colour is kept under bsClear, so returning to bsSolid through here brings it back.
  FStyle = v;
  Changed();
}

TBrushData TBrush::Data() const { return TBrushData{ColorToRGB(FColor), FStyle}; }

// ---------------------------------------------------------------------------------------------
namespace {
void RegisterIntegerType(const char* name, TOrdType ord, std::int64_t lo, std::int64_t hi) {
  // The first registration of a name wins; a later one is ignored, whatever its range.
  if (FindTypeInfo(name)) return;
  auto t = std::make_unique<TTypeInfo>();
  t->Kind = tkInteger;
  t->Name = name;
  t->OrdType = ord;
  t->MinValue = lo;
  t->MaxValue = hi;
  // Ownership of the type record passes to the registry.
  RegisterTypeInfo(std::move(t));
}
}  // namespace

void InitGraphicsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a call made during registration returns at once.
  done = true;

  // Integer types whose values form texts write as names (IdentToColor, IdentToCharset).
  RegisterIntegerType("TColor", otSLong, INT32_MIN, INT32_MAX);
  RegisterIntegerType("TFontCharset", otUByte, 0, 255);
  RegisterIntegerType("TShortCut", otUWord, 0, 0xFFFF);
  RegisterEnumType<TTextLayout>("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
  RegisterEnumType<TGraphicsBevelCut>("TGraphicsBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  RegisterEnumType<TFontStyle>("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  RegisterSetType<TFontStyles>("TFontStyles");
  RegisterEnumType<TFontPitch>("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  RegisterEnumType<TPenStyle>("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                            "psInsideFrame"});
  RegisterEnumType<TPenMode>("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                          "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                          "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
  RegisterEnumType<TBrushStyle>("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                                "bsBDiagonal", "bsCross", "bsDiagCross"});
  RegisterEnumType<TTransparentMode>("TTransparentMode", {"tmAuto", "tmFixed"});
  InitShortcutTypes();

  DefineClass<TGraphicsObject>();
  // Size is not stored because it only restates Height. A text that does give Size is still taken,
  // through SetSize.
  DefineClass<TFont>()
      .Prop("Charset", &TFont::Charset, &TFont::SetCharset).Type("TFontCharset").Default(DEFAULT_CHARSET)
      .Prop("Color", &TFont::Color, &TFont::SetColor).Type("TColor").Default(clWindowText)
      .Prop("Height", &TFont::Height, &TFont::SetHeight)
      .Prop("Name", &TFont::Name, &TFont::SetName)
      .Prop("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault)
      .Prop("Size", &TFont::Size, &TFont::SetSize).Stored(false)
      .Prop("Style", &TFont::Style, &TFont::SetStyle).Default(0);
  // Values read from a form text go through the setters, so a Width of 0 becomes 1 here too.
  DefineClass<TPen>()
      .Prop("Color", &TPen::Color, &TPen::SetColor).Type("TColor").Default(clBlack)
      .Prop("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy)
      .Prop("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid)
      .Prop("Width", &TPen::Width, &TPen::SetWidth).Default(1);
  // Order matters when both are set: Color followed by a Style of bsClear leaves the brush clear,
  // while a Color set after bsClear turns it solid again.
  DefineClass<TBrush>()
      .Prop("Color", &TBrush::Color, &TBrush::SetColor).Type("TColor").Default(clWhite)
      .Prop("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
  DefineClass<TCanvas>()
      .Prop("Brush", &TCanvas::Brush, &TCanvas::SetBrush)
      .Prop("Font", &TCanvas::Font, &TCanvas::SetFont)
      .Prop("Pen", &TCanvas::Pen, &TCanvas::SetPen);
  DefineClass<TControlCanvas>();
  DefineClass<TGraphic>();
  DefineClass<TBitmap>()
      .Prop("TransparentColor", &TBitmap::TransparentColor, &TBitmap::SetTransparentColor).Type("TColor")
      .Prop("TransparentMode", &TBitmap::TransparentMode, &TBitmap::SetTransparentMode).Default(tmAuto);
  DefineClass<TPortableNetworkGraphic>();
  DefineClass<TPicture>();
  DefineClass<TCustomImageList>()
      .Prop("AllocBy", &TCustomImageList::AllocBy, &TCustomImageList::SetAllocBy).Default(4)
      .Prop("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16)
      .Prop("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(1)
      .Prop("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16)
      .Prop("OnChange", &TCustomImageList::OnChange, &TCustomImageList::OnChange);
  DefineClass<TImageList>();
}

}  // namespace qor
