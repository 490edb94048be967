// Cells merged over equal rows (ROWSPAN) as the readers of the formats see them: HTML and
// Excel-flavoured HTML laid out as a browser does, RTF as LibreOffice Writer reads it (merged cells
// become covered cells), flat ODS as written and as LibreOffice Calc writes it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "tests/reports/dalvo_fixtures.h"
#include "tests/reports/office/officerun.h"

namespace qor {
namespace {

using office::ReadFile;

// Two groups of G; X runs on over the change of group, Y follows.
const std::string Groups =
    "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,X,1\" Vals \"a,X,2\" Vals \"b,X,3\" Vals \"b,X,4\" Vals \"b,Y,5\" "
    "-Head -NoTotal * -GroupBy A.G ";
// K is Null in the second and third rows; N differs in every row.
const std::string Nulls =
    "-RepQ \"\" Fields \"G,K I,N I\" Vals \"a,7,1\" Vals \"a,,2\" Vals \"a,,3\" Vals \"b,9,4\" Vals \"b,9,5\" "
    "-Head -NoTotal * -GroupBy A.G ";

struct TSpanCase {
  const char* Name;
  std::string Script;
  // Per column (G, NAME or K, N): the runs of the body rows, "text×rows" each, blank-separated.
  std::vector<std::string> Runs;
};

const TSpanCase SpanCases[] = {
    // The key column spans its groups, NAME its equal values, new at the change of group.
    {"span", Groups + "-RowSpan A.G,A.NAME Span", {"a×2 b×3", "X×2 X×2 Y×1", "1×1 2×1 3×1 4×1 5×1"}},
    // TERMINATE 0: the change of group does not end the run; the repeats show the hidden text.
    {"hide",
     Groups + "-RowSpan A.NAME HideText HiddenText \"то же\" Terminate 0",
     {"a×1 a×1 b×1 b×1 b×1", "X×1 то же×1 то же×1 то же×1 Y×1", "1×1 2×1 3×1 4×1 5×1"}},
    // The repeats are hidden and the borders inside a run go.
    {"borders", Groups + "-Border * 1pt -RowSpan A.NAME HideTextAndBorders",
     {"a×1 a×1 b×1 b×1 b×1", "X×1 ×1 X×1 ×1 Y×1", "1×1 2×1 3×1 4×1 5×1"}},
    // INCLUDE Null: the Nulls go on with A; EQUAL 1: N is merged over each group.
    {"nulls", Nulls + "-RowSpan A.K Span Include Null -RowSpan A.N Span Equal 1",
     {"a×1 a×1 a×1 b×1 b×1", "7×3 9×2", "1×3 4×2"}},
};

const char* const Formats[][2] = {{"HTML", "html"}, {"RTF", "rtf"}, {"HExcel", "xls"}, {"FlatODS", "fods"}};

// Every case in every format, written once; LibreOffice converts the RTF files to flat ODT and
// the flat ODS files to flat ODS again with one process each.
struct TSpanFiles {
  test::TTempDir Dir;
  std::map<std::string, std::string> Errors;
  std::string RtfOdt, OdsOds;
  std::string File(const std::string& name, const std::string& ext) const { return Dir / ("out/" + name + "." + ext); }
  TSpanFiles() {
    std::filesystem::create_directories(Dir / "out");
    std::vector<std::string> rtf, ods;
    auto build = [&](const std::string& name, const char* format, const char* ext, const std::string& script) {
      test::TRunFixture f;
      const std::string file = File(name, ext);
      f.Run(std::string("-RepFormat ") + format + " -File " + file + " " + script);
      if (!f.Errors().empty()) Errors[name] = f.Errors()[0];
      if (std::string(ext) == "rtf") rtf.push_back(file);
      if (std::string(ext) == "fods") ods.push_back(file);
    };
    for (const TSpanCase& c : SpanCases)
      for (const auto& [format, ext] : Formats) build(std::string(c.Name) + "_" + ext, format, ext, c.Script + " -RepBuild");
    // The spreadsheet formats: a run counts the sheet rows of its records, three each (TXT's text
    // split at its two "<BR>"); the span cell style colours the cell of the run.
    for (const auto& [format, ext] : {std::pair{"HExcel", "xls"}, std::pair{"FlatODS", "fods"}})
      build(std::string("lines_") + ext, format, ext,
            "-RepQ \"\" Fields \"G,NAME,TXT\" Vals \"a,X,1\" Vals \"a,X,2\" Vals \"a,X,3\" "
            "-Head -NoTotal * -Format A.TXT \"\\[*A.TXT]<BR>б<BR>в\" Body -CellSplit A.TXT Break 100 "
            "-RowSpan A.NAME Span HiddenText \"\" Color Red BgColor Yellow -RepBuild");
    // A second report after REPNEW names the same columns without ROWSPAN.
    build("repnew_html", "HTML", "html", Groups + "-RowSpan A.G,A.NAME Span -RepBuild NoLast -RepNew " + Groups + "-RepBuild");
    const std::string profile = Dir / "profile";
    RtfOdt = office::ConvertAll(profile, rtf, "", "fodt", Dir / "fodt", "fodt");
    OdsOds = office::ConvertAll(profile, ods, "", "fods", Dir / "ods-again", "fods");
  }
  // QOR_OFFICE_KEEP=1 keeps the reports and what LibreOffice made of them, to look at.
  ~TSpanFiles() {
    if (const char* k = std::getenv("QOR_OFFICE_KEEP"); k && std::string(k) == "1") {
      std::printf("row span files kept in %s\n", Dir.Path.c_str());
      Dir.Path = "/nonexistent-office-dir";
    }
  }
};

const TSpanFiles& Files() {
  static const TSpanFiles files;
  return files;
}

// The runs of one column of a grid from its first body row: a cell that starts a run, then the
// rows it covers.
struct TRuns {
  std::string Text;
  void Start(const std::string& text) {
    if (!Text.empty()) Text += ' ';
    Pending = text;
    Count = 1;
  }
  void Cover() { ++Count; }
  std::string Done() {
    Flush();
    return Text;
  }
  void Next() { Flush(); }

 private:
  void Flush() {
    if (Count == 0) return;
    Text += Pending + "×" + std::to_string(Count);
    Count = 0;
  }
  std::string Pending;
  int Count = 0;
};

// covered(r, c) and text(r, c) over the body rows first..last.
template <typename Covered, typename TextAt>
std::vector<std::string> ColumnRuns(std::size_t first, std::size_t last, std::size_t cols, Covered covered, TextAt text) {
  std::vector<std::string> out;
  for (std::size_t c = 0; c < cols; ++c) {
    TRuns runs;
    for (std::size_t r = first; r <= last; ++r) {
      if (covered(r, c)) {
        runs.Cover();
        continue;
      }
      runs.Next();
      runs.Start(text(r, c));
    }
    out.push_back(runs.Done());
  }
  return out;
}

std::vector<std::string> HtmlRuns(const std::string& file) {
  const office::THtmlDoc d = office::ReadHtml(ReadFile(file));
  if (!d.Parsed || d.Tables.empty() || d.Tables[0].Texts.size() < 6) return {"unread"};
  const office::THtmlTable& t = d.Tables[0];
  return ColumnRuns(1, 5, 3, [&](std::size_t r, std::size_t c) { return !t.Starts[r][c]; },
                    [&](std::size_t r, std::size_t c) { return t.Texts[r][c]; });
}

TEST(OfficeRowSpans, HtmlAndExcelHtmlMergeTheCellsOfARun) {
  for (const TSpanCase& c : SpanCases)
    for (const char* ext : {"html", "xls"}) {
      const std::string name = std::string(c.Name) + "_" + ext;
      SCOPED_TRACE(name);
      ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
      EXPECT_EQ(HtmlRuns(Files().File(name, ext)), c.Runs);
    }
}

TEST(OfficeRowSpans, RtfMergedCellsAsWriterReadsThem) {
  ASSERT_EQ(Files().RtfOdt, "");
  for (const TSpanCase& c : SpanCases) {
    const std::string name = std::string(c.Name) + "_rtf";
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    const office::TOdtDoc d = office::ReadFlatOdt(Files().Dir / ("fodt/" + name + ".fodt"));
    ASSERT_TRUE(d.Parsed);
    // The head and the five body rows, in one table or in one table per group's rows.
    std::vector<std::vector<office::TOdtCell>> rows;
    for (const auto& t : d.Tables)
      for (const auto& r : t) rows.push_back(r);
    ASSERT_GE(rows.size(), 6u);
    for (const auto& r : rows) ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(ColumnRuns(1, 5, 3, [&](std::size_t r, std::size_t k) { return rows[r][k].Covered; },
                         [&](std::size_t r, std::size_t k) { return rows[r][k].Text; }),
              c.Runs);
    if (std::string(c.Name) == "borders") {
      // No line inside a run, between X and its hidden repeat; its outer lines and N's stay.
      auto side = [&](std::size_t r, std::size_t k, const std::string& name) {
        const auto& p = rows[r][k].Props;
        return p.count("fo:border-" + name) ? p.at("fo:border-" + name) : p.count("fo:border") ? p.at("fo:border") : "none";
      };
      EXPECT_EQ(side(1, 1, "bottom"), "none");
      EXPECT_EQ(side(2, 1, "top"), "none");
      EXPECT_EQ(side(1, 1, "top"), "1pt solid #000000");
      EXPECT_EQ(side(2, 1, "bottom"), "1pt solid #000000");
      EXPECT_EQ(side(1, 2, "bottom"), "1pt solid #000000");
    }
  }
}

std::vector<std::string> OdsRuns(const office::TOdsDoc& d) {
  if (!d.Parsed || d.Sheets.empty()) return {"unread"};
  const auto& rows = d.Sheets[0].Rows;
  std::size_t head = 0;
  while (head < rows.size() && (rows[head].Cells.empty() || rows[head].Cells[0].Text != "G")) ++head;
  if (head + 5 >= rows.size()) return {"no head"};
  auto cell = [&](std::size_t r, std::size_t c) -> const office::TOdsCell* {
    return c < rows[head + r].Cells.size() ? &rows[head + r].Cells[c] : nullptr;
  };
  return ColumnRuns(1, 5, 3, [&](std::size_t r, std::size_t c) { return !cell(r, c) || cell(r, c)->Covered; },
                    [&](std::size_t r, std::size_t c) { return cell(r, c) ? cell(r, c)->Text : std::string("?"); });
}

TEST(OfficeRowSpans, FlatOdsMergesAsWrittenAndAsCalcWritesItAgain) {
  ASSERT_EQ(Files().OdsOds, "");
  for (const TSpanCase& c : SpanCases) {
    const std::string name = std::string(c.Name) + "_fods";
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    EXPECT_EQ(office::CheckXml(Files().File(name, "fods")), "");
    const office::TOdsDoc written = office::ReadFlatOds(Files().File(name, "fods"));
    EXPECT_EQ(OdsRuns(written), c.Runs);
    EXPECT_EQ(OdsRuns(office::ReadFlatOds(Files().Dir / ("ods-again/" + name + ".fods"))), c.Runs);
    // Every sheet row names all three columns: a merge from above that covers the last ones
    // still writes their covered cells.
    ASSERT_FALSE(written.Sheets.empty());
    std::vector<std::size_t> widths;
    for (const office::TOdsRow& row : written.Sheets[0].Rows) widths.push_back(row.Cells.size());
    ASSERT_GE(widths.size(), 6u);
    EXPECT_EQ(std::vector<std::size_t>(widths.end() - 6, widths.end()), std::vector<std::size_t>(6, 3));
  }
}

TEST(OfficeRowSpans, RepNewLeavesNothingOfTheFirstReportsSpans) {
  ASSERT_EQ(Files().Errors.count("repnew_html"), 0u) << Files().Errors.at("repnew_html");
  const office::THtmlDoc d = office::ReadHtml(ReadFile(Files().File("repnew_html", "html")));
  ASSERT_TRUE(d.Parsed);
  // The rows of both reports, in one table or in two; each starts with its head.
  std::vector<std::vector<bool>> starts;
  std::vector<std::string> first;
  for (const office::THtmlTable& t : d.Tables)
    for (std::size_t r = 0; r < t.Texts.size(); ++r) {
      starts.push_back(t.Starts[r]);
      first.push_back(t.Texts[r].empty() ? "" : t.Texts[r][0]);
    }
  std::vector<std::size_t> heads;
  for (std::size_t r = 0; r < first.size(); ++r)
    if (first[r] == "G") heads.push_back(r);
  ASSERT_EQ(heads.size(), 2u);
  // The first report merges its runs; the second starts a cell in every row and column.
  EXPECT_FALSE(starts[heads[0] + 2][1]);
  ASSERT_GE(starts.size(), heads[1] + 6);
  for (std::size_t r = heads[1] + 1; r <= heads[1] + 5; ++r)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(k < starts[r].size() && starts[r][k]) << r << "," << k;
}


TEST(OfficeRowSpans, ARunOfTheSpreadsheetsCountsTheSheetRowsOfItsRecords) {
  for (const char* ext : {"xls", "fods"}) {
    const std::string name = std::string("lines_") + ext;
    SCOPED_TRACE(name);
    ASSERT_EQ(Files().Errors.count(name), 0u) << Files().Errors.at(name);
    if (std::string(ext) == "xls") {
      const office::THtmlDoc d = office::ReadHtml(ReadFile(Files().File(name, ext)));
      ASSERT_TRUE(d.Parsed);
      ASSERT_FALSE(d.Tables.empty());
      const office::THtmlTable& t = d.Tables[0];
      // The head, then three sheet rows for each record.
      ASSERT_EQ(t.Texts.size(), 10u);
      EXPECT_EQ(ColumnRuns(1, 9, 3, [&](std::size_t r, std::size_t c) { return !t.Starts[r][c]; },
                           [&](std::size_t r, std::size_t c) { return t.Texts[r][c]; }),
                (std::vector<std::string>{"a×3 a×3 a×3", "X×9", "1×1 б×1 в×1 2×1 б×1 в×1 3×1 б×1 в×1"}));
      // The span cell style where the run starts.
      const auto it = d.Styles.find("." + t.Classes[1][1]);
      ASSERT_NE(it, d.Styles.end());
      EXPECT_EQ(office::CssValue(it->second, "color"), "#FF0000");
      EXPECT_EQ(office::CssValue(it->second, "background"), "#FFFF00");
      continue;
    }
    const office::TOdsDoc d = office::ReadFlatOds(Files().File(name, ext));
    ASSERT_TRUE(d.Parsed);
    ASSERT_FALSE(d.Sheets.empty());
    const auto& rows = d.Sheets[0].Rows;
    ASSERT_GE(rows.size(), 10u);
    ASSERT_GE(rows[1].Cells.size(), 2u);
    EXPECT_EQ(rows[1].Cells[1].Text, "X");
    EXPECT_EQ(rows[1].Cells[1].RowSpan, 9);
    EXPECT_EQ(d.CellProp(d.Sheets[0], 1, 1, "fo:color"), "#FF0000");
  }
}

}  // namespace
}  // namespace qor
