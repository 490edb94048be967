#pragma once
// The report's style lists and font tables: named styles of a document (fixed, imported from
// frames, calculated from cell formatting), the fonts with their character-width tables, the
// comparison and merging of cell properties, and the import of a frame's styles.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TCanvas;
class TRepColors;

enum TRepStyleType : std::uint8_t { rstFix, rstFrame, rstCalc };

class TRepStyle : public TCollectionItem {
  QOR_CLASS(TRepStyle, TCollectionItem)
  explicit TRepStyle(TCollection* c) : TCollectionItem(c) {}
  TRepStyleType Kind = rstFix;
  DStr Name;
  TCellProp Prop = DefaultCellProp;  // set when the style is added; not changed afterwards
  DStr NewName;
  bool IsClass = false;
  DStr Text;
  std::int32_t NamePos = 0;
};

// Lookups by formatting go through a hash over exactly the fields SameCellProp compares, so a
// style is found in constant time per cell while the first match in list order still wins.
class TRepStyles : public TCollection {
  QOR_CLASS(TRepStyles, TCollection)
  explicit TRepStyles(TRepType format = rtNone) : TCollection(TRepStyle::StaticClass()), Format(format) {}
  TRepStyle* GetItem(int i) const { return static_cast<TRepStyle*>(Items(i)); }
  TRepStyle* AddFixStyle(DView name, DView text, bool isClass);
  TRepStyle* AddFrameStyle(DView name, DView text, bool isClass);
  TRepStyle* FindCellStyle(const TCellProp& prop, char letter = 'r');
  TRepStyle* AddCellStyle(const TCellProp& prop, char letter);
  int IndexOfName(DView name) const;
  TRepStyle* FindByText(DView text) const;
  void DeleteNonFrameStyles();

  TRepType Format;
  bool PlainList = false;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  TRepStyle* Append(TRepStyleType kind, DView name, DView text, bool isClass,
                    const TCellProp& prop = DefaultCellProp);
  // First style (only calculated ones with calcOnly) of the same formatting, else nil.
  TRepStyle* FindSame(const TCellProp& prop, bool calcOnly);
  void Reindex();
  // hash → (style, its position): positions hold until a removal marks the index stale.
  std::unordered_multimap<std::size_t, std::pair<TRepStyle*, int>> FIndex;
  bool FIndexStale = false;
  bool FAppending = false;
  // The style last found for the properties at an address, with a copy of what they held: the
  // rows of a report ask again and again for the same few records, and a comparison with the copy
  // costs less than the hash. A style found stays the answer while styles are only appended (a
  // later style never comes before it, and a calculated one is added only when none matches);
  // anything else empties the memo. The rows ask in the same order every time: each entry keeps
  // the one asked for after it, tried first; else the filled entries are searched. (No address
  // hashing: the columns' records lie at a fixed stride, which a hash can fold onto one place.)
  static constexpr std::size_t FoundSlots = 64;
  struct TFound {
    TCellProp Prop;
    TRepStyle* Style = nullptr;
    std::uint8_t Next = 0;  // the entry asked for after this one, last time
  };
  std::array<const TCellProp*, FoundSlots> FFoundKeys{};
  std::array<TFound, FoundSlots> FFound;
  std::uint8_t FFoundUsed = 0, FFoundLast = 0, FFoundReplace = 0;
  void ForgetFound();
};

std::size_t CellPropHash(const TCellProp& p);

// Data styles (flat ODS) are compared without their names: "style:name" and
// "style:apply-style-name" attributes removed.
bool SameDataStyleText(DView a, DView b);

// ---- fonts and character widths

struct TDalvoFont {
  DStr Name;
  std::int32_t Size = 0;  // half points
  TDalvoFontStyles Style;
};

class TTextSize : public TCollectionItem {
  QOR_CLASS(TTextSize, TCollectionItem)
  explicit TTextSize(TCollection* c) : TCollectionItem(c) {}
  TDalvoFont Font;
  bool Duplicate = false;
  bool NameOnly = false;
  std::array<std::int32_t, 256> Widths{};  // advance width of each Windows-1251 byte, ×20
  std::int32_t Height = 0;
};

class TTextSizes : public TCollection {
  QOR_CLASS(TTextSizes, TCollection)
  // canvas: where widths are measured (nil: the process's measuring canvas when the program has
  // a graphics backend; without one nothing is measured and the widths stay 0).
  explicit TTextSizes(TCanvas* canvas = nullptr);
  TTextSize* GetItem(int i) const { return static_cast<TTextSize*>(Items(i)); }
  TTextSize* FindTextSize(DView name, int size, TDalvoFontStyles style, bool nameOnly,
                          bool moveFirst);
  TTextSize* FindTextSizeByName(DView name) { return FindTextSize(name, 0, {}, true, false); }
  bool CanMeasure() const { return FCanvas != nullptr; }

 private:
  void Measure(TTextSize* entry);
  TCanvas* FCanvas = nullptr;
};

// "{\fonttbl" + "\f<n> <name>;" for every entry not Duplicate + "}".
DStr RTFFontTable(const TTextSizes& sizes);
// The font number of the first entry named name (exact) among the entries not Duplicate, as
// text; empty when none has the name.
DStr RTFFontNumber(const TTextSizes& sizes, DView name);

// Widths of a cell text for automatic column widths, through a width table: a text rotated by
// 90 or -90 is its line count × the line height × 20; otherwise the widest line with the markup
// (RTF control words, HTML tags) skipped and trailing blanks and controls dropped.
std::int64_t RtfTextWidth(const TTextSize* t, int rotation, DView text);
std::int64_t HtmlTextWidth(const TTextSize* t, int rotation, DView text);

// ---- cell properties

// B bold, I italic, U underline, any case; other letters ignored.
TDalvoFontStyles TextToFontStyles(DView text);
void SetCellPropFontStyle(TCellProp& prop, DView letters);
void SetCellPropFontStyle(TCellProp& prop, TDalvoFontStyles styles);
// result := overlay over base, field by field; for RTF the margins, alignments and rotation by
// the rotation rule, and no split fields. With sizes, the result's width table is looked up.
void MergeCellProps(TRepType format, TTextSizes* sizes, TCellProp& result, const TCellProp& overlay,
                    const TCellProp& base);
void TurnPropForRotation(TCellProp& prop);

// ---- frames

// Imports a frame's styles into the report's lists, rewriting text so its colour, font and
// style references follow the report's. Formats without frame styles leave text unchanged.
void ImportFrameStyles(TRepType format, DStr& text, DView styleText, TRepColors* colors,
                       TTextSizes* sizes, TRepStyles* styles);

void InitDalvoStylesUnit();

}  // namespace qor
