// Body rows that are written but hidden (a mark's ROW Hide, a group past its MAX with Hide) as a
// browser's parser and the flat ODS reader see them: the row is there, and hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

const char* const kData =
    "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,x,1\" Vals \"a,y,2\" Vals \"a,z,3\" Vals \"b,w,4\" -NoTotal * -Head ";

struct THiddenCase {
  const char* Name;
  const char* Keys;
  std::vector<std::string> HiddenNames;  // the NAME of every hidden body row
};

const THiddenCase kCases[] = {
    {"mark", "-Mark \"PP(0)\" Case 1 A.NAME Row Hide", {"y"}},  // PP counts the rows before
    {"max", "-GroupBy A.G Max Rows 2 Hide", {"z"}},
    {"max_show", "-Mark \"PP(0)\" Case 2 A.NAME Row Show -GroupBy A.G Max Rows 1 Hide", {"y"}},
};

std::string Build(const std::string& format, const std::string& ext, const std::string& keys, test::TTempDir& dir) {
  test::TRunFixture f;
  const std::string file = dir / ("out." + ext);
  f.Run("-RepFormat " + format + " -File " + file + " " + kData + keys + " -RepBuild");
  EXPECT_TRUE(f.Errors().empty()) << f.Errors()[0];
  return file;
}

// The NAME of every body row and whether its row element hides it.
TEST(OfficeHiddenRows, HtmlAndExcelHtmlHideTheRows) {
  for (const char* format : {"HTML", "HExcel"}) {
    for (const THiddenCase& c : kCases) {
      SCOPED_TRACE(std::string(format) + " " + c.Name);
      test::TTempDir dir;
      const std::string bytes = office::ReadFile(Build(format, "html", c.Keys, dir));
      const office::THtmlDoc doc = office::ReadHtml(bytes);
      ASSERT_TRUE(doc.Parsed);
      ASSERT_EQ(doc.Tables.size(), 1u);
      const office::THtmlTable& t = doc.Tables[0];
      ASSERT_EQ(t.Texts.size(), 5u);  // the head and four records, none left out
      // The row elements in order, each with its opening tag.
      std::vector<std::string> rowTags;
      for (std::size_t at = bytes.find("<tr"); at != std::string::npos; at = bytes.find("<tr", at + 3))
        rowTags.push_back(bytes.substr(at, bytes.find('>', at) - at));
      ASSERT_EQ(rowTags.size(), 5u);
      std::vector<std::string> hidden;
      for (std::size_t r = 1; r < t.Texts.size(); ++r)
        if (rowTags[r].find("display:none") != std::string::npos) hidden.push_back(t.Texts[r][1]);
      EXPECT_EQ(hidden, c.HiddenNames);
      EXPECT_EQ(rowTags[0].find("display:none"), std::string::npos);
    }
  }
}

TEST(OfficeHiddenRows, FlatOdsCollapsesTheRows) {
  for (const THiddenCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    const std::string file = Build("FlatODS", "fods", c.Keys, dir);
    ASSERT_EQ(office::CheckXml(file), "");
    const office::TOdsDoc doc = office::ReadFlatOds(file);
    ASSERT_TRUE(doc.Parsed);
    ASSERT_FALSE(doc.Sheets.empty());
    const office::TOdsSheet& s = doc.Sheets[0];
    ASSERT_GE(s.Rows.size(), 5u);
    std::vector<std::string> hidden;
    for (std::size_t r = 1; r < 5; ++r)
      if (s.Rows[r].Hidden) hidden.push_back(s.Rows[r].Cells.at(1).Text);
    EXPECT_EQ(hidden, c.HiddenNames);
    EXPECT_FALSE(s.Rows[0].Hidden);
  }
}

// FROM Body:1 on the last level: the first body row of each group stays outside the level's
// outline, the others are grouped under it.
TEST(OfficeHiddenRows, FlatOdsOutlinesTheBodyAfterItsSkippedRows) {
  test::TTempDir dir;
  const std::string file = Build("FlatODS", "fods", "-GroupBy A.G Level From Body:1", dir);
  const office::TOdsDoc doc = office::ReadFlatOds(file);
  ASSERT_TRUE(doc.Parsed);
  ASSERT_FALSE(doc.Sheets.empty());
  const office::TOdsSheet& s = doc.Sheets[0];
  ASSERT_GE(s.Rows.size(), 5u);
  std::vector<std::pair<std::string, int>> depths;
  for (std::size_t r = 1; r < 5; ++r) depths.emplace_back(s.Rows[r].Cells.at(1).Text, s.Rows[r].GroupDepth);
  EXPECT_EQ(depths, (std::vector<std::pair<std::string, int>>{{"x", 0}, {"y", 1}, {"z", 1}, {"w", 0}}));
}

}  // namespace
}  // namespace qor
