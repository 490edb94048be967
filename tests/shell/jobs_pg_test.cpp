// Reports in the program on the test cluster's demo database: a stored program-level script calls
// "Dalvo" and its report lands in the user's report folder; a job under "Отчёты" opens with its
// job frame, its script is edited and saved (Ctrl+S), run (Ctrl+R answered Yes) into a report file
// with the closing text on the status line; a failing job, and No. A clerk reads a script and
// runs it, told who last changed it; an edited script asks before it is left; a node that opens a
// window of its own takes the job frame away.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "controls/qordbmemo.h"
#include "controls/qordbtreeview.h"
#include "data/qordsroutines.h"
#include "platform/widgets/comctrls.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "reports/language/dalvostr.h"
#include "shell/qorclnfr.h"
#include "shell/qorjobfr.h"
#include "shell/qormdm.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/shell/objview.h"
#include "tests/shell/pgbrowserbase.h"
#include "tests/shell/runlogkey.h"
#include "tests/shell/statusspy.h"

namespace qor::test {
namespace {

namespace fs = std::filesystem;

// What a statement run for it hands back.
class TReportHost : public TComponent {
  QOR_CLASS(TReportHost, TComponent)
  using TComponent::TComponent;
  Variant Out;
};


// The report files in the user's report folder.
std::set<std::string> ReportFiles() {
  std::set<std::string> r;
  const fs::path dir = fs::path(UserTempDir()) / "QORDalvo";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) r.insert(e.path().string());
  return r;
}

// A text report as written: in the Windows Cyrillic code page.
std::string ReportText(const std::string& File) {
  const std::string bytes = ReadFileText(File);
  return FromDStr(DStr(bytes.data(), bytes.size()));
}

std::string NoCR(std::string S) {
  std::erase(S, '\r');
  return S;
}

// The files that came since Before.
std::vector<std::string> NewFiles(const std::set<std::string>& Before) {
  std::vector<std::string> r;
  for (const std::string& f : ReportFiles())
    if (!Before.contains(f)) r.push_back(f);
  return r;
}

class PgJobs : public PgBrowserBase {
 protected:
  void SetUp() override {
    PgBrowserBase::SetUp();
    if (IsSkipped()) return;
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TReportHost>().Prop("Out", &TReportHost::Out, &TReportHost::Out);
      DefineScriptRows();
      RegisterRootClasses({TReportHost::StaticClass()});
    }
  }
  TClientForm* Frame() const {
    if (!BrowForm->PageControl || BrowForm->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* page = BrowForm->PageControl->Pages(BrowForm->PageControl->PageCount() - 1);
    return page->ControlCount() > 0 ? Cast<TClientForm>(page->Controls(0)) : nullptr;
  }
  static TTreeNode* Find(TClientForm* Form, const std::string& Text) {
    for (TTreeNode* n = Form->DBTreeView->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == Text) return n;
    return nullptr;
  }
  // The user logged in and the job opened from "Отчёты": its frame (nil when none).
  TJobFrame* OpenJob(const char* User, const char* Job) {
    LogIn(User);
    TClientForm* f = Frame();
    TTreeNode* reports = f ? Find(f, "Отчёты") : nullptr;
    if (!reports) return nullptr;
    reports->Expand(false);
    TTreeNode* job = Find(f, Job);
    if (!job) return nullptr;
    f->DBTreeView->SetSelected(job);
    qor::testing::ProcessEvents();
    return Cast<TJobFrame>(qor::testing::FindControl(BrowForm, "JobFrame"));
  }
  // A statement of the objects' owner; T, when given, is its parameter :T.
  void OwnerExec(const std::string& Sql, const std::string& T = {}) const {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(OwnerConn());
    q->SQL()->SetText(Sql);
    if (Sql.find(":T") != std::string::npos) q->ParamByName("T")->SetAsString(T);
    q->ExecSQL();
  }
  // Ctrl+R in the memo, the question answered with Answer: the question's text.
  static std::string Run(TJobFrame* Frame, int Answer) {
    std::string question;
    qor::testing::AnswerModal([&question, Answer](TCustomForm* f) {
      question = qor::testing::DescribeForm(f);
      f->SetModalResult(Answer);
    });
    qor::testing::PressKey(Frame->JobDBMemo, 'R', {ssCtrl});
    qor::testing::ProcessEvents();
    return question;
  }
};

// The program's script root knows "Dalvo" from the start: a stored program-level script calls it
// and its report goes to the report folder in the user's own temporary folder. (The script is
// kept for this test alone, beside the demo's: the lower layers' tests compile the demo's stored
// scripts without the report library.)
TEST_F(PgJobs, AStoredScriptCallsDalvo) {
  TScriptRows* scripts = NewScriptRows();
  scripts->Rows.emplace_back(":проверка_отчёта",
                             "function DemoKindsReport: Boolean;\nbegin\n"
                             "  Result := Dalvo('-Mes \"Виды клиентов\" -RepQ \"SELECT id, name FROM kinds ORDER BY id\" "
                             "-RepBuild');\nend;\n");
  // Compiled with the database's program-level scripts at the login.
  QORApp()->AddScriptDataSet(scripts);  // the application frees it with its sources
  LogIn("petrov");
  ASSERT_NE(Frame(), nullptr) << "logged in";
  const std::set<std::string> before = ReportFiles();
  TAutoFree<TReportHost> host(New<TReportHost>(nullptr));
  Variant r;
  RootEnv->ClsRoot->Execute(host.get(), "begin Out := DemoKindsReport end;", r);
  EXPECT_TRUE(host->Out.AsBoolean());
  const std::vector<std::string> made = NewFiles(before);
  ASSERT_EQ(made.size(), 1u);
  TAtEnd removeFile{[&] { fs::remove(made[0]); }};
  EXPECT_EQ(fs::path(made[0]).parent_path(), fs::path(UserTempDir()) / "QORDalvo");
  const std::string text = ReportText(made[0]);
  EXPECT_NE(text.find("Покупатель"), std::string::npos) << text;
}

// The road of a job: opened from the tree with its script; edited and saved; run into a report
// file, the status line ending with the last message and the closing text; No runs nothing; a
// failing script ends with the closing text of failure.
TEST_F(PgJobs, AJobIsEditedSavedAndRun) {
  const std::string original = Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13");
  TAtEnd restore{[&] { OwnerExec("UPDATE objtexts SET text = :T WHERE id = 137 AND typeid = 13", original); }};
  TJobFrame* frame = OpenJob("kwt", "Реестр клиентов с платежами");
  ASSERT_NE(frame, nullptr);
  TDataSet* text = frame->JobText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Name(), "JobText");
  EXPECT_EQ(GetDataSetListID(text), "поле_текст");
  EXPECT_EQ(text->FieldByName("ID")->AsInteger(), 137);
  EXPECT_EQ(frame->JobDBMemo->GetText(), original);
  ASSERT_TRUE(original.starts_with("-Mes \"Реестр клиентов с их платежами\"")) << original;
  EXPECT_TRUE(Grab(BrowForm, "job_frame.png"));

  // Edited and saved: the server holds the new text.
  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Mes \"Проверка задания\" ");
  EXPECT_EQ(text->State(), dsEdit);
  qor::testing::PressKey(frame->JobDBMemo, 'S', {ssCtrl});
  qor::testing::ProcessEvents();
  EXPECT_EQ(text->State(), dsBrowse);
  if (MainDM->CommitAction->Enabled()) MainDM->CommitAction->Execute();
  // The memo's lines go back with the line breaks of the platform's memo.
  const std::string saved = "-Mes \"Проверка задания\" " + original;
  EXPECT_EQ(NoCR(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13")), saved);

  // Run: the question names the job; the report file is written; the status line ends with the
  // last message and the closing text.
  TStatusSpy spy(true);
  std::vector<std::string> status;
  spy.Step = [&status](const std::string& T) { status.push_back(T); };
  const std::set<std::string> before = ReportFiles();
  test::TRecordingLauncher opener;
  // The saved script names its saver first.
  const std::string when = Read("SELECT to_char(changedat, 'DD.MM.YYYY HH24:MI') FROM objtexts WHERE id = 137 AND typeid = 13");
  EXPECT_EQ(Run(frame, mrYes), "'Вопрос пользователю': Последнее изменение сценария: Квитков Виктор Тимофеевич, " + when +
                                   ".\nВыполнить задание \"Реестр клиентов с платежами\"? | Да | Нет");
  const std::vector<std::string> made = NewFiles(before);
  ASSERT_EQ(made.size(), 1u);
  TAtEnd removeFile{[&] { fs::remove(made[0]); }};
  // An HTML page with its title and period, opened with the desktop's opener.
  EXPECT_EQ(AnsiLowerCase(fs::path(made[0]).extension().string()), ".html") << made[0];
  const std::string report = ReportText(made[0]);
  EXPECT_NE(report.find("Ромашка"), std::string::npos) << report;
  EXPECT_NE(report.find("<TITLE>Реестр клиентов с платежами</TITLE>"), std::string::npos) << report;
  EXPECT_NE(report.find("Реестр клиентов с платежами за период с "), std::string::npos) << report;
  EXPECT_EQ(opener.Opened, std::vector<std::string>{made[0]});
  EXPECT_TRUE(opener.Calls.empty());
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status.front(), "Выполняется задание \"Реестр клиентов с платежами\"... ");
  EXPECT_NE(std::find(status.begin(), status.end(), "Проверка задания"), status.end());
  // The status line names the file.
  EXPECT_EQ(status.back(), status[status.size() - 2] + " Выполнение задания успешно окончено. Файл отчёта: " + made[0]);
  EXPECT_EQ(BrowForm->GetText(), status.back()) << "the main window's status line";
  EXPECT_TRUE(Grab(BrowForm, "job_run.png"));

  // No: nothing runs, the status line stays.
  status.clear();
  Run(frame, mrNo);
  EXPECT_TRUE(status.empty());
  EXPECT_TRUE(NewFiles(before).size() == 1u);

  // A failing script (the memo's text runs, saved or not): the closing text of failure.
  frame->JobDBMemo->SelectAll();
  qor::testing::TypeText(frame->JobDBMemo, "-НетТакогоКлюча");
  {
    TRunLogKeyClock user;
    Run(frame, mrYes);
    EXPECT_EQ(user.Keys, 1);
    EXPECT_NE(user.LogText.find("НетТакогоКлюча"), std::string::npos) << user.LogText;
  }
  ASSERT_GE(status.size(), 2u);
  EXPECT_TRUE(std::any_of(status.begin(), status.end(),
                          [](const std::string& s) { return s.find("НетТакогоКлюча") != std::string::npos; }))
      << ::testing::PrintToString(status);
  EXPECT_TRUE(status.back().ends_with(" Выполнение задания прервано!")) << status.back();
  frame->CanceJobAction->Execute();
  EXPECT_EQ(NoCR(frame->JobDBMemo->GetText()), saved);
}

// A clerk reads a job's script and may run it, never change it: the memo is read-only, Ctrl+S is
// refused in Russian, and the question before a run says who last changed the script and when.
TEST_F(PgJobs, AClerkReadsAScriptHeMayNotChangeAndIsToldWhoChangedIt) {
  TAtEnd restore{[&] { OwnerExec("UPDATE objtexts SET changedby = NULL, changedat = NULL WHERE id = 138 AND typeid = 13"); }};
  // (Only the text's own column wakes the server's record of a change.) The server keeps the
  // writer's login and names him by his full name.
  OwnerExec("UPDATE objtexts SET changedby = 'kwt', changedat = TIMESTAMP '2026-12-01 10:15' WHERE id = 138 AND typeid = 13");
  const std::string original = Read("SELECT text FROM objtexts WHERE id = 138 AND typeid = 13");
  TJobFrame* frame = OpenJob("petrov", "Платежи в рублях по курсу дня");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->JobDBMemo->ReadOnly());
  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Do \"id\" \"\" Dos ");
  EXPECT_EQ(frame->JobText()->State(), dsBrowse);
  EXPECT_EQ(NoCR(frame->JobDBMemo->GetText()), NoCR(original));

  std::string refusal;
  qor::testing::AnswerModal([&refusal](TCustomForm* f) {
    refusal = qor::testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  qor::testing::PressKey(frame->JobDBMemo, 'S', {ssCtrl});
  qor::testing::ProcessEvents();
  EXPECT_NE(refusal.find("Сохранять сценарий задания может только администратор"), std::string::npos) << refusal;

  EXPECT_EQ(Run(frame, mrNo),
            "'Вопрос пользователю': Последнее изменение сценария: Квитков Виктор Тимофеевич, 01.12.2026 10:15.\n"
            "Выполнить задание \"Платежи в рублях по курсу дня\"? | Да | Нет");
  EXPECT_TRUE(Grab(BrowForm, "job_clerk.png"));
  EXPECT_EQ(Read("SELECT text FROM objtexts WHERE id = 138 AND typeid = 13"), original);
}

// An edited script is not left without a question: another node asks "Сохранить изменения?";
// Cancel keeps the node and the edit, No drops the edit, Yes saves it; closing the window asks
// too, and Cancel keeps it open.
TEST_F(PgJobs, AnEditedScriptAsksBeforeItIsLeft) {
  const std::string original = Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13");
  TAtEnd restore{[&] { OwnerExec("UPDATE objtexts SET text = :T WHERE id = 137 AND typeid = 13", original); }};
  TJobFrame* frame = OpenJob("kwt", "Реестр клиентов с платежами");
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->JobDBMemo->ReadOnly());
  TClientForm* f = Frame();
  TTreeNode* first = f->DBTreeView->Selected();
  TTreeNode* other = Find(f, "Платежи в рублях по курсу дня");
  ASSERT_NE(other, nullptr);
  // Another node, answered Answer: the question asked.
  auto leave = [&](int Answer) {
    std::string question;
    qor::testing::AnswerModal([&question, Answer](TCustomForm* box) {
      question = qor::testing::DescribeForm(box);
      box->SetModalResult(Answer);
    });
    f->DBTreeView->SetSelected(other);
    qor::testing::ProcessEvents();
    return question;
  };
  const std::string asked = "'Вопрос пользователю': Сохранить изменения? | Да | Нет | Отменить";

  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Mes \"Правка\" ");
  EXPECT_EQ(leave(mrCancel), asked);
  EXPECT_EQ(f->DBTreeView->Selected(), first);
  ASSERT_EQ(Cast<TJobFrame>(qor::testing::FindControl(BrowForm, "JobFrame")), frame);
  EXPECT_EQ(frame->JobText()->State(), dsEdit);

  // Closing the window asks as well; Cancel keeps it and the edit.
  std::string closing;
  qor::testing::AnswerModal([&closing](TCustomForm* box) {
    closing = qor::testing::DescribeForm(box);
    box->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(BrowForm->CloseQuery());
  EXPECT_EQ(closing, asked);
  EXPECT_EQ(frame->JobText()->State(), dsEdit);

  EXPECT_EQ(leave(mrNo), asked);
  EXPECT_EQ(f->DBTreeView->Selected(), other);
  EXPECT_EQ(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13"), original);

  // Back, edited again, left with Yes: saved.
  f->DBTreeView->SetSelected(first);
  qor::testing::ProcessEvents();
  frame = Cast<TJobFrame>(qor::testing::FindControl(BrowForm, "JobFrame"));
  ASSERT_NE(frame, nullptr);
  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Mes \"Правка\" ");
  EXPECT_EQ(leave(mrYes), asked);
  EXPECT_EQ(f->DBTreeView->Selected(), other);
  if (MainDM->CommitAction->Enabled()) MainDM->CommitAction->Execute();
  EXPECT_EQ(NoCR(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13")), "-Mes \"Правка\" " + NoCR(original));
  EXPECT_EQ(Read("SELECT changedby FROM objtexts WHERE id = 137 AND typeid = 13"), "kwt");
}

// A script changed and not saved is never lost to a rebuild of the tree: the refresh timers'
// tick waits (the frame, its edit and the node stay), "Обновить" asks as another node does
// ("Отменить" keeps the edit, "Нет" gives it up and rebuilds on the same node and frame), and
// with nothing changed the next tick rebuilds.
TEST_F(PgJobs, AnEditedScriptOutlivesTheTreesRefresh) {
  const std::string original = Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13");
  TJobFrame* frame = OpenJob("kwt", "Реестр клиентов с платежами");
  ASSERT_NE(frame, nullptr);
  TClientForm* f = Frame();
  TTreeNode* job = f->DBTreeView->Selected();
  ASSERT_NE(job, nullptr);
  const std::string node = job->Text();
  int rebuilds = 0;
  TStatusSpy spy(true);
  spy.Step = [&rebuilds](const std::string& T) { rebuilds += T == "Обновление дерева ..."; };
  RefreshEveryMinute();
  TWeakRef alive(frame);
  const auto selected = [f] { return f->DBTreeView->Selected() ? f->DBTreeView->Selected()->Text() : std::string("-"); };
  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Mes \"Таймер\" ");
  const std::string edited = frame->JobDBMemo->GetText();
  ASSERT_NE(NoCR(edited), NoCR(original));

  PassAMinute();
  EXPECT_EQ(rebuilds, 0);
  ASSERT_NE(alive.Get(), nullptr) << "the job frame stays";
  EXPECT_EQ(selected(), node);
  EXPECT_EQ(frame->JobText()->State(), dsEdit);
  EXPECT_EQ(frame->JobDBMemo->GetText(), edited);

  auto* refresh = Cast<TMenuItem>(f->FindComponent("TreeReCreateMI"));
  ASSERT_NE(refresh, nullptr);
  const auto obnovit = [&](int Answer) {
    std::string question;
    qor::testing::AnswerModal([&question, Answer](TCustomForm* box) {
      question = qor::testing::DescribeForm(box);
      box->SetModalResult(Answer);
    });
    refresh->Click();
    qor::testing::ProcessEvents();
    return question;
  };
  const std::string asked = "'Вопрос пользователю': Сохранить изменения? | Да | Нет | Отменить";
  EXPECT_EQ(obnovit(mrCancel), asked);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(frame->JobText()->State(), dsEdit);
  EXPECT_EQ(frame->JobDBMemo->GetText(), edited);

  EXPECT_EQ(obnovit(mrNo), asked);
  EXPECT_EQ(rebuilds, 1);
  ASSERT_EQ(alive.Get(), static_cast<TObject*>(frame)) << "the same frame, on the same node";
  EXPECT_EQ(selected(), node);
  EXPECT_EQ(frame->JobText()->State(), dsBrowse);
  EXPECT_EQ(NoCR(frame->JobDBMemo->GetText()), NoCR(original));
  EXPECT_EQ(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13"), original);

  PassAMinute();
  EXPECT_EQ(rebuilds, 2) << "nothing waits: the tick rebuilds";
  EXPECT_EQ(selected(), node);
}

// A node whose script opens a window of its own ("Итоги заказов") takes the job's view away from
// beside the tree: left there, the job frame's lists would follow that node, which is no job, and
// its buttons would act on it. An edited script is asked about first (Cancel stays on the job and
// opens nothing); the window opens once, a click on the node again brings it forward; back on
// the job, its frame shows its script.
TEST_F(PgJobs, ANodeOpeningItsOwnWindowTakesTheJobFrameAway) {
  const std::string original = Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13");
  TAtEnd restore{[&] { OwnerExec("UPDATE objtexts SET text = :T WHERE id = 137 AND typeid = 13", original); }};
  TJobFrame* frame = OpenJob("kwt", "Реестр клиентов с платежами");
  ASSERT_NE(frame, nullptr);
  TClientForm* f = Frame();
  TTreeNode* job = f->DBTreeView->Selected();
  TTreeNode* total = Find(f, "Итоги заказов");
  ASSERT_NE(total, nullptr);
  auto windows = [] {
    int n = 0;
    // The browser's caption follows the node too.
    for (int i = 0; i < Screen->FormCount(); ++i)
      n += Screen->Forms(i) != BrowForm && Screen->Forms(i)->Caption() == "Итоги заказов";
    return n;
  };
  // The job frame beside the tree: the item its object's list follows, "none" without a frame.
  auto shownJob = [&]() -> std::string {
    auto* shown = Cast<TJobFrame>(qor::testing::FindControl(BrowForm, "JobFrame"));
    if (!shown) return "none";
    TDataSet* object = shown->ObjectDataSet();
    return object && object->Active() ? "item " + object->FieldByName("ID")->AsString() : "a closed list";
  };
  auto select = [&](TTreeNode* Node) {
    f->DBTreeView->SetSelected(Node);
    qor::testing::ProcessEvents();
  };
  const std::string asked = "'Вопрос пользователю': Сохранить изменения? | Да | Нет | Отменить";
  auto selectAnswering = [&](TTreeNode* Node, int Answer) {
    std::string question;
    qor::testing::AnswerModal([&question, Answer](TCustomForm* box) {
      question = qor::testing::DescribeForm(box);
      box->SetModalResult(Answer);
    });
    select(Node);
    return question;
  };
  const int before = windows();

  frame->JobDBMemo->SetFocus();
  qor::testing::TypeText(frame->JobDBMemo, "-Mes \"Правка\" ");
  EXPECT_EQ(selectAnswering(total, mrCancel), asked);
  EXPECT_EQ(f->DBTreeView->Selected(), job);
  EXPECT_EQ(shownJob(), "item 137");
  EXPECT_EQ(windows(), before);

  EXPECT_EQ(selectAnswering(total, mrNo), asked);
  EXPECT_EQ(f->DBTreeView->Selected(), total);
  EXPECT_EQ(windows(), before + 1);
  EXPECT_EQ(shownJob(), "none");
  EXPECT_TRUE(Grab(BrowForm, "job_left_for_own_window.png"));
  EXPECT_EQ(Read("SELECT text FROM objtexts WHERE id = 137 AND typeid = 13"), original);

  select(job);
  frame = Cast<TJobFrame>(qor::testing::FindControl(BrowForm, "JobFrame"));
  ASSERT_NE(frame, nullptr) << "back on the job";
  EXPECT_EQ(shownJob(), "item 137");
  EXPECT_EQ(NoCR(frame->JobDBMemo->GetText()), NoCR(original));

  // Unedited, the job is left without a question; the window is there already: it comes forward,
  // no second one opens (two clicks made two windows). Closed, a click shows it again.
  select(total);
  EXPECT_EQ(windows(), before + 1);
  EXPECT_EQ(shownJob(), "none");
  TCustomForm* window = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i) != BrowForm && Screen->Forms(i)->Caption() == "Итоги заказов") window = Screen->Forms(i);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible());
  window->Close();
  qor::testing::ProcessEvents();
  select(job);
  select(total);
  EXPECT_EQ(windows(), before + 1);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    if (Screen->Forms(i) != BrowForm && Screen->Forms(i)->Caption() == "Итоги заказов") {
      EXPECT_EQ(Screen->Forms(i), window);
      EXPECT_TRUE(window->Visible());
    }
  }
}

}  // namespace
}  // namespace qor::test
