// Wizards without a database: the step form's text, the walk with Back, Next and Cancel driven by
// the modal results, the start and final steps, the access checks, the keys of a record grid in a
// step, the start action's place on the browser frame, the script button and the tree step; and
// the walk when a step's scripts raise or free the step.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/qoraccessctrls.h"
#include "controls/qordbgrids.h"
#include "controls/qordbtreeview.h"
#include "core/qorsys.h"
#include "data/qoraccessobj.h"
#include "platform/classes/lists.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/db/memds.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorlib99.h"
#include "shell/qorclnfr.h"
#include "shell/qorobjdm.h"
#include "shell/qortreefr.h"
#include "shell/qorwizf.h"
#include "shell/qorwizrepdm.h"
#include "shell/qorwiztreef.h"
#include "tests/shell/savestep.h"
#include "tests/testing/handlers.h"

namespace qor {
namespace {

using test::Handler;

class Wizards : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    Host = New<TForm>(nullptr, 0);
    Host->SetBounds(0, 0, 900, 600);
    Frame = New<TClientForm>(Host);
    Frame->SetParent(Host);
    Host->Show();
    testing::ProcessEvents();
    SavedHook = Application->OnException;
    Application->OnException = Handler<TExceptionEvent>([this](TObject*, Exception& E) { Errors.push_back(E.Message()); });
  }
  void TearDown() override {
    Application->OnException = SavedHook;
    FreeAndNil(Host);
    EXPECT_EQ(testing::TakeFailures(), std::vector<std::string>{});
    testing::ResetApplication();
  }

  // A wizard on the browser frame with one step per caption; each step notes its showing.
  TWiz* MakeWizard(const std::string& Caption, const std::vector<std::string>& Steps, int Image = 10) {
    auto* wiz = New<TWiz>(Frame);
    wiz->SetImageIndex(Image);
    wiz->SetCaption(Caption);
    for (const std::string& s : Steps) {
      auto* step = New<TWizForm>(wiz);
      step->SetWizCaption(s);
      step->OnFormShow = Handler<TNotifyEvent>([this](TObject* Sender) {
        auto* f = static_cast<TWizForm*>(Sender);
        Shown.push_back(f->WizCaption() + (f->WizBackAction->Enabled() ? "" : " (без «Назад»)"));
      });
    }
    return wiz;
  }
  static TWizForm* Step(TWiz* Wiz, int I) { return static_cast<TWizForm*>(Wiz->GetForm(I)); }
  // A named script step that answers Result and notes its run.
  TY* NamedStep(TComponent* Owner, const std::string& Name, std::function<std::int32_t()> Result) {
    auto* y = New<TY>(Owner);
    y->SetName(Name);
    y->BeforeIt = Handler<TYNotifyEvent>([this, Name, Result](TY*, TYA*, std::int32_t) {
      Ran.push_back(Name);
      return Result();
    });
    return y;
  }
  // Answers the next step shown by clicking one of its buttons.
  static void Press(TSpeedButton* TWizForm::*Button) {
    testing::AnswerModal([Button](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->*Button); });
  }

  TForm* Host = nullptr;
  TClientForm* Frame = nullptr;
  TExceptionEvent SavedHook;
  std::vector<std::string> Shown, Ran, Errors;
};

// The application's access list for one test: the entries added are dropped at the end.
class AccessEntries {
 public:
  AccessEntries() : Saved(RootAppIntf) {
    RootAppIntf = IPtr<IRootApp>(static_cast<IRootApp*>(QORApp()));
    Access = RootAppIntf->GetAccessObjects();
    List = dynamic_cast<TQORAccessObjects*>(Access.get());
    Keep = List ? List->Count() : 0;
  }
  ~AccessEntries() {
    while (List && List->Count() > Keep) {
      List->Items(List->Count() - 1)->Free();
      List->Delete(List->Count() - 1);
    }
    RootAppIntf = Saved;
  }
  // Denies seeing what Component's form holds under the name.
  void Deny(TComponent* Component, const std::string& Name) {
    std::int64_t form = 0;
    AccessForm(Component, form);
    TQORAccessObject* e = List->Add();
    e->FormID = std::int32_t(form);
    e->Name = Name;
    e->Operation = aoVisible;
    e->Granted = false;
  }
  TQORAccessObjects* List = nullptr;

 private:
  IPtr<IRootApp> Saved;
  IPtr<IAccessObjects> Access;
  int Keep = 0;
};

TEST_F(Wizards, TheStepFormsTextAndTheWizardsStartAction) {
  TWiz* wiz = MakeWizard("Новый сотрудник", {"Сотрудник"});
  TWizForm* f = Step(wiz, 0);
  EXPECT_EQ(f->ClientWidth(), 800);
  EXPECT_EQ(f->ClientHeight(), 480);
  EXPECT_EQ(f->BorderStyle(), fbsSizeable);
  EXPECT_EQ(f->BorderIcons(), TBorderIcons{biMaximize});
  EXPECT_EQ(f->Color(), TColor(15138790));
  EXPECT_EQ(f->ClientPanel->Color(), clSkyBlue);
  EXPECT_EQ(f->ButtomPanel->Height(), 80);
  // From the right edge: Cancel, spacer, Next, spacer, Back, spacer, Select, spacer.
  struct {
    TControl* C;
    int Width;
    TAction* A;
  } strip[] = {{f->CancelSpeedBtn, 80, f->WizCancelAction}, {f->Shape1, 12, nullptr},
               {f->OkSpeedBtn, 88, f->WizNextAction},       {f->Shape2, 12, nullptr},
               {f->BackBtn, 88, f->WizBackAction},          {f->Shape3, 12, nullptr},
               {f->SelectBtn, 88, f->SelectAction},         {f->Shape4, 12, nullptr}};
  int right = f->ButtomPanel->ClientWidth();
  for (auto& s : strip) {
    ASSERT_NE(s.C, nullptr);
    EXPECT_EQ(s.C->Width(), s.Width);
    EXPECT_EQ(s.C->Left() + s.C->Width(), right);
    right = s.C->Left();
    if (auto* b = Cast<TSpeedButton>(s.C)) {
      EXPECT_EQ(b->Action(), s.A);
      EXPECT_EQ(b->Layout(), blGlyphRight);
      EXPECT_TRUE(b->ShowHint());
    }
  }
  EXPECT_TRUE(f->WizBackAction->Visible());
  EXPECT_TRUE(f->WizNextAction->Enabled() && f->WizNextAction->Visible());
  EXPECT_TRUE(f->WizCancelAction->Enabled() && f->WizCancelAction->Visible());
  ASSERT_NE(f->WizAction, nullptr);
  EXPECT_EQ(f->WizAction->Caption(), "WizAction");
  for (TMenuItem* mi : {f->WizCommitMI, f->WizRollbackMI, f->WizCommitDivMI}) ASSERT_NE(mi, nullptr);
  EXPECT_TRUE(f->ExitOnEscape);
  EXPECT_TRUE(f->ExitOnDelete);
  EXPECT_FALSE(f->SelectRootOnTrees);
  // The step knows its wizard and carries the start action in its list.
  EXPECT_EQ(f->Wiz(), wiz);
  EXPECT_EQ(f->Caption(), "Новый сотрудник - Сотрудник");
  ASSERT_NE(wiz->StartAction(), nullptr);
  EXPECT_EQ(wiz->StartAction()->Owner(), f);
  EXPECT_EQ(wiz->StartAction()->ActionList(), f->ActionList);
  EXPECT_EQ(wiz->Hint(), "Новый сотрудник");
  wiz->SetShortCut("Ctrl+W");
  EXPECT_EQ(wiz->StartAction()->ShortCut(), TextToShortCut("Ctrl+W"));
  wiz->SetShortCut("нет такой клавиши");
  EXPECT_EQ(wiz->StartAction()->ShortCut(), 0);
  wiz->SetShowCaption(true);
  EXPECT_EQ(wiz->StartAction()->Tag(), 1);
  // A new caption of the wizard reaches every step's.
  wiz->SetCaption("Приём");
  EXPECT_EQ(f->Caption(), "Приём - Сотрудник");
  // The classes are created by name from stored texts and scripts.
  for (const char* name : {"TWiz", "TWizForm", "tyButton", "TWizTreeForm", "TTreeFrame", "TWizReportDM", "TWizReportForm"})
    EXPECT_NE(GetClass(name), nullptr) << name;
}

TEST_F(Wizards, NextBackAndFinishWalkTheStepsAndFinalRunsAfterFinishAndCancel) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй", "Третий"});
  NamedStep(wiz, "WizFinal", [] { return 0; });
  using F = TWizForm;
  // Next, Back, Next, Next, and Next on the last step finishes.
  for (auto b : {&F::OkSpeedBtn, &F::BackBtn, &F::OkSpeedBtn, &F::OkSpeedBtn, &F::OkSpeedBtn}) Press(b);
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Первый (без «Назад»)", "Второй", "Первый (без «Назад»)", "Второй",
                                             "Третий"}));
  EXPECT_EQ(Step(wiz, 2)->ModalResult(), mrOk);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});
  EXPECT_EQ(testing::PendingAnswers(), 0);

  // Cancel asks; the final step runs after it as well. Only forward: no Back anywhere.
  Shown.clear();
  Ran.clear();
  wiz->OnlyForward = true;
  Press(&F::OkSpeedBtn);
  testing::AnswerModal([](TCustomForm* m) {
    testing::AnswerModalResult(mrYes);
    testing::Click(static_cast<F*>(m)->CancelSpeedBtn);
  });
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Первый (без «Назад»)", "Второй (без «Назад»)"}));
  EXPECT_EQ(Step(wiz, 1)->ModalResult(), mrCancel);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});
  wiz->OnlyForward = false;
  Step(wiz, 1)->OnlyForward = true;
  Shown.clear();
  Press(&F::OkSpeedBtn);
  Press(&F::OkSpeedBtn);
  Press(&F::BackBtn);
  Press(&F::OkSpeedBtn);
  Press(&F::OkSpeedBtn);
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Первый (без «Назад»)", "Второй (без «Назад»)", "Третий", "Второй (без «Назад»)",
                                             "Третий"}));
}

// A stored panel's text: the wizard inside the panel, its steps inside the wizard.
TEST_F(Wizards, AWizardReadFromAPanelTextTakesItsStepsAndReachesTheToolBar) {
  auto* panel = New<TPanel>(Frame);
  const int buttons = Frame->ToolBar->ControlCount();
  ReadComponentFromText("object StaffPanel: TPanel\n"
                        "  object NewEmployee: TWiz\n"
                        "    Caption = 'Новый сотрудник'\n"
                        "    ImageIndex = 10\n"
                        "    OnlyForward = True\n"
                        "    object PersonStep: TWizForm\n"
                        "      WizCaption = 'Сотрудник'\n"
                        "    end\n"
                        "    object DeptStep: TWizTreeForm\n"
                        "      WizCaption = 'Подразделение'\n"
                        "    end\n"
                        "  end\n"
                        "end\n",
                        panel);
  auto* wiz = Cast<TWiz>(panel->FindComponent("NewEmployee"));
  ASSERT_NE(wiz, nullptr);
  ASSERT_EQ(wiz->FormCount(), 2);
  EXPECT_EQ(Step(wiz, 0)->Name(), "PersonStep");
  EXPECT_EQ(Step(wiz, 1)->Name(), "DeptStep");
  EXPECT_EQ(Step(wiz, 0)->Owner(), wiz);
  EXPECT_EQ(Step(wiz, 1)->Caption(), "Новый сотрудник - Подразделение");
  EXPECT_TRUE(wiz->OnlyForward);
  EXPECT_EQ(wiz->StartAction()->Category(), "*\\Сценарии");
  EXPECT_EQ(Frame->ToolBar->ControlCount(), buttons + 1);
  testing::AnswerModal([](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn); });
  testing::AnswerModal([](TCustomForm* m) {
    EXPECT_FALSE(static_cast<TWizForm*>(m)->WizBackAction->Enabled());
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(Step(wiz, 1)->ModalResult(), mrOk);
}

TEST_F(Wizards, DisabledOrRefusedStepsAreSkippedAndNoneLeftShowsNothing) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй", "Третий"});
  Step(wiz, 0)->OnGetWizEnabled = Handler<TAcceptEvent>([](TObject*, bool& Accept) { Accept = false; });
  AccessEntries access;
  access.Deny(Step(wiz, 1), "Мастер - Второй");
  Press(&TWizForm::OkSpeedBtn);
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Третий (без «Назад»)"}));
  EXPECT_EQ(Step(wiz, 2)->ModalResult(), mrOk) << "the only step left is the last";
  // The wizard disabled: no step takes part, nothing shows and the run gives 0.
  Shown.clear();
  NamedStep(wiz, "WizStart", [] { return 0; });
  wiz->OnGetWizEnabled = Handler<TAcceptEvent>([](TObject*, bool& Accept) { Accept = false; });
  EXPECT_EQ(wiz->AcceptIt(nullptr), 0);
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Ran.empty()) << "the start step runs only when a step will show";
  // A wizard without steps gives 0 as well.
  TAutoFree<TWiz> empty(New<TWiz>(nullptr));
  EXPECT_EQ(empty->AcceptIt(nullptr), 0);
}

TEST_F(Wizards, StartStepEndsTheRunAndAForcedNextOnTheLastStepEndsTheWalk) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй"});
  NamedStep(wiz, "WizFinal", [] { return 0; });
  std::int32_t start = 1;
  NamedStep(wiz, "WizStart", [&] { return start; });
  EXPECT_EQ(wiz->AcceptIt(nullptr), 1);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Ran, std::vector<std::string>{"WizStart"}) << "no step shown, no final step";
  // A script forcing "next" on the last step: the walk ends as after any other end.
  start = 0;
  Ran.clear();
  Press(&TWizForm::OkSpeedBtn);
  testing::AnswerModal([](TCustomForm* m) { m->SetModalResult(mrYes); });
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Первый (без «Назад»)", "Второй"}));
  EXPECT_EQ(Ran, (std::vector<std::string>{"WizStart", "WizFinal"}));
  EXPECT_EQ(testing::PendingAnswers(), 0);
}

TEST_F(Wizards, TheCloseBoxAsksAndNoKeepsTheStep) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй"});
  NamedStep(wiz, "WizFinal", [] { return 0; });
  std::vector<std::string> questions;
  testing::AnswerModal([&](TCustomForm* m) {
    testing::AnswerModal([&](TCustomForm* box) {
      questions.push_back(testing::DescribeForm(box));
      box->SetModalResult(mrNo);
    });
    m->NativeClose();
    testing::ProcessEvents();
    EXPECT_TRUE(m->Visible());
    EXPECT_EQ(m->ModalResult(), mrNone);
    testing::AnswerModalResult(mrYes);
    m->NativeClose();
  });
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Закрыть окно?"), std::string::npos) << questions[0];
  EXPECT_EQ(Step(wiz, 0)->ModalResult(), mrCancel);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});
  // Closed when not shown modally: the same question, and No keeps the window.
  TWizForm* f = Step(wiz, 1);
  f->Show();
  f->SetModalResult(mrNone);
  testing::AnswerModalResult(mrNo);
  f->Close();
  EXPECT_TRUE(f->Visible());
  testing::AnswerModalResult(mrYes);
  f->Close();
  EXPECT_FALSE(f->Visible());
}

TEST_F(Wizards, ATypedCellReachesItsFieldAtNextAndEscapeAndCtrlDeleteLeaveTheStep) {
  TWiz* wiz = MakeWizard("Мастер", {"Карточка"});
  NamedStep(wiz, "WizFinal", [] { return 0; });
  TWizForm* f = Step(wiz, 0);
  auto* ds = New<TMemDataSet>(f);
  ds->FieldDefs()->Add("NAME", ftString, 40);
  ds->FieldDefs()->Add("POST", ftString, 40);
  ds->CreateDataSet();
  ds->AppendRowValues({Variant("Иванов"), Variant("инженер")});
  ds->AppendRowValues({Variant("Петров"), Variant("бухгалтер")});
  ds->First();
  auto* source = New<TDataSource>(f);
  source->SetDataSet(ds);
  auto* grid = New<TQORDBRecGrid>(f);
  grid->SetParent(f->ClientPanel);
  grid->SetAlign(alClient);
  grid->SetDataSource(source);
  EXPECT_TRUE(grid->OnKeyDown.Assigned()) << "the step hears its grids' keys";

  // Typed and left open: Next stores it in its field, without posting.
  testing::AnswerModal([&](TCustomForm*) {
    grid->SetFocus();
    grid->SelectVector(1);
    grid->PressKey(VK_F2, {});
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    testing::PressKey(grid->InplaceEditor(), VK_END);
    testing::TypeText(grid->InplaceEditor(), " 1 кат.");
    EXPECT_EQ(ds->FieldByName("POST")->AsString(), "инженер");
    testing::Click(f->OkSpeedBtn);
  });
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(ds->FieldByName("POST")->AsString(), "инженер 1 кат.");
  EXPECT_EQ(ds->State(), dsEdit);
  ds->Post();

  // Escape in the record grid asks as Cancel does: No keeps the step, Yes leaves it.
  Ran.clear();
  testing::AnswerModal([&](TCustomForm*) {
    grid->SetFocus();
    testing::AnswerModalResult(mrNo);
    testing::PressKey(grid, VK_ESCAPE);
    EXPECT_EQ(f->ModalResult(), mrNone);
    testing::AnswerModalResult(mrYes);
    testing::PressKey(grid, VK_ESCAPE);
  });
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(f->ModalResult(), mrCancel);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});

  // Ctrl+Delete asks "Удалить и выйти?": No keeps record and step; Yes deletes and leaves.
  std::vector<std::string> questions;
  testing::AnswerModal([&](TCustomForm*) {
    grid->SetFocus();
    testing::AnswerModal([&](TCustomForm* box) {
      questions.push_back(testing::DescribeForm(box));
      box->SetModalResult(mrNo);
    });
    testing::PressKey(grid, VK_DELETE, {ssCtrl});
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(f->ModalResult(), mrNone);
    testing::AnswerModalResult(mrYes);
    testing::PressKey(grid, VK_DELETE, {ssCtrl});
  });
  wiz->AcceptIt(nullptr);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Удалить и выйти?"), std::string::npos) << questions[0];
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(f->ModalResult(), mrCancel);
  EXPECT_FALSE(grid->Options().Contains(dgConfirmDelete));
}

TEST_F(Wizards, TheStartActionIsFiledByItsCaptionAndImageOnTheFrame) {
  auto find = [](TMenuItem* parent, const std::string& caption) -> TMenuItem* {
    for (int i = 0; parent && i < parent->Count(); ++i)
      if (parent->Items(i)->Caption() == caption) return parent->Items(i);
    return nullptr;
  };
  const int buttons = Frame->ToolBar->ControlCount();
  // "Печать ...": a menu item under "Печать", no tool button.
  TWiz* print = MakeWizard("Печать отчётов объекта", {"Отчёт"}, -1);
  EXPECT_EQ(print->StartAction()->Category(), "0\\Печать");
  TMenuItem* printMenu = find(Frame->MainToolMenu->Items(), "Печать");
  ASSERT_NE(printMenu, nullptr);
  EXPECT_NE(find(printMenu, "Печать отчётов объекта"), nullptr);
  EXPECT_EQ(Frame->ToolBar->ControlCount(), buttons);
  // Image 54 files under "Печать" whatever the caption.
  EXPECT_EQ(MakeWizard("Реестр", {"Шаг"}, 54)->StartAction()->Category(), "0\\Печать");
  // No image: scripts, a menu item only.
  EXPECT_EQ(MakeWizard("Сверка", {"Шаг"}, -1)->StartAction()->Category(), "0\\Сценарии");
  EXPECT_EQ(Frame->ToolBar->ControlCount(), buttons);
  // Two parts joined by "@" with image 10: a tool button too, the first part a nested submenu.
  TWiz* staff = MakeWizard("Кадры@Новый сотрудник", {"Шаг"}, 10);
  EXPECT_EQ(staff->StartAction()->Category(), "*\\Сценарии\\Кадры");
  EXPECT_EQ(staff->Caption(), "Новый сотрудник");
  TMenuItem* kadry = find(find(Frame->MainToolMenu->Items(), "Сценарии"), "Кадры");
  ASSERT_NE(kadry, nullptr);
  EXPECT_NE(find(kadry, "Новый сотрудник"), nullptr);
  EXPECT_EQ(Frame->ToolBar->ControlCount(), buttons + 1);
  // Three parts: two levels.
  TWiz* deep = MakeWizard("А@Б@В", {"Шаг"}, 10);
  EXPECT_EQ(deep->StartAction()->Category(), "*\\Сценарии\\А\\Б");
  EXPECT_EQ(deep->Caption(), "В");
  // The wizard takes away what the bar made for it.
  const int items = staff->ActionItems()->Count();
  EXPECT_GE(items, 2);
  staff->Free();
  EXPECT_EQ(find(find(Frame->MainToolMenu->Items(), "Сценарии"), "Кадры"), nullptr);
  EXPECT_EQ(Frame->ToolBar->ControlCount(), buttons + 1);
}

TEST_F(Wizards, TheStartActionFollowsTheAccessListAndRestoresTheCallingWindow) {
  AccessEntries access;
  TWiz* wiz = MakeWizard("Скрытый", {"Шаг"});
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  // Refused under the steps' scripts category or under its own caption: disabled.
  TWiz* byList = New<TWiz>(Frame);
  byList->SetCaption("Сценарий списка");
  access.Deny(Step(wiz, 0), "Сценарии");
  auto* step = New<TWizForm>(byList);
  EXPECT_FALSE(byList->StartAction()->Enabled());
  (void)step;
  // Started from the tool bar: the calling window is disabled during the run and comes back
  // enabled with its active control.
  auto* edit = New<TEdit>(Host);
  edit->SetParent(Host);
  Host->SetActiveControl(edit);
  testing::ProcessEvents();
  ASSERT_EQ(Screen->ActiveForm(), Host);
  bool hostEnabled = true, actionEnabled = true;
  testing::AnswerModal([&](TCustomForm* m) {
    actionEnabled = wiz->StartAction()->Enabled();
    hostEnabled = Host->Enabled();
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  wiz->StartAction()->Execute();
  EXPECT_FALSE(actionEnabled);
  EXPECT_FALSE(hostEnabled);
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  EXPECT_TRUE(Host->Enabled());
  EXPECT_EQ(Host->ActiveControl(), edit);
  // An active control that can no longer take the focus (hidden meanwhile, as a login panel is
  // put away): the run still ends without an error and the window comes back enabled.
  testing::AnswerModal([&](TCustomForm* m) {
    edit->SetVisible(false);
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  EXPECT_NO_THROW(wiz->StartAction()->Execute());
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  EXPECT_TRUE(Host->Enabled());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(Wizards, ARaisingStartOrEnabledCheckStillRestoresEverything) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй"});
  TAutoFree<TObjDM> dm(New<TObjDM>(nullptr));
  wiz->SetClientModule(dm.get());
  auto* edit = New<TEdit>(Host);
  edit->SetParent(Host);
  Host->SetActiveControl(edit);
  testing::ProcessEvents();
  TToolButton* button = nullptr;
  for (int i = 0; i < Frame->ToolBar->ControlCount(); ++i)
    if (auto* b = Cast<TToolButton>(Frame->ToolBar->Controls(i)); b && b->Action() == wiz->StartAction()) button = b;
  ASSERT_NE(button, nullptr);
  // The enabled check of the next step raises while Next looks for it, and again while the walk
  // does.
  bool raise = false;
  Step(wiz, 1)->OnGetWizEnabled = Handler<TAcceptEvent>([&](TObject*, bool&) {
    if (raise) throw Exception("проверка шага не удалась");
  });
  testing::AnswerModal([&](TCustomForm* m) {
    raise = true;
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
    EXPECT_EQ(m->ModalResult(), mrNone) << "the step stays open";
    EXPECT_EQ(dm->UpdateDepth(), 1);
    raise = false;
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
    EXPECT_EQ(m->ModalResult(), mrYes);
    raise = true;
  });
  testing::Click(button);
  testing::ProcessEvents();
  // The first raise went from the button's handler to the exception hook and left the step
  // usable; the second ended the run and reached the start action's execution.
  EXPECT_EQ(Errors, (std::vector<std::string>{"проверка шага не удалась", "проверка шага не удалась"}));
  EXPECT_EQ(dm->UpdateDepth(), 0) << "the module heard the wizard end";
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  EXPECT_TRUE(Host->Enabled());
  EXPECT_EQ(Host->ActiveControl(), edit);

  // A raising start step is a failed step (shown, result 1): nothing shows, all is restored.
  Shown.clear();
  raise = false;
  NamedStep(wiz, "WizStart", []() -> std::int32_t { throw Exception("старт не удался"); });
  std::vector<std::string> warnings;
  testing::AnswerModal([&](TCustomForm* box) {
    warnings.push_back(testing::DescribeForm(box));
    box->SetModalResult(mrOk);
  });
  testing::Click(button);
  testing::ProcessEvents();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("старт не удался"), std::string::npos) << warnings[0];
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(wiz->StartAction()->Enabled());
  EXPECT_TRUE(Host->Enabled());
  EXPECT_EQ(Host->ActiveControl(), edit);
  EXPECT_EQ(testing::PendingAnswers(), 0);
}

TEST_F(Wizards, AStepFreedByItsScriptsIsNeverTouchedAgain) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй", "Третий"});
  NamedStep(wiz, "WizFinal", [] { return 0; });
  TWeakRef second(Step(wiz, 1));
  // The second step is freed while it is shown; the walk ends there.
  Press(&TWizForm::OkSpeedBtn);
  testing::AnswerModal([](TCustomForm* m) { m->Free(); });
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(wiz->FormCount(), 2);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});
  // The script of the first step's Next frees the step after it: the walk finishes there.
  Ran.clear();
  TWeakRef third(Step(wiz, 1));
  Step(wiz, 0)->OnNextMIClick = Handler<TNotifyEvent>([wiz](TObject*) { Step(wiz, 1)->Free(); });
  Press(&TWizForm::OkSpeedBtn);
  EXPECT_EQ(wiz->AcceptIt(nullptr), -1);
  EXPECT_EQ(third.Get(), nullptr);
  EXPECT_EQ(wiz->FormCount(), 1);
  EXPECT_EQ(Step(wiz, 0)->ModalResult(), mrOk);
  EXPECT_EQ(Ran, std::vector<std::string>{"WizFinal"});
  EXPECT_EQ(testing::PendingAnswers(), 0);
}

TEST_F(Wizards, AScriptButtonShowsWithItsCaptionAndRunsAfterItsQuestion) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый"});
  TWizForm* f = Step(wiz, 0);
  auto* hidden = New<tyButton>(f);
  ASSERT_NE(hidden->Button(), nullptr);
  EXPECT_EQ(hidden->Button()->Parent(), f->ButtomPanel);
  EXPECT_EQ(hidden->Button()->Width(), 88);
  EXPECT_EQ(hidden->Button()->Align(), alLeft);
  EXPECT_FALSE(hidden->Button()->Visible()) << "no caption, no button";
  auto* shown = New<tyButton>(f);
  shown->SetCaption("Заполнить");
  shown->SetHint("Заполнить по образцу");
  shown->RequestText = "Заполнить карточку?";
  shown->SetShortCut("Ctrl+R");
  EXPECT_EQ(shown->ShortCut(), "");
  EXPECT_TRUE(shown->Button()->Visible());
  EXPECT_EQ(shown->Button()->Caption(), "Заполнить");
  EXPECT_TRUE(shown->Button()->ShowHint());
  int runs = 0;
  shown->BeforeIt = Handler<TYNotifyEvent>([&](TY*, TYA* Args, std::int32_t) {
    ++runs;
    auto* arg = Args ? Cast<tyrObject>(Args->GetArg(0)) : nullptr;
    EXPECT_TRUE(arg && arg->Value() == shown);
    return 0;
  });
  testing::AnswerModalResult(mrNo);
  shown->Button()->Click();
  EXPECT_EQ(runs, 0);
  testing::AnswerModalResult(mrYes);
  shown->Button()->Click();
  EXPECT_EQ(runs, 1);
  // The button goes with the step, and the step without its button.
  shown->Button()->Free();
  EXPECT_EQ(shown->Button(), nullptr);
  shown->SetCaption("снова");
  shown->Free();
}

TEST_F(Wizards, TreeStepsChooseTheirFirstNodeAfterTheRunAndHideGridEditors) {
  auto* wiz = New<TWiz>(Frame);
  wiz->SetCaption("Мастер");
  auto* tree = New<TWizTreeForm>(wiz);
  EXPECT_TRUE(tree->SelectRootOnTrees);
  ASSERT_NE(tree->DBTreeView, nullptr);
  EXPECT_EQ(tree->DBTreeView->Width(), 284);
  EXPECT_EQ(tree->DBTreeView->Align(), alLeft);
  ASSERT_NE(tree->WizTreeSplitter, nullptr);
  TTreeNode* first = tree->DBTreeView->Items()->AddChild(nullptr, "Подразделения");
  TTreeNode* second = tree->DBTreeView->Items()->AddChild(nullptr, "Сотрудники");
  tree->DBTreeView->SetSelected(second);
  auto* plain = New<TWizForm>(wiz);
  auto* other = New<TDBTreeView>(plain);
  other->SetParent(plain->ClientPanel);
  TTreeNode* otherSecond = other->Items()->AddChild(nullptr, "б");
  other->Items()->AddChildFirst(nullptr, "а");
  other->SetSelected(otherSecond);
  testing::AnswerModal([](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn); });
  testing::AnswerModal([](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn); });
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(tree->DBTreeView->Selected(), first);
  EXPECT_EQ(other->Selected(), otherSecond) << "a plain step keeps its choice";
  plain->SelectRootOnTrees = true;
  testing::AnswerModal([](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn); });
  testing::AnswerModal([](TCustomForm* m) { testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn); });
  wiz->AcceptIt(nullptr);
  EXPECT_NE(other->Selected(), otherSecond);
  EXPECT_EQ(other->Selected(), other->Items()->GetFirstNode());
}

}  // namespace
}  // namespace qor

namespace qor {
namespace {

// Every road by which a walk ends, with the rows the user typed counted. Each of the two steps has
// its own list (one saved row each) and the user begins a row on each step shown. Roads that move
// on from the last step (its Next, a script's mrYes or mrOk there, a button whose result is mrYes)
// confirm: "WizFinal" finds both rows as typed, in insert (not yet among the records), and posts
// them. Roads that do not
// ("Выход", the close box, Escape, Back from the first step, an unknown result, an exception, the
// wizard freed) leave both lists as they were, and nothing was posted before "WizFinal". A step
// shown as an MDI child ends the walk and keeps the rows as typed, none posted or dropped.
TEST_F(Wizards, EveryRoadOfEndingAWalkDecidesWhatBecomesOfTheTypedRows) {
  enum TEnd { Confirmed, Unconfirmed, Kept };
  struct TRoad {
    const char* name;
    int lastShown;  // the step (0 or 1) on which the road is taken
    TEnd end;
    std::function<void(TWizForm*)> take;
  };
  bool raise = false;
  TWiz* freeMe = nullptr;
  auto yes = [](std::function<void()> Act) {
    testing::AnswerModalResult(mrYes);
    Act();
  };
  const std::vector<TRoad> roads = {
      {"Далее на последнем шаге", 1, Confirmed, [](TWizForm* m) { testing::Click(m->OkSpeedBtn); }},
      {"сценарий: mrYes на последнем шаге", 1, Confirmed, [](TWizForm* m) { m->SetModalResult(mrYes); }},
      {"сценарий: mrOk на последнем шаге", 1, Confirmed, [](TWizForm* m) { m->SetModalResult(mrOk); }},
      {"кнопка с результатом mrYes", 1, Confirmed,
       [](TWizForm* m) {
         auto* b = New<TButton>(m);
         b->SetParent(m->ButtomPanel);
         b->SetModalResult(mrYes);
         testing::Click(b);
       }},
      {"«Выход»", 1, Unconfirmed, [&](TWizForm* m) { yes([m] { testing::Click(m->CancelSpeedBtn); }); }},
      {"«Выход» на первом шаге", 0, Unconfirmed, [&](TWizForm* m) { yes([m] { testing::Click(m->CancelSpeedBtn); }); }},
      {"кнопка закрытия окна", 1, Unconfirmed, [&](TWizForm* m) { yes([m] { m->NativeClose(); }); }},
      {"Escape в списке", 1, Unconfirmed,
       [&](TWizForm* m) {
         auto* grid = Cast<TQORDBRecGrid>(testing::FindControl(m, "Grid"));
         ASSERT_NE(grid, nullptr);
         grid->SetFocus();
         yes([grid] { testing::PressKey(grid, VK_ESCAPE); });
       }},
      {"«Назад» на первом шаге", 0, Unconfirmed, [](TWizForm* m) { m->SetModalResult(mrNo); }},
      {"иной результат (mrAbort) на последнем шаге", 1, Unconfirmed, [](TWizForm* m) { m->SetModalResult(mrAbort); }},
      {"исключение при выборе следующего шага", 0, Unconfirmed,
       [&](TWizForm* m) {
         testing::Click(m->OkSpeedBtn);
         raise = true;  // the walk's own look for the next step raises
       }},
      {"мастер освобождён на последнем шаге", 1, Unconfirmed, [&](TWizForm*) { FreeAndNil(freeMe); }},
      {"следующий шаг — окно MDI", 0, Kept, [](TWizForm* m) { testing::Click(m->OkSpeedBtn); }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.name);
    raise = false;
    // The lists outlive the wizard: a road frees it.
    TMemDataSet* lists[2];
    int posts[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      lists[i] = New<TMemDataSet>(Host);
      lists[i]->FieldDefs()->Add("NAME", ftString, 40);
      lists[i]->CreateDataSet();
      lists[i]->AppendRowValues({Variant("Сохранённая")});
      lists[i]->AfterPost = Handler<TDataSetNotifyEvent>([&posts, i](TDataSet*) { ++posts[i]; });
    }
    TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй"});
    freeMe = wiz;
    for (int i = 0; i < 2; ++i) {
      TWizForm* step = Step(wiz, i);
      auto* source = New<TDataSource>(step);
      source->SetDataSet(lists[i]);
      auto* grid = New<TQORDBRecGrid>(step);
      grid->SetName("Grid");
      grid->SetParent(step->ClientPanel);
      grid->SetAlign(alClient);
      grid->SetDataSource(source);
      TMemDataSet* list = lists[i];
      // What the user types on the step: a row of its own.
      step->OnFormShow = Handler<TNotifyEvent>([list, i](TObject*) {
        list->Append();
        list->FieldByName("NAME")->SetAsString("Набранная " + std::to_string(i + 1));
      });
      step->OnGetWizEnabled = Handler<TAcceptEvent>([&raise](TObject*, bool&) {
        if (raise) throw Exception("проверка шага не удалась");
      });
    }
    if (road.end == Kept) Step(wiz, 1)->SetFormStyle(fsMDIChild);
    // What "WizFinal" finds, then it posts what is in edit, as a final step does.
    std::vector<std::string> atFinal;
    int postsBeforeFinal = -1;
    NamedStep(wiz, "WizFinal", [&] {
      postsBeforeFinal = posts[0] + posts[1];
      for (TMemDataSet* list : lists) {
        atFinal.push_back(std::string(list->State() == dsInsert ? "insert " : list->State() == dsBrowse ? "browse " : "? ") +
                          std::to_string(list->RecordCount()));
        if (list->State() == dsInsert) list->Post();
      }
      return 0;
    });
    if (road.lastShown == 1) Press(&TWizForm::OkSpeedBtn);
    testing::AnswerModal([&](TCustomForm* m) { road.take(static_cast<TWizForm*>(m)); });
    std::string raised;
    try {
      wiz->AcceptIt(nullptr);
    } catch (const Exception& e) {
      raised = e.Message();
    }
    EXPECT_EQ(testing::PendingAnswers(), 0);
    const bool ranFinal = postsBeforeFinal >= 0;
    const bool shownSecond = road.lastShown == 1;
    switch (road.end) {
      case Confirmed:
        EXPECT_EQ(postsBeforeFinal, 0) << "a row reached the server before the walk ended";
        EXPECT_EQ(atFinal, (std::vector<std::string>{"insert 1", "insert 1"}));
        EXPECT_EQ(posts[0] + posts[1], 2);
        break;
      case Unconfirmed:
        if (ranFinal) {
          EXPECT_EQ(postsBeforeFinal, 0);
          EXPECT_EQ(atFinal, (std::vector<std::string>{"browse 1", "browse 1"}));
        }
        EXPECT_EQ(posts[0] + posts[1], 0);
        for (TMemDataSet* list : lists) {
          EXPECT_EQ(list->State(), dsBrowse);
          EXPECT_EQ(list->RecordCount(), 1);
        }
        break;
      case Kept:
        EXPECT_EQ(atFinal, (std::vector<std::string>{"insert 1", "browse 1"}));
        break;
    }
    EXPECT_EQ(raised.empty(), std::string(road.name).find("исключение") == std::string::npos) << raised;
    (void)shownSecond;
    // Nothing stays held: every list saves again.
    for (TMemDataSet* list : lists) {
      EXPECT_FALSE(list->PostsHeld());
      if (list->State() != dsBrowse) list->Cancel();
      list->Append();
      list->FieldByName("NAME")->SetAsString("Потом");
      list->Post();
      EXPECT_EQ(list->State(), dsBrowse);
    }
    if (freeMe) FreeAndNil(freeMe);
    for (TMemDataSet* list : lists) list->Free();
  }
}

// A step's script that saves its own list saves it, held or not (the hold keeps the user's typing
// from the server, not a script's deliberate Post): the first step's "NextMIClick" posts the row
// the user typed there; the row typed on the second step stays held and goes with "Выход".
TEST_F(Wizards, AStepsScriptThatPostsItsListPostsIt) {
  TWiz* wiz = MakeWizard("Мастер", {"Первый", "Второй"});
  auto* list = New<TMemDataSet>(Host);
  list->FieldDefs()->Add("NAME", ftString, 40);
  list->CreateDataSet();
  int posts = 0;
  list->AfterPost = Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++posts; });
  for (int i = 0; i < 2; ++i) {
    TWizForm* step = Step(wiz, i);
    auto* source = New<TDataSource>(step);
    source->SetDataSet(list);
    auto* grid = New<TQORDBRecGrid>(step);
    grid->SetParent(step->ClientPanel);
    grid->SetDataSource(source);
  }
  ASSERT_NE(test::SaveStep(Step(wiz, 0), "NextMIClick", list), nullptr);
  std::vector<std::string> seen;
  testing::AnswerModal([&](TCustomForm* m) {
    list->Append();
    list->FieldByName("NAME")->SetAsString("Ключ нужен сейчас");
    EXPECT_THROW(list->Next(), EAbort) << "a move off the row is held";
    seen.push_back(std::to_string(posts) + (list->State() == dsInsert ? " insert" : " browse"));
    testing::Click(static_cast<TWizForm*>(m)->OkSpeedBtn);
  });
  testing::AnswerModal([&](TCustomForm* m) {
    seen.push_back(std::to_string(posts) + (list->State() == dsInsert ? " insert" : " browse"));
    list->Append();
    list->FieldByName("NAME")->SetAsString("Набранная");
    testing::AnswerModalResult(mrYes);
    testing::Click(static_cast<TWizForm*>(m)->CancelSpeedBtn);
  });
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"0 insert", "1 browse"})) << "the script's Post was held";
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(list->RecordCount(), 1) << "the typed row outlived \"Выход\"";
  EXPECT_EQ(Errors, std::vector<std::string>{});
  list->Free();
}

// Rows pasted into a list the walk holds: the first pasted row stays in insert as typed, to be
// saved with the walk; the rows after it have no place and the words say so; nothing is posted.
TEST_F(Wizards, APasteIntoAHeldListKeepsOneRowAndTellsOfTheRest) {
  TWiz* wiz = MakeWizard("Мастер", {"Список"});
  auto* list = New<TMemDataSet>(Host);
  list->FieldDefs()->Add("NAME", ftString, 40);
  list->CreateDataSet();
  int posts = 0;
  list->AfterPost = Handler<TDataSetNotifyEvent>([&](TDataSet*) { ++posts; });
  TWizForm* step = Step(wiz, 0);
  auto* source = New<TDataSource>(step);
  source->SetDataSet(list);
  auto* grid = New<TQORDBGrid>(step);
  grid->SetParent(step->ClientPanel);
  grid->SetAlign(alClient);
  grid->SetDataSource(source);
  std::string told;
  testing::AnswerModal([&](TCustomForm* m) {
    Clipboard()->SetAsText("Первая\t\r\nВторая\t\r\nТретья\t\r\n");
    try {
      grid->PasteFromClipboard({});
    } catch (const Exception& e) {
      told = e.Message();
    }
    EXPECT_EQ(list->State(), dsInsert);
    EXPECT_EQ(list->FieldByName("NAME")->AsString(), "Первая");
    testing::AnswerModalResult(mrYes);
    testing::Click(static_cast<TWizForm*>(m)->CancelSpeedBtn);
  });
  wiz->AcceptIt(nullptr);
  EXPECT_EQ(told,
            "Список сохраняется по окончании мастера и принимает одну новую строку: строка 1 ждёт его окончания; не "
            "вставлены строки 2–3.");
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(list->RecordCount(), 0) << "\"Выход\" left the pasted row";
  list->Free();
}

}  // namespace
}  // namespace qor
