/*
 * Checks the script operators, which take operands as Variants and write their result into a third
 * one. A table runs the binary operators through one parameterized test, and plain tests cover the
 * unary ones, the errors and the helper routines. The last test compares the integer shortcut with
 * the Variant arithmetic and with exact 64-bit comparisons. The shortcut may decline a pair of
 * operands by returning false, and the general routines then have to do the work.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "script/qorcode1.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// One row of the table: the operator is called with A and B and must give Expected in both type
// and value. Name labels failures and also becomes part of the test name.
struct BinaryCase {
  const char* Name;
  TBinaryOp Op;
  Variant A, B;
  Variant Expected;
};

class BinaryOps : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryOps, GiveTheirResult) {
  const BinaryCase& c = GetParam();
  Variant r;
  c.Op(c.A, c.B, r);
  // The type is checked apart from the value, so 10/0 has to give an integer 10 and not just
  // something equal to 10.
  EXPECT_EQ(VarType(r), VarType(c.Expected)) << c.Name;
  EXPECT_TRUE(VarSameValue(r, c.Expected)) << c.Name << ": " << VarToStr(r);
}

const Variant T(true), F(false);

// The tolerance rows sit on both sides of the limit: 1.00005 differs from 1 by 0.00005 and counts
// as equal, while 1.0002 differs by 0.0002 and does not. The ordering operators follow the same
// rule, so 0.99995 >= 1 holds and 1 < 1.00005 does not. Rows whose expected value is itself a
// VarAdd or VarEq call pin the operator to the Variant operation without fixing the outcome here.
INSTANTIATE_TEST_SUITE_P(
    Table, BinaryOps,
    ::testing::Values(
        // Division by zero answers the dividend, integer or float.
        BinaryCase{"10/0", OpDivide, Variant(10), Variant(0), Variant(10)},
        BinaryCase{"10 div 0", OpIntDiv, Variant(10), Variant(0), Variant(10)},
        BinaryCase{"2.5/0.0", OpDivide, Variant(2.5), Variant(0.0), Variant(2.5)},
        BinaryCase{"text/0", OpDivide, Variant("x"), Variant(0), Variant("x")},
        BinaryCase{"10/4", OpDivide, Variant(10), Variant(4), Variant(2.5)},
        BinaryCase{"10 div 4", OpIntDiv, Variant(10), Variant(4), Variant(2)},
        BinaryCase{"10 mod 4", OpMod, Variant(10), Variant(4), Variant(2)},
        BinaryCase{"2+3", OpAdd, Variant(2), Variant(3), Variant(5)},
        BinaryCase{"'a'+'b'", OpAdd, Variant("a"), Variant("b"), Variant("ab")},
        BinaryCase{"int overflow", OpAdd, Variant(INT32_MAX), Variant(1), VarAdd(Variant(INT32_MAX), Variant(1))},
        BinaryCase{"7-9", OpSub, Variant(7), Variant(9), Variant(-2)},
        BinaryCase{"3*1.5", OpMul, Variant(3), Variant(1.5), Variant(4.5)},
        BinaryCase{"1 shl 4", OpShl, Variant(1), Variant(4), Variant(16)},
        BinaryCase{"32 shr 2", OpShr, Variant(32), Variant(2), Variant(8)},
        BinaryCase{"6 and 3", OpAnd, Variant(6), Variant(3), Variant(2)},
        BinaryCase{"6 or 3", OpOr, Variant(6), Variant(3), Variant(7)},
        BinaryCase{"6 xor 3", OpXor, Variant(6), Variant(3), Variant(5)},
        BinaryCase{"true and false", OpAnd, T, F, F},
        BinaryCase{"null+1", OpAdd, Null(), Variant(1), Null()},
        // The tolerance of 0.0001.
        BinaryCase{"1.00005 = 1", OpEqual, Variant(1.00005), Variant(1), T},
        BinaryCase{"1.0002 = 1", OpEqual, Variant(1.0002), Variant(1), F},
        BinaryCase{"1.0002 <> 1", OpNotEqual, Variant(1.0002), Variant(1), T},
        BinaryCase{"1.00005 <> 1", OpNotEqual, Variant(1.00005), Variant(1), F},
        BinaryCase{"1.00005 > 1", OpGreater, Variant(1.00005), Variant(1), F},
        BinaryCase{"1 < 1.00005", OpLess, Variant(1), Variant(1.00005), F},
        BinaryCase{"1 < 1.0002", OpLess, Variant(1), Variant(1.0002), T},
        BinaryCase{"0.99995 >= 1", OpGreaterEqual, Variant(0.99995), Variant(1), T},
        BinaryCase{"1 >= 1", OpGreaterEqual, Variant(1), Variant(1), T},
        BinaryCase{"0.9998 >= 1", OpGreaterEqual, Variant(0.9998), Variant(1), F},
        BinaryCase{"1.00005 <= 1", OpLessEqual, Variant(1.00005), Variant(1), T},
        // Texts against numbers go the numeric way; two texts the Variant way, exactly.
        BinaryCase{"'1' = 1", OpEqual, Variant("1"), Variant(1), T},
        BinaryCase{"'abc' = 'abc'", OpEqual, Variant("abc"), Variant("abc"), T},
        BinaryCase{"'abc' < 'abd'", OpLess, Variant("abc"), Variant("abd"), T},
        BinaryCase{"'1.00005' = '1'", OpEqual, Variant("1.00005"), Variant("1"), F},
        // A Boolean is a number here: True is -1.
        BinaryCase{"true = -1", OpEqual, T, Variant(-1), T},
        BinaryCase{"false < 1", OpLess, F, Variant(1), T},
        // Dates compare exactly with each other, with the tolerance against numbers.
        BinaryCase{"date = date+0.00005", OpEqual, Variant::FromDateTime(45000.0), Variant::FromDateTime(45000.00005), F},
        BinaryCase{"date = number", OpEqual, Variant::FromDateTime(45000.0), Variant(45000.00005), T},
        // Empty and Null operands: checked for conversion, then the Variant rules decide.
        BinaryCase{"'' = empty", OpEqual, Variant(""), Unassigned(), VarEq(Variant(""), Unassigned())},
        BinaryCase{"null = 0", OpEqual, Null(), Variant(0), T},
        BinaryCase{"null = null", OpEqual, Null(), Null(), VarEq(Null(), Null())},
        BinaryCase{"'a' = null", OpEqual, Variant("a"), Null(), VarEq(Variant("a"), Null())}),
    [](const auto& info) {
      std::string n;
      // GoogleTest allows only letters, digits and underscores in these names. The cast matters
      // because isalnum is undefined for a negative char.
      for (char ch : std::string(info.param.Name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      // The index keeps names unique: "1.00005 = 1" and "1.00005 > 1" both turn into
      // "1_00005___1", and duplicate names would be refused.
      return n + "_" + std::to_string(info.index);
    });

TEST(UnaryOps, NotNegIncDec) {
  Variant r;
  OpNot(Variant(true), r);
  EXPECT_FALSE(r.AsBoolean());
  OpNot(Variant(5), r);
  // On a number, not flips the bits, giving -6 here; on a Boolean it is the logical negation.
  EXPECT_EQ(r.AsInteger(), ~5);
  OpNeg(Variant(2.5), r);
  EXPECT_DOUBLE_EQ(r.AsDouble(), -2.5);
  OpInc(Variant(41), r);
  // Stepping an integer must keep the 32-bit type and not widen it to Int64 or a float.
  EXPECT_EQ(VarType(r), varInteger);
  EXPECT_EQ(r.AsInteger(), 42);
  OpDec(Variant(0), r);
  EXPECT_EQ(r.AsInteger(), -1);
  // Null passes through a step unchanged, as it does through null+1 in the table.
  OpInc(Null(), r);
  EXPECT_TRUE(r.IsNull());
}

TEST(BinaryOpsFail, AsTheVariantOperationsDo) {
  Variant r;
  // Unlike / and div, which answer the dividend, mod raises on a zero divisor.
  EXPECT_EQ(ErrorOf<Exception>([&] { OpMod(Variant(10), Variant(0), r); }), "Division by zero");
  // A text against a number is converted to a float, so "abc" fails. The next check swaps the
  // sides, since the conversion must not depend on which operand is the text.
  EXPECT_EQ(ErrorOf<Exception>([&] { OpEqual(Variant("abc"), Variant(5), r); }), "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(ErrorOf<Exception>([&] { OpLess(Variant(5), Variant("abc"), r); }), "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(ErrorOf<Exception>([&] { OpAdd(Variant("abc"), Variant(5), r); }), "Could not convert variant of type (String) into type (Double)");
}

TEST(Routines, CompareFloatAndNullCheck) {
  // The result is a sign: 0 within the tolerance, 1 when the first value is greater and -1 when it
  // is less.
  EXPECT_EQ(CompareFloat(1.00005L, 1.0L), 0);
  EXPECT_EQ(CompareFloat(1.0002L, 1.0L), 1);
  EXPECT_EQ(CompareFloat(1.0L, 1.0002L), -1);
  // NaN also answers 0, so a 0 from this routine does not prove that both values are numbers.
  EXPECT_EQ(CompareFloat(std::numeric_limits<long double>::quiet_NaN(), 1.0L), 0);

  // Nothing changes; only a cast that fails raises.
  Variant a = Null(), b(5);
  EXPECT_NO_THROW(CheckNullOperands(a, b));
  EXPECT_TRUE(a.IsNull());
  EXPECT_NO_THROW(CheckNullOperands(Variant("x"), Unassigned()));
  // The flag is global and other tests in the process depend on it, so it is saved here and put
  // back below. The check between uses EXPECT, which does not leave the test on a mismatch, so the
  // restore is still reached.
  bool strict = NullStrictConvert;
  NullStrictConvert = true;
  EXPECT_EQ(ErrorOf<Exception>([&] { CheckNullOperands(Null(), Variant(5)); }), "Could not convert variant of type (Null) into type (Integer)");
  NullStrictConvert = strict;

  Variant vs[3] = {Variant(1), Variant("a"), Variant(2.0)};
  // The second argument is the highest index and not a count: 1 clears elements 0 and 1 and leaves
  // element 2 alone.
  ClearVariants(vs, 1);
  EXPECT_TRUE(vs[0].IsEmpty());
  EXPECT_TRUE(vs[1].IsEmpty());
  EXPECT_FALSE(vs[2].IsEmpty());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The integer path gives exactly what the Variant operators give, in the 32-bit lane and in the
// 64-bit one (an Int64 property with a number).
TEST(FastOps, AgreeWithTheOperatorRoutines) {
  // The values crowd around the 32-bit limits. 46341 is the smallest positive integer whose
  // square, 2147488281, exceeds INT32_MAX, so it tests multiplication just past the edge.
  const std::int32_t values[] = {0, 1, -1, 2, 7, -7, 100, 46341, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  std::vector<Variant> operands;
  for (std::int32_t v : values) operands.emplace_back(v);
  // Small numbers are included as Int64 too, so that the wide type and not the size of the value
  // selects the 64-bit lane. Together with the 12 integers above this makes 20 operands, or 400
  // ordered pairs for an operator.
  for (std::int64_t v : {std::int64_t(0), std::int64_t(5), std::int64_t(-3), std::int64_t(INT32_MAX) + 1,
                         std::int64_t(1) << 40, INT64_MAX, INT64_MIN, INT64_MAX - 1})
    operands.emplace_back(v);
  // The Variant operators themselves, and the comparison the operators make of two numbers.
  using TSlow = Variant (*)(const Variant&, const Variant&);
  // The comparisons are written out exactly, without the tolerance. For whole numbers both agree,
  // since two different ones are at least 1 apart.
  const std::pair<TBinaryOp, TSlow> ops[] = {
      {OpAdd, VarAdd}, {OpSub, VarSub}, {OpMul, VarMul}, {OpIntDiv, VarIntDiv}, {OpMod, VarMod},
      {OpEqual, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() == y.AsInt64()); }},
      {OpNotEqual, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() != y.AsInt64()); }},
      {OpLess, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() < y.AsInt64()); }},
      {OpLessEqual, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() <= y.AsInt64()); }},
      {OpGreater, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() > y.AsInt64()); }},
      {OpGreaterEqual, [](const Variant& x, const Variant& y) { return Variant(x.AsInt64() >= y.AsInt64()); }}};
  for (const auto& [op, var] : ops) {
    // Declined pairs are skipped below, so an operator without a fast form could pass with nothing
    // compared. This stops the test instead.
    ASSERT_NE(FastOpOf(op), TFastOp::None);
    for (const Variant& x : operands)
      for (const Variant& y : operands) {
        Variant fast;
        // False means the lane declined, and the result must then not be used. Because of this
        // skip the reference call is made only for accepted pairs, which keeps a zero divisor away
        // from VarIntDiv and VarMod as long as the lane declines it.
        if (!IntLane(FastOpOf(op), x, y, fast)) continue;
        Variant slow = var(x, y);
        // The types must match as well, because a script could otherwise see a different type
        // depending on which path ran.
        EXPECT_EQ(fast.VType(), slow.VType()) << x.AsString() << " " << y.AsString();
        EXPECT_EQ(fast.AsString(), slow.AsString()) << x.AsString() << " " << y.AsString();
      }
  }
  for (TUnaryOp op : {OpInc, OpDec})
    for (std::int32_t x : values) {
      Variant fast, slow;
      // Inc and Dec go through the same two-operand call, with a 1 as the second operand; the
      // reference is an addition or subtraction of 1.
      if (!IntLane(FastOpOf(op), Variant(x), Variant(1), fast)) continue;
      slow = op == OpInc ? VarAdd(Variant(x), Variant(1)) : VarSub(Variant(x), Variant(1));
      EXPECT_EQ(fast.VType(), slow.VType()) << x;
      EXPECT_EQ(fast.AsString(), slow.AsString()) << x;
    }
  // Overflow and division by zero are left to the routines.
  Variant big(INT32_MAX), r;
  // The sum 2147483648 does not fit the 32-bit lane, which refuses it and does not wrap or widen
  // it.
  EXPECT_FALSE(IntLane(TFastOp::Add, big, Variant(1), r));
  EXPECT_FALSE(IntLane(TFastOp::Mod, big, Variant(0), r));
  EXPECT_FALSE(IntLane(TFastOp::IntDiv, Variant(10), Variant(0), r));
  EXPECT_FALSE(IntLane(TFastOp::Inc, big, Variant(1), r));
  Variant wide(std::int64_t(INT32_MAX));
  // The same sum is accepted once the left operand is an Int64. The result goes into that very
  // operand, so the lane must have read its inputs before it writes.
  ASSERT_TRUE(IntLane(TFastOp::Add, wide, Variant(1), wide));
  EXPECT_EQ(wide.VType(), varInt64);
  EXPECT_EQ(wide.AsInt64(), std::int64_t(INT32_MAX) + 1);
  Variant widest(INT64_MAX);
  EXPECT_FALSE(IntLane(TFastOp::Add, widest, Variant(1), r));
  // The remainder would be 1 and fit easily, yet the lane declines it. A false result therefore
  // does not always mean overflow or a zero divisor.
  EXPECT_FALSE(IntLane(TFastOp::Mod, widest, Variant(2), r));
  // Text, Null and other types are never the integer path's.
  EXPECT_FALSE(IntLane(TFastOp::Add, Variant("1"), Variant(1), r));
  // The lane must not answer this itself: the operator treats Null = 0 as true, a rule that
  // belongs to the general routine.
  EXPECT_FALSE(IntLane(TFastOp::Eq, Null(), Variant(1), r));
  EXPECT_FALSE(IntLane(TFastOp::Lt, Variant(1.5), Variant(1), r));
}

}  // namespace
}  // namespace qor::test
