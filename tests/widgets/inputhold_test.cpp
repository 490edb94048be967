// Input held while a database statement waits: only the wait's own windows (and a box opened
// inside the hold) hear the user; timers and messages posted to other windows wait until the end.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include "platform/classes/classbuilder.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

struct THeard : TComponent {
  QOR_CLASS(THeard, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  void Clicked(TObject* Sender) { Log.push_back("click " + static_cast<TComponent*>(Sender)->Name()); }
  void Tick(TObject*) { Log.push_back("timer"); }
  void Clock(TObject*) { Log.push_back("clock"); }
};

class InputHoldTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<THeard>().Method("Clicked", &THeard::Clicked).Method("Tick", &THeard::Tick).Method("Clock", &THeard::Clock);
    }
    heard = New<THeard>(Application);
    main = NewForm("Главная");
    mainButton = Button(main, "MainButton");
    main->Show();
    wait = NewForm("Прогресс построения", 300, 100);
    waitButton = Button(wait, "Break");
    wait->Show();
  }
  TButton* Button(TForm* f, const std::string& name) {
    auto* b = Add<TButton>(f, name);
    b->OnClick = TNotifyEvent(MethodOf(heard, "Clicked"));
    return b;
  }
  // The window manager's close box.
  static void CloseBox(TCustomForm* f) {
    QCloseEvent e;
    QCoreApplication::sendEvent(static_cast<QWidget*>(f->Handle()->NativeWidget()), &e);
  }
  THeard* heard = nullptr;
  TForm* main = nullptr;
  TForm* wait = nullptr;
  TButton* mainButton = nullptr;
  TButton* waitButton = nullptr;
};

// Under a hold only its window hears clicks and keys; the main window's clicks and its close box
// are dropped, not kept for later; once the hold ends the main window hears the user again.
TEST_F(InputHoldTest, OnlyTheHoldsWindowHearsTheUser) {
  {
    const TInputHold hold(wait);
    EXPECT_TRUE(TInputHold::Held());
    Click(mainButton);
    PressKey(mainButton, VK_SPACE);
    CloseBox(main);
    Click(waitButton);
    Application->ProcessMessages();
  }
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"click Break"}));
  EXPECT_FALSE(TInputHold::Held());
  Click(mainButton);
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"click Break", "click MainButton"}));
}

// A box opened inside the hold (the break's question, an error) is answered by the user; the
// windows behind it stay deaf.
TEST_F(InputHoldTest, ABoxOpenedInsideTheHoldHearsTheUser) {
  const TInputHold hold(wait);
  AnswerModal([&](TCustomForm* f) {
    Click(mainButton);
    Click(FindControl(f, "Yes"));
  });
  EXPECT_EQ(Application->MessageBox("Прервать?", "Вопрос", MB_YESNO), IDYES);
  EXPECT_TRUE(heard->Log.empty());
}

// While a statement waits, timers fall due but fire only when the loop runs after the wait, once;
// a form released meanwhile (a message posted to it) stays until then too. A timer that reaches no
// database (the status bar's clock) goes on. A hold without a waiting statement (the build's
// progress) lets the timers run.
TEST_F(InputHoldTest, TimersAndPostedMessagesWaitForTheStatement) {
  auto* t = New<TTimer>(Application);
  t->SetInterval(500);
  t->SetOnTimer(TNotifyEvent(MethodOf(heard, "Tick")));
  auto* clock = New<TTimer>(Application);
  clock->SetInterval(1000);
  clock->SetOnTimer(TNotifyEvent(MethodOf(heard, "Clock")));
  clock->SetRunsWhileStatementWaits(true);
  TForm* released = NewForm("Закрытая");
  TWeakRef releasedRef(released);
  {
    const TStatementWaitMark statement;
    const TInputHold hold(wait);
    released->Release();
    TestClock().Advance(1600);
    Application->ProcessMessages();
    Application->HandleMessage();
    EXPECT_EQ(heard->Log, (std::vector<std::string>{"clock"}));
    EXPECT_NE(releasedRef.Get(), nullptr);
  }
  Application->ProcessMessages();
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"clock", "timer"}));
  EXPECT_EQ(releasedRef.Get(), nullptr);
  clock->SetEnabled(false);
  {
    const TInputHold hold(wait);
    TestClock().Advance(500);
  }
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"clock", "timer", "timer"}));
}

}  // namespace
}  // namespace qor::test
