// The frames on the test cluster's demo database: a stored form places the grid frame over the
// employees as the opened object's list ("ObjDM.ObjDS"), with its menu for the built-in
// administrator and for another user, rounding, copying and pasting into every row through the
// list's procedures; the record-grid frame over the same data source; the parameter frame whose
// edited value the stored-value routines read; the references frame with its menu states and the
// new window asked for ".Дерево" with a key pair.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "core/qordbvalues.h"
#include "platform/widgets/menus.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbasef.h"
#include "shell/qorgridfr.h"
#include "shell/qorparamfr.h"
#include "shell/qorrecgridfr.h"
#include "tests/controls/pgfixture.h"

namespace qor::test {
namespace {

// The application as the references frame asks it: the script, the list and the keys it got.
class TKeysApp : public TInterfacedObject, public IrApp {
  QOR_CLASS(TKeysApp, TInterfacedObject)
  void RunObjScript(TObject*, const std::string& ScriptID, const std::string& ListChain, TObject* Master,
                    Variant& Result) override {
    auto* keys = Cast<TTwoKeys>(Master);
    Calls.push_back(ScriptID + " " + ListChain + " " + (keys ? VarToStr(keys->Key1) + "/" + VarToStr(keys->Key2) : "?"));
    Result = Variant();
  }
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return nullptr; }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return nullptr; }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  std::vector<std::string> Calls;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

class PgFrames : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    static bool defined = false;
    if (!defined) DefineClass<TKeysApp>().Implements<IrApp>().Implements<IrRunner>();
    defined = true;
    SavedAdmin = IsAdmin;
    SavedBuiltIn = IsBuiltInUser;
    IsAdmin = IsBuiltInUser = true;
    std::filesystem::create_directories("grabs");
  }
  void TearDown() override {
    if (IsSkipped()) return;
    FreeAndNil(Host);
    for (TDataModule*& dm : Modules) FreeAndNil(dm);
    IsAdmin = SavedAdmin;
    IsBuiltInUser = SavedBuiltIn;
    PgListFixture::TearDown();
  }
  void Cleanup() override {
    for (const std::string& sql : Restore) {
      TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
      q->SetConnection(Check);
      q->SQL()->SetText(sql);
      q->ExecSQL();
    }
  }
  // A data module of the given name whose "ObjDS" shows the list (or a dataset of the caller's).
  TDataSource* Module(const std::string& Name, TDataSet* Data) {
    auto* dm = New<TDataModule>(Application, 0);
    dm->SetName(Name);
    Modules.push_back(dm);
    auto* source = New<TDataSource>(dm);
    source->SetName("ObjDS");
    source->SetDataSet(Data);
    return source;
  }
  TQORZeosSPList* OpenList(TComponent* Owner, const char* Name, const char* List, const std::string& Filter) {
    auto* ds = Cast<TQORZeosSPList>(
        CreateListDataSet(Owner, Name, List, GetDescList()->FindListDesc(List)->Params(), "", nullptr));
    EXPECT_NE(ds, nullptr);
    if (!ds) return nullptr;
    ds->Params()->ParamByName("FILTER")->SetAsString(Filter);
    ds->Open();
    return ds;
  }
  // The employees as the opened object's list: "ObjDM.ObjDS".
  TDataSource* ObjectList(const std::string& Filter) {
    TDataSource* source = Module("ObjDM", nullptr);
    source->SetDataSet(OpenList(source->Owner(), "Employees", "сотрудники", Filter));
    return source;
  }
  // A master row in memory: the identifier fields a list's parameters take from it.
  TDataSet* MasterRow(TComponent* Owner, const char* Field, int Value) {
    auto* ds = New<TMemDataSet>(Owner);
    ds->FieldDefs()->Add(Field, ftInteger, 0);
    ds->CreateDataSet();
    ds->AppendRowValues({Variant(Value)});
    return ds;
  }
  void ShowHost(const char* Text) {
    Host = New<TBaseForm>(nullptr);
    Host->SetBounds(0, 0, 1100, 520);
    TextToComponent(Text, Host);
    Host->Show();
    qor::testing::ProcessEvents();
  }

  TBaseForm* Host = nullptr;
  std::vector<TDataModule*> Modules;
  std::vector<std::string> Restore;
  bool SavedAdmin = false, SavedBuiltIn = false;
};

TEST_F(PgFrames, GridFrameOnEmployees) {
  TDataSource* source = ObjectList("deptid = 5");
  TDataSet* list = source->DataSet();
  ASSERT_TRUE(list && list->Active());
  ShowHost("object F: TBaseForm\n"
           "  inline EmployeesGrid: TGridFrame\n    Caption = 'Сотрудники'\n  end\n"
           "end\n");
  auto* frame = Cast<TGridFrame>(Host->FindComponent("EmployeesGrid"));
  ASSERT_NE(frame, nullptr);
  frame->SetParent(Host);
  qor::testing::ProcessEvents();
  TQORDBGrid* g = frame->DBGrid;
  ASSERT_EQ(g->DataSource(), source) << "bound to the opened object's list";
  EXPECT_EQ(list->RecordCount(), 4);
  EXPECT_EQ(g->FixedRecordCount(), 4) << "two title levels from the dictionary, the upper one on two rows";
  EXPECT_EQ(frame->GroupBox->Caption(), "Сотрудники");

  int salary = -1, phone = -1;
  for (int i = 0; i < g->Columns()->Count(); ++i) {
    if (g->Columns()->Items(i)->FieldName() == "SALARY") salary = i;
    if (g->Columns()->Items(i)->FieldName() == "PHONE") phone = i;
  }
  ASSERT_GE(salary, 0);
  ASSERT_GE(phone, 0);
  auto popupAt = [&](int Column, int Row) {
    const TRect r = g->CellRect(Column + 1, Row);
    frame->PrepareMenuAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // The built-in administrator: the go-to entry names the list; the phone's titles above it.
  popupAt(phone, 3);
  EXPECT_TRUE(frame->GoSetup->Visible());
  EXPECT_EQ(frame->GoSetup->Caption(), "Перейти на Сотрудники(сотрудники)");
  EXPECT_EQ(frame->HideGridColumnMI->Caption(), "Скрыть \"Сведения о сотруднике / Связь / Телефон\"");
  EXPECT_EQ(frame->SaveSetupMI->Caption(), "Редактировать настройки");
  qor::testing::SaveFormImage(Host, "grabs/gridframe_employees_admin.png");
  // Another user: no go-to entries, the default settings offered.
  IsBuiltInUser = false;
  g->SelectVector(salary);  // scrolled into view
  qor::testing::ProcessEvents();
  popupAt(salary, 2);
  EXPECT_FALSE(frame->GoSetup->Visible());
  EXPECT_TRUE(frame->RestoreDefaultSetupMI->Visible());
  ASSERT_TRUE(frame->OkruglDataMI->Visible()) << "the salary is a floating-point column: "
                                              << int(list->FieldByName("SALARY")->DataType());
  frame->OkruglDataMI->Items(2)->Click();
  list->First();
  EXPECT_EQ(Cast<TNumericField>(list->FieldByName("SALARY"))->DisplayFormat(), ",0.00");
  const std::string shown = list->FieldByName("SALARY")->DisplayText();
  EXPECT_EQ(shown.substr(shown.size() - 3), ".00") << shown;
  qor::testing::SaveFormImage(Host, "grabs/gridframe_employees_user.png");

  // Copy with and without titles; paste one phone into every row, posted through the list.
  frame->CopyGridMI->Click();
  const std::string rows = Clipboard()->AsText();
  EXPECT_NE(rows.find("Белова Елена Андреевна"), std::string::npos) << rows;
  frame->CopyTGridMI->Click();
  EXPECT_EQ(Clipboard()->AsText().rfind(g->TitleLine(), 0), 0u);
  EXPECT_NE(Clipboard()->AsText().find(rows), std::string::npos);
  for (int id : {19, 20, 21, 22})
    Restore.push_back("UPDATE employees SET phone = '" + Scalar("SELECT phone FROM employees WHERE id = " + std::to_string(id)) +
                      "' WHERE id = " + std::to_string(id));
  g->SelectVector(phone);
  Clipboard()->SetAsText("+7 495 300-00-00");
  // The menu's paste into all rows asks first, as Ctrl+D does.
  std::string asked;
  qor::testing::AnswerModal([&](TCustomForm* f) {
    asked = qor::testing::DescribeForm(f);
    f->SetModalResult(mrYes);
  });
  frame->PasteAllMI->Click();
  EXPECT_NE(asked.find("во всех записях (4) текстом из буфера обмена?"), std::string::npos) << asked;
  if (list->State() == dsEdit) list->Post();
  EXPECT_EQ(Scalar("SELECT count(*) FROM employees WHERE deptid = 5 AND phone = '+7 495 300-00-00'"), "4");
  EXPECT_EQ(Scalar("SELECT count(*) FROM employees WHERE phone = '+7 495 300-00-00'"), "4");

  // The record-grid frame over the same data source: the counterparty's card.
  TextToComponent("object F: TBaseForm\n  inline Card: TRecGridFrame\n  end\nend\n", Host);
  auto* card = Cast<TRecGridFrame>(Host->FindComponent("Card"));
  ASSERT_NE(card, nullptr);
  card->SetParent(Host);
  card->SetAlign(alRight);
  card->SetWidth(420);
  EXPECT_EQ(card->DBGrid->DataSource(), source);
  IsBuiltInUser = true;
  card->GridPopupMenuPopup(card->GridPopupMenu);
  EXPECT_EQ(card->GoSetupMI->Caption(), GoToListCaption(GetDataSetListName(list), "сотрудники"));
  qor::testing::ProcessEvents();
  qor::testing::SaveFormImage(Host, "grabs/recgridframe_employees.png");
}

TEST_F(PgFrames, TheEmployeesListReadsAgainRightAfterItsOpen) {
  TDataSource* source = ObjectList("");
  TDataSet* ds = source->DataSet();
  ASSERT_NE(ds, nullptr);
  const int rows = ds->RecordCount();
  EXPECT_NO_THROW(ds->Refresh());
  EXPECT_EQ(ds->RecordCount(), rows);
}

TEST_F(PgFrames, ParameterFrameFeedsTheStoredValues) {
  TDataSource* tree = Module("TreeDM", nullptr);
  tree->SetDataSet(MasterRow(tree->Owner(), "ID", 311));
  TQORRoot* root = New<TQORRoot>(nullptr);
  ASSERT_EQ(GetQORRoot(root), root);
  Restore.push_back("UPDATE nodeparams SET vstring = 'ВХ-{N}' WHERE baseid = 2");
  ShowHost("object F: TBaseForm\n  inline Params: TParamFrame\n  end\nend\n");
  auto* frame = Cast<TParamFrame>(Host->FindComponent("Params"));
  ASSERT_NE(frame, nullptr);
  frame->SetParent(Host);
  TDataSet* table = frame->ParamTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(root->ValuesDataSet(), table);
  frame->ViewParamAction->Execute();
  ASSERT_TRUE(table->Active());
  EXPECT_EQ(table->RecordCount(), 3);
  ASSERT_TRUE(table->Locate("ROOTID", Variant("ШАБЛОН_НОМЕРА"), {}));
  table->Edit();
  table->FieldByName("VSTRING")->SetAsString("ВХ-{N}-{Y}");
  table->Post();
  EXPECT_EQ(Scalar("SELECT vstring FROM nodeparams WHERE baseid = 2"), "ВХ-{N}-{Y}");
  // The root's values: the settings' values table is listed here, so the root's dataset is
  // asked by name (without listed tables GetDBValueA reads it too, see the in-memory test).
  EXPECT_EQ(GetDBValueText(root->ValuesDataSet(), "ШАБЛОН_НОМЕРА", "?"), "ВХ-{N}-{Y}");
  EXPECT_EQ(GetDBValueText(root->ValuesDataSet(), "СРОК_ИСПОЛНЕНИЯ", "?"), "10");
  Host->SetParent(nullptr);
  qor::testing::ProcessEvents();
  qor::testing::SaveFormImage(Host, "grabs/paramframe.png");
  root->SetValuesDataSet(nullptr);
  FreeAndNil(Host);
  root->Free();
}

TEST_F(PgFrames, ReferencesFrameOpensTheReferringItem) {
  TDataSource* obj = Module("ObjDM", nullptr);
  obj->SetDataSet(MasterRow(obj->Owner(), "BASEID", 12));
  ShowHost("object F: TBaseForm\n  object RefsPanel: TPanel\n    Align = alClient\n    Visible = False\n"
           "    inline Refs: TBasedFrame\n    end\n  end\nend\n");
  auto* frame = Cast<TBasedFrame>(Host->FindComponent("Refs"));
  ASSERT_NE(frame, nullptr);
  TDataSet* table = frame->BasedTable();
  ASSERT_NE(table, nullptr);
  frame->ViewRefsAction->Execute();
  ASSERT_TRUE(table->Active());
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Накладная № 1");
  EXPECT_TRUE(frame->OpenItemMi->Enabled());
  EXPECT_TRUE(frame->OpenParentItemWinMi->Enabled());
  // A new window: ".Дерево" with the key pair (none, the item) or (the item, its folder).
  auto* app = New<TKeysApp>();
  IPtr<IrApp> keep(static_cast<IrApp*>(app));
  IPtr<IrApp> saved = RootEnv->App;
  RootEnv->App = keep;
  frame->OpenItemWinMi->Click();
  frame->OpenParentItemWinMi->Click();
  RootEnv->App = saved;
  EXPECT_EQ(app->Calls, (std::vector<std::string>{".Дерево дерево_элемент /10", ".Дерево дерево_элемент 10/8"}));
  qor::testing::ProcessEvents();
  qor::testing::SaveFormImage(Host, "grabs/basedframe.png");
  // An object nothing refers to: the folder items are disabled.
  obj->DataSet()->Edit();
  obj->DataSet()->FieldByName("BASEID")->SetAsInteger(1);
  obj->DataSet()->Post();
  table->Close();
  table->Open();
  frame->BasedTableADOAfterScroll(table);
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_FALSE(frame->OpenParentItemMi->Enabled());
  EXPECT_FALSE(frame->OpenParentItemWinMi->Enabled());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The object-view scripts of the books place their frames into the panel they run in, bound to
// the opened object's list.
TEST_F(PgFrames, StoredScriptsPlaceTheFrames) {
  TDataSource* source = ObjectList("");
  ASSERT_TRUE(source->DataSet() && source->DataSet()->Active());
  Host = New<TBaseForm>(nullptr);
  Host->SetBounds(0, 0, 1000, 600);
  struct {
    const char* Key;
    const char* Grid;
    const char* Other;
  } cases[] = {{"..Сотрудники", "EmployeesGrid", "EmployeeRefs"}, {"..Подразделения", "DepartmentsGrid", ""},
               {"..ВидыДокументов", "DocTypesGrid", "DocTypeParams"}, {"..Состояния", "StatesGrid", ""},
               {"..События", "EventsGrid", ""}, {"..Контрагенты", "ClientsGrid", "ClientCard"},
               {"..Виды", "KindsGrid", ""}};
  for (auto& c : cases) {
    auto* panel = New<TPanel>(Host);
    panel->SetParent(Host);
    panel->SetAlign(alClient);
    ASSERT_FALSE(QORApp()->GetScriptText(c.Key).empty()) << c.Key;
    QORApp()->RunScript(panel, c.Key);
    // A frame on a tab frame's page belongs to the tab frame: looked for by control.
    auto* grid = Cast<TGridFrame>(testing::FindControl(panel, c.Grid));
    ASSERT_NE(grid, nullptr) << c.Key;
    EXPECT_EQ(grid->DBGrid->DataSource(), source) << c.Key;
    EXPECT_TRUE(grid->Parent() != nullptr) << c.Key;
    if (*c.Other) {
      EXPECT_NE(testing::FindControl(panel, c.Other), nullptr) << c.Key;
    }
    if (std::string(c.Key) == "..Сотрудники") {
      Host->Show();
      qor::testing::ProcessEvents();
      qor::testing::SaveFormImage(Host, "grabs/books_employees_script.png");
    }
    panel->Free();
  }
}

}  // namespace
}  // namespace qor::test
