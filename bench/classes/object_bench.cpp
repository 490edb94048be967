// What an object's life costs: small objects made and freed in batches of 1,000, 100,000 and
// 1,000,000; 1,000 made and freed among 100,000 live ones; and a collection of 180,000 items
// freed. Nothing here is a list a script reaches: these are the costs every object pays.
//
//   taskset -c 2 build/bench/bench/classes/classes_bench --benchmark_filter='Objects|Collection'
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/persistent.h"

namespace {

using namespace qor;

void BM_ObjectsMadeFreed(benchmark::State& state) {
  std::vector<TObject*> made(std::size_t(state.range(0)));
  for (auto _ : state) {
    for (TObject*& o : made) o = New<TPersistent>();
    for (TObject* o : made) o->Free();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ObjectsAmongLive(benchmark::State& state) {
  std::vector<TObject*> live(100'000);
  for (TObject*& o : live) o = New<TPersistent>();
  std::vector<TObject*> made(1'000);
  for (auto _ : state) {
    for (TObject*& o : made) o = New<TPersistent>();
    for (TObject* o : made) o->Free();
  }
  for (TObject* o : live) o->Free();
  state.SetItemsProcessed(state.iterations() * 1'000);
}

void BM_CollectionFreed(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* c = New<TCollection>(TCollectionItem::StaticClass());
    for (int i = 0; i < 180'000; ++i) c->Add();
    state.ResumeTiming();
    c->Free();
  }
  state.SetItemsProcessed(state.iterations() * 180'000);
}

BENCHMARK(BM_ObjectsMadeFreed)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(BM_ObjectsAmongLive);
BENCHMARK(BM_CollectionFreed)->Unit(benchmark::kMillisecond);

}  // namespace
