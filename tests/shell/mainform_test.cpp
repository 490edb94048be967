// The main window without a server: the login panel as it is laid out, the command line, the
// user procedure's forms through the fake driver, the status bar and the status window, the size
// items, pages docked and closed, the IrMainF services and the update-clients message.

#include <gtest/gtest.h>

#include "data/qorappserverintf.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/qorcls.h"
#include "core/qorco.h"
#include "core/qorparam.h"
#include "data/qordsproc.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/zdataset.h"
#include "tests/shell/grab.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbrowf.h"
#include "shell/qorclnfr.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"
#include "shell/qorshellinit.h"
#include "shell/qorstatf.h"
#include "script/qorlib99.h"
#include "tests/data/connfixtures.h"
#include "tests/data/tempdir.h"
#include "tests/sql/zfixtures.h"

namespace qor {
namespace {

using test::AnswerBox;
using test::Grab;

// Saved under the build's grabs folder, to be looked at.

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    StartProgram();
    Application->CreateForm(BrowForm);
    W = BrowForm;
  }
  void TearDown() override {
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    IsAdmin = false;
    IsBuiltInUser = false;
    StopProgram();
    testing::ResetApplication();
  }
  // A stand-in for the tree frame: a panel docked as a page.
  TPanel* Dock(const std::string& Caption) {
    auto* p = New<TPanel>(W);
    p->SetCaption(Caption);
    W->DockWindow(p, Caption);
    return p;
  }
  TBrowForm* W = nullptr;
};

TEST_F(MainWindow, TheLoginPanelShowsFirstAt400By320WithoutBorder) {
  EXPECT_EQ(Application->MainForm(), W);
  EXPECT_EQ(W->Name(), "BrowForm");
  W->Show();
  testing::ProcessEvents();
  EXPECT_EQ(W->Caption(), "Идентификация пользователя");
  EXPECT_EQ(W->BorderStyle(), fbsNone);
  EXPECT_TRUE(W->BorderIcons().Empty());
  EXPECT_EQ(W->Width(), 400);
  EXPECT_EQ(W->ClientHeight(), 320);
  EXPECT_EQ(W->FormStyle(), fsMDIForm);
  EXPECT_TRUE(W->LoginShowing());
  EXPECT_FALSE(W->StatusBar->Visible());
  EXPECT_EQ(W->TopPanel->Height(), 50);
  EXPECT_EQ(W->BottomPanel->Height(), 50);
  EXPECT_EQ(W->Label3->Caption(), "Velmark");
  EXPECT_TRUE(W->Label3->Font()->Style().Contains(fsBold));
  EXPECT_EQ(W->Label4->Caption(), "Для начала работы с компонентами введите имя, фамилию и пароль");
  EXPECT_EQ(W->UserNameComboBox->GetText(), "kwt");
  EXPECT_EQ(W->PasswordEdit->PasswordChar(), '*');
  EXPECT_FALSE(W->ChangePassword->Visible());
  EXPECT_EQ(W->FormPanel->Color(), TColor(16250312));
  EXPECT_EQ(W->TopPanel->Color(), TColor(11045945));
  EXPECT_EQ(W->ActiveControl(), W->PasswordEdit);
  EXPECT_FALSE(W->BuildExcelAction->Visible());
  // The options form is made with the window; the application's exception hook is the window's.
  EXPECT_NE(OpForm, nullptr);
  EXPECT_TRUE(Application->OnException.Assigned());
  EXPECT_TRUE(Grab(W, "login_panel.png"));
}

TEST_F(MainWindow, TheCommandLineFillsTheBoxesAndTheConnectionTextInEitherOrder) {
  const std::string conn = "HostName=/run/qor;Database=qor;Protocol=postgresql";
  const struct {
    std::vector<std::string> Args;
    std::string Conn, User, Password;
  } cases[] = {
      {{conn, "ivanov/секрет"}, conn, "ivanov", "секрет"},
      {{"ivanov/секрет", conn}, conn, "ivanov", "секрет"},
      // Only the password after a leading slash; the rest after the first slash is the password.
      {{"/a/b"}, DefaultLoginConnectionText(), "kwt", "a/b"},
      // A single Name=Value is the connection text, unless one of several keys stands beside it:
      // then it is only a program parameter.
      {{"Host=nowhere", "kwt/pw"}, "Host=nowhere", "kwt", "pw"},
      {{conn, "DEBUG=Y"}, conn, "kwt", ""},
      {{"DEBUG=Y", conn}, conn, "kwt", ""},
      {{"--gtest_filter=A.B", "kwt/pw"}, DefaultLoginConnectionText(), "kwt", "pw"},
      {{conn, "A=1;B=2"}, "A=1;B=2", "kwt", ""},
      {{"plain", "user/"}, DefaultLoginConnectionText(), "user", ""},
  };
  for (const auto& c : cases) {
    LoginConnectionText = DefaultLoginConnectionText();
    W->UserNameComboBox->SetText("kwt");
    W->PasswordEdit->SetText("");
    W->ReadCommandLine(c.Args);
    EXPECT_EQ(LoginConnectionText, c.Conn) << c.Args[0];
    EXPECT_EQ(W->UserNameComboBox->GetText(), c.User) << c.Args[0];
    EXPECT_EQ(W->PasswordEdit->GetText(), c.Password) << c.Args[0];
  }
  LoginConnectionText = DefaultLoginConnectionText();
  W->ReadCommandLine({"u/" + std::string(1200, 'p')});
  EXPECT_EQ(W->PasswordEdit->GetText().size(), 999u);
}

// scripts/run.sh hands the program "USER/" and the password in its environment: the login panel
// takes the password from there, once; a password on the command line itself wins.
TEST_F(MainWindow, TheLoginPasswordComesFromTheEnvironment) {
  const struct {
    std::vector<std::string> Args;
    std::string User, Password;
  } cases[] = {
      {{"ivanov/"}, "ivanov", "из окружения"},
      {{}, "kwt", "из окружения"},
      {{"ivanov/своё"}, "ivanov", "своё"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::setenv(PasswordVariable, "из окружения", 1), 0);
    GivenLoginPassword = TakePasswordFromEnvironment();
    EXPECT_EQ(std::getenv(PasswordVariable), nullptr);
    W->UserNameComboBox->SetText("kwt");
    W->PasswordEdit->SetText("");
    W->ReadCommandLine(c.Args);
    EXPECT_EQ(W->UserNameComboBox->GetText(), c.User) << c.Password;
    EXPECT_EQ(W->PasswordEdit->GetText(), c.Password);
    EXPECT_EQ(GivenLoginPassword, "");
  }
  W->PasswordEdit->SetText("");
  W->ReadCommandLine({"ivanov/"});
  EXPECT_EQ(W->PasswordEdit->GetText(), "");
}

// The window reads the application-server mode from the connection text it will log in with, as
// it is made: before any login, so that no dataset is made in that mode.
TEST(MainWindowStart, TheConnectionTextSetsTheApplicationServerMode) {
  const struct {
    std::string Text;
    std::int32_t Mode;
  } cases[] = {
      {"HostName=/run/qor;Database=qor;Protocol=postgresql;APPSERVER=local", 3},
      {"HostName=/run/qor;appserver=Dcom;Database=qor", 2},
      {DefaultLoginConnectionText(), 0},
  };
  for (const auto& c : cases) {
    testing::ResetApplication();
    StartProgram();
    LoginConnectionText = c.Text;
    AppServerMode = -1;  // never a mode the window reads
    Application->CreateForm(BrowForm);
    EXPECT_EQ(AppServerMode, c.Mode) << c.Text;
    StopProgram();
    testing::ResetApplication();
  }
  AppServerMode = 0;
  LoginConnectionText = DefaultLoginConnectionText();
}

// A login whose server does not answer: the refusal is shown, the login stays, and what the
// attempt made goes with the window (the leak checker runs at the end of the program).
TEST_F(MainWindow, ALoginWhoseServerIsUnreachableWarnsAndStays) {
  const std::string saved = LoginConnectionText;
  LoginConnectionText = "HostName=127.0.0.1;Port=1;Database=qor;User=qor;Password=x;Protocol=postgresql";
  W->Show();
  testing::ProcessEvents();
  W->UserNameComboBox->SetText("kwt");
  W->PasswordEdit->SetText("kwt");
  std::string shown;
  testing::AnswerModal([&shown](TCustomForm* f) {
    shown = testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  testing::Click(W->OKBtn);
  testing::ProcessEvents();
  EXPECT_NE(shown.find("Не удалось подключиться к серверу базы данных"), std::string::npos) << shown;
  // In Russian only: the client library's line (with the address) goes to the log.
  EXPECT_NE(shown.find("Сервер базы данных недоступен"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("127.0.0.1"), std::string::npos) << shown;
  EXPECT_TRUE(W->LoginShowing());
  LoginConnectionText = saved;
}

TEST_F(MainWindow, EachAttemptFillsACopyOfTheConnectionText) {
  const std::string text = DefaultLoginConnectionText();
  EXPECT_EQ(FillLoginPlaceholders(text, "ivanov", "pw"),
            "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=ivanov;Data Source=localhost;"
            "Initial Catalog=qor");
  // Without both placeholders the text is used unchanged.
  const std::string fixed = "HostName=h;Database=qor;User=qor;Password=x;Protocol=postgresql";
  EXPECT_EQ(FillLoginPlaceholders(fixed, "ivanov", "pw"), fixed);
  EXPECT_EQ(FillLoginPlaceholders("a;User ID=;b", "ivanov", "pw"), "a;User ID=;b");
  // PostgreSQL's role names are the program's user names in lower case; other servers get the name
  // as typed.
  EXPECT_EQ(FillLoginPlaceholders("Database=qor;User ID=;Password=;Protocol=postgresql", " Petrov ", "Pw"),
            "Database=qor;User ID=petrov;Password=Pw;Protocol=postgresql");
  EXPECT_EQ(FillLoginPlaceholders(text, "Ivanov", "pw"),
            "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=Ivanov;Data Source=localhost;"
            "Initial Catalog=qor");
}

// The user procedure of each server form through the fake driver: the statement, the parameters
// and what the answer gives.
TEST_F(MainWindow, TheUserProcedureFollowsTheServerForm) {
  TZConnection* conn = test::NewFakeConnection(W);
  TQORZeosSPList* q = W->ActiveQuery();
  EXPECT_EQ(static_cast<TComponent*>(q)->Name(), "ActiveQuery");
  EXPECT_EQ(q->Tag(), -1);
  q->SetConnection(conn);
  TFakeConnection& fake = test::FakeOf(conn);
  const TDBConnInfo saved = DBConnInfo;
  const auto userCols = std::vector<TSqlColumn>{TFakeAnswer::Col("ID", TSqlType::Integer),
                                                TFakeAnswer::Col("UPASS", TSqlType::String, 10)};
  const struct {
    TDBKind Kind;
    bool OleDb;
    std::string Sql;
    TFakeAnswer Answer;
    int Id;
    std::string Flag;
  } cases[] = {
      {dbkPGS, false, "SELECT * FROM XP_USER(:UNAME, :UPASS, :ID, :LICNAME)",
       {.Match = "XP_USER", .Columns = userCols, .Rows = {{7, "1"}}}, 7, "0"},
      {dbkMSS, false, "EXEC SP_USER :UNAME, :UPASS", {.Match = "SP_USER", .Columns = userCols, .Rows = {{5, "1"}}}, 5, "1"},
      {dbkMSS, false, "EXEC SP_USER :UNAME, :UPASS", {.Match = "SP_USER", .Columns = userCols, .Rows = {{5, "2"}}}, 5, "0"},
      {dbkMSS, true, "EXEC XP_USER :UNAME OUTPUT, :UPASS OUTPUT, :ID OUTPUT, :LICNAME OUTPUT",
       {.Match = "XP_USER", .Columns = userCols, .Rows = {{3, "1"}}}, 3, "1"},
      {dbkMSS, false, "EXEC SP_USER :UNAME, :UPASS", {.Match = "SP_USER", .Columns = userCols, .Rows = {{0, "1"}}}, 0, "0"},
      {dbkORA, false, "XP_USER", {.Match = "XP_USER", .Outputs = {{"ID", 9.0}, {"UPASS", "1"}}}, 9, "1"},
  };
  // The server's form of a procedure call comes from the main alias's connection description.
  TConnDesc* desc = GetAliasList(nullptr)->FindAlias(MainAliasName)->GetConnDesc();
  const TSelectProcKind savedForm = desc->SelectProcKind();
  for (const auto& c : cases) {
    DBConnInfo.Kind = c.Kind;
    desc->SetSelectProcKind(c.Kind == dbkMSS ? spkExec : spkSelect);
    DBConnInfo.IsOLEDB = c.OleDb;
    fake.ClearLog();
    fake.AddAnswer(c.Answer);
    std::string flag;
    EXPECT_EQ(W->CallUserProc("ivanov", "пароль", flag), c.Id) << c.Sql;
    EXPECT_EQ(flag, c.Flag) << c.Sql;
    ASSERT_FALSE(fake.Statements().empty()) << c.Sql;
    const TFakeStatement& st = fake.Statements().back();
    EXPECT_NE(st.Sql.find(c.Sql), std::string::npos) << "[" << st.Sql << "] wanted " << c.Sql;
    ASSERT_GE(st.Params.size(), 2u) << c.Sql;
    EXPECT_EQ(VarToStr(st.Params[0].Value), "ivanov");
    EXPECT_EQ(VarToStr(st.Params[1].Value), "пароль");
  }
  DBConnInfo = saved;
  desc->SetSelectProcKind(savedForm);
}

TEST_F(MainWindow, StatusPanelsCountFromTheEndAndAHiddenBarKeepsItsTexts) {
  EXPECT_EQ(W->GetPanelCount(), 3);
  EXPECT_EQ(W->StatusBar->Panels()->Items(0)->Alignment(), taCenter);
  // Hidden while the login panel shows: the texts stay, the status window still logs.
  W->SetPanelText(-1, "нет");
  EXPECT_EQ(W->GetPanelText(-1), "");
  W->SetText("вход");
  EXPECT_EQ(W->GetText(), "");
  ASSERT_NE(W->StatusForm(), nullptr);
  EXPECT_NE(W->StatusForm()->Log().front().find(" : вход"), std::string::npos);
  W->Show();
  W->ShowBrowserHalf();
  EXPECT_TRUE(W->StatusBar->Visible());
  W->SetPanelText(-3, "дата");
  W->SetPanelText(1, "время");
  W->SetPanelText(-1, "сообщение");
  EXPECT_EQ(W->GetPanelText(0), "дата");
  EXPECT_EQ(W->GetPanelText(-2), "время");
  EXPECT_EQ(W->GetPanelText(2), "сообщение");
  EXPECT_EQ(W->GetPanelText(-4), "");
  EXPECT_EQ(W->GetPanelText(3), "");
  W->SetPanelText(5, "мимо");
  // A status text passed to the root environment shows in the message panel and the log; reading
  // it there still gives one blank.
  RootEnv->SetStatusText("Открытие узла ...");
  EXPECT_EQ(W->GetText(), "Открытие узла ...");
  EXPECT_NE(W->StatusForm()->Log().front().find(" : Открытие узла ..."), std::string::npos);
  EXPECT_EQ(RootEnv->GetStatusText(), " ");
  // The clock fills the date and time panels.
  W->ClockTimerTimer(nullptr);
  EXPECT_EQ(W->GetPanelText(0).size(), 10u);
  EXPECT_EQ(W->GetPanelText(0)[2], '.');
  EXPECT_EQ(W->GetPanelText(1).size(), 8u);
  EXPECT_EQ(W->ClockTimer->Interval(), 1000u);
  // Without a status bar.
  FreeAndNil(W->StatusBar);
  EXPECT_EQ(W->GetPanelCount(), -1);
  EXPECT_EQ(W->GetPanelText(0), " ");
  W->SetText("без строки");
  EXPECT_NE(W->StatusForm()->Log().front().find(" : без строки"), std::string::npos);
}

TEST_F(MainWindow, TheStatusLogKeepsTheNewest4000Lines) {
  TStatusForm* log = W->NeedStatusForm();
  EXPECT_EQ(log->Caption(), "Строка состояния");
  EXPECT_EQ(log->Width(), 800);
  EXPECT_FALSE(log->ShowInTaskBar());
  EXPECT_TRUE(log->Memo->ReadOnly());
  EXPECT_FALSE(log->Memo->WordWrap());
  for (int i = 1; i <= StatusLogLines + 2; ++i) log->AddLine("строка " + std::to_string(i));
  ASSERT_EQ(log->Log().size(), std::size_t(StatusLogLines));
  const std::string first = log->Log().front();
  // "dd.mm.yyyy hh:nn:ss.zzz : text"
  EXPECT_EQ(first.substr(23), " : строка 4002");
  EXPECT_EQ(first[2], '.');
  EXPECT_EQ(first[13], ':');
  EXPECT_EQ(first[19], '.');
  EXPECT_EQ(log->Log().back().substr(23), " : строка 3");
  // Shown, the memo holds the log; a line added while it shows goes on top at once.
  log->Show();
  TStrings* lines = log->Memo->Lines();
  EXPECT_EQ(lines->Count(), StatusLogLines);
  EXPECT_EQ(lines->Strings(0), first);
  log->AddLine("ещё");
  EXPECT_EQ(lines->Strings(0).substr(23), " : ещё");
  EXPECT_EQ(lines->Count(), StatusLogLines);
  EXPECT_EQ(lines->Strings(StatusLogLines - 1).substr(23), " : строка 4");
  log->Hide();
  // The main window makes one status window and keeps it.
  EXPECT_EQ(W->NeedStatusForm(), log);
}

TEST_F(MainWindow, TheBrowserHalfTakesOverWhenAWindowDocks) {
  W->Show();
  testing::ProcessEvents();
  TPanel* first = Dock("Объекты");
  EXPECT_FALSE(W->LoginShowing());
  EXPECT_EQ(W->WindowState(), wsMaximized);
  EXPECT_EQ(W->BorderStyle(), fbsSizeable);
  EXPECT_TRUE(W->StatusBar->Visible());
  EXPECT_EQ(W->Caption(), "Объекты");
  TMenuItem* item = W->WindowMenuItem(first);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Checked());
  EXPECT_EQ(W->WinToolMenu->Items()->IndexOf(item), W->WinToolMenu->Items()->IndexOf(W->WinMI_0) + 1);
  TPanel* second = Dock("Документы");
  EXPECT_EQ(W->Caption(), "Документы");
  EXPECT_FALSE(item->Checked());
  // The window menu's entry shows its page; the window actions walk the pages round.
  item->Click();
  EXPECT_EQ(W->PageControl->ActivePageIndex(), 0);
  EXPECT_EQ(W->Caption(), "Объекты");
  W->NextWinAction->Execute();
  EXPECT_EQ(W->PageControl->ActivePageIndex(), 1);
  W->NextWinAction->Execute();
  EXPECT_EQ(W->PageControl->ActivePageIndex(), 0);
  W->PrevWinAction->Execute();
  EXPECT_EQ(W->PageControl->ActivePageIndex(), 1);
  // The size items: normal state, the client area exactly as the caption says.
  const struct {
    const char* Name;
    int Width, Height;
  } sizes[] = {{"SizeMI5", 1136, 640}, {"SizeMI1", 640, 480}, {"SizeMI6", 1280, 720}};
  for (const auto& s : sizes) {
    W->SetWindowState(wsMaximized);
    auto* mi = Cast<TMenuItem>(W->FindComponent(s.Name));
    ASSERT_NE(mi, nullptr) << s.Name;
    W->SizeMenuItemClick(mi);
    EXPECT_EQ(W->WindowState(), wsNormal) << mi->Caption();
    EXPECT_EQ(W->ClientWidth(), s.Width) << mi->Caption();
    EXPECT_EQ(W->ClientHeight(), s.Height) << mi->Caption();
  }
  EXPECT_EQ(Cast<TMenuItem>(W->FindComponent("SizeMI1"))->Caption(), "640x480");
  EXPECT_EQ(Cast<TMenuItem>(W->FindComponent("SizeMI5"))->Caption(), "1136x640 (16:9)");
  const int width = W->ClientWidth();
  W->SizeMenuItemClick(W->SizeMenuItem);
  EXPECT_EQ(W->ClientWidth(), width);
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "browser_half.png"));
  // A page closed by its button goes with its window and its menu entry.
  TWeakRef gone(second);
  const int items = W->WinToolMenu->Items()->Count();
  testing::ClickTabCloseButton(W->PageControl, 1);
  testing::ProcessEvents();
  EXPECT_EQ(gone.Get(), nullptr);
  EXPECT_EQ(W->PageControl->PageCount(), 1);
  EXPECT_EQ(W->WinToolMenu->Items()->Count(), items - 1);
  EXPECT_NE(W->WindowMenuItem(first), nullptr);
  // The login panel stays hidden for good: Cancel does nothing now.
  W->CancelBtnClick(nullptr);
  EXPECT_TRUE(W->Visible());
}

TEST_F(MainWindow, TheWindowMenuHoldsTheToolsAndTheSizes) {
  std::vector<std::string> names;
  TMenuItem* items = W->WinToolMenu->Items();
  for (int i = 0; i < items->Count(); ++i) names.push_back(items->Items(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"NewWinMI", "CloseAllMI", "N1", "NextWinMI", "PrevWinMI", "N2", "CalcMI",
                                             "CalendarMI", "AccessFormMI", "JScriptMI", "OpFormMI", "SystemMI", "DesignMI",
                                             "SizeMenuItem", "WinMI_0"}));
  EXPECT_EQ(W->SizeMenuItem->Caption(), "Размер ...");
  EXPECT_EQ(W->SizeMenuItem->Count(), 7);
  EXPECT_EQ(Cast<TMenuItem>(W->FindComponent("CalcMI"))->Action(), MainDM->CalcAction);
  EXPECT_EQ(Cast<TMenuItem>(W->FindComponent("DesignMI"))->Action(), MainDM->DesignAction);
  EXPECT_FALSE(MainDM->DesignAction->Enabled());
  EXPECT_EQ(W->NewWinAction->Caption(), "Новое");
  EXPECT_EQ(W->NewWinAction->Hint(), "Открыть новое окно");
  EXPECT_EQ(W->NewWinAction->ShortCut(), TextToShortCut("Ctrl+N"));
  EXPECT_EQ(W->ExitAction->ShortCut(), TextToShortCut("Alt+F4"));
  EXPECT_EQ(W->CloseAction->ShortCut(), TextToShortCut("Ctrl+F4"));
  EXPECT_FALSE(W->PasteAction->Enabled());
  EXPECT_FALSE(W->CopyContAction->Visible());
  EXPECT_TRUE(W->PageControl->Options().Contains(nboShowCloseButtons));
  EXPECT_TRUE(W->PageControl->Options().Contains(nboShowAddTabButton));
  std::vector<std::string> menu;
  for (int i = 0; i < W->MainMenu->Items()->Count(); ++i) {
    TMenuItem* top = W->MainMenu->Items()->Items(i);
    EXPECT_EQ(top->GroupIndex(), 5);
    menu.push_back(top->Caption() + ":" + std::to_string(top->Count()));
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"Операции:3", "Поиск:5", "Печать:2", "Сценарии:3"}));
}

TEST_F(MainWindow, MainFormServices) {
  IPtr<IrMainF> main;
  ASSERT_TRUE(GetIntf(W, main));
  // The main form answers IrMainF itself; the root environment does not store it.
  EXPECT_EQ(RootEnv->MainF.get(), nullptr);
  EXPECT_FALSE(main->HasSetupPanel());
  struct TPanelStub : TInterfacedObject, IrSetupFr {
    QOR_IINTERFACE_FORWARD(TInterfacedObject)
  };
  auto make = [] {
    auto* p = new TPanelStub;
    p->AfterConstruction();
    return IPtr<IrSetupFr>(static_cast<IrSetupFr*>(p));
  };
  IPtr<IrSetupFr> a = make();
  IPtr<IrSetupFr> b = make();
  main->SetSetupPanel(a.get());
  main->SetSetupPanel(b.get());
  EXPECT_EQ(main->GetSetupPanel().get(), a.get());
  main->ClearSetupPanel(b.get());
  EXPECT_TRUE(main->HasSetupPanel());
  main->ClearSetupPanel(a.get());
  EXPECT_FALSE(main->HasSetupPanel());
  // None registered: a new browser window is asked for (nothing docks without the tree script).
  IPtr<IrApp> savedApp = RootEnv->App;
  RootEnv->App = nullptr;
  try {
    main->RequireSetupPanel();
    ADD_FAILURE() << "no panel and no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Панель настроек не найдена");
  }
  RootEnv->App = savedApp;
  EXPECT_EQ(main->GetActiveWindow(), nullptr);
  auto* linked = New<TComponent>(nullptr);
  main->SetLinkedComponent(linked);
  EXPECT_EQ(main->GetLinkedComponent(), linked);
  linked->Free();
  EXPECT_EQ(main->GetLinkedComponent(), nullptr);
}

TEST_F(MainWindow, UpdateClientsNamesWhatWentInTheLog) {
  test::TTempDir dir;
  static std::vector<std::pair<TObject*, TDataSet*>> asked;
  asked.clear();
  const TUpdateClientsProc saved = UpdateClientsHook;
  UpdateClientsHook = [](TObject* DM, TDataSet* DS, bool Refresh) {
    if (Refresh) asked.emplace_back(DM, DS);
  };
  auto* dm = TrackObject(New<TComponent>(nullptr));
  auto* ds = static_cast<TDataSet*>(TrackObject(New<TZQuery>(nullptr)));
  W->Perform(WM_QOR_UPDATECLIENTS, reinterpret_cast<std::intptr_t>(dm), reinterpret_cast<std::intptr_t>(ds));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, dm);
  EXPECT_EQ(asked[0].second, ds);
  ds->Free();
  W->Perform(WM_QOR_UPDATECLIENTS, reinterpret_cast<std::intptr_t>(dm), reinterpret_cast<std::intptr_t>(ds));
  dm->Free();
  W->Perform(WM_QOR_UPDATECLIENTS, reinterpret_cast<std::intptr_t>(dm), 0);
  EXPECT_EQ(asked.size(), 1u);
  UpdateClientsHook = saved;
  const std::string log = test::TTempDir::Read(LogFileName);
  const std::size_t ds_line = log.find("DataSet is not exists");
  const std::size_t dm_line = log.find("ObjDM is not exists");
  EXPECT_NE(ds_line, std::string::npos) << log;
  EXPECT_NE(dm_line, std::string::npos) << log;
  EXPECT_LT(ds_line, dm_line);
  EXPECT_NE(log.find("AMUpdateClients"), std::string::npos) << log;
}


// A docked stand-in that records the tree ticks it gets.
class TTickPanel : public TPanel {
  QOR_CLASS(TTickPanel, TPanel)
  using TPanel::TPanel;
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_QOR_REFRESHTREE) ++Ticks;
    TPanel::WndProc(M);
  }
  int Ticks = 0;
};

// Answers the next box with the button and records its text.

// "Yes" and "No" reach the alias list itself (its end of the transaction reports to the
// environment), and the window closes only when nothing is pending afterwards: here a control
// that never hears the end keeps the changes pending, and the window open with a warning.
TEST_F(MainWindow, ClosingWithPendingChangesAsksToSaveThem) {
  W->Show();
  // Nothing pending: no question.
  EXPECT_TRUE(W->CloseQuery());
  MainDM->CommitAction->SetEnabled(true);
  std::string asked;
  AnswerBox(mrCancel, &asked);
  EXPECT_FALSE(W->CloseQuery());
  EXPECT_NE(asked.find("Сохранить изменения?"), std::string::npos) << asked;
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  {
    test::TStubTrnCtrl* trn = New<test::TStubTrnCtrl>(W);
    test::TEnvTrnScope scope(trn);
    for (int answer : {mrYes, mrNo}) {
      std::string warned;
      AnswerBox(answer, nullptr);
      AnswerBox(mrOk, &warned);
      EXPECT_FALSE(W->CloseQuery()) << answer;
      EXPECT_NE(warned.find("Необходимо сохранить или отменить сделанные изменения!"), std::string::npos) << warned;
      EXPECT_TRUE(MainDM->CommitAction->Enabled());
    }
    EXPECT_EQ(trn->Log, (std::vector<std::string>{"out", "out"})) << "committed, then rolled back, by the alias list";
  }
  for (int answer : {mrYes, mrNo}) {
    MainDM->CommitAction->SetEnabled(true);
    AnswerBox(answer, nullptr);
    EXPECT_TRUE(W->CloseQuery()) << answer;
    EXPECT_FALSE(MainDM->CommitAction->Enabled()) << answer;
  }
}

TEST_F(MainWindow, TheAutosaveTickCommitsPendingChangesAndTheTreeTickReachesEveryPage) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TTickPanel>();
  }
  W->Show();
  auto* a = New<TTickPanel>(W);
  auto* b = New<TTickPanel>(W);
  W->DockWindow(a, "А");
  W->DockWindow(b, "Б");
  W->Perform(WM_QOR_REFRESHTREE, 0, 0);
  EXPECT_EQ(a->Ticks, 1);
  EXPECT_EQ(b->Ticks, 1);
  // Nothing pending: the autosave tick asks nothing.
  W->Perform(WM_QOR_AUTOSAVE, 0, 0);
  MainDM->CommitAction->SetEnabled(true);
  OpForm->AutosaveConfirmCB->SetChecked(true);
  std::string asked;
  AnswerBox(mrNo, &asked);
  W->Perform(WM_QOR_AUTOSAVE, 0, 0);
  EXPECT_NE(asked.find("Сохранить изменения?"), std::string::npos) << asked;
  MainDM->CommitAction->SetEnabled(false);
}

// Counts the runs of the action it handles.
struct TRunner : TComponent {
  QOR_CLASS(TRunner, TComponent)
  using TComponent::TComponent;
  void Run(TObject*) { ++Runs; }
  int Runs = 0;
};

TEST_F(MainWindow, ShortcutsOfRegisteredActionListsWorkInTheWindow) {
  auto* holder = New<TComponent>(nullptr);
  TAutoFree<TComponent> keep(holder);
  auto* list = New<TActionList>(holder);
  auto* action = New<TAction>(holder);
  action->SetActionList(list);
  action->SetShortCut(TextToShortCut("Ctrl+Q"));
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TRunner>().Method("Run", &TRunner::Run);
  }
  auto* runner = New<TRunner>(holder);
  action->SetOnExecute(TNotifyEvent(MethodOf(runner, "Run")));
  IPtr<IXQORActionLists> lists;
  ASSERT_TRUE(GetIntf(W, lists));
  W->Show();
  testing::ProcessEvents();
  testing::PressKey(W->PasswordEdit, 'Q', TShiftState{ssCtrl});
  EXPECT_EQ(runner->Runs, 0);
  lists->AddActionList(list);
  lists->AddActionList(list);
  testing::PressKey(W->PasswordEdit, 'Q', TShiftState{ssCtrl});
  EXPECT_EQ(runner->Runs, 1);
  lists->RemoveActionList(list);
  testing::PressKey(W->PasswordEdit, 'Q', TShiftState{ssCtrl});
  EXPECT_EQ(runner->Runs, 1);
}


TEST_F(MainWindow, CloseAllAsksAndFreesTheRootsNewestFirst) {
  SetNextRootArgs(nullptr);
  auto* first = New<TQORRoot>(nullptr);
  auto* second = New<TQORRoot>(nullptr);
  TWeakRef a(first), b(second);
  std::string asked;
  AnswerBox(mrNo, &asked);
  W->CloseAllAction->Execute();
  EXPECT_NE(asked.find("Закрыть все окна?"), std::string::npos) << asked;
  EXPECT_NE(a.Get(), nullptr);
  AnswerBox(mrYes, nullptr);
  W->CloseAllAction->Execute();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(QORApp()->RootCount(), 0);
}

TEST_F(MainWindow, ARightClickOnTheStatusBarShowsTheLogModally) {
  // No status window yet: nothing to show.
  W->StatusBarMouseDown(W->StatusBar, mbRight, {}, 0, 0);
  W->SetText("первая");
  W->SetText("вторая");
  std::string shown;
  testing::AnswerModal([&shown](TCustomForm* f) {
    auto* log = static_cast<TStatusForm*>(f);
    shown = f->Caption() + "|" + std::to_string(log->Memo->Lines()->Count()) + "|" +
            log->Memo->Lines()->Strings(0).substr(23);
    f->SetModalResult(mrCancel);
  });
  W->StatusBarMouseDown(W->StatusBar, mbLeft, {}, 0, 0);
  EXPECT_EQ(testing::PendingAnswers(), 1);
  W->StatusBarMouseDown(W->StatusBar, mbRight, {}, 0, 0);
  EXPECT_EQ(shown, "Строка состояния|2| : вторая");
}

// The client frame's tool buttons take their actions from the main window and the main data
// module when the frame loads; a caption stored empty beside the action stays empty.
TEST_F(MainWindow, ClientFrameToolButtonsKeepTheirStoredCaptions) {
  auto* frame = New<TClientForm>(W);
  auto action = [&](const char* Name) -> TCustomAction* {
    TComponent* c = W->FindComponent(Name);
    if (!c) c = MainDM->FindComponent(Name);
    return Cast<TCustomAction>(c);
  };
  // Button, its action, whether it shows the action's caption.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"SearchTB", "SearchAction", true},      {"SelectTB", "SelectAction", false},
      {"BuildExcelTB", "BuildExcelAction", true}, {"CopyTB", "CopyAction", false},
      {"CommitTB", "CommitAction", true},      {"RollbackTB", "RollbackAction", false},
      {"CopyContTB", "CopyContAction", false},
  };
  for (const auto& [button, name, captioned] : cases) {
    auto* b = Cast<TToolButton>(frame->FindComponent(button));
    TCustomAction* a = action(name);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_NE(a, nullptr) << name;
    ASSERT_FALSE(a->Caption().empty()) << name;
    EXPECT_EQ(b->Action(), a) << button;
    EXPECT_EQ(b->Caption(), captioned ? a->Caption() : "") << button;
  }
  EXPECT_EQ(MainDM->RollbackAction->Caption(), "Отменить");
  frame->Free();
}

}  // namespace
}  // namespace qor
