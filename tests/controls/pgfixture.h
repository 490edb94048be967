#pragma once
// The controls' tests on the test cluster's demo database: the dictionary read once per suite
// through an alias list of the suite's own, a stub transaction control in the environment, a
// checking connection of the test's own, and the demo lists opened as list datasets.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"

namespace qor::test {

class PgListFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TSqlConnectParams p;
    if (!PgTestParams(p)) return;
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TAliasListOwner>().Implements<IAliasListRef>();
    }
    // A later suite's load keeps the scripts the first one compiled (LoadDemoSetup dismisses the
    // warning of their second compile).
    Owner = LoadDemoSetup(p, SavedKind);
  }
  static void TearDownTestSuite() {
    if (!Owner) return;
    UnloadDemoSetup(Owner, SavedKind);
  }
  // Derived set-ups go on only when this one was not skipped (IsSkipped()).
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    ASSERT_NE(Owner, nullptr);
    qor::testing::ResetApplication();
    DBConnInfo.Kind = dbkPGS;
    Stub = New<TStubTrnCtrl>(nullptr);
    Scope = new TEnvTrnScope(Stub);
    Check = New<TZConnection>(nullptr);
    ApplyConnectionText(Check, PgConnectionText(P));
    Check->Connect();
  }
  // The forms go, then the named list datasets, then Cleanup runs on the checking connection.
  void TearDown() override {
    qor::testing::ResetApplication();
    for (const std::string& name : Lists)
      if (TComponent* c = Owner ? Owner->FindComponent(name) : nullptr) c->Free();
    if (Check) Cleanup();
    FreeAndNil(Check);
    delete Scope;
    Scope = nullptr;
    FreeAndNil(Stub);
  }
  virtual void Cleanup() {}

  // The demo list "клиенты" opened as the list dataset Name with a condition, and the description
  // its list control shows for the search in force.
  TDataSet* OpenClients(const char* Name, const std::string& Filter, const std::string& SearchText = "") {
    auto* ds = Cast<TQORZeosSPList>(
        CreateListDataSet(Owner, Name, "клиенты", GetDescList()->FindListDesc("клиенты")->Params(), "", nullptr));
    EXPECT_NE(ds, nullptr);
    if (!ds) return nullptr;
    Lists.push_back(Name);
    ds->Params()->ParamByName("FILTER")->SetAsString(Filter);
    ds->Params()->ParamByName("ORDER")->SetAsString("ID");
    if (!SearchText.empty()) ListControlOf(ds)->SetFilterText(SearchText);
    ds->Open();
    return ds;
  }
  // Runs a statement on the checking connection.
  void Exec(const std::string& Sql) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText(Sql);
    q->ExecSQL();
  }
  // The first field of the first row a query answers.
  std::string Scalar(const std::string& Sql) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText(Sql);
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }

  static inline TAliasListOwner* Owner = nullptr;
  static inline TDBKind SavedKind = dbkUnknown;
  TSqlConnectParams P;
  // Goes last: the connections a test made (the suite's own stays for its other tests).
  TCachedConnectionsScope Connections;
  TStubTrnCtrl* Stub = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TZConnection* Check = nullptr;
  std::vector<std::string> Lists;
};

}  // namespace qor::test
