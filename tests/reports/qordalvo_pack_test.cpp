/*
 * Checks how the values of several rows are packed into one text or total, first by driving the
 * packing functions directly and then through the script keys. PackRow takes a definition through
 * reset, accumulate, collect and finish, with a formatter that adds nothing of its own, so the
 * expected strings show only the joining rules. PackInRange is tried by itself, since it decides
 * whether a value continues a range. The last test runs -Pack and -PackVar scripts and reads the
 * definitions they leave in the run form and its current part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_pack.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// Items and totals as their plain texts.
struct TPlainFormatter : TPackFormatter {
  DStr Item(const Variant& v, const TFormatCommands*) override { return Total(v); }
  // Empty and null both become an empty text, so an item that is shown but has no value appears
  // only as its separator.
  DStr Total(const Variant& v) override { return v.IsEmpty() || v.IsNull() ? DStr() : ToDStr(v.AsString()); }
  DStr Eval(const TFormatCommands&) override { return DStr(); }
};

// One row of values through a definition: its cell text.
std::string PackRow(TPackField f, const std::vector<Variant>& values) {
  TPlainFormatter fmt;
  // The definition was passed by value, so the running state stays in this copy. The reset comes
  // before the first value, and the text is asked for only after the last one.
  ResetPackFieldValues(f);
  for (const Variant& v : values) {
    AccumulatePackValue(f, v);
    CollectPackValue(f, v, fmt);
  }
  const DStr text = PackFinishText(f, fmt);
  return std::string(text.begin(), text.end());
}

// Each Between pair is a step and a separator; {1, ","} puts a comma after every item.
TPackField Text(std::vector<TPackField::TBetween> between = {{1, ","}}) {
  TPackField f;
  f.BuildText = true;
  f.Between = std::move(between);
  return f;
}

TEST(Pack, JoinedTextsSumsAndAverages) {
  const Variant null = Null();
  TPackField range = Text();
  range.Range = true;
  // A step of up to 1 continues a range, so 1, 2, 3 become "1-3" and 5 starts a new one. With -1
  // the values have to fall: 5, 4, 3 become "5-3" and 7 stands alone.
  range.RangeMax = 1;
  TPackField falling = range;
  falling.RangeMax = -1;
  TPackField near = Text(), all = Text();
  // For A, A, B, A the near form compares with the item just before and keeps the last A. The all
  // form drops it, because A has been seen already.
  near.EqualHide = ehNear;
  all.EqualHide = ehAll;
  TPackField inverse = Text({{1, ";"}});
  inverse.Inverse = true;
  // After items 3 and 6 both rules fit and the one for every third item wins.
  TPackField every3 = Text({{1, ","}, {3, " | "}});
  TPackField firstLast = Text();
  firstLast.FirstAndLast = true;
  TPackField emptyHide = Text();
  emptyHide.EmptyHide = true;
  TPackField sum, average, first;
  sum.Form = ftSum;
  // The average divides by all rows: 2, null and 4 give 6 / 3 = 2, where leaving out the null
  // would give 3.
  average.Form = ftAverage;
  const struct {
    const char* name;
    TPackField f;
    std::vector<Variant> values;
    std::string text;
  } cases[] = {
      {"range 1", range, {1, 2, 3, 5, 6, 9}, "1-3,5-6,9"},
      {"range of one value", range, {4}, "4"},
      {"falling range", falling, {5, 4, 3, 7}, "5-3,7"},
      {"equalhide near", near, {"A", "A", "B", "A"}, "A,B,A"},
      {"equalhide all", all, {"A", "A", "B", "A"}, "A,B"},
      {"no equalhide", Text(), {"A", "A"}, "A,A"},
      {"inverse", inverse, {"a", "b", "c"}, "c;b;a"},
      {"between every 3", every3, {1, 2, 3, 4, 5, 6, 7}, "1,2,3 | 4,5,6 | 7"},
      {"first and last", firstLast, {"x", "y", "z"}, "x-z"},
      {"first and last of one", firstLast, {"x"}, "x"},
      {"empty items hidden", emptyHide, {null, "a", null, "b"}, "a,b"},
      {"empty items shown", Text(), {null, "a"}, ",a"},
      {"sum skips null", sum, {2, null, 3}, "5"},
      {"average counts empty ones", average, {2, null, 4}, "2"},
      {"first record wins", first, {"first", "second"}, "first"},
      {"no records", Text(), {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackRow(c.f, c.values), c.text);
  }
}

// The running character difference is shifted right as an unsigned number: a falling first
// character makes every later one out of range for a positive maximum.
TEST(Pack, InRangeTextsAndNumbers) {
  const Variant null = Null();
  const struct {
    Variant prev, value;
    // The sign of the maximum gives the direction for numbers: 2 to 3 is in range for 1, while 3
    // to 2 needs -1. An empty previous value counts as 0 against a number, so 1 is in range and 2
    // is not. "1x" is no number, so "10" and "1x" compare as texts, and 'x' lies 72 above '0'.
    double max;
    bool in;
  } cases[] = {
      {"A1", "A2", 1, true},
      {"A2", "A1", 1, true},   // a falling last character is not bounded above
      {"A9", "A10", 1, false},  // lengths differ
      {"A1", "A3", 1, false},
      {"A2", "B1", 1, true},   // 1, then (1 >> 8) - 1
      {"B2", "A1", 1, false},  // -1 shifted as unsigned is far above 1
      {"AB", "AB", 1, true},
      {"AB", "AB", -1, true},
      {"B", "A", -1, true},
      {"B", "A", 0, false},  // -1 is below a maximum of 0
      {"10", "11", 1, true},   // texts that read as numbers compare as numbers
      {"10", "12", 1, false},
      {"10", "1x", 1, false},
      {null, "A", 1, false},   // an empty prev against a text: "" and "A" differ in length
      {2, 3, 1, true},
      {3, 2, 1, false},
      {3, 2, -1, true},
      {2, 2, 0, true},
      {null, 1, 1, true},
      {null, 2, 1, false},
      {2, "x", 1, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(PackInRange(c.prev, c.value, c.max), c.in);
  }
}

// PACK fills the run form's definitions, PACKVAR the part's variables; the settings reset
// clears both.
TEST(PackKeys, DefinitionsFromTheSubKeys) {
  test::TRunFixture f;
  f.Run("-Pack \"A.X,A.Y\" Sum Between 1 \", \" Between 3 \"; \" Between 4 \"/\" Between 5 \"|\" "
        "EqualHide All Range 1.5 InRangeBetween \"..\" Format \"[A.X]\" Start \"(\" Final \")\" "
        "-Pack A.Z Inverse FirstAndLast EmptyHide EqualHide Near Col A.W "
        "-PackVar Names Average ClearBy 1");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  ASSERT_EQ(f.RF->PackDefs.size(), 2u);
  const TPackField& a = *f.RF->PackDefs[0];
  EXPECT_EQ(a.ColPattern, "A.X,A.Y");
  EXPECT_EQ(a.Form, ftSum);
  EXPECT_TRUE(a.BuildText);
  ASSERT_EQ(a.Between.size(), 4u);  // a fourth BETWEEN is one more rule
  // The rules keep the order of the script, so index 3 holds the step 5 and index 1 the step 3.
  EXPECT_EQ(a.Between[3].Every, 5);
  EXPECT_EQ(a.Between[1].Text, "; ");
  EXPECT_EQ(a.EqualHide, ehAll);
  EXPECT_TRUE(a.Range);
  EXPECT_EQ(a.RangeMax, 1.5);
  EXPECT_EQ(a.RangeSep, "..");
  EXPECT_EQ(a.ItemFormatSource, "[A.X]");
  EXPECT_EQ(a.StartSource, "(");
  EXPECT_EQ(a.FinalSource, ")");
  const TPackField& z = *f.RF->PackDefs[1];
  // A.Z is given neither Range nor Between, yet both Range and BuildText are on.
  EXPECT_TRUE(z.Inverse && z.BuildText && z.FirstAndLast && z.Range && z.EmptyHide);
  EXPECT_EQ(z.EqualHide, ehNear);
  EXPECT_EQ(z.RangeCol, "A.W");
  // With no InRangeBetween in the script the ends of a range are joined by a hyphen.
  EXPECT_EQ(z.RangeSep, "-");
  ASSERT_EQ(f.RF->CurPart->PackVars.size(), 1u);
  const TPackField& v = *f.RF->CurPart->PackVars[0];
  EXPECT_EQ(v.VarName, "Names");
  EXPECT_EQ(v.Form, ftAverage);
  // For a variable, the ClearBy word is kept in ColPattern, the field that holds the columns of a
  // -Pack.
  EXPECT_EQ(v.ColPattern, "1");
  EXPECT_TRUE(f.RF->CurPart->HasPackAverages);
  // The references a, z and v point into the lists this run empties, so they are not to be used
  // below this line.
  f.Run("-RepNew");
  EXPECT_TRUE(f.RF->PackDefs.empty());
  EXPECT_TRUE(f.RF->CurPart->PackVars.empty());
  EXPECT_FALSE(f.RF->CurPart->HasPackAverages);
  // A fixture of its own, so the first error can come only from the Between whose step is no
  // number.
  test::TRunFixture bad;
  bad.Run("-Pack A.X Between x \",\"");
  ASSERT_FALSE(bad.Errors().empty());
  EXPECT_NE(bad.Errors()[0].find("is not a valid integer value"), std::string::npos) << bad.Errors()[0];
}

}  // namespace
}  // namespace qor
