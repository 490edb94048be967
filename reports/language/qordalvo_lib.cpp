/*
 * Searches, compares, pads, edits, splits and wraps single-byte strings, with the case and
 * word-break tables built at compile time as its shared, read-only data. Case-blind comparisons
 * and searches go through UpperTable; WrapToPlaces and CutLine find their word breaks in
 * CharClasses and BreakChars. Splitting is layered: the Split functions cut parts off with
 * CutToSeparator, which uses NextToken and so the escape rules of NextTokenEsc. WrapToPlaces
 * computes line positions without copying, and WrapToLines turns them into strings. Positions
 * passed in and out are 1-based, except for the 0-based places of TTextLine.
 */
#include "reports/language/qordalvo_lib.h"

#include "reports/dialogs/qordalvo_libctrls.h"

#include <algorithm>

#include "platform/classes/strings.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_libval.h"

namespace qor {

bool DTryStrToInt(DView s, std::int32_t& v) { return TryStrToInt(FromDStr(s), v); }
bool DTryStrToInt64(DView s, std::int64_t& v) { return TryStrToInt64(FromDStr(s), v); }
std::int32_t DStrToInt(DView s) { return StrToInt(FromDStr(s)); }
std::int32_t DStrToIntDef(DView s, std::int32_t def) { return StrToIntDef(FromDStr(s), def); }
DStr DIntToStr(std::int64_t v) { return ToDStr(IntToStr(v)); }

namespace {

using U8 = unsigned char;

// CR and LF must be tested first, or b <= 32 would take them. So 13 gives 0, 32 gives 1, 46 (".")
// gives 2 and 48 ("0") gives 3.
constexpr std::uint8_t ClassOf(int b) {
  if (b == 10 || b == 13) return 0;
  if (b <= 32) return 1;
  if (b == 33 || b == 34 || (b >= 39 && b <= 47) || (b >= 58 && b <= 63) || (b >= 91 && b <= 93) ||
      b == 124 || b == 130)
    return 2;
  return 3;
}

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = ClassOf(b);
  return t;
}

// Derived from ClassOf rather than listed again, so BreakChars cannot disagree with CharClasses.
constexpr std::array<bool, 256> MakeBreaks() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = ClassOf(b) != 3;
  return t;
}

// Windows-1251 case pairs: Latin, the Russian alphabet, Ё, and the other Cyrillic letters of the
// code page (Ђ Ѓ Љ Њ Ќ Ћ Џ Ў І Ґ Є Ј Ѕ Ї). Bytes without a partner in the code page (µ) keep
// their value.
constexpr unsigned char CasePairs[][2] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
    {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3},
    {0xBD, 0xBE}};

constexpr std::array<unsigned char, 256> MakeCaseTable(bool upper) {
  std::array<unsigned char, 256> t{};
  // Start from the identity, so a byte without a case partner maps to itself.
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  // Writes one direction of a pair: the upper table changes the small letter's entry, the lower
  // table the capital's. For 0xC0 and 0xE0 the upper table gets t[0xE0] = 0xC0, and t[0xC0] stays
  // as it is.
  auto pair = [&](int cap, int small) {
    if (upper)
      t[static_cast<std::size_t>(small)] = static_cast<unsigned char>(cap);
    else
      t[static_cast<std::size_t>(cap)] = static_cast<unsigned char>(small);
  };
  for (int b = 'A'; b <= 'Z'; ++b) pair(b, b + 32);
  for (int b = 0xC0; b <= 0xDF; ++b) pair(b, b + 32);
  // These pairs do not lie 32 apart, so they need a list; 0xA8 and 0xB8, for example, differ by
  // 16.
  for (const auto& p : CasePairs) pair(p[0], p[1]);
  return t;
}

// The cast matters: where char is signed, bytes from 0x80 up are negative and would index outside
// the table.
inline U8 Up(char c) { return UpperTable[static_cast<U8>(c)]; }

// Lengths as int, so that a difference such as last - Len(sub) + 1 can drop below zero instead of
// wrapping round. Texts must therefore stay within the int range.
int Len(DView s) { return static_cast<int>(s.size()); }

// Clamps a 1-based width to a byte count.
std::size_t Width0(int w) { return w > 0 ? static_cast<std::size_t>(w) : 0; }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// constinit makes the build fail if an initializer stops being a constant expression, which keeps
// the tables usable from other units' start-up code.
constinit const std::array<std::uint8_t, 256> CharClasses = MakeClasses();
constinit const std::array<bool, 256> BreakChars = MakeBreaks();

constinit const std::array<unsigned char, 256> UpperTable = MakeCaseTable(true);
constinit const std::array<unsigned char, 256> LowerTable = MakeCaseTable(false);

void InitDalvoLib() {
  InitDalvoValues();
  RegisterDalvoLibControls();
}

DStr UpperStr(DView s) {
  DStr r(s);
  for (char& c : r) c = UpChar(c);
  return r;
}

DStr LowerStr(DView s) {
  DStr r(s);
  for (char& c : r) c = LowChar(c);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Searching and comparing

namespace {

// Plain left-to-right scan; eq gets the text byte first and the sought byte second. A start below
// 1 counts as 1. Seeking "ab" in "xabab" from 3 fails at index 2, matches at index 3 and returns
// 4.
template <class Eq>
int FindFrom(DView sub, DView s, int start, Eq eq) {
  if (sub.empty() || start > Len(s)) return 0;
  if (start < 1) start = 1;
  const std::size_t n = sub.size();
  // Written as i + n <= s.size() because s.size() - n would wrap round when sub is longer than s.
  for (std::size_t i = static_cast<std::size_t>(start - 1); i + n <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < n && eq(s[i + k], sub[k])) ++k;
    if (k == n) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool ByteEq(char a, char b) { return a == b; }
bool TextEq(char a, char b) { return Up(a) == Up(b); }

}  // namespace

int PosFrom(DView sub, DView s, int start) { return FindFrom(sub, s, start, ByteEq); }

int CharPosFrom(char c, DView s, int start) {
  if (start < 1) start = 1;
  if (start > Len(s)) return 0;
  std::size_t p = s.find(c, static_cast<std::size_t>(start - 1));
  return p == DView::npos ? 0 : static_cast<int>(p) + 1;
}

int TextPosFrom(DView sub, DView s, int start) {
  return FindFrom(sub, s, start, TextEq);
}

int BackPos(DView sub, DView s) { return BackPosFrom(sub, s, Len(s)); }

int BackPosFrom(DView sub, DView s, int last) {
  if (sub.empty() || last < 1) return 0;
  last = std::min(last, Len(s));
  // Counts start positions downwards from the last one whose match still ends by last. For "ab" in
  // "abab" with last 3, p = 2 fails and p = 1 matches, since the later match ends at 4.
  for (int p = last - Len(sub) + 1; p >= 1; --p)
    if (s.compare(static_cast<std::size_t>(p - 1), sub.size(), sub) == 0) return p;
  return 0;
}

int PosInRange(DView sub, DView s, int from, int to, bool caseSensitive) {
  if (sub.empty()) return 0;
  if (from < 1) from = 1;
  // Falls to 0 or below when sub is longer than s, and the loop then does not run.
  to = std::min(to, Len(s) - Len(sub) + 1);  // the match lies wholly inside s
  for (int p = from; p <= to; ++p) {
    bool ok = true;
    for (std::size_t k = 0; k < sub.size() && ok; ++k) {
      char a = s[static_cast<std::size_t>(p - 1) + k];
      ok = caseSensitive ? a == sub[k] : Up(a) == Up(sub[k]);
    }
    if (ok) return p;
  }
  return 0;
}

int CountOccurrences(DView sub, DView s) {
  int n = 0;
  // Stepping by the length of sub keeps matches apart: "aa" occurs twice in "aaaa", not three
  // times. An empty sub ends the loop at once because the search returns 0 for it.
  for (int p = TextPosFrom(sub, s, 1); p > 0; p = TextPosFrom(sub, s, p + Len(sub))) ++n;
  return n;
}

bool EqualText(DView a, DView b) {
  // Lengths can be compared first because case mapping replaces one byte by one byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

// Maps just b, which saves a lookup per byte. upperA must already be upper case: a small letter in
// it matches nothing.
bool EqualUpText(DView upperA, DView b) {
  if (upperA.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (static_cast<U8>(upperA[i]) != Up(b[i])) return false;
  return true;
}

bool StartsUpText(DView upperPrefix, DView s) {
  // An empty prefix counts as no match, in line with the searches.
  return !upperPrefix.empty() && s.size() >= upperPrefix.size() && EqualUpText(upperPrefix, s.substr(0, upperPrefix.size()));
}

bool DStartsText(DView prefix, DView s) {
  return !prefix.empty() && s.size() >= prefix.size() && EqualText(prefix, s.substr(0, prefix.size()));
}

bool SubstrAt(DView sub, DView s, int pos) {
  // pos < 1 must be ruled out before the cast, which would turn a negative offset into a huge one.
  // The length test then keeps the compare inside s.
  if (sub.empty() || pos < 1 || static_cast<std::size_t>(pos - 1) + sub.size() > s.size()) return false;
  return s.compare(static_cast<std::size_t>(pos - 1), sub.size(), sub) == 0;
}

bool TextAtPos(DView sub, DView s, int pos) {
  if (sub.empty() || pos < 1 || static_cast<std::size_t>(pos - 1) + sub.size() > s.size()) return false;
  return EqualText(sub, s.substr(static_cast<std::size_t>(pos - 1), sub.size()));
}

bool RangesEqual(DView a, int posA, int count, DView b, int posB) {
  if (count < 0 || posA < 1 || posB < 1) return false;
  // A range running past its text makes the result false instead of being clipped. With count 0
  // the ranges are equal, and a position may then be as high as length + 1.
  if (posA - 1 + count > Len(a) || posB - 1 + count > Len(b)) return false;
  return a.substr(static_cast<std::size_t>(posA - 1), static_cast<std::size_t>(count)) ==
         b.substr(static_cast<std::size_t>(posB - 1), static_cast<std::size_t>(count));
}

// Orders by byte value after upper-casing, not by alphabet: Ё (0xA8) comes before А (0xC0). A text
// that is a prefix of the other sorts first, so "ab" against "ABC" gives -1.
int DCompareText(DView a, DView b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int d = int(Up(a[i])) - int(Up(b[i]));
    if (d != 0) return d;
  }
  return Len(a) - Len(b);
}

int CompareTextFrom(DView a, DView b, int pos) {
  if (pos < 1) pos = 1;
  // A pos beyond the end of b leaves an empty tail, and the result is then the length of a.
  DView tail = pos - 1 < Len(b) ? b.substr(static_cast<std::size_t>(pos - 1)) : DView();
  return DCompareText(a, tail);
}

// Control bytes, CR and LF included, count as blank, and so does an empty text.
bool IsBlank(DView s) {
  for (char c : s)
    if (static_cast<U8>(c) > 32) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Building and editing

DStr RepeatToLength(DView s, int count) {
  // An empty s must leave here, since appending it would never bring r to the wanted length. The
  // last copy may be partial: "ab" with count 5 gives "ababa".
  if (s.empty() || count <= 0) return DStr();
  DStr r;
  r.reserve(Width0(count));
  while (Len(r) < count) r.append(s.substr(0, std::min(s.size(), Width0(count) - r.size())));
  return r;
}

// The result has exactly width bytes: a longer text loses its end, and a width of 0 or less gives
// an empty string.
DStr AlignLeft(DView s, int width) {
  std::size_t w = Width0(width);
  if (s.size() >= w) return DStr(s.substr(0, w));
  DStr r(s);
  r.append(w - s.size(), ' ');
  return r;
}

DStr AlignRight(DView s, int width) {
  std::size_t w = Width0(width);
  // A text that is too long keeps its beginning here too, not its right end.
  if (s.size() >= w) return DStr(s.substr(0, w));
  DStr r(w - s.size(), ' ');
  r.append(s);
  return r;
}

DStr AlignCenter(DView s, int width) {
  std::size_t w = Width0(width);
  if (s.size() >= w) return DStr(s.substr(0, w));
  // An odd spare blank goes to the right: "abc" in width 6 gets one blank before it and two after.
  std::size_t left = (w - s.size()) / 2;
  DStr r(left, ' ');
  r.append(s);
  r.append(w - s.size() - left, ' ');
  return r;
}

// The result is complete before d is assigned, so s may be a view of d itself.
void AlignLeftTo(DStr& d, DView s, int width) { d = AlignLeft(s, width); }
void AlignRightTo(DStr& d, DView s, int width) { d = AlignRight(s, width); }
void AlignCenterTo(DStr& d, DView s, int width) { d = AlignCenter(s, width); }

// Keeps center in the middle while the side texts allow it and shifts it aside when one of them is
// too long. s1 and s2 are the room left and right of a centred center: width 20 with a 4-byte
// center gives 8 and 8.
DStr LeftCenterRight(DView left, DView center, DView right, int width) {
  const int l = Len(left), c = Len(center), r = Len(right);
  const int s1 = (width + 1) / 2 - c / 2;
  const int s2 = width - s1 - c;
  DStr d;
  // Centred layout, either because both sides keep within their room or because they are too long
  // together for a shift to help. In the latter case the sides are cut.
  if (l + r + 2 >= s1 + s2 || (s1 >= l && s2 >= r)) {
    if (!center.empty()) {
      if (c < width) {
        int lw = (width - c) / 2;
        d = AlignLeft(left, lw);
        d.append(center);
        d.append(AlignRight(right, width - c - lw));
      } else {
        d = DStr(center.substr(0, Width0(width)));
      }
    } else if (l < width) {
      d = DStr(left);
      // When left and right together exceed width, Width0 makes the gap 0 and right loses its end:
      // width 10 with lengths 6 and 7 keeps 4 bytes of right.
      d.append(Width0(width - l - r), ' ');
      d.append(right.substr(0, Width0(width - l)));
    } else {
      d = DStr(left.substr(0, Width0(width)));
    }
  } else if (l < s1) {
    // right is the long side, so center moves left until one blank separates it from right. With
    // width 20 and lengths 2, 4 and 10, left is padded to 5, and 5 + 4 + 1 + 10 fill the width.
    d = AlignLeft(left, width - r - c - 1);
    d.append(center);
    d.push_back(' ');
    d.append(right);
  } else {
    // The mirror case: left stays whole, center follows after one blank, and right is aligned to
    // the remaining width.
    d = DStr(left);
    d.push_back(' ');
    d.append(center);
    d.append(AlignRight(right, width - l - c - 1));
  }
  return d;
}

void LeftCenterRightTo(DStr& d, DView left, DView center, DView right,
                       int width) {
  d = LeftCenterRight(left, center, right, width);
}

// The blank depends on s alone, so an empty t still adds one. t must not be a view of s, whose
// bytes may move when it grows.
void AppendWithSpace(DStr& s, DView t) {
  if (!s.empty()) s.push_back(' ');
  s.append(t);
}

void AppendLine(DStr& s, DView t) {
  if (!s.empty()) s.append("\r\n");
  s.append(t);
}

void UpperInPlace(DStr& s) { s = UpperStr(s); }
void AssignUpper(DStr& d, DView s) { d = UpperStr(s); }
void AssignLower(DStr& d, DView s) { d = LowerStr(s); }

DStr IfEmptyStr(DView s, DView def) { return DStr(s.empty() ? def : s); }

DStr TrimmedBlanks(DView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<U8>(s[b]) <= 32) ++b;
  while (e > b && static_cast<U8>(s[e - 1]) <= 32) --e;
  return DStr(s.substr(b, e - b));
}

void TrimBlanks(DStr& s) { s = TrimmedBlanks(s); }

void ReplaceAll(DStr& d, DView s, DView oldText, DView newText) {
  // find would match an empty oldText without moving on, so the loop below would not end.
  if (oldText.empty()) {
    d = DStr(s);
    return;
  }
  // Building in r lets s, oldText or newText be views of d.
  DStr r;
  std::size_t from = 0;
  for (std::size_t p = s.find(oldText); p != DView::npos; p = s.find(oldText, from)) {
    r.append(s.substr(from, p - from));
    r.append(newText);
    from = p + oldText.size();
  }
  r.append(s.substr(from));
  d = std::move(r);
}

void ReplaceRange(DStr& s, int from, int to, DView t) {
  if (from < 1) from = 1;
  if (from > Len(s) + 1) from = Len(s) + 1;
  if (to > Len(s)) to = Len(s);
  // A to before from removes nothing, which makes the call an insertion before from: "abc" with
  // from 2, to 1 and "X" becomes "aXbc". With from at length + 1, t is appended.
  std::size_t count = to >= from ? static_cast<std::size_t>(to - from + 1) : 0;
  s.replace(static_cast<std::size_t>(from - 1), count, t);
}

int AttrValueEnd(DView s, int start) {
  if (start < 1) start = 1;
  for (int i = start; i <= Len(s); ++i) {
    char c = s[static_cast<std::size_t>(i - 1)];
    // Gives start - 1 for an empty value. In "a=12;b" from 3 the ";" at 5 gives 4. The unsigned
    // cast keeps bytes from 0x80 up from comparing below "!".
    if (static_cast<U8>(c) < '!' || c == ';' || c == '>') return i - 1;
  }
  return -1;
}

int MaskCount(DView mask, int& first, int& last) {
  int n = 0;
  first = last = 0;
  for (int i = 1; i <= Len(mask); ++i)
    if (mask[static_cast<std::size_t>(i - 1)] == '?') {
      if (n++ == 0) first = i;
      last = i;
    }
  return n;
}

DStr FillMask(DView mask, std::int64_t value, int digits) {
  std::string hex = IntToHex(value, std::clamp(digits, 0, 32));
  DStr r(mask);
  std::size_t k = 0;
  for (char& c : r)
    if (c == '?' && k < hex.size()) c = hex[k++];
  return r;
}

// ---------------------------------------------------------------------------------------------
// Tokenizing

int CountCharsBefore(DView s, int pos, char c) {
  int n = 0;
  // Despite the name, the byte at pos itself is counted: this is the length of the run of c that
  // ends at pos.
  for (int i = std::min(pos, Len(s)); i >= 1 && s[static_cast<std::size_t>(i - 1)] == c; --i) ++n;
  return n;
}

int CountBackslashesBefore(DView s, int pos) { return CountCharsBefore(s, pos, '\\'); }

// An escape has meaning just before a separator. An odd run of escapes makes the separator part of
// the token, an even run lets it end the token, and either way pairs shrink to one. Escapes
// elsewhere stay as written. token must not own the bytes of text, as it is cleared first.
bool NextTokenEsc(DStr& token, DView text, int& pos, char esc, char sep) {
  token.clear();
  if (pos < 1) pos = 1;
  int chunk = pos;  // start of the text not yet moved into the token
  for (int p = pos; p <= Len(text); ++p) {
    if (text[static_cast<std::size_t>(p - 1)] != sep) continue;
    // Escapes right before the separator, counted no further back than the chunk.
    int n = 0;
    while (p - 1 - n >= chunk && text[static_cast<std::size_t>(p - 2 - n)] == esc) ++n;
    // Drops half of the escapes, plus the odd one that guards the separator. For "a\;b;c" the
    // first ";" has n = 1, so keep = 2 - 1 and "a" is moved; the second adds ";b", giving "a;b"
    // with pos 6.
    int keep = (p - chunk) - (n % 2 ? n / 2 + 1 : n / 2);
    token.append(text.substr(static_cast<std::size_t>(chunk - 1), static_cast<std::size_t>(keep)));
    if (n % 2) {
      chunk = p;  // the escaped separator starts the next chunk and stays in the token
      continue;
    }
    pos = p + 1;
    return true;
  }
  // No separator follows this tail, so its escapes are kept unchanged. After a trailing separator
  // the tail is empty, and a caller looping on the result gets one last empty token.
  if (chunk <= Len(text)) token.append(text.substr(static_cast<std::size_t>(chunk - 1)));
  pos = Len(text) + 1;
  return false;
}

bool NextToken(DStr& token, DView text, int& pos, char sep) {
  return NextTokenEsc(token, text, pos, '\\', sep);
}

// The escape byte has no meaning here: every sep ends a token.
bool NextTokenPlain(DStr& token, DView text, int& pos, char sep) {
  if (pos < 1) pos = 1;
  int p = CharPosFrom(sep, text, pos);
  if (p == 0) {
    token = pos <= Len(text) ? DStr(text.substr(static_cast<std::size_t>(pos - 1))) : DStr();
    pos = Len(text) + 1;
    return false;
  }
  token = DStr(text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(p - pos)));
  pos = p + 1;
  return true;
}

// part and s must be different strings, because part is cleared before s is read.
bool CutToSeparator(DStr& part, DStr& s, char sep) {
  int pos = 1;
  bool found = NextToken(part, s, pos, sep);
  s = found ? s.substr(static_cast<std::size_t>(pos - 1)) : DStr();
  return found;
}

DStr FindNamedValue(DView list, DView name, char nameSep, DView def,
                    char esc, char sep) {
  // Including nameSep in the compared head stops a name from matching a longer one: "Width=" does
  // not match "WidthMax=5".
  DStr head(name);
  head.push_back(nameSep);
  std::size_t i = 0;
  while (i <= list.size()) {
    // One raw item: up to the next separator not preceded by an escape byte.
    std::size_t e = i;
    while (e < list.size() && list[e] != sep) e += list[e] == esc && e + 1 < list.size() ? 2 : 1;
    DView item = list.substr(i, e - i);
    // The name is compared without case. An item with nothing after nameSep returns an empty
    // value, not def.
    if (DStartsText(head, item)) {
      DStr v;
      for (std::size_t k = head.size(); k < item.size(); ++k) {
        char c = item[k];
        if (c == esc && k + 1 < item.size()) {
          char n = item[k + 1];
          // An escape before another byte is ordinary text and both bytes stay. With ";" and "\"
          // as sep and esc, "b=x\;y\n" yields "x;y\n", its last backslash kept.
          if (n == sep || n == esc || n == nameSep) {
            v.push_back(n);
            ++k;
            continue;
          }
        }
        v.push_back(c);
      }
      return v;
    }
    if (e >= list.size()) break;
    i = e + 1;
  }
  return DStr(def);
}

int SplitToStrings(std::vector<DStr>& parts, DView s, char sep) {
  parts.clear();
  DStr rest(s), part;
  // Looping on the remaining text means that a trailing separator adds no empty part: "a;b;" gives
  // two parts, ";a" gives an empty one and "a". An empty s gives none.
  while (!rest.empty()) {
    CutToSeparator(part, rest, sep);
    parts.push_back(part);
  }
  return static_cast<int>(parts.size());
}

int SplitToArray(std::vector<Variant>& values, DView s, char sep, int max) {
  values.clear();
  DStr rest(s), part;
  // Once max values are stored, the rest of s is ignored.
  while (!rest.empty() && static_cast<int>(values.size()) < max) {
    CutToSeparator(part, rest, sep);
    values.push_back(TextToVariant(part));
  }
  return static_cast<int>(values.size());
}

// ---------------------------------------------------------------------------------------------
// Wrapping

namespace {

// The break set of WordWrapTo, which differs from CharClasses: "}" breaks here but is class 3
// there, while "-" is class 2 there and does not break here.
bool IsWrapSeparator(char c) {
  return c == ' ' || DView(",.;:!*/)]}").find(c) != DView::npos;
}

}  // namespace

// Wraps within one string by putting CR LF into it; prefix takes up room on the first line. text
// must not be a view of d, which is overwritten first.
void WordWrapTo(DStr& d, DView prefix, DView text, int width) {
  d = DStr(prefix);
  d.append(text);
  // A fill-in line: the whole line, caption included, is width bytes.
  if (IsBlank(text) && Len(d) < width) d.append(Width0(width - Len(d)), '_');
  if (width < 1) return;
  int start = 1;
  // Runs while more than width bytes follow the last break. p starts at the last byte that fits
  // and moves back to a separator; without one the line is cut at width. "ab cdef" with width 4
  // finds the blank at 3 and becomes "ab", CR LF, "cdef".
  while (Len(d) >= start + width) {
    int p = start + width - 1;
    for (int i = p; i >= start; --i)
      if (IsWrapSeparator(d[static_cast<std::size_t>(i - 1)])) {
        p = i;
        break;
      }
    int next;
    // A blank is replaced by the break, while punctuation stays at the end of its line. next
    // points just past the LF in both cases.
    if (d[static_cast<std::size_t>(p - 1)] == ' ') {
      d.replace(static_cast<std::size_t>(p - 1), 1, "\r\n");
      next = p + 2;
    } else {
      d.insert(static_cast<std::size_t>(p), "\r\n");
      next = p + 3;
    }
    std::size_t b = static_cast<std::size_t>(next - 1), e = b;
    while (e < d.size() && d[e] == ' ') ++e;
    d.erase(b, e - b);
    start = next;
  }
}

// Takes a window of up to width bytes from i for each line and decides where it ends: at a line
// break, at the end of the text, or at a word boundary or the full width. The places refer to
// text, so its bytes must outlive their use.
void WrapToPlaces(std::vector<TTextLine>& lines, DView text, int width, bool byWords, int maxLines) {
  lines.clear();
  // An empty text still yields one empty line.
  if (text.empty() || width < 1) {
    lines.push_back({});
    return;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t n = text.size();
  // A text that fits on one line (most cells of a row): the one line is the whole text.
  if (n <= w && (!byWords || text[0] != ' ') && std::none_of(text.begin(), text.end(), IsLineBreak)) {
    lines.push_back({0, n});
    return;
  }
  // A maxLines below 1 sets no limit; otherwise the text left after the last allowed line is
  // dropped.
  auto full = [&] { return maxLines >= 1 && static_cast<int>(lines.size()) >= maxLines; };
  auto add = [&](std::size_t from, std::size_t length) { lines.push_back({from, length}); };
  // Past a line break: CR LF counts once.
  auto skipBreak = [&](std::size_t i) {
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') return i + 2;
    return i + 1;
  };
  std::size_t i = 0;
  while (i < n && !full()) {
    if (byWords)
      while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    std::size_t end = std::min(n, i + w);
    std::size_t brk = DView::npos, lastBlank = DView::npos, lastPunct = DView::npos;
    for (std::size_t k = i; k < end; ++k) {
      if (IsLineBreak(text[k])) {
        brk = k;
        break;
      }
      if (text[k] == ' ') lastBlank = k;
      if (CharClasses[static_cast<U8>(text[k])] == 2) lastPunct = k;
    }
    // A line break inside the window comes before any word boundary. With brk equal to i the line
    // is empty, which keeps blank lines between two breaks.
    if (brk != DView::npos) {
      add(i, brk - i);
      i = skipBreak(brk);
      continue;
    }
    if (end == n) {
      add(i, n - i);
      break;
    }
    if (!byWords) {
      add(i, w);
      i = end;
      continue;
    }
    char after = text[end];
    // The line fills the width exactly and a word ends there. The blank or break behind it is
    // consumed, or it would start the next line: "abc def" with width 3 gives "abc" and "def".
    if (after == ' ' || IsLineBreak(after)) {
      add(i, w);
      i = after == ' ' ? end + 1 : skipBreak(end);
    } else if (lastBlank != DView::npos) {
      // A blank is preferred even when punctuation stands later in the window. Leading blanks were
      // skipped, so lastBlank lies beyond i and the line is not empty.
      add(i, lastBlank - i);
      i = lastBlank + 1;
    } else if (lastPunct != DView::npos) {
      // The punctuation byte stays on this line, hence the + 1.
      add(i, lastPunct + 1 - i);
      i = lastPunct + 1;
    } else {
      add(i, w);
      i = end;
    }
  }
}

void WrapToLines(TStrings* lines, DView text, int width, bool byWords, int maxLines) {
  std::vector<TTextLine> places;
  WrapToPlaces(places, text, width, byWords, maxLines);
  lines->Clear();
  // Converted after wrapping, so that width counts bytes of the single-byte text and not of its
  // converted form.
  for (const TTextLine& l : places) lines->Add(FromDStr(text.substr(l.From, l.Length)));
}

namespace {

DStr TrimRightBlanks(DView s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return DStr(s.substr(0, e));
}

DStr TrimLeftBlanks(DView s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return DStr(s.substr(b));
}

// i must stand on a CR or LF; a CR LF pair is passed as one break.
std::size_t PastBreak(DView s, std::size_t i) {
  return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
}

}  // namespace

// Takes one line off the front of text and leaves the rest there, for repeated calls. line and
// text must be different strings, since line is written before the rest is read.
void CutLine(DStr& line, DStr& text, int& width, bool byWords) {
  if (width < 1) {
    // No width to cut to: the next whole line.
    std::size_t i = 0;
    while (i < text.size() && !IsLineBreak(text[i])) ++i;
    line = text.substr(0, i);
    text = i < text.size() ? text.substr(PastBreak(text, i)) : DStr();
    return;
  }
  if (Len(text) <= width) {
    line = text;
    text.clear();
    return;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  for (std::size_t i = 0; i < w; ++i)
    if (IsLineBreak(text[i])) {
      line = TrimRightBlanks(DView(text).substr(0, i));
      // width is also a result: it becomes the 1-based position of the break byte, 3 for a CR
      // after "ab". A caller cutting several lines with one variable has to set it again.
      width = static_cast<int>(i) + 1;
      text = TrimLeftBlanks(DView(text).substr(PastBreak(text, i)));
      return;
    }
  std::size_t cut = DView::npos;  // 0-based index of the cut byte
  if (byWords) {
    // text[w] exists because the text is longer than width here. A blank there means that the word
    // ends at the width: "abc def" with width 3 cuts at index 3. Otherwise the search goes back:
    // "ab cdef" with width 4 cuts at index 2, leaving "cdef".
    if (BreakChars[static_cast<U8>(text[w])])
      cut = w;
    else
      for (std::size_t i = w; i-- > 0;)
        if (BreakChars[static_cast<U8>(text[i])]) {
          cut = i;
          break;
        }
  }
  std::size_t restFrom;
  if (cut != DView::npos) {
    line = TrimRightBlanks(DView(text).substr(0, cut + 1));
    if (line.size() > w) line = TrimRightBlanks(DView(line).substr(0, w));
    restFrom = cut + 1;
  } else {
    // No break byte was found, or byWords is off: cut at the full width, inside a word if need be.
    line = text.substr(0, w);
    restFrom = w;
  }
  // Spaces at the cut are dropped with byWords off as well, so the next line does not start with
  // them.
  text = TrimLeftBlanks(DView(text).substr(restFrom));
}

}  // namespace qor
