#pragma once
// Conversions of key arguments into values: alignments, colours, line styles, layers, Booleans,
// field types, output formats, spreadsheet column letters and column references. Plain functions
// without state; words compare without case.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/db/fieldtype.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

struct TRepColorName {
  const char* Word;
  const char* Name;  // Russian, UTF-8
  TRepColor Color;   // red in the low byte
};
extern const std::array<TRepColorName, 20> RepColorNames;

// A dialog's text alignment (the control library's left-justified, right-justified, centred).
enum TDlgTextAlign : std::uint8_t { dtaLeftJustify, dtaRightJustify, dtaCenter };

THAlign StrToHAlign(std::string_view s);
TVAlign StrToVAlign(std::string_view s);
// A horizontal word sets h, else a vertical word sets v; false when neither (nothing set).
bool StrToHVAlign(std::string_view s, THAlign& h, TVAlign& v);
TDlgTextAlign StrToAlignment(std::string_view s, TDlgTextAlign def);
TRepColor StrToRepColor(std::string_view s);
TRowHideType StrToRowHideType(std::string_view s);
TRowExistKind StrToRowExistKind(std::string_view s);
TLineStyle StrToLineStyle(std::string_view s);
// "Word" or "Word+n": the layer and n as the offset (0 when n is not a number).
TGroupLayer StrToGroupLayer(std::string_view s, int& offset);
TRestoreValKind StrToRestoreValKind(std::string_view s);
TWrap StrToWrap(std::string_view s);
TCellSplitType StrToCellSplitType(std::string_view s);
TRowSpanType StrToRowSpanType(std::string_view s, bool& hideBorders);
TFieldType FieldTypeOfWord(std::string_view s);
TFieldType FieldTypeOfLetter(std::string_view s, bool& found);
bool IsTrueWord(std::string_view s);
bool IsNotFalseWord(std::string_view s);
TRepType RepTypeOfWord(std::string_view s);
TRepType RepTypeOfExt(std::string_view fileName);
const char* BoolToXMLText(bool b);
// Whole millimetres to twips, truncated; EConvertError when the text is no integer.
std::int32_t MmToTwips(std::string_view s);

// Spreadsheet column letters: A .. Z, AA .. ZZ (1 .. 702); empty for n <= 0 and beyond ZZ.
DStr ColumnLetters(int n);
// The inverse for letters in any case; def when a character is no letter (or the text is empty).
int LettersToColNum(std::string_view s, int def);

// [prefix "~"] [kind ":"] [source "."] field ["?" option name "=" option value]
struct TColRef {
  DStr Field, Source, Kind, OptName, OptValue, Prefix;
};
TColRef ParseColRef(std::string_view s);
// At the first ".": source and field, true; without ".": source "A", field the text, false.
bool SplitSourceField(std::string_view s, DStr& source, DStr& field);
bool SameColRef(std::string_view a, std::string_view b);
// kind 0 plain columns, -2 rows of grouping levels; see FindInColRefList.
bool ColRefMatches(int kind, int colNumber, std::string_view source, std::string_view ref,
                   std::string_view field);
// The 1-based position of the item that decides for the column ("*" unless a later item names
// it; "-ref" sets include false), -1 when none does.
int FindInColRefList(int kind, int colNumber, std::string_view source, bool& include,
                     std::string_view list, std::string_view field);
// Items separated by "," or ";" (a ";" starts the next group), with an optional "(cells|rows)"
// tail and "Cross:n[:rest]" items. position is 1-based and moves on; false outside the list.
bool NextColListItem(std::string_view list, int& position, int& group, int& cells, int& rows,
                     int& crossNumber, DStr& item);

constexpr int ColListRowsToEnd = 1000000;

}  // namespace qor
