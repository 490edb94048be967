// Parameters, the statement parser and a master-detail pair refreshed through parameters.
#include <gtest/gtest.h>

#include "platform/classes/streams.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ustrings.h"
#include "tests/db/fixtures.h"

namespace qor::test {
namespace {

// Each row holds a statement, its rewritten text and the names in order of appearance. The name
// list gets one entry per marker, repeats included, while the parameter list keeps one item per
// name: the row with :"Quoted Name", :A and :a gives three markers and three names but only two
// parameters. Colons inside string literals, quoted identifiers, comments, dollar-quoted text,
// casts and := must come through untouched.
TEST(ParamsTest, ParseSQLTurnsNamesIntoMarkersAndSkipsWhatIsNotAParameter) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"select * from t where a = :A and b = :b_2", "select * from t where a = ? and b = ?", {"A", "b_2"}},
      {"select ':X', \":Y\" from t where c = :C", "select ':X', \":Y\" from t where c = ?", {"C"}},
      {"select x::int, y::text from t where z = :Z", "select x::int, y::text from t where z = ?", {"Z"}},
      {"select 1 -- :A\nfrom t where a = :B", "select 1 -- :A\nfrom t where a = ?", {"B"}},
      {"select /* :A */ 1 where b = :B", "select /* :A */ 1 where b = ?", {"B"}},
      {"begin x := :P; end;", "begin x := ?; end;", {"P"}},
      {"select $$ :A $$, $q$ :B $q$ where c = :C", "select $$ :A $$, $q$ :B $q$ where c = ?", {"C"}},
      {"select * from t where a = :ДАТА", "select * from t where a = ?", {"ДАТА"}},
      {"select :\"Quoted Name\", :A, :a", "select ?, ?, ?", {"Quoted Name", "A", "a"}},
      {"select 'it''s :A' where a = :A", "select 'it''s :A' where a = ?", {"A"}},
      {"select ':unterminated", "select ':unterminated", {}},
      {"select a : b", "select a : b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // A fresh list for each row, because parameters already present are reused by the parser and
    // would upset the count.
    auto* params = New<TParams>();
    std::vector<std::string> names;
    EXPECT_EQ(params->ParseSQL(c.sql, true, &names), c.text);
    EXPECT_EQ(names, c.names);
    // One parameter per distinct name, letter case ignored.
    std::vector<std::string> distinct;
    for (const std::string& n : c.names) {
      bool seen = false;
      for (const std::string& d : distinct) seen = seen || SameText(d, n);
      // The first spelling wins and the order of first appearance is kept; the loop below relies
      // on both when it compares by position and exact name.
      if (!seen) distinct.push_back(n);
    }
    // Must stop the test on a mismatch, since the loop that follows indexes distinct by the
    // parameter count.
    ASSERT_EQ(params->Count(), int(distinct.size()));
    for (int i = 0; i < params->Count(); ++i) {
      EXPECT_EQ(params->Items(i)->Name(), distinct[std::size_t(i)]);
      EXPECT_EQ(params->Items(i)->DataType(), ftUnknown);
      EXPECT_EQ(params->Items(i)->ParamType(), ptInput);
    }
    params->Free();
  }
  auto* params = New<TParams>();
  // With false as the second argument the text is parsed but no parameters are created.
  params->ParseSQL("select :A", false);
  EXPECT_EQ(params->Count(), 0);
  // Names already in the list are found whatever their letter case (Cyrillic Ё included); only
  // the others are made.
  params->CreateParam(ftInteger, "ЁЖ", ptOutput);
  params->ParseSQL("select :ёж, :Ёж, :x, :X", true);
  // The four markers come down to two parameters: :ёж and :Ёж both match the existing ЁЖ, and :X
  // matches the x made just before it. ptOutput on the first shows that the existing item was
  // kept, as parsed ones start as ptInput.
  ASSERT_EQ(params->Count(), 2);
  EXPECT_EQ(params->Items(0)->ParamType(), ptOutput);
  EXPECT_EQ(params->Items(1)->Name(), "x");
  params->Free();
}

TEST(ParamsTest, UntypedParameterTakesTheTypeOfItsValue) {
  auto* params = New<TParams>();
  // The 64-bit row uses 1 << 40 because that value does not fit a 32-bit integer, so it has to
  // become ftLargeint rather than ftInteger.
  const std::pair<Variant, TFieldType> cases[] = {
      {Variant(5), ftInteger},        {Variant(std::int64_t(1) << 40), ftLargeint},
      {Variant(2.5), ftFloat},        {Variant("текст"), ftString},
      {Variant(true), ftBoolean},     {Variant::FromDateTime(45000), ftDateTime},
      {Variant::Currency(15000), ftCurrency}, {Null(), ftUnknown}};
  for (const auto& [value, type] : cases) {
    TParam* p = params->CreateParam(ftUnknown, "P", ptInput);
    p->SetValue(value);
    EXPECT_EQ(p->DataType(), type) << VarToStr(value);
    // Holds for the Null() row too: assigning null binds the parameter, although its type stays
    // ftUnknown.
    EXPECT_TRUE(p->Bound());
    EXPECT_EQ(p->IsNull(), value.IsNull());
    p->Free();
  }
  // A typed parameter converts the value to its type; a new type converts what it holds.
  TParam* p = params->CreateParam(ftInteger, "N", ptInput);
  p->SetValue(Variant("42"));
  EXPECT_EQ(p->Value().VType(), varInteger);
  EXPECT_EQ(p->AsInteger(), 42);
  // Changing the type converts the held integer 42 to the text "42" instead of dropping it.
  p->SetDataType(ftString);
  EXPECT_EQ(p->Value().VType(), varString);
  EXPECT_EQ(p->AsString(), "42");
  // Text that is no number cannot be converted, so the assignment throws; a separate parameter is
  // used here and p keeps its value for the checks below.
  EXPECT_THROW(params->CreateParam(ftInteger, "X", ptInput)->SetValue(Variant("abc")), Exception);
  // Typed writes set the type; reads of null give zero values.
  p->SetAsDate(EncodeDate(2024, 1, 2));
  EXPECT_EQ(p->DataType(), ftDate);
  // Clearing removes the value but not the type, so the parameter is still ftDate afterwards.
  p->Clear();
  EXPECT_TRUE(p->IsNull());
  EXPECT_EQ(p->DataType(), ftDate);
  EXPECT_EQ(p->AsInteger(), 0);
  EXPECT_EQ(p->AsString(), "");
  params->Free();
}

TEST(ParamsTest, LookupByNameAssignAndStreams) {
  auto* params = New<TParams>();
  params->CreateParam(ftString, "NAME", ptInput)->SetAsString("Ёж");
  // A direction and size other than the usual ones, so that the copy made further down can be seen
  // to carry them over.
  params->CreateParam(ftInteger, "ORDER", ptInputOutput)->SetSize(999);
  EXPECT_EQ(params->ParamByName("name")->AsString(), "Ёж");
  EXPECT_EQ(params->FindParam("nope"), nullptr);
  try {
    params->ParamByName("NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'NOPE' not found");
  }
  // Names separated by semicolons pair with the array elements by position. The read below asks
  // for them in the opposite order, showing that values follow the names given and not the order
  // of the list.
  params->SetParamValues("NAME;ORDER", VarArrayOf({Variant("Ель"), Variant(3)}));
  const Variant v = params->ParamValues("ORDER;NAME");
  EXPECT_EQ(v[0].AsInteger(), 3);
  EXPECT_EQ(v[1].AsString(), "Ель");

  auto* copy = New<TParams>();
  copy->Assign(params);
  EXPECT_TRUE(copy->IsEqual(params));
  EXPECT_EQ(copy->ParamByName("ORDER")->ParamType(), ptInputOutput);
  EXPECT_EQ(copy->ParamByName("ORDER")->Size(), 999);
  // Changing the copy leaves the source as it was, so the two differ until AssignValues brings the
  // source's values over again.
  copy->ParamByName("NAME")->SetAsString("другое");
  EXPECT_FALSE(copy->IsEqual(params));
  copy->AssignValues(params);
  EXPECT_TRUE(copy->IsEqual(params));

  // Seven bytes: two control characters, a space and the word blob, checking that binary content
  // is loaded unchanged.
  auto* stream = New<TStringStream>(std::string("\x01\x02 blob", 7));
  TParam* blob = copy->CreateParam(ftUnknown, "B", ptInput);
  blob->LoadFromStream(stream, ftBlob);
  EXPECT_EQ(blob->DataType(), ftBlob);
  EXPECT_EQ(blob->AsBlob(), std::string("\x01\x02 blob", 7));
  // Loading does not take over the stream; the caller still frees it.
  stream->Free();
  EXPECT_EQ(GetEnumProp(blob, "ParamType"), "ptInput");
  EXPECT_EQ(GetEnumProp(blob, "DataType"), "ftBlob");
  copy->Free();
  params->Free();
}

TEST(ParamsTest, ParamTakesAFieldsTypeAndValue) {
  auto* root = New<TComponent>(nullptr);
  TMemDataSet* people = MakePeople(root, 2);
  auto* params = New<TParams>();
  // Created without a name or type, so both can be seen to come from the field in AssignField.
  TParam* p = params->CreateParam(ftUnknown, "", ptInput);
  p->AssignField(people->FieldByName("DAY"));
  EXPECT_EQ(p->Name(), "DAY");
  EXPECT_EQ(p->DataType(), ftDate);
  EXPECT_EQ(p->AsDateTime(), EncodeDate(2024, 1, 2));
  // Assigning a second field replaces the earlier type as well as the value: ftDate becomes
  // ftString.
  p->Assign(people->FieldByName("NAME"));
  EXPECT_EQ(p->DataType(), ftString);
  EXPECT_EQ(p->AsString(), "Имя 1");
  // The record has to be in edit state before a field can be written; the later Cancel drops the
  // change.
  people->Edit();
  p->SetAsString("Из параметра");
  people->FieldByName("NAME")->Assign(p);
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Из параметра");
  people->Cancel();
  params->Free();
  root->Free();
}

// A detail dataset that loads the orders of its CITY parameter when it opens, as a query would.
class TOrders : public TJournalDataSet {
  QOR_CLASS(TOrders, TJournalDataSet)
  explicit TOrders(TComponent* AOwner) : TJournalDataSet(AOwner) {
    FieldDefs()->Add("CITY", ftString, 20);
    FieldDefs()->Add("NO", ftInteger);
    // The name matches the master's CITY field, which is how the value is found; the type is left
    // open.
    Params()->CreateParam(ftUnknown, "CITY", ptInput);
  }

 protected:
  bool ReadsRowsOnOpen() const override { return true; }
  void InternalOpen() override {
    // The inherited open comes first, because the rows below are appended to the dataset it opens.
    TJournalDataSet::InternalOpen();
    // Read on each opening, so reopening with another city gives another set of rows. With
    // "Москва" the loop appends orders 1 and 3.
    const std::string city = Params()->ParamByName("CITY")->AsString();
    const std::pair<const char*, int> all[] = {{"Москва", 1}, {"Тверь", 2}, {"Москва", 3}, {"Тула", 4}};
    for (const auto& [c, no] : all)
      if (city == c) AppendRowValues({Variant(c), Variant(no)});
  }
};

// The test moves or edits only the master and then reads the detail. Rows enter the detail only in
// InternalOpen, so each new set of numbers shows that the link ran the opening again with the
// current city.
TEST(MasterDetailTest, DetailFollowsTheMasterRecordThroughItsParameters) {
  auto* root = New<TComponent>(nullptr);
  auto* cities = New<TMemDataSet>(root);
  cities->FieldDefs()->Add("CITY", ftString, 20);
  cities->CreateDataSet();
  for (const char* c : {"Москва", "Тверь", "Омск"}) cities->AppendRowValues({Variant(c)});
  cities->First();
  auto* src = New<TDataSource>(root);
  src->SetDataSet(cities);
  auto* orders = New<TOrders>(root);
  SetObjectProp(orders, "DataSource", src);  // by name, as forms and scripts set it
  EXPECT_EQ(orders->DataSource(), src);
  orders->Open();
  // Rewinds and walks the detail on every call, so each check sees the rows loaded at that moment.
  auto numbers = [&] {
    std::vector<int> out;
    for (orders->First(); !orders->Eof(); orders->Next()) out.push_back(orders->FieldByName("NO")->AsInteger());
    return out;
  };
  EXPECT_EQ(numbers(), (std::vector<int>{1, 3}));
  EXPECT_FALSE(orders->Params()->ParamByName("CITY")->Bound());  // taken from the master, not bound
  cities->Next();
  EXPECT_EQ(numbers(), (std::vector<int>{2}));
  cities->Next();
  // Омск has no orders: the detail becomes empty rather than keeping the rows of Тверь.
  EXPECT_TRUE(orders->IsEmpty());
  // A change of the master's record (after its post) refreshes too.
  cities->Edit();
  // The master still stands on Омск; once posted as Тула, the same record selects order 4.
  cities->FieldByName("CITY")->SetAsString("Тула");
  cities->Post();
  EXPECT_EQ(numbers(), (std::vector<int>{4}));
  // A bound parameter is left alone.
  orders->Params()->ParamByName("CITY")->SetAsString("Москва");
  cities->First();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 3}));
  // The master may not be fed by its own detail.
  auto* detailSrc = New<TDataSource>(root);
  detailSrc->SetDataSet(orders);
  // The detail already takes its values from cities, so this link would close a loop of two
  // datasets; the next line tries the shorter loop, a dataset feeding itself.
  EXPECT_THROW(cities->SetDataSource(detailSrc), EDatabaseError);
  EXPECT_THROW(orders->SetDataSource(detailSrc), EDatabaseError);
  // Freeing the master's data source unlinks the detail.
  src->Free();
  EXPECT_EQ(orders->DataSource(), nullptr);
  EXPECT_TRUE(orders->Active());
  root->Free();
}

}  // namespace
}  // namespace qor::test
