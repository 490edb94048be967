// Loading the data dictionary from in-memory views.
//   LoadDictionary/N: N lists of 20 fields each (every fifth field a lookup into the next list,
//   chained to the field after it) read into a new dictionary: list rows, field rows, row
//   components, script classes and links (UpdateLinks). Freeing the dictionary is not timed.

#include <benchmark/benchmark.h>

#include <string>

#include "data/qordatainit.h"
#include "data/qordblists.h"
#include "data/qorfields.h"
#include "platform/db/memds.h"

namespace {

using namespace qor;

// Builds an unowned in-memory dataset, so the caller must free it. The field components are made
// from the class registered for each type and attached before CreateDataSet, which takes the
// table's structure from them.
TMemDataSet* NewView(const std::vector<std::pair<const char*, TFieldType>>& Columns) {
  TMemDataSet* ds = New<TMemDataSet>(nullptr);
  for (const auto& [name, type] : Columns) {
    auto* f = static_cast<TField*>(FieldClassForType(type)->Construct(ds));
    f->SetFieldName(name);
    // The longest text written below, "Список номер 5999", is 17 characters, well within this
    // size.
    if (type == ftString) f->SetSize(60);
    f->SetDataSet(ds);
  }
  ds->CreateDataSet();
  return ds;
}

// The two tables that stand in for the dictionary's views, joined by ROOTID: one Lists row per
// list and 20 Fields rows carrying the same id. The struct owns both datasets until its
// destructor.
struct TViews {
  TMemDataSet* Lists;
  TMemDataSet* Fields;
  explicit TViews(int N) {
    Lists = NewView({{"ROOTID", ftString}, {"NAME", ftString}, {"CLSNAME", ftString}, {"CLSPARENTNAME", ftString},
                     {"TABLENAME", ftString}, {"PRIMARYFIELDS", ftString}, {"TTLALIASES", ftString}});
    // Columns such as LINKID, HINT and DEFAULTVALUE are declared but get no value in the loop
    // below.
    Fields = NewView({{"ROOTID", ftString},       {"FIELDNAME", ftString},     {"LINKLISTID", ftString},
                      {"LINKID", ftString},       {"SEARCH", ftBoolean},       {"DISPLAYFORMAT", ftString},
                      {"EDITFORMAT", ftString},   {"VISIBLE", ftBoolean},      {"PROPERTYVISIBLE", ftBoolean},
                      {"DISPLAYWIDTH", ftInteger}, {"NAME", ftString},         {"DISPLAYLABEL", ftString},
                      {"HINT", ftString},         {"SELFFIELDNAME", ftString}, {"PARENTFIELDNAME", ftString},
                      {"PARAMNAME", ftString},    {"DEFAULTVALUE", ftString},  {"INDEX", ftInteger},
                      {"TAG", ftInteger},         {"NEXTFIELDNAME", ftString}, {"LISTFIELDNAME", ftString}});
    for (int l = 0; l < N; ++l) {
      std::string id = "СПИСОК_" + std::to_string(l);
      Lists->Append();
      Lists->FieldByName("ROOTID")->SetAsString(id);
      Lists->FieldByName("NAME")->SetAsString("Список номер " + std::to_string(l));
      Lists->FieldByName("CLSNAME")->SetAsString("TBENCHLIST" + std::to_string(l));
      Lists->FieldByName("CLSPARENTNAME")->SetAsString("TBENCHLISTS");
      Lists->FieldByName("TABLENAME")->SetAsString("T" + std::to_string(l));
      Lists->FieldByName("PRIMARYFIELDS")->SetAsString("ID");
      Lists->FieldByName("TTLALIASES")->SetAsString("ORD=(NAME)");
      Lists->Post();
      for (int f = 0; f < 20; ++f) {
        std::string name = f == 0 ? "ID" : "F" + std::to_string(f) + "ID";
        Fields->Append();
        Fields->FieldByName("ROOTID")->SetAsString(id);
        Fields->FieldByName("FIELDNAME")->SetAsString(name);
        // True for f = 1, 6, 11 and 16, so each list has four lookups. The modulo closes the ring:
        // with N = 3000, list 2999 points to СПИСОК_0. The chained field always exists, since the
        // last lookup, F16ID, names F17ID.
        if (f % 5 == 1) {
          Fields->FieldByName("LINKLISTID")->SetAsString("СПИСОК_" + std::to_string((l + 1) % N));
          Fields->FieldByName("LISTFIELDNAME")->SetAsString("ID");
          Fields->FieldByName("NEXTFIELDNAME")->SetAsString("F" + std::to_string(f + 1) + "ID");
        }
        Fields->FieldByName("SEARCH")->SetAsBoolean(f < 3);
        Fields->FieldByName("VISIBLE")->SetAsBoolean(f % 7 != 6);
        Fields->FieldByName("DISPLAYWIDTH")->SetAsInteger(10 + f);
        Fields->FieldByName("NAME")->SetAsString("Поле " + std::to_string(f));
        // Runs from 20 down to 1, the reverse of the order in which the rows are appended.
        Fields->FieldByName("INDEX")->SetAsInteger(20 - f);
        Fields->FieldByName("TAG")->SetAsInteger(f);
        Fields->Post();
      }
    }
  }
  ~TViews() {
    Lists->Free();
    Fields->Free();
  }
};

void BM_LoadDictionary(benchmark::State& state) {
  static bool started = [] {
    InitDataUnits();
    return true;
  }();
  (void)started;
  // Built once per run before the timed loop, so filling the tables is not measured.
  TViews views(int(state.range(0)));
  for (auto _ : state) {
    auto* dict = New<TQORDescList>(nullptr);
    dict->LoadListsFrom(views.Lists);
    dict->LoadPropsFrom(views.Fields);
    // Comes after both loads because a list's lookups name the list after it, and the last list's
    // name the first.
    dict->UpdateLinks();
    state.PauseTiming();
    dict->Free();
    state.ResumeTiming();
  }
  state.counters["lists"] = double(state.range(0));
}
// The two sizes read 60,000 and 120,000 field rows, so comparing them shows how loading time grows
// when the dictionary doubles.
BENCHMARK(BM_LoadDictionary)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
