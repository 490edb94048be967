#pragma once
// The start of a benchmark program that paints: the allocator set up as the program sets it up,
// then an offscreen QApplication with the tests' font, the units the program needs and the test
// application, so that every figure is taken the same way and needs no environment variables.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QFont>

#include "platform/rtl/memory.h"
#include "platform/widgets/qt/testing.h"

namespace qor::bench {

// doneUnits runs after the benchmarks, while the application still stands.
template <typename Init, typename Done>
int RunPaintingBenchmarks(int argc, char** argv, Init&& initUnits, Done&& doneUnits) {
  SetUpMemoryManager();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("DejaVu Sans", 9));
  initUnits();
  testing::StartTestApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  doneUnits();
  return 0;
}

template <typename Init>
int RunPaintingBenchmarks(int argc, char** argv, Init&& initUnits) {
  return RunPaintingBenchmarks(argc, argv, initUnits, [] {});
}

}  // namespace qor::bench
