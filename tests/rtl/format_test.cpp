#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace qor {
namespace {

TFormatSettings Comma() {
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ' ';
  return fs;
}

TFormatSettings Point() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  return fs;
}

template <class F>
std::string ConvertErrorOf(F&& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "<no EConvertError>";
}

// --- integers -------------------------------------------------------------------------------

TEST(IntText, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234ABCD, 2), "1234ABCD");  // never truncated
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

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
  EXPECT_EQ(ConvertErrorOf([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
}

TEST(IntText, Int64Range) {
  std::int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::max());
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64("99999999999999999999999", v));
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
  EXPECT_EQ(ConvertErrorOf([] { StrToInt64("1e3"); }), "'1e3' is not a valid integer value");
}

// --- floats from text -----------------------------------------------------------------------

TEST(FloatText, StrToFloatReadsTheSettingsSeparatorAndExponent) {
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
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToFloat("1.5", Point()), 1.5);
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat("1.5", Comma()); }), "'1.5' is not a valid floating point value");
}

TEST(FloatText, StrToFloatReadsNanAndInfinityInAnyCase) {
  double v = 0;
  for (const char* t : {"NaN", "nan", "NAN"}) {
    ASSERT_TRUE(TryStrToFloat(t, v, Comma())) << t;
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
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 5e-324, 123.456, 9007199254740993.0,
                           1.7976931348623157e308, -8.5e-5, 4.35, 1234567.0000001};
  for (double v : values) {
    double back = 0;
    std::string t = FloatToStr(v, Comma());
    ASSERT_TRUE(TryStrToFloat(t, back, Comma())) << t;
    EXPECT_EQ(back, v) << t;
  }
}

TEST(FloatText, CurrToStrIsExact) {
  EXPECT_EQ(CurrToStr(0, Comma()), "0");
  EXPECT_EQ(CurrToStr(12345000, Comma()), "1234,5");
  EXPECT_EQ(CurrToStr(-5000, Comma()), "-0,5");
  EXPECT_EQ(CurrToStr(1, Point()), "0.0001");
  EXPECT_EQ(CurrToStr(std::numeric_limits<std::int64_t>::min(), Point()), "-922337203685477.5808");
  EXPECT_EQ(CurrToStr(std::numeric_limits<std::int64_t>::max(), Point()), "922337203685477.5807");
}

}  // namespace
}  // namespace qor
