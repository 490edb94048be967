/*
 * Helper routines for scripts and forms: amounts, dates and codes turned into text and back,
 * separated lists cut and joined, field values read and written, datasets, Variants, modal forms
 * and open-array values handled. Most routines are free functions that accept a null field or
 * dataset and answer with a default, false or nothing. The field writers share one path: compare
 * with the present value, put the dataset into edit mode through EditDataSet, then write and
 * report true. A little state lives in this unit (default date, department filter, shared bitmap,
 * caption progress, money format), and InitQorRoutinesUnit and DoneQorRoutinesUnit reset or
 * release part of it.
 */
#include "script/qorroutines.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/classes/typinfo.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/system.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"
#include "platform/widgets/msgboxflags.h"

namespace qor {

// Values closer than FloatTolerance count as equal, so the result is no strict ordering: A may
// equal B and B equal C while A and C differ. Two equal infinities also give 0, because their
// difference is NaN and fails both tests.
int CompareFloat(long double X, long double Y) noexcept {
  long double d = X - Y;
  if (d < -FloatTolerance) return -1;
  if (d > FloatTolerance) return 1;
  return 0;
}

namespace {
bool IsClearOperand(const Variant& V) noexcept { return V.VType() == varEmpty || V.VType() == varNull; }
// Casting to Empty or Null itself, or to an array type, is no conversion anybody could fail.
bool CastTarget(const Variant& V) noexcept {
  // The array flag is a bit added to the element type, hence the bit test rather than a
  // comparison.
  TVarType t = V.VType();
  return t != varEmpty && t != varNull && !(t & varArray);
}
}  // namespace

// The converted value is thrown away: the cast is made only for the error it may raise when an
// empty operand cannot take the type of the other one. With both operands clear, or with an array
// on the other side, nothing is checked.
void CheckNullOperands(const Variant& A, const Variant& B) {
  if (IsClearOperand(A)) {
    // The mask leaves the bare type code, without the flag bits that a Variant type may carry.
    if (CastTarget(B)) (void)VarAsType(A, TVarType(B.VType() & varTypeMask));
  } else if (IsClearOperand(B)) {
    if (CastTarget(A)) (void)VarAsType(B, TVarType(A.VType() & varTypeMask));
  }
}

void ClearVariant(Variant& V) noexcept { V.Clear(); }

// High is the last index, not the count, in the manner of a Pascal open array; -1 stands for no
// elements and the loop does not run.
void ClearVariants(Variant* Values, std::int32_t High) noexcept {
  if (!Values) return;
  for (std::int32_t i = 0; i <= High; ++i) Values[i].Clear();
}

// =============================================================================================
// Word tables. Every word of the number tables starts with one blank; the groups are joined and
// trimmed, so a missing word still leaves its blank behind.

namespace {

// Nominative names for a month standing alone, as in GetMonthStr and MonthName. DecodeDate counts
// months from 1, so the index is m - 1.
const char* const MonthsNom[12] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                   "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
// Genitive names for a month that follows a day, as in "5 марта".
const char* const MonthsGen[12] = {"января", "февраля", "марта",     "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

// Units by gender: 0 feminine, 1 masculine, 2 neuter.
const char* const Units[3][10] = {
    {" ", " одна", " две", " три", " четыре", " пять", " шесть", " семь", " восемь", " девять"},
    {" ", " один", " два", " три", " четыре", " пять", " шесть", " семь", " восемь", " девять"},
    {" ", " одно", " два", " три", " четыре", " пять", " шесть", " семь", " восемь", " девять"},
};
// Indexed by the unit digit when the tens digit is 1: 15 takes entry 5. These words contain the
// unit already, so no word from Units follows them.
const char* const Teens[10] = {" десять",      " одиннадцать", " двенадцать",   " тринадцать",  " четырнадцать",
                               " пятнадцать",  " шестнадцать", " семнадцать",   " восемнадцать", " девятнадцать"};
// Entries 0 and 1 are blank: 0 has no word, and GroupToWords takes the numbers 10 to 19 from Teens
// before it gets here.
const char* const Tens[10] = {"",           "",           " двадцать",  " тридцать",    " сорок",
                              " пятьдесят", " шестьдесят", " семьдесят", " восемьдесят", " девяносто"};
const char* const Hundreds[10] = {"",         " сто",      " двести",   " триста",    " четыреста",
                                  " пятьсот", " шестьсот", " семьсот", " восемьсот", " девятьсот"};
// The tens of the day in words: cardinal with a single blank for 0 and 1.
const char* const DayTens[10] = {" ",          " ",           " двадцать",  " тридцать",    " сорок",
                                 " пятьдесят", " шестьдесят", " семьдесят", " восемьдесят", " девяносто"};
// Neuter ordinals for the last word of a day. Entry 0 is empty because DateToWords takes round
// days from OrdTens.
const char* const OrdUnits[10] = {"",        " первое",  " второе",   " третье",   " четвертое",
                                  " пятое",  " шестое",  " седьмое",  " восьмое",  " девятое"};
const char* const OrdTeens[10] = {" десятое",        " одиннадцатое", " двенадцатое",  " тринадцатое",
                                  " четырнадцатое",  " пятнадцатое",  " шестнадцатое", " семнадцатое",
                                  " восемнадцатое", " девятнадцатое"};
const char* const OrdTens[10] = {"",           "",               " двадцатое",     " тридцатое",    " сороковое",
                                 " пятидесятое", " шестидесятое", " семидесятое", " восьмидесятое", " девяностое"};

// The order within a TWordForms is fixed by GroupToWords: [0] goes with one, [1] with two to four,
// [2] with five and more, with a zero unit and with the teens.
const TWordForms ThousandForms{" тысяча", " тысячи", " тысяч"};
const TWordForms MillionForms{" миллион", " миллиона", " миллионов"};
const TWordForms MilliardForms{" миллиард", " миллиарда", " миллиардов"};
const TWordForms RoubleForms{" рубль", " рубля", " рублей"};
const TWordForms NoForms{"", "", ""};

// Words for one group of three digits, followed by the right form of its noun. With the thousand
// forms and feminine units, 0-2-1 gives "двадцать одна тысяча", while 2-1-5 gives "двести
// пятнадцать тысяч". The noun depends on the last two digits only.
std::string GroupToWords(int H, int T, int U, const TWordForms& Forms, const char* const* GenderUnits,
                         bool ZeroTakesForm) {
  std::string w = Hundreds[H];
  if (T == 1) {
    w += Teens[U];
  } else {
    w += Tens[T];
    w += GenderUnits[U];
  }
  // A sum above zero means that at least one digit is set. An empty group of millions or thousands
  // must stay silent, or 5 would be read with a stray "тысяч".
  if (H + T + U > 0) {
    if (T == 1 || U == 0 || U > 4)
      w += Forms[2];
    else if (U == 1)
      w += Forms[0];
    else
      w += Forms[1];
  } else if (ZeroTakesForm) {
    // The lowest group names the currency even when its own digits are zero: 1000 must still end
    // in "рублей".
    w += Forms[2];
  }
  return Trim(w);
}

// The first character is decoded as a whole, since a Cyrillic letter takes two bytes in UTF-8 and
// changing one byte would break it. The rest is copied from the offset at which NextChar stopped.
std::string UpperFirst(const std::string& S) {
  if (S.empty()) return S;
  std::size_t pos = 0;
  char32_t c = NextChar(S, pos);
  std::string out;
  AppendUtf8(out, ToUpperChar(c));
  out.append(S, pos, std::string::npos);
  return out;
}

// Gender index: 0 feminine, 1 masculine.
std::string AmountToWordsCore(double Amount, const std::string& Prefix, const std::string& Suffix,
                              const TWordForms& Forms, bool WithKopecks, int Gender) {
  // These have no digits to cut into groups, so they are refused before the fixed layout below is
  // relied on.
  if (std::isnan(Amount) || std::isinf(Amount)) throw EConvertError("Сумма прописью: недопустимое число");
  // A negative amount yields an empty text without the prefix or suffix.
  if (Amount < 0) return "";
  // The layout is twelve right-aligned integer places, a dot and two decimals. 1234.5 becomes
  // eight blanks and "1234.50", so places 7 to 9 read 0-0-1 and places 10 to 12 read 2-3-4, giving
  // "Одна тысяча двести тридцать четыре".
  std::string fixed = StrFixed(Amount, 15, 2);
  // Twelve integer digits: a larger amount would shift every group and give wrong words.
  if (fixed.size() > 15)
    throw EConvertError(Format("Сумма прописью: сумма %s больше 999 999 999 999,99", {Trim(fixed)}));
  // Takes a place number from 1 to 12. The padding blanks in front of a short number count as
  // zeros.
  auto digit = [&](int i) { return fixed[std::size_t(i - 1)] == ' ' ? 0 : fixed[std::size_t(i - 1)] - '0'; };
  // Offset 12 is the dot, so the two decimals start at 13. They are taken as digits after rounding
  // by StrFixed and are never put into words.
  const std::string kopecks = fixed.substr(13, 2);
  std::string words = GroupToWords(digit(1), digit(2), digit(3), MilliardForms, Units[1], false);
  words += ' ';
  words += GroupToWords(digit(4), digit(5), digit(6), MillionForms, Units[1], false);
  words += ' ';
  // "Тысяча" is feminine and needs "одна" and "две", whatever gender the currency has; millions
  // and milliards are masculine.
  words += GroupToWords(digit(7), digit(8), digit(9), ThousandForms, Units[0], false);
  words += ' ';
  words += GroupToWords(digit(10), digit(11), digit(12), Forms, Units[Gender], true);
  // Trimming first removes the blanks left by silent higher groups, so the capital falls on a
  // letter. The blank added at the end parts the words from the suffix or kopecks, and the last
  // Trim drops it if nothing follows.
  words = UpperFirst(Trim(words) + " ");
  if (WithKopecks) return Trim(Prefix + words + Suffix + kopecks);
  return Trim(Prefix + words + Suffix);
}

bool IsNumericFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD;
}

}  // namespace

std::string AmountToWords(double Amount, const std::string& Prefix, const std::string& Suffix, const TWordForms& Forms,
                          bool WithKopecks, bool Masculine) {
  return AmountToWordsCore(Amount, Prefix, Suffix, Forms, WithKopecks, Masculine ? 1 : 0);
}

// 5.07 gives "Руб. Пять Коп. 07" in the short form and "Пять рублей" in the long one. The long
// form leaves the kopecks out and does not round them up: 5.99 also reads "Пять рублей".
std::string BuildCurrencyString(bool Short, double Amount) {
  if (Short) return AmountToWords(Amount, "Руб. ", "Коп. ", NoForms, true, true);
  return AmountToWords(Amount, "", "", RoubleForms, false, true);
}

// 1234.5 becomes "1234-50" with kopecks, and 1234 becomes "1234=" without. Both keep the leading
// blanks from StrFixed, so the figures line up on the right.
std::string BuildCurrencyNumString(bool WithKopecks, double Amount) {
  if (WithKopecks) {
    std::string s = StrFixed(Amount, 15, 2);
    auto p = s.find('.');
    if (p != std::string::npos) s[p] = '-';
    return s;
  }
  return StrFixed(Amount, 12, 0) + "=";
}

std::string GetMonthStr(TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  return std::string(MonthsNom[m - 1]) + " " + IntToStr(y);
}

std::string BuildDateString(TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  return IntToStr(d) + " " + MonthsGen[m - 1] + " " + IntToStr(y) + " г.";
}

// The day becomes a neuter ordinal in which only the last word is ordinal. Day 21 joins "
// двадцать" and " первое", day 15 comes whole from OrdTeens, and day 30 whole from OrdTens. For
// day 5 the tens entry is a single blank, which the Trim removes.
std::string DateToWords(TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  int t = d / 10, u = d % 10;
  std::string day;
  if (t == 1)
    day = OrdTeens[u];
  else if (u != 0)
    day = std::string(DayTens[t]) + OrdUnits[u];
  else
    day = OrdTens[t];
  // The tables' leading blanks are no part of the text.
  return Trim(day) + " " + MonthsGen[m - 1] + " " + IntToStr(y) + " года";
}

std::string MonthName(TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  return MonthsNom[m - 1];
}

// Feminine words without a currency name, the kopecks as digits: 21.30 gives "Двадцать одна 30". A
// missing field or one of another type gives a line of 174 underscores instead of an error.
std::string FieldAmountInWords(TField* Field) {
  if (!Field || !IsNumericFieldType(Field->DataType())) return std::string(174, '_');
  return AmountToWordsCore(Field->AsFloat(), "", "", NoForms, true, 0);
}

// Works as FieldAmountInWords does, but with masculine units and the rouble forms: 21.30 gives
// "Двадцать один рубль 30".
std::string FieldRoublesInWords(TField* Field) {
  if (!Field || !IsNumericFieldType(Field->DataType())) return std::string(174, '_');
  return AmountToWordsCore(Field->AsFloat(), "", "", RoubleForms, true, 1);
}

// =============================================================================================
// Date arithmetic.

TDateTime BeginOfYear(TDateTime D) {
  // Encoding the date anew also drops the time of day, here and in BeginOfMonth; the other month
  // routines inherit that.
  int y, m, d;
  DecodeDate(D, y, m, d);
  return EncodeDate(y, 1, 1);
}

TDateTime BeginOfMonth(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return EncodeDate(y, m, 1);
}

TDateTime EndOfPrevMonth(TDateTime D) { return BeginOfMonth(D) - 1; }

// The first of the month plus 31 days always falls within the first days of the next month, and
// taking off its day number steps back to the last day wanted. For February 2024, 1 February + 31
// is 3 March, and 3 days less is 29 February. No table of month lengths or leap years is needed.
TDateTime EndOfMonth(TDateTime D) {
  TDateTime b = BeginOfMonth(D) + 31;
  int y, m, d;
  DecodeDate(b, y, m, d);
  return b - d;
}

TDateTime BeginOfNextMonth(TDateTime D) { return EndOfMonth(D) + 1; }

// Counts D itself: 30 January gives 31 - 30 + 1 = 2. A time of day in D makes the result
// fractional, noon taking off half a day.
double DaysToMonthEnd(TDateTime D) { return EndOfMonth(D) - D + 1; }

// When X lies after D but before the month is over, the count starts at X instead. With D = 10
// January and X = 15 January, n is 22, less 5 leaves 17, which is the 15th to the 31st inclusive.
// An X outside that span leaves the count from D unchanged.
double DaysToMonthEndFrom(TDateTime X, TDateTime D) {
  double n = DaysToMonthEnd(D);
  if (D < X && X < D + n) n -= X - D;
  return n;
}

// Numbers months without gaps, so months can be added or subtracted across years. March 2024 is
// 2024 * 12 + 2 = 24290. The month is kept from zero so that division and remainder by 12 in
// MonthIndexToDate give back 2024 and 3.
std::int32_t MonthIndex(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return y * 12 + m - 1;
}

TDateTime MonthIndexToDate(std::int32_t Index) { return EncodeDate(Index / 12, Index % 12 + 1, 1); }

double HourMinuteToHours(double X) {
  double i = std::trunc(X);
  return i + (X - i) / 0.6;
}

// The inverse of HourMinuteToHours: 8.5 becomes 8 + 0.5 * 0.6 = 8.30.
double HoursToHourMinute(double X) {
  double i = std::trunc(X);
  return i + (X - i) * 0.6;
}

// DayOfWeek counts from Sunday as 1. Asking for the day before shifts the week, so Monday gets 1
// and Sunday 7.
int WeekDayMondayFirst(TDateTime D) { return DayOfWeek(D - 1); }

// =============================================================================================
// Numbers and texts.

double SqrPow(double Value, double Pow) {
  // Zero to a positive power is zero, as arithmetic says; the logarithm is never taken of it.
  if (Value == 0 && Pow > 0) return 0;
  // Written as a negation so that NaN is refused too. Zero arrives here only with a power that is
  // not positive.
  if (!(Value > 0)) throw EInvalidOp(Format("SqrPow: логарифм числа %s не определен", {FloatToStr(Value)}));
  return std::exp(std::log(Value) * Pow);
}

bool IsFloatStr(std::string_view S) {
  double d;
  return TryStrToFloat(S, d);
}

double TextToFloatDef(std::string_view S, double Default) {
  double d;
  return TryStrToFloat(S, d) ? d : Default;
}

std::int32_t TextToIntDef(std::string_view S, std::int32_t Default) { return StrToIntDef(S, Default); }

// The result keeps the width of the text, leading zeros included: "0099" becomes "0100", and "99"
// grows to "100". The width is taken before trimming, so surrounding blanks turn into zeros: " 7"
// becomes "08".
std::string IncNumStr(const std::string& S) {
  std::int64_t n = StrToInt64(Trim(S));
  // The largest 64-bit number carries into one more digit instead of overflowing.
  if (n == std::numeric_limits<std::int64_t>::max()) {
    // One more than the largest 64-bit value, kept as text because no signed 64-bit variable can
    // hold it.
    std::string r = "9223372036854775808";
    const std::int64_t width = Length(S);
    if (std::int64_t(r.size()) < width) r.insert(0, std::size_t(width) - r.size(), '0');
    return r;
  }
  return ZeroPadInt(n + 1, std::int32_t(Length(S)));
}

// Shared and changeable: FormatFloatOrEmpty and SetMoneyFieldLook read it at the time of the call.
std::string MoneyFormat = ",0.00";

// Only an exact zero gives the empty text; a tiny amount such as 0.001 still prints as 0.00,
// padded to 15 places.
std::string FloatToTextOrEmpty(double V) { return V == 0 ? std::string() : StrFixed(V, 15, 2); }

std::string FormatFloatOrEmpty(double V) { return V == 0 ? std::string() : FormatFloat(MoneyFormat, V); }

bool TextsEqual(std::string_view A, std::string_view B) noexcept { return A == B; }

// Width is the smallest total length and includes the sign: -5 in width 4 gives "-005". A longer
// number is never cut.
void ZeroPadInt(std::int64_t N, std::int32_t Width, std::string& S) {
  S = std::to_string(N);
  std::size_t len = S.size();  // digits and a sign: one byte per character
  // Compared as signed numbers, so a zero or negative Width ends here and does not turn into a
  // huge unsigned count below.
  if (std::int64_t(len) >= Width) return;
  S.insert(N < 0 ? 1 : 0, std::size_t(Width) - len, '0');
}

std::string ZeroPadInt(std::int64_t N, std::int32_t Width) {
  std::string s;
  ZeroPadInt(N, Width, s);
  return s;
}

// The three special words are matched without regard to case before the ordinary parser sees the
// text.
bool TextToDouble(std::string_view S, double& D) {
  if (SameText(S, "NaN")) {
    // A quiet NaN with the sign bit set. The exact bits are given because the standard library's
    // NaN constant need not have the same sign bit.
    D = std::bit_cast<double>(std::uint64_t(0xFFF8000000000000ull));
    return true;
  }
  if (SameText(S, "INF")) {
    D = std::numeric_limits<double>::infinity();
    return true;
  }
  if (SameText(S, "-INF")) {
    D = -std::numeric_limits<double>::infinity();
    return true;
  }
  return TryStrToFloat(S, D);
}

bool TextToSingle(std::string_view S, float& F) {
  if (SameText(S, "NaN")) {
    // The single-precision counterpart of the NaN in TextToDouble: sign bit set, quiet.
    F = std::bit_cast<float>(std::uint32_t(0xFFC00000u));
    return true;
  }
  if (SameText(S, "INF")) {
    F = std::bit_cast<float>(std::uint32_t(0x7F800000u));
    return true;
  }
  if (SameText(S, "-INF")) {
    F = std::bit_cast<float>(std::uint32_t(0xFF800000u));
    return true;
  }
  // Ordinary numbers are parsed as double and then narrowed, so digits beyond single precision are
  // lost without a false result.
  double d;
  if (!TryStrToFloat(S, d)) return false;
  F = float(d);
  return true;
}

// Blank text counts as a valid zero; other text must pass TryStrToCurr. Value is the 64-bit
// integer form of the currency, not a double.
bool DefaultTextToCurrency(std::string_view S, std::int64_t& Value) {
  if (Trim(S).empty()) {
    Value = 0;
    return true;
  }
  return TryStrToCurr(S, Value);
}

// A replaceable hook that starts with the default parser. It must always point to a function,
// since a call through a null pointer would crash.
bool (*TextToCurrency)(std::string_view S, std::int64_t& Value) = DefaultTextToCurrency;

// The general format writes no thousands separators, so a comma can only be the decimal one and
// replacing the first is enough.
std::string FloatToTextDot(double V, int Precision, int Digits) {
  std::string s = FloatToStrF(V, TFloatFormat::ffGeneral, Precision, Digits);
  auto p = s.find(',');
  if (p != std::string::npos) s[p] = '.';
  return s;
}

// Has no upper limit at 15: the letters run on through the ASCII order, so 36 gives '[' and 40
// gives '_'. TimeStampKey uses this for its digits up to 40.
char DigitChar(int V) noexcept { return V < 10 ? char('0' + V) : char('A' + (V - 10)); }

// The reverse of DigitChar, equally without an upper limit: a lower-case 'a' gives 42, not 10.
// Callers must compare the result with their own base. Characters below 'A' that are no digits
// give -1.
int DigitValue(char C) noexcept {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A') return C - 'A' + 10;
  return -1;
}

// Kind 0 writes the time as a decimal number, 16 writes the bits of the double as 16 hex digits,
// and any other kind packs them into 12 characters. The bit forms put the highest part first, and
// the bits of positive doubles grow with the value, so those keys sort by time as plain text.
void TimeStampKey(int Kind, std::string& Key) {
  TDateTime now = Now();
  if (Kind == 0) {
    Key = StrFixed(now, 20, 10);
    return;
  }
  std::uint64_t bits = std::bit_cast<std::uint64_t>(now);
  Key.clear();
  if (Kind == 16) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 15; i >= 0; --i) Key += hex[(bits >> (i * 4)) & 0xF];
    return;
  }
  // Each 16-bit word takes three digits of base 41, which is enough because 41 * 41 * 41 = 68921
  // exceeds 65535. The word 65535 splits into 38, 40 and 17 and is written "]_H". Three characters
  // per word, even for zero, keep the length fixed.
  for (int w = 3; w >= 0; --w) {
    int v = int((bits >> (w * 16)) & 0xFFFF);
    Key += DigitChar(v / 1681);
    Key += DigitChar((v / 41) % 41);
    Key += DigitChar(v % 41);
  }
}

// A semicolon is added to both sides so that only whole items match: "AB" is not found in "ABC;D".
// For a later item the result is the 1-based position of the semicolon before it, so "B" in "A;B"
// gives 2; the first item gives 1, and 0 means absent. Case matters here.
std::size_t NameListPos(std::string_view Name, std::string_view List) {
  std::string list = std::string(List) + ";";
  std::string item = std::string(Name) + ";";
  std::size_t p = Pos(";" + item, list);
  if (p > 0) return p;
  // The first item has no semicolon in front of it, so the search above cannot find it.
  if (list.compare(0, item.size(), item) == 0) return 1;
  return 0;
}

// Both sides are raised to upper case, which makes this test ignore case, unlike NameListPos.
bool CheckNameList(std::string_view Name, std::string_view List) {
  return NameListPos(UpperCase(Name), UpperCase(List)) > 0;
}

namespace {
// The separator appears only when both parts are wanted and not empty, so a join never starts or
// ends with a stray one.
std::string JoinBy(const std::string& A, const std::string& B, bool UseA, bool UseB, const char* Sep) {
  bool a = UseA && !A.empty(), b = UseB && !B.empty();
  if (a && b) return A + Sep + B;
  if (a) return A;
  if (b) return B;
  return "";
}
}  // namespace

std::string JoinBySemicolon(const std::string& A, const std::string& B, bool UseA, bool UseB) {
  return JoinBy(A, B, UseA, UseB, ";");
}

std::string JoinByComma(const std::string& A, const std::string& B, bool UseA, bool UseB) {
  return JoinBy(A, B, UseA, UseB, ", ");
}

// Items count from 0, and empty ones count as well: in "a;;b" item 1 is empty and item 2 is "b".
// An index beyond the list also gives an empty text, so the two cases look alike to the caller.
std::string GetSemicolonItem(std::string_view Text, std::int32_t Index) {
  if (Index < 0) return "";
  std::size_t pos = 0;
  // The offset may equal the size: after a trailing semicolon there is one more, empty item.
  for (std::int32_t i = 0; pos <= Text.size(); ++i) {
    std::size_t end = Text.find(';', pos);
    if (end == std::string_view::npos) end = Text.size();
    if (i == Index) return std::string(Text.substr(pos, end - pos));
    if (end == Text.size()) break;
    pos = end + 1;
  }
  return "";
}

// Pos is a byte offset that the caller keeps between calls; it is left behind the separator just
// read. After the last token it stands at size + 1, while exactly size means that the text ended
// in a separator and an empty token is still to come.
std::string ReadToken(std::string_view Text, std::size_t& Pos, char Sep) {
  if (Pos >= Text.size()) {
    Pos = Text.size() + 1;
    return "";
  }
  std::size_t end = Text.find(Sep, Pos);
  if (end == std::string_view::npos) end = Text.size();
  std::string token(Text.substr(Pos, end - Pos));
  Pos = end + 1;
  return token;
}

// Empty items between separators are added, but a trailing separator adds none: "a;;b;" gives "a",
// an empty item and "b". The loop stops once the offset reaches the size.
void SplitAddStrings(std::string_view Text, char Sep, TStrings* List) {
  if (!List) return;
  std::size_t pos = 0;
  while (pos < Text.size()) List->Add(ReadToken(Text, pos, Sep));
}

// The new list belongs to the caller, who must free it.
TStringList* SplitToStringList(std::string_view Text, char Sep) {
  auto* list = New<TStringList>();
  SplitAddStrings(Text, Sep, list);
  return list;
}

namespace {
// Byte offset of Sep in S, npos when absent (an empty separator is never found).
std::size_t FindSep(std::string_view S, std::string_view Sep) {
  // Searching for an empty text would succeed at offset 0 every time, and the loop in GetLastWord
  // would then eat the text character by character.
  if (Sep.empty()) return std::string_view::npos;
  return S.find(Sep);
}
// The text after the first character of the separator found at p.
std::string_view AfterSepChar(std::string_view S, std::size_t p) { return S.substr(p + CharByteLength(S, p)); }
}  // namespace

std::string GetWord(std::string_view S, std::string_view Sep, std::int32_t I) {
  // The whole rest of the text is searched at every step: long lists keep all their items.
  for (;;) {
    std::size_t p = FindSep(S, Sep);
    if (I < 2) return std::string(p == std::string_view::npos ? S : S.substr(0, p));
    if (p == std::string_view::npos) return "";
    S = AfterSepChar(S, p);
    --I;
  }
}

// Steps over separators in the same way as GetWord until none is left. A text that ends in a
// one-character separator gives an empty word.
std::string GetLastWord(std::string_view S, std::string_view Sep) {
  for (std::size_t p = FindSep(S, Sep); p != std::string_view::npos; p = FindSep(S, Sep)) S = AfterSepChar(S, p);
  return std::string(S);
}

// Without a separator the whole text is the answer, in contrast to TextBeforeDot, which then gives
// an empty one.
std::string TextBefore(std::string_view S, std::string_view Sep) {
  std::size_t p = FindSep(S, Sep);
  return std::string(p == std::string_view::npos ? S : S.substr(0, p));
}

// N counts characters, not bytes. The 1-based number of the first character kept, N + 1, is
// converted to a byte offset, so that no UTF-8 sequence is cut in two.
std::string DropFirst(std::string_view S, std::int32_t N) {
  if (N <= 0) return std::string(S);
  return std::string(S.substr(CharToByteIndex(S, std::size_t(N) + 1)));
}

std::size_t PosFromIndex(std::string_view Sub, std::string_view S, std::size_t From) {
  return Pos(Sub, S, From < 1 ? 1 : From);
}

// The search yields a byte offset, while callers get a 1-based character position. In "я.b" the
// dot is at byte offset 2, one character stands before it, and the result is 2. Zero means not
// found.
std::size_t LastPosOf(std::string_view C, std::string_view S) {
  if (C.empty()) return 0;
  std::size_t p = S.rfind(C);
  if (p == std::string_view::npos) return 0;
  return Length(S.substr(0, p)) + 1;
}

// Cuts at the last dot: "a.b.c" gives "a.b".
std::string TextBeforeDot(std::string_view S) {
  std::size_t p = S.rfind('.');
  return p == std::string_view::npos ? std::string() : std::string(S.substr(0, p));
}

// Keeps the first word and shortens the next two to their first letters: "Abc Def Ghi Jkl" becomes
// "Abc D.G." and the fourth word is dropped. A single word comes back exactly as given, with any
// blanks around it.
std::string fname2name(std::string_view S) {
  std::string t = Trim(S);
  if (t.find(' ') == std::string::npos) return std::string(S);
  // The pieces are views into t, which must stay unchanged until the result is built.
  std::vector<std::string_view> words;
  std::string_view rest = t;
  while (!rest.empty()) {
    std::size_t b = rest.find(' ');
    std::string_view w = rest.substr(0, b);
    // Several blanks in a row produce empty pieces, which must not use up one of the two initials.
    if (!w.empty()) words.push_back(w);
    if (b == std::string_view::npos) break;
    rest = rest.substr(b + 1);
  }
  // Element 0 surely exists: t is trimmed and still contains a blank, so there are at least two
  // words.
  std::string out(words[0]);
  out += ' ';
  for (std::size_t i = 1; i < words.size() && i < 3; ++i) {
    // Takes the whole first character, which may be more than one byte.
    out.append(words[i].substr(0, CharByteLength(words[i], 0)));
    out += '.';
  }
  return out;
}

std::string WideBufToShort(const char* Buf) {
  std::string r;
  if (!Buf) return r;
  const std::string_view s(Buf);
  std::size_t pos = 0;
  // At most 255 characters are taken, the capacity of a Pascal short string. The count is in
  // characters, so the result may hold more bytes than that.
  for (int n = 0; n < 255 && pos < s.size(); ++n) {
    const char32_t c = NextChar(s, pos);
    // A character that does not fit into one byte becomes character 0 and is not dropped, so the
    // positions of the others stay the same.
    AppendUtf8(r, c > 0xFF ? U'\0' : c);
  }
  return r;
}

// Zero and one are single bytes in UTF-8 and never part of a longer character: bytes will do.
std::string AnsiToWideEscaped(std::string_view S) {
  std::string r;
  r.reserve(S.size());
  for (char c : S) {
    // Byte 0 is written as 1, 1 and byte 1 as 1, 2. The result therefore holds no zero byte, and
    // each 1 that starts a pair marks an escape.
    if (c == '\0' || c == '\1') {
      r += '\1';
      r += char(c + 1);
    } else {
      r += c;
    }
  }
  return r;
}

// The reverse of AnsiToWideEscaped: after a marker, 1 gives byte 0 and 2 gives byte 1. Anything
// else after a marker is an error, so damaged text is not passed on silently.
std::string WideEscapedToAnsi(std::string_view S) {
  std::string r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '\1') {
      r += S[i];
      continue;
    }
    // A marker at the very end gets a zero as its partner, which the test below rejects.
    const char next = i + 1 < S.size() ? S[i + 1] : '\0';
    if (next != '\1' && next != '\2')
      throw EConvertError("WideEscapedToAnsi: the character 1 at position " + std::to_string(i + 1) +
                          " is not followed by 1 or 2");
    r += char(next - 1);
    // Skips the second byte of the pair, which would otherwise be read as a marker or as text of
    // its own.
    ++i;
  }
  return r;
}

// Takes ownership: the stream is freed on return, also when reading throws, so the caller must not
// use it again.
std::string StreamToText(TStream* Stream) {
  if (!Stream) return "";
  TAutoFree<TStream> guard(Stream);
  // Rewinds first, because Size bytes are asked for and they must be counted from the beginning.
  Stream->SetPosition(0);
  return Stream->ReadString(Stream->Size());
}

// =============================================================================================
// Field writers.

namespace {

// Besides edit and insert, the key-entry and calculation states count as editing, so EditDataSet
// does not call Edit in them.
bool IsEditing(TDataSet* ds) {
  TDataSetState s = ds->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields;
}

// The dataset of the field into edit mode (a calculated field's dataset is left alone).
void EditFieldDataSet(TField* Field) {
  if (TDataSet* ds = Field->DataSet()) EditDataSet(ds);
}

}  // namespace

// A Null reads as zero or empty text through the typed accessors, so writing such a value to a
// Null field looks like no change. For a required field the writers use this test to store the
// value all the same.
bool FieldNeedsValue(TField* Field) { return Field && Field->Required() && Field->IsNull(); }

// Returns true only if something was written. Differences within the tolerance are no change, so
// the dataset is not put into edit mode for them.
bool SetFieldFloat(TField* Field, double V) {
  if (!Field) return false;
  if (CompareFloat(Field->AsFloat(), V) == 0 && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  // Zero is stored as Null where the field allows it; a required field gets a real 0.
  if (CompareFloat(V, 0) == 0 && !Field->Required())
    Field->Clear();
  else
    Field->SetAsFloat(V);
  return true;
}

// The pattern of the plain writers below: an equal value leaves the dataset untouched and returns
// false, so a caller may set values freely without starting an edit. Edit mode must come before
// the assignment.
bool SetFieldInteger(TField* Field, std::int32_t V) {
  if (!Field) return false;
  if (Field->AsInteger() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetAsInteger(V);
  return true;
}

bool SetFieldLargeInt(TField* Field, std::int64_t V) {
  if (!Field) return false;
  if (Field->AsLargeInt() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetAsLargeInt(V);
  return true;
}

bool SetFieldDateTime(TField* Field, TDateTime V) {
  if (!Field) return false;
  if (Field->AsDateTime() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetAsDateTime(V);
  return true;
}

bool SetFieldString(TField* Field, const std::string& V) {
  if (!Field) return false;
  if (Field->AsString() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetAsString(V);
  return true;
}

bool SetFieldBoolean(TField* Field, bool V) {
  if (!Field) return false;
  if (Field->AsBoolean() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetAsBoolean(V);
  return true;
}

bool SetFieldVariant(TField* Field, const Variant& V) {
  if (!Field) return false;
  // Null against Null is no change; Null against a value is.
  Variant cur = Field->AsVariant();
  bool same = VarIsNullOrClear(cur) || VarIsNullOrClear(V) ? VarIsNullOrClear(cur) == VarIsNullOrClear(V)
                                                           : VarSameValue(cur, V);
  if (same && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetValue(V);
  return true;
}

// Compares and writes the field's editing text rather than the raw string that SetFieldString
// uses, so the field's own text conversion applies.
bool SetFieldText(TField* Field, const std::string& V) {
  if (!Field) return false;
  if (Field->Text() == V && !FieldNeedsValue(Field)) return false;
  EditFieldDataSet(Field);
  Field->SetText(V);
  return true;
}

// The type of the source decides the way: dates and fractional numbers travel as values, so
// neither display formats nor separators can alter them; the rest goes through text. The result is
// that of the writer used, false meaning no change.
bool CopyFieldValue(TField* Dest, TField* Source) {
  if (!Source) return false;
  switch (Source->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
      return SetFieldDateTime(Dest, Source->AsDateTime());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return SetFieldFloat(Dest, Source->AsFloat());
    default:
      return SetFieldString(Dest, Source->AsString());
  }
}

// Reads only the first character, so "Да", "yes", "1" and "+" all set true. The result says
// whether the text was understood, not whether the value changed; unknown text leaves the field
// alone. Unlike the writers above, it does not switch the dataset into edit mode itself.
bool SetFieldBoolText(TField* Field, const std::string& Text) {
  if (!Field) return false;
  if (Text.empty()) {
    if (!Field->Required())
      Field->Clear();
    else
      Field->SetAsBoolean(false);
    return true;
  }
  std::size_t pos = 0;
  char32_t c = NextChar(Text, pos);
  // Held as whole code points so that the Cyrillic letters can be looked up just like the Latin
  // ones.
  static const std::u32string_view yes = U"+1TYtyДд", no = U"-0FNfnНн";
  if (yes.find(c) != std::u32string_view::npos) {
    Field->SetAsBoolean(true);
    return true;
  }
  if (no.find(c) != std::u32string_view::npos) {
    Field->SetAsBoolean(false);
    return true;
  }
  return false;
}

// False means nothing was done: no field, already Null, or a required field, which may not be
// emptied.
bool ClearField(TField* Field) {
  if (!Field || Field->IsNull() || Field->Required()) return false;
  EditFieldDataSet(Field);
  Field->Clear();
  return true;
}

// The variants by name return false without a dataset; an unknown name passes a null field on to
// the writer, which also returns false.
bool ClearFieldByName(TDataSet* DataSet, std::string_view FieldName) {
  return DataSet && ClearField(DataSet->FindField(FieldName));
}
bool SetFieldIntegerByName(TDataSet* DataSet, std::string_view FieldName, std::int32_t V) {
  return DataSet && SetFieldInteger(DataSet->FindField(FieldName), V);
}
bool SetFieldStringByName(TDataSet* DataSet, std::string_view FieldName, const std::string& V) {
  return DataSet && SetFieldString(DataSet->FindField(FieldName), V);
}
bool SetFieldBooleanByName(TDataSet* DataSet, std::string_view FieldName, bool V) {
  return DataSet && SetFieldBoolean(DataSet->FindField(FieldName), V);
}
bool SetFieldFloatByName(TDataSet* DataSet, std::string_view FieldName, double V) {
  return DataSet && SetFieldFloat(DataSet->FindField(FieldName), V);
}
bool SetFieldDateTimeByName(TDataSet* DataSet, std::string_view FieldName, TDateTime V) {
  return DataSet && SetFieldDateTime(DataSet->FindField(FieldName), V);
}
bool CopyFieldValueByName(TDataSet* Dest, TDataSet* Source, std::string_view FieldName) {
  if (!Dest || !Source) return false;
  return CopyFieldValue(Dest->FindField(FieldName), Source->FindField(FieldName));
}

// =============================================================================================
// Field readers.

std::string FieldAsString(TField* Field, const std::string& Default) { return Field ? Field->AsString() : Default; }
// The default for strings applies only when there is no field at all; a Null field gives its own
// AsString.
std::string FieldStrOrDefault(TField* Field, const std::string& Default) { return FieldAsString(Field, Default); }

// Here and in the integer readers Null counts as missing too, so the default replaces both.
double FieldAsFloat(TField* Field, double Default) {
  return !Field || Field->IsNull() ? Default : Field->AsFloat();
}

std::int32_t FieldAsInteger(TField* Field, std::int32_t Default) {
  return !Field || Field->IsNull() ? Default : Field->AsInteger();
}

std::int64_t FieldAsLargeInt(TField* Field, std::int64_t Default) {
  return !Field || Field->IsNull() ? Default : Field->AsLargeInt();
}

// A flag kept in a float column is read as a number, nonzero being true. Null is not replaced by
// Default; only a missing field is.
bool FieldAsBoolean(TField* Field, bool Default) {
  if (!Field) return Default;
  if (Field->DataType() == ftFloat) return Field->AsInteger() != 0;
  return Field->AsBoolean();
}

namespace {
// Integer columns may hold a date as a count of days, the whole part of a TDateTime.
bool HoldsDayNumber(TField* Field) { return Field->DataType() == ftInteger || Field->DataType() == ftLargeint; }
TDateTime DateOfField(TField* Field) {
  // The sign is dropped, so -45000 and 45000 name the same day.
  if (HoldsDayNumber(Field)) return double(std::llabs(Field->AsLargeInt()));
  return Field->AsDateTime();
}
}  // namespace

// The default stands in for a missing field only, not for Null.
TDateTime FieldAsDateTime(TField* Field, TDateTime Default) {
  if (!Field) return Default;
  return DateOfField(Field);
}

// True as well when there is no dataset or it has no fields.
bool AllFieldsNull(TDataSet* DataSet) {
  if (!DataSet) return true;
  for (TField* f : *DataSet->Fields())
    if (!f->IsNull()) return false;
  return true;
}

bool FieldEqualsString(TField* Field, std::string_view V) { return Field && Field->AsString() == V; }
bool FieldEqualsInteger(TField* Field, std::int32_t V) { return Field && Field->AsInteger() == V; }
bool FieldEqualsLargeInt(TField* Field, std::int64_t V) { return Field && Field->AsLargeInt() == V; }
bool FieldEqualsFloat(TField* Field, double V) { return Field && CompareFloat(Field->AsFloat(), V) == 0; }
bool FieldEqualsBoolean(TField* Field, bool V) { return Field && Field->AsBoolean() == V; }
bool FieldEqualsDateTime(TField* Field, TDateTime V) { return Field && Field->AsDateTime() == V; }
// Two empty values are equal and an empty one never equals a filled one, the rule SetFieldVariant
// uses for its change test.
bool FieldEqualsVariant(TField* Field, const Variant& V) {
  if (!Field) return false;
  Variant cur = Field->AsVariant();
  if (VarIsNullOrClear(cur) || VarIsNullOrClear(V)) return VarIsNullOrClear(cur) == VarIsNullOrClear(V);
  return VarSameValue(cur, V);
}

bool FieldTextIs(TField* Field, std::string_view Text) { return Field && Field->Text() == Text; }

// While the dataset is in key-entry state no field counts as listed. Names are compared without
// regard to case.
bool FieldInNameList(TField* Field, std::string_view List) {
  if (!Field) return false;
  if (Field->DataSet() && Field->DataSet()->State() == dsSetKey) return false;
  return CheckNameList(Field->FieldName(), List);
}

std::string DateText(TDateTime D) { return FormatDateTime("dd.mm.yyyy", D); }

// Year first and fixed width, so these keys sort as text in the order of the dates.
std::string DateKey(TDateTime D) { return FormatDateTime("yyyymmdd", D); }

std::string FieldDateText(TField* Field) {
  if (!Field || Field->IsNull()) return "";
  return DateText(DateOfField(Field));
}

std::string FieldDateKey(TField* Field) {
  if (!Field || Field->IsNull()) return "";
  return DateKey(DateOfField(Field));
}

std::string FieldDateTextOrDefault(TField* Field, const std::string& Default) {
  return Field ? FieldDateText(Field) : Default;
}

// A memo is read through AsString so that its content is returned, not whatever text the field
// would show. Its companions below make the same distinction for display and for writing.
std::string FieldMemoText(TField* Field) {
  if (!Field) return "";
  return Field->DataType() == ftMemo ? Field->AsString() : Field->Text();
}

std::string FieldMemoDisplayText(TField* Field) {
  if (!Field) return "";
  return Field->DataType() == ftMemo ? Field->AsString() : Field->DisplayText();
}

void SetFieldMemoText(TField* Field, const std::string& Text) {
  if (!Field) return;
  if (Field->DataType() == ftMemo)
    Field->SetAsString(Text);
  else
    Field->SetText(Text);
}

// =============================================================================================
// Datasets.

void EditDataSet(TDataSet* DataSet) {
  // Does nothing in an editing state, so callers may ask repeatedly before each field they write.
  if (DataSet && !IsEditing(DataSet)) DataSet->Edit();
}

void PostDataSet(TDataSet* DataSet) {
  if (DataSet && IsEditing(DataSet)) DataSet->Post();
}

void CloseDataSet(TDataSet* DataSet) {
  if (DataSet && DataSet->Active()) DataSet->Close();
}

// Attached controls are frozen while the data goes away and comes back. The freeze must be lifted
// on failure too, or the controls would stop following the dataset; the dataset may then be left
// closed.
void ReopenDataSet(TDataSet* DataSet) {
  if (!DataSet) return;
  DataSet->DisableControls();
  try {
    DataSet->Close();
    DataSet->Open();
  } catch (...) {
    DataSet->EnableControls();
    throw;
  }
  DataSet->EnableControls();
}

// The loop relies on Delete moving on to the next record, so there is no Next: adding one would
// skip every other record.
void DeleteAllRecords(TDataSet* DataSet) {
  if (!DataSet || !DataSet->Active()) return;
  DataSet->First();
  while (!DataSet->Eof()) DataSet->Delete();
}

// Copies the fields whose names occur in both datasets and skips the others. It does not start
// editing, so Dest must already be in a state that accepts values.
void AssignFieldsByName(TDataSet* Dest, TDataSet* Source) {
  if (!Dest || !Source) return;
  for (TField* f : *Source->Fields())
    if (TField* d = Dest->FindField(f->FieldName())) d->SetValue(f->Value());
}

// N counts from 1 over the matching fields only, in field order. Fewer matches than N give null.
TField* NthFieldOfTypes(TDataSet* DataSet, std::int32_t N, std::initializer_list<TFieldType> Types) {
  if (!DataSet) return nullptr;
  for (TField* f : *DataSet->Fields()) {
    for (TFieldType t : Types)
      if (f->DataType() == t) {
        if (--N == 0) return f;
        // One field counts once, even if Types names its type twice.
        break;
      }
  }
  return nullptr;
}

// Turns a tag number given as text into a field name. With a field PRICE tagged 12, "12" gives
// "PRICE" and "-12" gives "OLD_PRICE", unless some field really carries the tag -12. Text that is
// no number, or matches no tag, comes back unchanged, and ExpandFieldTags relies on that.
std::string FieldNameByTag(TDataSet* DataSet, const std::string& Text) {
  std::int32_t n;
  if (!DataSet || !TryStrToInt(Text, n)) return Text;
  for (TField* f : *DataSet->Fields())
    if (f->Tag() == n) return f->FieldName();
  if (n < 0)
    for (TField* f : *DataSet->Fields())
      if (f->Tag() == -n) return "OLD_" + f->FieldName();
  return Text;
}

// Replaces markers such as :3 or :-3, colon included, by the names from FieldNameByTag. If tag 3
// belongs to CODE, "ID=:3 AND T='12:00'" becomes "ID=CODE AND T='12:00'". The scan stops at colons
// and quotes only.
std::string ExpandFieldTags(TDataSet* DataSet, const std::string& Text) {
  std::string s = Text;
  std::size_t from = 0;
  for (;;) {
    std::size_t p = s.find_first_of(":'", from);
    if (p == std::string::npos) return s;
    if (s[p] == '\'') {
      // A quoted literal ('12:00') holds no markers; a doubled quote inside it reads as a closing
      // and an opening one, which comes to the same.
      std::size_t close = s.find('\'', p + 1);
      // With no closing quote the rest is taken as literal text and left as it is.
      if (close == std::string::npos) return s;
      from = close + 1;
      continue;
    }
    std::size_t e = p + 1;
    if (e < s.size() && s[e] == '-') ++e;
    std::size_t digits = e;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    // A colon without digits, such as a named parameter, is no marker and stays.
    if (e == digits) {
      from = p + 1;
      continue;
    }
    std::string number = s.substr(p + 1, e - p - 1);
    std::string name = FieldNameByTag(DataSet, number);
    // Getting the number back unchanged is the sign that nothing was found.
    if (name == number) {
      // No field carries that tag: the marker stays, and the search goes on after it.
      from = e;
      continue;
    }
    s.replace(p, e - p, name);
    from = 0;  // the name may itself hold a marker
  }
}

// Fills whichever of NAME and SNAME is empty from the other one. If both are filled, neither
// changes.
void CopyNameToShortName(TDataSet* DataSet) {
  if (!DataSet) return;
  TField* name = DataSet->FindField("NAME");
  TField* sname = DataSet->FindField("SNAME");
  if (!name || !sname) return;
  if (name->AsString().empty())
    SetFieldString(name, sname->AsString());
  else if (sname->AsString().empty())
    SetFieldString(sname, name->AsString());
}

// Acts only when Field is one of the key fields of some lookup field in the same dataset; a change
// elsewhere cannot alter a lookup.
void RefreshLookups(TField* Field) {
  TDataSet* ds = Field ? Field->DataSet() : nullptr;
  if (!ds) return;
  bool named = false;
  for (TField* f : *ds->Fields()) {
    if (!f->Lookup()) continue;
    for (const std::string& key : SplitFieldNames(f->KeyFields()))
      if (SameText(key, Field->FieldName())) named = true;
  }
  // Our lookup fields keep no list of their own: each reads the lookup dataset when a record is
  // read. Re-reading the records held (in browse state only, so no pending edit is touched) is
  // their refresh; the lookup datasets themselves are neither re-queried nor posted.
  if (named && ds->Active() && ds->State() == dsBrowse) ds->Resync({});
}

// Walks the components owned directly by Owner and links those with the given Tag. The class of
// Source picks the property to set; a null Source, or one of another class, changes nothing.
void SetLinkedDataSets(TComponent* Owner, std::int32_t Tag, TObject* Source) {
  if (!Owner) return;
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent* c = Owner->Components(i);
    if (c->Tag() != Tag) continue;
    if (Source && Source->InheritsFrom(TDataSet::StaticClass()))
      SetObjectPropByName("DataSet", c, Source);
    else if (Source && Source->InheritsFrom(TDataSource::StaticClass()))
      SetObjectPropByName("DataSource", c, Source);
  }
}

void SetFieldLook(TField* Field, const std::string& Label, std::int32_t Width) {
  if (!Field) return;
  Field->SetDisplayLabel(Label);
  Field->SetDisplayWidth(Width);
  Field->SetVisible(true);
}

void SetMoneyFieldLook(TField* Field, const std::string& Label) {
  if (!Field) return;
  SetFieldLook(Field, Label, 15);
  // Must come after SetFieldLook, which makes the field visible. An empty label hides the column.
  Field->SetVisible(!Label.empty());
  // Only numeric fields have these format properties, so the class is tested before the cast;
  // other fields keep just the label, width and visibility.
  if (auto* n = AsClassOrNil(Field, TNumericField::StaticClass())) {
    static_cast<TNumericField*>(n)->SetDisplayFormat(MoneyFormat);
    static_cast<TNumericField*>(n)->SetEditFormat("0.00");
  }
}

void SetDateFieldLook(TField* Field, const std::string& Label) {
  if (!Field) return;
  // Passes the field's present width back in, because SetFieldLook always sets one.
  SetFieldLook(Field, Label, Field->DisplayWidth());
  Field->SetVisible(!Label.empty());
  if (auto* d = AsClassOrNil(Field, TDateTimeField::StaticClass()))
    static_cast<TDateTimeField*>(d)->SetDisplayFormat("dd.mm.yyyy");
}

// Each name is looked up within the component found before it, so the names lead down from owner
// to owned. A name not found ends the walk with null.
TComponent* FindComponentPath(TComponent* Root, std::string_view Path) {
  TComponent* c = Root;
  for (const std::string& name : SplitFieldNames(Path)) {
    if (!c) return nullptr;
    c = c->FindComponent(name);
  }
  return c;
}

// =============================================================================================
// Variants.

bool VarIsNullOrClear(const Variant& V) { return V.VType() == varNull || VarIsClear(V); }

// An array is all null only if it has elements and each is empty; one without elements gives
// false. A plain value is judged on its own. Elements are read by a single index, so a
// one-dimensional array is expected.
bool VarIsAllNull(const Variant& V) {
  if (!VarIsArray(V)) return VarIsNullOrClear(V);
  std::int32_t lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
  if (hi < lo) return false;
  for (std::int32_t i = lo; i <= hi; ++i)
    if (!VarIsNullOrClear(V.GetElement({i}))) return false;
  return true;
}

double VarToFloat0(const Variant& V) {
  if (V.VType() == varEmpty || V.VType() == varNull) return 0;
  return V.AsDouble();
}

Variant CoalesceVariant(const Variant& A, const Variant& B) { return IsClearOperand(A) ? B : A; }

// Returns the first value that is neither Empty nor Null. If there is none, the last value itself
// is returned, which keeps the difference between Empty and Null; no values at all give Empty.
Variant CoalesceVariants(std::span<const Variant> Values) {
  for (const Variant& v : Values)
    if (!IsClearOperand(v)) return v;
  return Values.empty() ? Variant() : Values.back();
}

// An unknown name keeps its place as a null pointer, so that index i in the result still belongs
// to name i. Users must test each entry.
std::vector<TField*> FieldsFromNames(TDataSet* DataSet, std::string_view Names) {
  std::vector<TField*> fields;
  for (const std::string& n : SplitFieldNames(Names)) fields.push_back(DataSet ? DataSet->FindField(n) : nullptr);
  return fields;
}

// One element per name, in the order of the names. The element of an unknown field is left
// unassigned, so the columns do not shift.
Variant CurrentRecordToVarArray(TDataSet* DataSet, std::string_view Names) {
  std::vector<TField*> fields = FieldsFromNames(DataSet, Names);
  Variant row = VarArrayCreate({0, std::int32_t(fields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i]) row.PutElement(fields[i]->Value(), {std::int32_t(i)});
  return row;
}

// The result is indexed by row, then by field. The dataset is read from first to last and is left
// at its end; the former position is not restored. A closed dataset gives no rows.
Variant AllRecordsToVarArray(TDataSet* DataSet, std::string_view Names) {
  std::vector<TField*> fields = FieldsFromNames(DataSet, Names);
  // Rows are gathered here first because the array needs its bounds when it is created, and the
  // number of rows is known only after the last record.
  std::vector<std::vector<Variant>> rows;
  if (DataSet && DataSet->Active()) {
    DataSet->First();
    while (!DataSet->Eof()) {
      std::vector<Variant>& r = rows.emplace_back(fields.size());
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]) r[i] = fields[i]->Value();
      DataSet->Next();
    }
  }
  Variant all = VarArrayCreate({0, std::int32_t(rows.size()) - 1, 0, std::int32_t(fields.size()) - 1}, varVariant);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < fields.size(); ++i) all.PutElement(rows[r][i], {std::int32_t(r), std::int32_t(i)});
  return all;
}

// =============================================================================================
// Forms, actions and dialogs.

bool ShowModalDisablesActive = true;

// Disables the form that was active, runs the modal one, then enables the former again and returns
// the focus to the control that had it. Both the normal and the throwing path call restore;
// otherwise the former form would stay disabled.
int ShowModalForm(TCustomForm* Form) {
  if (!Form) throw EInvalidArgument("ShowModalForm: форма не задана");
  TCustomForm* active = ShowModalDisablesActive && Screen ? Screen->ActiveForm() : nullptr;
  // A form that is already active must not be disabled just before it is itself shown.
  if (active == Form) active = nullptr;
  // The previous form and its control may go while the modal form runs: watched references.
  TWeakRef prev(active);
  TWeakRef prevControl(active ? active->ActiveControl() : nullptr);
  if (active) active->SetEnabled(false);
  auto restore = [&] {
    auto* f = static_cast<TCustomForm*>(static_cast<TObject*>(prev.Get()));
    if (!f) return;
    f->SetEnabled(true);
    auto* c = static_cast<TWinControl*>(static_cast<TObject*>(prevControl.Get()));
    // The control may have been hidden or disabled meanwhile, and focus can be set only on one
    // that can take it.
    if (c && c->CanFocus()) c->SetFocus();
  };
  int result;
  try {
    result = Form->ShowModal();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

namespace {
// Creates the form on first use and keeps it in the caller's variable. The new object goes through
// CheckClass before it is stored there.
TCustomForm* EnsureForm(TClass FormClass, TCustomForm*& Form) {
  if (!Form) {
    if (!Application) throw EInvalidOperation("Нет приложения для создания формы");
    TComponent* made = nullptr;
    Application->CreateForm(FormClass, &made);
    Form = static_cast<TCustomForm*>(CheckClass(made, TCustomForm::StaticClass()));
  }
  return Form;
}
// Once frees the form and clears the caller's variable after the run, also when it throws, so the
// next run creates a fresh form. Without Once the form and its contents are kept for reuse. Plain
// calls ShowModal directly, without the disabling and focus handling of ShowModalForm.
int RunForm(TClass FormClass, TCustomForm*& Form, bool Once, bool Plain) {
  TCustomForm* f = EnsureForm(FormClass, Form);
  int result;
  try {
    result = Plain ? f->ShowModal() : ShowModalForm(f);
  } catch (...) {
    if (Once) FreeAndNil(Form);
    throw;
  }
  if (Once) FreeAndNil(Form);
  return result;
}
}  // namespace

int RunModalForm(TClass FormClass, TCustomForm*& Form) { return RunForm(FormClass, Form, false, false); }
int RunModalFormOnce(TClass FormClass, TCustomForm*& Form) { return RunForm(FormClass, Form, true, false); }
int ExecModalForm(TClass FormClass, TCustomForm*& Form) { return RunForm(FormClass, Form, false, true); }
int ExecModalFormOnce(TClass FormClass, TCustomForm*& Form) { return RunForm(FormClass, Form, true, true); }

bool DlgYN(const std::string& Text) { return ConfirmYesNo(Text) == mrYes; }

// Update runs first so that the state tested is the current one. No action, or one that is not a
// TCustomAction, counts as enabled; a hidden action counts as disabled.
bool IsActionEnabled(TBasicAction* Action) {
  if (!Action) return true;
  Action->Update();
  auto* a = AsClassOrNil(Action, TCustomAction::StaticClass());
  if (!a) return true;
  auto* ca = static_cast<TCustomAction*>(a);
  return ca->Enabled() && ca->Visible();
}

bool IsActionVisible(TBasicAction* Action) {
  if (!Action) return true;
  Action->Update();
  auto* a = AsClassOrNil(Action, TCustomAction::StaticClass());
  return !a || static_cast<TCustomAction*>(a)->Visible();
}

std::intptr_t PerformMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  return Control ? Control->Perform(Msg, WParam, LParam) : 0;
}

namespace {
// Once the watched control is gone the reference yields null, and PerformMessage then answers 0
// instead of calling a dead object.
TControl* WatchedControl(const TWeakRef& Control) {
  return Cast<TControl>(static_cast<TObject*>(Control.Get()));
}
}  // namespace

std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  return PerformMessage(WatchedControl(Control), Msg, WParam, LParam);
}

// The text travels as a bare pointer inside the integer parameter, so it must stay valid until the
// call returns.
std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, const char* LParam) {
  return PerformMessage(WatchedControl(Control), Msg, WParam, reinterpret_cast<std::intptr_t>(LParam));
}

// Passes the address of the caller's rectangle, so a handler can write its result back into it.
std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, TRect& LParam) {
  return PerformMessage(WatchedControl(Control), Msg, WParam, reinterpret_cast<std::intptr_t>(&LParam));
}

namespace {
// One bitmap serves all users and is counted: created by the first acquire, freed by the last
// release.
TBitmap* SharedBitmap = nullptr;
int SharedBitmapUsers = 0;
}  // namespace

// Each call must be matched by one ReleaseSharedBitmap. The pointer stays owned here, so callers
// must not free it.
TBitmap* AcquireSharedBitmap() {
  if (!SharedBitmap) SharedBitmap = New<TBitmap>();
  ++SharedBitmapUsers;
  return SharedBitmap;
}

void ReleaseSharedBitmap() {
  // A release without an acquire is ignored; the count never goes below zero.
  if (SharedBitmapUsers <= 0) return;
  if (--SharedBitmapUsers == 0) FreeAndNil(SharedBitmap);
}

void AdjustTextRect(TRect& Rect) {
  Rect.Left += CellTextMargin;
  Rect.Right -= CellTextMargin;
  Rect.Top += CellTextMargin;
  Rect.Bottom -= CellTextMargin;
}

// Works out a rectangle whose top left corner is where the text starts and which also bounds the
// drawing. With a cell from 0 to 100, a margin of 2 and a text 40 wide, right alignment gives 57
// to 97, and centring starts at 49 - 20 = 29.
void DrawAlignedText(TCanvas* Canvas, const TRect& Rect, const std::string& Text, TAlignment Alignment,
                     TTextLayout Layout) {
  if (!Canvas) return;
  TRect r = Rect;
  r.Right -= CellTextMargin;
  switch (Alignment) {
    case taLeftJustify:
      r.Left += CellTextMargin;
      break;
    case taRightJustify:
      r.Left = r.Right - Canvas->TextWidth(Text) - 1;
      r.Right -= 1;
      break;
    case taCenter:
      r.Left += (r.Right - r.Left) / 2 - Canvas->TextWidth(Text) / 2;
      break;
  }
  switch (Layout) {
    case tlTop:
      r.Top += CellTextMargin;
      break;
    case tlBottom:
      r.Bottom -= CellTextMargin;
      break;
    case tlCenter:
      r.Top += (r.Bottom - r.Top) / 2 - Canvas->TextHeight(Text) / 2;
      break;
  }
  // Crossed edges meet: a cell narrower than its margins shows nothing.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  if (r.Left == r.Right || r.Top == r.Bottom) return;
  Canvas->TextRect(r, r.Left, r.Top, Text);
}

namespace {
// Zero means that no default is set, and QORDefaultDate then gives today's date. Setting zero
// therefore removes the default.
TDateTime DefaultDate = 0;
}

TDateTime QORDefaultDate() { return DefaultDate != 0 ? DefaultDate : Date(); }
void SetQORDefaultDate(TDateTime D) { DefaultDate = D; }
bool HasDefaultDate() { return DefaultDate != 0; }

// Keeps the dot, ready for another extension: "/app/tool.exe" gives "/app/tool.". A name without
// an extension comes back whole and without a dot.
std::string ProgramPathWithoutExt() {
  std::string path = ParamStr(0);
  std::size_t p = path.rfind('.');
  std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a directory, as in "/app.d/tool", and must not be cut
  // at.
  if (p == std::string::npos || (slash != std::string::npos && p < slash)) return path;
  return path.substr(0, p + 1);
}

// A name that can be found as given wins; only otherwise is it placed in the program's directory,
// and there its existence is not checked.
std::string FileBesideProgram(const std::string& Name) {
  if (FileExists(Name)) return Name;
  return ProgramDir() + Name;
}

bool IsDigitChar(char C) noexcept { return C >= '0' && C <= '9'; }

namespace {
// The order is the numbering: CodeName and CodeIndex use the place in this table plus one, so
// moving an entry changes the meaning of stored indexes.
const char* const CodeNames[27] = {"R",  "O",  "_L", "_R", "XL", "XR", "_G", "YL", "YR", "D",  "ZL", "ZR", "XG", "YG",
                                   "ZG", "UL", "UR", "VL", "VR", "WL", "WR", "IL", "IR", "JL", "JR", "KL", "KR"};
}

// The sign chooses the case: 5 gives "xl" and -5 gives "XL". Zero and numbers beyond 27 either way
// give an empty text.
std::string CodeName(std::int32_t Index) {
  std::int32_t i = Index < 0 ? -Index : Index;
  if (i < 1 || i > 27) return "";
  std::string s = CodeNames[i - 1];
  return Index < 0 ? s : LowerCase(s);
}

// The reverse of CodeName. Only wholly upper or wholly lower case is recognised, so "Xl" gives 0,
// the answer for an unknown code.
std::int32_t CodeIndex(std::string_view Code) {
  for (std::int32_t i = 0; i < 27; ++i) {
    if (Code == CodeNames[i]) return -(i + 1);
    if (Code == LowerCase(CodeNames[i])) return i + 1;
  }
  return 0;
}

// Returns the place of the switch on the command line, from 1, so that a caller can read the
// parameters after it; 0 means absent. The name must match the whole parameter after '/' or '-',
// without regard to case.
int CommandLineSwitch(std::string_view Name) {
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string p = ParamStr(i);
    if (!p.empty() && (p[0] == '/' || p[0] == '-') && SameText(std::string_view(p).substr(1), Name)) return i;
  }
  return 0;
}

// Removes the digits at the end of S and returns them as a number: "Abc12" leaves "Abc" and gives
// 12. A minus sign is not a digit and stays in S. Without digits S is unchanged and Default is
// returned.
std::int32_t CutTrailingNumber(std::string& S, std::int32_t Default) {
  std::size_t e = S.size();
  while (e > 0 && IsDigitChar(S[e - 1])) --e;
  std::string digits = S.substr(e);
  S.resize(e);
  return StrToIntDef(digits, Default);
}

// Cuts the letters B, I, S and U from the end and adds up their bits: "AbcBI" leaves "Abc" and
// gives 2 + 1 = 3. It stops at the first other character. Case matters, and a repeated letter sets
// its bit once.
std::int32_t CutStyleLetters(std::string& S) {
  std::int32_t style = 0;
  while (!S.empty()) {
    std::int32_t bit = 0;
    switch (S.back()) {
      case 'B': bit = 1; break;
      case 'I': bit = 2; break;
      case 'S': bit = 4; break;
      case 'U': bit = 8; break;
      default: return style;
    }
    style |= bit;
    S.pop_back();
  }
  return style;
}

// The numbers follow the order of TAlignment: left 0, right 1, centre 2. Anything but a lone "C"
// or "R" means left.
std::int32_t AlignmentLetter(std::string_view S) {
  if (S == "C") return 2;
  if (S == "R") return 1;
  return 0;
}

// Each supported kind sets the parameter and returns. A case that breaks instead ends at the
// database error below, so an unsupported kind is reported and never leaves the parameter silently
// unset.
void SetParamFromVarRec(TParam* Param, const TVarRec& V) {
  if (!Param) return;
  switch (V.VType) {
    case vtInteger: Param->SetAsInteger(V.VInteger); return;
    case vtChar: Param->SetAsString(std::string(1, V.VChar)); return;
    case vtExtended: Param->SetAsFloat(V.VExtended); return;
    case vtString:
    case vtAnsiString:
    // The three string kinds are read through the same pointer, and a null pointer stands for an
    // empty string.
    case vtUnicodeString: Param->SetAsString(V.VAnsiString ? *V.VAnsiString : std::string()); return;
    case vtPChar: Param->SetAsString(V.VPChar ? V.VPChar : ""); return;
    case vtObject:
      // A null object is the way to pass Null for the parameter.
      if (!V.VObject) {
        Param->Clear();
        return;
      }
      if (V.VObject->InheritsFrom(TPersistent::StaticClass())) {
        Param->Assign(static_cast<TPersistent*>(V.VObject));
        return;
      }
      break;
    case vtCurrency: Param->SetAsCurrency(V.VCurrency); return;
    case vtVariant:
      // An Empty or Null Variant is not taken as Null here; it falls through to the error.
      if (V.VVariant && !IsClearOperand(*V.VVariant)) {
        Param->SetValue(*V.VVariant);
        return;
      }
      break;
    case vtInt64: Param->SetAsLargeInt(V.VInt64); return;
    default: break;
  }
  DatabaseError(Format("Недопустимое значение для параметра '%s'", {Param->Name()}));
}

namespace {
std::string DepartUserKey;
bool DepartFilterOn = true;
}  // namespace

// Keeps the part of the name before the first slash, so "dept/user" leaves "dept". An empty name
// or one starting with '@' clears the key, and the condition then selects the departments that
// have no user key.
void SetDepartFilterUser(const std::string& UserName) {
  if (UserName.empty() || UserName[0] == '@') {
    DepartUserKey.clear();
    return;
  }
  std::size_t p = UserName.find('/');
  DepartUserKey = p == std::string::npos ? UserName : UserName.substr(0, p);
}

void SetDepartFilterEnabled(bool Enabled) { DepartFilterOn = Enabled; }

// The text starts with AND and refers to the alias p, so it can only be appended to an existing
// WHERE clause of a query that has p. With the filter switched off it is empty and restricts
// nothing.
std::string DepartFilterCondition() {
  if (!DepartFilterOn) return "";
  const std::string head = " AND p.departid in (SELECT D.ROOTID FROM ZDEPART D WITH (NOLOCK) WHERE ";
  // The key comes from the user's login: a text literal, never SQL.
  if (!DepartUserKey.empty()) return head + "D.USERKEY=" + QuoteSQLValue(DepartUserKey) + ")";
  return head + "(D.USERKEY='' OR D.USERKEY IS NULL))";
}

// ---------------------------------------------------------------------------------------------
// Lists of blocks, open arrays and the caption progress.

void FreeListWithBlocks(TList* List) {
  // Frees the blocks, then the list itself, so the caller's pointer is dead afterwards. The blocks
  // must come from malloc or its kin, because they are released with free.
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) std::free(List->Items(i));
  List->Clear();
  List->Free();
}

TVarRec FirstVarRec(std::span<const TVarRec> Args) { return Args.empty() ? TVarRec() : Args.front(); }

// A string list among the arguments is replaced by its lines, in place; other arguments pass
// through unchanged. Each line is first stored in Texts and the item is built from that stored
// string, so keep the result together while its Items are in use.
TExpandedConst ArrayOfConstExpand(std::span<const TVarRec> Args) {
  TExpandedConst r;
  for (const TVarRec& e : Args) {
    auto* list = e.VType == vtObject ? Cast<TStrings>(e.VObject) : nullptr;
    if (!list) {
      r.Items.push_back(e);
      continue;
    }
    for (int i = 0; i < list->Count(); ++i) r.Items.emplace_back(r.Texts.emplace_back(list->Strings(i)));
  }
  return r;
}

// Gives the number of Items that ArrayOfConstExpand would produce without building them. An empty
// list counts as 0. The two must keep the same rule for what is a list.
std::int32_t ArrayOfConstCount(std::span<const TVarRec> Args) {
  std::int32_t n = 0;
  for (const TVarRec& e : Args) {
    auto* list = e.VType == vtObject ? Cast<TStrings>(e.VObject) : nullptr;
    n += list ? list->Count() : 1;
  }
  return n;
}

bool ProgressCaptionProcessMessages = true;

namespace {
// Shared by the two caption routines, so only one progress can run at a time; a second start
// resets the first.
std::int32_t ProgressCount = 0;
std::int32_t ProgressTotal = 0;
}  // namespace

void ProgressCaptionStart(std::int32_t Total) {
  ProgressCount = 0;
  ProgressTotal = Total;
}

// Counts the step even when there is no main form to show it. For step 3 of 8 the caption gets the
// fourth spinner sign and 37.5%.
void ProgressCaptionStep(const std::string& Text) {
  ++ProgressCount;
  if (!Application || !Application->MainForm()) return;
  static const char* const Spin[] = {"|", "/", "-", "\\"};
  // Without a positive total the share stays 0, which avoids a division by zero. The factor 100.0
  // makes the division a floating one.
  double share = ProgressTotal > 0 ? 100.0 * ProgressCount / ProgressTotal : 0;
  Application->MainForm()->SetCaption(Application->Title() + " " + Text + " " + Spin[ProgressCount % 4] + " " +
                                      FormatFloat("0.0", share) + "% ");
  // Lets the window repaint, but also lets user events run in the middle of the caller's loop, so
  // the caller must tolerate being re-entered.
  if (ProgressCaptionProcessMessages) Application->ProcessMessages();
}

void InitQorRoutinesUnit() {
  DefaultDate = 0;
  ShowModalDisablesActive = true;
  DepartUserKey.clear();
  DepartFilterOn = true;
}

// Frees the shared bitmap whatever the count says, so pointers from AcquireSharedBitmap are
// invalid afterwards. Call it when nothing draws any more.
void DoneQorRoutinesUnit() {
  SharedBitmapUsers = 0;
  FreeAndNil(SharedBitmap);
}

// ---------------------------------------------------------------------------------------------
std::string SelectFileDialog(const std::string& Filter, TOpenOptions Options) {
  TAutoFree<TOpenDialog> dialog(New<TOpenDialog>(nullptr));
  dialog->SetFilter(Filter);
  dialog->SetOptions(Options);
  if (!dialog->Execute()) return "";
  // A single choice is returned as the bare name. Several are returned one per line, each followed
  // by a line break, the last one too, so the caller must handle both shapes. Cancelling gives an
  // empty text.
  if (dialog->Files()->Count() <= 1) return dialog->FileName();
  std::string r;
  for (int i = 0; i < dialog->Files()->Count(); ++i) r += dialog->Files()->Get(i) + "\r\n";
  return r;
}

std::string SelectFile(const std::string& Filter) {
  return SelectFileDialog(Filter, TOpenOptions{ofHideReadOnly, ofEnableSizing});
}

std::string SelectFiles(const std::string& Filter) { return SelectFileDialog(Filter, TOpenOptions{ofAllowMultiSelect}); }

// ---------------------------------------------------------------------------------------------
std::string TreeNodePath(const TTreeNode* Node, const std::string& Separator) {
  // The chain is gathered from the node up to the root and then read backwards, so the path starts
  // at the root. The separator follows each name, the last included: "A/B/". A null node gives an
  // empty path.
  std::vector<const TTreeNode*> chain;
  for (const TTreeNode* n = Node; n; n = n->Parent()) chain.push_back(n);
  std::string r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r += (*it)->Text() + Separator;
  return r;
}

}  // namespace qor
