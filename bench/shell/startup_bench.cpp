// The program's start-up up to the main data module: the unit initialisations (once a process, so
// timed as the program runs them, before anything else) and the image-list and main data modules.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>

#include "platform/rtl/memory.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qormaindm.h"
#include "shell/qormdm.h"
#include "shell/qorshellinit.h"

namespace qor {
namespace {

double UnitSeconds = 0;

void BM_UnitInitialisations(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(UnitSeconds);
}
BENCHMARK(BM_UnitInitialisations)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImageListModule(benchmark::State& state) {
  for (auto _ : state) {
    Application->CreateForm(QORMainDM);
    QORMainDM->Free();
  }
}
BENCHMARK(BM_ImageListModule)->Unit(benchmark::kMillisecond);

void BM_MainDataModule(benchmark::State& state) {
  Application->CreateForm(QORMainDM);
  for (auto _ : state) {
    Application->CreateForm(MainDM);
    MainDM->Free();
  }
  QORMainDM->Free();
}
BENCHMARK(BM_MainDataModule)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::InitQtGraphics();
  const auto t0 = std::chrono::steady_clock::now();
  qor::InitShellUnits();
  qor::UnitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  qor::testing::StartTestApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qor::DoneShellUnits();
  return 0;
}
