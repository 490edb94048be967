// The in-memory dataset: client-side index, sequenced positions, bulk loads and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/datetime.h"
#include "tests/db/fixtures.h"
#include "tests/testing/errors.h"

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

TEST_F(MemDataSetTest, TextsOfEveryScriptSortAsCompareTextOrdersThemLoadedOrPosted) {
  // ASCII, Russian with ё, other Cyrillic, Latin and Greek letters, a CJK one, bad bytes, prefixes,
  // equal texts in other letter case (they keep the order of arrival).
  const std::vector<std::string> texts = {
      "я", "a b", "Ё", "", "ab", "é", "A", "ж", "\xFF", "ѐ", "α", "abc", "е", "中", "z", "a\xFF",
      "Я", "~", "Ѐ", "ё", "a", "É", "ђ", "ЕЖ", "еж", "a\x01", "Ω", "жа"};
  auto expected = [](std::vector<std::string> v) {
    std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return v;
  };
  for (const auto& t : texts) ds->AppendRowValues({Variant(t), Variant(1.0)});
  ds->SetIndexFieldNames("NAME");
  EXPECT_EQ(Names(), expected(texts));
  ds->EmptyDataSet();
  // Posted one by one into the index, from the far end of the list.
  std::vector<std::string> posted(texts.rbegin(), texts.rend());
  for (const auto& t : posted) {
    ds->Append();
    ds->FieldByName("NAME")->SetAsString(t);
    ds->Post();
  }
  EXPECT_EQ(Names(), expected(posted));
}

TEST_F(MemDataSetTest, NaNSortsAfterInfinityWhenLoadedAndWhenPosted) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double x : {nan, 1.0, inf, -inf, -nan}) ds->AppendRowValues({Variant("x"), Variant(x)});
  ds->SetIndexFieldNames("AMOUNT");
  auto order = [&] {
    std::string out;
    for (ds->First(); !ds->Eof(); ds->Next()) out += ds->FieldByName("N")->AsString() + " ";
    return out;
  };
  EXPECT_EQ(order(), "4 2 3 1 5 ");
  // Posted records land where a fresh sort would put them.
  for (double x : {2.0, nan, inf}) {
    ds->Append();
    ds->FieldByName("AMOUNT")->SetAsFloat(x);
    ds->Post();
  }
  EXPECT_EQ(order(), "4 2 6 3 8 1 5 7 ");
  ds->SetIndexFieldNames("AMOUNT DESC");
  EXPECT_EQ(order(), "1 5 7 3 8 6 2 4 ");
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

// A value loaded in its native form is stored as AppendRowValues stores its Variant: into a field
// of its own type as it is, into any other converted (or refused) alike.
TEST(MemDataSetLoadTest, ValuesLoadedOneByOneStoreAsTheirVariantsDo) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  const std::pair<const char*, TFieldType> fields[] = {{"S", ftString},  {"I", ftInteger}, {"L", ftLargeint},
                                                       {"F", ftFloat},   {"D", ftDate},    {"C", ftBCD},
                                                       {"B", ftBoolean}, {"A", ftAutoInc}, {"T", ftString}};
  auto make = [&] {
    auto* ds = New<TMemDataSet>(root.get());
    for (const auto& [name, type] : fields) ds->FieldDefs()->Add(name, type, type == ftString ? 30 : 0);
    ds->CreateDataSet();
    return ds;
  };
  struct Case {
    const char* What;
    Variant Value;
    std::function<void(TMemDataSet*, int)> Load;
  };
  const double day = EncodeDate(2024, 2, 29);
  const Case cases[] = {
      {"integer", Variant(42), [](TMemDataSet* d, int i) { d->LoadInteger(i, 42); }},
      {"large integer", Variant(std::int64_t(5000000000)), [](TMemDataSet* d, int i) { d->LoadLargeint(i, 5000000000); }},
      {"float", Variant(2.5), [](TMemDataSet* d, int i) { d->LoadFloat(i, 2.5); }},
      {"date", Variant::FromDateTime(day), [&](TMemDataSet* d, int i) { d->LoadDateTime(i, day); }},
      {"currency", Variant::Currency(12345), [](TMemDataSet* d, int i) { d->LoadCurrency(i, 12345); }},
      {"boolean", Variant(true), [](TMemDataSet* d, int i) { d->LoadBoolean(i, true); }},
      {"number text", Variant("7"), [](TMemDataSet* d, int i) { d->LoadText(i, "7"); }},
      {"other text", Variant("абв"), [](TMemDataSet* d, int i) { d->LoadText(i, "абв"); }},
      {"null", Null(), [](TMemDataSet* d, int i) { d->LoadValue(i, Null()); }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < int(std::size(fields)); ++i) {
      SCOPED_TRACE(std::string(c.What) + " into " + fields[i].first);
      TMemDataSet* native = make();
      TMemDataSet* variant = make();
      const std::string nativeError = ErrorOf<Exception>([&] {
        native->BeginLoadRow();
        c.Load(native, i);
        native->EndLoadRow();
      });
      std::vector<Variant> values(std::size(fields), Null());
      values[std::size_t(i)] = c.Value;
      const std::string variantError = ErrorOf<Exception>([&] { variant->AppendRowValues(values); });
      EXPECT_EQ(nativeError, variantError);
      ASSERT_EQ(native->RecordCount(), variant->RecordCount());
      if (native->RecordCount() == 0) continue;
      native->First();
      variant->First();
      for (int k = 0; k < int(std::size(fields)); ++k) {
        EXPECT_EQ(native->Fields()->Fields(k)->IsNull(), variant->Fields()->Fields(k)->IsNull()) << fields[k].first;
        // A value no date holds fails to show alike.
        auto text = [&](TMemDataSet* d) {
          std::string t;
          const std::string error = ErrorOf<Exception>([&] { t = d->Fields()->Fields(k)->AsString(); });
          return error == "no exception" ? t : error;
        };
        EXPECT_EQ(text(native), text(variant)) << fields[k].first;
      }
    }
  }
  // Values of other types made into texts for two text fields of one record keep apart.
  TMemDataSet* ds = make();
  ds->AppendRowValues({Variant(12), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Variant(std::int64_t(34))});
  ds->BeginLoadRow();
  ds->LoadInteger(0, 56);
  ds->LoadFloat(8, 7.5);
  EXPECT_THROW(ds->LoadInteger(9, 1), EDatabaseError);
  ds->EndLoadRow();
  ds->First();
  EXPECT_EQ(ds->FieldByName("S")->AsString() + " " + ds->FieldByName("T")->AsString(), "12 34");
  EXPECT_EQ(ds->FieldByName("A")->AsInteger(), 1);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("S")->AsString() + " " + ds->FieldByName("T")->AsString(), "56 " + VarToStr(Variant(7.5)));
  EXPECT_EQ(ds->FieldByName("A")->AsInteger(), 2);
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

// A detail keeps its own records when its master moves; with MasterFields it shows those of the
// master's record, and a new record takes the master's values.
TEST_F(MemDataSetTest, ADetailKeepsItsRecordsAndShowsThoseOfTheMastersRecord) {
  auto* master = New<TMemDataSet>(root);
  master->FieldDefs()->Add("AMOUNT", ftFloat);
  master->AppendRowValues({Variant(1.0)});
  master->AppendRowValues({Variant(2.0)});
  master->AppendRowValues({Variant(5.0)});
  master->First();
  auto* src = New<TDataSource>(root);
  src->SetDataSet(master);
  Load();
  ds->SetDataSource(src);
  master->Next();
  EXPECT_EQ(ds->RecordCount(), 6) << "the records stay when the master moves";

  ds->SetMasterFields("AMOUNT");
  EXPECT_EQ(Names(), (std::vector<std::string>{"ёж", "Ежевика", "Ёлка"}));
  master->First();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Яна", "абрикос"}));
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Слива");
  EXPECT_EQ(ds->FieldByName("AMOUNT")->AsFloat(), 1.0);
  ds->Post();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Яна", "абрикос", "Слива"}));
  master->Last();
  EXPECT_TRUE(ds->IsEmpty()) << "no record of the master's third";
  ds->SetMasterFields("");
  EXPECT_EQ(ds->RecordCount(), 7);

  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { ds->SetMasterFields("NAME"); }),
            "Field 'NAME' not found in the dataset or its master");
  EXPECT_EQ(ds->MasterFields(), "");
  EXPECT_EQ(ds->RecordCount(), 7);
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

namespace qor::test {
namespace {

// Random inserts, edits, deletes and jumps under an index and a filter, checked after every step
// against a plain model: the order, the positions and the bookmarks must always agree.
TEST(MemDataSetModelTest, IndexFilterPositionsAndBookmarksStayConsistentUnderRandomEdits) {
  auto* root = New<TComponent>(nullptr);
  auto* ds = New<TMemDataSet>(root);
  ds->FieldDefs()->Add("K", ftInteger);
  ds->FieldDefs()->Add("ID", ftInteger);
  ds->CreateDataSet();
  ds->OnFilterRecord =
      Handler<TFilterRecordEvent>([](TDataSet* d, bool& accept) { accept = d->FieldByName("K")->AsInteger() % 5 != 0; });
  std::uint32_t seed = 12345;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  struct Rec {
    int k, id;
  };
  std::vector<Rec> model;  // in arrival order
  std::vector<std::pair<int, TBookmark>> marks;
  int nextId = 0;
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const bool indexed = (step / 150) % 2 == 1;
    const bool filtered = (step / 75) % 2 == 1;
    if (ds->Filtered() != filtered) ds->SetFiltered(filtered);
    if ((ds->IndexFieldNames() == "K DESC") != indexed) ds->SetIndexFieldNames(indexed ? "K DESC" : "");
    const int op = rnd(10);
    if (op < 4 || ds->IsEmpty()) {
      const int k = rnd(40), id = nextId++;
      if (op % 2 == 0 || ds->IsEmpty()) {
        ds->AppendRecord({Variant(k), Variant(id)});
        model.push_back({k, id});
      } else {
        const int before = ds->FieldByName("ID")->AsInteger();
        ds->InsertRecord({Variant(k), Variant(id)});
        auto it = std::find_if(model.begin(), model.end(), [&](const Rec& r) { return r.id == before; });
        model.insert(it, {k, id});
      }
      if (ds->FieldByName("ID")->AsInteger() == id) marks.emplace_back(id, ds->GetBookmark());
    } else if (op < 6) {
      const int id = ds->FieldByName("ID")->AsInteger(), k = rnd(40);
      ds->Edit();
      ds->FieldByName("K")->SetAsInteger(k);
      ds->Post();
      for (Rec& r : model)
        if (r.id == id) r.k = k;
    } else if (op < 8) {
      const int id = ds->FieldByName("ID")->AsInteger();
      ds->Delete();
      model.erase(std::find_if(model.begin(), model.end(), [&](const Rec& r) { return r.id == id; }));
    } else {
      ds->SetRecNo(1 + rnd(std::max(1, ds->RecordCount())));
    }
    // The expected view: arrival order, stably sorted by K descending when indexed, filtered.
    std::vector<Rec> view = model;
    if (indexed) std::stable_sort(view.begin(), view.end(), [](const Rec& a, const Rec& b) { return a.k > b.k; });
    if (filtered) view.erase(std::remove_if(view.begin(), view.end(), [](const Rec& r) { return r.k % 5 == 0; }), view.end());
    ASSERT_EQ(ds->RecordCount(), int(view.size()));
    const int current = ds->IsEmpty() ? -1 : ds->FieldByName("ID")->AsInteger();
    std::vector<int> got;
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
      got.push_back(ds->FieldByName("ID")->AsInteger());
      ASSERT_EQ(ds->RecNo(), int(got.size()));
    }
    std::vector<int> want;
    for (const Rec& r : view) want.push_back(r.id);
    ASSERT_EQ(got, want);
    for (const auto& [id, bm] : marks) {
      const bool visible = std::find(want.begin(), want.end(), id) != want.end();
      ASSERT_EQ(ds->BookmarkValid(bm), visible) << id;
      if (visible) {
        ds->GotoBookmark(bm);
        ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), id);
      }
    }
    if (current >= 0 && std::find(want.begin(), want.end(), current) != want.end()) {
      ASSERT_TRUE(ds->Locate("ID", Variant(current), {}));
    }
    ds->EnableControls();
  }
  root->Free();
}

// Thousands of records: inserts piling up at one place and deletes emptying whole stretches,
// checked against a plain model, with and without an index. The text index mixes short names with
// long ones that share their first letters, so records are placed both by their packed keys and
// by the texts themselves.
TEST(MemDataSetModelTest, ManyRecordsKeepTheirOrderAndPositionsUnderPilesOfEdits) {
  auto text = [](int k) {
    return (k % 3 == 0 ? std::string() : std::string(k % 3 == 1 ? "Общее начало имени " : "ОБЩЕЕ начало имени ")) +
           std::to_string(k % 11);
  };
  for (const char* index : {"", "K", "T;K DESC"}) {
    SCOPED_TRACE(index);
    const bool byText = index[0] == 'T';
    auto* root = New<TComponent>(nullptr);
    auto* ds = New<TMemDataSet>(root);
    ds->FieldDefs()->Add("K", ftInteger);
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("T", ftString, 40);
    ds->CreateDataSet();
    struct Rec {
      int k, id;
    };
    std::vector<Rec> model;
    int nextId = 0;
    for (int i = 0; i < 5000; ++i) {
      model.push_back({(i * 7919) % 97, nextId});
      ds->AppendRowValues({Variant(model.back().k), Variant(nextId++), Variant(text(model.back().k))});
    }
    ds->SetIndexFieldNames(index);
    auto expected = [&] {
      std::vector<Rec> v = model;
      if (byText)
        std::stable_sort(v.begin(), v.end(), [&](const Rec& a, const Rec& b) {
          const int c = CompareText(text(a.k), text(b.k));
          return c != 0 ? c < 0 : a.k > b.k;
        });
      else if (*index)
        std::stable_sort(v.begin(), v.end(), [](const Rec& a, const Rec& b) { return a.k < b.k; });
      std::vector<int> ids;
      for (const Rec& r : v) ids.push_back(r.id);
      return ids;
    };
    auto check = [&] {
      const std::vector<int> want = expected();
      ASSERT_EQ(ds->RecordCount(), int(want.size()));
      std::vector<int> got;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        got.push_back(ds->FieldByName("ID")->AsInteger());
        ASSERT_EQ(ds->RecNo(), int(got.size()));
      }
      ASSERT_EQ(got, want);
      for (int p : {1, int(want.size()) / 2, int(want.size())}) {
        ds->SetRecNo(p);
        ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), want[std::size_t(p - 1)]);
      }
    };
    ds->DisableControls();
    // 3,000 records inserted at one place: one stretch of the order grows.
    for (int i = 0; i < 3000; ++i) {
      ds->SetRecNo(2500);
      const int before = ds->FieldByName("ID")->AsInteger();
      const int k = *index ? 50 : i;
      ds->InsertRecord({Variant(k), Variant(nextId), Variant(text(k))});
      model.insert(std::find_if(model.begin(), model.end(), [&](const Rec& r) { return r.id == before; }),
                   {k, nextId++});
    }
    check();
    // 4,000 deleted one by one from the 1,000th on: whole stretches empty.
    ds->SetRecNo(1000);
    for (int i = 0; i < 4000; ++i) {
      const int id = ds->FieldByName("ID")->AsInteger();
      ds->Delete();
      model.erase(std::find_if(model.begin(), model.end(), [&](const Rec& r) { return r.id == id; }));
    }
    check();
    // Edits move records through the index.
    for (int i = 0; i < 200; ++i) {
      ds->SetRecNo(1 + (i * 37) % ds->RecordCount());
      const int id = ds->FieldByName("ID")->AsInteger(), k = (i * 13) % 97;
      ds->Edit();
      ds->FieldByName("K")->SetAsInteger(k);
      ds->FieldByName("T")->SetAsString(text(k));
      ds->Post();
      for (Rec& r : model)
        if (r.id == id) r.k = k;
    }
    check();
    ds->EnableControls();
    root->Free();
  }
}

}  // namespace
}  // namespace qor::test
