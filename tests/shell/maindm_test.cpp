// The main data module's transaction and version control with scripted answers, and the options
// form with its timers on the test clock.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/rtl/files.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/wait.h"
#include "tests/shell/grab.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"
#include "shell/qorshellinit.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/testing/handlers.h"
#include "platform/rtl/sqlerror.h"

namespace qor {
namespace {

// The main window as far as the timers and the refreshes reach it: the messages it gets.
class TMsgForm : public TForm {
  QOR_CLASS(TMsgForm, TForm)
  using TForm::TForm;
  void WndProc(TMessage& M) override {
    if (M.Msg >= WM_QOR_REFRESHTREE && M.Msg <= WM_QOR_AUTOSAVE) Got.push_back(int(M.Msg));
    TForm::WndProc(M);
  }
  std::vector<int> Got;
};

// A list whose row's own write fails, when asked, as a server's refusal of the row would.
class TListDataSet : public TMemDataSet {
  QOR_CLASS(TListDataSet, TMemDataSet)
  using TMemDataSet::TMemDataSet;
  std::function<void()> RefuseWrite;

 protected:
  void InternalPost() override {
    if (RefuseWrite) RefuseWrite();
    TMemDataSet::InternalPost();
  }
};

// Answers the next message box with the button and records its text.
using test::AnswerBox;

class MainModule : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TMsgForm>();
    }
    testing::ResetApplication();
    StartProgram();
    Main = New<TMsgForm>(Application, 0);
    Application->SetMainForm(Main);
    Main->Show();
    Application->CreateForm(OpForm);
    DM = MainDM;
    Trn = RootEnv->TrnCtrl.get();
    Ver = RootEnv->VerCtrl.get();
  }
  void TearDown() override {
    EXPECT_EQ(testing::PendingAnswers(), 0);
    StopProgram();
    testing::ResetApplication();
  }
  // A list of one row (1, "Один") with an edit box on its name in the main window.
  TListDataSet* NameList() {
    auto* ds = New<TListDataSet>(Main);
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 30);
    ds->CreateDataSet();
    ds->AppendRowValues({Variant(1), Variant("Один")});
    ds->First();
    auto* source = New<TDataSource>(Main);
    source->SetDataSet(ds);
    auto* edit = New<TDBEdit>(Main);
    edit->SetParent(Main);
    edit->SetDataSource(source);
    edit->SetDataField("NAME");
    return ds;
  }
  TMsgForm* Main = nullptr;
  TMainDM* DM = nullptr;
  IrTrnCtrl* Trn = nullptr;
  IrVerCtrl* Ver = nullptr;
};

TEST_F(MainModule, TransactionStateDrivesTheActions) {
  EXPECT_FALSE(DM->CommitAction->Enabled());
  EXPECT_FALSE(DM->CommitAction->Visible()) << "saving is automatic at start";
  EXPECT_FALSE(DM->RollbackAction->Enabled());
  EXPECT_TRUE(DM->VerCtrlAction->Enabled());
  EXPECT_TRUE(Ver->GetActive());
  EXPECT_FALSE(Trn->GetActive()) << "the options save automatically";
  // Commit and rollback with nothing pending do nothing, ask nothing and answer False.
  EXPECT_FALSE(Trn->Commit());
  EXPECT_FALSE(Trn->Rollback());
  Trn->SetInTransaction(true);
  EXPECT_TRUE(DM->CommitAction->Enabled());
  EXPECT_TRUE(DM->RollbackAction->Enabled());
  EXPECT_FALSE(DM->VerCtrlAction->Enabled());
  // Version control cannot change while changes are pending.
  std::string text;
  AnswerBox(mrOk, &text);
  EXPECT_FALSE(Ver->TurnOn());
  EXPECT_NE(text.find("Необходимо сохранить или отменить сделанные изменения!"), std::string::npos) << text;
  EXPECT_TRUE(DM->VerCtrlAction->Checked());
  Trn->SetInTransaction(false);
  EXPECT_TRUE(Ver->TurnOn());
  EXPECT_FALSE(Ver->GetActive());
  EXPECT_TRUE(Ver->TurnOff());
  EXPECT_TRUE(Ver->GetActive());
}

TEST_F(MainModule, CloseAllWithCancelKeepsEverythingPending) {
  Trn->SetInTransaction(true);
  std::string text;
  AnswerBox(mrCancel, &text);
  DM->CloseAllActionExecute(nullptr);
  EXPECT_NE(text.find("Сохранить изменения?"), std::string::npos) << text;
  EXPECT_TRUE(DM->CommitAction->Enabled());
  // Nothing pending: the question is whether to close.
  Trn->SetInTransaction(false);
  AnswerBox(mrNo, &text);
  DM->CloseAllActionExecute(nullptr);
  EXPECT_NE(text.find("Закрыть все окна?"), std::string::npos) << text;
}

TEST_F(MainModule, CommitFromTheMenuAsksAndTheAnswerNoKeepsIt) {
  Trn->SetInTransaction(true);
  std::string text;
  AnswerBox(mrNo, &text);
  DM->CommitAction->Execute();
  EXPECT_NE(text.find("Сохранить изменения?"), std::string::npos) << text;
  EXPECT_TRUE(DM->CommitAction->Enabled());
  AnswerBox(mrNo, &text);
  DM->RollbackAction->Execute();
  EXPECT_NE(text.find("Отменить изменения?"), std::string::npos) << text;
  EXPECT_TRUE(DM->RollbackAction->Enabled());
  // Showing the commit action with changes pending saves as the action does: it asks.
  AnswerBox(mrNo, &text);
  Trn->SetShown(true);
  EXPECT_NE(text.find("Сохранить изменения?"), std::string::npos) << text;
  EXPECT_TRUE(DM->CommitAction->Visible());
}

// Closing asks only for a row that holds a change: a row opened and left as it was (a cell
// opened, a refused paste or insert, a new row not typed into) is given up without a question.
TEST_F(MainModule, ClosingAsksOnlyForARowThatHoldsAChange) {
  TMemDataSet* ds = NameList();
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "a new row" : "a row in edit");
    if (insert) ds->Append();
    else ds->Edit();
    EXPECT_TRUE(DM->SaveBeforeClosing(Main, false));
    EXPECT_EQ(int(ds->State()), int(dsBrowse));
    EXPECT_EQ(ds->RecordCount(), 1);
  }
  // A change is asked about; "Нет" gives it up.
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Два");
  std::string question;
  AnswerBox(mrNo, &question);
  EXPECT_TRUE(DM->SaveBeforeClosing(Main, false));
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Один");
}

// A box holding text its field refuses is a change too: the question comes, and "Нет" gives the
// text up (it does not stop the closing with the field's error).
TEST_F(MainModule, ClosingAsksForTextTheFieldRefuses) {
  auto* ds = New<TMemDataSet>(Main);
  ds->FieldDefs()->Add("DAY", ftDate);
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("DAY")->SetAsString("01.02.2024");
  ds->Post();
  ds->First();
  const std::string day = ds->FieldByName("DAY")->AsString();
  auto* source = New<TDataSource>(Main);
  source->SetDataSet(ds);
  auto* edit = New<TDBEdit>(Main);
  edit->SetParent(Main);
  edit->SetDataSource(source);
  edit->SetDataField("DAY");
  Main->Show();
  edit->SetFocus();
  edit->SelectAll();
  qor::testing::TypeText(edit, "99.99.2024");
  ASSERT_EQ(int(ds->State()), int(dsEdit));
  std::string question;
  AnswerBox(mrNo, &question);
  EXPECT_TRUE(DM->SaveBeforeClosing(Main, false));
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_EQ(int(ds->State()), int(dsBrowse));
  EXPECT_EQ(ds->FieldByName("DAY")->AsString(), day);
}

// "Да" on closing posts the row; a row the server refuses for want of rights is given up with the
// refusal's words (no answer could save it: it is not offered again, the closing goes on); a row
// refused for its values stays with the user to mend, the window open.
TEST_F(MainModule, ARowTheServerRefusesForRightsIsGivenUpWithTheRefusal) {
  TListDataSet* ds = NameList();
  std::string state = "42501";
  // The row's own write fails as the server's refusal of it would.
  ds->RefuseWrite = [&state] {
    throw ESqlError(state == "42501" ? "Недостаточно прав: права доступа назначает только администратор"
                                     : "Значение не подходит",
                    state);
  };
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Два");
  std::string question, told;
  AnswerBox(mrYes, &question);
  AnswerBox(mrOk, &told);
  EXPECT_TRUE(DM->SaveBeforeClosing(Main, false));
  EXPECT_NE(question.find("Сохранить изменения?"), std::string::npos) << question;
  EXPECT_NE(told.find("права доступа назначает только администратор"), std::string::npos) << told;
  EXPECT_EQ(int(ds->State()), int(dsBrowse));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Один");
  EXPECT_TRUE(DM->SaveBeforeClosing(Main, false)) << "asked again";

  state = "23514";
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Три");
  AnswerBox(mrYes, &question);
  AnswerBox(mrOk, &told);
  EXPECT_FALSE(DM->SaveBeforeClosing(Main, false));
  EXPECT_NE(told.find("Ошибка сохранения"), std::string::npos) << told;
  EXPECT_EQ(int(ds->State()), int(dsEdit));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Три");
  ds->Cancel();

  // A handler's own refusal for rights is the handler's, before the write (BeforePost) or after
  // the write failed for its values (OnPostError): the row stays with the user, the window open.
  auto refuse = [] { throw ESqlError("Недостаточно прав: журнал читает только администратор", "42501"); };
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "BeforePost" : "OnPostError");
    if (before) {
      ds->RefuseWrite = {};
      ds->BeforePost = test::Handler<TDataSetNotifyEvent>([&](TDataSet*) { refuse(); });
    } else {
      ds->RefuseWrite = [] { throw ESqlError("Значение не подходит", "23514"); };
      ds->OnPostError =
          test::Handler<TDataSetErrorEvent>([&](TDataSet*, EDatabaseError&, TDataAction&) { refuse(); });
    }
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("Четыре");
    AnswerBox(mrYes, &question);
    AnswerBox(mrOk, &told);
    EXPECT_FALSE(DM->SaveBeforeClosing(Main, false));
    EXPECT_NE(told.find("журнал читает только администратор"), std::string::npos) << told;
    EXPECT_EQ(int(ds->State()), int(dsEdit));
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Четыре");
    ds->BeforePost = TDataSetNotifyEvent();
    ds->Cancel();
  }
}

TEST_F(MainModule, HelpActionOpensTheHelpFileWhenThereIsOne) {
  test::TRecordingLauncher launcher;
  const std::string saved = Application->HelpFile;
  Application->HelpFile = "no-such-help.chm";
  DM->HelpAction->Execute();
  EXPECT_TRUE(launcher.Opened.empty());
  // The program's own binary stands for a help file that exists.
  Application->HelpFile = ExpandFileName(Application->ExeName());
  DM->HelpAction->Execute();
  EXPECT_EQ(launcher.Opened, std::vector<std::string>{Application->HelpFile});
  Application->HelpFile = saved;
}

TEST_F(MainModule, CommitTextFollowsTheServer) {
  struct {
    const char* In;
    bool MSSQL;
    const char* Out;
  } rows[] = {
      {"while @@trancount > 0 commit transaction EXEC XP_AFTER_SAVE_TRAN", false, "COMMIT "},
      {"WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION", false, "COMMIT"},
      {"exec xp_after_save_tran", false, ""},
      {"while @@trancount > 0 commit transaction EXEC XP_AFTER_SAVE_TRAN", true,
       "while @@trancount > 0 commit transaction EXEC XP_AFTER_SAVE_TRAN"},
  };
  for (auto& r : rows) EXPECT_EQ(TMainDM::CommitTextFor(r.In, r.MSSQL), r.Out) << r.In;
}

TEST_F(MainModule, OptionsLoadApplyAndTheTimersFire) {
  TOpForm* op = OpForm;
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->Caption(), "Параметры");
  EXPECT_EQ(op->Color(), TColor(16250312));
  EXPECT_TRUE(op->Autosave());
  EXPECT_EQ(op->AutosaveConfirmCB->State(), cbUnchecked);
  EXPECT_EQ(op->RefreshTreeCB->State(), cbUnchecked);
  EXPECT_EQ(op->RefreshLookupsCB->State(), cbUnchecked);
  for (TTimer* t : {op->RefreshTreeTimer, op->RefreshLookupsTimer, op->AutosaveTimer}) EXPECT_FALSE(t->Enabled());
  // The intervals of the items; outside 1..5 no timer.
  const std::pair<int, std::uint32_t> intervals[] = {{-1, 0},      {0, 0},       {1, 60000}, {2, 300000},
                                                      {3, 600000}, {4, 1800000}, {5, 3600000}, {6, 0}};
  for (auto [index, ms] : intervals) EXPECT_EQ(OptionInterval(index), ms) << index;

  op->RefreshTreeRG->SetItemIndex(1);
  op->RefreshLookupsRG->SetItemIndex(2);
  op->AutosaveRG->SetItemIndex(5);
  op->OkBtnClick(nullptr);
  EXPECT_TRUE(op->RefreshTreeTimer->Enabled());
  EXPECT_EQ(op->RefreshTreeTimer->Interval(), 60000u);
  EXPECT_EQ(op->RefreshLookupsTimer->Interval(), 300000u);
  EXPECT_EQ(op->AutosaveTimer->Interval(), 3600000u);
  testing::TestClock().Advance(60000);
  FireDueTimers();
  EXPECT_EQ(Main->Got, (std::vector<int>{11064}));
  testing::TestClock().Advance(240000);
  FireDueTimers();
  EXPECT_EQ(Main->Got, (std::vector<int>{11064, 11064, 11064, 11064, 11064, 11065}));

  // Cancel shows the load table again; the timers keep what the last OK gave them.
  op->AutosaveRG->SetItemIndex(3);
  op->CancelBtnClick(nullptr);
  EXPECT_EQ(op->AutosaveRG->ItemIndex(), 0);
  EXPECT_TRUE(op->AutosaveTimer->Enabled());
  op->OkBtnClick(nullptr);
  EXPECT_FALSE(op->AutosaveTimer->Enabled());
  EXPECT_FALSE(op->RefreshTreeTimer->Enabled());

  // The confirmation box: grayed asks, unchecked does not; a grayed refresh box refreshes nothing.
  op->AutosaveConfirmCB->SetState(cbGrayed);
  EXPECT_TRUE(op->ConfirmAutosave());
  op->RefreshTreeCB->SetState(cbGrayed);
  EXPECT_FALSE(op->RefreshTreeOnSave());
  // Manual saving shows the commit action.
  op->AutosaveCB->SetState(cbUnchecked);
  op->OkBtnClick(nullptr);
  EXPECT_TRUE(DM->CommitAction->Visible());
  EXPECT_TRUE(Trn->GetActive());
}

// The refreshes after a save are posted: a save made inside a card (a modal form) reaches the main
// window once the card's wait ends, in order, each once, never under the card.
TEST_F(MainModule, TheRefreshAfterASaveWaitsForTheCard) {
  OpForm->RefreshTreeCB->SetState(cbChecked);
  OpForm->RefreshLookupsCB->SetState(cbChecked);
  TForm* card = New<TForm>(Application, 0);
  card->Show();
  {
    const TWait hold(card);
    // The rollback's refresh (a rollback asked for by no action asks nothing).
    DM->RollbackActionExecute(DM);
    Application->ProcessMessages();
    EXPECT_TRUE(Main->Got.empty());
  }
  Application->ProcessMessages();
  EXPECT_EQ(Main->Got, (std::vector<int>{int(WM_QOR_REFRESHLOOKUPS), int(WM_QOR_REFRESHTREE)}));
  Application->ProcessMessages();
  EXPECT_EQ(Main->Got.size(), 2u);
  card->Free();
}

TEST_F(MainModule, TickBeforeTheMainWindowHasAHandleDoesNothing) {
  Application->SetMainForm(nullptr);
  OpForm->AutosaveTimerTimer(nullptr);
  auto* hidden = New<TMsgForm>(Application, 0);
  Application->SetMainForm(hidden);
  ASSERT_FALSE(hidden->HandleAllocated());
  OpForm->RefreshTreeTimerTimer(nullptr);
  EXPECT_TRUE(hidden->Got.empty());
  EXPECT_TRUE(Main->Got.empty());
}

TEST_F(MainModule, OptionsDialogGrabbed) {
  Main->Hide();
  OpForm->Show();
  EXPECT_TRUE(testing::SaveFormImage(OpForm, "options_form.png"));
}

}  // namespace
}  // namespace qor
