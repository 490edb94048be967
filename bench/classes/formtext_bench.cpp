// Form text throughput: a large generated form text converted to the binary stream and back, and
// read into components. Bytes processed are those of the form text.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/classes/classes.h"
#include "platform/classes/collections.h"
#include "platform/classes/formtext.h"
#include "platform/rtl/variant.h"
#include "tests/classes/streaming_fixtures.h"

namespace {

void Init() {
  static bool done = [] {
    qor::InitVariants();
    qor::InitClassesUnit();
    qor::test::InitStreamingFixtures();
    return true;
  }();
  (void)done;
}

// panels: each a panel with a button inside and a mix of every common value kind.
std::string MakeForm(int panels) {
  std::string t = "object BigForm: TTestForm\r\n  Caption = 'Большая форма'\r\n  Lines.Strings = (\r\n";
  for (int i = 0; i < 200; ++i) t += "    'Строка номер " + std::to_string(i) + "'\r\n";
  t += "    'end')\r\n  Items = <\r\n";
  for (int i = 0; i < 200; ++i) t += "    item\r\n      Title = 'Column " + std::to_string(i) + "'\r\n      Width = " + std::to_string(i * 7) + "\r\n    end\r\n";
  t += "    item\r\n    end>\r\n  Data = {";
  for (int i = 0; i < 64; ++i) t += "\r\n    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  t += "}\r\n";
  for (int i = 0; i < panels; ++i) {
    std::string n = std::to_string(i);
    t += "  object Panel" + n + ": TTestControl\r\n"
         "    Caption = #1055#1072#1085#1077#1083#1100' " + n + "'\r\n"
         "    Left = " + n + "\r\n"
         "    Top = " + std::to_string(i * 24) + "\r\n"
         "    Align = alTop\r\n"
         "    Anchors = [akLeft, akTop, akRight]\r\n"
         "    object Button" + n + ": TTestControl\r\n"
         "      Caption = 'Кнопка '#39'" + n + "'#39\r\n"
         "      Left = 8\r\n"
         "      Top = -4\r\n"
         "      Visible = False\r\n"
         "      Link = Panel" + n + "\r\n"
         "      OnClick = ButtonClick\r\n"
         "    end\r\n"
         "  end\r\n";
  }
  return t + "end\r\n";
}

const std::string& LargeText() {
  static const std::string t = MakeForm(20000);
  return t;
}

void BM_FormTextToBinary(benchmark::State& state) {
  Init();
  const std::string& text = LargeText();
  for (auto _ : state) benchmark::DoNotOptimize(qor::ObjectTextToBinary(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
  state.counters["text_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_FormTextToBinary)->Unit(benchmark::kMillisecond);

void BM_FormBinaryToText(benchmark::State& state) {
  Init();
  const std::string bin = qor::ObjectTextToBinary(LargeText());
  for (auto _ : state) benchmark::DoNotOptimize(qor::ObjectBinaryToText(bin));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(LargeText().size()));
}
BENCHMARK(BM_FormBinaryToText)->Unit(benchmark::kMillisecond);

// Text to components: names are looked up in the owner's list, so the form is kept to a size a
// real form has (the arg is the number of panels).
void BM_FormTextToComponents(benchmark::State& state) {
  Init();
  const std::string text = MakeForm(int(state.range(0)));
  for (auto _ : state) {
    qor::TComponent* c = qor::ReadComponentFromText(text, nullptr);
    c->Free();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
  state.counters["text_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_FormTextToComponents)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Freeing a read form alone (arg: panels; two components each).
void BM_FormComponentsFree(benchmark::State& state) {
  Init();
  const std::string text = MakeForm(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    qor::TComponent* c = qor::ReadComponentFromText(text, nullptr);
    state.ResumeTiming();
    c->Free();
  }
  state.counters["components"] = double(2 * state.range(0));
}
BENCHMARK(BM_FormComponentsFree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A collection of many items freed (a parsed report script keeps one item per word).
void BM_CollectionFree(benchmark::State& state) {
  Init();
  for (auto _ : state) {
    state.PauseTiming();
    auto* c = qor::New<qor::TCollection>(qor::TCollectionItem::StaticClass());
    for (std::int64_t i = 0; i < state.range(0); ++i) c->Add();
    state.ResumeTiming();
    c->Free();
  }
}
BENCHMARK(BM_CollectionFree)->Arg(18000)->Arg(180000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
