// The dataset framework's hot paths: scrolling an in-memory dataset under a grid's record window,
// switching the window's active record as a grid draws its rows, and loading, sorting and scanning
// a million records of ten mixed fields; a statement text of many parameters made into a list.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/db/memds.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

namespace {

using namespace qor;

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  InitVariants();
  InitClassesUnit();
  InitDBUnit();
}

// The peak resident size of the process, in bytes.
double PeakRss() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb * 1024;
}

// The bytes the heap gives out (malloc's own overhead included).
double HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

class TGridLink : public TDataLink {
  QOR_CLASS(TGridLink, TDataLink)
};

const char* const Surnames[] = {"Иванов", "Петрова", "Сидоренко", "Ёлкин", "Жуковская", "Абрамов", "Щербаков",
                                "Яковлева", "Кузнецов", "Фёдорова", "Орлов", "Белова"};
const char* const Cities[] = {"Москва", "Санкт-Петербург", "Тверь", "Нижний Новгород", "Екатеринбург", "Омск",
                              "Ростов-на-Дону"};
const char* const Notes[] = {"оплачено", "ожидает отгрузки", "возврат", "частичная оплата", "",
                             "согласовано с отделом продаж"};

TMemDataSet* MakeWide(TComponent* owner) {
  auto* ds = New<TMemDataSet>(owner);
  auto* defs = ds->FieldDefs();
  defs->Add("ID", ftInteger);
  defs->Add("QTY", ftInteger);
  defs->Add("CODE", ftLargeint);
  defs->Add("PRICE", ftFloat);
  defs->Add("AMOUNT", ftFloat);
  defs->Add("NAME", ftString, 40);
  defs->Add("CITY", ftString, 40);
  defs->Add("NOTE", ftString, 60);
  defs->Add("DAY", ftDate);
  defs->Add("STAMP", ftDateTime);
  ds->CreateDataSet();
  return ds;
}

// Row i of the benchmark data, deterministic.
void MakeRow(int i, std::vector<Variant>& v) {
  std::uint32_t x = std::uint32_t(i) * 2654435761u;
  v[0] = i;
  v[1] = int(x % 1000);
  v[2] = std::int64_t(x) * 1000003;
  v[3] = double(x % 100000) / 100;
  v[4] = double(x % 7919) * 1.25;
  v[5] = std::string(Surnames[x % 12]) + " " + std::to_string(x % 997);
  v[6] = Cities[(x >> 8) % 7];
  v[7] = Notes[(x >> 4) % 6];
  v[8] = Variant::FromDateTime(45000 + double(x % 3650));
  v[9] = Variant::FromDateTime(45000 + double(x % 3650) + double(x % 86400) / 86400);
}

// The values a driver hands over: made once (a pool of 8192 different rows), so the load
// measures the dataset and not the making of Variants. Each row keeps a unique ID.
const std::vector<Variant>& RowValues(int i) {
  static std::vector<std::vector<Variant>> pool = [] {
    std::vector<std::vector<Variant>> p(8192, std::vector<Variant>(10));
    for (int k = 0; k < 8192; ++k) MakeRow(k * 7919 + 13, p[std::size_t(k)]);
    return p;
  }();
  std::vector<Variant>& row = pool[std::size_t(i) & 8191];
  row[0] = i;
  return row;
}

// What the values themselves take: numbers at their width, texts at their UTF-8 length.
double RawBytes(TMemDataSet* ds) {
  double total = 0;
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    total += 4 + 4 + 8 + 8 + 8 + 8 + 8;
    for (const char* n : {"NAME", "CITY", "NOTE"}) total += double(ds->FieldByName(n)->AsString().size());
  }
  ds->EnableControls();
  return total;
}

constexpr int Million = 1000000;

void BM_Load1M_AppendRowValues(benchmark::State& state) {
  Init();
  RowValues(0);
  for (auto _ : state) {
    const double before = HeapInUse();
    auto* ds = MakeWide(nullptr);
    for (int i = 0; i < Million; ++i) ds->AppendRowValues(RowValues(i));
    state.PauseTiming();
    state.counters["bytes/row"] = double(ds->DataBytes()) / Million;
    state.counters["heap/row"] = (HeapInUse() - before) / Million;
    state.counters["raw/row"] = RawBytes(ds) / Million;
    ds->Free();
    state.ResumeTiming();
  }
  state.counters["peakRSS_MB"] = PeakRss() / 1048576;
  state.SetItemsProcessed(state.iterations() * Million);
}
BENCHMARK(BM_Load1M_AppendRowValues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load1M_AppendPost(benchmark::State& state) {
  Init();
  RowValues(0);
  for (auto _ : state) {
    auto* ds = MakeWide(nullptr);
    std::vector<TField*> f;
    for (int k = 0; k < 10; ++k) f.push_back(ds->Fields()->Fields(k));
    for (int i = 0; i < Million; ++i) {
      const std::vector<Variant>& v = RowValues(i);
      ds->Append();
      for (int k = 0; k < 10; ++k) f[std::size_t(k)]->SetValue(v[std::size_t(k)]);
      ds->Post();
    }
    state.PauseTiming();
    ds->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Million);
}
BENCHMARK(BM_Load1M_AppendPost)->Unit(benchmark::kMillisecond)->Iterations(1);

TMemDataSet* Loaded1M() {
  static TMemDataSet* ds = [] {
    Init();
    auto* d = MakeWide(nullptr);
    for (int i = 0; i < Million; ++i) d->AppendRowValues(RowValues(i));
    return d;
  }();
  return ds;
}

void BM_Sort1M(benchmark::State& state, const char* index) {
  TMemDataSet* ds = Loaded1M();
  for (auto _ : state) {
    ds->SetIndexFieldNames(index);
    state.PauseTiming();
    ds->SetIndexFieldNames("");
    state.ResumeTiming();
  }
  state.counters["peakRSS_MB"] = PeakRss() / 1048576;
  state.SetItemsProcessed(state.iterations() * Million);
}
BENCHMARK_CAPTURE(BM_Sort1M, ByInteger, "QTY")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Sort1M, ByCityTextThenDateDesc, "CITY;DAY DESC")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Sort1M, ByNameText, "NAME")->Unit(benchmark::kMillisecond)->Iterations(3);

// One pass reading every field, in the order the dataset shows.
void ScanAllFields(TMemDataSet* ds) {
  std::vector<TField*> f;
  for (int k = 0; k < 10; ++k) f.push_back(ds->Fields()->Fields(k));
  std::int64_t sum = 0;
  double fsum = 0;
  std::size_t chars = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    sum += f[0]->AsInteger() + f[1]->AsInteger() + f[2]->AsLargeInt();
    fsum += f[3]->AsFloat() + f[4]->AsFloat() + f[8]->AsDateTime() + f[9]->AsDateTime();
    chars += f[5]->AsString().size() + f[6]->AsString().size() + f[7]->AsString().size();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(fsum);
  benchmark::DoNotOptimize(chars);
}

// The scan in index order (arg 1), as a grid over a sorted list walks it; arg 0: in the order of
// arrival.
void BM_Scan1M_AllFields(benchmark::State& state) {
  TMemDataSet* ds = Loaded1M();
  ds->SetIndexFieldNames(state.range(0) ? "NAME" : "");
  for (auto _ : state) ScanAllFields(ds);
  ds->SetIndexFieldNames("");
  state.SetItemsProcessed(state.iterations() * Million);
}
BENCHMARK(BM_Scan1M_AllFields)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fetched list as the program shows it: loaded, sorted by a Cyrillic name, scanned in that
// order; the heap it holds, per record.
void BM_LoadSortScan1M(benchmark::State& state) {
  Init();
  RowValues(0);
  for (auto _ : state) {
    const double before = HeapInUse();
    auto* ds = MakeWide(nullptr);
    for (int i = 0; i < Million; ++i) ds->AppendRowValues(RowValues(i));
    ds->SetIndexFieldNames("NAME");
    ScanAllFields(ds);
    state.PauseTiming();
    state.counters["heap/row"] = (HeapInUse() - before) / Million;
    state.counters["values/row"] = RawBytes(ds) / Million;
    ds->Free();
    state.ResumeTiming();
  }
  state.counters["peakRSS_MB"] = PeakRss() / 1048576;
  state.SetItemsProcessed(state.iterations() * Million);
}
BENCHMARK(BM_LoadSortScan1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- editing a large dataset ----

TMemDataSet* Loaded(int n, const char* index) {
  Init();
  auto* d = MakeWide(nullptr);
  for (int i = 0; i < n; ++i) d->AppendRowValues(RowValues(i));
  d->SetIndexFieldNames(index);
  d->First();
  return d;
}

// One record posted into a million (arg 1: under an index on the name, as a sorted grid has it).
void BM_Post1M(benchmark::State& state) {
  TMemDataSet* ds = Loaded(Million, state.range(0) ? "NAME" : "");
  ds->SetRecNo(Million / 2);
  std::vector<TField*> f;
  for (int k = 0; k < 10; ++k) f.push_back(ds->Fields()->Fields(k));
  int i = Million;
  for (auto _ : state) {
    const std::vector<Variant>& v = RowValues(i++);
    ds->Insert();
    for (int k = 0; k < 10; ++k) f[std::size_t(k)]->SetValue(v[std::size_t(k)]);
    ds->Post();
  }
  state.counters["recno"] = ds->RecNo();
  ds->Free();
}
BENCHMARK(BM_Post1M)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// One record deleted from the middle of a million.
void BM_Delete1M(benchmark::State& state) {
  TMemDataSet* ds = Loaded(Million, state.range(0) ? "NAME" : "");
  ds->SetRecNo(Million / 2);
  for (auto _ : state) ds->Delete();
  ds->Free();
}
BENCHMARK(BM_Delete1M)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// 160,000 records deleted one by one from the first (arg 1: under an index on the name).
void BM_DeleteOneByOne160k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TMemDataSet* ds = Loaded(160000, state.range(0) ? "NAME" : "");
    state.ResumeTiming();
    while (!ds->IsEmpty()) ds->Delete();
    state.PauseTiming();
    ds->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteOneByOne160k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the record window ----

TMemDataSet* Loaded100k() {
  static TMemDataSet* ds = [] {
    Init();
    auto* d = MakeWide(nullptr);
    for (int i = 0; i < 100000; ++i) d->AppendRowValues(RowValues(i));
    return d;
  }();
  return ds;
}

// Scrolling a 100k-record dataset one record at a time under a 40-row grid window.
void BM_Scroll100kUnderGrid(benchmark::State& state) {
  TMemDataSet* ds = Loaded100k();
  auto* src = New<TDataSource>(nullptr);
  src->SetDataSet(ds);
  TGridLink grid;
  grid.SetBufferCount(40);
  grid.SetDataSource(src);
  for (auto _ : state) {
    for (ds->First(); !ds->Eof(); ds->Next()) benchmark::DoNotOptimize(grid.ActiveRecord());
  }
  grid.SetDataSource(nullptr);
  src->Free();
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Scroll100kUnderGrid)->Unit(benchmark::kMillisecond);

// Switching the window's active record (a grid drawing a row) without reading a field.
void BM_SwitchActiveRecord(benchmark::State& state) {
  TMemDataSet* ds = Loaded100k();
  auto* src = New<TDataSource>(nullptr);
  src->SetDataSet(ds);
  TGridLink grid;
  grid.SetBufferCount(40);
  grid.SetDataSource(src);
  ds->SetRecNo(50000);
  int row = 0;
  for (auto _ : state) {
    grid.SetActiveRecord(row);
    row = row == 39 ? 0 : row + 1;
  }
  grid.SetDataSource(nullptr);
  src->Free();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwitchActiveRecord);

// Drawing a 40-row window: switch to each row and read two fields' display texts.
void BM_DrawGridWindow(benchmark::State& state) {
  TMemDataSet* ds = Loaded100k();
  auto* src = New<TDataSource>(nullptr);
  src->SetDataSet(ds);
  TGridLink grid;
  grid.SetBufferCount(40);
  grid.SetDataSource(src);
  ds->SetRecNo(50000);
  TField* name = ds->FieldByName("NAME");
  TField* price = ds->FieldByName("PRICE");
  for (auto _ : state) {
    const int old = grid.ActiveRecord();
    for (int r = 0; r < grid.RecordCount(); ++r) {
      grid.SetActiveRecord(r);
      benchmark::DoNotOptimize(name->DisplayText());
      benchmark::DoNotOptimize(price->DisplayText());
    }
    grid.SetActiveRecord(old);
  }
  grid.SetDataSource(nullptr);
  src->Free();
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_DrawGridWindow);

// A statement text of n distinct parameters (":P0", ":P1", ...) made into a query's list, as
// setting its text does: parsed into an empty list (each name created), then into a second one
// that takes the first one's values by name (the values of the parameters that stay).
void BM_ParseSQLParams(benchmark::State& state) {
  Init();
  const int n = int(state.range(0));
  std::string sql = "select 1 where 1 in (";
  for (int i = 0; i < n; ++i) sql += (i ? ", :P" : ":P") + std::to_string(i);
  sql += ")";
  for (auto _ : state) {
    TParams* first = New<TParams>();
    first->ParseSQL(sql, true);
    TParams* second = New<TParams>();
    second->ParseSQL(sql, true);
    second->AssignValues(first);
    benchmark::DoNotOptimize(second->Count());
    second->Free();
    first->Free();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ParseSQLParams)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
