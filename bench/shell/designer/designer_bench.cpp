// The run-time inspector on a running shell: opened on the standard roots while the application
// holds forms of 2,000 components each, up to its first paint; and choosing, in its tree, a
// component that publishes 150 properties of mixed kinds.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/memory.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "shell/qordesignf.h"
#include "shell/qorshellinit.h"

namespace qor {
namespace {

// 150 published properties: integers, texts, Booleans, floats and events, in turn.
class TWideThing : public TComponent {
  QOR_CLASS(TWideThing, TComponent)
  explicit TWideThing(TComponent* AOwner) : TComponent(AOwner) {}
  int I = 7;
  std::string S = "значение";
  bool B = true;
  double F = 1234.5;
  TNotifyEvent E;
};

void DefineWideThing() {
  auto b = DefineClass<TWideThing>();
  for (int i = 0; i < 150; ++i) {
    const std::string n = "Prop" + std::to_string(i);
    switch (i % 5) {
      case 0: b.Prop(n, [](TWideThing* t) { return t->I; }, [](TWideThing* t, int v) { t->I = v; }); break;
      case 1: b.Prop(n, [](TWideThing* t) { return t->S; }, [](TWideThing* t, const std::string& v) { t->S = v; }); break;
      case 2: b.Prop(n, [](TWideThing* t) { return t->B; }, [](TWideThing* t, bool v) { t->B = v; }); break;
      case 3: b.Prop(n, [](TWideThing* t) { return t->F; }, [](TWideThing* t, double v) { t->F = v; }); break;
      default: b.Prop(n, [](TWideThing* t) { return t->E; }, [](TWideThing* t, const TNotifyEvent& v) { t->E = v; }); break;
    }
  }
}

// Forms of 2,000 components: 100 panels of 19 labels each.
std::vector<TForm*> MakeForms(int Count) {
  std::vector<TForm*> forms;
  for (int f = 0; f < Count; ++f) {
    auto* form = New<TForm>(Application, 0);
    form->SetName("BigForm" + std::to_string(f));
    for (int p = 0; p < 100; ++p) {
      auto* panel = New<TPanel>(form);
      panel->SetName("Panel" + std::to_string(p));
      panel->SetParent(form);
      for (int l = 0; l < 19; ++l) {
        auto* label = New<TLabel>(form);
        label->SetName("Label" + std::to_string(p) + "_" + std::to_string(l));
        label->SetParent(panel);
      }
    }
    forms.push_back(form);
  }
  return forms;
}

// The program's inspector made and shown on Target (nil: the standard roots), up to its first
// paint; freed outside the timing.
void TimeOpening(benchmark::State& state, TObject* Target) {
  for (auto _ : state) {
    auto* f = New<TQORDesignerForm>(Application);
    if (Target) f->SetTarget(Target);
    f->Show();
    f->Repaint();
    state.PauseTiming();
    f->Free();
    testing::ProcessEvents();
    state.ResumeTiming();
  }
}

void BM_InspectorOpensOnTheShell(benchmark::State& state) {
  std::vector<TForm*> forms = MakeForms(5);
  TimeOpening(state, nullptr);
  for (TForm* form : forms) form->Free();
}
BENCHMARK(BM_InspectorOpensOnTheShell)->Unit(benchmark::kMillisecond);

// The same on one such form as the root: its 100 panels, each with its labels a level ahead.
void BM_InspectorOpensTheBigForm(benchmark::State& state) {
  std::vector<TForm*> forms = MakeForms(1);
  TimeOpening(state, forms[0]);
  forms[0]->Free();
}
BENCHMARK(BM_InspectorOpensTheBigForm)->Unit(benchmark::kMillisecond);

void BM_InspectorChoosesA150PropertyComponent(benchmark::State& state) {
  auto* holder = New<TForm>(Application, 0);
  holder->SetName("Holder");
  New<TWideThing>(holder)->SetName("Wide1");
  New<TWideThing>(holder)->SetName("Wide2");
  auto* f = New<TQORDesignerForm>(Application);
  f->SetTarget(holder);
  f->Show();
  testing::ProcessEvents();
  TTreeNode* root = f->QORAppTreeView->Items()->GetFirstNode();
  TTreeNode* nodes[2] = {root->GetFirstChild(), root->GetFirstChild()->GetNextSibling()};
  int i = 0;
  for (auto _ : state) {
    f->QORAppTreeView->SetSelected(nodes[i++ & 1]);
    f->Repaint();
  }
  if (f->PropGrid->RowCount() < 2) state.SkipWithError("no properties shown");
  f->Free();
  holder->Free();
}
BENCHMARK(BM_InspectorChoosesA150PropertyComponent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  qor::SetUpMemoryManager();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qor::InitQtGraphics();
  qor::InitShellUnits();
  qor::testing::StartTestApplication();
  qor::StartProgram();
  qor::DefineWideThing();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qor::StopProgram();
  qor::DoneShellUnits();
  return 0;
}
