// Special fields: column keys given with "~" references to the body columns of a cross, applied at
// every layout of the columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"
#include "reports/model/qordalvo_tildefields.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// Report files are Windows-1251, golden files the same bytes in UTF-8 (QOR_UPDATE_GOLDEN=1
// rewrites them: read the diff).
void ExpectGolden(const std::string& name, const std::string& fileBytes) {
  test::ExpectGoldenText("build/" + name, FromDStr(DStr(fileBytes.data(), fileBytes.size())));
}

// Four months as heading values (апр, мар, фев, янв in order), two body fields S and Q.
const std::string kData =
    "-RepQ \"\" Fields \"R,M,S I,Q I\" Vals \"Север,фев,6,60\" Vals \"Север,янв,5,50\" Vals \"Юг,мар,8,80\" "
    "Vals \"Юг,фев,9,90\" Vals \"Запад,янв,1,10\" Vals \"Восток,апр,3,30\" "
    "-Width A.R 6 -Width A.S 4 -Width A.Q 4 -Head -Cross A.M \"A.S,A.Q\" OrderBy A.M ";

struct TBuilt {
  test::TSpoolRunFixture S;
  std::string Text;
  std::string Error;
  void Build(const std::string& format, const std::string& keys) {
    const std::string file = S.Dir / "out";
    S.F.Run("-RepFormat " + format + " -File " + file + " " + kData + keys + " -RepBuild");
    if (!S.F.Errors().empty()) Error = S.F.Errors()[0];
    Text = test::ReadBytes(file);
  }
  TReportPart* Part() const { return S.F.RF->CurPart; }
  // The body column of field under the heading value month.
  TCol* Body(const std::string& month, const char* field) const {
    TCols* cols = Part()->Cols;
    for (int i = 0; i < cols->Count(); ++i) {
      TCol* c = cols->GetItem(i);
      if (!c->Hor || c->Hor->Conds.empty() || DCompareText(c->FieldName, field) != 0) continue;
      if (c->Hor->Conds[0].Value1.AsString() == month) return c;
    }
    return nullptr;
  }
};

// Plain text, one golden file each: hiding, deleting and placing the body columns by the last
// one, a position, a head value and a formula.
TEST(SpecFields, TextReportsOneGoldenFileEach) {
  const struct {
    const char* golden;
    const char* keys;
  } cases[] = {
      {"tilde_hide_last", "-Hide L~A.S"},
      {"tilde_cols_second", "-Cols 2~A.Q Del"},
      {"tilde_hide_headval", "-Hide \"#фев~A.S,#мар~A.Q\""},
      {"tilde_hide_formula", "-Hide \"=CurColHeadVal(0)<'мар'~A.Q\""},
      // After R the last month's S, then (following "~" item) the first month's Q.
      {"tilde_order", "-ColOrder \"A.R,L~A.S,1~A.Q\""},
      // Without an ordinary item before it: behind the numbering column the order put first.
      {"tilde_order_first", "-PP 0 Cap N -ColOrder \"L~A.Q,A.R\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    TBuilt b;
    b.Build("Text", c.keys);
    ASSERT_EQ(b.Error, "");
    ExpectGolden(c.golden, b.Text);
  }
}

TEST(SpecFields, ReferencesParseIntoTheirKinds) {
  TRunFixture f;
  const struct {
    const char* ref;
    TSpecFieldType kind;
    const char* alias;
    const char* field;
    int number;
    const char* value;  // the head value's text; "int:" a number
  } cases[] = {
      {"L~B.SUM", sftLast, "B", "SUM", 0, ""},
      {"l~b.sum", sftLast, "B", "SUM", 0, ""},
      {"2~SUM", sftByNum, "A", "SUM", 2, ""},
      {" 3 ~A.S", sftByNum, "A", "S", 3, ""},
      {"#2020~A.S", sftByHeadVal, "A", "S", 0, "int:2020"},
      {"#янв~A.S", sftByHeadVal, "A", "S", 0, "янв"},
      {"#'Янв'~A.S", sftByHeadVal, "A", "S", 0, "Янв"},
      {"=1>0~A.S", sftByFormula, "A", "S", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    TSpecFieldData d;
    ParseSpecFieldRef(f.RF, ToDStr(c.ref), d);
    EXPECT_EQ(d.Kind, c.kind);
    EXPECT_EQ(FromDStr(d.Alias), c.alias);
    EXPECT_EQ(FromDStr(d.FieldName), c.field);
    EXPECT_EQ(d.Number, c.number);
    EXPECT_EQ(d.Code != nullptr, c.kind == sftByFormula);
    const std::string v = c.value;
    if (v.rfind("int:", 0) == 0) {
      EXPECT_EQ(d.Value.AsInteger(), std::stoi(v.substr(4)));
    } else if (c.kind == sftByHeadVal) {
      EXPECT_EQ(d.Value.AsString(), v);
    }
  }
}

// Without apply: whether a column is designated, and it stays the current column; nothing changes.
TEST(SpecFields, ResolvingWithoutApplyOnlyFindsTheColumn) {
  TBuilt b;
  b.Build("Text", "");
  ASSERT_EQ(b.Error, "");
  TRF* rf = b.S.F.RF;
  const struct {
    const char* ref;
    const char* month;  // "" none
    const char* field;
  } cases[] = {
      {"L~A.S", "янв", "S"},        {"1~A.Q", "апр", "Q"},      {"3~A.S", "фев", "S"},
      {"9~A.S", "", ""},            {"#мар~A.Q", "мар", "Q"},   {"#дек~A.Q", "", ""},
      {"=CurColHeadVal(0)>'ма'~A.S", "мар", "S"},  // the first heading value the formula holds for
      {"=False~A.S", "", ""},       {"L~A.NOSUCH", "", ""},     {"L~B.S", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    TSpecFieldData d;
    d.Key = keyBgColor;
    d.Mask = 7;
    d.Args = {"Red"};
    ParseSpecFieldRef(rf, ToDStr(c.ref), d);
    rf->CurCol = nullptr;
    const bool found = ResolveSpecField(rf, b.Part(), d, false);
    EXPECT_EQ(found, *c.month != 0);
    if (*c.month) {
      EXPECT_EQ(rf->CurCol, b.Body(c.month, c.field));
      EXPECT_EQ(rf->CurCol->BodyProp.BgColor, -1);
    } else {
      EXPECT_EQ(rf->CurCol, nullptr);
    }
  }
}

// Every layout starts from the looks before any special field: when the last present column
// changes between two layouts, the one coloured before loses its colour.
TEST(SpecFields, LayingOutTwiceNeverAppliesASpecialFieldTwice) {
  TBuilt b;
  b.Build("Text", "-BgColor L~A.S Yellow Body -Border 2~A.Q 2 Left");
  ASSERT_EQ(b.Error, "");
  TRF* rf = b.S.F.RF;
  TCol* jan = b.Body("янв", "S");
  TCol* feb = b.Body("фев", "S");
  TCol* marQ = b.Body("мар", "Q");
  TCol* febQ = b.Body("фев", "Q");
  ASSERT_TRUE(jan && feb && marQ && febQ);
  ApplySpecFields(rf, b.Part(), true);
  EXPECT_NE(jan->BodyProp.BgColor, -1);
  EXPECT_EQ(feb->BodyProp.BgColor, -1);
  EXPECT_EQ(marQ->BodyProp.Borders.Widths.Left, 2);
  EXPECT_EQ(marQ->BodyProp.Borders.Widths.Right, -1);
  // A group without January (and without April): the last S is February's, the second Q February's.
  jan->Exists = false;
  b.Body("апр", "Q")->Exists = false;
  ApplySpecFields(rf, b.Part(), true);
  ApplySpecFields(rf, b.Part(), true);
  EXPECT_EQ(jan->BodyProp.BgColor, -1);
  EXPECT_NE(feb->BodyProp.BgColor, -1);
  EXPECT_EQ(marQ->BodyProp.Borders.Widths.Left, -1);
  EXPECT_EQ(febQ->BodyProp.Borders.Widths.Left, 2);
  // The head and totals looks are kept apart from the body's.
  for (const TCellPropAndPointer& h : feb->HeadProps) EXPECT_EQ(h.Prop.BgColor, -1);
}

// The keys by kind on the designated column: CELLFORMAT only for the column's type and with its
// whole text, COLS and COLSLEVEL with their saved copies, the mask's layers and sides.
TEST(SpecFields, KeysChangeTheDesignatedColumn) {
  TBuilt b;
  b.Build("HExcel",
          "-CellFormat L~A.S \"EXCEL:0.00\" -CellFormat 1~A.S \"0.0\" String -CellWrap 1~A.Q Wrap Body "
          "-Color #мар~A.S Red Head -ColsLevel 2~A.S 2 -Cols 1~A.Q Hide -Cols 3~A.Q Show "
          "-Border #фев~A.Q 1 Top Total -Border A.R 1 Top Total");
  ASSERT_EQ(b.Error, "");
  TCol* janS = b.Body("янв", "S");
  TCol* aprS = b.Body("апр", "S");
  TCol* marS = b.Body("мар", "S");
  TCol* aprQ = b.Body("апр", "Q");
  TCol* febQ = b.Body("фев", "Q");
  ASSERT_TRUE(janS && aprS && marS && aprQ && febQ);
  // Escaped for the quoted CSS value as every format of this output.
  EXPECT_EQ(FromDStr(janS->BodyProp.FormatText), "EXCEL:0\\.00");
  EXPECT_EQ(FromDStr(janS->HeadProps[0].Prop.FormatText).find("EXCEL"), std::string::npos);  // no head layer by default
  EXPECT_EQ(FromDStr(aprS->BodyProp.FormatText), FromDStr(marS->BodyProp.FormatText));  // a number: no String bit
  EXPECT_EQ(aprQ->BodyProp.Wrap, wWrap);
  EXPECT_NE(aprQ->TotalProps[0].Wrap, wWrap);
  EXPECT_NE(marS->HeadProps[0].Prop.FontColor, -1);
  EXPECT_EQ(marS->BodyProp.FontColor, -1);
  EXPECT_EQ(marS->OutlineLevel, 2);
  EXPECT_EQ(marS->SavedOutlineLevel, 2);
  EXPECT_TRUE(aprQ->Exists && aprQ->Hidden && aprQ->SavedHidden);
  EXPECT_TRUE(febQ->Exists && !febQ->Hidden);
  const TCol* r = b.Part()->Cols->FindByRef("A.R");
  ASSERT_TRUE(r);
  EXPECT_GT(r->TotalProps[0].Borders.Widths.Top, 0);
  EXPECT_EQ(febQ->TotalProps[0].Borders.Widths.Top, r->TotalProps[0].Borders.Widths.Top);
  EXPECT_EQ(febQ->TotalProps[0].Borders.Widths.Left, -1);
  EXPECT_EQ(febQ->BodyProp.Borders.Widths.Top, -1);
}

// REPNEW: the next report has nothing of the first's special fields, and its copy in a part
// keeps them.
TEST(SpecFields, ANewReportStartsWithoutTheSpecialFieldsOfTheLast) {
  TBuilt b;
  b.Build("Text", "-BgColor L~A.S Yellow -Hide 1~A.Q -RepBuild -RepNew " + kData);
  ASSERT_EQ(b.Error, "");
  EXPECT_FALSE(b.Part()->HasSpecFields);
  EXPECT_EQ(b.Part()->SpecFields, nullptr);
  EXPECT_EQ(b.Body("янв", "S")->BodyProp.BgColor, -1);
  EXPECT_TRUE(b.Body("апр", "Q")->Exists);

  TRunFixture f;
  f.Run("-Hide \"A.X,L~A.S\" -BgColor 2~A.Q Red");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TReportPart* copy = f.RF->Parts->Add();
  copy->Assign(f.RF->CurPart);
  ASSERT_NE(copy->SpecFields, nullptr);
  ASSERT_EQ(copy->SpecFields->Count(), 2);
  EXPECT_TRUE(copy->HasSpecFields);
  EXPECT_EQ(copy->SpecFields->GetItem(1)->Data.Key, keyBgColor);
  EXPECT_EQ(FromDStr(copy->SpecFields->GetItem(1)->Data.Args.at(0)), "Red");
}

}  // namespace
}  // namespace qor
