// The notification letter builder over a large template: one pass over the text whatever the
// number of markers (the rule it replaces deleted from the front of the text at every marker).
// Sizes 1, 2 and 4 MB with a marker every 100 bytes: the time per byte stays flat.

#include <benchmark/benchmark.h>

#include <string>

#include "shell/qorletter.h"

namespace qor {
namespace {

// Size bytes of Cyrillic HTML holding Size / 100 markers of every kind in turn.
std::string MakeTemplate(std::size_t Size) {
  static const char* const markers[] = {"~N", "~D", "~F", "~O", "<a href=\"#\">~H</a>", "<a href=\"#\">~1</a>",
                                        "~<b>N</b>", "~~"};
  std::string t;
  t.reserve(Size + 200);
  std::size_t k = 0;
  while (t.size() < Size) {
    const std::size_t start = t.size();
    t += markers[k++ % 8];
    while (t.size() - start < 100) t += "Текст ";
  }
  return t;
}

TLetterValues Values() {
  TLetterValues v;
  v.DocID = "7012";
  v.DocTypeID = "1";
  v.RootID = "ВХ-0004";
  v.DocDate = "01.02.2026";
  v.Name1 = "Соколова";
  v.Name2 = "Анна";
  v.Name3 = "Викторовна";
  v.TypeID = "26";
  v.Answers = {{"1", "Принять к рассмотрению — Руководитель"}, {"4", "Отклонить — Делопроизводитель"}};
  return v;
}

void BM_LetterText(benchmark::State& state) {
  const std::string t = MakeTemplate(std::size_t(state.range(0)) << 20);
  const TLetterValues v = Values();
  std::size_t out = 0;
  for (auto _ : state) {
    std::string text = BuildLetterText(t, v);
    out = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(t.size()));
  state.counters["markers"] = double(t.size() / 100);
  state.counters["out_MB"] = double(out) / (1 << 20);
}
BENCHMARK(BM_LetterText)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor
