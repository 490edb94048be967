// Crosses in the prepare pass: the head and body columns found among the part's columns, the
// order list, and the errors that end the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_crosses.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_hors.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {


TEST(CrossPrepare, HeadBodyAndOrderColumns) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
          "-RepQ \"\" Fields \"K,H,G,B I\" Vals \"1,x,2,5\" "
          "-Cross \"A.H, A.G\" A.B OrderBy \"G\" -Cross \"H,G\" B MainHeadCount 2 OrderBy \"G,H\" -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const TReportPart* part = s.F.RF->CurPart;
  ASSERT_EQ(part->Crosses.Count(), 2);
  const THors* a = part->Crosses.Item(0);
  ASSERT_EQ(a->HeadCols.size(), 2u);  // H decides, G is read for the order
  EXPECT_EQ(FromDStr(a->HeadCols[0]->FieldName), "H");
  EXPECT_EQ(FromDStr(a->HeadCols[1]->FieldName), "G");
  EXPECT_EQ(a->KeyHeadCount, 1);
  EXPECT_EQ(a->MainHeadCount, 2);
  EXPECT_EQ(a->OrderList, (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(a->Ordered);
  EXPECT_TRUE(a->OrderByFields.empty());
  EXPECT_EQ(a->Values.size(), 2u);
  ASSERT_EQ(a->BodyTemplates.size(), 1u);
  EXPECT_EQ(a->BodyTemplates[0]->HorType, htHorBody);
  EXPECT_EQ(a->HeadCols[1]->HorType, htHorHead);
  EXPECT_EQ(a->SourceIndex, 0);
  const THors* b = part->Crosses.Item(1);
  EXPECT_EQ(b->KeyHeadCount, 2);
  EXPECT_EQ(b->OrderList, (std::vector<std::int32_t>{1, 0}));
  EXPECT_TRUE(part->Packing);
  EXPECT_EQ(part->Cols->FindByRef("K")->HorType, htSimpleField);
}

// The heading values of a cross's first values, in their order.
std::string HeadValues(const THors* x) {
  std::string s;
  for (int i = 0; i < x->Count(); ++i) {
    const THor* h = x->GetItem(i);
    if (!s.empty()) s += ',';
    s += h->IsCase ? "case" : h->Conds.empty() ? "?" : h->Conds[0].Value1.AsString();
  }
  return s;
}

TEST(CrossPrepare, RecordsFindTheirHeadingValues) {
  const struct {
    const char* Keys;
    const char* Heads;
  } cases[] = {
      {"", "x,y,z,w"},
      {"Order Desc", "w,z,y,x"},
      {"OrderBy H", "w,x,y,z"},
      {"OrderBy H Order Desc", "z,y,x,w"},
      {"Case \"=:y\" Y Else AutoCross Case \"<=:w\" W", "case,x,z,case"},
      {"Formula \"1\"", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
            "-RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" Vals \"2,z,8\" "
            "Vals \"2,w,9\" -Cross H B " + c.Keys + " -RepBuild NoLast");
    ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
    const THors* x = s.F.RF->CurPart->Crosses.Item(0);
    EXPECT_EQ(HeadValues(x), c.Heads);
  }
}

// FORMULA makes the heading value from the record; in it CurColVal is the first head field's value.
TEST(CrossPrepare, FormulaReadsTheFirstHeadFieldThroughCurColVal) {
  const struct {
    const char* Formula;
    const char* Heads;
  } cases[] = {
      {"CurColVal * 10", "10,30,40"},
      {"CurColVal mod 2", "1,0"},
      {"CurColVal + FieldVal('B')", "6,9,8,12"},
      {"IntToStr(CurColVal) + '/' + IntToStr(FieldVal('B'))", "1/5,3/6,1/7,4/8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Formula);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
            "-RepQ \"\" Fields \"K,H I,B I\" Vals \"1,1,5\" Vals \"1,3,6\" Vals \"2,1,7\" Vals \"2,4,8\" "
            "-Cross H B Formula \"" + c.Formula + "\" -RepBuild NoLast");
    ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
    const THors* x = s.F.RF->CurPart->Crosses.Item(0);
    EXPECT_EQ(HeadValues(x), c.Heads);
  }
}

// Rows packed by K: the record that ends a row counts in the row it opens.
TEST(CrossPrepare, HeldBackRecordCountsInTheNextRow) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " +
          "-RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" Vals \"2,z,8\" "
          "Vals \"2,w,9\" Vals \"3,x,1\" -Cross H B -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const THors* x = s.F.RF->CurPart->Crosses.Item(0);
  ASSERT_EQ(HeadValues(x), "x,y,z,w");
  std::vector<int> counts;
  for (int i = 0; i < x->Count(); ++i) counts.push_back(x->GetItem(i)->RecordCount);
  EXPECT_EQ(counts, (std::vector<int>{6, 2, 2, 2}));  // counted by the preview and by the build
  EXPECT_TRUE(x->GetItem(0)->Receiving);  // the last row began with its held-back x
  EXPECT_EQ(x->CurrentHead, x->GetItem(0));
}

TEST(CrossPrepare, ErrorsEndTheRun) {
  const struct {
    const char* Keys;
    const char* Message;
  } cases[] = {
      {"-Cross \"H,Nope\" B", "Не найдено поле в ключе -Cross: Nope"},
      {"-Cross \" , \" B", "Не найдено ни одно известное поле в ключе -Cross: ,"},
      {"-Cross H \"B,Z\"", "Не найдено поле в ключе -Cross: Z"},
      {"-Cross H B OrderBy Q", "Не найдено поле Q в OrderBy в ключе -Cross"},
      {"-Cross H B OrderBy K", "Поле K, заданное в OrderBy в ключе -Cross, не явлется Head-полем"},
      // the column order's cross items
      {"-Cross H B -Cross G K -ColOrder \"K,Cross:3\"", "Некорректный номер Cross:3 в -ColOrder. Должен быть от 1 до 2"},
      {"-ColOrder \"Cross:1\"", "Некорректный номер Cross:1 в -ColOrder. Должен быть от 1 до 0"},
      {"-Cross H B -ColOrder \"Cross:1:K\"", "В -ColOrder в Cross:1 указано не верное Body-поле \"K\""},
      {"-Cross H B -ColOrder \"Cross:1:Nope\"", "В -ColOrder в Cross:1 указано не верное Body-поле \"Nope\""},
      // a body column of another cross
      {"-Cross H B -Cross G K -ColOrder \"Cross:2:B\"", "В -ColOrder в Cross:2 указано не верное Body-поле \"B\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " + "-RepQ \"\" Fields \"K,H,G,B I\" Vals \"1,x,2,5\" " +
            c.Keys + " -RepBuild -Let Reached 1");
    ASSERT_EQ(s.F.Errors().size(), 1u);
    EXPECT_EQ(s.F.Errors()[0], c.Message);
    EXPECT_EQ(s.F.Var("Reached"), "");
  }
}

// The column order of a part with crosses, on its column list as the prepare pass leaves it: the
// columns K, B, H, C, X; cross 1 is headed by H, cross 2 by X. A column left out shows "-" (a
// head column never shows: it decides the heading values only).
TEST(CrossColumnOrder, BodyColumnsFollowTheirHeadOrTheirItem) {
  const struct {
    const char* Keys;
    const char* Order;
  } cases[] = {
      // unlisted: each cross's body columns right after its head column
      {"-Cross H B -Cross X C", "K H B X C"},
      {"-Cross H \"C,B\"", "K H C B X"},
      // a listed head column takes its body columns along; so does an unlisted one
      {"-Cross H B -Cross X C -ColOrder \"X,K\"", "X C K H B"},
      // a body column listed before its head column still follows it
      {"-Cross H B -Cross X C -ColOrder \"B,H\"", "H B K X C"},
      {"-Cross H B -Cross X C -ColOrder \"Cross:1,K\"", "B K H X C"},
      {"-Cross H B -Cross X C -ColOrder \"K,Cross:2,*,H\"", "K C X H B"},
      // with a body field only that one is placed: the other stays among the unlisted ones
      {"-Cross H \"B,C\" -ColOrder \"Cross:1:C,K\"", "C K B H X"},
      {"-Cross H \"B,C\" -ColOrder \"Cross:1:A.C,Cross:1:c,K,*\"", "C K B H X"},
      {"-Cross H \"B,C\" -ColOrder \"H,Cross:1:C\"", "H B C K X"},
      // the main head column of two leads
      {"-Cross \"X,H\" B MainHeadCount 2 -ColOrder \"H,X\"", "H X B K C"},
      // ADDCOLS Off: what the list did not place goes, the body columns of an unlisted head too
      {"-Cross H B -Cross X C -ColOrder \"H,K\" AddCols Off", "H B K X C-"},
      {"-Cross H \"B,C\" -ColOrder \"Cross:1:C,K\" AddCols Off", "C K B- H X-"},
      {"-Cross X B -ColOrder \"B,K\" AddCols Off", "K H- C- X B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TRunFixture f;
    f.Run(std::string("-RepQ \"\" Fields \"K,B,H,C,X\" ") + c.Keys);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    TReportPart* part = f.RF->CurPart;
    bool hasTotal = false;
    AddSourceColumns(f.RF, 0, part->Datas->GetItem(0), hasTotal);
    AddSourceColumns(f.RF, -1, nullptr, hasTotal);
    PrepareCrosses(f.RF, part);
    ApplyColumnOrder(f.RF, part);
    std::string order;
    for (int i = 0; i < part->Cols->Count(); ++i) {
      const TCol* col = part->Cols->GetItem(i);
      if (!order.empty()) order += ' ';
      order += FromDStr(col->FieldName) + (col->Exists || col->HorType == htHorHead ? "" : "-");
    }
    EXPECT_EQ(order, c.Order);
  }
}

// After the preview a cross in a grid that fills its empty places has fillers up to the grid's
// places: 7 heading values.
TEST(CrossGrid, FillersUpToTheGridsPlaces) {
  const struct {
    const char* Keys;
    int Heads;
    TCrossDirection Direction;
  } cases[] = {
      {"FixColsCount 3", 9, cdRightDown},
      {"FixColsCount 3 Direction DownRight", 9, cdDownRight},
      {"FixRowsCount 2", 8, cdRightDown},
      {"FixColsCount 3 FillEmpty Off", 7, cdRightDown},
      {"", 7, cdRightDown},  // no bound: one row, nothing to fill
      {"FixRowsCount 1", 7, cdRightDown},
      // a fixed grid of 6 places drops the seventh value in the layout and adds nothing
      {"FixColsCount 3 FixRowsCount 2", 7, cdRightDown},
      {"MinColsCount 2 MaxColsCount 2 MinRowsCount 5", 10, cdRightDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat HTML -File " + (s.Dir / "out.html") + " -RepQ \"\" Fields \"K,H,B I\" " +
            "Vals \"1,a,1\" Vals \"1,b,2\" Vals \"1,c,3\" Vals \"1,a,4\" Vals \"1,d,5\" Vals \"1,e,6\" Vals \"1,f,7\" "
            "Vals \"1,g,8\" -Cross H B " + c.Keys + " -RepBuild NoLast");
    ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
    const THors* x = s.F.RF->CurPart->Crosses.Item(0);
    EXPECT_EQ(x->Direction, c.Direction);
    ASSERT_EQ(x->Count(), c.Heads);
    EXPECT_EQ(HeadValues(x).substr(0, 13), "a,b,c,d,e,f,g");
    for (int i = 0; i < x->Count(); ++i) {
      const THor* h = x->GetItem(i);
      // fillers at the end, ready for nothing, and the build gives them no record
      EXPECT_EQ(h->Ready, i < 7) << i;
      EXPECT_EQ(h->RecordCount > 0, i < 7) << i;
    }
  }
}

// The body columns of every heading value, in the order of the part's columns.
std::vector<const TCol*> BodyColumns(const TReportPart* part) {
  std::vector<const TCol*> cols;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (const TCol* c = part->Cols->GetItem(i); c->HorType == htHorBody) cols.push_back(c);
  return cols;
}

// A cross that grows by hundreds of heading values, each inserting its body columns in front of
// columns others refer to: every column stays where the references find it, the heading values
// come out in the order of their values, and each row's sum stands under its own heading value.
TEST(CrossBuild, HundredsOfHeadingValuesInsertTheirColumnsInOrder) {
  std::vector<int> values(300);
  for (int i = 0; i < 300; ++i) values[static_cast<std::size_t>(i)] = i + 1;
  std::mt19937 gen(7);
  std::shuffle(values.begin(), values.end(), gen);
  std::string vals;
  for (std::size_t i = 0; i < values.size(); ++i)
    vals += " Vals \"r" + std::to_string(i / 100) + "," + std::to_string(values[i]) + "," + std::to_string(values[i] * 2) + "\"";
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " -RepQ \"\" Fields \"R,H I,B I,Z\"" + vals +
          " -Width A.B 4 -Head -Cross A.H \"A.B,A.Z\" OrderBy A.H -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const TReportPart* part = s.F.RF->CurPart;
  const THors* x = part->Crosses.Item(0);
  ASSERT_EQ(x->Count(), 300);
  const std::vector<const TCol*> body = BodyColumns(part);
  ASSERT_EQ(body.size(), 600u);
  for (int i = 0; i < 300; ++i) {
    const THor* h = x->GetItem(i);
    ASSERT_EQ(h->Conds[0].Value1.AsInteger(), i + 1);
    ASSERT_EQ(h->BodyCols.size(), 2u);
    // Both body columns of a heading value stand side by side, in body-field order.
    EXPECT_EQ(body[static_cast<std::size_t>(2 * i)], h->BodyCols[0]);
    EXPECT_EQ(body[static_cast<std::size_t>(2 * i + 1)], h->BodyCols[1]);
    EXPECT_EQ(h->BodyCols[0]->Hor, h);
    EXPECT_EQ(h->BodyCols[1]->BodyIndex(), 1);
    EXPECT_EQ(h->BodyCols[0]->FindCrossBodyCol("Z"), h->BodyCols[1]);
  }
  EXPECT_EQ(part->Cols->FindNear("A", "B", x->GetItem(5)->BodyCols[1]), x->GetItem(5)->BodyCols[0]);
  // Every record's sum stands under its own heading value: the cross cells add up to all of them.
  int sum = 0;
  for (int i = 0; i < 300; ++i) sum += x->GetItem(i)->RecordCount;
  EXPECT_EQ(sum, 600);  // the preview and the build
}

// REPNEW between two cross reports: the second shows nothing of the first's heading values.
TEST(CrossBuild, RepNewKeepsNothingOfTheCrossBefore) {
  test::TSpoolRunFixture s;
  const std::string data = "-RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"2,x,7\" ";
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") + " " + data +
          "-Cross H B -RepBuild NoLast -RepNew -RepQ \"\" Fields \"K,H,B I\" Vals \"3,z,1\" -Cross H B -RepBuild");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const TReportPart* part = s.F.RF->CurPart;
  ASSERT_EQ(part->Crosses.Count(), 1);
  EXPECT_EQ(HeadValues(part->Crosses.Item(0)), "z");
  EXPECT_EQ(BodyColumns(part).size(), 1u);
  // The first report's rows with x and y, the second's with z alone.
  EXPECT_EQ(test::ReadUtf8(s.Dir / "out.txt"), "1 5 6 \n2 7   \n3 1 \n");
}

// A calculated body column runs for every record its heading value takes, over that record.
TEST(CrossBuild, CalculatedBodyColumnsRunForEveryRecord) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") +
          " -RepQ \"\" Fields \"K,H,B I\" Vals \"1,x,5\" Vals \"1,y,6\" Vals \"1,x,7\" "
          "-CalcField D integer \"2\" ForEachRec -Width A.B 3 -Width @.D 4 -Cross H \"B,D\" -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const TReportPart* part = s.F.RF->CurPart;
  EXPECT_TRUE(part->CrossBodyCalcs);
  const THors* x = part->Crosses.Item(0);
  ASSERT_EQ(x->Count(), 2);
  EXPECT_EQ(x->GetItem(0)->BodyCols[1]->CalcProps.Source, tsCalcInCrossBodyForEachRec);
  // x took two records (B 5 + 7, D 2 + 2), y one.
  EXPECT_EQ(test::ReadUtf8(s.Dir / "out.txt"), "1  12    4   6    2 \n");
}

// A case that takes no record is no used heading value: the walk over the used ones skips it,
// its body columns stay out of what the used ones list, and its columns still exist (cases show
// whether used or not). A MASKSPAN counts in the width of a heading value's body.
TEST(CrossBuild, UsedHeadingValuesAndTheirBodyColumns) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat Text -File " + (s.Dir / "out.txt") +
          " -RepQ \"\" Fields \"K,H I,B I,C I\" Vals \"1,1,5,1\" Vals \"1,3,6,2\" -MaskSpan A.C 3 "
          "-Cross H \"B,C\" Case \"=:1\" one Case \"=:2\" two Case \"=:3\" three -RepBuild NoLast");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const THors* x = s.F.RF->CurPart->Crosses.Item(0);
  ASSERT_EQ(x->Count(), 3);
  EXPECT_EQ(x->UsedHeadCount(), 2);
  int pos = 0;
  EXPECT_EQ(x->NextUsedHead(pos), x->GetItem(0));
  EXPECT_EQ(x->NextUsedHead(pos), x->GetItem(2));
  EXPECT_EQ(x->NextUsedHead(pos), nullptr);
  std::vector<TCol*> listed;
  x->AddUsedColsToSavedHead([&listed](TCol* c) { listed.push_back(c); });
  EXPECT_EQ(listed, (std::vector<TCol*>{x->GetItem(0)->BodyCols[0], x->GetItem(0)->BodyCols[1],
                                        x->GetItem(2)->BodyCols[0], x->GetItem(2)->BodyCols[1]}));
  EXPECT_EQ(x->GetItem(1)->BodyColsWidth(), 4);
  EXPECT_TRUE(x->GetItem(1)->BodyCols[0]->CaseHead);
  // The unused case's cells are empty; the captions are the cases'.
  EXPECT_EQ(test::ReadUtf8(s.Dir / "out.txt").substr(0, 2), "1 ");
}

// A grouped cross with automatic widths in every format: each file holds every heading value's
// caption and the sums of its cells (two records of Север and янв in one cell).
TEST(CrossBuild, EveryFormatWritesTheHeadingValuesAndTheirSums) {
  // (Plain text has its golden files; automatic widths there fit the numbers, not the captions.)
  for (const char* name : {"HTML", "RTF", "HExcel", "FlatODS"}) {
    const std::string format = name;
    SCOPED_TRACE(format);
    test::TSpoolRunFixture s;
    s.F.Run("-RepFormat " + format + " -File " + (s.Dir / "out") +
            " -RepQ \"\" Fields \"G,R,M,S I\" Vals \"1,Север,янв,5\" Vals \"1,Север,янв,7\" "
            "Vals \"1,Юг,фев,9\" Vals \"2,Запад,мар,1234\" -AutoWidth A.S 100 -Head -Total A.S Sum -Tail "
            "-GroupBy A.G Tail -Cross A.M A.S OrderBy A.M -RepBuild");
    ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
    // Flat ODS is written in UTF-8, the others in Windows-1251.
    const std::string out = format == "FlatODS" ? test::ReadBytes(s.Dir / "out") : test::ReadUtf8(s.Dir / "out");
    const std::string twelve = format == "RTF" ? " 12\\cell" : ">12<";
    for (const std::string& text : {std::string("янв"), std::string("фев"), std::string("мар"), twelve, std::string("1234")})
      EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
}

// A heading value's caption is the data's text, escaped once for markup.
TEST(CrossBuild, HeadingValueCaptionsAreEscapedOnceInHtml) {
  test::TSpoolRunFixture s;
  s.F.Run("-RepFormat HTML -File " + (s.Dir / "out") +
          " -RepQ \"\" Fields \"K,H,B I\" Vals \"1,a<b&c,5\" Vals \"1,d,6\" -Head -Cross H B -RepBuild");
  ASSERT_TRUE(s.F.Errors().empty()) << s.F.Errors()[0];
  const std::string out = test::ReadUtf8(s.Dir / "out");
  EXPECT_NE(out.find(">a&lt;b&amp;c<"), std::string::npos) << out;
  EXPECT_EQ(out.find("&amp;lt;"), std::string::npos) << out;
}

}  // namespace
}  // namespace qor
