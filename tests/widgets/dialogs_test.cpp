#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

TEST_F(WidgetTest, MessageDialogsAreOurFormsWithAButtonPerAnswer) {
  TForm* f = CreateMessageDialog("Сохранить изменения?", mtConfirmation, mbYesNoCancel);
  EXPECT_EQ(f->Caption(), "Подтверждение");
  auto* msg = Cast<TLabel>(FindControl(f, "Message"));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Caption(), "Сохранить изменения?");
  auto* yes = Cast<TButton>(FindControl(f, "Yes"));
  auto* cancel = Cast<TButton>(FindControl(f, "Cancel"));
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(yes->ModalResult(), mrYes);
  EXPECT_TRUE(yes->Default());
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_EQ(FindControl(f, "OK"), nullptr);
  // The buttons do not overlap and sit inside the form, the text above them.
  auto* no = Cast<TButton>(FindControl(f, "No"));
  EXPECT_LE(yes->Left() + yes->Width(), no->Left());
  EXPECT_LE(cancel->Left() + cancel->Width(), f->ClientWidth());
  EXPECT_LE(msg->Top() + msg->Height(), yes->Top());
  f->Free();
}

TEST_F(WidgetTest, MessageDlgAnswersAreTheClassicValues) {
  struct Case {
    TMsgDlgButtons buttons;
    int answer;
  };
  for (Case c : {Case{mbYesNo, mrYes}, Case{mbYesNo, mrNo}, Case{mbYesNoCancel, mrCancel}, Case{mbOKCancel, mrOk},
                 Case{mbAbortRetryIgnore, mrIgnore}}) {
    AnswerModalResult(c.answer);
    EXPECT_EQ(MessageDlg("Вопрос", mtConfirmation, c.buttons, 0), c.answer);
  }
  EXPECT_EQ(Screen->FormCount(), 0);  // each dialog is freed after its answer
  AnswerModal([](TCustomForm* f) {
    EXPECT_EQ(f->Left(), 30);
    EXPECT_EQ(f->Top(), 40);
    Click(FindControl(f, "OK"));
  });
  EXPECT_EQ(MessageDlgPos("Здесь", mtInformation, TMsgDlgButtons{mbOK}, 0, 30, 40), mrOk);
  // Escape answers the cancel button.
  AnswerModal([](TCustomForm* f) { PressKey(f->ActiveControl(), VK_ESCAPE); });
  EXPECT_EQ(MessageDlg("Выйти?", mtWarning, mbYesNo, 0), mrNo);
}

TEST_F(WidgetTest, MessageBoxFlagsChooseButtonsIconAndDefault) {
  AnswerModal([](TCustomForm* f) {
    EXPECT_EQ(f->Caption(), "Вопрос пользователю");
    EXPECT_TRUE(Cast<TButton>(FindControl(f, "No"))->Default());  // MB_DEFBUTTON2
    EXPECT_EQ(f->ActiveControl()->Name(), "No");
    PressKey(f->ActiveControl(), VK_RETURN);
  });
  EXPECT_EQ(Application->MessageBox("Продолжить?", "Вопрос пользователю", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  AnswerModalResult(IDYES);
  EXPECT_EQ(Application->MessageBox("Да?", "Внимание!", MB_YESNOCANCEL), IDYES);
  AnswerModal([](TCustomForm* f) { f->Close(); });
  EXPECT_EQ(Application->MessageBox("Ошибка", "Внимание!", MB_OK | MB_ICONSTOP), IDCANCEL);
}

// Return answers the button that holds the focus: the default one only while no button does.
TEST_F(WidgetTest, ReturnAnswersTheFocusedButtonNotTheDefault) {
  AnswerModal([](TCustomForm* f) {
    EXPECT_EQ(f->ActiveControl()->Name(), "Yes");
    PressKey(f->ActiveControl(), VK_TAB);
    ASSERT_EQ(f->ActiveControl()->Name(), "No");
    PressKey(f->ActiveControl(), VK_RETURN);
  });
  EXPECT_EQ(Application->MessageBox("Удалить?", "Подтверждение", MB_YESNO), IDNO);
  // Focus on a control that is no button: Return goes to the default button.
  TForm* f = CreateMessageDialog("Вопрос", mtConfirmation, mbYesNo);
  auto* edit = New<TEdit>(f);
  edit->SetParent(f);
  edit->SetTabOrder(0);
  AnswerModal([edit](TCustomForm* form) {
    form->SetActiveControl(edit);
    PressKey(edit, VK_RETURN);
  });
  EXPECT_EQ(f->ShowModal(), mrYes);
  f->Free();
}

// A box is wide enough for its caption, and a long text wraps at an ordinary width instead of
// stretching the box across the screen.
TEST_F(WidgetTest, MessageBoxFitsItsCaptionAndWrapsALongText) {
  int captionWidth = 0, textWidth = 0, lineHeight = 0;
  AnswerModal([&](TCustomForm* f) {
    captionWidth = MeasureText(f->Font(), f->Caption()).cx;
    EXPECT_GT(f->ClientWidth(), captionWidth + 60) << f->ClientWidth();
    f->Close();
  });
  Application->MessageBox("Да?", "Вопрос пользователю о сохранении изменений", MB_YESNO);
  std::string server = "Cannot connect to PostgreSQL: connection to server at \"nowhere\" (10.0.0.1), port 5432 failed:";
  for (int i = 0; i < 4; ++i) server += " Connection refused. Is the server running on that host and accepting TCP/IP connections?";
  AnswerModal([&](TCustomForm* f) {
    auto* msg = Cast<TLabel>(FindControl(f, "Message"));
    ASSERT_NE(msg, nullptr);
    textWidth = msg->Width();
    lineHeight = MeasureText(f->Font(), "Ж").cy;
    EXPECT_LE(f->ClientWidth(), 560);
    EXPECT_GT(msg->Height(), 3 * lineHeight);
    EXPECT_LE(msg->Top() + msg->Height(), FindControl(f, "OK")->Top());
    f->Close();
  });
  Application->MessageBox(server, "Внимание!", MB_OK);
  EXPECT_LE(textWidth, 480);
}

TEST_F(WidgetTest, InputQueryChangesTheValueOnlyOnOK) {
  std::string v = "старое";
  AnswerInput("новое значение");
  EXPECT_TRUE(InputQuery("Ввод", "Значение:", v));
  EXPECT_EQ(v, "новое значение");
  AnswerButton("Отмена");
  EXPECT_FALSE(InputQuery("Ввод", "Значение:", v));
  EXPECT_EQ(v, "новое значение");
  AnswerInput("x");
  EXPECT_EQ(InputBox("Ввод", "Значение:", "по умолчанию"), "x");
  AnswerButton("Cancel");
  EXPECT_EQ(InputBox("Ввод", "Значение:", "по умолчанию"), "по умолчанию");
}

TEST_F(WidgetTest, ShowMessageNobodyAnsweredFailsWithTheText) {
  Application->SetTitle("Демо");
  EXPECT_THROW(ShowMessage("Такой даты не существует"), EModalNotAnswered);
  auto f = TakeFailures();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find("'Демо': Такой даты не существует | OK"), std::string::npos) << f[0];
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(WidgetTest, HandleExceptionShowsTheErrorOrCallsOnException) {
  AnswerModal([](TCustomForm* f) {
    EXPECT_EQ(f->Caption(), Application->Title());
    EXPECT_NE(DescribeForm(f).find("Нет связи."), std::string::npos);
    Click(FindControl(f, "OK"));
  });
  try {
    throw EDatabaseError("Нет связи");
  } catch (...) {
    Application->HandleException(Application);
  }
  // EAbort is silent: no box is shown, so no answer is needed.
  try {
    Abort();
  } catch (...) {
    Application->HandleException(Application);
  }
}

}  // namespace
}  // namespace qor::test
