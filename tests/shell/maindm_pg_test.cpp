// The main data module against the test cluster's demo database: the alias transaction of the
// demo list "клиенты" committed, rolled back or kept pending through the module's actions with
// scripted answers, and the data layer's own commit through the environment.

#include <gtest/gtest.h>

#include <string>

#include "core/qorcls.h"
#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qordblists.h"
#include "data/qorzeos.h"
#include "data/qorzeossetup.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"
#include "shell/qorshellinit.h"
#include "tests/data/connfixtures.h"
#include "tests/data/demosetup.h"
#include "tests/shell/pgbrowserbase.h"
#include "tests/sql/pgenv.h"
#include "tests/shell/grab.h"

namespace qor {
namespace {

using test::AnswerBox;

class PgMainModule : public ::testing::Test {
 protected:
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<test::TAliasListOwner>().Implements<IAliasListRef>();
    }
    testing::ResetApplication();
    StartProgram();
    Application->CreateForm(OpForm);
    Owner = test::LoadDemoSetup(P, SavedKind);
    Desc = Owner->List->FindItem("QOR")->GetConnDesc();
    // The program's own connection, as kwt's role: the load opened it.
    Conn = GetZConnection(test::PgUserConnectionText(P));
    Check = New<TZConnection>(nullptr);
    ApplyConnectionText(Check, test::PgConnectionText(P));
    Check->Connect();
    Original = Name(1);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    try {
      if (Conn && Conn->InTransaction()) Conn->Rollback();
    } catch (const Exception&) {
      Conn->Reconnect();  // a test that failed after ending the session
    }
    if (Check) Check->ExecuteDirect("UPDATE clients SET name = '" + Original + "' WHERE id = 1");
    FreeAndNil(Check);
    test::UnloadDemoSetup(Owner, SavedKind);
    StopProgram();
    testing::ResetApplication();
  }
  std::string Name(int Id) {
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Check);
    q->SQL()->SetText("SELECT name FROM clients WHERE id = " + std::to_string(Id));
    q->Open();
    return q->Fields()->Fields(0)->AsString();
  }
  void KillConnSession() { test::KillUserSession(Conn, P); }
  // A pending change of client 1 in the alias's transaction, through the list's own procedure
  // (the user's role writes no table directly).
  void EditPending(const std::string& NewName) {
    Desc->StartTransaction();
    Conn->ExecuteDirect("SELECT fp_clients_u(id, id, '" + NewName + "', code, kindid) FROM clients WHERE id = 1");
  }

  TSqlConnectParams P;
  // Goes last: the connections the test made.
  test::TCachedConnectionsScope Connections;
  test::TDismissRedefinedScripts Redefined;
  TDBKind SavedKind = dbkUnknown;
  test::TAliasListOwner* Owner = nullptr;
  TConnDesc* Desc = nullptr;
  TZConnection* Conn = nullptr;
  TZConnection* Check = nullptr;
  std::string Original;
};

TEST_F(PgMainModule, ActionsCommitRollbackOrKeepThePendingEdit) {
  ASSERT_NE(Desc, nullptr);
  ASSERT_NE(Conn, nullptr);
  // The settings load made the alias list; the environment's control is still the module's.
  EXPECT_EQ(RootEnv->TrnCtrl.get(), MainDM->TrnCtrl());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_FALSE(MainDM->TrnCtrl()->Commit()) << "nothing to commit";
  OpForm->AutosaveCB->SetChecked(false);  // manual saving: the user commits
  EditPending("Изменённый клиент");
  EXPECT_TRUE(MainDM->CommitAction->Enabled()) << "the alias transaction enables the commit action";
  EXPECT_FALSE(MainDM->TrnCtrl()->Commit()) << "the data layer's commit in the manual mode waits for the user";

  // Close all, Cancel: everything stays pending.
  AnswerBox(mrCancel);
  MainDM->CloseAllActionExecute(nullptr);
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  EXPECT_TRUE(Conn->InTransaction());
  EXPECT_EQ(Name(1), Original);

  // Rollback from the menu, Yes: the edit is gone.
  AnswerBox(mrYes);
  MainDM->RollbackAction->Execute();
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), Original);

  // Commit from the menu, Yes: the edit is kept.
  EditPending("Изменённый клиент");
  std::string text;
  AnswerBox(mrYes, &text);
  MainDM->CommitAction->Execute();
  EXPECT_NE(text.find("Сохранить изменения?"), std::string::npos);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), "Изменённый клиент");
}

// The server ends the session between the user's edit and "Сохранить": the module must say
// that nothing was saved (the list is read anew), never report a commit that found nothing.
TEST_F(PgMainModule, SavingAfterALostConnectionSaysNothingWasSaved) {
  ASSERT_NE(Desc, nullptr);
  OpForm->AutosaveCB->SetChecked(false);
  EditPending("Потерянное изменение");
  KillConnSession();
  ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "the user can still try to save";
  std::string warning;
  AnswerBox(mrYes);
  AnswerBox(mrOk, &warning);
  try {
    MainDM->CommitAction->Execute();
    ADD_FAILURE() << "the save reported success";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Message()).find(test::LostText), std::string::npos) << e.Message();
    // Told once: the failure goes on to the exception hook, which says nothing more.
    try {
      Application->HandleException(Application);
    } catch (...) {
    }
    EXPECT_TRUE(testing::TakeFailures().empty()) << "the loss was told a second time";
  }
  EXPECT_NE(warning.find("Ошибка сохранения"), std::string::npos) << warning;
  EXPECT_NE(warning.find(test::LostText), std::string::npos) << warning;
  EXPECT_EQ(Name(1), Original);
  EXPECT_FALSE(MainDM->CommitAction->Enabled()) << "nothing is pending any more";
  // The connection is back: the next edit is saved as usual.
  EditPending("Сохранённое изменение");
  AnswerBox(mrYes);
  MainDM->CommitAction->Execute();
  EXPECT_EQ(Name(1), "Сохранённое изменение");
}

TEST_F(PgMainModule, RollingBackALostTransactionBringsTheConnectionBack) {
  ASSERT_NE(Desc, nullptr);
  OpForm->AutosaveCB->SetChecked(false);
  EditPending("Потерянное изменение");
  KillConnSession();
  AnswerBox(mrYes);
  MainDM->RollbackAction->Execute();
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EditPending("Сохранённое изменение");
  AnswerBox(mrYes);
  MainDM->CommitAction->Execute();
  EXPECT_EQ(Name(1), "Сохранённое изменение");
}

TEST_F(PgMainModule, DataLayersCommitAsksNothingAndCommitsOnce) {
  ASSERT_NE(Desc, nullptr);
  OpForm->AutosaveCB->SetChecked(true);  // automatic saving: the data layer commits
  EditPending("Сохранено без вопроса");
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  Desc->Commit();
  EXPECT_EQ(testing::PendingAnswers(), 0);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), "Сохранено без вопроса");
}

// Closing the main window with manual saving and an edit pending. "Нет" undoes the edit; a commit
// the server refuses keeps the window open with the error; "Да" commits the alias's transaction
// and the window goes. A second connection reads what the server kept.
TEST_F(PgMainModule, ClosingTheWindowSavesOrUndoesThePendingEdit) {
  ASSERT_NE(Desc, nullptr);
  OpForm->AutosaveCB->SetChecked(false);
  Application->CreateForm(BrowForm);
  TWeakRef window(BrowForm);
  BrowForm->Show();

  EditPending("Закрыто без сохранения");
  AnswerBox(mrNo);
  EXPECT_TRUE(BrowForm->CloseQuery());
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), Original);

  // A commit the server refuses: a deferred check of the transaction's own fails at COMMIT. Its
  // table is a temporary one, which a program role may make only when the owner lends it the right,
  // and its trigger is in plpgsql, which the owner lends the same way.
  const std::string temporary = " TEMPORARY ON DATABASE \"" + P.Database + "\" ";
  Check->ExecuteDirect("GRANT" + temporary + "TO kwt");
  Check->ExecuteDirect("GRANT USAGE ON LANGUAGE plpgsql TO kwt");
  test::TAtEnd takeBack{[&] {
    Check->ExecuteDirect("REVOKE" + temporary + "FROM kwt");
    Check->ExecuteDirect("REVOKE USAGE ON LANGUAGE plpgsql FROM kwt");
  }};
  EditPending("Отклонено сервером");
  Conn->ExecuteDirect("CREATE TEMP TABLE close_probe (x integer)");
  Conn->ExecuteDirect(
      "CREATE FUNCTION pg_temp.close_refuse() RETURNS trigger LANGUAGE plpgsql AS "
      "$$BEGIN RAISE EXCEPTION 'Проба: сохранение отклонено'; END$$");
  Conn->ExecuteDirect(
      "CREATE CONSTRAINT TRIGGER close_refuse AFTER INSERT ON close_probe DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION pg_temp.close_refuse()");
  Conn->ExecuteDirect("INSERT INTO close_probe VALUES (1)");
  std::string error;
  AnswerBox(mrYes);
  AnswerBox(mrOk, &error);
  BrowForm->Close();
  EXPECT_NE(error.find("Ошибка сохранения"), std::string::npos) << error;
  EXPECT_NE(error.find("Проба: сохранение отклонено"), std::string::npos) << error;
  ASSERT_NE(window.Get(), nullptr) << "the window stays open";
  EXPECT_TRUE(BrowForm->Visible());
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), Original);

  EditPending("Закрыто с сохранением");
  AnswerBox(mrYes);
  BrowForm->Close();
  testing::ProcessEvents();
  EXPECT_EQ(window.Get(), nullptr) << "the window went";
  EXPECT_EQ(testing::PendingAnswers(), 0);
  EXPECT_FALSE(Conn->InTransaction());
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Name(1), "Закрыто с сохранением");
}

// With saving left to the user, a list read that the server refuses runs inside his open
// transaction. The refusal reaches the user, and his unsaved edit is still there to be saved: the
// read was undone alone (a failed statement would otherwise spoil the whole transaction, and the
// save would find nothing to keep). Refused before any row, in the middle of the rows, and by a
// list's read again (F9).
TEST_F(PgMainModule, ARefusedReadKeepsTheUnsavedEdit) {
  ASSERT_NE(Desc, nullptr);
  OpForm->AutosaveCB->SetChecked(false);
  struct TCase {
    const char* What;
    const char* Sql;
    bool Refresh;  // opened with "NAME" first, then read again in the refused order
  };
  const TCase cases[] = {
      {"open", "SELECT * FROM fp_clients(NULL, 'STATUS')", false},
      {"after rows", "SELECT g, sf_order_clause(CASE WHEN g < 3 THEN 'id' ELSE 'STATUS' END, ARRAY['id']) "
                     "FROM generate_series(1, 5) AS g", false},
      {"refresh", "SELECT * FROM fp_clients(NULL, :ORD)", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string edited = std::string("Не потерян: ") + c.What;
    EditPending(edited);
    TAutoFree<TZQuery> q(New<TZQuery>(nullptr));
    q->SetConnection(Conn);
    q->SQL()->SetText(c.Sql);
    try {
      if (c.Refresh) {
        q->ParamByName("ORD")->SetAsString("NAME");
        q->Open();
        q->ParamByName("ORD")->SetAsString("STATUS");
        q->Refresh();
      } else {
        q->Open();
      }
      ADD_FAILURE() << "the server took the read";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.Message()).find("Неверный порядок сортировки: STATUS"), std::string::npos)
          << e.Message();
    }
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_TRUE(MainDM->CommitAction->Enabled()) << "the edit is still waiting to be saved";
    // The transaction goes on: another read, then the save keeps the edit.
    TAutoFree<TZQuery> next(New<TZQuery>(nullptr));
    next->SetConnection(Conn);
    next->SQL()->SetText("SELECT \"NAME\" FROM fp_clients('id = 1', NULL)");
    next->Open();
    EXPECT_EQ(next->Fields()->Fields(0)->AsString(), edited);
    AnswerBox(mrYes);
    MainDM->CommitAction->Execute();
    EXPECT_EQ(testing::PendingAnswers(), 0);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Name(1), edited);
  }
}

}  // namespace
}  // namespace qor
