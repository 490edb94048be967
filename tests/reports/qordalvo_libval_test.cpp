/*
 * Checks conversions between report text, raw bytes and variants: numbers, dates, ranges, day
 * names and durations, recoding between code pages, and little-endian reads from a buffer. Most
 * tests walk a table and stream the input text into the assertion, so a failure names its row.
 * Results are compared as display text in the process settings, where the decimal separator is a
 * comma, while the parsers under test take a point. Tests built on the fixture replace the process
 * date source first and clear it afterwards, because short date texts take their missing parts
 * from the current date.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"
#include "platform/rtl/variant.h"
#include "tests/reports/dstr.h"
#include "reports/language/qordalvo_libval.h"

namespace qor {
namespace {

using test::D;

// Dates relative to "today" are pinned to 15.06.2024.
TDateTime Pinned() { return EncodeDate(2024, 6, 15); }
class PinnedToday : public ::testing::Test {
 protected:
  void SetUp() override { SetDateTimeSource(Pinned); }
  // The source set in SetUp outlives the fixture object, so it is cleared here; otherwise later
  // tests in the same process would still see the fixed date.
  void TearDown() override { SetDateTimeSource(nullptr); }
};

TEST(ReportValues, FloatsUseThePointWhateverTheLocale) {
  // A precondition: only when the process itself uses a comma does parsing "12.5" prove that the
  // setting is ignored, so the test stops here if it does not hold.
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(StrToFloatDot("12.5"), 12.5);
  EXPECT_EQ(StrToFloatDot("-1e3"), -1000.0);
  EXPECT_THROW(StrToFloatDot("12,5"), EConvertError);
  EXPECT_THROW(StrToFloatDot("abc"), EConvertError);
  EXPECT_EQ(FloatToStrDot(1.5), "1.5");
  DStr s = "x=";
  AppendFloatDot(s, -0.25);
  EXPECT_EQ(s, "x=-0.25");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');  // the process setting is never switched
}

// The type is deduced from the text alone. Blanks around it are dropped first, words such as null,
// true and date match in either case, and whatever fits no form stays a string instead of raising
// an error.
TEST(ReportValues, TextToVariantTable) {
  struct Case {
    const char* text;
    TVarType type;
    const char* shown;  // VarToStr of the result (process settings: decimal ",")
  };
  // Quotes are removed only as a pair: 'quoted text' loses both, while 'open only keeps its single
  // one. An integer above 2147483647 moves to the wider type, so 9999999999 gives varInt64 and not
  // a double or a text.
  const Case cases[] = {
      {" 12 ", varInteger, "12"},
      {"-7", varInteger, "-7"},
      {"12.5", varDouble, "12,5"},
      {"null", varNull, ""},
      {" True", varBoolean, "True"},
      {"FALSE", varBoolean, "False"},
      {"DATE: 31.12.2020", varDate, "31.12.2020"},
      {"date:1.2.2021", varDate, "01.02.2021"},
      {"DATE: 31.02.2020", varString, "DATE: 31.02.2020"},   // no such date: the text
      {" 'quoted text' ", varString, "quoted text"},
      {"'open only", varString, "'open only"},
      {"it's", varString, "it's"},
      {"12a", varString, "12a"},
      {"1.2.3", varString, "1.2.3"},                       // a point but no number: still a text
      {"file.txt", varString, "file.txt"},
      {"", varString, ""},
      {"9999999999", varInt64, "9999999999"},
  };
  for (const Case& c : cases) {
    Variant v = TextToVariant(c.text);
    EXPECT_EQ(VarType(v), c.type) << c.text;
    EXPECT_EQ(VarToText(v), c.shown) << c.text;
  }
  // An unassigned variant reads as empty text, just as Null does in the table.
  EXPECT_EQ(VarToText(Unassigned()), "");
}

// Here the field type decides the result, not the look of the text. Empty text becomes Null for
// the number and boolean types, and small integers and currency come back as plain varInteger and
// varDouble.
TEST(ReportValues, TextToTypedVariantTable) {
  struct Case {
    const char* text;
    TFieldType type;
    bool trim;
    TVarType vtype;
    const char* shown;
  };
  // For a boolean, a word other than true gives False and not an error, as "yes" shows. The trim
  // flag also governs the quotes: with it, "  ' padded '  " loses the outer blanks, the quotes and
  // the inner blanks; without it the text is kept whole. The word null gives Null even when trim
  // is off.
  const Case cases[] = {
      {"", ftInteger, true, varNull, ""},
      {" 42 ", ftSmallint, true, varInteger, "42"},
      {"null", ftString, false, varNull, ""},
      {"", ftBoolean, true, varNull, ""},
      {"true", ftBoolean, true, varBoolean, "True"},
      {"yes", ftBoolean, true, varBoolean, "False"},
      {"1.25", ftCurrency, true, varDouble, "1,25"},
      {"", ftFloat, false, varNull, ""},
      {"31.12.2020", ftDateTime, true, varDate, "31.12.2020"},
      {"31.12.2020 10:30", ftDate, true, varDate, "31.12.2020 10:30:00"},
      {"no date", ftDateTime, true, varNull, ""},         // unreadable: Null, not 30.12.1899
      {"  ' padded '  ", ftString, true, varString, "padded"},
      {"  ' padded '  ", ftString, false, varString, "  ' padded '  "},
      {" plain ", ftMemo, true, varString, "plain"},
  };
  for (const Case& c : cases) {
    Variant v = TextToTypedVariant(c.text, c.type, c.trim);
    EXPECT_EQ(VarType(v), c.vtype) << c.text;
    EXPECT_EQ(VarToText(v), c.shown) << c.text;
  }
  EXPECT_EQ(VarToText(TextToTypedVariant(D(" Текст "), ftString, true)), D("Текст"));
  // Unreadable numbers raise, whereas an unreadable date in the table above quietly gives Null, so
  // callers need to handle the two differently.
  EXPECT_THROW(TextToTypedVariant("12x", ftInteger, true), EConvertError);
  EXPECT_THROW(TextToTypedVariant("1,5", ftFloat, true), EConvertError);

  // A one-letter prefix overrides the field type passed in: "i:15" is an integer even for a string
  // field, and "s:15" stays text for an integer field. Without a prefix the field type decides, as
  // the last check shows.
  EXPECT_EQ(VarType(PrefixedTextToVariant("i:15", ftString, true)), varInteger);
  EXPECT_EQ(VarType(PrefixedTextToVariant("b:TRUE", ftString, true)), varBoolean);
  EXPECT_EQ(VarType(PrefixedTextToVariant("f:2.5", ftString, true)), varDouble);
  EXPECT_EQ(VarType(PrefixedTextToVariant("d:01.02.2021", ftString, true)), varDate);
  EXPECT_EQ(VarToText(PrefixedTextToVariant("s:15", ftInteger, true)), "15");
  EXPECT_EQ(VarType(PrefixedTextToVariant("I:15", ftString, true)), varString);  // lower case only
  EXPECT_EQ(VarType(PrefixedTextToVariant("15", ftInteger, true)), varInteger);
}

// A single number counts as a range with equal ends, so "5" gives 5 and 5. Blanks around the
// numbers and the dash are accepted, but a missing or non-numeric end fails.
TEST(ReportValues, IntRanges) {
  struct Case {
    const char* text;
    bool ok;
    int a, b;
  };
  const Case cases[] = {{"3-7", true, 3, 7}, {" 3 - 7 ", true, 3, 7}, {"5", true, 5, 5},
                        {"a-7", false, 0, 0}, {"3-", false, 0, 0},    {"", false, 0, 0}};
  for (const Case& c : cases) {
    int a = 0, b = 0;
    EXPECT_EQ(ParseIntRange(c.text, a, b), c.ok) << c.text;
    // The outputs are compared only on success; the test fixes no value for them after a failure.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(a, b), std::make_pair(c.a, c.b)) << c.text;
    }
  }
}

TEST(ReportValues, DayNamesAndDurations) {
  // The first argument picks the full name or the short one. 16.06.2024 is a Sunday and the 17th a
  // Monday.
  EXPECT_EQ(DayOfWeekName(true, EncodeDate(2024, 6, 16)), D("воскресенье"));
  EXPECT_EQ(DayOfWeekName(false, EncodeDate(2024, 6, 17)), D("пн"));
  // The fraction 0.75 is 18:00 on the same day, so the time part must not push the name to the
  // next day.
  EXPECT_EQ(DayOfWeekName(true, EncodeDate(2024, 6, 22) + 0.75), D("суббота"));
  // The input is in milliseconds: 90061000 = 86400000 + 3600000 + 60000 + 1000, one of each unit.
  EXPECT_EQ(DurationToText(90061000), D("1 дн 1 ч 1 мин 1 сек"));
  EXPECT_EQ(DurationToText(3600000), D("1 ч"));
  // Units that come to zero are left out, here the hours and minutes between the days and the
  // seconds.
  EXPECT_EQ(DurationToText(2 * 86400000LL + 5000), D("2 дн 5 сек"));
  // Less than a whole second leaves no unit to write, so the text is empty; negative durations
  // give the same.
  EXPECT_EQ(DurationToText(999), "");
  EXPECT_EQ(DurationToText(-5000), "");
}

TEST_F(PinnedToday, ParseDateTextTable) {
  struct Case {
    const char* text;
    bool dayMode;
    int y, m, d;  // 0: false expected
  };
  // Without separators the number of digits picks the form. In day mode "5" takes month and year
  // from the pinned date, "0502" is day 5 of month 2, and three digits fit no form. In month mode
  // "0121" is month 01 of year 21, so "1900" fails because there is no month 19. A number too
  // large for a 32-bit integer is refused, not wrapped.
  const Case cases[] = {
      {"5", true, 2024, 6, 5},
      {"0502", true, 2024, 2, 5},
      {"050221", true, 2021, 2, 5},
      {"05022021", true, 2021, 2, 5},
      {"5.2", true, 2024, 2, 5},
      {"5/2/21", true, 2021, 2, 5},
      {" 5 2 2021 ", true, 2021, 2, 5},
      {"5-2-2021.", true, 2021, 2, 5},     // one trailing separator is dropped
      {"29.02.2024", true, 2024, 2, 29},
      {"29.02.1900", true, 0, 0, 0},       // passes the day check, fails the calendar
      {"31.4", true, 0, 0, 0},
      {"0121", false, 2021, 1, 1},
      {"1900", false, 0, 0, 0},
      {"3", false, 2024, 3, 1},
      {"012021", false, 2021, 1, 1},
      {"3.21", false, 2021, 3, 1},
      {"15.3.2021", false, 2021, 3, 1},    // the day is always 1 for a month
      {"", true, 0, 0, 0},
      {".5", true, 0, 0, 0},
      {"5..", true, 0, 0, 0},
      {"1.2.3.4", true, 0, 0, 0},
      {"123", true, 0, 0, 0},
      {"5a", true, 0, 0, 0},
      {"5..6", true, 0, 0, 0},
      {"99999999999.1", true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The start value matches no date in the table, so a parser that returns true without storing
    // a date is still caught.
    TDateTime dt = -1;
    bool ok = ParseDateText(c.text, c.dayMode, false, dt);
    // The year doubles as the expected outcome: zero marks a row that must be refused.
    EXPECT_EQ(ok, c.y != 0) << c.text;
    // Testing the year again keeps EncodeDate from being called with zeros when the parser wrongly
    // accepts a text.
    if (ok && c.y != 0) {
      EXPECT_EQ(dt, EncodeDate(c.y, c.m, c.d)) << c.text;
    }
  }
}

// Show receives only the message, so the text is kept at namespace scope where the test can read
// it. It holds just the latest message and has to be cleared before each call that is to be judged
// by it.
std::string Shown;
void Show(const std::string& m) { Shown = m; }

TEST_F(PinnedToday, ParseDateTextMessages) {
  DalvoShowErrorHook = Show;
  TDateTime dt = 0;
  std::string msg;  // messages are UTF-8
  Shown.clear();
  // April has 30 days. The year in the expected message, 2024, comes from the pinned date because
  // the text gives none.
  EXPECT_FALSE(ParseDateText("31.4", true, true, dt, &msg));
  EXPECT_EQ(Shown, msg);
  EXPECT_EQ(msg,
            "Неправильная дата: \"31.4\"\nДаты 31.4.2024 не существует\n\nНаберите дату в одном из "
            "следующих форматов:\n        Д\n        ДДММ\n        ДДММГГ\n        ДДММГГГГ\n        или "
            "через любые разделители (пробел . , / \\ * - +):\n        Д.М\n        Д.М.Г");
  Shown.clear();
  // Month mode fails on the format here, so the message lists month forms instead of the day forms
  // checked above.
  EXPECT_FALSE(ParseDateText("x1", false, false, dt, &msg));
  EXPECT_EQ(Shown, "");  // not shown without ShowErrors
  EXPECT_TRUE(msg.starts_with("Неправильный формат даты: \"x1\"\n\nНаберите"));
  EXPECT_NE(msg.find("        ММГГГГ\n"), std::string::npos);
  EXPECT_NE(msg.find("        М.Г\n"), std::string::npos);
  // A marker text tells a message left alone from one that was emptied.
  msg = "untouched";
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_FALSE(ParseDateText("29.02.1900", true, true, dt, &msg));
  EXPECT_EQ(msg, "untouched");  // a calendar failure has no message
  // The hook belongs to the process, so it is taken out before other tests run.
  DalvoShowErrorHook = nullptr;
}

// Each recode table, checked byte by byte against the code pages themselves: a character the
// target has goes to its code there; the rest are the look-alikes.
TEST(RecodeTables, CharactersTheTargetHasKeepTheirIdentity) {
  struct Dir {
    TEncodingToEncoding e;
    int from, to;
  };
  const Dir dirs[] = {{eeAnsiToDOS, CP_WIN1251, CP_OEM866},   {eeKoi8RToAnsi, CP_KOI8R, CP_WIN1251},
                      {eeKoi8UToAnsi, CP_KOI8U, CP_WIN1251},  {eeOemDosToAnsi, CP_OEM866, CP_WIN1251},
                      {eeIsoToAnsi, CP_ISO88595, CP_WIN1251}};
  for (const Dir& d : dirs) {
    const TRecodeTable& t = RecodeTables[d.e];
    int lookalikes = 0;
    for (int b = 0; b < 256; ++b) {
      // The lower half is ASCII in these code pages and has to map onto itself. Skipping it here
      // also means that a "?" found below can only stand for a character the target lacks.
      if (b < 128) {
        EXPECT_EQ(t[static_cast<std::size_t>(b)], b);
        continue;
      }
      // The expected code is found by way of Unicode: byte 225 of KOI8-R is А, which Windows-1251
      // holds at 192, so entry 225 must be 192.
      char32_t c = CodePageCharToUnicode(static_cast<unsigned char>(b), d.from);
      std::string u8;
      AppendUtf8(u8, c);
      std::string target = Utf8ToCodePage(u8, d.to);
      // The no-break space and the control characters 0x80 to 0x9F count as look-alikes even where
      // the target has them, because the tables may replace them, for instance by a plain space.
      bool has = target != "?" && c != 0xA0 && !(c >= 0x80 && c < 0xA0);
      if (d.e == eeKoi8UToAnsi && (b == 174 || b == 190)) has = false;  // ў and Ў instead
      if (has)
        EXPECT_EQ(t[static_cast<std::size_t>(b)], static_cast<unsigned char>(target[0])) << d.e << " byte " << b;
      else
        ++lookalikes;
    }
    // Guards the test itself: if no byte reached the other branch, the test for a missing
    // character would not be working.
    EXPECT_GT(lookalikes, 0) << d.e;
  }
}

TEST(RecodeTables, LookAlikes) {
  // The entry is widened to int so that comparisons with numbers and characters are plain and
  // failures print a number.
  auto at = [](TEncodingToEncoding e, int b) { return int(RecodeTables[e][static_cast<std::size_t>(b)]); };
  // Windows-1251 to KOI8: one table for both, letters to KOI8-R, a few signs.
  EXPECT_EQ(RecodeTables[eeAnsiToKoi8R], RecodeTables[eeAnsiToKoi8U]);
  EXPECT_EQ(at(eeAnsiToKoi8R, 192), 225);  // А
  EXPECT_EQ(at(eeAnsiToKoi8R, 168), 179);  // Ё
  EXPECT_EQ(at(eeAnsiToKoi8R, 184), 163);  // ё
  EXPECT_EQ(at(eeAnsiToKoi8R, 160), 32);
  EXPECT_EQ(at(eeAnsiToKoi8R, 185), 151);
  EXPECT_EQ(at(eeAnsiToKoi8R, 178), 178);  // І passes unchanged
  // Windows-1251 to DOS.
  EXPECT_EQ(at(eeAnsiToDOS, 192), 128);
  for (int b : {128, 129, 131, 136, 138, 140, 144, 152, 154, 156, 159, 163, 165, 178, 180, 188, 190})
    EXPECT_EQ(at(eeAnsiToDOS, b), '_') << b;
  // Three signs go to codes below 32, namely 149 to 7, 167 to 21 and 182 to 20, so recoded text
  // can hold control codes that DOS fonts draw as signs.
  const std::pair<int, int> dos[] = {{130, '\''}, {145, '\''}, {146, '\''}, {132, '"'}, {147, '"'}, {148, '"'},
                                     {133, ':'},  {137, '%'},  {139, '<'},  {171, '<'}, {155, '>'}, {187, '>'},
                                     {150, '-'},  {151, '-'},  {173, '-'},  {153, 'T'}, {169, 'c'}, {174, 'R'},
                                     {177, '+'},  {149, 7},    {167, 21},   {182, 20},  {134, 197}, {135, 216},
                                     {166, 179},  {172, 191},  {181, 231}};
  for (auto [b, want] : dos) EXPECT_EQ(at(eeAnsiToDOS, b), want) << b;
  // Box drawing and signs into Windows-1251, the same look-alike in every table.
  const std::pair<int, int> oem[] = {{0xC4, '-'}, {0xB3, 166}, {0xC5, '+'}, {0xC2, 'T'}, {0xC0, 'L'},
                                     {0xBF, 172}, {0xC9, 227}, {0xCD, '='}, {0xFB, 'v'}, {0xF9, 149},
                                     {0xFF, 32},  {0xDB, '-'}, {0xBA, 166}};
  for (auto [b, want] : oem) EXPECT_EQ(at(eeOemDosToAnsi, b), want) << b;
  // The same characters sit at other bytes than in code page 866: the root sign is 0xFB there and
  // 0x96 here, and both become v.
  const std::pair<int, int> koi[] = {{0x80, '-'}, {0x81, 166}, {0x8A, '+'}, {0x93, '?'}, {0x96, 'v'},
                                     {0x95, 149}, {0x9A, 32},  {0x9D, '?'}, {0xA0, '='}, {0xA5, 227}};
  for (auto [b, want] : koi) EXPECT_EQ(at(eeKoi8RToAnsi, b), want) << b;
  EXPECT_EQ(at(eeKoi8UToAnsi, 174), 0xA2);  // ў
  EXPECT_EQ(at(eeKoi8UToAnsi, 190), 0xA1);  // Ў
  EXPECT_EQ(at(eeKoi8UToAnsi, 0xA4), 0xBA);  // є
  EXPECT_EQ(at(eeKoi8RToAnsi, 174), '-');    // ╝ in KOI8-R
  // This range holds control codes in ISO 8859-5, so it turns into question marks, with byte 152
  // passing through as the one exception.
  for (int b = 128; b < 160; ++b) EXPECT_EQ(at(eeIsoToAnsi, b), b == 152 ? 152 : '?') << b;
  EXPECT_EQ(at(eeIsoToAnsi, 160), 32);
}

TEST(RecodeTables, RecodeStrAndNames) {
  const std::string dos = Utf8ToOem("Аб1 z");  // code page 866 bytes
  // The expected string is built from pointer and length, so the code page 866 bytes are taken as
  // they are.
  EXPECT_EQ(RecodeStr(D("Аб1 z"), eeAnsiToDOS), DStr(dos.data(), dos.size()));
  const std::string koi = Utf8ToCodePage("Привет", CP_KOI8R);  // KOI8-R bytes, as a data file holds them
  EXPECT_EQ(RecodeStr(DStr(koi.data(), koi.size()), eeKoi8RToAnsi), D("Привет"));
  // Ё survives the round trip: 168 becomes 179 in KOI8-R and then 168 again.
  EXPECT_EQ(RecodeStr(RecodeStr(D("Ёлка"), eeAnsiToKoi8R), eeKoi8RToAnsi), D("Ёлка"));
  EXPECT_EQ(StrToEncodingToEncoding("ansi2koi8r"), eeAnsiToKoi8R);
  EXPECT_EQ(StrToEncodingToEncoding("ANSI2KOI8U"), eeAnsiToKoi8U);
  EXPECT_EQ(StrToEncodingToEncoding("Koi8R2Ansi"), eeKoi8RToAnsi);
  EXPECT_EQ(StrToEncodingToEncoding("KOI8U2ANSI"), eeKoi8UToAnsi);
  EXPECT_EQ(StrToEncodingToEncoding("OEMDOS2ANSI"), eeOemDosToAnsi);
  EXPECT_EQ(StrToEncodingToEncoding("ANSI2DOS"), eeAnsiToDOS);
  // An unknown word falls back to the same value as ANSI2DOS, so the result alone does not tell
  // the two apart.
  EXPECT_EQ(StrToEncodingToEncoding("ISO2ANSI"), eeAnsiToDOS);  // not a word of the list
}

// Positions count from 1. ReadUIntLE and ReadUnicodeBytes take the first and last byte, both
// included, so 1 and 2 mean two bytes, and a last position just before the first means none.
TEST(BinaryReaders, LittleEndianWithinTheBuffer) {
  std::string buf = {'\x01', '\x02', '\x03', '\x04', '\xFF', '\xFF', '\xFF', '\xFF'};
  EXPECT_EQ(ReadInt32At(buf, 1), 0x04030201);
  EXPECT_EQ(ReadInt32At(buf, 5), -1);
  EXPECT_EQ(ReadUIntLE(buf, 1, 2), 0x0201u);
  EXPECT_EQ(ReadUIntLE(buf, 1, 8), 0xFFFFFFFF04030201ull);
  EXPECT_EQ(ReadUIntLE(buf, 3, 2), 0u);
  EXPECT_TRUE(ReadBoolAt(buf, 1));
  // The string is built by count, since a literal would end at its zero byte and give an empty
  // buffer.
  EXPECT_FALSE(ReadBoolAt(std::string(1, '\0'), 1));

  double x = 1.5;
  std::string dbl(8, '\0');
  std::memcpy(dbl.data(), &x, 8);
  EXPECT_EQ(ReadDoubleAt(dbl, 1), 1.5);
  EXPECT_EQ(ReadFloat8Date(dbl, 1, 100.0), 101.5);
  // 2 days and 150 ticks of 1/300 s past the base.
  std::string ds = {'\x02', 0, 0, 0, '\x96', 0, 0, 0};
  // A day has 86400 * 300 = 25920000 ticks. The first four bytes add 2 days to the base 10, and
  // the next four, 0x96 = 150, add the fraction.
  EXPECT_DOUBLE_EQ(ReadDaysSecs300Date(ds, 1, 10.0), 12.0 + 150 / 25920000.0);
  std::string w = {'A', 0, '\x10', '\x04', 'z'};  // "AА" in UTF-16LE and one odd byte
  EXPECT_EQ(ReadUnicodeBytes(w, 1, 5), D("AА"));
  EXPECT_EQ(ReadUnicodeBytes(w, 3, 2), "");

  // Too few bytes raise the conversion error, never read past the buffer.
  EXPECT_THROW(ReadInt32At(buf, 6), EConvertError);
  // Position 0 lies before the first byte and is refused like one past the end. The call above
  // fails because it needs bytes 6 to 9 of a buffer of 8.
  EXPECT_THROW(ReadInt32At(buf, 0), EConvertError);
  EXPECT_THROW(ReadDoubleAt(buf, 2), EConvertError);
  EXPECT_THROW(ReadUIntLE(buf, 7, 9), EConvertError);
  EXPECT_THROW(ReadUIntLE(std::string(16, 'x'), 1, 9), EConvertError);  // wider than 64 bits
  EXPECT_THROW(ReadBoolAt(buf, 9), EConvertError);
  EXPECT_THROW(ReadUnicodeBytes(w, 4, 7), EConvertError);
  EXPECT_THROW(ReadDaysSecs300Date(buf, 2, 0), EConvertError);
}

TEST(ReportValues, DataFileSettings) {
  EXPECT_EQ(DalvoDateTimeSettings.ShortDateFormat, "yyyy/mm/dd hh:nn:ss");
  EXPECT_EQ(DalvoDateSettings.ShortDateFormat, "yyyy/mm/dd");
  EXPECT_EQ(DalvoDateSettings.DateSeparator, '.');
  EXPECT_EQ(DalvoDateTimeSettings.TimeSeparator, ':');
  // The slash in the format stands for the DateSeparator of the settings, which is a point, so the
  // date is written with points.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", EncodeDate(2021, 2, 5), DalvoDateSettings), "2021.02.05");
}

}  // namespace
}  // namespace qor
