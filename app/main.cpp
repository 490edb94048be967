// The program's entry: the units start in dependency order, then the image-list module, the main
// data module and the main window with its login panel; the event loop runs until the window
// closes. With QOR_STARTUP_TRACE set the program writes the monotonic time of each start-up step
// to the standard error and ends after the login panel's first paint (the start-up benchmark).

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/qormessages.h"
#include "core/qorparam.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/widgets.h"
#include "shell/qorbrowf.h"
#include "shell/qorshellinit.h"

namespace {

bool Tracing = false;

void Trace(const char* Step) {
  if (!Tracing) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "qor-startup %s %lld\n", Step, static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
}

// Notes the first paint of a window once the paint pass it starts is done (the window's widgets
// paint together), and ends the traced run there.
class TFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* Obj, QEvent* E) override {
    if (!FDone && E->type() == QEvent::Paint && Obj->isWidgetType() && static_cast<QWidget*>(Obj)->isVisible()) {
      FDone = true;
      QTimer::singleShot(0, qApp, [] {
        Trace("painted");
        qor::Application->Terminate();
      });
    }
    return false;
  }

 private:
  bool FDone = false;
};

}  // namespace

int main(int argc, char** argv) {
  Tracing = std::getenv("QOR_STARTUP_TRACE") != nullptr;
  Trace("main");
  qor::SetUpMemoryManager();
  QApplication app(argc, argv);
  Trace("toolkit");
  qor::SetCommandLine(argc, argv);
  qor::ProtectProcess(argc, argv);
  // The graphics backend before the units: the grid unit draws its glyphs as it starts.
  qor::InitQtGraphics();
  qor::InitShellUnits();
  qor::InitWidgetsUnit();
  qor::InitQtBackend();
  qor::InitQtExecutors();
  Trace("units");
  TFirstPaint firstPaint;
  if (Tracing) app.installEventFilter(&firstPaint);
  // The main window makes the options form and reads the command line as it is constructed.
  const int rc = qor::StartMainWindow(qor::TBrowForm::StaticClass(), Trace);
  if (rc == 0) qor::Application->Run();
  qor::StopProgram();
  qor::DoneShellUnits();
  return rc;
}
