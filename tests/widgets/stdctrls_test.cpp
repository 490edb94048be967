/*
 * Checks the standard controls from three sides: what setting a property from code fires, what a
 * user's click or keystroke does, and how text, items and selections stay in step. Most tests
 * build a form, change a control through its properties or through simulated input, and compare
 * its state with counters filled by handlers. Events are counted by Counter or by small lambdas.
 * Some tests need no shown form, while those that click or grab an image show it first. The last
 * parts paint on a bitmap and compare character positions in memos and edits.
 */
#include <QComboBox>
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/checklst.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Counts the events a control fires.
struct Counter : TComponent {
  QOR_CLASS(Counter, TComponent)
  using TComponent::TComponent;
  int Clicks = 0, Changes = 0, Selects = 0;
  void OnClickH(TObject*) { ++Clicks; }
  void OnChangeH(TObject*) { ++Changes; }
  void OnSelectH(TObject*) { ++Selects; }
};

// Runs the class definition once per process, however many tests ask for it.
void RegisterCounter() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<Counter>()
      .Method("OnClickH", &Counter::OnClickH)
      .Method("OnChangeH", &Counter::OnChangeH)
      .Method("OnSelectH", &Counter::OnSelectH);
}

// What setting a property from code fires: the rules stored scripts rely on.
TEST_F(WidgetTest, SettingPropertiesFromCodeFiresTheClassicEvents) {
  RegisterCounter();
  // One row makes a control, performs one change on it and names the OnClick and OnChange counts
  // that change must give.
  struct Case {
    const char* what;
    std::function<TControl*(TForm*)> make;
    std::function<void(TControl*)> act;
    int clicks, changes;
  };
  // Shared by the three check box rows. A new box is unchecked, which is why setting Checked to
  // false counts as no change.
  auto check = [](TForm* f) {
    auto* c = New<TCheckBox>(f);
    c->SetParent(f);
    return c;
  };
  // The last two numbers of a row are clicks and changes. Check boxes, radio buttons and radio
  // groups report a click; edits, memos, scroll bars and notebooks report a change; combo boxes,
  // list boxes and tab controls stay silent.
  const std::vector<Case> cases = {
      {"check box Checked", check, [](TControl* c) { static_cast<TCheckBox*>(c)->SetChecked(true); }, 1, 0},
      {"check box State grayed", check, [](TControl* c) { static_cast<TCheckBox*>(c)->SetState(cbGrayed); }, 1, 0},
      {"check box the same state", check, [](TControl* c) { static_cast<TCheckBox*>(c)->SetChecked(false); }, 0, 0},
      {"radio button Checked",
       [](TForm* f) {
         auto* r = New<TRadioButton>(f);
         r->SetParent(f);
         return r;
       },
       [](TControl* c) { static_cast<TRadioButton*>(c)->SetChecked(true); }, 1, 0},
      {"radio group ItemIndex",
       [](TForm* f) {
         auto* g = New<TRadioGroup>(f);
         g->SetParent(f);
         g->Items()->SetCommaText("a,b,c");
         return g;
       },
       [](TControl* c) { static_cast<TRadioGroup*>(c)->SetItemIndex(1); }, 1, 0},
      {"edit Text",
       [](TForm* f) {
         auto* e = New<TEdit>(f);
         e->SetParent(f);
         return e;
       },
       [](TControl* c) { c->SetText("новое"); }, 0, 1},
      {"memo Lines.Add",
       [](TForm* f) {
         auto* m = New<TMemo>(f);
         m->SetParent(f);
         return m;
       },
       [](TControl* c) { static_cast<TMemo*>(c)->Lines()->Add("строка"); }, 0, 1},
      {"combo box ItemIndex",
       [](TForm* f) {
         auto* b = New<TComboBox>(f);
         b->SetParent(f);
         b->Items()->SetCommaText("a,b");
         return b;
       },
       [](TControl* c) { static_cast<TComboBox*>(c)->SetItemIndex(1); }, 0, 0},
      {"list box ItemIndex",
       [](TForm* f) {
         auto* b = New<TListBox>(f);
         b->SetParent(f);
         b->Items()->SetCommaText("a,b");
         return b;
       },
       [](TControl* c) { static_cast<TListBox*>(c)->SetItemIndex(1); }, 0, 0},
      {"scroll bar Position",
       [](TForm* f) {
         auto* b = New<TScrollBar>(f);
         b->SetParent(f);
         return b;
       },
       [](TControl* c) { static_cast<TScrollBar*>(c)->SetPosition(5); }, 0, 1},
      {"tab control TabIndex",
       [](TForm* f) {
         auto* t = New<TTabControl>(f);
         t->SetParent(f);
         t->Tabs()->SetCommaText("a,b");
         return t;
       },
       [](TControl* c) { static_cast<TTabControl*>(c)->SetTabIndex(1); }, 0, 0},
      {"notebook PageIndex",
       [](TForm* f) {
         auto* n = New<TNotebook>(f);
         n->SetParent(f);
         n->Pages()->Add("b");
         return n;
       },
       [](TControl* c) { static_cast<TNotebook*>(c)->SetPageIndex(1); }, 0, 1},
  };
  for (const Case& k : cases) {
    // Each row gets its own form and counter, so no count carries over.
    TForm* f = NewForm();
    f->Show();
    auto* counter = New<Counter>(f);
    TControl* c = k.make(f);
    // Handlers are bound after make has filled the control, so only the change made by act is
    // counted.
    c->OnClick = BindNotify<&Counter::OnClickH>(counter);
    // Not every control here publishes OnChange, so the property is looked up by name first and
    // skipped where it is missing.
    if (GetPropInfo(c, "OnChange")) SetMethodProp(c, "OnChange", BindNotify<&Counter::OnChangeH>(counter));
    // A notebook reports through OnPageChanged, which goes into the same Changes counter.
    if (GetPropInfo(c, "OnPageChanged"))
      SetMethodProp(c, "OnPageChanged", BindNotify<&Counter::OnChangeH>(counter));
    k.act(c);
    EXPECT_EQ(counter->Clicks, k.clicks) << k.what;
    EXPECT_EQ(counter->Changes, k.changes) << k.what;
    f->Free();
  }
}

struct TLoadedForm : TForm {
  QOR_CLASS(TLoadedForm, TForm)
  using TForm::TForm;
  // Every event in the form text is bound to Fired, so this one count covers all the controls.
  int Events = 0;
  void Fired(TObject*) { ++Events; }
};

// Loads values together with their handlers and expects silence, then checks that the values took
// effect all the same.
TEST_F(WidgetTest, NothingFiresWhileAFormTextLoads) {
  static bool reg = false;
  if (!reg) {
    reg = true;
    // The form text refers to the handler as "Fired", so the name given here must match it.
    DefineClass<TLoadedForm>().Method("Fired", &TLoadedForm::Fired);
    RegisterClass(TLoadedForm::StaticClass());
  }
  auto* f = New<TLoadedForm>(Application, 0);
  // CB, LB and T give their index before the strings it points into, and S gives a Min before its
  // Max. The reader has to hold such values until the rest of the object is known.
  ReadComponentFromText(R"(object LoadedForm: TLoadedForm
  object C: TCheckBox
    Checked = True
    OnClick = Fired
  end
  object E: TEdit
    Text = 'загружено'
    OnChange = Fired
  end
  object G: TRadioGroup
    Items.Strings = ('a' 'b')
    ItemIndex = 1
    OnClick = Fired
  end
  object S: TScrollBar
    Min = 200
    Max = 300
    Position = 250
    OnChange = Fired
  end
  object CB: TComboBox
    ItemIndex = 1
    Style = csDropDownList
    Items.Strings = (
      'один'
      'два')
  end
  object LB: TListBox
    ItemIndex = 2
    Items.Strings = (
      'a'
      'b'
      'c')
  end
  object T: TTabControl
    TabIndex = 1
    Tabs.Strings = (
      'a'
      'b')
    OnChange = Fired
  end
  object N: TNotebook
    PageIndex = 1
    OnPageChanged = Fired
    object TPage
      Caption = 'a'
    end
    object TPage
      Caption = 'b'
    end
  end
end
)",
                        f);
  EXPECT_EQ(f->Events, 0);
  auto* g = static_cast<TRadioGroup*>(FindControl(f, "G"));
  EXPECT_EQ(g->ItemIndex(), 1);
  // The group's index and the checked state of its buttons must agree.
  EXPECT_TRUE(g->Buttons(1)->Checked());
  auto* sb = static_cast<TScrollBar*>(FindControl(f, "S"));
  EXPECT_EQ(sb->Position(), 250) << "Min above the default Max";
  EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { sb->SetMax(100); }), "Scroll bar property out of range");
  // The rejected value, 100, lies below Min = 200; after the exception the old Max is still in
  // force.
  EXPECT_EQ(sb->Max(), 300);
  // ItemIndex comes before the items in a classic form text.
  EXPECT_EQ(static_cast<TComboBox*>(FindControl(f, "CB"))->ItemIndex(), 1);
  EXPECT_EQ(static_cast<TComboBox*>(FindControl(f, "CB"))->GetText(), "два");
  EXPECT_EQ(static_cast<TListBox*>(FindControl(f, "LB"))->ItemIndex(), 2);
  EXPECT_EQ(static_cast<TTabControl*>(FindControl(f, "T"))->TabIndex(), 1);
  EXPECT_EQ(static_cast<TNotebook*>(FindControl(f, "N"))->ActivePage(), "b");
}

TEST_F(WidgetTest, AWordWrappingAutoSizedLabelTakesTheHeightOfItsLines) {
  TForm* f = NewForm();
  auto* l = Add<TLabel>(f, "L");
  l->SetWordWrap(true);
  l->SetWidth(400);
  // The limit is below the width of 400 set before, so the label shrinks to 250.
  l->Constraints()->SetMaxWidth(250);
  std::string text = "Введите номер договора, дату его подписания и сумму платежа по графику";
  l->SetCaption(text);
  // "Wg" has a tall letter and one that goes below the line, so its height stands for a full line.
  int line = MeasureText(l->Font(), "Wg").cy;
  // The expected lines come from the same font and width as the label's, so the test does not
  // depend on exact text metrics.
  std::vector<std::string> lines = WrapText(l->Font(), text, 250);
  // Guards the test itself: if the text fitted on one line, the height check would prove nothing
  // about wrapping.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(l->Width(), 250) << "MaxWidth limits the width";
  EXPECT_EQ(l->Height(), line * int(lines.size()));
  for (const std::string& s : lines) EXPECT_LE(MeasureText(l->Font(), s).cx, 250) << s;
  // A single line stays one line high.
  l->SetCaption("Сумма");
  EXPECT_EQ(l->Height(), line);
}

TEST_F(WidgetTest, EditsConvertCaseReplaceTheSelectionAndUseTheClipboard) {
  TForm* f = NewForm();
  f->Show();
  auto* e = Add<TEdit>(f, "E");
  e->SetCharCase(ecUpperCase);
  TypeText(e, "абв");
  EXPECT_EQ(e->GetText(), "АБВ");
  // Back to normal case before the next text, which has to keep its small letters.
  e->SetCharCase(ecNormal);
  e->SetText("Иванов Пётр");
  // Positions count characters, not UTF-8 bytes: "Иванов " is 7 characters, so the second name
  // starts at 7.
  e->SetSelStart(7);
  e->SetSelLength(4);
  EXPECT_EQ(e->SelText(), "Пётр");
  e->SetSelText("Иван");
  EXPECT_EQ(e->GetText(), "Иванов Иван");
  // The caret ends up behind the inserted text: 7 + 4 = 11.
  EXPECT_EQ(e->SelStart(), 11);
  e->SetSelStart(0);
  e->SetSelLength(6);
  e->CutToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "Иванов");
  EXPECT_EQ(e->GetText(), " Иван");
  e->SetSelStart(0);
  // Five characters are left, so a limit of 8 leaves room for three of the six on the clipboard:
  // "Ива".
  e->SetMaxLength(8);
  e->PasteFromClipboard();  // only what fits
  EXPECT_EQ(e->GetText(), "Ива Иван");
  // A password never reaches the clipboard.
  e->SetPasswordChar('*');
  e->SelectAll();
  // A known text is put on the clipboard first, so a copy that does nothing can be told from one
  // that clears it.
  Clipboard()->SetAsText("прежнее");
  e->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "прежнее");
}

// Edits the memo through Lines, Text and typing in turn, and expects each view to show the others'
// changes.
TEST_F(WidgetTest, MemoLinesAreALiveViewOfItsText) {
  TForm* f = NewForm();
  f->Show();
  auto* m = Add<TMemo>(f, "M");
  m->Lines()->Add("первая");
  m->Lines()->Insert(0, "новая");  // the status window puts the newest line first
  EXPECT_EQ(m->GetText(), "новая\r\nпервая");
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->Lines()->Delete(1);
  EXPECT_EQ(m->Lines()->Strings(0), "новая");
  m->Lines()->SetText("a\r\nb\r\n");
  // The CR LF at the end closes the second line and does not open a third.
  EXPECT_EQ(m->Lines()->Count(), 2);
  TypeText(m, "x");
  EXPECT_EQ(m->Lines()->Count(), 2);
  // Typing marks the memo as modified.
  EXPECT_EQ(m->Modified(), true);
  EXPECT_EQ(ErrorOf<EStringListError>([&] { m->Lines()->Strings(5); }), "List index out of bounds (5)");
}

// A memo whose subclass watches its vertical scroll bar.
struct TWatchedMemo : TMemo {
  QOR_CLASS(TWatchedMemo, TMemo)
  using TMemo::TMemo;
  std::vector<int> Codes;
  // Records the code and does not pass the message on, as the test checks only the codes for the
  // memo.
  void WMVScroll(TMessage& m) { Codes.push_back(ScrollCode(m.WParam)); }
};
struct TWatchedBox : TScrollBox {
  QOR_CLASS(TWatchedBox, TScrollBox)
  using TScrollBox::TScrollBox;
  std::vector<int> Codes;
  void WMVScroll(TMessage& m) {
    Codes.push_back(ScrollCode(m.WParam));
    // Passing the message on lets the box really scroll. Without it Position and the child's Top
    // would not change in the checks below.
    InheritedMessage(TWatchedBox::StaticClass(), m);
  }
};

TEST_F(WidgetTest, ScrollBarActionsReachASubclassesVScrollHandler) {
  static bool reg = false;
  if (!reg) {
    reg = true;
    RegisterMessageHandler<TWatchedMemo>(WM_VSCROLL, &TWatchedMemo::WMVScroll);
    RegisterMessageHandler<TWatchedBox>(WM_VSCROLL, &TWatchedBox::WMVScroll);
  }
  TForm* f = NewForm("Прокрутка", 300, 300);
  auto* m = New<TWatchedMemo>(f);
  m->SetParent(f);
  m->SetScrollBars(ssVertical);
  // Fifty lines are meant to overflow the memo, so that its vertical bar has something to scroll.
  for (int i = 0; i < 50; ++i) m->Lines()->Add("строка " + std::to_string(i));
  auto* box = New<TWatchedBox>(f);
  box->SetParent(f);
  box->SetBounds(0, 100, 200, 100);
  auto* far = Add<TPanel>(box, "Far");
  // The bottom edge, 400 + 50 = 450, sets the range of the box's vertical bar.
  far->SetBounds(0, 400, 50, 50);
  f->Show();
  ProcessEvents();
  // The argument 1 picks the vertical bar.
  ScrollBarAction(m, 1, SB_LINEDOWN);
  ScrollBarAction(m, 1, SB_PAGEDOWN);
  EXPECT_EQ(m->Codes, (std::vector<int>{SB_LINEDOWN, SB_PAGEDOWN}));

  ASSERT_TRUE(box->NativeScrollBar(1).Visible) << "the child below the bottom needs the bar";
  EXPECT_EQ(box->VertScrollBar()->Range(), 450);
  // The visible bar takes its width from the client area.
  EXPECT_EQ(box->ClientWidth(), 200 - WidgetBackend()->ScrollBarSize());
  ScrollBarAction(box, 1, SB_PAGEDOWN);
  EXPECT_EQ(box->Codes, (std::vector<int>{SB_PAGEDOWN}));
  // A page is 100, the height of the box, so the child at 400 moves up to 300.
  EXPECT_EQ(box->VertScrollBar()->Position(), 100);
  EXPECT_EQ(far->Top(), 300) << "the children moved with the content";
  ScrollBarAction(box, 1, SB_THUMBTRACK, 40);
  // Tracking the thumb sets the position outright instead of adding to it: the child is at 400 -
  // 40 = 360.
  EXPECT_EQ(box->VertScrollBar()->Position(), 40);
  EXPECT_EQ(far->Top(), 360);
}

// Compares picking an entry from code, which is silent, with picking and typing as the user, which
// fires events.
TEST_F(WidgetTest, ComboBoxesSelectWithoutEventsFromCodeAndFireThemForTheUser) {
  RegisterCounter();
  TForm* f = NewForm();
  f->Show();
  auto* counter = New<Counter>(f);
  auto* c = Add<TComboBox>(f, "C");
  c->OnChange = BindNotify<&Counter::OnChangeH>(counter);
  c->OnClick = BindNotify<&Counter::OnClickH>(counter);
  c->Items()->SetCommaText("Иванов,Петров,Сидоров");
  c->Items()->Insert(1, "Алексеев");  // the history list puts a new entry second
  // After the insert the order is "Иванов", "Алексеев", "Петров", "Сидоров", so index 2 is
  // "Петров".
  c->SetItemIndex(2);
  EXPECT_EQ(c->GetText(), "Петров");
  EXPECT_EQ(counter->Changes + counter->Clicks, 0);
  // The user picks an entry: OnClick, then OnSelect (OnChange when there is no OnSelect).
  auto* q = static_cast<QComboBox*>(WidgetOf(c));
  // Emitting the native signal stands in for the user's pick from the open list.
  emit q->activated(3);
  EXPECT_EQ(c->ItemIndex(), 3);
  EXPECT_EQ(c->GetText(), "Сидоров");
  EXPECT_EQ(counter->Clicks, 1);
  EXPECT_EQ(counter->Changes, 1);
  c->OnSelect = BindNotify<&Counter::OnSelectH>(counter);
  emit q->activated(0);
  EXPECT_EQ(counter->Selects, 1);
  // Once OnSelect is set it takes the place of OnChange, so that count stays at 1.
  EXPECT_EQ(counter->Changes, 1);
  // Typing into the editable style fires OnChange per change.
  c->SetText("");
  // Counting starts after the text is emptied, so whatever SetText itself may fire does not
  // matter.
  int before = counter->Changes;
  TypeText(c, "Ив");
  EXPECT_EQ(c->GetText(), "Ив");
  // Two letters typed, two changes.
  EXPECT_EQ(counter->Changes, before + 2);
  // A deleted entry before the selection moves ItemIndex with it.
  c->SetItemIndex(2);
  c->Items()->Delete(0);
  // "Петров" stays selected; only its index drops from 2 to 1.
  EXPECT_EQ(c->ItemIndex(), 1);
  c->SetSorted(true);
  EXPECT_EQ(c->Items()->Strings(0), "Алексеев");
}

// The handlers set the height of each row and paint it; the test compares rectangles, hit
// positions and pixels with those heights.
TEST_F(WidgetTest, OwnerDrawnListBoxesAreMeasuredAndDrawnThroughOurCanvas) {
  RegisterCounter();
  TForm* f = NewForm("Список", 300, 300);
  auto* counter = New<Counter>(f);
  auto* b = Add<TListBox>(f, "B");
  b->SetBounds(10, 10, 200, 200);
  b->SetStyle(lbOwnerDrawVariable);
  b->Items()->SetCommaText("a,b,c,d");
  std::vector<int> drawn;
  TCanvas* seen = nullptr;
  // Gives heights of 20, 30, 40 and 50 for the four items.
  b->OnMeasureItem = Handler<TMeasureItemEvent>(([](TWinControl*, int i, int& h) { h = 20 + i * 10; }));
  b->OnDrawItem = Handler<TDrawItemEvent>(([&](TWinControl* c, int i, TRect r, TOwnerDrawState) {
    auto* lb = static_cast<TListBox*>(c);
    seen = lb->Canvas();
    drawn.push_back(i);
    lb->Canvas()->Brush()->SetColor(i == 1 ? clRed : clWhite);
    lb->Canvas()->FillRect(r);
  }));
  b->OnClick = BindNotify<&Counter::OnClickH>(counter);
  // Rows start 2 pixels inside the frame and follow each other without gaps: 2 to 22, 22 to 52, 52
  // to 92, and the last one ends at 142.
  EXPECT_EQ(b->ItemRect(0), Rect(2, 2, 198, 22));
  EXPECT_EQ(b->ItemRect(1), Rect(2, 22, 198, 52));
  EXPECT_EQ(b->ItemRect(2), Rect(2, 52, 198, 92));
  EXPECT_EQ(b->ItemAtPos(Point(50, 60), true), 2);
  // y = 190 is below the last row. Asking for an existing item gives -1, otherwise the item count,
  // 4.
  EXPECT_EQ(b->ItemAtPos(Point(50, 190), true), -1);
  EXPECT_EQ(b->ItemAtPos(Point(50, 190), false), 4);
  f->Show();
  QImage img = GrabForm(f);
  // Painting may happen more than once, so only the first four calls are compared.
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(std::vector<int>(drawn.begin(), drawn.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(seen, b->Canvas());
  // The box stands at (10, 10) on the form, so this is the point (100, 30) of the box, inside item
  // 1, the one painted red.
  EXPECT_EQ(img.pixelColor(10 + 100, 10 + 30), QColor(Qt::red));
  ClickAt(b, Point(50, 60));
  EXPECT_EQ(b->ItemIndex(), 2);
  EXPECT_EQ(counter->Clicks, 1);
  EXPECT_TRUE(b->Selected(2));
  // Multiple selection with Ctrl.
  b->SetMultiSelect(true);
  ClickAt(b, Point(50, 10), mbLeft, TShiftState{ssCtrl});
  // Item 2 stays selected from the earlier click, and the Ctrl click at y = 10 adds item 0.
  EXPECT_EQ(b->SelCount(), 2);
  EXPECT_THROW(b->Selected(9), EListError);
}

TEST_F(WidgetTest, CheckListBoxesToggleOnTheirBoxesOnly) {
  TForm* f = NewForm("Отметки", 300, 300);
  auto* b = Add<TCheckListBox>(f, "B");
  b->SetBounds(10, 10, 200, 120);
  b->Items()->SetCommaText("Первый,Второй,Третий");
  b->SetAllowGrayed(true);
  b->SetItemEnabled(2, false);
  int checks = 0;
  b->OnClickCheck = Handler<TNotifyEvent>(([&](TObject*) { ++checks; }));
  f->Show();
  TRect r0 = b->ItemRect(0);
  // Six pixels from the left edge of the row is on the check box; the row's middle gives the
  // height.
  ClickAt(b, Point(r0.Left + 6, r0.Top + r0.Height() / 2));
  // With grayed allowed, a click goes from unchecked to grayed, and the next one to checked.
  EXPECT_EQ(b->State(0), cbGrayed);
  ClickAt(b, Point(r0.Left + 6, r0.Top + r0.Height() / 2));
  EXPECT_EQ(b->State(0), cbChecked);
  EXPECT_TRUE(b->Checked(0));
  EXPECT_EQ(checks, 2);
  ClickAt(b, Point(r0.Left + 100, r0.Top + 2));  // on the text: selects only
  EXPECT_EQ(b->State(0), cbChecked);
  EXPECT_EQ(b->ItemIndex(), 0);
  TRect r2 = b->ItemRect(2);
  ClickAt(b, Point(r2.Left + 6, r2.Top + r2.Height() / 2));
  // The click hits the box of item 2, which was disabled above.
  EXPECT_FALSE(b->Checked(2)) << "a disabled item keeps its state";
  b->Items()->Insert(0, "Новый");
  EXPECT_TRUE(b->Checked(1)) << "states move with their items";
  // The insert at 0 shifts every item by one, so the disabled item is now number 3.
  EXPECT_FALSE(b->ItemEnabled(3));
}

TEST_F(WidgetTest, RadioGroupsLayOutColumnsAndKeepOneButtonChecked) {
  TForm* f = NewForm("Группа", 400, 300);
  auto* g = Add<TRadioGroup>(f, "G");
  g->SetBounds(10, 10, 300, 120);
  // Five items in two columns need three rows, filled downwards before the next column starts.
  g->SetColumns(2);
  g->Items()->SetCommaText("Один,Два,Три,Четыре,Пять");
  ASSERT_EQ(g->ButtonCount(), 5);
  ASSERT_EQ(g->ControlCount(), 5) << "the buttons are child controls";
  // Three rows: the first column holds items 0..2, the second 3..4.
  EXPECT_EQ(g->Buttons(0)->Left(), g->Buttons(1)->Left());
  EXPECT_GT(g->Buttons(3)->Left(), g->Buttons(0)->Left());
  EXPECT_EQ(g->Buttons(3)->Top(), g->Buttons(0)->Top());
  EXPECT_GT(g->Buttons(1)->Top(), g->Buttons(0)->Top());
  int clicks = 0;
  g->OnClick = Handler<TNotifyEvent>(([&](TObject*) { ++clicks; }));
  f->Show();
  // Clicks land on the buttons' indicators.
  ClickAt(g->Buttons(3), Point(6, g->Buttons(3)->Height() / 2));
  EXPECT_EQ(g->ItemIndex(), 3);
  EXPECT_EQ(clicks, 1);
  ClickAt(g->Buttons(1), Point(6, g->Buttons(1)->Height() / 2));
  EXPECT_EQ(g->ItemIndex(), 1);
  int checked = 0;
  for (int i = 0; i < g->ButtonCount(); ++i) checked += g->Buttons(i)->Checked();
  // Checking one button must release the one checked before, so the sum over all buttons is 1.
  EXPECT_EQ(checked, 1);
  // The five items have the indexes 0 to 4, so 5 is the first one refused.
  EXPECT_EQ(ErrorOf<EListError>([&] { g->SetItemIndex(5); }), "List index out of bounds (5)");
  g->Buttons(4)->SetEnabled(false);  // the report dialogs disable single choices
  EXPECT_FALSE(g->Buttons(4)->Enabled());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// Paints onto a bitmap filled with one signal colour and counts the pixels that changed, which
// avoids tying the test to the exact look of a style.
TEST_F(WidgetTest, ButtonFacesAndComboArrowsAreDrawnByTheStyleThroughTheCanvas) {
  TBitmap* b = New<TBitmap>();
  b->SetSize(60, 24);
  TCanvas* c = b->Canvas();
  // Refills the whole bitmap, so each drawing is judged without traces of the one before.
  auto clear = [&] {
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 60, 24));
  };
  // Counts the pixels in r that no longer have the fill colour; the right and bottom edges are
  // outside the count.
  auto changed = [&](TRect r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += c->Pixel(x, y) != clFuchsia;
    return n;
  };
  clear();
  TThemedState flat;
  flat.Flat = true;
  c->DrawButtonFace(Rect(0, 0, 60, 24), flat);
  EXPECT_EQ(changed(Rect(0, 0, 60, 24)), 0) << "a flat face shows only when hot or down";
  clear();
  c->DrawButtonFace(Rect(0, 0, 60, 24), TThemedState{});
  // The inner area has 20 by 8 = 160 pixels, of which more than 100 must be painted.
  EXPECT_GT(changed(Rect(20, 8, 40, 16)), 100) << "the face fills the button";
  clear();
  c->DrawComboButton(Rect(40, 0, 60, 24), TThemedState{});
  // Counts pixels with a red part below 100 in the middle of the button. The fuchsia fill has full
  // red, so unpainted pixels are not taken for the arrow.
  int arrow = 0;
  for (int y = 8; y < 16; ++y)
    for (int x = 44; x < 56; ++x) arrow += QColor::fromRgb(ColorToRGB(c->Pixel(x, y)) & 0xFF, 0, 0).red() < 100;
  EXPECT_GT(arrow, 3) << "a dark arrow in the middle";
  EXPECT_EQ(changed(Rect(0, 0, 40, 24)), 0) << "nothing outside the arrow button";
  // The bitmap was made without an owner, so it is freed by hand.
  b->Free();
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

using namespace qor::testing;

// The memo's text keeps its line ends as CR LF, two characters, where the native document has one:
// selections and the caret are given in the text's characters both ways.
TEST_F(WidgetTest, MemoSelectionCountsTheTextsCharacters) {
  TForm* f = NewForm();
  f->Show();
  auto* m = Add<TMemo>(f, "M");
  m->SetText("первая\r\nвторая\r\nтретья");
  m->SetFocus();
  m->SelectAll();
  EXPECT_EQ(m->SelStart(), 0);
  // Three words of 6 characters and two line ends of 2 make 22; the native document would count
  // 20.
  EXPECT_EQ(m->SelLength(), 22);
  EXPECT_EQ(m->SelText(), m->GetText());
  m->SetSelStart(8);  // the start of the second line
  m->SetSelLength(6);
  EXPECT_EQ(m->SelText(), "вторая");
  m->SetSelText("2");
  EXPECT_EQ(m->GetText(), "первая\r\n2\r\nтретья");
  // The digit went in at 8, so the caret stands at 9.
  EXPECT_EQ(m->SelStart(), 9);
  TypeText(m, "!");
  EXPECT_EQ(m->GetText(), "первая\r\n2!\r\nтретья");
  EXPECT_EQ(m->SelStart(), 10);
  PressKey(m, VK_END, TShiftState{ssCtrl}, "");
  // The text is now 6 + 2 + 2 + 2 + 6 = 18 characters long, and Ctrl+End goes behind the last one.
  EXPECT_EQ(m->SelStart(), 18);
  PressKey(m, VK_HOME, TShiftState{ssCtrl}, "");
  EXPECT_EQ(m->SelStart(), 0);
  m->SetSelStart(100);
  // A position past the end is cut back to the length of the text.
  EXPECT_EQ(m->SelStart(), 18);

  // A character beyond the basic plane is one character of the text, two units natively.
  auto* e = Add<TEdit>(f, "E");
  e->SetText("a\U0001F600b");
  // The emoji counts as one, so 'b' is at position 2, though it is the fourth unit natively.
  e->SetSelStart(2);
  e->SetSelLength(1);
  EXPECT_EQ(e->SelText(), "b");
  TypeText(e, "c");
  EXPECT_EQ(e->GetText(), "a\U0001F600c");
  // Typing replaced the selected 'b', and the caret behind 'c' is at 3 in the text's characters.
  EXPECT_EQ(e->SelStart(), 3);
}

}  // namespace
}  // namespace qor::test
