#pragma once
// Text formats (how a piece of text in a cell is shown: alignment, colour, font, layout, borders)
// whose unassigned values follow an owner format, and the process-wide named styles that the
// grids, the trees and the reports take their look from.

#include <cstdint>
#include <string>

#include "core/qorclasses.h"
#include "platform/widgets/graphics.h"

namespace qor {

enum TFormatValue : std::uint8_t { fvLeft, fvTop, fvRight, fvBottom, fvAlignment, fvColor, fvFont, fvLayout };
using TFormatValues = TSet<TFormatValue>;

class TTextFormat : public TNamedCollectionItem {
  QOR_CLASS(TTextFormat, TNamedCollectionItem)
  explicit TTextFormat(TCollection* ACollection);
  // With an owner format that supplies the defaults and hears of changes.
  TTextFormat(TCollection* ACollection, TTextFormat* AOwnerFormat);
  // Shared set-up; it reads GetFontSource, which subclasses answer from their grid.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void Assign(TPersistent* Source) override;
  void AssignFormat(TTextFormat* Source);

  virtual TTextFormat* GetCellFormat(int Kind);
  virtual TAlignment GetDefaultAlignment() const { return taLeftJustify; }
  virtual TTextFormat* GetFontSource();
  virtual void RestoreDefaults();
  virtual void SetAlignment(TAlignment Value);

  TAlignment Alignment() const;
  TFormatValues AssignedValues() const noexcept { return FAssignedValues; }
  void SetAssignedValues(TFormatValues) {}  // published read-only in effect: never stored
  TGraphicsBevelCut Bevel() const noexcept { return FBevel; }
  void SetBevel(TGraphicsBevelCut Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font() const noexcept { return FFont; }
  void SetFont(TFont* Value);
  TTextLayout Layout() const;
  void SetLayout(TTextLayout Value);
  TPen* Pen(int Index) const { return Index >= 0 && Index < 4 ? FPens[Index] : nullptr; }
  void SetPen(int Index, TPen* Value);
  TPen* Left() const { return FPens[0]; }
  TPen* Top() const { return FPens[1]; }
  TPen* Right() const { return FPens[2]; }
  TPen* Bottom() const { return FPens[3]; }
  void SetLeft(TPen* v) { SetPen(0, v); }
  void SetTop(TPen* v) { SetPen(1, v); }
  void SetRight(TPen* v) { SetPen(2, v); }
  void SetBottom(TPen* v) { SetPen(3, v); }

  TTextFormat* OwnerFormat() const noexcept { return FOwnerFormat; }
  TColor DefaultColor() const;
  TTextLayout DefaultLayout() const;

  void SetBevelColor(TGraphicsBevelCut ABevel, TColor AColor);
  void SetFontColorBevel(TColor FontColor, TGraphicsBevelCut ABevel, TColor AColor);
  void SetPenModes(TPenMode Mode);
  void SetPenStyles(TPenStyle Style);
  static bool SameFormat(TTextFormat* A, TTextFormat* B);
  bool HasStoredValues() const;
  void DoChange(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Stored functions of the published properties.
  bool IsAlignmentStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const { return FAssignedValues.Contains(fvFont); }
  bool IsLayoutStored() const;
  bool IsLeftStored() const { return IsPenStored(0); }
  bool IsTopStored() const { return IsPenStored(1); }
  bool IsRightStored() const { return IsPenStored(2); }
  bool IsBottomStored() const { return IsPenStored(3); }

  TNotifyEvent OnChange;

  // The collection-item change of the class library, for the formats this one owns.
  void OwnerChanged(bool AllItems) { Changed(AllItems); }

 protected:
  // Tells the owner format Changed(AllItems), when there is one.
  void TellOwner(bool AllItems);
  // Copies the font of GetFontSource without marking the font assigned.
  void RefreshFont();
  void MarkAssigned(TFormatValue V) { FAssignedValues.Include(V); }
  void ClearAssigned() { FAssignedValues = TFormatValues(); }

 private:
  bool IsPenStored(int Index) const;
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void SetupBevelPens(TColor C);

  TAlignment FAlignment = taLeftJustify;
  TFormatValues FAssignedValues;
  TColor FColor = 0;
  TFont* FFont = nullptr;
  TTextLayout FLayout = tlBottom;
  TTextFormat* FOwnerFormat = nullptr;
  TPen* FPens[4] = {nullptr, nullptr, nullptr, nullptr};
  TGraphicsBevelCut FBevel = bvNone;
};

class TTextFormats : public TNamedCollection {
  QOR_CLASS(TTextFormats, TNamedCollection)
  explicit TTextFormats(TClass ItemClass = TTextFormat::StaticClass()) : TNamedCollection(ItemClass) {}
  // Nil outside 0..Count-1.
  TTextFormat* GetItem(int Index) const { return static_cast<TTextFormat*>(TNamedCollection::GetItem(Index)); }
};

class TTextStyles;

// A named component holding one format; always owned by TextStyles.
class TTextStyle : public TComponent {
  QOR_CLASS(TTextStyle, TComponent)
  // The owner passed is not used: every style belongs to TextStyles.
  explicit TTextStyle(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TTextFormat* Format() const noexcept { return FFormat; }
  void SetFormat(TTextFormat* Value);

 private:
  TTextFormat* FFormat = nullptr;
};

class TTextStyles : public TComponent {
  QOR_CLASS(TTextStyles, TComponent)
  explicit TTextStyles(TComponent* AOwner) : TComponent(AOwner) {}
  // Case-insensitive; nil for an empty or unknown name.
  TTextStyle* FindStyle(const std::string& Name) const;

  // Filled by the naming rule of the class library.
  TTextStyle* FixedFormat = nullptr;
  TTextStyle* SumFixedFormat = nullptr;
  TTextStyle* BaseFormat = nullptr;
  TTextStyle* SunkFormat = nullptr;
  TTextStyle* HighlightFormat = nullptr;
  TTextStyle* GroupFormat = nullptr;
  TTextStyle* GroupFixedFormat = nullptr;
  TTextStyle* SunkFixedFormat = nullptr;
  TTextStyle* AltBaseFormat = nullptr;
  TTextStyle* AltFixedFormat = nullptr;
  TTextStyle* AltSunkFormat = nullptr;
  TTextStyle* AltHighlightFormat = nullptr;
};

// The process-wide styles, made by InitQorTextStylesUnit and freed by DoneQorTextStylesUnit.
extern TTextStyles* TextStyles;

// One row of the table of standard styles (exposed for the tests that compare against it).
struct TStandardStyle {
  const char* Name;
  const char* CopyOf;      // a copy of this style, else nullptr
  bool HasColor;
  TColor Color;
  TColor FontColor;
  TFontStyles FontStyle;
  int Borders;             // 0 not assigned, 1 no borders, 2 raised from Color, 3 no borders then raised
};
const TStandardStyle* StandardStyles(int& Count);

// Registers the classes, makes TextStyles with the standard styles and answers "TEXTSTYLES" among
// the global components. Idempotent.
void InitQorTextStylesUnit();
void DoneQorTextStylesUnit();

}  // namespace qor
