// MARK and its sub-keys: the marks, cases and cell properties they leave on the part, and the
// field arguments of CASE and ELSE.
#include <gtest/gtest.h>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_repclasses.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// Parts after the semicolon may come before or after the field names and in either case. Without a
// LEVELS part the case takes the level of its mark; without a LAYERS part it takes the heads and
// totals, but not the body.
TEST(MarkKeys, FieldArgumentsOfCasesAndElse) {
  const TSGroupLayer headsAndTails{glHHead, glHTotal, glTHead, glTTotal};
  // The star means everything, less the names given with a minus, even when the minus comes first:
  // "-HTotal,*" leaves the body and the other three. Of "2, 0,x,-1" the valid levels stay in their
  // written order, 2 and 0. An unknown layer is skipped, and an empty list selects no layer
  // instead of the default.
  const struct {
    const char* Text;
    std::int32_t MarkLevel;
    const char* Fields;
    std::vector<std::int32_t> Levels;
    TSGroupLayer Layers;
  } cases[] = {
      {"A,B", -1, "A,B", {-1}, headsAndTails},
      {"A;Levels:*;Layers:-HTotal,*", 1, "A", {0, 1, 2}, {glHHead, glBody, glTHead, glTTotal}},
      {"layers:*;A", 2, "A", {2}, headsAndTails + TSGroupLayer{glBody}},
      {"A;LEVELS:2, 0,x,-1;LAYERS:Body,HText1,Nowhere", 1, "A", {2, 0}, {glBody, glHText1}},
      {"Levels:1;CURCOL", 0, "CURCOL", {1}, headsAndTails},
      {"A;Layers:", 0, "A", {0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TMarkCaseRec rec;
    // The last argument bounds the star for levels: 3 gives levels 0, 1 and 2.
    ReadMarkFieldArg(rec, c.Text, c.MarkLevel, 3);
    EXPECT_EQ(FromDStr(rec.Fields), c.Fields);
    EXPECT_EQ(rec.Levels, c.Levels);
    EXPECT_EQ(rec.Layers.Bits(), c.Layers.Bits());
  }
}

TEST(MarkKeys, MarksCasesAndWhatTheySet) {
  TRunFixture f;
  f.Run("-GroupBy A.G "
        "-Mark \"2\" Case \"1\" A Color Red Border 1 Left Case \"1,2\" \"A,B\" BgColor Blue Size 10 Row Del "
        "Else B Style B Rotate 90 Row Hide "
        "-Mark \"3\" For \"A,B\" Case 3 CurCol Marg 2 "
        "-Mark \"1\" ForLevel 1 Case x \"A;Layers:Body\"");
  // The error text is evaluated only when the assertion fails, so indexing the list is harmless
  // while it is empty.
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TReportPart* part = f.RF->CurPart;
  ASSERT_EQ(part->Marks->Count(), 3);
  // The flags sum up all three marks of the part, so one mark with FOR or with a level is enough
  // to raise its flag.
  EXPECT_TRUE(part->HasMarks && part->HasRowMarks && part->HasWholeRowMarks && part->HasForMarks);
  EXPECT_TRUE(part->HasLevelMarks && part->HasLevelMarksNoFor);

  const TMark* row = part->Marks->GetItem(0);
  EXPECT_EQ(row->ForLevel, -1);
  EXPECT_TRUE(row->Code);
  EXPECT_TRUE(row->ForFields.empty());
  ASSERT_EQ(row->Cases->Count(), 2);
  const TMarkCaseRec& c1 = row->Cases->GetItem(0)->Rec;
  ASSERT_EQ(c1.Values.size(), 1u);
  EXPECT_EQ(c1.Values[0].AsString(), "1");
  EXPECT_EQ(c1.CellProp.FontColor, StrToRepColor("Red"));
  // Border widths are given in points and stored in twips, 20 to the point. Only the named side
  // changes; the top keeps its default.
  EXPECT_EQ(c1.CellProp.Borders.Widths.Left, 20);
  EXPECT_EQ(c1.CellProp.Borders.Widths.Top, DefaultCellProp.Borders.Widths.Top);
  EXPECT_EQ(c1.RowHide, rhtNone);
  const TMarkCaseRec& c2 = row->Cases->GetItem(1)->Rec;
  EXPECT_EQ(c2.Values.size(), 2u);
  EXPECT_EQ(FromDStr(c2.Fields), "A,B");
  EXPECT_EQ(c2.CellProp.BgColor, StrToRepColor("Blue"));
  EXPECT_EQ(c2.CellProp.FontColor, DefaultCellProp.FontColor);  // each case starts afresh
  // Font sizes are stored in half points, so 10 becomes 20.
  EXPECT_EQ(c2.CellProp.FontSize, 20);
  EXPECT_EQ(c2.RowHide, rhtDel);
  ASSERT_TRUE(row->HasElse);
  EXPECT_EQ(FromDStr(row->ElseCase.Fields), "B");
  EXPECT_TRUE(row->ElseCase.CellProp.FontStyleSet);
  EXPECT_EQ(row->ElseCase.CellProp.Rotation, 90);
  EXPECT_EQ(row->ElseCase.RowHide, rhtHide);  // ROW after ELSE: the ELSE record's

  const TMark* forMark = part->Marks->GetItem(1);
  EXPECT_EQ(FromDStr(forMark->ForFields), "A,B");
  const TMarkCaseRec& c3 = forMark->Cases->GetItem(0)->Rec;
  EXPECT_TRUE(c3.CurColOnly);
  // A margin without a side sets more than one of them, here 2 points as 40 twips on both the left
  // and the bottom.
  EXPECT_EQ(c3.CellProp.Margins.Left, 40);
  EXPECT_EQ(c3.CellProp.Margins.Bottom, 40);

  const TMark* level = part->Marks->GetItem(2);
  EXPECT_EQ(level->ForLevel, 1);
  const TMarkCaseRec& c4 = level->Cases->GetItem(0)->Rec;
  // The case gives no level of its own, so it takes level 1 from its mark.
  EXPECT_EQ(c4.Levels, std::vector<std::int32_t>{1});
  EXPECT_EQ(c4.MarkLevel, 1);
  EXPECT_TRUE(c4.Layers.Contains(glBody));
}

TEST(MarkKeys, ACaseTakesAnyNumberOfValues) {
  std::string values;
  // A comma goes before every number but the first, and the whole list is then passed as one
  // quoted argument.
  for (int i = 1; i <= 30; ++i) values += (i > 1 ? "," : "") + std::to_string(i);
  TRunFixture f;
  f.Run("-Mark 1 Case \"" + values + "\" A");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(f.RF->CurPart->Marks->GetItem(0)->Cases->GetItem(0)->Rec.Values.size(), 30u);
}

TEST(MarkKeys, ANewReportKeepsNoMarkOfTheFirst) {
  TRunFixture f;
  f.Run("-Mark 1 Case 1 A Color Red -RepNew -Set After 1");
  EXPECT_EQ(f.RF->CurPart->Marks->Count(), 0);
  EXPECT_FALSE(f.RF->CurPart->HasMarks || f.RF->CurPart->HasRowMarks);
  // The current mark has to be dropped along with the part's marks, since it would otherwise still
  // refer to a mark of the first report.
  EXPECT_EQ(f.RF->CurMark, nullptr);
}

TEST(MarkKeys, AssignCopiesTheMarksWithoutSharingTheirCases) {
  TRunFixture f;
  f.Run("-Mark 1 Case 1 A Color Red");
  TReportPart* copy = f.RF->Parts->Add();
  copy->Assign(f.RF->CurPart);
  ASSERT_EQ(copy->Marks->Count(), 1);
  EXPECT_TRUE(copy->HasMarks);
  TMarkCaseRec& rec = copy->Marks->GetItem(0)->Cases->GetItem(0)->Rec;
  EXPECT_EQ(rec.CellProp.FontColor, StrToRepColor("Red"));
  // The change is made through the copy and then looked for in the source: with shared cases the
  // source would turn blue as well.
  rec.CellProp.FontColor = StrToRepColor("Blue");
  EXPECT_EQ(f.RF->CurPart->Marks->GetItem(0)->Cases->GetItem(0)->Rec.CellProp.FontColor, StrToRepColor("Red"));
}

}  // namespace
}  // namespace qor
