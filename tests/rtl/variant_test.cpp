/*
 * Exercises the Variant value type: the type code each constructor picks, conversions, arithmetic,
 * comparison, arrays, and payloads that refer to objects, methods and interfaces. Most of the
 * rules are rows of tables; the conversion and operator tables pass each result to Same, which
 * checks the type code first and then the value. Expected texts use a decimal comma and
 * day.month.year dates. NullStrictConvert is global state, so the test that switches it on has to
 * switch it off again. The payload tests keep their targets at hand, so that they can destroy them
 * or read their reference counters directly.
 */
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

#include "tests/testing/errors.h"

#include <cmath>
#include <limits>
#include <memory>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace qor {
namespace {

// Builds the text for failure messages and traces. Arrays, interfaces and error values stop at the
// type name, so describing a row does not ask for a text conversion that, for an array, raises.
std::string Describe(const Variant& v) {
  if (v.IsArray() || v.VType() == varUnknown || v.VType() == varDispatch || v.VType() == varError)
    return VarTypeAsText(v.VType());
  return VarTypeAsText(v.VType()) + " " + VarToStrDef(v, "");
}

// A value matches when it has the expected type code and the same value by the comparison rules.
::testing::AssertionResult Same(const Variant& got, TVarType type, const Variant& want) {
  // The code has to be compared separately because VarSameValue looks past it: the text "5" and
  // the number 5 are the same value there, so a result of the wrong type would otherwise pass.
  if (got.VType() != type)
    return ::testing::AssertionFailure() << "type " << VarTypeAsText(got.VType()) << ", wanted "
                                         << VarTypeAsText(type) << " (" << Describe(got) << ")";
  // VarSameValue answers false for values that cannot be converted to each other, such as "abc"
  // and 5, so a bad result ends in a failure message and not in an exception.
  if (!VarSameValue(got, want))
    return ::testing::AssertionFailure() << Describe(got) << ", wanted " << Describe(want);
  return ::testing::AssertionSuccess();
}

using test::ErrorOf;

Variant Date(int y, int m, int d) { return Variant::FromDateTime(EncodeDate(y, m, d)); }

// ---------------------------------------------------------------------------------------------

TEST(Variant, ConstructorsPickTheClassicTypeCodes) {
  // Integers of 16 bits, signed or not, widen to varInteger, while a 32-bit unsigned value gets
  // varLongWord because it may not fit a signed 32-bit integer. Currency takes its amount in
  // ten-thousandths, so Currency(15000) is 1.5. VarArrayOf yields varVariant elements, whatever
  // the types of the values given.
  struct Case {
    Variant v;
    TVarType type;
  } cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(std::int16_t(5)), varInteger},
      {Variant(5), varInteger},
      {Variant(std::uint16_t(5)), varInteger},
      {Variant(5u), varLongWord},
      {Variant(std::int64_t(5)), varInt64},
      {Variant(5LL), varInt64},
      {Variant(std::uint64_t(5)), varQWord},
      {Variant(1.5), varDouble},
      {Variant(1.5f), varSingle},
      {Variant("x"), varString},
      {Variant(std::string("x")), varString},
      {Variant::OleStr("x"), varOleStr},
      {Variant::Currency(15000), varCurrency},
      {Variant::FromDateTime(1.0), varDate},
      {Variant::FromError(7), varError},
      {VarArrayOf({1, 2}), TVarType(varArray | varVariant)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.VType(), c.type) << VarTypeAsText(c.type);
}

// The predicates go by the type code and not by what a conversion could make of the value: the
// text "1" is not numeric. Currency counts as a float although it is built from a whole number of
// ten-thousandths, and a date does not, although it is built from a floating-point number.
TEST(Variant, TypeTests) {
  EXPECT_TRUE(VarIsOrdinal(Variant(true)));
  EXPECT_TRUE(VarIsOrdinal(Variant(std::uint64_t(1))));
  EXPECT_FALSE(VarIsOrdinal(Variant(1.0)));
  EXPECT_TRUE(VarIsFloat(Variant::Currency(1)));
  EXPECT_FALSE(VarIsFloat(Variant::FromDateTime(1)));
  EXPECT_TRUE(VarIsNumeric(Variant(1)));
  EXPECT_FALSE(VarIsNumeric(Variant("1")));
  EXPECT_FALSE(VarIsNumeric(Null()));
  EXPECT_TRUE(VarIsStr(Variant::OleStr("")));
  EXPECT_TRUE(VarIsClear(Variant()));
  // A nil interface counts as clear, like Empty. Null does not: it is a value of its own, as the
  // next line checks.
  EXPECT_TRUE(VarIsClear(Variant(static_cast<IInterface*>(nullptr))));
  EXPECT_FALSE(VarIsClear(Null()));
  EXPECT_TRUE(VarIsArray(VarArrayOf({})));
  EXPECT_EQ(VarTypeAsText(varArray | varInteger), "Array Integer");
}

// The wanted value may be written in another type than the target, because Same takes the expected
// code from the target and compares only values with the last column. The row for "-7" thus wants
// a varSmallint result but states its value as a plain integer.
TEST(Variant, ConversionTable) {
  // Halves go to the even neighbour from each source: 3.5 gives 4 and -2.5 gives -2,
  // Currency(25000) is 2.5 and gives 2, Currency(35000) is 3.5 and gives 4. Currency itself keeps
  // four decimals, so 1.23456 is 12345.6 ten-thousandths and becomes 12346.
  struct Case {
    // The row 0.1f to "0,1" needs the text made at single precision: widened to double, the same
    // value is about 0.100000001, and those extra digits would show.
    Variant in;
    // For Boolean targets a text may be a word in either case or a number, where anything but zero
    // is true, so "-3" gives True. In the other direction True becomes -1 and not 1, which the
    // arithmetic and comparison tables build on.
    TVarType to;
    Variant want;
  } cases[] = {
      // Null and Empty give the zero of the type
      {Null(), varInteger, 0},
      {Null(), varDouble, 0.0},
      {Null(), varString, ""},
      {Null(), varBoolean, false},
      {Null(), varCurrency, Variant::Currency(0)},
      {Variant(), varInteger, 0},
      {Variant(), varString, ""},
      {Variant(), varBoolean, false},
      // texts
      {"12", varInteger, 12},
      {"-7", varSmallint, -7},
      {"1,5", varDouble, 1.5},
      {"1,5", varInteger, 2},  // rounded half to even
      {"2,5", varInteger, 2},
      {"1,23456", varCurrency, Variant::Currency(12346)},
      {"True", varBoolean, true},
      {"tRUe", varBoolean, true},
      {"FALSE", varBoolean, false},
      {"0", varBoolean, false},
      {"-3", varBoolean, true},
      {"05.03.2024", varDate, Date(2024, 3, 5)},
      {"18446744073709551615", varQWord, std::uint64_t(18446744073709551615ull)},
      // to text
      {true, varString, "True"},
      {false, varString, "False"},
      {1.5, varString, "1,5"},
      {0.1f, varString, "0,1"},
      {-42, varString, "-42"},
      {Variant::Currency(12345), varString, "1,2345"},
      {Date(2024, 3, 5), varString, "05.03.2024"},
      {std::uint64_t(18446744073709551615ull), varString, "18446744073709551615"},
      // numbers
      {true, varInteger, -1},
      {false, varInteger, 0},
      {3.5, varInteger, 4},
      {-2.5, varInt64, -2},
      {Variant::Currency(25000), varInteger, 2},
      {Variant::Currency(35000), varInteger, 4},
      {1.23456, varCurrency, Variant::Currency(12346)},
      {7, varCurrency, Variant::Currency(70000)},
      {2, varBoolean, true},
      {0.0, varBoolean, false},
      {255, varByte, 255},
      {-128, varShortInt, -128},
      {1.1, varSingle, 1.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.in) + " -> " + VarTypeAsText(c.to));
    EXPECT_TRUE(Same(VarAsType(c.in, c.to), c.to, c.want));
  }
}

// Two kinds of failure have different wording. "Could not convert" means the text cannot be read
// as the target type or there is no way between the types; 31.02.2024 belongs here because that
// day does not exist. "Overflow" means a number was read but does not fit, such as 300 in a Byte,
// whose top is 255, or -1 in an unsigned type. NaN is reported as overflow too, as no integer can
// represent it.
TEST(Variant, ConversionErrorsNameBothTypes) {
  struct Case {
    Variant in;
    TVarType to;
    const char* message;
  } cases[] = {
      {"abc", varDouble, "Could not convert variant of type (String) into type (Double)"},
      {"abc", varInteger, "Could not convert variant of type (String) into type (Integer)"},
      {"1,5x", varCurrency, "Could not convert variant of type (String) into type (Currency)"},
      {"yes", varBoolean, "Could not convert variant of type (String) into type (Boolean)"},
      {"31.02.2024", varDate, "Could not convert variant of type (String) into type (Date)"},
      {300, varByte, "Overflow while converting variant of type (Integer) into type (Byte)"},
      {-1, varWord, "Overflow while converting variant of type (Integer) into type (Word)"},
      {70000, varSmallint, "Overflow while converting variant of type (Integer) into type (Smallint)"},
      {std::int64_t(1) << 40, varInteger, "Overflow while converting variant of type (Int64) into type (Integer)"},
      {1e300, varInt64, "Overflow while converting variant of type (Double) into type (Int64)"},
      {std::numeric_limits<double>::quiet_NaN(), varInteger, "Overflow while converting variant of type (Double) into type (Integer)"},
      {1e300, varCurrency, "Overflow while converting variant of type (Double) into type (Currency)"},
      {1e300, varSingle, "Overflow while converting variant of type (Double) into type (Single)"},
      {-1, varQWord, "Overflow while converting variant of type (Integer) into type (QWord)"},
      {VarArrayOf({1}), varString, "Could not convert variant of type (Array Variant) into type (String)"},
      {1, varUnknown, "Could not convert variant of type (Integer) into type (Unknown)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorOf<EVariantError>([&] { VarAsType(c.in, c.to); }), c.message);
  }
  // The accessors report a failed conversion in the same words as VarAsType.
  EXPECT_EQ(ErrorOf<EVariantError>([] { Variant("x").AsDouble(); }),
            "Could not convert variant of type (String) into type (Double)");
  // An array code and an unknown code as targets must raise, but the wording is left open.
  EXPECT_NE(ErrorOf<EVariantError>([] { VarAsType(1, varArray | varInteger); }), "no exception");
  EXPECT_NE(ErrorOf<EVariantError>([] { VarAsType(1, 99); }), "no exception");
}

TEST(Variant, StrictNullConversionCanBeSwitchedOn) {
  // Both messages are collected while the flag is on, and the expectations come after it is reset,
  // so a failed one cannot leave strict mode on for the tests that follow. The last line confirms
  // that Null reads as 0 again.
  NullStrictConvert = true;
  std::string e = ErrorOf<EVariantError>([] { Null().AsInteger(); });
  std::string s = ErrorOf<EVariantError>([] { Null().AsString(); });
  NullStrictConvert = false;
  EXPECT_EQ(e, "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(s, "Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(Null().AsInteger(), 0);
}

TEST(Variant, FormatPrintsVariantsOnceTheUnitIsStarted) {
  // InitVariants comes before the first Format call that takes Variants, as the test name demands.
  // Null prints as nothing, hence the two adjacent bars in the result.
  InitVariants();
  Variant d = 1.5, n = Null(), s = "x";
  EXPECT_EQ(Format("%s|%s|%s", {d, n, s}), "1,5||x");
}

TEST(Variant, AccessorsAndTextHelpers) {
  EXPECT_EQ(Variant("42").AsInteger(), 42);
  EXPECT_EQ(Variant(42).AsString(), "42");
  EXPECT_DOUBLE_EQ(Variant::Currency(15000).AsDouble(), 1.5);
  // AsCurrency returns the raw count of ten-thousandths, so 2.5 comes back as 25000.
  EXPECT_EQ(Variant(2.5).AsCurrency(), 25000);
  // StringRef gives access to a text already held and does not convert, so a number raises,
  // whereas AsString would turn it into text.
  EXPECT_EQ(Variant("x").StringRef(), "x");
  EXPECT_THROW(Variant(1).StringRef(), EVariantError);
  EXPECT_EQ(Variant::FromError(5).AsError(), 5);
  EXPECT_EQ(VarToStr(Null()), "");
  // The default stands in for Null and Empty only. An empty text is a real value and is returned
  // as it is.
  EXPECT_EQ(VarToStrDef(Null(), "-"), "-");
  EXPECT_EQ(VarToStrDef(Variant(), "-"), "-");
  EXPECT_EQ(VarToStrDef(Variant(""), "-"), "");
  EXPECT_EQ(VarToStrDef(Variant(3), "-"), "3");
}

// ---------------------------------------------------------------------------------------------
// Operators

using BinOp = Variant (*)(const Variant&, const Variant&);

// The operand types pick the result type. Integers step up to Int64 and then to Double when the
// result does not fit, Currency wins over Double, and a date plus or minus a number stays a date,
// while the difference of two dates is a Double count of days. Null on either side makes the
// result Null, even in a division by zero. Texts are joined only with a text or Empty; beside a
// number they are read as numbers.
TEST(Variant, PromotionTable) {
  // One more than this is 2147483648, which no longer fits 32 bits, so the sum becomes Int64. One
  // more than big64 is 2 to the power 63, which becomes a Double and is exact there.
  const Variant big32 = 2147483647;
  const Variant big64 = std::int64_t(9223372036854775807LL);
  // Currency products have to be scaled back: 1.5 times 1.5 is 15000 times 15000, or 225000000,
  // and divided by 10000 that is 22500, the amount 2.25. Dividing 1 by 3 keeps four decimals and
  // gives 3333.
  struct Case {
    const char* name;
    // A plain function pointer lets one table run every two-operand function, including those such
    // as VarIntDiv and VarShr that have no operator of their own in these tests.
    BinOp op;
    Variant a, b;
    // A text operand takes the type of the number it spells, so "12" + 3 is an Integer and 1 +
    // "0,5" a Double. Booleans count as -1 in arithmetic, so True + 1 is 0 and True + True is -2.
    // The logical functions stay Boolean for two Booleans, but True with 6 works on bits: -1 and 6
    // gives 6.
    TVarType type;
    // Shift counts are taken modulo the width: for 32 bits, 33 acts as 1 and gives 2. The right
    // shift fills with zeros, so -1 shifted by 28 leaves the top four bits, 15. Integer division
    // rounds its operands first: 7.6 becomes 8 and gives 4, where cutting it to 7 would give 3.
    Variant want;
  } cases[] = {
      {"int+int", VarAdd, 2, 3, varInteger, 5},
      {"smallint*byte", VarMul, VarAsType(4, varSmallint), VarAsType(5, varByte), varInteger, 20},
      {"int overflow widens", VarAdd, big32, 1, varInt64, std::int64_t(2147483648LL)},
      {"int*int overflow", VarMul, big32, 2, varInt64, std::int64_t(4294967294LL)},
      {"int64+int stays int64", VarAdd, std::int64_t(1), 1, varInt64, 2},
      {"longword+int", VarAdd, 1u, 1, varInt64, 2},
      {"int64 overflow to double", VarAdd, big64, 1, varDouble, 9223372036854775808.0},
      {"int-int", VarSub, 2, 5, varInteger, -3},
      {"int/int is double", VarDiv, 7, 2, varDouble, 3.5},
      {"int+double", VarAdd, 1, 0.5, varDouble, 1.5},
      {"single+single is double", VarAdd, 1.5f, 1.5f, varDouble, 3.0},
      {"currency+int", VarAdd, Variant::Currency(15000), 1, varCurrency, Variant::Currency(25000)},
      {"currency*double", VarMul, Variant::Currency(20000), 1.5, varCurrency, Variant::Currency(30000)},
      {"currency*currency", VarMul, Variant::Currency(15000), Variant::Currency(15000), varCurrency,
       Variant::Currency(22500)},
      {"currency/int", VarDiv, Variant::Currency(10000), 3, varCurrency, Variant::Currency(3333)},
      {"date+int", VarAdd, Date(2024, 2, 28), 2, varDate, Date(2024, 3, 1)},
      {"int+date", VarAdd, 1, Date(2024, 2, 28), varDate, Date(2024, 2, 29)},
      {"date-int", VarSub, Date(2024, 3, 1), 1, varDate, Date(2024, 2, 29)},
      {"date-date", VarSub, Date(2024, 3, 1), Date(2024, 2, 1), varDouble, 29.0},
      {"date*int", VarMul, Variant::FromDateTime(2), 3, varDouble, 6.0},
      {"bool+int", VarAdd, true, 1, varInteger, 0},
      {"bool+bool", VarAdd, true, true, varInteger, -2},
      {"text+text", VarAdd, "ab", "cd", varString, "abcd"},
      {"olestr+olestr", VarAdd, Variant::OleStr("a"), Variant::OleStr("b"), varOleStr, "ab"},
      {"text+empty", VarAdd, "ab", Variant(), varString, "ab"},
      {"empty+text", VarAdd, Variant(), "ab", varString, "ab"},
      {"text+int", VarAdd, "12", 3, varInteger, 15},
      {"int+decimal text", VarAdd, 1, "0,5", varDouble, 1.5},
      {"text*text", VarMul, "2", "3", varInteger, 6},
      {"text-text", VarSub, "2,5", "1", varDouble, 1.5},
      {"date+text", VarAdd, Variant("05.03.2024"), Variant::FromDateTime(1), varDate, Date(2024, 3, 6)},
      {"empty+int", VarAdd, Variant(), 5, varInteger, 5},
      {"empty+empty", VarAdd, Variant(), Variant(), varInteger, 0},
      {"null+int", VarAdd, Null(), 5, varNull, Null()},
      {"int*null", VarMul, 5, Null(), varNull, Null()},
      {"text+null", VarAdd, "a", Null(), varNull, Null()},
      {"null/0", VarDiv, Null(), 0, varNull, Null()},
      // integer operators
      {"div", VarIntDiv, 7, 2, varInteger, 3},
      {"div negative truncates", VarIntDiv, -7, 2, varInteger, -3},
      {"div of doubles rounds first", VarIntDiv, 7.6, 2, varInteger, 4},
      {"div int64", VarIntDiv, std::int64_t(9), 2, varInt64, 4},
      {"mod", VarMod, 7, 3, varInteger, 1},
      {"mod negative", VarMod, -7, 3, varInteger, -1},
      {"mod text", VarMod, "7", 4, varInteger, 3},
      {"and ints", VarAnd, 12, 10, varInteger, 8},
      {"or ints", VarOr, 12, 10, varInteger, 14},
      {"xor ints", VarXor, 12, 10, varInteger, 6},
      {"and bools", VarAnd, true, false, varBoolean, false},
      {"or bools", VarOr, true, false, varBoolean, true},
      {"xor bools", VarXor, true, true, varBoolean, false},
      {"and bool text", VarAnd, true, "true", varBoolean, true},
      {"and bool int", VarAnd, true, 6, varInteger, 6},
      {"and null", VarAnd, Null(), true, varNull, Null()},
      {"shl", VarShl, 1, 4, varInteger, 16},
      {"shl wraps at 32 bits", VarShl, 1, 31, varInteger, std::int32_t(0x80000000u)},
      {"shl count modulo 32", VarShl, 1, 33, varInteger, 2},
      {"shr is logical", VarShr, -1, 28, varInteger, 15},
      {"shl int64", VarShl, std::int64_t(1), 40, varInt64, std::int64_t(1) << 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Variant r;
    // A raise ends the whole test here, because ASSERT returns from it and the later rows do not
    // run. A wrong value or type only marks its own row, and the loop goes on.
    ASSERT_NO_THROW(r = c.op(c.a, c.b));
    EXPECT_TRUE(Same(r, c.type, c.want));
  }
}

TEST(Variant, UnaryOperators) {
  EXPECT_TRUE(Same(-Variant(5), varInteger, -5));
  EXPECT_TRUE(Same(-Variant(INT32_MIN), varInt64, -std::int64_t(INT32_MIN)));
  EXPECT_TRUE(Same(-Variant(INT64_MIN), varDouble, 9223372036854775808.0));
  EXPECT_TRUE(Same(-Variant(1.5f), varDouble, -1.5));
  EXPECT_TRUE(Same(-Variant::Currency(5), varCurrency, Variant::Currency(-5)));
  EXPECT_TRUE(Same(-Variant(true), varInteger, 1));
  EXPECT_TRUE(Same(-Variant("2,5"), varDouble, -2.5));
  EXPECT_TRUE(Same(-Null(), varNull, Null()));
  // VarNot is logical for a Boolean or a text that spells one, and bitwise for integers, where 0
  // becomes -1 with all bits set.
  EXPECT_TRUE(Same(VarNot(true), varBoolean, false));
  EXPECT_TRUE(Same(VarNot(0), varInteger, -1));
  EXPECT_TRUE(Same(VarNot(std::int64_t(0)), varInt64, -1));
  EXPECT_TRUE(Same(VarNot("False"), varBoolean, true));
  EXPECT_TRUE(Same(VarNot(Null()), varNull, Null()));
}

TEST(Variant, OperatorErrors) {
  // Division with / raises EZeroDivide even for two integers, because its result is not an
  // integer. The integer functions below raise EDivByZero instead.
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(1.5) / Variant(0.0), EZeroDivide);
  EXPECT_THROW(Variant::Currency(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(VarIntDiv(1, 0), EDivByZero);
  EXPECT_THROW(VarMod(1, 0), EDivByZero);
  // Empty counts as 0 here, so as a divisor it raises like a literal zero. A Null divisor would
  // give Null.
  EXPECT_THROW(VarMod(1, Variant()), EDivByZero);
  // The quotient would be 2 to the power 63, one past the Int64 range, and integer division does
  // not fall back to Double, so it raises. The remainder on the next line is simply 0, but it
  // needs care in an implementation, since C++ leaves INT64_MIN % -1 undefined. The 32-bit case
  // still has Int64 to widen into.
  EXPECT_THROW(VarIntDiv(INT64_MIN, -1), EVariantOverflowError);
  EXPECT_TRUE(Same(VarMod(INT64_MIN, -1), varInt64, 0));
  EXPECT_TRUE(Same(VarIntDiv(INT32_MIN, -1), varInt64, -std::int64_t(INT32_MIN)));
  // The message names Double although the other operand is an Integer: a text in a sum is first
  // read as a number of any kind.
  EXPECT_EQ(ErrorOf<EVariantError>([] { Variant("abc") + Variant(1); }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(ErrorOf<EVariantError>([] { VarArrayOf({1}) + Variant(1); }), "Invalid variant operation");
  EXPECT_EQ(ErrorOf<EVariantError>([] { Variant::FromError(1) * Variant(1); }), "Invalid variant operation");
  // Currency has no wider type to move to, so a sum past its range raises where integers would
  // widen.
  EXPECT_THROW(Variant::Currency(INT64_MAX) + Variant::Currency(1), EVariantOverflowError);
}

// ---------------------------------------------------------------------------------------------
// Comparisons

TEST(Variant, ComparisonTable) {
  // vrNotEqual covers pairs with no order between them: NaN with anything, a text that is no
  // number against a number, and arrays that differ. The other three results state a definite
  // order.
  struct Case {
    // Integers are compared exactly. 9007199254740993 is 2 to the power 53 plus 1, which a double
    // rounds down to its neighbour, so a comparison through double would call the two equal. The
    // largest QWord must also stay above INT64_MAX; read as a signed number it would be -1.
    Variant a, b;
    // Empty takes the zero of the other side's type, so it equals 0, "" and False alike. Null is
    // not converted and ranks below Empty and the empty text too.
    TVariantRelationship rel;
  } cases[] = {
      {1, 1, vrEqual},
      {1, 2, vrLessThan},
      {2.5, 2, vrGreaterThan},
      {"1", 1, vrEqual},                             // text converts to the number
      {1, "1,0", vrEqual},
      {"abc", "abd", vrLessThan},                    // texts compare by code points, case matters
      {"B", "a", vrLessThan},
      {"10", "9", vrLessThan},                       // two texts stay texts
      {true, false, vrLessThan},                     // True counts -1
      {true, -1, vrEqual},
      {Variant::Currency(10000), 1, vrEqual},
      {Variant::Currency(10001), 1, vrGreaterThan},
      {Date(2024, 3, 5), Date(2024, 3, 6), vrLessThan},
      {Date(2024, 3, 5), "05.03.2024", vrEqual},
      {std::uint64_t(18446744073709551615ull), std::int64_t(INT64_MAX), vrGreaterThan},
      {std::int64_t(9007199254740993LL), std::int64_t(9007199254740992LL), vrGreaterThan},  // no rounding through double
      {Variant(), 0, vrEqual},
      {Variant(), "", vrEqual},
      {Variant(), false, vrEqual},
      {Variant(), 1, vrLessThan},
      {Variant(), Variant(), vrEqual},
      {Null(), Null(), vrEqual},
      {Null(), 0, vrLessThan},
      {Null(), Variant(), vrLessThan},
      {"", Null(), vrGreaterThan},
      {NAN, 1.0, vrNotEqual},
      {"abc", 5, vrNotEqual},  // VarCompareValue does not raise
      {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), vrEqual},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), vrNotEqual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.a) + " vs " + Describe(c.b));
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.rel);
  }
}

TEST(Variant, ComparisonOperatorsFollowNullRules) {
  // Null equals only Null and sorts below everything else.
  EXPECT_TRUE(Null() == Null());
  // Null converts to 0 through AsInteger, but a comparison does not convert it, so the two differ.
  EXPECT_FALSE(Null() == Variant(0));
  EXPECT_TRUE(Null() != Variant(""));
  EXPECT_TRUE(Null() < Variant(-100));
  EXPECT_TRUE(Null() <= Null());
  EXPECT_FALSE(Null() > Variant(-100));
  EXPECT_TRUE(Variant(1) >= Variant(1.0));
  EXPECT_FALSE(Variant(NAN) == Variant(NAN));
  EXPECT_FALSE(Variant(NAN) < Variant(1));
  // With NaN both < and >= are false, so >= cannot be written as the negation of <.
  EXPECT_FALSE(Variant(NAN) >= Variant(1));
  // The operators raise when a text cannot be read as a number, where VarCompareValue answers
  // vrNotEqual and VarSameValue answers false. Code that must not raise has to use those
  // functions.
  EXPECT_THROW((void)(Variant("abc") == Variant(5)), EVariantError);
  EXPECT_THROW((void)(Variant("abc") < Variant(5)), EVariantError);
  // values without an order answer only equality
  EXPECT_FALSE(VarArrayOf({1}) == Variant(1));
  EXPECT_THROW((void)(VarArrayOf({1}) < VarArrayOf({2})), EVariantError);
  EXPECT_FALSE(VarSameValue("abc", 5));
  EXPECT_TRUE(VarSameValue("5", 5));
}

// ---------------------------------------------------------------------------------------------
// Value semantics

TEST(Variant, CopiesAreIndependentValues) {
  Variant a = "text";
  Variant b = a;
  a = a + Variant("!");
  EXPECT_EQ(b.AsString(), "text");
  EXPECT_EQ(a.AsString(), "text!");

  Variant arr = VarArrayOf({1, 2, 3});
  Variant copy = arr;
  // Writing to a copied array has to leave the original alone; if both used the same elements,
  // arr[0] would read "changed" too.
  copy.Put(0, "changed");
  EXPECT_EQ(arr[0].AsInteger(), 1);
  EXPECT_EQ(copy[0].AsString(), "changed");

  Variant moved = std::move(copy);
  EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from Variant is Empty
  EXPECT_EQ(moved[0].AsString(), "changed");

  // an array stored into itself stores its former value, not a cycle
  arr.Put(1, arr);
  // arr was 1, 2, 3, so arr[1] is now that former array, and its own element 1 is still 2.
  EXPECT_EQ(arr[1][1].AsInteger(), 2);
  EXPECT_TRUE(VarIsArray(arr[1]));

  Variant self = "x";
  // Self-assignment must not release the held text before it has been copied.
  self = self;
  EXPECT_EQ(self.AsString(), "x");
  swap(self, arr);
  EXPECT_TRUE(VarIsArray(self));
  EXPECT_EQ(arr.AsString(), "x");
}

// ---------------------------------------------------------------------------------------------
// Arrays

TEST(Variant, ArraysWithOddLowBounds) {
  // Bounds come as low and high pairs, one pair per dimension, and both ends are included, so -2
  // to 2 makes five elements. Each starts as the zero of the element type.
  Variant a = VarArrayCreate({-2, 2}, varInteger);
  EXPECT_EQ(a.VType(), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), -2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_TRUE(Same(a[-2], varInteger, 0));
  a.Put(-2, "7");  // converted to the element type
  a.Put(2, 2.5);
  EXPECT_TRUE(Same(a[-2], varInteger, 7));
  // 2.5 is rounded half to even on the way into an Integer element, as in a conversion.
  EXPECT_TRUE(Same(a[2], varInteger, 2));
  EXPECT_THROW(a[3], EVariantError);
  EXPECT_THROW(a[-3], EVariantError);
  EXPECT_THROW(a.Put(0, "x"), EVariantError);
  // The number of indexes must match the number of dimensions. Dimensions are counted from 1, so
  // asking this array for dimension 2 raises as well.
  EXPECT_THROW(a.GetElement({0, 0}), EVariantError);
  EXPECT_THROW(VarArrayHighBound(a, 2), EVariantError);

  // two dimensions, 3 x 2, low bounds 1 and 5; elements addressed independently
  Variant m = VarArrayCreate({1, 3, 5, 6}, varVariant);
  EXPECT_EQ(VarArrayDimCount(m), 2);
  EXPECT_EQ(VarArrayLowBound(m, 2), 5);
  EXPECT_EQ(VarArrayHighBound(m, 2), 6);
  // i * 10 + j is different for all six cells, 15 to 36, so two cells that shared a place would
  // show up when they are read back.
  for (int i = 1; i <= 3; ++i)
    for (int j = 5; j <= 6; ++j) m.PutElement(i * 10 + j, {i, j});
  for (int i = 1; i <= 3; ++i)
    for (int j = 5; j <= 6; ++j) EXPECT_EQ(m.GetElement({i, j}).AsInteger(), i * 10 + j);
  EXPECT_TRUE(m.GetElement({1, 5}).VType() == varInteger);

  // growing the last dimension keeps every element; shrinking drops the last ones
  VarArrayRedim(m, 7);
  // VarArrayRedim takes the new high bound and not a count: the low bound stays 5, so 7 makes
  // three columns. The added cells of a varVariant array are Empty.
  EXPECT_EQ(VarArrayHighBound(m, 2), 7);
  EXPECT_EQ(m.GetElement({3, 6}).AsInteger(), 36);
  EXPECT_TRUE(m.GetElement({3, 7}).IsEmpty());
  VarArrayRedim(m, 5);
  EXPECT_EQ(m.GetElement({2, 5}).AsInteger(), 25);
  EXPECT_THROW(m.GetElement({2, 6}), EVariantError);

  // A high bound one below the low bound is allowed and means no elements. Growing it to 2 creates
  // elements 1 and 2, each an empty text.
  Variant empty = VarArrayCreate({1, 0}, varString);
  EXPECT_EQ(VarArrayHighBound(empty, 1), 0);
  VarArrayRedim(empty, 2);
  EXPECT_TRUE(Same(empty[2], varString, ""));

  // Bounds that raise: a high bound more than one below the low one, half a pair, and Null as an
  // element type. The two-dimensional byte array would need about 4 * 10^18 elements and must be
  // refused as well.
  EXPECT_THROW(VarArrayCreate({1, -1}, varInteger), EVariantError);
  EXPECT_THROW(VarArrayCreate({0}, varInteger), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, 2000000000, 0, 2000000000}, varByte), EVariantError);
  EXPECT_THROW(VarArrayRedim(empty, -5), EVariantError);
  Variant notArray = 1;
  EXPECT_THROW(VarArrayRedim(notArray, 1), EVariantError);
  EXPECT_THROW(notArray[0], EVariantError);
  // Asking a plain value for its dimension count gives 0 without raising, unlike indexing or
  // resizing it.
  EXPECT_EQ(VarArrayDimCount(notArray), 0);

  Variant of = VarArrayOf({1, "a", Null()});
  EXPECT_EQ(VarArrayLowBound(of, 1), 0);
  EXPECT_EQ(VarArrayHighBound(of, 1), 2);
  EXPECT_TRUE(of[2].IsNull());
}

// ---------------------------------------------------------------------------------------------
// Payloads

struct TTestObject : TWeakTarget {};

// An object travels under the varInteger code with a weak reference behind it, so the Variant does
// not own it and the test deletes it itself. While the object lives the number is not zero; after
// the delete the value and its copies all read as nil, as 0, and as equal to the nil object.
TEST(Variant, ObjectPayloadRoundTripsAndReadsAsInteger) {
  auto* obj = new TTestObject;
  Variant v = Variant::FromObject(obj);
  EXPECT_EQ(v.VType(), varInteger);
  EXPECT_TRUE(v.IsObject());
  EXPECT_NE(v.AsInteger(), 0);
  EXPECT_EQ(v.AsObjectTarget(), obj);
  Variant copy = v;
  EXPECT_EQ(copy.AsObjectTarget(), obj);
  EXPECT_TRUE(copy == v);
  EXPECT_TRUE(v != Variant(0));
  // A conversion to the type a value already has must not rebuild it from its number, or the
  // object behind it would be lost.
  EXPECT_EQ(VarAsType(v, varInteger).AsObjectTarget(), obj);  // same type: kept as it is

  Variant nil = Variant::FromObject(nullptr);
  EXPECT_EQ(nil.VType(), varInteger);
  EXPECT_EQ(nil.AsInteger(), 0);
  EXPECT_EQ(nil.AsObjectTarget(), nullptr);
  EXPECT_TRUE(nil == Variant(0));

  delete obj;
  EXPECT_EQ(v.AsObjectTarget(), nullptr);
  EXPECT_EQ(copy.AsObjectTarget(), nullptr);
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_TRUE(v == nil);
}

// Only a value made by FromObject, or a copy of it, leads back to the object. The number alone
// does not, not even the object's exact address, and arithmetic drops the link: v + 0 is a plain
// integer.
TEST(Variant, PlainNumbersNeverBecomeObjects) {
  auto obj = std::make_unique<TTestObject>();
  Variant v = Variant::FromObject(obj.get());
  Variant forged = v.AsInteger();  // the same number, not made from an object
  EXPECT_EQ(forged.AsObjectTarget(), nullptr);
  EXPECT_FALSE(forged.IsObject());
  EXPECT_EQ((v + Variant(0)).AsObjectTarget(), nullptr);
  EXPECT_EQ(Variant(std::int64_t(reinterpret_cast<std::intptr_t>(obj.get()))).AsObjectTarget(), nullptr);
  EXPECT_EQ(Variant("123").AsObjectTarget(), nullptr);
  // a method pointer is no object either, and the other way round
  EXPECT_EQ(Variant::FromMethod(obj.get(), obj.get()).AsObjectTarget(), nullptr);
  EXPECT_EQ(v.MethodTarget(), nullptr);
}

// The run loop writes integers over whatever a slot held: a counted value is released (a leak or
// a double release shows under the sanitizers), the copy it was made from keeps its own.
TEST(Variant, PlainIntegerWritesReleaseWhatTheValueHeld) {
  auto obj = std::make_unique<TTestObject>();
  // The list mixes values that hold something to release, such as texts, an array, an object and a
  // method, with plain ones that hold nothing, so the overwrite meets both.
  const Variant kinds[] = {Variant("text"), Variant::OleStr("ole"), VarArrayOf({1, "a"}), Variant::FromObject(obj.get()),
                           Variant::FromMethod(obj.get(), obj.get()), Null(), Variant(), Variant(2.5), Variant(true),
                           Variant(std::int64_t(1) << 40), Variant(5)};
  for (const Variant& k : kinds) {
    const std::string before = VarTypeAsText(k.VType());
    // Each setter needs a fresh copy, since the first write already discards the old content. Both
    // copies come from k, which must come through unchanged.
    Variant a = k, b = k;
    // 3 shifted by 33 is 25769803776; cut to 32 bits it would read 0, so a narrow write would
    // show.
    a.SetPlainInt64(std::int64_t(3) << 33);
    b.SetPlainInteger(-7);
    EXPECT_EQ(a.VType(), varInt64) << before;
    EXPECT_EQ(a.AsInt64(), std::int64_t(3) << 33) << before;
    EXPECT_TRUE(b.IsPlainInteger()) << before;
    EXPECT_EQ(b.AsInteger(), -7) << before;
    EXPECT_EQ(VarTypeAsText(k.VType()), before);
  }
  EXPECT_EQ(kinds[0].AsString(), "text");
  EXPECT_EQ(kinds[3].AsObjectTarget(), obj.get());
}

// A method is a code pointer with a weak reference to its object, carried under the varDouble
// code. Two methods are equal only if both parts agree, and reading the value out as a double
// loses the method. With a null object the code pointer is dropped as well.
TEST(Variant, MethodPayloadRoundTripsAndReadsAsDouble) {
  // Its address merely serves as a distinct code pointer; the test compares it and does not call
  // it.
  int code = 0;
  auto self = std::make_unique<TTestObject>();
  auto other = std::make_unique<TTestObject>();
  Variant v = Variant::FromMethod(&code, self.get());
  EXPECT_EQ(v.VType(), varDouble);
  EXPECT_TRUE(v.IsMethod());
  EXPECT_NE(v.AsDouble(), 0);
  Variant copy = v;
  EXPECT_EQ(copy.MethodCode(), &code);
  EXPECT_EQ(copy.MethodTarget(), self.get());
  EXPECT_TRUE(copy == v);
  EXPECT_FALSE(v == Variant::FromMethod(&code, other.get()));
  EXPECT_EQ(Variant(v.AsDouble()).MethodTarget(), nullptr);  // a plain double is no method
  Variant none = Variant::FromMethod(nullptr, nullptr);
  EXPECT_TRUE(none.IsMethod());
  EXPECT_EQ(none.AsDouble(), 0);
  EXPECT_EQ(Variant::FromMethod(&code, nullptr).MethodCode(), nullptr);  // no object: no method
  // Its object gone, the method and every copy read as the nil method (the weak reference is
  // released with the last copy: a leak or a double release shows under the sanitizers).
  self.reset();
  for (const Variant* m : {&v, &copy}) {
    EXPECT_EQ(m->MethodCode(), nullptr);
    EXPECT_EQ(m->MethodTarget(), nullptr);
    EXPECT_EQ(m->AsDouble(), 0);
    EXPECT_TRUE(*m == none);
  }
}

// A counted interface that also answers IDispatch.
struct TCounted : IDispatch {
  // The count starts at 0 and _Release does not delete at 0, so the object can live on the stack
  // and the test can read the counter after the last reference has gone.
  int Refs = 0;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IInterface::IID || iid == IDispatch::IID) {
      *obj = static_cast<IDispatch*>(this);
      // The pointer handed out carries its own reference, which the receiver must release. Without
      // this call the count would fall too low once the IPtr in the test goes out of scope.
      _AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t _AddRef() override { return ++Refs; }
  std::int32_t _Release() override { return --Refs; }
};

// Refuses each interface it is asked for, which gives the test a value whose AsDispatch has to
// fail.
struct TPlainIntf : IInterface {
  int Refs = 0;
  HRESULT QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t _AddRef() override { return ++Refs; }
  std::int32_t _Release() override { return --Refs; }
};

TEST(Variant, InterfacesAreCounted) {
  TCounted c;
  {
    // The static type passed in decides the code: IInterface gives varUnknown, while the IDispatch
    // cast further down gives varDispatch for the same object.
    Variant v(static_cast<IInterface*>(&c));
    EXPECT_EQ(v.VType(), varUnknown);
    EXPECT_EQ(c.Refs, 1);
    Variant copy = v;
    EXPECT_EQ(c.Refs, 2);
    Variant moved = std::move(copy);
    // A move hands the reference over, so the count stays at 2 for v and moved.
    EXPECT_EQ(c.Refs, 2);
    EXPECT_EQ(v.AsInterface().get(), static_cast<IInterface*>(&c));
    {
      IPtr<IDispatch> d = v.AsDispatch();  // asked through QueryInterface
      EXPECT_EQ(d.get(), &c);
      // Three holders: v, moved and d. Leaving the block drops d again.
      EXPECT_EQ(c.Refs, 3);
    }
    EXPECT_TRUE(v == moved);
    EXPECT_THROW((void)(v < moved), EVariantError);
    moved = Variant(1);
    EXPECT_EQ(c.Refs, 1);
    Variant arr = VarArrayOf({v, v});
    // v holds one reference and each of the two array elements another.
    EXPECT_EQ(c.Refs, 3);
  }
  EXPECT_EQ(c.Refs, 0);
  {
    Variant d(static_cast<IDispatch*>(&c));
    EXPECT_EQ(d.VType(), varDispatch);
    EXPECT_EQ(d.AsDispatch().get(), &c);
    Variant u = VarAsType(d, varUnknown);
    EXPECT_EQ(u.VType(), varUnknown);
    EXPECT_EQ(c.Refs, 2);
  }
  EXPECT_EQ(c.Refs, 0);

  TPlainIntf p;
  {
    Variant v(static_cast<IInterface*>(&p));
    EXPECT_THROW(v.AsDispatch(), EVariantError);
  }
  // The failed query must not leave a reference behind.
  EXPECT_EQ(p.Refs, 0);
  EXPECT_EQ(Null().AsInterface().get(), nullptr);
  EXPECT_EQ(Variant().AsDispatch().get(), nullptr);
  // Null and Empty read as a nil interface, but a text has no such reading and raises.
  EXPECT_THROW(Variant("x").AsInterface(), EVariantError);
}

TEST(Variant, AddToGrowsAnUnsharedTextAndLeavesSharedOnesAlone) {
  Variant a = "ab";
  const Variant shared = a;
  VarAddTo(a, Variant("cd"));
  EXPECT_EQ(a.AsString(), "abcd");
  EXPECT_EQ(shared.AsString(), "ab");  // the copy made before keeps its text
  // Source and target are the same value here, so an append in place must not read from a text it
  // is already changing.
  VarAddTo(a, a);
  EXPECT_EQ(a.AsString(), "abcdabcd");
  EXPECT_EQ(a.VType(), varString);
  // The type of the sum, as VarAdd gives it: OleStr only when both are.
  Variant o = Variant::OleStr("x");
  VarAddTo(o, Variant::OleStr("y"));
  EXPECT_EQ(o.VType(), varOleStr);
  VarAddTo(o, Variant("z"));
  EXPECT_EQ(o.VType(), varString);
  EXPECT_EQ(o.AsString(), "xyz");
  // Anything else is the plain sum.
  Variant n = 1;
  VarAddTo(n, Variant(2));
  EXPECT_EQ(n.AsInteger(), 3);
  Variant t = "1";
  VarAddTo(t, Variant(2));
  // The text "1" is read as a number beside an integer, so the result is 3 and not "12": appending
  // is only for sums that VarAdd would give as text.
  EXPECT_EQ(t.AsInteger(), 3);
  Variant u;
  VarAddTo(u, Variant("s"));
  EXPECT_EQ(u.AsString(), "s");
  VarAddTo(u, Null());
  EXPECT_TRUE(u.IsNull());
  // Setting a text reuses only a text no one else holds.
  Variant r = "first";
  const Variant held = r;
  VarSetText(r, "second");
  EXPECT_EQ(held.AsString(), "first");
  EXPECT_EQ(r.AsString(), "second");
  // held keeps the first text, so by now r is the only holder of "second" and its storage may be
  // reused.
  VarSetText(r, "third");
  EXPECT_EQ(r.AsString(), "third");
  Variant w = 5;
  VarSetText(w, "x");
  EXPECT_EQ(w.VType(), varString);
  Variant ole = Variant::OleStr("o");
  VarSetText(ole, "s");
  // VarSetText sets the type as well as the text, so an OleStr becomes a String.
  EXPECT_EQ(ole.VType(), varString);
}

}  // namespace
}  // namespace qor
