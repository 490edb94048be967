// Case-insensitive name lookups run for every field, parameter and script identifier: the
// comparisons must not allocate. The "allocs" counter shows allocations per iteration.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/rtl/ustrings.h"

namespace {
std::atomic<long long> gAllocations{0};
}

// Out of line, so the compiler does not pair the malloc/free inside with new/delete at call sites.
[[gnu::noinline]] void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qor;

template <typename F>
void Run(benchmark::State& state, F body) {
  const long long before = gAllocations.load();
  for (auto _ : state) body();
  state.counters["allocs"] =
      benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

const std::string kAsciiA = "DOCUMENT_HEADER_ID", kAsciiB = "document_header_id";
const std::string kCyrA = "НОМЕР_ДОКУМЕНТА_ЁЛКА", kCyrB = "номер_документа_ёлка";

void BM_SameTextAscii(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(SameText(kAsciiA, kAsciiB)); });
}
void BM_SameTextCyrillic(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(SameText(kCyrA, kCyrB)); });
}
void BM_CompareTextCyrillic(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(CompareText(kCyrA, kCyrB)); });
}
void BM_HashTextCyrillic(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(HashText(kCyrA)); });
}
void BM_UpperCaseAscii(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(UpperCase(kAsciiB)); });
}
void BM_UpperCaseCyrillic(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(UpperCase(kCyrB)); });
}
void BM_LengthCyrillic(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(Length(kCyrA)); });
}
// A long text's length, as a script's Length(s) after building it: ASCII goes a word at a time.
const std::string kAsciiText = [] {
  std::string t;
  while (t.size() < 64 * 1024) t += "abcdefghijklmnopqrstuvwxyz ";
  return t;
}();
const std::string kCyrText = [] {
  std::string t;
  while (t.size() < 64 * 1024) t += "номер документа ёлка ";
  return t;
}();
void BM_LengthAsciiText(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(Length(kAsciiText)); });
  s.SetBytesProcessed(std::int64_t(s.iterations() * kAsciiText.size()));
}
void BM_LengthCyrillicText(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(Length(kCyrText)); });
  s.SetBytesProcessed(std::int64_t(s.iterations() * kCyrText.size()));
}
// A script's Copy near the end of a long text walks every character before it.
void BM_CopyNearEndAsciiText(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(Copy(kAsciiText, std::ptrdiff_t(kAsciiText.size() - 10), 5)); });
}
void BM_CopyNearEndCyrillicText(benchmark::State& s) {
  Run(s, [] { benchmark::DoNotOptimize(Copy(kCyrText, std::ptrdiff_t(Length(kCyrText) - 10), 5)); });
}
void BM_HashedLookup(benchmark::State& s) {
  std::unordered_map<std::string, int, TextHash, TextEqual> names;
  for (int i = 0; i < 200; ++i) {
    std::string name = "ПОЛЕ_";
    name += std::to_string(i);
    names.emplace(std::move(name), i);
  }
  const std::string key = "поле_137";
  Run(s, [&] { benchmark::DoNotOptimize(names.find(std::string_view(key))); });
}

BENCHMARK(BM_SameTextAscii);
BENCHMARK(BM_SameTextCyrillic);
BENCHMARK(BM_CompareTextCyrillic);
BENCHMARK(BM_HashTextCyrillic);
BENCHMARK(BM_UpperCaseAscii);
BENCHMARK(BM_UpperCaseCyrillic);
BENCHMARK(BM_LengthCyrillic);
BENCHMARK(BM_LengthAsciiText);
BENCHMARK(BM_LengthCyrillicText);
BENCHMARK(BM_CopyNearEndAsciiText);
BENCHMARK(BM_CopyNearEndCyrillicText);
BENCHMARK(BM_HashedLookup);

}  // namespace
