// CALCFIELD, PP and GP: the declarations they leave on the part, the formulas the numbering keys
// generate, the numbering caption entries, and their errors.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/qorcls.h"
#include "reports/language/qordalvo_calckeys.h"
#include "reports/model/qordalvo_cols.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// A text report of the keys, run by f into a file of dir; its text without CR.
std::string RunText(TRunFixture& f, const test::TTempDir& dir, const std::string& keys) {
  f.Run("-RepFormat Text -File " + (dir / "out.txt") + " " + keys + " -RepBuild");
  std::ifstream in(dir / "out.txt", std::ios::binary);
  std::string out(std::istreambuf_iterator<char>(in), {});
  std::erase(out, '\r');
  return out;
}

TEST(CalcKeys, DeclarationsOfTheNumberingAndCalculatedFieldKeys) {
  const struct {
    const char* Script;
    const char* Name;
    TFieldType Type;
    const char* Formula;
    TTypeSource Source;
  } cases[] = {
      {"-PP 0", "PP0", ftInteger, "ExistPP(0)", tsCalcLast},
      {"-GP 1,2", "GP12", ftString, "IntToStr(ExistGP(1))+'.'+IntToStr(ExistPP(2))", tsCalcLast},
      {"-GP 1", "GP1", ftString, "IntToStr(ExistGP(1))+'.'+IntToStr(ExistPP(1))", tsCalcLast},
      {"-PP 1 LeadZero 3", "PP1", ftString, "LeadZero(3,ExistPP(1))", tsCalcLast},
      {"-PP 2 ForRows All Name N", "N", ftInteger, "PP(2)", tsCalcForAllRow_AfterGroup},
      {"-PP 1 ForRows Visible Name @.V Type Float", "V", ftFloat, "VisiblePP(1)", tsCalcLast},
      {"-PP 1 ForRows Sometimes", "PP1", ftInteger, "ExistPP(1)", tsCalcLast},
      {"-GP 1,2,3 ForRows Visible LeadZero 2,3", "GP123", ftString,
       "IntToStr(LeadZero(2,VisibleGP(1)))+'.'+IntToStr(LeadZero(3,VisibleGP(2)))+'.'+"
       "IntToStr(LeadZero(3,VisiblePP(3)))",
       tsCalcLast},
      {"-GP 1 Formula \"ExistGP(1)*10\"", "GP1", ftString, "ExistGP(1)*10", tsCalcLast},
      {"-CalcField @.S float \"A.X*2\"", "S", ftFloat, "A.X*2", tsCalcForAllRow_AfterGroup},
      {"-CalcField S Date \"Now\" ForEachRec", "S", ftDateTime, "Now", tsCalcInternal},
      {"-CalcField S boolean \"true\" ForAllRow", "S", ftBoolean, "true", tsCalcForAllRow_BeforeGroup},
      {"-CalcField S string \"'a'\" AfterAll", "S", ftString, "'a'", tsCalcLast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TRunFixture f;
    f.Run(c.Script);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    const TReportPart* part = f.RF->CurPart;
    ASSERT_EQ(part->CalcFieldDefs.size(), 1u);
    const TCalcFieldDef& d = part->CalcFieldDefs[0];
    EXPECT_EQ(FromDStr(d.Name), c.Name);
    EXPECT_EQ(d.Type, c.Type);
    EXPECT_EQ(FromDStr(d.Text), c.Formula);
    EXPECT_EQ(d.Source, c.Source);
    EXPECT_TRUE(part->HasCalcFields);
    EXPECT_TRUE(part->CalcKinds & (1u << c.Source));
  }
}

TEST(CalcKeys, NumberingCaptionsAndTheListOfAddedFields) {
  TRunFixture f;
  f.Run("-PP 0 Cap \"N\" Align Right Align Bottom Align Sideways -GP 1,2 Name G");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(FromDStr(f.RF->NumberingFields), "@.PP0,@.G,");
  ASSERT_EQ(f.RF->NumberingCaptions.size(), 2u);
  const TNumberingCaption& a = f.RF->NumberingCaptions[0];
  EXPECT_EQ(FromDStr(a.Field), "@.PP0");
  EXPECT_EQ(FromDStr(a.Caption), "N");
  EXPECT_EQ(a.HAlign, haRight);
  EXPECT_EQ(a.VAlign, vaBottom);
  const TNumberingCaption& b = f.RF->NumberingCaptions[1];
  EXPECT_EQ(FromDStr(b.Caption), "П/п");
  EXPECT_EQ(b.HAlign, haLeft);
  EXPECT_EQ(b.VAlign, vaTop);
  // a new report starts without them
  f.Run("-PP 0 -RepNew -CalcField X integer \"1\"");
  EXPECT_TRUE(f.RF->NumberingCaptions.empty());
  EXPECT_TRUE(f.RF->NumberingFields.empty());
  ASSERT_EQ(f.RF->CurPart->CalcFieldDefs.size(), 1u);
  EXPECT_EQ(FromDStr(f.RF->CurPart->CalcFieldDefs[0].Name), "X");
}

TEST(CalcKeys, ErrorsEndTheRun) {
  {
    TRunFixture f;
    f.Run("-CalcField M Money \"1\" -Set After 1");
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_EQ(f.Errors()[0], "Не верный тип поля: Money");
    EXPECT_EQ(f.Var("After"), "");
    EXPECT_TRUE(f.RF->CurPart->CalcFieldDefs.empty());
  }
  {
    TRunFixture f;
    f.Run("-PP 1 LeadZero x -Set After 1");
    ASSERT_FALSE(f.Errors().empty());
    EXPECT_NE(f.Errors().back().find("'x'"), std::string::npos) << f.Errors().back();
    EXPECT_EQ(f.Var("After"), "");
    EXPECT_TRUE(f.RF->CurPart->CalcFieldDefs.empty());
  }
}

// Row numbers through the report and in the group, with leading zeros, and compound group numbers,
// in a text report built from rows of values.
TEST(CalcKeys, NumberingColumnsInABuiltReport) {
  test::TTempDir dir;
  TRunFixture f;
  const std::string out = RunText(f, dir,
                                  "-RepQ \"\" Fields \"G,NAME\" Vals \"a,x\" Vals \"a,y\" Vals \"b,z\" -GroupBy A.G"
                                  " -PP 0 -PP 1 LeadZero 3 -GP 1 -CalcField D integer \"ExistPP(0)*10\""
                                  " -CalcField E integer \"ExistPP(0)*10\" AfterAll -Width * 8");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  // The numbering columns come first. D is computed with the row, before the row is counted; E
  // after it.
  EXPECT_EQ(out,
            "1        001      1.1      a        x               0       10\n"
            "2        002      1.2      a        y              10       20\n"
            "3        001      2.1      b        z              20       30\n");
}

// A compound number over two levels: the group of level 1, then the row within the group of
// level 2 ("2.5": the fifth row of the second group).
TEST(CalcKeys, CompoundNumbersOfTwoLevelsInABuiltReport) {
  test::TTempDir dir;
  TRunFixture f;
  const std::string out = RunText(f, dir,
                                  "-RepQ \"\" Fields \"G,H\" Vals \"a,x\" Vals \"b,y\" Vals \"b,y\" Vals \"b,y\" Vals \"b,y\" "
                                  "Vals \"b,y\" -GroupBy A.G Tail Showing Off -GroupBy A.H Tail Showing Off -GP 1,2 "
                                  "-Tail Showing Off -Width * 4");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(out, "1.1  a    x   \n2.1  b    y   \n2.2  b    y   \n2.3  b    y   \n2.4  b    y   \n2.5  b    y   \n");
}

// The kinds of calculated columns come from the columns made: a field the grouping code computes
// before the group test (a level groups by it), and one whose kind a sub-key changed.
TEST(CalcKeys, AFieldALevelGroupsByIsComputedBeforeTheGroupTest) {
  test::TTempDir dir;
  TRunFixture f;
  const std::string out = RunText(f, dir,
                                  "-RepQ \"\" Fields \"NAME\" Vals x Vals y Vals z -CalcField K integer \"PP(0) div 2\""
                                  " -CalcField L integer \"PP(0)\" AfterAll -GroupBy @.K -GP 1 -Width * 4");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(out, "1.1  x       0    1\n1.2  y       0    2\n2.1  z       1    3\n");  // numbering first
}

// A calculated field's formula runs with the field as the current column, and the run form's
// current column comes back after it.
void CurColNameFunc(TObject*, Variant*, std::int32_t, Variant& result) {
  result = Variant(CurrentRF && CurrentRF->CurCol ? FromDStr(CurrentRF->CurCol->FieldName) : std::string("none"));
}

TEST(CalcKeys, AFormulaSeesTheColumnItComputes) {
  RegisterScriptFunc("TestCurColName", &CurColNameFunc, {2});
  test::TTempDir dir;
  TRunFixture f;
  const std::string out = RunText(f, dir,
                                  "-RepQ \"\" Fields \"G\" Vals \"a\" -CalcField C1 string \"TestCurColName\""
                                  " -CalcField C2 string \"TestCurColName\" AfterAll -Width * 4");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(out, "a    C1   C2  \n");
  EXPECT_EQ(f.RF->CurCol, nullptr);
}

}  // namespace
}  // namespace qor
