// The report run's own windows on real widgets: the run log (colours, the newest line in view,
// pauses answered by a key, STOP held modally, closing stops the run) and the build progress
// window (its delay, texts and part numbers, "Прервать"). Grabs go to grabs/.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/richmemo.h"
#include "platform/widgets/stdctrls.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_rfform.h"
#include "reports/language/qordalvo_run.h"
#include "reports/output/qordalvo_progress.h"
#include "data/qorzeos.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

using namespace qor::testing;

// The test clock, moved Step ms at every reading; the hooks see each reading and each sleep (the
// pauses sleep, the build's progress calls read the clock), never from inside themselves.
struct TSteppingClock : TTestClock {
  std::uint64_t Step = 0;
  std::function<void()> OnTick, OnSleep;
  bool In = false;
  TSteppingClock() : TTestClock(TestClock().Ticks()) { SetClock(this); }
  ~TSteppingClock() override { SetClock(&TestClock()); }
  std::uint64_t Ticks() override {
    if (!In) {
      In = true;
      if (Step) Advance(Step);
      if (OnTick) OnTick();
      In = false;
    }
    return TTestClock::Ticks();
  }
  void Sleep(std::uint32_t ms) override {
    TTestClock::Sleep(ms);
    if (In) return;
    In = true;
    if (OnSleep) OnSleep();
    else AnswerUnexpectedWait();
    In = false;
  }
  // A wait the test did not plan for (a run that failed) fails the test with the log and ends.
  void AnswerUnexpectedWait();
};

TRFForm* LogForm() {
  auto* host = CurrentRF ? dynamic_cast<TRFWindowHost*>(CurrentRF->Host()) : nullptr;
  return host ? host->Form() : nullptr;
}

// The host's message handler of a run: every run-log message, in order.
class TMessageSink : public TComponent {
  QOR_CLASS(TMessageSink, TComponent)
 public:
  using TComponent::TComponent;
  std::vector<std::string> Messages;
  void Mes(const std::string& m) { Messages.push_back(m); }
};

void TSteppingClock::AnswerUnexpectedWait() {
  TRFForm* f = LogForm();
  ADD_FAILURE() << "the run waits for a key: " << (f ? f->reMes->GetText() : std::string("(no window)"));
  if (f) PressKey(f, VK_SPACE, {}, std::string(" "));
}

struct TRun {
  TAutoFree<TMessageSink> Sink{New<TMessageSink>(nullptr)};
  bool Ok = false;
  TRun() {
    static bool defined = false;
    if (!defined) DefineClass<TMessageSink>().Method("Mes", &TMessageSink::Mes);
    defined = true;
  }
  void Run(const std::string& script) {
    TReports* reports = nullptr;
    Ok = RunDalvoScriptText(ToDStr(script), reports, TOnDalvoMessage(MethodOf(Sink.get(), "Mes")));
    if (reports) reports->Free();
  }
  bool Said(const std::string& text) const {
    for (const std::string& m : Sink->Messages)
      if (m == text) return true;
    return false;
  }
};

// A click the loop delivers, as a user's click comes: while a statement waits, only the wait's own
// passes of the loop deliver anything (and a click from elsewhere would not be the user's).
void ClickThroughLoop(TControl* control) {
  TWeakRef alive(control);
  QTimer::singleShot(0, [alive] {
    if (auto* c = static_cast<TControl*>(static_cast<TObject*>(alive.Get()))) Click(c);
  });
}

// Pixels of a grab near a colour ($00BBGGRR).
int PixelsNear(const QImage& image, TColor color, int tolerance = 40) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
          std::abs(c.blue() - b) <= tolerance)
        ++n;
    }
  return n;
}

// ---- the run log

// A failing run with many lines and a list of variables: the error is red, the names blue, the
// values fuchsia, the rest navy, and the newest line is in view while the run waits for the key
// that closes it.
TEST(RunLogWindow, ShowsTheRunsLinesInTheirColoursWithTheNewestInView) {
  std::string script = "-Showing Mes ";
  for (int i = 1; i <= 40; ++i) script += "-Mes \"Строка журнала " + std::to_string(i) + "\" ";
  script += "-Def ИМЯ,Значение -ListVars -Nokey";
  TSteppingClock clock;
  bool looked = false;
  clock.OnSleep = [&] {
    TRFForm* f = LogForm();
    ASSERT_NE(f, nullptr);
    if (looked) return;
    looked = true;
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->FormStyle(), fsStayOnTop);
    EXPECT_TRUE(f->KeyPreview());
    EXPECT_EQ(f->Position(), poScreenCenter);
    EXPECT_TRUE(f->reMes->ReadOnly());
    EXPECT_EQ(f->reMes->BorderStyle(), bsNone);
    EXPECT_EQ(f->reMes->Font()->Color(), clNavy);
    // The model's runs: the error red, the name blue and the value fuchsia.
    const std::string text = f->reMes->GetText();
    auto colourOf = [&](const std::string& piece) {
      const std::size_t at = text.find(piece);
      return at == std::string::npos ? TColor(-1) : f->reMes->ColorAt(int(Length(text.substr(0, at))));
    };
    EXPECT_EQ(colourOf("Неизвестный ключ"), clRed);
    EXPECT_EQ(colourOf("ИМЯ"), clBlue);
    EXPECT_EQ(colourOf("Значение"), clFuchsia);
    EXPECT_EQ(colourOf("Строка журнала 40"), clDefault);
    EXPECT_NE(text.find("ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ..."), std::string::npos);
    // The newest line is in view: the log is scrolled to its end.
    ProcessEvents();
    auto* bar = static_cast<QScrollBar*>(NativeScrollBar(f->reMes, 1));
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QImage image = GrabForm(f);
    EXPECT_TRUE(SaveFormImage(f, "grabs/dalvo_runlog.png"));
    EXPECT_GT(PixelsNear(image, clRed), 20);
    EXPECT_GT(PixelsNear(image, clBlue), 20);
    EXPECT_GT(PixelsNear(image, clFuchsia), 20);
    EXPECT_GT(PixelsNear(image, clNavy), 20);
    PressKey(f, 'Q', {}, std::string("q"));
  };
  TRun run;
  run.Run(script);
  EXPECT_TRUE(looked);
  EXPECT_FALSE(run.Ok);
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
}

// PAUSE waits in the shown window until a key is pressed in it.
TEST(RunLogWindow, APauseEndsWithAKeyPressedInTheWindow) {
  TSteppingClock clock;
  int waits = 0;
  clock.OnSleep = [&] {
    if (++waits < 3) return;  // the user thinks for a while
    TRFForm* f = LogForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Visible());
    PressKey(f, VK_SPACE, {}, std::string(" "));
  };
  TRun run;
  run.Run("-Showing Mes -Mes Сначала -Pause -Mes Потом");
  EXPECT_TRUE(run.Ok);
  EXPECT_EQ(waits, 3);
  EXPECT_TRUE(run.Said("Потом"));
  ResetApplication();
}

// STOP holds the window modally: a key does not end it, closing it does, and the run goes on.
TEST(RunLogWindow, StopHoldsTheWindowModallyUntilItIsClosed) {
  TRun run;
  bool answered = false;
  AnswerModal([&](TCustomForm* f) {
    answered = true;
    EXPECT_TRUE(dynamic_cast<TRFForm*>(f) != nullptr);
    EXPECT_TRUE(run.Said("До остановки"));
    EXPECT_FALSE(run.Said("После остановки"));
    PressKey(f, VK_SPACE, {}, std::string(" "));
    ProcessEvents();
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Close();
  });
  run.Run("-Showing Mes -Mes \"До остановки\" -Stop -Mes \"После остановки\"");
  EXPECT_TRUE(answered);
  EXPECT_TRUE(run.Ok);
  EXPECT_TRUE(run.Said("После остановки"));
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
}

// Closing the window while the run goes on leaves it open, stops the run after the current key
// and marks the run failed.
TEST(RunLogWindow, ClosingTheWindowStopsTheRun) {
  TSteppingClock clock;
  bool closed = false;
  clock.OnSleep = [&] {
    if (closed) return;
    closed = true;
    TRFForm* f = LogForm();
    ASSERT_NE(f, nullptr);
    f->Close();
    EXPECT_TRUE(f->Visible());
  };
  TRun run;
  run.Run("-Showing Mes -Mes Первый -Pause -Mes Второй");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(run.Ok);
  EXPECT_TRUE(run.Said("Первый"));
  EXPECT_FALSE(run.Said("Второй"));
  ResetApplication();
}

// After a failed run the window waits for a key; closing it then closes it and ends the wait.
TEST(RunLogWindow, ClosingTheWindowAfterAFailedRunEndsItsWait) {
  TSteppingClock clock;
  int waits = 0;
  clock.OnSleep = [&] {
    TRFForm* f = LogForm();
    ASSERT_NE(f, nullptr);
    if (++waits == 1) {
      EXPECT_NE(f->reMes->GetText().find("ПАУЗА"), std::string::npos);
      f->Close();
      EXPECT_FALSE(f->Visible());
    } else if (waits > 3) {
      PressKey(f, VK_SPACE, {}, std::string(" "));  // never reached unless the wait outlives the window
    }
  };
  TRun run;
  run.Run("-Showing Mes -Mes Начало -Nokey");
  EXPECT_FALSE(run.Ok);
  EXPECT_EQ(waits, 1);
  ResetApplication();
}

// ---- the progress window

// A folder of the test's own as the temporary folder and the user's runtime folder: the report
// folder and the spools land there.
struct TOwnTemp {
  std::string Path, OldTemp, OldRuntime;
  bool HadTemp = false, HadRuntime = false;
  TOwnTemp() {
    std::string t = IncludeTrailingPathDelimiter(GetTempDir()) + "prg-test-XXXXXX";
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    Path = t;
    if (const char* v = getenv("TEMP")) HadTemp = true, OldTemp = v;
    if (const char* v = getenv("XDG_RUNTIME_DIR")) HadRuntime = true, OldRuntime = v;
    setenv("TEMP", Path.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", Path.c_str(), 1);
  }
  ~TOwnTemp() {
    if (HadTemp) setenv("TEMP", OldTemp.c_str(), 1);
    else unsetenv("TEMP");
    if (HadRuntime) setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    DeleteTree(Path, "*", "*", true);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Path))
      if (e.is_regular_file()) r.push_back(e.path().filename().string());
    return r;
  }
};

std::string Rows(const char* field, int count) {
  std::string s = "-RepQ \"\" Fields \"" + std::string(field) + ",N I\" ";
  for (int i = 0; i < count; ++i) s += "Vals \"g" + std::to_string(i / 50) + "," + std::to_string(i) + "\" ";
  return s;
}

struct TSeen {
  std::vector<std::string> States;  // each caption once, in order
  std::set<std::string> Percents, Elapsed;
  std::uint64_t FirstShown = 0;
  void Note(const TDalvoProgressFrame* f) {
    const std::string s = f->lbState->Caption();
    if (States.empty() || States.back() != s) States.push_back(s);
    Percents.insert(f->lbProc->Caption());
    Elapsed.insert(f->lbAlready->Caption());
  }
  bool Saw(const std::string& state) const {
    for (const std::string& s : States)
      if (s == state) return true;
    return false;
  }
};

// A two-part report built slowly: the window comes after its delay, names the stage and, in a
// composite report, the part; the times are whole seconds; it goes with the build.
TEST(BuildProgressWindow, AppearsAfterItsDelayWithTheStageAndThePart) {
  TOwnTemp temp;
  TSteppingClock clock;
  clock.Step = 10;
  TSeen seen;
  bool grabbed = false;
  clock.OnTick = [&] {
    TRF* rf = CurrentRF;
    if (!rf || !rf->Progress.Window || !rf->Progress.Window->Visible()) return;
    if (!seen.FirstShown) seen.FirstShown = clock.TTestClock::Ticks() - rf->Progress.BuildStart;
    seen.Note(rf->Progress.Frame);
    if (!grabbed && rf->Progress.Frame->lbState->Caption() == "Построение отчета (часть 2)") {
      grabbed = true;
      EXPECT_EQ(rf->Progress.Window->Caption(), "Прогресс построения");
      EXPECT_TRUE(SaveFormImage(rf->Progress.Window, "grabs/dalvo_progress.png"));
    }
  };
  TRun run;
  run.Run("-RepFormat Text -Progress 2 " + Rows("G", 300) +
          "-GroupBy A.G Continue NextPart Tail -RepNew " + Rows("H", 600) + "-RepBuild");
  EXPECT_TRUE(run.Ok);
  EXPECT_TRUE(grabbed);
  EXPECT_GE(seen.FirstShown, 2000u);
  EXPECT_TRUE(seen.Saw("Построение отчета (часть 1)")) << seen.States.size();
  EXPECT_TRUE(seen.Saw("Построение отчета (часть 2)"));
  // The build started with the first part's prepare, before the second part was described.
  EXPECT_GT(seen.Elapsed.size(), 1u);
  for (const std::string& e : seen.Elapsed) EXPECT_TRUE(e.ends_with(" сек")) << e;
  for (const std::string& p : seen.Percents) EXPECT_EQ(p.back(), '%') << p;
  EXPECT_GT(seen.Percents.size(), 1u);
  // The window went with the build.
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_NE(Screen->Forms(i)->Caption(), "Прогресс построения");
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
}

// One part: the stage without a part number. HTML previews first when the preview collects what
// the build shows (here the group heads' totals); a plain list reads its records once.
TEST(BuildProgressWindow, AOnePartReportShowsTheStageAlone) {
  const struct {
    std::string Keys;
    std::vector<std::string> States;
  } cases[] = {
      {"-GroupBy A.G Head ShowTotal -Total A.N Sum ", {"Предварительный просмотр отчета", "Построение отчета"}},
      {"", {"Построение отчета"}},
  };
  for (const auto& c : cases) {
    TOwnTemp temp;
    TSteppingClock clock;
    clock.Step = 10;
    TSeen seen;
    clock.OnTick = [&] {
      if (CurrentRF && CurrentRF->Progress.Frame) seen.Note(CurrentRF->Progress.Frame);
    };
    TRun run;
    run.Run("-RepFormat HTML -Progress 0 " + Rows("G", 400) + c.Keys + "-RepBuild");
    EXPECT_TRUE(run.Ok) << c.Keys;
    EXPECT_EQ(seen.States, c.States) << c.Keys;
    ResetApplication();
  }
}

// A build shorter than the delay never makes the window.
TEST(BuildProgressWindow, AShortBuildNeverShowsIt) {
  TOwnTemp temp;
  TSteppingClock clock;
  clock.Step = 1;
  bool made = false;
  clock.OnTick = [&] { made = made || (CurrentRF && CurrentRF->Progress.Window); };
  TRun run;
  run.Run("-RepFormat Text " + Rows("G", 300) + "-RepBuild");
  EXPECT_TRUE(run.Ok);
  EXPECT_FALSE(made);
  ResetApplication();
}

// "Прервать" ends the run as failed; neither the report file nor a spool is left, and no box
// asks anything.
TEST(BuildProgressWindow, BreakEndsTheRunAsFailedWithoutFiles) {
  TOwnTemp temp;
  TSteppingClock clock;
  clock.Step = 5;
  bool pressed = false;
  int rowsAfter = 0;
  clock.OnTick = [&] {
    TRF* rf = CurrentRF;
    if (!rf) return;
    if (pressed) {
      ++rowsAfter;
      return;
    }
    if (!rf->Progress.Window || !rf->Progress.Window->Visible()) return;
    pressed = true;
    Click(rf->Progress.Frame->butBreak);
  };
  TRun run;
  run.Run("-RepFormat Text -Progress 1 " + Rows("G", 2000) + "-RepBuild -Mes Дальше");
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(run.Ok);
  EXPECT_FALSE(run.Said("Дальше"));
  EXPECT_TRUE(temp.Files().empty()) << temp.Files()[0];
  EXPECT_LT(rowsAfter, 200);
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
}

// A report query that waits longer than the progress delay shows the progress window with the
// query's time, repainted while it waits; "Прервать" cancels the statement on the server and ends
// the run as failed, and the window goes. On the test cluster, as a demo user.
TEST(BuildProgressWindow, ALongQueryShowsTheWindowAndBreakCancelsIt) {
  TSqlConnectParams params;
  QOR_REQUIRE_PG(params);
  TDBKind saved = dbkUnknown;
  test::TAliasListOwner* owner = test::LoadDemoSetup(params, saved, {}, "petrov");
  TOwnTemp temp;
  TSteppingClock clock;
  clock.Step = 400;  // each ask of the wait is some 400 ms on
  std::set<std::string> elapsed;
  bool grabbed = false, pressed = false;
  int paints = 0;
  clock.OnTick = [&] {
    TRF* rf = CurrentRF;
    if (!rf || pressed || !rf->Progress.Window || !rf->Progress.Window->Visible()) return;
    TDalvoProgressFrame* f = rf->Progress.Frame;
    EXPECT_EQ(f->lbState->Caption(), "Выполнение запроса");
    elapsed.insert(f->lbAlready->Caption());
    // The window is repainted at every ask of the wait: its time moves on.
    if (++paints < 5) return;
    if (!grabbed) grabbed = SaveFormImage(rf->Progress.Window, "grabs/dalvo_query_progress.png");
    pressed = true;
    ClickThroughLoop(f->butBreak);
  };
  TRun run;
  run.Run("-Progress 0 -RepQ \"SELECT pg_sleep(20) IS NULL AS x\" -Def After,1 -Mes Дальше");
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(grabbed);
  EXPECT_GT(elapsed.size(), 1u);
  EXPECT_FALSE(run.Ok);
  EXPECT_FALSE(run.Said("Дальше"));
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_NE(Screen->Forms(i)->Caption(), "Прогресс построения");
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
  test::UnloadDemoSetup(owner, saved);
}

// What the program's other windows and timers did while a report's query waited.
class TWaitProbe : public TComponent {
  QOR_CLASS(TWaitProbe, TComponent)
 public:
  using TComponent::TComponent;
  std::string ConnectionText;
  int Clicks = 0, Paints = 0, TimersInWait = 0;
  std::vector<std::string> TimerResults;  // "ok" or the refusal, one per firing
  void Clicked(TObject*) { ++Clicks; }
  void Painted(TObject*) { ++Paints; }
  // As the program's refresh and save timers do: a statement on the report's connection.
  void Tick(TObject*) {
    if (StatementWaits() > 0) ++TimersInWait;
    try {
      GetZConnection(ConnectionText)->ExecuteDirect("select 1");
      TimerResults.push_back("ok");
    } catch (const Exception& e) {
      TimerResults.push_back(e.Message());
    }
  }
};

// While a report's query waits, the program repaints from the start, but only the progress window
// hears the user: a click in the main window is dropped, and the refresh timer that would run a
// statement on the same connection fires after the query, not inside it. The window with
// "Выполнение запроса" comes after the progress delay (3 seconds of the test clock); "Прервать" ends
// the wait. On the test cluster, as a demo user.
TEST(BuildProgressWindow, AQueryThatWaitsHoldsTheProgramButItsProgressWindow) {
  TSqlConnectParams params;
  QOR_REQUIRE_PG(params);
  TDBKind saved = dbkUnknown;
  test::TAliasListOwner* owner = test::LoadDemoSetup(params, saved, {}, "petrov");
  static bool defined = false;
  if (!defined)
    DefineClass<TWaitProbe>()
        .Method("Clicked", &TWaitProbe::Clicked)
        .Method("Painted", &TWaitProbe::Painted)
        .Method("Tick", &TWaitProbe::Tick);
  defined = true;
  TAutoFree<TWaitProbe> probe(New<TWaitProbe>(nullptr));
  probe->ConnectionText = test::PgUserConnectionText(params, "petrov");
  ASSERT_TRUE(IsZConnectionCached(probe->ConnectionText));
  // The application frees it with the other forms.
  auto* main = New<TForm>(Application, 0);
  main->SetCaption("Главная");
  main->SetBounds(50, 50, 300, 200);
  auto* button = New<TButton>(main);
  button->SetParent(main);
  button->OnClick = TNotifyEvent(MethodOf(probe.get(), "Clicked"));
  auto* box = New<TPaintBox>(main);
  box->SetParent(main);
  box->SetBounds(0, 40, 100, 100);
  box->OnPaint = TNotifyEvent(MethodOf(probe.get(), "Painted"));
  auto* timer = New<TTimer>(main);
  timer->SetInterval(1000);
  timer->SetOnTimer(TNotifyEvent(MethodOf(probe.get(), "Tick")));
  main->Show();
  ProcessEvents();

  TOwnTemp temp;
  TSteppingClock clock;
  clock.Step = 400;
  int paintsAtWaitStart = -1, paintsWithoutWindow = -1;
  bool windowSeen = false, clicked = false;
  std::string firstElapsed;
  bool pressed = false;
  clock.OnTick = [&] {
    TRF* rf = CurrentRF;
    if (!rf || pressed || StatementWaits() == 0) return;
    if (!rf->Progress.Window || !rf->Progress.Window->Visible()) {
      if (!clicked) {
        // The user clicks the main window (a button repaints its window at once when it hears one).
        clicked = true;
        Click(button);
      } else if (paintsAtWaitStart < 0) {
        paintsAtWaitStart = probe->Paints;
      } else {
        paintsWithoutWindow = probe->Paints;
      }
      // The main window needs a repaint.
      box->Invalidate();
      return;
    }
    if (!windowSeen) {
      windowSeen = true;
      firstElapsed = rf->Progress.Frame->lbAlready->Caption();
      EXPECT_EQ(rf->Progress.Frame->lbState->Caption(), "Выполнение запроса");
      return;
    }
    pressed = true;
    ClickThroughLoop(rf->Progress.Frame->butBreak);
  };
  TRun run;
  run.Run("-Progress 3 -RepQ \"SELECT pg_sleep(30) IS NULL AS x\" -Def After,1 -Mes Дальше");
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(run.Ok);
  // Shown at the first ask past the delay (the clock moves some hundreds of ms an ask), not before.
  EXPECT_TRUE(firstElapsed == "3 сек" || firstElapsed == "4 сек") << firstElapsed;
  EXPECT_GT(paintsWithoutWindow, paintsAtWaitStart) << "nothing repainted before the progress window came";
  EXPECT_EQ(probe->Clicks, 0);
  EXPECT_EQ(probe->TimersInWait, 0);
  // The timers held by the wait fire once the loop runs after it, on a free connection.
  ProcessEvents();
  EXPECT_FALSE(probe->TimerResults.empty());
  for (const std::string& r : probe->TimerResults) EXPECT_EQ(r, "ok");
  EXPECT_TRUE(TakeFailures().empty());
  ResetApplication();
  test::UnloadDemoSetup(owner, saved);
}

}  // namespace
}  // namespace qor
