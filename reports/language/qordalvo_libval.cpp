/*
 * Turns script text, typed-in dates and raw bytes into typed values, and values back into text.
 * Typed text goes from PrefixedTextToVariant to TextToTypedVariant, while TextToVariant guesses
 * the type from the text alone; both read fractions through StrToFloatDot or TryStrToFloatDot, so
 * "." is the decimal sign there. The binary readers take 1-based positions and let Span check the
 * range before LittleEndian assembles the bytes. The shared state is the two date settings
 * records, which InitDalvoValues must fill before they are used, and the error hook that
 * ParseDateText calls.
 */
#include "reports/language/qordalvo_libval.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

TFormatSettings DalvoDateTimeSettings;
TFormatSettings DalvoDateSettings;
// Null until somebody installs it; ParseDateText tests it before the call, so without a hook the
// message reaches only the caller's string.
void (*DalvoShowErrorHook)(const std::string& message) = nullptr;

namespace {

// Numbers of scripts, data files and SQL texts: "." whatever the process settings say. A record of
// its own, so the process-wide separators are never switched for a conversion.
const TFormatSettings& DotSettings() {
  // Built once, on the first call, and then shared by reference as a constant.
  static const TFormatSettings fs = [] {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = '.';
    return s;
  }();
  return fs;
}


}  // namespace

// Takes a snapshot of FormatSettings: later changes to the process settings do not reach these
// records until this runs again.
void InitDalvoValues() {
  DalvoDateTimeSettings = FormatSettings;
  DalvoDateTimeSettings.DateSeparator = '.';
  DalvoDateTimeSettings.TimeSeparator = ':';
  DalvoDateTimeSettings.ShortDateFormat = "yyyy/mm/dd hh:nn:ss";
  DalvoDateTimeSettings.LongDateFormat = "yyyy/mm/dd hh:nn:ss";
  // Copied only after the separators are set, so the date-only record inherits them and just the
  // two date formats differ.
  DalvoDateSettings = DalvoDateTimeSettings;
  DalvoDateSettings.ShortDateFormat = "yyyy/mm/dd";
  DalvoDateSettings.LongDateFormat = "yyyy/mm/dd";
}

// ---------------------------------------------------------------------------------------------
// Numbers and literals

bool TryStrToFloatDot(DView s, double& x) { return TryStrToFloat(FromDStr(s), x, DotSettings()); }

double StrToFloatDot(DView s) {
  double x = 0;
  if (!TryStrToFloatDot(s, x))
    throw EConvertError(Format("\"%s\" is not a valid floating point value", {FromDStr(s)}));
  return x;
}

DStr FloatToStrDot(double x) { return ToDStr(FloatToStr(x, DotSettings())); }

void AppendFloatDot(DStr& s, double x) { s += FloatToStrDot(x); }

namespace {

// Picks the narrower type when the value fits: 2147483647 becomes a 32-bit variant, 2147483648 a
// 64-bit one.
Variant IntegerVariant(std::int64_t v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(v));
  return Variant(v);
}

// The length test keeps a lone quote, which is both first and last character, from passing as an
// empty quoted text.
bool IsQuoted(DView t) { return t.size() >= 2 && t.front() == '\'' && t.back() == '\''; }

}  // namespace

// Tries the readings in a fixed order: keyword, DATE: prefix, quotes, integer, float. Whatever
// fits none comes back as the original s with its blanks, so " 12 " gives the number 12 but " abc
// " stays as it is.
Variant TextToVariant(DView s) {
  const DStr t = TrimmedBlanks(s);
  const DStr u = UpperStr(t);
  if (u == "NULL") return Null();
  if (u == "TRUE") return Variant(true);
  if (u == "FALSE") return Variant(false);
  if (u.starts_with("DATE:")) {
    // A local copy, so the day-month-year order applies to this one conversion and the process
    // settings stay untouched.
    TFormatSettings fs = FormatSettings;
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "d/m/y";
    TDateTime d = 0;
    // The text after the sixth byte: "DATE:" and the blank that usually follows it.
    DView rest = t.size() > 5 ? DView(t).substr(5) : DView();
    // Trimming makes the blank after the colon optional. If the date cannot be read, the whole
    // text is returned, prefix included.
    if (TryStrToDate(FromDStr(TrimmedBlanks(rest)), d, fs)) return Variant::FromDateTime(d);
    return Variant(FromDStr(s));
  }
  // A quote anywhere rules out a number. Only an enclosing pair is removed: 'abc' gives abc, while
  // O'Neil stays whole. Quotes inside the pair are kept as they stand.
  if (s.find('\'') != DView::npos) {
    if (IsQuoted(t)) return Variant(FromDStr(DView(t).substr(1, t.size() - 2)));
    return Variant(FromDStr(s));
  }
  // Without a "." the float reader is never tried, so "1e5" cannot become a float here.
  if (s.find('.') == DView::npos) {
    std::int64_t v = 0;
    if (DTryStrToInt64(t, v)) return IntegerVariant(v);
    return Variant(FromDStr(s));
  }
  double x = 0;
  if (TryStrToFloatDot(t, x)) return Variant(x);
  return Variant(FromDStr(s));  // "1.2.3", "file.txt": a text, not an error
}

// The field type decides the reading, and NULL in any letter case wins over every type. An empty
// text is Null for the non-text types but an empty string for texts. Bad integers and floats raise
// EConvertError, whereas an unreadable date gives Null.
Variant TextToTypedVariant(DView s, TFieldType fieldType, bool trim) {
  // The upper-cased copy serves the keywords and numbers; the text branch goes back to s to keep
  // its letter case. Without trim, " NULL" with a blank is not recognised as null.
  DStr u = UpperStr(s);
  if (trim) TrimBlanks(u);
  if (u == "NULL") return Null();
  switch (FieldTypeKind(fieldType)) {
    case ftInteger: {
      if (u.empty()) return Null();
      std::int64_t v = 0;
      if (!DTryStrToInt64(u, v))
        throw EConvertError(Format("\"%s\" is not a valid integer value", {FromDStr(s)}));
      return IntegerVariant(v);
    }
    case ftBoolean:
      if (u.empty()) return Null();
      // Any other non-empty text, "1" or "yes" included, is false and not an error.
      return Variant(u == "TRUE");
    case ftFloat:
      if (u.empty()) return Null();
      return Variant(StrToFloatDot(u));
    case ftDateTime: {
      if (u.empty()) return Null();
      TDateTime d = 0;
      if (TryStrToDateTime(FromDStr(u), d)) return Variant::FromDateTime(d);
      return Null();  // unreadable: no value rather than 30.12.1899
    }
    default: {
      // Quotes are stripped only together with trim, and the inside is trimmed again: " ' ab ' "
      // gives "ab". Without trim the quotes remain part of the value.
      if (trim) {
        DStr t = TrimmedBlanks(s);
        if (IsQuoted(t)) return Variant(FromDStr(TrimmedBlanks(DView(t).substr(1, t.size() - 2))));
        return Variant(FromDStr(t));
      }
      return Variant(FromDStr(s));
    }
  }
}

// A lower-case type letter and a colon override fieldType: "i:12" is read as an integer whatever
// the field is. Other beginnings, such as "C:", are left in the text. "s:NULL" is still Null,
// because the rest passes through the same null test.
Variant PrefixedTextToVariant(DView s, TFieldType fieldType, bool trim) {
  if (s.size() >= 2 && s[1] == ':') {
    TFieldType t = ftUnknown;
    switch (s[0]) {
      case 'b': t = ftBoolean; break;
      case 'd': t = ftDateTime; break;
      case 'f': t = ftFloat; break;
      case 'i': t = ftInteger; break;
      case 's': t = ftString; break;
      default: break;
    }
    if (t != ftUnknown) return TextToTypedVariant(s.substr(2), t, trim);
  }
  return TextToTypedVariant(s, fieldType, trim);
}

DStr VarToText(const Variant& v) {
  if (VarIsEmpty(v) || VarIsNull(v)) return DStr();
  return ToDStr(VarToStr(v));
}

// "5" gives 5 and 5, "3-7" gives 3 and 7. The first "-" always counts as the range sign, so the
// first number cannot carry a minus. The ends are not put in order, and a and b are untouched on
// false.
bool ParseIntRange(DView s, int& a, int& b) {
  std::size_t dash = s.find('-');
  std::int32_t x = 0, y = 0;
  if (dash == DView::npos) {
    if (!DTryStrToInt(TrimmedBlanks(s), x)) return false;
    a = b = x;
    return true;
  }
  if (!DTryStrToInt(TrimmedBlanks(s.substr(0, dash)), x) || !DTryStrToInt(TrimmedBlanks(s.substr(dash + 1)), y))
    return false;
  a = x;
  b = y;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Dates

const std::array<const char*, 7> DayNames = {"воскресенье", "понедельник", "вторник", "среда",
                                             "четверг",     "пятница",     "суббота"};
const std::array<const char*, 7> ShortDayNames = {"вс", "пн", "вт", "ср", "чт", "пт", "сб"};
// February has its common-year length; ParseDateText adds the leap day itself.
const std::array<int, 12> MonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

DStr DayOfWeekName(bool full, TDateTime date) {
  // DayOfWeek counts from 1 for Sunday, and both name arrays start with Sunday.
  int d = DayOfWeek(date) - 1;
  return ToDStr((full ? DayNames : ShortDayNames)[static_cast<std::size_t>(d)]);
}

// Zero units are left out and the milliseconds are cut, not rounded: 1999 gives "1 сек". Anything
// under a second, negative values included, gives an empty text.
DStr DurationToText(std::int64_t ms) {
  if (ms < 1000) return DStr();
  // Each remainder drops the larger units before the division: 93784000 ms is 1 day, 2 hours, 3
  // minutes and 4 seconds.
  const std::int64_t d = ms / 86400000, h = ms % 86400000 / 3600000, m = ms % 3600000 / 60000,
                     s = ms % 60000 / 1000;
  std::string r;
  auto part = [&](std::int64_t n, const char* unit) {
    if (n == 0) return;
    if (!r.empty()) r += ' ';
    r += IntToStr(n);
    r += unit;
  };
  part(d, " дн");
  part(h, " ч");
  part(m, " мин");
  part(s, " сек");
  return ToDStr(r);
}

namespace {

const char* const LB = "\n";

// These lists mirror the digit counts and part orders accepted by ParseDateText, so the two must
// change together.
std::string DateHelpText(bool dayMode) {
  const char* const ind = "        ";
  std::string r = std::string(LB) + "Наберите дату в одном из следующих форматов:";
  auto line = [&](const char* s) { r += std::string(LB) + ind + s; };
  if (dayMode) {
    for (const char* f : {"Д", "ДДММ", "ДДММГГ", "ДДММГГГГ"}) line(f);
  } else {
    for (const char* f : {"М", "ММГГ", "ММГГГГ", "ДДММГГГГ"}) line(f);
  }
  line("или через любые разделители (пробел . , / \\ * - +):");
  line(dayMode ? "Д.М" : "М.Г");
  line("Д.М.Г");
  return r;
}

// Digits to a number, -1 for an empty run or one too long to be a date part.
int DigitsValue(DView s) {
  if (s.empty() || s.size() > 6) return -1;
  int v = 0;
  // Expects digits only, which ParseDateText has checked by then; six digits at most keep v within
  // 999999.
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

// Turns all separators into ".", splits the text into parts or cuts bare digits by width, fills in
// what is absent from today's date, then checks the result. The message is written only on
// failure.
bool ParseDateText(DView text, bool dayMode, bool showErrors, TDateTime& date, std::string* message) {
  const DStr trimmed = TrimmedBlanks(text);
  DStr t = trimmed;
  bool ok = !t.empty();
  for (char& c : t) {
    // strchr also finds the terminating zero, so a zero byte is excluded here and falls through to
    // the refusal below.
    if (std::strchr(" \\*+,-./", c) != nullptr && c != '\0')
      c = '.';
    else if (c < '0' || c > '9')
      ok = false;
  }
  if (ok && t[0] == '.') ok = false;
  // Must come before the next line drops a single trailing separator: "12.05." is accepted as
  // "12.05", "12.05.." is refused.
  if (ok && t.size() >= 2 && t[t.size() - 1] == '.' && t[t.size() - 2] == '.') ok = false;
  if (ok && t.back() == '.') t.pop_back();

  int day = -1, month = -1, year = -1;  // -1: absent
  if (ok) {
    std::vector<DView> parts;
    // The parts are views into t, so t must not change from here on.
    DView rest = t;
    for (std::size_t p; (p = rest.find('.')) != DView::npos; rest.remove_prefix(p + 1))
      parts.push_back(rest.substr(0, p));
    parts.push_back(rest);
    std::vector<int> n;
    // An empty part, as in "1..2", becomes -1 and fails the checks below.
    for (auto p : parts) n.push_back(DigitsValue(p));
    if (parts.size() == 2) {
      // "5.12" is 5 December of the current year in day mode, but May 2012 in month mode.
      if (dayMode) day = n[0], month = n[1];
      else month = n[0], year = n[1];
      ok = n[0] >= 0 && n[1] >= 0;
    } else if (parts.size() == 3) {
      day = n[0], month = n[1], year = n[2];
      ok = n[0] >= 0 && n[1] >= 0 && n[2] >= 0;
    } else if (parts.size() > 3) {
      ok = false;
    } else {
      // Bare digits are cut from t again instead of using n, where eight digits already count as
      // too long. "0512" is 5 December in day mode and May 2012 in month mode.
      auto num = [&](std::size_t from, std::size_t count) { return DigitsValue(DView(t).substr(from, count)); };
      switch (t.size()) {
        case 1:
        case 2:
          (dayMode ? day : month) = num(0, 2);
          break;
        case 4:
          if (dayMode) day = num(0, 2), month = num(2, 2);
          else month = num(0, 2), year = num(2, 2);
          break;
        case 6:
          if (dayMode) day = num(0, 2), month = num(2, 2), year = num(4, 2);
          else month = num(0, 2), year = num(2, 4);
          break;
        case 8:
          day = num(0, 2), month = num(2, 2), year = num(4, 4);
          break;
        default:
          ok = false;
      }
    }
  }
  auto fail = [&](const std::string& msg) {
    if (message) *message = msg;
    if (showErrors && DalvoShowErrorHook) DalvoShowErrorHook(msg);
    return false;
  };
  // Quotes the trimmed input and not t, so the user sees the separators as typed.
  const std::string quoted = "\"" + FromDStr(trimmed) + "\"";
  if (!ok) return fail("Неправильный формат даты: " + quoted + LB + DateHelpText(dayMode));

  int ty = 0, tm = 0, td = 0;
  DecodeDate(Date(), ty, tm, td);
  // A missing year is the current one; a year below 100 counts from 2000, so 24 is 2024 and 99 is
  // 2099.
  if (year < 0) year = ty;
  else if (year < 100) year += 2000;
  if (month < 0) month = tm;
  // Month mode always yields the first of the month, even when a day was typed: "17.05.2024"
  // becomes 1 May 2024.
  if (day < 0 || !dayMode) day = 1;
  // The month range is tested first because the month then indexes MonthDays.
  bool valid = month >= 1 && month <= 12 && year >= 1 && year <= 9999 && day >= 1 &&
               day <= MonthDays[static_cast<std::size_t>(month - 1)] + (month == 2 && year % 4 == 0 ? 1 : 0);
  if (!valid)
    return fail("Неправильная дата: " + quoted + LB + "Даты " + IntToStr(day) + "." + IntToStr(month) + "." +
                IntToStr(year) + " не существует" + LB + DateHelpText(dayMode));
  return TryEncodeDate(year, month, day, date);  // 29.02.1900 passes the check above, not this
}

// ---------------------------------------------------------------------------------------------
// Code pages

namespace {

using THighHalf = std::array<std::uint8_t, 128>;

// Bytes 128..255 of each table; bytes below 128 map to themselves. A character the target lacks
// becomes the look-alike chosen for it (box drawing to "-", "¦", "+", "T", "L", "¬", "г", "=";
// signs to "?", "v", "•"; in the DOS direction letters without a counterpart to "_").
constexpr std::array<THighHalf, EncodingToEncodingCount> HighHalves = {{
#include "reports/language/qordalvo_recode.inc"
}};

constexpr std::array<TRecodeTable, EncodingToEncodingCount> MakeRecodeTables() {
  std::array<TRecodeTable, EncodingToEncodingCount> r{};
  for (std::size_t e = 0; e < r.size(); ++e)
    for (std::size_t b = 0; b < 256; ++b)
      r[e][b] = b < 128 ? static_cast<std::uint8_t>(b) : HighHalves[e][b - 128];
  return r;
}

}  // namespace

// constinit guarantees the tables are built at compile time, so code running during static
// initialization can already use them.
constinit const std::array<TRecodeTable, EncodingToEncodingCount> RecodeTables = MakeRecodeTables();

// Letter case is ignored, and an unknown name falls back to the DOS direction without an error.
TEncodingToEncoding StrToEncodingToEncoding(DView s) {
  const DStr u = UpperStr(s);
  if (u == "ANSI2KOI8R") return eeAnsiToKoi8R;
  if (u == "ANSI2KOI8U") return eeAnsiToKoi8U;
  if (u == "KOI8R2ANSI") return eeKoi8RToAnsi;
  if (u == "KOI8U2ANSI") return eeKoi8UToAnsi;
  if (u == "OEMDOS2ANSI") return eeOemDosToAnsi;
  return eeAnsiToDOS;
}

DStr RecodeStr(DView s, TEncodingToEncoding encoding) {
  const TRecodeTable& t = RecodeTables[static_cast<std::size_t>(encoding)];
  DStr r(s);
  // The unsigned cast keeps bytes from 128 up from becoming negative indexes. One byte maps to one
  // byte, so the length is unchanged.
  for (char& c : r) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Binary readers

namespace {

// The 0-based offset of count bytes at the 1-based pos; EConvertError when they are not all there.
std::size_t Span(std::string_view buf, int pos, int count) {
  // The sum is done in 64 bits so that a large pos cannot overflow. With 8 bytes, 4 bytes at
  // position 5 just fit (4 + 4 = 8) and at position 6 they raise.
  const auto size = static_cast<std::int64_t>(buf.size());
  if (pos < 1 || count < 0 || static_cast<std::int64_t>(pos) - 1 + count > size)
    throw EConvertError(Format("Cannot read %d bytes at position %d of a %d-byte buffer", {count, pos, size}));
  return static_cast<std::size_t>(pos - 1);
}

// Goes from the last byte to the first, so the first ends up lowest: 34 12 gives 0x1234. It does
// no range check; callers pass an offset from Span.
std::uint64_t LittleEndian(std::string_view buf, std::size_t at, int count) {
  std::uint64_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(buf[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

DStr ReadUnicodeBytes(std::string_view buf, int from, int to) {
  // Both ends are inclusive and an odd last byte is ignored: 1 to 5 reads two 2-byte units. A
  // reversed range reads nothing, but from is still checked.
  int n = to >= from ? (to - from + 1) / 2 : 0;
  std::size_t at = Span(buf, from, n * 2);
  std::u16string w;
  for (int i = 0; i < n; ++i) w.push_back(static_cast<char16_t>(LittleEndian(buf, at + 2 * static_cast<std::size_t>(i), 2)));
  return ToDStr(Utf16ToUtf8(w));
}

std::int32_t ReadInt32At(std::string_view buf, int pos) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(buf, Span(buf, pos, 4), 4)));
}

std::uint64_t ReadUIntLE(std::string_view buf, int from, int to) {
  if (to < from) return 0;
  // More than 8 bytes would shift the higher ones out of the 64-bit result. The value is never
  // sign-extended: a single FF is 255.
  if (to - from + 1 > 8) throw EConvertError(Format("Cannot read a %d-byte integer", {to - from + 1}));
  return LittleEndian(buf, Span(buf, from, to - from + 1), to - from + 1);
}

double ReadDoubleAt(std::string_view buf, int pos) {
  std::uint64_t bits = LittleEndian(buf, Span(buf, pos, 8), 8);
  double x;
  // Copies the bit pattern instead of converting the number; a pointer cast would break the
  // aliasing rules.
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TDateTime ReadFloat8Date(std::string_view buf, int pos, TDateTime base) { return base + ReadDoubleAt(buf, pos); }

// Four bytes of signed days, then four bytes of ticks at 300 per second. A day has 86400 * 300 =
// 25920000 ticks, so 12960000 adds half a day.
TDateTime ReadDaysSecs300Date(std::string_view buf, int pos, TDateTime base) {
  std::int32_t days = ReadInt32At(buf, pos);
  std::int32_t ticks = ReadInt32At(buf, pos + 4);
  return base + days + ticks / 25920000.0;
}

bool ReadBoolAt(std::string_view buf, int pos) { return buf[Span(buf, pos, 1)] != 0; }

}  // namespace qor
