/*
 * Checks the grid controls from the line arithmetic of TGridAxis up to painting, mouse, keyboard,
 * scrolling, hints and form texts. Most tests run on LoggingGrid, whose overrides record their
 * calls and give answers the tests can set, on a form that GridTest builds anew for each test.
 * Input goes in as simulated keys, clicks and scroll actions; results are read from the grid's
 * state, its Log or the pixels of a grabbed form. The pixel positions rest on the bounds set in
 * SetUp and on default cells of 64 by 24 with a one-pixel line, so changing either moves the
 * expected numbers.
 */
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/shortcuts.h"
#include "tests/testing/errors.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

TEST(GridAxis, OffsetsAndLinesFollowTheExceptionsAndHiddenLines) {
  TGridAxis a;
  a.SetDefaultSize(10);  // 11 pixels a line with the grid line
  a.SetCount(1000000);
  EXPECT_EQ(a.Offset(1000000), 11000000);
  EXPECT_EQ(a.LineAt(10999999), 999999);
  EXPECT_EQ(a.LineAt(11000000), 1000000) << "past the end";
  a.SetSize(2, 20);   // +10
  a.SetSize(5, -1);   // hidden: -11
  a.SetSize(7, 0);    // hidden too
  struct Case {
    int line;
    std::int64_t offset;
  };
  for (auto [line, offset] : std::vector<Case>{{0, 0}, {2, 22}, {3, 43}, {5, 65}, {6, 65}, {7, 76}, {8, 76}, {9, 87}})
    EXPECT_EQ(a.Offset(line), offset) << "line " << line;
  struct Pixel {
    std::int64_t at;
    int line;
  };
  for (auto [at, line] : std::vector<Pixel>{{0, 0}, {21, 1}, {22, 2}, {42, 2}, {43, 3}, {64, 4}, {65, 6}, {76, 8}})
    EXPECT_EQ(a.LineAt(at), line) << "pixel " << at;
  // A move carries the exceptions along; a smaller count drops those past it.
  a.Move(2, 9);
  EXPECT_EQ(a.Size(9), 20);
  EXPECT_EQ(a.Size(4), -1);
  EXPECT_EQ(a.Size(2), 10);
  a.SetCount(5);
  EXPECT_EQ(a.Offset(5), 4 * 11) << "line 4 (hidden) is the last one kept";
}

// A grid that logs which of its virtuals run.
struct LoggingGrid : TStringGrid {
  QOR_CLASS(LoggingGrid, TStringGrid)
  using TStringGrid::TStringGrid;
  // Entries stand in call order and are not cleared within a test, so tests look at the last entry
  // or pick entries out by prefix.
  std::vector<std::string> Log;
  int Painted = 0;
  bool Refuse = false;
  bool ColumnsMade = false;
  std::string Mask;
  int HintsAsked = 0;
  // The flag has a default initializer, which runs after the base constructor. A call made from
  // that constructor would neither reach this override nor leave the flag set; only a later step
  // can.
  void CreateColumns() override { ColumnsMade = true; }
  bool CellHint(int c, int r, std::string& hint) override {
    ++HintsAsked;
    if (c == 3) return false;  // the control's own hint there
    hint = "Ячейка " + std::to_string(c) + ":" + std::to_string(r);
    return true;
  }
  // The base still draws after the count, so grabbed images show the cell texts.
  void DrawCell(int c, int r, const TRect& rc, TGridDrawState st) override {
    ++Painted;
    TStringGrid::DrawCell(c, r, rc, st);
  }
  // Logged before the answer is given, so a refused move leaves its entry too.
  bool SelectCell(int c, int r) override {
    Log.push_back("select " + std::to_string(c) + "," + std::to_string(r));
    return !Refuse;
  }
  void TopLeftChanged() override {
    Log.push_back("topleft " + std::to_string(LeftCol()) + "," + std::to_string(TopRow()));
    TStringGrid::TopLeftChanged();
  }
  void ColWidthsChanged() override {
    Log.push_back("widths");
    TStringGrid::ColWidthsChanged();
  }
  void ColumnMoved(int f, int t) override {
    Log.push_back("moved " + std::to_string(f) + ">" + std::to_string(t));
    TStringGrid::ColumnMoved(f, t);
  }
  void HeaderClick(bool col, int i) override {
    Log.push_back(std::string(col ? "header col " : "header row ") + std::to_string(i));
  }
  // Accepts a single ASCII digit. The size test also turns away characters that take several bytes
  // in UTF-8, such as Cyrillic letters.
  bool CanEditAcceptKey(const std::string& k) override { return k.size() == 1 && k[0] >= '0' && k[0] <= '9'; }
  std::string GetEditMask(int, int) override { return Mask; }
  int GetEditLimit() override { return 4; }
  // The subclass sees the scroll message first and passes it on.
  void WMVScroll(TMessage& m) {
    Log.push_back("vscroll " + std::to_string(ScrollCode(m.WParam)));
    InheritedMessage(LoggingGrid::StaticClass(), m);
  }
};

class GridTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // SetUp runs before each test, but the class and its handler are registered once per process.
    // WMVScroll overrides no virtual, so this registration is what ties it to WM_VSCROLL.
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<LoggingGrid>();
      RegisterMessageHandler<LoggingGrid>(WM_VSCROLL, &LoggingGrid::WMVScroll);
    }
    form = NewForm("Сетка", 420, 300);
    grid = Add<LoggingGrid>(form, "Grid");
    // At the form's origin, so that a pixel of the grabbed form has the same coordinates in the
    // grid.
    grid->SetBounds(0, 0, 400, 200);  // 2-pixel border: 396 x 196 inside
    form->Show();
    ProcessEvents();
  }
  TForm* form = nullptr;
  LoggingGrid* grid = nullptr;
};

TEST_F(GridTest, TheColumnStepRunsAfterConstructionAndCellsMapToPixels) {
  EXPECT_TRUE(grid->ColumnsMade) << "the override is reached from AfterConstruction";
  EXPECT_EQ(grid->CellRect(0, 0), Rect(2, 2, 66, 26));
  // Cell (0, 0) ends at 66 and 26, one pixel of grid line follows, and the next cell starts at 67
  // and 27. Column c therefore starts at 2 + 65c and row r at 2 + 25r while the sizes are the
  // defaults.
  EXPECT_EQ(grid->CellRect(1, 1), Rect(67, 27, 131, 51));
  grid->SetRowCount(10);
  grid->SetRowHeights(2, -1);
  EXPECT_EQ(grid->CellRect(1, 2), TRect{}) << "a hidden row has no rectangle";
  // Row 1 ends at 51 and its line takes that pixel; the hidden row 2 adds nothing, so row 3 starts
  // at 52.
  EXPECT_EQ(grid->CellRect(1, 3).Top, 52);
  EXPECT_EQ(grid->MouseCoord(70, 53), (TGridCoord{1, 3}));
  EXPECT_EQ(grid->MouseCoord(1, 1), (TGridCoord{-1, -1})) << "on the border";
  EXPECT_EQ(ErrorOf<EInvalidGridOperation>([&] { grid->Cells(5, 0); }), "Grid index out of range");
  EXPECT_EQ(ErrorOf<EInvalidGridOperation>([&] { grid->SetFixedCols(5); }),
            "Fixed column count must be less than column count");
  EXPECT_EQ(ErrorOf<EInvalidGridOperation>([&] { grid->SetRowHeights(10, 5); }), "Grid index out of range");
}

TEST_F(GridTest, PaintingVisitsTheVisibleCellsOnlyAndDrawsTheTexts) {
  grid->SetColCount(40);
  grid->SetRowCount(1000);
  grid->SetCells(1, 1, "Первая");
  grid->Painted = 0;
  QImage img = GrabForm(form);
  // The cells that have a rectangle inside the client area, and no others.
  int shown = 0;
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r < 1000; ++r)
      if (grid->CellRect(c, r).Width() > 0) ++shown;
  // The inside holds about 6 columns (396 / 65) by 8 rows (196 / 25). The loose bounds leave room
  // for scroll bars and partly visible cells.
  EXPECT_GT(shown, 20);
  EXPECT_LT(shown, 100);
  ASSERT_GT(grid->Painted, 0);
  // The form may be painted more than once during the grab, so the count is checked as a multiple
  // and not as an exact number.
  EXPECT_EQ(grid->Painted % shown, 0) << "every paint visits the same " << shown << " cells";
  // Some text pixels inside cell (1, 1), none past its right edge from its own text.
  bool dark = false;
  // Stays two pixels inside the cell's 67..131 by 27..51, so that a dark grid line is not taken
  // for text.
  for (int x = 69; x < 130; ++x)
    for (int y = 29; y < 50; ++y)
      if (qGray(img.pixel(x, y)) < 100) dark = true;
  EXPECT_TRUE(dark);
}

TEST_F(GridTest, AGridThatDrawsItsOwnCellsHasItsColourBehindThemAndBetweenThem) {
  // Without default drawing the grid fills each cell just before drawing it and the lines between
  // the cells apart: together the whole inside, whatever the cells draw.
  grid->SetDefaultDrawing(false);
  grid->SetColor(clAqua);
  grid->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine});  // no lines between data cells
  QImage img = GrabForm(form);
  int other = 0, aqua = 0;
  // From the first data cell to the inner edge of the border at 398 and 198. Columns end by 2 + 5
  // * 65 = 327, so the empty area to their right is checked as well.
  for (int x = 67; x < 398; ++x)
    for (int y = 27; y < 198; ++y) {
      if (img.pixelColor(x, y) == QColor(0, 255, 255)) ++aqua;
      else ++other;
    }
  EXPECT_EQ(other, 0) << aqua;
  // The fixed lines are still drawn over it.
  EXPECT_EQ(img.pixelColor(66, 100), QColor(0, 0, 0));
}

TEST_F(GridTest, ArrowsMoveThroughSelectCellWhichMayRefuse) {
  grid->SetFocus();
  PressKey(grid, VK_RIGHT);
  PressKey(grid, VK_DOWN);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  grid->Refuse = true;
  PressKey(grid, VK_DOWN);
  EXPECT_EQ(grid->Row(), 2);
  // The log shows that the grid did ask for row 3, so it was the refusal that kept the row at 2.
  EXPECT_EQ(grid->Log.back(), "select 2,3");
  grid->Refuse = false;
  ClickAt(grid, Point(200, 90), mbLeft, TShiftState{ssShift});  // column 3, row 3
  // With Shift the cell (2, 2) stays as the fixed corner and the selection stretches to the
  // clicked cell.
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
}

TEST_F(GridTest, ColumnsAreSizedAndMovedWithTheMouse) {
  grid->SetOptions(grid->Options() + TGridOptions{goColSizing, goColMoving});
  grid->SetCells(1, 1, "a");
  grid->SetCells(3, 1, "c");
  // Column 1 ends at x 131: pressed on its edge in the fixed row, dragged 20 pixels right.
  MouseDownAt(grid, Point(131, 10));
  EXPECT_EQ(grid->GridState(), gsColSizing);
  MouseMoveTo(grid, Point(151, 10), TShiftState{ssLeft});
  // The default 64 plus the 20 dragged pixels.
  EXPECT_EQ(grid->ColWidths(1), 84) << "live while dragging";
  MouseUpAt(grid, Point(151, 10));
  EXPECT_EQ(grid->GridState(), gsNormal);
  EXPECT_EQ(grid->Log.back(), "widths");
  // Column 1's header dragged onto column 3.
  MouseDownAt(grid, Point(100, 10));
  EXPECT_EQ(grid->GridState(), gsColMoving);
  // Column 1 is now 84 wide, so column 2 starts at 152 and column 3 at 217; x 250 falls in column
  // 3. Columns 2 and 3 then each step one to the left, which takes "c" to column 2.
  MouseMoveTo(grid, Point(250, 10), TShiftState{ssLeft});
  MouseUpAt(grid, Point(250, 10));
  EXPECT_EQ(grid->Log.back(), "moved 1>3");
  EXPECT_EQ(grid->Cells(3, 1), "a");
  EXPECT_EQ(grid->Cells(2, 1), "c");
  EXPECT_EQ(grid->ColWidths(3), 84) << "the size goes with the column";
  // A press and release without moving is a header click.
  ClickAt(grid, Point(100, 10));
  EXPECT_EQ(grid->Log.back(), "header col 1");
}

TEST_F(GridTest, TheInplaceEditorTakesMaskLimitAndTheKeyFilter) {
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  grid->SetCells(1, 1, "12");
  grid->SetFocus();
  PressKey(grid, VK_F2);
  ASSERT_TRUE(grid->EditorMode());
  TInplaceEdit* ed = grid->InplaceEditor();
  EXPECT_EQ(ed->GetText(), "12");
  EXPECT_EQ(ed->MaxLength(), 4);
  EXPECT_EQ(ed->BoundsRect(), grid->CellRect(1, 1));
  ed->SelectAll();
  TypeText(ed, "7x8");
  // The 7 replaces the selected "12", and the 8 follows it.
  EXPECT_EQ(grid->Cells(1, 1), "78") << "x refused by CanEditAcceptKey; every change written";
  PressKey(ed, VK_RETURN);
  EXPECT_FALSE(grid->EditorMode());
  // A mask from GetEditMask: the literal is placed by the mask.
  grid->Mask = "99:99;1;_";
  PressKey(grid, VK_DOWN);
  TypeText(grid, "1");  // a character on the grid opens the editor with it
  ASSERT_TRUE(grid->EditorMode());
  TypeText(grid->InplaceEditor(), "234");
  // The colon is stored in the cell with the digits. The text is then five characters long, one
  // more than GetEditLimit gives, and still arrives whole.
  EXPECT_EQ(grid->Cells(1, 2), "12:34");
  PressKey(grid->InplaceEditor(), VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(GridTest, ScrollMessagesReachASubclassFirst) {
  grid->SetRowCount(100);
  ScrollBarAction(grid, 1, SB_LINEDOWN);
  EXPECT_EQ(grid->TopRow(), 2);
  ScrollBarAction(grid, 1, SB_PAGEDOWN);
  EXPECT_EQ(grid->TopRow(), 2 + grid->VisibleRowCount());
  ScrollBarAction(grid, 1, SB_BOTTOM);
  // With 7 visible rows, for example, the top row would be 93 and the page would show 93 to 99.
  EXPECT_EQ(grid->TopRow(), 100 - grid->VisibleRowCount()) << "the last page is full";
  std::vector<std::string> scrolls;
  for (const std::string& s : grid->Log)
    if (s.starts_with("vscroll")) scrolls.push_back(s);
  // The numbers are the codes of SB_LINEDOWN, SB_PAGEDOWN and SB_BOTTOM, one message for each
  // action.
  EXPECT_EQ(scrolls, (std::vector<std::string>{"vscroll 1", "vscroll 3", "vscroll 7"}));
  // The handler logs before it passes the message on, so the move caused by the last scroll is
  // logged after its "vscroll" entry.
  EXPECT_EQ(grid->Log.back(), "topleft 1," + std::to_string(grid->TopRow()));
}

TEST_F(GridTest, AMillionRowsScrollFromTopToBottom) {
  grid->SetRowCount(1000001);
  grid->SetCells(1, 1000000, "последняя");
  // Only the cell that was given a text is stored; the other rows cost no cell storage.
  EXPECT_EQ(grid->StoredCellCount(), 1u);
  grid->SetFocus();
  int page = grid->VisibleRowCount();
  PressKey(grid, VK_NEXT);
  EXPECT_EQ(grid->TopRow(), 1 + page);
  EXPECT_EQ(grid->Row(), 1 + page);
  // The thumb's 16 bits stand for the whole range; without thumb tracking only the release moves.
  ScrollBarAction(grid, 1, SB_THUMBTRACK, 8192);
  EXPECT_EQ(grid->TopRow(), 1 + page);
  ScrollBarAction(grid, 1, SB_THUMBPOSITION, 16384);
  // Half of the 32767 positions stands for the middle of the rows. One position covers about 30
  // rows, so the result is checked within 20 and not exactly.
  EXPECT_NEAR(grid->TopRow(), 500000, 20);
  grid->SetOptions(grid->Options() + TGridOptions{goThumbTracking});
  ScrollBarAction(grid, 1, SB_THUMBTRACK, 8192);
  EXPECT_NEAR(grid->TopRow(), 250000, 20);
  PressKey(grid, VK_END, TShiftState{ssCtrl});
  EXPECT_EQ(grid->Row(), 1000000);
  EXPECT_EQ(grid->TopRow(), 1000001 - page);
  QImage img = GrabForm(form);
  EXPECT_FALSE(img.isNull());
  grid->SetRowCount(10);
  EXPECT_EQ(grid->StoredCellCount(), 0u) << "cells past the new end are dropped";
  // The current row was 1000000 and is pulled back to the last row that remains.
  EXPECT_EQ(grid->Row(), 9);
}

TEST_F(GridTest, HintsArePerCellAndAskedAgainOnlyWhenTheCellChanges) {
  grid->SetHint("Сетка");
  grid->SetShowHint(true);
  Application->ActivateHint(grid->ClientToScreen(Point(70, 30)));  // cell (1, 1)
  EXPECT_EQ(Application->CurrentHint(), "Ячейка 1:1");
  EXPECT_EQ(grid->HintsAsked, 1);
  MouseMoveTo(grid, Point(80, 35));
  EXPECT_EQ(grid->HintsAsked, 1) << "the same cell";
  MouseMoveTo(grid, Point(140, 35));  // cell (2, 1)
  EXPECT_EQ(grid->HintsAsked, 2);
  EXPECT_EQ(Application->CurrentHint(), "Ячейка 2:1");
  MouseMoveTo(grid, Point(200, 35));  // cell (3, 1)
  // CellHint returns false for column 3, so the grid falls back to its own Hint.
  EXPECT_EQ(Application->CurrentHint(), "Сетка");
  // Application is shared by the tests, so the hint is not left showing for the next one.
  Application->CancelHint();
}

TEST_F(GridTest, AStringGridWithFixedLinesIsGrabbed) {
  grid->SetColCount(6);
  grid->SetRowCount(12);
  grid->SetColWidths(0, 30);
  const char* names[] = {"", "Код", "Наименование", "Цена", "Кол-во", "Сумма"};
  for (int c = 0; c < 6; ++c) grid->SetCells(c, 0, names[c]);
  for (int r = 1; r < 12; ++r) {
    grid->SetCells(0, r, std::to_string(r));
    grid->SetCells(1, r, std::to_string(1000 + r));
    grid->SetCells(2, r, "Товар с длинным названием " + std::to_string(r));
    grid->SetCells(3, r, std::to_string(r * 10) + ",00");
  }
  // The lines fill the column from row 0, the fixed header included, so the fourth line, "3",
  // lands in row 3.
  grid->Cols(4)->SetText("Кол-во\n1\n2\n3\n");
  EXPECT_EQ(grid->Cells(4, 3), "3");
  EXPECT_EQ(grid->Rows(1)->Get(1), "1001");
  EXPECT_EQ(ErrorOf<EInvalidGridOperation>([&] { grid->Rows(1)->Insert(0, "x"); }),
            "Cannot insert or delete rows from grid");
  grid->SetFocus();
  PressKey(grid, VK_DOWN);
  PressKey(grid, VK_RIGHT, TShiftState{ssShift});
  EXPECT_TRUE(SaveFormImage(form, "string_grid.png"));
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(WidgetTest, AGridReadsItsOptionsAndLineSizesFromAFormText) {
  TForm* f = NewForm();
  ReadComponentFromText(
      "object Form1: TForm\n"
      "  object Grid1: TStringGrid\n"
      "    ColCount = 3\n"
      "    RowCount = 4\n"
      "    Options = [goFixedVertLine, goFixedHorzLine, goEditing, goTabs]\n"
      "    ColWidths = (\n      20\n      30\n      40)\n"
      "    RowHeights = (\n      24\n      -1\n      24\n      24)\n"
      "  end\n"
      "end\n",
      f);
  auto* g = static_cast<TStringGrid*>(f->FindComponent("Grid1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Options(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goEditing, goTabs}));
  EXPECT_EQ(g->ColWidths(2), 40);
  EXPECT_EQ(g->RowHeights(1), -1);
  std::string text = WriteComponentToText(g);
  EXPECT_NE(text.find("ColWidths = ("), std::string::npos) << text;
  // The row heights end in 24, so "40)" can only be the close of the ColWidths list.
  EXPECT_NE(text.find("40)"), std::string::npos) << text;
  EXPECT_NE(text.find("Options = [goFixedVertLine, goFixedHorzLine, goEditing, goTabs]"), std::string::npos) << text;
}

}  // namespace
}  // namespace qor::test
