#include "platform/widgets/qt/qtbackend.h"

#include <QAbstractEventDispatcher>
#include <QAbstractSlider>
#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QMenuBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <unordered_map>
#include <vector>

#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/qtpainter.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

namespace {

class TQtPeer;
std::unordered_map<const QWidget*, TQtPeer*>& PeerMap() {
  static auto* map = new std::unordered_map<const QWidget*, TQtPeer*>();
  return *map;
}
std::vector<QPointer<QWidget>>& PendingDeletes() {
  static auto* list = new std::vector<QPointer<QWidget>>();
  return *list;
}
// Depth of calls from Qt into the model: widgets are deleted only outside them.
int gDispatchDepth = 0;
// Key events the backend sends itself after the model changed them.
int gForwarding = 0;

struct TDispatchScope {
  TDispatchScope() { ++gDispatchDepth; }
  ~TDispatchScope() { --gDispatchDepth; }
};

// Runs a call into the model; what it raises goes to the application's handler, never into Qt.
template <class F>
void Guarded(TObject* sender, F&& f) {
  TDispatchScope scope;
  try {
    f();
  } catch (...) {
    if (Application) Application->HandleException(sender);
  }
}

Qt::CursorShape CursorShape(TCursor c) {
  switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
  }
}

void PaintModel(QWidget* w, QPaintEvent* e);

// What the window manager is asked for a form: the kind of window, its title-bar buttons (one
// for each border icon, so none or the maximise button alone can be asked for) and whether it
// has a task-bar entry (tool windows have none).
Qt::WindowFlags WindowFlagsOf(const TCustomForm* f) {
  Qt::WindowType type = Qt::Window;
  TBorderIcons icons = f->BorderIcons();
  switch (f->BorderStyle()) {
    case fbsDialog:
      type = Qt::Dialog;
      icons.Exclude(biMinimize);
      icons.Exclude(biMaximize);
      break;
    case fbsToolWindow:
    case fbsSizeToolWin:
      type = Qt::Tool;
      icons.Exclude(biMinimize);
      icons.Exclude(biMaximize);
      break;
    default: break;
  }
  if (!f->ShowInTaskBar()) type = Qt::Tool;
  Qt::WindowFlags flags(type);
  if (f->FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (f->BorderStyle() == fbsNone) return flags | Qt::FramelessWindowHint;
  // Without the customize hint the window manager would add the buttons it likes.
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (icons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (icons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
  if (icons.Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  if (icons.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  return flags;
}

TWindowState WindowStateOf(Qt::WindowStates s) {
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

// Plain widgets the model paints: forms, panels, custom controls, frames.
class QorWidget : public QWidget {
 public:
  explicit QorWidget(QWidget* parent, Qt::WindowFlags f = {}) : QWidget(parent, f) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override { PaintModel(this, e); }
};

class QorButton : public QPushButton {
 public:
  explicit QorButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }
};

class QorEdit : public QLineEdit {
 public:
  explicit QorEdit(QWidget* parent) : QLineEdit(parent) {}
};

class QorMemo : public QTextEdit {
 public:
  explicit QorMemo(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
  }
};

// The model reports the drop-down opening and closing (CBN_DROPDOWN, CBN_CLOSEUP).
class QorCombo : public QComboBox {
 public:
  explicit QorCombo(QWidget* parent) : QComboBox(parent) {}
  void showPopup() override;
  void hidePopup() override;
};

// Clicks choose a tab through the model (which may refuse); Qt never changes the tab itself.
class QorTabBar : public QTabBar {
 public:
  explicit QorTabBar(QWidget* parent) : QTabBar(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }
  void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};

QDate DaysToDate(double days) { return QDate(1899, 12, 30).addDays(qint64(std::floor(days))); }
double DateToDays(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

std::string FromNativeLines(const QString& s) {
  std::string r;
  for (char ch : s.toStdString()) {
    if (ch == '\n') r += "\r\n";
    else if (ch != '\r') r += ch;
  }
  return r;
}
QString ToNativeLines(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      r += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      r += s[i];
    }
  }
  return QString::fromStdString(r);
}

TQtPeer* PeerOf(const QWidget* w);

class TInputFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override;
};
TInputFilter* Filter() {
  static auto* filter = new TInputFilter();
  return filter;
}

// The model counts its text in code points with CR LF line ends; Qt counts UTF-16 units and one
// character per line end. A position crosses between the two by walking the native text beside
// the model's; a native line end the model does not hold yet counts as the CR LF it will become.
class TTextPositions {
 public:
  TTextPositions(QString native, std::string_view model) : N(std::move(native)), M(Utf8ToUtf32(model)) {}
  int ToNative(int pos) const {
    return Walk([pos](int, int j, int, int mu) { return j + mu > pos; }).first;
  }
  int ToModel(int pos) const {
    return Walk([pos](int i, int, int nu, int) { return i + nu > pos; }).second;
  }

 private:
  template <class Stop>
  std::pair<int, int> Walk(Stop stop) const {
    const int n = int(N.size()), m = int(M.size());
    int i = 0, j = 0;
    while (i < n) {
      const int nu = N[i].isHighSurrogate() && i + 1 < n && N[i + 1].isLowSurrogate() ? 2 : 1;
      int mu = 1;
      if (N[i] == u'\n') {
        if (j + 1 < m && M[std::size_t(j)] == U'\r' && M[std::size_t(j) + 1] == U'\n') mu = 2;
        else if (!(j < m && (M[std::size_t(j)] == U'\r' || M[std::size_t(j)] == U'\n'))) mu = 2;
      }
      if (stop(i, j, nu, mu)) break;
      i += nu;
      j += mu;
    }
    return {i, j};
  }
  QString N;
  std::u32string M;
};

// A top-level window as the window system answers its show. The window manager maps a shown
// window when it gets to it, and until then the window is not drawn. Under load the manager was
// seen to take a hide's withdrawal after it had mapped the window for the show before it, while
// the show after that hide, finding the window mapped, asked for nothing: the window ended
// unmapped and unmanaged, the toolkit holding it shown (the login panel that became the browser
// stayed black). So a shown window that the window system drew and then stopped drawing, not
// minimised, within 10 s of a show, frame or state asked of it, was let go: it is shown again
// (later the manager's own unmaps are its business: another desktop, a shaded window). One it
// does not draw is shown again 3 s after its show, then 6 s and 9 s after that. Either way at
// most three times for one show of the program's.
class TMapWatch : public QObject {
 public:
  explicit TMapWatch(QWidget* w) : QObject(w), FWidget(w) {}
  // Shows the window, for the program or as the watch's own repair, and watches what the window
  // system does with it. A window the toolkit holds shown maps again only through an unmap: for
  // one it holds shown it asks for nothing.
  void Show(bool byProgram) {
    if (byProgram) FRepairs = 0;
    const int serial = ++FSerial;
    FDrawnSinceShow = false;
    Asked();
    if (FWidget->isVisible()) FWidget->hide();
    FWidget->show();
    FWidget->raise();
    Watch();
    // A manager slow to answer is given longer after each show again.
    QTimer::singleShot(3000 * (FRepairs + 1), this, [this, serial] {
      if (serial == FSerial && Showing() && !FDrawn) Repair();
    });
  }
  // The window system was asked to change the window (its frame, its state): its answer is
  // watched as a show's.
  void Asked() { FAsked.start(); }
  // Shown, not minimised, drawn since its show and no longer: the window system let it go.
  bool LetGo() const { return Showing() && FDrawnSinceShow && !FDrawn; }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Expose || o != FWatched) return false;
    // The window system says what shows of the window: nothing once it is unmapped.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    FDrawn = !static_cast<QExposeEvent*>(e)->region().isEmpty();
#pragma GCC diagnostic pop
    if (FDrawn) {
      FDrawnSinceShow = true;
      return false;
    }
    // A minimise or a move to another desktop unmaps as well: the window state that comes with
    // it is given a moment to arrive before the window is judged.
    const int serial = FSerial;
    if (LetGo() && FAsked.isValid() && FAsked.elapsed() < 10000) QTimer::singleShot(250, this, [this, serial] {
      if (serial == FSerial && LetGo()) Repair();
    });
    return false;
  }

 private:
  bool Showing() const {
    return FWidget && FWidget->isVisible() && !(FWidget->windowState() & Qt::WindowMinimized);
  }
  void Repair() {
    if (FRepairs >= 3 || !FWidget) return;
    ++FRepairs;
    Show(false);
  }
  // The window's native window is watched from its first show on (and again should the toolkit
  // make it a new one).
  void Watch() {
    QWindow* h = FWidget->windowHandle();
    if (h == FWatched) return;
    if (FWatched) FWatched->removeEventFilter(this);
    FWatched = h;
    if (!h) return;
    h->installEventFilter(this);
    FDrawn = h->isExposed();
    FDrawnSinceShow = FDrawn;
  }
  QPointer<QWidget> FWidget;
  QPointer<QWindow> FWatched;
  QElapsedTimer FAsked;
  int FSerial = 0;
  int FRepairs = 0;
  bool FDrawn = false;
  bool FDrawnSinceShow = false;
};

class TQtPeer : public TWidgetPeer {
 public:
  TQtPeer(TWinControl* control, TWidgetKind kind, QWidget* widget) : FControl(control), FKind(kind), FWidget(widget) {
    PeerMap()[widget] = this;
    widget->installEventFilter(Filter());
    widget->setMouseTracking(true);
  }
  ~TQtPeer() override {
    if (!FWidget) return;
    PeerMap().erase(FWidget.data());
    FWidget->removeEventFilter(Filter());
    QWidget* w = FWidget.data();
    // Out of sight at once; deleted when no call from this widget is on the stack.
    w->hide();
    if (w->parentWidget()) w->setParent(nullptr);
    PendingDeletes().emplace_back(w);
  }
  TWinControl* Control() const { return FControl; }
  TWidgetKind Kind() const { return FKind; }

  void SetBounds(const TRect& r) override {
    // A maximised or minimised window's geometry is the window manager's; the model follows it.
    if (FKind == TWidgetKind::Window &&
        (FWidget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
      return;
    // Children of a window with a menu bar sit below the bar.
    int dy = 0;
    if (QWidget* p = FWidget->parentWidget())
      if (TQtPeer* pp = PeerOf(p)) dy = pp->MenuHeight();
    FWidget->setGeometry(r.Left, r.Top + dy, std::max(r.Width(), 0), std::max(r.Height(), 0));
    PlaceBars();
    if (FMenuBar) FMenuBar->setGeometry(0, 0, FWidget->width(), FMenuHeight);
  }
  int MenuHeight() const noexcept { return FMenuHeight; }
  void SetMenuBar(TMainMenu* menu, int height) override {
    int old = FMenuHeight;
    FMenuHeight = menu ? height : 0;
    if (!menu) {
      if (FMenuBar) FMenuBar->hide();
    } else {
      if (!FMenuBar) {
        FMenuBar = new QMenuBar(FWidget.data());
        FMenuBar->setNativeMenuBar(false);
      }
      BuildMenuBar(FMenuBar, menu);
      FMenuBar->setGeometry(0, 0, FWidget->width(), FMenuHeight);
      FMenuBar->show();
      FMenuBar->raise();
    }
    if (old == FMenuHeight) return;
    // The children move with the top of the client area.
    for (QObject* o : FWidget->children())
      if (auto* w = qobject_cast<QWidget*>(o))
        if (TQtPeer* cp = PeerOf(w)) cp->SetBounds(cp->Control()->BoundsRect());
    FWidget->update();
  }
  QMenuBar* MenuBar() const { return FMenuBar.data(); }
  void SetVisible(bool v) override {
    if (v && FKind == TWidgetKind::Window) {
      if (!FMapWatch) FMapWatch = new TMapWatch(FWidget.data());
      // Shown already: a window the window system let go is shown again; one it shows, or has
      // yet to answer, only comes forward.
      if (FWidget->isVisible() && !FMapWatch->LetGo()) {
        FWidget->raise();
        return;
      }
      if (!FWidget->isVisible()) PlaceOverOwner();
      FMapWatch->Show(true);
    } else {
      FWidget->setVisible(v);
    }
  }
  void SetEnabled(bool v) override { FWidget->setEnabled(v); }
  // A modal window (a message box, a dialog) belongs to the window it was opened from, so that
  // the window manager keeps it above that one: one left without an owner was seen behind the
  // main window. The owner is the active window, else the program's active or main form.
  void PlaceOverOwner() {
    auto* f = Cast<TCustomForm>(FControl);
    if (!f || !f->FormState().Contains(fsModal) || FWidget->parentWidget()) return;
    QWidget* owner = QApplication::activeWindow();
    auto widgetOf = [this](TCustomForm* form) -> QWidget* {
      if (!form || form == FControl || !form->Visible() || !form->Peer()) return nullptr;
      return static_cast<QWidget*>(form->Peer()->NativeWidget());
    };
    if (owner == FWidget.data()) owner = nullptr;
    if (!owner && Screen) owner = widgetOf(Screen->ActiveForm());
    if (!owner && Application) owner = widgetOf(Application->MainForm());
    if (!owner) return;
    FWidget->winId();  // the native window the owner is given to
    if (QWindow* w = FWidget->windowHandle()) w->setTransientParent(owner->window()->windowHandle());
  }
  void SetText(const std::string& text) override {
    QString s = QString::fromStdString(text);
    switch (FKind) {
      case TWidgetKind::Window: FWidget->setWindowTitle(s); break;
      case TWidgetKind::Button: static_cast<QPushButton*>(FWidget.data())->setText(s); break;
      case TWidgetKind::CheckBox:
      case TWidgetKind::RadioButton: static_cast<QAbstractButton*>(FWidget.data())->setText(s); break;
      case TWidgetKind::Edit: {
        auto* e = static_cast<QLineEdit*>(FWidget.data());
        if (e->text() != s) e->setText(s);
        break;
      }
      case TWidgetKind::Memo: {
        auto* m = static_cast<QTextEdit*>(FWidget.data());
        QString n = ToNativeLines(text);
        if (m->toPlainText() != n) m->setPlainText(n);
        break;
      }
      case TWidgetKind::ComboBox: {
        auto* c = static_cast<QComboBox*>(FWidget.data());
        if (c->isEditable() && c->currentText() != s) c->setEditText(s);
        break;
      }
      case TWidgetKind::ScrollBar:
      case TWidgetKind::ProgressBar:
      case TWidgetKind::Calendar: break;
      default: FWidget->update(); break;
    }
  }
  void SetFont(const TFont* font) override {
    if (!font) return;
    FWidget->setFont(ToQFont(font->Data()));
    QPalette pal = FWidget->palette();
    QColor c = ToQColor(ColorToRGB(font->Color()));
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    FWidget->setPalette(pal);
  }
  void SetColor(TColor color) override {
    TColor rgb = ColorToRGB(color);
    if (rgb == clNone) return;
    QPalette pal = FWidget->palette();
    QColor c = ToQColor(rgb);
    if (FKind == TWidgetKind::Edit || FKind == TWidgetKind::Memo || FKind == TWidgetKind::ComboBox)
      pal.setColor(QPalette::Base, c);
    else if (FKind == TWidgetKind::Button) pal.setColor(QPalette::Button, c);
    else pal.setColor(QPalette::Window, c);
    FWidget->setPalette(pal);
    FWidget->update();
  }
  void SetCursor(TCursor cursor) override {
    if (cursor == crDefault) FWidget->unsetCursor();
    else FWidget->setCursor(CursorShape(cursor));
  }
  void SetFocus() override {
    if (FKind == TWidgetKind::Window) FWidget->activateWindow();
    FWidget->setFocus(Qt::OtherFocusReason);
  }
  bool Focused() const override { return FWidget->hasFocus(); }
  void Invalidate(const TRect* r) override {
    if (r) FWidget->update(QRect(r->Left, r->Top, r->Width(), r->Height()));
    else FWidget->update();
  }
  void Update() override { FWidget->repaint(); }
  void BringToFront() override { FWidget->raise(); }
  void SendToBack() override { FWidget->lower(); }
  void SetWindowState(int state) override {
    if (FKind != TWidgetKind::Window) return;
    Qt::WindowStates s = FWidget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == wsMinimized) s |= Qt::WindowMinimized;
    else if (state == wsMaximized) s |= Qt::WindowMaximized;
    // A hidden window takes the state when it is shown.
    if (s == FWidget->windowState()) return;
    if (FMapWatch) FMapWatch->Asked();
    FWidget->setWindowState(s);
  }
  void WindowStyleChanged() override {
    auto* f = FKind == TWidgetKind::Window ? Cast<TCustomForm>(FControl) : nullptr;
    if (!f) return;
    Qt::WindowFlags flags = WindowFlagsOf(f);
    if (FWidget->windowFlags() == flags) return;
    // A shown window takes its new frame where it stands. The toolkit's own change hides it and
    // shows it again: unmapped and mapped at once under the window manager, which under load took
    // the map before the unmap and left the window unmapped for good (the login panel that
    // became the browser stayed black).
    if (FWidget->isVisible() && FWidget->windowHandle()) {
      if (FMapWatch) FMapWatch->Asked();
      FWidget->overrideWindowFlags(flags);
      FWidget->windowHandle()->setFlags(flags);
      return;
    }
    FWidget->setWindowFlags(flags);
  }
  void Activate() override {
    if (!FWidget->isVisible()) return;
    QWidget* top = FWidget->window();
    // Already the window system's active one (this call answers its own activation event): asking
    // again queues another activation, and two forms shown together bounced it between them.
    if (QApplication::activeWindow() == top) return;
    top->raise();
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  QLineEdit* LineEdit() const {
    if (FKind == TWidgetKind::Edit) return static_cast<QLineEdit*>(FWidget.data());
    if (FKind == TWidgetKind::ComboBox) return static_cast<QComboBox*>(FWidget.data())->lineEdit();
    return nullptr;
  }
  void SetReadOnly(bool v) override {
    if (FKind == TWidgetKind::Edit) static_cast<QLineEdit*>(FWidget.data())->setReadOnly(v);
    if (FKind == TWidgetKind::Memo) {
      auto* m = static_cast<QTextEdit*>(FWidget.data());
      m->setReadOnly(v);
      // Qt's read-only text leaves the keys to its scroll bars, but a read-only memo keeps its
      // caret: the keys move it and select (to copy), and a data-aware memo, read-only until its
      // record is in edit, types the first letter where they put it.
      if (v) m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
  }
  void SetMaxLength(int v) override {
    QLineEdit* e = LineEdit();
    if (!e) return;
    // Qt moves the caret when the limit changes; the model's selection stays.
    int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    int len = int(e->selectedText().size());
    e->setMaxLength(v > 0 ? v : 32767);
    if (len > 0) e->setSelection(start, len);
    else e->setCursorPosition(start);
  }
  void SetPasswordChar(char16_t v) override {
    if (FKind == TWidgetKind::Edit)
      static_cast<QLineEdit*>(FWidget.data())->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal);
  }
  void SetSelection(int start, int length) override {
    if (FKind == TWidgetKind::Memo) {
      auto* m = static_cast<QTextEdit*>(FWidget.data());
      const TTextPositions at(m->toPlainText(), FControl->Caption());
      QTextCursor c = m->textCursor();
      c.setPosition(at.ToNative(start));
      c.setPosition(at.ToNative(start + length), QTextCursor::KeepAnchor);
      m->setTextCursor(c);
      return;
    }
    QLineEdit* e = LineEdit();
    if (!e) return;
    const TTextPositions at(e->text(), FControl->Caption());
    const int from = at.ToNative(start);
    if (length > 0) e->setSelection(from, at.ToNative(start + length) - from);
    else e->setCursorPosition(from);
  }
  int SelStart() const override { return NativeSelection().first; }
  int SelLength() const override {
    const std::pair<int, int> s = NativeSelection();
    return s.second - s.first;
  }
  // The selection's start and end in the model's characters.
  std::pair<int, int> NativeSelection() const {
    if (FKind == TWidgetKind::Memo) {
      auto* m = static_cast<QTextEdit*>(FWidget.data());
      const QTextCursor c = m->textCursor();
      const TTextPositions at(m->toPlainText(), FControl->Caption());
      return {at.ToModel(c.selectionStart()), at.ToModel(c.selectionEnd())};
    }
    QLineEdit* e = LineEdit();
    if (!e) return {0, 0};
    const TTextPositions at(e->text(), FControl->Caption());
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int end = e->hasSelectedText() ? start + int(e->selectedText().size()) : start;
    return {at.ToModel(start), at.ToModel(end)};
  }
  void SetWordWrap(bool v) override {
    if (FKind == TWidgetKind::Memo)
      static_cast<QTextEdit*>(FWidget.data())->setLineWrapMode(v ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  }
  void SetAlignment(int a) override {
    if (FKind != TWidgetKind::Memo) return;
    auto* m = static_cast<QTextEdit*>(FWidget.data());
    Qt::Alignment al = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // The document's default holds for lines typed or set later; the present ones take it too.
    QTextOption opt = m->document()->defaultTextOption();
    opt.setAlignment(al);
    m->document()->setDefaultTextOption(opt);
    QTextCursor c(m->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(al);
    c.mergeBlockFormat(f);
  }
  void SetTextRuns(const std::vector<TTextRun>& runs) override {
    if (FKind != TWidgetKind::Memo) return;
    auto* m = static_cast<QTextEdit*>(FWidget.data());
    QSignalBlocker block(m);
    m->clear();
    for (const TTextRun& r : runs) InsertRun(m, r);
  }
  void AppendTextRun(const TTextRun& run) override {
    if (FKind != TWidgetKind::Memo) return;
    InsertRun(static_cast<QTextEdit*>(FWidget.data()), run);
  }
  void ScrollToEnd() override {
    if (FKind != TWidgetKind::Memo) return;
    auto* m = static_cast<QTextEdit*>(FWidget.data());
    QTextCursor c = m->textCursor();
    c.movePosition(QTextCursor::End);
    m->setTextCursor(c);
    m->ensureCursorVisible();
    // The document's bottom margin too: the last line sits at the very bottom.
    QScrollBar* bar = m->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  // A run at the end of the text: its own colour, or the palette's text colour (the font's).
  static void InsertRun(QTextEdit* m, const TTextRun& run) {
    QTextCursor c(m->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    if (run.Color != clDefault && ColorToRGB(run.Color) != clNone) f.setForeground(ToQColor(ColorToRGB(run.Color)));
    c.insertText(ToNativeLines(run.Text), f);
  }
  void SetCheckState(int state) override {
    if (FKind == TWidgetKind::CheckBox) {
      auto* b = static_cast<QCheckBox*>(FWidget.data());
      b->setCheckState(state == 2 ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
    } else if (FKind == TWidgetKind::RadioButton) {
      static_cast<QRadioButton*>(FWidget.data())->setChecked(state == 1);
    }
  }
  void SetItems(const std::vector<std::string>& items) override {
    if (FKind != TWidgetKind::ComboBox) return;
    auto* c = static_cast<QComboBox*>(FWidget.data());
    QString text = c->currentText();
    int index = c->currentIndex();
    QSignalBlocker block(c);
    c->clear();
    for (const std::string& i : items) c->addItem(QString::fromStdString(i));
    c->setCurrentIndex(index < c->count() ? index : -1);
    if (c->isEditable()) c->setEditText(text);
  }
  void SetItemIndex(int v) override {
    if (FKind != TWidgetKind::ComboBox) return;
    auto* c = static_cast<QComboBox*>(FWidget.data());
    QString text = c->currentText();
    QSignalBlocker block(c);
    c->setCurrentIndex(v);
    if (c->isEditable() && v < 0) c->setEditText(text);
  }
  void SetEditable(bool v) override {
    if (FKind != TWidgetKind::ComboBox) return;
    auto* c = static_cast<QComboBox*>(FWidget.data());
    c->setEditable(v);
    if (v) ConnectComboEdit(c);
  }
  void SetDroppedDown(bool v) override {
    if (FKind != TWidgetKind::ComboBox) return;
    auto* c = static_cast<QComboBox*>(FWidget.data());
    if (v) c->showPopup();
    else c->hidePopup();
  }
  bool DroppedDown() const override {
    if (FKind != TWidgetKind::ComboBox) return false;
    auto* c = static_cast<QComboBox*>(FWidget.data());
    return c->view() && c->view()->isVisible();
  }
  void SetScrollBar(int bar, const TScrollBarInfo& info) override;
  void SetGlyph(const TRasterImage* image, int parts, int layout) override {
    if (FKind != TWidgetKind::Button) return;
    auto* b = static_cast<QPushButton*>(FWidget.data());
    if (!image) {
      b->setIcon(QIcon());
      return;
    }
    const QImage& all = QtImageOf(*image);
    int w = all.width() / std::max(parts, 1);
    QImage first = all.copy(0, 0, w, all.height());
    // The bottom-left pixel is the transparent colour of a classic glyph.
    if (!first.hasAlphaChannel() && w > 0 && first.height() > 0) {
      QImage mask = first.createMaskFromColor(first.pixel(0, first.height() - 1), Qt::MaskOutColor);
      first = first.convertToFormat(QImage::Format_ARGB32);
      first.setAlphaChannel(mask);
    }
    b->setIcon(QIcon(QPixmap::fromImage(first)));
    b->setIconSize(QSize(w, first.height()));
    b->setLayoutDirection(layout == 1 ? Qt::RightToLeft : Qt::LeftToRight);
  }
  void SetProgress(int min, int max, int pos) override {
    if (FKind != TWidgetKind::ProgressBar) return;
    auto* p = static_cast<QProgressBar*>(FWidget.data());
    p->setRange(min, std::max(min, max));
    p->setValue(std::clamp(pos, min, std::max(min, max)));
  }
  void SetDate(double days) override {
    if (FKind != TWidgetKind::Calendar) return;
    auto* c = static_cast<QCalendarWidget*>(FWidget.data());
    QSignalBlocker block(c);
    c->setSelectedDate(DaysToDate(days));
  }
  void SetTabs(const std::vector<TTabInfo>& tabs, int current, int height, TTabBarStyle style) override;
  int TabAtPos(TPoint p) const override {
    if (!FTabBar) return -1;
    return FTabBar->tabAt(FTabBar->mapFrom(FWidget.data(), QPoint(p.X, p.Y)));
  }
  QScrollBar* Bar(int bar) const { return FBars[bar & 1].data(); }
  QTabBar* TabBar() const { return FTabBar.data(); }
  void SetTabBar(QTabBar* t) { FTabBar = t; }
  void ConnectComboEdit(QComboBox* c);
  void* NativeWidget() const override { return FWidget.data(); }

 private:
  void PlaceBars();
  TWinControl* FControl;
  TWidgetKind FKind;
  QPointer<QWidget> FWidget;
  QPointer<QScrollBar> FBars[2];
  QPointer<QTabBar> FTabBar;
  QPointer<QMenuBar> FMenuBar;
  int FMenuHeight = 0;
  bool FComboEditConnected = false;
  QPointer<TMapWatch> FMapWatch;
};

// A scroll bar's action as the model's message: to the control itself for a scroll bar control
// (CN_), else WM_HSCROLL / WM_VSCROLL of the control the bar belongs to.
void ConnectScrollBar(QScrollBar* sb, TWinControl* control, std::uint32_t msg) {
  QPointer<QScrollBar> guard(sb);
  QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [guard, control, msg](int action) {
    if (!guard) return;
    int code = SliderActionToScrollCode(action);
    if (code < 0) return;
    TQtPeer* owner = nullptr;
    for (QWidget* w = guard; w && !owner; w = w->parentWidget()) owner = PeerOf(w);
    if (!owner || owner->Control() != control) return;
    int pos = guard->sliderPosition();
    Guarded(control, [&] { control->Perform(msg, MakeScrollWParam(code, pos)); });
  });
  // The thumb let go: where it ended (a grid without thumb tracking scrolls only now).
  if (msg == 0) return;
  QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [guard, control, msg] {
    if (!guard) return;
    TQtPeer* owner = nullptr;
    for (QWidget* w = guard; w && !owner; w = w->parentWidget()) owner = PeerOf(w);
    if (!owner || owner->Control() != control) return;
    int pos = guard->sliderPosition();
    Guarded(control, [&] { control->Perform(msg, MakeScrollWParam(SB_THUMBPOSITION, pos)); });
  });
}

void TQtPeer::SetScrollBar(int bar, const TScrollBarInfo& info) {
  bar &= 1;
  if (FKind == TWidgetKind::ScrollBar) {
    auto* sb = static_cast<QScrollBar*>(FWidget.data());
    sb->setOrientation(info.Vertical ? Qt::Vertical : Qt::Horizontal);
    QSignalBlocker block(sb);
    int page = std::max(info.PageSize, 0);
    sb->setRange(info.Min, std::max(info.Min, info.Max - std::max(page - 1, 0)));
    sb->setPageStep(std::max(page, info.LargeChange));
    sb->setSingleStep(std::max(info.SmallChange, 1));
    sb->setValue(info.Position);
    sb->setSliderPosition(info.Position);
    return;
  }
  if (FKind == TWidgetKind::Memo) {
    auto* m = static_cast<QTextEdit*>(FWidget.data());
    Qt::ScrollBarPolicy pol = info.Visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (bar == 1) m->setVerticalScrollBarPolicy(info.Visible ? Qt::ScrollBarAlwaysOn : pol);
    else m->setHorizontalScrollBarPolicy(pol);
    return;
  }
  if (!FBars[bar]) {
    if (!info.Visible) return;
    auto* sb = new QScrollBar(bar == 1 ? Qt::Vertical : Qt::Horizontal, FWidget.data());
    sb->setFocusPolicy(Qt::NoFocus);
    FBars[bar] = sb;
    ConnectScrollBar(sb, FControl, bar == 1 ? WM_VSCROLL : WM_HSCROLL);
  }
  QScrollBar* sb = FBars[bar];
  QSignalBlocker block(sb);
  int page = std::max(info.PageSize, 0);
  sb->setRange(info.Min, std::max(info.Min, info.Max - std::max(page - 1, 0)));
  sb->setPageStep(std::max(page, 1));
  sb->setSingleStep(std::max(info.SmallChange, 1));
  sb->setValue(info.Position);
  sb->setSliderPosition(info.Position);
  sb->setVisible(info.Visible);
  PlaceBars();
}

void TQtPeer::PlaceBars() {
  if (!FWidget) return;
  int size = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int w = FWidget->width(), h = FWidget->height();
  bool hv = FBars[0] && FBars[0]->isVisibleTo(FWidget.data());
  bool vv = FBars[1] && FBars[1]->isVisibleTo(FWidget.data());
  if (vv) FBars[1]->setGeometry(w - size, 0, size, h - (hv ? size : 0));
  if (hv) FBars[0]->setGeometry(0, h - size, w - (vv ? size : 0), size);
  if (vv) FBars[1]->raise();
  if (hv) FBars[0]->raise();
}

void TQtPeer::SetTabs(const std::vector<TTabInfo>& tabs, int current, int height, TTabBarStyle style) {
  if (!FTabBar) return;
  QTabBar* t = FTabBar;
  QSignalBlocker block(t);
  bool closable = false;
  for (const TTabInfo& i : tabs) closable = closable || i.Closable;
  t->setTabsClosable(closable);
  t->setDrawBase(style == TTabBarStyle::Tabs);
  t->setDocumentMode(style == TTabBarStyle::FlatButtons);
  t->setExpanding(false);
  while (t->count() > int(tabs.size())) t->removeTab(t->count() - 1);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    QString cap = QString::fromStdString(tabs[i].Caption);
    if (int(i) < t->count()) t->setTabText(int(i), cap);
    else t->addTab(cap);
    t->setTabIcon(int(i), tabs[i].Image ? QIcon(QPixmap::fromImage(QtImageOf(*tabs[i].Image))) : QIcon());
    // A tab reused for another page (the add-page tab moves on) shows or hides its button anew.
    if (closable)
      if (QWidget* b = t->tabButton(int(i), QTabBar::RightSide)) b->setVisible(tabs[i].Closable);
  }
  t->setCurrentIndex(current);
  t->setGeometry(0, 0, FWidget->width(), height);
  t->setVisible(!tabs.empty());
  t->raise();
}

void TQtPeer::ConnectComboEdit(QComboBox* c) {
  if (FComboEditConnected) return;
  FComboEditConnected = true;
  QObject::connect(c, &QComboBox::editTextChanged, c, [c](const QString& s) {
    if (TQtPeer* p = PeerOf(c)) {
      TWinControl* ctl = p->Control();
      Guarded(ctl, [ctl, &s] { ctl->NativeTextChanged(s.toStdString()); });
    }
  });
}

void QorCombo::showPopup() {
  QComboBox::showPopup();
  if (TQtPeer* p = PeerOf(this)) {
    TWinControl* c = p->Control();
    Guarded(c, [c] { c->Perform(CN_COMMAND, CBN_DROPDOWN); });
  }
}

void QorCombo::hidePopup() {
  QComboBox::hidePopup();
  if (TQtPeer* p = PeerOf(this)) {
    TWinControl* c = p->Control();
    Guarded(c, [c] { c->Perform(CN_COMMAND, CBN_CLOSEUP); });
  }
}

void QorTabBar::mousePressEvent(QMouseEvent* e) {
  QWidget* host = parentWidget();
  TQtPeer* p = host ? PeerOf(host) : nullptr;
  if (!p) return;
  TWinControl* c = p->Control();
  QPoint at = mapTo(host, e->position().toPoint());
  int tab = tabAt(e->position().toPoint());
  TWeakRef alive(c);
  QPointer<QWidget> guard(host);
  // The press reaches OnMouseDown before the tab it selects: a handler tells a click on the tab
  // already active (no change follows) from one that changes the page (OnChange follows).
  std::uint32_t msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  Guarded(c, [&] { c->NativeMouse(msg, QtModifiersToShift(e->modifiers(), e->buttons()), at.x(), at.y()); });
  if (!alive.Get() || !guard) return;
  if (e->button() == Qt::LeftButton && tab >= 0 && tab < count())
    Guarded(c, [&] { c->Perform(CN_NOTIFY, TCN_SELCHANGING, tab); });
}

void QorTabBar::mouseReleaseEvent(QMouseEvent* e) {
  QWidget* host = parentWidget();
  TQtPeer* p = host ? PeerOf(host) : nullptr;
  if (!p) return;
  TWinControl* c = p->Control();
  QPoint at = mapTo(host, e->position().toPoint());
  std::uint32_t msg = e->button() == Qt::RightButton ? WM_RBUTTONUP : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
  Guarded(c, [&] { c->NativeMouse(msg, QtModifiersToShift(e->modifiers(), e->buttons()), at.x(), at.y()); });
}

void QorTabBar::mouseDoubleClickEvent(QMouseEvent* e) {
  QWidget* host = parentWidget();
  TQtPeer* p = host ? PeerOf(host) : nullptr;
  if (!p) return;
  TWinControl* c = p->Control();
  QPoint at = mapTo(host, e->position().toPoint());
  Guarded(c, [&] { c->NativeMouse(WM_LBUTTONDBLCLK, QtModifiersToShift(e->modifiers(), e->buttons()), at.x(), at.y()); });
}

TQtPeer* PeerOf(const QWidget* w) {
  auto it = PeerMap().find(w);
  return it == PeerMap().end() ? nullptr : it->second;
}

void PaintModel(QWidget* w, QPaintEvent* e) {
  TQtPeer* peer = PeerOf(w);
  QPainter p(w);
  if (!peer) {
    p.fillRect(e->rect(), w->palette().color(QPalette::Window));
    return;
  }
  TWinControl* c = peer->Control();
  TColor rgb = ColorToRGB(c->Color());
  p.fillRect(e->rect(), rgb == clNone ? w->palette().color(QPalette::Window) : ToQColor(rgb));
  Guarded(c, [&] {
    TWeakRef alive(c);
    if (auto* cc = Cast<TCustomControl>(c)) {
      TQtPainter painter(&p);
      cc->Canvas()->SetPainter(&painter);
      try {
        cc->Paint();
      } catch (...) {
        if (alive.Get()) cc->Canvas()->SetPainter(nullptr);
        throw;
      }
      cc->Canvas()->SetPainter(nullptr);
    }
    // Graphic children are drawn on this surface, bottom first (below a window's menu bar).
    int dy = peer->MenuHeight();
    for (int i = 0; alive.Get() && i < c->ControlCount(); ++i) {
      auto* g = Cast<TGraphicControl>(c->Controls(i));
      if (!g || !g->Visible()) continue;
      QRect r(g->Left(), g->Top() + dy, g->Width(), g->Height());
      if (!r.intersects(e->rect())) continue;
      p.save();
      p.translate(g->Left(), g->Top() + dy);
      p.setClipRect(0, 0, g->Width(), g->Height());
      {
        TQtPainter painter(&p);
        g->Canvas()->SetPainter(&painter);
        try {
          g->Paint();
        } catch (...) {
          g->Canvas()->SetPainter(nullptr);
          p.restore();
          throw;
        }
        g->Canvas()->SetPainter(nullptr);
      }
      p.restore();
    }
  });
}

std::uint32_t ButtonMessage(QEvent::Type t, Qt::MouseButton b) {
  int base = b == Qt::RightButton ? 0 : b == Qt::MiddleButton ? 1 : 2;
  static const std::uint32_t down[] = {WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_LBUTTONDOWN};
  static const std::uint32_t up[] = {WM_RBUTTONUP, WM_MBUTTONUP, WM_LBUTTONUP};
  static const std::uint32_t dbl[] = {WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_LBUTTONDBLCLK};
  if (t == QEvent::MouseButtonPress) return down[base];
  if (t == QEvent::MouseButtonRelease) return up[base];
  return dbl[base];
}

bool TInputFilter::eventFilter(QObject* o, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(o);
  TQtPeer* peer = w ? PeerOf(w) : nullptr;
  if (!peer) return false;
  TWinControl* c = peer->Control();
  if (c->ComponentState().Contains(csDestroying)) return false;
  bool consumed = false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint pt = me->position().toPoint() - QPoint(0, peer->MenuHeight());
      std::uint32_t msg = ButtonMessage(e->type(), me->button());
      TShiftState shift = QtModifiersToShift(me->modifiers(), me->buttons() | me->button());
      if (e->type() == QEvent::MouseButtonRelease) {
        shift = QtModifiersToShift(me->modifiers(), me->buttons());
      }
      bool over = false;
      Guarded(c, [&] { over = c->NativeMouse(msg, shift, pt.x(), pt.y()); });
      // A press that is over goes no further: a native button neither goes down nor clicks.
      if (over) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setDown(false);
        consumed = true;
      }
      // The model's own surfaces keep their clicks: Qt would pass them on to the parent widget,
      // and the parent control would hear the same click again.
      if (peer->Kind() == TWidgetKind::Container || peer->Kind() == TWidgetKind::Window ||
          peer->Kind() == TWidgetKind::TabBar)
        consumed = true;
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      QPoint pt = me->position().toPoint() - QPoint(0, peer->MenuHeight());
      Guarded(c, [&] {
        consumed = c->NativeMouse(WM_MOUSEMOVE, QtModifiersToShift(me->modifiers(), me->buttons()), pt.x(), pt.y());
      });
      break;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      QPoint pt = we->position().toPoint() - QPoint(0, peer->MenuHeight());
      Guarded(c, [&] {
        c->NativeMouse(WM_MOUSEWHEEL, QtModifiersToShift(we->modifiers(), we->buttons()), pt.x(), pt.y(),
                       we->angleDelta().y());
      });
      break;
    }
    case QEvent::Enter:
      Guarded(c, [&] { c->Perform(CM_MOUSEENTER); });
      break;
    case QEvent::Leave:
      Guarded(c, [&] {
        TWeakRef alive(c);
        c->NativeMouse(WM_MOUSELEAVE, TShiftState{}, 0, 0);
        if (alive.Get()) c->Perform(CM_MOUSELEAVE);
      });
      break;
    case QEvent::KeyPress: {
      if (gForwarding) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      TShiftState shift = QtModifiersToShift(ke->modifiers());
      std::uint16_t vk = QtKeyToVirtualKey(ke->key());
      QString text = ke->text();
      std::string changed;
      bool forward = false;
      // X11 gives Alt+Y the text "y" and Ctrl+1 the text "1": a key with Alt or Ctrl held is a
      // command and types no printable character, into our controls or the native widget. The
      // control characters of Ctrl+letter stay (Ctrl+S is "\x13").
      if (!text.isEmpty() && (ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && text.at(0).isPrint()) {
        text.clear();
        forward = true;
      }
      Guarded(c, [&] {
        TWeakRef alive(c);
        if (vk) {
          std::uint16_t key = vk;
          consumed = c->DoKeyDownPath(key, shift);
        }
        if (consumed || !alive.Get() || text.isEmpty()) return;
        std::string ch = text.toStdString();
        std::string orig = ch;
        consumed = c->DoKeyPressPath(ch);
        if (!consumed && ch != orig) {
          changed = ch;
          forward = true;
        }
      });
      // The widget gets the key here, and a key it leaves goes up its parents natively only: the
      // key went through the model's path once already, and the parents' handlers must not hear
      // it again.
      if (!consumed && PeerOf(w)) {
        ++gForwarding;
        if (forward) {
          QKeyEvent again(QEvent::KeyPress, ke->key(), ke->modifiers(), QString::fromStdString(changed));
          QCoreApplication::sendEvent(w, &again);
        } else {
          QCoreApplication::sendEvent(w, ke);
        }
        --gForwarding;
        e->accept();
        consumed = true;
      }
      if (!PeerOf(w)) consumed = true;
      break;
    }
    case QEvent::KeyRelease: {
      if (gForwarding) return false;
      auto* ke = static_cast<QKeyEvent*>(e);
      std::uint16_t vk = QtKeyToVirtualKey(ke->key());
      if (!vk) break;
      Guarded(c, [&] {
        std::uint16_t key = vk;
        consumed = c->DoKeyUpPath(key, QtModifiersToShift(ke->modifiers()));
      });
      break;
    }
    case QEvent::FocusIn:
      Guarded(c, [&] { c->NativeFocusIn(); });
      break;
    case QEvent::Close:
      if (peer->Kind() == TWidgetKind::Window) {
        e->ignore();
        Guarded(c, [&] { c->NativeClose(); });
        consumed = true;
      }
      break;
    case QEvent::Resize:
      if (w->isWindow()) Guarded(c, [&] { c->NativeResized(w->width(), w->height()); });
      break;
    case QEvent::Move:
      if (w->isWindow()) Guarded(c, [&] { c->NativeMoved(w->geometry().x(), w->geometry().y()); });
      break;
    case QEvent::WindowStateChange:
      if (auto* f = peer->Kind() == TWidgetKind::Window ? Cast<TCustomForm>(c) : nullptr) {
        QRect n = w->normalGeometry();
        TRect normal = n.isValid() ? Rect(n.x(), n.y(), n.x() + n.width(), n.y() + n.height()) : TRect{};
        Guarded(c, [&] { f->NativeWindowStateChanged(WindowStateOf(w->windowState()), normal); });
      }
      break;
    case QEvent::WindowActivate:
      if (auto* f = Cast<TCustomForm>(c)) Guarded(c, [&] { f->Activate(); });
      break;
    default:
      break;
  }
  return consumed;
}

// Behind a wait (TWait) the user's presses, keys and close boxes are dropped before Qt or the
// model sees them, and the wait's window comes forward. Seen for every widget, native parts
// (scroll bars, the menu bar) included. Releases, moves, key releases, paint and layout pass: a
// press made before the wait began ends where it began.
class TWaitInputFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::Close:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        break;
      default:
        return false;
    }
    if (!TWait::Any()) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;  // a native window: Qt passes the event on to its widget, seen here
    // A window with no peer of its own (Qt's dialogs, a popup menu) is judged by the rule as a
    // window of no form.
    TQtPeer* peer = PeerOf(w->window());
    TControl* control = peer ? peer->Control() : nullptr;
    if (e->type() == QEvent::MouseMove) return TWait::Unheard(control);
    if (e->type() == QEvent::MouseButtonRelease) {
      // The release goes on so that the widget lets its press go (the model's controls end theirs
      // in NativeMouse); a button let up first no longer clicks.
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && TWait::Unheard(control)) b->setDown(false);
      return false;
    }
    if (!TWait::TurnedAway(control)) return false;
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
      MousePressTurnedAway(b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft);
    }
    // A close box refused: the window stays.
    if (e->type() == QEvent::Close) e->ignore();
    return true;
  }
};

class TQtBackend : public TWidgetBackend {
 public:
  TQtBackend() {
    FWake.setSingleShot(true);
    QObject::connect(&FWake, &QTimer::timeout, [] {});
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(&FWaitInput);
  }

  TWidgetPeer* CreatePeer(TWinControl* control, TWidgetKind kind) override {
    QWidget* parent = nullptr;
    if (control->Parent()) {
      if (!control->Parent()->Peer()) throw EInvalidOperation("The parent of '" + control->Name() + "' has no handle");
      parent = static_cast<QWidget*>(control->Parent()->Peer()->NativeWidget());
    }
    QWidget* w = nullptr;
    switch (kind) {
      case TWidgetKind::Window: {
        auto* f = Cast<TCustomForm>(control);
        w = new QorWidget(parent, f ? WindowFlagsOf(f) : Qt::WindowFlags(Qt::Window));
        break;
      }
      case TWidgetKind::Button: {
        auto* b = new QorButton(parent);
        QObject::connect(b, &QPushButton::clicked, [b] {
          if (TQtPeer* p = PeerOf(b)) {
            TWinControl* c = p->Control();
            Guarded(c, [c] { c->Perform(CN_COMMAND); });
          }
        });
        w = b;
        break;
      }
      case TWidgetKind::Edit: {
        auto* ed = new QorEdit(parent);
        QObject::connect(ed, &QLineEdit::textChanged, [ed](const QString& s) {
          if (TQtPeer* p = PeerOf(ed)) {
            TWinControl* c = p->Control();
            Guarded(c, [c, &s] { c->NativeTextChanged(s.toStdString()); });
          }
        });
        w = ed;
        break;
      }
      case TWidgetKind::Memo: {
        auto* m = new QorMemo(parent);
        QObject::connect(m, &QTextEdit::textChanged, m, [m] {
          if (TQtPeer* p = PeerOf(m)) {
            TWinControl* c = p->Control();
            std::string t = FromNativeLines(m->toPlainText());
            Guarded(c, [c, &t] { c->NativeTextChanged(t); });
          }
        });
        ConnectScrollBar(m->verticalScrollBar(), control, WM_VSCROLL);
        ConnectScrollBar(m->horizontalScrollBar(), control, WM_HSCROLL);
        w = m;
        break;
      }
      case TWidgetKind::CheckBox:
      case TWidgetKind::RadioButton: {
        QAbstractButton* b;
        if (kind == TWidgetKind::CheckBox) {
          auto* cb = new QCheckBox(parent);
          cb->setTristate(true);
          b = cb;
        } else {
          auto* rb = new QRadioButton(parent);
          rb->setAutoExclusive(false);
          b = rb;
        }
        QObject::connect(b, &QAbstractButton::clicked, b, [b] {
          if (TQtPeer* p = PeerOf(b)) {
            TWinControl* c = p->Control();
            Guarded(c, [c] { c->Perform(CN_COMMAND); });
          }
        });
        w = b;
        break;
      }
      case TWidgetKind::ComboBox: {
        auto* cb = new QorCombo(parent);
        cb->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [cb](int index) {
          if (TQtPeer* p = PeerOf(cb)) {
            TWinControl* c = p->Control();
            Guarded(c, [c, index] { c->Perform(CN_COMMAND, CBN_SELCHANGE, index); });
          }
        });
        w = cb;
        break;
      }
      case TWidgetKind::ScrollBar: {
        auto* sb = new QScrollBar(parent);
        ConnectScrollBar(sb, control, 0);
        // The bar's own messages go to the control as CN_ (set when the orientation is known).
        QObject::disconnect(sb, &QAbstractSlider::actionTriggered, nullptr, nullptr);
        QPointer<QScrollBar> guard(sb);
        QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [guard](int action) {
          if (!guard) return;
          TQtPeer* p = PeerOf(guard);
          int code = SliderActionToScrollCode(action);
          if (!p || code < 0) return;
          TWinControl* c = p->Control();
          std::uint32_t msg = guard->orientation() == Qt::Vertical ? CN_VSCROLL : CN_HSCROLL;
          int pos = guard->sliderPosition();
          Guarded(c, [&] { c->Perform(msg, MakeScrollWParam(code, pos)); });
        });
        w = sb;
        break;
      }
      case TWidgetKind::ProgressBar: {
        auto* pb = new QProgressBar(parent);
        pb->setTextVisible(false);
        w = pb;
        break;
      }
      case TWidgetKind::Calendar: {
        auto* cal = new QCalendarWidget(parent);
        // The interface is Russian whatever the desktop's locale: month and day names, Monday first.
        cal->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        cal->setFirstDayOfWeek(Qt::Monday);
        cal->setGridVisible(true);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        QObject::connect(cal, &QCalendarWidget::clicked, cal, [cal](const QDate& d) {
          if (TQtPeer* p = PeerOf(cal)) {
            TWinControl* c = p->Control();
            Guarded(c, [c, &d] { c->Perform(CN_COMMAND, 0, std::intptr_t(DateToDays(d))); });
          }
        });
        QObject::connect(cal, &QCalendarWidget::activated, cal, [cal](const QDate& d) {
          if (TQtPeer* p = PeerOf(cal)) {
            TWinControl* c = p->Control();
            Guarded(c, [c, &d] { c->Perform(CN_COMMAND, 1, std::intptr_t(DateToDays(d))); });
          }
        });
        w = cal;
        break;
      }
      case TWidgetKind::TabBar: {
        auto* host = new QorWidget(parent);
        auto* tabs = new QorTabBar(host);
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->hide();
        QObject::connect(tabs, &QTabBar::tabCloseRequested, tabs, [host](int index) {
          if (TQtPeer* p = PeerOf(host)) {
            TWinControl* c = p->Control();
            Guarded(c, [c, index] { c->Perform(CN_NOTIFY, TCN_CLOSE, index); });
          }
        });
        auto* peer = new TQtPeer(control, kind, host);
        peer->SetTabBar(tabs);
        return peer;
      }
      default:
        w = new QorWidget(parent);
        break;
    }
    return new TQtPeer(control, kind, w);
  }

  bool ProcessEvents(bool wait, int timeoutMs) override {
    if (gDispatchDepth == 0) FlushDeletedWidgets();
    auto* d = QAbstractEventDispatcher::instance();
    if (!d) return false;
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (wait) {
      flags |= QEventLoop::WaitForMoreEvents;
      if (timeoutMs >= 0) FWake.start(timeoutMs);
    }
    bool any = d->processEvents(flags);
    if (wait) FWake.stop();
    return any;
  }
  void WakeUp() override {
    if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
  }
  TSize ScreenSize() override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return TSize{1024, 768};
    return TSize{s->geometry().width(), s->geometry().height()};
  }
  int ScreenPixelsPerInch() override {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? int(s->logicalDotsPerInch() + 0.5) : 96;
  }
  std::vector<std::string> FontNames() override {
    std::vector<std::string> r;
    for (const QString& f : QFontDatabase::families()) r.push_back(f.toStdString());
    return r;
  }
  TPoint CursorPos() override {
    QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
  }
  void SetCursorPos(TPoint p) override { QCursor::setPos(p.X, p.Y); }
  void SetScreenCursor(TCursor cursor) override {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
  }
  std::string ClipboardText() override {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text().toStdString() : FClip;
  }
  void SetClipboardText(const std::string& text) override {
    FClip = text;
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(text));
  }
  void ShowHint(const std::string& text, TPoint pos) override {
    QToolTip::showText(QPoint(pos.X, pos.Y), QString::fromStdString(text));
  }
  void HideHint() override { QToolTip::hideText(); }
  int ScrollBarSize() override { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

 private:
  QTimer FWake;
  std::string FClip;
  TWaitInputFilter FWaitInput;
};

}  // namespace

void FlushDeletedWidgets() {
  auto list = std::move(PendingDeletes());
  PendingDeletes().clear();
  for (auto& w : list) delete w.data();
}

void InitQtBackend() {
  static TQtBackend* backend = nullptr;
  if (backend) return;
  InitQtGraphics();
  backend = new TQtBackend();
  SetWidgetBackend(backend);
  InitQtExecutors();
}

QWidget* WidgetOf(TWinControl* control) {
  if (!control) return nullptr;
  TWidgetPeer* p = control->Handle();
  return p ? static_cast<QWidget*>(p->NativeWidget()) : nullptr;
}

void* NativeScrollBar(TWinControl* control, int bar) {
  QWidget* w = WidgetOf(control);
  TQtPeer* p = w ? PeerOf(w) : nullptr;
  if (!p) return nullptr;
  if (p->Kind() == TWidgetKind::ScrollBar) return w;
  if (p->Kind() == TWidgetKind::Memo) {
    auto* m = static_cast<QTextEdit*>(w);
    return bar == 1 ? m->verticalScrollBar() : m->horizontalScrollBar();
  }
  return p->Bar(bar);
}

void* NativeMenuBar(TWinControl* control) {
  QWidget* w = WidgetOf(control);
  TQtPeer* p = w ? PeerOf(w) : nullptr;
  return p ? p->MenuBar() : nullptr;
}

void* NativeTabBar(TWinControl* control) {
  QWidget* w = WidgetOf(control);
  TQtPeer* p = w ? PeerOf(w) : nullptr;
  return p ? p->TabBar() : nullptr;
}

TWinControl* ControlOf(QWidget* widget) {
  TQtPeer* p = PeerOf(widget);
  return p ? p->Control() : nullptr;
}

std::uint16_t QtKeyToVirtualKey(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return std::uint16_t(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return std::uint16_t(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return std::uint16_t(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return VK_OEM_2;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    default: break;
  }
  // A Russian layout reports its letters by their code points: the Latin letter on the same key.
  if (k >= 0x0400 && k <= 0x04FF) return RussianLetterToKey(char32_t(k));
  return 0;
}

int VirtualKeyToQtKey(std::uint16_t vk) {
  if ((vk >= VK_A && vk <= VK_Z) || (vk >= VK_0 && vk <= VK_9)) return vk;
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    default: return 0;
  }
}

TShiftState QtModifiersToShift(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s.Include(ssShift);
  if (mods & Qt::ControlModifier) s.Include(ssCtrl);
  if (mods & Qt::AltModifier) s.Include(ssAlt);
  if (buttons & Qt::LeftButton) s.Include(ssLeft);
  if (buttons & Qt::RightButton) s.Include(ssRight);
  if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

Qt::KeyboardModifiers ShiftToQtModifiers(TShiftState shift) {
  Qt::KeyboardModifiers m;
  if (shift.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

int SliderActionToScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
  }
}

}  // namespace qor
