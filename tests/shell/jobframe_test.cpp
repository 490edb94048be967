// The job frame without a server: on Oracle the object's own row holds the script (read and
// written over the fake driver); the question before a run, the run's messages on the status
// line with the closing text after the last of them, a failing job, No, an object without a name.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/qordbmemo.h"
#include "core/qorcls.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbasef.h"
#include "shell/qorgbfr.h"
#include "shell/qorjobfr.h"
#include "tests/data/connfixtures.h"
#include "tests/shell/runlogkey.h"
#include "tests/shell/statusspy.h"
#include "tests/sql/zfixtures.h"

namespace qor::test {
namespace {

class JobFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    Conn = NewFakeConnection();
    // The script is an administrator's to edit.
    SavedAdmin = IsAdmin;
    IsAdmin = true;
    Spy.Step = [this](const std::string& T) { Status.push_back(T); };
  }
  void TearDown() override {
    FreeAndNil(Host);
    FreeAndNil(Module);
    Free(Conn);
    IsAdmin = SavedAdmin;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    testing::ResetApplication();
  }
  TFakeConnection& Fake() { return FakeOf(Conn); }
  // "ObjDM.ObjDS" over the object's row as the fake server answers it; Name false leaves the
  // name column out.
  TZQuery* ObjectRow(const std::string& Script, bool Name = true) {
    std::vector<TSqlColumn> cols{TFakeAnswer::Col("ID", TSqlType::Integer)};
    std::vector<Variant> row{Variant(7)};
    if (Name) {
      cols.push_back(TFakeAnswer::Col("NAME", TSqlType::String, 60));
      row.emplace_back(std::string("Выгрузка клиентов"));
    }
    cols.push_back(TFakeAnswer::Col("TEXT", TSqlType::Memo));
    row.emplace_back(Script);
    Fake().AddAnswer({.Match = "FROM JOBS", .Columns = cols, .Rows = {row}});
    Module = New<TDataModule>(Application, 0);
    Module->SetName("ObjDM");
    auto* q = New<TZQuery>(Module);
    q->SetConnection(Conn);
    q->SQL()->SetText("SELECT * FROM JOBS");
    auto* upd = New<TZUpdateSQL>(Module);
    upd->ModifySQL()->SetText("UPDATE JOBS SET TEXT = :TEXT WHERE ID = :OLD_ID");
    q->SetUpdateObject(upd);
    q->Open();
    auto* source = New<TDataSource>(Module);
    source->SetName("ObjDS");
    source->SetDataSet(q);
    return q;
  }
  TJobFrame* ShowFrame() {
    Host = New<TBaseForm>(nullptr);
    Host->SetBounds(0, 0, 640, 360);
    TextToComponent("object F: TBaseForm\n  inline JobFrame: TJobFrame\n  end\nend\n", Host);
    auto* frame = Cast<TJobFrame>(Host->FindComponent("JobFrame"));
    if (frame) frame->SetParent(Host);
    Host->Show();
    testing::ProcessEvents();
    return frame;
  }
  // Ctrl+R in the memo, the question answered with Answer: the question's text.
  std::string Run(TJobFrame* Frame, int Answer) {
    std::string question;
    testing::AnswerModal([&question, Answer](TCustomForm* f) {
      question = testing::DescribeForm(f);
      f->SetModalResult(Answer);
    });
    testing::PressKey(Frame->JobDBMemo, 'R', {ssCtrl});
    testing::ProcessEvents();
    return question;
  }

  TKindScope Kind{dbkORA};
  bool SavedAdmin = false;
  TZConnection* Conn = nullptr;
  TDataModule* Module = nullptr;
  TBaseForm* Host = nullptr;
  TStatusSpy Spy{false};
  std::vector<std::string> Status;
};

// On Oracle the memo shows the object's own row; Ctrl+S writes the edited script through the
// object dataset, and the script that runs is the memo's text.
TEST_F(JobFrameTest, OnOracleTheObjectsRowHoldsTheScript) {
  TZQuery* object = ObjectRow("-Mes \"Начало\"");
  TJobFrame* frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->JobText(), object);
  EXPECT_EQ(frame->ObjectDataSet(), object);
  EXPECT_EQ(frame->JobDBMemo->GetText(), "-Mes \"Начало\"");
  for (TAction* a : {frame->RunOneJobAction, frame->PostJobAction, frame->CanceJobAction}) {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Category(), "*\\Операции") << a->Name();
  }
  EXPECT_EQ(frame->RunOneJobAction->Caption(), "Выполнить");
  EXPECT_EQ(frame->PostJobAction->Hint(), "Сохранить сценарий задания");
  EXPECT_EQ(frame->CanceJobAction->Caption(), "Отменить изменения в сценарии");

  frame->JobDBMemo->SetFocus();
  testing::TypeText(frame->JobDBMemo, "-Mes \"Сначала\" ");
  EXPECT_EQ(object->State(), dsEdit);
  Fake().ClearLog();
  testing::PressKey(frame->JobDBMemo, 'S', {ssCtrl});
  testing::ProcessEvents();
  EXPECT_EQ(object->State(), dsBrowse);
  ASSERT_EQ(Fake().Statements().size(), 1u) << ::testing::PrintToString(Fake().StatementTexts());
  const TFakeStatement& update = Fake().Statements()[0];
  EXPECT_NE(update.Sql.find("UPDATE JOBS"), std::string::npos) << update.Sql;
  std::string text;
  for (const auto& p : update.Params)
    if (p.Name == "TEXT") text = VarToStr(p.Value);
  EXPECT_EQ(text, "-Mes \"Сначала\" -Mes \"Начало\"");

  EXPECT_EQ(Run(frame, mrYes), "'Вопрос пользователю': Выполнить задание \"Выгрузка клиентов\"? | Да | Нет");
  ASSERT_FALSE(Status.empty());
  EXPECT_EQ(Status.front(), "Выполняется задание \"Выгрузка клиентов\"... ");
  EXPECT_EQ(Status.back(), "Начало Выполнение задания успешно окончено");
  EXPECT_NE(std::find(Status.begin(), Status.end(), "Сначала"), Status.end());
}

// A failing job ends with the closing text of failure after its error; Ctrl+R answered No runs
// nothing and leaves the status line alone; the edits are cancelled.
TEST_F(JobFrameTest, AFailingJobNoAndCancel) {
  TZQuery* object = ObjectRow("-НетТакогоКлюча");
  TJobFrame* frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  {
    TRunLogKeyClock user;
    Run(frame, mrYes);
    // The failed run waited for a key in its run log, which showed the error.
    EXPECT_EQ(user.Keys, 1);
    EXPECT_NE(user.LogText.find("НетТакогоКлюча"), std::string::npos) << user.LogText;
  }
  ASSERT_GE(Status.size(), 2u);
  // The error, then the run form's pause before it goes, each on the status line in turn.
  EXPECT_TRUE(std::any_of(Status.begin(), Status.end(),
                          [](const std::string& s) { return s.find("НетТакогоКлюча") != std::string::npos; }))
      << ::testing::PrintToString(Status);
  EXPECT_EQ(Status.back(), Status[Status.size() - 2] + " Выполнение задания прервано!");

  Status.clear();
  EXPECT_EQ(Run(frame, mrNo), "'Вопрос пользователю': Выполнить задание \"Выгрузка клиентов\"? | Да | Нет");
  EXPECT_TRUE(Status.empty()) << Status[0];

  object->Edit();
  object->FieldByName("TEXT")->SetAsString("-Mes \"другое\"");
  Fake().ClearLog();
  frame->CanceJobAction->Execute();
  EXPECT_EQ(object->State(), dsBrowse);
  EXPECT_EQ(frame->JobDBMemo->GetText(), "-НетТакогоКлюча");
  EXPECT_TRUE(Fake().Statements().empty());
}

// A key that fails without stopping the run (here a copy between folders that do not exist; a
// record the server refuses goes the same way, through LastErrText) leaves the run going on and
// its end "with errors", though a later key succeeds; the closing words come first and name what
// failed, whole.
TEST_F(JobFrameTest, AKeyThatFailedEndsTheJobWithErrorsAndTheClosingWordsShowWhole) {
  ObjectRow("-Mes \"Начало\" -CopyFiles /nonexistent-qor/x.txt /nonexistent-qor "
            "-Mes \"Файлы скопированы. [%LastErrText]\" -DeleteFiles /nonexistent-qor x");
  TJobFrame* frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  Run(frame, mrYes);
  ASSERT_GE(Status.size(), 2u);
  EXPECT_EQ(Status[Status.size() - 2],
            "Файлы скопированы. Ошибка копирования. Заданы не существующие исходные или конечные каталоги.");
  EXPECT_EQ(Status.back(), "Выполнение задания окончено с ошибками: Ошибка копирования. Заданы не существующие"
                           " исходные или конечные каталоги.");
}

// An object without a "Name" field: the question names no job, nor does the status line.
TEST_F(JobFrameTest, AnObjectWithoutANameAsksWithoutATitle) {
  ObjectRow("", false);
  TJobFrame* frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Run(frame, mrYes), "'Вопрос пользователю': Выполнить задание? | Да | Нет");
  ASSERT_FALSE(Status.empty());
  EXPECT_EQ(Status.front(), "Выполняется задание... ");
  EXPECT_EQ(Status.back(), "Выполняется задание...  Выполнение задания успешно окончено");
}

// Leaving an edited script asks "Сохранить изменения?" (the frames of a window are asked through
// FramesCanLeave): Cancel keeps the edit, No drops it, Yes writes it; an unedited script asks
// nothing. A user who is not an administrator gets a read-only memo and a refused save.
TEST_F(JobFrameTest, LeavingAnEditedScriptAsksAndAClerkCannotSave) {
  TZQuery* object = ObjectRow("-Mes \"Начало\"");
  TJobFrame* frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(FramesCanLeave(Host));
  const struct {
    int Answer;
    bool Leaves;
    TDataSetState After;
    size_t Statements;
  } cases[] = {{mrCancel, false, dsEdit, 0}, {mrNo, true, dsBrowse, 0}, {mrYes, true, dsBrowse, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    if (object->State() != dsEdit) {
      frame->JobDBMemo->SetFocus();
      testing::TypeText(frame->JobDBMemo, "x");
    }
    ASSERT_EQ(object->State(), dsEdit);
    Fake().ClearLog();
    std::string question;
    testing::AnswerModal([&question, &c](TCustomForm* f) {
      question = testing::DescribeForm(f);
      f->SetModalResult(c.Answer);
    });
    EXPECT_EQ(FramesCanLeave(Host), c.Leaves);
    EXPECT_EQ(question, "'Вопрос пользователю': Сохранить изменения? | Да | Нет | Отменить");
    EXPECT_EQ(object->State(), c.After);
    EXPECT_EQ(Fake().Statements().size(), c.Statements) << ::testing::PrintToString(Fake().StatementTexts());
  }
  EXPECT_EQ(frame->JobDBMemo->GetText(), "x-Mes \"Начало\"");

  // A second frame made for a clerk.
  FreeAndNil(Host);
  IsAdmin = false;
  frame = ShowFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->JobDBMemo->ReadOnly());
  object->Edit();
  std::string refusal;
  testing::AnswerModal([&refusal](TCustomForm* f) {
    refusal = testing::DescribeForm(f);
    f->SetModalResult(mrOk);
  });
  Fake().ClearLog();
  frame->PostJobAction->Execute();
  EXPECT_NE(refusal.find("Сохранять сценарий задания может только администратор"), std::string::npos) << refusal;
  EXPECT_TRUE(Fake().Statements().empty());
  object->Cancel();
}

}  // namespace
}  // namespace qor::test
