// The wait rule searched by a seeded random sequence: presses, double clicks, releases and moves of
// all three buttons, keys, the wheel and close boxes over a few real windows (a grid, a tree whose
// node change asks "Сохранить изменения?" and whose right-button move drags as the browser's does,
// buttons, a panel that drags itself onto a target, a modal card, a progress window), timer ticks,
// posted messages, modal forms, and statement waits and questions begun from a button's
// OnMouseDown (the main window's, the progress window's, a card's), its OnClick, a grid's press, a
// key and a timer, opening and ending inside one another.
// The judge is the rule, kept by the test's own model of presses and waits: a press is over once a
// wait began after it was made, or when it was made behind a wait, and a release behind a wait
// ends its press without its effect; a window is behind a wait when
// a wait the test opened is open and the window is not the one in front of the innermost (none is,
// for a question or a statement). After every step no click, double click, drop, drag, context
// menu, move or release handler came from a press that is over, and every press that is not over
// and released in front of the waits open then (with none open, or on the window in front of the
// innermost, such as the progress window's button inside its wait, whatever modal form that wait
// runs in) got its release, click, menu or drag's end, none of them twice on one control
// (liveness: a press the rule leaves live is never lost); no handler of a window behind a
// wait ran (a key, a tick, a posted message alike); at most one question box is open; every posted
// message came once, in order, only once its wait ended (all of them at a pass of the loop with no
// wait), and with no button held no capture or drag is left. QOR_WAIT_SEEDS=N runs seeds 1..N
// instead of the default.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/clock.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/treeview.h"
#include "platform/widgets/wait.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

constexpr std::uint32_t WM_TEST_POSTED = 0x0400 + 91;

struct TRun;
TRun* gRun = nullptr;

// A form that hands the test's posted message to the run.
class TPostedForm : public TForm {
  QOR_CLASS(TPostedForm, TForm)
  explicit TPostedForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  void WndProc(TMessage& Message) override;
};

// One sequence: the windows, what was heard, and what broke the rule.
struct TRun {
  std::mt19937 Random;
  std::vector<std::string> Broken;  // the invariants broken, with the step
  std::vector<std::string> Steps;   // the steps so far, for the report
  TPostedForm* Main = nullptr;
  TPostedForm* Progress = nullptr;
  TStringGrid* Grid = nullptr;
  TTreeView* Tree = nullptr;
  TButton* MainButton = nullptr;
  TPanel* DragPanel = nullptr;
  TPanel* Target = nullptr;
  TButton* Break = nullptr;
  TTimer* Ticker = nullptr;
  // The modal cards open now, innermost last.
  std::vector<TForm*> Cards;
  bool EditPending = false;
  bool Ending = false;  // the sequence is over: the handlers start no more waits
  int Questions = 0;  // question boxes open now
  int Depth = 0;      // waits open now
  // Posted messages: the next number for each window, the numbers it got.
  std::map<TControl*, int> NextPost;
  std::map<TControl*, std::vector<int>> Got;
  // Each button's press (left, right, middle), as the test made it: where (nil: not held), the
  // waits opened by then, and whether it was made behind a wait.
  struct TPressModel {
    TControl* On = nullptr;
    std::uint64_t Waits = 0;
    bool Behind = false;
  };
  TPressModel Presses[3];
  // The waits the test opened so far, of every kind (modal cards, progress waits, questions,
  // statement waits).
  std::uint64_t WaitsOpened = 0;
  // The window in front of each wait open now, innermost last (nil: none of the test's, as for a
  // statement or a question box).
  std::vector<TCustomForm*> Front;
  // The mouse step being made now: the buttons it is about and whether their press is over.
  std::uint8_t StepButtons = 0;
  bool StepOver = false;
  // The release being made now (liveness): its button, and what the windows heard of it: a
  // release handler for that button (wherever the pointer's grab took it), a click, a context
  // menu, the end of a drag.
  struct TAnswer {
    int Button = -1;
    std::map<TControl*, int> UpsOn;  // a release the child did not take goes to its parent too
    int Ups = 0;
    int Clicks = 0;
    int Menus = 0;
    int DragEnds = 0;
  };
  TAnswer* Answer = nullptr;

  explicit TRun(unsigned Seed) : Random(Seed) {}
  bool Over(int b) const {
    const TPressModel& p = Presses[b];
    return p.On && (p.Behind || p.Waits != WaitsOpened);
  }
  bool AnyOver(std::uint8_t buttons) const {
    for (int b = 0; b < 3; ++b)
      if ((buttons & (1 << b)) && Over(b)) return true;
    return false;
  }
  std::uint8_t Held() const {
    return std::uint8_t((Presses[0].On ? 1 : 0) | (Presses[1].On ? 2 : 0) | (Presses[2].On ? 4 : 0));
  }
  // Whether the control's window is behind the innermost wait, as the rule says (the test's model).
  bool BehindNow(TControl* C) const {
    if (Front.empty()) return false;
    return C->GetParentForm() != Front.back();
  }
  // A handler that is the effect of a press (a click, a drop, a drag, a context menu, a move or a
  // release handler): it must not come from a press that is over.
  void Effect(const std::string& What) {
    if (StepButtons && StepOver) Break_(What + " from a press that is over");
  }
  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); }
  bool Chance(int Percent) { return Pick(100) < Percent; }

  void Break_(const std::string& What) {
    std::string tail;
    for (std::size_t i = Steps.size() > 6 ? Steps.size() - 6 : 0; i < Steps.size(); ++i) tail += " | " + Steps[i];
    Broken.push_back(What + " after step " + std::to_string(Steps.size()) + tail);
  }
  // Every handler of the windows says it ran: its window must not be behind a wait (the test's
  // model, never the product's own answer).
  void Heard(const TComponent* Window, const std::string& What) {
    if (!Front.empty() && Window != Front.back()) Break_("a handler behind a wait ran: " + What);
  }
  // What answers the release being made: a release handler for its button, a click, a context
  // menu, a drag's end.
  void Up(TControl* C, TMouseButton Button) {
    const TMouseButton mine = Answer ? (Answer->Button == 0 ? mbLeft : Answer->Button == 1 ? mbRight : mbMiddle) : mbLeft;
    if (!Answer || Button != mine) return;
    ++Answer->Ups;
    ++Answer->UpsOn[C];
  }
  void Clicked() {
    if (Answer) ++Answer->Clicks;
  }
  void Menu() {
    if (Answer) ++Answer->Menus;
  }
  void DragEnded() {
    if (Answer) ++Answer->DragEnds;
  }
};

void TPostedForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TEST_POSTED && gRun) {
    gRun->Heard(this, "posted message " + std::to_string(Message.WParam) + " to " + Caption());
    std::vector<int>& got = gRun->Got[this];
    const int expected = got.empty() ? 0 : got.back() + 1;
    if (int(Message.WParam) != expected)
      gRun->Break_("posted message " + std::to_string(Message.WParam) + " came where " + std::to_string(expected) +
                   " was due on " + Caption());
    got.push_back(int(Message.WParam));
    return;
  }
  TForm::WndProc(Message);
}

class WaitRandom : public WidgetTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<TPostedForm>();
    }
  }
  void TearDown() override {
    gRun = nullptr;
    WidgetTest::TearDown();
  }

  static TPostedForm* Window(const std::string& Caption, int L, int W, int H) {
    auto* f = New<TPostedForm>(Application);
    f->SetCaption(Caption);
    f->SetBounds(L, 40, W, H);
    return f;
  }

  void Build(TRun& R) {
    R.Main = Window("Главная", 20, 520, 400);
    R.Main->OnCloseQuery = Handler<TCloseQueryEvent>([&R](TObject*, bool& CanClose) {
      R.Heard(R.Main, "main close query");
      CanClose = false;  // the main window stays for the next steps
    });
    R.Grid = Add<TStringGrid>(R.Main, "Grid");
    R.Grid->SetBounds(10, 10, 300, 180);
    R.Grid->SetOptions(R.Grid->Options() + TGridOptions{goColSizing, goColMoving, goRangeSelect});
    for (int c = 0; c < R.Grid->ColCount(); ++c) R.Grid->SetCells(c, 0, "К" + std::to_string(c));
    R.Grid->OnClick = EffectHandler<TNotifyEvent>(R, R.Main, "a grid click");
    R.Grid->OnDblClick = EffectHandler<TNotifyEvent>(R, R.Main, "a grid double click");
    R.Grid->OnMouseDown = Handler<TMouseEvent>([&R](TObject*, TMouseButton, TShiftState, int, int) {
      R.Heard(R.Main, "grid down");
      if (R.Chance(20)) AskOrWait(R, "grid down");
    });
    R.Grid->OnMouseMove = Handler<TMouseMoveEvent>([&R](TObject*, TShiftState Shift, int, int) {
      R.Heard(R.Main, "grid move");
      if (HoldsButton(Shift)) R.Effect("a grid move with a button");
    });
    R.Grid->OnMouseUp = UpHandler(R, R.Main, "a grid release");
    R.Grid->OnContextPopup = Handler<TContextPopupEvent>([&R](TObject*, TPoint, bool& Handled) {
      R.Heard(R.Main, "grid context menu");
      R.Effect("a grid context menu");
      R.Menu();
      Handled = true;
    });
    // A key-started wait: the key's handler asks.
    R.Grid->OnKeyDown = Handler<TKeyEvent>([&R](TObject*, std::uint16_t&, TShiftState) {
      R.Heard(R.Main, "grid key");
      if (R.Chance(20)) AskOrWait(R, "grid key");
    });
    R.Grid->OnKeyUp = Handler<TKeyEvent>([&R](TObject*, std::uint16_t&, TShiftState) { R.Heard(R.Main, "grid key up"); });
    R.Tree = Add<TTreeView>(R.Main, "Tree");
    R.Tree->SetBounds(320, 10, 190, 300);
    R.Tree->SetRightClickSelect(true);
    FillTree(R.Tree);
    R.Tree->OnChanging = Handler<TTVChangingEvent>([&R](TObject*, TTreeNode*, bool& Allow) {
      R.Heard(R.Main, "tree changing");
      Allow = Ask(R);
    });
    R.Tree->OnChange = Handler<TTVChangedEvent>([&R](TObject*, TTreeNode*) { R.Heard(R.Main, "tree change"); });
    // As the browser's tree: a move with the right button held picks the node under it and drags it.
    R.Tree->OnMouseMove = Handler<TMouseMoveEvent>([&R](TObject*, TShiftState Shift, int X, int Y) {
      R.Heard(R.Main, "tree move");
      if (HoldsButton(Shift)) R.Effect("a tree move with a button");
      if (!Shift.Contains(ssRight) || R.Tree->Dragging()) return;
      if (TTreeNode* n = R.Tree->GetNodeAt(X, Y)) {
        TWeakRef tree(R.Tree);
        R.Tree->SetSelected(n);
        if (tree.Get() && !R.Tree->Dragging()) R.Tree->BeginDrag(true);
      }
    });
    R.Tree->OnDragOver = Handler<TDragOverEvent>([&R](TObject*, TObject*, int, int, TDragState, bool& Accept) {
      R.Heard(R.Main, "tree drag over");
      R.Effect("a drag over the tree");
      Accept = true;
    });
    R.Tree->OnDragDrop = EffectHandler<TDragDropEvent>(R, R.Main, "a drop on the tree");
    R.Tree->OnEndDrag = Handler<TEndDragEvent>([&R](TObject*, TObject*, int, int) {
      R.Heard(R.Main, "the tree's drag's end");
      R.Effect("the tree's drag's end");
      R.DragEnded();
    });
    R.Tree->OnMouseUp = UpHandler(R, R.Main, "a tree release");
    R.Tree->OnContextPopup = Handler<TContextPopupEvent>([&R](TObject*, TPoint, bool& Handled) {
      R.Heard(R.Main, "tree context menu");
      R.Effect("a tree context menu");
      R.Menu();
      Handled = true;
    });
    R.MainButton = Add<TButton>(R.Main, "MainButton");
    R.MainButton->SetBounds(10, 200, 100, 30);
    // A question from the button's OnMouseDown and from its OnClick.
    R.MainButton->OnMouseDown = Handler<TMouseEvent>([&R](TObject*, TMouseButton, TShiftState, int, int) {
      R.Heard(R.Main, "button down");
      if (R.Chance(30)) AskOrWait(R, "button down");
    });
    R.MainButton->OnClick = Handler<TNotifyEvent>([&R](TObject*) {
      R.Heard(R.Main, "button click");
      R.Effect("a button click");
      R.Clicked();
      if (R.Chance(30)) AskOrWait(R, "button click");
    });
    R.DragPanel = Add<TPanel>(R.Main, "DragPanel");
    R.DragPanel->SetBounds(10, 240, 140, 60);
    R.DragPanel->SetDragMode(dmAutomatic);
    R.DragPanel->OnMouseMove = Handler<TMouseMoveEvent>([&R](TObject*, TShiftState Shift, int, int) {
      R.Heard(R.Main, "panel move");
      if (HoldsButton(Shift)) R.Effect("a panel move with a button");
    });
    R.DragPanel->OnStartDrag = EffectHandler<TStartDragEvent>(R, R.Main, "the panel's drag");
    R.DragPanel->OnEndDrag = Handler<TEndDragEvent>([&R](TObject*, TObject*, int, int) {
      R.Heard(R.Main, "the panel's drag's end");
      R.Effect("the panel's drag's end");
      R.DragEnded();
    });
    R.DragPanel->OnMouseUp = UpHandler(R, R.Main, "a panel release");
    R.MainButton->OnMouseUp = UpHandler(R, R.Main, "a button release");
    R.DragPanel->OnContextPopup = Handler<TContextPopupEvent>([&R](TObject*, TPoint, bool& Handled) {
      R.Heard(R.Main, "panel context menu");
      R.Effect("a panel context menu");
      R.Menu();
      Handled = true;
    });
    R.Target = Add<TPanel>(R.Main, "Target");
    R.Target->SetBounds(160, 240, 150, 60);
    R.Target->OnDragOver = Handler<TDragOverEvent>([&R](TObject*, TObject*, int, int, TDragState, bool& Accept) {
      R.Heard(R.Main, "target drag over");
      R.Effect("a drag over the target");
      Accept = true;
    });
    R.Target->OnDragDrop = EffectHandler<TDragDropEvent>(R, R.Main, "a drop on the target");
    R.Target->OnMouseUp = UpHandler(R, R.Main, "a target release");
    // The refresh tick: the tree built anew (what a wait's modal form may stand on).
    R.Ticker = New<TTimer>(R.Main);
    R.Ticker->SetInterval(250);
    R.Ticker->SetOnTimer(Handler<TNotifyEvent>([&R](TObject*) {
      R.Heard(R.Main, "tick");
      if (!R.Tree->Dragging()) FillTree(R.Tree);
    }));
    // A timer that asks now and then, whatever the user holds.
    auto* asker = New<TTimer>(R.Main);
    asker->SetInterval(330);
    asker->SetOnTimer(Handler<TNotifyEvent>([&R](TObject*) {
      R.Heard(R.Main, "asking tick");
      if (R.Chance(30)) AskOrWait(R, "timer");
    }));
    R.Main->OnMouseUp = UpHandler(R, R.Main, "a release on the main window");
    R.Main->Show();
    R.Progress = Window("Прогресс построения", 560, 260, 120);
    R.Progress->OnMouseUp = UpHandler(R, R.Progress, "a release on the progress window");
    R.Break = Add<TButton>(R.Progress, "Break");
    R.Break->SetBounds(10, 10, 100, 30);
    R.Break->OnClick = Handler<TNotifyEvent>([&R](TObject*) {
      R.Heard(R.Progress, "a click on the progress window's button");
      R.Effect("a click on the progress window's button");
      R.Clicked();
    });
    R.Break->OnMouseUp = UpHandler(R, R.Progress, "a release on the progress window's button");
    // A press in front of a wait may begin one of its own, inside whatever waits are open.
    R.Break->OnMouseDown = Handler<TMouseEvent>([&R](TObject*, TMouseButton, TShiftState, int, int) {
      R.Heard(R.Progress, "a press on the progress window's button");
      if (R.Chance(30)) AskOrWait(R, "break down");
    });
    R.Progress->OnCloseQuery = Handler<TCloseQueryEvent>([&R](TObject*, bool& CanClose) {
      R.Heard(R.Progress, "progress close query");
      CanClose = false;
    });
    R.Progress->Show();
    ProcessEvents();
  }

  // A handler that is only the effect of a press: heard on Window, judged as What.
  template <class Ev>
  static Ev EffectHandler(TRun& R, TCustomForm* Window, const std::string& What) {
    return Handler<Ev>([&R, Window, What](auto&&...) {
      R.Heard(Window, What);
      R.Effect(What);
    });
  }

  // A release handler: an effect of its press, and the answer liveness counts.
  static TMouseEvent UpHandler(TRun& R, TCustomForm* Window, const std::string& What) {
    return Handler<TMouseEvent>([&R, Window, What](TObject* Sender, TMouseButton Button, TShiftState, int, int) {
      R.Heard(Window, What);
      R.Effect(What);
      R.Up(static_cast<TControl*>(Sender), Button);
    });
  }

  static bool HoldsButton(TShiftState Shift) {
    return Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
  }

  static void FillTree(TTreeView* Tree) {
    Tree->Items()->Clear();
    for (int i = 0; i < 4; ++i) {
      TTreeNode* n = Tree->Items()->Add(nullptr, "Раздел " + std::to_string(i));
      for (int j = 0; j < 3; ++j) Tree->Items()->AddChild(n, "Узел " + std::to_string(i) + "." + std::to_string(j));
      n->Expand(false);
    }
  }

  // The mouse step being made (the buttons it is about, whether their press is over, the release
  // whose answer is counted), restored when it ends: the steps a wait runs inside it are steps of
  // their own (a click a key makes on a card inside the wait a release's click opened is no answer
  // of that release).
  struct TStepContext {
    TRun& R;
    std::uint8_t Buttons;
    bool Over;
    TRun::TAnswer* Answer;
    TStepContext(TRun& Run, std::uint8_t B, bool O)
        : R(Run), Buttons(Run.StepButtons), Over(Run.StepOver), Answer(Run.Answer) {
      R.StepButtons = B;
      R.StepOver = O;
      R.Answer = nullptr;
    }
    ~TStepContext() {
      R.StepButtons = Buttons;
      R.StepOver = Over;
      R.Answer = Answer;
    }
  };

  // A question box (a wait with no window of the test's in front), answered after some steps of
  // its own; returns the answer.
  static int Question(TRun& R, const std::string& Why, TMsgDlgButtons Buttons) {
    if (R.Questions > 0) R.Break_("a second question box (" + Why + ")");
    R.Steps.push_back("question from " + Why);
    ++R.Questions;
    ++R.WaitsOpened;
    R.Front.push_back(nullptr);
    int answer = mrCancel;
    AnswerModal([&R, &answer](TCustomForm* Box) {
      Steps(R, R.Pick(6));
      const int answers[] = {mrYes, mrNo, mrCancel};
      answer = answers[R.Pick(3)];
      Box->SetModalResult(answer);
    });
    ++R.Depth;
    struct TLeave {
      TRun& R;
      ~TLeave() {
        --R.Depth;
        --R.Questions;
        R.Front.pop_back();
      }
    } leave{R};
    MessageDlg("Сохранить изменения?", mtConfirmation, Buttons);
    return answer;
  }
  static void AskPlain(TRun& R, const std::string& Why) {
    if (R.Questions > 0 || R.Depth >= 3 || R.Ending) return;
    Question(R, Why, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  }

  // A database statement's wait (a driver's mark): no window of the test's in front; steps run
  // inside it.
  static void StatementWait(TRun& R, const std::string& Why) {
    if (R.Depth >= 3 || R.Ending) return;
    R.Steps.push_back("statement wait from " + Why);
    ++R.Depth;
    const TStatementWaitMark statement;
    ++R.WaitsOpened;
    R.Front.push_back(nullptr);
    struct TLeave {
      TRun& R;
      ~TLeave() {
        --R.Depth;
        R.Front.pop_back();
      }
    } leave{R};
    Steps(R, 1 + R.Pick(8));
    R.Steps.push_back("statement wait ended");
  }
  // What a handler may start: a question or a statement.
  static void AskOrWait(TRun& R, const std::string& Why) {
    if (R.Chance(50)) AskPlain(R, Why);
    else StatementWait(R, Why);
  }

  // The question a node change asks while an edit waits.
  static bool Ask(TRun& R) {
    if (!R.EditPending) return true;
    if (Question(R, "tree changing", TMsgDlgButtons{mbYes, mbNo, mbCancel}) == mrCancel) return false;
    R.EditPending = false;
    return true;
  }

  // The controls a step may reach: the main window's, the progress window's, the open cards'.
  static std::vector<TControl*> Reachable(TRun& R) {
    std::vector<TControl*> all{R.Grid, R.Tree, R.MainButton, R.DragPanel, R.Target, R.Break};
    for (TForm* card : R.Cards)
      for (int i = 0; i < card->ControlCount(); ++i) all.push_back(card->Controls(i));
    return all;
  }

  static TPoint Somewhere(TRun& R, TControl* C) {
    return Point(R.Pick(std::max(C->Width(), 1)), R.Pick(std::max(C->Height(), 1)));
  }

  static void Wheel(TControl* C, TPoint At, int Delta) {
    auto* w = Cast<TWinControl>(C);
    if (!w || !w->HandleAllocated()) return;
    auto* q = static_cast<QWidget*>(w->Handle()->NativeWidget());
    const QPointF local(At.X, At.Y);
    QWheelEvent e(local, q->mapToGlobal(local), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(q, &e);
  }

  static TMouseButton ButtonOf(int B) { return B == 0 ? mbLeft : B == 1 ? mbRight : mbMiddle; }
  static const char* NameOf(int B) { return B == 0 ? "left" : B == 1 ? "right" : "middle"; }
  // Left most often, then right, then middle.
  static int AnyButton(TRun& R) {
    const int p = R.Pick(10);
    return p < 5 ? 0 : p < 8 ? 1 : 2;
  }
  // The test's record of a press of button B on C made now.
  static void Pressed(TRun& R, int B, TControl* C) {
    R.Presses[B] = TRun::TPressModel{C, R.WaitsOpened, R.BehindNow(C)};
  }
  static void Press(TRun& R, int B, TControl* C, TPoint At, bool Double) {
    Pressed(R, B, C);
    const TStepContext step(R, std::uint8_t(1 << B), R.Presses[B].Behind);
    if (Double) MouseDoubleAt(C, At, ButtonOf(B));
    else MouseDownAt(C, At, ButtonOf(B));
  }
  static void Release(TRun& R, int B, TPoint At) {
    TControl* to = R.Presses[B].On;
    // A release behind a wait ends its press without its effect, though the press was made in
    // front (on a wait's window, the wait since ended and a wait around it left).
    const bool live = !R.Over(B) && !R.BehindNow(to);
    const TStepContext step(R, std::uint8_t(1 << B), !live);
    R.Presses[B].On = nullptr;
    TRun::TAnswer answer{B};
    R.Answer = &answer;
    TWeakRef alive(to);
    MouseUpAt(to, At, ButtonOf(B));
    R.Answer = nullptr;
    // Liveness: a press the rule leaves live is answered, and once.
    const int answers = answer.Ups + answer.Clicks + answer.Menus + answer.DragEnds;
    const bool twice = std::any_of(answer.UpsOn.begin(), answer.UpsOn.end(), [](const auto& e) { return e.second > 1; });
    if (live && alive.Get() && (answers == 0 || twice || answer.Clicks > 1 || answer.Menus > 1 || answer.DragEnds > 1))
      R.Break_(std::string("a live ") + NameOf(B) + " press on " + to->Name() + " got " + std::to_string(answer.Ups) +
               " releases, " + std::to_string(answer.Clicks) + " clicks, " + std::to_string(answer.Menus) +
               " menus and " + std::to_string(answer.DragEnds) + " drag ends");
    if (alive.Get() && TWait::Unheard(to)) Disarmed(R, to);
  }

  // One random step; the waits run steps of their own inside them.
  static void Step(TRun& R) {
    const TStepContext none(R, 0, false);
    std::vector<TControl*> reach = Reachable(R);
    TControl* c = reach[std::size_t(R.Pick(int(reach.size())))];
    TWeakRef alive(c);
    const int kind = R.Pick(100);
    const TPoint at = Somewhere(R, c);
    const std::string where = c->Name() + "@" + std::to_string(at.X) + "," + std::to_string(at.Y);
    bool processed = false;
    if (kind < 12) {
      const int b = AnyButton(R);
      if (R.Presses[b].On) return;
      R.Steps.push_back(std::string(NameOf(b)) + " press " + where);
      Press(R, b, c, at, false);
    } else if (kind < 16) {
      // A double click: a press, its release, and the second press, held until a release step.
      const int b = AnyButton(R);
      if (R.Presses[b].On) return;
      R.Steps.push_back(std::string(NameOf(b)) + " double click " + where);
      Press(R, b, c, at, false);
      if (!alive.Get() || R.Presses[b].On != c) return;
      Release(R, b, at);
      if (!alive.Get()) return;
      Press(R, b, c, at, true);
    } else if (kind < 28) {
      const int b = AnyButton(R);
      TControl* to = R.Presses[b].On;
      if (!to) return;
      R.Steps.push_back(std::string(NameOf(b)) + " release on " + to->Name());
      Release(R, b, Somewhere(R, to));
    } else if (kind < 46) {
      // A move goes where a held button was pressed (the pointer's grab).
      TControl* to = R.Presses[0].On ? R.Presses[0].On : R.Presses[1].On ? R.Presses[1].On : R.Presses[2].On ? R.Presses[2].On : c;
      const std::uint8_t held = R.Held();
      TShiftState shift;
      if (held & 1) shift.Include(ssLeft);
      if (held & 2) shift.Include(ssRight);
      if (held & 4) shift.Include(ssMiddle);
      R.Steps.push_back("move on " + to->Name() + (held ? " holding " + std::to_string(held) : std::string()));
      const TStepContext step(R, held, R.AnyOver(held));
      MouseMoveTo(to, Somewhere(R, to), shift);
    } else if (kind < 54) {
      auto* w = Cast<TWinControl>(c);
      if (!w) return;
      static const std::uint16_t keys[] = {VK_DOWN, VK_UP, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_RIGHT, 'A'};
      const std::uint16_t key = keys[R.Pick(7)];
      R.Steps.push_back("key " + std::to_string(key) + " on " + c->Name());
      PressKey(w, key);
    } else if (kind < 58) {
      R.Steps.push_back("wheel on " + where);
      Wheel(c, at, R.Chance(50) ? 120 : -120);
    } else if (kind < 61) {
      TCustomForm* f = c->GetParentForm();
      if (!f) return;
      R.Steps.push_back("close box on " + f->Caption());
      QCloseEvent e;
      QCoreApplication::sendEvent(static_cast<QWidget*>(f->Handle()->NativeWidget()), &e);
    } else if (kind < 68) {
      const int ms = R.Pick(400);
      R.Steps.push_back("time " + std::to_string(ms));
      TestClock().Advance(std::uint32_t(ms));
    } else if (kind < 75) {
      TControl* to = R.Chance(70) ? static_cast<TControl*>(R.Main) : R.Progress;
      const int n = R.NextPost[to]++;
      R.Steps.push_back("post " + std::to_string(n) + " to " + to->Name());
      Application->PostMessage(to, WM_TEST_POSTED, n);
    } else if (kind < 81) {
      R.Steps.push_back("process");
      // (A question a timer asks meanwhile holds what is posted inside it past this pass.)
      const std::uint64_t waits = R.WaitsOpened;
      ProcessEvents();
      processed = R.WaitsOpened == waits;
    } else if (kind < 85) {
      R.Steps.push_back("edit pending");
      R.EditPending = true;
    } else if (kind < 90) {
      StatementWait(R, "a step");
    } else if (R.Depth < 3) {
      const int wait = R.Pick(2);
      R.Steps.push_back(wait == 0 ? "modal card" : "progress wait");
      ++R.Depth;
      struct TLeave {
        int& D;
        ~TLeave() { --D; }
      } leave{R.Depth};
      if (wait == 0) Card(R);
      else {
        const TWait hold(R.Progress);
        ++R.WaitsOpened;
        R.Front.push_back(R.Progress);
        Steps(R, 1 + R.Pick(8));
        R.Front.pop_back();
      }
      R.Steps.push_back("wait ended");
    }
    if (!alive.Get()) R.Break_("a control went");
    Check(R, processed);
  }

  // The invariants that hold after every step.
  static void Check(TRun& R, bool Processed) {
    // With no button held no press is armed.
    if (!R.Held()) {
      if (GetCaptureControl()) R.Break_("the capture stays with no button held");
      if (R.Tree->Dragging() || R.DragPanel->Dragging()) R.Break_("a drag goes on with no button held");
    }
    // A pass of the loop with no wait delivers every message posted so far, once, in order.
    if (Processed && R.Front.empty())
      for (auto& [to, next] : R.NextPost)
        if (int(R.Got[to].size()) != next)
          R.Break_(std::to_string(R.Got[to].size()) + " of " + std::to_string(next) + " messages posted to " +
                   to->Name() + " came at a pass with no wait");
  }

  static void Steps(TRun& R, int N) {
    for (int i = 0; i < N && R.Broken.size() < 5; ++i) Step(R);
  }

  // A modal card over whatever is open: its button and edit hear the user; steps run inside it.
  static void Card(TRun& R) {
    auto* card = New<TForm>(Application, 0);
    TAutoFree<TForm> owned(card);
    card->SetCaption("Карточка " + std::to_string(R.Cards.size()));
    card->SetBounds(120, 120, 240, 140);
    card->OnMouseUp = UpHandler(R, card, "a release on the card");
    auto* ok = New<TButton>(card);
    ok->SetName("CardOK");
    ok->SetParent(card);
    ok->SetBounds(10, 10, 80, 28);
    ok->OnClick = Handler<TNotifyEvent>([&R, card](TObject*) {
      R.Heard(card, "card button");
      R.Effect("a click on the card's button");
      R.Clicked();
    });
    ok->OnMouseUp = UpHandler(R, card, "a release on the card's button");
    ok->OnMouseDown = Handler<TMouseEvent>([&R, card](TObject*, TMouseButton, TShiftState, int, int) {
      R.Heard(card, "a press on the card's button");
      if (R.Chance(30)) AskOrWait(R, "card button down");
    });
    auto* edit = New<TEdit>(card);
    edit->SetName("CardEdit");
    edit->SetParent(card);
    edit->SetBounds(10, 50, 200, 24);
    edit->OnMouseUp = UpHandler(R, card, "a release on the card's edit");
    AnswerModal([&R, card](TCustomForm*) {
      R.Cards.push_back(card);
      ++R.WaitsOpened;
      R.Front.push_back(card);
      Steps(R, 1 + R.Pick(10));
      R.Front.pop_back();
      R.Cards.pop_back();
      // A press on the card still held when it goes is the card's no more.
      for (TRun::TPressModel& p : R.Presses)
        if (p.On && p.On->GetParentForm() == card) p.On = nullptr;
      card->SetModalResult(mrOk);
    });
    card->ShowModal();
  }

  // A release behind a wait left nothing of its press armed.
  static void Disarmed(TRun& R, TControl* C) {
    if (!R.Held() && GetCaptureControl()) R.Break_("the capture stays after a release behind a wait on " + C->Name());
    if (C->ControlState().Contains(csLButtonDown)) R.Break_("a press stays armed on " + C->Name());
    if (C == R.Grid && R.Grid->GridState() != gsNormal) R.Break_("the grid stays in a mode after a release behind a wait");
    if (C->Dragging()) R.Break_(C->Name() + " still drags after a release behind a wait");
    if (auto* b = Cast<TButton>(C); b && b->HandleAllocated())
      if (static_cast<QPushButton*>(b->Handle()->NativeWidget())->isDown())
        R.Break_("a button stays down after a release behind a wait");
  }

  void RunSeed(unsigned Seed, int Count) {
    TRun R(Seed);
    gRun = &R;
    Build(R);
    TTreeNode* first = R.Tree->Items()->GetFirstNode();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < Count && R.Broken.empty(); ++i) Step(R);
    // The user lets go of what he holds; what was held comes.
    for (int b = 0; b < 3; ++b)
      if (R.Presses[b].On) Release(R, b, Point(1, 1));
    R.EditPending = false;
    R.Ending = true;
    ProcessEvents();
    ProcessEvents();
    EXPECT_EQ(StatementWaits(), 0);
    EXPECT_FALSE(TWait::Any());
    std::string last;
    for (std::size_t i = R.Steps.size() > 12 ? R.Steps.size() - 12 : 0; i < R.Steps.size(); ++i) last += R.Steps[i] + " | ";
    EXPECT_EQ(GetCaptureControl(), nullptr) << last;
    EXPECT_FALSE(R.Tree->Dragging()) << last;
    EXPECT_FALSE(R.DragPanel->Dragging()) << last;
    EXPECT_EQ(R.Grid->GridState(), gsNormal);
    EXPECT_NE(R.Tree->Items()->GetFirstNode(), nullptr) << "the tree has its nodes";
    for (auto& [to, next] : R.NextPost) {
      std::vector<int> all(static_cast<std::size_t>(next));
      for (int i = 0; i < next; ++i) all[std::size_t(i)] = i;
      EXPECT_EQ(R.Got[to], all) << "posted to " << to->Name();
    }
    for (const std::string& b : R.Broken) ADD_FAILURE() << "seed " << Seed << ": " << b;
    for (const std::string& f : TakeFailures()) ADD_FAILURE() << "seed " << Seed << ": " << f;
  }
};

TEST_P(WaitRandom, HoldsTheWaitRule) { RunSeed(GetParam(), 120); }

unsigned SeedCount() {
  const char* n = std::getenv("QOR_WAIT_SEEDS");
  const int v = n ? std::atoi(n) : 0;
  return v > 0 ? unsigned(v) : 300u;
}

INSTANTIATE_TEST_SUITE_P(Seeds, WaitRandom, ::testing::Range(1u, SeedCount() + 1));

}  // namespace
}  // namespace qor::test
