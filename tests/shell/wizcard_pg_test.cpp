// The document card on the test cluster's demo database, as the clerk petrov: an incoming letter
// whose registration he is asked to answer, opened in the card over the card modules that follow
// the opened document ("ObjDM.ObjDS"). The operations panel and its pages, the acknowledgement of
// reading, the answer leading to the next state with its letters (read back from a second
// connection), the answer taken back, the proposed recipient's double click, the default
// recipients, the menu state, and a letter the server refuses undoing the whole transition.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QWidget>

#include <deque>
#include <iostream>
#include <filesystem>

#include "controls/qordbgrids.h"
#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "platform/db/db.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/msgboxflags.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/testing.h"
#include "script/qorroutines.h"
#include "shell/qormcarddm.h"
#include "shell/qorwizmcardf.h"
#include "tests/controls/pgfixture.h"

namespace qor::test {
namespace {

class TCardParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TCardParams, TInterfacedObject)
  std::string OpenCardEvent;  // empty: no such key
  std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) override {
    return Section == "Confirm" && Name == "OpenCardEvent" && !OpenCardEvent.empty() ? OpenCardEvent : Default;
  }
  std::string GetValue(const std::string&) override { return {}; }
  std::int32_t ReadInteger(const std::string&, const std::string&, std::int32_t Default) override { return Default; }
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// The card as the workflow administrator kwt (the lists' default user).
class PgWizCardAdmin : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories("grabs");
    SavedParams = RootEnv->Params;
    Params = IPtr<TCardParams>(New<TCardParams>());
    RootEnv->Params = IPtr<IrParams>(Params.get());
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Questions.push_back(Text);
      if (Answers.empty()) return IDCANCEL;
      const int a = Answers.front();
      Answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetMessageBoxHandler(SavedBox);
    RootEnv->Params = SavedParams;
    FreeAndNil(Card);
    while (!Modules.empty()) {
      Modules.back()->Free();
      Modules.pop_back();
    }
    PgListFixture::TearDown();
  }
  // Every document a test touched back as the demo made it.
  void Cleanup() override {
    for (const auto& [doc, state] : Touched) {
      Exec("DELETE FROM docstates WHERE docid = " + doc + " AND id > " + state);
      Exec("UPDATE docstates SET enddate = NULL WHERE id = " + state);
      Exec("UPDATE resolutions SET evtid = NULL, adate = NULL, viewed = false WHERE stateid = " + state);
      Exec("DELETE FROM nextresolutions WHERE stateid = " + state);
    }
    if (!LettersBefore.empty()) Exec("DELETE FROM letters WHERE id > " + LettersBefore);
    for (const std::string& sql : Restore) Exec(sql);
  }
  std::string CurrentState(int Doc) {
    return Scalar("SELECT id FROM docstates WHERE docid = " + std::to_string(Doc) + " AND enddate IS NULL");
  }
  // The card on the document, shown (not modal unless asked), over the three card modules.
  TWizMCardForm* OpenCard(int Doc, bool Show = true) {
    Touched.emplace_back(std::to_string(Doc), CurrentState(Doc));
    LettersBefore = Scalar("SELECT coalesce(max(id), 0) FROM letters");
    auto* dm = New<TDataModule>(Application, 0);
    dm->SetName("ObjDM");
    Modules.push_back(dm);
    auto* obj = Cast<TQORZeosSPList>(
        CreateListDataSet(dm, "Object", "документ", GetDescList()->FindListDesc("документ")->Params(), "", nullptr));
    EXPECT_NE(obj, nullptr);
    obj->Params()->ParamByName("FILTER")->SetAsString("id = " + std::to_string(Doc));
    obj->Open();
    auto* source = New<TDataSource>(dm);
    source->SetName("ObjDS");
    source->SetDataSet(obj);
    for (auto [cls, name] : {std::pair{TCardDM::StaticClass(), "CardDM"}, std::pair{TLCardDM::StaticClass(), "LCardDM"},
                             std::pair{TMCardDM::StaticClass(), "MCardDM"}}) {
      TComponent* m = CreateComponent(cls, Application);
      m->SetName(name);
      Modules.push_back(m);
    }
    Card = New<TWizMCardForm>(Application);
    if (Show) {
      Card->Show();
      qor::testing::ProcessEvents();
    }
    return Card;
  }
  // A tab clicked as the user does: the window finds the tab bar under the pointer (nothing of the
  // card covers it), and the press and release go to it as native input.
  void ClickTab(int Index) {
    auto* bar = static_cast<QTabBar*>(NativeTabBar(Card->CardPageControl));
    ASSERT_NE(bar, nullptr);
    ASSERT_LT(Index, bar->count());
    QWidget* window = WidgetOf(Card);
    const QPoint at = bar->mapTo(window, bar->tabRect(Index).center());
    QWidget* hit = window->childAt(at);
    EXPECT_TRUE(hit == bar || bar->isAncestorOf(hit)) << "tab " << Index << " is covered at (" << at.x() << ", " << at.y()
                                                       << ") by " << (hit ? hit->metaObject()->className() : "nothing");
    qor::testing::ClickTab(Card->CardPageControl, Index);
    qor::testing::ProcessEvents();
  }
  // The clerk's resolution answered with the event, as a user posts it.
  void Answer(const Variant& Event) {
    TDataSet* events = Card->EventsTable();
    ASSERT_TRUE(events->Locate("TYPEID", 27, {}));
    events->Edit();
    events->FieldByName("ETYPEID")->SetValue(Event);
    events->Post();
  }
  bool Open(TDataSet* DataSet) { return DataSet && DataSet->Active(); }
  int Count(const std::string& SQL) { return std::stoi(Scalar(SQL)); }

  IPtr<IrParams> SavedParams;
  IPtr<TCardParams> Params;
  TMessageBoxFunc SavedBox;
  std::vector<std::string> Questions;
  std::deque<int> Answers;
  TWizMCardForm* Card = nullptr;
  std::vector<TComponent*> Modules;
  std::vector<std::pair<std::string, std::string>> Touched;
  std::string LettersBefore;
  std::vector<std::string> Restore;
};

// The clerk's own connection: his rights, his resolutions.
class PgWizCard : public PgWizCardAdmin {
 protected:
  static void SetUpTestSuite() {
    PgListFixture::SetUpTestSuite();
    TSqlConnectParams p;
    if (!Owner || !PgTestParams(p)) return;
    UnloadDemoSetup(Owner, SavedKind);
    Owner = LoadDemoSetup(p, SavedKind, {}, "petrov");
  }
};

TEST_F(PgWizCard, TheFirstShowOpensTheCurrentStateOnlyAndTheTabsToggleThePanel) {
  OpenCard(7012);
  // On its first page, the resolutions, expanded and filled (it once opened collapsed with no page
  // and an empty panel until a tab was clicked); the states, resolutions and recipients open, no
  // other page's data.
  EXPECT_EQ(Card->CardPageControl->ActivePage(), Card->EventsTabSheet);
  EXPECT_TRUE(Card->Expanded());
  // Expanded, the operations panel fills the window above the buttons: nothing is in the step's
  // client panel.
  const int filled = Card->ClientHeight() - Card->ButtomPanel->Height() - Card->EventsSplitter->Height();
  EXPECT_EQ(Card->OperPanel->Height(), filled);
  EXPECT_TRUE(Card->EventsPanel->Visible());
  EXPECT_FALSE(Card->BasedPanel->Visible());
  EXPECT_GT(Card->EventsTable() ? Card->EventsTable()->RecordCount() : 0, 0);
  EXPECT_TRUE(Open(Card->StatesTable()) && Open(Card->EventsTable()) && Open(Card->NextEventsTable()));
  EXPECT_FALSE(Open(Card->ChildTable()));
  EXPECT_FALSE(Open(Card->LinksTable()));
  EXPECT_FALSE(Open(Card->StateDatesTable()));
  ASSERT_NE(Card->ObjTable(), nullptr);
  EXPECT_EQ(Card->ObjTable()->FieldByName("ID")->AsInteger(), 7012);
  EXPECT_EQ(Card->StatesTable()->FieldByName("ID")->AsString(), CurrentState(7012));
  EXPECT_TRUE(Card->SelReceiv());
  EXPECT_FALSE(Card->NextEventsDBGrid->GetReadOnly());
  EXPECT_TRUE(Questions.empty()) << "no setting: no acknowledgement";
  EXPECT_TRUE(qor::testing::SaveFormImage(Card, "grabs/wizcard_first.png"));

  // The active tab collapses, and once more restores: expanded to the saved height, its two lists only.
  ClickTab(0);
  EXPECT_EQ(Card->OperPanel->Height(), 28);
  ClickTab(0);
  EXPECT_TRUE(Card->Expanded());
  EXPECT_EQ(Card->OperPanel->Height(), filled);
  EXPECT_TRUE(Card->EventsPanel->Visible());
  EXPECT_FALSE(Card->BasedPanel->Visible());
  EXPECT_FALSE(Open(Card->ChildTable()));
  EXPECT_TRUE(qor::testing::SaveFormImage(Card, "grabs/wizcard_resolutions.png"));
  // The active tab again collapses, and once more restores.
  ClickTab(0);
  EXPECT_EQ(Card->OperPanel->Height(), 28);
  ClickTab(0);
  EXPECT_EQ(Card->OperPanel->Height(), filled);
  // Another page opens its data only.
  ClickTab(1);
  EXPECT_TRUE(Open(Card->ChildTable()));
  EXPECT_FALSE(Open(Card->LinksTable()));
  EXPECT_TRUE(Card->BasedPanel->Visible());
  EXPECT_FALSE(Card->EventsPanel->Visible());
  ClickTab(3);
  EXPECT_TRUE(Open(Card->StateDatesTable()));
  EXPECT_FALSE(Open(Card->LinksTable()));
  // The splitter's double click collapses.
  Card->EventsSplitter->OnDblClick(Card->EventsSplitter);
  EXPECT_EQ(Card->OperPanel->Height(), 28);
  EXPECT_FALSE(Card->AllGridsPanel->Visible());

  // At close every registration goes: the lists close.
  TDataSet* states = Card->StatesTable();
  TDataSet* child = Card->ChildTable();
  TCloseAction action = caHide;
  Card->SetModalResult(mrCancel);
  Card->FormClose(Card, action);
  EXPECT_FALSE(states->Active());
  EXPECT_FALSE(child->Active());
}

TEST_F(PgWizCard, TheAcknowledgementFollowsTheSetting) {
  const std::string state = CurrentState(7024);
  // "0" and no key: nothing asked.
  for (const char* setting : {"0", ""}) {
    Params->OpenCardEvent = setting;
    OpenCard(7024);
    EXPECT_TRUE(Questions.empty()) << setting;
    FreeAndNil(Card);
    while (!Modules.empty()) {
      Modules.back()->Free();
      Modules.pop_back();
    }
  }
  // "1": asked while unread; Yes marks it read on the server.
  Params->OpenCardEvent = "1";
  Answers = {IDYES};
  OpenCard(7024);
  ASSERT_EQ(Questions, std::vector<std::string>{OpenCardQuestion});
  EXPECT_EQ(Scalar("SELECT CASE WHEN bool_and(viewed) THEN 'read' END FROM resolutions WHERE typeid = 27 AND stateid = " +
                   state),
            "read");
  EXPECT_TRUE(FieldAsBoolean(Card->EventsTable()->FieldByName("VIEWED")));
}

TEST_F(PgWizCard, AnAnswerLeadingOnMovesTheDocumentWritesTheLettersAndCommits) {
  const std::string root = Scalar("SELECT rootid FROM documents WHERE id = 7036");
  const std::string date = Scalar("SELECT to_char(docdate, 'DD.MM.YYYY') FROM documents WHERE id = 7036");
  OpenCard(7036, false);
  const std::string before = Touched.back().second;
  Answers = {IDYES};
  qor::testing::AnswerModal([&](TCustomForm*) { Answer(1); });
  EXPECT_EQ(Card->ShowModal(), mrCancel);
  ASSERT_EQ(Questions, std::vector<std::string>{"Сохранить изменения и перейти в следующее состояние?\r(На рассмотрении)"});
  // Read back from another connection: the new state, the letter to the head (the proposed
  // recipient of that state) built from the kind's template, and the commit asked for.
  EXPECT_EQ(Scalar("SELECT typeid FROM docstates WHERE docid = 7036 AND enddate IS NULL"), "2");
  EXPECT_EQ(Count("SELECT count(*) FROM docstates WHERE enddate IS NOT NULL AND id = " + before), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM letters WHERE id > " + LettersBefore), 1);
  EXPECT_EQ(Scalar("SELECT recipient FROM letters WHERE id > " + LettersBefore), "sokolova@velmark.example");
  EXPECT_EQ(Scalar("SELECT lettertext FROM letters WHERE id > " + LettersBefore),
            "<html><head><meta charset=\"utf-8\"></head><body><p>Соколова Анна Викторовна, добрый день.</p>"
            "<p>Документ <b>" + root + "</b> от " + date + " ждёт вашего решения: <a href=\"http://localhost:8077/QOR/7036/1/R\">№ " +
                root + " от " + date + "</a>.</p><p>Ответить: <a href=\"http://localhost:8077/QOR/7036/EVT/1/26\">"
            "Принять к рассмотрению — Руководитель отдела продаж</a> | <a href=\"http://localhost:8077/QOR/7036/EVT/4/26\">"
            "Отклонить — Делопроизводитель</a> | <a href=\"\"></a></p>"
            "<p>~ Письмо составлено программой.</p></body></html>");
  ASSERT_FALSE(Stub->Log.empty());
  EXPECT_EQ(Stub->Log.back(), "commit");
}

TEST_F(PgWizCard, NoTakesTheAnswerBackAndAStoredRowsDoubleClickDoesNothing) {
  OpenCard(7048);  // on its resolutions
  // The proposed recipient's double click: the resolution whose answers begin with the same word
  // gets that answer; the question comes once and No takes it back.
  TDataSet* next = Card->NextEventsTable();
  for (next->First(); !next->Eof(); next->Next())
    if (next->FieldByName("ID")->AsInteger() == 0 && next->FieldByName("NEWSTATE")->AsInteger() == 2) break;
  ASSERT_FALSE(next->Eof());
  EXPECT_EQ(next->FieldByName("JOBNAME")->AsString().rfind("Принять ", 0), 0u);
  Answers = {IDNO};
  Card->NextEventsDBGridDblClick(Card->NextEventsDBGrid);
  ASSERT_EQ(Questions, std::vector<std::string>{"Сохранить изменения и перейти в следующее состояние?\r(На рассмотрении)"});
  TDataSet* events = Card->EventsTable();
  ASSERT_TRUE(events->Locate("TYPEID", 27, {}));
  EXPECT_TRUE(events->FieldByName("ETYPEID")->IsNull());
  EXPECT_TRUE(events->FieldByName("ADATE")->IsNull());
  EXPECT_EQ(events->FieldByName("NEXTSTATE")->AsInteger(), 0);
  EXPECT_FALSE(Card->Busy());
  const std::string state = Touched.back().second;
  EXPECT_EQ(Count("SELECT count(*) FROM resolutions WHERE evtid IS NULL AND adate IS NULL AND stateid = " + state), 1);
  EXPECT_EQ(CurrentState(7048), state);

  // No answer at all: no question.
  Questions.clear();
  Answer(Null());
  EXPECT_TRUE(Questions.empty());

  // The default recipients become named ones; a named row's double click does nothing; the menu
  // follows the row.
  Card->AddSendersMIClick(nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM nextresolutions WHERE stateid = " + state), 2);
  ASSERT_TRUE(next->Locate("ID", 0, {}));
  Card->SetActiveControl(Card->NextEventsDBGrid);
  Card->PopupMenuPopup(Card->RootPopupMenu);
  EXPECT_FALSE(Card->CopyRecAction->Enabled());
  EXPECT_TRUE(Card->AddSendersMI->Visible());
  next->First();
  ASSERT_NE(next->FieldByName("ID")->AsInteger(), 0);
  Card->PopupMenuPopup(Card->RootPopupMenu);
  EXPECT_TRUE(Card->CopyRecAction->Enabled());
  EXPECT_FALSE(Card->AddSendersMI->Visible());
  Card->NextEventsDBGridDblClick(Card->NextEventsDBGrid);
  EXPECT_TRUE(Questions.empty());
  ASSERT_TRUE(events->Locate("TYPEID", 27, {}));
  EXPECT_TRUE(events->FieldByName("ETYPEID")->IsNull());
}

// A resolution answered before ("Исполнено"): a proposed recipient's double click gives it another
// answer, and "Нет" to the move puts back its own stored answer, not one the card never read.
TEST_F(PgWizCardAdmin, NoAfterADoubleClickKeepsTheResolutionsStoredAnswer) {
  const std::string state = CurrentState(7008);
  Exec("UPDATE resolutions SET evtid = 3, adate = current_date WHERE stateid = " + state);
  OpenCard(7008);
  ClickTab(0);
  TDataSet* next = Card->NextEventsTable();
  for (next->First(); !next->Eof(); next->Next())
    if (next->FieldByName("ID")->AsInteger() == 0 && next->FieldByName("JOBNAME")->AsString().rfind("Вернуть ", 0) == 0)
      break;
  ASSERT_FALSE(next->Eof());
  Answers = {IDNO};
  Card->NextEventsDBGridDblClick(Card->NextEventsDBGrid);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Scalar("SELECT coalesce(evtid::text, 'NULL') FROM resolutions WHERE stateid = " + state), "3");
  EXPECT_EQ(Card->EventsTable()->FieldByName("ETYPEID")->AsInteger(), 3);
  EXPECT_EQ(CurrentState(7008), state);
}

TEST_F(PgWizCard, ARefusedLetterUndoesTheWholeTransitionAndLeavesTheCardOpen) {
  // The head's address the server refuses as blank.
  Restore.push_back("UPDATE employees SET email = 'sokolova@velmark.example' WHERE id = 26");
  Exec("UPDATE employees SET email = ' ' WHERE id = 26");
  OpenCard(7060);
  const std::string state = Touched.back().second;
  Answers = {IDYES};
  try {
    Answer(1);
    ADD_FAILURE() << "the refusal did not reach the card's caller";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("Не задано: Адрес получателя"), std::string::npos) << E.Message();
  }
  // Nothing of the transition stays, also after a commit; the card is open on the same state.
  EXPECT_EQ(CurrentState(7060), state);
  EXPECT_EQ(Count("SELECT count(*) FROM docstates WHERE docid = 7060 AND id > " + state), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM letters WHERE id > " + LettersBefore), 0);
  CommitTransactions(Card->StatesTable());
  EXPECT_EQ(CurrentState(7060), state);
  EXPECT_TRUE(Card->Visible());
  EXPECT_EQ(Card->ModalResult(), mrNone);
  EXPECT_FALSE(Card->Busy());
  EXPECT_EQ(Card->StatesTable()->FieldByName("ID")->AsString(), state);
}

// The letters list answering other columns than the card writes (the registers' procedure behind
// the dictionary's "письмо"): the transition stops at the first field it names, with the list's
// own message; the template's, the letters' and the recipients' temporary datasets are gone, the
// busy flag is down and nothing of the transition stays.
TEST_F(PgWizCard, AListWithoutAFieldTheCardNamesRaisesAndFreesItsTemporaryDataSets) {
  TListDesc* desc = GetDescList()->FindListDesc("письмо");
  ASSERT_NE(desc, nullptr);
  struct TRestoreList {
    TListDesc* Desc;
    std::string Table, Params;
    ~TRestoreList() {
      Desc->SetTableName(Table);
      Desc->SetParams(Params);
    }
  } restore{desc, desc->TableName(), desc->Params()};
  desc->SetTableName("FP_REGISTERS");
  desc->SetParams(":ID, NULL, :FILTER, :ORDER");
  OpenCard(7024);
  const std::string state = Touched.back().second;
  auto* states = Cast<TZAbstractRODataset>(Card->StatesTable());
  ASSERT_TRUE(states && states->Connection());
  const int before = states->Connection()->DataSetCount();
  Answers = {IDYES};
  try {
    Answer(1);
    ADD_FAILURE() << "the missing field did not reach the card's caller";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Field 'RECIPIENT' not found");
  }
  EXPECT_EQ(states->Connection()->DataSetCount(), before) << "a temporary dataset outlived the transition";
  EXPECT_FALSE(Card->Busy());
  EXPECT_EQ(CurrentState(7024), state);
  EXPECT_EQ(Count("SELECT count(*) FROM docstates WHERE docid = 7024 AND id > " + state), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM letters WHERE id > " + LettersBefore), 0);
  EXPECT_TRUE(Card->Visible());
}

// The resolutions answered without "STATETYPEID" (a procedure of this test's own behind the
// dictionary's "карточка_резолюции"): the proposed recipient's double click stops at that field
// inside its walk over the resolutions with the list's message, and the busy flag is down again.
TEST_F(PgWizCard, ADoubleClickOverAListWithoutAFieldLowersTheBusyFlag) {
  Restore.push_back("DROP FUNCTION IF EXISTS fp_test_card_resolutions_nostate(integer, integer, text, text)");
  Exec("CREATE OR REPLACE FUNCTION fp_test_card_resolutions_nostate(id integer, folderbaseid integer, filter text, "
       "ord text) RETURNS TABLE (\"ID\" integer, \"STATEID\" integer, \"SENDER\" integer, \"SENDER_NAME\" text, "
       "\"TYPEID\" integer, \"RECIPIENT\" text, \"TEXT\" text, \"EVTID\" integer, \"ETYPEID\" integer, "
       "\"ADATE\" date, \"NEXTSTATE\" integer, \"NEXTSTATENAME\" text, \"DOCTYPEID\" integer, \"VIEWED\" boolean) "
       "LANGUAGE sql STABLE AS $$ SELECT r.\"ID\", r.\"STATEID\", r.\"SENDER\", r.\"SENDER_NAME\", r.\"TYPEID\", "
       "r.\"RECIPIENT\", r.\"TEXT\", r.\"EVTID\", r.\"ETYPEID\", r.\"ADATE\", r.\"NEXTSTATE\", r.\"NEXTSTATENAME\", "
       "r.\"DOCTYPEID\", r.\"VIEWED\" FROM fp_card_resolutions(id, folderbaseid, filter, ord) r $$");
  Exec("GRANT EXECUTE ON FUNCTION fp_test_card_resolutions_nostate(integer, integer, text, text) TO PUBLIC");
  TListDesc* desc = GetDescList()->FindListDesc("карточка_резолюции");
  ASSERT_NE(desc, nullptr);
  struct TRestoreTable {
    TListDesc* Desc;
    std::string Table;
    ~TRestoreTable() { Desc->SetTableName(Table); }
  } restore{desc, desc->TableName()};
  desc->SetTableName("FP_TEST_CARD_RESOLUTIONS_NOSTATE");
  OpenCard(7048);  // on its resolutions
  ASSERT_TRUE(Card->NextEventsTable()->Locate("ID", 0, {}));
  ASSERT_EQ(Card->EventsTable()->FindField("STATETYPEID"), nullptr);
  try {
    Card->NextEventsDBGridDblClick(Card->NextEventsDBGrid);
    ADD_FAILURE() << "the missing field did not reach the caller";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), Card->EventsTable()->Name() + ": Field 'STATETYPEID' not found");
  }
  EXPECT_FALSE(Card->Busy());
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM resolutions WHERE evtid IS NULL AND stateid = " + Touched.back().second), 1);
}

// The deadlines page's Next recalculates the schedule through the dataset a stored text gives
// SPCalcReglDS (the deadlines module's "фп_расч_регламент"); without one Next only goes on.
TEST_F(PgWizCardAdmin, NextOnTheDeadlinesPageRecalculatesTheSchedule) {
  const std::string state = CurrentState(7024);
  const std::string planned = "(SELECT s.sdate + st.deadline FROM docstates s JOIN states st ON st.id = s.typeid WHERE s.id = " +
                              state + ")";
  Restore.push_back("UPDATE docstates SET plandate = " + planned + " WHERE id = " + state);
  Exec("UPDATE docstates SET plandate = sdate + 100 WHERE id = " + state);
  const std::string wrong = Scalar("SELECT plandate FROM docstates WHERE id = " + state);
  ASSERT_NE(wrong, Scalar("SELECT " + planned));
  for (const bool calc : {false, true}) {
    OpenCard(7024, false);
    TDataSet* schedule = nullptr;
    for (TComponent* m : Modules)
      if (auto* dm = Cast<TMCardDM>(m)) schedule = dm->SPCalcReglTable();
    ASSERT_NE(schedule, nullptr);
    qor::testing::AnswerModal([&](TCustomForm*) {
      ClickTab(3);
      EXPECT_TRUE(Open(Card->StateDatesTable()));
      if (calc) Card->SPCalcReglDS->SetDataSet(schedule);
      Card->WizNextMIClick(Card);
    });
    EXPECT_EQ(Card->ShowModal(), mrOk) << "Next on the last step finishes";
    CommitTransactions(Card->StatesTable());
    EXPECT_EQ(Scalar("SELECT plandate FROM docstates WHERE id = " + state), calc ? Scalar("SELECT " + planned) : wrong)
        << (calc ? "recalculated" : "no dataset: nothing recalculated");
    FreeAndNil(Card);
    while (!Modules.empty()) {
      Modules.back()->Free();
      Modules.pop_back();
    }
  }
}

// A letter in execution (the state goes through the administrator) whose resolution is answered
// "Исполнено": the ordinary card hands it over; the administrator's shows "Переход" and the next
// state's name and moves it on.
TEST_F(PgWizCardAdmin, TheAdministratorsCardMovesWhatTheOrdinaryCardHandsOver) {
  const std::string state = CurrentState(7008);
  Restore.push_back("UPDATE resolutions SET evtid = NULL, adate = NULL WHERE stateid = " + state);
  Exec("UPDATE resolutions SET evtid = 3, adate = current_date WHERE stateid = " + state);

  // The ordinary card: the question of the hand-over; Yes re-reads the document, closes, commits.
  OpenCard(7008, false);
  Answers = {IDYES};
  qor::testing::AnswerModal([&](TCustomForm*) {
    TDataSet* events = Card->EventsTable();
    events->Edit();
    events->FieldByName("ADATE")->SetValue(Card->EventsTable()->FieldByName("ADATE")->Value());
    events->Post();
  });
  EXPECT_EQ(Card->ShowModal(), mrCancel);
  EXPECT_EQ(Questions, std::vector<std::string>{
                           "Передать администратору документооборота для перевода в следующее состояние?\r(Исполнен)"});
  EXPECT_EQ(CurrentState(7008), state);
  ASSERT_FALSE(Stub->Log.empty());
  EXPECT_EQ(Stub->Log.back(), "commit");
  FreeAndNil(Card);
  while (!Modules.empty()) {
    Modules.back()->Free();
    Modules.pop_back();
  }

  // The administrator's card: read-only resolutions, "Переход" and the next state's name.
  Questions.clear();
  OpenCard(7008, false);
  Card->SetDocAdminForm(true);
  Answers = {IDYES};
  qor::testing::AnswerModal([&](TCustomForm*) {
    EXPECT_TRUE(Card->NextStateBtn->Visible());
    EXPECT_EQ(Card->NextStatePanel->Caption(), "Исполнен");
    EXPECT_TRUE(Card->EventsDBGrid->GetReadOnly());
    EXPECT_TRUE(Card->Expanded()) << "on its resolutions";
    EXPECT_TRUE(qor::testing::SaveFormImage(Card, "grabs/wizcard_admin.png"));
    Card->NextStateBtnClick(Card->NextStateBtn);
  });
  EXPECT_EQ(Card->ShowModal(), mrCancel);
  EXPECT_EQ(Questions, std::vector<std::string>{"Сохранить изменения и перейти в следующее состояние?\r(Исполнен)"});
  EXPECT_EQ(Scalar("SELECT typeid FROM docstates WHERE docid = 7008 AND enddate IS NULL"), "4");
  // Leaving "На исполнении" writes to the recipients of "Исполнен": the clerk.
  EXPECT_EQ(Scalar("SELECT string_agg(recipient, ',') FROM letters WHERE id > " + LettersBefore), "petrov@velmark.example");
}

// The card's close box with a changed row asks to save it, not to close the window ("Нет" drops
// the change and closes); with nothing changed it asks as any wizard does.
TEST_F(PgWizCard, TheCloseBoxAsksToSaveAChangedRow) {
  OpenCard(7012, false);
  Answers = {IDNO};
  TWeakRef events;
  qor::testing::AnswerModal([&](TCustomForm*) {
    TDataSet* list = Card->EventsTable();
    ASSERT_NE(list, nullptr);
    events = TWeakRef(list);
    list->Edit();
    list->FieldByName("ADATE")->SetAsDateTime(45000.0);
    Card->NativeClose();
  });
  EXPECT_EQ(Card->ShowModal(), mrCancel);
  EXPECT_EQ(Questions, std::vector<std::string>{"Сохранить изменения?"});
  if (auto* list = static_cast<TDataSet*>(static_cast<TObject*>(events.Get()))) {
    EXPECT_FALSE(list->State() == dsEdit || list->State() == dsInsert);
  }
  FreeAndNil(Card);
  while (!Modules.empty()) {
    Modules.back()->Free();
    Modules.pop_back();
  }

  Questions.clear();
  OpenCard(7012, false);
  std::string asked;
  qor::testing::AnswerModal([&](TCustomForm*) {
    qor::testing::AnswerModal([&](TCustomForm* box) {
      asked = qor::testing::DescribeForm(box);
      box->SetModalResult(mrYes);
    });
    Card->NativeClose();
  });
  EXPECT_EQ(Card->ShowModal(), mrCancel);
  EXPECT_NE(asked.find("Закрыть окно?"), std::string::npos) << asked;
  EXPECT_TRUE(Questions.empty());
}

}  // namespace
}  // namespace qor::test
