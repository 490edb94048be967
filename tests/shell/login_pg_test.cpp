// The login on the test cluster's demo database: refused attempts with their warnings (the third
// after seven seconds of the test clock), administrator rights on PostgreSQL from the built-in
// name alone, and the browser half after "kwt" logs in, with a stand-in for the tree script that
// docks a page as the tree frame will.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "shell/qormdm.h"
#include "shell/qorshellinit.h"
#include "tests/data/demosetup.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"
#include "tests/shell/grab.h"

namespace qor {
namespace {

// The application object as far as the login reaches it: the object scripts asked for; the tree
// script docks a stand-in page into the window that asked.
class TAppStandIn : public TComponent, public IrApp {
  QOR_CLASS(TAppStandIn, TComponent)
  explicit TAppStandIn(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;
  std::vector<std::string> Runs;
  void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain, TObject*,
                    Variant&) override {
    Runs.push_back(ScriptID + "|" + ListChain);
    if (auto* w = Cast<TCustomBrowForm>(Sender)) {
      auto* page = New<TPanel>(w);
      page->SetCaption("Объекты");
      w->DockWindow(page, "Объекты");
    }
  }
  std::string GetScriptText(const std::string&) override { return {}; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return {}; }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return {}; }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
};

using test::Grab;

class PgLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TAppStandIn>().Implements<IrApp>();
    }
    testing::ResetApplication();
    SavedKind = DBConnInfo.Kind;
    SetupLoaded = false;
    FreeDescList();
    StartProgram();
    LoginConnectionText = test::PgLoginConnectionText(P);
    Application->CreateForm(BrowForm);
    W = BrowForm;
    App = New<TAppStandIn>(nullptr);
    // Made first: made during the settings load it would install itself over the stand-in.
    QORApp();
    SavedApp = RootEnv->App;
    RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(App));
    W->Show();
    testing::ProcessEvents();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    if (TQORApp* app = QORAppOrNil())
      if (app->ScriptSources) app->ScriptSources->Clear();
    StopProgram();
    testing::ResetApplication();
    // The window took its alias list and the dictionary read through it along; the stand-in,
    // owner of a dictionary made while it was the application object, goes after them.
    FreeDescList();
    RootEnv->App = SavedApp;
    FreeAndNil(App);
    SetupLoaded = false;
    DBConnInfo.Kind = SavedKind;
    IsAdmin = false;
    IsBuiltInUser = false;
  }
  // OK pressed with the name and password; the box a refusal shows is answered and described.
  std::string Attempt(const std::string& User, const std::string& Password, const std::string& Grab = "") {
    W->UserNameComboBox->SetText(User);
    W->PasswordEdit->SetText(Password);
    std::string shown;
    testing::AnswerModal([&shown, Grab](TCustomForm* f) {
      shown = testing::DescribeForm(f);
      if (!Grab.empty()) {
        EXPECT_TRUE(PgLogin::Grab(f, Grab));
      }
      f->SetModalResult(mrOk);
    });
    testing::Click(W->OKBtn);
    testing::ProcessEvents();
    if (testing::PendingAnswers() > 0) testing::ResetApplication();
    return shown;
  }
  static bool Grab(TCustomForm* Form, const std::string& Name) { return qor::Grab(Form, Name); }
  // A setting of the program's own session: the latest login's connection; a program that never
  // reached the server holds no session, so no setting.
  std::string ServerSetting(const std::string& Name) {
    TZConnection* program = test::ProgramUserConnection(P);
    if (!program) return "";
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(program);
    q->SQL()->SetText("SELECT current_setting('" + Name + "', true)");
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }

  TSqlConnectParams P;
  // Goes last: the connections the logins made as each role.
  test::TCachedConnectionsScope Connections;
  TDBKind SavedKind = dbkUnknown;
  test::TDismissRedefinedScripts Redefined;
  TBrowForm* W = nullptr;
  TAppStandIn* App = nullptr;
  IPtr<IrApp> SavedApp;
};

TEST_F(PgLogin, RefusalsWarnAndTheThirdWaitsSevenSeconds) {
  EXPECT_TRUE(Grab(W, "login_demo.png"));
  const std::string first = Attempt("kwt", "неверный", "login_refused.png");
  EXPECT_NE(first.find("Пользователь или пароль не определен!"), std::string::npos) << first;
  EXPECT_EQ(W->FailureCount(), 1);
  // The refused password is gone from its box, which waits for the next one.
  EXPECT_EQ(W->PasswordEdit->GetText(), "");
  EXPECT_TRUE(W->PasswordEdit->Focused());
  EXPECT_EQ(W->UserNameComboBox->GetText(), "kwt");
  EXPECT_EQ(ServerSetting("qor.user_name"), "");
  EXPECT_NE(Attempt("nobody", "x").find("Пользователь или пароль не определен!"), std::string::npos);
  const std::uint64_t before = testing::TestClock().Ticks();
  const std::string third = Attempt("kwt", "KWT", "login_break_in.png");
  EXPECT_NE(third.find("Попытка взлома системы! Послано сообщение Главному системному администратору!"),
            std::string::npos)
      << third;
  EXPECT_EQ(testing::TestClock().Ticks() - before, 7000u);
  // A ";" is never spliced into a connection text: refused as an unknown user, after the wait.
  EXPECT_NE(Attempt("kwt;Password=", "kwt").find("Попытка взлома"), std::string::npos);
  EXPECT_EQ(W->FailureCount(), 4);
  EXPECT_EQ(testing::TestClock().Ticks() - before, 14000u);
  EXPECT_EQ(W->ModalResult(), mrNone);
  EXPECT_TRUE(W->LoginShowing());
  EXPECT_TRUE(App->Runs.empty());
  EXPECT_FALSE(IsAdmin);
}

// A server that cannot be reached: the box says so in Russian only (the client library's English
// line goes to the log), names the key nothing reads, and keeps to an ordinary width; the login
// panel stays.
TEST_F(PgLogin, AnUnreachableServerIsExplainedInRussian) {
  LoginConnectionText = "HostName=127.0.0.1;Port=1;Host=nowhere;Database=qor;User ID=;Password=;Protocol=postgresql";
  int width = 0;
  std::string shown;
  W->UserNameComboBox->SetText("kwt");
  W->PasswordEdit->SetText("kwt");
  testing::AnswerModal([&](TCustomForm* f) {
    shown = testing::DescribeForm(f);
    width = f->Width();
    EXPECT_TRUE(Grab(f, "login_unreachable.png"));
    f->SetModalResult(mrOk);
  });
  testing::Click(W->OKBtn);
  testing::ProcessEvents();
  EXPECT_NE(shown.find("Не удалось подключиться к серверу базы данных (неизвестные ключи строки подключения — Host)"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Сервер базы данных недоступен"), std::string::npos) << shown;
  for (const char* english : {"Cannot connect", "PostgreSQL", "refused", "server"})
    EXPECT_EQ(shown.find(english), std::string::npos) << shown;
  EXPECT_LE(width, 600);
  EXPECT_TRUE(W->LoginShowing());
  EXPECT_EQ(W->FailureCount(), 0);
  EXPECT_TRUE(App->Runs.empty());
}

// The statement trace (DEBUG=Y) sees the user procedure's markers, never the password.
TEST_F(PgLogin, ThePasswordNeverReachesTheTrace) {
  // Her role takes the secret for the test while her hash in the users' table stays that of
  // "sokolova": the server accepts the connection, the procedure is called with the secret and
  // refuses it. The owner sets and restores the role's password on a connection of its own.
  struct TRolePassword {
    explicit TRolePassword(const TSqlConnectParams& P) : Owner(New<TZConnection>(nullptr)) {
      ApplyConnectionText(Owner, test::PgConnectionText(P));
      Owner->Connect();
      Owner->ExecuteDirect("ALTER ROLE sokolova PASSWORD 'sokolova-Тайна'");
    }
    ~TRolePassword() {
      Owner->ExecuteDirect("ALTER ROLE sokolova PASSWORD 'sokolova'");
      Free(Owner);
    }
    TZConnection* Owner;
  } secret(P);
  static std::vector<std::string> traced;
  traced.clear();
  const TDebugProc saved = DebugProc;
  DebugProc = [](const char* Text) { traced.emplace_back(Text); };
  W->UserNameComboBox->SetText("sokolova");
  W->PasswordEdit->SetText("sokolova-Тайна");
  testing::AnswerModalResult(mrOk);
  W->Login();
  DebugProc = saved;
  EXPECT_EQ(W->FailureCount(), 1);
  bool called = false;
  for (const std::string& line : traced) {
    EXPECT_EQ(line.find("Тайна"), std::string::npos) << line;
    called = called || line.find("XP_USER(:UNAME, :UPASS, :ID, :LICNAME)") != std::string::npos;
  }
  EXPECT_TRUE(called) << "the procedure's call was not traced";
}

TEST_F(PgLogin, KwtOpensTheBrowserHalfWithAdministratorRights) {
  // On PostgreSQL the flag of the procedure is never read: "admin" gets no rights.
  W->UserNameComboBox->SetText("admin");
  W->PasswordEdit->SetText("admin");
  W->Login();
  EXPECT_FALSE(IsAdmin);
  EXPECT_FALSE(IsBuiltInUser);
  EXPECT_EQ(Application->Title(), "admin@QOR");
  EXPECT_EQ(ServerSetting("qor.user_name"), "admin");
  ASSERT_EQ(App->Runs, (std::vector<std::string>{".Дерево|дерево_элемент"}));
  App->Runs.clear();
  // The built-in name in any letter case.
  W->UserNameComboBox->SetText("KWT");
  W->PasswordEdit->SetText("kwt");
  W->Login();
  EXPECT_TRUE(IsAdmin);
  EXPECT_TRUE(IsBuiltInUser);
  EXPECT_EQ(Application->Title(), "KWT@QOR");
  EXPECT_EQ(W->Caption(), "KWT@QOR");
  EXPECT_EQ(ServerSetting("qor.user_id"), "3");
  EXPECT_EQ(App->Runs, (std::vector<std::string>{".Дерево|дерево_элемент"}));
  EXPECT_EQ(W->FailureCount(), 0);
}

TEST_F(PgLogin, TheBrowserHalfAfterKwtLogsIn) {
  W->UserNameComboBox->SetText("kwt");
  W->PasswordEdit->SetText("kwt");
  testing::Click(W->OKBtn);
  testing::ProcessEvents();
  EXPECT_EQ(W->Caption(), "kwt@QOR");
  EXPECT_TRUE(IsAdmin);
  EXPECT_FALSE(W->LoginShowing());
  EXPECT_EQ(W->PageControl->PageCount(), 1);
  EXPECT_EQ(W->WindowState(), wsMaximized);
  W->ClockTimerTimer(nullptr);
  EXPECT_EQ(W->GetPanelText(0).size(), 10u);
  W->SetText("Открытие узла Объекты");
  testing::ProcessEvents();
  EXPECT_TRUE(Grab(W, "browser_kwt_maximised.png"));
  W->SizeMenuItemClick(W->FindComponent("SizeMI5"));
  testing::ProcessEvents();
  EXPECT_EQ(W->WindowState(), wsNormal);
  EXPECT_EQ(W->ClientWidth(), 1136);
  EXPECT_EQ(W->ClientHeight(), 640);
  EXPECT_TRUE(Grab(W, "browser_kwt_1136x640.png"));
  // The window menu: the tools, the sizes and the docked window's entry, checked.
  testing::AnswerMenuDismiss();
  W->WinToolMenu->Popup(W->Left() + 40, W->Top() + 60);
  ASSERT_NE(W->WindowMenuItem(Cast<TWinControl>(W->PageControl->Pages(0)->Controls(0))), nullptr);
  EXPECT_TRUE(W->WindowMenuItem(Cast<TWinControl>(W->PageControl->Pages(0)->Controls(0)))->Checked());
}

// The settings load of the login gives the window's system menu one entry per alias of the demo,
// each with the four system commands in the order the load ran them, enabled where the step read
// its table for that alias; the commands of the menu itself stay hidden models.
TEST_F(PgLogin, TheLoginPutsTheAliasesUnderTheSystemMenu) {
  auto* system = Cast<TMenuItem>(W->FindComponent("SystemMI"));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->Parent(), W->WinToolMenu->Items());
  for (const char* name : {"SysValuesMI", "SysScriptsMI", "SysFieldsMI", "SysListsMI"}) {
    auto* cmd = Cast<TMenuItem>(W->FindComponent(name));
    ASSERT_NE(cmd, nullptr) << name;
    EXPECT_FALSE(cmd->Visible()) << name;
  }
  const int models = system->Count();
  W->UserNameComboBox->SetText("kwt");
  W->PasswordEdit->SetText("kwt");
  testing::Click(W->OKBtn);
  testing::ProcessEvents();
  ASSERT_FALSE(W->LoginShowing());
  std::string entries;
  for (int i = models; i < system->Count(); ++i) {
    TMenuItem* e = system->Items(i);
    entries += e->Caption() + "|" + e->Hint() + "|";
    for (int k = 0; k < e->Count(); ++k) entries += e->Items(k)->Caption() + (e->Items(k)->Enabled() ? "+ " : "- ");
    entries += "\n";
  }
  EXPECT_EQ(entries,
            "+ Основные данные |QOR|Значения- Списки+ Поля+ Сценарии+ \n"
            "+ Значения |VALS V+ F- S-|Значения+ Списки+ Поля- Сценарии- \n");
  testing::AnswerMenuDismiss();
  W->WinToolMenu->Popup(W->Left() + 40, W->Top() + 60);
}

// The demo's own connection text: the login fills the empty "User ID=" and "Password=", and each
// user connects as his own role. The server refuses a wrong password or an unknown name at the
// connection already: the login counts and answers that as the procedure's refusal. The accepted
// connection's session user is the role, and only the built-in administrator gets the rights.
// One user per window: once a login is accepted the window shows no login again.
class PgRoleLogin : public PgLogin {
 protected:
  void SetUp() override {
    PgLogin::SetUp();
    if (IsSkipped()) return;
    Text = "HostName=" + P.HostName + ";Port=" + std::to_string(P.Port) + ";Database=" + P.Database +
           ";User ID=;Password=;Protocol=postgresql";
    LoginConnectionText = Text;
  }
  std::string SessionUser(const std::string& User, const std::string& Password) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(GetZConnection(FillLoginPlaceholders(Text, User, Password)));
    q->SQL()->SetText("SELECT session_user || '|' || (SELECT \"UNAME\" FROM sf_session_user())");
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }
  std::string Text;
};

TEST_F(PgRoleLogin, EachUserConnectsAsHisOwnRole) {
  EXPECT_NE(Attempt("petrov", "неверный").find("Пользователь или пароль не определен!"), std::string::npos);
  EXPECT_NE(Attempt("nobody", "x").find("Пользователь или пароль не определен!"), std::string::npos);
  EXPECT_EQ(W->FailureCount(), 2);
  EXPECT_TRUE(App->Runs.empty());
  W->UserNameComboBox->SetText("petrov");
  W->PasswordEdit->SetText("petrov");
  W->Login();
  EXPECT_FALSE(IsAdmin);
  EXPECT_EQ(Application->Title(), "petrov@QOR");
  EXPECT_EQ(SessionUser("petrov", "petrov"), "petrov|petrov");
  EXPECT_EQ(App->Runs, (std::vector<std::string>{".Дерево|дерево_элемент"}));
  EXPECT_EQ(W->FailureCount(), 2);
}

TEST_F(PgRoleLogin, TheBuiltInAdministratorConnectsAsHisOwnRoleWithTheRights) {
  W->UserNameComboBox->SetText("kwt");
  W->PasswordEdit->SetText("kwt");
  W->Login();
  EXPECT_TRUE(IsAdmin);
  EXPECT_EQ(Application->Title(), "kwt@QOR");
  EXPECT_EQ(SessionUser("kwt", "kwt"), "kwt|kwt");
  EXPECT_EQ(App->Runs, (std::vector<std::string>{".Дерево|дерево_элемент"}));
  EXPECT_EQ(W->FailureCount(), 0);
}

TEST_F(PgRoleLogin, ANameTypedInCapitalsConnectsAsTheRole) {
  W->UserNameComboBox->SetText("KWT");
  W->PasswordEdit->SetText("kwt");
  W->Login();
  EXPECT_TRUE(IsAdmin);
  EXPECT_EQ(Application->Title(), "KWT@QOR");
  EXPECT_EQ(SessionUser("KWT", "kwt"), "kwt|kwt");
  EXPECT_EQ(W->FailureCount(), 0);
}

// Every attempt connects with what was typed in it, and only its own connection checks the user
// and loads the settings. An attempt the server lets connect but the user procedure refuses (a
// role the program does not know, the owner), or one the server refuses (a mistyped password),
// leaves no connection behind: petrov, next in the same window, is checked and served as himself
// and never on the session of the attempt before him.
class PgRoleLoginAfterRefusal : public PgRoleLogin, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    if (!Probe.empty() && !IsSkipped()) {
      test::FreeCachedConnection(FillLoginPlaceholders(Text, Probe, Probe));
      Owner()->ExecuteDirect("DROP ROLE IF EXISTS " + Probe);
    }
    PgLogin::TearDown();
  }
  TZAbstractConnection* Owner() { return GetZConnection(test::PgConnectionText(P)); }
  static std::string SessionUserOf(TZAbstractConnection* C) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(C);
    q->SQL()->SetText("SELECT session_user");
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }
  static std::vector<std::string> Cached() {
    std::vector<std::string> texts;
    if (TStringList* list = ConnectionList())
      for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Strings(i));
    return texts;
  }
  std::string Probe;
};

TEST_P(PgRoleLoginAfterRefusal, TheNextUserIsCheckedAndServedOnHisOwnConnection) {
  const std::string first = GetParam();
  std::string user = first, password = first;
  if (first == "probe") {
    // A role that may connect and read the settings, but that no program user answers to.
    Probe = "login_probe_" + std::to_string(::getpid());
    user = password = Probe;
    Owner()->ExecuteDirect("DROP ROLE IF EXISTS " + Probe);
    Owner()->ExecuteDirect("CREATE ROLE " + Probe + " LOGIN PASSWORD '" + Probe + "' IN ROLE qor_users");
  } else if (first == "owner") {
    user = P.User;
    password = P.Password;
  } else {
    password = "неверный";
  }
  const std::vector<std::string> before = Cached();
  EXPECT_NE(Attempt(user, password).find("Пользователь или пароль не определен!"), std::string::npos);
  EXPECT_EQ(W->FailureCount(), 1);
  EXPECT_FALSE(SetupLoaded);
  // Nothing of the refused attempt stays cached for a later one to find.
  EXPECT_EQ(Cached(), before);

  W->UserNameComboBox->SetText("petrov");
  W->PasswordEdit->SetText("petrov");
  W->Login();
  EXPECT_EQ(Application->Title(), "petrov@QOR");
  EXPECT_FALSE(IsAdmin);
  EXPECT_EQ(App->Runs, (std::vector<std::string>{".Дерево|дерево_элемент"}));
  EXPECT_TRUE(SetupLoaded);
  ASSERT_NE(W->ActiveQuery()->Connection(), nullptr);
  EXPECT_EQ(SessionUserOf(W->ActiveQuery()->Connection()), "petrov");
  // The one connection the login made is petrov's: the settings came through it.
  int made = 0;
  for (int i = 0; i < ConnectionList()->Count(); ++i) {
    if (std::find(before.begin(), before.end(), ConnectionList()->Strings(i)) != before.end()) continue;
    ++made;
    EXPECT_EQ(SessionUserOf(Cast<TZAbstractConnection>(ConnectionList()->Objects(i))), "petrov");
  }
  EXPECT_EQ(made, 1);
}

INSTANTIATE_TEST_SUITE_P(FirstAttempt, PgRoleLoginAfterRefusal, ::testing::Values("probe", "owner", "petrov"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           const std::string n = I.param;
                           return n == "probe" ? std::string("UnknownRole")
                                               : n == "owner" ? std::string("OwnerRole") : std::string("MistypedPassword");
                         });

}  // namespace
}  // namespace qor
