// Painting and scrolling of the grid and the tree: one screen of a draw grid painted into an
// image, Page Down and a thumb jump on a million-row string grid at its top, middle and end, and a
// node of 10,000 children expanded and painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <cstdlib>

#include "platform/classes/classes.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/qtpainter.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/treeview.h"
#include "bench/qtmain.h"

namespace qor {
namespace {

// Paints a control's Paint into an image, as its paint event would.
template <class C>
void PaintInto(C* control, QImage& image) {
  TQtPainter* painter = new TQtPainter(&image);
  control->Canvas()->SetPainter(painter, true);
  control->Paint();
  control->Canvas()->FreeHandle();
}

// A draw grid whose cells draw their coordinates.
struct TextGrid : TDrawGrid {
  QOR_CLASS(TextGrid, TDrawGrid)
  using TDrawGrid::TDrawGrid;
  bool Texts = true;
  void DrawCell(int c, int r, const TRect& rc, TGridDrawState) override {
    if (Texts) Canvas()->TextRect(rc, rc.Left + 2, rc.Top + 2, std::to_string(r) + ":" + std::to_string(c));
  }
};

// Arg 1: every cell draws its text; 0: the grid's own drawing only (fills, lines, fixed frames).
void BM_PaintDrawGridScreen(benchmark::State& state) {
  TAutoFree<TextGrid> grid(New<TextGrid>(nullptr));
  grid->Texts = state.range(0) != 0;
  grid->SetScrollBars(ssNone);
  grid->SetColCount(40);
  grid->SetRowCount(50);
  grid->SetBounds(0, 0, 40 * 65 + 4, 50 * 25 + 4);
  QImage image(grid->Width(), grid->Height(), QImage::Format_RGB32);
  for (auto _ : state) PaintInto(grid.get(), image);
  state.counters["cells"] = 40 * 50;
}
BENCHMARK(BM_PaintDrawGridScreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A million rows, a few hundred of another height (the O(log n) path), the view 800 x 600.
TStringGrid* MillionRows() {
  auto* grid = New<TStringGrid>(nullptr);
  grid->SetColCount(8);
  grid->SetRowCount(1000001);
  grid->SetBounds(0, 0, 800, 600);
  for (int r = 1; r < 1000001; r += 3331) grid->SetRowHeights(r, 30);
  for (int r = 1; r < 1000001; r += 997) grid->SetCells(1, r, "строка " + std::to_string(r));
  return grid;
}

void BM_PageDownAt(benchmark::State& state) {
  TAutoFree<TStringGrid> grid(MillionRows());
  QImage image(800, 600, QImage::Format_RGB32);
  int start = std::max(int(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    grid->SetRow(std::min(start, grid->RowCount() - 1));
    state.ResumeTiming();
    std::uint16_t key = VK_NEXT;
    grid->KeyDown(key, {});
    PaintInto(grid.get(), image);
  }
}
BENCHMARK(BM_PageDownAt)->Arg(1)->Arg(500000)->Arg(999980)->Unit(benchmark::kMillisecond);

void BM_ThumbJumpTo(benchmark::State& state) {
  TAutoFree<TStringGrid> grid(MillionRows());
  QImage image(800, 600, QImage::Format_RGB32);
  int pos = int(state.range(0));
  bool flip = false;
  for (auto _ : state) {
    // Two thumb positions a little apart so that each jump moves.
    int p = flip ? pos : std::max(pos - 100, 0);
    flip = !flip;
    grid->Perform(WM_VSCROLL, MakeScrollWParam(SB_THUMBPOSITION, p));
    PaintInto(grid.get(), image);
  }
  state.counters["top"] = grid->TopRow();
}
BENCHMARK(BM_ThumbJumpTo)->Arg(100)->Arg(16384)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_ExpandTenThousandAndPaint(benchmark::State& state) {
  TAutoFree<TTreeView> tree(New<TTreeView>(nullptr));
  tree->SetBounds(0, 0, 400, 600);
  TTreeNode* root = tree->Items()->Add(nullptr, "Корень");
  tree->Items()->BeginUpdate();
  for (int i = 0; i < 10000; ++i) tree->Items()->AddChild(root, "Узел " + std::to_string(i));
  tree->Items()->EndUpdate();
  QImage image(400, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    root->Expand(false);
    PaintInto(tree.get(), image);
    state.PauseTiming();
    root->Collapse(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExpandTenThousandAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  return qor::bench::RunPaintingBenchmarks(argc, argv, [] {
    qor::InitVariants();
    qor::InitClassesUnit();
    qor::InitGraphicsUnit();
    qor::InitQtGraphics();
  });
}
