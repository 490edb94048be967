// The main window on the test cluster's demo database as the shell's Pg suites start it: the
// program started, the browser form shown at its login, an owner's connection of its own for the
// checks and restores; what the program and the checks made is freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/qorcls.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "data/qordblists.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/testing.h"
#include "tests/shell/grab.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "shell/qormainf.h"
#include "shell/qoropf.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/extctrls.h"
#include "shell/qorshellinit.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"

namespace qor::test {

// Runs at the end of a test's scope, failed or not (the database keeps what a test made).
struct TAtEnd {
  std::function<void()> Run;
  ~TAtEnd() {
    try {
      Run();
    } catch (...) {
    }
  }
};


class PgBrowserBase : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    qor::testing::ResetApplication();
    SavedKind = DBConnInfo.Kind;
    SetupLoaded = false;
    FreeDescList();
    StartProgram();
    LoginConnectionText = PgLoginConnectionText(P);
    Application->CreateForm(BrowForm);
    QORApp();
    BrowForm->Show();
    qor::testing::ProcessEvents();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (const std::string& f : qor::testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(qor::testing::PendingAnswers(), 0);
    if (TQORApp* app = QORAppOrNil()) {
      while (app->LastRoot()) app->LastRoot()->Free();
      if (app->ScriptSources) app->ScriptSources->Clear();
    }
    StopProgram();
    qor::testing::ResetApplication();
    FreeDescList();
    SetupLoaded = false;
    DBConnInfo.Kind = SavedKind;
    IsAdmin = false;
    IsBuiltInUser = false;
    FreeAndNil(FOwnerConn);
  }
  // The owner's connection of the checks and the restores: its own, never one the program uses.
  TZConnection* OwnerConn() const {
    if (!FOwnerConn) {
      FOwnerConn = New<TZConnection>(nullptr);
      ApplyConnectionText(FOwnerConn, PgConnectionText(P));
      FOwnerConn->Connect();
    }
    return FOwnerConn;
  }
  // One value the owner's connection reads (the first column of the first row; "-" for none).
  std::string Read(const std::string& SQL) const {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(OwnerConn());
    q->SQL()->SetText(SQL);
    q->Open();
    return q->Eof() ? std::string("-") : q->Fields()->Fields(0)->AsString();
  }
  void Exec(const std::string& SQL) const {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(OwnerConn());
    q->SQL()->SetText(SQL);
    q->ExecSQL();
  }
  // Logs in at the browser form's login as User, whose password is his name.
  void LogIn(const std::string& User) {
    BrowForm->UserNameComboBox->SetText(User);
    BrowForm->PasswordEdit->SetText(User);
    BrowForm->Login();
    qor::testing::ProcessEvents();
  }

  // "Обновлять дерево" and "Обновлять справочники" at "1 мин", as the options dialog's OK sets them.
  static void RefreshEveryMinute() {
    OpForm->RefreshTreeRG->SetItemIndex(1);
    OpForm->RefreshLookupsRG->SetItemIndex(1);
    OpForm->OkBtnClick(nullptr);
  }
  // A minute passes: the timers due fire.
  static void PassAMinute() {
    qor::testing::TestClock().Advance(60 * 1000);
    qor::testing::ProcessEvents();
  }

  TSqlConnectParams P;
  // Goes last: the connections the logins and the checks made.
  TCachedConnectionsScope Connections;
  TDBKind SavedKind = dbkUnknown;
  TDismissRedefinedScripts Redefined;
  mutable TZConnection* FOwnerConn = nullptr;
};

}  // namespace qor::test
