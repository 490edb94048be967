#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// A text report's lines (UTF-8), built by the script with its file in a folder of the test's own.
struct TVarsBuild : test::TSpoolRunFixture {
  std::string Build(const std::string& script) {
    F.Run("-RepFormat Text -File " + (Dir / "out.txt") + " " + script);
    std::ifstream in(Dir / "out.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    return FromDStr(DStr(bytes.data(), bytes.size()));
  }
};

// Two levels: G, and H inside it; the groups (a,x), (a,y), (b,y).
const char* const Data =
    "-RepQ \"\" Fields \"G,H,N I,T\" Vals \"a,x,1,p\" Vals \"a,x,2,q\" Vals \"a,y,3,p\" Vals \"b,y,5,r\" "
    "Vals \"b,y,6,r\" -Width A.G 1 -Width A.H 1 -Width A.N 2 -Width A.T 1 -NoTotal * ";

// A head (and tail) shows the whole group's text, which only the preview knew when the head was
// written; each level's variables start again with each of its groups, also while an inner
// level's groups come and go.
TEST(PackVars, HeadsShowTheTextsOfTheirWholeGroups) {
  const struct {
    const char* keys;
    const char* out;
  } cases[] = {
      {"-PackVar Ts Col A.T Between 1 \",\" ClearBy 1 -PackVar S Col A.N Sum ClearBy 1 "
       "-GroupBy A.G Head Showing Off Texts \"[*A.G]: [=Ts] [=S]\" \"\" Tail Texts \"\" \"end [=Ts]\"",
       "a: p,q,p 6\na x  1 p\na x  2 q\na y  3 p\n--------\r\nИтого:  \r\n--------\nend p,q,p\n"
       "b: r,r 11\nb y  5 r\nb y  6 r\n--------\r\nИтого:  \r\n--------\nend r,r\n"},
      // CLEARBY by the level's key fields; RANGE 1 over 1, 2, 3 and 5, 6; EQUALHIDE All.
      {"-PackVar R Col A.N Range 1 Between 1 \",\" ClearBy A.G "
       "-PackVar U Col A.T EqualHide All Between 1 \"/\" ClearBy A.G "
       "-GroupBy A.G Head Showing Off Texts \"[=R] [=U]\" \"\"",
       "1-3 p/q\na x  1 p\na x  2 q\na y  3 p\n5-6 r\nb y  5 r\nb y  6 r\n"},
      // The outer level's text in the inner heads: the same from its first inner group on.
      {"-PackVar Outer Col A.N Between 1 \"+\" ClearBy 1 -PackVar Inner Col A.T Between 1 \"+\" ClearBy 2 "
       "-GroupBy A.G -GroupBy A.H Head Showing Off Texts \"[*A.H] [=Inner] of [=Outer]\" \"\"",
       "x p+q of 1+2+3\na x  1 p\na x  2 q\ny p of 1+2+3\na y  3 p\ny r+r of 5+6\nb y  5 r\nb y  6 r\n"},
      // Without CLEARBY a variable runs over the whole part: every head shows all of it.
      {"-PackVar All Col A.N Between 1 \",\" Start \"(\" Final \")\" Format \"<[*A.N]>\" "
       "-GroupBy A.G Head Showing Off Texts \"[*A.G] [=All]\" \"\"",
       "a (<1>,<2>,<3>,<5>,<6>)\na x  1 p\na x  2 q\na y  3 p\nb (<1>,<2>,<3>,<5>,<6>)\nb y  5 r\nb y  6 r\n"},
      // AVERAGE over the rows of data: the blank rows that pad a short group do not count (5.5 in
      // an integer column's format; 4 with the blank row).
      {"-PackVar Av Col A.N Average ClearBy 1 -PackVar Inv Col A.N Inverse Between 1 \" \" ClearBy 1 "
       "-GroupBy A.G Min Rows 3 Head Showing Off Texts \"[*A.G] [=Av] [=Inv]\" \"\"",
       "a 2 3 2 1\na x  1 p\na x  2 q\na y  3 p\nb 6 6 5\nb y  5 r\nb y  6 r\n        \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TVarsBuild b;
    const std::string out = b.Build(std::string(Data) + c.keys + " -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(out, c.out);
  }
}

// Reports after REPNEW in the same file: a second one starts its variables afresh, and one
// without them collects nothing into the variable the last left.
TEST(PackVars, ASecondReportKeepsNothingOfTheFirst) {
  TVarsBuild b;
  const std::string keys = "-PackVar Ts Col A.T Between 1 \",\" ClearBy 1 "
                           "-GroupBy A.G Head Showing Off Texts \"[*A.G] [=Ts]\" \"\" -RepBuild NoLast ";
  const std::string out = b.Build(std::string(Data) + keys + "-RepNew " + Data + keys + "-RepNew " + Data +
                                  "-Head Showing Off Texts \"left: [=Ts]\" \"\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string one = "a p,q,p\na x  1 p\na x  2 q\na y  3 p\nb r,r\nb y  5 r\nb y  6 r\n";
  EXPECT_EQ(out, one + one + "left: r,r\na x  1 p\na x  2 q\na y  3 p\nb y  5 r\nb y  6 r\n");
}

// Rows of a nested source have no value of the main source's columns, and the main rows none of
// the nested source's: each variable takes the rows of its column's source only.
TEST(PackVars, AVariableTakesTheRowsOfItsColumnsSource) {
  TVarsBuild b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"ID I,M\" Vals \"1,M1\" Vals \"2,M2\" Vals \"3,M3\" -Link ID A.MID "
      "-RepQ \"\" Fields \"MID I,N\" Vals \"1,N1a\" Vals \"1,N1b\" Vals \"3,N3a\" "
      "-Cols \"A.ID,B.MID\" Hide -Width A.M 2 -Width B.N 3 -NoTotal * "
      "-PackVar Ms Col A.M Between 1 \",\" -PackVar Ns Col B.N Between 1 \",\" "
      "-Head Showing Off Texts \"[=Ms] [=Ns]\" \"\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "M1,M2,M3 N1a,N1b,N3a\nM1    \n   N1a\n   N1b\nM2    \nM3    \n   N3a\n");
}

// A column or a level the variable's keys name that the report does not have ends the run with a
// message naming it.
TEST(PackVars, AnUnknownColumnOrLevelEndsTheRun) {
  const struct {
    const char* keys;
    const char* message;
  } cases[] = {
      {"-PackVar V Col A.NOSUCH", "в -PackVar V задано неизвестное поле Col: A.NOSUCH"},
      {"-PackVar V Col A.T ClearBy 2 -GroupBy A.G", "в -PackVar V ClearBy задан неизвестный уровень группировки: 2"},
      {"-PackVar V Col A.T ClearBy A.H -GroupBy A.G", "в -PackVar V ClearBy задан неизвестный уровень группировки: A.H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TVarsBuild b;
    b.Build(std::string(Data) + c.keys + " -RepBuild");
    ASSERT_FALSE(b.F.Errors().empty());
    EXPECT_NE(b.F.Errors()[0].find(c.message), std::string::npos) << b.F.Errors()[0];
  }
}

}  // namespace
}  // namespace qor
