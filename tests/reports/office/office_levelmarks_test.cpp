// Level marks in HTML as a browser's parser reads the file: the looks of a group's head row, its
// totals row and its body rows, each cell's class resolved through the style sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

struct THtmlReport {
  office::THtmlDoc Doc;
  std::string Error;
  // The declaration of the cell at (row, column) in the first table; "" when it has none.
  std::string Css(std::size_t r, std::size_t c, const std::string& name) const {
    const office::THtmlTable& t = Doc.Tables[0];
    const auto it = Doc.Styles.find("." + t.Classes[r][c]);
    return it == Doc.Styles.end() ? "" : office::CssValue(it->second, name);
  }
  // The rows of the first table by their texts, for the trace of a failure.
  std::string Grid() const {
    std::string s;
    for (std::size_t r = 0; r < Doc.Tables[0].Texts.size(); ++r) {
      s += std::to_string(r) + ":";
      for (std::size_t c = 0; c < Doc.Tables[0].Texts[r].size(); ++c)
        s += " [" + Doc.Tables[0].Texts[r][c] + " ." + Doc.Tables[0].Classes[r][c] + "]";
      s += "\n";
    }
    return s;
  }
};

THtmlReport BuildHtml(const std::string& keys) {
  test::TTempDir dir;
  test::TRunFixture f;
  f.Run("-RepFormat HTML -File " + (dir / "out.html") + " " + keys + " -RepBuild");
  THtmlReport r;
  if (!f.Errors().empty()) r.Error = f.Errors()[0];
  r.Doc = office::ReadHtml(office::ReadFile(dir / "out.html"));
  return r;
}

// Three groups with their heads and totals rows, the legends over G and NAME.
const char* const kGroups =
    "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,x,1\" Vals \"a,y,2\" Vals \"b,z,3\" Vals \"c,w,4\" "
    "-Total A.N Sum -Head -Tail -GroupBy A.G Head Tail Legend \"Итог [*A.G]\" ";

TEST(OfficeLevelMarks, GroupLooksDressTheirHeadsTotalsAndBodyRows) {
  // GP(1) is the number of the group of level 1 that starts: the marks are evaluated per group.
  const THtmlReport r = BuildHtml(
      std::string(kGroups) +
      "-Mark \"GP(1)\" ForLevel 1 Case 2 A.NAME BgColor Yellow Case 2 \"A.N;Layers:TTotal\" Color Red "
      "Case 3 \"A.NAME;Layers:Body\" Style B "
      "-Mark \"GP(1)\" ForLevel 1 For A.N Case 1 CurCol Color Blue Else \"A.N;Levels:0\" Color Green");
  ASSERT_EQ(r.Error, "");
  ASSERT_TRUE(r.Doc.Parsed);
  ASSERT_FALSE(r.Doc.Tables.empty());
  const office::THtmlTable& t = r.Doc.Tables[0];
  SCOPED_TRACE(r.Grid());
  using Row = std::vector<std::string>;
  const Row caps{"G", "NAME", "N"};
  // 0 the report's head; per group its text, head row, body rows and totals row: a 1-5, b 6-9,
  // c 10-13; 14 the report's totals
  ASSERT_EQ(t.Texts.size(), 15u);
  for (std::size_t row : {0, 2, 7, 11}) ASSERT_EQ(t.Texts[row], caps) << row;
  ASSERT_EQ(t.Texts[3], (Row{"a", "x", "1"}));
  ASSERT_EQ(t.Texts[5], (Row{"Итог a", "Итог a", "3"}));
  ASSERT_EQ(t.Texts[8], (Row{"b", "z", "3"}));
  ASSERT_EQ(t.Texts[9], (Row{"Итог b", "Итог b", "3"}));
  ASSERT_EQ(t.Texts[12], (Row{"c", "w", "4"}));
  ASSERT_EQ(t.Texts[13], (Row{"Итог c", "Итог c", "4"}));
  ASSERT_EQ(t.Texts[14], (Row{"Итого:", "Итого:", "10"}));

  // Group a: the FOR mark's CURCOL case colours N in the head and the totals row, not in the
  // body; NAME keeps its look.
  EXPECT_EQ(r.Css(2, 2, "color"), "#0000FF");
  EXPECT_EQ(r.Css(5, 2, "color"), "#0000FF");
  EXPECT_NE(r.Css(3, 2, "color"), "#0000FF");
  EXPECT_EQ(t.Classes[2][1], t.Classes[0][1]);
  // Group b: NAME's head cell yellow (heads and tails by default, not the body); N red in the
  // totals row only (its layers); the legend over G and NAME keeps its own look.
  EXPECT_EQ(r.Css(7, 1, "background"), "#FFFF00");
  EXPECT_NE(r.Css(8, 1, "background"), "#FFFF00");
  EXPECT_EQ(r.Css(9, 2, "color"), "#FF0000");
  EXPECT_NE(r.Css(7, 2, "color"), "#FF0000");
  EXPECT_NE(r.Css(9, 0, "background"), "#FFFF00");
  // Group c: NAME bold in the body, not in its head; group b's looks are gone.
  EXPECT_EQ(r.Css(12, 1, "font-weight"), "700");
  EXPECT_NE(r.Css(11, 1, "font-weight"), "700");
  EXPECT_NE(r.Css(3, 1, "font-weight"), "700");
  EXPECT_NE(r.Css(11, 1, "background"), "#FFFF00");
  EXPECT_NE(r.Css(13, 2, "color"), "#FF0000");
  // ELSE (groups b and c) names N at level 0: the report's totals row, written while group c's
  // looks hold, shows it green; no row of level 1 does.
  EXPECT_EQ(r.Css(14, 2, "color"), "#008000");
  for (std::size_t row = 0; row < 14; ++row) EXPECT_NE(r.Css(row, 2, "color"), "#008000") << row;
}

}  // namespace
}  // namespace qor
