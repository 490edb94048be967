// The start of every benchmark program: the allocator set up as the program sets it up, so that
// no figure needs environment variables.
#include <benchmark/benchmark.h>

#include "platform/rtl/memory.h"

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
