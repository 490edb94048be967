/*
 * Checks the identifiers of the data layer's interfaces and the free routines that reach datasets,
 * fields, parameters and transactions through them. Small classes defined here answer chosen
 * interfaces and are registered before the first query for them. Several routines are tried both
 * on a plain object, where the framework's own behaviour is the fallback, and on one whose
 * interface takes over the decision. The guards work by lifetime: they are handed out through an
 * interface pointer, and releasing it re-enables controls or undoes work. To keep the work,
 * EndTrnAutoSave must be called before the transaction guard is released.
 */
#include <gtest/gtest.h>

#include "data/qordb.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qormenus.h"
#include "data/qorprgs.h"
#include "platform/classes/classbuilder.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// A component answering ISelectProc (and so, under the shared identifier, IMasterControl).
class TSelectProcComp : public TComponent, public ISelectProc {
  QOR_CLASS(TSelectProcComp, TComponent)
  explicit TSelectProcComp(TComponent* AOwner) : TComponent(AOwner) {}
  // The getters give fixed answers and the setters drop their argument, so a value such as
  // "SP_LIST" proves which method was really reached.
  std::string GetData() override { return "data"; }
  void SetData(const std::string&) override {}
  std::string GetName() override { return "SP_LIST"; }
  void SetName(const std::string&) override {}
  std::string GetParams() override { return "@ID"; }
  void SetParams(const std::string&) override {}
  QOR_IINTERFACE_FORWARD(TComponent)
};

// A data source that allows what its flags say.
class TRuledSource : public TDataSource, public IDataActions {
  QOR_CLASS(TRuledSource, TDataSource)
  explicit TRuledSource(TComponent* AOwner) : TDataSource(AOwner) {}
  // Everything is allowed at first. The test turns the flags off one by one, so that each refusal
  // can be put down to a known flag.
  bool Del = true, Ed = true, Ins = true;
  bool CanDelete() override { return Del; }
  bool CanEdit() override { return Ed; }
  bool CanInsert() override { return Ins; }
  QOR_IINTERFACE_FORWARD(TDataSource)
};

// Ties each class to the interface it answers, which is what a query by identifier relies on. The
// work is in the constructor, so making one instance registers both classes.
struct Registrar {
  Registrar() {
    DefineClass<TSelectProcComp>().Implements<ISelectProc>();
    DefineClass<TRuledSource>().Implements<IDataActions>();
  }
};

// The function-local static is built on the first call alone, so tests may call this freely and in
// whatever order they run. It must come before the first query on these classes.
void EnsureRegistered() { static Registrar r; }

TEST(DBIntfIdentity, EveryIdentifierIsTheContractOne) {
  struct Row {
    const char* Name;
    TGUID IID;
    const char* Expected;
  };
  // The texts are written out rather than taken from the headers, so a changed identifier fails
  // here. Three pairs share one on purpose: IMasterControl with ISelectProc, IrDataValue with
  // IrDataItem, and IrListControl with IListControl. A query for one of a pair can be answered by
  // an object registered for the other.
  const Row rows[] = {
      {"IMasterControl", IMasterControl::IID, "{3CC2C6BA-0588-43C7-9DA5-5C4C18E9402A}"},
      {"ISelectProc", ISelectProc::IID, "{3CC2C6BA-0588-43C7-9DA5-5C4C18E9402A}"},
      {"IConnectionRef", IConnectionRef::IID, "{E3727C0C-5B2A-48D9-A5A7-38A55F88F9B2}"},
      {"IDataSetRef", IDataSetRef::IID, "{A9634E54-3D1F-4A48-A23F-51D2E62E3372}"},
      {"ITrnControl", ITrnControl::IID, "{72FE3045-DFEC-4998-9FE0-7E8849A24533}"},
      {"ITransactionControl", ITransactionControl::IID, "{4D11957D-7E6A-48CE-9542-A37D7A3DDD14}"},
      {"IConnName", IConnName::IID, "{211B7972-4B89-4EE6-9C54-0BE77C4EF087}"},
      {"ILocationControl", ILocationControl::IID, "{84F00BF5-5A7B-40DD-B077-419AF0168AB3}"},
      {"IDataSetControl", IDataSetControl::IID, "{37F1F376-6ED8-424C-B8FA-25DEB6256233}"},
      {"IQueryControl", IQueryControl::IID, "{67754654-A9B8-4260-B2C0-213FE8630B92}"},
      {"IrDataSets", IrDataSets::IID, "{2F4338B0-4EAC-4B83-A204-55987B82481F}"},
      {"IrDataValue", IrDataValue::IID, "{AD273A5E-3F43-44DA-A523-8BD90981CEC1}"},
      {"IrDataItem", IrDataItem::IID, "{AD273A5E-3F43-44DA-A523-8BD90981CEC1}"},
      {"IrDataItems", IrDataItems::IID, "{55AF4178-CBCE-4079-BDB2-0BC53736CBF6}"},
      {"IrDataParams", IrDataParams::IID, "{9D072730-9017-4B59-B09A-9BC806F6FA3F}"},
      {"IrParamDataSet", IrParamDataSet::IID, "{12C8922F-D477-4F3C-AF00-6C10356EDEA0}"},
      {"IrDataSet", IrDataSet::IID, "{DD44C20A-0EFF-444A-B1DE-70CBCD050B02}"},
      {"IBatchUpdateControl", IBatchUpdateControl::IID, "{3B4AE39B-E577-41C3-AB85-0C342D8C2916}"},
      {"ICanceledDataSet", ICanceledDataSet::IID, "{938C7866-90A3-4A3E-ADE4-86F6D1769F36}"},
      {"IPrimaryKeyControl", IPrimaryKeyControl::IID, "{96E725C7-B0C4-445B-8256-2582E06370DC}"},
      {"ISearchDataSet", ISearchDataSet::IID, "{0D3E3B5A-5C3F-48A1-BF13-D97954F393D4}"},
      {"ILookupDataSet", ILookupDataSet::IID, "{D3FECFFB-8E5E-45FF-AD37-F5B5309B51ED}"},
      {"ISmartLookupDataSet", ISmartLookupDataSet::IID, "{CE9FCDFC-447A-406D-875F-E739FA97FADC}"},
      {"ISortedDataSet", ISortedDataSet::IID, "{C7FE0693-8A01-4671-BC2A-B9F104751680}"},
      {"IDataActions", IDataActions::IID, "{77C248CC-EA24-44B2-8E62-807F3B211198}"},
      {"ILookupQuery", ILookupQuery::IID, "{C7FCE721-40C4-4E3D-A2AF-D54F6DAB826F}"},
      {"IrEntryDesc", IrEntryDesc::IID, "{735EFFDC-2FCE-4FCF-8442-4210405DDFDD}"},
      {"IrLinkDesc", IrLinkDesc::IID, "{9AF68C93-51AF-4072-BDDA-9066BAAEF902}"},
      {"IrFieldDesc", IrFieldDesc::IID, "{CD54CAFA-6569-4A66-9A30-0EA09AAB5678}"},
      {"IrCellDesc", IrCellDesc::IID, "{D65C544C-88BC-464F-8CA1-D628F1EC6936}"},
      {"IrFlippedCellDesc", IrFlippedCellDesc::IID, "{F9298C42-F8EA-448B-BCA1-D7F8CF408E24}"},
      {"IrSearchCellDesc", IrSearchCellDesc::IID, "{11E2733E-3D45-411B-8CD9-B082A3BB7827}"},
      {"IrViewDesc", IrViewDesc::IID, "{494BCE63-76C9-4A2E-AC20-12735C6DC665}"},
      {"IrColumnDesc", IrColumnDesc::IID, "{F7CE4728-4AE9-4FFB-8843-B3E11AA5935A}"},
      {"IrDisplayedFieldDesc", IrDisplayedFieldDesc::IID, "{282D0068-D311-4AF1-87A1-2EC84F0DC637}"},
      {"IrSearchFieldDesc", IrSearchFieldDesc::IID, "{5798AAF2-796E-47D9-8568-AF6B20FB40FE}"},
      {"IrPropDesc", IrPropDesc::IID, "{5FFC8C15-CB68-45A9-AAFC-9F1B1F2EAF1C}"},
      {"IrListDesc", IrListDesc::IID, "{F29F4917-2317-49BC-9312-2DBD01F00F5D}"},
      {"IrLists", IrLists::IID, "{1FA8BD3B-F5E0-4807-AEB1-8C61167A383E}"},
      {"IrFieldControl", IrFieldControl::IID, "{93817017-9951-430C-BB6E-173FB77C19D9}"},
      {"IrPropControl", IrPropControl::IID, "{4244F259-8FB5-4A96-93EF-A589ADD4C697}"},
      {"IrListControl", IrListControl::IID, "{A858AB83-506B-442B-B931-A6545ED3650F}"},
      {"IListControl", IListControl::IID, "{A858AB83-506B-442B-B931-A6545ED3650F}"},
      {"IrAliases", IrAliases::IID, "{016AE4F8-ADEE-4E94-B43A-60C26DBE5F98}"},
      {"ITableDesc", ITableDesc::IID, "{B6957986-C38D-4351-B3ED-9904CE85A932}"},
      {"IHidenDataSet", IHidenDataSet::IID, "{50197DAB-02B9-44CD-823F-6828FE772C3E}"},
      {"IAliasListRef", IAliasListRef::IID, "{14AE3610-C1EA-4B4D-A1B9-8E2ACBE503FD}"},
      {"IFieldControl", IFieldControl::IID, "{B7722581-5C98-4CDC-B358-52671C26A6E9}"},
  };
  // The name serves only to identify the row when a comparison fails.
  for (const Row& r : rows) EXPECT_EQ(r.IID.ToString(), r.Expected) << r.Name;
  // These two carry the all-zero identifier, so a query by identifier cannot tell them apart.
  EXPECT_EQ(IFieldRef::IID, TGUID{});
  EXPECT_EQ(IrFieldList::IID, TGUID{});
}

TEST_F(DataTest, AQueryForIMasterControlAnswersTheSelectProcTable) {
  EnsureRegistered();
  auto* sp = New<TSelectProcComp>(Root);
  IPtr<IMasterControl> master;
  // Registration named only ISelectProc; the query succeeds because both interfaces have the same
  // identifier.
  ASSERT_TRUE(GetIntfEx(sp, master));
  // The downcast holds because the object behind the pointer is an ISelectProc. If the shared
  // identifier led to a different method table, this call would land in the wrong method and not
  // return "SP_LIST".
  EXPECT_EQ(static_cast<ISelectProc*>(master.get())->GetName(), "SP_LIST");
  EXPECT_EQ(static_cast<ISelectProc*>(master.get())->GetParams(), "@ID");
}

TEST_F(DataTest, AQueryForIrDataValueOnADataParamAnswersTheValueMethods) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  ds->Params()->CreateParam(ftInteger, "ID", ptInput)->SetValue(Variant(5));
  TParamsControl* ctl = TParamsControl::Create(ds);
  // Declared before item and value, so it is destroyed after them and the interface pointers are
  // released while the control still exists.
  TAutoFree<TParamsControl> own(ctl);
  // The parameter was created as "ID", so the lookup ignores case.
  IPtr<IrDataItem> item = ctl->FindItem("id");
  ASSERT_TRUE(item);
  IPtr<IrDataValue> value;
  // The item is asked for the value interface that has the same identifier. The calls below then
  // show that the value methods, not others in the same table positions, are reached.
  ASSERT_TRUE(QueryIntf(item.get(), value));
  EXPECT_EQ(value->GetDataType(), ftInteger);
  EXPECT_EQ(value->GetValue().AsInteger(), 5);
  value->SetValue(Variant(9));
  // The new value has arrived in the dataset's own parameter: the item works on the original, not
  // on a copy.
  EXPECT_EQ(ds->Params()->Items(0)->Value().AsInteger(), 9);
}

TEST_F(DataTest, NoObjectOfTheDataLayerAnswersIConnName) {
  auto* ds = MakeDataSet(Root, {{"NAME", ftString, 10}});
  TAutoFree<TDBControl> dbc(TDBControl::Create(ds));
  TAutoFree<TLocationControl> loc(TLocationControl::Create(New<TMemDataSet>(Root)));
  auto* fds = MakeDataSet(Root, {{"X", ftString, 5}});
  TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(fds));
  TFieldControl* fc = TFieldControl::Create(dsc.get(), fds->FieldByName("X"));
  TAutoFree<TQOREntryDesc> entries(New<TQOREntryDesc>());
  TAutoFree<TDataSetDescList> descs(New<TDataSetDescList>());
  auto* desc = static_cast<TDataSetDesc*>(descs->Add());
  auto* trn = New<TFakeTrn>(Root);
  IPtr<ITrnAutoSave> guard;
  // The guard is begun to get a guard object to query; no work is done under it.
  BeginTrnAutoSave(trn, guard);
  TProgressItem* progress = NewProgress("x", 1);
  TAutoFree<TQORLookupList> lookup(New<TQORLookupList>("ID"));
  // The guard is held by interface, so it needs a dynamic_cast to stand in this list with the
  // others.
  TObject* objects[] = {ds, ds->FieldByName("NAME"), dbc.get(), loc.get(), dsc.get(), fc, entries.get(), desc,
                        desc->Props(), progress, lookup.get(), dynamic_cast<TObject*>(guard.get())};
  for (TObject* o : objects) {
    IPtr<IConnName> cn;
    EXPECT_FALSE(GetIntfEx(o, cn)) << o->ClassName();
  }
  // This item is held by interface as well, so it is queried through QueryIntf instead of going
  // through the loop.
  IPtr<IrDataItem> item = dbc->WrapParam(nullptr);
  IPtr<IConnName> cn;
  EXPECT_FALSE(QueryIntf(item.get(), cn));
  // Ends the guard normally before the test leaves, and FreeProgress then removes the progress
  // item created above, so neither stays behind for later tests.
  EndTrnAutoSave(guard);
  FreeProgress();
}

// ---------------------------------------------------------------------------------------------

TEST_F(DataTest, DataSetAndDataSourceActionsFallBackToThePlainFramework) {
  EnsureRegistered();
  // A null dataset or data source gives a plain false, so callers need no check of their own.
  EXPECT_FALSE(DataSetCanEdit(nullptr));
  EXPECT_FALSE(DataSourceCanDelete(nullptr));
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  // This dataset does not restrict its actions, so the answer is the framework's own, even with no
  // record in it.
  EXPECT_TRUE(DataSetCanEdit(ds));
  EXPECT_TRUE(DataSetCanDelete(ds));
  auto* plain = New<TDataSource>(Root);
  plain->SetDataSet(ds);
  EXPECT_TRUE(DataSourceCanInsert(plain));

  // An empty dataset is editable only where a record may be inserted.
  auto* ruled = New<TRuledSource>(Root);
  ruled->SetDataSet(ds);
  // The dataset is still empty, so editing would mean inserting. Ed is true, yet the answer is
  // false because Ins is.
  ruled->Ins = false;
  EXPECT_FALSE(DataSourceCanEdit(ruled));
  ds->AppendRecord({Variant(1)});
  // With one record there is something to edit, so Ed decides and the false Ins no longer matters.
  EXPECT_TRUE(DataSourceCanEdit(ruled));
  ruled->Ed = false;
  EXPECT_FALSE(DataSourceCanEdit(ruled));
  ruled->Del = false;
  EXPECT_FALSE(DataSourceCanDelete(ruled));
}

TEST(DBIntfRoutines, VarTypeToFieldTypeFollowsTheVariantsType) {
  struct Row {
    Variant V;
    TFieldType Default, Expected;
  };
  // Shifting 1 by 40 gives 1099511627776, beyond 32 bits, so that row yields ftLargeint. The same
  // value with ftString as Default yields ftString: a given type wins over the derived one. Empty,
  // null and array values have no field type and stay ftUnknown.
  const Row rows[] = {
      {Variant(), ftUnknown, ftUnknown},
      {Null(), ftUnknown, ftUnknown},
      {Variant(std::int32_t(1)), ftUnknown, ftInteger},
      {Variant(std::int64_t(1) << 40), ftUnknown, ftLargeint},
      {Variant(std::int64_t(1) << 40), ftString, ftString},
      {Variant(1.5), ftUnknown, ftFloat},
      {Variant(true), ftUnknown, ftBoolean},
      {Variant(std::string("x")), ftUnknown, ftString},
      {Variant::FromDateTime(45000.5), ftUnknown, ftDateTime},
      {VarArrayOf({Variant(1)}), ftUnknown, ftUnknown},
  };
  for (const Row& r : rows) EXPECT_EQ(VarTypeToFieldType(r.V, r.Default), r.Expected) << VarToStr(r.V);
}

TEST_F(DataTest, SameParamValueComparesTypeAndValue) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  ds->Params()->CreateParam(ftInteger, "ID", ptInput)->SetValue(Variant(5));
  TAutoFree<TParamsControl> ctl(TParamsControl::Create(ds));
  IPtr<IrDataItem> p = ctl->ItemByName("ID");
  // ftUnknown leaves the type out of the comparison, so equal values are enough.
  EXPECT_TRUE(SameParamValue(p.get(), Variant(5), ftUnknown));
  EXPECT_FALSE(SameParamValue(p.get(), Variant(6), ftUnknown));
  // The value is equal, but the parameter is an integer and ftString was asked for, so the two
  // count as different.
  EXPECT_FALSE(SameParamValue(p.get(), Variant(5), ftString));
  // A missing parameter equals nothing, so the caller will treat the value as changed.
  EXPECT_FALSE(SameParamValue(nullptr, Variant(5), ftUnknown));
}

TEST_F(DataTest, ParametersOfADataSetAreReachedOnlyThroughItsInterface) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  IPtr<IrDataItem> item;
  // The dataset has a field called "ID" but no such parameter was created, and the field is not
  // taken for one.
  EXPECT_FALSE(GetDataSetParam(ds, "ID", item));
  // The failure is reported as false, not raised, so a caller that needs the value has to look at
  // the result.
  EXPECT_FALSE(AssignParamToField(ds->FieldByName("ID"), ds, "ID"));
  EXPECT_EQ(GetDataSetDataSource(nullptr), nullptr);
}

TEST_F(DataTest, FindFieldByParamTakesTheFirstFieldWhoseDescriptionCarriesTheValue) {
  auto* ds = MakeDataSet(Root, {{"A", ftString, 5}, {"B", ftString, 5}, {"C", ftString, 5}});
  // The list creates TParamFieldDesc items, which is what makes the cast after Add valid. It is
  // declared before the dataset control, so the control is destroyed first and the descriptions it
  // refers to are still there.
  TAutoFree<TFieldDescList> list(New<TFieldDescList>(nullptr, TParamFieldDesc::StaticClass()));
  TAutoFree<TDataSetControl> dsc(TDataSetControl::Create(ds));
  // For "abc", fields B and C both match when case is ignored, and A does not. B comes first in
  // field order, so B is the answer.
  const char* kinds[] = {"xyz", "Abc", "ABC"};
  for (int i = 0; i < 3; ++i) {
    auto* d = static_cast<TParamFieldDesc*>(list->Add());
    d->SetParamValue("KIND", kinds[i]);
    // The search goes from field to field control to description, so the description has to be
    // attached to a control before it can be found.
    TFieldControl::Create(dsc.get(), ds->Fields()->Fields(i))->SetObjectDesc(d);
  }
  EXPECT_EQ(FindFieldByParam(ds, "KIND", "abc"), ds->FieldByName("B"));
  // An unknown value and an unknown parameter name both end in null, without an error.
  EXPECT_EQ(FindFieldByParam(ds, "KIND", "none"), nullptr);
  EXPECT_EQ(FindFieldByParam(ds, "OTHER", "abc"), nullptr);
  // A field without a description is skipped, not an error.
  auto* plain = MakeDataSet(Root, {{"A", ftString, 5}});
  EXPECT_EQ(FindFieldByParam(plain, "KIND", "abc"), nullptr);
}

TEST_F(DataTest, FieldLookupWithoutAListControlIsTheDataSetsOwn) {
  auto* ds = MakeDataSet(Root, {{"NAME", ftString, 5}});
  // The field's name is matched without regard to case.
  EXPECT_EQ(FindDataSetField(ds, "name"), ds->FieldByName("NAME"));
  EXPECT_EQ(FindDataSetField(ds, "NOPE"), nullptr);
  EXPECT_EQ(FindDataSetField(nullptr, "NAME"), nullptr);
  try {
    // The Find variant above answers null for the same name; this one raises, for callers that
    // cannot go on without the field.
    DataSetFieldByName(ds, "NOPE");
    FAIL() << "no error for a missing field";
  } catch (const EDatabaseError& e) {
    // Only the field name is looked for, since the rest of the wording comes from the dataset.
    EXPECT_NE(std::string(e.Message()).find("NOPE"), std::string::npos) << e.Message();
  }
}

// ---------------------------------------------------------------------------------------------

TEST_F(DataTest, DisabledControlsAreReenabledOnceAtTheOutermostGuard) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  IPtr<IInterface> none;
  // With the flag false no guard is made and the controls are not touched, so a caller can pass
  // its condition in instead of branching.
  BeginDisableControls(ds, false, none);
  EXPECT_FALSE(none);
  EXPECT_EQ(ds->DisableCount(), 0);
  {
    IPtr<IInterface> outer, inner;
    BeginDisableControls(ds, true, outer);
    ASSERT_TRUE(outer);
    EXPECT_EQ(ds->DisableCount(), 1);
    // The controls are already disabled, so the inner guard stays empty and the count remains 1.
    // Leaving the block therefore re-enables them once, through the outer guard.
    BeginDisableControls(ds, true, inner);
    EXPECT_FALSE(inner);
    EXPECT_EQ(ds->DisableCount(), 1);
  }
  EXPECT_EQ(ds->DisableCount(), 0);
  // A dataset freed while its guard is held is skipped.
  IPtr<IInterface> late;
  BeginDisableControls(ds, true, late);
  ds->Free();
  // Releases the guard after its dataset is gone; touching the dataset here would be an access to
  // freed memory.
  late = nullptr;
}

TEST_F(DataTest, TheTransactionGuardCommitsOnlyWhatEndedNormally) {
  struct Row {
    const char* Name;
    bool Bare;       // no savepoints
    bool WasOpen;    // the user's transaction was already open
    bool Fails;      // the guarded work raises
    // Calls expected on the control, in order, with the generated part of a savepoint name written
    // as "*".
    std::vector<std::string> Log;
  };
  // In the rows with an open transaction the guard adds a savepoint after its start. On failure it
  // goes back to that savepoint and releases it, and calls neither commit nor rollback, so the
  // user's earlier work survives. A bare control has no savepoints, so there a failure means a
  // full rollback.
  const std::vector<Row> rows = {
      {"own transaction, success", false, false, false, {"start", "commit"}},
      {"own transaction, failure", false, false, true, {"start", "rollback"}},
      {"user's transaction, success", false, true, false, {"start", "savepoint *", "release *", "commit"}},
      {"user's transaction, failure", false, true, true, {"start", "savepoint *", "rollback to *", "release *"}},
      {"bare control, success", true, false, false, {"start", "commit"}},
      {"bare control, failure", true, false, true, {"start", "rollback"}},
  };
  for (const Row& r : rows) {
    TComponent* obj;
    std::vector<std::string>* log;
    if (r.Bare) {
      auto* t = New<TBareTrn>(Root);
      obj = t;
      log = &t->Log;
    } else {
      auto* t = New<TFakeTrn>(Root);
      // Set directly instead of by a start call, so the log begins with the guard's own "start".
      t->Open = r.WasOpen;
      obj = t;
      log = &t->Log;
    }
    try {
      IPtr<ITrnAutoSave> guard;
      BeginTrnAutoSave(obj, guard);
      ASSERT_TRUE(guard) << r.Name;
      // The exception skips EndTrnAutoSave, and unwinding releases the guard before the handler
      // runs. The log is complete by the time it is compared.
      if (r.Fails) throw Exception("work failed");
      EndTrnAutoSave(guard);
      // Ending a guard also empties the pointer, so the end of the block cannot undo what was just
      // committed.
      EXPECT_FALSE(guard) << r.Name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "work failed") << r.Name;
    }
    // Savepoint names are the guard's own; compare the rest.
    std::vector<std::string> got;
    // Takes a copy, as the text is cut: everything from "QOR_TRN_" on becomes "*", so "savepoint
    // QOR_TRN_" with its suffix compares as "savepoint *".
    for (std::string s : *log) {
      auto sp = s.find("QOR_TRN_");
      if (sp != std::string::npos) s = s.substr(0, sp) + "*";
      got.push_back(s);
    }
    EXPECT_EQ(got, r.Log) << r.Name;
  }
}

TEST_F(DataTest, AFailedCommitReachesTheCallerAndTheWorkIsUndone) {
  auto* t = New<TFakeTrn>(Root);
  t->FailCommit = true;
  try {
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(t, guard);
    // The refused commit raises from here, which is why the commit is made in this call and not
    // when the guard is destroyed. The guard still counts as unfinished, so its release rolls
    // back.
    EndTrnAutoSave(guard);
    FAIL() << "the commit error was lost";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "commit refused");
  }
  // The refused commit leaves no entry; the rollback shows that the transaction was not left open.
  EXPECT_EQ(t->Log, (std::vector<std::string>{"start", "rollback"}));
}

TEST_F(DataTest, NoTransactionControlStartsNothing) {
  auto* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  IPtr<ITrnAutoSave> guard;
  // The dataset offers no transaction control, so the guard stays empty. Ending an empty guard is
  // allowed, and callers need not know whether there was a transaction to guard.
  BeginTrnAutoSave(ds, guard);
  EXPECT_FALSE(guard);
  EndTrnAutoSave(guard);
  BeginTrnAutoSave(nullptr, guard);
  EXPECT_FALSE(guard);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A list control stand-in: answers fields under names of its own.
class TAliasingListControl : public TObjectControl, public IrListControl {
  QOR_CLASS(TAliasingListControl, TObjectControl)
  explicit TAliasingListControl(TCollection* Collection) : TObjectControl(Collection) {}
  // The cast is unchecked, so this control may be created for a dataset and nothing else.
  TDataSet* DS() const { return static_cast<TDataSet*>(Component()); }
  // Built on FindField, so both lookups follow the same naming rule and differ only in raising or
  // returning null.
  TField* FieldByName(const std::string& Name) override {
    TField* f = FindField(Name);
    if (!f) throw Exception("Поле/свойство '" + Name + "' не найдено");
    return f;
  }
  // The one name it knows is not a field name of the dataset, and it refuses the real name "NAME".
  // An answer therefore shows whether the control or the dataset was asked.
  TField* FindField(const std::string& Name) override { return Name == "Имя" ? DS()->FindField("NAME") : nullptr; }
  IPtr<IrListDesc> GetListDesc() override { return nullptr; }
  TObject* GetEventInfo() override { return nullptr; }
  void SetLinkedComponent(TComponent*) override {}
  void SetDefaults(const std::string&) override {}
  bool HasListDesc() override { return false; }
  void AppendCopy() override {}
  void InsertCopy() override {}
  TObject* GetEventInfo2() override { return nullptr; }
  void ListEvent(std::int32_t, std::intptr_t) override {}
  QOR_IINTERFACE_FORWARD(TObjectControl)
};

TEST_F(DataTest, AListControlAnswersForTheFieldsOfItsDataSet) {
  // Keeps the class from being defined twice when the test is repeated in one process.
  static bool registered = false;
  if (!registered) {
    registered = true;
    DefineClass<TAliasingListControl>().Implements<IrListControl>();
  }
  auto* ds = MakeDataSet(Root, {{"NAME", ftString, 5}});
  // Attaching the control to the dataset is all it takes: the routines below are still given only
  // the dataset and find the control through it.
  TAutoFree<TAliasingListControl> lc(TObjectControl::CreateFor<TAliasingListControl>(ds));
  IPtr<IrListControl> found;
  ASSERT_TRUE(FindListControl(ds, found));
  EXPECT_EQ(FindDataSetField(ds, "Имя"), ds->FieldByName("NAME"));
  EXPECT_EQ(FindDataSetField(ds, "NAME"), nullptr);  // the list control decides
  try {
    // The error text is the control's own, so the raising lookup goes through the control as well
    // and does not fall back to the dataset's field.
    DataSetFieldByName(ds, "NAME");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Поле/свойство 'NAME' не найдено");
  }
  // A list control is not taken for a property control; the two are looked up separately.
  IPtr<IrPropControl> none;
  EXPECT_FALSE(FindPropControl(ds, none));
}

}  // namespace
}  // namespace qor::test
