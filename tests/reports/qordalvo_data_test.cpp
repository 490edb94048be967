/*
 * Exercises the data sources that reports read from: their typed fields, their record store,
 * skipping, saved positions and the list that finds them by name. Handle sources hold records of
 * their own, added as text or value by value, while query sources read a dataset given to them
 * through SetDataSet. Both are then walked with the same Open, First, Next and Eof calls. Two
 * small local classes take the place of a database query and of the script engine, so a test can
 * choose the rows and decide which of them are skipped. Each test owns its list through TAutoFree
 * and reaches the sources by plain pointers.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_data.h"

namespace qor {
namespace {

// A small IQueryControl adapter over the in-memory dataset: the dataset answers it itself.
class TQueryMemDataSet : public TMemDataSet, public IQueryControl {
  QOR_CLASS(TQueryMemDataSet, TMemDataSet)
 public:
  explicit TQueryMemDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  // Public so that a test can see whether text set through the interface arrived in this very
  // object.
  std::string SQL;
  std::string GetSQLText() override { return SQL; }
  void SetSQLText(const std::string& v) override { SQL = v; }
  // These calls have nothing to do here, since the rows are appended by the tests and no statement
  // is ever run.
  void SetParamCheck(bool) override {}
  void Prepare() override {}
  void ExecSQL() override {}
  void PrepareSQL() override {}
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// SetUp calls this before each query test, and the static flag keeps the class from being defined
// more than once in the process.
void DefineQueryMemDataSet() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  DefineClass<TQueryMemDataSet>().Implements<IQueryControl>();
}

// A skip expression without the script engine: an entry whose answer the test gives.
// Like the engine's entries, a component without reference counting: the holder frees it.
class TFakeEntry : public TComponent, public IEntryItem {
  QOR_CLASS(TFakeEntry, TComponent)
 public:
  explicit TFakeEntry(TComponent* AOwner) : TComponent(AOwner) {}
  // Must be set before the first Call, because calling an empty std::function throws.
  std::function<bool()> F;
  std::string GetCaption() override { return ""; }
  void SetCaption(const std::string&) override {}
  // Target and arguments are ignored; the answer comes from F alone and is handed back as a
  // boolean Variant.
  void Call(TObject*, std::span<Variant>, Variant& result) override { result = Variant(F()); }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// Wraps a C++ callback as compiled code that SetSkipExpr accepts. The callback is stored and run
// later, so whatever it captures by reference must live for as long as the source can still move
// through its records.
TCompileCode* FixedCode(std::function<bool()> f) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TFakeEntry>().Implements<IEntryItem>();
  }
  auto* e = New<TFakeEntry>(nullptr);
  e->F = std::move(f);
  auto* code = New<TCompileCode>();
  code->Entry = static_cast<IEntryItem*>(e);
  return code;
}

// Each field is added with size 10 whatever its type; an integer field still reports a DataSize of
// 4. The list keeps the source, so callers do not free the returned pointer.
TDalvoData* HandleSource(TDalvoDatas* list, std::initializer_list<std::pair<const char*, TFieldType>> fields) {
  TDalvoData* d = list->AddNamed("T", rdtHandle);
  for (auto [name, type] : fields) d->Fields->AddField(name, type, 10);
  return d;
}

// With no record to stand on, the source is at its beginning and its end at once, and its fields
// can still be read: they are null and convert to an empty text or 0.
TEST(HandleSources, EmptySourceOpensAtItsEnd) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = HandleSource(list.get(), {{"A", ftInteger}, {"B", ftString}});
  d->Open();
  EXPECT_TRUE(d->Active());
  EXPECT_TRUE(d->Bof());
  EXPECT_TRUE(d->Eof());
  EXPECT_TRUE(d->Fields->GetItem(0)->IsNull());
  EXPECT_EQ(d->Fields->GetItem(1)->AsString(), "");
  EXPECT_EQ(d->Fields->GetItem(0)->AsInteger(), 0);
  // A step past the end is harmless and leaves the source at its end.
  d->Next();
  EXPECT_TRUE(d->Eof());
  EXPECT_EQ(d->RecordCount(), 0);
  d->Close();
  EXPECT_FALSE(d->Active());
  // Once closed, the source answers -1, where RecordCount gave 0 while it was open.
  EXPECT_EQ(d->RecordCountOrNone(), -1);
}

TEST(HandleSources, ValsReadsTypedValuesWithEscapes) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = HandleSource(list.get(), {{"NAME", ftString}, {"N", ftInteger}, {"F", ftFloat}});
  EXPECT_EQ(d->Fields->GetItem(1)->DataSize, 4);
  EXPECT_EQ(d->Fields->GetItem(2)->IsNumeric, 1);
  EXPECT_EQ(d->Fields->GetItem(0)->IsNumeric, 0);
  // A backslash keeps the comma inside the value, so this gives "a,b" and 12, the blank before the
  // number being ignored. F gets no text and becomes null.
  d->AddRecordValues("a\\,b, 12");          // two values for three fields
  // The fourth value has no field to go to and is dropped.
  d->AddRecordValues("x,1,2.5,ignored");    // four for three
  // Nothing between two commas means null for the integer field, not 0; the 3 is stored as 3.0
  // because its field is a float.
  d->AddRecordValues(ToDStr("Ёж,,3"));
  d->Open();
  struct Want {
    const char* name;
    Variant n, f;
  };
  const Want want[] = {{"a,b", Variant(12), Null()},
                       {"x", Variant(1), Variant(2.5)},
                       {"Ёж", Null(), Variant(3.0)}};
  for (const Want& w : want) {
    ASSERT_FALSE(d->Eof());
    EXPECT_EQ(d->Fields->GetItem(0)->AsString(), ToDStr(w.name));
    EXPECT_TRUE(VarSameValue(d->Fields->GetItem(1)->AsVariant(), w.n)) << w.name;
    EXPECT_TRUE(VarSameValue(d->Fields->GetItem(2)->AsVariant(), w.f)) << w.name;
    d->Next();
  }
  EXPECT_TRUE(d->Eof());
  EXPECT_EQ(d->Fields->GetItem(0)->AsString(), ToDStr("Ёж"));  // the last record stays
  // Names are matched without regard to case. A handle source answers -1 for an unknown name,
  // whereas a query source throws.
  EXPECT_EQ(d->FieldIndex("name"), 0);
  EXPECT_EQ(d->FieldIndex("NONE"), -1);

  TDalvoData* none = list->AddNamed("E", rdtHandle);
  none->AddRecordValues("1,2");  // no fields: nothing
  EXPECT_EQ(none->RecordCount(), 0);
}

// Skipping must stop at the end even when no record is left to show, instead of searching forever.
TEST(HandleSources, SkipAllRecordsEndsAtTheEnd) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = HandleSource(list.get(), {{"N", ftInteger}});
  for (const char* v : {"1", "2", "3"}) d->AddRecordValues(v);
  int calls = 0;
  // The comma expression counts the call and then answers true, so each record is rejected.
  d->SetSkipExpr(FixedCode([&] { return ++calls, true; }));
  d->Open();
  d->First();
  EXPECT_TRUE(d->Eof());
  // Opening and going to the first record ask once per record between them; a second walk would
  // bring the count to 6.
  EXPECT_EQ(calls, 3);
  // Skipping the odd values leaves 2 only.
  d->SetSkipExpr(FixedCode([&] { return d->Fields->GetItem(0)->AsInteger() % 2 == 1; }));
  d->Open();
  d->First();
  ASSERT_FALSE(d->Eof());
  EXPECT_EQ(d->Fields->GetItem(0)->AsInteger(), 2);
  // The position is saved on the record with 2. Next then passes over the skipped 3 to the end,
  // and restoring has to bring back the field values as well as RecNo.
  d->SavePosition();
  d->Next();
  EXPECT_TRUE(d->Eof());
  d->RestorePosition();
  EXPECT_EQ(d->RecNo, 1);
  EXPECT_EQ(d->Fields->GetItem(0)->AsInteger(), 2);
}

TEST(HandleSources, RecordOperations) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = HandleSource(list.get(), {{"A", ftInteger}, {"B", ftString}});
  // Its values are Null, unlike those of a record from the store's own Add, which start out Empty.
  const TDalvoRecord r = d->AppendNullRecord();
  EXPECT_TRUE(r.GetValue(1).IsNull());
  EXPECT_TRUE(r.GetValue(7).IsNull());  // outside the record: none, never outside the array
  static_cast<TDalvoHField*>(d->Fields->GetItem(0))->Value = Variant(5);
  // Copies the field's current value, here 5, into column 0 of the record. The same call with
  // index 9 lies outside the record and changes nothing.
  d->StoreFieldValue(r, 0);
  d->StoreFieldValue(r, 9);
  // Makes a second record from whatever the fields hold at this moment.
  d->AppendCurrentValues();
  EXPECT_EQ(d->RecordCount(), 2);
  EXPECT_EQ(d->Records->GetItem(0).GetValue(0).AsInteger(), 5);
  d->DeleteLastRecord();
  EXPECT_EQ(d->RecordCount(), 1);
  d->ClearRecords();
  EXPECT_EQ(d->RecordCount(), 0);
  // Asking an empty store for a record yields one that tests false, so callers can check it before
  // use.
  EXPECT_FALSE(d->Records->GetItem(0));
}

// The records' store gives back every value as it was stored, its type included, whatever its
// kind; a value written over another, a record taken back and the table cleared leave nothing of
// the old values behind; records stay apart across the store's blocks and text chunks and when the
// field count changes between them.
struct TTestTarget : TWeakTarget {};

TEST(HandleSources, TheStoreGivesBackEveryValueAsStored) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = HandleSource(list.get(), {{"V", ftVariant}, {"W", ftVariant}});
  auto target = std::make_unique<TTestTarget>();
  const std::string longText(20000, 'x'), cyr = "Ёлочные игрушки, Мурманск";
  // The order matters. The object comes last because the loop that overwrites with each kind must
  // end on it, and the entries at 11 and 12, the Cyrillic and the long text, are read back by
  // index later.
  const Variant kinds[] = {Variant(),
                           Null(),
                           Variant(-7),
                           Variant(std::int64_t(-1) << 40),
                           Variant(~std::uint64_t(0)),
                           Variant(2.25),
                           Variant::FromDateTime(45300.5),
                           Variant::Currency(1234567),
                           Variant(true),
                           Variant(false),
                           Variant(""),
                           Variant(cyr),
                           Variant(longText),
                           Variant::OleStr("ole"),
                           VarArrayOf({1, "a"}),
                           Variant::FromObject(target.get())};
  TDalvoRecords& store = *d->Records;
  for (const Variant& k : kinds) {
    const std::string what = VarTypeAsText(k.VType()) + (k.IsArray() ? "" : " " + VarToStrDef(k, "?"));
    const TDalvoRecord rec = store.Add();
    rec.SetValue(0, k);
    // A marker in the neighbouring field shows whether a value of some kind spills out of its own
    // place.
    rec.SetValue(1, Variant("next"));
    const Variant back = rec.GetValue(0);
    EXPECT_EQ(back.VType(), k.VType()) << what;
    EXPECT_EQ(back.IsObject(), k.IsObject()) << what;
    // Empty and array values are excused from this comparison; the type check above covers them,
    // and an array's element is read separately.
    EXPECT_TRUE(VarSameValue(back, k) || k.IsEmpty() || k.IsArray()) << what;
    if (k.IsArray()) {
      EXPECT_EQ(VarToStr(back[1]), "a");
    }
    EXPECT_EQ(rec.GetValue(1).AsString(), "next") << what;
    // Written over by each other kind in turn: only the last value is there.
    for (const Variant& other : kinds) rec.SetValue(0, other);
    EXPECT_EQ(rec.GetValue(0).AsObjectTarget(), target.get()) << what;
    // Puts the record's own kind back after the overwriting, since the checks by index after the
    // loop rely on it.
    rec.SetValue(0, k);
    // The target already holds a string, so loading must replace its type as well as its content.
    Variant loaded = Variant("buffer");
    rec.LoadValue(0, loaded);
    EXPECT_EQ(loaded.VType(), k.VType()) << what;
    EXPECT_TRUE(VarSameValue(loaded, k) || k.IsEmpty() || k.IsArray()) << what;
  }
  const int n = static_cast<int>(std::size(kinds));
  ASSERT_EQ(store.Count(), n);
  EXPECT_EQ(store.GetItem(11).GetValue(0).AsString(), cyr);
  EXPECT_EQ(store.GetItem(12).GetValue(0).AsString(), longText);
  // A record taken back leaves no value to the one added after it.
  store.DeleteLast();
  // This record follows one that was just deleted, so leftovers of the deleted object value or the
  // "next" marker would show up here.
  const TDalvoRecord fresh = store.Add();
  EXPECT_TRUE(fresh.GetValue(0).IsEmpty());
  EXPECT_TRUE(fresh.GetValue(1).IsEmpty());

  // Many records over several blocks and chunks; a third field added half-way gives the later
  // records three values and leaves the earlier ones with two.
  store.Clear();
  // Text lengths vary from record to record through the trailing dots: 49 has 49 of them, 50 has
  // none and 51 has one.
  auto textOf = [](int i) { return "запись " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.'); };
  for (int i = 0; i < 30000; ++i) {
    // The field is added before the record with the same number, so 15000 is the first record with
    // three values.
    if (i == 15000) d->Fields->AddField("X", ftInteger, 10);
    const TDalvoRecord rec = store.Add();
    rec.SetValue(0, Variant(i));
    rec.SetValue(1, Variant(textOf(i)));
    // For the first 15000 records column 2 does not exist, so this write is ignored and reading it
    // later gives null.
    rec.SetValue(2, Variant(-i));
  }
  // Besides the first and last records, these lie on either side of 4096 and of 15000, where the
  // field count changes.
  for (int i : {0, 1, 4095, 4096, 14999, 15000, 15001, 29999}) {
    const TDalvoRecord rec = store.GetItem(i);
    EXPECT_EQ(rec.Count(), i < 15000 ? 2 : 3) << i;
    EXPECT_EQ(rec.GetValue(0).AsInteger(), i);
    EXPECT_EQ(rec.GetValue(1).AsString(), textOf(i));
    EXPECT_TRUE(i < 15000 ? rec.GetValue(2).IsNull() : rec.GetValue(2).AsInteger() == -i) << i;
  }
  while (store.Count() > 14999) store.DeleteLast();
  // 14999 records remain, so this one takes index 14999, which held two values before. It gets
  // three because the count follows the fields as they are now.
  const TDalvoRecord again = store.Add();
  EXPECT_EQ(again.Count(), 3);
  EXPECT_TRUE(again.GetValue(1).IsEmpty());
  // The neighbour before the reused place must keep its text.
  EXPECT_EQ(store.GetItem(14998).GetValue(1).AsString(), textOf(14998));
}

TEST(DataSourceLists, NamesAndReuse) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* a = list->AddNamed("Sales", rdtHandle);
  a->Fields->AddField("N", ftInteger, 4);
  a->AddRecordValues("1");
  a->Open();
  EXPECT_EQ(list->GetOrAdd("SALES", rdtHandle), a);  // another case: the same source, closed
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->FindByName("SALES"), a);
  EXPECT_EQ(list->FindByName("sales"), nullptr);  // the caller passes upper case
  EXPECT_EQ(list->FindByNameAnyCase("sAlEs"), a);
  // An index outside the list gives null rather than an error, on both sides.
  EXPECT_EQ(list->GetItem(1), nullptr);
  EXPECT_EQ(list->GetItem(-1), nullptr);
  // No source has this name yet, so one is added with the kind that was asked for.
  TDalvoData* b = list->GetOrAdd("Other", rdtQuery);
  EXPECT_EQ(b->Kind, rdtQuery);
  EXPECT_EQ(b->RefreshLevel, -2);
  // Deletion ignores case, and the sources behind the deleted one move up: b, second until now, is
  // found at index 0. An unknown name is passed over silently.
  list->DeleteByName("sales");
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetItem(0), b);
  list->DeleteByName("nothing");
  EXPECT_EQ(list->Count(), 1);
}

struct QuerySources : ::testing::Test {
  void SetUp() override { DefineQueryMemDataSet(); }
  // Created without an owner and handed to a source by SetDataSet; DatasetFreedElsewhereIsDropped
  // is the one test that frees it by hand.
  static TQueryMemDataSet* MakeDataSet() {
    auto* ds = New<TQueryMemDataSet>(nullptr);
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 20);
    ds->FieldDefs()->Add("PRICE", ftCurrency);
    return ds;
  }
  // The in-memory dataset keeps its records while open: they come after the source opened it.
  static void Fill(TDalvoData* d, TQueryMemDataSet* ds) {
    ds->AppendRowValues({Variant(1), Variant(std::string("Болт")), Variant(2.5)});
    ds->AppendRowValues({Variant(2), Variant(std::string("Гайка")), Null()});
    // Starts reading at ID 1, whichever record the appends left current.
    d->First();
  }
};

TEST_F(QuerySources, ReadsTheDatasetThroughItsFields) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = list->AddNamed("A", rdtQuery);
  TQueryMemDataSet* ds = MakeDataSet();
  d->SetDataSet(ds);
  // The control leads to the dataset itself, so the SQL text set through it can be read from ds.
  IPtr<IQueryControl> q = d->GetQueryControl();
  ASSERT_TRUE(q);
  q->SetSQLText("select 1");
  EXPECT_EQ(ds->SQL, "select 1");
  d->Open();
  Fill(d, ds);
  ASSERT_EQ(d->FieldCount(), 3);
  EXPECT_EQ(d->Fields->GetItem(2)->DataType, ftFloat);  // the basic kind
  EXPECT_EQ(d->Fields->GetItem(2)->IsNumeric, 1);
  EXPECT_EQ(d->Fields->GetItem(1)->Name, "NAME");
  EXPECT_EQ(d->RecordCount(), 2);
  EXPECT_EQ(d->FieldIndex("price"), 2);
  EXPECT_THROW(d->FieldIndex("missing"), Exception);
  EXPECT_EQ(d->FieldByName("name")->AsString(), ToDStr("Болт"));
  d->SavePosition();
  d->Next();
  // The second row has no price, which proves that the fields follow the dataset's current record
  // before the position is restored to ID 1.
  EXPECT_TRUE(d->Fields->GetItem(2)->IsNull());
  d->RestorePosition();
  EXPECT_EQ(d->Fields->GetItem(0)->AsInteger(), 1);
  // With ID 1 rejected, First has to go on to the second row; the expression after it rejects both
  // and leaves the source at its end.
  d->SetSkipExpr(FixedCode([&] { return d->Fields->GetItem(0)->AsInteger() == 1; }));
  d->First();
  EXPECT_EQ(d->Fields->GetItem(0)->AsInteger(), 2);
  d->SetSkipExpr(FixedCode([] { return true; }));
  d->First();
  EXPECT_TRUE(d->Eof());
  // Written as try and catch because the message is checked too; the failure line is reached when
  // nothing was thrown.
  try {
    d->ClearRecords();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A query source has no records of its own to clear");
  }
}

TEST_F(QuerySources, ReopenRebindsFieldsByPosition) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = list->AddNamed("A", rdtQuery);
  TQueryMemDataSet* ds = MakeDataSet();
  d->SetDataSet(ds);
  d->Open();
  // The cast gives access to the dataset field behind the source's field, which has to be bound
  // again when the dataset is reopened.
  auto* idField = static_cast<TDalvoQField*>(d->Fields->GetItem(0));
  // Comes before Fill, because rows appended earlier would be lost when the dataset closes.
  d->Reopen();
  Fill(d, ds);
  EXPECT_EQ(d->Fields->GetItem(0), idField);  // the field list stays
  // The kept field object must point to the field that the dataset now has at position 0; a
  // pointer from before the reopening could be stale.
  EXPECT_EQ(idField->Field, ds->Fields()->Fields(0));
  EXPECT_EQ(idField->AsInteger(), 1);
  d->Open();  // already active: back to the first record only
  // Opening again must not add the three fields a second time.
  EXPECT_EQ(d->Fields->Count(), 3);
}

TEST_F(QuerySources, DatasetFreedElsewhereIsDropped) {
  TAutoFree<TDalvoDatas> list(New<TDalvoDatas>());
  TDalvoData* d = list->AddNamed("A", rdtQuery);
  TQueryMemDataSet* ds = MakeDataSet();
  d->SetDataSet(ds);
  d->Open();
  // The source is still open and holds pointers to the dataset and its fields, so it has to let go
  // of them when the dataset goes.
  ds->Free();
  EXPECT_EQ(d->DataSet, nullptr);
  EXPECT_TRUE(d->Fields->GetItem(1)->IsNull());  // no field of a freed dataset is read
  EXPECT_TRUE(d->Eof());
  EXPECT_FALSE(d->GetQueryControl());
  // The same object can go on as a handle source after losing its dataset, starting with no
  // records and a count of 0, not -1.
  d->Reinit(rdtHandle);
  EXPECT_EQ(d->Kind, rdtHandle);
  EXPECT_EQ(d->RecordCountOrNone(), 0);
}

}  // namespace
}  // namespace qor
