#pragma once
// The report library's text routines. Every routine works on DStr bytes (Windows-1251, one byte a
// character); positions are 1-based and 0 means "not found". An empty search text never matches.
// Case-insensitive work goes through UpperTable, the Windows-1251 upper case (Cyrillic, Ё and the
// other Cyrillic letters of the code page included), never through the C locale.
//
// Two names of the classic library would clash with the UTF-8 routines of platform/rtl/ustrings.h
// (same parameters), so the report engine's versions carry a D: DCompareText, DStartsText.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/language/dalvostr.h"

namespace qor {

class TStrings;
class Variant;

// ---- tables

// Entry b is the upper-case form of byte b; LowerTable the lower-case form. Constant, so they are
// whole before any start-up code runs.
extern const std::array<unsigned char, 256> UpperTable;
extern const std::array<unsigned char, 256> LowerTable;
// Word-wrap classes: 0 CR and LF, 1 other bytes 0..32, 2 word-end punctuation, 3 the rest.
extern const std::array<std::uint8_t, 256> CharClasses;
// True for the bytes of classes 0, 1 and 2.
extern const std::array<bool, 256> BreakChars;

// The report library's start-up: the format-settings records of the values unit. Call after
// InitClassesUnit.
void InitDalvoLib();

inline char UpChar(char c) { return static_cast<char>(UpperTable[static_cast<unsigned char>(c)]); }
inline char LowChar(char c) { return static_cast<char>(LowerTable[static_cast<unsigned char>(c)]); }
DStr UpperStr(DView s);
DStr LowerStr(DView s);

// ---- searching and comparing

int PosFrom(DView sub, DView s, int start);
int CharPosFrom(char c, DView s, int start);
int TextPosFrom(DView sub, DView s, int start);
int BackPos(DView sub, DView s);
// Last occurrence that ends at or before position last.
int BackPosFrom(DView sub, DView s, int last);
// First occurrence starting between from and to that lies wholly inside s.
int PosInRange(DView sub, DView s, int from, int to, bool caseSensitive);
// Non-overlapping occurrences, ignoring case.
int CountOccurrences(DView sub, DView s);
bool EqualText(DView a, DView b);
bool EqualUpText(DView upperA, DView b);
bool StartsUpText(DView upperPrefix, DView s);
bool DStartsText(DView prefix, DView s);
bool SubstrAt(DView sub, DView s, int pos);
bool TextAtPos(DView sub, DView s, int pos);
bool RangesEqual(DView a, int posA, int count, DView b, int posB);
// The difference of the first differing upper-case bytes, else of the lengths.
int DCompareText(DView a, DView b);
// a compared, ignoring case, with the text of b from position pos on.
int CompareTextFrom(DView a, DView b, int pos);
bool IsBlank(DView s);

// ---- numbers written in a DStr (through their UTF-8 form, so the messages read right)

bool DTryStrToInt(DView s, std::int32_t& v);
bool DTryStrToInt64(DView s, std::int64_t& v);
std::int32_t DStrToInt(DView s);  // EConvertError for a text that is no integer
std::int32_t DStrToIntDef(DView s, std::int32_t def);
DStr DIntToStr(std::int64_t v);

// ---- building and editing

DStr RepeatToLength(DView s, int count);
DStr AlignLeft(DView s, int width);
DStr AlignRight(DView s, int width);
DStr AlignCenter(DView s, int width);
void AlignLeftTo(DStr& d, DView s, int width);
void AlignRightTo(DStr& d, DView s, int width);
void AlignCenterTo(DStr& d, DView s, int width);
DStr LeftCenterRight(DView left, DView center, DView right, int width);
void LeftCenterRightTo(DStr& d, DView left, DView center, DView right,
                       int width);
void AppendWithSpace(DStr& s, DView t);
void AppendLine(DStr& s, DView t);  // CR LF between
void UpperInPlace(DStr& s);
void AssignUpper(DStr& d, DView s);
void AssignLower(DStr& d, DView s);
inline DStr IdentityText(DView s) { return DStr(s); }
DStr IfEmptyStr(DView s, DView def);
void TrimBlanks(DStr& s);
DStr TrimmedBlanks(DView s);
// d := s with every old replaced by new, scanning on after the inserted text. An empty old
// replaces nothing.
void ReplaceAll(DStr& d, DView s, DView oldText, DView newText);
// Bytes from..to (clamped to s) replaced by t.
void ReplaceRange(DStr& s, int from, int to, DView t);
// From start, the position before the first byte below "!", ";" or ">"; -1 when the value runs
// to the end of s.
int AttrValueEnd(DView s, int start);
// Number of "?" in mask, with the positions of the first and last (0 when none).
int MaskCount(DView mask, int& first, int& last);
// The "?" of mask replaced, left to right, by the upper-case hexadecimal digits of value written
// with at least digits places.
DStr FillMask(DView mask, std::int64_t value, int digits);

// ---- tokenizing

int CountBackslashesBefore(DView s, int pos);
int CountCharsBefore(DView s, int pos, char c);
// part := s before its first unescaped sep (escapes undone), s := the rest after it; true. Without
// such a sep: part := all of s unescaped, s := empty, false.
bool CutToSeparator(DStr& part, DStr& s, char sep);
// The next token from pos: true when a separator ended it (pos moves past it), false for the last
// token (pos := length + 1).
bool NextToken(DStr& token, DView text, int& pos, char sep);
bool NextTokenEsc(DStr& token, DView text, int& pos, char esc, char sep);
bool NextTokenPlain(DStr& token, DView text, int& pos, char sep);
// The value of the first item "Name<nameSep>value" of list (items separated by sep), escapes
// before sep, esc and nameSep removed; def when none matches.
DStr FindNamedValue(DView list, DView name, char nameSep, DView def,
                    char esc, char sep);
int SplitToStrings(std::vector<DStr>& parts, DView s, char sep);
// At most max parts, each through TextToVariant.
int SplitToArray(std::vector<Variant>& values, DView s, char sep, int max);

// ---- wrapping (a width below 1 keeps lines whole)

void WordWrapTo(DStr& d, DView prefix, DView text, int width);
void WrapToLines(TStrings* lines, DView text, int width, bool byWords, int maxLines);
// A wrapped line: where its bytes stand in the wrapped text.
struct TTextLine {
  std::size_t From = 0, Length = 0;
};
// The lines of WrapToLines as places in text: the row writers lay them out without a copy or a
// conversion. lines keeps its capacity from call to call.
void WrapToPlaces(std::vector<TTextLine>& lines, DView text, int width, bool byWords, int maxLines);
void CutLine(DStr& line, DStr& text, int& width, bool byWords);

}  // namespace qor
