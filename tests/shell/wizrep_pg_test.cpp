// The report wizard's data module on the test cluster's demo database: its two lists closed at
// construction, the reports offered for an object and the objects of the report its Tag chooses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorobjdm.h"
#include "shell/qorwizrepdm.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/shell/objview.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

class PgWizReport : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<test::TAliasListOwner>().Implements<IAliasListRef>();
    }
    testing::ResetApplication();
    Saved = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
    Owner = test::LoadDemoSetup(P, SavedKind);
    Boxes.clear();
    Root = test::NewObjectRoot();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    TQORApp* app = QORAppOrNil();
    while (app && app->RootCount() > 0) app->GetRoot(0)->Free();
    test::UnloadDemoSetup(Owner, SavedKind);
    SetMessageBoxHandler(Saved);
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }
  static std::vector<std::string> Names(TDataSet* DataSet) {
    std::vector<std::string> r;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) r.push_back(DataSet->FieldByName("NAME")->AsString());
    return r;
  }

  TSqlConnectParams P;
  test::TCachedConnectionsScope Connections;
  TDBKind SavedKind = dbkUnknown;
  test::TAliasListOwner* Owner = nullptr;
  TMessageBoxFunc Saved;
  std::vector<std::string> Boxes;
  TQORRoot* Root = nullptr;
};

TEST_F(PgWizReport, ListsReportsAndTheObjectsOfTheChosenReport) {
  // The opened object: the counterparties' shortcut, whose base is the counterparties.
  auto* objdm = New<TObjDM>(Root);
  TDataSet* master = objdm->ObjTable();
  ASSERT_NE(master, nullptr);
  SetDataSetListID(master, "дерево_элемент");
  SetProcParams(master, ":Ident, :FILTER, :TOP, :ID");
  SetDataParamValueByIndex(master, 0, 142, ftUnknown);
  master->Open();
  ASSERT_EQ(master->FieldByName("BASEID")->AsInteger(), 111);

  auto* dm = New<TWizReportDM>(Root);
  EXPECT_EQ(dm->Master(), objdm->ObjDS);
  TDataSet* objs = dm->ObjTable();
  TDataSet* reps = dm->RepTable();
  ASSERT_NE(objs, nullptr);
  ASSERT_NE(reps, nullptr);
  // New: both lists closed, the objects' Tag -1, the reports' 0; only the objects follow the
  // opened object.
  EXPECT_FALSE(objs->Active());
  EXPECT_FALSE(reps->Active());
  EXPECT_EQ(objs->Tag(), -1);
  EXPECT_EQ(reps->Tag(), 0);
  EXPECT_EQ(GetDataSetListID(objs), "отчет_к");
  EXPECT_EQ(GetDataSetListID(reps), "фп_отчеты");
  EXPECT_EQ(objs->DataSource(), objdm->ObjDS);
  EXPECT_EQ(reps->DataSource(), nullptr);
  EXPECT_EQ(dm->ObjDS->DataSet(), objs);
  EXPECT_EQ(dm->RepDS->DataSet(), reps);

  // The reports: all of them without an object, the counterparties' for their object.
  reps->Open();
  EXPECT_EQ(Names(reps), (std::vector<std::string>{"Реестр входящих документов за период", "Карточка контрагента",
                                                   "Список сотрудников по подразделениям", "Реестр заказов за период"}));
  reps->Close();
  SetDataParamValue(reps, "BASEID", 111, ftInteger);
  reps->Open();
  EXPECT_EQ(Names(reps), (std::vector<std::string>{"Карточка контрагента", "Реестр заказов за период"}));

  // The Tag chooses the report; its objects are those of the opened object's base.
  dm->SetTag(15);
  EXPECT_EQ(dm->Tag(), 15);
  EXPECT_EQ(GetParamValue(objs, "SPBASEID").AsInteger(), 15);
  objs->Open();
  EXPECT_TRUE(objs->IsEmpty()) << "no report 15";
  objs->Close();
  dm->SetTag(2);
  objs->Open();
  EXPECT_EQ(Names(objs), std::vector<std::string>{"Контрагенты"});
  EXPECT_EQ(objs->FieldByName("REPORTID")->AsInteger(), 2);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace qor
