/*
 * Keeps cell formats as sparse sets of values and builds the shared named styles from a table. A
 * value set on a format is flagged in FAssignedValues; an unflagged alignment, colour or layout is
 * worked out at each read, colour and layout by asking the owner format. The font is instead a
 * copy of the source's font, renewed by RefreshFont. Font and pen edits are noticed through those
 * objects' OnChange, which sets the flag and tells the owner format. InitQorTextStylesUnit has to
 * run before the global TextStyles can be used, and DoneQorTextStylesUnit takes it down again.
 */
#include "controls/qortextstyles.h"

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "script/qorlib99.h"

namespace qor {

// Null before InitQorTextStylesUnit and after DoneQorTextStylesUnit, so readers such as
// GetCellFormat test it. The TTextStyle constructor takes its owner from here and ignores its
// argument.
TTextStyles* TextStyles = nullptr;

// ---------------------------------------------------------------------------------------------
// TTextFormat

TTextFormat::TTextFormat(TCollection* ACollection) : TNamedCollectionItem(ACollection) {}

TTextFormat::TTextFormat(TCollection* ACollection, TTextFormat* AOwnerFormat)
    : TNamedCollectionItem(ACollection), FOwnerFormat(AOwnerFormat) {}

// The order keeps a new format free of flags: pens get their clear style before their handler is
// attached, and the font is filled from its source before FontChanged is attached. Hooking either
// one earlier would mark inherited values as the format's own.
void TTextFormat::AfterConstruction() {
  inherited::AfterConstruction();
  FFont = New<TFont>();
  for (auto*& p : FPens) {
    p = New<TPen>();
    p->SetStyle(psClear);
    p->OnChange = BindNotify<&TTextFormat::PenChanged>(this);
  }
  FBevel = bvNone;
  if (TTextFormat* src = GetFontSource(); src && src != this && src->Font()) FFont->Assign(src->Font());
  FAssignedValues = TFormatValues();
  FFont->OnChange = BindNotify<&TTextFormat::FontChanged>(this);
  FLayout = tlBottom;
  // Asks for notice of the owner format's end, so that Notification can drop the pointer before a
  // default is read through it.
  if (FOwnerFormat) FreeNotifyObjects(this, FOwnerFormat);
}

void TTextFormat::BeforeDestruction() {
  inherited::BeforeDestruction();
  for (auto*& p : FPens) FreeAndNil(p);
  FreeAndNil(FFont);
}

void TTextFormat::Assign(TPersistent* Source) {
  if (auto* f = Cast<TTextFormat>(Source)) {
    AssignFormat(f);
    return;
  }
  inherited::Assign(Source);
}

// Merges rather than mirrors: values not assigned in Source stay as they are here. If Source has
// only a colour, this format takes the colour and keeps its own font, alignment and pens.
void TTextFormat::AssignFormat(TTextFormat* Source) {
  if (!Source) return;
  TFormatValues v = Source->FAssignedValues;
  if (v.Contains(fvAlignment)) SetAlignment(Source->FAlignment);
  if (v.Contains(fvColor)) SetColor(Source->FColor);
  if (v.Contains(fvFont)) SetFont(Source->FFont);
  if (v.Contains(fvLayout)) SetLayout(Source->FLayout);
  if (v.Contains(fvLeft) || v.Contains(fvTop) || v.Contains(fvRight) || v.Contains(fvBottom)) {
    // The field is written directly because SetBevel would recompute the pens from this format's
    // colour; the loop below copies the source's finished pens instead.
    FBevel = Source->FBevel;
    for (int i = 0; i < 4; ++i)
      if (v.Contains(TFormatValue(i))) SetPen(i, Source->FPens[i]);
  }
}

// Kinds 0, 3 and 4 have styles of their own; any other number, 1 and 2 included, gets the base
// style. Without TextStyles, or with that style's field null, the format stands in for itself.
TTextFormat* TTextFormat::GetCellFormat(int Kind) {
  if (!TextStyles) return this;
  TTextStyle* s = nullptr;
  switch (Kind) {
    case 0: s = TextStyles->FixedFormat; break;
    case 3: s = TextStyles->HighlightFormat; break;
    case 4: s = TextStyles->SumFixedFormat; break;
    default: s = TextStyles->BaseFormat; break;
  }
  return s ? s->Format() : this;
}

// Returning the format itself means there is no source to inherit from; AfterConstruction and
// RefreshFont both test for that.
TTextFormat* TTextFormat::GetFontSource() { return FOwnerFormat ? FOwnerFormat : this; }

// Copies the source's font again unless this format has its own. OnChange is detached meanwhile,
// since FontChanged would flag the copy as assigned and later refreshes would then skip it; the
// handler is put back on an exception too.
void TTextFormat::RefreshFont() {
  if (FAssignedValues.Contains(fvFont) || !FFont) return;
  TTextFormat* src = GetFontSource();
  if (!src || src == this || !src->Font()) return;
  TNotifyEvent saved = FFont->OnChange;
  FFont->OnChange = TNotifyEvent();
  try {
    FFont->Assign(src->Font());
  } catch (...) {
    FFont->OnChange = saved;
    throw;
  }
  FFont->OnChange = saved;
}

void TTextFormat::RestoreDefaults() {
  // Read before the flags are cleared, because the owner is told that all items changed only if an
  // own font was given up.
  bool hadFont = FAssignedValues.Contains(fvFont);
  FAssignedValues = TFormatValues();
  RefreshFont();
  DoChange(this);
  TellOwner(hadFont);
}

// Assigning the current default still counts: the early return needs the flag as well as an equal
// value, so the first call pins the alignment even if nothing looks different.
void TTextFormat::SetAlignment(TAlignment Value) {
  if (FAssignedValues.Contains(fvAlignment) && FAlignment == Value) return;
  FAlignment = Value;
  FAssignedValues.Include(fvAlignment);
  DoChange(this);
  TellOwner(false);
}

void TTextFormat::SetLayout(TTextLayout Value) {
  if (FAssignedValues.Contains(fvLayout) && FLayout == Value) return;
  FLayout = Value;
  FAssignedValues.Include(fvLayout);
  DoChange(this);
  TellOwner(false);
}

TAlignment TTextFormat::Alignment() const {
  return FAssignedValues.Contains(fvAlignment) ? FAlignment : GetDefaultAlignment();
}

TColor TTextFormat::Color() const { return FAssignedValues.Contains(fvColor) ? FColor : DefaultColor(); }

TTextLayout TTextFormat::Layout() const { return FAssignedValues.Contains(fvLayout) ? FLayout : DefaultLayout(); }

// Goes through the owner's Color(), not its field, so the search climbs the chain of owners to the
// first assigned colour and ends at clBtnFace.
TColor TTextFormat::DefaultColor() const { return FOwnerFormat ? FOwnerFormat->Color() : clBtnFace; }

TTextLayout TTextFormat::DefaultLayout() const { return FOwnerFormat ? FOwnerFormat->Layout() : tlBottom; }

void TTextFormat::SetColor(TColor Value) {
  // Silent by design: the grid sets its data format's colour from its own colour setter.
  if (FAssignedValues.Contains(fvColor) && FColor == Value) return;
  FColor = Value;
  FAssignedValues.Include(fvColor);
}

// No flag is set here; FontChanged does that when the font reports the change.
void TTextFormat::SetFont(TFont* Value) { FFont->Assign(Value); }

void TTextFormat::SetPen(int Index, TPen* Value) {
  if (TPen* p = Pen(Index)) p->Assign(Value);
}

// Edge colours are derived now from the effective colour, inherited or own. A later SetColor does
// not recompute them; SetBevelColor changes both together.
void TTextFormat::SetBevel(TGraphicsBevelCut Value) {
  FBevel = Value;
  SetupBevelPens(Color());
}

void TTextFormat::SetBevelColor(TGraphicsBevelCut ABevel, TColor AColor) {
  FBevel = ABevel;
  SetColor(AColor);
  SetupBevelPens(AColor);
}

void TTextFormat::SetFontColorBevel(TColor FontColor, TGraphicsBevelCut ABevel, TColor AColor) {
  FFont->SetColor(FontColor);
  SetBevelColor(ABevel, AColor);
}

// Pens 0 and 1 (left, top) share one colour and pens 2 and 3 (right, bottom) the other. Lowered
// puts the dark shade at left and top; any other bevel except bvNone is treated as raised, with
// the light shade there. Width, mode and style set on the pens before are overwritten, and the
// pens' change events flag them as assigned.
void TTextFormat::SetupBevelPens(TColor C) {
  if (FBevel == bvNone) {
    for (TPen* p : FPens) p->SetStyle(psClear);
    return;
  }
  TPen* l = FPens[0];
  TPen* r = FPens[2];
  l->SetWidth(1);
  l->SetMode(pmCopy);
  l->SetStyle(psSolid);
  // Passes on width, mode and style; the two pens part only in the colours set below.
  r->Assign(l);
  // LighterColor and DarkerColor resolve a system colour to RGB first.
  TColor light = TColor(LighterColor(std::int32_t(C)));
  TColor dark = TColor(DarkerColor(std::int32_t(C)));
  if (FBevel == bvLowered) {
    l->SetColor(dark);
    r->SetColor(light);
  } else {
    l->SetColor(light);
    r->SetColor(dark);
  }
  FPens[1]->Assign(l);
  FPens[3]->Assign(r);
}

void TTextFormat::SetPenModes(TPenMode Mode) {
  for (TPen* p : FPens) p->SetMode(Mode);
}

void TTextFormat::SetPenStyles(TPenStyle Style) {
  for (TPen* p : FPens) p->SetStyle(Style);
}

// Compares effective values, so an inherited colour equals the same colour assigned. Of the font
// only the colour counts, and pens and bevel are not looked at. Two nulls are equal, one null is
// not.
bool TTextFormat::SameFormat(TTextFormat* A, TTextFormat* B) {
  if (!A || !B) return A == B;
  return A->Alignment() == B->Alignment() && A->Color() == B->Color() &&
         A->Font()->Color() == B->Font()->Color() && A->Layout() == B->Layout();
}

// Assigned is not yet stored: a TTextTitle, whose default is taCenter, that is set to taCenter has
// the flag but returns false here, while taRightJustify returns true.
bool TTextFormat::IsAlignmentStored() const {
  return FAssignedValues.Contains(fvAlignment) && FAlignment != GetDefaultAlignment();
}

bool TTextFormat::IsColorStored() const { return FAssignedValues.Contains(fvColor) && FColor != DefaultColor(); }

bool TTextFormat::IsLayoutStored() const { return FAssignedValues.Contains(fvLayout) && FLayout != DefaultLayout(); }

// With a bevel the pens are the product of SetupBevelPens, so they do not count as stored values;
// HasStoredValues follows the same rule.
bool TTextFormat::IsPenStored(int Index) const {
  return FBevel == bvNone && FAssignedValues.Contains(TFormatValue(Index));
}

bool TTextFormat::HasStoredValues() const {
  if (IsAlignmentStored() || IsColorStored() || IsFontStored() || IsLayoutStored()) return true;
  if (FBevel != bvNone) return false;
  for (int i = 0; i < 4; ++i)
    if (FAssignedValues.Contains(TFormatValue(i))) return true;
  return false;
}

void TTextFormat::DoChange(TObject* Sender) {
  if (OnChange.Code) OnChange(Sender);
}

// The argument says how far the change reaches: font and pen edits report all items, alignment and
// layout just the one.
void TTextFormat::TellOwner(bool AllItems) {
  if (FOwnerFormat) FOwnerFormat->OwnerChanged(AllItems);
}

void TTextFormat::FontChanged(TObject* Sender) {
  FAssignedValues.Include(fvFont);
  DoChange(Sender);
  TellOwner(true);
}

// The sender is matched by pointer, and the pen's index doubles as its flag: 0 to 3 are fvLeft,
// fvTop, fvRight and fvBottom.
void TTextFormat::PenChanged(TObject* Sender) {
  for (int i = 0; i < 4; ++i)
    if (FPens[i] == Sender) FAssignedValues.Include(TFormatValue(i));
  DoChange(Sender);
  TellOwner(true);
}

void TTextFormat::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // From here on the format stands alone: colour falls back to clBtnFace, layout to tlBottom, and
  // GetFontSource returns the format itself.
  if (Operation == opRemove && FOwnerFormat && ComponentIsObject(AComponent, FOwnerFormat)) FOwnerFormat = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Styles

TTextStyle::TTextStyle(TComponent*) : TComponent(TextStyles) {}

void TTextStyle::AfterConstruction() {
  inherited::AfterConstruction();
  // Made without collection or owner format, so unassigned values of a style end at the fixed
  // defaults.
  FFormat = New<TTextFormat>(nullptr);
}

void TTextStyle::BeforeDestruction() {
  FreeAndNil(FFormat);
  inherited::BeforeDestruction();
}

void TTextStyle::SetFormat(TTextFormat* Value) { FFormat->Assign(Value); }

// Ignores case and stops at the first component with that name. An empty name is refused up front,
// as it would otherwise match an unnamed component.
TTextStyle* TTextStyles::FindStyle(const std::string& Name) const {
  if (Name.empty()) return nullptr;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (SameText(c->Name(), Name)) return Cast<TTextStyle>(c);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The standard styles

namespace {

// TColor holds blue in the high byte and red in the low one, the reverse of the notes at the
// right: SkyBlue 0xF0CAA6 is blue 240, green 202, red 166.
constexpr TColor PaleYellow = 0xE1FFFF;   // 255, 255, 225
constexpr TColor Yellow = 0x00FFFF;       // 255, 255, 0
constexpr TColor SkyBlue = 0xF0CAA6;      // 166, 202, 240
constexpr TColor MoneyGreen = 0xC0DCC0;   // 192, 220, 192
constexpr TColor PaleBlue = 0xFEEAC9;     // 201, 234, 254
constexpr TColor Maroon = 0x000080;       // 128, 0, 0
constexpr TColor Grey = 0x808080;
constexpr TColor Navy = 0x800000;         // 0, 0, 128
constexpr TColor Black = 0x000000;

const TFontStyles B{fsBold}, I{fsItalic}, U{fsUnderline};

// Columns: name, style to copy, whether a colour is set, colour, font colour, font style, border
// kind. A copying row must stand below its source, because MakeStandardStyles looks the source up
// among the styles already made. Border kind 0 leaves the pens clear, 1 is NoBorders, 2 and 3 give
// a raised bevel.
const TStandardStyle Table[] = {
    {"BaseFormat", nullptr, true, PaleYellow, Black, {}, 1},
    {"AltBaseFormat", nullptr, true, Yellow, Black, {}, 1},
    {"ABF", "AltBaseFormat", false, 0, 0, {}, 0},
    {"FixedFormat", nullptr, true, SkyBlue, Black, {}, 2},
    {"AltFixedFormat", nullptr, true, MoneyGreen, clCaptionText, {}, 2},
    {"SumFixedFormat", nullptr, true, PaleBlue, Black, {}, 1},
    {"AFF", "AltFixedFormat", false, 0, 0, {}, 0},
    {"GroupFormat", nullptr, true, clWindow, Maroon, {}, 1},
    {"GroupFixedFormat", nullptr, true, SkyBlue, Maroon, {}, 2},
    {"SunkFormat", nullptr, true, PaleYellow, Black, {}, 1},
    {"AltSunkFormat", nullptr, true, PaleYellow, Black, {}, 1},
    {"ASF", "AltSunkFormat", false, 0, 0, {}, 0},
    {"SunkFixedFormat", nullptr, true, PaleYellow, Black, {}, 3},
    {"HighlightFormat", nullptr, true, clHighlight, clHighlightText, {}, 1},
    {"AltHighlightFormat", nullptr, true, clHighlight, clHighlightText, {}, 1},
    {"AHF", "AltHighlightFormat", false, 0, 0, {}, 0},
    {"Tree1", nullptr, false, 0, clWindowText, B, 0},
    {"TreeS1", nullptr, true, clHighlight, clHighlightText, B, 0},
    {"Tree2", nullptr, false, 0, clWindowText, I, 0},
    {"TreeS2", nullptr, true, clHighlight, clHighlightText, I, 0},
    {"Tree3", nullptr, false, 0, clWindowText, B + I, 0},
    {"TreeS3", nullptr, true, clHighlight, clHighlightText, B + I, 0},
    {"Tree4", nullptr, false, 0, clWindowText, U, 0},
    {"TreeS4", nullptr, true, clHighlight, clHighlightText, U, 0},
    {"Tree5", nullptr, false, 0, clWindowText, B + U, 0},
    {"TreeS5", nullptr, true, clHighlight, clHighlightText, B + U, 0},
    {"Tree6", nullptr, false, 0, clWindowText, I + U, 0},
    {"TreeS6", nullptr, true, clHighlight, clHighlightText, I + U, 0},
    {"Tree7", nullptr, false, 0, clWindowText, B + I + U, 0},
    {"TreeS7", nullptr, true, clHighlight, clHighlightText, B + I + U, 0},
    {"Tree8", nullptr, false, 0, Grey, {}, 0},
    {"TreeS8", nullptr, true, clHighlight, clHighlightText, {}, 0},
    {"Tree9", nullptr, false, 0, Navy, {}, 0},
    {"TreeS9", nullptr, true, clHighlight, clHighlightText, {}, 0},
};

// Solid pens in pmNop mode leave the screen untouched, yet they are flagged as assigned, so
// AssignFormat carries the absent border over to copies.
void NoBorders(TTextFormat* f) {
  f->SetPenModes(pmNop);
  f->SetPenStyles(psSolid);
}

void MakeStandardStyles() {
  for (const TStandardStyle& row : Table) {
    auto* style = New<TTextStyle>(TextStyles);
    style->SetName(row.Name);
    TTextFormat* f = style->Format();
    if (row.CopyOf) {
      // The remaining columns of a copying row are not read. The lookup result is used unchecked,
      // so CopyOf must name an earlier row.
      f->AssignFormat(TextStyles->FindStyle(row.CopyOf)->Format());
      continue;
    }
    // Rows without a colour, such as Tree1, stay unassigned and read as clBtnFace.
    if (row.HasColor) f->SetColor(row.Color);
    {
      // A font colour marks the whole font assigned: the default font with that colour.
      TAutoFree<TFont> font(New<TFont>());
      font->SetColor(row.FontColor);
      font->SetStyle(row.FontStyle);
      f->SetFont(font.get());
    }
    switch (row.Borders) {
      case 1: NoBorders(f); break;
      case 2: f->SetFontColorBevel(row.FontColor, bvRaised, row.Color); break;
      case 3:
        // Must come before the bevel: SetupBevelPens turns the pen mode back to pmCopy, and
        // NoBorders run afterwards would make the edges invisible.
        NoBorders(f);
        f->SetBevel(bvRaised);
        f->SetFontColorBevel(row.FontColor, bvRaised, row.Color);
        break;
      default: break;
    }
  }
}

// -1 means no finder is registered.
int FinderHandle = -1;

}  // namespace

// Hands out the static table itself, which the caller must not free; Count receives the number of
// rows.
const TStandardStyle* StandardStyles(int& Count) {
  Count = int(std::size(Table));
  return Table;
}

// A second call does nothing while TextStyles exists. The types are registered first, then the
// container is created, since each style takes it as its owner; the finder and the hook follow
// once all styles are complete.
void InitQorTextStylesUnit() {
  if (TextStyles) return;
  RegisterEnumType<TFormatValue>("TFormatValue", {"fvLeft", "fvTop", "fvRight", "fvBottom", "fvAlignment", "fvColor",
                                                  "fvFont", "fvLayout"});
  RegisterSetType<TFormatValues>("TFormatValues");
  DefineClass<TTextFormat>()
      .Prop("Alignment", &TTextFormat::Alignment, &TTextFormat::SetAlignment).Stored(&TTextFormat::IsAlignmentStored)
      .Prop("AssignedValues", &TTextFormat::AssignedValues, &TTextFormat::SetAssignedValues).Stored(false)
      .Prop("Bevel", &TTextFormat::Bevel, &TTextFormat::SetBevel).Stored(false)
      .Prop("Bottom", &TTextFormat::Bottom, &TTextFormat::SetBottom).Stored(&TTextFormat::IsBottomStored)
      .Prop("Color", &TTextFormat::Color, &TTextFormat::SetColor).Type("TColor").Stored(&TTextFormat::IsColorStored)
      .Prop("Font", &TTextFormat::Font, &TTextFormat::SetFont).Stored(&TTextFormat::IsFontStored)
      .Prop("Layout", &TTextFormat::Layout, &TTextFormat::SetLayout).Stored(&TTextFormat::IsLayoutStored)
      .Prop("Left", &TTextFormat::Left, &TTextFormat::SetLeft).Stored(&TTextFormat::IsLeftStored)
      .Prop("Right", &TTextFormat::Right, &TTextFormat::SetRight).Stored(&TTextFormat::IsRightStored)
      .Prop("Top", &TTextFormat::Top, &TTextFormat::SetTop).Stored(&TTextFormat::IsTopStored);
  DefineClass<TTextFormats>();
  DefineClass<TTextStyle>().Prop("Format", &TTextStyle::Format, &TTextStyle::SetFormat);
  DefineClass<TTextStyles>()
      .Field("FixedFormat", &TTextStyles::FixedFormat)
      .Field("SumFixedFormat", &TTextStyles::SumFixedFormat)
      .Field("BaseFormat", &TTextStyles::BaseFormat)
      .Field("SunkFormat", &TTextStyles::SunkFormat)
      .Field("HighlightFormat", &TTextStyles::HighlightFormat)
      .Field("GroupFormat", &TTextStyles::GroupFormat)
      .Field("GroupFixedFormat", &TTextStyles::GroupFixedFormat)
      .Field("SunkFixedFormat", &TTextStyles::SunkFixedFormat)
      .Field("AltBaseFormat", &TTextStyles::AltBaseFormat)
      .Field("AltFixedFormat", &TTextStyles::AltFixedFormat)
      .Field("AltSunkFormat", &TTextStyles::AltSunkFormat)
      .Field("AltHighlightFormat", &TTextStyles::AltHighlightFormat);
  TextStyles = New<TTextStyles>(nullptr);
  MakeStandardStyles();
  // Lets the container be found by its global name in any letter case.
  FinderHandle = RegisterFindGlobalComponentProc([](const std::string& Name) -> TComponent* {
    return SameText(Name, "TEXTSTYLES") ? TextStyles : nullptr;
  });
  TextStylesHook = []() -> TComponent* { return TextStyles; };
}

// Both ways of reaching the container are closed before it is freed, so neither can return a dead
// object. Resetting the handle and the pointer makes a repeated call harmless and lets the unit be
// initialised again.
void DoneQorTextStylesUnit() {
  TextStylesHook = nullptr;
  if (FinderHandle >= 0) UnregisterFindGlobalComponentProc(std::exchange(FinderHandle, -1));
  FreeAndNil(TextStyles);
}

}  // namespace qor
