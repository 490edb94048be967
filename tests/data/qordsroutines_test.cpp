// The dataset service routines (neutral answers without the interface, the parameter family, the
// procedure-call rewrites of each dialect, datasets through the factory) and the
// application-server mode.

#include <gtest/gtest.h>

#include "data/qorappserverintf.h"
#include "data/qordsroutines.h"
#include "data/qorzeosdb.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/params.h"
#include "tests/data/connfixtures.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// A dataset whose parameters are reached through IrParamDataSet.
class TParamDS : public TMemDataSet, public IrParamDataSet {
  QOR_CLASS(TParamDS, TMemDataSet)
  explicit TParamDS(TComponent* AOwner) : TMemDataSet(AOwner) { Control = TParamsControl::Create(this); }
  // The parameter control goes before the inherited teardown, while the dataset it was created for
  // is still whole. FreeAndNil also clears the pointer, so a GetParams call made later in the
  // teardown wraps null and not a freed object.
  void BeforeDestruction() override {
    FreeAndNil(Control);
    TMemDataSet::BeforeDestruction();
  }
  // Owned by the dataset: made in the constructor with the dataset as its argument and freed in
  // BeforeDestruction.
  TParamsControl* Control;
  // Call counters for the two notifications, so a test can tell that a routine reached the
  // interface exactly once.
  int Refreshed = 0, Changed = 0;
  using TMemDataSet::GetParams;
  // Declaring GetParams here would hide the inherited functions of that name; the using line above
  // keeps them callable. The cast picks the control's IrDataParams base for the interface pointer.
  IPtr<IrDataParams> GetParams() override { return IPtr<IrDataParams>(static_cast<IrDataParams*>(Control)); }
  void RefreshParams() override { ++Refreshed; }
  void ParamsChanged() override { ++Changed; }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// A dataset over a selected procedure.
class TProcDS : public TMemDataSet, public ISelectProc {
  QOR_CLASS(TProcDS, TMemDataSet)
  explicit TProcDS(TComponent* AOwner) : TMemDataSet(AOwner) {}
  // Three independent strings: setting the text does not split it into name and arguments. Any
  // splitting a test sees is therefore done by the routines under test, not by this class.
  std::string Name_, Text, Args;
  std::string GetData() override { return Text; }
  void SetData(const std::string& V) override { Text = V; }
  std::string GetName() override { return Name_; }
  void SetName(const std::string& V) override { Name_ = V; }
  std::string GetParams() override { return Args; }
  void SetParams(const std::string& V) override { Args = V; }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

class DsRoutines : public DataTest {
 protected:
  // A function-local static is initialised once per process, so the classes are defined a single
  // time even if the suite is set up again, as with a repeated run. Implements names the interface
  // that the routines are to find on each class.
  static void SetUpTestSuite() {
    static const bool defined = [] {
      DefineClass<TParamDS>().Implements<IrParamDataSet>();
      DefineClass<TProcDS>().Implements<ISelectProc>();
      return true;
    }();
    (void)defined;
  }
};

TEST_F(DsRoutines, ObjectsWithoutTheInterfacesAnswerNeutrally) {
  TMemDataSet* plain = MakeDataSet(Root, {{"A", ftInteger}});
  // The same calls run on a null dataset and on one with neither interface. The casts give both
  // list elements one type, which the braced list needs.
  for (TDataSet* ds : {static_cast<TDataSet*>(nullptr), static_cast<TDataSet*>(plain)}) {
    EXPECT_EQ(GetParamCount(ds), 0);
    EXPECT_EQ(GetParamName(ds, 0), "");
    EXPECT_TRUE(VarIsEmpty(GetParamValue(ds, "X")));
    EXPECT_EQ(GetParamDataType(ds, "X"), ftUnknown);
    EXPECT_FALSE(DataSetParamExists(ds, "X"));
    EXPECT_FALSE(IsParamValue(ds, "X", 1, ftUnknown));
    // The calls without an expectation, this one and the four at the end of the loop, are checked
    // by coming back without an exception.
    SetDataParamValue(ds, "X", 1, ftUnknown);
    EXPECT_EQ(GetProcText(ds), "");
    EXPECT_EQ(GetQuerySQL(ds), "");
    EXPECT_EQ(GetDataSetListID(ds), "");
    EXPECT_EQ(GetDataSetListName(ds), "");
    ExecQuerySQL(ds);
    RefreshDataSet(ds);
    ClearDataSetCache(ds);
    CommitTransactions(ds);
  }
  EXPECT_EQ(GetSourceDataSet(nullptr), nullptr);
}

TEST_F(DsRoutines, ParameterFamily) {
  auto* ds = New<TParamDS>(Root);
  ds->SetName("Query1");
  // Creation order fixes the indexes used below: NAME is 0 and QTY is 1.
  ds->Params()->CreateParam(ftString, "NAME", ptInput);
  ds->Params()->CreateParam(ftUnknown, "QTY", ptInput);
  EXPECT_EQ(GetParamCount(ds), 2);
  EXPECT_EQ(GetParamName(ds, 1), "QTY");
  // The Variant's type becomes the parameter's when none is given.
  SetDataParamValue(ds, "QTY", Variant(7), ftUnknown);
  EXPECT_EQ(GetParamDataType(ds, "QTY"), ftInteger);
  EXPECT_TRUE(IsParamValue(ds, "QTY", Variant(7), ftUnknown));
  EXPECT_FALSE(IsParamValue(ds, "QTY", Variant(8), ftUnknown));
  SetDataParamValueByIndex(ds, 0, Variant("Иванов"), ftString);
  EXPECT_EQ(GetParamValueByIndex(ds, 0).AsString(), "Иванов");
  // Only the type is changed here, by name; the next line reads it back by index to show that both
  // ways reach the same parameter.
  SetParamDataType(ds, "NAME", ftMemo);
  EXPECT_EQ(GetParamDataTypeByIndex(ds, 0), ftMemo);
  // The parameter was created as NAME, so this holds the lookup to ignoring letter case.
  EXPECT_TRUE(DataSetParamExists(ds, "name"));
  // A missing name: the find routines answer nothing, the must-find ones raise.
  SetDataParamValue(ds, "NONE", 1, ftUnknown);
  // The write to the missing name neither raised nor created a parameter.
  EXPECT_FALSE(DataSetParamExists(ds, "NONE"));
  try {
    GetParamValue(ds, "NONE");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    // The message starts with the dataset's name, which is why the test names it Query1 at the
    // start.
    EXPECT_STREQ(e.what(), "Query1: Parameter 'NONE' not found");
  }
  RefreshDataSetParams(ds);
  DataSetParamsChanged(ds);
  EXPECT_EQ(ds->Refreshed, 1);
  EXPECT_EQ(ds->Changed, 1);
  ClearDataSetParams(ds);
  EXPECT_EQ(GetParamCount(ds), 0);
}

TEST_F(DsRoutines, ProcedureNameIsItsFirstWord) {
  auto* ds = New<TProcDS>(Root);
  // Blanks around the text do not count: the name runs from the first non-blank character to the
  // next blank, so the arguments after FP_CLIENTS are left out.
  SetProcName(ds, "  FP_CLIENTS :FILTER, :ORDER ");
  EXPECT_EQ(GetProcName(ds), "FP_CLIENTS");
  SetProcText(ds, "FP_CLIENTS :FILTER");
  SetDataSetProcParams(ds, ":FILTER");
  EXPECT_EQ(GetProcText(ds), "FP_CLIENTS :FILTER");
  EXPECT_EQ(GetProcParams(ds), ":FILTER");
}

// One row of a dialect table: the kind in force, the text given and the text wanted. The execution
// test adds the line end to Expected itself.
struct TDialectCase {
  TDBKind Kind;
  const char* Sql;
  const char* Expected;
};

TEST(DialectExecSQL, OnlyCallTextsBecomeFunctionSelectsOnPostgreSQL) {
  // A call needs EXEC followed by a blank, in either letter case: with a line break straight after
  // EXEC the text stays as it is. A repeated EXEC is skipped, the text from the first semicolon on
  // is dropped, and a name without arguments gets empty parentheses. A line break inside the
  // arguments becomes a blank, so with the blank already there "1,\r\n 2" gives "1,  2".
  const TDialectCase cases[] = {
      {dbkPGS, "EXEC P_X :A, :B", "select * from P_X(:A, :B)"},
      {dbkPGS, "exec p_y", "select * from p_y()"},
      {dbkPGS, "EXEC P_A 1; EXEC P_B 2", "select * from P_A(1)"},
      {dbkPGS, "EXEC P_X 1,\r\n 2", "select * from P_X(1,  2)"},
      {dbkPGS, "EXEC\r\nP_X 1", "EXEC\r\nP_X 1"},
      {dbkPGS, "EXEC EXEC P_Z 3", "select * from P_Z(3)"},
      {dbkPGS, "COMMIT", "COMMIT"},
      {dbkPGS, "DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id = 1"},
      {dbkPGS, "", ""},
      {dbkMSS, "EXEC P_X :A", "EXEC P_X :A"},
      {dbkORA, "EXEC P_X :A", "EXEC P_X :A"},
  };
  for (const TDialectCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    TKindScope kind(c.Kind);
    EXPECT_EQ(DialectExecSQL(c.Sql), c.Expected);
  }
  std::string name, args;
  // The result tells whether arguments were found, not whether there was a name: "EXEC P_ONLY"
  // answers false and still fills in the name.
  EXPECT_FALSE(SplitExecSQL("EXEC P_ONLY", name, args));
  EXPECT_EQ(name, "P_ONLY");
  EXPECT_EQ(args, "");
  EXPECT_TRUE(SplitExecSQL("EXEC P 1, 2", name, args));
  EXPECT_EQ(args, "1, 2");
  EXPECT_FALSE(SplitExecSQL("", name, args));
}

TEST_F(DsRoutines, ExecQuerySQLRunsTheDialectStatementOnce) {
  // On SQL Server the text is wrapped in a transaction unless it already carries the whole pair;
  // the third row, in lower case and without a COMMIT TRAN, is wrapped again. PostgreSQL gets the
  // function select for calls only, and Oracle's text is unchanged.
  const TDialectCase cases[] = {
      {dbkMSS, "EXEC P_X 1", "BEGIN TRAN EXEC P_X 1 COMMIT TRAN"},
      {dbkMSS, "BEGIN TRAN EXEC P_X 1 COMMIT TRAN", "BEGIN TRAN EXEC P_X 1 COMMIT TRAN"},
      {dbkMSS, "begin tran EXEC P_X 1", "BEGIN TRAN begin tran EXEC P_X 1 COMMIT TRAN"},
      {dbkPGS, "EXEC P_X 1, 'a'", "select * from P_X(1, 'a')"},
      {dbkPGS, "exec P_Y", "select * from P_Y()"},
      {dbkPGS, "DELETE FROM t", "DELETE FROM t"},
      {dbkORA, "EXEC P_X 1", "EXEC P_X 1"},
  };
  TZConnection* conn = NewFakeConnection(Root);
  auto* q = New<TInterfacedZQuery>(Root);
  q->SetConnection(conn);
  // With parameter checking off the query does not look for parameters in the texts, so they are
  // sent as written.
  q->SetParamCheck(false);
  for (const TDialectCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    TKindScope kind(c.Kind);
    // One connection serves all the cases, so the log must be emptied for the comparison to see
    // just this case's two statements.
    FakeOf(conn).ClearLog();
    SetQuerySQL(q, c.Sql);
    ExecQuerySQL(q);
    ExecQuerySQL(q);  // the rewritten text stays and runs unchanged
    // The query keeps its text as a list of lines, which ends each line with a line break when
    // read as one text.
    const std::string sent = std::string(c.Expected) + "\r\n";
    EXPECT_EQ(FakeOf(conn).StatementTexts(), (std::vector<std::string>{sent, sent}));
  }
}

// A dataset factory that makes in-memory datasets and remembers the kinds asked for.
class TStubFactory : public TComponent, public IrDataSets {
  QOR_CLASS(TStubFactory, TComponent)
  explicit TStubFactory(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<std::int32_t> Kinds;
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override {
    // Only recorded: the kind has no influence on the class of dataset made here.
    Kinds.push_back(Kind);
    return New<TMemDataSet>(Owner);
  }
  QOR_IINTERFACE_FORWARD(TComponent)
};

TEST_F(DsRoutines, DataSetsComeFromTheEnvironmentsFactory) {
  IPtr<IrDataSets> saved = RootEnv->DataSets;
  RootEnv->DataSets = nullptr;
  // Without a factory the routines answer null and do not raise.
  EXPECT_EQ(CreateQueryDataSet(Root), nullptr);
  EXPECT_EQ(CreateListDataSet(Root, "L1", "клиенты", "", "", nullptr), nullptr);
  auto* factory = New<TStubFactory>(Root);
  RootEnv->DataSets = static_cast<IrDataSets*>(factory);
  // A null owner also gives null, and the factory is not even asked: the kinds compared below hold
  // no entry for this call.
  EXPECT_EQ(CreateListDataSet(nullptr, "L1", "клиенты", "", "", nullptr), nullptr);
  auto* src = New<TDataSource>(Root);
  TDataSet* ds = CreateListDataSetFor(src, "Clients", "клиенты", " ", " ", nullptr);
  ASSERT_NE(ds, nullptr);
  // The new dataset belongs to the owner of the data source, not to the data source itself.
  EXPECT_EQ(ds->Owner(), Root);
  EXPECT_EQ(ds->Name(), "Clients");
  EXPECT_EQ(src->DataSet(), ds);
  EXPECT_EQ(GetSourceDataSet(src), ds);
  CreateQueryDataSet(Root);
  CreateSelectProcDataSet(Root);
  // A list dataset is asked for as kind 5, a query as 3 and a selected procedure as 4, in the
  // order of the three calls that reached the factory.
  EXPECT_EQ(factory->Kinds, (std::vector<std::int32_t>{5, 3, 4}));
  // Without a running script object there is no starting point for a master path.
  EXPECT_EQ(CreateListDataSetByPath(src, "C2", "клиенты", "", "", "Owner.Master"), nullptr);
  RootEnv->DataSets = saved;
}

// An opened object's root as a component: the start of master paths.
class TPathRoot : public TComponent, public IrAppRoot {
  QOR_CLASS(TPathRoot, TComponent)
  explicit TPathRoot(TComponent* AOwner) : TComponent(AOwner) {}
  // The interface is answered with fixed values. What the path test needs is an object that is
  // both an IrAppRoot and a component able to own the master by name.
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  TField* GetMasterField() override { return nullptr; }
  TObject* GetMasterSender() override { return nullptr; }
  TDataSet* GetValuesDataSet() override { return nullptr; }
  std::string GetMasterInfo(std::int32_t) override { return ""; }
  TStrings* GetMasterLists() override { return nullptr; }
  bool GetMasterListActive() override { return true; }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// The running script object, whose last root is Last.
class TPathApp : public TComponent, public IrApp {
  QOR_CLASS(TPathApp, TComponent)
  explicit TPathApp(TComponent* AOwner) : TComponent(AOwner) {}
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  // While Last is null this gives an empty pointer, the state in which no path can be resolved.
  // Last is only borrowed; the test's Root owns the object.
  IPtr<IrAppRoot> GetLastRoot() override { return IPtr<IrAppRoot>(Last); }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return IPtr<IrAppRoot>(Last); }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  QOR_IINTERFACE_FORWARD(TComponent)
  IrAppRoot* Last = nullptr;
};

// A master path is looked up from the last root of the running script object: found, the new
// list dataset is its detail; not found, the dataset is made without a master.
TEST_F(DsRoutines, AMasterPathStartsAtTheLastRoot) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TPathRoot>().Implements<IrAppRoot>();
    DefineClass<TPathApp>().Implements<IrApp>();
  }
  // The members copy the environment when the struct is built, so it must be declared before the
  // first assignment to RootEnv. The destructor puts both back even when an ASSERT leaves the test
  // early.
  struct TRestore {
    IPtr<IrDataSets> Sets = RootEnv->DataSets;
    IPtr<IrApp> App = RootEnv->App;
    ~TRestore() {
      RootEnv->App = App;
      RootEnv->DataSets = Sets;
    }
  } restore;
  auto* factory = New<TStubFactory>(Root);
  RootEnv->DataSets = static_cast<IrDataSets*>(factory);
  auto* app = New<TPathApp>(Root);
  RootEnv->App = static_cast<IrApp*>(app);
  auto* src = New<TDataSource>(Root);
  EXPECT_EQ(CreateListDataSetByPath(src, "C0", "клиенты", "", "", "Master"), nullptr) << "no root yet";

  auto* root = New<TPathRoot>(Root);
  app->Last = root;
  // Owned by the path root, not by the test's Root, so the name is found when the search starts at
  // the last root.
  auto* master = New<TDataSource>(root);
  master->SetName("Master");
  TDataSet* ds = CreateListDataSetByPath(src, "C1", "клиенты", "", "", "Master");
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->Name(), "C1");
  EXPECT_EQ(src->DataSet(), ds);
  EXPECT_EQ(ds->DataSource(), master);
  TDataSet* loose = CreateListDataSetByPath(src, "C2", "клиенты", "", "", "Nowhere");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->DataSource(), nullptr);
  // Two entries for three calls: the attempt made before there was a root never got as far as the
  // factory.
  EXPECT_EQ(factory->Kinds, (std::vector<std::int32_t>{5, 5}));
}

// ---------------------------------------------------------------------------------------------

TEST(AppServerMode, ReadFromTheConnectionText) {
  // The value is matched without regard to case: local is 3, dcom 2 and socket 1. A missing key,
  // an empty value and an unknown word all give 0, and only 1 and 2 count as non-local.
  const struct {
    const char* Text;
    std::int32_t Mode;
    bool NonLocal;
  } cases[] = {
      {"Protocol=postgresql;APPSERVER=local", 3, false},
      {"appserver=dcom;Database=x", 2, true},
      {"AppServer=Socket", 1, true},
      {"Protocol=postgresql", 0, false},
      {"APPSERVER=;Database=x", 0, false},
      {"APPSERVER=X", 0, false},
  };
  const std::int32_t saved = AppServerMode;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The parser only returns the mode. The query functions below read the global, so it has to be
    // stored first, and the saved value is put back after the loop.
    AppServerMode = ParseAppServerMode(c.Text);
    EXPECT_EQ(AppServerMode, c.Mode);
    EXPECT_EQ(IsAppServerMode(), c.Mode != 0);
    EXPECT_EQ(IsNonLocalAppServerMode(), c.NonLocal);
    EXPECT_EQ(NonLocalAppServerMode(), c.NonLocal) << "the core's hook answers the same";
  }
  AppServerMode = saved;
  // A value ends at the next semicolon; the third argument is the answer when the key is absent.
  EXPECT_EQ(GetConnTextValue("A=1;KEY=v;B=2", "KEY", "d"), "v");
  EXPECT_EQ(GetConnTextValue("A=1", "KEY", "d"), "d");
}

TEST(AppServerMode, AppDataIsOneObjectWithTheLoginData) {
  IPtr<IXQORGetAppData> a = GetAppData();
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), GetAppData().get());
  // The kind is set after the object was fetched, so the next check holds the object to reading
  // the current kind when asked.
  TKindScope kind(dbkORA);
  EXPECT_EQ(a->GetDBKind(), dbkORA);
  EXPECT_EQ(a->GetIsAdmin(), IsAdmin);
  EXPECT_FALSE(a->GetAppServerIntf());
}

}  // namespace
}  // namespace qor::test
