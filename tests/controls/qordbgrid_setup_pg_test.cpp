// Stored grid setups end to end on the test cluster's demo database: a setup of the list
// "клиенты" written into the setup tables is read back for the grid whose number it names, and
// orders and hides the grid's columns; the list's two-line titles make the title line that tall.

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/qordbgrids.h"
#include "data/qordblists.h"
#include "data/qorgridsetup.h"
#include "data/qorusersetup.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/checklst.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/pgfixture.h"

namespace qor::test {
namespace {

constexpr const char* SetupID = "990731";

class PgGridSetup : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Cleanup();
    // Grid number 7 of "клиенты": CODE, NAME, ID first, the kind hidden.
    Check->ExecuteDirect(std::string("INSERT INTO codes VALUES (") + SetupID + ", -42, 'клиенты')");
    Check->ExecuteDirect(std::string("INSERT INTO numbers VALUES (") + SetupID + ", -43, 1), (" + SetupID +
                         ", -45160, 7)");
    Check->ExecuteDirect(std::string("INSERT INTO gridsetupfields VALUES (") + SetupID + ", 'CODE', 0, 1, 10, 1), (" +
                         SetupID + ", 'NAME', 1, 1, 30, 1), (" + SetupID + ", 'ID', 2, 1, 8, 1), (" + SetupID +
                         ", 'KINDNAME', 3, 1, 10, 0)");
    List = GetDescList()->FindListDesc("клиенты");
    SetGridSetupsLoaded(List, false);
    Form = New<TForm>(Application, 0);
    Form->SetBounds(0, 0, 760, 320);
  }
  void TearDown() override {
    // The setup read into the process-wide dictionary goes with the rows.
    if (List) {
      while (List->Views()->Count() > 2) List->Views()->Items(List->Views()->Count() - 1)->Free();
      SetGridSetupsLoaded(List, false);
    }
    PgListFixture::TearDown();
  }
  void Cleanup() override {
    for (const char* t : {"codes", "numbers", "gridsetupfields"})
      Check->ExecuteDirect(std::string("DELETE FROM ") + t + " WHERE id = " + SetupID);
  }
  std::vector<std::string> Columns(TQORDBGrid* g) {
    std::vector<std::string> names;
    for (int i = 0; i < g->Columns()->Count(); ++i) names.push_back(g->Columns()->Items(i)->FieldName());
    return names;
  }

  TListDesc* List = nullptr;
  TForm* Form = nullptr;
};

TEST_F(PgGridSetup, StoredSetupOrdersAndHidesTheClientsColumns) {
  TDataSet* ds = OpenClients("Clients", "");
  ASSERT_NE(ds, nullptr);
  auto* source = New<TDataSource>(Form);
  source->SetDataSet(ds);
  auto* grid = New<TQORDBGrid>(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 750, 300);
  grid->SetDataSource(source);
  Form->Show();
  qor::testing::ProcessEvents();
  const std::vector<std::string> plain = Columns(grid);
  ASSERT_GT(plain.size(), 6u);

  grid->GridSetupNumber = 7;
  grid->SelectGridSetup();
  auto* setup = Cast<TGridSetup>(grid->GridSetup());
  ASSERT_NE(setup, nullptr) << "the stored setup of grid 7";
  EXPECT_EQ(setup->SetupID(), 990731);
  std::vector<std::string> cols = Columns(grid);
  ASSERT_GE(cols.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(cols.begin(), cols.begin() + 3), (std::vector<std::string>{"CODE", "NAME", "ID"}));
  EXPECT_EQ(std::count(cols.begin(), cols.end(), "KINDNAME"), 0) << "hidden by the setup";
  EXPECT_EQ(cols.size(), plain.size() - 1);

  // Moving a column moves the field and the setup's record along with it.
  grid->Columns()->Items(2)->SetIndex(0);
  EXPECT_EQ(Columns(grid)[0], "ID");
  EXPECT_EQ(ViewFieldNames(List, setup)[0], "ID");
  EXPECT_LT(ds->FieldByName("ID")->Index(), ds->FieldByName("CODE")->Index());

  // The dictionary's titles break into two lines: the title line holds both.
  EXPECT_GE(grid->TitleLineCount(), 2);
  TCanvas* c = grid->Canvas();
  c->Font()->Assign(grid->TitleFont());
  EXPECT_GE(grid->RowHeights(grid->FixedRecordCount() - 1), 2 * c->TextHeight("Fj"));
  std::filesystem::create_directories("grabs");
  qor::testing::GrabForm(Form).save("grabs/dbgrid_setup.png");

  // Another grid number has no stored setup: the list's own view.
  grid->GridSetupNumber = 8;
  grid->SelectGridSetup();
  EXPECT_EQ(grid->GridSetup(), nullptr);
  EXPECT_EQ(Columns(grid).size(), plain.size());
  grid->Free();
}

// A window showing an object, as the setups ask it for its conditions.
class TSetupWindow : public TForm, public IXQORClientForm {
  QOR_CLASS(TSetupWindow, TForm)
  explicit TSetupWindow(TComponent* AOwner) : TForm(AOwner, 0) {}
  TRootEnv* GetRootEnv() override { return RootEnv; }
  void HostHook1() override {}
  void HostHook2() override {}
  void HostHook3() override {}
  void HostHook4() override {}
  std::int64_t GetObjectID() override { return 5000000002; }
  std::string GetObjectIdent() override { return "Окно настройки"; }
  void RefreshView() override {}
  void RebuildTree() override {}
  QOR_IINTERFACE_FORWARD(TForm)
};

// The setup's conditions are offered in a check list, checked where the setup holds a value; the
// checked ones are stored with the window's values and read back checked.
TEST_F(PgGridSetup, ConditionsAreOfferedInACheckListAndSavedFromIt) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TSetupWindow>().Implements<IXQORClientForm>();
  }
  TDataSet* ds = OpenClients("Clients", "");
  ASSERT_NE(ds, nullptr);
  auto* window = New<TSetupWindow>(Application);
  window->SetName("SetupWindow");
  auto* source = New<TDataSource>(window);
  source->SetDataSet(ds);
  auto* grid = New<TQORDBGrid>(window);
  grid->SetParent(window);
  grid->SetDataSource(source);
  auto* checks = New<TCheckListBox>(window);
  checks->SetParent(window);
  struct TFreeItems {
    TCheckListBox* List;
    ~TFreeItems() {
      for (int i = 0; i < List->Items()->Count(); ++i)
        if (TObject* o = List->Items()->Objects(i)) o->Free();
    }
  } freeItems{checks};
  auto checked = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < checks->Items()->Count(); ++i)
      if (checks->Checked(i)) out.push_back(checks->Items()->Strings(i));
    return out;
  };
  const std::int32_t id = std::stoi(SetupID);
  LoadSetupItems(id, checks);
  ASSERT_EQ(checks->Items()->Count(), 6);
  EXPECT_EQ(checks->Items()->Strings(0), "Объект окна");
  EXPECT_EQ(Cast<TGridSetupItem>(checks->Items()->Objects(3))->Kind, 'C');
  EXPECT_EQ(Cast<TGridSetupItem>(checks->Items()->Objects(3))->ID, -45140);
  EXPECT_EQ(checked(), std::vector<std::string>{"Номер таблицы в окне"});

  checks->SetChecked(0, true);  // the window's object
  checks->SetChecked(3, true);  // the grid's owner
  SaveGridSetupFromList(grid, 7, nullptr, id, checks, true);
  EXPECT_FALSE(GridSetupsLoaded(List)) << "read again on next use";
  auto value = [&](const std::string& sql) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText(sql);
    q->Open();
    return q->Eof() ? std::string("(none)") : q->Fields()->Fields(0)->AsString();
  };
  const std::string where = " WHERE id = " + std::string(SetupID) + " AND typeid = ";
  EXPECT_EQ(value("SELECT valc FROM codes" + where + "-45140"), "SetupWindow");
  EXPECT_EQ(value("SELECT valn FROM numbers" + where + "-45110"), "5000000002");
  EXPECT_EQ(value("SELECT valn FROM numbers" + where + "-45160"), "7");
  EXPECT_EQ(value("SELECT valn FROM numbers" + where + "-43"), "(none)") << "conditions not checked go";
  EXPECT_EQ(value("SELECT valc FROM codes" + where + "-42"), "клиенты") << "the list stays";

  for (int i = 0; i < checks->Items()->Count(); ++i)
    if (TObject* o = checks->Items()->Objects(i)) o->Free();
  LoadSetupItems(id, checks);
  EXPECT_EQ(checked(), (std::vector<std::string>{"Объект окна", "Владелец таблицы", "Номер таблицы в окне"}));
}

}  // namespace
}  // namespace qor::test
