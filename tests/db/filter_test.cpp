// Filter texts against a small in-memory dataset, and the walk through the filter with FindFirst
// and its kin.
#include <gtest/gtest.h>

#include "platform/classes/strings.h"
#include "platform/db/filterexpr.h"
#include "platform/rtl/datetime.h"
#include "tests/db/fixtures.h"

namespace qor::test {
namespace {

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TMemDataSet>(root);
    ds->SetName("People");
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 30);
    ds->FieldDefs()->Add("SUM", ftFloat);
    ds->FieldDefs()->Add("DAY", ftDate);
    ds->FieldDefs()->Add("AT", ftDateTime);
    ds->FieldDefs()->Add("OK", ftBoolean);
    ds->CreateDataSet();
    const TDateTime d = EncodeDate(2024, 1, 31), h = EncodeTime(15, 30, 0, 0);
    auto date = [](TDateTime x) { return Variant::FromDateTime(x); };
    ds->AppendRowValues({Variant(1), Variant("Иванов"), Variant(10.5), date(d), date(d + h), Variant(true)});
    ds->AppendRowValues({Variant(2), Variant("O'Neil"), Variant(-3.25), date(d + 1), date(d + 1), Variant(false)});
    ds->AppendRowValues({Variant(3), Variant("Ёлкин"), Null(), Null(), Null(), Null()});
    ds->AppendRowValues({Variant(4), Variant("иванова"), Variant(100), date(d - 31), date(d - 31 + h), Variant(true)});
    ds->AppendRowValues({Variant(5), Null(), Variant(0), date(d), date(d), Variant(false)});
  }
  void TearDown() override { root->Free(); }
  std::string Ids() {
    std::string r;
    for (ds->First(); !ds->Eof(); ds->Next()) r += ds->FieldByName("ID")->AsString();
    return r;
  }
  TComponent* root;
  TMemDataSet* ds;
};

TEST_F(FilterTest, EachFormOfTheSearchTextsSelectsItsRecords) {
  struct Case {
    const char* Filter;
    const char* Ids;
  };
  const Case cases[] = {
      {"ID = 2", "2"},
      {"  id=2  ", "2"},
      {"Id <> 2", "1345"},
      {"ID != 2", "1345"},
      {"ID < 3", "12"},
      {"ID <= 3", "123"},
      {"ID > 3", "45"},
      {"ID >= 3", "345"},
      {"SUM = 10.5", "1"},
      {"SUM < -3", "2"},
      {"SUM >= .5", "14"},
      {"SUM = 1e2", "4"},
      {"NAME = 'Иванов'", "1"},
      {"NAME = 'иванов'", ""},  // letter case as written
      {"NAME = 'O''Neil'", "2"},
      {"NAME like 'Ив*'", "1"},
      {"NAME like '*ванов*'", "14"},
      {"NAME like '%ов_'", "4"},
      {"NAME like 'Ё*'", "3"},
      {"NAME like 'O''*'", "2"},
      {"NAME not like '*ов*'", "23"},
      {"NAME like 'Иванов'", "1"},
      {"NAME > 'И'", "14"},
      {"NAME IS NULL", "5"},
      {"NAME is not null", "1234"},
      {"SUM IS NULL", "3"},
      {"SUM = NULL", ""},
      {"not SUM = 10.5", "245"},  // Null stays unknown under not
      {"ID IN (1, 3,5)", "135"},
      {"ID not in (1,3)", "245"},
      {"NAME IN ('Ёлкин','O''Neil')", "23"},
      {"DAY = '2024-01-31'", "15"},
      {"DAY IN ('2024-02-01', '2023-12-31')", "24"},
      {"DAY >= '2024-01-31' and DAY <= '2024-02-01'", "125"},
      {"AT = '2024-01-31 15:30:00'", "1"},
      {"AT >= '2024-01-31' and AT <= '2024-01-31'", "5"},
      {"cast(cast(cast(AT as float) as int) as datetime) = '2024-01-31'", "15"},
      {"date_trunc('day', AT) = '2024-01-31'", "15"},
      {"trunc(AT) = '2024-01-31'", "15"},
      {"trunc( AT ) >= '2023-12-31' and trunc(AT) <= '2024-01-31'", "145"},
      {"OK = 1", "14"},
      {"(1=1)", "12345"},
      {"(ID = 1) and(1=1) and(2=2)", "1"},
      {"ID = 1 or ID = 2 and SUM > 0", "1"},
      {"(ID = 1 or ID = 2) and SUM > 0", "1"},
      {"not (ID = 1 or ID = 2)", "345"},
      {"not not ID = 1", "1"},
      {"((ID > 1) and (not (NAME like '*ов*') or SUM IS NULL))", "23"},
      {"\"ID\" = 4 or [NAME] = 'Ёлкин'", "34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    ds->SetFiltered(false);
    ds->SetFilter(c.Filter);
    ds->SetFiltered(true);
    EXPECT_EQ(Ids(), c.Ids);
    EXPECT_EQ(ds->RecordCount(), int(std::string(c.Ids).size()));
  }
  // A filter set while filtering is on applies at once; OnFilterRecord must accept as well.
  ds->SetFilter("ID > 1");
  EXPECT_EQ(Ids(), "2345");
  ds->OnFilterRecord = Handler<TFilterRecordEvent>(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() % 2 == 1; });
  ds->SetFiltered(false);
  ds->SetFiltered(true);
  EXPECT_EQ(Ids(), "35");
  ds->SetFiltered(false);
  EXPECT_EQ(Ids(), "12345");
}

TEST_F(FilterTest, ATextThatCannotBeReadIsRefusedWithItsPlace) {
  struct Case {
    const char* Filter;
    const char* Message;
  };
  const Case cases[] = {
      {"ID =", "at character 5: the condition ends too early"},
      {"ID", "at character 3: a comparison expected"},
      {"ID = 1 ID = 2", "at character 8: the end of the condition expected"},
      {"NAME = 'abc", "at character 8: the text has no closing apostrophe"},
      {"(ID = 1", "at character 8: \")\" expected"},
      {"ID = 1 ; drop table X", "at character 8: the character ';' is not understood"},
      {"upper(NAME) = 'X'", "at character 1: the function upper is not understood"},
      {"NOPE = 1", "at character 1: the dataset has no field NOPE"},
      {"DAY = '31.01.2024'", "at character 7: '31.01.2024' is not a date 'yyyy-mm-dd [hh:nn:ss]'"},
      {"NAME like 5", "at character 11: like takes a text in apostrophes"},
      {"date_trunc('month', AT) = '2024-01-01'", "at character 12: date_trunc reads 'day' only"},
      {"cast(AT as varchar) = 'x'", "at character 12: a type float, int, date or datetime expected"},
      {"ID = 1 and", "at character 11: the condition ends too early"},
      {"B B is not null", "at character 1: the dataset has no field B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    ds->SetFiltered(false);
    ds->SetFilter("ID = 1");
    ds->SetFiltered(true);
    // While filtering: refused, the filter in force stays.
    try {
      ds->SetFilter(c.Filter);
      ADD_FAILURE() << "set";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), std::string("People: Cannot read the filter '") + c.Filter + "' " + c.Message);
    }
    EXPECT_EQ(ds->Filter(), "ID = 1");
    EXPECT_EQ(Ids(), "1");
    // Switching on: refused, filtering stays off.
    ds->SetFiltered(false);
    ds->SetFilter(c.Filter);
    try {
      ds->SetFiltered(true);
      ADD_FAILURE() << "switched on";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), std::string("People: Cannot read the filter '") + c.Filter + "' " + c.Message);
    }
    EXPECT_FALSE(ds->Filtered());
    EXPECT_EQ(Ids(), "12345");
  }
}

TEST_F(FilterTest, FindFirstAndItsKinWalkTheRecordsTheFilterAccepts) {
  ds->SetFilter("SUM > 0");
  // Filtering off: the search still goes through the filter.
  ASSERT_FALSE(ds->Filtered());
  ds->Last();
  EXPECT_TRUE(ds->FindFirst());
  EXPECT_TRUE(ds->Found());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
  EXPECT_TRUE(ds->FindNext());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_FALSE(ds->FindNext());
  EXPECT_FALSE(ds->Found());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);  // stays where it was
  EXPECT_TRUE(ds->FindLast());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_TRUE(ds->FindPrior());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
  EXPECT_FALSE(ds->FindPrior());
  EXPECT_EQ(ds->RecordCount(), 5);
  // With OnFilterRecord as well.
  ds->OnFilterRecord = Handler<TFilterRecordEvent>(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() > 1; });
  EXPECT_TRUE(ds->FindFirst());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  // Filtering on: the records shown are those accepted.
  ds->OnFilterRecord = TFilterRecordEvent();
  ds->SetFiltered(true);
  std::string walked;
  for (bool more = ds->FindFirst(); more; more = ds->FindNext()) walked += ds->FieldByName("ID")->AsString();
  EXPECT_EQ(walked, "14");
  // No filter at all: every record.
  ds->SetFiltered(false);
  ds->SetFilter("");
  walked.clear();
  for (bool more = ds->FindFirst(); more; more = ds->FindNext()) walked += ds->FieldByName("ID")->AsString();
  EXPECT_EQ(walked, "12345");
  // A text that cannot be read is refused by the search too.
  ds->SetFilter("SUM >");
  EXPECT_THROW(ds->FindFirst(), EDatabaseError);
}

TEST_F(FilterTest, FieldNamesIndexFieldsAndTooManyRecordValues) {
  TAutoFree<TStringList> names(New<TStringList>());
  names->Add("old");
  ds->GetFieldNames(names.get());
  EXPECT_EQ(names->CommaText(), "ID,NAME,SUM,DAY,AT,OK");
  ds->SetIndexFieldNames("NAME DESC;ID");
  EXPECT_TRUE(ds->FieldByName("NAME")->IsIndexField());
  EXPECT_TRUE(ds->FieldByName("ID")->IsIndexField());
  EXPECT_FALSE(ds->FieldByName("SUM")->IsIndexField());
  const std::vector<Variant> seven(7, Variant(1));
  try {
    ds->InsertRecord(std::span<const Variant>(seven));
    ADD_FAILURE() << "inserted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "People: More values than fields");
  }
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 5);
}

}  // namespace
}  // namespace qor::test
