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

}  // namespace
}  // namespace qor::test
