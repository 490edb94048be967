// The program's entry: the units start in dependency order, then the image-list module and the main
// data module; the main window with its login panel joins here when it is written.

#include <QApplication>
#include <cstdio>

#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/widgets.h"
#include "shell/qorshellinit.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  QApplication app(argc, argv);
  qor::SetCommandLine(argc, argv);
  // The graphics backend before the units: the grid unit draws its glyphs as it starts.
  qor::InitQtGraphics();
  qor::InitShellUnits();
  qor::InitWidgetsUnit();
  qor::InitQtBackend();
  qor::InitQtExecutors();
  int rc = 0;
  try {
    qor::StartProgram();
    std::fprintf(stderr,
                 "qor: запуск дошёл до модулей данных; главного окна со входом в систему в этой сборке ещё нет\n");
  } catch (const qor::Exception& e) {
    std::fprintf(stderr, "qor: %s\n", e.Message().c_str());
    rc = 1;
  }
  qor::StopProgram();
  qor::DoneShellUnits();
  return rc;
}
