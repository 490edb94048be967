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
DStr UpperStr(std::string_view s);
DStr LowerStr(std::string_view s);

// ---- searching and comparing

int PosFrom(std::string_view sub, std::string_view s, int start);
int CharPosFrom(char c, std::string_view s, int start);
int TextPosFrom(std::string_view sub, std::string_view s, int start);
int BackPos(std::string_view sub, std::string_view s);
// Last occurrence that ends at or before position last.
int BackPosFrom(std::string_view sub, std::string_view s, int last);
// First occurrence starting between from and to that lies wholly inside s.
int PosInRange(std::string_view sub, std::string_view s, int from, int to, bool caseSensitive);
// Non-overlapping occurrences, ignoring case.
int CountOccurrences(std::string_view sub, std::string_view s);
bool EqualText(std::string_view a, std::string_view b);
bool EqualUpText(std::string_view upperA, std::string_view b);
bool StartsUpText(std::string_view upperPrefix, std::string_view s);
bool DStartsText(std::string_view prefix, std::string_view s);
bool SubstrAt(std::string_view sub, std::string_view s, int pos);
bool TextAtPos(std::string_view sub, std::string_view s, int pos);
bool RangesEqual(std::string_view a, int posA, int count, std::string_view b, int posB);
// The difference of the first differing upper-case bytes, else of the lengths.
int DCompareText(std::string_view a, std::string_view b);
// a compared, ignoring case, with the text of b from position pos on.
int CompareTextFrom(std::string_view a, std::string_view b, int pos);
bool IsBlank(std::string_view s);

// ---- building and editing

DStr RepeatToLength(std::string_view s, int count);
DStr AlignLeft(std::string_view s, int width);
DStr AlignRight(std::string_view s, int width);
DStr AlignCenter(std::string_view s, int width);
void AlignLeftTo(DStr& d, std::string_view s, int width);
void AlignRightTo(DStr& d, std::string_view s, int width);
void AlignCenterTo(DStr& d, std::string_view s, int width);
DStr LeftCenterRight(std::string_view left, std::string_view center, std::string_view right, int width);
void LeftCenterRightTo(DStr& d, std::string_view left, std::string_view center, std::string_view right,
                       int width);
void AppendWithSpace(DStr& s, std::string_view t);
void AppendLine(DStr& s, std::string_view t);  // CR LF between
void UpperInPlace(DStr& s);
void AssignUpper(DStr& d, std::string_view s);
void AssignLower(DStr& d, std::string_view s);
inline DStr IdentityText(std::string_view s) { return DStr(s); }
DStr IfEmptyStr(std::string_view s, std::string_view def);
void TrimBlanks(DStr& s);
DStr TrimmedBlanks(std::string_view s);
// d := s with every old replaced by new, scanning on after the inserted text. An empty old
// replaces nothing.
void ReplaceAll(DStr& d, std::string_view s, std::string_view oldText, std::string_view newText);
// Bytes from..to (clamped to s) replaced by t.
void ReplaceRange(DStr& s, int from, int to, std::string_view t);
// From start, the position before the first byte below "!", ";" or ">"; -1 when the value runs
// to the end of s.
int AttrValueEnd(std::string_view s, int start);
// Number of "?" in mask, with the positions of the first and last (0 when none).
int MaskCount(std::string_view mask, int& first, int& last);
// The "?" of mask replaced, left to right, by the upper-case hexadecimal digits of value written
// with at least digits places.
DStr FillMask(std::string_view mask, std::int64_t value, int digits);

// ---- tokenizing

int CountBackslashesBefore(std::string_view s, int pos);
int CountCharsBefore(std::string_view s, int pos, char c);
// part := s before its first unescaped sep (escapes undone), s := the rest after it; true. Without
// such a sep: part := all of s unescaped, s := empty, false.
bool CutToSeparator(DStr& part, DStr& s, char sep);
// The next token from pos: true when a separator ended it (pos moves past it), false for the last
// token (pos := length + 1).
bool NextToken(DStr& token, std::string_view text, int& pos, char sep);
bool NextTokenEsc(DStr& token, std::string_view text, int& pos, char esc, char sep);
bool NextTokenPlain(DStr& token, std::string_view text, int& pos, char sep);
// The value of the first item "Name<nameSep>value" of list (items separated by sep), escapes
// before sep, esc and nameSep removed; def when none matches.
DStr FindNamedValue(std::string_view list, std::string_view name, char nameSep, std::string_view def,
                    char esc, char sep);
int SplitToStrings(std::vector<DStr>& parts, std::string_view s, char sep);
// At most max parts, each through TextToVariant.
int SplitToArray(std::vector<Variant>& values, std::string_view s, char sep, int max);

// ---- wrapping (a width below 1 keeps lines whole)

void WordWrapTo(DStr& d, std::string_view prefix, std::string_view text, int width);
void WrapToLines(TStrings* lines, std::string_view text, int width, bool byWords, int maxLines);
void CutLine(DStr& line, DStr& text, int& width, bool byWords);

}  // namespace qor
