// The selection dialog on the test cluster's demo database: F7 on a lookup column of a book's list
// in a window of the system runs the stored ".Выбор", which shows the looked-up list on the
// current value; the key chosen there is written into the record, a cancel leaves it, a failed
// save keeps the dialog open.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qorzeossetup.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorlib99.h"
#include "shell/qorbasef.h"
#include "shell/qorgridfr.h"
#include "shell/qorselectf.h"
#include "tests/controls/pgfixture.h"

namespace qor {
namespace {

// The data grid of the window whose dataset has the field, searched through the whole window.
TQORCustomDBGrid* GridWithField(TWinControl* Root, const std::string& Field) {
  for (int i = 0; i < Root->ControlCount(); ++i) {
    TControl* c = Root->Controls(i);
    if (auto* g = Cast<TQORCustomDBGrid>(c))
      if (g->DataSource() && g->DataSource()->DataSet() && g->DataSource()->DataSet()->FindField(Field)) return g;
    if (auto* w = Cast<TWinControl>(c))
      if (TQORCustomDBGrid* g = GridWithField(w, Field)) return g;
  }
  return nullptr;
}

// The window whose list is being filled, as the dialog finds it above the field.
class TListWindow : public TComponent, public IXQORClientForm {
  QOR_CLASS(TListWindow, TComponent)
  explicit TListWindow(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  TRootEnv* GetRootEnv() override { return RootEnv; }
  void HostHook1() override {}
  void HostHook2() override {}
  void HostHook3() override {}
  void HostHook4() override {}
  std::int64_t GetObjectID() override { return 305; }
  std::string GetObjectIdent() override { return "305"; }
  void RefreshView() override {}
  void RebuildTree() override {}
};

class PgSelect : public test::PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    static bool defined = false;
    if (!defined) DefineClass<TListWindow>().Implements<IXQORClientForm>();
    defined = true;
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetMessageBoxHandler(SavedBox);
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    FreeAndNil(Host);
    FreeAndNil(Window);
    PgListFixture::TearDown();
  }
  // The book's object-view script on a window of the system, over the list as the opened
  // object's "ObjDM.ObjDS"; the grid focused on the lookup's column.
  TQORCustomDBGrid* OpenBook(const char* Script, const char* List, const std::string& Column) {
    Window = New<TListWindow>(nullptr);
    auto* Module = New<TDataModule>(Window, 0);
    Module->SetName("ObjDM");
    auto* source = New<TDataSource>(Module);
    source->SetName("ObjDS");
    auto* ds = CreateListDataSet(Module, "Book", List, GetDescList()->FindListDesc(List)->Params(), "", nullptr);
    if (!ds) return nullptr;
    ds->Open();
    source->SetDataSet(ds);
    Host = New<TBaseForm>(nullptr);
    Host->SetBounds(0, 0, 1000, 600);
    auto* panel = New<TPanel>(Host);
    panel->SetParent(Host);
    panel->SetAlign(alClient);
    QORApp()->RunScript(panel, Script);
    Host->Show();
    testing::ProcessEvents();
    TQORCustomDBGrid* grid = GridWithField(Host, Column);
    if (!grid) return nullptr;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->FieldName() == Column) grid->SelectVector(i);
    grid->SetFocus();
    testing::ProcessEvents();
    // The window's idle update binds Select to the column now current, as between two key presses.
    Application->Idle();
    return grid;
  }
  static TSelectForm* Dialog(TCustomForm* Form) { return Cast<TSelectForm>(Form); }

  TMessageBoxFunc SavedBox;
  std::vector<std::string> Boxes;
  TListWindow* Window = nullptr;
  TBaseForm* Host = nullptr;
};

TEST_F(PgSelect, F7OnTheKindOpensTheKindsOnTheCurrentValueAndWritesTheChosenKey) {
  TQORCustomDBGrid* grid = OpenBook("..Контрагенты", "клиенты", "KINDNAME");
  ASSERT_NE(grid, nullptr);
  TDataSet* clients = grid->DataSource()->DataSet();
  const int before = clients->FieldByName("KINDID")->AsInteger();
  ASSERT_GT(before, 0);
  std::string shownOn, caption, chosenName;
  int chosen = 0, result = mrNone;
  testing::AnswerModal([&](TCustomForm* f) {
    TSelectForm* d = Dialog(f);
    ASSERT_NE(d, nullptr) << testing::DescribeForm(f);
    TDataSet* kinds = d->ObjTable();
    ASSERT_TRUE(kinds->Active());
    shownOn = kinds->FieldByName("ROOTID")->AsString();
    caption = d->Caption();
    // The form text: the title panel hidden, the wizard's next step as the pop-up menu's "OK".
    EXPECT_FALSE(d->TopPanel->Visible());
    EXPECT_TRUE(d->WizNextAction->Enabled());
    auto* next = Cast<TMenuItem>(d->FindComponent("WizNextMI"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Caption(), "OK");
    EXPECT_TRUE(d->DBGrid->ReadOnly());
    IPtr<IXQORClientForm> client;
    EXPECT_TRUE(GetIntfEx(d, client));
    EXPECT_EQ(client.get(), static_cast<IXQORClientForm*>(Window));
    std::filesystem::create_directories("grabs");
    EXPECT_TRUE(testing::SaveFormImage(d, "grabs/select_kinds.png"));
    // Another kind, chosen by a double click on its row.
    kinds->First();
    if (kinds->FieldByName("ROOTID")->AsInteger() == before) kinds->Next();
    chosen = kinds->FieldByName("ROOTID")->AsInteger();
    chosenName = kinds->FieldByName("NAME")->AsString();
    testing::DblClick(d->DBGrid->DBGrid);
    result = d->ModalResult();
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(shownOn, std::to_string(before));
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(caption, "Виды клиентов") << "titled after the list picked from";
  EXPECT_NE(chosen, before);
  EXPECT_EQ(clients->State(), dsEdit);
  EXPECT_EQ(clients->FieldByName("KINDID")->AsInteger(), chosen);
  EXPECT_EQ(clients->FieldByName("KINDNAME")->AsString(), chosenName);
  clients->Cancel();
  EXPECT_EQ(clients->FieldByName("KINDID")->AsInteger(), before);
}

// The employee's department: a save that fails on OK is shown once and keeps the dialog open; the
// next OK, by its key, closes it with the department chosen.
TEST_F(PgSelect, AFailedSaveOnOkKeepsTheDialogOpen) {
  TQORCustomDBGrid* grid = OpenBook("..Сотрудники", "сотрудники", "DEPTNAME");
  ASSERT_NE(grid, nullptr);
  TDataSet* employees = grid->DataSource()->DataSet();
  const int before = employees->FieldByName("DEPTID")->AsInteger();
  int answers = 0, chosen = 0;
  bool openAfterFailure = false;
  std::string shownOn;
  testing::AnswerModal([&](TCustomForm* f) {
    ++answers;
    TSelectForm* d = Dialog(f);
    ASSERT_NE(d, nullptr) << testing::DescribeForm(f);
    TDataSet* departments = d->ObjTable();
    shownOn = departments->FieldByName("ID")->AsString();
    // A department's name emptied in the list: the list refuses to save it.
    departments->Edit();
    departments->FieldByName("NAME")->Clear();
    testing::Click(d->OkBtn);
  });
  testing::AnswerModal([&](TCustomForm* f) {
    ++answers;
    TSelectForm* d = Dialog(f);
    ASSERT_NE(d, nullptr);
    openAfterFailure = d->Visible() && d->ModalResult() == mrNone;
    EXPECT_FALSE(d->ErrorFlag());
    EXPECT_TRUE(testing::SaveFormImage(d, "grabs/select_departments.png"));
    TDataSet* departments = d->ObjTable();
    departments->Cancel();
    departments->Last();
    chosen = departments->FieldByName("ID")->AsInteger();
    // OK by its key (Ctrl+Enter, the pop-up menu's "OK").
    testing::PressKey(d->DBGrid->DBGrid, VK_RETURN, TShiftState{ssCtrl});
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(shownOn, std::to_string(before));
  EXPECT_TRUE(openAfterFailure);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Ошибка обновления данных !", 0), 0u) << Boxes[0];
  EXPECT_NE(Boxes[0].find("Поле \"Подразделение\" должно быть заполнено."), std::string::npos) << Boxes[0];
  EXPECT_EQ(employees->State(), dsEdit);
  EXPECT_EQ(employees->FieldByName("DEPTID")->AsInteger(), chosen);
  employees->Cancel();
}

// Cancel leaves the record as it was, out of editing.
TEST_F(PgSelect, CancelLeavesTheValue) {
  TQORCustomDBGrid* grid = OpenBook("..Контрагенты", "клиенты", "KINDNAME");
  ASSERT_NE(grid, nullptr);
  TDataSet* clients = grid->DataSource()->DataSet();
  const Variant before = clients->FieldByName("KINDID")->Value();
  const std::string name = clients->FieldByName("KINDNAME")->AsString();
  testing::AnswerModal([&](TCustomForm* f) {
    TSelectForm* d = Dialog(f);
    ASSERT_NE(d, nullptr);
    d->ObjTable()->Last();
    testing::Click(d->CancelBtn);
  });
  testing::PressKey(grid, VK_F7);
  testing::ProcessEvents();
  EXPECT_EQ(testing::PendingAnswers(), 0);
  EXPECT_EQ(clients->State(), dsBrowse);
  EXPECT_EQ(clients->FieldByName("KINDID")->AsInteger(), before.AsInteger());
  EXPECT_EQ(clients->FieldByName("KINDNAME")->AsString(), name);
  EXPECT_EQ(NextRootArgs, nullptr);
}

// Asked for a list without a field to fill: the list stays closed under the form's own caption, a
// double click chooses nothing, and the dialog's root goes once it is closed.
TEST_F(PgSelect, WithoutAPropertyControlNothingIsShownOrChosen) {
  const int roots = QORApp()->Roots ? QORApp()->Roots->Count() : 0;
  std::string caption;
  bool active = true, openAfterDblClick = false;
  testing::AnswerModal([&](TCustomForm* f) {
    TSelectForm* d = Dialog(f);
    ASSERT_NE(d, nullptr) << testing::DescribeForm(f);
    caption = d->Caption();
    active = d->ObjTable()->Active();
    testing::DblClick(d->DBGrid->DBGrid);
    openAfterDblClick = d->ModalResult() == mrNone;
    testing::Click(d->CancelBtn);
  });
  Variant result;
  QORApp()->RunObjScript(nullptr, ".Выбор", "виды", nullptr, result);
  testing::ProcessEvents();
  EXPECT_EQ(caption, "SelectForm");
  EXPECT_FALSE(active);
  EXPECT_TRUE(openAfterDblClick);
  EXPECT_EQ(NextRootArgs, nullptr);
  EXPECT_EQ(QORApp()->Roots ? QORApp()->Roots->Count() : 0, roots);
}

}  // namespace
}  // namespace qor
