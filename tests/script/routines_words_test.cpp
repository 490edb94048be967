/*
 * Checks the text, number and date helpers, mostly with tables of input and expected output.
 * Amounts in words come first, then fixed-width numbers, dates, list splitting and joining, number
 * parsing, escaping and name codes. The tests do not depend on one another; the one piece of
 * shared state they change is the clock, which the time-stamp test replaces and resets. Texts are
 * UTF-8, and several cases use Cyrillic to show that positions and lengths count characters, not
 * bytes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(AmountInWords, LongFormGendersPluralsAndGroups) {
  struct Case {
    double amount;
    const char* words;
  } cases[] = {
      {0, "Рублей"},
      {1, "Один рубль"},
      {2, "Два рубля"},
      {4, "Четыре рубля"},
      {5, "Пять рублей"},
      {11, "Одиннадцать рублей"},
      {14, "Четырнадцать рублей"},
      {21, "Двадцать один рубль"},
      {22, "Двадцать два рубля"},
      {101, "Сто один рубль"},
      {112, "Сто двенадцать рублей"},
      {999, "Девятьсот девяносто девять рублей"},
      {1000, "Одна тысяча рублей"},
      {2000, "Две тысячи рублей"},
      {5000, "Пять тысяч рублей"},
      {11000, "Одиннадцать тысяч рублей"},
      {21001, "Двадцать одна тысяча один рубль"},
      {1000000, "Один миллион  рублей"},  // empty groups keep their blanks
      {2000000, "Два миллиона  рублей"},
      {1000001, "Один миллион  один рубль"},  // the empty thousands leave two blanks
      {3000000000.0, "Три миллиарда   рублей"},
      {5000000000.0, "Пять миллиардов   рублей"},
      {999999999999.0,
       "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот девяносто "
       "девять тысяч девятьсот девяносто девять рублей"},
      // Units word 0 is a blank, so a round ten keeps two blanks before the unit word.
      {20, "Двадцать  рублей"},
      {1.99, "Один рубль"},  // no kopecks in the long form
  };
  // The comparison is exact, double blanks included, so tidying the spacing in the routine would
  // fail here.
  for (const Case& c : cases) EXPECT_EQ(BuildCurrencyString(false, c.amount), c.words) << c.amount;
}

TEST(AmountInWords, ShortFormKopecksFeminineAndBadAmounts) {
  EXPECT_EQ(BuildCurrencyString(true, 1234.5), "Руб. Одна тысяча двести тридцать четыре Коп. 50");
  EXPECT_EQ(BuildCurrencyString(true, 0.07), "Руб.  Коп. 07");  // no words: their trailing blank stays
  // Feminine units and the caller's forms.
  TWordForms kopecks{" копейка", " копейки", " копеек"};
  EXPECT_EQ(AmountToWords(21, "", "", kopecks, false, false), "Двадцать одна копейка");
  EXPECT_EQ(AmountToWords(2, "Итого: ", ".", kopecks, false, false), "Итого: Две копейки .");
  // The last flag changes the gender of the number alone: 2 turns from "Две" to "Два", while the
  // unit still comes from the caller's forms.
  EXPECT_EQ(AmountToWords(2, "", "", kopecks, false, true), "Два копейки");
  // Negative amounts give an empty text in both forms, unlike amounts that are too large, which
  // raise an error.
  EXPECT_EQ(BuildCurrencyString(false, -1), "");
  EXPECT_EQ(BuildCurrencyString(true, -0.5), "");
  // Past twelve digits the groups would shift: an error, not wrong words.
  const struct {
    double amount;
    const char* shown;
  } bigs[] = {{1e12, "1000000000000.00"}, {999999999999.996, "1000000000000.00"}, {5e15, "5000000000000000.00"}};
  // 999999999999.996 is below 1e12 but becomes 1000000000000.00 at two decimals, so it is refused
  // as well: the limit holds for the rounded amount.
  for (const auto& b : bigs)
    EXPECT_EQ(ErrorOf<EConvertError>([&] { BuildCurrencyString(false, b.amount); }),
              std::string("Сумма прописью: сумма ") + b.shown + " больше 999 999 999 999,99")
        << b.amount;
  // NaN compares false with any bound, so a range check alone would not catch it; it has a message
  // of its own.
  EXPECT_EQ(ErrorOf<EConvertError>([] { BuildCurrencyString(false, std::nan("")); }),
            "Сумма прописью: недопустимое число");
}

TEST(AmountInWords, FixedWidthNumberTexts) {
  // The whole part is right-aligned in twelve places, followed by a dash and two digits of
  // kopecks.
  EXPECT_EQ(BuildCurrencyNumString(true, 1234.5), "        1234-50");
  // Without kopecks the amount is rounded, 1234.5 to 1235, and closed with "=". The long form in
  // words drops the fraction instead, as its 1.99 case shows.
  EXPECT_EQ(BuildCurrencyNumString(false, 1234.5), "        1235=");
  EXPECT_EQ(BuildCurrencyNumString(false, 7), "           7=");
  EXPECT_EQ(FloatToTextOrEmpty(0), "");
  EXPECT_EQ(FloatToTextOrEmpty(2.5), "           2.50");
  EXPECT_EQ(FormatFloatOrEmpty(0), "");
  EXPECT_EQ(FormatFloatOrEmpty(1234.5), "1 234,50");
}

TEST(DatesInWords, MonthsAndDays) {
  EXPECT_EQ(GetMonthStr(EncodeDate(2024, 5, 9)), "май 2024");
  EXPECT_EQ(MonthName(EncodeDate(2024, 12, 1)), "декабрь");
  EXPECT_EQ(BuildDateString(EncodeDate(2024, 3, 5)), "5 марта 2024 г.");
  struct Case {
    int day;
    const char* words;
  } cases[] = {{1, "первое"},  {5, "пятое"},           {10, "десятое"},    {13, "тринадцатое"},
               {20, "двадцатое"}, {21, "двадцать первое"}, {30, "тридцатое"}, {31, "тридцать первое"}};
  // Only the last word of a compound day is an ordinal: 21 is "двадцать первое", while 20 and 30
  // are single ordinals.
  for (const Case& c : cases)
    EXPECT_EQ(DateToWords(EncodeDate(2023, 1, c.day)), std::string(c.words) + " января 2023 года") << c.day;
}

TEST(DateArithmetic, MonthBoundsAndIndexes) {
  // The fraction 0.75 is a time of day, 18:00. The three results below are whole dates, so it has
  // to be dropped.
  TDateTime d = EncodeDate(2024, 2, 10) + 0.75;
  EXPECT_EQ(BeginOfYear(d), EncodeDate(2024, 1, 1));
  EXPECT_EQ(BeginOfMonth(d), EncodeDate(2024, 2, 1));
  EXPECT_EQ(EndOfPrevMonth(d), EncodeDate(2024, 1, 31));
  for (int day = 1; day <= 29; ++day) EXPECT_EQ(EndOfMonth(EncodeDate(2024, 2, day)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(EndOfMonth(EncodeDate(2023, 2, 28)), EncodeDate(2023, 2, 28));
  EXPECT_EQ(EndOfMonth(EncodeDate(2023, 12, 31)), EncodeDate(2023, 12, 31));
  EXPECT_EQ(BeginOfNextMonth(EncodeDate(2023, 12, 5)), EncodeDate(2024, 1, 1));
  // Both ends count: 29 - 10 + 1 = 20 in a leap February.
  EXPECT_EQ(DaysToMonthEnd(EncodeDate(2024, 2, 10)), 20);
  // The count starts at the first date when it lies in the month of the second: 29 - 15 + 1 = 15.
  // In the next case March 15 is past that month, so the count runs from February 10 and gives 20.
  EXPECT_EQ(DaysToMonthEndFrom(EncodeDate(2024, 2, 15), EncodeDate(2024, 2, 10)), 15);
  EXPECT_EQ(DaysToMonthEndFrom(EncodeDate(2024, 3, 15), EncodeDate(2024, 2, 10)), 20);
  // The index is year * 12 + month - 1 and ignores the day, so January is the multiple of 12 and
  // adding 11 reaches December of the same year.
  EXPECT_EQ(MonthIndex(EncodeDate(2024, 1, 31)), 2024 * 12);
  EXPECT_EQ(MonthIndexToDate(2024 * 12 + 11), EncodeDate(2024, 12, 1));
  // 1.30 reads as 1 hour 30 minutes, not as a decimal fraction, which makes 1.5 hours. The
  // tolerance is there because 1.30 has no exact binary form.
  EXPECT_NEAR(HourMinuteToHours(1.30), 1.5, 1e-9);
  EXPECT_NEAR(HoursToHourMinute(1.5), 1.30, 1e-9);
  EXPECT_EQ(WeekDayMondayFirst(EncodeDate(2024, 5, 6)), 1);  // a Monday
  EXPECT_EQ(WeekDayMondayFirst(EncodeDate(2024, 5, 12)), 7);
}

TEST(TextHelpers, WordsOfAText) {
  struct Case {
    const char* s;
    const char* sep;
    int i;
    const char* word;
  } cases[] = {
      {"a;b;c", ";", 1, "a"},      {"a;b;c", ";", 0, "a"},     {"a;b;c", ";", 3, "c"}, {"a;b;c", ";", 4, ""},
      {"abc", ";", 1, "abc"},      {"abc", ";", 2, ""},        {"a;;c", ";", 2, ""},   {"a;;c", ";", 3, "c"},
      // Only the first character of a longer separator is stepped over.
      {"x::y::z", "::", 2, ":y"},  {"x::y::z", "::", 3, ":z"},  {"один, два", ", ", 2, " два"},
      {"ж;з", ";", 2, "з"},        {"abc", "", 2, ""},
  };
  // Words count from 1, 0 answers like 1, and an index past the end gives an empty text.
  for (const Case& c : cases) EXPECT_EQ(GetWord(c.s, c.sep, c.i), c.word) << c.s << " " << c.i;
  // Long lists keep every item.
  std::string list;
  for (int i = 0; i < 500; ++i) list += "item" + std::to_string(i) + ";";
  EXPECT_EQ(GetWord(list, ";", 400), "item399");
  EXPECT_EQ(GetLastWord(list + "end", ";"), "end");
  EXPECT_EQ(GetLastWord("a::b", "::"), ":b");
  EXPECT_EQ(GetLastWord("plain", ";"), "plain");
  EXPECT_EQ(TextBefore("key=value", "="), "key");
  // Without the separator TextBefore returns the whole text, whereas TextBeforeDot returns an
  // empty one for a name without a dot.
  EXPECT_EQ(TextBefore("key", "="), "key");
}

TEST(TextHelpers, NameListsAndJoins) {
  EXPECT_TRUE(CheckNameList("name", "ID;NAME;DATE"));
  EXPECT_TRUE(CheckNameList("id", "ID;NAME"));
  EXPECT_TRUE(CheckNameList("DATE", "ID;NAME;DATE;"));
  // Case is ignored for Cyrillic letters too, so folding ASCII alone would not be enough.
  EXPECT_TRUE(CheckNameList("дата", "ID;ДАТА"));
  // A name has to match a whole item: neither the start nor the tail of NAME counts.
  EXPECT_FALSE(CheckNameList("NAM", "ID;NAME"));
  EXPECT_FALSE(CheckNameList("AME", "ID;NAME"));
  EXPECT_FALSE(CheckNameList("", "ID;NAME"));
  EXPECT_EQ(NameListPos("B", "A;B"), 2u);
  EXPECT_EQ(NameListPos("A", "A;B"), 1u);
  EXPECT_EQ(JoinBySemicolon("a", "b"), "a;b");
  EXPECT_EQ(JoinBySemicolon("a", ""), "a");
  EXPECT_EQ(JoinBySemicolon("", "b"), "b");
  // The flags say which of the two parts take part; a part left out brings no separator with it.
  EXPECT_EQ(JoinBySemicolon("a", "b", false, true), "b");
  EXPECT_EQ(JoinByComma("a", "b"), "a, b");
  EXPECT_EQ(JoinByComma("a", "b", false, false), "");
  // Items count from 0 here, while GetWord counts from 1.
  EXPECT_EQ(GetSemicolonItem("a;b;c", 0), "a");
  EXPECT_EQ(GetSemicolonItem("a;b;c", 2), "c");
  EXPECT_EQ(GetSemicolonItem("a;b;c", 3), "");
  EXPECT_EQ(GetSemicolonItem("a;b;c", -1), "");

  // The empty item in the middle is kept, but the trailing separator does not open a fourth one.
  // The caller owns the returned list.
  TAutoFree<TStringList> items(SplitToStringList("x;;y;", ';'));
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Strings(0), "x");
  EXPECT_EQ(items->Strings(1), "");
  EXPECT_EQ(items->Strings(2), "y");
  // ReadToken moves pos past the token and its separator, so repeated calls walk the text. At the
  // end it goes on returning an empty text.
  std::size_t pos = 0;
  EXPECT_EQ(ReadToken("ab,cd", pos, ','), "ab");
  EXPECT_EQ(ReadToken("ab,cd", pos, ','), "cd");
  EXPECT_EQ(ReadToken("ab,cd", pos, ','), "");
}

TEST(TextHelpers, NumbersInTexts) {
  std::string s;
  ZeroPadInt(42, 6, s);
  EXPECT_EQ(s, "000042");
  // The sign takes one of the six places, leaving five digits. A number longer than the width, as
  // in the next case, is not cut.
  EXPECT_EQ(ZeroPadInt(-42, 6), "-00042");
  EXPECT_EQ(ZeroPadInt(123456, 3), "123456");
  EXPECT_EQ(IncNumStr("0099"), "0100");
  EXPECT_EQ(IncNumStr("9"), "10");
  // This is one past the largest signed 64-bit integer, so the increment must not wrap to a
  // negative number.
  EXPECT_EQ(IncNumStr("9223372036854775807"), "9223372036854775808");
  EXPECT_EQ(IncNumStr("009223372036854775807"), "009223372036854775808");
  EXPECT_EQ(IncNumStr("-1"), "00");  // padded to the text's length
  EXPECT_EQ(ErrorOf<EConvertError>([] { IncNumStr("абв"); }), "'абв' is not a valid integer value");
  EXPECT_TRUE(IsFloatStr("1,5"));
  EXPECT_FALSE(IsFloatStr("1,5x"));
  EXPECT_EQ(TextToFloatDef("x", 7.5), 7.5);
  EXPECT_EQ(TextToIntDef("12", 0), 12);
  EXPECT_EQ(TextToIntDef("1 2", -1), -1);

  double d = 0;
  EXPECT_TRUE(TextToDouble("nan", d));
  // The bits are compared because a NaN is unequal even to itself and isnan would not show the
  // sign bit, which is set in this pattern.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(d), 0xFFF8000000000000ull);
  EXPECT_TRUE(TextToDouble("-Inf", d));
  EXPECT_TRUE(std::isinf(d) && d < 0);
  EXPECT_TRUE(TextToDouble("2,25", d));
  EXPECT_EQ(d, 2.25);
  EXPECT_FALSE(TextToDouble("two", d));
  float f = 0;
  EXPECT_TRUE(TextToSingle("NAN", f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0xFFC00000u);
  EXPECT_TRUE(TextToSingle("inf", f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0x7F800000u);
  // Starting at -1 proves that the empty text really writes a zero instead of leaving the variable
  // alone.
  std::int64_t cur = -1;
  EXPECT_TRUE(TextToCurrency("", cur));
  EXPECT_EQ(cur, 0);
  EXPECT_TRUE(TextToCurrency("12,3456", cur));
  // The integer holds ten-thousandths: 12.3456 * 10000 = 123456.
  EXPECT_EQ(cur, 123456);
  EXPECT_FALSE(TextToCurrency("x", cur));
  EXPECT_EQ(FloatToTextDot(1.5), "1.5");
  EXPECT_NEAR(SqrPow(8, 1.0 / 3), 2, 1e-12);
  // The error texts speak of the logarithm of 0, which does not exist, so a zero base works only
  // with a positive exponent.
  EXPECT_EQ(SqrPow(0, 2), 0);
  EXPECT_EQ(ErrorOf<EInvalidOp>([] { SqrPow(0, 0); }), "SqrPow: логарифм числа 0 не определен");
  EXPECT_EQ(ErrorOf<EInvalidOp>([] { SqrPow(0, -1); }), "SqrPow: логарифм числа 0 не определен");
  EXPECT_EQ(DigitChar(9), '9');
  EXPECT_EQ(DigitChar(10), 'A');
  EXPECT_EQ(DigitValue('B'), 11);
  EXPECT_EQ(DigitValue('-'), -1);
}

// A fixed clock makes the time-stamp keys repeatable: day 45000 at noon.
TDateTime FixedNow() { return 45000.5; }

TEST(TextHelpers, ShortTextsAndEscapedZeros) {
  EXPECT_EQ(WideBufToShort(nullptr), "");
  EXPECT_EQ(WideBufToShort("abc"), "abc");
  EXPECT_EQ(WideBufToShort("é×Жa"), std::string("é×") + '\0' + "a");  // above U+00FF: a zero character
  const std::string longText(300, 'x');
  EXPECT_EQ(WideBufToShort(longText.c_str()), std::string(255, 'x'));
  const std::string longCyrillic = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "é";
    return s;
  }();
  // Each "é" takes two bytes in UTF-8, so the 255 characters kept here are 510 bytes.
  EXPECT_EQ(Length(WideBufToShort(longCyrillic.c_str())), 255);  // characters, not bytes

  const struct {
    std::string plain;
    std::string escaped;
  } cases[] = {
      {"", ""},
      {"Текст", "Текст"},
      {std::string("a\0b", 3), "a\1\1b"},
      {"a\1b", "a\1\2b"},
      {std::string("\0\1\0", 3), "\1\1\1\2\1\1"},
      {"\2", "\2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToWideEscaped(c.plain), c.escaped);
    // A zero becomes 1,1 and a 1 becomes 1,2, so 0,1,0 turns into 1,1,1,2,1,1. No zero remains to
    // end a zero-terminated text early, and a lone 2 needs no escape.
    EXPECT_EQ(AnsiToWideEscaped(c.plain).find('\0'), std::string::npos);
    EXPECT_EQ(WideEscapedToAnsi(c.escaped), c.plain);
  }
  EXPECT_EQ(ErrorOf<EConvertError>([] { WideEscapedToAnsi("ab\1"); }),
            "WideEscapedToAnsi: the character 1 at position 3 is not followed by 1 or 2");
  EXPECT_EQ(ErrorOf<EConvertError>([] { WideEscapedToAnsi("\1x"); }),
            "WideEscapedToAnsi: the character 1 at position 1 is not followed by 1 or 2");
}

TEST(TextHelpers, TimeStampKeys) {
  SetDateTimeSource(FixedNow);
  std::string key;
  TimeStampKey(0, key);
  EXPECT_EQ(key, "    45000.5000000000");
  // Base 16 shows the raw bits of the double: 40E is the exponent 15 plus 1023, and 5F91 starts
  // the mantissa of 45000.5.
  TimeStampKey(16, key);
  EXPECT_EQ(key, "40E5F91000000000");
  TimeStampKey(1, key);
  // Three base-41 digits reach 68920, enough for 16 bits, so the 64 bits take four groups of
  // three. The size is asserted because substr(9) would throw on a shorter key.
  ASSERT_EQ(key.size(), 12u);
  // 0x40E5 = 16613 = 9*1681 + 36*41 + 8; digits past "Z" go on in character order.
  EXPECT_EQ(key.substr(0, 3), "9[8");
  EXPECT_EQ(key.substr(9, 3), "000");
  // Without this reset, later tests in the same process would go on reading the fixed time.
  SetDateTimeSource(nullptr);
}

TEST(TextHelpers, NamesAndPositions) {
  EXPECT_EQ(fname2name("Иванов Иван Петрович"), "Иванов И.П.");
  EXPECT_EQ(fname2name("Иванов  Иван"), "Иванов И.");
  EXPECT_EQ(fname2name("Иванов"), "Иванов");
  EXPECT_EQ(fname2name(""), "");
  EXPECT_EQ(DropFirst("абвг", 2), "вг");
  EXPECT_EQ(DropFirst("абвг", 0), "абвг");
  EXPECT_EQ(DropFirst("абвг", 9), "");
  // Positions count characters from 1. The search starts at the third, so the "а" at 2 is passed
  // over; a byte position would have been 7.
  EXPECT_EQ(PosFromIndex("а", "бабаб", 3), 4u);
  EXPECT_EQ(LastPosOf("а", "бабаб"), 4u);
  EXPECT_EQ(LastPosOf("x", "бабаб"), 0u);
  EXPECT_EQ(TextBeforeDot("file.tar.gz"), "file.tar");
  EXPECT_EQ(TextBeforeDot("file"), "");
  EXPECT_TRUE(TextsEqual("Да", "Да"));
  EXPECT_FALSE(TextsEqual("Да", "да"));
}

TEST(TextHelpers, CodesAndNameSuffixes) {
  EXPECT_EQ(CodeName(1), "r");
  EXPECT_EQ(CodeName(-3), "_L");
  EXPECT_EQ(CodeName(28), "");
  EXPECT_EQ(CodeIndex("_L"), -3);
  EXPECT_EQ(CodeIndex("kr"), 27);
  // Codes are case-sensitive, and an unknown one gives 0.
  EXPECT_EQ(CodeIndex("Kr"), 0);
  std::string s = "NAME12";
  EXPECT_EQ(CutTrailingNumber(s, 5), 12);
  EXPECT_EQ(s, "NAME");
  // Nothing is left to cut after the first call, so the default 5 comes back and the text stays as
  // it is.
  EXPECT_EQ(CutTrailingNumber(s, 5), 5);
  s = "FIELDBU";
  EXPECT_EQ(CutStyleLetters(s), 9);
  EXPECT_EQ(s, "FIELD");  // D is no style letter
  EXPECT_EQ(AlignmentLetter("C"), 2);
  EXPECT_EQ(AlignmentLetter("R"), 1);
  EXPECT_EQ(AlignmentLetter("x"), 0);
}

}  // namespace
}  // namespace qor::test
