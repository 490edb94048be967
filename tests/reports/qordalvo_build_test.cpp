#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/output/qordalvo_build.h"
#include "reports/output/qordalvo_format.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;
using test::TTempDir;

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Report files are Windows-1251, golden files the same bytes in UTF-8: LF after every piece, CR LF
// between the lines of one piece (QOR_UPDATE_GOLDEN=1 rewrites them: read the diff).
void ExpectGolden(const std::string& name, const std::string& fileBytes) {
  test::ExpectGoldenText("build/" + name, FromDStr(DStr(fileBytes.data(), fileBytes.size())));
}

struct TBuildFixture : test::TSpoolRunFixture {
  // Runs the script with "-File <out>" in front and gives the report file's bytes.
  std::string Build(const std::string& script, const std::string& name = "out.txt") {
    F.Run("-RepFormat Text -File " + (Dir / name) + " " + script);
    return ReadAll(Dir / name);
  }
};

// Reports of one data part and each case's keys, each compared with its golden file.
struct TGoldenCase {
  const char* golden;
  const char* script;
};
template <std::size_t N>
void ExpectGoldenReports(const std::string& data, const TGoldenCase (&cases)[N]) {
  for (const TGoldenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    TBuildFixture b;
    const std::string out = b.Build(data + c.script);
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    ExpectGolden(c.golden, out);
  }
}

TEST(ReportBuild, AFlatTableFromValsRows) {
  TBuildFixture b;
  const std::string out =
      b.Build("-RepQ \"\" Fields \"N I,NAME,SUM F\" Vals \"1,Болты,10.5\" Vals \"2,Гайки,2\" "
              "Vals \"3,Шайбы,0.25\" -Width A.N 3 -Width A.NAME 12 -Width A.SUM 8 -NoTotal A.N -Total A.SUM Sum "
              "-Head -Tail -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("flat", out);
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(ReportBuild, FloatsWithoutAFormatAsAPersonWritesThem) {
  TBuildFixture b;
  const std::string out = b.Build("-RepQ \"\" Fields \"G,V F\" Vals \"x,12345678.91\" Vals \"y,0.1\" Vals \"y,0.2\" "
                                  "-Width A.G 6 -Width A.V 12 -Total A.V Sum -GroupBy A.G Tail -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("floats", out);
  const std::string point(1, FormatSettings.DecimalSeparator);
  EXPECT_EQ(ReportFloatText(0.1 + 0.2), "0" + point + "3");
  EXPECT_EQ(ReportFloatText(12345678.91), "12345678" + point + "91");
}

TEST(ReportBuild, UpperUsesTheCyrillicCaseTable) {
  TBuildFixture b;
  const std::string out = b.Build("-RepQ \"\" Fields \"NAME\" Vals \"ёлка\" Vals \"Шайба\" -Width A.NAME 8 -Upper -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string text = FromDStr(DStr(out.data(), out.size()));
  EXPECT_NE(text.find("ЁЛКА"), std::string::npos) << text;
  EXPECT_NE(text.find("ШАЙБА"), std::string::npos) << text;
}

TEST(ReportBuild, TwoGroupingLevelsWithHeadsAndTails) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"REG,CITY,NAME,SUM F\" Vals \"Север,Мурманск,Болты,10\" Vals \"Север,Мурманск,Гайки,2.5\" "
      "Vals \"Север,Архангельск,Шайбы,1\" Vals \"Юг,Сочи,Болты,0.1\" Vals \"Юг,Сочи,Гайки,0.2\" "
      "-Width A.REG 6 -Width A.CITY 11 -Width A.NAME 6 -Width A.SUM 6 -Total A.SUM Sum -Tail "
      "-GroupBy A.REG Head Showing Off Tail -GroupBy A.CITY Head Showing Off Tail -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("groups", out);
}

// Texts and frames before and after heads and tails, legends over chosen columns, separators of the head and
// tail rows, and totals of every kind at two levels.
TEST(ReportBuild, TextsLegendsSeparatorsAndTotalsOfEveryKind) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"REG,NAME,Q I,P F,Z F\" Vals \"Север,Болты,3,10.5,0\" Vals \"Север,Гайки,5,2,4\" "
      "Vals \"Юг,Шайбы,1,0.25,0\" Vals \"Юг,Винты,2,1,2\" Vals \"Юг,Скобы,4,4.75,0\" "
      "-Width A.REG 6 -Width A.NAME 6 -Width A.Q 4 -Width A.P 7 -Width A.Z 5 "
      "-Total A.Q Count -Total A.P Average -Total A.Z AverageNotZero "
      "-Head Seps \"=\" \"-\" -Tail Seps \"=\" \"\" Legend \"Всего:\" From 1 To 2 "
      "-FrameNo Регион \"\" \"Регион [*A.REG]\" -GroupBy A.REG Head Showing Off Frames Регион \"\" "
      "Tail Texts \"\" \"конец [*A.REG]\" Legend \"Итого [*A.REG]:\" "
      "-RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("texts", out);
}

// The grouping keys one golden file each: MAX starts a new group after two rows, ROWSLESS drops
// the tail of groups shorter than two rows (read ahead by the preview), NEWHEADBY gives every
// group its own table head with the widths of its own rows, STICK Tail joins each tail to the
// line before it.
TEST(ReportBuild, GroupingKeysEachGiveTheirOwnReport) {
  const std::string data =
      "-RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,Болты,1\" Vals \"a,Гайки,2\" Vals \"a,Шайбы,3\" "
      "Vals \"b,Винты,4\" Vals \"c,Скобы длинные,5\" Vals \"c,Оси,6\" -Width A.G 2 -Width A.N 3 -Total A.N Sum ";
  const TGoldenCase cases[] = {
      {"max", "-Width A.NAME 8 -GroupBy A.G Max Rows 2 NewGroup Tail -RepBuild"},
      {"max_del", "-Width A.NAME 8 -GroupBy A.G Max Rows 2 Del Tail -RepBuild"},  // the group keeps 2 rows
      {"rowsless", "-Width A.NAME 8 -GroupBy A.G Tail RowsLess 2 Del -RepBuild"},
      {"newheadby", "-AutoWidth A.NAME 100 -NewHeadBy 1 -GroupBy A.G Head -RepBuild"},
      {"stick", "-Width A.NAME 8 -Stick Tail -GroupBy A.G Tail Seps \"\" \"\" Legend \" =\" -RepBuild"},
      {"stickall", "-Width A.NAME 8 -Stick All -GroupBy A.G Head Showing Off Texts \"[*A.G]:\" \"\" -RepBuild"},
      {"headtotal", "-Width A.NAME 8 -GroupBy A.G Head Showing Off ShowTotal Texts \"[*A.G] [*A.N]\" \"\" -RepBuild"},
      // a head's rows-less rule drops its totals row with its text (b's), or the totals row alone
      {"headtotal_rowsless", "-Width A.NAME 8 -GroupBy A.G Head Showing Off ShowTotal Texts \"[*A.G]:\" \"\" "
                             "RowsLess 2 Del -RepBuild"},
      {"headtotal_rowsless_parts", "-Width A.NAME 8 -GroupBy A.G Head Showing Off ShowTotal Texts \"[*A.G]:\" \"\" "
                                   "RowsLess 2 Del ForParts HTotal -RepBuild"},
      {"numcols", "-Width A.NAME 8 -Head NumCols NCSeps \"\" \"=\" -Underline 2 \"~\" -RepBuild"},
      {"rowsif", "-Width A.NAME 8 -GroupBy A.G Head Showing Off Tail Level RowsIf \"1 = 1\" InLevel Body Del "
                 "-RepBuild"},
      {"levelrows", "-Width A.NAME 8 -Head -GroupBy A.G Tail Level Rows Del -RepBuild"},
      {"upper", "-Width A.NAME 8 -Upper -Head -GroupBy A.G Head Showing Off Tail Legend \"Итого, шт.:\" -RepBuild"},
      {"copy", "-Width A.NAME 8 -Copy 1 Down 3 TextBetween \"...\" TextLast \"[*A.G] end\" -GroupBy A.G Tail -RepBuild"},
      // a text centred in the page's width (its columns with their separators)
      {"copy_centred", "-Width A.NAME 8 -Copy 1 TextLast \"[CP;[*A.G]]\" -GroupBy A.G -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// Level conditions, head totals and rows-less rules read the saved totals of the group they
// belong to, the first and the last group included: every group's sum and row count differs from
// its neighbours', so reading the group before (or only the last inner group) shows. Groups of G:
// a (0+0, two rows), b (1+2, two rows), c (0, one row), d (4, one row); of R: x (a, b: 3, four
// rows), y (c, d: 4, two rows).
TEST(ReportBuild, EachGroupReadsItsOwnSavedTotals) {
  const std::string data =
      "-RepQ \"\" Fields \"R,G,NAME,N I\" Vals \"x,a,Болты,0\" Vals \"x,a,Гайки,0\" Vals \"x,b,Шайбы,1\" "
      "Vals \"x,b,Винты,2\" Vals \"y,c,Скобы,0\" Vals \"y,d,Оси,4\" -Width A.R 2 -Width A.G 2 -Width A.NAME 6 "
      "-Width A.N 3 -Total A.N Sum ";
  const TGoldenCase cases[] = {
      // the rows of the groups whose sum is 0 go: a and c
      {"rowsif_sum", "-GroupBy A.G Head Showing Off Texts \"[*A.G]:\" \"\" Tail "
                     "Level RowsIf \"ColVal('N') = 0\" InLevel Body Del -RepBuild"},
      // the rows of the groups of one row go: c and d
      {"rowsif_count", "-GroupBy A.G Head Showing Off Texts \"[*A.G]:\" \"\" Tail "
                       "Level RowsIf \"CurRowCount < 2\" InLevel Body Del -RepBuild"},
      // an outer level's condition sums its inner groups: x (3) loses its rows, y (4) keeps them
      {"rowsif_outer", "-GroupBy A.R Head Showing Off Texts \"[*A.R]:\" \"\" Level RowsIf \"ColVal('N') < 4\" "
                       "InLevel Body Del -GroupBy A.G Tail -RepBuild"},
      // the head's totals row of an outer level: 3 for x, 4 for y
      {"headtotal_outer", "-GroupBy A.R Head Showing Off ShowTotal Texts \"[*A.R]:\" \"\" -GroupBy A.G -RepBuild"},
      // an outer level's head and tail of fewer than three rows go: y's
      {"rowsless_outer", "-GroupBy A.R Head Showing Off Texts \"[*A.R]:\" \"\" RowsLess 3 Del "
                         "Tail RowsLess 3 Del -GroupBy A.G -RepBuild"},
      // an outer tail written after a hand-over to the next part still counts its own rows: x's
      // four (shown), y's two (gone)
      {"rowsless_continue", "-GroupBy A.R Tail RowsLess 3 Del -GroupBy A.G Continue NextPart -RepNew "
                            "-RepQ \"\" Fields \"X\" Vals \"вставка\" -Width A.X 8 -RepBuild"},
      // the grand tail counts all six rows, not the last group's one
      {"rowsless_grand", "-Tail RowsLess 3 Del -GroupBy A.G -RepBuild"},
      // a table per group: the groups of zeros (a, c) lose the column N and, with fewer than two
      // rows (c, d), their rows
      // the tables of level 2: c, started by a break of level 1, is a table of its own without N
      {"colsif_newheadby_outer", "-ColsIf A.N AllZero Del -NewHeadBy 2 -GroupBy A.R -GroupBy A.G Head -RepBuild"},
      {"colsif_rowsif_newheadby", "-ColsIf A.N AllZero Del -NewHeadBy 1 -GroupBy A.G Head "
                                  "Level RowsIf \"CurRowCount < 2\" InLevel Body Del -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// The page keys split a wide table into horizontal pages, written one after the other: the page
// width, a maximum width or column count, repeated columns and ranges kept together.
TEST(ReportBuild, PageKeysSplitAWideTableIntoHorizontalPages) {
  const std::string data =
      "-RepQ \"\" Fields \"N I,NAME,Q I,P F,S F\" Vals \"1,Болты,3,10.5,31.5\" Vals \"2,Гайки,5,2,10\" "
      "-Width A.N 2 -Width A.NAME 6 -Width A.Q 3 -Width A.P 5 -Width A.S 5 -NoTotal * -Head ";
  const TGoldenCase cases[] = {
      {"pagewidth", "-Page Width 12 -RepBuild"},
      {"maxwidth", "-Constraint MaxWidth 16 Wrap -RepBuild"},
      {"maxcols", "-Constraint MaxCols 2 Wrap -RepBuild"},
      {"through", "-Page Width 14 Through A.N -RepBuild"},
      {"together", "-Page Width 16 Through A.N Together \"A.Q,A.S\" -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// Column keys that text output shows: ALIGN of the body (a head keeps its own), NULL by type,
// SKIPNULL.
TEST(ReportBuild, ColumnKeysInTextReports) {
  const std::string data = "-RepQ \"\" Fields \"S,F F\" Vals \"a,1.5\" Vals \",\" Vals \"b,2\" -Width A.S 6 -Width A.F 6 "
                           "-NoTotal * -Head ";
  const TGoldenCase cases[] = {
      {"align", "-Align A.S Right Body -Align A.F Left -RepBuild"},
      {"nulltype", "-Null * нет Float -Null A.S пусто String -RepBuild"},
      {"skipnull", "-SkipNull A.F -RepBuild"},  // the null cell goes, and shows again in the next row
      {"alignhead", "-Align A.S Right Head -Align A.F Left Head -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// COLSIF: a column whose values are all null (or zero) in the table leaves it; one with a value
// stays; with NEWHEADBY each group's table is judged by its own rows.
TEST(ReportBuild, ColsIfLeavesOutColumnsWithoutValues) {
  const std::string data = "-RepQ \"\" Fields \"G,S,X,N I,Z I\" Vals \"a,Болты,,1,0\" Vals \"a,Гайки,,2,0\" "
                           "Vals \"b,Шайбы,есть,3,0\" -Width A.G 2 -Width A.S 6 -Width A.X 5 -Width A.N 3 -Width A.Z 3 "
                           "-NoTotal * -Head ";
  const TGoldenCase cases[] = {
      {"colsif", "-ColsIf \"A.X,A.N\" AllNull Del -ColsIf A.Z AllZero Del -RepBuild"},
      {"colsif_groups", "-ColsIf A.X AllZero Del -NewHeadBy 1 -GroupBy A.G Head -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// FORMAT of the body (a reference to the column inside reads its plain text; "\\[" keeps the
// command from the expansion of the key's argument) and of the totals,
// a REPLACE text for a total, EMPTY rows left out, and a level-0 head with the grand totals,
// which shows the columns that have totals only.
TEST(ReportBuild, FormatsEmptyRowsAndTheGrandTotalsHead) {
  const std::string data = "-RepQ \"\" Fields \"S,N I,F F\" Vals \"a,1,1.5\" Vals \"b,0,0\" Vals \"c,3,2\" "
                           "-Width A.S 8 -Width A.N 6 -Width A.F 8 ";
  const TGoldenCase cases[] = {
      {"format", "-Format A.S \"<\\[*A.S]>\" Body -Format A.F \"= \\[*A.F]\" Total -Replace A.N 4 четыре -Tail -RepBuild"},
      {"emptyrows", "-Page Empty A.N 0 -Tail -RepBuild"},
      {"headtotals", "-Head ShowTotal -RepBuild"},
      {"tailtotals", "-Head ShowTotal -Tail -RepBuild"},  // the grand totals' tail: the total columns only
  };
  ExpectGoldenReports(data, cases);
}

// REPLACE replaces a value or total equal to its value, never a rounded one: the averages 4.5 and
// 4.33 of an integer column keep their numbers, the body's 4 and 5 and the total 4 are replaced;
// a float value written as the column shows it ("1,5") stands for 1.5.
TEST(ReportBuild, ReplaceComparesExactlyInTheColumnsType) {
  const std::string data = "-RepQ \"\" Fields \"G,N I,F F\" Vals \"a,4,1.5\" Vals \"a,5,2\" Vals \"b,4,1\" "
                           "Vals \"b,4,0.5\" Vals \"b,5,2\" Vals \"c,4,0.25\" -Width A.G 6 -Width A.N 8 -Width A.F 16 "
                           "-Total A.N Average -Total A.F Sum -GroupBy A.G Tail ";
  const TGoldenCase cases[] = {
      {"replace_exact", "-Replace A.N 5 пять -Replace A.N 4 четыре -Replace A.F \"1,5\" полтора "
                        "-Replace A.F 3.5 \"три с половиной\" -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// A "*" look-up with a format gives the same text whether its table keeps a record cache or not:
// numbers formatted as numbers, dates as dates, texts as they stand (R is cached, U is not).
TEST(ReportBuild, CachedLookUpsKeepTheirFormat) {
  const std::string tables =
      "-Open R \"\" Fields \"CODE,RATE F,D D\" Vals \"USD,90.404,01.12.2026\" Vals \"EUR,97.5,02.12.2026\" Cash \"*\" "
      "-Open U \"\" Fields \"CODE,RATE F,D D\" Vals \"USD,90.404,01.12.2026\" Vals \"EUR,97.5,02.12.2026\" ";
  const TGoldenCase cases[] = {
      {"lookup_cached",
       "-RepQ \"\" Fields \"CODE\" Vals \"USD\" Vals \"EUR\" -Width A.CODE 8 "
       "-Tail Texts \"\" \"[*0.0000:R.RATE?CODE=USD] [*0.0000:U.RATE?CODE=USD] [*R.RATE?CODE=EUR] "
       "[*YYYY-MM-DD:R.D?CODE=EUR] [*YYYY-MM-DD:U.D?CODE=EUR] [*0.00:R.CODE?CODE=EUR]\" -RepBuild"},
  };
  ExpectGoldenReports(tables, cases);
}

// BREAK File: every group of the level goes into a file of its own, named by the FILE pattern.
TEST(ReportBuild, BreakFileWritesAFilePerGroup) {
  TBuildFixture b;
  b.F.Run("-RepFormat Text -File " + (b.Dir / "g[*A.G].txt") +
          " -RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"a,2\" Vals \"b,3\" -Width A.G 2 -Width A.N 3 "
          "-GroupBy A.G Break AfterAll File -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(ReadAll(b.Dir / "ga.txt"), "a    1\na    2\n");
  EXPECT_EQ(ReadAll(b.Dir / "gb.txt"), "b    3\n");
  ASSERT_NE(b.F.RF->Reports, nullptr);
  EXPECT_EQ(b.F.RF->Reports->Count(), 2);
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(ReportBuild, ARefreshLevelBeyondTheGroupingLevelsStopsThePrepare) {
  TBuildFixture b;
  b.F.Run("-RepFormat Text -RepQ \"\" Fields \"G\" Vals \"a\" -GroupBy A.G");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  // A source opened again for every group of level 2, of which there is none.
  TDalvoData* d = b.F.RF->CurPart->Datas->GetItem(0);
  d->RefreshSQL = CompileFormatString("select [?1]", b.F.RF, false, false, false, true, false);
  d->RefreshLevel = 2;
  EXPECT_ANY_THROW(DalvoBuilder()->PrepareReport(b.F.RF, b.F.RF->CurPart));
  ASSERT_FALSE(b.F.Errors().empty());
  EXPECT_EQ(b.F.Errors()[0], "Индекс номера группировки 2 в RefreshBy выходит за пределы массива");
}

// The cell-style sub-keys of HEAD and TAIL reach the columns' head and tail styles of their level
// in the prepare pass of markup output (of two the later wins; deeper levels start from level
// 0's); text output shows none of them.
TEST(ReportBuild, HeadAndTailStyleKeysReachTheColumnsOfMarkupOutput) {
  const std::string script =
      " -RepQ \"\" Fields \"G,N I\" Vals \"a,1\" -Head Color A.N Red Color A.N Blue Border A.G 1 Left"
      " NumCols NCColor Red NCColor Green -Tail BgColor * Green Legend L LegColor Red LegColor Blue"
      " -GroupBy A.G Head Font A.N Arial";
  for (const char* format : {"HTML", "Text"}) {
    TBuildFixture b;
    b.F.Run(std::string("-RepFormat ") + format + script);
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    DalvoBuilder()->PrepareReport(b.F.RF, b.F.RF->CurPart);
    TCols* cols = b.F.RF->CurPart->Cols;
    const TCol* g = cols->FindByRef(ToDStr("A.G"));
    const TCol* n = cols->FindByRef(ToDStr("A.N"));
    ASSERT_TRUE(g && n);
    ASSERT_EQ(n->HeadProps.size(), 2u);
    const TGroupBy* level0 = b.F.RF->CurPart->GroupBys->GetItem(0);
    EXPECT_EQ(level0->NumColsProp.FontColor, StrToRepColor("Green")) << format;
    EXPECT_EQ(level0->LegendProp.FontColor, StrToRepColor("Blue")) << format;
    if (std::string(format) == "Text") {
      for (const TCol* c : {g, n})
        for (std::size_t l = 0; l < 2; ++l) {
          EXPECT_EQ(c->HeadProps[l].Prop.FontColor, DefaultCellProp.FontColor);
          EXPECT_EQ(c->HeadProps[l].Prop.Borders.Widths.Left, -1);
          EXPECT_TRUE(c->HeadProps[l].Prop.FontName.empty());
          EXPECT_EQ(c->TailProps[l].BgColor, DefaultCellProp.BgColor);
        }
      continue;
    }
    for (std::size_t l = 0; l < 2; ++l) {
      EXPECT_EQ(n->HeadProps[l].Prop.FontColor, StrToRepColor("Blue")) << l;
      EXPECT_EQ(g->HeadProps[l].Prop.FontColor, DefaultCellProp.FontColor) << l;
      EXPECT_EQ(g->HeadProps[l].Prop.Borders.Widths.Left, 20) << l;
      EXPECT_EQ(g->HeadProps[l].Prop.Borders.Widths.Top, -1) << l;
      EXPECT_EQ(g->TailProps[l].BgColor, StrToRepColor("Green")) << l;
      EXPECT_EQ(n->TailProps[l].BgColor, StrToRepColor("Green")) << l;
    }
    EXPECT_EQ(FromDStr(n->HeadProps[1].Prop.FontName), "Arial");
    EXPECT_TRUE(n->HeadProps[0].Prop.FontName.empty());
    EXPECT_TRUE(g->HeadProps[1].Prop.FontName.empty());
  }
}

// A composite report: the first part hands over to the second at the end of each group of its
// CONTINUE NextPart level and goes on with the next group afterwards, all in one file.
TEST(ReportBuild, ACompositeReportHandsOverAtAContinueNextPartLevel) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"a,2\" Vals \"b,3\" -Width A.G 7 -Width A.N 3 "
      "-Total A.N Sum -Tail Legend \"Всего:\" -GroupBy A.G Continue NextPart Tail -RepNew "
      "-RepQ \"\" Fields \"X\" Vals \"вставка\" -Width A.X 8 -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("continue", out);
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

// REPNEW ends one report; with REPBUILD NoLast the next report continues the same file.
TEST(ReportBuild, RepNewContinuesTheFileOfTheReportBefore) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"A I\" Vals \"1\" -Width A.A 3 -Head -RepBuild NoLast -RepNew "
      "-RepQ \"\" Fields \"B\" Vals \"два\" -Width A.B 4 -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(FromDStr(DStr(out.data(), out.size())), "---\r\n A \r\n---\n  1\n----\r\n B  \r\n----\nдва \n");
}

// A run that leaves its file open (REPBUILD NoLast, then the end of the script) takes that file
// with it: the next run in the process, of another format, writes its own file from the start. The
// run forms come and go one after the other, as two jobs run in the program: an allocator that
// gives the second the first one's place must find nothing of the first there.
TEST(ReportBuild, ARunLeavesNothingToTheNextRun) {
  for (const char* format : {"HTML", "RTF", "HExcel", "FlatODS", "Text"}) {
    SCOPED_TRACE(format);
    for (int round = 0; round < 3; ++round) {
      {
        test::TSpoolRunFixture s;
        s.F.Run(std::string("-RepFormat ") + format + " -File " + (s.Dir / "first") +
                " -RepQ \"\" Fields \"K,B I\" Vals \"1,5\" -Head -RepBuild NoLast");
        ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
      }
      TBuildFixture b;
      const std::string out = b.Build("-RepQ \"\" Fields \"A I\" Vals \"7\" -Width A.A 3 -RepBuild");
      ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
      EXPECT_EQ(out, "  7\n");
    }
  }
}

TEST(ReportBuild, BreakPageWritesOneFormFeedBetweenGroups) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"a,2\" Vals \"b,3\" Vals \"c,4\" "
      "-Width A.G 3 -Width A.N 3 -NoTotal A.N -Head -GroupBy A.G Break AfterAll Page -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "-------\r\n G   N \r\n-------\na     1\na     2\n\f\nb     3\n\f\nc     4\n");
}

// Every piece ends with LF; only the lines inside one piece (a row of several lines, a head
// between its separators) are joined by CR LF.
TEST(ReportBuild, APieceEndsWithALineFeedAndItsOwnLinesWithCrLf) {
  TBuildFixture b;
  EXPECT_EQ(b.Build("-RepQ \"\" Fields \"A\" Vals \"x\" Vals \"y\" -Width A.A 3 -RepBuild"), "x  \ny  \n");
  TBuildFixture c;
  EXPECT_EQ(c.Build("-RepQ \"\" Fields \"A\" Vals \"aa bb\" Vals \"c\" -Width A.A 2 -RepBuild", "lines.txt"),
            "aa\r\nbb\nc \n");
}

// Column keys the text writer reads: MAXLINES cuts a wrapped body cell, SEPBOTTOM draws a line
// under the column's body cells.
TEST(ReportBuild, MaxLinesAndSepBottomReachTheBodyCells) {
  TBuildFixture b;
  EXPECT_EQ(b.Build("-RepQ \"\" Fields \"T\" Vals \"aa bb\" -Width A.T 2 -MaxLines A.T 1 -RepBuild"), "aa\n");
  TBuildFixture c;
  EXPECT_EQ(c.Build("-RepQ \"\" Fields \"A,B\" Vals \"x,y\" Vals \"z,w\" -Width A.A 2 -Width A.B 2 "
                    "-SepBottom A.A \"~\" -RepBuild", "sep.txt"),
            "x  y \r\n~~~  \nz  w \r\n~~~  \n");
}

// IFMORELINES: a body cell of more lines than the HORSEP count takes the alternate sides; of more
// than the VERSEP count, its row gets the lines above and below it ("|" draws them through the
// cells' sides). Rows of fewer lines keep their own.
TEST(ReportBuild, IfMoreLinesSeparatorsAroundCellsOfSeveralLines) {
  TBuildFixture b;
  const std::string out = b.Build("-RepQ \"\" Fields \"A,T\" Vals \"x,aa bb cc\" Vals \"y,d\" -Width A.A 1 -Width A.T 2 "
                                  "-IfMoreLines A.T HorSep 2 \"!\" \"!\" VerSep 1 \"|=\" \"-\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "= ==\r\nx !aa!\r\n  !bb!\r\n  !cc!\r\n----\ny d \n");
}

// PACK: records with equal key columns form one row; a packed column sums or averages them, any
// other column shows the row's first record; the record that ends a row starts the next one, also
// when it is the last.
TEST(ReportBuild, PackedRowsOfEqualKeys) {
  const std::string data = "-RepQ \"\" Fields \"K,N I,T\" Vals \"1,2,a\" Vals \"1,4,b\" Vals \"2,6,c\" "
                           "Vals \"2,,d\" Vals \"3,7,e\" -Width A.K 1 -Width A.N 3 -Width A.T 1 ";
  const struct {
    const char* keys;
    const char* out;
  } cases[] = {
      {"-Pack A.N Sum -KeyFields A.K", "1   6 a\n2   6 c\n3   7 e\n"},
      {"-Pack A.N Average -NoKeyFields A.T", "1   3 a\n2   3 c\n3   7 e\n"},  // the empty value counts
      {"-Pack \"A.N,A.T\"", "1   2 a\n2   6 c\n3   7 e\n"},                 // the first record's values
      {"-Pack A.N Sum", "1   2 a\n1   4 b\n2   6 c\n2     d\n3   7 e\n"},  // every record differs in T
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TBuildFixture b;
    const std::string out = b.Build(data + c.keys + " -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(out, c.out);
  }
}

// PACK with joined texts, one golden file each: RANGE 1 over 1, 2, 3, 5, 6, 9, EQUALHIDE Near and
// All, a SUM; BETWEEN every 3 between START and FINAL (evaluated for the row), INVERSE,
// FIRSTANDLAST and an AVERAGE; key columns by KEYFIELDS and NOKEYFIELDS (the column left out
// shows the row's first record); EMPTYHIDE and an item FORMAT. The record that ends a row starts
// the next one with its item (EQUALHIDE All hides its repeat).
TEST(ReportBuild, PackedTextsOfEveryShape) {
  const std::string data =
      "-RepQ \"\" Fields \"K,N I,T,U,S F,V\" Vals \"1,1,A,A,1.5,p\" Vals \"1,2,A,A,2,q\" Vals \"1,3,B,B,,r\" "
      "Vals \"1,5,A,A,0.5,s\" Vals \"1,6,,,3,t\" Vals \"1,9,C,C,2,u\" Vals \"2,4,x,x,3,v\" Vals \"2,4,y,y,4,w\" "
      "Vals \"2,5,x,x,2,w\" Vals \"3,7,z,z,,x\" -Width A.K 1 -Width A.N 20 -Width A.T 12 -Width A.U 12 -Width A.S 5 -Width A.V 1 -Head ";
  const TGoldenCase cases[] = {
      {"pack_ranges", "-Pack A.N Between 1 \",\" Range 1 -Pack A.T Between 1 \",\" EqualHide Near "
                      "-Pack A.U Between 1 \",\" EqualHide All -Pack A.S Sum -KeyFields A.K -RepBuild"},
      {"pack_shapes", "-Pack A.N Between 1 \",\" Between 3 \" | \" Start \"[*A.K]: \" Final \" .\" "
                      "-Pack A.T Inverse Between 1 \";\" -Pack A.U FirstAndLast Between 1 \",\" InRangeBetween \"..\" "
                      "-Pack A.S Average -NoKeyFields A.V -RepBuild"},
      {"pack_format", "-Pack A.N Between 1 \" \" Format \"<[*A.N]>\" -Pack \"A.T,A.U\" Between 1 \"/\" EmptyHide "
                      "-KeyFields A.K -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// REPNEW between two packed reports: the second, with the same data and no PACK, packs nothing.
TEST(ReportBuild, RepNewKeepsNothingOfThePackingBefore) {
  const std::string data = "-RepQ \"\" Fields \"K,N I\" Vals \"1,2\" Vals \"1,4\" Vals \"2,6\" -Width A.K 1 -Width A.N 3 ";
  TBuildFixture b;
  const std::string out = b.Build(data + "-Pack A.N Between 1 \"+\" -RepBuild NoLast -RepNew " + data + "-RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "1 2+4\n2   6\n1   2\n1   4\n2   6\n");
}

// Packing over a nested source: each record is packed into the columns of the source it came from,
// the main record's values once and every nested record's item, the last before the next main
// record included.
TEST(ReportBuild, PackedRowsOverANestedSource) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"ID I,M\" Vals \"1,M1\" Vals \"2,M2\" -Link ID A.MID "
      "-RepQ \"\" Fields \"MID I,N\" Vals \"1,a\" Vals \"1,b\" Vals \"2,c\" "
      "-Width A.ID 1 -Width A.M 2 -Width B.MID 1 -Width B.N 5 -Pack B.N Between 1 \",\" -KeyFields A.ID -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "1 M1 1 a,b  \n2 M2 2 c    \n");
}

// A cross over a nested source: every main record's row spreads its nested records' values over
// their heading values.
TEST(ReportBuild, ACrossOverANestedSource) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"ID I,M\" Vals \"1,M1\" Vals \"2,M2\" -Link ID A.MID "
      "-RepQ \"\" Fields \"MID I,H,V I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" Vals \"2,y,8\" "
      "-Width A.ID 1 -Width A.M 2 -Width B.MID 1 -Width B.V 3 -KeyFields A.ID -Cross B.H B.V -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "1 M1 1  12   6 \n2 M2 2       8 \n");
}

// A separator with a line break: text output shows the items on lines of one cell, HTML breaks
// them with its line-break markup.
TEST(ReportBuild, PackedTextsBreakLinesInTheirCell) {
  const std::string script = "-RepQ \"\" Fields \"K,N I\" Vals \"1,2\" Vals \"1,4\" -Width A.K 1 -Width A.N 3 "
                             "-Pack A.N Between 1 \"\r\n\" -RepBuild";
  TBuildFixture b;
  EXPECT_EQ(b.Build(script), "1   2\r\n    4\n");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  b.F.Run("-RepFormat HTML -File " + (b.Dir / "out.html") + " " + script);
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string html = ReadAll(b.Dir / "out.html");
  EXPECT_NE(html.find(">2<BR>4<"), std::string::npos) << html;
}

// Blank rows of MIN between packed rows show empty packed cells, and the row whose records were
// read before them keeps its text; in the preview (automatic widths) and in the build, within a
// group change and at the end of the part.
TEST(ReportBuild, PackedTextsKeptAcrossBlankRows) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"G,K,N I\" Vals \"a,1,1\" Vals \"a,1,2\" Vals \"b,2,3\" Vals \"b,2,4\" Vals \"b,3,5\" "
      "-Width A.G 1 -Width A.K 1 -AutoWidth A.N 100 -Total A.N Count -Pack A.N Between 1 \"+\" -Head "
      "-GroupBy A.G Min Rows 3 Tail -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("pack_blankrows", out);
}

// NOCOL: heads and body rows are the cells' raw texts between their sides, one line each.
TEST(ReportBuild, NoColWritesRawRows) {
  TBuildFixture b;
  const std::string out = b.Build("-RepQ \"\" Fields \"A,B\" Vals \"x,long text\" Vals \"yy,z\" "
                                  "-Width A.A 3 -Width A.B 3 -NoCol -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(out, "A B\nx long text\nyy z\n");
}

// Floats without a display format follow the decimal separator in force: SEPARATORDECIMAL's, else
// the program's own.
TEST(ReportBuild, FloatCellsAndTotalsUseTheDecimalSeparatorInForce) {
  const std::string data = "-RepQ \"\" Fields \"V F\" Vals \"1.5\" Vals \"0.25\" -Width A.V 5 -Total A.V Sum -Tail ";
  const struct {
    const char* keys;
    std::string want;
  } cases[] = {
      {"-SeparatorDecimal ,", "  1,5\n 0,25\n-----\r\n 1,75\r\n-----\n"},
      {"-SeparatorDecimal .", "  1.5\n 0.25\n-----\r\n 1.75\r\n-----\n"},
      {"", std::string("  1") + FormatSettings.DecimalSeparator + "5\n 0" + FormatSettings.DecimalSeparator +
               "25\n-----\r\n 1" + FormatSettings.DecimalSeparator + "75\r\n-----\n"},
  };
  const char saved = FormatSettings.DecimalSeparator;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TBuildFixture b;
    EXPECT_EQ(b.Build(data + c.keys + " -RepBuild"), c.want);
    EXPECT_EQ(FormatSettings.DecimalSeparator, saved);  // the run gives its separator back
  }
}

// REPLACE names a value of the column's type: the float 1.5 written with the point or as the
// column shows it ("1,5" where the comma is the decimal separator), the integer 1 given as 01, a
// date in the form dates are typed; texts stand for themselves. A value that is none of the
// column's type replaces nothing and fails nothing (the run log warns: qordalvo_replace_test).
TEST(ReportBuild, ReplaceComparesValuesOfTheColumnsType) {
  const struct {
    const char* fields;
    const char* vals;
    const char* keys;
    const char* want;
  } cases[] = {
      {"V F", "Vals \"1.5\" Vals \"2.25\"", "-Replace A.V 1.5 полтора -SeparatorDecimal ,", "  полтора\n     2,25\n"},
      {"V F", "Vals \"1.5\" Vals \"15\"", "-Replace A.V 1,5 полтора -SeparatorDecimal ,", "  полтора\n       15\n"},
      {"V F", "Vals \"1.5\"", "-Replace A.V 1,5 полтора -SeparatorDecimal .", "      1.5\n"},
      {"V I", "Vals \"1\" Vals \"10\"", "-Replace A.V 01 один", "     один\n       10\n"},
      {"V I", "Vals \"1\"", "-Replace A.V x один", "        1\n"},
      {"V D", "Vals \"02.01.2024\"", "-Replace A.V 02.01.2024 Рождество", "Рождество\n"},
      {"V", "Vals \"01\" Vals \"1\"", "-Replace A.V 01 ноль-один", "ноль-один\n1        \n"},
      {"V B", "Vals \"TRUE\" Vals \"FALSE\"", "-Replace A.V true да", "да       \nFalse    \n"},
      {"V B", "Vals \"TRUE\" Vals \"FALSE\"", "-True A.V Есть -Replace A.V Есть да", "да       \nFalse    \n"},
      {"V B", "Vals \"FALSE\"", "-Replace A.V yes да", "False    \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TBuildFixture b;
    const std::string out =
        b.Build(std::string("-RepQ \"\" Fields \"") + c.fields + "\" " + c.vals + " -Width A.V 9 -NoTotal A.V " + c.keys +
                " -RepBuild");
    EXPECT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(FromDStr(DStr(out.data(), out.size())), c.want);
  }
}

// An inner group that closes because an outer one does closes like any other: its tail texts
// are written, its totals row shows its own totals, and a level that shows no tail writes none.
TEST(ReportBuild, InnerGroupsClosedByAnOuterBreakWriteTheirTails) {
  const std::string data = "-RepQ \"\" Fields \"G,H,N I\" Vals \"a,x,1\" Vals \"a,y,2\" Vals \"a,y,4\" Vals \"b,y,8\" "
                           "-Width A.G 1 -Width A.H 1 -Width A.N 2 -NoTotal A.G -NoTotal A.H -Total A.N Sum ";
  const struct {
    const char* keys;
    const char* out;
  } cases[] = {
      {"-GroupBy A.G Tail Showing Off -GroupBy A.H Tail Showing Off Texts \"\" \"end [*A.H]\"",
       "a x  1\nend x\na y  2\na y  4\nend y\nb y  8\nend y\n"},
      {"-GroupBy A.G Tail Showing Off -GroupBy A.H Tail Showing Off", "a x  1\na y  2\na y  4\nb y  8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TBuildFixture b;
    const std::string out = b.Build(data + c.keys + " -Tail Showing Off -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(out, c.out);
  }
}

TEST(ReportBuild, MinPadsShortGroupsWithBlankRowsCountedInTotals) {
  TBuildFixture b;
  const std::string out = b.Build(
      "-RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"b,2\" Vals \"b,3\" Vals \"b,4\" "
      "-Width A.G 3 -Width A.N 3 -Total A.N Count -Head -GroupBy A.G Min Rows 3 Tail -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ExpectGolden("min", out);
}

TEST(ReportBuild, AnEmptyMainSourceIsReplacedWithREPLACEREPOnEmpty) {
  TBuildFixture b;
  const std::string out =
      b.Build("-RepQ \"\" Fields \"A I\" -ReplaceRep OnEmpty Text \"Данных нет\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_EQ(FromDStr(DStr(out.data(), out.size())), "Данных нет\n");
  TBuildFixture c;
  const std::string full = c.Build("-RepQ \"\" Fields \"A I\" Vals \"7\" -ReplaceRep OnEmpty Text \"Данных нет\" -RepBuild",
                                   "full.txt");
  EXPECT_EQ(full, "7\n");
}

TEST(ReportBuild, WithoutADataSourceTheBuildStopsWithItsError) {
  TBuildFixture b;
  b.Build("-RepBuild");
  ASSERT_FALSE(b.F.Errors().empty());
  EXPECT_EQ(b.F.Errors()[0], "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!");
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(ReportBuild, TheBuiltFileIsInTheListOfBuiltReports) {
  TBuildFixture b;
  b.Build("-RepQ \"\" Fields \"A I\" Vals \"1\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  ASSERT_NE(b.F.RF->Reports, nullptr);
  EXPECT_GE(b.F.RF->Reports->Count(), 1);
}

TEST(ReportBuild, AReportFolderThatCannotBeMadeStopsTheRunAndLeavesNoSpool) {
  TBuildFixture b;
  std::ofstream(b.Dir / "blocker") << "a file where a folder should be";
  b.Build("-RepQ \"\" Fields \"A I\" Vals \"1\" -RepBuild", "blocker/out.txt");
  ASSERT_FALSE(b.F.Errors().empty());
  EXPECT_EQ(b.F.Errors()[0], "Не удалось создать каталог: " + (b.Dir / "blocker"));
  EXPECT_EQ(b.F.Errors().size(), 1u);
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

// The passes of the real builder with what each left: records read from the main source, the
// source's record and the end-of-data flag.
struct TPassProbe : TReportBuilder {
  std::vector<std::string> Steps;
  TReportBuilder* Previous = ReportBuilder();
  TPassProbe() { SetReportBuilder(this); }
  ~TPassProbe() override { SetReportBuilder(Previous); }
  void Note(const char* pass, TReportPart* p) {
    const TDalvoData* main = p->Datas->GetItem(0);
    Steps.push_back(std::string(pass) + " read " + std::to_string(p->MainRecordsRead) + " at " +
                    std::to_string(main->RecNo) + (p->EndOfData ? " end" : ""));
  }
  void PrepareReport(TRF* rf, TReportPart* p) override {
    DalvoBuilder()->PrepareReport(rf, p);
    Note("prepare", p);
  }
  void RunPreviewPass(TRF* rf, TReportPart* p) override {
    DalvoBuilder()->RunPreviewPass(rf, p);
    Note("preview", p);
  }
  void BuildPart(TRF* rf, TReportPart* p, bool first) override {
    DalvoBuilder()->BuildPart(rf, p, first);
    Note("build", p);
  }
};

// Without anything to read ahead the preview reads nothing and the build reads each record once;
// rows-less rules need the groups' row counts first: the preview reads every record, the source
// goes back to its first record and the build reads them all again, in the same order.
// A report file that cannot be written when the report is finished (its name is longer than the
// file system takes, which the reservation cannot see) is reported with the error's number, its
// reason and the file's name, and no spool stays.
TEST(ReportBuild, AReportFileThatCannotBeWrittenIsReportedWithItsReason) {
  test::TSpoolRunFixture s;
  const std::string name = s.Dir / (std::string(300, 'r') + ".html");
  s.F.Run("-RepFormat HTML -File " + name + " -RepQ \"\" Fields \"A I\" Vals \"7\" -RepBuild");
  ASSERT_EQ(s.F.Errors().size(), 1u);
  EXPECT_EQ(s.F.Errors()[0], "Ошибка номер 36 (File name too long) открытия файла: " + name +
                                 "\r\nВозможно файл заблокирован другой программой.");
  EXPECT_EQ(s.SpoolsLeft(), 0);
}

TEST(ReportBuild, ThePreviewRunsOnlyWhenNeededAndLeavesTheSourcesWhereTheyWere) {
  const std::string data = "-RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"a,2\" Vals \"b,3\" -Width A.G 2 -Width A.N 3 ";
  {
    TBuildFixture b;
    TPassProbe probe;
    const std::string out = b.Build(data + "-GroupBy A.G Tail -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(probe.Steps, (std::vector<std::string>{"prepare read 0 at 0", "preview read 0 at 0", "build read 3 at 2 end"}));
  }
  {
    TBuildFixture b;
    TPassProbe probe;
    const std::string out = b.Build(data + "-GroupBy A.G Tail RowsLess 2 Del -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_EQ(probe.Steps, (std::vector<std::string>{"prepare read 0 at 0", "preview read 3 at 0", "build read 6 at 2 end"}));
    EXPECT_EQ(FromDStr(DStr(out.data(), out.size())),
              "a    1\na    2\n------\r\nИт   3\r\nог    \r\nо:    \r\n------\nb    3\n");
  }
}

// A run stopped by an error in the middle of its records (the first group's tail text names a
// column that does not exist) writes no report file and leaves no spool behind. A field that its
// source does not have stops the run before the first record: the prepare pass binds the texts.
TEST(ReportBuild, ARunStoppedInTheMiddleOfTheBuildLeavesNoSpool) {
  const struct {
    const char* ref;
    const char* error;
  } cases[] = {
      {"[*@.NOSUCH]", "В форматированной строке не найдено поле @.NOSUCH"},
      {"[*A.NOSUCH]", "В форматированной строке не найдено поле NOSUCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    TBuildFixture b;
    const std::string out = b.Build("-RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"b,2\" -Width A.G 2 -GroupBy A.G "
                                    "Tail Texts \"\" \"" + std::string(c.ref) + "\" -RepBuild");
    ASSERT_FALSE(b.F.Errors().empty());
    EXPECT_EQ(b.F.Errors()[0], c.error);
    EXPECT_EQ(out, "");
    EXPECT_EQ(b.SpoolsLeft(), 0);
  }
}

TEST(DocWriter, TheSpoolIsGoneAfterFinishAndAfterAbandon) {
  TBuildFixture b;
  {
    TDocWriter w;
    w.Open();
    const std::string spool = w.SpoolName();
    EXPECT_TRUE(std::filesystem::exists(spool));
    w.WritePiece("a");
    w.WritePiece("b");
    std::string err;
    ASSERT_TRUE(w.FinishInto(b.Dir / "r.txt", "H\r\n", false, err)) << err;
    EXPECT_FALSE(std::filesystem::exists(spool));
    EXPECT_EQ(ReadAll(b.Dir / "r.txt"), "H\r\na\nb\n");
  }
  {
    TDocWriter w;
    w.Open();
    w.WritePiece("x");
  }
  EXPECT_EQ(b.SpoolsLeft(), 0);
  {
    // Pages are joined in page order; a piece without a line end runs into the next page's
    // first piece, and the joined page is gone.
    TDocWriter first, second;
    first.Open();
    second.Open();
    const std::string secondSpool = second.SpoolName();
    first.WritePiece("1a");
    second.WritePiece("2a");
    second.WritePiece("2b", false);
    first.AppendFrom(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(secondSpool));
    first.WritePiece("1b");
    std::string err;
    ASSERT_TRUE(first.FinishInto(b.Dir / "m.txt", "", false, err)) << err;
    EXPECT_EQ(ReadAll(b.Dir / "m.txt"), "1a\n2a\n2b1b\n");
  }
  TDocWriter w;
  w.Open();
  std::string err;
  EXPECT_FALSE(w.FinishInto(b.Dir / "no/such/folder/r.txt", "", false, err));
  EXPECT_EQ(err, "2 (No such file or directory)");  // the error's number and its reason
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

// A report without a head takes a free name by renaming its spool; a file already at the name is
// written in place, so its links and permissions stay.
TEST(DocWriter, ASpoolWithoutAHeadBecomesTheReportFileOnlyAtAFreeName) {
  TBuildFixture b;
  auto inode = [](const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const std::string fresh = b.Dir / "fresh.txt", taken = b.Dir / "taken.txt", other = b.Dir / "other.txt";
  {
    TDocWriter w;
    w.Open();
    const ino_t spool = inode(w.SpoolName());
    w.WritePiece("a");
    std::string err;
    ASSERT_TRUE(w.FinishInto(fresh, "", false, err)) << err;
    EXPECT_EQ(ReadAll(fresh), "a\n");
    EXPECT_EQ(inode(fresh), spool);
  }
  {
    std::ofstream(taken) << "old text, longer than the new";
    ASSERT_EQ(::chmod(taken.c_str(), 0640), 0);
    ASSERT_EQ(::link(taken.c_str(), other.c_str()), 0);
    const ino_t before = inode(taken);
    TDocWriter w;
    w.Open();
    w.WritePiece("b");
    std::string err;
    ASSERT_TRUE(w.FinishInto(taken, "", false, err)) << err;
    EXPECT_EQ(inode(taken), before);
    EXPECT_EQ(ReadAll(other), "b\n");
    struct stat st {};
    ASSERT_EQ(::stat(taken.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(DocWriter, AReportFileIsWrittenOnlyAsARegularFileOfThisUser) {
  TBuildFixture b;
  // A long spool (several blocks) is copied whole, and appending continues the file.
  std::string want;
  {
    TDocWriter w;
    w.Open();
    for (int i = 0; i < 8000; ++i) {
      const DStr line = ToDStr("строка " + std::to_string(i));
      w.WritePiece(line);
      want.append(line.data(), line.size()).append("\n");
    }
    std::string err;
    ASSERT_TRUE(w.FinishInto(b.Dir / "big.txt", "", false, err)) << err;
    TDocWriter more;
    more.Open();
    more.WritePiece(ToDStr("конец"));
    ASSERT_TRUE(more.FinishInto(b.Dir / "big.txt", "", true, err)) << err;
  }
  const DStr end = ToDStr("конец");
  want.append(end.data(), end.size()).append("\n");
  EXPECT_TRUE(ReadAll(b.Dir / "big.txt") == want);
  // A pipe, or a link, at the name is refused at once instead of blocking or being followed.
  const std::string fifo = b.Dir / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = b.Dir / "target.txt";
  const std::string link = b.Dir / "link.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  for (const std::string& name : {fifo, link}) {
    TDocWriter w;
    w.Open();
    w.WritePiece("x");
    std::string err;
    EXPECT_FALSE(w.FinishInto(name, "", false, err)) << name;
    EXPECT_EQ(err, (name == fifo ? "6" : "40") + std::string(" (not a regular file of this user)")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

std::string ReadUtf8(const std::string& name) {
  const std::string bytes = ReadAll(name);
  return FromDStr(DStr(bytes.data(), bytes.size()));
}

// A markup report's file: the head (known at the end) first, the table, the document end.
TEST(MarkupBuild, AnHTMLReportHasItsHeadItsTableAndItsEnd) {
  TBuildFixture b;
  b.F.Run("-RepFormat HTML -File " + (b.Dir / "out.html") +
          " -RepQ \"\" Fields \"NAME,N I\" Vals \"Гайки <b>&,-1\" Vals \"Болты,2\" -Cap A.NAME \"Имя <1>\" -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.html");
  EXPECT_EQ(out.rfind("<HTML>\n<HEAD>\n<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n"
                      "<style><!--.r0{",
                      0),
            0u)
      << out;
  for (const char* part : {"table{mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";}\r\n",
                           ".style0{mso-number-format:General;", "mso-style-name:Обычный;mso-style-id:0;}\r\n--></style>\n"
                           "</HEAD>\n<BODY LeftMargin=0 TopMargin=0>\n<table style=\"border:none\" border=1 cellspacing=0 "
                           "cellpadding=0 BorderColor=Black>\n<tr><td class=",
                           ">Имя &lt;1><td class=", ">Гайки &lt;b>&amp;<td class="})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  EXPECT_EQ(out.substr(out.size() - 24), "</table>\n</BODY></HTML>\n");
  // The negative value's cell has a class of its own, red.
  const std::size_t neg = out.find(">-1");
  ASSERT_NE(neg, std::string::npos);
  const std::size_t cls = out.rfind("class=", neg);
  const std::string name = out.substr(cls + 6, neg - cls - 6);
  EXPECT_NE(out.find("." + name + "{text-align:right;"), std::string::npos) << name;
  EXPECT_NE(out.find(";color:#FF0000;", out.find("." + name + "{")), std::string::npos);
  EXPECT_EQ(b.SpoolsLeft(), 0);
}

TEST(MarkupBuild, AnRTFReportHasItsHeaderItsRowsAndItsEnd) {
  TBuildFixture b;
  b.F.RF->Caption = "Отчёт {1} \\";
  b.F.Run("-RepFormat RTF -File " + (b.Dir / "out.rtf") +
          " -RepQ \"\" Fields \"NAME,N I\" Vals \"a{b}c,-1\" -Width A.NAME 10 -Width A.N 5 -Head -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.rtf");
  EXPECT_EQ(out.rfind("{\\rtf1\\ansi\\ansicpg1251 {\\colortbl\\red255\\green0\\blue0;}{\\fonttbl\\f0 Times;}"
                      "{\\windowcaption Отчёт \\{1\\} \\\\}",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\n\\intbl\n{\\qc\\f0\\fs20 NAME\\cell}{\\qc\\f0\\fs20 N\\cell}{\\trowd \\clvertalt \\cellx1000 "
                     "\\clvertalt \\cellx1500 \\row}\n"),
            std::string::npos)
      << out;
  // The text value's braces escaped; the negative number red (colour 0); texts left, numbers right.
  EXPECT_NE(out.find("{\\ql\\f0\\fs20 a\\{b\\}c\\cell}{\\qr\\cf0\\f0\\fs20 -1\\cell}"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 9), "\n\\pard\n}\n");
}

// SAMPLE naming a frame: the frame is the report's content in every format (its table is not
// written); REPLACEREP clears it.
TEST(MarkupBuild, ASampleNamingAFrameWritesTheFrameAsTheContent) {
  const std::string script =
      " -FrameNo Рамка \"\" \"Рамка «Ёё» [*A.N]\" -RepQ \"\" Fields \"N\" Vals \"Болты\" -Sample Рамка -RepBuild";
  const struct {
    const char* format;
    const char* start;
    const char* end;
  } cases[] = {
      {"Text", "", "Рамка «Ёё» Болты\n"},
      {"HTML", "<HTML>\n<HEAD>", "\nРамка «Ёё» Болты\n</BODY></HTML>\n"},
      {"RTF", "{\\rtf1\\ansi\\ansicpg1251 ", "\nРамка «Ёё» Болты\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TBuildFixture b;
    b.F.Run(std::string("-RepFormat ") + c.format + " -File " + (b.Dir / "out") + script);
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_TRUE(b.F.RF->ContentIsFrame);
    const std::string out = ReadUtf8(b.Dir / "out");
    EXPECT_EQ(out.rfind(c.start, 0), 0u) << out;
    ASSERT_GE(out.size(), std::string(c.end).size()) << out;
    EXPECT_EQ(out.substr(out.size() - std::string(c.end).size()), c.end) << out;
    EXPECT_EQ(out.find("<table"), std::string::npos) << out;
  }
  TBuildFixture b;
  b.F.Run("-RepFormat Text -File " + (b.Dir / "out") + " -FrameNo Рамка \"\" \"x\" -Sample Рамка"
          " -ReplaceRep No -RepQ \"\" Fields \"N\" Vals \"Гайки\" -Width A.N 8 -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  EXPECT_FALSE(b.F.RF->ContentIsFrame);
  const std::string table = ReadUtf8(b.Dir / "out");
  EXPECT_EQ(table.rfind("Гайки", 0), 0u) << table;
}

// The classes of the table cells in order ("td" for a cell without one) and a class's declarations.
std::vector<std::string> CellClasses(const std::string& html) {
  std::vector<std::string> r;
  for (std::size_t p = html.find("<td"); p != std::string::npos; p = html.find("<td", p + 3)) {
    if (html.compare(p, 10, "<td class=") != 0) {
      r.push_back("td");
      continue;
    }
    const std::size_t from = p + 10;
    r.push_back(html.substr(from, html.find_first_of(" >", from) - from));
  }
  return r;
}

std::string ClassCss(const std::string& html, const std::string& name) {
  const std::size_t p = html.find("." + name + "{");
  if (p == std::string::npos) return "";
  return html.substr(p, html.find('}', p) - p);
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// HTML draws both borders of neighbouring cells: between columns the left one takes the wider,
// between body rows the bottom one stays, and a tail under the body rows keeps only what is wider
// than the body's bottom; the head and tail styles take their class numbers in column order.
TEST(MarkupBuild, HTMLBordersOfNeighboursAreDrawnOnce) {
  TBuildFixture b;
  b.F.Run("-RepFormat HTML -File " + (b.Dir / "out.html") +
          " -RepQ \"\" Fields \"G,NAME,N I\" Vals \"a,x,1\" Vals \"a,y,2\" Vals \"b,z,3\""
          " -Border * 1pt -Border A.N 3pt -Border A.N 4pt Total -BorderStyle A.N Dashed -Total A.N Sum -Head"
          " -GroupBy A.G Tail Legend \"Итого\" -RepBuild");
  ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  const std::string out = ReadUtf8(b.Dir / "out.html");
  const std::vector<std::string> cls = CellClasses(out);
  // Head: G, NAME, N; then the body row x.
  ASSERT_GE(cls.size(), 6u) << out;
  const std::string headG = ClassCss(out, cls[0]), headName = ClassCss(out, cls[1]), headN = ClassCss(out, cls[2]);
  EXPECT_EQ(cls[0], "r0") << out;
  EXPECT_TRUE(Has(headG, "border-left:solid Black 1PT;border-top:solid Black 1PT;border-right:solid Black 1PT;")) << headG;
  // NAME's right border is N's dashed 3 points; N draws no left border.
  EXPECT_TRUE(Has(headName, "border-left:none;border-top:solid Black 1PT;border-right:dashed Black 3PT;")) << headName;
  EXPECT_TRUE(Has(headN, "border-left:none;border-top:dashed Black 3PT;border-right:dashed Black 3PT;")) << headN;
  const std::string bodyName = ClassCss(out, cls[4]), bodyN = ClassCss(out, cls[5]);
  EXPECT_TRUE(Has(bodyName, "border-left:none;border-top:none;border-right:dashed Black 3PT;border-bottom:solid Black 1PT;"))
      << bodyName;
  EXPECT_TRUE(Has(bodyN, "border-left:none;border-top:none;border-right:dashed Black 3PT;border-bottom:dashed Black 3PT;"))
      << bodyN;
  // The totals row of group "a": the legend over G and NAME, then N's total; both follow the body
  // rows, so only what N's top is wider than its body's bottom is left (4 - 3 points).
  const std::size_t legend = out.find(">Итого");
  ASSERT_NE(legend, std::string::npos) << out;
  const std::size_t total = out.find(">3", legend);
  ASSERT_NE(total, std::string::npos) << out;
  const auto classBefore = [&](std::size_t at) {
    const std::size_t c = out.rfind("class=", at) + 6;
    return out.substr(c, out.find_first_of(" >", c) - c);
  };
  const std::string legendCss = ClassCss(out, classBefore(legend)), totalCss = ClassCss(out, classBefore(total));
  EXPECT_TRUE(Has(legendCss, "border-top:none;")) << legendCss;
  EXPECT_TRUE(Has(totalCss, "border-left:none;border-top:dashed Black 1PT;border-right:dashed Black 4PT;")) << totalCss;
}

// Where level texts go: HTML in a row of the table; a frame drawn as a frame (FRAMECOVER) brings
// its own rows into the table; with NEWHEADBY the outer levels' texts stand between the tables. RTF
// writes texts outside the table, their lines as paragraphs.
TEST(MarkupBuild, LevelTextsStandInTheTableOrBetweenTables) {
  const std::string data = " -RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"b,2\" -Head";
  {
    TBuildFixture b;
    b.F.Run("-RepFormat HTML -File " + (b.Dir / "out.html") + " -FrameCoverNo Рамка \"\" \"<tr><td>Рамка «Ёё»</td></tr>\"" +
            data + " Texts \"Перед\" \"\" -GroupBy A.G Head Showing Off Frames Рамка \"\" -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    const std::string out = ReadUtf8(b.Dir / "out.html");
    const std::size_t frame = out.find("<tr><td>Рамка «Ёё»</td></tr>");
    ASSERT_NE(frame, std::string::npos) << out;
    EXPECT_FALSE(Has(out.substr(frame - 12, 12), "<td")) << out;
    EXPECT_LT(out.find("<table"), out.find("Перед")) << out;
    EXPECT_TRUE(Has(out, "ColSpan=2>Перед")) << out;
  }
  {
    TBuildFixture b;
    b.F.Run("-RepFormat HTML -File " + (b.Dir / "out.html") + data +
            " Texts \"Перед\" \"\" -GroupBy A.G Head Texts \"Группа [*A.G]\" \"\" -NewHeadBy 1 -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    const std::string out = ReadUtf8(b.Dir / "out.html");
    ASSERT_TRUE(Has(out, "Перед")) << out;
    EXPECT_GT(out.find("<table"), out.find("Перед")) << out;
    EXPECT_FALSE(Has(out, ">Перед")) << out;
    EXPECT_TRUE(Has(out, ">Группа a")) << out;
  }
  {
    TBuildFixture b;
    b.F.Run("-RepFormat RTF -File " + (b.Dir / "out.rtf") + data +
            " -GroupBy A.G Head Showing Off Texts \"Группа\r\nстрока 2\nстрока 3\" \"\" -RepBuild");
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    const std::string out = ReadUtf8(b.Dir / "out.rtf");
    EXPECT_TRUE(Has(out, "\\pard\nГруппа\\par строка 2\\par строка 3\\par")) << out;
  }
}

// A run that fails in the middle of a markup report leaves neither a spool nor a file with half a
// head.
TEST(MarkupBuild, AFailedRunLeavesNoSpoolAndNoFile) {
  for (const char* format : {"HTML", "RTF"}) {
    SCOPED_TRACE(format);
    TBuildFixture b;
    b.F.Run(std::string("-RepFormat ") + format + " -File " + (b.Dir / "out") +
            " -RepQ \"\" Fields \"G,N I\" Vals \"a,1\" Vals \"b,2\" -GroupBy A.G Tail Texts \"\" \"[*@.NOSUCH]\" -RepBuild");
    ASSERT_FALSE(b.F.Errors().empty());
    EXPECT_FALSE(std::filesystem::exists(b.Dir / "out"));
    EXPECT_EQ(b.SpoolsLeft(), 0);
  }
}

// Crosses, one golden file each: the months' sums spread over one column per heading value, rows
// packed by the region; two records of one region and month add up in their cell.
TEST(ReportBuild, CrossesOneGoldenFileEach) {
  const std::string data =
      "-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,фев,6\" Vals \"Север,янв,5\" Vals \"Север,янв,7\" "
      "Vals \"Юг,мар,8\" Vals \"Юг,фев,9\" Vals \"Запад,янв,1\" -Width A.R 6 -Width A.S 5 -Head ";
  const TGoldenCase cases[] = {
      {"cross_data", "-Cross A.M A.S -RepBuild"},
      {"cross_data_desc", "-Cross A.M A.S Order Desc -RepBuild"},
      {"cross_asc", "-Cross A.M A.S OrderBy A.M -RepBuild"},
      {"cross_desc", "-Cross A.M A.S OrderBy A.M Order Desc -RepBuild"},
      {"cross_cases", "-Cross A.M A.S Case \"=:янв\" Январь Case \"=:фев,мар\" Весна -RepBuild"},
      {"cross_else_all", "-Cross A.M A.S Case \"=:фев\" Февраль Else AllInOne:Прочие -RepBuild"},
      {"cross_else_auto", "-Cross A.M A.S Case \"=:фев\" Февраль Else AutoCross -RepBuild"},
      {"cross_totals", "-Total A.S Sum -Tail -Cross A.M A.S -RepBuild"},
      // A CAP naming the head field (kept from the key's own expansion) gives every heading value
      // its own caption.
      {"cross_cap", "-Cap A.S \"С \\[*A.M]\" -Cross A.M A.S -RepBuild"},
      // Every region's table shows the heading values of its own records only.
      {"cross_newheadby", "-NewHeadBy 1 -GroupBy A.R Head -Cross A.M A.S -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// CASE intervals of every sign over the days 1, 5, 10, 15 and 20, and CASESBYTABLE: a record goes
// to every case it meets unless the cases exclude each other.
TEST(ReportBuild, CrossCasesOfEverySignAndByTable) {
  const std::string data =
      "-RepQ \"\" Fields \"R,D I,S I\" Vals \"a,1,1\" Vals \"a,5,2\" Vals \"a,10,4\" Vals \"b,15,8\" "
      "Vals \"b,20,16\" -Width A.R 3 -Width A.S 4 -Head ";
  const TGoldenCase cases[] = {
      {"cross_intervals",
       "-Cross A.D A.S Case \"[]:1,5\" c1 Case \"():1,10\" c2 Case \"[):5,15\" c3 Case \"(]:10,20\" c4 "
       "Case \"][:5,15\" c5 Case \")(:5,15\" c6 Case \"](:5,15\" c7 Case \")[:5,15\" c8 -RepBuild"},
      {"cross_signs",
       "-Cross A.D A.S Case \">=:10\" c1 Case \">:10\" c2 Case \"<=:10\" c3 Case \"<:10\" c4 "
       "Case \"<>:1,20\" c5 Case \"=:5,15\" c6 -RepBuild"},
      {"cross_bytable",
       "-Open T \"\" Fields \"LO I,HI I,CAP\" Vals \"1,9,мало\" Vals \"10,19,средне\" "
       "-Cross A.D A.S CasesByTable t \"[]:[*T.LO],[*T.HI]\" \"[*T.CAP]\" Else AllInOne:много -RepBuild"},
      // Two head values decide, ordered by both downwards: one row, a column per pair.
      {"cross_twoheads", "-Cross \"A.R,A.D\" A.S MainHeadCount 2 OrderBy \"A.R,A.D\" Order Desc -RepBuild"},
      // The second head field is read for the order only: a heading value per region.
      {"cross_orderonly", "-Cross \"A.R,A.D\" A.S OrderBy A.D Order Desc -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
}

// Column unions in plain text, one golden file each: a heading cell over named columns with the
// line under it; over the second to fourth columns by number; one union inside another, two
// sub-rows high, with its own separator and none under the outer one; a union over the two body
// fields of a cross repeated over every heading value's columns; a union over a cross's head
// field spanning all its heading values.
TEST(ReportBuild, ColumnUnionsOneGoldenFileEach) {
  const std::string data =
      "-RepQ \"\" Fields \"G,NAME,Q I,P F\" Vals \"a,Болты,3,10.5\" Vals \"b,Гайки,5,2\" "
      "-Width A.G 3 -Width A.NAME 8 -Width A.Q 4 -Width A.P 6 -Head ";
  const TGoldenCase cases[] = {
      {"union_names", "-ColSpan \"A.Q,A.P\" \"Количество и цена\" -RepBuild"},
      {"union_numbers", "-ColSpan \"NUM:2,NUM:4\" \"Товар\" Left -RepBuild"},
      {"union_nested",
       "-ColSpan \"A.NAME,A.P\" \"Все\" Sep \"\" -ColSpan \"A.Q,A.P\" \"Числа [*A.G]\" SubRows 2 Sep \"=\" -RepBuild"},
      {"union_wrapped", "-ColSpan \"A.G,A.NAME\" \"Группа и длинное название\" Sep \"|-\" Cut -RepBuild"},
      // Cut by the page width: each page shows the union over its own columns of it, the column
      // shown on every page under the union too.
      {"union_pages", "-Page Width 16 Through A.G -ColSpan \"A.G,A.Q\" \"Слева\" -RepBuild"},
  };
  ExpectGoldenReports(data, cases);
  const std::string cross =
      "-RepQ \"\" Fields \"R,M,S I,N I\" Vals \"Север,янв,5,1\" Vals \"Север,фев,6,2\" Vals \"Юг,мар,8,3\" "
      "-Width A.R 6 -Width A.S 4 -Width A.N 4 -Head ";
  const TGoldenCase crossCases[] = {
      {"union_crossbody", "-Cross A.M \"A.S,A.N\" OrderBy A.M -ColSpan \"A.S,A.N\" \"Месяц [*A.M]\" -RepBuild"},
      // Ends by special fields: from the second heading value's S to the last one's N.
      {"union_crosstilde", "-Cross A.M \"A.S,A.N\" OrderBy A.M -ColSpan \"2~A.S,L~A.N\" \"Два последних\" -RepBuild"},
      // Every region's table shows the unions of its own heading values only.
      {"union_crossgroups",
       "-NewHeadBy 1 -GroupBy A.R Head -Cross A.M \"A.S,A.N\" OrderBy A.M -ColSpan A.M Месяцы "
       "-ColSpan \"A.S,A.N\" \"Месяц [*A.M]\" -RepBuild"},
  };
  ExpectGoldenReports(cross, crossCases);
  const TGoldenCase headCases[] = {
      {"union_crosshead", "-Cross A.M A.S OrderBy A.M -ColSpan A.M \"Все месяцы\" -RepBuild"},
  };
  ExpectGoldenReports("-RepQ \"\" Fields \"R,M,S I\" Vals \"Север,янв,5\" Vals \"Север,фев,6\" Vals \"Юг,мар,8\" "
                      "-Width A.R 6 -Width A.S 4 -Head ",
                      headCases);
}

// The ends given wrong: reversed ends end the run when a head shows the union; ends not found
// span the first column; a number beyond the columns shows no union. REPNEW between two reports
// in one file: the second shows nothing of the first's unions.
TEST(ReportBuild, ColumnUnionEndsGivenWrong) {
  const std::string data =
      "-RepQ \"\" Fields \"G,NAME,Q I\" Vals \"a,Болты,3\" -Width A.G 3 -Width A.NAME 8 -Width A.Q 4 ";
  {
    TBuildFixture b;
    b.Build(data + "-Head -ColSpan \"A.Q,A.NAME\" x -RepBuild");
    ASSERT_FALSE(b.F.Errors().empty());
    EXPECT_EQ(b.F.Errors()[0], "Неправильно задан ключ -ColSpan A.Q,A.NAME");
  }
  {
    // No head: nothing shows the union, nothing is wrong.
    TBuildFixture b;
    b.Build(data + "-ColSpan \"A.Q,A.NAME\" x -RepBuild");
    EXPECT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
  }
  auto utf8 = [](const std::string& bytes) { return FromDStr(DStr(bytes.data(), bytes.size())); };
  TBuildFixture plain;
  const std::string none = utf8(plain.Build(data + "-Head -RepBuild"));
  const struct {
    const char* keys;
    const char* want;  // the head's first line
  } cases[] = {
      {"-ColSpan \"A.NOSUCH,A.Q\" Первая", "Пер   NAME    Q  \r\nвая"},
      {"-ColSpan \"NUM:2,NUM:9\" Нет", "\n G    NAME    Q  \r\n---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TBuildFixture b;
    const std::string out = utf8(b.Build(data + "-Head " + c.keys + " -RepBuild"));
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_NE(out.find(c.want), std::string::npos) << out;
  }
  {
    // Sub-rows are held to what a head can show: a huge SUBROWS and a negative one still build.
    TBuildFixture b;
    const std::string out =
        utf8(b.Build(data + "-Head -ColSpan A.NAME Верх SubRows 2000000000 -ColSpan A.NAME Низ SubRows -5 -RepBuild"));
    ASSERT_TRUE(b.F.Errors().empty()) << b.F.Errors()[0];
    EXPECT_NE(out.find("Верх"), std::string::npos) << out;
    EXPECT_LT(out.size(), 100000u);
  }
  TBuildFixture two;
  const std::string out = utf8(two.Build(data + "-Head -ColSpan \"A.NAME,A.Q\" Союз -RepBuild NoLast -RepNew " + data +
                                         "-Head -RepBuild"));
  ASSERT_TRUE(two.F.Errors().empty()) << two.F.Errors()[0];
  EXPECT_EQ(out.find("Союз"), out.rfind("Союз")) << out;
  EXPECT_NE(out.find("Союз"), std::string::npos) << out;
  EXPECT_NE(out.find(none), std::string::npos) << out;
}

}  // namespace
}  // namespace qor
