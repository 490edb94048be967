/*
 * Exercises a key/value store kept in datasets: typed getters and setters look for a ROOTID among
 * the listed datasets and read or write one typed column of the record found. The fixture lists
 * two in-memory datasets in the shared ValuesDataSets, pins the clock and saves RootEnv->App, and
 * TearDown undoes all three. Some keys stand in both datasets and some in one, which shows the
 * search order. The fake application and root serve the case where the list is empty and reads
 * fall back to the last root's dataset.
 */
#include <gtest/gtest.h>

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The application and its last root as the values fallback sees them; neither counts references.
struct FakeRoot : IrAppRoot {
  // Borrowed: the test points it at one of the fixture's datasets, and null means that this root
  // has no values at all.
  TDataSet* Values = nullptr;
  HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  TField* GetMasterField() override { return nullptr; }
  TObject* GetMasterSender() override { return nullptr; }
  TDataSet* GetValuesDataSet() override { return Values; }
  std::string GetMasterInfo(std::int32_t) override { return ""; }
  TStrings* GetMasterLists() override { return nullptr; }
  bool GetMasterListActive() override { return false; }
};

struct FakeApp : IrApp {
  // Borrowed too; while it is null, GetLastRoot answers that no root has run yet.
  FakeRoot* Last = nullptr;
  HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return IPtr<IrAppRoot>(Last); }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return nullptr; }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
};

// Day 45000 plus a quarter of a day, 06:00. The absent date therefore reads as 45000.0 and the
// absent time as 0.25.
TDateTime FixedNow() { return 45000.25; }

// The dataset has no owner, so the caller frees it. AppendRecord fills the columns by position, so
// the value lists in the tests follow the order given here: key, text, integer, float, date, time,
// Boolean.
TMemDataSet* MakeValues() {
  auto* ds = New<TMemDataSet>(nullptr);
  ds->FieldDefs()->Add("ROOTID", ftString, 40);
  ds->FieldDefs()->Add("VSTRING", ftString, 100);
  ds->FieldDefs()->Add("VINTEGER", ftInteger);
  ds->FieldDefs()->Add("VFLOAT", ftFloat);
  ds->FieldDefs()->Add("VDATE", ftDate);
  ds->FieldDefs()->Add("VTIME", ftTime);
  ds->FieldDefs()->Add("VBOOLEAN", ftBoolean);
  ds->CreateDataSet();
  ds->Close();  // the readers open it
  return ds;
}

class DBValues : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDateTimeSource(FixedNow);
    // The list is shared by the whole process; entries left in it would be searched before these
    // two.
    ValuesDataSets->Clear();
    First = MakeValues();
    Second = MakeValues();
    First->Open();
    // "Name" is also in Second with another text, so reading it tells which dataset was asked
    // first.
    First->AppendRecord({"Name", "первый", Variant(), Variant(), Variant(), Variant(), Variant()});
    // The key exists but each value column is NULL, which lets the tests tell a NULL value from an
    // absent key.
    First->AppendRecord({"Empty", Variant(), Variant(), Variant(), Variant(), Variant(), Variant()});
    Second->Open();
    Second->AppendRecord({"Count", Variant(), 5, Variant(), Variant(), Variant(), Variant()});
    Second->AppendRecord({"Name", "второй", Variant(), Variant(), Variant(), Variant(), Variant()});
    Second->AppendRecord({"Sum", Variant(), Variant(), 2.5, Variant(), Variant(), Variant()});
    // Both an integer and a date under one key: the typed getters take their own column, the
    // untyped one has to choose.
    Second->AppendRecord({"Day", Variant(), 7, Variant(), 45100.0, Variant(), Variant()});
    Second->AppendRecord({"Flag", Variant(), Variant(), Variant(), Variant(), Variant(), true});
    // The order of these two calls is the search order, and Second, as the last, receives new
    // keys.
    AddValuesDataSet(First);
    AddValuesDataSet(Second);
    SavedApp = RootEnv->App;
  }
  // The list is emptied before the datasets it points to are freed, and the null source takes
  // FixedNow out for later tests.
  void TearDown() override {
    RootEnv->App = SavedApp;
    ValuesDataSets->Clear();
    First->Free();
    Second->Free();
    SetDateTimeSource(nullptr);
  }
  TMemDataSet* First = nullptr;
  TMemDataSet* Second = nullptr;
  IPtr<IrApp> SavedApp;
};

// An absent key gives the default for each type. A NULL value differs by type: float and integer
// still give the caller's default, while date, time and Boolean give 0 or False even when a
// default such as 1.0 or true was passed.
TEST_F(DBValues, ReadsTypedValuesWithTheirDefaults) {
  EXPECT_EQ(GetDBValueA("name"), "первый");  // the first listed dataset that has the key
  EXPECT_EQ(GetDBValueI("COUNT"), 5);        // found in the second
  EXPECT_EQ(GetDBValueN("Sum"), 2.5);
  EXPECT_EQ(GetDBValueD("Day"), 45100.0);
  EXPECT_TRUE(GetDBValueL("Flag"));
  struct Case {
    const char* what;
    Variant got, expected;
  } cases[] = {
      {"absent text", GetDBValueA("None"), ""},
      {"absent float", GetDBValueN("None"), 0.0},
      {"absent integer", GetDBValueI("None"), 0},
      {"absent date is today", GetDBValueD("None"), 45000.0},
      {"absent time is the time of day now", GetDBValueT("None"), 0.25},
      {"absent Boolean", GetDBValueL("None"), false},
      {"NULL text", GetDBValueA("Empty"), ""},
      {"NULL float gives the default", GetDBValueNDef("Empty", 9.5), 9.5},
      {"NULL integer gives the default", GetDBValueIDef("Empty", 3), 3},
      {"NULL date is 0", GetDBValueDDef("Empty", 1.0), 0.0},
      {"NULL time is 0", GetDBValueTDef("Empty", 1.0), 0.0},
      {"NULL Boolean is False", GetDBValueLDef("Empty", true), false},
      {"absent with a default", GetDBValueADef("None", "def"), "def"},
  };
  for (const Case& c : cases) EXPECT_TRUE(VarSameValue(c.got, c.expected)) << c.what;
}

TEST_F(DBValues, TheFirstNonNullColumnAsAVariant) {
  EXPECT_EQ(GetDBValue("Count").AsInteger(), 5);
  // The variant keeps the type of the column it came from.
  EXPECT_EQ(GetDBValue("Count").VType(), varInteger);
  EXPECT_EQ(GetDBValue("Day").AsInteger(), 7);  // VINTEGER comes before VDATE
  EXPECT_TRUE(GetDBValue("Flag").AsBoolean());
  EXPECT_TRUE(GetDBValue("None").IsNull());
  EXPECT_TRUE(GetDBValue("Empty").IsNull());
  // The default also replaces a record that was found but holds only NULLs.
  EXPECT_EQ(GetDBValueDef("Empty", "d").AsString(), "d");
}

TEST_F(DBValues, WritesIntoTheRecordOrAppendsToTheLastDataSet) {
  EXPECT_EQ(SetDBValueI("NewKey", 42), 42);
  // First keeps its 2 records; the new key goes to Second, which grows from 5 to 6.
  EXPECT_EQ(First->RecordCount(), 2);
  EXPECT_EQ(Second->RecordCount(), 6);
  EXPECT_EQ(Second->State(), dsBrowse);  // posted
  ASSERT_TRUE(Second->Locate("ROOTID", Variant("NewKey"), {}));
  EXPECT_EQ(Second->FieldByName("VINTEGER")->AsInteger(), 42);
  // A setter fills the key and its own typed column and leaves the others NULL.
  EXPECT_TRUE(Second->FieldByName("VSTRING")->IsNull());

  SetDBValueA("NAME", "новое");  // the first dataset's record
  EXPECT_EQ(First->State(), dsBrowse);
  EXPECT_EQ(GetDBValueA("Name"), "новое");
  SetDBValueN("Sum", 1.25);
  SetDBValueD("Day", 45200);
  // Date and time are separate columns of the same record, so this write leaves the date 45200 in
  // place.
  SetDBValueT("Day", 0.5);
  SetDBValueL("Flag", false);
  EXPECT_EQ(GetDBValueN("Sum"), 1.25);
  EXPECT_EQ(GetDBValueD("Day"), 45200);
  EXPECT_EQ(GetDBValueT("Day"), 0.5);
  EXPECT_FALSE(GetDBValueL("Flag"));
}

TEST_F(DBValues, DisplayTextPrefersTheExactKey) {
  auto* own = MakeValues();
  own->Open();
  // The upper-case key comes first on purpose: a search that ignored letter case would stop here
  // and answer "upper".
  own->AppendRecord({"KEY", "upper", Variant(), Variant(), Variant(), Variant(), Variant()});
  own->AppendRecord({"Key", "exact", Variant(), Variant(), Variant(), Variant(), Variant()});
  own->AppendRecord({"Other", Variant(), 12, Variant(), 45100.0, Variant(), Variant()});
  own->AppendRecord({"NAME", "own upper", Variant(), Variant(), Variant(), Variant(), Variant()});
  EXPECT_EQ(GetDBValueText(own, "Key", "-"), "exact");
  EXPECT_EQ(GetDBValueText(own, "Other", "-"), "23.06.2023");  // VDATE first
  // No exact key in the dataset: the shared datasets answer, letter case ignored there.
  EXPECT_EQ(GetDBValueText(own, "name", "-"), "первый");
  // Neither "KEY" nor "Key" matches exactly and the shared datasets have no such key, so the
  // default is left.
  EXPECT_EQ(GetDBValueText(own, "kEY", "-"), "-");
  EXPECT_EQ(GetDBValueText(own, "other", "-"), "-");
  EXPECT_EQ(GetDBValueText(nullptr, "Count", "-"), "5");
  EXPECT_EQ(GetDBValueText(nullptr, "Empty", "-"), "-");
  EXPECT_EQ(GetDBValueText(nullptr, "None", "-"), "-");
  own->Free();
}

// The fallback serves reads alone: a write needs a listed dataset and raises an error even though
// the root's dataset has the key.
TEST_F(DBValues, WithoutListedDataSetsTheLastRootAnswersAndWritesFail) {
  ValuesDataSets->Clear();
  FakeRoot root;
  root.Values = Second;
  FakeApp app;
  // The application is a local object; an IPtr can hold it because its _AddRef and _Release count
  // nothing and free nothing.
  RootEnv->App = IPtr<IrApp>(&app);
  EXPECT_EQ(GetDBValueA("Name"), "");  // no last root yet
  app.Last = &root;
  // Leaves the cursor on "Flag", past both keys read next, so the search has to start again from
  // the first record.
  Second->Last();
  EXPECT_EQ(GetDBValueA("name"), "второй");
  EXPECT_EQ(GetDBValueI("Count"), 5);
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { SetDBValueI("Count", 6); }),
            "Значение 'Count' не сохранено: нет набора данных для значений");
  EXPECT_EQ(GetDBValueI("Count"), 5);
  root.Values = nullptr;
  EXPECT_EQ(GetDBValueI("Count"), 0);
}

TEST_F(DBValues, AFreedDataSetLeavesTheListAndAMissingColumnRaises) {
  auto* third = New<TMemDataSet>(nullptr);
  third->FieldDefs()->Add("ROOTID", ftString, 40);
  third->CreateDataSet();
  third->AppendRecord({"Only"});
  AddValuesDataSet(third);
  EXPECT_EQ(ValuesDataSets->Count(), 3);
  // The key is found but its column is missing: that is an error, not a reason to return the
  // default.
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { GetDBValueA("Only"); }), "Field 'VSTRING' not found");
  // Writing a new key to a last dataset without the column adds no record.
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { SetDBValueA("Brand new", "x"); }), "Field 'VSTRING' not found");
  EXPECT_EQ(third->RecordCount(), 1);
  third->Free();
  // Free alone took the dataset off the list; nothing here removes it.
  EXPECT_EQ(ValuesDataSets->Count(), 2);
  EXPECT_EQ(GetDBValueA("Only"), "");
}

// A write the dataset refuses must not stay pending: every later search would post it again.
TEST_F(DBValues, ARefusedWriteLeavesNothingPending) {
  // From now on a record without an integer cannot be posted, and a text setter never fills that
  // column.
  Second->FieldByName("VINTEGER")->SetRequired(true);
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { SetDBValueA("Brand new", "x"); }), "Field 'VINTEGER' must have a value");
  EXPECT_EQ(Second->State(), dsBrowse);
  EXPECT_EQ(Second->RecordCount(), 5);
  // The same refusal on an existing record: "Sum" has only a float, so its edit cannot be posted
  // either.
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { SetDBValueA("Sum", "x"); }), "Field 'VINTEGER' must have a value");
  Second->FieldByName("VINTEGER")->SetRequired(false);
  // With the column optional again the text is still NULL, so the refused "x" was dropped rather
  // than posted later.
  EXPECT_EQ(GetDBValueA("Sum"), "");
  EXPECT_EQ(SetDBValueI("Count", 6), 6);
  EXPECT_EQ(GetDBValueI("Count"), 6);
}

// Only what the write itself opened is cancelled: an edit the user has open in another values
// dataset survives the refusal.
TEST_F(DBValues, ARefusedWriteKeepsTheUsersOwnPendingEdit) {
  Second->First();
  // The open edit is on "Count" in Second, while the write below finds "Name" in First and is
  // refused there.
  Second->Edit();
  Second->FieldByName("VSTRING")->SetAsString("pending");
  First->FieldByName("VINTEGER")->SetRequired(true);
  EXPECT_EQ(ErrorOf<EDatabaseError>([] { SetDBValueA("Name", "x"); }), "Field 'VINTEGER' must have a value");
  EXPECT_EQ(First->State(), dsBrowse);
  EXPECT_EQ(Second->State(), dsEdit);
  EXPECT_EQ(Second->FieldByName("VSTRING")->AsString(), "pending");
  First->FieldByName("VINTEGER")->SetRequired(false);
  Second->Cancel();
}

}  // namespace
}  // namespace qor::test
