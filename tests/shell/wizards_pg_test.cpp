// The demo's stored wizards on the test cluster: "Новый сотрудник" in the employees' view started
// from the browser's tool bar and walked to the end (a PNG per step), the new employee read back
// from a second connection; "Печать отчётов объекта" in the counterparties' view listing the
// reports and, for the report chosen, the objects it applies to.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "platform/db/db.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"
#include "shell/qorclnfr.h"
#include "shell/qorgridfr.h"
#include "shell/qorwizf.h"
#include "shell/qorwizrepdm.h"
#include "shell/qorwiztreef.h"
#include "tests/shell/pgbrowserbase.h"
#include "tests/shell/savestep.h"

namespace qor {
namespace {

class PgDemoWizards : public test::PgBrowserBase {
 protected:
  TClientForm* Frame() const {
    if (!BrowForm->PageControl || BrowForm->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
    return page->ControlCount() > 0 ? Cast<TClientForm>(page->Controls(0)) : nullptr;
  }
  static TTreeNode* Find(TDBTreeView* Tree, const std::string& Text) {
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == Text) return n;
    return nullptr;
  }
  // "kwt" logged in and the book under "Справочники" opened: the browser frame (nil when not).
  TClientForm* OpenBook(const std::string& Node) {
    LogIn("kwt");
    TClientForm* f = Frame();
    TTreeNode* books = f ? Find(f->DBTreeView, "Справочники") : nullptr;
    if (!books) return nullptr;
    books->Expand(false);
    TTreeNode* book = Find(f->DBTreeView, Node);
    if (!book) return nullptr;
    f->DBTreeView->SetSelected(book);
    testing::ProcessEvents();
    return f;
  }
  // The wizard of that caption the opened view holds (nil when none).
  static TWiz* Wizard(TClientForm* Frame, const std::string& Caption) {
    TWiz* found = nullptr;
    std::vector<TComponent*> todo{Frame};
    while (!todo.empty() && !found) {
      TComponent* c = todo.back();
      todo.pop_back();
      if (auto* w = Cast<TWiz>(c); w && w->Caption() == Caption) found = w;
      for (int i = 0; i < c->ComponentCount(); ++i) todo.push_back(c->Components(i));
    }
    return found;
  }
  static TToolButton* ToolButtonOf(TClientForm* Frame, TWiz* Wiz) {
    for (int i = 0; i < Frame->ToolBar->ControlCount(); ++i)
      if (auto* b = Cast<TToolButton>(Frame->ToolBar->Controls(i)); b && b->Action() == Wiz->StartAction()) return b;
    return nullptr;
  }
  static TMenuItem* MenuItem(TMenuItem* Parent, const std::string& Caption) {
    for (int i = 0; Parent && i < Parent->Count(); ++i)
      if (Parent->Items(i)->Caption() == Caption) return Parent->Items(i);
    return nullptr;
  }
  template <class T>
  static T* Child(TWinControl* Parent) {
    for (int i = 0; i < Parent->ControlCount(); ++i)
      if (auto* c = Cast<T>(Parent->Controls(i))) return c;
    return nullptr;
  }
  static TQORDBVector* Vector(TQORCustomDBGrid* Grid, const std::string& Field) {
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (Grid->Columns()->Items(i)->FieldName() == Field) return Grid->Columns()->Items(i);
    return nullptr;
  }
  // The record grid of that name on a step, and the step (both nil when the form is none).
  static TQORDBRecGrid* StepGrid(TCustomForm* Form, const char* Name, TWizForm*& Step) {
    Step = Cast<TWizForm>(Form);
    EXPECT_NE(Step, nullptr) << testing::DescribeForm(Form);
    auto* grid = Step ? Cast<TQORDBRecGrid>(testing::FindControl(Step, Name)) : nullptr;
    EXPECT_NE(grid, nullptr) << Name;
    return grid;
  }
  // The next box is answered with Result; Seen keeps what it said.
  static void AnswerBox(std::string& Seen, TModalResult Result) {
    testing::AnswerModal([&Seen, Result](TCustomForm* box) {
      Seen = testing::DescribeForm(box);
      box->SetModalResult(Result);
    });
  }
  // The employees the server holds, as a second connection counts them.
  std::string Employees() const { return Read("SELECT count(*) FROM employees"); }
  std::string EmployeesNamed(const std::string& Name) const {
    return Read("SELECT count(*) FROM employees WHERE fullname = '" + Name + "'");
  }
  // "Новый сотрудник" of the employees' book, kwt logged in (nil when not found); the employees of
  // that name go at the test's end.
  TWiz* NewEmployeeWizard(const std::string& Name, test::TAtEnd& Cleanup) {
    Cleanup.Run = [this, Name] { Exec("DELETE FROM employees WHERE fullname = '" + Name + "'"); };
    TClientForm* f = OpenBook("Сотрудники");
    return f ? Wizard(f, "Новый сотрудник") : nullptr;
  }
  static std::vector<std::string> Column(TDataSet* DataSet, const std::string& Field) {
    std::vector<std::string> out;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) out.push_back(DataSet->FieldByName(Field)->AsString());
    return out;
  }
};

// "Новый сотрудник" from the tool button: the person typed into the record step (the last value
// left in its open cell editor), the department chosen in the tree step, the check step posting;
// the list read again shows the new employee, and a second connection reads him in his department.
TEST_F(PgDemoWizards, NewEmployeeIsWalkedFromTheToolBarAndReadBackFromASecondConnection) {
  const std::string name = "Гончаров Илья Петрович (мастер)";
  test::TAtEnd cleanup{[this, name] { Exec("DELETE FROM employees WHERE fullname = '" + name + "'"); }};
  TClientForm* f = OpenBook("Сотрудники");
  ASSERT_NE(f, nullptr);
  auto* employees = Cast<TGridFrame>(testing::FindControl(BrowForm, "EmployeesGrid"));
  ASSERT_NE(employees, nullptr);
  TWiz* wiz = Wizard(f, "Новый сотрудник");
  ASSERT_NE(wiz, nullptr) << "the view's panel holds the wizard";
  ASSERT_EQ(wiz->FormCount(), 3);
  EXPECT_EQ(wiz->StartAction()->Category(), "*\\Сценарии");
  TToolButton* button = ToolButtonOf(f, wiz);
  ASSERT_NE(button, nullptr) << "the start action is on the browser's tool bar";
  EXPECT_NE(MenuItem(MenuItem(f->MainToolMenu->Items(), "Сценарии"), "Новый сотрудник"), nullptr);
  TDataSet* list = employees->DBGrid->DataSource()->DataSet();
  const int rowsBefore = list->RecordCount();

  std::vector<std::string> captions;
  bool backOnFirst = true;
  // The person: the post set, the name typed into its cell and left there.
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizForm>(m);
    ASSERT_NE(step, nullptr) << testing::DescribeForm(m);
    captions.push_back(step->Caption());
    backOnFirst = step->WizBackAction->Enabled();
    auto* grid = Cast<TQORDBRecGrid>(testing::FindControl(step, "PersonGrid"));
    ASSERT_NE(grid, nullptr);
    TDataSet* ds = grid->DataSource()->DataSet();
    EXPECT_EQ(ds->State(), dsInsert) << "the start step appended the record";
    ds->FieldByName("POST")->SetAsString("Кладовщик");
    TQORDBVector* v = Vector(grid, "FULLNAME");
    ASSERT_NE(v, nullptr);
    grid->SetFocus();
    grid->SelectVector(v->Index());
    testing::PressKey(grid, VK_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    testing::TypeText(grid->InplaceEditor(), name);
    testing::ProcessEvents();
    test::Grab(step, "wizard-employee-1-person.png");
    testing::Click(step->OkSpeedBtn);
    EXPECT_EQ(ds->FieldByName("FULLNAME")->AsString(), name) << "the open cell reached its field";
  });
  // The department: "Отдел продаж" under "Подразделения" in the step's own tree.
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizTreeForm>(m);
    ASSERT_NE(step, nullptr) << testing::DescribeForm(m);
    captions.push_back(step->Caption());
    TTreeNode* top = step->DBTreeView->Items()->GetFirstNode();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Text(), "Подразделения");
    top->Expand(false);
    testing::ProcessEvents();
    TTreeNode* sales = Find(step->DBTreeView, "Отдел продаж");
    ASSERT_NE(sales, nullptr);
    step->DBTreeView->SetSelected(sales);
    testing::ProcessEvents();
    test::Grab(step, "wizard-employee-2-department.png");
    testing::Click(step->OkSpeedBtn);
  });
  // The check: the department reached the record through the native steps; Next posts.
  std::string deptShown;
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizForm>(m);
    ASSERT_NE(step, nullptr) << testing::DescribeForm(m);
    captions.push_back(step->Caption());
    auto* grid = Cast<TQORDBRecGrid>(testing::FindControl(step, "CheckGrid"));
    ASSERT_NE(grid, nullptr);
    TDataSet* ds = grid->DataSource()->DataSet();
    EXPECT_EQ(ds->FieldByName("DEPTID")->AsInteger(), 3);
    deptShown = ds->FieldByName("DEPTNAME")->AsString();
    test::Grab(step, "wizard-employee-3-check.png");
    testing::Click(step->OkSpeedBtn);
  });
  testing::Click(button);
  testing::ProcessEvents();
  test::Grab(BrowForm, "wizard-employee-4-list.png");

  EXPECT_EQ(captions, (std::vector<std::string>{"Новый сотрудник - Сотрудник", "Новый сотрудник - Подразделение",
                                                "Новый сотрудник - Проверка"}));
  EXPECT_FALSE(backOnFirst) << "no Back on the first step";
  EXPECT_EQ(deptShown, "Отдел продаж");
  EXPECT_EQ(list->State(), dsBrowse);
  EXPECT_EQ(list->RecordCount(), rowsBefore + 1) << "the final step read the list again";
  EXPECT_TRUE(list->Locate("FULLNAME", Variant(name), {}));
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  EXPECT_EQ(Read("SELECT d.name || '|' || e.post FROM employees e JOIN departments d ON d.id = e.deptid "
                 "WHERE e.fullname = '" + name + "'"),
            "Отдел продаж|Кладовщик");
}

// Escape in the record step's grid asks and No keeps the step; Cancel on the department step drops
// the appended record: nothing reaches the server, and the list is read again as it was.
TEST_F(PgDemoWizards, NewEmployeeCancelledLeavesNothingBehind) {
  TClientForm* f = OpenBook("Сотрудники");
  ASSERT_NE(f, nullptr);
  TWiz* wiz = Wizard(f, "Новый сотрудник");
  ASSERT_NE(wiz, nullptr);
  auto* employees = Cast<TGridFrame>(testing::FindControl(BrowForm, "EmployeesGrid"));
  ASSERT_NE(employees, nullptr);
  TDataSet* list = employees->DBGrid->DataSource()->DataSet();
  const int rowsBefore = list->RecordCount();
  const std::string before = Read("SELECT count(*) FROM employees");
  // Escape in the record grid the stored text placed asks as Cancel does; No keeps the step. (The
  // answers queued here come before the department step's: the question shows first.)
  std::string escapeQuestion, question;
  testing::AnswerModal([&](TCustomForm* m) {
    auto* grid = Cast<TQORDBRecGrid>(testing::FindControl(m, "PersonGrid"));
    ASSERT_NE(grid, nullptr);
    grid->DataSource()->DataSet()->FieldByName("FULLNAME")->SetAsString("Отменённый Сотрудник");
    grid->SetFocus();
    AnswerBox(escapeQuestion, mrNo);
    testing::PressKey(grid, VK_ESCAPE);
    EXPECT_EQ(m->ModalResult(), mrNone);
    EXPECT_EQ(grid->DataSource()->DataSet()->State(), dsInsert);
    // Cancel on the department step, its question answered Yes.
    testing::AnswerModal([&question](TCustomForm* next) {
      auto* step = Cast<TWizTreeForm>(next);
      ASSERT_NE(step, nullptr) << testing::DescribeForm(next);
      AnswerBox(question, mrYes);
      testing::Click(step->CancelSpeedBtn);
    });
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_NE(escapeQuestion.find("Закрыть окно?"), std::string::npos) << escapeQuestion;
  EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
  EXPECT_EQ(list->State(), dsBrowse);
  EXPECT_EQ(list->RecordCount(), rowsBefore);
  EXPECT_EQ(Read("SELECT count(*) FROM employees"), before);
}

// The walk holds its row until the user confirms the last step: Tab and Down through every cell of
// the record step, Tab past "Оклад" on the check step and Ctrl+S there leave the server as it was
// (read by a second connection at each step); a value typed into the check step's read-only cell is
// refused in a box that says so; "Выход" then leaves nothing.
TEST_F(PgDemoWizards, NewEmployeeReachesNobodyBeforeTheLastNextAndExitLeavesNothing) {
  const std::string name = "Удержанный Сотрудник";
  test::TAtEnd cleanup;
  TWiz* wiz = NewEmployeeWizard(name, cleanup);
  ASSERT_NE(wiz, nullptr);
  const std::string before = Employees();
  std::vector<std::string> counts;  // the server's count after each step's keys
  std::string refusal, question;
  auto keys = [&](TQORCustomDBGrid* grid, std::initializer_list<std::uint16_t> pressed, int times) {
    grid->SetFocus();
    for (int i = 0; i < times; ++i)
      for (std::uint16_t k : pressed) testing::PressKey(grid, k);
    testing::ProcessEvents();
  };
  testing::AnswerModal([&](TCustomForm* m) {
    TWizForm* step = nullptr;
    TQORDBRecGrid* grid = StepGrid(m, "PersonGrid", step);
    if (!grid) return;
    TDataSet* ds = grid->DataSource()->DataSet();
    ds->FieldByName("FULLNAME")->SetAsString(name);
    ds->FieldByName("SALARY")->SetAsFloat(1000);
    keys(grid, {VK_TAB}, 12);
    keys(grid, {VK_DOWN, VK_RIGHT}, 4);
    testing::PressKey(grid, 'S', TShiftState{ssCtrl});
    testing::ProcessEvents();
    EXPECT_EQ(ds->State(), dsInsert) << "the row left its insert on the record step";
    counts.push_back(Employees());
    testing::Click(step->OkSpeedBtn);
  });
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizTreeForm>(m);
    ASSERT_NE(step, nullptr) << testing::DescribeForm(m);
    step->DBTreeView->Items()->GetFirstNode()->Expand(false);
    testing::ProcessEvents();
    TTreeNode* sales = Find(step->DBTreeView, "Отдел продаж");
    ASSERT_NE(sales, nullptr);
    step->DBTreeView->SetSelected(sales);
    testing::ProcessEvents();
    counts.push_back(Employees());
    testing::Click(step->OkSpeedBtn);
  });
  testing::AnswerModal([&](TCustomForm* m) {
    TWizForm* step = nullptr;
    TQORDBRecGrid* grid = StepGrid(m, "CheckGrid", step);
    if (!grid) return;
    TDataSet* ds = grid->DataSource()->DataSet();
    TQORDBVector* salary = Vector(grid, "SALARY");
    ASSERT_NE(salary, nullptr);
    grid->SetFocus();
    grid->SelectVector(salary->Index());
    keys(grid, {VK_TAB}, 3);
    testing::PressKey(grid, 'S', TShiftState{ssCtrl});
    EXPECT_EQ(ds->State(), dsInsert) << "the row left its insert on the check step";
    counts.push_back(Employees());
    grid->SelectVector(salary->Index());
    AnswerBox(refusal, mrOk);
    testing::TypeText(grid, "1");
    testing::ProcessEvents();
    EXPECT_EQ(ds->FieldByName("SALARY")->AsFloat(), 1000.0);
    test::Grab(step, "wizard-employee-held-check.png");
    AnswerBox(question, mrYes);
    testing::Click(step->CancelSpeedBtn);
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(counts, (std::vector<std::string>{before, before, before}));
  EXPECT_NE(refusal.find("Значение поля «Оклад» здесь изменить нельзя"), std::string::npos) << refusal;
  EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
  EXPECT_EQ(Employees(), before) << "\"Выход\" left the employee";
  EXPECT_EQ(EmployeesNamed(name), "0");
}

// A value the record step cannot take is refused where the user sees it: "12abc" typed into the
// salary's cell stays there whole (no letter dropped unseen), Next says why in a box and keeps the
// step with the text in its cell, and nothing reaches the server; "Выход" then leaves nothing.
TEST_F(PgDemoWizards, AValueTheRecordStepRefusesIsToldAndKeptInItsCell) {
  const std::string name = "Отказанный Оклад";
  test::TAtEnd cleanup;
  TWiz* wiz = NewEmployeeWizard(name, cleanup);
  ASSERT_NE(wiz, nullptr);
  const std::string before = Employees();
  std::string typed, box, kept, question;
  TModalResult afterNext = mrNone;
  testing::AnswerModal([&](TCustomForm* m) {
    TWizForm* step = nullptr;
    TQORDBRecGrid* grid = StepGrid(m, "PersonGrid", step);
    if (!grid) return;
    grid->DataSource()->DataSet()->FieldByName("FULLNAME")->SetAsString(name);
    TQORDBVector* salary = Vector(grid, "SALARY");
    ASSERT_NE(salary, nullptr);
    grid->SetFocus();
    grid->SelectVector(salary->Index());
    testing::PressKey(grid, VK_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    testing::PressKey(grid->InplaceEditor(), VK_END);
    testing::TypeText(grid->InplaceEditor(), "12abc");
    typed = grid->InplaceEditor()->Caption();
    AnswerBox(box, mrOk);
    testing::Click(step->OkSpeedBtn);
    testing::ProcessEvents();
    afterNext = step->ModalResult();
    kept = grid->EditorMode() ? grid->InplaceEditor()->Caption() : std::string("(cell closed)");
    AnswerBox(question, mrYes);
    testing::Click(step->CancelSpeedBtn);
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_NE(typed.find("12abc"), std::string::npos) << typed;
  EXPECT_NE(box.find("12abc"), std::string::npos) << box;
  EXPECT_NE(box.find("ожидается число"), std::string::npos) << box;
  EXPECT_EQ(afterNext, mrNone) << "Next left the step with a value it refused";
  EXPECT_NE(kept.find("12abc"), std::string::npos) << kept;
  EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
  EXPECT_EQ(Employees(), before);
}

// A wizard whose step shows the employees' list itself: a row the user begins there (Insert) is the
// walk's as much as one its start appended. Tab through every cell, Down, a click on another
// record and Ctrl+S leave the server as it was (a second connection counts the rows after each
// step), and so does the next step; "Выход" drops the row. Walked again, the same row closed with
// the window's close box leaves nothing either, and the list is in browse afterwards.
TEST_F(PgDemoWizards, ARowBegunInsideAStepReachesNobodyAndExitOrTheCloseBoxLeaveNothing) {
  const std::string name = "Начатый В Шаге";
  test::TAtEnd cleanup;
  ASSERT_NE(NewEmployeeWizard(name, cleanup), nullptr);
  TClientForm* f = Frame();
  auto* employees = Cast<TGridFrame>(testing::FindControl(BrowForm, "EmployeesGrid"));
  ASSERT_NE(employees, nullptr);
  TDataSource* source = employees->DBGrid->DataSource();
  TDataSet* list = source->DataSet();
  ASSERT_EQ(list->State(), dsBrowse);
  ASSERT_GE(list->RecordCount(), 2);
  auto* wiz = New<TWiz>(f);
  wiz->SetCaption("Приём списком");
  auto* listStep = New<TWizForm>(wiz);
  listStep->SetWizCaption("Список");
  auto* grid = New<TQORDBGrid>(listStep);
  grid->SetParent(listStep->ClientPanel);
  grid->SetAlign(alClient);
  grid->SetDataSource(source);
  New<TWizForm>(wiz)->SetWizCaption("Готово");
  const std::string before = Employees();
  // Insert on the list's grid, the row filled enough for the server to take it, then every key
  // and click that leaves a row elsewhere.
  auto beginRow = [&] {
    grid->SetFocus();
    testing::PressKey(grid, VK_INSERT);
    testing::ProcessEvents();
    ASSERT_EQ(list->State(), dsInsert);
    list->FieldByName("FULLNAME")->SetAsString(name);
    list->FieldByName("DEPTID")->SetAsInteger(3);
  };
  // Where the keys go: the open cell editor, else the grid.
  auto keyTarget = [&]() -> TWinControl* {
    if (grid->EditorMode() && grid->InplaceEditor()) return grid->InplaceEditor();
    return grid;
  };
  std::vector<std::string> counts;
  std::string question;
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizForm>(m);
    ASSERT_EQ(step, listStep) << testing::DescribeForm(m);
    beginRow();
    for (int i = 0; i < grid->Columns()->Count() + 2; ++i) testing::PressKey(keyTarget(), VK_TAB);
    testing::PressKey(keyTarget(), VK_DOWN);
    testing::ProcessEvents();
    const TRect other = grid->CellRect(grid->FixedCols() + 1, grid->FixedRows() + 1);
    testing::ClickAt(grid, TPoint{(other.Left + other.Right) / 2, (other.Top + other.Bottom) / 2});
    testing::PressKey(keyTarget(), 'S', TShiftState{ssCtrl});
    testing::ProcessEvents();
    EXPECT_EQ(list->State(), dsInsert) << "the row begun in the step left its insert";
    EXPECT_EQ(list->FieldByName("FULLNAME")->AsString(), name);
    counts.push_back(Employees());
    testing::Click(step->OkSpeedBtn);
  });
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizForm>(m);
    ASSERT_NE(step, nullptr) << testing::DescribeForm(m);
    EXPECT_EQ(step->WizCaption(), "Готово");
    counts.push_back(Employees());
    AnswerBox(question, mrYes);
    testing::Click(step->CancelSpeedBtn);
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(counts, (std::vector<std::string>{before, before}));
  EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
  EXPECT_EQ(list->State(), dsBrowse);
  EXPECT_EQ(Employees(), before) << "\"Выход\" left the row";

  // The window's close box on the step that holds the row.
  question.clear();
  testing::AnswerModal([&](TCustomForm* m) {
    auto* step = Cast<TWizForm>(m);
    ASSERT_EQ(step, listStep) << testing::DescribeForm(m);
    beginRow();
    testing::PressKey(keyTarget(), VK_DOWN);
    testing::ProcessEvents();
    EXPECT_EQ(Employees(), before);
    AnswerBox(question, mrYes);
    step->NativeClose();
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
  EXPECT_EQ(list->State(), dsBrowse);
  EXPECT_EQ(Employees(), before) << "the close box left the row";
  EXPECT_EQ(EmployeesNamed(name), "0");
  // Nothing of the walks stays held: the list saves again.
  list->Insert();
  list->FieldByName("FULLNAME")->SetAsString(name);
  list->FieldByName("DEPTID")->SetAsInteger(3);
  list->Post();
  EXPECT_EQ(EmployeesNamed(name), "1");
}

// Every road of ending a walk, counted on the server: a wizard whose first step shows the
// employees' list, where the user begins a row, and whose last step shows the row as a record;
// "WizFinal" saves what the walk left in edit, as a final step does. A road that moves on from the
// last step (its Next, a script's mrYes there, a button whose result is mrYes) adds the employee
// once the walk is over; "Выход", the close box and Escape add nobody. Nothing reaches the server
// before the walk's end (a second connection counts at the last step). A step's own script that
// saves the list (its "NextMIClick" posting) saves it then, and "Выход" afterwards keeps it.
TEST_F(PgDemoWizards, EveryRoadOfEndingAWalkIsCountedOnTheServer) {
  const std::string prefix = "Дорога мастера ";
  test::TAtEnd cleanup{[this, prefix] { Exec("DELETE FROM employees WHERE fullname LIKE '" + prefix + "%'"); }};
  TClientForm* f = OpenBook("Сотрудники");
  ASSERT_NE(f, nullptr);
  auto* employees = Cast<TGridFrame>(testing::FindControl(BrowForm, "EmployeesGrid"));
  ASSERT_NE(employees, nullptr);
  TDataSource* source = employees->DBGrid->DataSource();
  TDataSet* list = source->DataSet();
  ASSERT_EQ(list->State(), dsBrowse);
  struct TRoad {
    const char* name;
    int added;
    std::function<void(TWizForm*, TQORDBRecGrid*)> take;
  };
  std::string question;
  auto yes = [&] { AnswerBox(question, mrYes); };
  const std::vector<TRoad> roads = {
      {"Далее", 1, [](TWizForm* m, TQORDBRecGrid*) { testing::Click(m->OkSpeedBtn); }},
      {"сценарий mrYes", 1, [](TWizForm* m, TQORDBRecGrid*) { m->SetModalResult(mrYes); }},
      {"кнопка mrYes", 1,
       [](TWizForm* m, TQORDBRecGrid*) {
         auto* b = New<TButton>(m);
         b->SetParent(m->ButtomPanel);
         b->SetModalResult(mrYes);
         testing::Click(b);
       }},
      {"Выход", 0, [&](TWizForm* m, TQORDBRecGrid*) { yes(); testing::Click(m->CancelSpeedBtn); }},
      {"кнопка закрытия окна", 0, [&](TWizForm* m, TQORDBRecGrid*) { yes(); m->NativeClose(); }},
      {"Escape", 0,
       [&](TWizForm*, TQORDBRecGrid* g) {
         g->SetFocus();
         yes();
         testing::PressKey(g, VK_ESCAPE);
       }},
      {"сценарий шага сохраняет, затем Выход", 1, [&](TWizForm* m, TQORDBRecGrid*) { yes(); testing::Click(m->CancelSpeedBtn); }},
  };
  for (std::size_t r = 0; r < roads.size(); ++r) {
    const TRoad& road = roads[r];
    SCOPED_TRACE(road.name);
    const std::string name = prefix + std::to_string(r + 1);
    auto* wiz = New<TWiz>(f);
    wiz->SetCaption("Приём по дороге " + std::to_string(r + 1));
    auto* listStep = New<TWizForm>(wiz);
    listStep->SetWizCaption("Список");
    auto* grid = New<TQORDBGrid>(listStep);
    grid->SetParent(listStep->ClientPanel);
    grid->SetAlign(alClient);
    grid->SetDataSource(source);
    auto* last = New<TWizForm>(wiz);
    last->SetWizCaption("Проверка");
    auto* check = New<TQORDBRecGrid>(last);
    check->SetParent(last->ClientPanel);
    check->SetAlign(alClient);
    check->SetDataSource(source);
    check->SetReadOnly(true);
    ASSERT_NE(test::SaveStep(wiz, "WizFinal", list), nullptr);
    if (std::string(road.name).rfind("сценарий шага", 0) == 0) {
      ASSERT_NE(test::SaveStep(listStep, "NextMIClick", list), nullptr);
    }
    const std::string before = Employees();
    std::string atLast;
    question.clear();
    testing::AnswerModal([&](TCustomForm* m) {
      ASSERT_EQ(m, listStep) << testing::DescribeForm(m);
      grid->SetFocus();
      testing::PressKey(grid, VK_INSERT);
      testing::ProcessEvents();
      ASSERT_EQ(list->State(), dsInsert);
      list->FieldByName("FULLNAME")->SetAsString(name);
      list->FieldByName("DEPTID")->SetAsInteger(3);
      testing::Click(listStep->OkSpeedBtn);
    });
    testing::AnswerModal([&](TCustomForm* m) {
      ASSERT_EQ(m, last) << testing::DescribeForm(m);
      atLast = Employees();
      road.take(last, check);
    });
    wiz->StartAction()->Execute();
    testing::ProcessEvents();
    EXPECT_EQ(testing::PendingAnswers(), 0);
    const bool scriptSaved = std::string(road.name).rfind("сценарий шага", 0) == 0;
    EXPECT_EQ(atLast, scriptSaved ? std::to_string(std::stoi(before) + 1) : before)
        << "what reached the server before the walk's end";
    EXPECT_EQ(EmployeesNamed(name), std::to_string(road.added));
    EXPECT_EQ(Employees(), std::to_string(std::stoi(before) + road.added));
    if (road.added == 0) {
      EXPECT_NE(question.find("Закрыть окно?"), std::string::npos) << question;
    }
    EXPECT_EQ(list->State(), dsBrowse);
    EXPECT_FALSE(list->PostsHeld());
    wiz->Free();
  }
}

// "Печать отчётов объекта" in the counterparties' view: filed under "Печать" (a menu item, no
// tool button); its first step lists every report, its second the objects of the report chosen.
// No native step sets the module's Tag from the chosen row: the test sets it, as a script will.
TEST_F(PgDemoWizards, ObjectReportsListTheReportsAndTheObjectsOfTheOneChosen) {
  TClientForm* f = OpenBook("Контрагенты");
  ASSERT_NE(f, nullptr);
  TWiz* wiz = Wizard(f, "Печать отчётов объекта");
  ASSERT_NE(wiz, nullptr);
  EXPECT_EQ(wiz->StartAction()->Category(), "0\\Печать");
  EXPECT_EQ(ToolButtonOf(f, wiz), nullptr);
  EXPECT_NE(MenuItem(MenuItem(f->MainToolMenu->Items(), "Печать"), "Печать отчётов объекта"), nullptr);
  auto* module = Cast<TWizReportDM>(wiz->FindComponent("ReportsDM") ? wiz->FindComponent("ReportsDM")
                                                                    : wiz->Owner()->FindComponent("ReportsDM"));
  ASSERT_NE(module, nullptr);
  std::vector<std::string> reports, objects;
  testing::AnswerModal([&](TCustomForm* m) {
    ASSERT_NE(Cast<TWizReportForm>(m), nullptr) << testing::DescribeForm(m);
    reports = Column(module->RepTable(), "NAME");
    ASSERT_TRUE(module->RepTable()->Locate("NAME", Variant("Карточка контрагента"), {}));
    module->SetTag(module->RepTable()->FieldByName("ID")->AsInteger());
    test::Grab(m, "wizard-reports-1-report.png");
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  testing::AnswerModal([&](TCustomForm* m) {
    objects = Column(module->ObjTable(), "NAME");
    test::Grab(m, "wizard-reports-2-objects.png");
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  wiz->StartAction()->Execute();
  testing::ProcessEvents();
  EXPECT_EQ(reports, (std::vector<std::string>{"Реестр входящих документов за период", "Карточка контрагента",
                                               "Список сотрудников по подразделениям", "Реестр заказов за период"}));
  EXPECT_EQ(objects, (std::vector<std::string>{"Контрагенты", "Контрагенты (ярлык)"}));
}

}  // namespace
}  // namespace qor
