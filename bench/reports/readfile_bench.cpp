// A data file read by rules into a manual table: 1,000,000 generated records of eight fields
// (integers, Cyrillic texts, floats, a date and time, a mark), once fixed-width by order and once
// as "NAME=value;" cells by name. Counters: records per second over the whole reading (the file
// read included), the file's bytes and the peak resident memory of the reading against them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/reports/peak_memory.h"
#include "core/qorcls.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_init.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_readdata.h"

namespace qor::bench {
namespace {

// One column of the generated record. Len is the width declared to the table and, in the
// fixed-width file, also the number of bytes the cell takes.
struct TField8 {
  const char* Name;
  TFieldType Type;
  int Len;
};
// The order here is the order of the cells in the file and must match the indexes that Values
// fills in v. The widths add up to 94, so a fixed-width record takes 96 bytes with its line end.
constexpr TField8 Fields[] = {{"ID", ftInteger, 8},  {"NAME", ftString, 20}, {"CITY", ftString, 16},
                              {"QTY", ftInteger, 6}, {"PRICE", ftFloat, 10}, {"SUM", ftFloat, 12},
                              {"DAY", ftDateTime, 19}, {"FLAG", ftBoolean, 3}};

// Pads with spaces, but would also cut a longer text, so each generated value has to fit its Len.
// It counts bytes, which is why the names must already be in a one-byte encoding.
std::string Pad(std::string s, int n) {
  s.resize(static_cast<std::size_t>(n), ' ');
  return s;
}

// Record i's eight values as texts (Windows-1251 for the names).
void Values(std::int64_t i, std::string (&v)[8]) {
  static const char* names[] = {"Болты", "Гайки", "Шайбы", "Винты", "Ёлочные игрушки"};
  static const char* cities[] = {"Москва", "Сочи", "Мурманск", "Тверь"};
  const DStr name = ToDStr(names[i % 5]), city = ToDStr(cities[i % 4]);
  v[0] = std::to_string(i + 1);
  v[1] = std::string(name.data(), name.size());
  v[2] = std::string(city.data(), city.size());
  v[3] = std::to_string(i % 1000);
  // The part after the point is not zero-padded: i = 5 gives "5.5" and i = 50 gives "50.50".
  v[4] = std::to_string(i % 997) + "." + std::to_string(i % 100);
  v[5] = std::to_string(i % 99991) + ".25";
  char day[32];
  // The day stays within 1 to 28, so it is valid in every month. i = 100 gives "2024.05.17
  // 04:40:40", exactly the 19 characters of DAY.
  std::snprintf(day, sizeof day, "2024.%02d.%02d %02d:%02d:%02d", int(i % 12 + 1), int(i % 28 + 1), int(i % 24),
                int(i % 60), int(i % 60));
  v[6] = day;
  v[7] = i % 2 ? "YES" : "NO";
}

// Writes the whole file and returns its path. The stream is closed on return, so the caller sees
// the full size; removing the file is left to the caller.
std::string MakeFile(bool byName, std::int64_t records) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor-readfile-bench";
  std::filesystem::create_directories(dir);
  const std::string name = (dir / (byName ? "byname.txt" : "fixed.txt")).string();
  // Binary mode keeps "\r\n" as two bytes on every platform.
  std::ofstream out(name, std::ios::binary);
  std::string v[8], line;
  for (std::int64_t i = 0; i < records; ++i) {
    Values(i, v);
    line.clear();
    for (int k = 0; k < 8; ++k) {
      if (byName) line += std::string(Fields[k].Name) + "=" + v[k] + ";";
      else line += Pad(v[k], Fields[k].Len);
    }
    line += "\r\n";
    out << line;
  }
  return name;
}

void ReadBench(benchmark::State& state, bool byName) {
  InitReportUnits();
  const std::int64_t records = state.range(0);
  const std::string file = MakeFile(byName, records);
  const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
  std::int64_t peak = 0, base = 0, read = 0;
  for (auto _ : state) {
    // Building the table and the rules is kept out of the measured time.
    state.PauseTiming();
    TDalvoData* table = New<TDalvoData>();
    table->Reinit(rdtHandle);
    for (const TField8& f : Fields) table->Fields->AddField(f.Name, f.Type, f.Len);
    TRulesReadData rules(file);
    rules.ParseCellParts(rules.FileFormat, "DATA");
    if (byName) {
      rules.Relation = crkByName;
      TReadDataCellProp* all = rules.FindOrAddCellProp(cfkField, "*", naAll, "");
      all->HasFormat = rules.ParseCellParts(all->Format, "WHITESPACE+NAME+'='+VALUE+';'");
    } else {
      TReadDataCellProp* all = rules.FindOrAddCellProp(cfkField, "*", naAll, "");
      all->HasFormat = rules.ParseCellParts(all->Format, "VALUE");
      // The widths come from the same Fields array that padded the file, so the two cannot drift
      // apart.
      for (const TField8& f : Fields) rules.FindOrAddCellProp(cfkField, f.Name, naAll, "")->ValueLen = f.Len;
      // The last cell gets a format of its own, with white space after the value, because the line
      // end follows it.
      TReadDataCellProp* last = rules.FindOrAddCellProp(cfkField, "FLAG", naAll, "");
      last->HasFormat = rules.ParseCellParts(last->Format, "VALUE+WHITESPACE");
    }
    // The peak is reset only after the setup, so that it covers the reading alone.
    if (!ResetPeakResident()) state.SkipWithError("cannot reset the peak resident set");
    base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    TDalvoData* d = table;
    const TReadFileErrType r = rules.ReadData(nullptr, d);
    state.PauseTiming();
    // Taken before the table is freed and before anything else can raise the peak.
    peak = StatusBytes("VmHWM:");
    read = table->RecordCountOrNone();
    if (r != etNone) state.SkipWithError(rules.ErrText.c_str());
    if (read != records) state.SkipWithError("not every record was read");
    table->Free();
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  // The rate counter multiplies the records by the iterations and divides by the measured time.
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
  state.counters["peak_rss_bytes"] = static_cast<double>(peak);
  state.counters["rss_before_bytes"] = static_cast<double>(base);
  // Memory added by the reading per byte of file: 2.0 would mean two resident bytes for each byte
  // read.
  state.counters["peak_per_file"] = static_cast<double>(peak - base) / static_cast<double>(fileBytes);
}

void BM_ReadDataFile_fixed(benchmark::State& state) { ReadBench(state, false); }
void BM_ReadDataFile_byname(benchmark::State& state) { ReadBench(state, true); }

// A single iteration, so the peak and base figures belong to that one reading.
BENCHMARK(BM_ReadDataFile_fixed)->Name("BM_ReadDataFile/fixed")->Arg(1000000)->ArgName("records")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadDataFile_byname)->Name("BM_ReadDataFile/byname")->Arg(1000000)->ArgName("records")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace qor::bench
