// The program's entry: the units start in dependency order, then the image-list module, the main
// data module and the main window with its login panel; the event loop runs until the window
// closes. With QOR_STARTUP_TRACE set the program writes the monotonic time of each start-up step
// to the standard error and ends after the login panel's first paint (the start-up benchmark).

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/startuptrace.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/pgdriver.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/widgets.h"
#include "shell/qorbrowf.h"
#include "shell/qormainf.h"
#include "shell/qorshellinit.h"

namespace {

bool Tracing = false;

void Trace(const char* Step) {
  if (Tracing) qor::startuptrace::Mark(Step);
}

// The kind the login will detect in the text (Oracle's name wins, as there).
bool ConnectsToPostgres(const std::string& ConnText) {
  const std::string s = qor::UpperCase(ConnText);
  return s.find("ORACLE") == std::string::npos && s.find("POSTGRES") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  Tracing = std::getenv("QOR_STARTUP_TRACE") != nullptr;
  Trace("main");
  qor::SetUpMemoryManager();
  // Before any thread: the environment is changed.
  qor::GivenLoginPassword = qor::TakePasswordFromEnvironment();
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
  // After the login panel's first paint the PostgreSQL client library loads on a thread of its own
  // while the user types: the login finds it loaded. A traced run ends there instead.
  qor::startuptrace::TFirstPaint firstPaint([] {
    if (Tracing)
      qor::Application->Terminate();
    else if (ConnectsToPostgres(qor::LoginConnectionText))
      qor::PreloadPgClientLibrary();
  });
  app.installEventFilter(&firstPaint);
  // The main window makes the options form and reads the command line as it is constructed.
  const int rc = qor::StartMainWindow(qor::TBrowForm::StaticClass(), Trace);
  if (rc == 0) qor::Application->Run();
  qor::StopProgram();
  qor::DoneShellUnits();
  return rc;
}
