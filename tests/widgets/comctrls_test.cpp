/*
 * Drives page controls, tool bars, status bars, splitters, menus, file dialogs and form texts
 * through simulated input and direct calls, then checks state, geometry and the order in which
 * handlers ran. Most tests build a form with NewForm, attach handlers that write to a local log,
 * counter or flag, show the form and then click or press keys. Those handlers capture the locals
 * by reference, so a log is cleared between steps and each expected vector covers one step.
 * Answers for menus and file dialogs are scripted before the call that opens them, because that
 * call takes its answer while it runs. Some checks look through the control at the native Qt
 * object behind it.
 */
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/rtl/files.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/menus.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The sheet is owned by the page control's owner, not by the page control itself. It joins the
// pages through SetPageControl, so the order of the calls gives the page order: the first call
// makes page 0.
TTabSheet* AddSheet(TPageControl* pc, const std::string& caption) {
  auto* s = New<TTabSheet>(pc->Owner());
  s->SetCaption(caption);
  s->SetPageControl(pc);
  return s;
}

// The handlers share one log and read TabIndex at the moment they run. The expected vectors
// therefore check when the index changes as well as the order of events: "down 0" still sees the
// old tab, "change 1" already the new one.
TEST_F(WidgetTest, PageControlsSwitchSheetsAndLetOnChangingRefuse) {
  TForm* f = NewForm("Страницы", 400, 300);
  auto* pc = Add<TPageControl>(f, "PC");
  pc->SetAlign(alClient);
  TTabSheet* a = AddSheet(pc, "Первая");
  TTabSheet* b = AddSheet(pc, "Вторая");
  TTabSheet* c = AddSheet(pc, "Третья");
  std::vector<std::string> log;
  // OnChanging captures this by reference, so setting it to false later makes the same handler
  // refuse.
  bool allow = true;
  pc->OnChanging = Handler<TTabChangingEvent>([&](TObject*, bool& ok) {
    log.push_back("changing");
    ok = allow;
  });
  pc->OnChange = Handler<TNotifyEvent>([&](TObject*) { log.push_back("change " + std::to_string(pc->TabIndex())); });
  pc->OnMouseDown = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) {
    log.push_back("down " + std::to_string(pc->TabIndex()));
  });
  pc->OnMouseUp = Handler<TMouseEvent>([&](TObject*, TMouseButton, TShiftState, int, int) {
    log.push_back("up " + std::to_string(pc->TabIndex()));
  });
  b->OnShow = Handler<TNotifyEvent>([&](TObject*) { log.push_back("show b"); });
  a->OnHide = Handler<TNotifyEvent>([&](TObject*) { log.push_back("hide a"); });
  f->Show();
  EXPECT_EQ(pc->ActivePage(), a) << "the first sheet is active";
  EXPECT_TRUE(a->Visible());
  EXPECT_FALSE(b->Visible());
  // Sheets fill the area under the tabs.
  EXPECT_EQ(b->Top(), pc->TabHeight());
  // b is not visible at this point, so the two checks also show that a hidden sheet already has
  // its bounds.
  EXPECT_EQ(b->Width(), pc->Width() - 4);

  // The press comes before the change it makes, so a handler knows a click on the active tab
  // (no change follows) from a click that changes the page.
  ClickTab(pc, 1);
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"down 0", "changing", "hide a", "show b", "change 1", "up 1"}));
  log.clear();
  ClickTab(pc, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"down 1", "up 1"})) << "the active tab: no change";
  log.clear();
  allow = false;
  ClickTab(pc, 2);
  EXPECT_EQ(pc->ActivePage(), b) << "OnChanging refused";
  // The refusal comes after the press and before any sheet is touched: no "hide", "show" or
  // "change" is logged, and the release still sees tab 1.
  EXPECT_EQ(log, (std::vector<std::string>{"down 1", "changing", "up 1"}));
  log.clear();
  // From code: the sheets' OnShow and OnHide, no OnChanging or OnChange.
  pc->SetActivePage(a);
  // Going from b to a hides b and shows a, but only b's OnShow and a's OnHide have handlers, so
  // nothing is logged. The step back to b runs both.
  EXPECT_EQ(log, (std::vector<std::string>{}));
  pc->SetActivePageIndex(1);
  EXPECT_EQ(log, (std::vector<std::string>{"hide a", "show b"}));

  // A hidden tab has no TabIndex; the tabs after it move up.
  b->SetTabVisible(false);
  EXPECT_EQ(b->TabIndex(), -1);
  EXPECT_EQ(c->TabIndex(), 1);
  EXPECT_NE(pc->ActivePage(), b) << "the hidden sheet's neighbour takes over";
  EXPECT_EQ(pc->PageOfTab(1), c);
  // PageIndex counts hidden sheets and TabIndex does not: with b hidden, c is page 2 but tab 1.
  EXPECT_EQ(c->PageIndex(), 2);
  c->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), c);
  // The hidden sheet still counts as a page, so the valid indexes are 0 to 2 and 3 is the first
  // one refused.
  EXPECT_EQ(ErrorOf<EListError>([&] { pc->Pages(3); }), "List index out of bounds (3)");
}

TEST_F(WidgetTest, AClosedTabsHandlerFreesItsSheet) {
  TForm* f = NewForm("Закладки", 400, 300);
  auto* pc = Add<TPageControl>(f, "PC");
  pc->SetAlign(alClient);
  pc->SetOptions(TCTabControlOptions{nboShowCloseButtons, nboShowAddTabButton});
  AddSheet(pc, "Окно 1");
  TTabSheet* two = AddSheet(pc, "Окно 2");
  TObject* sender = nullptr;
  // The sender is the sheet whose tab was closed, not the page control. The handler frees it while
  // the click is still being processed, so the page control must not use the sheet after the
  // handler returns.
  pc->OnCloseTabClicked = Handler<TNotifyEvent>([&](TObject* s) {
    sender = s;
    static_cast<TTabSheet*>(s)->Free();
  });
  f->Show();
  pc->SetActivePage(two);
  // Tabs show their sheet's image.
  auto* images = New<TImageList>(f);
  TAutoFree<TBitmap> pic(New<TBitmap>());
  pic->SetSize(16, 16);
  pic->Canvas()->Brush()->SetColor(clRed);
  pic->Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->Add(pic.get(), nullptr);
  two->SetImageIndex(0);
  // Index -1 means no image, which makes tab 0 the counterpart to tab 1 in the icon checks below.
  pc->Pages(0)->SetImageIndex(-1);
  pc->SetImages(images);
  auto* bar = static_cast<QTabBar*>(NativeTabBar(pc));
  EXPECT_FALSE(bar->tabIcon(1).isNull());
  EXPECT_TRUE(bar->tabIcon(0).isNull());
  ClickTabCloseButton(pc, 1);
  // The sheet is already freed here. Only the two pointer values are compared; nothing may be read
  // through them.
  EXPECT_EQ(sender, two);
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  // With the second sheet gone, native tab 1 is the add tab, which PageCount does not count.
  EXPECT_THROW(ClickTabCloseButton(pc, 1), EInvalidOperation) << "the add tab has no close button";
}

TEST_F(WidgetTest, ToolBarsLayOutButtonsInOrderAndRunTimeButtonsGoLast) {
  TForm* f = NewForm("Панель", 500, 300);
  auto* bar = Add<TToolBar>(f, "Bar");
  bar->SetShowCaptions(true);
  bar->SetList(true);
  auto* menu = New<TPopupMenu>(f);
  auto* item = New<TMenuItem>(f);
  item->SetCaption("Из меню");
  int picked = 0;
  item->OnClick = Handler<TNotifyEvent>([&](TObject*) { ++picked; });
  menu->Items()->Add(item);
  auto* first = New<TToolButton>(f);
  first->SetCaption("Открыть");
  first->SetParent(bar);
  auto* drop = New<TToolButton>(f);
  drop->SetCaption("Ещё");
  drop->SetStyle(tbsDropDown);
  drop->SetDropdownMenu(menu);
  drop->SetParent(bar);
  auto* action = New<TAction>(f);
  action->SetCaption("Действие");
  int executed = 0;
  action->SetOnExecute(Handler<TNotifyEvent>([&](TObject*) { ++executed; }));
  auto* late = New<TToolButton>(f);
  // The caption is never set on the button itself; it comes from the action, as the Caption check
  // below shows.
  late->SetAction(action);
  late->SetLeft(0);  // a run-time button goes to the end whatever its position
  late->SetParent(bar);
  ASSERT_EQ(bar->ButtonCount(), 3);
  EXPECT_EQ(bar->Buttons(2), late);
  EXPECT_EQ(late->Caption(), "Действие");
  EXPECT_LT(first->Left(), drop->Left());
  EXPECT_LT(drop->Left(), late->Left());
  EXPECT_EQ(drop->Left(), first->Left() + first->Width());
  // A button hidden and shown again (an action's Visible) takes its place back: the buttons after
  // it move, and a click at its place reaches it.
  drop->SetVisible(false);
  // A hidden button takes up no room, so the third button moves directly against the first.
  EXPECT_EQ(late->Left(), first->Left() + first->Width());
  drop->SetVisible(true);
  EXPECT_EQ(drop->Left(), first->Left() + first->Width());
  EXPECT_EQ(late->Left(), drop->Left() + drop->Width());
  action->SetVisible(false);
  EXPECT_FALSE(late->Visible());
  first->SetVisible(false);
  // The action shows its button again while the first button is hidden. The place must come from
  // the button order and not from old coordinates: drop now starts at the bar's indent and late
  // follows it.
  action->SetVisible(true);
  EXPECT_EQ(late->Left(), drop->Left() + drop->Width());
  EXPECT_EQ(drop->Left(), bar->Indent());
  first->SetVisible(true);
  f->Show();
  // The arrow part pops the menu under the button; the item's OnClick runs after it closed.
  AnswerMenu("Из меню");
  // A point 4 pixels from the right edge falls in the arrow part, which opens the menu; the answer
  // for it has to be queued before this click.
  ClickAt(drop, Point(drop->Width() - 4, drop->Height() / 2));
  EXPECT_EQ(picked, 1);
  // The menu opens at the button's lower left corner, that is (0, Height) of the button turned
  // into screen coordinates.
  EXPECT_EQ(menu->PopupPoint(), drop->ClientToScreen(Point(0, drop->Height())));
  Click(late);
  EXPECT_EQ(executed, 1);
  action->SetChecked(true);
  EXPECT_TRUE(late->Down()) << "the button's link shows the action's check";
  // Check buttons in a group.
  first->SetStyle(tbsCheck);
  first->SetGrouped(true);
  auto* second = New<TToolButton>(f);
  second->SetStyle(tbsCheck);
  second->SetGrouped(true);
  second->SetParent(bar);
  // Index 2 is still the action's button: second was given its parent last and so stands behind
  // it.
  bar->Buttons(2)->SetStyle(tbsCheck);
  Click(first);
  EXPECT_TRUE(first->Down());
}

// A tool button's drop-down menu serves as the window's menu: its items' shortcuts work wherever
// the focus is in the window, also when the menu belongs to another component (a frame's menu on a
// frame's bar), after the window's action lists, and only while the bar shows.
TEST_F(WidgetTest, ShortcutsOfAShownToolButtonsDropDownMenuWorkInItsWindow) {
  TForm* f = NewForm("Меню на панели", 500, 300);
  auto* page = Add<TPanel>(f, "Page");
  page->SetAlign(alTop);
  auto* bar = Add<TToolBar>(page, "Bar");
  auto* edit = Add<TEdit>(f, "E");
  edit->SetTop(100);
  // The menu and its items belong to a component that has no tie to the form, so their shortcuts
  // can be found only through the button's DropdownMenu.
  TAutoFree<TComponent> other(New<TComponent>(nullptr));
  auto* menu = New<TPopupMenu>(other.get());
  std::vector<std::string> log;
  auto add = [&](const char* caption, const char* key) {
    auto* item = New<TMenuItem>(other.get());
    item->SetCaption(caption);
    item->SetShortCut(TextToShortCut(key));
    // The handler keeps the caption as a bare pointer, which holds because the callers pass string
    // literals, and those live as long as the program.
    item->OnClick = Handler<TNotifyEvent>([&log, caption](TObject*) { log.push_back(caption); });
    menu->Items()->Add(item);
    return item;
  };
  add("Карточка", "Ctrl+K");
  TMenuItem* disabled = add("Закрыто", "Ctrl+J");
  disabled->SetEnabled(false);
  add("Копия", "Ctrl+L");
  auto* drop = New<TToolButton>(f);
  drop->SetStyle(tbsDropDown);
  drop->SetDropdownMenu(menu);
  drop->SetParent(bar);
  auto* list = New<TActionList>(f);
  auto* action = New<TAction>(f);
  // Ctrl+L is also the shortcut of the "Копия" item, so the log tells which of the two was asked
  // first.
  action->SetShortCut(TextToShortCut("Ctrl+L"));
  action->SetActionList(list);
  action->SetOnExecute(Handler<TNotifyEvent>([&](TObject*) { log.push_back("действие"); }));
  f->Show();
  edit->SetFocus();
  // Ctrl+K runs the item, Ctrl+J meets the disabled item and logs nothing, and Ctrl+L ends at the
  // action, so "Копия" never appears.
  PressKey(edit, VK_K, TShiftState{ssCtrl});
  PressKey(edit, VK_J, TShiftState{ssCtrl});
  PressKey(edit, VK_L, TShiftState{ssCtrl});
  EXPECT_EQ(log, (std::vector<std::string>{"Карточка", "действие"})) << "a disabled item does nothing; the list comes first";
  log.clear();
  // This hides the panel that holds the bar, not the bar. What counts is whether the bar can
  // really be seen, not its own Visible.
  page->SetVisible(false);
  PressKey(edit, VK_K, TShiftState{ssCtrl});
  EXPECT_TRUE(log.empty()) << "a hidden bar's menu answers no key";
}

TEST_F(WidgetTest, StatusBarPanelsTakeTheirWidthsAndOwnerDrawThroughTheBarsCanvas) {
  TForm* f = NewForm("Строка", 400, 200);
  auto* sb = Add<TStatusBar>(f, "SB");
  TStatusPanel* p1 = sb->Panels()->Add();
  p1->SetWidth(sb->Canvas()->TextWidth("Пользователь: admin") + 10);
  TStatusPanel* p2 = sb->Panels()->Add();
  p2->SetWidth(80);
  p2->SetStyle(psOwnerDraw);
  sb->Panels()->Add()->SetText("Готово");
  TRect drawn;
  // Stays null unless OnDrawPanel ran, so the comparison after the grab also proves that the panel
  // was drawn.
  TCanvas* canvas = nullptr;
  sb->OnDrawPanel = Handler<TDrawPanelEvent>([&](TStatusBar* bar, TStatusPanel* p, TRect r) {
    // Only the second panel has psOwnerDraw, so the handler must not be called for the others.
    EXPECT_EQ(p, p2);
    canvas = bar->Canvas();
    drawn = r;
    bar->Canvas()->Brush()->SetColor(clRed);
    bar->Canvas()->FillRect(r);
  });
  int downs = 0;
  sb->OnMouseDown = Handler<TMouseEvent>([&](TObject*, TMouseButton b, TShiftState, int, int) {
    if (b == mbRight) ++downs;
  });
  EXPECT_EQ(sb->Align(), alBottom);
  EXPECT_EQ(sb->Top(), f->ClientHeight() - sb->Height());
  // Panels adjoin without a gap: the second one starts where the width of the first ends.
  EXPECT_EQ(sb->PanelRect(1).Left, p1->Width());
  EXPECT_EQ(sb->PanelRect(2).Right, sb->Width()) << "the last panel takes the rest";
  f->Show();
  QImage img = GrabForm(f);
  EXPECT_EQ(canvas, sb->Canvas());
  EXPECT_FALSE(drawn.IsEmpty());
  // The panel's rectangle is relative to the bar and the image shows the form, so the bar's
  // position is added; 3 more pixels keep the sample clear of the panel's edge.
  EXPECT_EQ(img.pixelColor(sb->Left() + drawn.Left + 3, sb->Top() + drawn.Top + 3), QColor(Qt::red));
  Click(sb, mbRight);
  EXPECT_EQ(downs, 1);
}

TEST_F(WidgetTest, SplittersResizeTheirNeighbourByMouseAndByCode) {
  TForm* f = NewForm("Разделитель", 400, 300);
  auto* left = Add<TPanel>(f, "Left");
  left->SetAlign(alLeft);
  left->SetWidth(100);
  auto* sp = New<TSplitter>(f);
  sp->SetParent(f);
  // A position beyond the panel's right edge puts the splitter behind the panel in the alignment
  // order. Alignment then pulls it back to 100, as checked below.
  sp->SetLeft(200);
  sp->SetResizeStyle(rsUpdate);
  auto* client = Add<TPanel>(f, "Client");
  client->SetAlign(alClient);
  int moved = 0;
  sp->OnMoved = Handler<TNotifyEvent>([&](TObject*) { ++moved; });
  EXPECT_EQ(sp->Left(), 100) << "the splitter sits against its neighbour";
  EXPECT_EQ(sp->FindControl(), left);
  f->Show();
  MouseDownAt(sp, Point(1, 50));
  MouseMoveTo(sp, Point(31, 50), TShiftState{ssLeft});
  EXPECT_EQ(left->Width(), 130) << "rsUpdate resizes while dragging";
  EXPECT_EQ(sp->Left(), 130);
  // Points are relative to the splitter, which has moved meanwhile. Here 130 + 11 = 141 on the
  // form, against 100 + 1 = 101 at the press. That is a drag of 40 from the starting width, so the
  // panel becomes 100 + 40 = 140 wide.
  MouseMoveTo(sp, Point(11, 50), TShiftState{ssLeft});
  MouseUpAt(sp, Point(1, 50));  // where the pointer now is over the moved splitter
  EXPECT_EQ(left->Width(), 140);
  EXPECT_EQ(moved, 1);
  // By code, as a subclass moves it; OnCanResize may change the size.
  sp->MouseDown(mbLeft, {}, 0, 0);
  sp->MouseMove({ssLeft}, -20, 0);
  // The move has already made the width 140 - 20 = 120. The release repeats the same offset and
  // must not apply it a second time.
  sp->MouseUp(mbLeft, {}, -20, 0);
  EXPECT_EQ(left->Width(), 120);
  EXPECT_EQ(sp->Left(), 120);
  sp->OnCanResize = Handler<TCanResizeEvent>([](TObject*, int& size, bool&) { size = 77; });
  sp->MouseDown(mbLeft, {}, 0, 0);
  // The drag alone would give 120 + 20 = 140, but the handler overwrites the size, so 77 is what
  // the panel gets.
  sp->MouseMove({ssLeft}, 20, 0);
  sp->MouseUp(mbLeft, {}, 0, 0);
  EXPECT_EQ(left->Width(), 77);
  // An empty event takes the handler off again; otherwise it would also force 77 on the next drag.
  sp->OnCanResize = TCanResizeEvent();
  sp->MouseDown(mbLeft, {}, 0, 0);
  // 77 - 200 lies far below zero, so the neighbour closes to 0 and never gets a negative width.
  sp->MouseMove({ssLeft}, -200, 0);
  sp->MouseUp(mbLeft, {}, -200, 0);
  EXPECT_EQ(left->Width(), 0) << "AutoSnap closes a neighbour dragged under half MinSize";
  EXPECT_FALSE(left->Visible());
  // OnMoved comes once for each finished drag, not for each move: the mouse drag with its two
  // moves counts one, and the three drags by code count three.
  EXPECT_EQ(moved, 4);
}

// A form with pop-up menus: the rows menu rebuilds its items in OnPopup.
TEST_F(WidgetTest, MenusAreRebuiltInOnPopupAndAnsweredByCaptionPath) {
  TForm* f = NewForm("Меню", 300, 200);
  auto* pm = New<TPopupMenu>(f);
  auto* panel = Add<TPanel>(f, "P");
  panel->SetAlign(alClient);
  f->SetPopupMenu(pm);  // the parent's menu serves the panel
  std::vector<std::string> log;
  auto* sub = New<TMenuItem>(f);
  sub->SetCaption("&Размер");
  pm->Items()->Add(sub);
  pm->OnPopup = Handler<TNotifyEvent>([&](TObject*) {
    log.push_back("popup");
    // Without this the items of earlier pop-ups would pile up. The failure text at the end of the
    // test lists just three items although the menu has opened several times by then.
    sub->Clear();
    for (int i = 1; i <= 3; ++i) {
      auto* it = New<TMenuItem>(f);
      it->SetCaption(std::to_string(i * 100) + "%");
      it->SetTag(i);
      // The handler runs long after the loop pass has ended, so it takes the item from its sender
      // and does not capture `it`.
      it->OnClick = Handler<TNotifyEvent>([&](TObject* s) {
        log.push_back("click " + static_cast<TMenuItem*>(s)->Caption());
      });
      sub->Add(it);
    }
  });
  sub->OnClick = Handler<TNotifyEvent>([&](TObject*) { log.push_back("open size"); });
  f->Show();
  // The answer is a path with "|" between the levels. The caption is "&Размер", so matching
  // ignores both the ampersand and letter case.
  AnswerMenu("размер|200%");
  Click(panel, mbRight);
  // OnPopup comes first and fills the submenu, opening the submenu runs the parent item's OnClick,
  // and the chosen item comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "open size", "click 200%"}));
  // The click lands on the panel, but the menu is the form's, so the form is reported as the
  // component that popped it up.
  EXPECT_EQ(pm->PopupComponent(), f);
  EXPECT_EQ(Mouse->CursorPos(), panel->ClientToScreen(Point(panel->Width() / 2, panel->Height() / 2)));
  log.clear();
  AnswerMenuDismiss();
  Click(panel, mbRight);
  EXPECT_EQ(log, (std::vector<std::string>{"popup"}));
  // An unanswered menu fails the test with its items; a missing caption says what there was.
  Click(panel, mbRight);
  // TakeFailures hands over the recorded failures and empties the list: the second call below
  // again finds exactly one. Taken this way, an expected failure does not fail this test.
  std::vector<std::string> failures = TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "A menu nobody answered: Размер");
  AnswerMenu("Размер|999%");
  Click(panel, mbRight);
  failures = TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  // The message lists the items of the level where the path stopped, here those inside "Размер",
  // not the top level.
  EXPECT_EQ(failures[0], "No menu item '999%' among: 100% | 200% | 300%");
}

TEST_F(WidgetTest, MenuShortcutsRunThroughTheFormsIsShortCut) {
  TForm* f = NewForm("Клавиши", 300, 200);
  auto* mm = New<TMainMenu>(f);
  f->SetMenu(mm);
  auto* file = New<TMenuItem>(f);
  file->SetCaption("Файл");
  mm->Items()->Add(file);
  auto* open = New<TMenuItem>(f);
  open->SetCaption("Открыть");
  // The value is the Ctrl flag 0x4000 (16384) plus 79, the key code of the letter O.
  open->SetShortCut(16463);  // Ctrl+O
  file->Add(open);
  auto* pm = New<TPopupMenu>(f);
  auto* check = New<TMenuItem>(f);
  check->SetCaption("Сетка");
  check->SetShortCut(ShortCut(VK_F11, TShiftState{ssShift}));
  check->SetAutoCheck(true);
  pm->Items()->Add(check);
  auto* hidden = New<TMenuItem>(f);
  hidden->SetCaption("Скрытый");
  // An invisible item still answers its shortcut, as "hidden" in the log shows, unlike a disabled
  // one.
  hidden->SetVisible(false);
  hidden->SetShortCut(ShortCut(VK_F12, TShiftState{ssCtrl}));
  pm->Items()->Add(hidden);
  auto* e = Add<TEdit>(f, "E");
  // The pop-up menu is attached to the edit alone, and the edit has the focus when the menu's
  // shortcuts are pressed.
  e->SetPopupMenu(pm);
  std::vector<std::string> log;
  open->OnClick = Handler<TNotifyEvent>([&](TObject*) { log.push_back("open"); });
  file->OnClick = Handler<TNotifyEvent>([&](TObject*) { log.push_back("file"); });
  hidden->OnClick = Handler<TNotifyEvent>([&](TObject*) { log.push_back("hidden"); });
  f->Show();
  e->SetFocus();
  PressKey(e, VK_O, TShiftState{ssCtrl});
  PressKey(e, VK_F11, TShiftState{ssShift});
  PressKey(e, VK_F12, TShiftState{ssCtrl});
  // Ctrl+O runs the OnClick of the parent item before that of the item itself. The check item has
  // no handler, so its key shows only in Checked.
  EXPECT_EQ(log, (std::vector<std::string>{"file", "open", "hidden"}));
  EXPECT_TRUE(check->Checked()) << "AutoCheck toggles";
  EXPECT_EQ(e->GetText(), "") << "the shortcuts never reached the edit";
  // Radio items of a group exclude each other; Find ignores "&" and letter case.
  auto* r1 = New<TMenuItem>(f);
  auto* r2 = New<TMenuItem>(f);
  r1->SetCaption("&Один");
  r2->SetCaption("Два");
  for (auto* r : {r1, r2}) {
    r->SetRadioItem(true);
    r->SetGroupIndex(5);
    pm->Items()->Add(r);
  }
  r1->SetChecked(true);
  r2->SetChecked(true);
  EXPECT_FALSE(r1->Checked());
  EXPECT_EQ(pm->Items()->Find("один"), r1);
  // The items stand in the order they were added: check 0, hidden 1, r1 2, r2 3. Invisible items
  // count too.
  EXPECT_EQ(pm->Items()->IndexOf(r2), 3);
  EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { pm->Items()->Add(r2); }), "Menu inserted twice");
  r1->Free();
  // The refused Add left the four items as they were, and a freed item takes itself out of its
  // menu, which leaves three.
  EXPECT_EQ(pm->Items()->Count(), 3);
}

TEST_F(WidgetTest, MenuItemsFollowTheirActions) {
  TForm* f = NewForm();
  auto* a = New<TAction>(f);
  a->SetCaption("Показать всё");
  a->SetAutoCheck(true);
  a->SetShortCut(ShortCut(VK_F5, {}));
  int runs = 0;
  a->SetOnExecute(Handler<TNotifyEvent>([&](TObject*) { ++runs; }));
  auto* it = New<TMenuItem>(f);
  it->SetAction(a);
  EXPECT_EQ(it->Caption(), "Показать всё");
  EXPECT_EQ(it->ShortCut(), ShortCut(VK_F5, {}));
  a->SetEnabled(false);
  EXPECT_FALSE(it->Enabled());
  a->SetEnabled(true);
  // A new caption reaches the item while it shows the action's, not once it has its own.
  a->SetCaption("Показать всё снова");
  EXPECT_EQ(it->Caption(), "Показать всё снова");
  it->SetCaption("Своё");
  a->SetCaption("Показать");
  EXPECT_EQ(it->Caption(), "Своё");
  // The click goes through the action: its OnExecute runs once, AutoCheck turns its check on, and
  // the item takes the check over from it.
  it->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(it->Checked()) << "the action's check reaches the item";
  a->Free();
  // The item drops its pointer when the action is freed, so it keeps no dangling reference.
  EXPECT_EQ(it->Action(), nullptr);
}

TEST_F(WidgetTest, FileDialogsAreAnsweredByScriptAndRefuseMissingFiles) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  std::string dir = GetTempDir() + "qor_dlg_" + std::to_string(getpid());
  ForceDirectories(dir);
  std::string existing = dir + "/отчёт.frm";
  // The stream is a temporary, closed at the end of this statement, so the file is on disk before
  // the dialog looks for it.
  std::ofstream(existing) << "x";
  auto* d = New<TOpenDialog>(Application);
  d->SetFilter("Отчёты|*.frm|Тексты|*.txt;*.log|Все файлы|*.*");
  d->SetDefaultExt("frm");
  d->SetOptions(TOpenOptions{ofFileMustExist, ofHideReadOnly});
  // The filter's six parts between "|" make three pairs of name and mask. A mask with several
  // patterns stays one string, semicolon included.
  ASSERT_EQ(d->FilterPairs().size(), 3u);
  EXPECT_EQ(d->FilterPairs()[1].second, "*.txt;*.log");
  // A missing name keeps the dialog open; the next answer is taken.
  AnswerFiles({dir + "/нет.frm"});
  AnswerFiles({dir + "/отчёт"});  // the default extension completes it
  // One Execute uses up both answers: the missing file is refused, then "отчёт" becomes
  // "отчёт.frm", which exists.
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), existing);
  EXPECT_EQ(d->Files()->Count(), 1);
  AnswerDialogCancel();
  EXPECT_FALSE(d->Execute());
  // Nobody answered: the test hears the dialog's title.
  d->SetTitle("Выбор отчёта");
  EXPECT_THROW(d->Execute(), EModalNotAnswered);
  std::vector<std::string> failures = TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "A dialog nobody answered: 'Выбор отчёта' (TOpenDialog)");
  auto* s = New<TSaveDialog>(Application);
  AnswerFiles({dir + "/новый"});
  // This extension has a leading dot and the open dialog's had none. Both forms work, and the
  // resulting name has a single dot.
  s->SetDefaultExt(".txt");
  EXPECT_TRUE(s->Execute());
  EXPECT_EQ(s->FileName(), dir + "/новый.txt");
  // The file goes first, since a directory has to be empty before it can be removed.
  std::remove(existing.c_str());
  RemoveDir(dir);
}

TEST_F(WidgetTest, ProgressBarsStepAndCalendarsReportTheirDate) {
  TForm* f = NewForm();
  auto* p = Add<TProgressBar>(f, "P");
  p->SetMax(30);
  p->SetStep(10);
  p->StepIt();
  p->StepIt();
  EXPECT_EQ(p->Position(), 20);
  p->StepIt();
  // The third step reaches 30, which is still allowed; the fourth would go past Max and starts
  // again at 0.
  p->StepIt();
  EXPECT_EQ(p->Position(), 0) << "past Max it starts again";
  // A position set directly is cut to Max and does not wrap as StepIt does: 99 becomes 30.
  p->SetPosition(99);
  EXPECT_EQ(p->Position(), 30);
  auto* c = Add<TMonthCalendar>(f, "C");
  c->SetDate(EncodeDate(2024, 2, 29));
  int dbl = 0;
  c->OnDblClick = Handler<TNotifyEvent>([&](TObject*) { ++dbl; });
  f->Show();
  // The message is sent straight to the control, with the new date as a whole number in its last
  // parameter. It must both set the date and raise OnDblClick.
  c->Perform(CN_COMMAND, 1, std::intptr_t(EncodeDate(2024, 3, 1)));
  EXPECT_EQ(c->Date(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(dbl, 1);
}

TEST_F(WidgetTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
  TForm* f = NewForm();
  auto* a = New<TSpeedButton>(f);
  auto* b = New<TSpeedButton>(f);
  for (auto* s : {a, b}) {
    s->SetParent(f);
    // Sharing a group index other than 0 is what makes the two buttons release each other.
    s->SetGroupIndex(1);
  }
  b->SetLeft(40);
  f->Show();
  Click(a);
  EXPECT_TRUE(a->Down());
  Click(b);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  b->SetDown(false);
  EXPECT_TRUE(b->Down()) << "the last one stays down without AllowAllUp";
  b->SetAllowAllUp(true);
  // With AllowAllUp a click on the button that is down lets it up, which leaves the group with
  // none down.
  Click(b);
  EXPECT_FALSE(b->Down());
  auto* ok = New<TBitBtn>(f);
  ok->SetParent(f);
  ok->SetKind(bkOK);
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  // The glyph (first of two parts) shows on the native button.
  TAutoFree<TBitmap> glyph(New<TBitmap>());
  glyph->SetSize(32, 16);
  glyph->Canvas()->Brush()->SetColor(clGreen);
  glyph->Canvas()->FillRect(Rect(0, 0, 32, 16));
  ok->SetNumGlyphs(2);
  ok->SetGlyph(glyph.get());
  auto* qb = static_cast<QPushButton*>(WidgetOf(ok));
  EXPECT_FALSE(qb->icon().isNull());
  // Two parts in a bitmap 32 wide make each 32 / 2 = 16 wide, so the icon is 16 by 16 and not the
  // whole bitmap.
  EXPECT_EQ(qb->iconSize(), QSize(16, 16));
}

// Stored form texts carry classic properties that mean nothing here, docking ones included.
struct TDockForm : TForm {
  QOR_CLASS(TDockForm, TForm)
  using TForm::TForm;
  // The three handlers do nothing. They exist so that the method names in the form text can be
  // resolved, and their parameters have to match the events they are assigned to.
  void PanelDockDrop(TObject*, TObject*, int, int) {}
  void PanelStartDock(TObject*, TObject*&) {}
  void PanelUnDock(TObject*, TControl*, TWinControl*, bool&) {}
};

TEST_F(WidgetTest, AFormTextWithIgnoredClassicPropertiesLoads) {
  // The flag lasts for the whole process, so the class is defined and registered once even if the
  // test is repeated.
  static bool reg = false;
  if (!reg) {
    reg = true;
    DefineClass<TDockForm>()
        .Method("PanelDockDrop", &TDockForm::PanelDockDrop)
        .Method("PanelStartDock", &TDockForm::PanelStartDock)
        .Method("PanelUnDock", &TDockForm::PanelUnDock);
    RegisterClass(TDockForm::StaticClass());
  }
  auto* f = New<TDockForm>(Application, 0);
  ReadComponentFromText(R"(object DockForm: TDockForm
  Left = 10
  Top = 10
  BiDiMode = bdLeftToRight
  Caption = 'Старая форма'
  OldCreateOrder = False
  ParentBiDiMode = False
  PixelsPerInch = 96
  TextHeight = 13
  DesignSize = (
    300
    200)
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 100
    Height = 100
    DockSite = True
    DragKind = dkDock
    UseDockManager = True
    ExplicitWidth = 100
    Ctl3D = False
    OnDockDrop = PanelDockDrop
    OnStartDock = PanelStartDock
    OnUnDock = PanelUnDock
  end
  object Check: TCheckBox
    Left = 0
    Top = 110
    BiDiMode = bdRightToLeft
    State = cbGrayed
    AllowGrayed = True
  end
end
)",
                        f);
  auto* p = static_cast<TPanel*>(FindControl(f, "Panel1"));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->DockSite());
  EXPECT_EQ(p->DragKind(), dkDock);
  // Assigned means that the name in the text was matched to the method registered under it above.
  EXPECT_TRUE(p->OnDockDrop.Assigned());
  // State stands before AllowGrayed in the text, so the grey state must not depend on AllowGrayed
  // having been read first.
  EXPECT_EQ(static_cast<TCheckBox*>(FindControl(f, "Check"))->State(), cbGrayed);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

using namespace qor::testing;

TEST_F(WidgetTest, AMainMenuBarTakesTheTopOfTheFormAndBuildsItsMenusAsTheyOpen) {
  TForm* f = NewForm("Главное меню", 400, 300);
  auto* client = Add<TPanel>(f, "Client");
  client->SetAlign(alBottom);
  client->SetHeight(100);
  auto* shape = New<TShape>(f);
  shape->SetParent(f);
  shape->SetBounds(0, 0, 10, 10);
  // Taken before the form has a menu, as the base for the checks below, which subtract the bar's
  // height from it.
  int clientHeight = f->ClientHeight();
  auto* mm = New<TMainMenu>(f);
  auto* file = New<TMenuItem>(f);
  file->SetCaption("&Файл");
  mm->Items()->Add(file);
  auto* placeholder = New<TMenuItem>(f);
  placeholder->SetCaption("Пусто");
  // Gives the entry a submenu before its first opening. The handler below clears it away when the
  // menu opens.
  file->Add(placeholder);
  std::vector<std::string> log;
  file->OnClick = Handler<TNotifyEvent>([&](TObject*) {
    // Rebuilt each time it opens.
    file->Clear();
    auto* it = New<TMenuItem>(f);
    it->SetCaption("Закрыть");
    it->SetImageIndex(0);
    it->SetHint("Закрыть окно");
    it->OnClick = Handler<TNotifyEvent>([&](TObject*) { log.push_back("close"); });
    file->Add(it);
    log.push_back("open");
  });
  f->SetMenu(mm);
  f->Show();
  int bar = f->MenuBarHeight();
  ASSERT_GT(bar, 0);
  EXPECT_EQ(f->ClientHeight(), clientHeight - bar);
  EXPECT_EQ(client->Top(), clientHeight - bar - 100);
  // Top counts from the client area and the widget's y from the top of the window, bar included.
  // With a client height of 300 and a bar of 20, Top is 180 and y is 200.
  EXPECT_EQ(WidgetOf(client)->y(), clientHeight - 100) << "the child's widget sits below the bar";
  EXPECT_EQ(f->ClientOrigin(), Point(f->Left(), f->Top() + bar));
  auto* qbar = static_cast<QMenuBar*>(NativeMenuBar(f));
  ASSERT_NE(qbar, nullptr);
  ASSERT_EQ(qbar->actions().size(), 1);
  QMenu* menu = qbar->actions()[0]->menu();
  ASSERT_NE(menu, nullptr);
  // Emitting the signal stands for the user opening the menu: the item's OnClick rebuilds the
  // entries, and the native actions must match them when the signal returns.
  emit menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Закрыть");
  EXPECT_TRUE(menu->actions()[0]->icon().isNull()) << "no image list yet";
  auto* images = New<TImageList>(f);
  TAutoFree<TBitmap> pic(New<TBitmap>());
  pic->SetSize(16, 16);
  images->Add(pic.get(), nullptr);
  mm->SetImages(images);
  // The entries are built on opening, so the menu is opened again to pick up the image list.
  emit menu->aboutToShow();
  EXPECT_FALSE(menu->actions()[0]->icon().isNull());
  emit menu->actions()[0]->hovered();
  EXPECT_EQ(Application->Hint(), "Закрыть окно");
  // Drops the "open" lines of the two openings, so that only the effect of the trigger is
  // compared.
  log.clear();
  menu->actions()[0]->trigger();
  ProcessEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
  int clicks = 0;
  shape->OnClick = Handler<TNotifyEvent>([&](TObject*) { ++clicks; });
  Click(shape);
  EXPECT_EQ(clicks, 1) << "graphic children are hit below the bar";
  QImage img = GrabForm(f);
  // The shape covers 0 to 10 both ways in the client area, so this point is its middle once the
  // bar's height is added.
  EXPECT_EQ(img.pixelColor(5, bar + 5), QColor(Qt::white)) << "the shape is painted below the bar";
  // Without a visible entry the bar goes and the client area grows back.
  file->SetVisible(false);
  EXPECT_EQ(f->MenuBarHeight(), 0);
  EXPECT_EQ(client->Top(), clientHeight - 100);
  EXPECT_EQ(WidgetOf(client)->y(), clientHeight - 100);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST_F(WidgetTest, AFormTextsActivePageIsShownWithoutEvents) {
  auto* f = New<TForm>(Application, 0);
  // ActivePage names B before the text has reached the sheet, so the reference can be resolved
  // only after the children have been read.
  ReadComponentFromText(R"(object F: TForm
  object PC: TPageControl
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    ActivePage = B
    object A: TTabSheet
      Caption = 'А'
    end
    object B: TTabSheet
      Caption = 'Б'
      ImageIndex = 1
    end
  end
end
)",
                        f);
  auto* pc = static_cast<TPageControl*>(f->FindComponent("PC"));
  EXPECT_EQ(pc->ActivePage(), f->FindComponent("B"));
  EXPECT_FALSE(static_cast<TTabSheet*>(f->FindComponent("A"))->Visible());
  // B is the second sheet and A's tab still counts, although A itself is not visible: only the
  // active sheet is.
  EXPECT_EQ(pc->TabIndex(), 1);
}

}  // namespace
}  // namespace qor::test
