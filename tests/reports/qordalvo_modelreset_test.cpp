#include <gtest/gtest.h>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_styles.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// The first report's build fills the model as the key handlers and the prepare pass would; the
// second report's build records what it finds.
struct TFillingBuilder : TReportBuilder {
  // Prepare calls so far; only call 0 fills the model.
  int Builds = 0;
  struct TSeen {
    // The snapshot is built by position, so these fields must stay in the order of the values
    // pushed in PrepareReport.
    int cols, levels, calcCols, cellDescs, datas, rules, prepArgs, styles, colors, sizes, sheets;
    bool level0Head;
  };
  std::vector<TSeen> Seen;
  // Read by the member initializer, before the constructor body replaces the global builder, so it
  // holds the one to restore.
  TReportBuilder* Previous = ReportBuilder();
  TFillingBuilder() { SetReportBuilder(this); }
  ~TFillingBuilder() override { SetReportBuilder(Previous); }
  void PrepareReport(TRF* rf, TReportPart* p) override {
    // Recorded before anything is added, so the second entry shows the state the reset left rather
    // than this builder's own additions.
    Seen.push_back({p->Cols->Count(), p->GroupBys->Count(), p->CalcCols->Count(), p->CellDescs->Count(),
                    p->Datas->Count(), p->IfMoreLines->Count(), p->PrepArgs->Count(), rf->CellStyles->Count(),
                    rf->Colors->Count(), rf->TextSizes->Count(), rf->SheetNames->Count(),
                    p->GroupBys->GetItem(0)->ShowHead});
    // The first call sees 0 and goes on to fill; the second sees 1 and stops here, leaving the
    // model untouched for the final checks.
    if (Builds++ > 0) return;
    TCol* c = p->Cols->Add();
    c->FieldName = "N";
    p->CalcCols->InsertOrdered(c);
    p->CellDescs->AddCell(0, 0, -1, 0, 1, 1);
    p->GroupBys->Add()->KeyFields = "N";
    p->GroupBys->GetItem(0)->ShowHead = true;
    p->Datas->AddNamed("A", rdtHandle)->Fields->AddField("N", ftInteger, 4);
    p->IfMoreLines->AddRule("*", false, 2, "", "");
    p->PrepArgs->Add1(keyRepNew, "x");
    rf->CellStyles->FindCellStyle(DefaultCellProp);
    rf->Colors->FindOrAdd(0xFF);
    rf->TextSizes->FindTextSizeByName("Arial");
    rf->SheetNames->AddUnique("Sheet");
    p->GroupState->BreakLevel = 2;
    // An empty lambda is enough: it makes the hook test as set.
    p->GroupState->Hooks.MergeIntoFirstPage = [] {};
  }
  void RunPreviewPass(TRF*, TReportPart*) override {}
  // Marks the part finished without producing any rows.
  void BuildPart(TRF*, TReportPart* p, bool) override { p->FinishState = fsCompletelyFinish; }
};

TEST(ModelReset, RepNewLeavesNothingOfTheFirstReport) {
  TFillingBuilder builder;
  TRunFixture f;
  f.Run("-RepBuild -RepNew -RepBuild");
  ASSERT_EQ(builder.Seen.size(), 2u);
  const auto& s = builder.Seen[1];
  EXPECT_EQ(s.cols, 0);
  // Level 0 exists from the start, so the level added by the first build is gone but the base one
  // remains.
  EXPECT_EQ(s.levels, 1);
  EXPECT_FALSE(s.level0Head);  // level 0 back to its defaults
  EXPECT_EQ(s.calcCols, 0);
  EXPECT_EQ(s.cellDescs, 0);
  EXPECT_EQ(s.datas, 0);  // closed and freed
  EXPECT_EQ(s.rules, 0);
  EXPECT_EQ(s.prepArgs, 0);
  EXPECT_EQ(s.styles, 0);
  EXPECT_EQ(s.colors, 0);
  EXPECT_EQ(s.sizes, 0);
  EXPECT_EQ(s.sheets, 0);
  // The first build set 2 and the second changed nothing, so -1 can only come from the reset.
  EXPECT_EQ(f.RF->CurPart->GroupState->BreakLevel, -1);
  EXPECT_TRUE(f.RF->CurPart->GroupState->Hooks.MergeIntoFirstPage);  // the calls stay installed
}

TEST(ModelReset, NoCloseKeepsTheSourcesAndAContinuedFileItsStyles) {
  TFillingBuilder builder;
  TRunFixture f;
  f.Run("-RepBuild NoLast -RepNew NoClose -RepBuild");
  ASSERT_EQ(builder.Seen.size(), 2u);
  const auto& s = builder.Seen[1];
  // This is source A from the first build, as the second adds none; the columns are cleared all
  // the same.
  EXPECT_EQ(s.datas, 1);
  EXPECT_EQ(s.cols, 0);
  // The second report continues the file: same styles, colours and fonts.
  EXPECT_EQ(s.styles, 1);
  EXPECT_EQ(s.colors, 1);
  EXPECT_EQ(s.sizes, 1);
}

TEST(ModelReset, TotalKeysAreKeptForThePreparePass) {
  TRunFixture f;
  // No build follows, so the keys can be examined as stored. F is defined as N, which turns A.%F
  // into A.N before storing.
  f.Run("-Def F,N -Total A.%F Sum -TotalLevel A.N 1");
  TprepArgsKeys* e = f.RF->CurPart->PrepArgs;
  ASSERT_EQ(e->Count(), 2);
  EXPECT_EQ(e->GetItem(0)->Key, keyTotal);
  EXPECT_EQ(e->GetItem(0)->Args[0], "A.N");
  EXPECT_EQ(e->GetItem(0)->Args[1], "Sum");
  EXPECT_EQ(e->GetItem(1)->Key, keyTotalLevel);
  // The level given to the key stays as argument text, separate from the entry's own Level, which
  // is 0 here.
  EXPECT_EQ(e->GetItem(1)->Args[1], "1");
  EXPECT_EQ(e->GetItem(1)->Level, 0);
  EXPECT_TRUE(f.Errors().empty());
}

TEST(ModelReset, AssignCopiesColumnsAndLevels) {
  TRunFixture f;
  TReportPart* a = f.RF->CurPart;
  // Gives each column two totals, which the copy must show too.
  a->Cols->LevelCount = 2;
  TCol* c = a->Cols->Add();
  c->FieldName = "N";
  c->CalcProps.Code = ShareCode(New<TCompileCode>());
  a->GroupBys->Add()->KeyFields = "N";
  // Points at a column owned by the first part; copied as it is, it would tie the second part's
  // level to the first part's columns.
  a->GroupBys->GetItem(1)->KeyCols.push_back(c);
  a->Datas->AddNamed("A", rdtHandle);
  TReportPart* b = f.RF->Parts->Add();
  b->Assign(a);
  ASSERT_EQ(b->Cols->Count(), 1);
  EXPECT_EQ(b->Cols->GetItem(0)->FieldName, "N");
  EXPECT_EQ(b->Cols->GetItem(0)->Totals.size(), 2u);
  EXPECT_EQ(b->Cols->GetItem(0)->CalcProps.Code, c->CalcProps.Code);  // shared, counted
  ASSERT_EQ(b->GroupBys->Count(), 2);
  EXPECT_EQ(b->GroupBys->GetItem(1)->KeyFields, "N");
  EXPECT_TRUE(b->GroupBys->GetItem(1)->KeyCols.empty());  // bound again when prepared
  // The first part has one source, but Assign leaves sources behind.
  EXPECT_EQ(b->Datas->Count(), 0);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// Letters count positions in the part: A is its first source and B its second, whatever its name,
// so B finds Sales. C would be a third, so the search falls back to the separately opened sources.
TEST(ModelServices, DataSourcesByLetterOrNameAndTheDefaultWidths) {
  TRunFixture f;
  TDalvoData* a = f.RF->CurPart->Datas->AddNamed("A", rdtHandle);
  TDalvoData* b = f.RF->CurPart->Datas->AddNamed("Sales", rdtQuery);
  TDalvoData* open = f.RF->OpenDatas->AddNamed("C", rdtHandle);
  bool byLetter = false;
  EXPECT_EQ(f.RF->FindDataSource("A", byLetter), a);
  EXPECT_TRUE(byLetter);
  EXPECT_EQ(f.RF->FindDataSource("B", byLetter), b);
  EXPECT_TRUE(byLetter);
  EXPECT_EQ(f.RF->FindDataSource("C", byLetter), open);  // beyond the part's count: by name
  // The flag was true from the call before, so a match by name must clear it.
  EXPECT_FALSE(byLetter);
  // The part's Sales is not found by this name, while the opened C is found as "c" in the next
  // check.
  EXPECT_EQ(f.RF->FindDataSource("sales", byLetter), nullptr);
  EXPECT_EQ(f.RF->FindDataSource("c", byLetter), open);
  f.Run("-RepFormat FlatODS");
  // Stops the test before the default text size is read if the format key created none.
  ASSERT_GE(f.RF->TextSizes->Count(), 1);
  EXPECT_EQ(f.RF->DefaultTextSize()->Font.Name, "Liberation Sans");
}

}  // namespace
}  // namespace qor::test
