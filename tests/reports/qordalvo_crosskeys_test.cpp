// CROSS and its sub-keys: the crosses, cases and bounds they leave on the part, the errors of
// malformed cases, and that a new report starts without the crosses of the one before.
#include <gtest/gtest.h>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_hors.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// Lets expectations compare the model's DStr texts with plain literals.
std::string S(const DStr& s) { return FromDStr(s); }

// Two crosses in one run show both sides of the parsing: the first gets mostly readable values,
// the second mostly words its sub-keys do not know, which leave the defaults instead of raising an
// error.
TEST(CrossKeys, SettingsOfTheSubKeys) {
  TRunFixture f;
  f.Run("-Cross \"A.H, A.K\" A.B MainHeadCount 2 Arrange xyxy OrderBy A.K Order Desc Direction downright "
        "FixRowsCount 3 MinColsCount 2 MaxColsCount x FillEmpty off "
        "-Horizontal A.X A.Y Arrange other Order sideways FixColsCount 5 FillEmpty Yes MainHeadCount many");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const TReportPart* part = f.RF->CurPart;
  EXPECT_TRUE(part->GroupState->HasCrosses);
  ASSERT_EQ(part->Crosses.Count(), 2);
  const THors* a = part->Crosses.Item(0);
  EXPECT_EQ(S(a->HeadFields), "A.H, A.K");
  EXPECT_EQ(S(a->BodyFields), "A.B");
  EXPECT_EQ(a->CrossIndex, 0);
  EXPECT_EQ(a->MainHeadCount, 2);
  EXPECT_TRUE(a->ArrangeXYXY);
  EXPECT_EQ(S(a->OrderByFields), "A.K");
  EXPECT_FALSE(a->OrderAsc);
  EXPECT_EQ(a->Direction, cdDownRight);
  // FixRowsCount 3 is shorthand for both row bounds, so the minimum and the maximum each become 3.
  EXPECT_EQ(a->MinRows, 3);
  EXPECT_EQ(a->MaxRows, 3);
  EXPECT_EQ(a->MinCols, 2);
  // The x after MaxColsCount is no number, so the maximum stays at -1, meaning no bound, and the
  // minimum of 2 beside it is kept.
  EXPECT_EQ(a->MaxCols, -1);
  EXPECT_FALSE(a->FillEmpty);
  EXPECT_FALSE(a->SingleRow);
  EXPECT_TRUE(a->AutoCases);

  const THors* b = part->Crosses.Item(1);
  EXPECT_EQ(b->CrossIndex, 1);
  EXPECT_FALSE(b->ArrangeXYXY);
  EXPECT_TRUE(b->OrderAsc);  // an unknown word gives the default
  // FixColsCount does for columns what FixRowsCount did for rows: the one 5 lands in both bounds.
  EXPECT_EQ(b->MinCols, 5);
  EXPECT_EQ(b->MaxCols, 5);
  // The word many cannot be read as a count and gives 1, not 0.
  EXPECT_EQ(b->MainHeadCount, 1);
  EXPECT_TRUE(b->FillEmpty);
  EXPECT_EQ(b->Direction, cdRightDown);
  // These two flags belong to the part and not to a single cross; the bounds read above are enough
  // to set the first.
  EXPECT_TRUE(part->HasBoundedCrosses);
  EXPECT_TRUE(part->CrossPacking);
}

// SingleRow and FillEmpty are settled once all sub-keys are read, because both depend on the
// bounds. MaxRowsCount 1 still means one row but counts as a bound, so filling stays on, whereas
// FixColsCount x leaves no bound and ends like the cross without sub-keys.
TEST(CrossKeys, FinishDecidesOneRowAndFillers) {
  const struct {
    const char* Keys;
    bool SingleRow, FillEmpty;
  } cases[] = {
      {"", true, false},  // no bound: no grid, FILLEMPTY has nothing to fill
      {"MaxRowsCount 1", true, true},
      {"FixRowsCount 2", false, true},
      {"MinColsCount 1", false, true},
      {"FixColsCount 3 FillEmpty No", false, false},
      {"FixColsCount x", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    TRunFixture f;
    f.Run(std::string("-Cross A.H A.B ") + c.Keys);
    ASSERT_EQ(f.RF->CurPart->Crosses.Count(), 1);
    const THors* x = f.RF->CurPart->Crosses.Item(0);
    EXPECT_EQ(x->SingleRow, c.SingleRow);
    EXPECT_EQ(x->FillEmpty, c.FillEmpty);
  }
}

// Cases keep the order in which they were written, the ELSE entries included, so the indexes below
// follow the key text from left to right.
TEST(CrossKeys, CasesAndElse) {
  TRunFixture f;
  f.Run("-Cross A.H \"A.B, A.C\" Case \">=:10; <:20\" \"x,y\" Case \"[):10,20\" \"z\" Case \"=:1,2,3\" \"\" "
        "Case \"<>:5\" n Else \"AllInOne:Rest,More\" Else Others");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const THors* x = f.RF->CurPart->Crosses.Item(0);
  EXPECT_FALSE(x->AutoCases);
  ASSERT_EQ(x->Cases.size(), 6u);
  // A semicolon separates conditions within one case: ">=:10; <:20" gives hsMore1 with 10 and
  // hsLess0 with 20, the blank after the semicolon being dropped.
  const TCrossCase& two = x->Cases[0];
  ASSERT_EQ(two.Conds.size(), 2u);
  EXPECT_EQ(two.Conds[0].Sign, hsMore1);
  EXPECT_EQ(S(two.Conds[0].Value1), "10");
  EXPECT_EQ(two.Conds[1].Sign, hsLess0);
  EXPECT_EQ(S(two.Conds[1].Value1), "20");
  EXPECT_EQ(S(two.Captions), "x,y");
  // An interval is one condition with two values, split at the comma. The brackets choose the
  // sign: "[)" takes the lower end in and leaves the upper out, hence hsInt10, while "[]" gives
  // hsInt11.
  const TCrossCase& interval = x->Cases[1];
  ASSERT_EQ(interval.Conds.size(), 1u);
  EXPECT_EQ(interval.Conds[0].Sign, hsInt10);
  EXPECT_EQ(S(interval.Conds[0].Value1), "10");
  EXPECT_EQ(S(interval.Conds[0].Value2), "20");
  EXPECT_EQ(x->Cases[2].Conds[0].Sign, hsEqual);
  EXPECT_EQ(S(x->Cases[2].Conds[0].Value1), "1,2,3");  // the list is read for the head field's type
  EXPECT_EQ(x->Cases[3].Conds[0].Sign, hsNoEqual);
  EXPECT_EQ(x->Cases[4].Conds[0].Sign, hsElse);
  // The AllInOne: prefix is cut off and does not become part of the captions.
  EXPECT_EQ(S(x->Cases[4].Captions), "Rest,More");
  EXPECT_EQ(x->Cases[5].Conds[0].Sign, hsElse);  // the prefix may be left out
  EXPECT_EQ(S(x->Cases[5].Captions), "Others");
}

// ELSE AutoCross with no CASE before it adds nothing to an automatic cross, so no case is stored
// and AutoCases stays on. Both spellings of the key must behave alike.
TEST(CrossKeys, ElseAutoCrossAloneIsAnAutomaticCross) {
  for (const char* key : {"-Cross", "-Horizontal"}) {
    SCOPED_TRACE(key);
    TRunFixture f;
    f.Run(std::string(key) + " A.H A.B Else AutoCross");
    const THors* x = f.RF->CurPart->Crosses.Item(0);
    EXPECT_TRUE(x->AutoCases);
    EXPECT_TRUE(x->Cases.empty());
    EXPECT_TRUE(f.RF->CurPart->HasAutoElseCrosses);
  }
  // After a real CASE the same words do matter: they are stored as a second case that IsAutoElse
  // recognises, and the cross is no longer purely automatic.
  TRunFixture mixed;
  mixed.Run("-Cross A.H A.B Case \"=:1\" one Else AutoCross");
  const THors* x = mixed.RF->CurPart->Crosses.Item(0);
  EXPECT_FALSE(x->AutoCases);
  ASSERT_EQ(x->Cases.size(), 2u);
  EXPECT_TRUE(x->Cases[1].IsAutoElse());
}

// A sign needs its colon, so "=1" fails just as "10" does. In "=:1;>10" the first condition is
// good, yet the second spoils the whole key, and the message quotes the full text. Reached stays
// empty because the -Let after the faulty key never runs.
TEST(CrossKeys, ConditionWithoutASignEndsTheRun) {
  for (const char* conds : {"x:1", "10", "=:1;>10", "", "=1"}) {
    SCOPED_TRACE(conds);
    TRunFixture f;
    f.Run(std::string("-Cross A.H A.B Case \"") + conds + "\" c -Let Reached 1");
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_EQ(f.Errors()[0], std::string("В -Cross Case неверно задан знак попадания в строке \"") + conds + "\"");
    EXPECT_EQ(f.Var("Reached"), "");
  }
}

// The condition and caption templates are expanded anew at each record of T, so the second record
// turns "[]:[*T.LO],[*T.HI]" into "[]:11,20". The table is found although the key writes its name
// in lower case, and the ELSE case follows those made from records.
TEST(CrossKeys, CasesByTableMakesACasePerRecord) {
  TRunFixture f;
  f.Run("-Open T \"\" Fields \"LO I,HI I,CAP\" Vals \"1,10,small\" Vals \"11,20,big\" "
        "-Cross A.H A.B CasesByTable t \"[]:[*T.LO],[*T.HI]\" \"[*T.CAP]\" Else AllInOne:other");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  const THors* x = f.RF->CurPart->Crosses.Item(0);
  EXPECT_FALSE(x->AutoCases);
  ASSERT_EQ(x->Cases.size(), 3u);
  const char* const captions[] = {"small", "big", "other"};
  const char* const lows[] = {"1", "11", ""};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(S(x->Cases[i].Captions), captions[i]);
    ASSERT_EQ(x->Cases[i].Conds.size(), 1u);
    EXPECT_EQ(S(x->Cases[i].Conds[0].Value1), lows[i]);
  }
  EXPECT_EQ(x->Cases[1].Conds[0].Sign, hsInt11);
  EXPECT_EQ(S(x->Cases[1].Conds[0].Value2), "20");
}

// A builder that builds nothing and notes what the part holds whenever a report is prepared. The
// notes are needed because REPNEW clears the part, so after the run only the last report's crosses
// could be read.
struct TCrossSeeingBuilder : TReportBuilder {
  struct TSeen {
    int Crosses;
    bool HasCrosses;
    std::size_t FirstCases;
  };
  std::vector<TSeen> Seen;
  // Read by the member initialiser before the constructor body installs this object, so the
  // destructor can put the earlier builder back.
  TReportBuilder* Previous = ReportBuilder();
  TCrossSeeingBuilder() { SetReportBuilder(this); }
  ~TCrossSeeingBuilder() override { SetReportBuilder(Previous); }
  void PrepareReport(TRF*, TReportPart* p) override {
    // A part without crosses has no first item to ask, so its case count is noted as 0.
    Seen.push_back({p->Crosses.Count(), p->GroupState->HasCrosses,
                    p->Crosses.Count() ? p->Crosses.Item(0)->Cases.size() : 0u});
  }
  void RunPreviewPass(TRF*, TReportPart*) override {}
  void BuildPart(TRF*, TReportPart* p, bool) override { p->FinishState = fsCompletelyFinish; }
};

TEST(CrossKeys, NewReportKeepsNothingOfTheCrossesBefore) {
  // Declared before the fixture, so it is destroyed after it and stays installed for as long as
  // the fixture exists.
  TCrossSeeingBuilder builder;
  TRunFixture f;
  f.Run("-Cross A.H A.B Case \"=:1\" one Else AllInOne:rest -Cross A.X A.Y -RepBuild -RepNew -RepBuild -RepNew "
        "-Cross A.P A.Q -RepBuild");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  ASSERT_EQ(builder.Seen.size(), 3u);
  EXPECT_EQ(builder.Seen[0].Crosses, 2);
  EXPECT_EQ(builder.Seen[0].FirstCases, 2u);
  // The middle report defines no cross, so anything counted here would have leaked from the first.
  EXPECT_EQ(builder.Seen[1].Crosses, 0);
  EXPECT_FALSE(builder.Seen[1].HasCrosses);
  EXPECT_EQ(builder.Seen[2].Crosses, 1);
  EXPECT_EQ(builder.Seen[2].FirstCases, 0u);
  // Numbering starts again at 0 with each report and does not continue from the two earlier
  // crosses.
  EXPECT_EQ(f.RF->CurPart->Crosses.Item(0)->CrossIndex, 0);
}

TEST(CrossKeys, CopiedPartTakesTheCrossDefinitionsOnly) {
  TRunFixture f;
  f.Run("-Cross A.H A.B FixColsCount 2 Case \"[]:1,10\" a");
  TReportPart* source = f.RF->CurPart;
  THors* x = source->Crosses.Item(0);
  // Gives the source one heading value from its single case, so there is something that the copy
  // must not take over.
  x->BuildCaseHeads({ftInteger});
  ASSERT_EQ(x->Count(), 1);
  TReportPart* copy = f.RF->Parts->Add();
  copy->Assign(source);
  ASSERT_EQ(copy->Crosses.Count(), 1);
  const THors* y = copy->Crosses.Item(0);
  EXPECT_NE(y, x);
  EXPECT_EQ(y->MinCols, 2);
  EXPECT_EQ(y->Cases.size(), 1u);
  EXPECT_EQ(y->Count(), 0);  // heading values come from the copy's own data
  EXPECT_TRUE(copy->GroupState->HasCrosses);
  EXPECT_TRUE(copy->HasBoundedCrosses);
}

}  // namespace
}  // namespace qor
