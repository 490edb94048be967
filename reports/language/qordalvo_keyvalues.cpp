/*
 * Turns the text found in report descriptions into typed values: keywords into enum values,
 * colours, millimetres, column letters, and references to source fields. Keyword readers compare
 * in upper case and answer a fallback value for an unknown word instead of failing. Column
 * references are cut at their separator characters, and a reference without a dot belongs to
 * source "A". The list readers build on this: one finds the item that covers a given field, the
 * other walks a list item by item. No state is kept between calls, so the walk's progress lives in
 * the caller's position and group.
 */
#include "reports/language/qordalvo_keyvalues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

namespace {

// Red sits in the lowest byte and blue in the third: Rgb(0, 128, 0) is 128 << 8 = 32768.
constexpr TRepColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The position of s among words (upper case), -1 when none.
template <size_t N>
int WordIndex(DView s, const std::array<const char*, N>& words) {
  // Only s is raised to upper case, so a lower-case entry in words could never match.
  DStr up = UpperStr(s);
  for (size_t i = 0; i < N; ++i)
    if (up == words[i]) return static_cast<int>(i);
  return -1;
}

// The unsigned cast matters: with a signed char, bytes from 128 up would be negative and non-Latin
// letters would be cut off as blanks.
DView Trimmed(DView s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

}  // namespace

const std::array<TRepColorName, 20> RepColorNames = {{
    {"BLACK", "Черный", Rgb(0, 0, 0)},
    {"MAROON", "Бордовый", Rgb(128, 0, 0)},
    {"GREEN", "Зеленый", Rgb(0, 128, 0)},
    {"OLIVE", "Оливковый", Rgb(128, 128, 0)},
    {"NAVY", "Морской", Rgb(0, 0, 128)},
    {"PURPLE", "Пурпурный", Rgb(128, 0, 128)},
    {"TEAL", "Бутылочный", Rgb(0, 128, 128)},
    {"GRAY", "Серый", Rgb(128, 128, 128)},
    {"SILVER", "Серебрянный", Rgb(192, 192, 192)},
    {"RED", "Красный", Rgb(255, 0, 0)},
    {"LIME", "Ярко-зеленый", Rgb(0, 255, 0)},
    {"YELLOW", "Желтый", Rgb(255, 255, 0)},
    {"BLUE", "Голубой", Rgb(0, 0, 255)},
    {"FUCHSIA", "Фиолетовый", Rgb(255, 0, 255)},
    {"AQUA", "Аква", Rgb(0, 255, 255)},
    {"WHITE", "Белый", Rgb(255, 255, 255)},
    {"MONEYGREEN", "Зеленые баксы", Rgb(192, 220, 192)},
    {"SKYBLUE", "Голубое небо", Rgb(166, 202, 240)},
    {"CREAM", "Кремовый", Rgb(255, 251, 240)},
    {"MEDGRAY", "Средне-серый", Rgb(160, 160, 164)},
}};

THAlign StrToHAlign(DView s) {
  static constexpr std::array<const char*, 3> w = {"LEFT", "CENTER", "RIGHT"};
  int i = WordIndex(s, w);
  // The index is added to the first enum value, so the word order must follow the enum order
  // without gaps. The other readers that add an index rely on the same.
  return i < 0 ? haNoSet : static_cast<THAlign>(haLeft + i);
}

TVAlign StrToVAlign(DView s) {
  static constexpr std::array<const char*, 3> w = {"TOP", "MIDDLE", "BOTTOM"};
  int i = WordIndex(s, w);
  return i < 0 ? vaNoSet : static_cast<TVAlign>(vaTop + i);
}

// Writes only the side that the word names. The other output, or both when the result is false,
// keeps the caller's value.
bool StrToHVAlign(DView s, THAlign& h, TVAlign& v) {
  if (THAlign a = StrToHAlign(s); a != haNoSet) {
    h = a;
    return true;
  }
  if (TVAlign a = StrToVAlign(s); a != vaNoSet) {
    v = a;
    return true;
  }
  return false;
}

TDlgTextAlign StrToAlignment(DView s, TDlgTextAlign def) {
  // Here the index itself is the enum value, and the order differs from StrToHAlign: RIGHT comes
  // before CENTER.
  static constexpr std::array<const char*, 3> w = {"LEFT", "RIGHT", "CENTER"};
  int i = WordIndex(s, w);
  return i < 0 ? def : static_cast<TDlgTextAlign>(i);
}

TRepColor StrToRepColor(DView s) {
  std::int32_t n = 0;
  // A number is taken as the packed colour without a range check; names are tried only when s is
  // not a number.
  if (DTryStrToInt(s, n)) return n;
  DStr up = UpperStr(s);
  for (const TRepColorName& c : RepColorNames)
    if (up == c.Word) return c.Color;
  return NoRepColor;
}

TRowHideType StrToRowHideType(DView s) {
  static constexpr std::array<const char*, 4> w = {"HIDE", "DELIFCANTHIDE", "DEL", "SHOW"};
  int i = WordIndex(s, w);
  return i < 0 ? rhtNone : static_cast<TRowHideType>(rhtHide + i);
}

TRowExistKind StrToRowExistKind(DView s) {
  static constexpr std::array<const char*, 3> w = {"ALL", "EXIST", "VISIBLE"};
  int i = WordIndex(s, w);
  return i < 0 ? rekNone : static_cast<TRowExistKind>(rekAll + i);
}

TLineStyle StrToLineStyle(DView s) {
  static constexpr std::array<const char*, 19> w = {
      "SOLID", "HAIR", "DOTTED", "DOTDOTDASH", "DOTDASH", "DASHED", "DOTDASHSLANTED",
      "DOUBLE", "WAVE", "DOUBLEWAVE", "TRIPLE", "THICKTHIN", "THINTHICK", "THINTHICKTHIN",
      "THICKSPACETHIN", "THINSPACETHICK", "THINSPACETHICKSPACETHIN", "EMBOSS", "ENGRAVE"};
  int i = WordIndex(s, w);
  return i < 0 ? lsNone : static_cast<TLineStyle>(lsSolid + i);
}

// Reads a layer word with an optional row offset: "HHEAD+2" gives index 1 and offset 2. An offset
// that is not a number counts as 0, and offset is set even when the word is unknown.
TGroupLayer StrToGroupLayer(DView s, int& offset) {
  static constexpr std::array<const char*, 11> w = {"HTEXT1", "HHEAD", "HNUMCOLS", "HTOTAL",
                                                     "HTEXT2", "BODY", "TTEXT1", "THEAD",
                                                     "TNUMCOLS", "TTOTAL", "TTEXT2"};
  offset = 0;
  DView word = s;
  if (size_t plus = s.find('+'); plus != DView::npos) {
    word = s.substr(0, plus);
    offset = DStrToIntDef(s.substr(plus + 1), 0);
  }
  int i = WordIndex(word, w);
  return i < 0 ? glNone : static_cast<TGroupLayer>(i);
}

TRestoreValKind StrToRestoreValKind(DView s) {
  static constexpr std::array<const char*, 3> w = {"ONLYBACK", "ONLYFORWARD", "NO"};
  int i = WordIndex(s, w);
  return i < 0 ? rvkAllways : static_cast<TRestoreValKind>(rvkOnlyBack + i);
}

TWrap StrToWrap(DView s) { return UpperStr(s) == "WRAP" ? wWrap : wNoWrap; }

TCellSplitType StrToCellSplitType(DView s) {
  DStr up = UpperStr(s);
  if (up == "BREAK") return cstBreak;
  if (up == "WRAP") return cstWrap;
  return cstNone;
}

// Both hiding words give rstHideText; only hideBorders tells them apart.
TRowSpanType StrToRowSpanType(DView s, bool& hideBorders) {
  hideBorders = false;
  DStr up = UpperStr(s);
  if (up == "SPAN") return rstSpan;
  if (up == "HIDETEXT") return rstHideText;
  if (up == "HIDETEXTANDBORDERS") {
    hideBorders = true;
    return rstHideText;
  }
  return rstNone;
}

TFieldType FieldTypeOfWord(DView s) {
  DStr up = UpperStr(s);
  if (up == "DATE") return ftDateTime;
  if (up == "FLOAT") return ftFloat;
  if (up == "INTEGER") return ftInteger;
  if (up == "BOOLEAN") return ftBoolean;
  return ftString;
}

// Looks at the first character only. Since ftString is also the fallback, found is what separates
// a real 'S' from an unknown letter or empty text.
TFieldType FieldTypeOfLetter(DView s, bool& found) {
  found = true;
  switch (s.empty() ? '\0' : UpChar(s[0])) {
    case 'B': return ftBoolean;
    case 'D': return ftDateTime;
    case 'F': return ftFloat;
    case 'I': return ftInteger;
    case 'S': return ftString;
    default: found = false; return ftString;
  }
}

bool IsTrueWord(DView s) {
  static constexpr std::array<const char*, 3> w = {"TRUE", "ON", "YES"};
  return WordIndex(s, w) >= 0;
}

// Not the opposite of IsTrueWord: an unknown or empty word is true here and false there.
bool IsNotFalseWord(DView s) {
  static constexpr std::array<const char*, 5> w = {"0", "FALSE", "NO", "N", "OFF"};
  return WordIndex(s, w) < 0;
}

TRepType RepTypeOfWord(DView s) {
  DStr up = UpperStr(s);
  for (const TPropRepType& p : RepTypeProps)
    if (up == p.FormatWord) return p.SelectedType;
  return rtNone;
}

TRepType RepTypeOfExt(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.find_last_of("/\\");
  // A dot before the last slash belongs to a folder, so "a.b/report" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return rtNone;
  const std::string ext = UpperCase(fileName.substr(dot));
  if (ext == ".XLS") return rtExcel;
  if (ext == ".TXT") return rtText;
  if (ext == ".HTML" || ext == ".HTM") return rtHTML;
  if (ext == ".DALVO" || ext == ".REP") return rtDalvo;
  if (ext == ".RTF") return rtRTF;
  if (ext == ".FODS") return rtFlatODS;
  return rtNone;
}

const char* BoolToXMLText(bool b) { return b ? "true" : "false"; }

// An inch is 25.4 mm or 1440 twips, and the fraction is dropped toward zero: 10 mm is 566.93,
// giving 566.
std::int32_t MmToTwips(DView s) {
  const std::int64_t mm = DStrToInt(s);
  // Past about 372 m the twips no longer fit: the nearest length that does.
  const double twips = std::trunc(static_cast<double>(mm) * 1440.0 / 25.4);
  // The clamp must come before the cast, because converting an out-of-range double to an integer
  // is undefined.
  return static_cast<std::int32_t>(std::clamp(twips, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// Covers one and two letters, up to 26 + 26 * 26 = 702 ("ZZ"); anything else gives empty text.
DStr ColumnLetters(int n) {
  if (n <= 0 || n > 702) return {};
  if (n <= 26) return DStr(1, static_cast<char>('A' + n - 1));
  // Taking n - 1 keeps multiples of 26 in the right block: 52 gives first 1 and second 26, "AZ",
  // while 53 gives "BA".
  int first = (n - 1) / 26;
  int second = n - 26 * first;
  return DStr{static_cast<char>('A' + first - 1), static_cast<char>('A' + second - 1)};
}

int LettersToColNum(DView s, int def) {
  if (s.empty()) return def;
  long long n = 0;
  for (char c : s) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (u < 'A' || u > 'Z') return def;
    n = n * 26 + (u - 'A' + 1);
    // Checked after each letter, so n cannot overflow on a long name. "AB" gives 1 * 26 + 2 = 28.
    if (n > 0x7FFFFFFF) return def;  // too long a name for any sheet
  }
  return static_cast<int>(n);
}

TColRef ParseColRef(DView s) {
  TColRef r;
  // The option is cut off first, so that '~', ':' or '.' inside its value cannot split the
  // reference. "2~K:b.sum?fmt=x.y" gives OptName "FMT", OptValue "x.y", Prefix "2", Kind "K",
  // Source "B" and Field "SUM".
  if (size_t q = s.find('?'); q != DView::npos) {
    DView opt = s.substr(q + 1);
    s = s.substr(0, q);
    size_t eq = opt.find('=');
    r.OptName = UpperStr(opt.substr(0, eq));
    if (eq != DView::npos) r.OptValue = DStr(opt.substr(eq + 1));
  }
  if (size_t t = s.find('~'); t != DView::npos) {
    r.Prefix = DStr(s.substr(0, t));
    s = s.substr(t + 1);
  }
  if (size_t c = s.find(':'); c != DView::npos) {
    r.Kind = UpperStr(s.substr(0, c));
    s = s.substr(c + 1);
  }
  if (size_t d = s.find('.'); d != DView::npos) {
    r.Source = UpperStr(s.substr(0, d));
    r.Field = UpperStr(s.substr(d + 1));
  } else {
    r.Source = "A";
    r.Field = UpperStr(s);
  }
  return r;
}

// Keeps the case of both parts; the result tells whether a source was written out.
bool SplitSourceField(DView s, DStr& source, DStr& field) {
  size_t d = s.find('.');
  if (d == DView::npos) {
    source = "A";
    field = DStr(s);
    return false;
  }
  source = DStr(s.substr(0, d));
  field = DStr(s.substr(d + 1));
  return true;
}

TFieldRef ReadFieldRef(DView ref) {
  const std::size_t dot = ref.find('.');
  if (dot == DView::npos) return {"A", DStr(ref)};
  return {UpperStr(TrimmedBlanks(ref.substr(0, dot))), DStr(ref.substr(dot + 1))};
}

// Only a single capital letter below count is accepted: "C" gives 2 when count is 3, and -1 when
// it is 2.
int SourceOfLetter(DView alias, int count) {
  return alias.size() == 1 && alias[0] >= 'A' && alias[0] - 'A' < count ? alias[0] - 'A' : -1;
}

// Prefix and Kind are left out of the comparison, so "1~A.Sum" and "sum" are the same column.
bool SameColRef(DView a, DView b) {
  TColRef x = ParseColRef(a), y = ParseColRef(b);
  return x.Source == y.Source && x.Field == y.Field && EqualText(x.OptName, y.OptName) &&
         EqualText(x.OptValue, y.OptValue);
}

// A reference without a prefix matches only kind 0, the prefix "L" only kind -2, and a numeric
// prefix goes by colNumber whatever the kind.
bool ColRefMatches(int kind, int colNumber, DView source, DView ref,
                   DView field) {
  size_t t = ref.find('~');
  if (t == DView::npos) {
    if (kind != 0) return false;
  } else {
    DView prefix = Trimmed(ref.substr(0, t));
    ref = ref.substr(t + 1);
    if (EqualText(prefix, "L")) {
      if (kind != -2) return false;
    } else {
      std::int32_t n = 0;
      if (!DTryStrToInt(prefix, n) || n != colNumber) return false;
    }
  }
  DStr full = ref.find('.') == DView::npos ? "A." + DStr(ref) : DStr(ref);
  return EqualText(full, DStr(source) + "." + DStr(field));
}

// Returns the 1-based position of the deciding item, or -1. include stays true on -1, so the
// position must be checked too. In "*,-B.Sum" the field B.Sum gives 2 with include false, and
// other fields give 1.
int FindInColRefList(int kind, int colNumber, DView source, bool& include,
                     DView list, DView field) {
  include = true;
  int star = -1;
  int position = 0;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    DView item =
        Trimmed(list.substr(pos, comma == DView::npos ? DView::npos : comma - pos));
    ++position;
    if (item == "*") {
      // The star is only remembered, because a later item naming the field outranks it.
      if (star < 0) star = position;
    } else if (!item.empty() && item[0] == '-') {
      if (ColRefMatches(kind, colNumber, source, Trimmed(item.substr(1)), field)) {
        include = false;
        return position;
      }
    } else if (!item.empty() && ColRefMatches(kind, colNumber, source, item, field)) {
      return position;
    }
    if (comma == DView::npos) break;
    pos = comma + 1;
  }
  return star;
}

// Start with position 1. Each call leaves position on the separator after the item, and the next
// call steps over it, raising group on ';'. For "A.X(2|3);B.Y" the first call gives cells 2, rows
// 3 and position 9, the second raises group and leaves 13, and the third returns false.
bool NextColListItem(DView list, int& position, int& group, int& cells, int& rows,
                     int& crossNumber, DStr& item) {
  cells = 1;
  rows = ColListRowsToEnd;
  crossNumber = -1;
  item.clear();
  if (position < 1 || position > static_cast<int>(list.size())) return false;
  size_t p = static_cast<size_t>(position - 1);
  if (list[p] == ';') {
    ++group;
    ++p;
  } else if (list[p] == ',') {
    ++p;
  }
  size_t end = list.find_first_of(",;", p);
  if (end == DView::npos) end = list.size();
  DView text = Trimmed(list.substr(p, end - p));
  position = static_cast<int>(end) + 1;
  if (!text.empty() && text.back() == ')') {
    if (size_t open = text.rfind('('); open != DView::npos) {
      DView inner = text.substr(open + 1, text.size() - open - 2);
      size_t bar = inner.find('|');
      cells = DStrToIntDef(Trimmed(inner.substr(0, bar)), 1);
      if (bar != DView::npos) {
        DView r = Trimmed(inner.substr(bar + 1));
        rows = r.empty() || EqualText(r, "TOEND") ? ColListRowsToEnd : DStrToIntDef(r, ColListRowsToEnd);
      }
      text = Trimmed(text.substr(0, open));
    }
  }
  // "CROSS:2:B.Sum" gives crossNumber 2 and item "B.Sum"; without the second colon the item is
  // empty.
  if (StartsUpText("CROSS:", text)) {
    DView rest = text.substr(6);
    size_t colon = rest.find(':');
    crossNumber = DStrToIntDef(Trimmed(rest.substr(0, colon)), 1);
    item = colon == DView::npos ? DStr() : DStr(rest.substr(colon + 1));
  } else {
    item = DStr(text);
  }
  return true;
}

}  // namespace qor
