// The data-aware grid end to end on the test cluster's demo database: the list "клиенты" opened
// through its list dataset in a grid on a form, scrolled, appended to with Down on the last row,
// cancelled with Escape, edited and posted through the list's functions, pasted into from another
// grid, and a paste stopped at a row the server refuses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>

#include "controls/qordbgrids.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordbintf.h"
#include "data/qordsproc.h"
#include "data/qordsroutines.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "tests/data/connfixtures.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

std::string PgText(const TSqlConnectParams& p) {
  return "HostName=" + p.HostName + ";Port=" + std::to_string(p.Port) + ";Database=" + p.Database +
         ";User=" + p.User + ";Password=" + p.Password + ";Protocol=postgresql";
}

class PgDBGrid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TSqlConnectParams p;
    if (!PgTestParams(p)) return;
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TAliasListOwner>().Implements<IAliasListRef>();
    }
    SavedKind = DBConnInfo.Kind;
    DBConnInfo.Kind = dbkPGS;
    SetupLoaded = false;
    FreeDescList();
    Owner = New<TAliasListOwner>(nullptr);
    Owner->List = New<TQORAliasList>();
    LoadSetupForConnection(Owner, PgText(p));
  }
  static void TearDownTestSuite() {
    if (!Owner) return;
    if (TQORApp* app = QORAppOrNil())
      if (app->ScriptSources) app->ScriptSources->Clear();
    TQORAliasList* list = Owner->List;
    FreeDescList();
    FreeAndNil(Owner);
    Free(list);
    RootEnv->Aliases = nullptr;
    FreeDescList();
    SetupLoaded = false;
    DBConnInfo.Kind = SavedKind;
  }
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    ASSERT_NE(Owner, nullptr);
    qor::testing::ResetApplication();
    DBConnInfo.Kind = dbkPGS;
    Stub = New<TStubTrnCtrl>(nullptr);
    Scope = new TEnvTrnScope(Stub);
    Check = New<TZConnection>(nullptr);
    ApplyConnectionText(Check, PgText(P));
    Check->Connect();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 700, 320);
  }
  void TearDown() override {
    qor::testing::ResetApplication();
    for (const char* name : {"Clients", "Others"})
      if (TComponent* c = Owner ? Owner->FindComponent(name) : nullptr) c->Free();
    if (Check) {
      Check->ExecuteDirect("DELETE FROM clients WHERE name LIKE 'Проба-29%'");
      FreeAndNil(Check);
    }
    delete Scope;
    FreeAndNil(Stub);
  }
  std::int64_t Count(const std::string& Where) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT count(*) AS N FROM clients WHERE " + Where);
    q->Open();
    return q->Fields()->Fields(0)->AsLargeInt();
  }
  TDataSet* OpenList(const char* Name, const std::string& Filter) {
    auto* ds = Cast<TQORZeosSPList>(
        CreateListDataSet(Owner, Name, "клиенты", GetDescList()->FindListDesc("клиенты")->Params(), "", nullptr));
    EXPECT_NE(ds, nullptr);
    ds->Params()->ParamByName("FILTER")->SetAsString(Filter);
    ds->Params()->ParamByName("ORDER")->SetAsString("ID");
    ds->Open();
    return ds;
  }
  TQORDBGrid* GridOn(TDataSet* ds, int top) {
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(ds);
    auto* grid = New<TQORDBGrid>(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, top, 690, 150);
    grid->SetDataSource(source);
    return grid;
  }
  static TQORDBVector* Col(TQORDBGrid* g, const std::string& name) {
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (g->Columns()->Items(i)->FieldName() == name) return g->Columns()->Items(i);
    return nullptr;
  }

  static inline TAliasListOwner* Owner = nullptr;
  static inline TDBKind SavedKind = dbkUnknown;
  TSqlConnectParams P;
  TStubTrnCtrl* Stub = nullptr;
  TEnvTrnScope* Scope = nullptr;
  TZConnection* Check = nullptr;
  TForm* Form = nullptr;
};

TEST_F(PgDBGrid, TheClientsListScrollsEditsAppendsAndPastesInAGrid) {
  TDataSet* ds = OpenList("Clients", "");
  TQORDBGrid* grid = GridOn(ds, 0);
  Form->Show();
  qor::testing::ProcessEvents();
  const int records = ds->RecordCount();
  ASSERT_GT(records, 3);
  ASSERT_NE(Col(grid, "NAME"), nullptr);
  std::vector<std::string> columns;
  for (int i = 0; i < grid->Columns()->Count(); ++i) columns.push_back(grid->Columns()->Items(i)->FieldName());
  EXPECT_EQ(columns, (std::vector<std::string>{"ID", "NAME", "CODE", "KINDNAME", "ISVIP", "ADATE", "NOTE", "CREATED",
                                               "STATUS", "COUNTRYNAME", "REGIONNAME", "CITYNAME"}))
      << "the list's view, shown fields";
  EXPECT_EQ(Col(grid, "NAME")->Title()->Caption(), "Наименование");
  EXPECT_TRUE(Col(grid, "STATUS")->GetReadOnly()) << "a calculated field";

  // Scrolling keeps the current row on the current record.
  grid->PressKey(VK_NEXT, {});
  EXPECT_GT(ds->RecNo(), 1);
  EXPECT_EQ(grid->RecordIndex(), grid->DataLink()->ActiveRecord());

  // Down on the last row appends; Escape takes the untouched record back.
  grid->PressKey(VK_END, {ssCtrl});
  grid->PressKey(VK_DOWN, {});
  ASSERT_EQ(ds->State(), dsInsert);
  grid->PressKey(VK_ESCAPE, {});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), records);

  // A new row typed into the grid is posted through the list's insert function.
  grid->PressKey(VK_DOWN, {});
  ASSERT_EQ(ds->State(), dsInsert);
  grid->SelectVector(Col(grid, "NAME")->Index());
  Col(grid, "NAME")->SetEditText("Проба-29 новый");
  ds->FieldByName("KINDID")->SetAsInteger(2);
  grid->PressKey('S', {ssCtrl});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Count("name = 'Проба-29 новый' AND kindid = 2"), 1);

  // A cell edited in place goes through the modify function.
  ASSERT_TRUE(grid->CanEditCell());
  EXPECT_EQ(ds->State(), dsEdit);
  Col(grid, "NAME")->SetEditText("Проба-29 изменён");
  grid->PressKey('S', {ssCtrl});
  EXPECT_EQ(Count("name = 'Проба-29 изменён'"), 1);

  // Rows copied from another grid over the same list: appended and posted one by one.
  TDataSet* others = OpenList("Others", "name LIKE 'Проба-29%'");
  TQORDBGrid* source = GridOn(others, 160);
  qor::testing::ProcessEvents();
  ASSERT_EQ(others->RecordCount(), 1);
  source->CopyToClipboard(true, true, false, '.');
  std::string copied = Clipboard()->AsText();
  const std::string from = "Проба-29 изменён";
  copied.replace(copied.find(from), from.size(), "Проба-29 вставлен");
  Clipboard()->SetAsText(copied);
  grid->SelectVector(0);
  grid->SetReadOnlyFields("ID");  // the new rows take new numbers
  grid->PasteFromClipboard({});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Count("name = 'Проба-29 вставлен'"), 1);

  // The second pasted row has a blank name: the paste stops with the server's message, the first
  // row posted, the refused one left in insert, batch mode and the controls back as they were.
  const std::string titles = copied.substr(0, copied.find("\r\n") + 2);
  const std::string row = copied.substr(titles.size());
  std::string first = row, second = row;
  first.replace(first.find("Проба-29 вставлен"), std::string("Проба-29 вставлен").size(), "Проба-29 первый");
  second.replace(second.find("Проба-29 вставлен"), std::string("Проба-29 вставлен").size(), " ");
  Clipboard()->SetAsText(titles + first + second);
  const std::string error = ErrorOf<Exception>([&] { grid->PasteFromClipboard({}); });
  EXPECT_NE(error.find("Не задано наименование клиента"), std::string::npos) << error;
  EXPECT_EQ(Count("name = 'Проба-29 первый'"), 1);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), " ");
  EXPECT_FALSE(ds->ControlsDisabled());
  IPtr<IBatchUpdateControl> batch;
  if (GetIntfEx(ds, batch) && batch) {
    EXPECT_FALSE(batch->GetBatchUpdate());
  }

  qor::testing::ProcessEvents();
  QImage img = qor::testing::GrabForm(Form);
  ASSERT_FALSE(img.isNull());
  img.save("/tmp/i29_clients.png");
  ds->Cancel();
}

}  // namespace
}  // namespace qor::test
