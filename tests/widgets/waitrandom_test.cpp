// The wait rule searched by a seeded random sequence: presses, releases, moves with and without a
// button, keys, the wheel and close boxes over a few real windows (a grid, a tree whose node change
// asks "Сохранить изменения?" and whose right-button move drags as the browser's does, buttons, a
// panel that drags itself onto a target, a modal card, a progress window), timer ticks, posted
// messages, modal forms and statement waits opening and ending inside one another. After every
// step: no handler of a window behind a wait ran, at most one question box is open, every posted
// message came once, in order, only once its wait ended; when the sequence ends no press is armed
// and the tree has its nodes. QOR_WAIT_SEEDS=N runs seeds 1..N instead of the default.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QWheelEvent>
#include <QWidget>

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
  int Questions = 0;  // question boxes open now
  int Depth = 0;      // waits open now
  // Posted messages: the next number for each window, the numbers it got.
  std::map<TControl*, int> NextPost;
  std::map<TControl*, std::vector<int>> Got;
  // Where each button was pressed (nil: not held).
  TControl* LeftOn = nullptr;
  TControl* RightOn = nullptr;

  explicit TRun(unsigned Seed) : Random(Seed) {}
  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); }
  bool Chance(int Percent) { return Pick(100) < Percent; }

  void Break_(const std::string& What) {
    std::string tail;
    for (std::size_t i = Steps.size() > 6 ? Steps.size() - 6 : 0; i < Steps.size(); ++i) tail += " | " + Steps[i];
    Broken.push_back(What + " after step " + std::to_string(Steps.size()) + tail);
  }
  // Every handler of the windows says it ran: its window must not be behind a wait.
  void Heard(const TComponent* Window, const std::string& What) {
    if (TWait::Behind(Window)) Break_("a handler behind a wait ran: " + What);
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
    R.Grid->OnClick = Handler<TNotifyEvent>([&R](TObject*) { R.Heard(R.Main, "grid click"); });
    R.Grid->OnMouseMove = Handler<TMouseMoveEvent>([&R](TObject*, TShiftState, int, int) { R.Heard(R.Main, "grid move"); });
    R.Grid->OnMouseUp = Handler<TMouseEvent>([&R](TObject*, TMouseButton, TShiftState, int, int) { R.Heard(R.Main, "grid up"); });
    R.Grid->OnKeyDown = Handler<TKeyEvent>([&R](TObject*, std::uint16_t&, TShiftState) { R.Heard(R.Main, "grid key"); });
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
      if (!Shift.Contains(ssRight) || R.Tree->Dragging()) return;
      if (TTreeNode* n = R.Tree->GetNodeAt(X, Y)) {
        TWeakRef tree(R.Tree);
        R.Tree->SetSelected(n);
        if (tree.Get() && !R.Tree->Dragging()) R.Tree->BeginDrag(true);
      }
    });
    R.Tree->OnDragOver = Handler<TDragOverEvent>([&R](TObject*, TObject*, int, int, TDragState, bool& Accept) {
      R.Heard(R.Main, "tree drag over");
      Accept = true;
    });
    R.Tree->OnDragDrop = Handler<TDragDropEvent>([&R](TObject*, TObject*, int, int) { R.Heard(R.Main, "tree drop"); });
    R.Tree->OnEndDrag = Handler<TEndDragEvent>([&R](TObject*, TObject*, int, int) { R.Heard(R.Main, "tree end drag"); });
    R.MainButton = Add<TButton>(R.Main, "MainButton");
    R.MainButton->SetBounds(10, 200, 100, 30);
    R.MainButton->OnClick = Handler<TNotifyEvent>([&R](TObject*) { R.Heard(R.Main, "button click"); });
    R.DragPanel = Add<TPanel>(R.Main, "DragPanel");
    R.DragPanel->SetBounds(10, 240, 140, 60);
    R.DragPanel->SetDragMode(dmAutomatic);
    R.DragPanel->OnMouseMove = Handler<TMouseMoveEvent>([&R](TObject*, TShiftState, int, int) { R.Heard(R.Main, "panel move"); });
    R.DragPanel->OnEndDrag = Handler<TEndDragEvent>([&R](TObject*, TObject*, int, int) { R.Heard(R.Main, "panel end drag"); });
    R.Target = Add<TPanel>(R.Main, "Target");
    R.Target->SetBounds(160, 240, 150, 60);
    R.Target->OnDragOver = Handler<TDragOverEvent>([&R](TObject*, TObject*, int, int, TDragState, bool& Accept) {
      R.Heard(R.Main, "target drag over");
      Accept = true;
    });
    R.Target->OnDragDrop = Handler<TDragDropEvent>([&R](TObject*, TObject*, int, int) { R.Heard(R.Main, "target drop"); });
    // The refresh tick: the tree built anew (what a wait's modal form may stand on).
    R.Ticker = New<TTimer>(R.Main);
    R.Ticker->SetInterval(250);
    R.Ticker->SetOnTimer(Handler<TNotifyEvent>([&R](TObject*) {
      R.Heard(R.Main, "tick");
      if (!R.Tree->Dragging()) FillTree(R.Tree);
    }));
    R.Main->Show();
    R.Progress = Window("Прогресс построения", 560, 260, 120);
    R.Break = Add<TButton>(R.Progress, "Break");
    R.Break->SetBounds(10, 10, 100, 30);
    R.Break->OnClick = Handler<TNotifyEvent>([&R](TObject*) { R.Heard(R.Progress, "break click"); });
    R.Progress->OnCloseQuery = Handler<TCloseQueryEvent>([&R](TObject*, bool& CanClose) {
      R.Heard(R.Progress, "progress close query");
      CanClose = false;
    });
    R.Progress->Show();
    ProcessEvents();
  }

  static void FillTree(TTreeView* Tree) {
    Tree->Items()->Clear();
    for (int i = 0; i < 4; ++i) {
      TTreeNode* n = Tree->Items()->Add(nullptr, "Раздел " + std::to_string(i));
      for (int j = 0; j < 3; ++j) Tree->Items()->AddChild(n, "Узел " + std::to_string(i) + "." + std::to_string(j));
      n->Expand(false);
    }
  }

  // The question a node change asks while an edit waits: answered after some steps of its own.
  static bool Ask(TRun& R) {
    if (!R.EditPending) return true;
    if (R.Questions > 0) R.Break_("a second question box");
    ++R.Questions;
    int answer = mrCancel;
    AnswerModal([&R, &answer](TCustomForm* Box) {
      Steps(R, R.Pick(6));
      const int answers[] = {mrYes, mrNo, mrCancel};
      answer = answers[R.Pick(3)];
      Box->SetModalResult(answer);
    });
    ++R.Depth;
    try {
      MessageDlg("Сохранить изменения?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    } catch (...) {
      --R.Depth;
      --R.Questions;
      throw;
    }
    --R.Depth;
    --R.Questions;
    if (answer == mrCancel) return false;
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

  // One random step; the waits run steps of their own inside them.
  static void Step(TRun& R) {
    std::vector<TControl*> reach = Reachable(R);
    TControl* c = reach[std::size_t(R.Pick(int(reach.size())))];
    TWeakRef alive(c);
    const int kind = R.Pick(100);
    const TPoint at = Somewhere(R, c);
    const std::string where = c->Name() + "@" + std::to_string(at.X) + "," + std::to_string(at.Y);
    if (kind < 14) {
      const bool right = R.Chance(35);
      if ((right ? R.RightOn : R.LeftOn) != nullptr) return;
      R.Steps.push_back(std::string(right ? "right" : "left") + " press " + where);
      (right ? R.RightOn : R.LeftOn) = c;
      MouseDownAt(c, at, right ? mbRight : mbLeft);
    } else if (kind < 28) {
      const bool right = R.Chance(35);
      TControl*& on = right ? R.RightOn : R.LeftOn;
      if (!on) return;
      TControl* to = on;
      on = nullptr;
      R.Steps.push_back(std::string(right ? "right" : "left") + " release on " + to->Name());
      MouseUpAt(to, Somewhere(R, to), right ? mbRight : mbLeft);
      if (TWait::Unheard(to)) Disarmed(R, to);
    } else if (kind < 48) {
      // A move goes where the button was pressed while one is held (the pointer's grab).
      TControl* to = R.LeftOn ? R.LeftOn : R.RightOn ? R.RightOn : c;
      TShiftState held;
      if (R.LeftOn) held.Include(ssLeft);
      if (R.RightOn) held.Include(ssRight);
      R.Steps.push_back("move on " + to->Name());
      MouseMoveTo(to, Somewhere(R, to), held);
    } else if (kind < 56) {
      auto* w = Cast<TWinControl>(c);
      if (!w) return;
      static const std::uint16_t keys[] = {VK_DOWN, VK_UP, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_RIGHT, 'A'};
      const std::uint16_t key = keys[R.Pick(7)];
      R.Steps.push_back("key " + std::to_string(key) + " on " + c->Name());
      PressKey(w, key);
    } else if (kind < 60) {
      R.Steps.push_back("wheel on " + where);
      Wheel(c, at, R.Chance(50) ? 120 : -120);
    } else if (kind < 63) {
      TCustomForm* f = c->GetParentForm();
      if (!f) return;
      R.Steps.push_back("close box on " + f->Caption());
      QCloseEvent e;
      QCoreApplication::sendEvent(static_cast<QWidget*>(f->Handle()->NativeWidget()), &e);
    } else if (kind < 70) {
      const int ms = R.Pick(400);
      R.Steps.push_back("time " + std::to_string(ms));
      TestClock().Advance(std::uint32_t(ms));
    } else if (kind < 77) {
      TControl* to = R.Chance(70) ? static_cast<TControl*>(R.Main) : R.Progress;
      const int n = R.NextPost[to]++;
      R.Steps.push_back("post " + std::to_string(n) + " to " + to->Name());
      Application->PostMessage(to, WM_TEST_POSTED, n);
    } else if (kind < 82) {
      R.Steps.push_back("process");
      ProcessEvents();
    } else if (kind < 86) {
      R.Steps.push_back("edit pending");
      R.EditPending = true;
    } else if (R.Depth < 3) {
      const int wait = R.Pick(3);
      R.Steps.push_back(wait == 0 ? "modal card" : wait == 1 ? "statement wait" : "progress wait");
      ++R.Depth;
      struct TLeave {
        int& D;
        ~TLeave() { --D; }
      } leave{R.Depth};
      if (wait == 0) Card(R);
      else if (wait == 1) {
        const TStatementWaitMark statement;
        Steps(R, 1 + R.Pick(8));
      } else {
        const TWait hold(R.Progress);
        Steps(R, 1 + R.Pick(8));
      }
      R.Steps.push_back("wait ended");
    }
    if (!alive.Get()) R.Break_("a control went");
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
    auto* ok = New<TButton>(card);
    ok->SetName("CardOK");
    ok->SetParent(card);
    ok->SetBounds(10, 10, 80, 28);
    ok->OnClick = Handler<TNotifyEvent>([&R, card](TObject*) { R.Heard(card, "card button"); });
    auto* edit = New<TEdit>(card);
    edit->SetName("CardEdit");
    edit->SetParent(card);
    edit->SetBounds(10, 50, 200, 24);
    AnswerModal([&R, card](TCustomForm*) {
      R.Cards.push_back(card);
      Steps(R, 1 + R.Pick(10));
      R.Cards.pop_back();
      // A press on the card still held when it goes is the card's no more.
      for (TControl** on : {&R.LeftOn, &R.RightOn})
        if (*on && (*on)->GetParentForm() == card) *on = nullptr;
      card->SetModalResult(mrOk);
    });
    card->ShowModal();
  }

  // A release behind a wait left nothing of its press armed.
  static void Disarmed(TRun& R, TControl* C) {
    const bool none = !R.LeftOn && !R.RightOn;
    if (none && GetCaptureControl()) R.Break_("the capture stays after a release behind a wait on " + C->Name());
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
    for (TControl** on : {&R.LeftOn, &R.RightOn})
      if (TControl* c = *on) {
        *on = nullptr;
        MouseUpAt(c, Point(1, 1), on == &R.LeftOn ? mbLeft : mbRight);
      }
    R.EditPending = false;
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
