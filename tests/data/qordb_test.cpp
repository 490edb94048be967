/*
 * Checks how parameters get their type, size and value from master datasets, from single fields
 * and from stored values or script constants, and how a field changes its position. The first
 * group links three datasets through data sources, and prefixes in the parameter names decide how
 * far up that chain the search goes. The other tests work on datasets of their own. Parameters
 * often start with a marker such as kept or old, which tells an untouched parameter from one that
 * was set to Null.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "data/qordb.h"
#include "platform/classes/streams.h"
#include "platform/db/params.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// Top <- Middle <- Detail, each with a NAME field naming its level.
class MasterParamsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Top = Level("top");
    Middle = Level("middle");
    Detail = Level("detail");
    Link(Middle, Top);
    Link(Detail, Middle);
    // The tag lets the parameter name 2 find this field. Its value is the character code of the
    // first letter of middle, 109, which the table below expects.
    Middle->FieldByName("CODE")->SetTag(2);
  }
  TMemDataSet* Level(const char* Name) {
    auto* ds = MakeDataSet(Root, {{"NAME", ftString, 20}, {"CODE", ftInteger}}, New<TMemDataSet>(Root));
    ds->AppendRecord({Variant(Name), Variant(std::int32_t(Name[0]))});
    return ds;
  }
  void Link(TDataSet* DetailDS, TDataSet* Master) {
    auto* src = New<TDataSource>(Root);
    src->SetDataSet(Master);
    DetailDS->SetDataSource(src);
  }
  TMemDataSet *Top = nullptr, *Middle = nullptr, *Detail = nullptr;
};

TEST_F(MasterParamsTest, ParameterNamesClimbTheMasters) {
  struct Row {
    const char* Name;
    bool Filled;
    const char* Value;  // the parameter's text afterwards
  };
  // A plus sign or a single dot starts the climb: +NAME stops at the direct master, .NAME goes one
  // master higher to top, and ..NAME would need a master above top, so the parameter keeps its
  // text. The same happens when the field does not exist, as with +NOPE.
  const Row rows[] = {
      {"+NAME", true, "middle"}, {".NAME", true, "top"},  {"..NAME", false, "kept"}, {"+.NAME", true, "top"},
      {"CODE", false, "kept"},   {"2", true, "109"},      {"+NOPE", false, "kept"},
  };
  for (const Row& r : rows) {
    TParams params;
    TParam* p = params.CreateParam(ftString, r.Name, ptInput);
    p->SetValue(Variant("kept"));
    EXPECT_EQ(FillParamFromMaster(Detail, p), r.Filled) << r.Name;
    EXPECT_EQ(p->AsString(), r.Value) << r.Name;
  }
  EXPECT_EQ(FindMasterField(Top, "NAME"), nullptr);
  // Level 2 is the top of the chain and level 3 lies beyond it, which gives null. Level 0 still
  // means the direct master, not the detail itself.
  EXPECT_EQ(FindFieldInMasters(Detail, "NAME", 2), Top->FieldByName("NAME"));
  EXPECT_EQ(FindFieldInMasters(Detail, "NAME", 0), Middle->FieldByName("NAME"));
  EXPECT_EQ(FindFieldInMasters(Detail, "NAME", 3), nullptr);
}

TEST_F(DataTest, ParametersTakeTheTypeAndSizeOfTheirField) {
  auto* ds = MakeDataSet(Root, {{"LONG", ftMemo, 300}, {"SHORT", ftMemo, 200}, {"FIX", ftString, 4}, {"N", ftInteger}});
  ds->FieldByName("FIX")->SetFixedChar(true);
  struct Row {
    const char* Field;
    TFieldType Type;
  };
  const Row rows[] = {{"LONG", ftString}, {"SHORT", ftMemo}, {"FIX", ftFixedChar}, {"N", ftInteger}};
  for (const Row& r : rows) {
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
    // The value is passed apart from the field, so a Null still leaves the parameter typed and
    // sized. A memo of 300 becomes a string while one of 200 stays a memo, and a string marked as
    // fixed becomes ftFixedChar.
    AssignFieldToParam(p, ds->FieldByName(r.Field), Null());
    EXPECT_EQ(p->DataType(), r.Type) << r.Field;
    EXPECT_TRUE(p->IsNull()) << r.Field;
    EXPECT_EQ(p->Size(), ds->FieldByName(r.Field)->DataSize()) << r.Field;
  }
}

TEST_F(DataTest, BlobFieldsReachParametersThroughAStream) {
  auto* ds = MakeDataSet(Root, {{"DOC", ftBlob}, {"TXT", ftMemo, 10}});
  ds->Append();
  ds->FieldByName("TXT")->SetAsString("текст");
  ds->Post();
  TParams params;
  TParam* p = params.CreateParam(ftString, "P", ptInput);
  p->SetValue(Variant("old"));
  AssignFieldValueToParam(p, ds->FieldByName("DOC"));
  EXPECT_EQ(p->DataType(), ftBlob);
  EXPECT_TRUE(p->IsNull());
  AssignFieldValueToParam(p, ds->FieldByName("TXT"));
  EXPECT_EQ(p->DataType(), ftMemo);
  EXPECT_EQ(p->AsString(), "текст");
  AssignFieldValueToParam(p, nullptr);  // nothing for a nil field
  EXPECT_EQ(p->AsString(), "текст");
}

TEST_F(DataTest, UnderscoreParametersTakeStoredValuesOrElseTheScriptExpression) {
  RegisterScriptConst("DATATEST_RATE", Variant(1.5));
  RegisterScriptConst("DATATEST_EMPTY", Variant());
  auto* values = MakeDataSet(Root, {{"ROOTID", ftString, 40}, {"VSTRING", ftString, 40}, {"VINTEGER", ftInteger},
                                    {"VFLOAT", ftFloat}, {"VDATE", ftDateTime}, {"VTIME", ftDateTime},
                                    {"VBOOLEAN", ftBoolean}});
  values->Append();
  values->FieldByName("ROOTID")->SetAsString("DATATEST_STORED");
  values->FieldByName("VFLOAT")->SetAsFloat(2.5);
  values->Post();
  AddValuesDataSet(values);
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  struct Row {
    const char* Name;
    Variant Expected;
  };
  // The underscore is not part of the name looked up. The stored row has just VFLOAT filled, so
  // 2.5 is its value; the other two names have no row and come from the script constants. An empty
  // constant still counts as filled and replaces old with Null.
  const Row rows[] = {{"_DATATEST_STORED", Variant(2.5)}, {"_DATATEST_RATE", Variant(1.5)}, {"_DATATEST_EMPTY", Null()}};
  for (const Row& r : rows) {
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, r.Name, ptInput);
    p->SetValue(Variant("old"));
    EXPECT_TRUE(FillParamFromMaster(ds, p)) << r.Name;
    EXPECT_TRUE(VarArraysEqual(p->Value(), r.Expected) || (p->IsNull() && r.Expected.IsNull()))
        << r.Name << ": " << VarToStr(p->Value());
  }
  values->Free();
}

TEST_F(DataTest, SetFieldIndexClampsToTheLastPosition) {
  auto* ds = MakeDataSet(Root, {{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}, {"D", ftInteger}, {"E", ftInteger}});
  TField* b = ds->FieldByName("B");
  // Five fields have the indexes 0 to 4, so 99 is cut to 4 instead of failing.
  SetFieldIndex(b, 99);
  EXPECT_EQ(b->Index(), 4);
  SetFieldIndex(b, -1);
  EXPECT_EQ(b->Index(), 4);
  SetFieldIndex(b, 0);
  EXPECT_EQ(b->Index(), 0);
}

}  // namespace
}  // namespace qor::test
