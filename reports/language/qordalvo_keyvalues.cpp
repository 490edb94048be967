#include "reports/language/qordalvo_keyvalues.h"

#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

namespace {

constexpr TRepColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The position of s among words (upper case), -1 when none.
template <size_t N>
int WordIndex(std::string_view s, const std::array<const char*, N>& words) {
  DStr up = UpperStr(s);
  for (size_t i = 0; i < N; ++i)
    if (up == words[i]) return static_cast<int>(i);
  return -1;
}

std::string_view Trimmed(std::string_view s) {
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

THAlign StrToHAlign(std::string_view s) {
  static constexpr std::array<const char*, 3> w = {"LEFT", "CENTER", "RIGHT"};
  int i = WordIndex(s, w);
  return i < 0 ? haNoSet : static_cast<THAlign>(haLeft + i);
}

TVAlign StrToVAlign(std::string_view s) {
  static constexpr std::array<const char*, 3> w = {"TOP", "MIDDLE", "BOTTOM"};
  int i = WordIndex(s, w);
  return i < 0 ? vaNoSet : static_cast<TVAlign>(vaTop + i);
}

bool StrToHVAlign(std::string_view s, THAlign& h, TVAlign& v) {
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

TDlgTextAlign StrToAlignment(std::string_view s, TDlgTextAlign def) {
  static constexpr std::array<const char*, 3> w = {"LEFT", "RIGHT", "CENTER"};
  int i = WordIndex(s, w);
  return i < 0 ? def : static_cast<TDlgTextAlign>(i);
}

TRepColor StrToRepColor(std::string_view s) {
  std::int32_t n = 0;
  if (TryStrToInt(s, n)) return n;
  DStr up = UpperStr(s);
  for (const TRepColorName& c : RepColorNames)
    if (up == c.Word) return c.Color;
  return NoRepColor;
}

TRowHideType StrToRowHideType(std::string_view s) {
  static constexpr std::array<const char*, 4> w = {"HIDE", "DELIFCANTHIDE", "DEL", "SHOW"};
  int i = WordIndex(s, w);
  return i < 0 ? rhtNone : static_cast<TRowHideType>(rhtHide + i);
}

TRowExistKind StrToRowExistKind(std::string_view s) {
  static constexpr std::array<const char*, 3> w = {"ALL", "EXIST", "VISIBLE"};
  int i = WordIndex(s, w);
  return i < 0 ? rekNone : static_cast<TRowExistKind>(rekAll + i);
}

TLineStyle StrToLineStyle(std::string_view s) {
  static constexpr std::array<const char*, 19> w = {
      "SOLID", "HAIR", "DOTTED", "DOTDOTDASH", "DOTDASH", "DASHED", "DOTDASHSLANTED",
      "DOUBLE", "WAVE", "DOUBLEWAVE", "TRIPLE", "THICKTHIN", "THINTHICK", "THINTHICKTHIN",
      "THICKSPACETHIN", "THINSPACETHICK", "THINSPACETHICKSPACETHIN", "EMBOSS", "ENGRAVE"};
  int i = WordIndex(s, w);
  return i < 0 ? lsNone : static_cast<TLineStyle>(lsSolid + i);
}

TGroupLayer StrToGroupLayer(std::string_view s, int& offset) {
  static constexpr std::array<const char*, 11> w = {"HTEXT1", "HHEAD", "HNUMCOLS", "HTOTAL",
                                                     "HTEXT2", "BODY", "TTEXT1", "THEAD",
                                                     "TNUMCOLS", "TTOTAL", "TTEXT2"};
  offset = 0;
  std::string_view word = s;
  if (size_t plus = s.find('+'); plus != std::string_view::npos) {
    word = s.substr(0, plus);
    offset = StrToIntDef(s.substr(plus + 1), 0);
  }
  int i = WordIndex(word, w);
  return i < 0 ? glNone : static_cast<TGroupLayer>(i);
}

TRestoreValKind StrToRestoreValKind(std::string_view s) {
  static constexpr std::array<const char*, 3> w = {"ONLYBACK", "ONLYFORWARD", "NO"};
  int i = WordIndex(s, w);
  return i < 0 ? rvkAllways : static_cast<TRestoreValKind>(rvkOnlyBack + i);
}

TWrap StrToWrap(std::string_view s) { return UpperStr(s) == "WRAP" ? wWrap : wNoWrap; }

TCellSplitType StrToCellSplitType(std::string_view s) {
  DStr up = UpperStr(s);
  if (up == "BREAK") return cstBreak;
  if (up == "WRAP") return cstWrap;
  return cstNone;
}

TRowSpanType StrToRowSpanType(std::string_view s, bool& hideBorders) {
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

TFieldType FieldTypeOfWord(std::string_view s) {
  DStr up = UpperStr(s);
  if (up == "DATE") return ftDateTime;
  if (up == "FLOAT") return ftFloat;
  if (up == "INTEGER") return ftInteger;
  if (up == "BOOLEAN") return ftBoolean;
  return ftString;
}

TFieldType FieldTypeOfLetter(std::string_view s, bool& found) {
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

bool IsTrueWord(std::string_view s) {
  static constexpr std::array<const char*, 3> w = {"TRUE", "ON", "YES"};
  return WordIndex(s, w) >= 0;
}

bool IsNotFalseWord(std::string_view s) {
  static constexpr std::array<const char*, 5> w = {"0", "FALSE", "NO", "N", "OFF"};
  return WordIndex(s, w) < 0;
}

TRepType RepTypeOfWord(std::string_view s) {
  DStr up = UpperStr(s);
  for (const TPropRepType& p : RepTypeProps)
    if (up == p.FormatWord) return p.SelectedType;
  return rtNone;
}

TRepType RepTypeOfExt(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return rtNone;
  DStr ext = UpperStr(fileName.substr(dot));
  if (ext == ".XLS") return rtExcel;
  if (ext == ".TXT") return rtText;
  if (ext == ".HTML" || ext == ".HTM") return rtHTML;
  if (ext == ".DALVO" || ext == ".REP") return rtDalvo;
  if (ext == ".RTF") return rtRTF;
  if (ext == ".FODS") return rtFlatODS;
  return rtNone;
}

const char* BoolToXMLText(bool b) { return b ? "true" : "false"; }

std::int32_t MmToTwips(std::string_view s) {
  std::int64_t mm = StrToInt(s);
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(mm) * 1440.0 / 25.4));
}

DStr ColumnLetters(int n) {
  if (n <= 0 || n > 702) return {};
  if (n <= 26) return DStr(1, static_cast<char>('A' + n - 1));
  int first = (n - 1) / 26;
  int second = n - 26 * first;
  return DStr{static_cast<char>('A' + first - 1), static_cast<char>('A' + second - 1)};
}

int LettersToColNum(std::string_view s, int def) {
  if (s.empty()) return def;
  long long n = 0;
  for (char c : s) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (u < 'A' || u > 'Z') return def;
    n = n * 26 + (u - 'A' + 1);
    if (n > 0x7FFFFFFF) return def;  // too long a name for any sheet
  }
  return static_cast<int>(n);
}

TColRef ParseColRef(std::string_view s) {
  TColRef r;
  if (size_t q = s.find('?'); q != std::string_view::npos) {
    std::string_view opt = s.substr(q + 1);
    s = s.substr(0, q);
    size_t eq = opt.find('=');
    r.OptName = UpperStr(opt.substr(0, eq));
    if (eq != std::string_view::npos) r.OptValue = DStr(opt.substr(eq + 1));
  }
  if (size_t t = s.find('~'); t != std::string_view::npos) {
    r.Prefix = DStr(s.substr(0, t));
    s = s.substr(t + 1);
  }
  if (size_t c = s.find(':'); c != std::string_view::npos) {
    r.Kind = UpperStr(s.substr(0, c));
    s = s.substr(c + 1);
  }
  if (size_t d = s.find('.'); d != std::string_view::npos) {
    r.Source = UpperStr(s.substr(0, d));
    r.Field = UpperStr(s.substr(d + 1));
  } else {
    r.Source = "A";
    r.Field = UpperStr(s);
  }
  return r;
}

bool SplitSourceField(std::string_view s, DStr& source, DStr& field) {
  size_t d = s.find('.');
  if (d == std::string_view::npos) {
    source = "A";
    field = DStr(s);
    return false;
  }
  source = DStr(s.substr(0, d));
  field = DStr(s.substr(d + 1));
  return true;
}

bool SameColRef(std::string_view a, std::string_view b) {
  TColRef x = ParseColRef(a), y = ParseColRef(b);
  return x.Source == y.Source && x.Field == y.Field && EqualText(x.OptName, y.OptName) &&
         EqualText(x.OptValue, y.OptValue);
}

bool ColRefMatches(int kind, int colNumber, std::string_view source, std::string_view ref,
                   std::string_view field) {
  size_t t = ref.find('~');
  if (t == std::string_view::npos) {
    if (kind != 0) return false;
  } else {
    std::string_view prefix = Trimmed(ref.substr(0, t));
    ref = ref.substr(t + 1);
    if (EqualText(prefix, "L")) {
      if (kind != -2) return false;
    } else {
      std::int32_t n = 0;
      if (!TryStrToInt(prefix, n) || n != colNumber) return false;
    }
  }
  DStr full = ref.find('.') == std::string_view::npos ? "A." + DStr(ref) : DStr(ref);
  return EqualText(full, DStr(source) + "." + DStr(field));
}

int FindInColRefList(int kind, int colNumber, std::string_view source, bool& include,
                     std::string_view list, std::string_view field) {
  include = true;
  int star = -1;
  int position = 0;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    std::string_view item =
        Trimmed(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    ++position;
    if (item == "*") {
      if (star < 0) star = position;
    } else if (!item.empty() && item[0] == '-') {
      if (ColRefMatches(kind, colNumber, source, Trimmed(item.substr(1)), field)) {
        include = false;
        return position;
      }
    } else if (!item.empty() && ColRefMatches(kind, colNumber, source, item, field)) {
      return position;
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return star;
}

bool NextColListItem(std::string_view list, int& position, int& group, int& cells, int& rows,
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
  if (end == std::string_view::npos) end = list.size();
  std::string_view text = Trimmed(list.substr(p, end - p));
  position = static_cast<int>(end) + 1;
  if (!text.empty() && text.back() == ')') {
    if (size_t open = text.rfind('('); open != std::string_view::npos) {
      std::string_view inner = text.substr(open + 1, text.size() - open - 2);
      size_t bar = inner.find('|');
      cells = StrToIntDef(Trimmed(inner.substr(0, bar)), 1);
      if (bar != std::string_view::npos) {
        std::string_view r = Trimmed(inner.substr(bar + 1));
        rows = r.empty() || EqualText(r, "TOEND") ? ColListRowsToEnd : StrToIntDef(r, ColListRowsToEnd);
      }
      text = Trimmed(text.substr(0, open));
    }
  }
  if (StartsUpText("CROSS:", text)) {
    std::string_view rest = text.substr(6);
    size_t colon = rest.find(':');
    crossNumber = StrToIntDef(Trimmed(rest.substr(0, colon)), 1);
    item = colon == std::string_view::npos ? DStr() : DStr(rest.substr(colon + 1));
  } else {
    item = DStr(text);
  }
  return true;
}

}  // namespace qor
