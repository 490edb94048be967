/*
 * Checks how the report runtime obtains its query and procedure datasets: from the factory held in
 * RootEnv, set up through whatever interfaces the new dataset answers and not through its class.
 * TFactoryScope puts a fake factory into RootEnv for the life of a test; the fake notes the kind
 * asked for and hands back a dataset that logs its setup calls. The tests compare these logs
 * whole, so the order of the calls is fixed as well as their content. RootEnv is shared between
 * tests, so each one puts the earlier factory back at its end.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "reports/language/qordalvo_runtime.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// An in-memory dataset that answers the location, query and object-name interfaces and records
// what the report runtime asks of them; like every dataset of the system it has no IConnName.
class TRecordingDataSet : public TMemDataSet, public ILocationControl, public IQueryControl, public IDataSetControl {
  QOR_CLASS(TRecordingDataSet, TMemDataSet)
 public:
  explicit TRecordingDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<std::string> Calls;
  std::int32_t Kind = -1;
  std::string GetListID() override { return ""; }
  void SetListID(const std::string& v) override { Calls.push_back("list " + v); }
  std::string GetSQLText() override { return ""; }
  void SetSQLText(const std::string& v) override { Calls.push_back("sql " + v); }
  void SetParamCheck(bool) override {}
  void Prepare() override { Calls.push_back("prepare"); }
  void ExecSQL() override {}
  void PrepareSQL() override {}
  std::string GetObjectName() override { return ""; }
  void SetObjectName(const std::string& v) override { Calls.push_back("object " + v); }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// Answers no report interface at all: such a dataset stays on its default connection.
class TPlainDataSet : public TMemDataSet {
  QOR_CLASS(TPlainDataSet, TMemDataSet)
 public:
  explicit TPlainDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
};

class TFakeFactory : public TInterfacedObject, public IrDataSets {
  QOR_CLASS(TFakeFactory, TInterfacedObject)
 public:
  std::vector<std::int32_t> Kinds;
  bool Plain = false;
  // Notes the kind before it looks at Plain, so plain datasets are counted too. Plain is read at
  // each call, which lets a test switch it halfway through.
  TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) override {
    Kinds.push_back(Kind);
    if (Plain) return New<TPlainDataSet>(Owner);
    auto* ds = New<TRecordingDataSet>(Owner);
    ds->Kind = Kind;
    return ds;
  }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

struct TFactoryScope {
  IPtr<IrDataSets> Saved;
  TFakeFactory* Factory;
  TFactoryScope() : Saved(RootEnv->DataSets), Factory(New<TFakeFactory>()) {
    // The classes are defined once per process, however many scopes are made.
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TRecordingDataSet>().Implements<ILocationControl>().Implements<IQueryControl>().Implements<
          IDataSetControl>();
      DefineClass<TPlainDataSet>();
      DefineClass<TFakeFactory>().Implements<IrDataSets>();
    }
    // Empties the slot first, so SetDataSets starts from no factory; the earlier one stays held in
    // Saved.
    RootEnv->DataSets = nullptr;
    RootEnv->SetDataSets(Factory);
  }
  ~TFactoryScope() { RootEnv->DataSets = Saved; }
};

TEST(DalvoDataSets, MadeByTheFactoryAndSetUpThroughTheDataLayersInterfaces) {
  TFactoryScope scope;
  TRunFixture f;
  f.RF->DatabaseName = "OTHER";
  TAutoFree<TDataSet> query(CreateReportQuery(f.RF));
  TAutoFree<TDataSet> proc(CreateReportProc(f.RF, "rep_proc"));
  // The query asks for kind 3 and the procedure for kind 1, in the order of the two calls above.
  EXPECT_EQ(scope.Factory->Kinds, (std::vector<std::int32_t>{3, 1}));
  auto* q = Cast<TRecordingDataSet>(query.get());
  auto* p = Cast<TRecordingDataSet>(proc.get());
  ASSERT_TRUE(q && p);
  // The list is QOR although DatabaseName was set to OTHER. It is chosen before the dataset is
  // prepared, and a procedure gets its object name last.
  EXPECT_EQ(q->Calls, (std::vector<std::string>{"list QOR", "prepare"}));
  EXPECT_EQ(p->Calls, (std::vector<std::string>{"list QOR", "prepare", "object rep_proc"}));
  // No dataset answers IConnName: a dataset without a location keeps its default connection.
  scope.Factory->Plain = true;
  TAutoFree<TDataSet> plain(CreateReportQuery(f.RF));
  IPtr<IConnName> conn;
  EXPECT_FALSE(plain->GetInterface(conn));
  EXPECT_TRUE(Is<TPlainDataSet>(plain.get()));
}

TEST(DalvoDataSets, WithoutAFactoryTheErrorSaysSo) {
  IPtr<IrDataSets> saved = RootEnv->DataSets;
  RootEnv->DataSets = nullptr;
  TRunFixture f;
  try {
    TAutoFree<TDataSet> ds(CreateReportQuery(f.RF));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No dataset factory is installed");
  }
  RootEnv->DataSets = saved;
}

}  // namespace
}  // namespace qor::test
