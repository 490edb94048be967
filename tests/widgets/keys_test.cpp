/*
 * Sends keys and mouse presses to the controls of one form and checks which handlers hear them, in
 * what order, and what text ends up in the edit. SetUp hooks the methods of a KeyLog to both the
 * form and the edit; they write a line for each event, so a test can compare a whole sequence. A
 * test sets EatKey, EatChar or Replace before sending a key to have it dropped or changed on the
 * way. Small subclasses stand in where a control has to refuse to lose the focus or count its
 * clicks.
 */
#include "platform/classes/classbuilder.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Key handlers as a form's published methods would be: they log and consume by rule.
struct KeyLog : TComponent {
  QOR_CLASS(KeyLog, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  // KeyDown turns this key into 0, which consumes it. The default 0 consumes nothing.
  std::uint16_t EatKey = 0;
  // EatChar is compared with the whole text of a press, so it may be a letter of several bytes. An
  // empty Replace drops the character.
  std::string EatChar, Replace;
  void KeyDown(TObject* s, std::uint16_t& key, TShiftState) {
    Log.push_back(static_cast<TComponent*>(s)->Name() + " down " + std::to_string(key));
    // The key is passed by reference, so the change reaches the caller.
    if (key == EatKey) key = 0;
  }
  void KeyPress(TObject* s, std::string& key) {
    Log.push_back(static_cast<TComponent*>(s)->Name() + " press " + key);
    if (key == EatChar) key = Replace;
  }
  void KeyUp(TObject* s, std::uint16_t& key, TShiftState) {
    Log.push_back(static_cast<TComponent*>(s)->Name() + " up " + std::to_string(key));
  }
  void Enter(TObject* s) { Log.push_back("enter " + static_cast<TComponent*>(s)->Name()); }
  void Exit(TObject* s) { Log.push_back("exit " + static_cast<TComponent*>(s)->Name()); }
};

class KeyTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // SetUp runs before each test, but the class needs defining only once per process.
    static bool reg = false;
    if (!reg) {
      reg = true;
      // MethodOf looks handlers up by these names, so they must match the strings used below.
      DefineClass<KeyLog>()
          .Method("KeyDown", &KeyLog::KeyDown)
          .Method("KeyPress", &KeyLog::KeyPress)
          .Method("KeyUp", &KeyLog::KeyUp)
          .Method("Enter", &KeyLog::Enter)
          .Method("Exit", &KeyLog::Exit);
    }
    log = New<KeyLog>(Application);
    form = NewForm("Клавиши");
    // Log lines start with the sender's name, which is how the form's events are told from the
    // edit's.
    form->SetName("Form");
    edit = Add<TEdit>(form, "Edit");
    edit->SetBounds(10, 10, 200, 21);
    for (TWinControl* c : std::initializer_list<TWinControl*>{form, edit}) {
      c->OnKeyDown = MethodOf(log, "KeyDown");
      c->OnKeyPress = MethodOf(log, "KeyPress");
      c->OnKeyUp = MethodOf(log, "KeyUp");
    }
    form->Show();
  }
  KeyLog* log = nullptr;
  TForm* form = nullptr;
  TEdit* edit = nullptr;
};

TEST_F(KeyTest, TypedTextReachesTheHandlersAndTheRealEdit) {
  TypeText(edit, "Ая");
  EXPECT_EQ(edit->GetText(), "Ая");
  // Down and up carry the code of the key and press carries the text: on a Russian keyboard А is
  // on the F key (70) and я on the Z key (90).
  EXPECT_EQ(log->Log, (std::vector<std::string>{"Edit down 70", "Edit press А", "Edit up 70", "Edit down 90",
                                                "Edit press я", "Edit up 90"}));
  EXPECT_TRUE(edit->Modified());
}

TEST_F(KeyTest, HandlersConsumeOrChangeKeysBeforeTheWidget) {
  // Replace is still empty at this point, so the x turns into nothing.
  log->EatChar = "x";  // dropped
  TypeText(edit, "axb");
  EXPECT_EQ(edit->GetText(), "ab");
  log->EatChar = "a";
  log->Replace = "Б";  // changed on the way
  TypeText(edit, "a");
  EXPECT_EQ(edit->GetText(), "abБ");
  log->EatKey = VK_BACK;  // a consumed key never reaches the edit
  PressKey(edit, VK_BACK);
  EXPECT_EQ(edit->GetText(), "abБ");
  log->EatKey = 0;
  // With the key no longer eaten, one backspace removes the whole letter Б, though it takes two
  // bytes in UTF-8.
  PressKey(edit, VK_BACK);
  EXPECT_EQ(edit->GetText(), "ab");
}

// Ctrl+letter carries its control character, as an X11 keyboard delivers it; the edit types none
// of them. An explicit empty text sends the key alone. Keys the edit leaves are not heard again by
// the form's handlers on their way up.
TEST_F(KeyTest, CtrlLetterCarriesItsControlCharacter) {
  TypeText(edit, "ab");
  log->Log.clear();
  // The control character is the letter's code less 64: S is 83 and gives 19 (hex 13), A is 65 and
  // gives 1, here with Shift held too.
  PressKey(edit, 'S', TShiftState{ssCtrl});
  PressKey(edit, 'A', TShiftState{ssCtrl, ssShift});
  PressKey(edit, 'Q', TShiftState{ssCtrl}, "");
  PressKey(edit, 'S');  // no Ctrl, no text given: nothing typed
  EXPECT_EQ(log->Log, (std::vector<std::string>{"Edit down 83", "Edit press \x13", "Edit up 83", "Edit down 65",
                                                "Edit press \x01", "Edit up 65", "Edit down 81", "Edit up 81",
                                                "Edit down 83", "Edit up 83"}));
  EXPECT_EQ(edit->GetText(), "ab");
}

TEST_F(KeyTest, KeyPreviewGivesTheFormTheKeysFirst) {
  form->SetKeyPreview(true);
  log->Log.clear();
  TypeText(edit, "q");
  // The form comes first for each event separately; it does not get down, press and up together
  // before the edit hears any.
  EXPECT_EQ(log->Log, (std::vector<std::string>{"Form down 81", "Edit down 81", "Form press q", "Edit press q",
                                                "Form up 81", "Edit up 81"}));
}

TEST_F(KeyTest, TabMovesTheFocusInTabOrderWithEnterAndExit) {
  auto* second = Add<TEdit>(form, "Second");
  auto* button = Add<TButton>(form, "Button");
  auto* hidden = Add<TEdit>(form, "Hidden");
  hidden->Hide();
  for (TWinControl* c : std::initializer_list<TWinControl*>{edit, second, button}) {
    c->OnEnter = MethodOf(log, "Enter");
    c->OnExit = MethodOf(log, "Exit");
  }
  second->SetTabOrder(0);  // now Second, Edit, Button, Hidden
  edit->SetFocus();
  // Setting the focus above has already called the Enter handler, so the log is emptied before the
  // moves that count.
  log->Log.clear();
  PressKey(edit, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), button);
  EXPECT_TRUE(button->Focused());
  // After Button comes Hidden, which cannot take the focus, so Tab wraps round to Second.
  // Shift+Tab then wraps the other way.
  PressKey(button, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), second);  // the hidden edit is skipped
  PressKey(second, VK_TAB, TShiftState{ssShift});
  EXPECT_EQ(form->ActiveControl(), button);
  std::vector<std::string> moves;
  // The edit's key handlers write to the same log, so only lines that begin with enter or exit are
  // compared.
  for (auto& e : log->Log)
    if (e.rfind("enter", 0) == 0 || e.rfind("exit", 0) == 0) moves.push_back(e);
  EXPECT_EQ(moves, (std::vector<std::string>{"exit Edit", "enter Button", "exit Button", "enter Second",
                                             "exit Second", "enter Button"}));
  // Tab passes over a hidden control in silence, but focusing it directly raises.
  EXPECT_THROW(hidden->SetFocus(), EInvalidOperation);
}

TEST_F(KeyTest, EnterAndEscapePressDefaultAndCancelButtons) {
  auto* ok = Add<TButton>(form, "OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = Add<TButton>(form, "Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  // SetUp has already shown the form; it is hidden so that ShowModal can open it.
  form->Hide();
  // The answer is arranged first because ShowModal returns only once the form closes. The key goes
  // to the edit, so the buttons act without having the focus.
  AnswerModal([&](TCustomForm*) { PressKey(edit, VK_RETURN); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  AnswerModal([&](TCustomForm*) { PressKey(edit, VK_ESCAPE); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

// Raises each time the focus tries to leave it, as a field with an invalid value would.
struct Validating : TEdit {
  QOR_CLASS(Validating, TEdit)
  using TEdit::TEdit;
  void DoExit() override { throw EConvertError("Такой даты не существует"); }
};

// Counts through pointers to the test's variables, which must be set before the first click. The
// overrides do not call the inherited methods.
struct Counter : TLabel {
  QOR_CLASS(Counter, TLabel)
  using TLabel::TLabel;
  int* C = nullptr;
  int* D = nullptr;
  void Click() override { ++*C; }
  void DblClick() override { ++*D; }
};

TEST_F(KeyTest, AnExitHandlerThatRaisesKeepsTheFocus) {
  auto* second = Add<TEdit>(form, "Second");
  edit->SetFocus();
  // The classic validation: DoExit raises and the focus stays.
  auto* v = New<Validating>(form);
  v->SetParent(form);
  v->SetFocus();
  // The exception comes out of the SetFocus call on the other control, and the active control is
  // still the one that refused.
  EXPECT_THROW(second->SetFocus(), EConvertError);
  EXPECT_EQ(form->ActiveControl(), v);
}

TEST_F(KeyTest, MouseClicksAndDoubleClicksReachTheEvents) {
  auto* label = Add<TLabel>(form, "Label");
  label->SetBounds(20, 50, 60, 20);
  int clicks = 0, dbl = 0;
  auto* c = New<Counter>(form);
  c->C = &clicks;
  c->D = &dbl;
  c->SetParent(form);
  c->SetBounds(100, 50, 60, 20);
  Click(c);
  EXPECT_EQ(clicks, 1);
  DblClick(c);
  // A double click also counts as one click, so clicks goes from 1 to 2 while dbl becomes 1.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dbl, 1);
  // A press inside and a release outside is no click.
  MouseDownAt(c, Point(5, 5));
  // The control is 60 wide, so x = 500 is far outside it.
  MouseUpAt(c, Point(500, 5));
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace qor::test
