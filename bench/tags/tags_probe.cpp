// What object tags cost, measured by a program small enough to build unchanged against an older
// tree of the class library, so two builds are compared side by side:
//
//   tags_probe memory main|thread|buffers   resident memory (MB) after a million small objects are
//                                           made and then freed: on the main thread, on a new
//                                           thread, or with a 1 MB buffer kept after every 10,000
//                                           objects (100 MB among them, freed before the
//                                           figure is taken)
//   tags_probe cost [rounds]                StoreDelete (1,000 objects stored in a TList and deleted)
//                                           and MakeFree (1,000 small objects made and freed), run
//                                           under callgrind for their instructions:
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/bench/bench/tags/tags_probe cost
//   callgrind_annotate --inclusive=yes cg.out | grep -E 'StoreDelete|MakeFree'
//
//   tags_probe time [benchmark flags]       the same two, timed by Google Benchmark (per 1,000)
//   tags_probe alive                        resident memory (MB) while a million small objects live
//   tags_probe cycle N [objects]            N small objects made, then all freed, over and over
//                                           until that many objects (20 million unless given) have
//                                           lived: under perf stat for CPU time and page faults,
//
//   taskset -c 3 perf stat -e task-clock,page-faults build/rel/bench/tags/tags_probe cycle 1000000
//
// The allocator keeps glibc's defaults here (the program's own settings keep freed memory for reuse)
// but for its small-block bins, whose blocks would never join their neighbours, and gives back what
// it holds free before the figure is taken (malloc_trim): what is left is the program and what the
// tags keep.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"

namespace {

using namespace qor;

constexpr int Objects = 1'000;

double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

void MillionMadeAndFreed(std::vector<void*>* buffers) {
  std::vector<TObject*> made;
  made.reserve(1'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    made.push_back(New<TPersistent>());
    if (buffers && i % 10'000 == 0) {
      void* b = std::malloc(1 << 20);
      std::memset(b, 1, 1 << 20);
      buffers->push_back(b);
    }
  }
  for (TObject* o : made) o->Free();
  made = {};
  malloc_trim(0);
}

[[gnu::noinline]] void StoreDelete(TList* list, TObject* const* items) {
  for (int i = 0; i < Objects; ++i) list->Add(items[i]);
  for (int i = Objects; i-- > 0;) list->Delete(i);
}

[[gnu::noinline]] void MakeFree(TObject** made) {
  for (int i = 0; i < Objects; ++i) made[i] = New<TPersistent>();
  for (int i = 0; i < Objects; ++i) made[i]->Free();
}

void BM_StoreDelete(benchmark::State& state) {
  std::vector<TObject*> items(Objects);
  for (TObject*& o : items) o = New<TPersistent>();
  TList* list = New<TList>();
  list->SetCapacity(Objects);
  for (auto _ : state) StoreDelete(list, items.data());
  list->Free();
  for (TObject* o : items) o->Free();
}
BENCHMARK(BM_StoreDelete);

void BM_MakeFree(benchmark::State& state) {
  std::vector<TObject*> made(Objects);
  for (auto _ : state) MakeFree(made.data());
}
BENCHMARK(BM_MakeFree);

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const std::string how = argc > 2 ? argv[2] : "";
  if (what == "memory") {
    mallopt(M_MXFAST, 0);  // freed blocks join their neighbours, so the allocator can give them back
    std::vector<void*> buffers;
    if (how == "main") MillionMadeAndFreed(nullptr);
    else if (how == "thread") std::thread([] { MillionMadeAndFreed(nullptr); }).join();
    else if (how == "buffers") MillionMadeAndFreed(&buffers);
    else return 2;
    for (void* b : buffers) std::free(b);
    malloc_trim(0);  // a thread's arena outlives the thread
    std::printf("%s: %.1f MB resident\n", how.c_str(), ResidentMB());
    return 0;
  }
  if (what == "alive") {
    std::vector<TObject*> made;
    made.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i) made.push_back(New<TPersistent>());
    std::printf("alive: %.1f MB resident\n", ResidentMB());
    for (TObject* o : made) o->Free();
    return 0;
  }
  if (what == "cycle") {
    const long n = how.empty() ? 1000 : std::atol(how.c_str());
    const long total = argc > 3 ? std::atol(argv[3]) : 20'000'000;
    if (n <= 0) return 2;
    std::vector<TObject*> made(std::size_t(n), nullptr);
    for (long done = 0; done < total; done += n) {
      for (TObject*& o : made) o = New<TPersistent>();
      for (TObject* o : made) o->Free();
    }
    std::printf("%ld objects, %ld at a time\n", total, n);
    return 0;
  }
  if (what == "cost") {
    const int rounds = how.empty() ? 200 : std::atoi(how.c_str());
    std::vector<TObject*> items(Objects), made(Objects);
    for (TObject*& o : items) o = New<TPersistent>();
    TList* list = New<TList>();
    list->SetCapacity(Objects);
    for (int r = 0; r < rounds; ++r) {
      StoreDelete(list, items.data());
      MakeFree(made.data());
    }
    list->Free();
    for (TObject* o : items) o->Free();
    std::printf("%d rounds of %d\n", rounds, Objects);
    return 0;
  }
  if (what == "time") {
    argv[1] = argv[0];
    --argc;
    benchmark::Initialize(&argc, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  std::fprintf(stderr, "usage: tags_probe memory main|thread|buffers | alive | cycle N [objects] | cost [rounds] | time [flags]\n");
  return 2;
}
