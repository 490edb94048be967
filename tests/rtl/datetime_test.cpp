/*
 * Exercises date and time values held as a double: whole days from 30.12.1899, with the time of
 * day as the fraction. Encoding and decoding come first, then formatting, parsing and the clock.
 * DT builds inputs and Full turns results back into text down to the millisecond, so most tables
 * compare readable strings. Parsers go through CheckParse, which also checks that a failed parse
 * leaves its output alone. The clock source is shared by the whole process, so tests that depend
 * on today's date install a fixed one and remove it afterwards.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include "tests/testing/errors.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace qor {
namespace {

// 15.06.2025 10:00: "today" for the tests that read the clock.
TDateTime FixedNow() { return 45823.0 + 10.0 / 24; }

// Two-digit and omitted years are resolved against the current year, so tables that use them need
// a fixed today. TearDown also runs after a failed assertion, which keeps the fixed clock from
// leaking into later tests; nullptr brings the system clock back.
class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override { SetDateTimeSource(&FixedNow); }
  void TearDown() override { SetDateTimeSource(nullptr); }
};

TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  // Composed rather than added, because before day zero the time counts away from zero: 29.12.1899
  // 06:00 is -1.25, while -1 + 0.25 would be -0.75.
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

std::string Full(TDateTime v) { return FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", v); }

template <class F>
std::string ConvertErrorOf(F&& f) {
  return test::ErrorOf<EConvertError>(f);
}

// ---- encoding and decoding ----

TEST(DateTime, EncodeDateKnownSerials) {
  // Day zero is a Saturday and weekdays run from 1 for Sunday to 7 for Saturday. 1.3.1900 is 61
  // because February 1900 has 28 days: 31.12.1899 is 1, 1 January is 2, 1 February is 33. Dates
  // before 1582 follow the Gregorian rule as well.
  struct Case { int y, m, d; double serial; int dow; } cases[] = {
      {1899, 12, 30, 0, 7},      {1899, 12, 31, 1, 1},    {1899, 12, 29, -1, 6},
      {1900, 3, 1, 61, 5},       {2000, 2, 29, 36585, 3}, {2024, 3, 5, 45356, 3},
      {1800, 1, 1, -36522, 4},   {1582, 10, 15, -115858, 6},
      {1, 1, 1, MinDateTime, 2}, {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << "." << c.m << "." << c.y);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    EXPECT_EQ(DayOfWeek(c.serial), c.dow);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, EveryDayRoundTripsAndFollowsTheCalendar) {
  // Walks every day of years 1..9999: each decodes back to itself, the next day is the next
  // calendar day, and month lengths follow the Gregorian leap rule.
  int py = 1, pm = 1, pd = 0;
  // The bounds are 1.1.0001 and 31.12.9999, about 3.65 million days. Starting from day 0 of
  // January lets the first date pass as an ordinary next day.
  for (int serial = -693593; serial <= 2958465; ++serial) {
    int y = 0, m = 0, d = 0;
    DecodeDate(serial, y, m, d);
    const bool next = (y == py && m == pm && d == pd + 1) ||
                      (y == py && m == pm + 1 && d == 1 && pd == DaysInAMonth(py, pm)) ||
                      (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    // A plain condition keeps the long loop cheap, and FAIL leaves at the first break, since each
    // later day is judged against the one before it.
    if (!next || EncodeDate(y, m, d) != serial) FAIL() << "serial " << serial;
    py = y, pm = m, pd = d;
  }
  // Shows that the walk really ended in the last year.
  EXPECT_EQ(py, 9999);
}

TEST(DateTime, InvalidDatesRaise) {
  struct Case { int y, m, d; } cases[] = {{0, 1, 1},     {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29},
                                          {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
                                          {2024, 1, 0},  {2024, 1, -5}, {-1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << "." << c.m << "." << c.y);
    // A preset value no case would produce shows that a refused date leaves the output untouched.
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out));
    EXPECT_EQ(out, 123);
    EXPECT_EQ(ConvertErrorOf([&] { EncodeDate(c.y, c.m, c.d); }), "Invalid argument to date encode");
  }
}

TEST(DateTime, EncodeTimeRangeAndRoundTrip) {
  struct Case { int h, m, s, ms; } bad[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},
                                            {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
  for (const auto& c : bad) {
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeTime(c.h, c.m, c.s, c.ms, out));
    EXPECT_EQ(ConvertErrorOf([&] { EncodeTime(c.h, c.m, c.s, c.ms); }), "Invalid argument to time encode");
  }
  // Halves and quarters of a day are exact in binary, so plain equality is fair here.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // Every millisecond of a day survives encode and decode, also on a date far from zero.
  for (int ms = 0; ms < 86400000; ms += 997) {
    // Stepping by 997 gives 86,660 samples, and the millisecond part drops by 3 each time, so it
    // keeps changing along with the seconds and minutes.
    const int h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    // Near 2958465 neighbouring doubles lie about 0.04 ms apart, so the stored time is slightly
    // off and decoding has to round to the nearest millisecond; truncating would sometimes lose
    // one.
    for (TDateTime day : {0.0, 2958465.0}) {
      int a = 0, b = 0, c = 0, d = 0;
      DecodeTime(day + EncodeTime(h, mi, s, z), a, b, c, d);
      if (a != h || b != mi || c != s || d != z) FAIL() << "ms " << ms << " day " << day;
    }
  }
}

TEST(DateTime, DecodeRoundsOnceSoDateAndTimeAgree) {
  const TDateTime lastMs = DT(2024, 2, 28, 23, 59, 59, 999);
  // 0.4 ms rounds back to .999, while 0.6 ms carries through seconds, minutes and hours into the
  // next day, here the leap day.
  EXPECT_EQ(Full(lastMs + 0.4 / MSecsPerDay), "28.02.2024 23:59:59.999");
  EXPECT_EQ(Full(lastMs + 0.6 / MSecsPerDay), "29.02.2024 00:00:00.000");
  // The missing 1e-10 day is under 0.01 ms, so the value rounds to day 1. Rounding the time but
  // truncating the date separately would print 30.12 at midnight, a whole day early.
  EXPECT_EQ(Full(1.0 - 1e-10), "31.12.1899 00:00:00.000");
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(0.99999999999, h, m, s, ms);  // never 24:00 nor 60 s
  EXPECT_EQ(h * 1000 + m + s + ms, 0);
  int y = 0, mo = 0, d = 0;
  DecodeDate(0.99999999999, y, mo, d);
  EXPECT_EQ(d, 31);
}

TEST(DateTime, NegativeValuesCountTheTimeAwayFromZero) {
  // The whole part picks the day and the size of the fraction is the time, so -1.25 is day -1 at
  // 06:00. It follows that -0.5 and 0.5 both mean noon of day zero.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(2, 0.25), 2.25);
  EXPECT_EQ(DT(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(Full(-1.25), "29.12.1899 06:00:00.000");
  EXPECT_EQ(Full(-0.5), "30.12.1899 12:00:00.000");  // day zero, noon
  EXPECT_EQ(Full(-36522.75), "01.01.1800 18:00:00.000");
  // Still inside the calendar: the whole part is the first day and the half is its noon. A full
  // day less is refused in the next test.
  EXPECT_EQ(Full(MinDateTime - 0.5), "01.01.0001 12:00:00.000");
  // The day comes from cutting toward zero, giving -1, a Friday. Rounding down would give -2, a
  // Thursday.
  EXPECT_EQ(DayOfWeek(-1.25), 6);
}

TEST(DateTime, ValuesOutsideTheCalendarRaiseInsteadOfWrapping) {
  // NaN, infinities and huge values cannot be turned into an integer day, so the range has to be
  // checked before any such conversion. The others lie just past either end of the calendar.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466.0,
                        MinDateTime - 1.0, -693594.5};
  for (double v : bad) {
    SCOPED_TRACE(v);
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_THROW(DecodeDate(v, a, b, c), EConvertError);
    EXPECT_THROW(DecodeTime(v, a, b, c, d), EConvertError);
    EXPECT_THROW(DayOfWeek(v), EConvertError);
    EXPECT_THROW(FormatDateTime("dd.mm.yyyy", v), EConvertError);
    EXPECT_THROW(DateTimeToStr(v), EConvertError);
    EXPECT_THROW(IncMonth(v, 1), EConvertError);
  }
  // The last millisecond of 9999 is still a date; half a millisecond more is not.
  EXPECT_EQ(Full(DT(9999, 12, 31, 23, 59, 59, 999)), "31.12.9999 23:59:59.999");
  // 0.4 ms before the end rounds up to midnight of 1.1.10000, so the limit must hold for the
  // rounded value, not only for the raw one.
  EXPECT_THROW(Full(2958466.0 - 0.4 / MSecsPerDay), EConvertError);
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(4));
  // Centuries are leap years only when divisible by 400: 2000 is, 1900 and 2100 are not.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(2100));
  const int days2023[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInAMonth(2023, m), days2023[m - 1]);
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_THROW(DaysInAMonth(2024, 13), EConvertError);
  EXPECT_THROW(DaysInAMonth(2024, 0), EConvertError);
  EXPECT_THROW(DaysInAMonth(0, 1), EConvertError);
}

TEST(DateTime, IncMonthClipsTheDayAndKeepsTheTime) {
  // A day the target month lacks becomes that month's last day, so 31.01.2024 plus one gives
  // 29.02. Going back must borrow years properly: January 2024 minus 13 is December 2022. The
  // cases around -1.25 change sign on the way: 29.01.1900 06:00 is 30.25, so the time has to be
  // split off and composed again with the new day, not carried along as a signed fraction.
  struct Case { TDateTime from; int months; const char* expected; } cases[] = {
      {DT(2024, 1, 31), 1, "29.02.2024 00:00:00.000"},
      {DT(2023, 1, 31), 1, "28.02.2023 00:00:00.000"},
      {DT(2024, 3, 31), -1, "29.02.2024 00:00:00.000"},
      {DT(2024, 5, 31), 1, "30.06.2024 00:00:00.000"},
      {DT(2024, 1, 15, 10, 30), 12, "15.01.2025 10:30:00.000"},
      {DT(2024, 1, 15), -13, "15.12.2022 00:00:00.000"},
      {DT(2024, 12, 15), 1, "15.01.2025 00:00:00.000"},
      {DT(2024, 1, 31, 23, 59, 59, 999), 1, "29.02.2024 23:59:59.999"},
      {DT(2024, 3, 5, 8), 0, "05.03.2024 08:00:00.000"},
      {-1.25, 1, "29.01.1900 06:00:00.000"},         // before day zero to after it
      {DT(1900, 1, 29, 6), -1, "29.12.1899 06:00:00.000"},  // and back: -1.25
      {DT(1, 1, 31), 1, "28.02.0001 00:00:00.000"},
      {DT(9999, 11, 30), 1, "30.12.9999 00:00:00.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Full(c.from));
    EXPECT_EQ(Full(IncMonth(c.from, c.months)), c.expected);
  }
  // Compares the number itself, since -1.25 and a wrongly signed time would be different days.
  EXPECT_EQ(IncMonth(DT(1900, 1, 29, 6), -1), -1.25);
  EXPECT_EQ(Full(IncMonth(DT(2024, 1, 31))), "29.02.2024 00:00:00.000");  // one month by default
  EXPECT_THROW(IncMonth(DT(9999, 12, 1), 1), EConvertError);
  EXPECT_THROW(IncMonth(DT(1, 1, 1), -1), EConvertError);
  // Adding the extreme int values to a month count must end in the range error and not in integer
  // overflow.
  EXPECT_THROW(IncMonth(DT(2024, 1, 1), std::numeric_limits<int>::max()), EConvertError);
  EXPECT_THROW(IncMonth(DT(2024, 1, 1), std::numeric_limits<int>::min()), EConvertError);
}

// ---- FormatDateTime ----

TEST(FormatDateTime, TokenTable) {
  // Day, month, minute and second have one digit and the milliseconds two, so padded and unpadded
  // tokens give different text; hour 13 tells the two clocks apart.
  const TDateTime v = DT(2024, 3, 5, 13, 7, 9, 45);  // a Tuesday
  // An am/pm marker anywhere switches the hours to twelve, even when it comes after them, but a
  // quoted one is only text. In "hh:nn mm" the token before mm is nn, so mm is the month, 03. Two
  // quotes inside a quoted text close and reopen it, so 'it''s' prints its; a quote left open runs
  // to the end. Letters that form no token, such as x, q, w or a single a, are copied as they
  // stand.
  struct Case { const char* fmt; const char* expected; } cases[] = {
      {"d", "5"}, {"dd", "05"}, {"ddd", "Вт"}, {"dddd", "вторник"},
      {"ddddd", "05.03.2024"}, {"dddddd", "5 Март 2024"},
      {"m", "3"}, {"mm", "03"}, {"mmm", "мар"}, {"mmmm", "Март"}, {"mmmmm", "Март"},
      {"y", "24"}, {"yy", "24"}, {"yyy", "2024"}, {"yyyy", "2024"},
      {"h", "13"}, {"hh", "13"}, {"n", "7"}, {"nn", "07"}, {"s", "9"}, {"ss", "09"},
      {"z", "45"}, {"zz", "45"}, {"zzz", "045"}, {"t", "13:07"}, {"tt", "13:07:09"},
      {"c", "05.03.2024 13:07:09"}, {"", "05.03.2024 13:07:09"},
      // the log and the SQL texts
      {"dd.mm.yyyy hh:nn:ss.zzz", "05.03.2024 13:07:09.045"},
      {"yyyy-mm-dd hh:nn:ss", "2024-03-05 13:07:09"},
      // "m" after "h" is minutes; anywhere else a month
      {"h:m", "13:7"}, {"hh:mm", "13:07"}, {"hh mm", "13 07"}, {"mm:ss", "03:09"}, {"hh:nn mm", "13:07 03"},
      // case does not matter for tokens
      {"YYYY-MM-DD HH:NN:SS.ZZZ", "2024-03-05 13:07:09.045"}, {"DDDD MMMM", "вторник Март"}, {"HH:MM", "13:07"},
      // 12-hour clock
      {"h:mm am/pm", "1:07 pm"}, {"h:mm AM/PM", "1:07 PM"}, {"hh:nn a/p", "01:07 p"},
      {"hh:nn A/P", "01:07 P"}, {"h ampm", "1 PM"}, {"ampm h", "PM 1"}, {"h 'am/pm' h", "13 am/pm 13"},
      // separators and literals
      {"dd/mm/yy", "05.03.24"}, {"hh:nn", "13:07"}, {"dd.mm.yyyy 'г.'", "05.03.2024 г."},
      {"\"dd\" dd", "dd 05"}, {"'it''s'", "its"}, {"'open", "open"}, {"x-q w", "x-q w"},
      {"aaaa, aaa", "вторник, Вт"}, {"a", "a"}, {"dd (ночь)", "05 (ночь)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, v), c.expected) << "format \"" << c.fmt << '"';
}

TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon) {
  struct Case { int h; const char* expected; } cases[] = {
      {0, "12:30 am"}, {1, "1:30 am"}, {11, "11:30 am"}, {12, "12:30 pm"}, {13, "1:30 pm"}, {23, "11:30 pm"}};
  // Hours 0 and 12 both show as 12, and only the marker separates them; 13 to 23 drop by 12. The
  // value is a bare time, which is valid on day zero.
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(c.h, 30, 0, 0)), c.expected);
}

TEST(FormatDateTime, FollowsTheSettingsHandedIn) {
  TFormatSettings fs = TFormatSettings::Invariant();
  // In a pattern '/' and ':' are placeholders for these settings, so hh:nn prints 09-07 below.
  fs.DateSeparator = '/';
  fs.TimeSeparator = '-';
  fs.TimeAMString = "vorm";
  fs.TimePMString = "nachm";
  const TDateTime v = DT(2024, 3, 5, 9, 7, 9);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, fs), "05/03/2024 09-07");
  EXPECT_EQ(FormatDateTime("ddd dddd mmm mmmm", v, fs), "Tue Tuesday Mar March");
  EXPECT_EQ(FormatDateTime("h ampm", v, fs), "9 vorm");
  // "c" joins the short date and long time patterns of the settings passed in; here the month
  // comes first, hence 03/05 for 5 March.
  EXPECT_EQ(FormatDateTime("c", v, fs), "03/05/2024 09-07-09");
  EXPECT_EQ(DateToStr(v, fs), "03/05/2024");
  EXPECT_EQ(TimeToStr(v, fs), "09-07-09");
  // Settings built without names or patterns neither crash nor invent text.
  const TFormatSettings bare;
  // The brackets are literals and frame the empty month and weekday names.
  EXPECT_EQ(FormatDateTime("[mmmm][dddd]", v, bare), "[][]");
}

TEST(FormatDateTime, SmallYearsArePadded) {
  // Two-digit years are the last two digits, zero padded: 5 gives 05 and 2000 gives 00.
  EXPECT_EQ(FormatDateTime("yyyy yy", DT(5, 1, 1)), "0005 05");
  EXPECT_EQ(FormatDateTime("yyyy yy", DT(2000, 1, 1)), "2000 00");
}

TEST(FormatDateTime, SelfReferringPatternsEnd) {
  TFormatSettings fs = TFormatSettings::Russian();
  // "c" expands to the short date pattern, which is "c" again, and the long time pattern names
  // both itself and "c". Expansion has to stop by itself; the text it yields is not fixed here,
  // only that the call returns without throwing.
  fs.ShortDateFormat = "c";
  fs.LongTimeFormat = "tt|c";
  EXPECT_NO_THROW(FormatDateTime("c ddddd tt", DT(2024, 3, 5, 1), fs));
}

TEST(DateTimeToStr, LeavesTheTimeOutAtMidnight) {
  EXPECT_EQ(DateTimeToStr(DT(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(DateTimeToStr(DT(2024, 3, 5, 0, 0, 1)), "05.03.2024 00:00:01");
  // The half second is not printed, so the time counts as midnight and is left out.
  EXPECT_EQ(DateTimeToStr(DT(2024, 3, 5, 0, 0, 0, 500)), "05.03.2024");  // whole seconds only
  EXPECT_EQ(DateTimeToStr(0.5), "30.12.1899 12:00:00");
  EXPECT_EQ(DateToStr(DT(2024, 3, 5, 13)), "05.03.2024");
  // every day and month two digits, the year four, at the ends of the calendar too
  for (const auto& [dt, text] : {std::pair{DT(1, 1, 1), "01.01.0001"}, std::pair{DT(999, 12, 31), "31.12.0999"},
                                 std::pair{DT(1000, 1, 9), "09.01.1000"}, std::pair{DT(9999, 12, 31), "31.12.9999"},
                                 std::pair{DT(2024, 10, 29), "29.10.2024"}})
    EXPECT_EQ(DateTimeToStr(dt), text);
  EXPECT_EQ(TimeToStr(DT(2024, 3, 5, 13, 7, 9)), "13:07:09");
  EXPECT_EQ(TimeToStr(0), "00:00:00");
}

// ---- parsing ----

struct ParseCase {
  const char* text;
  // When false, expected is not read and the output must keep the value it had before the call.
  bool ok;
  const char* expected;  // Full() of the result
};

// Runs one table through one parser. It uses expectations, so a failing row is reported with its
// text and the remaining rows still run.
void CheckParse(const ParseCase* begin, const ParseCase* end,
                bool (*parse)(std::string_view, TDateTime&, const TFormatSettings&),
                const TFormatSettings& fs) {
  for (auto c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << '"' << c->text << '"');
    TDateTime out = 777;
    EXPECT_EQ(parse(c->text, out, fs), c->ok);
    if (c->ok) EXPECT_EQ(Full(out), c->expected);
    else EXPECT_EQ(out, 777);  // untouched on failure
  }
}

// A function pointer carries no default arguments, so these wrappers give the three parsers the
// one exact signature CheckParse takes.
bool ParseDate(std::string_view s, TDateTime& out, const TFormatSettings& fs) { return TryStrToDate(s, out, fs); }
bool ParseTime(std::string_view s, TDateTime& out, const TFormatSettings& fs) { return TryStrToTime(s, out, fs); }
bool ParseDateTime(std::string_view s, TDateTime& out, const TFormatSettings& fs) {
  return TryStrToDateTime(s, out, fs);
}

TEST_F(FixedClock, StrToDateDayMonthYear) {
  // One- and two-digit years fall into the hundred years starting 50 before today: with 2025 as
  // the current year, 74 is 2074 because 1974 lies before 1975, while 75 is 1975. A leading zero
  // that makes three digits, 024, means year 24 as written, and 0000 fails because there is no
  // year zero. Overlong digit runs must be refused, not wrapped into a valid number.
  const ParseCase cases[] = {
      {"05.03.2024", true, "05.03.2024 00:00:00.000"},
      {"5.3.2024", true, "05.03.2024 00:00:00.000"},
      {"  05.03.2024  ", true, "05.03.2024 00:00:00.000"},
      {"05 . 03 . 2024", true, "05.03.2024 00:00:00.000"},
      {"29.02.2024", true, "29.02.2024 00:00:00.000"},
      {"05.03", true, "05.03.2025 00:00:00.000"},   // no year: this year
      {"05.03.24", true, "05.03.2024 00:00:00.000"},
      {"05.03.74", true, "05.03.2074 00:00:00.000"},  // window 50 from 2025: 1975..2074
      {"05.03.75", true, "05.03.1975 00:00:00.000"},
      {"05.03.0", true, "05.03.2000 00:00:00.000"},
      {"05.03.024", true, "05.03.0024 00:00:00.000"},  // three digits are a year as written
      {"01.01.0001", true, "01.01.0001 00:00:00.000"},
      {"31.12.9999", true, "31.12.9999 00:00:00.000"},
      {"29.02.2023", false, ""}, {"31.04.2024", false, ""}, {"05.13.2024", false, ""},
      {"00.03.2024", false, ""}, {"05.03.10000", false, ""}, {"05.03.0000", false, ""},
      {"05/03/2024", false, ""}, {"05-03-2024", false, ""}, {"", false, ""}, {"   ", false, ""},
      {"abc", false, ""}, {"05", false, ""}, {"05.", false, ""}, {"05.03.", false, ""},
      {"05..2024", false, ""}, {".03.2024", false, ""}, {"05.03.2024x", false, ""},
      {"05.03.2024 10:00", false, ""}, {"-5.03.2024", false, ""},
      {"05.03.99999999999999999999", false, ""}, {"1234567890.1.2024", false, ""},
      {"05.03.2024.1", false, ""},
  };
  CheckParse(std::begin(cases), std::end(cases), ParseDate, TFormatSettings::Russian());
}

TEST_F(FixedClock, StrToDateTakesItsOrderAndSeparatorFromTheSettings) {
  TFormatSettings mdy = TFormatSettings::Russian();
  // Only the order of the fields is taken from the pattern; the character between them is
  // DateSeparator, so dots are refused below.
  mdy.ShortDateFormat = "mm/dd/yyyy";
  mdy.DateSeparator = '/';
  const ParseCase mdyCases[] = {
      {"03/05/2024", true, "05.03.2024 00:00:00.000"}, {"3/5", true, "05.03.2025 00:00:00.000"},
      {"13/05/2024", false, ""}, {"03.05.2024", false, ""}};
  CheckParse(std::begin(mdyCases), std::end(mdyCases), ParseDate, mdy);

  TFormatSettings ymd = TFormatSettings::Russian();
  ymd.ShortDateFormat = "yyyy-mm-dd";
  ymd.DateSeparator = '-';
  // Two fields are month and day in the pattern's order, with the year filled in from the clock.
  // That is why 2024-05 fails: 2024 would have to be a month.
  const ParseCase ymdCases[] = {
      {"2024-03-05", true, "05.03.2024 00:00:00.000"}, {"03-05", true, "05.03.2025 00:00:00.000"},
      {"24-03-05", true, "05.03.2024 00:00:00.000"}, {"2024-05", false, ""}};
  CheckParse(std::begin(ymdCases), std::end(ymdCases), ParseDate, ymd);

  // The program's own settings write the pattern with single letters and a slash.
  TFormatSettings own = TFormatSettings::Russian();
  // The slash is a placeholder for the separator, still a dot, so 05.03.2024 parses. Reading takes
  // a year of two or four digits, while writing with a single y gives 24.
  own.ShortDateFormat = "d/m/y";
  const ParseCase ownCases[] = {{"05.03.2024", true, "05.03.2024 00:00:00.000"},
                                {"5.3.24", true, "05.03.2024 00:00:00.000"}};
  CheckParse(std::begin(ownCases), std::end(ownCases), ParseDate, own);
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5), own), "5.3.24");

  // Without a window two-digit years fall into the current century.
  TFormatSettings noWindow = TFormatSettings::Russian();
  // With today in 2025, 99 becomes 2099; the default window would make it 1999.
  noWindow.TwoDigitYearCenturyWindow = 0;
  const ParseCase noWindowCases[] = {{"05.03.99", true, "05.03.2099 00:00:00.000"}};
  CheckParse(std::begin(noWindowCases), std::end(noWindowCases), ParseDate, noWindow);
}

TEST(StrToTime, Table) {
  // Digits after the seconds are a decimal fraction, so ",5" is 500 ms and ".045" is 45 ms. An
  // hour alone is accepted only with a marker: "1 PM" parses, "13" does not. 12 AM is hour 0, 12
  // PM stays 12, and an hour above 12 with a marker is refused.
  const ParseCase cases[] = {
      {"13:07", true, "30.12.1899 13:07:00.000"},
      {"13:07:09", true, "30.12.1899 13:07:09.000"},
      {" 1:2:3 ", true, "30.12.1899 01:02:03.000"},
      {"13:07:09.045", true, "30.12.1899 13:07:09.045"},
      {"13:07:09,5", true, "30.12.1899 13:07:09.500"},
      {"13:07:09.12345", true, "30.12.1899 13:07:09.123"},
      {"00:00", true, "30.12.1899 00:00:00.000"},
      {"23:59:59.999", true, "30.12.1899 23:59:59.999"},
      {"1:07 PM", true, "30.12.1899 13:07:00.000"},
      {"1:07 pm", true, "30.12.1899 13:07:00.000"},
      {"1:07 p", true, "30.12.1899 13:07:00.000"},
      {"1 PM", true, "30.12.1899 13:00:00.000"},
      {"12:00 AM", true, "30.12.1899 00:00:00.000"},
      {"12:00 PM", true, "30.12.1899 12:00:00.000"},
      {"11:59 a", true, "30.12.1899 11:59:00.000"},
      {"13:00 PM", false, ""}, {"24:00", false, ""}, {"12:60", false, ""}, {"12:00:60", false, ""},
      {"13", false, ""}, {"13:", false, ""}, {"13:07:", false, ""}, {"13:07:09.", false, ""},
      {"ab:cd", false, ""}, {"", false, ""}, {"13-07", false, ""}, {"13:07 PMX", false, ""},
      {"1:07 AMPM", false, ""}, {"13:07 x", false, ""}, {"-1:00", false, ""},
      {"99999999999:00", false, ""},
  };
  CheckParse(std::begin(cases), std::end(cases), ParseTime, TFormatSettings::Russian());
}

TEST_F(FixedClock, StrToDateTimeTable) {
  // A time alone lands on day zero and a date alone on its midnight. When both are given, both
  // must be valid: a wrong time is not dropped in favour of the date.
  const ParseCase cases[] = {
      {"05.03.2024 13:07:09", true, "05.03.2024 13:07:09.000"},
      {"05.03.2024 13:07", true, "05.03.2024 13:07:00.000"},
      {"05.03.2024 13:07:09.045", true, "05.03.2024 13:07:09.045"},
      {"05.03.2024", true, "05.03.2024 00:00:00.000"},
      {"05.03.24 1:00 PM", true, "05.03.2024 13:00:00.000"},
      {"05.03 10:00", true, "05.03.2025 10:00:00.000"},
      {"13:07", true, "30.12.1899 13:07:00.000"},  // a time alone
      {"29.12.1899 06:00", true, "29.12.1899 06:00:00.000"},
      {"05.03.2024 25:00", false, ""}, {"05.03.2024 13", false, ""}, {"05.03.2024 13:07 x", false, ""},
      {"31.02.2024 10:00", false, ""}, {"05.03.2024T13:07", false, ""}, {"", false, ""},
      {"not a date", false, ""},
  };
  CheckParse(std::begin(cases), std::end(cases), ParseDateTime, TFormatSettings::Russian());
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDateTime("29.12.1899 06:00", v));
  // Checks the stored number: the parser has to compose date and time, since adding 0.25 to -1
  // would give -0.75, which is another day.
  EXPECT_EQ(v, -1.25);
}

TEST(StrToDateTime, ErrorsNameTheTextAndTheKind) {
  // The message quotes the input as it came, even when empty, and names the kind of value that was
  // asked for.
  EXPECT_EQ(ConvertErrorOf([] { StrToDate("32.01.2024"); }), "'32.01.2024' is not a valid date");
  EXPECT_EQ(ConvertErrorOf([] { StrToTime("25:00"); }), "'25:00' is not a valid time");
  EXPECT_EQ(ConvertErrorOf([] { StrToDateTime("x"); }), "'x' is not a valid date and time");
  EXPECT_EQ(ConvertErrorOf([] { StrToDateTime(""); }), "'' is not a valid date and time");
  EXPECT_EQ(StrToDate("05.03.2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToTime("12:00"), 0.5);
  EXPECT_EQ(StrToDateTime("05.03.2024 12:00"), EncodeDate(2024, 3, 5) + 0.5);
}

TEST(StrToDateTime, ReadsBackWhatDateTimeToStrWrites) {
  // Whole seconds only, because the written text has no milliseconds. Two of the dates lie before
  // day zero, where the sign of the time matters.
  for (TDateTime v : {DT(2024, 3, 5), DT(2024, 3, 5, 13, 7, 9), DT(1, 1, 1, 23, 59, 59), DT(9999, 12, 31, 0, 0, 1),
                      DT(1899, 12, 29, 6), DT(1812, 9, 7, 18, 30)}) {
    SCOPED_TRACE(Full(v));
    // Exact equality is intended: reading must rebuild the very same double, not merely a close
    // one.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v, TFormatSettings::Invariant()), TFormatSettings::Invariant()), v);
  }
}

// ---- clock ----

TEST_F(FixedClock, NowDateAndTimeReadTheInstalledSource) {
  EXPECT_EQ(Now(), FixedNow());
  EXPECT_EQ(Date(), 45823.0);
  // The tolerance is four units in the last place of 10/24, about 2e-16, but adding 45823 has
  // already cost some 2e-12. Merely subtracting the day would miss it, so the time has to come
  // back rounded.
  EXPECT_DOUBLE_EQ(Time(), 10.0 / 24);
}

TEST(DateTime, NowIsTheLocalSystemTime) {
  SetDateTimeSource(nullptr);
  const std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  // tm counts years from 1900 and months from 0. A leap second, 60, is lowered to 59 because
  // EncodeTime would refuse it. Plain addition is fine for dates after day zero.
  const TDateTime expected = EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
                             EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec > 59 ? 59 : lt.tm_sec, 0);
  // Five seconds allow for the dropped fraction and for the delay between the two clock readings.
  EXPECT_NEAR(Now(), expected, 5.0 / 86400);
  const TDateTime d1 = Date();
  const TDateTime n = Now();
  // Read again after Now so that midnight may pass in between: n is at least d1 and less than the
  // end of d2, whichever day it falls on.
  const TDateTime d2 = Date();
  EXPECT_EQ(d1, std::floor(d1));
  EXPECT_GE(n, d1);
  EXPECT_LT(n, d2 + 1);
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
}  // namespace qor
