// Stores into lists: what a TList and a string list pay per object stored (1,000 objects stored,
// then the list cleared; each slot takes its object's tag beside the pointer), with no object
// watched and with one object held by a weak reference (as a script's variable holds it) stored in
// a string list; and what one object's life costs (made and freed: its tag written and cleared).
//
//   build/bench/bench/classes/classes_bench --benchmark_filter='Store|NewFree'
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/system.h"

namespace {

using namespace qor;

constexpr int Objects = 1'000;

// The objects stored, made once; and, for a run with a watched object, one object a weak
// reference holds that a string list took, freed after the run.
struct TStoreSetup {
  std::vector<TObject*> Items;
  TStringList* Holder = nullptr;
  TStringList* Watched = nullptr;
  TWeakRef Ref;
  explicit TStoreSetup(bool watched) {
    for (int i = 0; i < Objects; ++i) Items.push_back(New<TPersistent>());
    if (!watched) return;
    Watched = New<TStringList>();
    Ref = TWeakRef(Watched);
    Holder = New<TStringList>();
    Holder->AddObject("w", Watched);
  }
  ~TStoreSetup() {
    if (Holder) Holder->Free();
    if (Watched) Watched->Free();
    for (TObject* o : Items) o->Free();
  }
};

void BM_TListStore(benchmark::State& state) {
  TStoreSetup setup(state.range(0) != 0);
  TAutoFree<TList> list(New<TList>());
  for (auto _ : state) {
    for (TObject* o : setup.Items) list->Add(o);
    list->Clear();
  }
  state.SetItemsProcessed(state.iterations() * Objects);
}

void BM_StringListStore(benchmark::State& state) {
  TStoreSetup setup(state.range(0) != 0);
  TAutoFree<TStringList> list(New<TStringList>());
  for (auto _ : state) {
    for (TObject* o : setup.Items) list->AddObject("", o);
    list->Clear();
  }
  state.SetItemsProcessed(state.iterations() * Objects);
}

// 1,000 small objects made and freed.
void BM_ObjectNewFree(benchmark::State& state) {
  std::vector<TObject*> made(Objects);
  for (auto _ : state) {
    for (TObject*& o : made) o = New<TPersistent>();
    for (TObject* o : made) o->Free();
  }
  state.SetItemsProcessed(state.iterations() * Objects);
}

BENCHMARK(BM_TListStore)->ArgName("watched")->Arg(0)->Arg(1);
BENCHMARK(BM_StringListStore)->ArgName("watched")->Arg(0)->Arg(1);
BENCHMARK(BM_ObjectNewFree);

}  // namespace
