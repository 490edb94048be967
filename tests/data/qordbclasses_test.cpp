/*
 * Checks the descriptions, the controls that tie them to live datasets, fields, parameters and
 * connections, and the lookup cache. A control is made for a component and SetObjectDesc binds it
 * to a description; changes then go from the description through its controls to the datasets,
 * where event links count them. Several tests follow lifetimes, since a field control goes with
 * its field, its description or its dataset control, whichever goes first. The location tests
 * share a fixture in which binding names the dataset's object, connects it and may open it. The
 * cache tests need no dataset.
 */
#include <gtest/gtest.h>

#include "data/qordbclasses.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/streams.h"
#include "platform/db/params.h"
#include "tests/data/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Descriptions.

TEST(DescriptionModel, ParametersAreMadeOnlyWhenAskedFor) {
  TAutoFree<TObjectDescList> list(New<TObjectDescList>(TDBAliasDesc::StaticClass()));
  auto* d = static_cast<TDBAliasDesc*>(list->Add());
  // Reading the text or a single value must not create the parameter list, so both give empty text
  // and HasParamValues stays false. ParamValues is the call that creates it, even when nothing is
  // written.
  EXPECT_EQ(d->ParamValuesStr(), "");
  EXPECT_EQ(d->GetParamValue("CONNSTR"), "");
  EXPECT_FALSE(d->HasParamValues());
  EXPECT_EQ(d->ParamValues()->Count(), 0);
  EXPECT_TRUE(d->HasParamValues());
  d->SetParamValue("CONNSTR", "x");
  EXPECT_EQ(d->GetParamValue("CONNSTR"), "x");
  EXPECT_EQ(d->GetParamValue("OTHER"), "");
  // Setting an empty value removes the entry instead of keeping a name without a value, so the
  // count falls back to 0.
  d->SetParamValue("CONNSTR", "");
  EXPECT_EQ(d->ParamValues()->Count(), 0);
}

TEST(DescriptionModel, ADataSetDescriptionOwnsItsFieldDescriptions) {
  TAutoFree<TDataSetDescList> list(New<TDataSetDescList>());
  auto* d = static_cast<TDataSetDesc*>(list->Add());
  ASSERT_NE(d->Props(), nullptr);
  // The dataset description is the owner of its field list, so a field description can be traced
  // back to it through its collection.
  EXPECT_EQ(d->Props()->Owner(), d);
  auto* f = static_cast<TFieldDesc*>(d->Props()->Add());
  EXPECT_EQ(f->Collection(), d->Props());
}

TEST_F(DataTest, FieldDescriptionChangesReachOnlyOpenDataSets) {
  TAutoFree<TFieldDescList> list(New<TFieldDescList>(nullptr, TFieldDesc::StaticClass()));
  auto* desc = static_cast<TFieldDesc*>(list->Add());
  auto* open = MakeDataSet(Root, {{"A", ftString, 5}});
  auto* closed = MakeDataSet(Root, {{"A", ftString, 5}});
  TAutoFree<TDataSetControl> c1(TDataSetControl::Create(open)), c2(TDataSetControl::Create(closed));
  TFieldControl::Create(c1.get(), open->FieldByName("A"))->SetObjectDesc(desc);
  TFieldControl::Create(c2.get(), closed->FieldByName("A"))->SetObjectDesc(desc);
  auto* src1 = New<TDataSource>(Root);
  src1->SetDataSet(open);
  auto* src2 = New<TDataSource>(Root);
  src2->SetDataSet(closed);
  TEventLink l1, l2;
  l1.SetDataSource(src1);
  l2.SetDataSource(src2);
  closed->Close();
  // Setting up the links and closing a dataset may raise events of their own. Clearing both links
  // here makes the counts below stand for the two notifications alone.
  l1.Clear();
  l2.Clear();
  // The second argument chooses the event: true reports a layout change and false a change of the
  // dataset. The closed dataset gets neither, although its field control is bound to the same
  // description.
  desc->NotifyChanged(7, true);
  EXPECT_EQ(l1.CountOf(deLayoutChange), 1);
  desc->NotifyChanged(8, false);
  EXPECT_EQ(l1.CountOf(deDataSetChange), 1);
  EXPECT_TRUE(l2.Events.empty());
  l1.SetDataSource(nullptr);
  l2.SetDataSource(nullptr);
}

TEST_F(DataTest, ConnectionDescriptionsFindTheirConnectionsByClass) {
  TAutoFree<TObjectDescList> list(New<TObjectDescList>(TConnectionDesc::StaticClass()));
  auto* cd = static_cast<TConnectionDesc*>(list->Add());
  auto* conn = New<TDataSource>(Root);  // any component stands for a connection here
  auto* ctl = TObjectControl::CreateFor<TConnectionControl>(conn);
  ctl->SetObjectDesc(cd);
  EXPECT_EQ(cd->ObjectControls()->Count(), 1);
  EXPECT_EQ(cd->FindConnectionOfClass(TDataSource::StaticClass()), conn);
  // The search accepts descendants, so asking for TComponent finds the TDataSource. TDataSet is
  // not among its ancestors and finds nothing.
  EXPECT_EQ(cd->FindConnectionOfClass(TComponent::StaticClass()), conn);
  EXPECT_EQ(cd->FindConnectionOfClass(TDataSet::StaticClass()), nullptr);
  EXPECT_TRUE(cd->HasConnection(conn));
  EXPECT_FALSE(cd->HasConnection(Root));
  try {
    // The base control does not know how to ask a connection for its state. It raises an error
    // with the class and method name, so a descendant that lacks the override is noticed at the
    // first call.
    ctl->GetConnected();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Abstract method TConnectionControl.GetConnected");
  }
}

// ---------------------------------------------------------------------------------------------
// Field and dataset controls.

TEST_F(DataTest, AFieldControlAnswersForItsField) {
  auto* ds = MakeDataSet(Root, {{"NAME", ftString, 10}});
  TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(ds));
  TField* f = ds->FieldByName("NAME");
  TFieldControl* fc = TFieldControl::Create(dsc.get(), f);
  EXPECT_EQ(FindFieldControl(f), fc);
  EXPECT_EQ(dsc->FindFieldControl("name"), fc);
  EXPECT_EQ(fc->GetFieldName(), "NAME");
  EXPECT_TRUE(fc->IsBound());
  EXPECT_EQ(fc->GetDataSet(), ds);
  IPtr<IrFieldControl> rfc;
  ASSERT_TRUE(GetIntfEx(f, rfc));
  EXPECT_EQ(rfc->GetField(), f);

  // A control without a field answers with a placeholder name, false or null and does not fail. No
  // dataset control holds it, so the test frees it itself.
  TAutoFree<TFieldControl> unbound(TObjectControl::CreateFor<TFieldControl>(nullptr));
  EXPECT_EQ(unbound->GetFieldName(), "(Field = nil)");
  EXPECT_FALSE(unbound->IsBound());
  EXPECT_FALSE(unbound->IsAvailable());
  EXPECT_EQ(unbound->GetDataSet(), nullptr);
}

TEST_F(DataTest, AFieldControlGoesWithItsField) {
  auto* ds = MakeDataSet(Root, {{"A", ftString, 5}, {"B", ftString, 5}});
  TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(ds));
  TFieldControl::Create(dsc.get(), ds->FieldByName("A"));
  TFieldControl::Create(dsc.get(), ds->FieldByName("B"));
  EXPECT_EQ(dsc->FieldControls()->Count(), 2);
  // Fields made by MakeDataSet survive the closing, which is why A can still be found and freed on
  // the next line. The control of B must stay, so the removal goes by field and does not empty the
  // list.
  ds->Close();
  ds->FieldByName("A")->Free();
  EXPECT_EQ(dsc->FieldControls()->Count(), 1);
  EXPECT_EQ(dsc->FindFieldControl("A"), nullptr);
  EXPECT_NE(dsc->FindFieldControl("B"), nullptr);
}

// Fields the dataset makes itself go when it closes: every control of such a field goes with it,
// bound to a description or not, and nothing asks a freed control for the field's interfaces.
TEST_F(DataTest, EveryControlOfADynamicFieldGoesWhenTheDataSetCloses) {
  for (bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "bound" : "unbound");
    auto* ds = New<TMemDataSet>(Root);
    // Field definitions are used instead of MakeDataSet because the dataset then creates the
    // fields itself and drops them on closing. Two controls share field A and one belongs to B, so
    // the count is 3 before closing and 0 after it.
    ds->FieldDefs()->Add("A", ftString, 5);
    ds->FieldDefs()->Add("B", ftString, 5);
    ds->CreateDataSet();
    TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(ds));
    TAutoFree<TFieldDescList> list(New<TFieldDescList>(nullptr, TFieldDesc::StaticClass()));
    auto* d1 = static_cast<TFieldDesc*>(list->Add());
    auto* d2 = static_cast<TFieldDesc*>(list->Add());
    TField* a = ds->FieldByName("A");
    TFieldControl* c1 = TFieldControl::Create(dsc.get(), a);
    TFieldControl* c2 = TFieldControl::Create(dsc.get(), a);
    TFieldControl::Create(dsc.get(), ds->FieldByName("B"));
    if (bound) {
      c1->SetObjectDesc(d1);
      c2->SetObjectDesc(d2);
    }
    EXPECT_EQ(dsc->FieldControls()->Count(), 3);
    EXPECT_EQ(FindFieldControl(a), c2) << "the newest answers for the field";
    ds->Close();
    EXPECT_EQ(dsc->FieldControls()->Count(), 0);
    EXPECT_EQ(d1->ObjectControls()->Count(), 0);
    EXPECT_EQ(d2->ObjectControls()->Count(), 0);
    // Opening again makes new field objects, and the old controls do not come back for them. A
    // caller that needs controls has to create them after each opening.
    ds->Open();
    EXPECT_EQ(FindFieldControl(ds->FieldByName("A")), nullptr);
  }
}

TEST_F(DataTest, FieldControlsOutliveNeitherTheirDescriptionNorTheirDataSetControl) {
  auto* ds = MakeDataSet(Root, {{"A", ftString, 5}, {"B", ftString, 5}});
  // This is a plain pointer because the test frees the control itself, halfway through. The
  // control of B has no description, so nothing but its field or this dataset control can end it.
  TDataSetControl* dsc = TDataSetControl::Create(ds);
  TAutoFree<TFieldDescList> list(New<TFieldDescList>(nullptr, TFieldDesc::StaticClass()));
  auto* desc = static_cast<TFieldDesc*>(list->Add());
  TFieldControl::Create(dsc, ds->FieldByName("A"))->SetObjectDesc(desc);
  TFieldControl::Create(dsc, ds->FieldByName("B"));
  // The description frees its control, which leaves the dataset control's list.
  desc->Free();
  EXPECT_EQ(dsc->FieldControls()->Count(), 1);
  // The dataset control takes the unowned control with it.
  dsc->Free();
  EXPECT_EQ(FindFieldControl(ds->FieldByName("B")), nullptr);
}

// Assign works in both directions: a control as the target writes into its own field, and a
// control as the source hands over its field's value. Both target datasets are put into a new
// record first, since a field can be written only while its record is being edited.
TEST_F(DataTest, FieldControlsAssignThroughTheirFields) {
  auto* ds = MakeDataSet(Root, {{"A", ftString, 5}});
  TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(ds));
  TFieldControl* fc = TFieldControl::Create(dsc.get(), ds->FieldByName("A"));
  auto* src = MakeDataSet(Root, {{"A", ftString, 5}});
  src->AppendRecord({Variant("abc")});
  ds->Append();
  fc->Assign(src->FieldByName("A"));
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "abc");
  auto* dest = MakeDataSet(Root, {{"A", ftString, 5}});
  dest->Append();
  dest->FieldByName("A")->Assign(fc);
  EXPECT_EQ(dest->FieldByName("A")->AsString(), "abc");
}

// ---------------------------------------------------------------------------------------------
// Parameters.

TEST_F(DataTest, WithoutAParameterCollectionThereAreNoParameters) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  ds->SetName("Query1");
  TAutoFree<TDBControl> ctl(TDBControl::Create(ds));
  EXPECT_EQ(ctl->GetParamCount(), 0);
  EXPECT_EQ(ctl->GetCount(), 0);
  EXPECT_FALSE(ctl->FindItem("X"));
  // Here any index gives null, because there is no collection to ask. With a collection, an index
  // past the end raises a list error, as the next test shows.
  EXPECT_EQ(ctl->GetParam(0), nullptr);
  EXPECT_EQ(ctl->GetConnection(), nullptr);
  try {
    ctl->ItemByName("X");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Query1: Parameter 'X' not found");
  }
}

TEST_F(DataTest, ParametersAreFoundIgnoringLetterCaseAndWrittenThroughItems) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  ds->Params()->CreateParam(ftString, "NAME", ptInput);
  ds->Params()->CreateParam(ftInteger, "ID", ptInput);
  TAutoFree<TParamsControl> ctl(TParamsControl::Create(ds));
  EXPECT_EQ(ctl->FindParam("id"), ds->Params()->Items(1));
  EXPECT_EQ(ctl->FindParam("nope"), nullptr);
  EXPECT_EQ(ErrorOf<EListError>([&] { ctl->GetParam(5); }), "List index out of bounds (5)");

  IPtr<IrDataItem> item = ctl->GetItem(1);
  EXPECT_EQ(item->GetName(), "ID");
  EXPECT_EQ(item->GetIndex(), 1);
  // The flag is cleared first, so that finding it set afterwards proves that writing through the
  // item sets it. The item works on the dataset's own parameter, not on a copy, and the value 12
  // is visible there at once.
  ctl->SetParamsChanged(false);
  item->SetValue(Variant(12));
  EXPECT_TRUE(ctl->ParamsChanged());
  EXPECT_EQ(ds->Params()->Items(1)->Value().AsInteger(), 12);
  // Changing the index moves the parameter within the collection: ID goes from position 1 to 0, in
  // front of NAME.
  item->SetIndex(0);
  EXPECT_EQ(ds->Params()->Items(0)->Name(), "ID");

  IPtr<IrDataParams> params;
  ASSERT_TRUE(GetIntfEx(ds, params));
  EXPECT_EQ(params->GetCount(), 2);
  EXPECT_EQ(params->GetDataControl(), ctl.get());
  params->Clear();
  EXPECT_EQ(ds->Params()->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Location controls.

// A dataset over a named object that counts how its binding changes it.
class TNamedDataSet : public TMemDataSet, public IDataSetControl {
  QOR_CLASS(TNamedDataSet, TMemDataSet)
  explicit TNamedDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::string ObjectName;
  int Renames = 0;
  std::string GetObjectName() override { return ObjectName; }
  // Calls are counted even when the name does not change. A count of 0 therefore proves that
  // binding did not call the setter at all.
  void SetObjectName(const std::string& Value) override {
    ObjectName = Value;
    ++Renames;
  }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// Binds by name in its own list and counts connections.
class TTestLocation : public TLocationControl {
  QOR_CLASS(TTestLocation, TLocationControl)
  explicit TTestLocation(TCollection* Collection) : TLocationControl(Collection) {}
  TObjectDescList* Lists = nullptr;
  int Connects = 0;
  bool FailConnect = false;
  // The name is looked up in the test's own collection, so no alias list is needed. Without a
  // collection the control is bound to null.
  void SetObjectDescName(const std::string& Name) override { SetObjectDesc(Lists ? Lists->FindItem(Name) : nullptr); }
  // The attempt is counted before it fails, so failed and successful connections both show in the
  // count.
  void Connect() override {
    ++Connects;
    if (FailConnect) throw Exception("no server");
  }
};

class LocationTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    static bool registered = false;
    // The classes are registered once per process, while SetUp runs for every test. Registration
    // comes before the first object of these classes is made.
    if (!registered) {
      registered = true;
      DefineClass<TNamedDataSet>().Implements<IDataSetControl>();
      DefineClass<TTestLocation>();
    }
    Aliases.reset(New<TObjectDescList>(TDBAliasDesc::StaticClass()));
    Tables.reset(New<TObjectDescList>(TDBObjectDesc::StaticClass()));
    Lists.reset(New<TDataSetDescList>());
    Alias = static_cast<TDBAliasDesc*>(Aliases->Add());
    Alias->SetName("MAIN");
    auto* table = static_cast<TDBObjectDesc*>(Tables->Add());
    table->SetName("CLIENTS");
    auto* list = static_cast<TDataSetDesc*>(Lists->Add());
    list->SetName("Клиенты");
    list->SetAliasDesc(Alias);
    list->SetTableDesc(table);
    // This list has neither alias nor table. It serves the case in which a dataset cannot be bound
    // and has to be closed.
    auto* loose = static_cast<TDataSetDesc*>(Lists->Add());
    loose->SetName("NOALIAS");
    DS = New<TNamedDataSet>(Root);
    DS->SetName("Query1");
    DS->FieldDefs()->Add("ID", ftInteger);
    Ctl = TObjectControl::CreateFor<TTestLocation>(DS);
    Ctl->Lists = Lists.get();
    Src = New<TDataSource>(Root);
    Src->SetDataSet(DS);
    Link.SetDataSource(Src);
  }
  // The order follows the references: the event link lets go of its source, the control goes
  // before the lists it may be bound to, and the lists go before the tables and aliases they point
  // to.
  void TearDown() override {
    Link.SetDataSource(nullptr);
    FreeAndNil(Ctl);
    Lists.reset();
    Tables.reset();
    Aliases.reset();
    DataTest::TearDown();
  }
  TAutoFree<TObjectDescList> Aliases, Tables;
  TAutoFree<TDataSetDescList> Lists;
  TDBAliasDesc* Alias = nullptr;
  TNamedDataSet* DS = nullptr;
  TTestLocation* Ctl = nullptr;
  TDataSource* Src = nullptr;
  TEventLink Link;
};

TEST_F(LocationTest, OpeningAListGivesTheDataSetItsObjectAndConnection) {
  EXPECT_TRUE(Ctl->OpenList("Клиенты"));
  EXPECT_EQ(DS->ObjectName, "CLIENTS");
  EXPECT_EQ(Ctl->Connects, 1);
  EXPECT_FALSE(DS->Active());  // it was closed and ActiveList is off
  EXPECT_EQ(Ctl->ListName(), "Клиенты");
  EXPECT_EQ(Ctl->GetObjectName(), "Клиенты");
  EXPECT_EQ(Ctl->GetDBAliasDesc(), Alias);

  Ctl->SetActiveList(true);
  EXPECT_TRUE(Ctl->OpenList("Клиенты"));
  EXPECT_TRUE(DS->Active());
  // The link has counted since SetUp, so a total of 1 also shows that the first OpenList, which
  // left the dataset closed, raised no such event.
  EXPECT_EQ(Link.CountOf(dePropertyChange), 1);

  // A list without an alias closes the dataset.
  EXPECT_FALSE(Ctl->OpenList("NOALIAS"));
  EXPECT_FALSE(DS->Active());
  EXPECT_FALSE(Ctl->BindDataSet(true));
}

TEST_F(LocationTest, FixedOptionsKeepTheObjectNameAndTheOpenDataSet) {
  Ctl->SetOptions(TQORDBControlOptions{dcoFixedObjectName, dcoFixedDatabaseName});
  // The name is written straight into the field, past the setter, so Renames is still 0 before the
  // binding. With both options set, the binding succeeds but leaves the name, the connection and
  // the open dataset as they are.
  DS->ObjectName = "OTHER";
  DS->CreateDataSet();
  Ctl->SetObjectDesc(Lists->FindItem("Клиенты"));
  EXPECT_TRUE(Ctl->BindDataSet(false));
  EXPECT_EQ(DS->ObjectName, "OTHER");
  EXPECT_EQ(DS->Renames, 0);
  EXPECT_EQ(Ctl->Connects, 0);
  EXPECT_TRUE(DS->Active());

  // With only the object name fixed, a dataset without a known connection still reconnects.
  Ctl->SetOptions(TQORDBControlOptions{dcoFixedObjectName});
  EXPECT_TRUE(Ctl->BindDataSet(false));
  EXPECT_EQ(DS->ObjectName, "OTHER");
  EXPECT_EQ(Ctl->Connects, 1);
}

TEST_F(LocationTest, RebindingWithoutAnAliasNamesTheDataSet) {
  try {
    // No description has been set, so there is no alias to connect through. The error starts with
    // the dataset's name, which tells the user where the setting is absent.
    Ctl->RebindDataSet("CLIENTS", false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Query1.AliasDesc = nil");
  }
}

TEST_F(LocationTest, AFailedRebindingDoesNotSilenceLaterBindings) {
  Ctl->SetObjectDesc(Lists->FindItem("Клиенты"));
  Ctl->FailConnect = true;
  try {
    Ctl->BindDataSet(false);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "no server");
  }
  // The flag is set while a binding runs and must be cleared when it ends in an exception. Left
  // set, it would make RefreshBinding do nothing, as the next test shows, and the count would stay
  // at 1 instead of reaching 2.
  EXPECT_FALSE(Ctl->HasFlag(lcfRebinding));
  Ctl->FailConnect = false;
  Ctl->RefreshBinding();
  EXPECT_EQ(Ctl->Connects, 2);
}

TEST_F(LocationTest, BindingRequestsDuringARebindingAreIgnored) {
  DS->CreateDataSet();
  Ctl->SetObjectDesc(Lists->FindItem("Клиенты"));
  // Setting the flag by hand puts the control into the state it has in the middle of a binding.
  // Requests made then are ignored, and clearing the link first drops the events of the opening
  // and binding above.
  Ctl->IncludeFlag(lcfRebinding);
  Link.Clear();
  Ctl->RefreshBinding();
  Ctl->NotifyPropertyChange();
  EXPECT_EQ(Ctl->Connects, 0);
  EXPECT_TRUE(Link.Events.empty());
  Ctl->ExcludeFlag(lcfRebinding);
  Ctl->NotifyPropertyChange();
  ASSERT_EQ(Link.CountOf(dePropertyChange), 1);
}

TEST_F(LocationTest, TheFlagsOfTheTableAreOneSet) {
  IPtr<ITableDesc> td;
  ASSERT_TRUE(GetIntfEx(DS, td));
  IPtr<ICanceledDataSet> cd;
  ASSERT_TRUE(GetIntfEx(DS, cd));
  cd->SetCanceling(true);
  cd->SetCancelingInsert(true);
  td->SetModified(true);
  // Three setters on two interfaces write into the same set, at bits 1, 5 and 6, which makes 2 +
  // 32 + 64 = 98. A second set of flags behind one interface would show up as a different number
  // here.
  EXPECT_EQ(td->GetFlags(), (1 << 1) | (1 << 5) | (1 << 6));
  // The result tells whether the set changed: adding flag 4 gives true the first time and false
  // the second, and removing it works the same way.
  EXPECT_TRUE(td->IncludeFlag(4));
  EXPECT_FALSE(td->IncludeFlag(4));
  EXPECT_TRUE(td->ExcludeFlag(4));
  EXPECT_FALSE(td->ExcludeFlag(4));
  EXPECT_FALSE(td->HasFlag(40));
  td->SetFlag(40, true);  // outside the set: ignored
  EXPECT_EQ(td->GetFlags(), (1 << 1) | (1 << 5) | (1 << 6));
}

// The source differs from the target in its options, its ActiveList and its description. After
// Assign the target has the options alone, so copying settings neither binds it nor changes
// whether it opens.
TEST_F(LocationTest, AssigningALocationControlCopiesOnlyItsOptions) {
  auto* other = New<TNamedDataSet>(Root);
  TAutoFree<TLocationControl> src(TLocationControl::Create(other));
  src->SetOptions(TQORDBControlOptions{dcoFixedSessionName});
  src->SetActiveList(true);
  src->SetObjectDesc(Lists->FindItem("Клиенты"));
  Ctl->Assign(src.get());
  EXPECT_EQ(Ctl->Options(), TQORDBControlOptions{dcoFixedSessionName});
  EXPECT_FALSE(Ctl->ActiveList());
  EXPECT_EQ(Ctl->ObjectDesc(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The lookup cache.

TEST(LookupCache, CompoundKeysMatchOnlyWholeKeys) {
  TAutoFree<TQORLookupList> list(New<TQORLookupList>("ID;KIND"));
  EXPECT_EQ(list->KeyCount(), 2);
  list->Add(VarArrayOf({Variant(1), Variant("A")}))->Value = Variant("one");
  // A single value can be added to a list with two key fields, but it never matches. The search
  // needs as many parts as the list has keys and compares all of them, so 1 with B misses as well.
  list->Add(Variant(1));
  EXPECT_EQ(list->Find(Variant(1)), nullptr);
  TQORLookupEntry* e = list->Find(VarArrayOf({Variant(1), Variant("A")}));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(VarToStr(e->Value), "one");
  EXPECT_EQ(list->Find(VarArrayOf({Variant(1), Variant("B")})), nullptr);
  // The variable starts as true, so the false below must have been written by TryGetValue. On a
  // miss the value comes back as Null.
  bool found = true;
  Variant v;
  list->TryGetValue(VarArrayOf({Variant(2), Variant("A")}), found, v);
  EXPECT_FALSE(found);
  EXPECT_TRUE(v.IsNull());
}

// Null and empty keys are accepted by Add but match nothing, not even an equal entry. A row
// without a key therefore cannot pick up the value of another such row.
TEST(LookupCache, NullKeysFindNothing) {
  TAutoFree<TQORLookupList> list(New<TQORLookupList>("ID"));
  list->Add(Null());
  list->Add(Variant());
  EXPECT_EQ(list->Find(Null()), nullptr);
  EXPECT_EQ(list->Find(Variant()), nullptr);
}

TEST(LookupCache, HitsFarFromTheEndMoveToTheEnd) {
  TAutoFree<TQORLookupList> list(New<TQORLookupList>("ID"));
  for (int i = 0; i < 60; ++i) list->Add(Variant(i));
  TQORLookupEntry* first = list->Find(Variant(0));
  ASSERT_NE(first, nullptr);
  // The hit moves the entry itself from index 0 to 59, so the pointer stays valid. The entries
  // behind it slide down by one, which is how key 41 comes to index 40.
  EXPECT_EQ(list->Entries(59), first);
  // The 20th-last key (now at index 40: key 41) stays where it is.
  TQORLookupEntry* near = list->Find(Variant(41));
  EXPECT_EQ(list->Entries(40), near);
  EXPECT_EQ(list->Count(), 60);
}

// AddField returns the position of the field. A new name empties the cache, because the cached
// entries hold no value for it; a known name returns its old position and leaves the entries
// alone.
TEST(LookupCache, ANewValueFieldClearsTheCacheAndKeepOnClearSparesItOnce) {
  TAutoFree<TQORCacheList> list(New<TQORCacheList>("ID"));
  list->Add(Variant(1));
  EXPECT_EQ(list->AddField("NAME"), 0);
  EXPECT_EQ(list->Count(), 0);
  list->Add(Variant(1));
  EXPECT_EQ(list->AddField("NAME"), 0);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->AddField("CODE"), 1);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->FieldNamesText(), "NAME;CODE");

  list->Add(Variant(1));
  list->KeepOnClear = true;
  // The first Clear uses up KeepOnClear and keeps the entry, and the second one empties the list.
  // The flag has to be set again for every Clear that should be skipped.
  list->Clear();
  EXPECT_EQ(list->Count(), 1);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

}  // namespace
}  // namespace qor::test
