// The program's alias list, its commit and rollback of the alias transactions, the location
// control (alias binding, object names, record copies and new records) and the completion of the
// connection text.

#include <gtest/gtest.h>

#include "core/qorsys.h"
#include "data/qordb.h"
#include "data/qorzeos.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/memds.h"
#include "platform/sql/zdataset.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"
#include "tests/testing/handlers.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// The table runs the same checks for two database kinds. With dbkPGS setup objects get the prefix
// SETUP_ and main objects none; with dbkMSS both names start with dbo. and the main alias uses
// spkExec instead of spkSelect. The kind is set before the list is made, since the aliases are
// read right after construction.
TEST(AliasList, BuiltInAliasesFollowTheDatabaseKind) {
  struct TCase {
    TDBKind Kind;
    const char* SetupPrefix;
    const char* MainPrefix;
    TSelectProcKind ProcKind;
  } cases[] = {{dbkPGS, "SETUP_", "", spkSelect}, {dbkMSS, "dbo.SETUP_", "dbo.", spkExec}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TKindScope kind(c.Kind);
    IPtr<IrTrnCtrl> saved = RootEnv->TrnCtrl;
    IPtr<IrVerCtrl> savedVer = RootEnv->VerCtrl;
    // Both slots must be empty before the list is made. A list that finds a holder in the
    // transaction slot leaves it there, as the next test shows, and the checks for its own
    // placeholder would then fail.
    RootEnv->TrnCtrl = nullptr;
    RootEnv->VerCtrl = nullptr;
    auto* list = New<TQORAliasList>();
    ASSERT_EQ(list->Count(), 2);
    TAliasDesc* setup = list->Items(0);
    TAliasDesc* main = list->Items(1);
    EXPECT_EQ(setup->GetName(), "  SETUP  ");
    EXPECT_EQ(setup->ObjectPrefix(), c.SetupPrefix);
    EXPECT_EQ(setup->Caption(), "Основные настройки");
    EXPECT_EQ(main->GetName(), "QOR");
    EXPECT_EQ(main->ObjectPrefix(), c.MainPrefix);
    EXPECT_EQ(main->Caption(), "Основные данные");
    EXPECT_EQ(main->GetConnDesc()->SelectProcKind(), c.ProcKind);
    EXPECT_FALSE(list->Loaded());
    // The list fills the environment's slots with its placeholders and empties them when it goes.
    EXPECT_EQ(RootEnv->TrnCtrl.get(), static_cast<IrTrnCtrl*>(list));
    EXPECT_EQ(RootEnv->Aliases.get(), static_cast<IrAliases*>(list));
    EXPECT_FALSE(RootEnv->TrnCtrl->GetActive());
    Free(list);
    EXPECT_EQ(RootEnv->TrnCtrl.get(), nullptr);
    EXPECT_EQ(RootEnv->VerCtrl.get(), nullptr);
    EXPECT_EQ(RootEnv->Aliases.get(), nullptr);
    RootEnv->TrnCtrl = saved;
    RootEnv->VerCtrl = savedVer;
  }
}

TEST(AliasList, SlotsHeldByTheMainModuleStayWithIt) {
  IPtr<IrTrnCtrl> saved = RootEnv->TrnCtrl;
  TAutoFree<TStubTrnCtrl> stub(New<TStubTrnCtrl>(nullptr));
  // The stub takes the slot before the list exists, so the constructor meets a holder that is not
  // its own. The slot gets its old value back before TAutoFree deletes the stub at the end of the
  // scope.
  RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(stub.get());
  auto* list = New<TQORAliasList>();
  EXPECT_EQ(RootEnv->TrnCtrl.get(), static_cast<IrTrnCtrl*>(stub.get()));
  Free(list);
  EXPECT_EQ(RootEnv->TrnCtrl.get(), static_cast<IrTrnCtrl*>(stub.get())) << "the list clears only its own pair";
  RootEnv->TrnCtrl = saved;
}

// The list for a component is looked for through its owner. The child has no list itself, its
// owner offers one, and that list is then also the answer for a null component, in place of the
// default list seen in the first calls. The environment's slots are kept aside because a second
// list is made and freed here.
TEST(AliasList, OwnerOfferingAListMakesItTheCurrentOne) {
  TQORAliasList* first = GetAliasList(nullptr);
  EXPECT_EQ(GetAliasList(nullptr), first);
  EXPECT_EQ(DefaultAliasList(), first);

  IPtr<IrTrnCtrl> savedTrn = RootEnv->TrnCtrl;
  IPtr<IrVerCtrl> savedVer = RootEnv->VerCtrl;
  IPtr<IrAliases> savedAliases = RootEnv->Aliases;
  auto* owner = New<TAliasListOwner>(nullptr);
  owner->List = New<TQORAliasList>();
  auto* child = New<TComponent>(owner);
  EXPECT_EQ(GetAliasList(child), owner->List);
  EXPECT_EQ(GetAliasList(nullptr), owner->List);
  EXPECT_EQ(GetAliasListRef(child)->GetAliasList(), owner->List);
  // A location control of a dataset the module owns resolves names in the module's list.
  auto* ds = New<TMemDataSet>(owner);
  TQORLocationControl* lc = TQORLocationControl::Create(ds);
  EXPECT_TRUE(lc->BindByName("QOR"));
  EXPECT_EQ(lc->ObjectDesc(), owner->List->FindItem("QOR"));
  EXPECT_EQ(lc->AliasID(), "QOR");
  Free(lc);
  // The current list going falls back to the default one.
  Free(owner->List);
  Free(owner);
  EXPECT_EQ(GetAliasList(nullptr), first);
  RootEnv->TrnCtrl = savedTrn;
  RootEnv->VerCtrl = savedVer;
  RootEnv->Aliases = savedAliases;
}

// Gives a test its own list with one alias, ORD. The saved pointers are member initializers, so
// they are read when the fixture is constructed, before SetUp makes the list. TearDown frees the
// control before the list it is bound into, and then puts the old slot holders back.
class LocationControl : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    List = New<TQORAliasList>();
    Alias = List->FindOrAdd("ORD");
  }
  void TearDown() override {
    Free(Control);
    Free(List);
    RootEnv->TrnCtrl = Saved;
    RootEnv->Aliases = SavedAliases;
    RootEnv->VerCtrl = nullptr;
    DataTest::TearDown();
  }
  TQORLocationControl* Bind(TDataSet* DS) {
    Control = TQORLocationControl::Create(DS);
    Control->SetAliasListRef(IPtr<IAliasListRef>(static_cast<IAliasListRef*>(List)));
    Control->Bind("ORD");
    return Control;
  }
  IPtr<IrTrnCtrl> Saved = RootEnv->TrnCtrl;
  IPtr<IrAliases> SavedAliases = RootEnv->Aliases;
  TQORAliasList* List = nullptr;
  TAliasDesc* Alias = nullptr;
  TQORLocationControl* Control = nullptr;
};

// The full name is the alias prefix plus the object name, so dbo. and ORDERS give dbo.ORDERS,
// while an empty name stays empty and does not become a bare prefix. With dcoFixedDatabaseName the
// prefix is dropped and the alias name counts as stored.
TEST_F(LocationControl, FullObjectNameAndTheAliasTransactions) {
  Alias->SetObjectPrefix("dbo.");
  TMemDataSet* ds = MakeDataSet(Root, {{"ID", ftInteger}});
  Bind(ds);
  EXPECT_EQ(Control->FullObjectName("ORDERS"), "dbo.ORDERS");
  EXPECT_EQ(Control->FullObjectName(""), "");
  EXPECT_FALSE(Control->IsAliasIDStored());
  Control->SetOptions(TQORDBControlOptions{dcoFixedDatabaseName});
  EXPECT_EQ(Control->FullObjectName("ORDERS"), "ORDERS");
  EXPECT_TRUE(Control->IsAliasIDStored());
  EXPECT_EQ(GetStrPropByName("AliasID", Control), "ORD");
  // The dataset reaches the alias's connection description through its control.
  IPtr<ITransactionControl> trn;
  ASSERT_TRUE(GetIntfEx(ds, trn));
  EXPECT_EQ(trn.get(), static_cast<ITransactionControl*>(Alias->GetConnDesc()));
  IPtr<IAliasListRef> ref;
  ASSERT_TRUE(GetIntfEx(ds, ref));
  EXPECT_EQ(ref->GetAliasList(), List);
  // Once the list is loaded, an unknown alias is an error.
  TMemDataSet* rows = MakeDataSet(Root, {{"ROOTID", ftString, 10}});
  // The dataset has no rows, yet loading from it is enough to make the list strict about unknown
  // names.
  List->LoadFromDataSet(rows, false);
  EXPECT_EQ(ErrorOf<Exception>([&] { Control->Bind("NONE"); }), "TQORAliasList.ItemByName('NONE') = nil");
}

// Records what the location control asks of its descendants.
class TRecordingLocation : public TQORLocationControl {
  QOR_CLASS(TRecordingLocation, TQORLocationControl)
  explicit TRecordingLocation(TCollection* Collection) : TQORLocationControl(Collection) {}
  int Defaults = 0;
  bool FailDefaults = false;
  // The count goes up before the exception, so a failed call is counted as well. A failing ASSERT
  // returns from this method alone and leaves the count at its old value.
  void SetDefaults(const std::string& FieldNames) override {
    ASSERT_EQ(FieldNames, "*");
    ++Defaults;
    if (FailDefaults) throw Exception("no default");
  }
};

class CopyRecord : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    auto* ds = New<TMemDataSet>(Root);
    auto* calc = New<TStringField>(Root);
    calc->SetFieldName("CALC");
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(ds);
    DS = MakeDataSet(Root, {{"id", ftInteger}, {"NAME", ftString, 20}, {"QTY", ftFloat}, {"BODY", ftBlob}}, ds);
    Control = TObjectControl::CreateFor<TRecordingLocation>(DS);
    Control->SetCopyRecord(true);
  }
  void TearDown() override {
    Free(Control);
    DataTest::TearDown();
  }
  TMemDataSet* DS = nullptr;
  TRecordingLocation* Control = nullptr;
};

// BeginCopyRecord has to run while the source record is current, because Append moves to the new
// one. InitNewRecord then fills the new record from the kept values, with one request for the
// defaults, and ends the copy.
TEST_F(CopyRecord, CopiesTheCopyableFieldsIntoTheNewRecord) {
  DS->Append();
  DS->FieldByName("id")->SetAsInteger(7);
  DS->FieldByName("NAME")->SetAsString("Образец");
  DS->FieldByName("QTY")->SetAsFloat(2.5);
  // The length 3 is given because a plain C string would end at the zero byte and leave just the
  // letter a. The check below thus shows that the blob is copied whole.
  DS->FieldByName("BODY")->SetAsString(std::string("a\0b", 3));
  DS->Post();
  Control->BeginCopyRecord();
  EXPECT_TRUE(Control->GetCopyDataInProgress());
  DS->Append();
  Control->InitNewRecord();
  EXPECT_FALSE(Control->GetCopyDataInProgress());
  // The field is named id in small letters, so the exclusion ignores letter case.
  EXPECT_TRUE(DS->FieldByName("id")->IsNull()) << "a field named ID is not copied";
  EXPECT_TRUE(DS->FieldByName("CALC")->IsNull());
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "Образец");
  EXPECT_EQ(DS->FieldByName("QTY")->AsFloat(), 2.5);
  EXPECT_EQ(DS->FieldByName("BODY")->AsString(), std::string("a\0b", 3));
  EXPECT_EQ(Control->Defaults, 1) << "the new record is empty when the defaults are asked for";
  EXPECT_FALSE(Control->HasFlag(lcfNewRecord));
  DS->Cancel();
}

TEST_F(CopyRecord, NullRecordFillsDefaultsAndNestedCallsDoNothing) {
  DS->Append();
  DS->Post();  // every field null
  Control->BeginCopyRecord();
  EXPECT_FALSE(Control->GetCopyDataInProgress());
  int nested = 0;
  // The dataset's new-record event fills the record; the control calls the handler again, and
  // that nested fill does nothing.
  DS->OnNewRecord = Handler<TDataSetNotifyEvent>([&](TDataSet*) {
    ++nested;
    Control->InitNewRecord();
  });
  DS->Append();
  EXPECT_EQ(Control->Defaults, 1);
  // One Append runs the handler twice: the dataset's event calls it first, its InitNewRecord calls
  // it again, and the InitNewRecord inside that second run returns without asking for defaults.
  // Hence nested is 2 while Defaults is 1. Without this stop the two would call each other
  // endlessly.
  EXPECT_EQ(nested, 2);
  DS->Cancel();
  DS->OnNewRecord = {};
}

TEST_F(CopyRecord, FailingDefaultClearsTheNewRecordFlag) {
  Control->FailDefaults = true;
  Control->SetDCOptions(TDCOptions{dcOnNewRecord});
  DS->Append();
  EXPECT_EQ(ErrorOf<Exception>([&] { Control->InitNewRecord(); }), "no default");
  // The exception reaches the caller, but the state set for the new record is undone on the way
  // out. A flag left behind would say that a record is still being filled, and controls left
  // disabled would stop following the dataset.
  EXPECT_FALSE(Control->HasFlag(lcfNewRecord));
  EXPECT_FALSE(DS->ControlsDisabled());
  DS->Cancel();
}

TEST_F(CopyRecord, ChangedFieldCountRestoresNothing) {
  DS->Append();
  DS->FieldByName("NAME")->SetAsString("x");
  DS->Post();
  Control->BeginCopyRecord();
  DS->Close();
  // The five fields have the indexes 0 to 4, so this detaches the last one and leaves four. The
  // values were kept for five; with a different count nothing is written back, not even NAME,
  // which is still there. The copy is ended all the same and does not wait for a later record.
  DS->Fields()->Fields(4)->SetDataSet(nullptr);
  DS->Open();
  DS->Append();
  Control->InitNewRecord();
  EXPECT_TRUE(DS->FieldByName("NAME")->IsNull());
  EXPECT_FALSE(Control->GetCopyDataInProgress());
  DS->Cancel();
}

// ---------------------------------------------------------------------------------------------
// Commit and rollback of every alias.

class AliasTransactions : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Stub = New<TStubTrnCtrl>(Root);
    // The default list, which a location control reaches, exists before the stub goes in: made
    // later, it would take the environment's slots.
    GetAliasList(nullptr);
    List = New<TQORAliasList>();
    Scope = new TEnvTrnScope(Stub);
    Desc = List->Items(0)->GetConnDesc();
    C1 = NewFakeConnection(Root);
    C1->SetName("C1");
    BindZConnection(C1, Desc);
  }
  void TearDown() override {
    // The connection's control is bound to a description inside the list, so it is freed before
    // the list.
    Free(ConnControlOf(C1));
    delete Scope;
    Free(List);
    RootEnv->Aliases = nullptr;
    RootEnv->VerCtrl = nullptr;
    DataTest::TearDown();
  }
  TStubTrnCtrl* Stub = nullptr;
  TQORAliasList* List = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TConnDesc* Desc = nullptr;
  TZConnection* C1 = nullptr;
};

TEST_F(AliasTransactions, CommitAliasesIsTheUsersCommit) {
  Stub->Active = true;
  C1->StartTransaction();
  CommitAliases(List);
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_EQ(FakeOf(C1).StatementTexts(), (std::vector<std::string>{"START TRANSACTION", "COMMIT"}));
  EXPECT_EQ(Stub->Log, std::vector<std::string>{"out"});
}

// Without a transaction the rollback sends no statement, but it still clears the flag and calls
// the stub. The second half repeats it inside a transaction through RollbackAll, after which both
// the transaction and the flag must be gone.
TEST_F(AliasTransactions, RollbackClearsTheModifiedFlagsEvenWithoutATransaction) {
  auto* q = New<TZQuery>(Root);
  q->SetConnection(C1);
  TQORLocationControl* lc = TQORLocationControl::Create(q);
  lc->SetModified(true);
  RollbackAliases(List);
  EXPECT_FALSE(lc->GetModified());
  EXPECT_TRUE(FakeOf(C1).StatementTexts().empty());
  EXPECT_EQ(Stub->Log, std::vector<std::string>{"out"});
  C1->StartTransaction();
  lc->SetModified(true);
  // Through the environment's IrAliases, as the main data module calls it.
  List->RollbackAll();
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_FALSE(lc->GetModified());
  Free(lc);
}

// A query that reopens at its record through IPrimaryKeyControl, counting the reopenings.
class TKeyQuery : public TZQuery, public IPrimaryKeyControl {
  QOR_CLASS(TKeyQuery, TZQuery)
  explicit TKeyQuery(TComponent* AOwner) : TZQuery(AOwner) {}
  int Reopened = 0;
  TDataSet* GetDataSet() override { return this; }
  void CancelUpdates() override {}
  void Requery() override {}
  void AfterReopen() override {}
  void ResetCache() override {}
  std::string GetKeyFields() override { return "ID"; }
  void Relocate(Variant& KeyValues) override { KeyValues = FieldByName("ID")->Value(); }
  void RefreshRecord() override {}
  // Close and Open put a dataset on its first row, so this method does not keep the place. The
  // record has to be found again by the caller.
  void ReopenAtBookmark() override {
    ++Reopened;
    Close();
    Open();
  }
  void KeyChanged() override {}
  QOR_IINTERFACE_FORWARD(TZQuery)
};

TEST_F(AliasTransactions, RollbackReopensTheChangedDatasetsAtTheirRecord) {
  static const bool defined = [] {
    DefineClass<TKeyQuery>().Implements<IPrimaryKeyControl>();
    return true;
  }();
  (void)defined;
  TFakeAnswer rows;
  rows.Columns = {TFakeAnswer::Col("ID", TSqlType::Integer)};
  rows.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
  // The answer must serve several openings: the three queries below open once, and the changed one
  // opens again after the rollback, four in total.
  rows.Persistent = true;
  FakeOf(C1).AddAnswer(rows);
  auto* changed = New<TKeyQuery>(Root);
  auto* untouched = New<TKeyQuery>(Root);
  auto* freed = New<TKeyQuery>(Root);
  std::vector<TQORLocationControl*> controls;
  for (TKeyQuery* q : {changed, untouched, freed}) {
    q->SetConnection(C1);
    q->SQL()->SetText("SELECT id FROM t");
    q->Open();
    controls.push_back(TQORLocationControl::Create(q));
  }
  changed->Locate("ID", Variant(2), {});
  controls[0]->SetModified(true);
  controls[2]->SetModified(true);
  C1->StartTransaction();
  // A rollback handler frees one of the changed datasets: it is skipped, not touched.
  C1->OnRollback = Handler<TNotifyEvent>([&](TObject*) {
    // The control goes before its dataset, and its entry becomes null so that the closing loop
    // does not free it a second time.
    Free(controls[2]);
    controls[2] = nullptr;
    Free(freed);
  });
  RollbackAliases(List);
  C1->OnRollback = {};
  EXPECT_FALSE(C1->InTransaction());
  EXPECT_EQ(changed->Reopened, 1);
  EXPECT_EQ(changed->FieldByName("ID")->AsInteger(), 2) << "back at its record";
  EXPECT_EQ(untouched->Reopened, 0);
  EXPECT_FALSE(controls[0]->GetModified());
  for (TQORLocationControl* c : controls) Free(c);
}

// ---------------------------------------------------------------------------------------------
// The connection text's completion.

class TStubParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TStubParams, TInterfacedObject)
  std::string ConnectionString, IgnoreCmdLine = "0", FileDocExists = "0";
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) override {
    if (Section == "Connection" && Name == "ConnectionString") return ConnectionString;
    if (Section == "Connection" && Name == "IgnoreCmdLine") return IgnoreCmdLine;
    if (Section == "Confirm" && Name == "FileDocExists") return FileDocExists;
    return Default;
  }
  std::string GetValue(const std::string&) override { return {}; }
  std::int32_t ReadInteger(const std::string&, const std::string&, std::int32_t Default) override { return Default; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

TEST(CompleteConnectionString, ShortTextFindsTheLineOpenedWithAUser) {
  CompleteConnectionString("x");  // makes the list
  TStringList* list = ConnectionList();
  ASSERT_NE(list, nullptr);
  const std::string line = "Protocol=fake;Database=A;Persist Security Info=True;User ID=u;Password=p";
  // This line starts with the same characters as the text searched for, since Database=AB begins
  // with Database=A, and it stands before the right one. A plain comparison of beginnings would
  // pick it.
  list->Add("Protocol=fake;Database=AB;Persist Security Info=True;User ID=v");
  list->Add(line);
  // The text ends in a whole item, so it fits the line where Database=A is followed by a
  // semicolon. An unknown database brings the text back unchanged, and so does a text that already
  // has its own Persist Security Info item.
  EXPECT_EQ(CompleteConnectionString("Protocol=fake;Database=A"), line);
  EXPECT_EQ(CompleteConnectionString("Protocol=fake;Database=C"), "Protocol=fake;Database=C");
  EXPECT_EQ(CompleteConnectionString("Protocol=fake;Database=A;Persist Security Info=False"),
            "Protocol=fake;Database=A;Persist Security Info=False");
  list->Delete(list->Count() - 1);
  list->Delete(list->Count() - 1);
}

// With no settings object an empty text stays empty and is not an error; with one, its connection
// string is used.
TEST(CompleteConnectionString, EmptyTextComesFromTheSettings) {
  IPtr<IrParams> saved = RootEnv->Params;
  RootEnv->Params = nullptr;
  EXPECT_EQ(CompleteConnectionString(""), "");
  auto params = IPtr<TStubParams>(New<TStubParams>());
  params->ConnectionString = "Protocol=fake;Database=S";
  RootEnv->Params = IPtr<IrParams>(params.get());
  EXPECT_EQ(CompleteConnectionString(""), "Protocol=fake;Database=S");
  RootEnv->Params = saved;
}

}  // namespace
}  // namespace qor::test
