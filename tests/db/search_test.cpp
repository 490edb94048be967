// Locate and Lookup with compound keys, calculated and lookup fields.
#include <gtest/gtest.h>

#include "tests/db/fixtures.h"

namespace qor::test {
namespace {

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TJournalDataSet>(root);
    ds->FieldDefs()->Add("CITY", ftString, 20);
    ds->FieldDefs()->Add("CODE", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 30);
    ds->CreateDataSet();
    ds->AppendRowValues({Variant("Москва"), Variant(1), Variant("Ёлкин")});
    ds->AppendRowValues({Variant("Москва"), Variant(2), Variant("Иванов")});
    ds->AppendRowValues({Variant("Тверь"), Variant(1), Variant("Петров")});
    ds->AppendRowValues({Variant("Тверь"), Variant(2), Null()});
    ds->First();
  }
  void TearDown() override { root->Free(); }
  int Code() { return ds->FieldByName("CODE")->AsInteger(); }
  std::string City() { return ds->FieldByName("CITY")->AsString(); }
  TComponent* root;
  TJournalDataSet* ds;
};

TEST_F(SearchTest, LocateFindsCompoundKeysWithTheClassicOptions) {
  struct Case {
    const char* keys;
    Variant values;
    TLocateOptions options;
    bool found;
    int recNo;
  };
  const Case cases[] = {
      {"CITY;CODE", VarArrayOf({Variant("Тверь"), Variant(2)}), {}, true, 4},
      {"CITY;CODE", VarArrayOf({Variant("Тверь"), Variant(3)}), {}, false, 0},
      {"city", Variant("ТВЕРЬ"), {}, false, 0},
      {"CITY", Variant("ТВЕРЬ"), {loCaseInsensitive}, true, 3},
      {"NAME", Variant("Ив"), {loPartialKey}, true, 2},
      {"NAME", Variant("ёл"), TLocateOptions{loPartialKey, loCaseInsensitive}, true, 1},
      {"NAME", Variant("Ёлкин Н"), {loPartialKey}, false, 0},
      {"NAME", Null(), {}, true, 4},
      {"CODE", Variant("2"), {}, true, 2},
      {"CODE;NAME", VarArrayOf({Variant(1), Variant("Петров")}), {}, true, 3},
      // What an incremental search types: partial, case-blind, the key folded once.
      {"NAME", Variant("иВА"), TLocateOptions{loPartialKey, loCaseInsensitive}, true, 2},
      {"NAME", Variant("п"), TLocateOptions{loPartialKey, loCaseInsensitive}, true, 3},
      {"NAME", Variant("ПЕТРОВЫ"), TLocateOptions{loPartialKey, loCaseInsensitive}, false, 0},
      {"NAME", Variant("ПЕТРОВ"), {loCaseInsensitive}, true, 3},
      {"NAME", Variant("ПЕТРО"), {loCaseInsensitive}, false, 0},
      {"NAME", Variant("ел"), TLocateOptions{loPartialKey, loCaseInsensitive}, false, 0},  // Е is not Ё
      {"NAME", Variant(""), TLocateOptions{loPartialKey, loCaseInsensitive}, true, 1},
      {"NAME", Variant("\xFF"), TLocateOptions{loPartialKey, loCaseInsensitive}, false, 0},
      {"CITY;NAME", VarArrayOf({Variant("тВ"), Variant("пЕт")}), TLocateOptions{loPartialKey, loCaseInsensitive}, true, 3},
      {"CITY;NAME", VarArrayOf({Variant("тВ"), Variant("и")}), TLocateOptions{loPartialKey, loCaseInsensitive}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + std::string(" ") + VarToStr(c.values.IsArray() ? c.values[0] : c.values));
    ds->First();
    EXPECT_EQ(ds->Locate(c.keys, c.values, c.options), c.found);
    EXPECT_EQ(ds->RecNo(), c.found ? c.recNo : 1);  // not found: the position stays
    // The framework's own scan, for cursors without a search of their own, agrees.
    ds->First();
    EXPECT_EQ(ds->TDataSet::Locate(c.keys, c.values, c.options), c.found);
    EXPECT_EQ(ds->RecNo(), c.found ? c.recNo : 1);
    if (c.options.Empty()) {
      EXPECT_EQ(ds->TDataSet::Lookup(c.keys, c.values, "NAME").IsNull(), !c.found || ds->FieldByName("NAME")->IsNull());
    }
  }
  EXPECT_THROW(ds->Locate("CITY;CODE", Variant("Тверь"), {}), EDatabaseError);
  EXPECT_THROW(ds->Locate("NOPE", Variant(1), {}), EDatabaseError);
}

// A text search keeps the first bytes of the field it read; every change of the records, their
// order or the view makes it read them again. After each change the searches agree with the
// framework's scan, the searched field switching between keys.
TEST_F(SearchTest, KeptHeadsOfATextFieldFollowEveryChange) {
  ds->AppendRowValues({Variant("Тверь"), Variant(3), Variant("Константинопольский А")});
  ds->AppendRowValues({Variant("Тверь"), Variant(4), Variant("Константинопольский Б")});
  const TLocateOptions partial{loPartialKey, loCaseInsensitive};
  const struct {
    const char* field;
    const char* key;
    TLocateOptions options;
  } keys[] = {
      {"NAME", "сид", partial},
      {"NAME", "ИВА", partial},
      {"NAME", "ёл", partial},
      {"NAME", "константинопольский б", partial},  // past the first sixteen bytes
      {"NAME", "Константинопольский А", {}},
      {"NAME", "КОНСТАНТИНОПОЛЬСКИЙ А", {loCaseInsensitive}},
      {"NAME", "Андреев", {}},
      {"NAME", "", partial},
      {"CITY", "тв", partial},
      {"NAME", "п", partial},
      {"CITY", "Москва", {}},
  };
  const auto agree = [&](const std::string& after) {
    for (const auto& k : keys) {
      SCOPED_TRACE(after + ": " + k.field + " " + k.key);
      ds->First();
      const bool found = ds->Locate(k.field, Variant(k.key), k.options);
      const int at = ds->RecNo();
      ds->First();
      EXPECT_EQ(ds->TDataSet::Locate(k.field, Variant(k.key), k.options), found);
      EXPECT_EQ(ds->RecNo(), at);
      if (k.options.Empty()) {
        EXPECT_EQ(VarToStr(ds->Lookup(k.field, Variant(k.key), "CODE")),
                  VarToStr(ds->TDataSet::Lookup(k.field, Variant(k.key), "CODE")));
      }
    }
    // Read every record's head of the name again before the next change.
    EXPECT_FALSE(ds->Locate("NAME", Variant("нет такого"), partial));
  };
  const auto setName = [&](const char* from, const char* to) {
    ASSERT_TRUE(ds->Locate("NAME", Variant(from), {}));
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString(to);
    ds->Post();
  };
  agree("start");
  setName("Иванов", "Сидоров");
  agree("an edit");
  ds->First();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("Андреев");
  ds->Post();
  agree("an insert");
  ASSERT_TRUE(ds->Locate("NAME", Variant("Петров"), {}));
  ds->Delete();
  agree("a delete");
  ds->SetIndexFieldNames("NAME DESC");
  agree("a sort");
  setName("Андреев", "Иванова");
  agree("an edit that moves the record");
  ds->OnFilterRecord = Handler<TFilterRecordEvent>(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("CODE")->AsInteger() != 2; });
  ds->SetFiltered(true);
  agree("a filter");
  setName("Ёлкин", "Сидоренко");
  agree("an edit under the filter");
  ds->SetFiltered(false);
  ds->SetIndexFieldNames("");
  agree("no filter and no sort");
  ds->EmptyDataSet();
  ds->AppendRowValues({Variant("Москва"), Variant(1), Variant("Иванов")});
  ds->AppendRowValues({Variant("Тверь"), Variant(2), Variant("Сидоров")});
  agree("new records");
  ds->Close();
  ds->Open();
  agree("reopened");
}

// Scans compare a text field's stored bytes where they lie: what is lent is what AsString reads,
// in every state the scan may meet.
TEST_F(SearchTest, PeekTextLendsWhatAsStringReads) {
  TField* name = ds->FieldByName("NAME");
  auto peek = [&](std::string& text) {
    std::string_view v;
    bool null = false;
    if (!name->PeekText(v, null)) return std::string("not lent");
    text = std::string(v);
    return std::string(null ? "null" : "text");
  };
  std::string text;
  EXPECT_EQ(peek(text), "text");
  EXPECT_EQ(text, "Ёлкин");
  ds->Last();
  EXPECT_EQ(peek(text), "null");
  ds->First();
  ds->Edit();
  name->SetAsStringValue("Ёлкина");
  EXPECT_EQ(peek(text), "text");
  EXPECT_EQ(text, "Ёлкина");  // the edited value, not the stored one
  ds->Cancel();
  ds->Append();
  EXPECT_EQ(peek(text), "null");
  name->SetAsStringValue("Новиков");
  EXPECT_EQ(peek(text), "text");
  EXPECT_EQ(text, "Новиков");
  ds->Cancel();
  std::string_view v;
  bool null = false;
  EXPECT_FALSE(ds->FieldByName("CODE")->PeekText(v, null));  // not a text: read the value
  // A partial, case-blind search passes the null name, then finds the text written in its place.
  const TLocateOptions partial{loPartialKey, loCaseInsensitive};
  ds->First();
  EXPECT_FALSE(ds->Locate("NAME", Variant("сИД"), partial));
  ds->Last();
  ds->Edit();
  name->SetAsStringValue("Сидоров");
  ds->Post();
  ds->First();
  EXPECT_TRUE(ds->Locate("NAME", Variant("сИД"), partial));
  EXPECT_EQ(ds->RecNo(), 4);
}

TEST_F(SearchTest, LocateScrollsOnceAndLookupDoesNotMove) {
  ds->Journal.clear();
  ASSERT_TRUE(ds->Locate("NAME", Variant("Петров"), {}));
  EXPECT_EQ(ds->Journal, (std::vector<std::string>{"DoBeforeScroll", "DoAfterScroll"}));
  ds->Journal.clear();
  const Variant r = ds->Lookup("CITY;CODE", VarArrayOf({Variant("Москва"), Variant(2)}), "NAME;CODE");
  ASSERT_TRUE(r.IsArray());
  EXPECT_EQ(r[0].AsString(), "Иванов");
  EXPECT_EQ(r[1].AsInteger(), 2);
  EXPECT_EQ(ds->Lookup("CODE", Variant(1), "NAME").AsString(), "Ёлкин");
  EXPECT_TRUE(ds->Lookup("CODE", Variant(9), "NAME").IsNull());
  EXPECT_TRUE(ds->Journal.empty());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Петров");
}

TEST_F(SearchTest, CalculatedFieldAddedToAnOpenDatasetIsComputedForEveryRecord) {
  auto* calc = New<TStringField>(root);
  calc->SetFieldName("TITLE");
  calc->SetSize(60);
  calc->SetFieldKind(fkCalculated);
  int calls = 0;
  ds->OnCalcFields = Handler<TDataSetNotifyEvent>([&](TDataSet* d) {
    ++calls;
    EXPECT_EQ(d->State(), dsCalcFields);
    d->FieldByName("TITLE")->SetAsString(d->FieldByName("CITY")->AsString() + "/" + d->FieldByName("CODE")->AsString());
  });
  calc->SetDataSet(ds);  // while open
  EXPECT_GT(calls, 0);
  std::vector<std::string> titles;
  for (ds->First(); !ds->Eof(); ds->Next()) titles.push_back(calc->AsString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Москва/1", "Москва/2", "Тверь/1", "Тверь/2"}));
  EXPECT_EQ(calc->FieldNo(), -1);
  EXPECT_FALSE(calc->CanModify());
  // Outside the calculation the field is read-only; a data field change recalculates at once.
  ds->First();
  ds->Edit();
  EXPECT_THROW(calc->SetAsString("x"), EDatabaseError);
  ds->FieldByName("CODE")->SetAsInteger(7);
  EXPECT_EQ(calc->AsString(), "Москва/7");
  ds->Cancel();
  EXPECT_EQ(calc->AsString(), "Москва/1");
  // Locate works on it too.
  EXPECT_TRUE(ds->Locate("TITLE", Variant("Тверь/2"), {}));
  EXPECT_EQ(ds->RecNo(), 4);
  calc->Free();  // leaves the open dataset
  EXPECT_EQ(ds->FindField("TITLE"), nullptr);
  EXPECT_EQ(ds->FieldByName("CODE")->AsInteger(), 2);
}

TEST_F(SearchTest, LookupFieldShowsTheOtherDatasetsValueAndWritesTheKeys) {
  auto* orders = New<TMemDataSet>(root);
  orders->FieldDefs()->Add("NO", ftInteger);
  orders->FieldDefs()->Add("CITY", ftString, 20);
  orders->FieldDefs()->Add("CODE", ftInteger);
  orders->CreateDataSet();
  orders->AppendRowValues({Variant(10), Variant("Тверь"), Variant(1)});
  orders->AppendRowValues({Variant(11), Variant("Москва"), Variant(2)});
  orders->AppendRowValues({Variant(12), Null(), Variant(2)});
  auto* who = New<TStringField>(root);
  who->SetFieldName("WHO");
  who->SetFieldKind(fkLookup);
  who->SetKeyFields("CITY;CODE");
  who->SetLookupDataSet(ds);
  who->SetLookupKeyFields("CITY;CODE");
  who->SetLookupResultField("NAME");
  who->SetDataSet(orders);
  std::vector<std::string> names;
  for (orders->First(); !orders->Eof(); orders->Next()) names.push_back(who->DisplayText());
  EXPECT_EQ(names, (std::vector<std::string>{"Петров", "Иванов", ""}));  // a null key finds nothing
  EXPECT_TRUE(who->CanModify());
  // Writing the display value writes the key fields it stands for.
  orders->First();
  orders->Edit();
  who->SetAsString("Ёлкин");
  EXPECT_EQ(orders->FieldByName("CITY")->AsString(), "Москва");
  EXPECT_EQ(orders->FieldByName("CODE")->AsInteger(), 1);
  EXPECT_EQ(who->AsString(), "Ёлкин");
  try {
    who->SetAsString("Никто");
    ADD_FAILURE() << "a name the lookup dataset lacks";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Value 'Никто' not found in the lookup dataset");
  }
  // An empty text (a cleared or pasted blank cell) refers to nothing.
  who->SetAsString("");
  EXPECT_TRUE(orders->FieldByName("CITY")->IsNull());
  EXPECT_TRUE(orders->FieldByName("CODE")->IsNull());
  orders->Post();
  EXPECT_EQ(GetObjectProp(who, "LookupDataSet"), ds);
  // The lookup dataset going away clears the link instead of leaving it dangling.
  ds->Free();
  EXPECT_EQ(who->LookupDataSet(), nullptr);
  orders->Refresh();
  EXPECT_TRUE(who->IsNull());
}

}  // namespace
}  // namespace qor::test
