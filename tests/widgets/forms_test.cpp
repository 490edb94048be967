#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/rtl/files.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/widgets/fixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "tests/testing/timefactor.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Records what a form tells its handlers.
struct Recorder : TComponent {
  QOR_CLASS(Recorder, TComponent)
  using TComponent::TComponent;
  std::vector<std::string> Log;
  TCloseAction Action = caHide;
  bool CanClose = true;
  void Created(TObject*) { Log.push_back("create"); }
  void Shown(TObject*) { Log.push_back("show"); }
  void Activated(TObject* s) { Log.push_back("activate " + static_cast<TComponent*>(s)->Name()); }
  void Deactivated(TObject* s) { Log.push_back("deactivate " + static_cast<TComponent*>(s)->Name()); }
  void Closing(TObject*, TCloseAction& a) {
    Log.push_back("close");
    a = Action;
  }
  void Querying(TObject*, bool& can) {
    Log.push_back("query");
    can = CanClose;
  }
};

void RegisterRecorder() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<Recorder>()
      .Method("Created", &Recorder::Created)
      .Method("Shown", &Recorder::Shown)
      .Method("Activated", &Recorder::Activated)
      .Method("Deactivated", &Recorder::Deactivated)
      .Method("Closing", &Recorder::Closing)
      .Method("Querying", &Recorder::Querying);
}

class FormTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    RegisterRecorder();
    rec = New<Recorder>(Application);
  }
  void Wire(TForm* f) {
    f->OnShow = MethodOf(rec, "Shown");
    f->OnActivate = MethodOf(rec, "Activated");
    f->OnDeactivate = MethodOf(rec, "Deactivated");
    f->OnClose = MethodOf(rec, "Closing");
    f->OnCloseQuery = MethodOf(rec, "Querying");
  }
  Recorder* rec = nullptr;
};

// The window system's activation of a form that is already the active one goes no further: a
// second form shown while the first one shows used to bounce the activation between the two for
// ever. A breaker hides the first form after 50 activations so that a relapse fails instead of
// hanging.
struct ActivationCounter : TComponent {
  QOR_CLASS(ActivationCounter, TComponent)
  using TComponent::TComponent;
  int Count = 0;
  TForm* Breaker = nullptr;
  void Activated(TObject*) {
    if (++Count == 50 && Breaker) Breaker->Hide();
  }
};

TEST_F(FormTest, ASecondFormShownOrModalSettlesTheActivation) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<ActivationCounter>().Method("Activated", &ActivationCounter::Activated);
  }
  auto* counter = New<ActivationCounter>(Application);
  TForm* a = NewForm("Первая");
  a->SetName("A");
  TForm* b = NewForm("Вторая", 200, 150);
  b->SetName("B");
  a->OnActivate = MethodOf(counter, "Activated");
  b->OnActivate = MethodOf(counter, "Activated");
  counter->Breaker = a;
  a->Show();
  ProcessEvents();
  b->Show();
  for (int i = 0; i < 5; ++i) ProcessEvents();
  EXPECT_LT(counter->Count, 10);
  EXPECT_EQ(Screen->ActiveForm(), b);
  EXPECT_TRUE(a->Visible());
  b->Hide();
  TForm* c = NewForm("Диалог", 200, 150);
  c->OnActivate = MethodOf(counter, "Activated");
  counter->Count = 0;
  AnswerModal([](TCustomForm* f) {
    for (int i = 0; i < 5; ++i) ProcessEvents();
    f->SetModalResult(mrOk);
  });
  c->ShowModal();
  for (int i = 0; i < 5; ++i) ProcessEvents();
  EXPECT_LT(counter->Count, 10);
  EXPECT_TRUE(a->Visible());
}

// A shown form brought to the front is the active one and the first of the screen's forms; one
// that is not shown only changes its place.
TEST_F(FormTest, BringingAFormToTheFrontActivatesIt) {
  TForm* a = NewForm("Первая");
  TForm* b = NewForm("Вторая", 200, 150);
  a->Show();
  b->Show();
  ProcessEvents();
  ASSERT_EQ(Screen->ActiveForm(), b);
  a->BringToFront();
  ProcessEvents();
  EXPECT_EQ(Screen->ActiveForm(), a);
  EXPECT_EQ(Screen->Forms(0), a);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
  TForm* hidden = NewForm("Скрытая", 100, 100);
  hidden->BringToFront();
  EXPECT_EQ(Screen->ActiveForm(), a);
  EXPECT_EQ(Screen->Forms(0), hidden);
}

TEST_F(FormTest, ShowModalRunsUntilAScriptedAnswerSetsTheResult) {
  TForm* main = NewForm("Главная");
  main->SetName("MainWin");
  auto* mainEdit = Add<TEdit>(main, "MainEdit");
  main->Show();
  EXPECT_EQ(Screen->ActiveForm(), main);
  EXPECT_EQ(main->ActiveControl(), mainEdit);

  TForm* dlg = NewForm("Диалог");
  dlg->SetName("Dlg");
  Wire(dlg);
  auto* edit = Add<TEdit>(dlg, "Edit");
  auto* ok = Add<TButton>(dlg, "OK");
  ok->SetModalResult(mrOk);
  bool mainWasDisabled = false;
  AnswerModal([&](TCustomForm* f) {
    mainWasDisabled = !main->Enabled();
    EXPECT_EQ(f, dlg);
    EXPECT_EQ(Screen->ActiveForm(), dlg);
    TypeText(edit, "Привет");
    Click(ok);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_TRUE(mainWasDisabled);
  EXPECT_TRUE(main->Enabled());
  EXPECT_FALSE(dlg->Visible());
  EXPECT_EQ(edit->GetText(), "Привет");
  EXPECT_EQ(Screen->ActiveForm(), main);
  EXPECT_EQ(main->ActiveControl(), mainEdit);
  EXPECT_EQ(rec->Log, (std::vector<std::string>{"show", "activate Dlg", "query", "close", "deactivate Dlg"}));
}

TEST_F(FormTest, AModalFormNobodyAnsweredFailsWithItsCaptionAndText) {
  TForm* dlg = NewForm("Вопрос пользователю");
  auto* l = Add<TLabel>(dlg, "L");
  l->SetCaption("Удалить запись?");
  try {
    dlg->ShowModal();
    ADD_FAILURE() << "ShowModal returned";
  } catch (const EModalNotAnswered& e) {
    EXPECT_NE(e.Message().find("Вопрос пользователю"), std::string::npos);
    EXPECT_NE(e.Message().find("Удалить запись?"), std::string::npos);
  }
  auto failures = TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Удалить запись?"), std::string::npos);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_FALSE(dlg->FormState().Contains(fsModal));
  // An answer that leaves the form open counts as no answer.
  AnswerModal([](TCustomForm*) {});
  EXPECT_THROW(dlg->ShowModal(), EModalNotAnswered);
  EXPECT_EQ(TakeFailures().size(), 1u);
}

TEST_F(FormTest, CloseOfAModalFormAnswersCancelAndCloseQueryCanVeto) {
  TForm* dlg = NewForm("Д");
  Wire(dlg);
  AnswerModal([](TCustomForm* f) { f->Close(); });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);

  // A refused close keeps the loop running until the next answer.
  rec->CanClose = false;
  AnswerModal([&](TCustomForm* f) { f->SetModalResult(mrYes); });
  AnswerModal([&](TCustomForm* f) {
    rec->CanClose = true;
    f->SetModalResult(mrNo);
  });
  EXPECT_EQ(dlg->ShowModal(), mrNo);

  // caNone from OnClose keeps it open too.
  rec->Action = caNone;
  AnswerModal([&](TCustomForm* f) { f->SetModalResult(mrOk); });
  AnswerModal([&](TCustomForm* f) {
    rec->Action = caHide;
    f->SetModalResult(mrAbort);
  });
  EXPECT_EQ(dlg->ShowModal(), mrAbort);
  EXPECT_THROW(
      {
        dlg->Show();
        dlg->ShowModal();
      },
      EInvalidOperation);
}

TEST_F(FormTest, CloseActionsHideFreeOrKeepTheForm) {
  struct Case {
    TCloseAction action;
    bool visible;
    bool freed;
  };
  for (Case c : {Case{caHide, false, false}, Case{caNone, true, false}, Case{caFree, false, true},
                 Case{caMinimize, true, false}}) {
    TForm* f = NewForm("Окно");
    Wire(f);
    rec->Action = c.action;
    f->Show();
    TWeakRef ref(f);
    f->Close();
    ProcessEvents();
    EXPECT_EQ(ref.Get() == nullptr, c.freed) << int(c.action);
    if (ref.Get()) {
      EXPECT_EQ(f->Visible(), c.visible) << int(c.action);
      if (c.action == caMinimize) {
        EXPECT_EQ(f->WindowState(), wsMinimized);
      }
      f->Free();
    }
  }
  // The close button of the window goes the same way.
  TForm* f = NewForm("Окно");
  Wire(f);
  rec->Action = caHide;
  f->Show();
  WidgetOf(f)->close();
  EXPECT_FALSE(f->Visible());
}

struct TMainForm : TForm {
  QOR_CLASS(TMainForm, TForm)
  explicit TMainForm(TComponent* owner) : TForm(owner, 0) {}
  TMainForm* SeenInOnCreate = nullptr;
  void DoCreate() override;
};
TMainForm* gMainRef = nullptr;
void TMainForm::DoCreate() { SeenInOnCreate = gMainRef; }

// The window manager's side of a form's state: what the model asks reaches the native window,
// what the window manager does (the user's title-bar buttons) reaches the model, and the normal
// bounds come back either way.
TEST_F(FormTest, WindowStateGoesThroughTheWindowManagerBothWays) {
  TForm* f = NewForm("Окно", 320, 200);
  f->Show();
  ProcessEvents();
  QWidget* w = WidgetOf(f);
  const TRect normal = f->BoundsRect();

  f->SetWindowState(wsMaximized);
  ProcessEvents();
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(f->Width(), w->width());
  EXPECT_GT(f->Width(), normal.Width());
  f->SetWindowState(wsNormal);
  ProcessEvents();
  EXPECT_EQ(w->windowState() & Qt::WindowMaximized, Qt::WindowStates{});
  EXPECT_EQ(f->BoundsRect(), normal);
  EXPECT_EQ(w->geometry(), QRect(normal.Left, normal.Top, normal.Width(), normal.Height()));

  // The user maximises and restores through the window manager.
  w->setWindowState(Qt::WindowMaximized);
  ProcessEvents();
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(f->Width(), w->width());
  w->setWindowState(Qt::WindowNoState);
  ProcessEvents();
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(f->BoundsRect(), normal);
  // Maximised by the user, restored by the program: the bounds before the user's maximise.
  w->setWindowState(Qt::WindowMaximized);
  ProcessEvents();
  f->SetWindowState(wsNormal);
  ProcessEvents();
  EXPECT_EQ(f->BoundsRect(), normal);
  EXPECT_EQ(w->width(), normal.Width());

  f->SetWindowState(wsMinimized);
  EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);

  // A window maximised before it has a handle opens maximised.
  TForm* g = NewForm("Второе", 300, 200);
  g->SetWindowState(wsMaximized);
  g->Show();
  ProcessEvents();
  EXPECT_TRUE(WidgetOf(g)->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(g->Width(), WidgetOf(g)->width());
}

// Title-bar buttons and the task-bar entry: one button for each border icon, none when there are
// none; "never on the task bar" is a tool window; a shown window follows a change and stays shown.
TEST_F(FormTest, BorderIconsAndTaskBarEntryReachTheWindowManager) {
  // (The toolkit adds the system menu hint to any button's.)
  const Qt::WindowFlags buttons = Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint;
  struct Case {
    const char* what;
    TBorderIcons icons;
    TFormBorderStyle border;
    bool taskBar;
    Qt::WindowFlags expectButtons;
    Qt::WindowType expectType;
  };
  const Case cases[] = {
      {"default", TBorderIcons{biSystemMenu, biMinimize, biMaximize}, fbsSizeable, true,
       Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
       Qt::Window},
      {"none", TBorderIcons{}, fbsSingle, true, {}, Qt::Window},
      {"maximise only", TBorderIcons{biMaximize}, fbsSizeable, true, Qt::WindowMaximizeButtonHint, Qt::Window},
      {"close only, off the task bar", TBorderIcons{biSystemMenu}, fbsSingle, false,
       Qt::WindowCloseButtonHint, Qt::Tool},
      {"dialog keeps no minimise or maximise", TBorderIcons{biSystemMenu, biMinimize, biMaximize}, fbsDialog, true,
       Qt::WindowCloseButtonHint, Qt::Dialog},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm(c.what);
    f->SetBorderStyle(c.border);
    f->SetBorderIcons(c.icons);
    f->SetShowInTaskBar(c.taskBar);
    f->Show();
    Qt::WindowFlags flags = WidgetOf(f)->windowFlags();
    EXPECT_EQ(flags & buttons, c.expectButtons) << c.what;
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.what;
    EXPECT_TRUE(flags & Qt::WindowTitleHint) << c.what;
    EXPECT_EQ(flags & Qt::WindowType_Mask, c.expectType) << c.what;
    f->Free();
  }

  TForm* f = NewForm("Меняется");
  f->Show();
  f->SetBorderIcons(TBorderIcons{});
  f->SetShowInTaskBar(false);
  QWidget* w = WidgetOf(f);
  EXPECT_EQ(w->windowFlags() & buttons, Qt::WindowFlags{});
  EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QString("Меняется"));
}

// The shows and hides a window's widget gets while it is watched, and the times the window
// system drew its window (when the window is watched as well).
struct TShowsAndHides : QObject {
  int Shows = 0;
  int Hides = 0;
  int Draws = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (auto* window = qobject_cast<QWindow*>(o)) {
      if (e->type() == QEvent::Expose && e->spontaneous() && window->isExposed()) ++Draws;
      return false;
    }
    if (e->type() == QEvent::Show) ++Shows;
    if (e->type() == QEvent::Hide) ++Hides;
    return false;
  }
};

// The window system unmaps a shown window behind the program's back (the window manager took a
// late withdrawal): the toolkit hears it as an expose of nothing on the window.
void LetGo(QWidget* w) {
  QExposeEvent nothing{QRegion()};
  QCoreApplication::sendEvent(w->windowHandle(), &nothing);
}

// Events processed until DONE holds or SECONDS (scaled by the time factor) pass; DONE's last word.
bool ProcessEventsUntil(const std::function<bool()>& done, long seconds) {
  const auto end = std::chrono::steady_clock::now() + ScaledSeconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The login panel becomes the browser in its own window: a frameless panel, shown, takes a frame,
// the title bar's buttons and the maximised state. Its window is never hidden on the way (the
// window manager, taking the hide after the show under load, left it unmapped: a black screen),
// and the window ends shown, drawn and framed as asked.
TEST_F(FormTest, AShownWindowTakesANewFrameWithoutBeingHidden) {
  TShowsAndHides hides;
  TForm* f = NewForm("Идентификация пользователя");
  f->SetBorderStyle(fbsNone);
  f->SetBorderIcons(TBorderIcons{});
  f->Show();
  ProcessEvents();
  QWidget* w = WidgetOf(f);
  w->installEventFilter(&hides);
  f->SetBorderStyle(fbsSizeable);
  f->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  f->SetWindowState(wsMaximized);
  ProcessEvents();
  w->removeEventFilter(&hides);
  EXPECT_EQ(hides.Hides, 0) << "the window was hidden while its frame changed";
  EXPECT_TRUE(w->isVisible());
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_TRUE(w->windowHandle()->isExposed());
  EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->windowHandle()->flags(), w->windowFlags()) << "the window system was told the new frame";
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(f->Visible());
}

// The form and the window system agree on what shows: a window hidden behind the form's back
// after its Show (the order the black screen came from) shows again at the next Show, where the
// form, holding itself shown already, used to do nothing. Hidden by the form, it stays hidden.
TEST_F(FormTest, AFormHiddenBehindItsBackShowsAgainWhenShown) {
  TForm* f = NewForm("Главная");
  f->Show();
  ProcessEvents();
  QWidget* w = WidgetOf(f);
  ASSERT_TRUE(w->isVisible());
  w->hide();
  ProcessEvents();
  ASSERT_TRUE(f->Visible());
  f->Show();
  ProcessEvents();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());
  f->Hide();
  f->Hide();
  ProcessEvents();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(f->Visible());
}

// The black screen after the login: the panel's window, drawn, then its frame changed to the
// browser's and drawn again, is let go by the window system. It shows again by itself, as the
// browser (framed, maximised), and a window let go again shows at once when the form is told to
// show. By itself it is shown again three times at most after a show of the program's, and never
// once the program hid it.
TEST_F(FormTest, AWindowTheWindowSystemLetGoShowsAgain) {
  TShowsAndHides shows;
  TForm* f = NewForm("Идентификация пользователя");
  f->SetBorderStyle(fbsNone);
  f->Show();
  QWidget* w = WidgetOf(f);
  ASSERT_TRUE(ProcessEventsUntil([&] { return w->windowHandle()->isExposed(); }, 5));
  f->SetBorderStyle(fbsSizeable);
  f->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  f->SetWindowState(wsMaximized);
  f->Show();
  ProcessEvents();
  w->installEventFilter(&shows);
  w->windowHandle()->installEventFilter(&shows);
  LetGo(w);
  EXPECT_TRUE(ProcessEventsUntil([&] { return shows.Shows == 1; }, 5)) << "the window let go stayed unmapped";
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowHandle()->isExposed());
  EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(f->WindowState(), wsMaximized);
  ProcessEventsUntil([&] { return shows.Draws > 0; }, 5);

  LetGo(w);
  f->Show();
  EXPECT_EQ(shows.Shows, 2) << "a form told to show left its window unmapped";

  // A window let go again and again is not shown for ever: three times after the program's show.
  for (int i = 0; i < 4; ++i) {
    const int draws = shows.Draws;
    ProcessEventsUntil([&] { return shows.Draws > draws; }, 5);
    LetGo(w);
    ProcessEventsUntil([&] { return shows.Shows == 3 + i; }, i < 3 ? 5 : 1);
  }
  EXPECT_EQ(shows.Shows, 5);

  f->Show();
  ProcessEvents();
  f->Hide();
  ProcessEvents();
  LetGo(w);
  EXPECT_FALSE(ProcessEventsUntil([&] { return w->isVisible(); }, 1)) << "a window the program hid came back";
  w->removeEventFilter(&shows);
  w->windowHandle()->removeEventFilter(&shows);
  EXPECT_FALSE(f->Visible());
}

// A frame change where the window stands, in each state the window can be in: a maximised or
// minimised window keeps its state and is never hidden; a minimised one the window system no
// longer draws is left minimised; a hidden one takes its frame when it is shown, with one show.
TEST_F(FormTest, AWindowTakesANewFrameInEveryState) {
  struct TCase {
    const char* Name;
    TWindowState State;
    bool Hidden;
  };
  for (const TCase& c : {TCase{"maximised", wsMaximized, false}, TCase{"minimised", wsMinimized, false},
                         TCase{"hidden", wsNormal, true}}) {
    SCOPED_TRACE(c.Name);
    TShowsAndHides shows;
    TForm* f = NewForm("Дерево");
    f->Show();
    f->SetWindowState(c.State);
    if (c.Hidden) f->Hide();
    ProcessEvents();
    QWidget* w = WidgetOf(f);
    w->installEventFilter(&shows);
    for (TFormBorderStyle style : {fbsNone, fbsSizeable}) {
      f->SetBorderStyle(style);
      ProcessEvents();
      EXPECT_EQ(bool(w->windowFlags() & Qt::FramelessWindowHint), style == fbsNone);
      // A hidden window's frame reaches the window system with its next show (below).
      if (!c.Hidden) {
        EXPECT_EQ(w->windowHandle()->flags(), w->windowFlags());
      }
    }
    EXPECT_EQ(shows.Hides, 0);
    EXPECT_EQ(f->WindowState(), c.State);
    EXPECT_EQ(w->isVisible(), !c.Hidden);
    if (c.State == wsMinimized) {
      LetGo(w);
      EXPECT_FALSE(ProcessEventsUntil([&] { return shows.Shows > 0; }, 1)) << "a minimised window was shown";
      EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
    }
    if (c.Hidden) {
      f->Show();
      ProcessEvents();
      EXPECT_EQ(shows.Shows, 1);
      EXPECT_TRUE(w->isVisible());
      EXPECT_TRUE(w->windowHandle()->isExposed());
      EXPECT_EQ(w->windowHandle()->flags(), w->windowFlags()) << "the window system was told the new frame";
    }
    w->removeEventFilter(&shows);
    f->Free();
    ProcessEvents();
  }
}

// Help opens the help file with the desktop's opener: a relative name is in the program's
// folder; a missing file or none set opens nothing.
TEST_F(FormTest, HelpOpensAnExistingHelpFileWithTheDesktopsOpener) {
  TRecordingLauncher launcher;
  const std::string dir = ExtractFilePath(ExpandFileName(Application->ExeName()));
  const std::string file = dir + "qor-help-test.html";
  {
    std::ofstream(file) << "<p>Справка</p>";
  }
  const std::string saved = Application->HelpFile;
  struct Case {
    std::string helpFile;
    bool opens;
    std::string opened;
  };
  const Case cases[] = {
      {"qor-help-test.html", true, file},
      {file, true, file},
      {"no-such-help.html", false, ""},
      {dir + "no-such-help.html", false, ""},
      {"", false, ""},
      {dir, false, ""},  // a folder is no help file
  };
  for (const Case& c : cases) {
    launcher.Opened.clear();
    Application->HelpFile = c.helpFile;
    EXPECT_EQ(Application->HelpContext(0), c.opens) << c.helpFile;
    EXPECT_EQ(launcher.Opened, c.opens ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
        << c.helpFile;
  }
  Application->HelpFile = saved;
  std::remove(file.c_str());
}

TEST_F(FormTest, CreateFormSetsTheReferenceFirstAndTheFirstFormIsMain) {
  static bool reg = false;
  if (!reg) {
    reg = true;
    DefineClass<TMainForm>();
  }
  Application->CreateForm(gMainRef);
  ASSERT_NE(gMainRef, nullptr);
  EXPECT_EQ(gMainRef->SeenInOnCreate, gMainRef);
  EXPECT_EQ(Application->MainForm(), gMainRef);
  TForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), gMainRef);
  EXPECT_EQ(Screen->FormCount(), 2);
  gMainRef->SetName("MainWin");
  EXPECT_EQ(FindGlobalComponent("mainwin"), gMainRef);
  // Closing the main form ends the loop.
  gMainRef->Show();
  gMainRef->Close();
  EXPECT_TRUE(Application->Terminated());
  gMainRef = nullptr;
  EXPECT_THROW(Application->CreateForm(TFont::StaticClass(), static_cast<TComponent**>(nullptr)), EInvalidCast);
}

TEST_F(FormTest, DataModulesHoldNonVisualComponentsAndAreFoundByName) {
  auto* dm = New<TDataModule>(Application, 0);
  dm->SetName("MainDM");
  EXPECT_EQ(Screen->DataModuleCount(), 1);
  EXPECT_EQ(FindGlobalComponent("MainDM"), dm);
  auto* t = New<TTimer>(dm);
  EXPECT_EQ(t->Owner(), dm);
  EXPECT_THROW(New<TPanel>(dm), EComponentError);
  dm->Free();
  EXPECT_EQ(Screen->DataModuleCount(), 0);
}

// A form writes its controls (nested as they sit, in the order they were made) and its non-visual
// components; read back, the copy writes the same text.
TEST_F(FormTest, AFormIsWrittenWithItsControlsAndReadBackEqual) {
  auto* form = New<TForm>(Application, 0);
  form->SetName("Card");
  auto* outer = New<TPanel>(form);
  outer->SetName("Outer");
  outer->SetParent(form);
  auto* title = New<TLabel>(form);
  title->SetName("Title");
  title->SetParent(form);
  title->SetCaption("Заголовок");
  auto* inner = New<TPanel>(form);
  inner->SetName("Inner");
  inner->SetParent(outer);
  auto* edit = New<TEdit>(form);
  edit->SetName("Edit1");
  edit->SetParent(inner);
  edit->SetText("текст");
  edit->SetAutoSize(false);  // its height then stays as written
  auto* timer = New<TTimer>(form);
  timer->SetName("Ticker");
  auto* first = New<TButton>(form);
  first->SetName("Ok");
  first->SetParent(inner);
  inner->SetLeft(7);

  const std::string text = WriteComponentToText(form);
  std::vector<std::string> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("object ") != std::string::npos) objects.push_back(line);
  }
  EXPECT_EQ(objects, (std::vector<std::string>{"object Card: TForm", "  object Outer: TPanel", "    object Inner: TPanel",
                                               "      object Edit1: TEdit", "      object Ok: TButton",
                                               "  object Title: TLabel", "  object Ticker: TTimer"}))
      << text;

  form->Free();  // the copy takes its name
  auto* copy = New<TForm>(Application, 0);
  ReadComponentFromText(text, copy);
  EXPECT_EQ(WriteComponentToText(copy), text);
  auto* edit2 = Cast<TEdit>(copy->FindComponent("Edit1"));
  ASSERT_NE(edit2, nullptr);
  EXPECT_EQ(edit2->Parent(), copy->FindComponent("Inner"));
  EXPECT_EQ(edit2->GetText(), "текст");
  EXPECT_EQ(Cast<TPanel>(copy->FindComponent("Inner"))->Parent(), copy->FindComponent("Outer"));
  EXPECT_NE(copy->FindComponent("Ticker"), nullptr);
  copy->Free();
}

}  // namespace
}  // namespace qor::test
