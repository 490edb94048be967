// The one rule for what waits (TWait): while a modal form runs, a statement waits or the code
// opens a wait, the windows behind it hear no press, key or close box, their posted messages and
// timers wait and come in order at its end; releases and moves reach no handler, a release ends
// its press without its effect; windows opened inside it
// (a box, Qt's own dialogs) are in front.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <utility>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/clock.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/treeview.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

constexpr std::uint32_t WM_TEST_NOTE = 0x0400 + 77;

struct THeard : TComponent {
  QOR_CLASS(THeard, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  void Clicked(TObject* Sender) { Log.push_back("click " + static_cast<TComponent*>(Sender)->Name()); }
  void Tick(TObject* Sender) { Log.push_back("tick " + static_cast<TComponent*>(Sender)->Name()); }
};
THeard* gHeard = nullptr;

// Notes the test's posted message by its window's caption and the message's number.
class TNotingForm : public TForm {
  QOR_CLASS(TNotingForm, TForm)
  explicit TNotingForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_TEST_NOTE) {
      if (gHeard) gHeard->Log.push_back(Caption() + " " + std::to_string(Message.WParam));
      return;
    }
    TForm::WndProc(Message);
  }
};

class WaitTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<THeard>().Method("Clicked", &THeard::Clicked).Method("Tick", &THeard::Tick);
      DefineClass<TNotingForm>();
    }
    heard = gHeard = New<THeard>(Application);
    main = Noting("Главная");
    mainButton = Button(main, "MainButton");
    main->Show();
    wait = Noting("Прогресс построения", 300, 100);
    wait->SetLeft(600);  // beside the main window, not over it
    waitButton = Button(wait, "Break");
    wait->Show();
  }
  void TearDown() override {
    gHeard = nullptr;
    WidgetTest::TearDown();
  }
  TNotingForm* Noting(const std::string& caption, int w = 400, int h = 300) {
    auto* f = New<TNotingForm>(Application);
    f->SetCaption(caption);
    f->SetBounds(100, 100, w, h);
    return f;
  }
  TButton* Button(TForm* f, const std::string& name) {
    auto* b = Add<TButton>(f, name);
    b->OnClick = TNotifyEvent(MethodOf(heard, "Clicked"));
    return b;
  }
  TTimer* Timer(TComponent* owner, const std::string& name, std::uint32_t interval) {
    auto* t = New<TTimer>(owner);
    t->SetName(name);
    t->SetInterval(interval);
    t->SetOnTimer(TNotifyEvent(MethodOf(heard, "Tick")));
    return t;
  }
  // The window manager's close box.
  static void CloseBox(TCustomForm* f) {
    QCloseEvent e;
    QCoreApplication::sendEvent(static_cast<QWidget*>(f->Handle()->NativeWidget()), &e);
  }
  THeard* heard = nullptr;
  TNotingForm* main = nullptr;
  TNotingForm* wait = nullptr;
  TButton* mainButton = nullptr;
  TButton* waitButton = nullptr;
};

// Under a wait only its window hears clicks and keys; the main window's clicks and its close box
// are dropped, not kept for later, and it shows no hints; once the wait ends the main window hears
// the user again.
TEST_F(WaitTest, OnlyTheWaitsWindowHearsTheUser) {
  mainButton->SetHint("Главная кнопка");
  mainButton->SetShowHint(true);
  const TPoint over = mainButton->ClientToScreen(Point(5, 5));
  {
    const TWait hold(wait);
    Click(mainButton);
    PressKey(mainButton, VK_SPACE);
    CloseBox(main);
    Click(waitButton);
    Application->ProcessMessages();
    Application->ActivateHint(over);
    EXPECT_EQ(Application->CurrentHint(), "");
  }
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"click Break"}));
  Click(mainButton);
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"click Break", "click MainButton"}));
  Application->ActivateHint(over);
  EXPECT_EQ(Application->CurrentHint(), "Главная кнопка");
  Application->CancelHint();
}

// A box opened inside the wait (the break's question, an error) is answered by the user; the
// windows behind it stay deaf.
TEST_F(WaitTest, ABoxOpenedInsideTheWaitHearsTheUser) {
  const TWait hold(wait);
  AnswerModal([&](TCustomForm* f) {
    Click(mainButton);
    Click(FindControl(f, "Yes"));
  });
  EXPECT_EQ(Application->MessageBox("Прервать?", "Вопрос", MB_YESNO), IDYES);
  EXPECT_TRUE(heard->Log.empty());
}

// Qt's own windows (a file, colour or font dialog, a popup menu) have no peer of ours: only the
// code that runs in front of the wait can open them, so they hear the user.
TEST_F(WaitTest, AQtDialogOpenedInsideTheWaitHearsTheUser) {
  const TWait hold(wait);
  QDialog dialog;
  auto* ok = new QPushButton("OK", &dialog);
  ok->setGeometry(10, 10, 80, 30);
  bool clicked = false;
  QObject::connect(ok, &QPushButton::clicked, [&] { clicked = true; });
  dialog.show();
  const QPointF at(40, 25);
  QMouseEvent press(QEvent::MouseButtonPress, at, ok->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ok, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, ok->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ok, &release);
  EXPECT_TRUE(clicked);
}

// While a modal form runs (a document card) the messages posted to the windows behind it and the
// ticks of their timers wait: a rebuild posted to the main window would free what the card works
// on. The card, its controls and a window it opens or shows (made before it or after) hear them at
// once. At the end what waited comes in the order it was posted.
TEST_F(WaitTest, AModalFormHoldsWhatIsPostedAndTickedBehindIt) {
  TTimer* behind = Timer(main, "MainTimer", 500);
  TTimer* loose = Timer(Application, "AppTimer", 550);
  TNotingForm* card = Noting("Карточка");
  TButton* cardButton = Button(card, "CardButton");
  TTimer* own = Timer(card, "CardTimer", 500);
  // Made before the card, hidden: shown from the card, it is in front of it.
  TNotingForm* kept = Noting("Справочник");
  TButton* keptButton = Button(kept, "KeptButton");
  TNotingForm* opened = nullptr;
  std::vector<std::string> inside;
  AnswerModal([&](TCustomForm*) {
    Application->PostMessage(main, WM_TEST_NOTE, 1);
    Application->PostMessage(card, WM_TEST_NOTE, 3);
    opened = Noting("Из карточки");
    Application->PostMessage(opened, WM_TEST_NOTE, 4);
    Application->PostMessage(main, WM_TEST_NOTE, 5);
    kept->Show();
    Application->PostMessage(kept, WM_TEST_NOTE, 6);
    TestClock().Advance(600);
  });
  AnswerModal([&](TCustomForm* f) {
    Click(mainButton);
    Click(keptButton);
    Click(cardButton);
    inside = heard->Log;
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(card->ShowModal(), mrOk);
  EXPECT_EQ(inside, (std::vector<std::string>{"tick CardTimer", "Карточка 3", "Из карточки 4", "Справочник 6",
                                              "click KeptButton", "click CardButton"}));
  EXPECT_TRUE(Application->IsMessagePosted(main, WM_TEST_NOTE));
  heard->Log.clear();
  Application->ProcessMessages();
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"Главная 1", "Главная 5", "tick MainTimer", "tick AppTimer"}));
  EXPECT_FALSE(Application->IsMessagePosted(main, WM_TEST_NOTE));
  (void)behind, (void)loose, (void)own;
}

// A wait that ends inside a native event (a click that ran a report's query) lets what it held go
// at once: the loop delivers it before it idles and waits for the next native event, which might
// never come.
TEST_F(WaitTest, WhatAWaitHeldIsDeliveredWithoutANewNativeEvent) {
  bool deliveredBeforeIdle = true, idled = false;
  Application->OnIdle = Handler<TIdleEvent>([&](TObject*, bool&) {
    idled = true;
    if (heard->Log.empty()) deliveredBeforeIdle = false;
  });
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        const TWait hold(wait);
        Application->PostMessage(main, WM_TEST_NOTE, 1);
        Application->ProcessMessages();
        EXPECT_TRUE(heard->Log.empty());
      },
      Qt::QueuedConnection);
  for (int i = 0; i < 3 && heard->Log.empty(); ++i) Application->HandleMessage();
  Application->OnIdle = {};
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"Главная 1"}));
  EXPECT_TRUE(deliveredBeforeIdle) << "idled: " << idled;
}

// While a statement waits, timers fall due but fire only when the loop runs after the wait, once;
// a form released meanwhile (a message posted to it) stays until then too. A timer that reaches
// nothing a wait uses (the status bar's clock) goes on. A wait the code opens for its own windows
// (a build's progress) lets its own window's timer tick and holds the others.
TEST_F(WaitTest, TimersAndPostedMessagesWaitForTheStatement) {
  Timer(Application, "Refresh", 500);
  TTimer* clock = Timer(main, "Clock", 1000);
  clock->SetRunsWhileWaiting(true);
  TForm* released = NewForm("Закрытая");
  TWeakRef releasedRef(released);
  {
    const TStatementWaitMark statement;
    released->Release();
    TestClock().Advance(1600);
    Application->ProcessMessages();
    Application->HandleMessage();
    EXPECT_EQ(heard->Log, (std::vector<std::string>{"tick Clock"}));
    EXPECT_NE(releasedRef.Get(), nullptr);
  }
  Application->ProcessMessages();
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"tick Clock", "tick Refresh"}));
  EXPECT_EQ(releasedRef.Get(), nullptr);
  clock->SetEnabled(false);
  heard->Log.clear();
  Timer(wait, "Progress", 500);
  {
    const TWait hold(wait);
    TestClock().Advance(500);
    EXPECT_EQ(heard->Log, (std::vector<std::string>{"tick Progress"}));
  }
  Application->ProcessMessages();
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"tick Progress", "tick Refresh"}));
}

// A press made before a wait began ends behind it without its effect: its release ends the press,
// so no press stays armed for the moves after it, but clicks nothing, drops nothing, moves or sizes
// no column; the moves behind the wait reach no handler (a panel that drags itself, a grid
// selecting, sizing or moving columns, a button let up, a handler watching the pointer).
TEST_F(WaitTest, AReleaseBehindAWaitEndsThePressWithoutItsEffect) {
  std::vector<std::string> log;
  auto* panel = Add<TPanel>(main, "Panel");
  panel->SetBounds(10, 60, 100, 60);
  panel->SetDragMode(dmAutomatic);
  panel->OnMouseMove = Handler<TMouseMoveEvent>([&](TObject*, TShiftState, int, int) { log.push_back("move"); });
  panel->OnMouseUp = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); });
  panel->OnEndDrag = Handler<TEndDragEvent>([&](TObject*, TObject*, int, int) { log.push_back("end drag"); });
  auto* target = Add<TPanel>(main, "Target");
  target->SetBounds(10, 160, 100, 60);
  target->OnDragOver = Handler<TDragOverEvent>([](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; });
  target->OnDragDrop = Handler<TDragDropEvent>([&](TObject*, TObject*, int, int) { log.push_back("drop"); });
  auto* grid = Add<TStringGrid>(main, "Grid");
  grid->SetBounds(120, 10, 270, 200);
  grid->SetOptions(grid->Options() + TGridOptions{goColSizing, goColMoving, goRangeSelect});
  grid->SetCells(1, 0, "A");
  grid->SetCells(2, 0, "B");
  ProcessEvents();

  // The button pressed before the wait and let up behind it.
  MouseDownAt(mainButton, Point(5, 5));
  {
    const TWait hold(wait);
    MouseUpAt(mainButton, Point(5, 5));
  }
  EXPECT_EQ(heard->Log, std::vector<std::string>{});

  // The drag begun before the wait, over a target that takes it, moved and let go behind the wait.
  MouseDownAt(panel, Point(20, 20));
  MouseMoveTo(panel, Point(60, 40), TShiftState{ssLeft});
  const TPoint over = panel->ScreenToClient(target->ClientToScreen(Point(20, 20)));
  MouseMoveTo(panel, over, TShiftState{ssLeft});
  ASSERT_TRUE(panel->Dragging());
  log.clear();
  {
    const TWait hold(wait);
    MouseMoveTo(panel, Point(over.X + 5, over.Y), TShiftState{ssLeft});
    MouseUpAt(panel, over);
  }
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_FALSE(panel->Dragging());
  MouseMoveTo(panel, Point(80, 50));
  EXPECT_FALSE(panel->Dragging());
  EXPECT_EQ(log, std::vector<std::string>{"move"});

  const TRect cell = grid->CellRect(1, 1), head = grid->CellRect(1, 0);
  const int width = grid->ColWidths(1);
  struct {
    TPoint At, To;
    TGridState State;
  } presses[] = {{Point(cell.Left + 10, cell.Top + 5), Point(cell.Left + 12, cell.Top + 5), gsSelecting},
                 {Point(head.Right, head.Top + 5), Point(head.Right + 30, head.Top + 5), gsColSizing},
                 {Point(head.Left + 10, head.Top + 5), Point(grid->CellRect(2, 0).Left + 20, head.Top + 5), gsColMoving}};
  for (const auto& p : presses) {
    SCOPED_TRACE(int(p.State));
    MouseDownAt(grid, p.At);
    ASSERT_EQ(grid->GridState(), p.State);
    MouseMoveTo(grid, p.To, TShiftState{ssLeft});
    {
      const TWait hold(wait);
      MouseMoveTo(grid, Point(p.To.X + 10, p.To.Y), TShiftState{ssLeft});
      MouseUpAt(grid, p.To);
    }
    EXPECT_EQ(grid->GridState(), gsNormal);
    EXPECT_EQ(grid->ColWidths(1), width);
    EXPECT_EQ(grid->Cells(1, 0), "A");
    EXPECT_EQ(grid->Cells(2, 0), "B");
  }
}

// A press whose handler asked a question is over, whichever button was let go on the question's
// box meanwhile (the box is not behind the wait): another button's release there leaves it over
// all the same, and its own release after the question reaches no handler and clicks nothing.
TEST_F(WaitTest, AnotherButtonsReleaseDuringAPresssHandlerLeavesThatPressOver) {
  auto* panel = Add<TPanel>(main, "Panel");
  panel->SetBounds(10, 60, 100, 60);
  panel->OnClick = TNotifyEvent(MethodOf(heard, "Clicked"));
  panel->OnMouseUp = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) { heard->Log.push_back("up"); });
  ProcessEvents();
  bool ask = false;
  TMouseButton onBox = mbLeft;
  panel->OnMouseDown = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) {
    if (!std::exchange(ask, false)) return;
    AnswerModal([&](TCustomForm* box) {
      ClickAt(box, Point(5, 5), onBox);
      box->SetModalResult(mrOk);
    });
    MessageDlg("Продолжить?", mtConfirmation, TMsgDlgButtons{mbOK});
  });
  for (const TMouseButton button : {mbRight, mbMiddle, mbLeft}) {
    SCOPED_TRACE(int(button));
    ask = true;
    onBox = button;
    heard->Log.clear();
    MouseDownAt(panel, Point(5, 5));
    // The left button let go on the box has no release left to come.
    if (button != mbLeft) MouseUpAt(panel, Point(5, 5));
    EXPECT_EQ(heard->Log, std::vector<std::string>{});
  }
  // A press with no question clicks.
  ClickAt(panel, Point(5, 5));
  EXPECT_EQ(heard->Log, (std::vector<std::string>{"click Panel", "up"}));
}

// A right press on a tree whose node change asks "Сохранить изменения?" while an edit waits, and
// moves with the button held while the question is open (as the browser's tree drags a node with
// the right button, choosing the node under the pointer): one question, and the moves reach neither
// the tree's handler nor its drag. A key let go behind the question reaches no handler either.
TEST_F(WaitTest, MovesWithAButtonHeldBehindAQuestionReachNoHandler) {
  auto* tree = Add<TTreeView>(main, "Tree");
  tree->SetBounds(10, 60, 200, 220);
  tree->SetRightClickSelect(true);
  for (int i = 0; i < 8; ++i) tree->Items()->Add(nullptr, "Узел " + std::to_string(i));
  ProcessEvents();
  bool pending = true;
  int questions = 0, open = 0, moves = 0, keyUps = 0;
  tree->OnChanging = Handler<TTVChangingEvent>([&](TObject*, TTreeNode*, bool& Allow) {
    if (!pending) return;
    ++questions;
    ++open;
    EXPECT_EQ(open, 1) << "a question over a question";
    AnswerModal([&](TCustomForm* box) {
      for (int y = 0; y < 6; ++y) MouseMoveTo(tree, Point(20, 30 + 20 * y), TShiftState{ssRight});
      PressKey(tree, VK_DOWN);
      box->SetModalResult(mrNo);
    });
    Allow = MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}) != mrCancel;
    pending = false;
    --open;
  });
  tree->OnMouseMove = Handler<TMouseMoveEvent>([&](TObject*, TShiftState Shift, int X, int Y) {
    ++moves;
    if (!Shift.Contains(ssRight) || tree->Dragging()) return;
    if (TTreeNode* n = tree->GetNodeAt(X, Y)) {
      tree->SetSelected(n);
      tree->BeginDrag(true);
    }
  });
  tree->OnKeyUp = Handler<TKeyEvent>([&](TObject*, std::uint16_t&, TShiftState) { ++keyUps; });
  tree->SetSelected(tree->Items()->GetFirstNode());
  const TRect third = tree->Items()->GetFirstNode()->GetNext()->GetNext()->DisplayRect(true);
  const TPoint at = Point(third.Left + 2, third.Top + 2);
  MouseDownAt(tree, at, mbRight);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(keyUps, 0);
  EXPECT_FALSE(tree->Dragging());
  MouseUpAt(tree, at, mbRight);
  EXPECT_FALSE(tree->Dragging());
}

// A wait of any kind that begins and ends while a button is held ends that press: its release
// clicks nothing and leaves the native button up, whether the wait was a statement's (a timer's
// query), the code's own or a question. The next press is a press of its own again.
TEST_F(WaitTest, AWaitOfAnyKindBegunWhileAButtonIsHeldEndsThePress) {
  const std::pair<const char*, std::function<void()>> waits[] = {
      {"statement", [] { const TStatementWaitMark statement; }},
      {"the code's wait", [this] { const TWait hold(wait); }},
      {"question", [] {
         AnswerModalResult(mrNo);
         MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
       }},
  };
  auto* native = static_cast<QPushButton*>(mainButton->Handle()->NativeWidget());
  const TPoint at = Point(5, 5);
  for (const auto& [kind, begin] : waits) {
    SCOPED_TRACE(kind);
    heard->Log.clear();
    MouseDownAt(mainButton, at);
    begin();
    MouseUpAt(mainButton, at);
    EXPECT_EQ(heard->Log, std::vector<std::string>{});
    EXPECT_FALSE(native->isDown());
    ClickAt(mainButton, at);
    EXPECT_EQ(heard->Log, std::vector<std::string>{"click MainButton"});
    for (const std::string& f : TakeFailures()) ADD_FAILURE() << f;
  }
  // The same for a press in front of a wait that itself runs inside a statement's (a report's
  // progress begun from a query's handler): a statement begun inside another is a wait of its own.
  heard->Log.clear();
  {
    const TStatementWaitMark outer;
    const TWait hold(wait);
    MouseDownAt(waitButton, at);
    { const TStatementWaitMark inner; }
    MouseUpAt(waitButton, at);
    EXPECT_EQ(heard->Log, std::vector<std::string>{});
    ClickAt(waitButton, at);
  }
  EXPECT_EQ(heard->Log, std::vector<std::string>{"click Break"});
}

// A press whose handler asked a question, answered while the button is still held, is over: the
// moves after the answer with the button held drag nothing and reach no handler, and its release
// opens no context menu and drops nothing (a right-button drag that ended in a question ends there).
// The next press is a press of its own again.
TEST_F(WaitTest, APressAQuestionInterruptedIsOverAtItsRelease) {
  auto* tree = Add<TTreeView>(main, "Tree");
  tree->SetBounds(10, 60, 200, 220);
  tree->SetRightClickSelect(true);
  auto* menu = New<TPopupMenu>(main);
  auto* item = New<TMenuItem>(menu);
  item->SetCaption("Обновить");
  menu->Items()->Add(item);
  tree->SetPopupMenu(menu);
  for (int i = 0; i < 8; ++i) tree->Items()->Add(nullptr, "Узел " + std::to_string(i));
  ProcessEvents();
  bool pending = false;
  std::vector<std::string> log;
  tree->OnChanging = Handler<TTVChangingEvent>([&](TObject*, TTreeNode*, bool& Allow) {
    if (!std::exchange(pending, false)) return;
    AnswerModalResult(mrNo);
    Allow = MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}) != mrCancel;
  });
  tree->OnMouseMove = Handler<TMouseMoveEvent>([&](TObject*, TShiftState Shift, int, int) {
    if (!Shift.Contains(ssRight)) return;
    log.push_back("move");
    if (!tree->Dragging()) tree->BeginDrag(true);
  });
  tree->OnDragOver = Handler<TDragOverEvent>([](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; });
  tree->OnDragDrop = Handler<TDragDropEvent>([&](TObject*, TObject*, int, int) { log.push_back("drop"); });
  const TRect third = tree->Items()->GetFirstNode()->GetNext()->GetNext()->DisplayRect(true);
  const TPoint at = Point(third.Left + 2, third.Top + 2);
  for (const int moves : {0, 3}) {
    SCOPED_TRACE(moves);
    pending = false;
    log.clear();
    tree->SetSelected(tree->Items()->GetFirstNode());
    pending = true;
    MouseDownAt(tree, at, mbRight);
    ASSERT_FALSE(pending) << "the question was asked";
    for (int y = 1; y <= moves; ++y) MouseMoveTo(tree, Point(at.X, at.Y + 20 * y), TShiftState{ssRight});
    MouseUpAt(tree, Point(at.X, at.Y + 20 * moves), mbRight);
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_FALSE(tree->Dragging());
    for (const std::string& f : TakeFailures()) ADD_FAILURE() << f;
  }
  // A press of its own: its release opens the menu.
  AnswerMenuDismiss();
  ClickAt(tree, at, mbRight);
  EXPECT_EQ(PendingAnswers(), 0) << "the menu opened";
}


// A wait the code opens inside a modal form or a question (a report's progress, begun from a
// card) hears the user on its own window, though that window was shown before the form and is
// behind it: its "Прервать" clicks, with either button, and its release reaches its handler. The
// windows behind stay deaf, and once that wait ends its window is behind the form again.
TEST_F(WaitTest, AWaitBegunInsideAModalFormHearsItsOwnWindow) {
  std::vector<std::string> ups;
  waitButton->OnMouseUp = Handler<TMouseEvent>([&](TObject*, TMouseButton b, TShiftState, int, int) {
    ups.push_back(b == mbRight ? "right" : "left");
  });
  auto inside = [&] {
    {
      const TWait hold(wait);
      ClickAt(waitButton, Point(5, 5));
      ClickAt(waitButton, Point(5, 5), mbRight);
      Click(mainButton);
    }
    ClickAt(waitButton, Point(5, 5));
  };
  const std::pair<const char*, std::function<void()>> modals[] = {
      {"modal form", [&] {
         auto* card = New<TForm>(Application, 0);
         TAutoFree<TForm> owned(card);
         AnswerModal([&](TCustomForm* f) {
           inside();
           f->SetModalResult(mrOk);
         });
         card->ShowModal();
       }},
      {"question", [&] {
         AnswerModal([&](TCustomForm* box) {
           inside();
           box->SetModalResult(mrNo);
         });
         MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
       }},
  };
  for (const auto& [kind, run] : modals) {
    SCOPED_TRACE(kind);
    heard->Log.clear();
    ups.clear();
    run();
    EXPECT_EQ(heard->Log, std::vector<std::string>{"click Break"});
    EXPECT_EQ(ups, (std::vector<std::string>{"left", "right"}));
    EXPECT_TRUE(wait->Enabled());
    EXPECT_TRUE(main->Enabled());
    for (const std::string& f : TakeFailures()) ADD_FAILURE() << f;
  }
  // A window the code disabled stays so: the wait lifts only what the modal form's run did.
  wait->SetEnabled(false);
  heard->Log.clear();
  {
    const TWait hold(wait);
    Click(waitButton);
  }
  EXPECT_FALSE(wait->Enabled());
  EXPECT_EQ(heard->Log, std::vector<std::string>{});
}

// A live press's click that opens a wait (a statement's, a question) with a modal card inside it:
// the press is answered once (one click, one release handler, after the wait), and a key on the
// card's button inside the wait (Enter, Space) clicks that button, in front of the waits, once.
TEST_F(WaitTest, AKeyOnACardInsideAClicksWaitClicksTheCardNotThePressAgain) {
  std::vector<std::string> ups;
  mainButton->OnMouseUp = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) {
    ups.push_back("up MainButton");
  });
  auto card = [&](std::uint16_t key) {
    auto* f = New<TForm>(Application, 0);
    TAutoFree<TForm> owned(f);
    f->SetCaption("Карточка");
    auto* ok = Button(f, "CardOK");
    AnswerModal([&, ok, key](TCustomForm* form) {
      PressKey(ok, key);
      form->SetModalResult(mrOk);
    });
    f->ShowModal();
  };
  const std::pair<const char*, std::function<void()>> waits[] = {
      {"statement, Enter", [&] {
         const TStatementWaitMark statement;
         card(VK_RETURN);
       }},
      {"question, Space", [&] {
         AnswerModal([&](TCustomForm* box) {
           card(VK_SPACE);
           box->SetModalResult(mrNo);
         });
         MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo});
       }},
  };
  for (const auto& [kind, begin] : waits) {
    SCOPED_TRACE(kind);
    heard->Log.clear();
    ups.clear();
    bool opened = false;
    mainButton->OnClick = Handler<TNotifyEvent>([&](TObject* Sender) {
      heard->Clicked(Sender);
      if (!std::exchange(opened, true)) begin();
    });
    ClickAt(mainButton, Point(5, 5));
    EXPECT_EQ(heard->Log, (std::vector<std::string>{"click MainButton", "click CardOK"}));
    EXPECT_EQ(ups, std::vector<std::string>{"up MainButton"});
    for (const std::string& f : TakeFailures()) ADD_FAILURE() << f;
  }
}

}  // namespace
}  // namespace qor::test
