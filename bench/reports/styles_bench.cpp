// The cell-style lookup the markup writers make once per cell: constant per lookup however many
// styles the report holds (a hash over the compared fields), against a list walk.

#include <benchmark/benchmark.h>

#include "reports/language/qordalvo_init.h"
#include "reports/output/qordalvo_styles.h"

namespace qor::bench {
namespace {

void BM_FindCellStyle(benchmark::State& state) {
  InitReportUnits();
  const int styles = static_cast<int>(state.range(0));
  TAutoFree<TRepStyles> list(New<TRepStyles>(rtHTML));
  std::vector<TCellProp> props(static_cast<std::size_t>(styles), DefaultCellProp);
  for (int i = 0; i < styles; ++i) {
    props[std::size_t(i)].FontSize = 10 + i % 50;
    props[std::size_t(i)].BgColor = i / 50;
    props[std::size_t(i)].FontName = "Arial";
    list->FindCellStyle(props[std::size_t(i)]);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list->FindCellStyle(props[i]));
    if (++i == props.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCellStyle)->Arg(10)->Arg(1000)->Arg(10000);

// The same lookups by walking the list with SameCellProp, as a reference.
void BM_FindCellStyleByWalk(benchmark::State& state) {
  InitReportUnits();
  const int styles = static_cast<int>(state.range(0));
  TAutoFree<TRepStyles> list(New<TRepStyles>(rtHTML));
  std::vector<TCellProp> props(static_cast<std::size_t>(styles), DefaultCellProp);
  for (int i = 0; i < styles; ++i) {
    props[std::size_t(i)].FontSize = 10 + i % 50;
    props[std::size_t(i)].BgColor = i / 50;
    props[std::size_t(i)].FontName = "Arial";
    list->FindCellStyle(props[std::size_t(i)]);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    TRepStyle* found = nullptr;
    for (int k = 0; k < list->Count() && !found; ++k)
      if (SameCellProp(list->GetItem(k)->Prop, props[i])) found = list->GetItem(k);
    benchmark::DoNotOptimize(found);
    if (++i == props.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCellStyleByWalk)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace qor::bench
