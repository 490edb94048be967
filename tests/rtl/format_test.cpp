/*
 * Pins the conversions between numbers and text: integers, doubles, currency held as a 64-bit
 * count of ten-thousandths, numeric pictures, padded output and Format directives. Most tests walk
 * a table of literal cases through one function and compare the complete text, with error cases
 * compared by their full message. Comma() and Point() supply explicit separators, so those
 * expectations do not depend on the process-wide settings. The tests that change the global
 * FormatSettings or FormatVariantHook save the old value first and put it back at the end.
 */
#include <gtest/gtest.h>

#include "tests/testing/errors.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace qor {
namespace {

// Sets both separators itself, so a result such as "1 234,500" does not hinge on what Russian()
// holds for them; the remaining fields come through unchanged.
TFormatSettings Comma() {
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ' ';
  return fs;
}

// The counterpart with "." for decimals and "," for groups. The currency test also starts from it
// and then overrides the currency fields.
TFormatSettings Point() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  return fs;
}

// Fixes the expected exception type to EConvertError, so callers only compare the message text.
template <class F>
std::string FormatErrorOf(F&& f) {
  return test::ErrorOf<EConvertError>(f);
}

// --- integers -------------------------------------------------------------------------------

TEST(IntText, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  // The lowest value has no positive counterpart in 64 bits, so a conversion that simply negated
  // it first would overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  // The second argument is a minimum number of digits: 255 needs two and is padded to four.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234ABCD, 2), "1234ABCD");  // never truncated
  // A negative number shows its 64-bit two's complement, hence sixteen digits although one was
  // asked for.
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

// Decimal text must fit the signed 32-bit range, while hex, marked by "$" or "0x", may fill the
// whole 32-bit pattern: "$FFFFFFFF" reads as -1, but "$100000000" needs a 33rd bit and fails. A
// sign may stand before the hex prefix. Blanks are accepted only in front, unlike in the float
// reader below, which also takes them behind.
TEST(IntText, StrToIntAcceptsTheClassicForms) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"  17", true, 17},  // leading blanks are skipped
      {"+5", true, 5},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},  // hex fills the 32 bits
      {"$100000000", false, 0},
      {"17 ", false, 0},  // nothing may follow the digits
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -999, so finding it afterwards proves that a failed conversion did not write
    // to its output.
    std::int32_t v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    } else {
      EXPECT_EQ(v, -999) << "untouched on failure: " << c.text;
      EXPECT_EQ(StrToIntDef(c.text, 7), 7) << c.text;
    }
  }
  EXPECT_EQ(FormatErrorOf([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
}

TEST(IntText, Int64Range) {
  std::int64_t v = 0;
  // Both ends of the range must parse, and the first value past the maximum must fail instead of
  // wrapping round to a negative number.
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64("99999999999999999999999", v));
  // This is 2 to the power 32, so a result narrowed to 32 bits would show up as 0.
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
  EXPECT_EQ(FormatErrorOf([] { StrToInt64("1e3"); }), "'1e3' is not a valid integer value");
}

// --- floats from text -----------------------------------------------------------------------

TEST(FloatText, StrToFloatReadsTheSettingsSeparatorAndExponent) {
  // Only the decimal separator of the settings is understood, and group separators are refused:
  // with Comma() both "1.5" and "1 000" fail. Digits on one side of the separator are enough (",5"
  // and "5,"), but a lone "," is not a number. The two ends of the range differ: "1e-400" is too
  // small and quietly becomes 0, while "1e400" is too large and fails.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1,5", true, 1.5},     {" -2,25 ", true, -2.25}, {"3", true, 3},        {",5", true, 0.5},
      {"5,", true, 5},        {"1E3", true, 1000},      {"1,5e-2", true, 0.015}, {"+7", true, 7},
      {"1e-400", true, 0},    {"1.5", false, 0},        {"1 000", false, 0},   {"", false, 0},
      {"e5", false, 0},       {"1e", false, 0},         {"1,5,0", false, 0},   {"1e400", false, 0},
      {"abc", false, 0},      {",", false, 0},
  };
  TFormatSettings fs = Comma();
  for (const auto& c : cases) {
    double v = -999;
    EXPECT_EQ(TryStrToFloat(c.text, v, fs), c.ok) << c.text;
    // For a refused text only the false result is checked; unlike the integer table, this one does
    // not pin what v holds then.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToFloat("1.5", Point()), 1.5);
  EXPECT_EQ(FormatErrorOf([] { StrToFloat("1.5", Comma()); }), "'1.5' is not a valid floating point value");
}

TEST(FloatText, StrToFloatReadsNanAndInfinityInAnyCase) {
  double v = 0;
  for (const char* t : {"NaN", "nan", "NAN"}) {
    ASSERT_TRUE(TryStrToFloat(t, v, Comma())) << t;
    // NaN compares unequal even to itself, so an equality check could not succeed here.
    EXPECT_TRUE(std::isnan(v)) << t;
  }
  ASSERT_TRUE(TryStrToFloat("inf", v, Comma()));
  EXPECT_EQ(v, std::numeric_limits<double>::infinity());
  ASSERT_TRUE(TryStrToFloat("-INF", v, Comma()));
  EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
  EXPECT_FALSE(TryStrToFloat("INFX", v, Comma()));
}

// --- floats to text -------------------------------------------------------------------------

TEST(FloatText, FloatToStrHasTheClassicLook) {
  // Large and small values switch to the exponent form: 123456789012345 with fifteen integer
  // digits stays plain, 1125899906842623 with sixteen does not; 0.00001 stays plain, 0.000001
  // becomes "1E-6". The exponent carries neither a plus sign nor leading zeros, and negative zero
  // loses its sign.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.5, "1,5"},
      {-1.5, "-1,5"},
      {100, "100"},
      {0.1, "0,1"},
      {1.0 / 3, "0,3333333333333333"},  // shortest text that reads back
      {0.1 + 0.2, "0,30000000000000004"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {-1.5e-7, "-1,5E-7"},
      {0.00001, "0,00001"},
      // A few decimals read back exactly (the short way), more or a sum's error take the long one.
      {1000.99, "1000,99"},
      {-44927.25, "-44927,25"},
      {0.12345678, "0,12345678"},
      {0.123456789, "0,123456789"},
      {1990.0000000000002, "1990,0000000000002"},
      {1125899906842623.0, "1,125899906842623E15"},
      {0.000001, "1E-6"},
      {1.7976931348623157e308, "1,7976931348623157E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, Comma()), c.text) << c.value;
  EXPECT_EQ(FloatToStr(2.5, Point()), "2.5");
}

TEST(FloatText, FloatToStrReadsBackToTheSameDouble) {
  // The list includes the smallest subnormal (5e-324) and the largest finite double.
  // 9007199254740993 is 2 to the power 53 plus 1, which a double cannot hold, so the literal is
  // already rounded before the test begins.
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 5e-324, 123.456, 9007199254740993.0,
                           1.7976931348623157e308, -8.5e-5, 4.35, 1234567.0000001};
  for (double v : values) {
    double back = 0;
    // Writing and reading must use the same settings, since the reader refuses any other decimal
    // separator.
    std::string t = FloatToStr(v, Comma());
    ASSERT_TRUE(TryStrToFloat(t, back, Comma())) << t;
    EXPECT_EQ(back, v) << t;
  }
}

TEST(FloatText, CurrToStrIsExact) {
  // The argument counts ten-thousandths: 12345000 is 1234.5 and 1 is 0.0001. Trailing zeros are
  // dropped. The two extremes have nineteen significant digits, more than a double can carry, so
  // they would come out wrong if the value passed through one.
  EXPECT_EQ(CurrToStr(0, Comma()), "0");
  EXPECT_EQ(CurrToStr(12345000, Comma()), "1234,5");
  EXPECT_EQ(CurrToStr(-5000, Comma()), "-0,5");
  EXPECT_EQ(CurrToStr(1, Point()), "0.0001");
  EXPECT_EQ(CurrToStr(std::numeric_limits<std::int64_t>::min(), Point()), "-922337203685477.5808");
  EXPECT_EQ(CurrToStr(std::numeric_limits<std::int64_t>::max(), Point()), "922337203685477.5807");
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// --- FloatToStrF ----------------------------------------------------------------------------

TEST(FloatToStrF, EachFormatWithPrecisionAndDigits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    TFloatFormat format;
    // The meaning of these two depends on the format. For ffGeneral and ffExponent, precision
    // counts significant digits and digits is the least length of the exponent: 0.000001234 with 4
    // and 2 gives "1.234E-06". For ffFixed and ffNumber, digits counts the decimals, and precision
    // limits the significant digits: 12345 has five integer digits, so a precision of 3 forces the
    // exponent form. Rounding may add a digit and with it a group, as in 999.5 to "1,000".
    int precision, digits;
    const char* text;
  } cases[] = {
      {1234.5, TFloatFormat::ffGeneral, 15, 0, "1234.5"},
      {1234.5, TFloatFormat::ffGeneral, 3, 0, "1.23E3"},
      {0.000001234, TFloatFormat::ffGeneral, 4, 2, "1.234E-06"},
      {0.999, TFloatFormat::ffGeneral, 2, 0, "1"},
      {0.1 + 0.2, TFloatFormat::ffGeneral, 15, 0, "0.3"},
      {1234.5, TFloatFormat::ffExponent, 5, 2, "1.2345E+03"},
      {-1234.5, TFloatFormat::ffExponent, 3, 0, "-1.23E+3"},
      {0, TFloatFormat::ffExponent, 3, 1, "0.00E+0"},
      {1234.567, TFloatFormat::ffFixed, 15, 2, "1234.57"},
      {-0.4, TFloatFormat::ffFixed, 15, 0, "0"},
      {2.5, TFloatFormat::ffFixed, 15, 0, "3"},
      {12345.0, TFloatFormat::ffFixed, 3, 2, "1.23E+004"},  // integer part longer than the precision
      {1234567.891, TFloatFormat::ffNumber, 15, 2, "1,234,567.89"},
      {-1234.5, TFloatFormat::ffNumber, 15, 2, "-1,234.50"},
      {999.5, TFloatFormat::ffNumber, 15, 0, "1,000"},
      {nan, TFloatFormat::ffFixed, 15, 2, "NAN"},
      {-std::numeric_limits<double>::infinity(), TFloatFormat::ffNumber, 15, 2, "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Point()), c.text)
        << c.value << " format " << static_cast<int>(c.format) << " " << c.precision << " " << c.digits;
}

TEST(FloatToStrF, CurrencyFollowsTheSettingsPlacement) {
  TFormatSettings ru = TFormatSettings::Russian();
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, ru), "1 234,50 р.");
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, ru), "-1 234,50 р.");
  TFormatSettings us = Point();
  us.CurrencyString = "$";
  us.CurrencyFormat = 0;
  // The index in this array is the NegCurrFormat value, so the order of the strings matters: 0 is
  // "($1.50)", 5 is "-1.50$" and 15 is "(1.50 $)".
  const char* negatives[16] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$", "1.50-$", "1.50$-",
                               "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-", "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
  for (int i = 0; i < 16; ++i) {
    us.NegCurrFormat = i;
    EXPECT_EQ(FloatToStrF(-1.5, TFloatFormat::ffCurrency, 15, 2, us), negatives[i]) << i;
  }
  // NegCurrFormat is still 15 from the loop; a positive amount must ignore it and follow
  // CurrencyFormat alone.
  EXPECT_EQ(FloatToStrF(1.5, TFloatFormat::ffCurrency, 15, 2, us), "$1.50");
}

// --- FormatFloat ----------------------------------------------------------------------------

TEST(FormatFloat, PicturesTable) {
  // "0" forces a digit and "#" shows one only if it is needed, so 42 in "00000" gives "00042" and
  // 0 in "#.##" gives nothing. A "," among the placeholders turns grouping on. In exponent
  // pictures the integer placeholders set how many digits stand before the point ("00.0E+0" makes
  // 12345 "12.3E+3"), and "E-" shows a sign only for negative exponents.
  struct Case {
    // Up to three sections, separated by ";", serve positive, negative and zero values. A negative
    // section of its own gets no automatic minus, so -5 in "(0.00)" is "(5.00)". The zero section
    // is picked after rounding, which is why 0.001 lands there.
    const char* picture;
    // As doubles, 1.005 and 2.675 lie slightly below the written number. Rounding the exact binary
    // value would give 1.00 and 2.67, so these rows fail if rounding stops working on the decimal
    // digits.
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 1.005, "1.01"},  // half away from zero, on the decimal value as written
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.125, "0.13"},
      {"0.00", -1.5, "-1.50"},
      {"0", 0.5, "1"},
      {"0", -0.5, "-1"},
      {"0.0", -0.01, "0.0"},  // no negative zero
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {",0.000", 1234.5, "1,234.500"},
      {",0.000000", -0.5, "-0.500000"},
      {"#,##0", 1e20, "100,000,000,000,000,000,000"},
      {"#.##", 0.5, ".5"},
      {"#.##", 0, ""},
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"00000", 42, "00042"},
      {"#", 1234, "1234"},  // digits without a place go to the first placeholder
      {"000-0000", 5551234, "555-1234"},
      {".00", 12.5, "12.50"},
      {"0.00;(0.00)", -5, "(5.00)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", 0.001, "zero"},  // rounds to zero
      {"0.00;;'zero'", -3, "-3.00"},         // an empty section falls back to the first
      {"0.00;\"a;b\"", -1, "a;b"},          // ";" inside quotes is text
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00e-00", 0.00012345, "1.23e-04"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.0E+00", 0, "0.0E+00"},
      {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
      {"'%'0", 5, "%5"},
      {"0 'шт.'", 3, "3 шт."},
      {"", 1.5, "1.5"},
      {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"0.00", std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.picture, c.value, Point()), c.text) << c.picture << " " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators) {
  // In a picture "," and "." are fixed symbols for grouping and the decimal point; the settings
  // decide which characters appear in the output.
  EXPECT_EQ(FormatFloat(",0.000", 1234.5, Comma()), "1 234,500");
  EXPECT_EQ(FormatFloat(",0.00", 1234567.005, Comma()), "1 234 567,01");
  EXPECT_EQ(FormatFloat("0.###", 0.25, Comma()), "0,25");
}

// --- Str ------------------------------------------------------------------------------------

TEST(Str, FixedAndExponentWidths) {
  struct Case {
    // The calls run while the table is being built, so a failing row can be recognised only by its
    // two texts.
    std::string got;
    const char* text;
  } cases[] = {
      {StrFixed(1234.5, 15, 2), "        1234.50"},
      {StrFixed(1234.5, 12, 0), "        1235"},
      {StrFixed(0.5, 20, 10), "        0.5000000000"},
      {StrFixed(-1.005, 0, 2), "-1.01"},
      {StrFixed(-0.001, 6, 2), "  0.00"},
      {StrFixed(1e6, 3, 2), "1000000.00"},  // never truncated
      {StrFixed(std::numeric_limits<double>::quiet_NaN(), 5, 2), "  NAN"},
      {StrFloat(1234.5, 0), " 1.2E+003"},
      {StrFloat(1234.5, 15), " 1.2345000E+003"},
      {StrFloat(-0.5, 10), "-5.00E-001"},
      {StrFloat(0, 10), " 0.00E+000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.text);
}

// --- Format ---------------------------------------------------------------------------------

std::string VariantText(const Variant&) { return "from variant"; }

TEST(Format, DirectivesTable) {
  const std::string abc = "abc", cyr = "абв";
  const char16_t* wide = u"жук";
  // A null C string must print as empty text.
  const char* nullText = nullptr;
  std::int64_t big = std::numeric_limits<std::int64_t>::max();
  // Read as signed, this value would be -1, so the row proves that unsigned arguments keep their
  // type.
  std::uint64_t qmax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    // Precision means something different for each directive: least digits for %d (the sign is not
    // counted, "-0042"), most characters for %s, decimals for %f and %n, significant digits for %e
    // and %g. A "*" takes width or precision from the argument list ahead of the value itself, and
    // a negative width taken that way aligns to the left.
    const char* fmt;
    // The type of an argument sets its width in bits: -1 as int prints eight hex digits with %x,
    // as long long sixteen. Currency arguments count ten-thousandths, so 12345 is 1.2345 and
    // prints as "1,23".
    std::vector<TVarRec> args;
    const char* text;
  } cases[] = {
      {"%d", {42}, "42"},
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%.4d", {-42}, "-0042"},
      {"%d", {big}, "9223372036854775807"},
      {"%d", {qmax}, "18446744073709551615"},
      {"%u", {-1}, "4294967295"},
      {"%x", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {static_cast<long long>(-1)}, "FFFFFFFFFFFFFFFF"},
      {"%s", {abc}, "abc"},
      {"%5s|%-5s|", {abc, abc}, "  abc|abc  |"},
      {"%.2s", {cyr}, "аб"},  // characters, not bytes
      {"%5s", {cyr}, "  абв"},
      {"%s%s", {'x', wide}, "xжук"},
      {"[%s]", {nullText}, "[]"},
      {"%s", {"lit"}, "lit"},
      {"%f", {1.5}, "1,50"},
      {"%.3f", {2.0005}, "2,001"},
      {"%.0f", {2.5}, "3"},
      {"%f", {-0.001}, "0,00"},
      {"%f", {1e20}, "100000000000000000000,00"},  // %f never turns to the exponent
      {"%f", {TVarRec::Currency(12345)}, "1,23"},
      {"%n", {1234567.891}, "1 234 567,89"},
      {"%.0n", {1234.5}, "1 235"},
      {"%m", {1234.5}, "1 234,50 р."},
      {"%m", {-1234.5}, "-1 234,50 р."},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {1234.5}, "1,23E+003"},
      {"%g", {1234.5}, "1234,5"},
      {"%g", {1e20}, "1E20"},
      {"%.3g", {1234.5}, "1,23E3"},
      {"%p", {TVarRec::Pointer(reinterpret_cast<const void*>(0x1234))}, "0000000000001234"},
      {"100%%", {}, "100%"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},  // after an index the count goes on from it
      {"%*d|", {5, 42}, "   42|"},
      {"%-*d|", {5, 42}, "42   |"},
      {"%*d|", {-5, 42}, "42   |"},
      {"%.*f", {1, 2.25}, "2,3"},
      {"%S %D", {"up", 7}, "up 7"},
      {"%8.3f|", {3.14159}, "   3,142|"},
  };
  // Russian settings are passed explicitly; the decimal commas, group blanks and the currency text
  // in the table come from them.
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.fmt, TConstArray(c.args), TFormatSettings::Russian()), c.text) << c.fmt;
}

TEST(Format, WrongOrMissingArgumentsRaise) {
  const std::string s = "x";
  struct Case {
    // No argument is converted to suit a directive: an integer is refused by %f and %s, a double
    // by %d. A format that ends before its type letter fails too, as does a "*" width of
    // 1000000000.
    const char* fmt;
    std::vector<TVarRec> args;
    // The message quotes the whole format string, not just the directive that failed, and a
    // missing argument has its own wording.
    const char* message;
  } cases[] = {
      {"%d", {s}, "Format '%d' invalid or incompatible with argument"},
      {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
      {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%s", {true}, "Format '%s' invalid or incompatible with argument"},
      {"%p", {1}, "Format '%p' invalid or incompatible with argument"},
      {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
      {"abc%", {}, "Format 'abc%' invalid or incompatible with argument"},
      {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
      {"%*d", {s, 1}, "Format '%*d' invalid or incompatible with argument"},
      {"%*d", {1000000000, 1}, "Format '%*d' invalid or incompatible with argument"},
      {"%d %d", {1}, "No argument for format '%d %d'"},
      {"%3:d", {1}, "No argument for format '%3:d'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatErrorOf([&] { Format(c.fmt, TConstArray(c.args)); }), c.message) << c.fmt;
}

TEST(Format, VariantGoesThroughTheHook) {
  int dummy = 0;
  TVarRec v;
  v.VType = vtVariant;
  v.VVariant = reinterpret_cast<const Variant*>(&dummy);  // the hook below never reads it
  // The hook is global to the process, so it has to be restored or later tests would format
  // variants through VariantText. Without a hook a variant raises EConvertError; with one, %s
  // prints whatever the hook returns.
  auto saved = FormatVariantHook;
  FormatVariantHook = nullptr;
  EXPECT_THROW(Format("%s", {v}), EConvertError);
  FormatVariantHook = &VariantText;
  EXPECT_EQ(Format("<%s>", {v}), "<from variant>");
  FormatVariantHook = saved;
}

TEST(Format, DefaultSettingsAreTheProcessDefault) {
  TFormatSettings saved = FormatSettings;
  // Neither helper uses "#", so seeing it in the output proves that calls without a settings
  // argument read FormatSettings at the time of the call.
  FormatSettings.DecimalSeparator = '#';
  EXPECT_EQ(Format("%.1f", {1.25}), "1#3");
  EXPECT_EQ(FloatToStr(0.5), "0#5");
  FormatSettings = saved;
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

TEST(CurrText, StrToCurrReadsDecimalsExactly) {
  struct Case {
    const char* text;
    bool ok;
    // The expected value in ten-thousandths: "1,5" is 15000. Rounding happens once, on all digits:
    // "0,00004999" is 0, whereas rounding place by place would climb to 0,00005 and then to 1. The
    // range is lopsided like that of the integer beneath, so 922337203685477,5808 is accepted only
    // with a minus.
    std::int64_t scaled;
  } cases[] = {
      {"1,5", true, 15000},
      {" -0,0001 ", true, -1},
      {"0,00005", true, 1},  // half away from zero at the fourth place
      {"-0,00005", true, -1},
      {"0,00004999", true, 0},
      {"1234567,12345", true, 12345671235},
      {"1,5E2", true, 1500000},
      {"922337203685477,5807", true, std::numeric_limits<std::int64_t>::max()},
      {"-922337203685477,5808", true, std::numeric_limits<std::int64_t>::min()},
      {"922337203685477,5808", false, 0},
      {"1E20", false, 0},
      {"1.5", false, 0},
      {"", false, 0},
      {"NaN", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = -999;
    EXPECT_EQ(TryStrToCurr(c.text, v, Comma()), c.ok) << c.text;
    // One check covers both outcomes, as a refused text must leave the -999 in place.
    EXPECT_EQ(v, c.ok ? c.scaled : -999) << c.text;
  }
  EXPECT_EQ(FormatErrorOf([] { StrToCurr("x", Comma()); }), "'x' is not a valid floating point value");
}

TEST(CurrText, FloatToCurrRoundsAndChecksTheRange) {
  // Scaled by 10000 this is 10000.5, and the half goes away from zero.
  EXPECT_EQ(FloatToCurr(1.00005), 10001);
  EXPECT_EQ(FloatToCurr(-2.5), -25000);
  // The sum is slightly above 0.3 as a double; rounding to four places removes that error.
  EXPECT_EQ(FloatToCurr(0.1 + 0.2), 3000);
  std::int64_t v = 0;
  EXPECT_FALSE(TryFloatToCurr(std::numeric_limits<double>::quiet_NaN(), v));
  // Scaled by 10000 this becomes 1e19, beyond the 64-bit maximum of about 9.22e18.
  EXPECT_FALSE(TryFloatToCurr(1e15, v));
  EXPECT_THROW(FloatToCurr(std::numeric_limits<double>::infinity()), EConvertError);
  // The amount is passed already scaled, so 12345678900 stands for 1234567.89.
  EXPECT_EQ(FormatCurr(",0.00", 12345678900, Comma()), "1 234 567,89");
}

}  // namespace
}  // namespace qor
