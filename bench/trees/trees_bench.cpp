// The data-aware tree over in-memory lists: a node of 10,000 children expanded (loaded from its
// list) and painted, and a node 20 levels deep selected by identifier in a tree of 100,000 loaded
// nodes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <cstdlib>

#include "controls/qorcontrolsinit.h"
#include "controls/qordbtreeview.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/qtpainter.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/treedata.h"
#include "bench/qtmain.h"

namespace qor {
namespace {

using test::TTreeData;

void PaintInto(TCustomTreeView* control, QImage& image) {
  auto* painter = new TQtPainter(&image);
  control->Canvas()->SetPainter(painter, true);
  control->Paint();
  control->Canvas()->FreeHandle();
}

TDBTreeView* MakeTree(TComponent* owner, TTreeData& data) {
  auto* tree = New<TDBTreeView>(owner);
  tree->SetBounds(0, 0, 400, 600);
  tree->SetRootSource(data.RootSrc);
  tree->SetNodeDataSource(data.ChildSrc);
  tree->SetDataSetSource(data.PathSrc);
  tree->SetAutoRootMinimized(false);
  return tree;
}

void BM_ExpandTenThousandChildrenAndPaint(benchmark::State& state) {
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TTreeData data(owner.get());
  data.Rows.push_back({9, 0, "Верх"});
  data.Rows.push_back({1, 0, "Корень"});
  for (int i = 0; i < 10000; ++i) data.Rows.push_back({100 + i, 1, "Узел " + std::to_string(i), i % 3 ? 1 : 0});
  TDBTreeView* tree = MakeTree(owner.get(), data);
  tree->SelectID(1);
  TTreeNode* root = tree->Items()->GetFirstNode();
  QImage image(400, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    root->Expand(false);
    PaintInto(tree, image);
    state.PauseTiming();
    tree->MinimizeNode(root);
    state.ResumeTiming();
  }
  state.counters["children"] = 10000;
}
BENCHMARK(BM_ExpandTenThousandChildrenAndPaint)->Unit(benchmark::kMillisecond);

// A chain 20 levels deep; every chain node also has 5,000 leaf children, all loaded: 100,000
// nodes. The two targets alternate: the chain's end and a leaf beside it.
void BM_SelectIDTwentyDeepAmongHundredThousand(benchmark::State& state) {
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TTreeData data(owner.get());
  data.Rows.push_back({9, 0, "Верх"});
  const int levels = 20, leaves = 5000;
  int next = 1000000;
  for (int l = 1; l <= levels; ++l) {
    data.Rows.push_back({l, l == 1 ? 0 : l - 1, "Уровень " + std::to_string(l)});
    for (int i = 0; i < leaves - 1; ++i) data.Rows.push_back({next++, l, "Лист " + std::to_string(i), 0});
  }
  TDBTreeView* tree = MakeTree(owner.get(), data);
  tree->SetAutoCollapsed(false);
  tree->SelectID(1);
  tree->SelectID(levels);
  // Every chain node expanded once: all their children loaded.
  for (int l = 1; l <= levels; ++l) tree->FindNodeByID(l)->Expand(false);
  tree->SetAutoCollapsed(true);
  const int leaf = next - 1;
  state.counters["nodes"] = tree->Items()->Count();
  bool flip = false;
  for (auto _ : state) {
    tree->SelectID(flip ? levels : leaf);
    flip = !flip;
  }
  if (NodeID(tree->Selected()).AsInteger() != (flip ? leaf : levels)) state.SkipWithError("wrong node selected");
}
BENCHMARK(BM_SelectIDTwentyDeepAmongHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  return qor::bench::RunPaintingBenchmarks(argc, argv, [] {
    qor::InitQtGraphics();
    qor::InitControlsUnits();
    qor::test::InitTreeFixtures();
  });
}
