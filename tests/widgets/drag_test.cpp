/*
 * Exercises dragging, hints, and the shared screen, mouse and clipboard objects with simulated
 * input. The fixture builds a form with a draggable source panel and a target panel, whose events
 * all go to one DragLog; tests move the pointer and then compare the logged lines. Mouse positions
 * are given relative to the source even when the pointer is over another control, whereas the
 * logged drop positions are relative to the receiver. The hint test uses its own control, which
 * answers a message instead of an event.
 */
#include "platform/classes/classbuilder.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Turns each drag event into one line of text, so a test can check the order, the receiver and the
// position together.
struct DragLog : TComponent {
  QOR_CLASS(DragLog, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  bool Accept = true;
  // The state is logged as its number: 0 on entering and 2 on moving within the target. Writing
  // acc decides whether a release here becomes a drop.
  void Over(TObject* s, TObject* src, int, int, TDragState st, bool& acc) {
    Log.push_back("over " + static_cast<TComponent*>(s)->Name() + " " + std::to_string(int(st)) + " from " +
                  static_cast<TComponent*>(src)->Name());
    acc = Accept;
  }
  void Drop(TObject* s, TObject* src, int x, int y) {
    Log.push_back("drop " + static_cast<TComponent*>(s)->Name() + " " + std::to_string(x) + "," + std::to_string(y) +
                  " from " + static_cast<TComponent*>(src)->Name());
  }
  // The target is null when the drag ended without a drop, so it must be tested before its name is
  // read.
  void End(TObject* s, TObject* target, int, int) {
    Log.push_back("end " + static_cast<TComponent*>(s)->Name() + " on " +
                  (target ? static_cast<TComponent*>(target)->Name() : std::string("nothing")));
  }
};

class DragTest : public WidgetTest {
 protected:
  // The base reset comes first, as it would otherwise clear the form made here. The handlers must
  // be published before MethodOf looks them up by name.
  void SetUp() override {
    WidgetTest::SetUp();
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<DragLog>().Method("Over", &DragLog::Over).Method("Drop", &DragLog::Drop).Method("End", &DragLog::End);
    }
    form = NewForm("Перетаскивание", 400, 200);
    // Owned by the form, so the log lives as long as the panels whose events point to it.
    log = New<DragLog>(form);
    source = Add<TPanel>(form, "Source");
    source->SetBounds(10, 10, 100, 100);
    source->SetDragMode(dmAutomatic);
    source->OnEndDrag = MethodOf(log, "End");
    target = Add<TPanel>(form, "Target");
    target->SetBounds(200, 10, 100, 100);
    target->OnDragOver = MethodOf(log, "Over");
    target->OnDragDrop = MethodOf(log, "Drop");
    form->Show();
  }
  TForm* form = nullptr;
  DragLog* log = nullptr;
  TPanel* source = nullptr;
  TPanel* target = nullptr;
};

TEST_F(DragTest, AnAutomaticDragStartsPastTheThresholdAndDropsOnTheTarget) {
  MouseDownAt(source, Point(50, 50));
  EXPECT_FALSE(source->Dragging());
  // A move of 2 by 1 pixels while the button is down is still treated as part of a click.
  MouseMoveTo(source, Point(52, 51), TShiftState{ssLeft});
  EXPECT_FALSE(source->Dragging()) << "within the threshold";
  MouseMoveTo(source, Point(200, 50), TShiftState{ssLeft});  // over the target now
  EXPECT_TRUE(source->Dragging());
  // Source x 210 is form x 220, since the source starts at 10; the target starts at 200, so the
  // drop is logged at 20. Both panels have Top 10, so y stays 50.
  MouseMoveTo(source, Point(210, 50), TShiftState{ssLeft});
  MouseUpAt(source, Point(210, 50));
  EXPECT_FALSE(source->Dragging());
  // Guards the indexing below. The last two entries are counted from the end because the number of
  // "over" lines in between is not fixed.
  ASSERT_GE(log->Log.size(), 4u);
  EXPECT_EQ(log->Log[0], "over Target 0 from Source");  // entered
  EXPECT_EQ(log->Log[1], "over Target 2 from Source");  // moved over
  EXPECT_EQ(log->Log[log->Log.size() - 2], "drop Target 20,50 from Source");
  EXPECT_EQ(log->Log.back(), "end Source on Target");
}

TEST_F(DragTest, ARefusingTargetGetsNoDropAndAShortPressStaysAClick) {
  log->Accept = false;
  // Starts the drag at once, with no press and no threshold to pass.
  source->BeginDrag(true);
  EXPECT_TRUE(source->Dragging());
  // Form x 260 lies inside the target (200 to 299), so only the refusal can explain the missing
  // drop.
  MouseMoveTo(source, Point(250, 50), TShiftState{ssLeft});
  MouseUpAt(source, Point(250, 50));
  EXPECT_EQ(log->Log.back(), "end Source on nothing");
  // Emptied so that the next check covers the short press alone: it must not log even an "end".
  log->Log.clear();
  MouseDownAt(source, Point(50, 50));
  MouseUpAt(source, Point(50, 50));
  EXPECT_TRUE(log->Log.empty());
  EXPECT_FALSE(source->Dragging());
}

// A drag begun from code while the right button is held ends where the right button is let go:
// the drop, not the context menu of a right click.
TEST_F(DragTest, ARightButtonDragDropsWhereTheRightButtonIsReleased) {
  MouseDownAt(source, Point(50, 50), mbRight);
  source->BeginDrag(true);
  // The shift state has to name the button being held, here the right one.
  MouseMoveTo(source, Point(210, 50), TShiftState{ssRight});
  EXPECT_TRUE(source->Dragging());
  MouseUpAt(source, Point(210, 50), mbRight);
  EXPECT_FALSE(source->Dragging());
  ASSERT_GE(log->Log.size(), 2u);
  EXPECT_EQ(log->Log[log->Log.size() - 2], "drop Target 20,50 from Source");
  EXPECT_EQ(log->Log.back(), "end Source on Target");
}

// Windows over one another: the drop goes to the control in the window in front under the
// pointer, whichever window was made first; a window that stays on top is in front of the rest.
TEST_F(DragTest, TheDropGoesToTheWindowInFrontUnderThePointer) {
  TForm* over = NewForm("Список", 400, 200);  // on the same place as the dragging form
  auto* list = Add<TPanel>(over, "List");
  list->SetAlign(alClient);
  list->OnDragOver = MethodOf(log, "Over");
  list->OnDragDrop = MethodOf(log, "Drop");
  // Performs one whole drag to the same screen point and returns its last two log lines, so each
  // call below differs only in how the windows are stacked. List fills a form at the same place,
  // which makes its drop position the form's (220, 60).
  auto drop = [&] {
    log->Log.clear();
    source->BeginDrag(true);
    MouseMoveTo(source, Point(210, 50), TShiftState{ssLeft});
    MouseUpAt(source, Point(210, 50));
    return log->Log.size() >= 2 ? log->Log[log->Log.size() - 2] + "; " + log->Log.back() : std::string("nothing");
  };
  over->Show();
  EXPECT_EQ(drop(), "drop List 220,60 from Source; end Source on List") << "the window shown last is in front";
  form->Show();  // shown again, the dragging form comes to the front
  EXPECT_EQ(drop(), "drop Target 20,50 from Source; end Source on Target");
  form->SendToBack();
  EXPECT_EQ(drop(), "drop List 220,60 from Source; end Source on List");
  over->Hide();
  EXPECT_EQ(drop(), "drop Target 20,50 from Source; end Source on Target");
  // Set while the window is hidden, then shown; the BringToFront of the ordinary form that follows
  // must not lift it above this one.
  over->SetFormStyle(fsStayOnTop);
  over->Show();
  form->BringToFront();
  EXPECT_EQ(drop(), "drop List 220,60 from Source; end Source on List") << "the window that stays on top";
}

// A grid-like control that shows a hint per cell of 10 pixels.
struct CellHints : TPanel {
  QOR_CLASS(CellHints, TPanel)
  using TPanel::TPanel;
  // Leaving Result alone lets the hint appear with the replaced text, while 1 cancels it. Integer
  // division picks the cell: x 25 gives cell 2, and x 0 to 9 give cell 0.
  void CMHintShow(TMessage& m) {
    // LParam carries the address of the hint record, so writing through it changes the caller's
    // data. The cast holds only for CM_HINTSHOW, the message this handler is registered for.
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    int cell = info->CursorPos.X / 10;
    if (cell == 0) {
      m.Result = 1;  // no hint over the first cell
      return;
    }
    info->HintStr = "Ячейка " + std::to_string(cell);
  }
};

TEST_F(DragTest, HintsAreShownPerCellAndCanBeCancelled) {
  static bool reg = false;
  if (!reg) {
    reg = true;
    RegisterMessageHandler<CellHints>(CM_HINTSHOW, &CellHints::CMHintShow);
  }
  auto* grid = New<CellHints>(form);
  grid->SetParent(form);
  grid->SetBounds(10, 120, 100, 30);
  // The part after the bar is the long hint, which Application->Hint() returns; the handler
  // replaces only the short one shown at the pointer.
  grid->SetHint("Таблица|Подробности");
  grid->SetShowHint(true);
  // ActivateHint takes screen coordinates, so the offsets are added to the grid's corner on the
  // screen.
  TPoint origin = grid->ClientToScreen(Point(0, 0));
  Application->ActivateHint(Point(origin.X + 25, origin.Y + 5));
  EXPECT_EQ(Application->CurrentHint(), "Ячейка 2");
  EXPECT_EQ(Application->HintControl(), grid);
  EXPECT_EQ(Application->Hint(), "Подробности");
  Application->ActivateHint(Point(origin.X + 45, origin.Y + 5));
  EXPECT_EQ(Application->CurrentHint(), "Ячейка 4");
  Application->ActivateHint(Point(origin.X + 5, origin.Y + 5));
  EXPECT_EQ(Application->CurrentHint(), "");
  // A hint is brought up again first, since the step before left none for CancelHint to remove.
  Application->ActivateHint(Point(origin.X + 45, origin.Y + 5));
  Application->CancelHint();
  EXPECT_EQ(Application->HintControl(), nullptr);
  // A control without ShowHint shows nothing.
  grid->SetShowHint(false);
  Application->ActivateHint(Point(origin.X + 45, origin.Y + 5));
  EXPECT_EQ(Application->CurrentHint(), "");
}

TEST_F(DragTest, ScreenMouseAndClipboard) {
  EXPECT_EQ(Screen->ActiveForm(), form);
  EXPECT_GT(Screen->Width(), 0);
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  Screen->SetCursor(crDefault);
  Clipboard()->SetAsText("Строка буфера");
  EXPECT_EQ(Clipboard()->AsText(), "Строка буфера");
  // The position is given inside the target, but Mouse reports it in screen coordinates, hence the
  // conversion in the check.
  MouseMoveTo(target, Point(5, 6));
  EXPECT_EQ(Mouse->CursorPos(), target->ClientToScreen(Point(5, 6)));
}

}  // namespace
}  // namespace qor::test
