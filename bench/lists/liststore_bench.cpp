// Stores into lists: what a TList and a string list pay per object stored (1,000 objects stored,
// then the list cleared), in a process that has started the script library's class bindings, with
// no object watched and with one object a script holds stored in a string list; and what one
// object's life costs (made and freed), since objects, not lists, carry what tells a live one.
//
//   build/bench/bench/lists/lists_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/strings.h"
#include "platform/rtl/system.h"
#include "script/qorscriptinit.h"
#include "scriptlib/h_classes.h"

namespace {

using namespace qor;

constexpr int Objects = 1'000;

void StartBindings() {
  static const bool started = [] {
    InitScriptUnits();
    RegisterClassesBindings();
    return true;
  }();
  (void)started;
}

// The objects stored, made once; and, for a run with a watched object, one object held by a weak
// reference (as a script's variable holds it) that a string list took, freed after the run.
struct TStoreSetup {
  std::vector<TObject*> Items;
  TStringList* Holder = nullptr;
  TStringList* Watched = nullptr;
  TWeakRef Ref;
  explicit TStoreSetup(bool watched) {
    StartBindings();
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
  StartBindings();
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
