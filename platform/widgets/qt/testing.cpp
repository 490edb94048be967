/*
 * Drives the widget library without a user: Qt mouse and key events are sent straight to widgets,
 * while modal forms, menus and dialogs are answered from queues filled in advance.
 * StartTestApplication installs the hooks and has to run first. A test queues its answers before
 * the action that opens the form, menu or dialog, because the hook takes the front answer while
 * that action is still running. A hook that finds its queue empty adds a message to a shared
 * failure list and throws EModalNotAnswered; TakeFailures hands the list over. ResetApplication
 * empties the queues and frees the forms.
 */
#include "platform/widgets/qt/testing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QAbstractButton>
#include <QScrollBar>
#include <QTabBar>
#include <deque>
#include <filesystem>

#include "platform/rtl/ustrings.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/widgets.h"

namespace qor::testing {

namespace {
// Made on first use and not deleted, like the other lists below, so it stays usable while static
// objects are destroyed at exit.
std::deque<TModalAnswer>& Answers() {
  static auto* q = new std::deque<TModalAnswer>();
  return *q;
}
// Menu answers: a caption path, or empty to dismiss.
std::deque<std::string>& MenuAnswers() {
  static auto* q = new std::deque<std::string>();
  return *q;
}
// Dialog answers: the file names, a colour or a font, or nothing for cancel.
struct TDialogAnswer {
  // The order matters: the dialog executor uses the value as an index into its table of kind
  // names.
  enum TKind : std::uint8_t { Files, Color, Font };
  // False means cancel, so a default-made answer is a cancel.
  bool Ok = false;
  std::vector<std::string> Names;
  TKind Kind = Files;
  TColor ColorValue = 0;
  std::string FontName;
  int FontSize = 0;
  TFontStyles FontStyle;
};
std::deque<TDialogAnswer>& DialogAnswers() {
  static auto* q = new std::deque<TDialogAnswer>();
  return *q;
}
// Messages are kept here as well as thrown, so one survives even where the exception is caught on
// its way to the test.
std::vector<std::string>& Failures() {
  static auto* f = new std::vector<std::string>();
  return *f;
}

// Every ampersand goes, a doubled one included: "&Save" gives "Save" and "R&&D" gives "RD".
std::string StripAccel(const std::string& s) {
  std::string r;
  for (char ch : s)
    if (ch != '&') r += ch;
  return r;
}

// Walks depth first, a container's own text before its children's. An invisible control is skipped
// together with everything inside it.
void CollectTexts(TWinControl* w, std::string& out) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (!c->Visible()) continue;
    std::string t = c->GetText();
    if (!t.empty() && (Is<TCustomLabel>(c) || Is<TButton>(c) || Is<TCustomEdit>(c) || Is<TCustomPanel>(c))) {
      if (!out.empty()) out += " | ";
      out += StripAccel(t);
    }
    if (auto* cw = Cast<TWinControl>(c)) CollectTexts(cw, out);
  }
}

// One scripted answer each time a modal loop would wait; none left is a failure.
void OnModalWait(TCustomForm* f) {
  if (Answers().empty()) {
    std::string d = DescribeForm(f);
    Failures().push_back("A modal form nobody answered: " + d);
    throw EModalNotAnswered("A modal form nobody answered: " + d);
  }
  // Taken off the queue before it runs: the answer may open another modal form, which comes back
  // here and must find the next answer at the front.
  TModalAnswer a = std::move(Answers().front());
  Answers().pop_front();
  a(f);
}

// Gives the widget that gets c's events and changes at to that widget's coordinates. A control
// without a window of its own is reached through its parent: a point (5, 5) on a label at Left 10,
// Top 20 becomes (15, 25).
QWidget* HostWidget(TControl* c, TPoint& at) {
  if (auto* w = Cast<TWinControl>(c)) return WidgetOf(w);
  TWinControl* p = c->Parent();
  if (!p) throw EInvalidOperation("Control '" + c->Name() + "' has no parent window");
  at.X += c->Left();
  at.Y += c->Top();
  // A window's client area starts below its menu bar.
  if (auto* f = Cast<TCustomForm>(p)) at.Y += f->MenuBarHeight();
  return WidgetOf(p);
}

void SendMouse(TControl* c, QEvent::Type type, TPoint at, TMouseButton button, TShiftState shift) {
  QWidget* w = HostWidget(c, at);
  if (!w) throw EInvalidOperation("No widget for '" + c->Name() + "'");
  Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  // Qt's button state is the one after the event, so on a release the button let go is no longer
  // in it.
  Qt::MouseButtons state = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
  // A move has no button of its own in Qt; the button argument is ignored and the held buttons
  // come from shift.
  if (type == QEvent::MouseMove) {
    b = Qt::NoButton;
    state = Qt::NoButton;
    if (shift.Contains(ssLeft)) state |= Qt::LeftButton;
    if (shift.Contains(ssRight)) state |= Qt::RightButton;
    if (shift.Contains(ssMiddle)) state |= Qt::MiddleButton;
  }
  QPointF local(at.X, at.Y);
  QPointF global = w->mapToGlobal(local.toPoint());
  QMouseEvent ev(type, local, global, b, state, ShiftToQtModifiers(shift));
  // Delivered before the call returns, so the handlers have run by then and may have freed the
  // control. Callers that go on must check it first.
  QCoreApplication::sendEvent(w, &ev);
}
}  // namespace

// Lists one level only, without separators and invisible items; it serves the failure messages.
std::string DescribeMenu(TMenuItem* root) {
  std::string r;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* it = root->Items(i);
    if (!it->Visible() || it->IsLine()) continue;
    if (!r.empty()) r += " | ";
    r += StripHotkey(it->Caption());
  }
  return r;
}

class TTestMenuExecutor : public TMenuExecutor {
 public:
  // Follows the caption path one level at a time and returns the item at its end, or null for a
  // dismissed menu. A path that leads nowhere is recorded and thrown, as an unanswered menu is.
  TMenuItem* Execute(TPopupMenu* Menu, TPoint) override {
    if (MenuAnswers().empty()) {
      std::string d = "A menu nobody answered: " + DescribeMenu(Menu->Items());
      Failures().push_back(d);
      throw EModalNotAnswered(d);
    }
    std::string path = std::move(MenuAnswers().front());
    MenuAnswers().pop_front();
    if (path.empty()) return nullptr;
    TMenuItem* cur = Menu->Items();
    std::size_t pos = 0;
    for (;;) {
      std::size_t bar = path.find('|', pos);
      // For "File|Save" the first bar is at 4, giving "File"; pos then becomes 5, no further bar
      // is found, and the rest, "Save", is the item to choose.
      std::string part = path.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
      TMenuItem* next = nullptr;
      for (int i = 0; i < cur->Count(); ++i) {
        TMenuItem* it = cur->Items(i);
        // The loop runs on after a match, so of two visible items with the same caption the later
        // one is taken.
        if (it->Visible() && SameText(StripHotkey(it->Caption()), StripHotkey(part))) next = it;
      }
      if (!next) {
        std::string d = "No menu item '" + part + "' among: " + DescribeMenu(cur);
        Failures().push_back(d);
        throw EModalNotAnswered(d);
      }
      if (bar == std::string::npos) {
        if (!next->Enabled()) {
          std::string d = "Menu item '" + part + "' is disabled";
          Failures().push_back(d);
          throw EModalNotAnswered(d);
        }
        return next;
      }
      // Opening comes before the search of the next level, so items that a handler adds at that
      // moment are found. A handler may also free the item itself; the walk then ends as a
      // dismissal.
      TWeakRef alive(next);
      OpenSubMenu(next);
      if (!alive.Get()) return nullptr;
      cur = next;
      pos = bar + 1;
    }
  }
};

class TTestDialogExecutor : public TDialogExecutor {
 public:
  bool Execute(TCommonDialog* Dialog) override {
    if (DialogAnswers().empty()) {
      std::string title = Dialog->Title().empty() ? Dialog->DefaultTitle() : Dialog->Title();
      std::string d = "A dialog nobody answered: '" + title + "' (" + Dialog->ClassName() + ")";
      Failures().push_back(d);
      throw EModalNotAnswered(d);
    }
    TDialogAnswer a = std::move(DialogAnswers().front());
    DialogAnswers().pop_front();
    // Cancel suits a dialog of any class, so it is settled before the kinds are compared.
    if (!a.Ok) return false;
    static const char* const kinds[] = {"file names", "a colour", "a font"};
    auto* files = Cast<TOpenDialog>(Dialog);
    auto* colors = Cast<TColorDialog>(Dialog);
    auto* fonts = Cast<TFontDialog>(Dialog);
    // The answer must fit the dialog's class. A mismatch means the queue and the dialogs have got
    // out of step, and nothing is written to the dialog.
    if ((a.Kind == TDialogAnswer::Files && !files) || (a.Kind == TDialogAnswer::Color && !colors) ||
        (a.Kind == TDialogAnswer::Font && !fonts)) {
      std::string d = std::string("A dialog answered with ") + kinds[a.Kind] + " is a " + Dialog->ClassName();
      Failures().push_back(d);
      throw EModalNotAnswered(d);
    }
    if (files)
      for (const std::string& n : a.Names) files->Files()->Add(n);
    if (colors) colors->SetColor(a.ColorValue);
    if (fonts) {
      fonts->Font()->SetName(a.FontName);
      fonts->Font()->SetSize(a.FontSize);
      fonts->Font()->SetStyle(a.FontStyle);
    }
    return true;
  }
};

void StartTestApplication() {
  // A fixed face and size keep text widths, and with them the layout in grabbed images, from
  // following the desktop's font setting.
  QApplication::setFont(QFont("DejaVu Sans", 9));
  InitWidgetsUnit();
  InitQtBackend();
  // Static because the executors are registered by address and used long after this function
  // returns.
  static TTestMenuExecutor menus;
  static TTestDialogExecutor dialogs;
  SetMenuExecutor(&menus);
  SetDialogExecutor(&dialogs);
  // The same object TestClock returns to a test, so both sides share one clock.
  SetClock(&TestClock());
  Application->OnModalWait = OnModalWait;
}

TTestClock& TestClock() {
  static auto* clock = new TTestClock();
  return *clock;
}

void ProcessEvents() {
  if (Application) Application->ProcessMessages();
}

// Leaves the failure list alone, so it can still be read after a reset.
void ResetApplication() {
  Answers().clear();
  MenuAnswers().clear();
  DialogAnswers().clear();
  // Forms and data modules are freed from the end, with the count read afresh each time, since
  // freeing one may take others along. The loops end only because Free takes the object off
  // Screen's list.
  if (Screen) {
    while (Screen->FormCount() > 0) Screen->Forms(Screen->FormCount() - 1)->Free();
    while (Screen->DataModuleCount() > 0) Screen->DataModules(Screen->DataModuleCount() - 1)->Free();
  }
  if (Application) {
    Application->DestroyComponents();
    Application->SetMainForm(nullptr);
    Application->ClearTerminated();
    // Messages still waiting are delivered now, so they don't turn up in the next test.
    Application->DeliverPostedMessages();
  }
  SetCaptureControl(nullptr);
  QCoreApplication::processEvents();
  FlushDeletedWidgets();
}

// Sends a press and a release for each character of the text, with the character itself as the
// event's text.
void TypeText(TWinControl* control, std::string_view utf8) {
  QWidget* w = WidgetOf(control);
  if (!w) throw EInvalidOperation("No widget for '" + control->Name() + "'");
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch = NextChar(utf8, pos);
    QString text = QString::fromUcs4(&ch, 1);
    QChar up = text.isEmpty() ? QChar() : text.at(0).toUpper();
    // Qt's key codes for Latin letters are those of the capitals: 'a' becomes 'A', 65, which is
    // Qt::Key_A. The event's text keeps the case that was asked for.
    int key = up.unicode();
    if (ch == ' ') key = Qt::Key_Space;
    // Shift is reported for capitals only; a character such as '!' is sent without it.
    Qt::KeyboardModifiers mods = (text.at(0).isUpper()) ? Qt::ShiftModifier : Qt::NoModifier;
    // A key handler may close the form and delete the widget. The guard then turns null and the
    // rest of the text is dropped.
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
    if (!guard) return;
  }
}

void PressQtKey(TWinControl* control, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
  QWidget* w = WidgetOf(control);
  if (!w) throw EInvalidOperation("No widget for '" + control->Name() + "'");
  QPointer<QWidget> guard(w);
  QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &press);
  // Keys such as Enter or Escape may have closed the form on the press, leaving no widget to
  // release the key on.
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &release);
}

// An absent text is worked out from the key; a given one, even empty, is sent as it is. A plain
// letter without Ctrl therefore carries no text unless the caller passes it.
void PressKey(TWinControl* control, std::uint16_t vk, TShiftState shift, const std::optional<std::string>& text) {
  QString t = QString::fromStdString(text.value_or(""));
  if (!text) {
    switch (vk) {
      case VK_RETURN: t = "\r"; break;
      case VK_ESCAPE: t = QString(QChar(27)); break;
      case VK_TAB: t = "\t"; break;
      case VK_BACK: t = QString(QChar(8)); break;
      // For Ctrl+C, 'C' is 67 and 'A' is 65, so the text is character 3.
      default:
        // Control turns a letter into its control character, whatever else is held.
        if (shift.Contains(ssCtrl) && vk >= 'A' && vk <= 'Z') t = QString(QChar(vk - 'A' + 1));
        break;
    }
  }
  int key = VirtualKeyToQtKey(vk);
  // Qt reports Shift+Tab as a key of its own, so the translated Tab code is replaced.
  if (vk == VK_TAB && shift.Contains(ssShift)) key = Qt::Key_Backtab;
  PressQtKey(control, key, ShiftToQtModifiers(shift), t);
}

void ClickAt(TControl* control, TPoint at, TMouseButton button, TShiftState shift) {
  // The press alone may free the control, for instance by closing its form; the release is then
  // left out.
  TWeakRef alive(control);
  SendMouse(control, QEvent::MouseButtonPress, at, button, shift);
  if (!alive.Get()) return;
  SendMouse(control, QEvent::MouseButtonRelease, at, button, shift);
}

void Click(TControl* control, TMouseButton button) {
  ClickAt(control, Point(control->Width() / 2, control->Height() / 2), button);
}

void DblClick(TControl* control) {
  TPoint at = Point(control->Width() / 2, control->Height() / 2);
  TWeakRef alive(control);
  ClickAt(control, at);
  if (!alive.Get()) return;
  // Qt sends press, release, double click, release: the double click stands in for the second
  // press, so no other press is sent.
  SendMouse(control, QEvent::MouseButtonDblClick, at, mbLeft, {});
  if (!alive.Get()) return;
  SendMouse(control, QEvent::MouseButtonRelease, at, mbLeft, {});
}

// Leaves the button down; together with MouseMoveTo and MouseUpAt it makes up a drag.
void MouseDownAt(TControl* control, TPoint at, TMouseButton button) {
  SendMouse(control, QEvent::MouseButtonPress, at, button, {});
}
void MouseDoubleAt(TControl* control, TPoint at, TMouseButton button) {
  SendMouse(control, QEvent::MouseButtonDblClick, at, button, {});
}
void MouseMoveTo(TControl* control, TPoint at, TShiftState shift) {
  // mbLeft has no effect on a move. For a drag the caller must pass the held button in shift, such
  // as ssLeft.
  SendMouse(control, QEvent::MouseMove, at, mbLeft, shift);
}
void MouseUpAt(TControl* control, TPoint at, TMouseButton button) {
  SendMouse(control, QEvent::MouseButtonRelease, at, button, {});
}

void ClickTab(TWinControl* pc, int tab, TMouseButton button) {
  auto* bar = static_cast<QTabBar*>(NativeTabBar(pc));
  if (!bar || tab < 0 || tab >= bar->count())
    throw EInvalidOperation("No tab " + std::to_string(tab) + " on '" + pc->Name() + "'");
  // tabRect is in the bar's own coordinates, so the events go to the bar directly and not through
  // SendMouse.
  QPoint at = bar->tabRect(tab).center();
  Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  QPointer<QTabBar> guard(bar);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(bar->mapToGlobal(at)), b, b, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &press);
  if (!guard) return;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(bar->mapToGlobal(at)), b, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &release);
}

void ClickTabCloseButton(TWinControl* pc, int tab) {
  auto* bar = static_cast<QTabBar*>(NativeTabBar(pc));
  // A missing bar, a tab out of range and a tab without a button all end as null, and the one
  // check below reports them.
  QWidget* w = bar && tab >= 0 && tab < bar->count() ? bar->tabButton(tab, QTabBar::RightSide) : nullptr;
  auto* b = qobject_cast<QAbstractButton*>(w);
  // isVisibleTo asks whether the button would show if the bar did, so the test also holds while
  // the window is not on screen.
  if (!b || !b->isVisibleTo(bar)) throw EInvalidOperation("No close button on tab " + std::to_string(tab));
  b->click();
}

QImage GrabForm(TCustomForm* form) {
  QWidget* w = WidgetOf(form);
  if (!w) throw EInvalidOperation("No widget for '" + form->Name() + "'");
  // Pending layout and other queued events are handled first, so the image shows the form in its
  // settled state.
  QCoreApplication::processEvents();
  return w->grab().toImage();
}

bool SaveFormImage(TCustomForm* form, const std::string& path) {
  // A fresh build folder has no grabs folder yet: make it, so a grab never fails for want of it.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // With an error code create_directories does not throw; a folder that could not be made shows up
  // as false from save. A bare file name has no parent and skips this step.
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  return GrabForm(form).save(QString::fromStdString(path), "PNG");
}

// Gives, for example, 'Confirm': Delete it? | Yes | No.
std::string DescribeForm(TCustomForm* form) {
  std::string texts;
  CollectTexts(form, texts);
  return "'" + form->Caption() + "'" + (texts.empty() ? std::string() : ": " + texts);
}

// Answers are used in the order queued. One that leaves its form open needs another behind it, as
// the loop will wait again.
void AnswerModal(TModalAnswer answer) { Answers().push_back(std::move(answer)); }

namespace {
// Depth first: a button inside an earlier container is found before a later sibling of that
// container. Null when none matches.
TButton* FindButton(TWinControl* root, const std::function<bool(TButton*)>& pred) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (auto* b = Cast<TButton>(c); b && pred(b)) return b;
    if (auto* w = Cast<TWinControl>(c))
      if (TButton* b = FindButton(w, pred)) return b;
  }
  return nullptr;
}
}  // namespace

void AnswerModalResult(int modalResult) {
  // The result is captured by value because the answer runs after this function has returned. For
  // the same reason a missing button is reported when the form is up, not when the answer is
  // queued.
  AnswerModal([modalResult](TCustomForm* f) {
    TButton* b = FindButton(f, [&](TButton* b) { return b->ModalResult() == modalResult; });
    if (!b) throw EInvalidOperation("No button answers " + std::to_string(modalResult) + " on " + DescribeForm(f));
    Click(b);
  });
}

void AnswerButton(const std::string& name) {
  AnswerModal([name](TCustomForm* f) {
    TButton* b = FindButton(f, [&](TButton* b) {
      // Either the component's name or its caption will do, with accelerators removed on both
      // sides, so "Yes" finds "&Yes".
      return SameText(b->Name(), name) || SameText(StripAccel(b->Caption()), StripAccel(name));
    });
    if (!b) throw EInvalidOperation("No button '" + name + "' on " + DescribeForm(f));
    Click(b);
  });
}

void AnswerInput(const std::string& text) {
  AnswerModal([text](TCustomForm* f) {
    auto* e = Cast<TCustomEdit>(FindControl(f, "Edit"));
    if (!e) throw EInvalidOperation("No edit on " + DescribeForm(f));
    // Emptied first so the typed text replaces the default value instead of joining it; the text
    // then arrives as key events, which run the edit's key handling.
    e->SetText("");
    TypeText(e, text);
    TButton* ok = FindButton(f, [](TButton* b) { return b->ModalResult() == mrOk; });
    if (!ok) throw EInvalidOperation("No OK button on " + DescribeForm(f));
    Click(ok);
  });
}

// Anything above zero at the end of a test means that a form, menu or dialog it expected did not
// open.
int PendingAnswers() { return int(Answers().size() + MenuAnswers().size() + DialogAnswers().size()); }

// Drops the answers for modal forms only and tells how many there were; those for menus and
// dialogs stay queued.
int DropModalAnswers() {
  const int n = int(Answers().size());
  Answers().clear();
  return n;
}

void AnswerMenu(const std::string& captionPath) { MenuAnswers().push_back(captionPath); }
// The empty path is what the menu executor reads as a dismissal.
void AnswerMenuDismiss() { MenuAnswers().push_back(""); }
void AnswerFiles(const std::vector<std::string>& names) {
  TDialogAnswer a;
  a.Ok = true;
  a.Names = names;
  DialogAnswers().push_back(a);
}
void AnswerColor(TColor color) {
  TDialogAnswer a;
  a.Ok = true;
  a.Kind = TDialogAnswer::Color;
  a.ColorValue = color;
  DialogAnswers().push_back(a);
}
void AnswerFont(const std::string& name, int size, TFontStyles style) {
  TDialogAnswer a;
  a.Ok = true;
  a.Kind = TDialogAnswer::Font;
  a.FontName = name;
  a.FontSize = size;
  a.FontStyle = style;
  DialogAnswers().push_back(a);
}
void AnswerDialogCancel() { DialogAnswers().push_back(TDialogAnswer{}); }

// Works the native bar, so step sizes and limits are the bar's own. pos counts only for the two
// thumb codes.
void ScrollBarAction(TWinControl* control, int bar, int sbCode, int pos) {
  auto* sb = static_cast<QScrollBar*>(NativeScrollBar(control, bar));
  if (!sb) throw EInvalidOperation("No native scroll bar on '" + control->Name() + "'");
  QAbstractSlider::SliderAction a = QAbstractSlider::SliderNoAction;
  switch (sbCode) {
    case SB_LINEDOWN: a = QAbstractSlider::SliderSingleStepAdd; break;
    case SB_LINEUP: a = QAbstractSlider::SliderSingleStepSub; break;
    case SB_PAGEDOWN: a = QAbstractSlider::SliderPageStepAdd; break;
    case SB_PAGEUP: a = QAbstractSlider::SliderPageStepSub; break;
    case SB_TOP: a = QAbstractSlider::SliderToMinimum; break;
    case SB_BOTTOM: a = QAbstractSlider::SliderToMaximum; break;
    case SB_THUMBTRACK:
      sb->setSliderPosition(pos);
      return;
    case SB_THUMBPOSITION:
      // Dragged there and let go.
      sb->setSliderDown(true);
      // Set while the slider counts as down, so Qt emits sliderMoved between sliderPressed and
      // sliderReleased, as in a real drag.
      sb->setSliderPosition(pos);
      sb->setSliderDown(false);
      return;
    default: throw EInvalidOperation("Unsupported scroll code " + std::to_string(sbCode));
  }
  sb->triggerAction(a);
}

std::vector<std::string> TakeFailures() {
  auto r = std::move(Failures());
  // A moved-from vector is valid but not guaranteed empty, so it is cleared explicitly.
  Failures().clear();
  return r;
}

// Tests each child before going into it and returns the first match in that order; root itself is
// not tested.
TControl* FindControl(TWinControl* root, std::string_view name) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (SameText(c->Name(), name)) return c;
    if (auto* w = Cast<TWinControl>(c))
      if (TControl* r = FindControl(w, name)) return r;
  }
  return nullptr;
}

}  // namespace qor::testing
