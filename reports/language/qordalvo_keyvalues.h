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

THAlign StrToHAlign(DView s);
TVAlign StrToVAlign(DView s);
// A horizontal word sets h, else a vertical word sets v; false when neither (nothing set).
bool StrToHVAlign(DView s, THAlign& h, TVAlign& v);
TDlgTextAlign StrToAlignment(DView s, TDlgTextAlign def);
TRepColor StrToRepColor(DView s);
TRowHideType StrToRowHideType(DView s);
TRowExistKind StrToRowExistKind(DView s);
TLineStyle StrToLineStyle(DView s);
// "Word" or "Word+n": the layer and n as the offset (0 when n is not a number).
TGroupLayer StrToGroupLayer(DView s, int& offset);
TRestoreValKind StrToRestoreValKind(DView s);
TWrap StrToWrap(DView s);
TCellSplitType StrToCellSplitType(DView s);
TRowSpanType StrToRowSpanType(DView s, bool& hideBorders);
TFieldType FieldTypeOfWord(DView s);
TFieldType FieldTypeOfLetter(DView s, bool& found);
bool IsTrueWord(DView s);
bool IsNotFalseWord(DView s);
TRepType RepTypeOfWord(DView s);
TRepType RepTypeOfExt(std::string_view fileName);  // a UTF-8 path
const char* BoolToXMLText(bool b);
// Whole millimetres to twips, truncated and held to the 32-bit range; EConvertError when the
// text is no integer.
std::int32_t MmToTwips(DView s);

// Spreadsheet column letters: A .. Z, AA .. ZZ (1 .. 702); empty for n <= 0 and beyond ZZ.
DStr ColumnLetters(int n);
// The inverse for letters in any case; def when a character is no letter (or the text is empty).
int LettersToColNum(DView s, int def);

// [prefix "~"] [kind ":"] [source "."] field ["?" option name "=" option value]
struct TColRef {
  DStr Field, Source, Kind, OptName, OptValue, Prefix;
};
TColRef ParseColRef(DView s);
// At the first ".": source and field, true; without ".": source "A", field the text, false.
bool SplitSourceField(DView s, DStr& source, DStr& field);
// A field or column reference of a formula, "S.FIELD": source S upper-cased and without blanks
// around it, "A" when none is written. The one reader of the formulas' references (their
// functions, the columns a formula names, the source a key's record comes from).
struct TFieldRef {
  DStr Source, Field;
  DStr Text() const { return Source + "." + Field; }
};
TFieldRef ReadFieldRef(DView ref);
// The index of the part's source an alias names by its letter (A the main source), -1 when it
// names none of count sources (then it may name a table opened apart).
int SourceOfLetter(DView alias, int count);
bool SameColRef(DView a, DView b);
// kind 0 plain columns, -2 rows of grouping levels; see FindInColRefList.
bool ColRefMatches(int kind, int colNumber, DView source, DView ref,
                   DView field);
// The 1-based position of the item that decides for the column ("*" unless a later item names
// it; "-ref" sets include false), -1 when none does.
int FindInColRefList(int kind, int colNumber, DView source, bool& include,
                     DView list, DView field);
// Items separated by "," or ";" (a ";" starts the next group), with an optional "(cells|rows)"
// tail and "Cross:n[:rest]" items. position is 1-based and moves on; false outside the list.
bool NextColListItem(DView list, int& position, int& group, int& cells, int& rows,
                     int& crossNumber, DStr& item);

constexpr int ColListRowsToEnd = 1000000;

}  // namespace qor
