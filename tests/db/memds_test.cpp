// The in-memory dataset: client-side index, sequenced positions, bulk loads and copies.
#include <gtest/gtest.h>

#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "tests/db/fixtures.h"

namespace qor::test {
namespace {

class MemDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TMemDataSet>(root);
    ds->FieldDefs()->Add("NAME", ftString, 20);
    ds->FieldDefs()->Add("AMOUNT", ftFloat);
    ds->FieldDefs()->Add("N", ftAutoInc);
  }
  void TearDown() override { root->Free(); }
  void Load() {
    const std::pair<const char*, double> rows[] = {{"Яна", 1}, {"ёж", 2},      {"Ежевика", 2},
                                                   {"Жук", 3}, {"абрикос", 1}, {"Ёлка", 2}};
    for (const auto& [name, amount] : rows) ds->AppendRowValues({Variant(name), Variant(amount)});
    ds->First();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(ds->FieldByName("NAME")->AsString());
    return out;
  }
  TComponent* root;
  TMemDataSet* ds;
};

TEST_F(MemDataSetTest, IndexSortsTextsAlphabeticallyWithDescendingParts) {
  Load();
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 1);  // numbered on arrival
  ds->SetIndexFieldNames("NAME");
  EXPECT_EQ(Names(), (std::vector<std::string>{"абрикос", "Ежевика", "ёж", "Ёлка", "Жук", "Яна"}));
  ds->SetIndexFieldNames("AMOUNT desc; NAME DESC");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Жук", "Ёлка", "ёж", "Ежевика", "Яна", "абрикос"}));
  // A posted record takes its place in the order.
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Арбуз");
  ds->FieldByName("AMOUNT")->SetAsFloat(2.5);
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Edit();
  ds->FieldByName("AMOUNT")->SetAsFloat(0);
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 7);
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 7);
  // Switching the index keeps the current record.
  ds->SetIndexFieldNames("");
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Арбуз");
  EXPECT_EQ(ds->RecNo(), 7);
  EXPECT_EQ(Names().front(), "Яна");
  EXPECT_THROW(ds->SetIndexFieldNames("NOPE"), EDatabaseError);
  SetStrProp(ds, "IndexFieldNames", "NAME");
  EXPECT_EQ(Names().front(), "абрикос");
}

TEST_F(MemDataSetTest, IndexSetBeforeOpeningAppliesToTheLoadedRecords) {
  ds->SetIndexFieldNames("NAME DESC");
  ds->CreateDataSet();
  Load();
  EXPECT_EQ(Names().front(), "Яна");
  ds->Close();
  EXPECT_EQ(ds->RecordCount(), 0);
  ds->Open();  // closing drops the records
  EXPECT_TRUE(ds->IsEmpty());
}

TEST_F(MemDataSetTest, RecNoIsReadAndSetDirectly) {
  for (int i = 0; i < 1000; ++i) ds->AppendRowValues({Variant("r" + std::to_string(i)), Variant(i)});
  EXPECT_EQ(ds->RecordCount(), 1000);
  EXPECT_TRUE(ds->IsSequenced());
  const int probes[] = {1, 500, 1000, 2, 999};
  for (int n : probes) {
    ds->SetRecNo(n);
    EXPECT_EQ(ds->RecNo(), n);
    EXPECT_EQ(ds->FieldByName("AMOUNT")->AsInteger(), n - 1);
  }
  ds->SetRecNo(0);  // clamped to the first
  EXPECT_EQ(ds->RecNo(), 1);
  SetOrdProp(ds, "RecNo", 10);
  EXPECT_EQ(GetOrdProp(ds, "RecNo"), 10);
}

TEST_F(MemDataSetTest, BulkLoadOpensEmptiesAndChecksItsInput) {
  EXPECT_FALSE(ds->Active());
  ds->AppendRowValues({Variant("a")});  // opens; missing values are null
  EXPECT_TRUE(ds->Active());
  EXPECT_TRUE(ds->FieldByName("AMOUNT")->IsNull());
  EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 1);
  EXPECT_THROW(ds->AppendRowValues({Variant("a"), Variant(1), Variant(1), Variant(1)}), EDatabaseError);
  EXPECT_THROW(ds->AppendRowValues({Variant("a"), Variant("not a number")}), Exception);
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->EmptyDataSet();
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_TRUE(ds->Eof());
  EXPECT_GT(ds->DataBytes(), 0u);
}

TEST_F(MemDataSetTest, CopyFromTakesStructureAndRecords) {
  TMemDataSet* people = MakePeople(root, 3);
  people->SetRecNo(2);
  auto* copy = New<TMemDataSet>(root);
  copy->CopyFrom(people);
  EXPECT_EQ(copy->FieldCount(), 4);
  EXPECT_EQ(copy->RecordCount(), 3);
  copy->Last();
  EXPECT_EQ(copy->FieldByName("NAME")->AsString(), "Имя 3");
  EXPECT_EQ(copy->FieldByName("DAY")->DataType(), ftDate);
  EXPECT_EQ(people->RecNo(), 2);  // the source keeps its place
  EXPECT_THROW(copy->CopyFrom(copy), EDatabaseError);
}

TEST_F(MemDataSetTest, TypesTheStorageCannotHoldAreRefusedBeforeOpening) {
  auto* bad = New<TMemDataSet>(root);
  bad->FieldDefs()->Add("C", ftCursor);
  EXPECT_THROW(bad->CreateDataSet(), EDatabaseError);
  EXPECT_FALSE(bad->Active());
  EXPECT_EQ(bad->FieldCount(), 0);
  auto* none = New<TMemDataSet>(root);
  EXPECT_THROW(none->CreateDataSet(), EDatabaseError);
  EXPECT_THROW(ds->FieldDefs()->Add("name", ftInteger), EDatabaseError);  // duplicate, letter case ignored
}

TEST_F(MemDataSetTest, ClassIsRegisteredWithItsPublishedProperties) {
  TClass cls = FindClass("TMemDataSet");
  ASSERT_EQ(cls, TMemDataSet::StaticClass());
  auto* made = static_cast<TMemDataSet*>(CreateComponent(cls, root));
  EXPECT_TRUE(IsPublishedProp(made, "Active"));
  EXPECT_TRUE(IsPublishedProp(made, "AfterScroll"));
  EXPECT_TRUE(IsPublishedProp(made, "DataSource"));
  EXPECT_EQ(GetObjectProp(made, "Params"), made->Params());
  made->FieldDefs()->Add("X", ftInteger);
  SetOrdProp(made, "Active", 1);
  EXPECT_TRUE(made->Active());
  EXPECT_EQ(GetEnumProp(made, "State"), "dsBrowse");
  made->Free();
}

}  // namespace
}  // namespace qor::test
