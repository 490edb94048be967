// The access window on the test cluster's demo database, "kwt" logged in: "Обновить" over a tree
// with a hundred expanded folders (each selected anew after the re-read), and a click on
// "Разрешено" with its post through the server's procedure and the re-read of "Права установлены
// для". The rows a benchmark adds are removed again at its end.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/shell/pgprogram.h"
#include "controls/qordbgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreeview.h"
#include "data/qordsroutines.h"
#include "platform/db/db.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "shell/qoraccessf.h"
#include "shell/qorbrowf.h"
#include "shell/qorgridfr.h"
#include "shell/qormdm.h"

namespace qor::bench {
namespace {

// The folders of the refresh, each holding one item, in a folder of their own under the access
// tree's top; numbers far from the demo's.
constexpr int Folders = 100;
constexpr int BenchFolder = -961000;
constexpr const char* RemoveFolders = "DELETE FROM items WHERE id BETWEEN -962100 AND -961000";

// The access window as Ctrl+Shift+U opens it (the one already open, when it is).
TAccessForm* OpenAccessForm() {
  if (!AccessForm) {
    testing::PressKey(BrowForm, 'U', TShiftState{ssCtrl, ssShift});
    testing::ProcessEvents();
  }
  return Cast<TAccessForm>(AccessForm);
}

TTreeNode* FindNode(TDBTreeView* Tree, int ID) {
  for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
    if (VarsEqual(DBNodeID(n), Variant(ID))) return n;
  return nullptr;
}

int ExpandedCount(TDBTreeView* Tree) {
  int count = 0;
  for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext()) count += n->Expanded() ? 1 : 0;
  return count;
}

bool Locate(TDataSet* DataSet, const char* Field, int Value) {
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
    if (DataSet->FieldByName(Field)->AsInteger() == Value) return true;
  return false;
}

void BM_AccessRefreshWith100ExpandedFolders(benchmark::State& state) {
  if (!LoggedIn(state, "kwt")) return;
  OwnerExec(RemoveFolders);
  OwnerExec("INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle) VALUES (" +
            std::to_string(BenchFolder) + ", 'Замер обновления', 2, 2, 3, 1)");
  OwnerExec("INSERT INTO items (id, name, typeid, imageindex, selectedindex, textstyle) "
            "SELECT -961000 - g, 'Папка ' || g, 2, 2, 3, 0 FROM generate_series(1, " + std::to_string(Folders) + ") g "
            "UNION ALL SELECT -962000 - g, 'Элемент ' || g, 2, 2, 3, 0 FROM generate_series(1, " +
            std::to_string(Folders) + ") g");
  OwnerExec("INSERT INTO nodes (parentid, itemid, ord) VALUES (-131, " + std::to_string(BenchFolder) + ", 3)");
  OwnerExec("INSERT INTO nodes (parentid, itemid, ord) SELECT -961000, -961000 - g, g FROM generate_series(1, " +
            std::to_string(Folders) + ") g UNION ALL SELECT -961000 - g, -962000 - g, 1 FROM generate_series(1, " +
            std::to_string(Folders) + ") g");
  TAccessForm* f = OpenAccessForm();
  std::string failure = f ? "" : "the access window did not open";
  if (f) {
    // The window was opened before the folders came: the tree read anew, then every folder opened.
    f->TreeReCreateMIClick(nullptr);
    TDBTreeView* tree = f->DBTreeView;
    for (int id : {-131, BenchFolder})
      if (TTreeNode* n = FindNode(tree, id)) n->Expand(false);
    for (int i = 1; i <= Folders; ++i)
      if (TTreeNode* n = FindNode(tree, BenchFolder - i)) n->Expand(false);
    tree->SelectID(-962000 - Folders);
    testing::ProcessEvents();
    if (ExpandedCount(tree) != Folders + 2) failure = "expanded " + std::to_string(ExpandedCount(tree)) + " nodes";
  }
  if (!failure.empty()) {
    OwnerExec(RemoveFolders);
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) {
    f->TreeReCreateMIClick(nullptr);
    testing::ProcessEvents();
  }
  // The refresh kept what it had to keep.
  TTreeNode* sel = f->DBTreeView->Selected();
  if (ExpandedCount(f->DBTreeView) != Folders + 2 || !sel || !VarsEqual(DBNodeID(sel), Variant(-962000 - Folders)))
    state.SkipWithError("the refresh lost the expanded nodes or the selection");
  state.counters["expanded"] = ExpandedCount(f->DBTreeView);
  f->DBTreeView->SelectID(AccessTreeTop);
  OwnerExec(RemoveFolders);
  f->TreeReCreateMIClick(nullptr);
  testing::ProcessEvents();
  const std::string failures = TakeFailureText();
  if (!failures.empty()) state.SkipWithError(failures.c_str());
}
BENCHMARK(BM_AccessRefreshWith100ExpandedFolders)->Unit(benchmark::kMillisecond);

// kuznetsov's (7) "Удаление" on "Виды" (112): each click grants or clears it in turn, posted through
// the operations list's procedure; then "Права установлены для" read again.
void BM_AccessGrantedClickPostAndReread(benchmark::State& state) {
  if (!LoggedIn(state, "kwt")) return;
  constexpr const char* Remove = "DELETE FROM access_rights WHERE uid = 7 AND nodeid = 112";
  OwnerExec(Remove);
  TAccessForm* f = OpenAccessForm();
  if (!f) {
    state.SkipWithError("the access window did not open");
    return;
  }
  f->DBTreeView->SelectID(-1112);
  testing::ProcessEvents();
  TDataSet* oper = f->OperTable();
  TDataSet* setFor = f->OneOperTable();
  TGridVector* granted = nullptr;
  TQORCustomDBGrid* grid = f->GridFrameTypeAccess->DBGrid;
  for (int i = 0; grid->Vectors() && i < grid->Vectors()->Count(); ++i) {
    auto* v = Cast<TQORDBVector>(grid->Vectors()->GetItem(i));
    if (v && v->Field() && v->Field()->FieldName() == "GRANTED") granted = v;
  }
  // The operations read again: a run before this one left the row as it clicked it.
  bool found = Locate(f->UserTable(), "UID", 7) && granted;
  testing::ProcessEvents();
  if (found) {
    RefreshDataSet(oper);
    found = Locate(oper, "TYPEID", 3) && !oper->FieldByName("GRANTED")->AsBoolean();
  }
  if (!found) {
    state.SkipWithError("no row of kuznetsov's \"Удаление\" on \"Виды\" without a grant");
    return;
  }
  testing::ProcessEvents();
  f->ChildCheckBox->SetChecked(false);
  int grants = 0, clicks = 0;
  for (auto _ : state) {
    f->GridFrameTypeAccessDBGridCellClick(granted);
    RefreshDataSet(setFor);
    ++clicks;
    grants += Locate(setFor, "SENDER", 7) ? 1 : 0;
  }
  // Every second click granted: the re-read list named kuznetsov after each of those.
  if (grants != (clicks + 1) / 2) state.SkipWithError("the re-read list did not follow the clicks");
  OwnerExec(Remove);
  const std::string failures = TakeFailureText();
  if (!failures.empty()) state.SkipWithError(failures.c_str());
}
BENCHMARK(BM_AccessGrantedClickPostAndReread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::bench

int main(int argc, char** argv) { return qor::bench::RunProgramBenchmarks(argc, argv); }
