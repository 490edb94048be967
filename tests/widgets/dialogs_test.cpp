#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include "platform/widgets/extctrls.h"
#include "tests/testing/handlers.h"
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

// A letter typed on a box answers the button it marks ("&Нет" takes "н" and "Н"), as a classic
// dialog's buttons do; a letter no button marks, or one typed into an edit, answers nothing.
TEST_F(WidgetTest, ALetterOnABoxAnswersTheButtonItMarks) {
  struct Case {
    std::string typed;
    TMsgDlgButtons buttons;
    int answer;
  };
  for (const Case& c : {Case{"н", mbYesNoCancel, mrNo}, Case{"Н", mbYesNo, mrNo}, Case{"д", mbYesNo, mrYes},
                        Case{"п", mbAbortRetryIgnore, mrAbort}, Case{"о", mbAbortRetryIgnore, mrRetry}}) {
    AnswerModal([&](TCustomForm* f) { TypeText(f->ActiveControl(), c.typed); });
    EXPECT_EQ(MessageDlg("Сохранить изменения?", mtConfirmation, c.buttons, 0), c.answer) << c.typed;
  }
  // A letter no button marks leaves the box open; Escape answers it then.
  AnswerModal([](TCustomForm* f) {
    TypeText(f->ActiveControl(), "x");
    EXPECT_TRUE(f->Visible());
    PressKey(f->ActiveControl(), VK_ESCAPE);
  });
  EXPECT_EQ(MessageDlg("Сохранить изменения?", mtConfirmation, mbYesNoCancel, 0), mrCancel);
  // Typed into an edit, the letter is the edit's.
  TForm* f = CreateMessageDialog("Вопрос", mtConfirmation, mbYesNo);
  auto* edit = New<TEdit>(f);
  edit->SetParent(f);
  AnswerModal([edit](TCustomForm* form) {
    form->SetActiveControl(edit);
    TypeText(edit, "н");
    EXPECT_EQ(edit->GetText(), "н");
    EXPECT_TRUE(form->Visible());
    PressKey(edit, VK_ESCAPE);
  });
  EXPECT_EQ(f->ShowModal(), mrNo);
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

// A window behind a modal form takes nothing while it is open, also where the native widget gives
// the model its events first (a disabled window's widget still hears them there): a press on a
// surface of its own (the tree, a grid), a key in its edit and the window manager's close box all
// wait for the answer. The close brings the box to the front instead of ending the program under
// it; the window takes input again after the answer.
TEST_F(WidgetTest, AWindowBehindAModalFormTakesNoInput) {
  TForm* main = NewForm("Главное окно");
  Application->SetMainForm(main);
  auto* panel = Add<TPanel>(main, "Tree");
  panel->SetBounds(10, 10, 200, 100);
  auto* edit = Add<TEdit>(main, "Edit");
  edit->SetBounds(10, 120, 200, 24);
  int presses = 0, keys = 0, closes = 0;
  panel->OnMouseDown = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; });
  edit->OnKeyDown = Handler<TKeyEvent>([&](TObject*, std::uint16_t&, TShiftState) { ++keys; });
  main->OnClose = Handler<TCloseEvent>([&](TObject*, TCloseAction&) { ++closes; });
  main->Show();
  ProcessEvents();
  edit->SetFocus();
  TWeakRef alive(main);
  bool activeBox = false, forward = true;
  AnswerModal([&](TCustomForm* box) {
    // The window manager gives the window behind the focus for the click; the box comes forward.
    main->Activate();
    ClickAt(panel, Point(20, 20));
    forward = forward && Screen->ActiveForm() == box;
    main->Activate();
    PressKey(edit, 'A', {});
    forward = forward && Screen->ActiveForm() == box;
    main->Activate();
    QCloseEvent close;
    QCoreApplication::sendEvent(WidgetOf(main), &close);
    forward = forward && Screen->ActiveForm() == box;
    activeBox = !Application->Terminated() && box->Visible();
    box->SetModalResult(mrNo);
  });
  EXPECT_EQ(MessageDlg("Сохранить изменения?", mtConfirmation, mbYesNoCancel, 0), mrNo);
  EXPECT_EQ(presses, 0) << "a press behind the box reached the window";
  EXPECT_EQ(keys, 0) << "a key behind the box reached the window";
  EXPECT_EQ(closes, 0) << "the window closed under the box";
  EXPECT_TRUE(activeBox) << "the close box behind ended the program under the question";
  EXPECT_TRUE(forward) << "the box did not come forward where the user clicked or typed behind it";
  ASSERT_TRUE(alive.Get());
  EXPECT_FALSE(Application->Terminated());
  // Answered: the window is itself again.
  ClickAt(panel, Point(20, 20));
  edit->SetFocus();
  PressKey(edit, 'A', {});
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(keys, 1);
}

// A box asked while another is open (a timer's question over the user's) shows as a window of its
// own, answered in turn; the first one's answer stands.
TEST_F(WidgetTest, ABoxOverABoxIsAWindowOfItsOwn) {
  int inner = mrNone;
  std::string shown;
  AnswerModal([&](TCustomForm* outer) {
    AnswerModal([&](TCustomForm* f) {
      shown = DescribeForm(f);
      f->SetModalResult(mrYes);
    });
    inner = MessageDlg("Сохранить изменения?", mtConfirmation, mbYesNo, 0);
    outer->SetModalResult(mrCancel);
  });
  EXPECT_EQ(MessageDlg("Закрыть окно?", mtConfirmation, mbOKCancel, 0), mrCancel);
  EXPECT_EQ(inner, mrYes);
  EXPECT_NE(shown.find("Сохранить изменения?"), std::string::npos) << shown;
  EXPECT_EQ(Screen->FormCount(), 0);
}

}  // namespace
}  // namespace qor::test
