// The interpreter's operand: the cost of the most frequent operations on Variants.
#include <benchmark/benchmark.h>

#include "platform/rtl/variant.h"

namespace {

using qor::Variant;

void BM_VariantIntegerAdd(benchmark::State& state) {
  Variant sum = 0, one = 1;
  for (auto _ : state) {
    sum = sum + one;
    if (sum.AsInteger() > 1000000) sum = 0;  // stay in the integer path
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VariantIntegerAdd);

void BM_VariantDoubleMul(benchmark::State& state) {
  Variant x = 1.0000001, f = 1.0000001;
  for (auto _ : state) {
    x = x * f;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_VariantDoubleMul);

void BM_VariantStringConcat(benchmark::State& state) {
  const Variant part = "значение ";
  for (auto _ : state) {
    Variant s = part;
    for (int i = 0; i < 8; ++i) s = s + part;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_VariantStringConcat);

// A text built step by step, 26 bytes a step: "s := s + part" as the interpreter runs it (in place)
// and as a fresh sum each step (a copy of the whole text each time).
void BM_VariantTextBuiltInPlace(benchmark::State& state) {
  const Variant part = "abcdefghijklmnopqrstuvwxyz";
  for (auto _ : state) {
    Variant s = "";
    for (std::int64_t i = 0; i < state.range(0); ++i) qor::VarAddTo(s, part);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_VariantTextBuiltInPlace)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_VariantTextBuiltBySums(benchmark::State& state) {
  const Variant part = "abcdefghijklmnopqrstuvwxyz";
  for (auto _ : state) {
    Variant s = "";
    for (std::int64_t i = 0; i < state.range(0); ++i) s = s + part;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_VariantTextBuiltBySums)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_VariantCopyString(benchmark::State& state) {
  const Variant s = std::string(200, 'x');
  for (auto _ : state) {
    Variant c = s;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_VariantCopyString);

void BM_VariantCopyArray(benchmark::State& state) {
  Variant a = qor::VarArrayCreate({0, 999}, qor::varVariant);
  for (auto _ : state) {
    Variant c = a;  // shared until written
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_VariantCopyArray);

void BM_VariantCopyArrayThenWrite(benchmark::State& state) {
  Variant a = qor::VarArrayCreate({0, 999}, qor::varVariant);
  for (auto _ : state) {
    Variant c = a;
    c.Put(0, 1);  // the first write copies the elements
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_VariantCopyArrayThenWrite);

void BM_VariantCompareTextWithNumber(benchmark::State& state) {
  const Variant t = "12345", n = 12345;
  for (auto _ : state) benchmark::DoNotOptimize(t == n);
}
BENCHMARK(BM_VariantCompareTextWithNumber);

}  // namespace
