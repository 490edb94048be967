/*
 * Converts between day-number date-times and calendar fields, and between both and text. Reading a
 * value goes through Stamp, which rounds it to whole milliseconds once and refuses days outside
 * the years 1 to 9999; CivilFromDays then turns the day into a date. Formatting walks a pattern
 * that may pull in other patterns of the settings. Parsing runs a Scanner over the text and leaves
 * the range checks to TryEncodeDate and TryEncodeTime. Current time comes from one replaceable
 * source, which also decides the year or century a text leaves out.
 */
#include "platform/rtl/datetime.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/rtl/exceptions.h"

namespace qor {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kMinDay = -693593;  // 01.01.0001
constexpr std::int64_t kMaxDay = 2958465;  // 31.12.9999
constexpr std::int64_t kUnixDayDelta = 25569;  // 30.12.1899 .. 01.01.1970

const char* const kDateEncodeError = "Invalid argument to date encode";
const char* const kTimeEncodeError = "Invalid argument to time encode";
const char* const kDateDecodeError = "Invalid argument to date decode";

// Days from 01.01.1970 of a proleptic Gregorian date; valid for any year (eras of 400 years).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is taken to start in March, so January and February belong to the year before and a
  // leap day comes last, where it shifts no other month.
  y -= m <= 2 ? 1 : 0;
  // Division truncates towards zero, so a negative year is lowered by 399 first to round down:
  // year -1 gives era -1 and yoe 399, not era 0 and a negative yoe.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                             // 0..399
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;                      // March = 0
  // (153 * mp + 2) / 5 gives the days before a month in a year from March: 0, 31, 61, 92 for March
  // to June.
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;                // 0..365
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;     // 0..146096
  // 719468 is the distance from 01.03.0000 to 01.01.1970. For 01.01.1970 itself: era 4, yoe 369,
  // doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, through the same eras and years from March.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last day of an era, doe 146096, gives
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give year 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted in the year before, so they get their year back here.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// A value as its day number (0 = 30.12.1899) and the milliseconds of its time of day. The value is
// rounded to a millisecond once, so that date and time never disagree and no 60 s or 1000 ms
// appears; the day counts towards zero and the time away from it, as negative values mean.
struct Stamp {
  std::int64_t day = 0;
  std::int64_t ms = 0;
};

// Answers false for a value that is not finite or is out of range; st may have been written by
// then, so it counts only after true.
bool ToStamp(TDateTime dt, Stamp& st) {
  // Checked before the multiplication, so that llround gets a number that fits. The bounds are a
  // day wide of the limits because the values of day kMinDay run down towards kMinDay - 1.
  if (!std::isfinite(dt) || dt <= static_cast<double>(kMinDay - 1) ||
      dt >= static_cast<double>(kMaxDay + 1))
    return false;
  const std::int64_t total = std::llround(dt * MSecsPerDay);
  st.day = total / kMsPerDay;
  // The time is the distance from the day, whatever the sign: -1.25 gives total -108000000, so day
  // -1 and 21600000 ms, which is 06:00 on 29.12.1899. Likewise -0.25 and 0.25 both mean 06:00 on
  // day 0.
  st.ms = (total < 0 ? -total : total) % kMsPerDay;
  // Rounding can carry a value over a limit: the last half millisecond of 31.12.9999 becomes day
  // kMaxDay + 1 and is refused here.
  return st.day >= kMinDay && st.day <= kMaxDay;
}

Stamp ToStampOrRaise(TDateTime dt) {
  Stamp st;
  if (!ToStamp(dt, st)) throw EConvertError(kDateDecodeError);
  return st;
}

// The time as a fraction of a day, from 0 to below 1 and without sign; ComposeDateTime puts it on
// the right side of a negative day.
TDateTime StampTime(const Stamp& st) { return static_cast<double>(st.ms) / MSecsPerDay; }

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const std::time_t secs = ts.tv_sec;
  std::tm lt{};
  localtime_r(&secs, &lt);
  const int sec = lt.tm_sec > 59 ? 59 : lt.tm_sec;  // a leap second stays in its minute
  // Built from the local calendar fields, not from the seconds since 1970, so the result is local
  // time with the zone and summer time applied.
  const double days = static_cast<double>(
      DaysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + kUnixDayDelta);
  const double ms = lt.tm_hour * 3600000.0 + lt.tm_min * 60000.0 + sec * 1000.0 +
                    static_cast<double>(ts.tv_nsec / 1000000);
  return ComposeDateTime(days, ms / MSecsPerDay);
}

// Null means the system clock. Atomic, so one thread may set the source while another reads the
// time.
std::atomic<TDateTimeSource> gSource{nullptr};

int CurrentYear() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
  // An empty word matches nothing; otherwise an empty am or pm string in the settings would match
  // at any place in a parsed time. pos must not exceed s.size(), as the subtraction is unsigned.
  if (word.empty() || s.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (FoldAsciiCase(s[pos + i]) != FoldAsciiCase(word[i])) return false;
  return true;
}

// ---- FormatDateTime ----

struct Parts {
  int year, month, day, dow, hour, min, sec, msec;
};

// Writes one value by a pattern, appending to out. It holds references only, so settings, parts
// and output must outlive it.
class DateTimeFormatter {
 public:
  DateTimeFormatter(const TFormatSettings& fs, const Parts& p, std::string& out) : fs_(fs), p_(p), out_(out) {}

  void Append(std::string_view fmt, int level) {
    // Patterns may name each other (ShortDateFormat holding "c"); two levels are enough for any
    // sane setting and stop a self-referring one.
    if (level > 2) return;
    // The country's short date, asked for every date a report or a grid shows: written straight.
    if (fmt == "dd.mm.yyyy" && p_.year >= 1000 && p_.year <= 9999) {
      // Each digit is placed by hand, which needs a year of exactly four digits; an earlier year
      // goes the long way, where Number pads it.
      char d[10] = {char('0' + p_.day / 10), char('0' + p_.day % 10), '.', char('0' + p_.month / 10),
                    char('0' + p_.month % 10), '.', char('0' + p_.year / 1000), char('0' + p_.year / 100 % 10),
                    char('0' + p_.year / 10 % 10), char('0' + p_.year % 10)};
      out_.append(d, sizeof d);
      return;
    }
    char lastToken = ' ';
    // Both variables belong to this one pattern. A nested pattern starts with its own, so an am/pm
    // marker in one does not change the hours of the other.
    bool use12 = false;
    std::size_t i = 0;
    const std::size_t n = fmt.size();
    // Measures the run of one letter in either case and moves i past it. The caller must pass the
    // letter that stands at i, or the count is 0 and i stays.
    auto count = [&](char lower) {
      std::size_t k = i;
      while (k < n && FoldAsciiCase(fmt[k]) == lower) ++k;
      const int c = static_cast<int>(k - i);
      i = k;
      return c;
    };
    while (i < n) {
      const char c = fmt[i];
      char token = FoldAsciiCase(c);
      if (IsAsciiLetter(c)) {
        // Separators and quoted texts leave lastToken alone, so the colon in "hh:mm" does not
        // matter. In "dd.mm hh:mm" the first "mm" follows a "d" and is the month, the second is
        // the minutes.
        if (token == 'm' && lastToken == 'h') token = 'n';  // "h:mm" means minutes
        lastToken = token;
      }
      switch (token) {
        case 'y': {
          const int k = count('y');
          // One or two letters give two digits (2005 as 05), three or more give four.
          if (k <= 2) Number(p_.year % 100, 2);
          else Number(p_.year, 4);
          break;
        }
        case 'm': {
          const int k = count('m');
          if (k <= 2) Number(p_.month, k);
          else if (k == 3) out_ += fs_.ShortMonthNames[p_.month - 1];
          else out_ += fs_.LongMonthNames[p_.month - 1];
          break;
        }
        case 'n': {
          // Counts the letter as written: counting "n" over a run of "m" would find none, and the
          // same run would be read again as the month.
          const int k = count(FoldAsciiCase(c));  // "n" or "m" taken as minutes
          Number(p_.min, k > 2 ? 2 : k);
          break;
        }
        case 'd': {
          const int k = count('d');
          if (k <= 2) Number(p_.day, k);
          else if (k == 3) out_ += fs_.ShortDayNames[p_.dow - 1];
          else if (k == 4) out_ += fs_.LongDayNames[p_.dow - 1];
          else if (k == 5) Append(fs_.ShortDateFormat, level + 1);
          else Append(fs_.LongDateFormat, level + 1);
          break;
        }
        case 'h': {
          const int k = count('h');
          // i already stands after this run of "h", so the search does not stop at the run itself.
          // Once set, use12 holds for the rest of the pattern.
          if (!use12) use12 = AmPmFollows(fmt, i);
          int h = p_.hour;
          if (use12) {
            // On the 12-hour clock 0 is written as 12, 12 stays and 15 becomes 3.
            if (h == 0) h = 12;
            else if (h > 12) h -= 12;
          }
          Number(h, k > 2 ? 2 : k);
          break;
        }
        case 's': {
          const int k = count('s');
          Number(p_.sec, k > 2 ? 2 : k);
          break;
        }
        case 'z': {
          const int k = count('z');
          Number(p_.msec, k > 3 ? 3 : k);
          break;
        }
        case 't': {
          const int k = count('t');
          Append(k == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        }
        case 'c': {
          count('c');
          Append(fs_.ShortDateFormat, level + 1);
          // At midnight the date stands alone. Milliseconds do not count, so 00:00:00.500 also
          // shows no time.
          if (p_.hour != 0 || p_.min != 0 || p_.sec != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat, level + 1);
          }
          break;
        }
        case 'a':
          if (StartsWithNoCase(fmt, i, "am/pm")) {
            // The marker holds both texts: the morning one at i and the afternoon one three
            // characters on.
            out_.append(fmt.substr(p_.hour >= 12 ? i + 3 : i, 2));  // keeps the case written
            i += 5;
            // Needed for a marker that stands before its hour, as in "am/pm h"; AmPmFollows looks
            // only at what comes after the "h".
            use12 = true;
          } else if (StartsWithNoCase(fmt, i, "a/p")) {
            out_ += fmt[p_.hour >= 12 ? i + 2 : i];
            i += 3;
            use12 = true;
          } else if (StartsWithNoCase(fmt, i, "ampm")) {
            out_ += p_.hour >= 12 ? fs_.TimePMString : fs_.TimeAMString;
            i += 4;
            // The four-letter form is tried before "aaa", which would otherwise match its first
            // three letters and leave one "a" behind as text.
            use12 = true;
          } else if (StartsWithNoCase(fmt, i, "aaaa")) {
            out_ += fs_.LongDayNames[p_.dow - 1];
            i += 4;
          } else if (StartsWithNoCase(fmt, i, "aaa")) {
            out_ += fs_.ShortDayNames[p_.dow - 1];
            i += 3;
          } else {
            out_ += c;
            ++i;
          }
          break;
        case '/':
          out_ += fs_.DateSeparator;
          ++i;
          break;
        case ':':
          out_ += fs_.TimeSeparator;
          ++i;
          break;
        case '\'':
        case '"': {
          const std::size_t close = fmt.find(c, i + 1);
          // A quote without its partner takes the rest of the pattern as literal text.
          const std::size_t end = close == std::string_view::npos ? n : close;
          out_.append(fmt.substr(i + 1, end - i - 1));
          i = close == std::string_view::npos ? n : close + 1;
          break;
        }
        default:
          out_ += c;
          ++i;
          break;
      }
    }
  }

 private:
  // An "h" counts on a 12-hour clock when an am/pm marker follows before the next "h".
  static bool AmPmFollows(std::string_view fmt, std::size_t from) {
    // Quoted text is skipped, so an "a" or "h" inside it, as in "h 'hours' am/pm", has no say.
    char quote = 0;
    for (std::size_t k = from; k < fmt.size(); ++k) {
      const char c = fmt[k];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == 'h' || c == 'H') {
        return false;
      } else if (c == 'a' || c == 'A') {
        return StartsWithNoCase(fmt, k, "am/pm") || StartsWithNoCase(fmt, k, "a/p") ||
               StartsWithNoCase(fmt, k, "ampm");
      }
    }
    return false;
  }

  // Pads with zeros on the left up to width and does not cut longer numbers: 7 with width 2 gives
  // 07, 12 with width 1 gives 12.
  void Number(int v, int width) {
    std::string digits = std::to_string(v);
    if (static_cast<int>(digits.size()) < width) out_.append(width - digits.size(), '0');
    out_ += digits;
  }

  const TFormatSettings& fs_;
  const Parts& p_;
  std::string& out_;
};

// ---- parsing ----

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  // Unsigned decimal digits after optional blanks; digits receives their count.
  bool Number(int& v, int& digits) {
    const std::size_t save = pos_;
    SkipBlanks();
    v = 0;
    digits = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      // Nine digits also keep v within an int; a tenth could overflow it.
      if (digits == 9) {  // no field of a date or time is that long
        pos_ = save;
        return false;
      }
      v = v * 10 + (s_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    if (digits == 0) pos_ = save;
    return digits > 0;
  }
  bool Number(int& v) {
    int digits = 0;
    return Number(v, digits);
  }
  // The separator c, after optional blanks (unless c is itself a blank).
  bool Char(char c) {
    const std::size_t save = pos_;
    // Skipping blanks first would eat the very separator looked for when the settings use a blank.
    if (c != ' ') SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    pos_ = save;
    return false;
  }
  // Digits of a fraction of a second read straight after the point, as milliseconds (truncated).
  bool Fraction(int& msec) {
    msec = 0;
    int digits = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      // Digits after the third are consumed but dropped, so that the text can still reach its end:
      // "1239" gives 123.
      if (digits < 3) msec = msec * 10 + (s_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    // Scales short fractions up: "5" is 500 ms and "05" is 50 ms.
    for (int k = digits; k < 3; ++k) msec *= 10;
    return digits > 0;
  }
  // A word such as "PM", compared without case, that does not run on into further letters.
  bool Word(std::string_view w) {
    // The blanks stay consumed even when the word does not match. ScanTime tries several words in
    // turn and AtEnd skips blanks anyway, so this changes no result.
    SkipBlanks();
    if (!StartsWithNoCase(s_, pos_, w)) return false;
    const std::size_t end = pos_ + w.size();
    if (end < s_.size() && IsAsciiLetter(s_[end])) return false;
    pos_ = end;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

enum class DateOrder { DMY, MDY, YMD };

// The order of the fields is that of their first letters in the short date pattern.
DateOrder OrderOf(std::string_view pattern) {
  // Letters inside quotes are literal text and do not count. A pattern without d, m or y falls
  // back to day, month, year.
  char quote = 0;
  for (char c : pattern) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    switch (FoldAsciiCase(c)) {
      case 'd': return DateOrder::DMY;
      case 'm': return DateOrder::MDY;
      case 'y': return DateOrder::YMD;
      default: break;
    }
  }
  return DateOrder::DMY;
}

// A year written with one or two digits falls into the hundred years that starts "window" years
// before the current one (with no window: the current century).
int ExpandYear(int year, int window) {
  const int current = CurrentYear();
  if (window > 0) {
    const int base = current - window;
    year += base / 100 * 100;
    // With the current year 2024 and a window of 50, base is 1974: 74 becomes 1974, while 73
    // becomes 1973, which lies before base, and so 2073.
    if (year < base) year += 100;
  } else {
    year += current / 100 * 100;
  }
  return year;
}

// Reads a date at the scanner's position and leaves what follows to the caller. The year may be
// missing, but a second separator must be followed by one, so "01.02" reads and "01.02." does not.
bool ScanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& out) {
  int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d3 = 0;
  if (!sc.Number(n1, d1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2)) return false;
  const bool withYear = sc.Char(fs.DateSeparator);
  if (withYear && !sc.Number(n3, d3)) return false;
  int y = 0, m = 0, d = 0, yDigits = 0;
  switch (OrderOf(fs.ShortDateFormat)) {
    case DateOrder::DMY:
      d = n1, m = n2, y = n3, yDigits = d3;
      break;
    case DateOrder::MDY:
      m = n1, d = n2, y = n3, yDigits = d3;
      break;
    case DateOrder::YMD:
      // Without a year, a year-first pattern leaves month and then day.
      if (withYear) y = n1, m = n2, d = n3, yDigits = d1;
      else m = n1, d = n2;
      break;
  }
  if (!withYear) y = CurrentYear();
  else if (yDigits <= 2) y = ExpandYear(y, fs.TwoDigitYearCenturyWindow);
  return TryEncodeDate(y, m, d, out);
}

// Reads hours, then optional minutes, seconds and fraction, then an optional am/pm word. A
// separator commits to the next field, so "10:" fails.
bool ScanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& out) {
  int h = 0, mi = 0, s = 0, ms = 0;
  if (!sc.Number(h)) return false;
  bool separated = false;
  if (sc.Char(fs.TimeSeparator)) {
    separated = true;
    if (!sc.Number(mi)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s)) return false;
      // Our own texts write milliseconds after a point; the settings' decimal separator reads too.
      if ((sc.Char('.') || sc.Char(fs.DecimalSeparator)) && !sc.Fraction(ms)) return false;
    }
  }
  int ampm = 0;  // 1 am, 2 pm
  // The word from the settings is tried first, and the English forms are accepted whatever the
  // settings say.
  if (sc.Word(fs.TimeAMString) || sc.Word("AM") || sc.Word("A")) ampm = 1;
  else if (sc.Word(fs.TimePMString) || sc.Word("PM") || sc.Word("P")) ampm = 2;
  // "10" is refused, but "10 pm" is read as 22:00.
  if (!separated && ampm == 0) return false;  // a lone number is no time
  if (ampm != 0) {
    if (h > 12) return false;
    // 12 am is hour 0, and 12 pm becomes 0 + 12 = 12. An hour above 12 together with a marker was
    // refused above.
    if (h == 12) h = 0;
    if (ampm == 2) h += 12;
  }
  return TryEncodeTime(h, mi, s, ms, out);
}

[[noreturn]] void RaiseNotValid(std::string_view s, const char* what) {
  std::string msg = "'";
  msg += s;
  msg += "' is not a valid ";
  msg += what;
  throw EConvertError(std::move(msg));
}

}  // namespace

// ---- encoding and decoding ----

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12) throw EConvertError(kDateEncodeError);
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // Year and month are tested before DaysInAMonth is called, because it raises for values out of
  // range and this function must answer false instead.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) + kUnixDayDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError(kDateEncodeError);
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // The result is a fraction of a day: 06:00 gives 0.25. After the range check it stays below 1.
  out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError(kTimeEncodeError);
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  // Stamp counts days from 30.12.1899 and CivilFromDays from 01.01.1970, hence the shift. A time
  // within half a millisecond of midnight has already moved to the next day, in step with
  // DecodeTime.
  CivilFromDays(ToStampOrRaise(dt).day - kUnixDayDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  const std::int64_t ms = ToStampOrRaise(dt).ms;
  hour = static_cast<int>(ms / 3600000);
  min = static_cast<int>(ms / 60000 % 60);
  sec = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

// Sunday is 1 and Saturday 7. In the allowed range the sum is positive, so the remainder cannot be
// negative.
int DayOfWeek(TDateTime dt) {
  // 01.01.0001 (day DateDelta before our zero, counted from 1) was a Monday.
  return static_cast<int>((ToStampOrRaise(dt).day + DateDelta) % 7) + 1;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // Below zero the time is taken away from the day, which is how ToStamp reads it back: day -1 at
  // 06:00 is -1.25, not -0.75.
  return date < 0 ? date - time : date + time;
}

TDateTime IncMonth(TDateTime dt, int months) {
  const Stamp st = ToStampOrRaise(dt);
  int y = 0, m = 0, d = 0;
  CivilFromDays(st.day - kUnixDayDelta, y, m, d);
  // Counts months from year 0, in 64 bits so that a large step cannot overflow. 31.01.2024 plus 1
  // gives 24289, which is year 2024 and month 2.
  const std::int64_t index = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
  if (index < 12 || index >= 12 * 10000) throw EConvertError(kDateEncodeError);
  const int ny = static_cast<int>(index / 12);
  const int nm = static_cast<int>(index % 12) + 1;
  const int dim = DaysInAMonth(ny, nm);
  // A day the new month lacks becomes its last day, so 31.01.2024 plus one month is 29.02.2024.
  // The time of day is kept.
  return ComposeDateTime(EncodeDate(ny, nm, d > dim ? dim : d), StampTime(st));
}

// ---- clock ----

void SetDateTimeSource(TDateTimeSource source) { gSource.store(source); }

TDateTime Now() {
  // Loaded once, so the pointer tested is the pointer called even if another thread changes the
  // source in between.
  const TDateTimeSource source = gSource.load();
  return source ? source() : SystemNow();
}

// Takes the day from a Stamp rather than cutting off the fraction, so it follows the same rounding
// as DecodeDate.
TDateTime Date() { return static_cast<double>(ToStampOrRaise(Now()).day); }

TDateTime Time() { return StampTime(ToStampOrRaise(Now())); }

// ---- text ----

std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs) {
  // One Stamp feeds every field, so the date and time parts of the text belong to the same rounded
  // moment. Raises EConvertError for a value out of range.
  const Stamp st = ToStampOrRaise(dt);
  Parts p{};
  CivilFromDays(st.day - kUnixDayDelta, p.year, p.month, p.day);
  p.dow = static_cast<int>((st.day + DateDelta) % 7) + 1;
  p.hour = static_cast<int>(st.ms / 3600000);
  p.min = static_cast<int>(st.ms / 60000 % 60);
  p.sec = static_cast<int>(st.ms / 1000 % 60);
  p.msec = static_cast<int>(st.ms % 1000);
  std::string out;
  // An empty pattern means "c", the short date with the long time.
  DateTimeFormatter(fs, p, out).Append(fmt.empty() ? std::string_view("c") : fmt, 0);
  return out;
}

std::string FormatDateTime(std::string_view fmt, TDateTime dt) {
  return FormatDateTime(fmt, dt, FormatSettings);
}

// Five "d" stand for the short date pattern of the settings; "tt" in the next function stands for
// the long time pattern.
std::string DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("ddddd", dt, fs); }
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("tt", dt, fs); }
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("c", dt, fs); }
std::string DateToStr(TDateTime dt) { return DateToStr(dt, FormatSettings); }
std::string TimeToStr(TDateTime dt) { return TimeToStr(dt, FormatSettings); }
std::string DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, FormatSettings); }

bool TryStrToDate(std::string_view s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc(s);
  TDateTime d = 0;
  // The whole text must be used up, apart from trailing blanks. out is written only on success, so
  // a caller's default survives a failure.
  if (!ScanDate(sc, fs, d) || !sc.AtEnd()) return false;
  out = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc(s);
  TDateTime t = 0;
  if (!ScanTime(sc, fs, t) || !sc.AtEnd()) return false;
  out = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc(s);
  TDateTime d = 0;
  // A date may stand alone or be followed by a time. If neither reading uses up the text, it is
  // tried again from its start as a time.
  if (ScanDate(sc, fs, d)) {
    if (sc.AtEnd()) {
      out = d;
      return true;
    }
    TDateTime t = 0;
    if (ScanTime(sc, fs, t) && sc.AtEnd()) {
      out = ComposeDateTime(d, t);
      return true;
    }
  }
  return TryStrToTime(s, out, fs);  // a time alone is a date-time on day zero
}

bool TryStrToDate(std::string_view s, TDateTime& out) { return TryStrToDate(s, out, FormatSettings); }
bool TryStrToTime(std::string_view s, TDateTime& out) { return TryStrToTime(s, out, FormatSettings); }
bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  return TryStrToDateTime(s, out, FormatSettings);
}

TDateTime StrToDate(std::string_view s, const TFormatSettings& fs) {
  TDateTime r = 0;
  // The raising forms wrap the Try forms, and the message quotes the text as given: '31.02.2024'
  // is not a valid date.
  if (!TryStrToDate(s, r, fs)) RaiseNotValid(s, "date");
  return r;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime r = 0;
  if (!TryStrToTime(s, r, fs)) RaiseNotValid(s, "time");
  return r;
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime r = 0;
  if (!TryStrToDateTime(s, r, fs)) RaiseNotValid(s, "date and time");
  return r;
}

TDateTime StrToDate(std::string_view s) { return StrToDate(s, FormatSettings); }
TDateTime StrToTime(std::string_view s) { return StrToTime(s, FormatSettings); }
TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, FormatSettings); }

}  // namespace qor
