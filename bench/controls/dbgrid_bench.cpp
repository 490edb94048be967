// The list grid over a million records of forty fields, about fifty rows on screen: one screen
// painted into an image, and Page Down, Page Up, Ctrl+End and a thumb jump to the middle, each
// from the top, the middle and the end of the list, repaint included; one incremental-search step
// with its match near the end (repeated, and first after a change); the selection walks over
// 100,000 records; and one screen under group titles.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <cstdlib>

#include "controls/qorcontrolsinit.h"
#include "controls/qordbgrids.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/qtpainter.h"
#include "platform/widgets/qt/testing.h"
#include "bench/qtmain.h"

namespace qor {
namespace {

constexpr int Rows = 1000000;
constexpr int Fields = 40;

// Paints the grid into an image, as its paint event would.
void PaintInto(TControl* control, QImage& image) {
  auto* c = static_cast<TCustomControl*>(control);
  TQtPainter* painter = new TQtPainter(&image);
  c->Canvas()->SetPainter(painter, true);
  c->Paint();
  c->Canvas()->FreeHandle();
}

// One form with the grid over the list, made once for every benchmark.
struct TScreen {
  TForm* Form = nullptr;
  TMemDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TQORDBGrid* Grid = nullptr;
  QImage Image;

  TScreen() {
    Form = New<TForm>(Application, 0);
    DS = New<TMemDataSet>(Form);
    // Mixed fields: integers, texts, amounts and dates in turn.
    for (int f = 0; f < Fields; ++f) {
      const std::string name = "F" + std::to_string(f);
      switch (f % 4) {
        case 0: DS->FieldDefs()->Add(name, ftInteger); break;
        case 1: DS->FieldDefs()->Add(name, ftString, 24); break;
        case 2: DS->FieldDefs()->Add(name, ftFloat); break;
        default: DS->FieldDefs()->Add(name, ftDateTime); break;
      }
    }
    DS->CreateDataSet();
    std::vector<Variant> row(Fields);
    const TDateTime day = EncodeDate(2024, 1, 1);
    for (int r = 0; r < Rows; ++r) {
      for (int f = 0; f < Fields; ++f) {
        switch (f % 4) {
          case 0: row[f] = Variant(r * Fields + f); break;
          case 1: row[f] = Variant("Клиент " + std::to_string(r) + "/" + std::to_string(f)); break;
          case 2: row[f] = Variant((r % 1000) * 1.25 - f); break;
          default: row[f] = Variant::FromDateTime(day + (r + f) % 3000); break;
        }
      }
      DS->AppendRowValues(std::span<const Variant>(row.data(), row.size()));
    }
    DS->First();
    for (int f = 0; f < Fields; ++f) DS->Fields()->Fields(f)->SetDisplayWidth(8);
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DS);
    Grid = New<TQORDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetScrollBars(ssVertical);
    Form->SetBounds(0, 0, 2700, 1300);
    Grid->SetBounds(0, 0, 2650, 1254);
    Grid->SetDataSource(Source);
    Form->Show();
    qor::testing::ProcessEvents();
    Image = QImage(Grid->Width(), Grid->Height(), QImage::Format_RGB32);
  }
  int Position(int which) const { return which == 0 ? 1 : which == 1 ? Rows / 2 : Rows - 10; }
};

TScreen& Screen1() {
  static TScreen* s = new TScreen();
  return *s;
}

// With QOR_BENCH_GRABS naming a folder, the painted screens are saved there as PNG files, so that
// the pictures of two builds can be compared pixel for pixel.
void SaveGrab(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("QOR_BENCH_GRABS"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"), "PNG");
}

void BM_PaintScreen(benchmark::State& state) {
  TScreen& s = Screen1();
  s.DS->SetRecNo(s.Position(int(state.range(0))));
  for (auto _ : state) PaintInto(s.Grid, s.Image);
  state.counters["rows"] = s.Grid->DataLink()->BufferCount();
  state.counters["cols"] = s.Grid->Columns()->Count();
  SaveGrab(s.Image, "screen" + std::to_string(state.range(0)));
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One screen under group titles: the layout puts a group title after every four columns and a
// section title after every eight, which the layout's rule (a title right after titles stands over
// every earlier title without one) stacks into six levels; with Arg 1 the first column of every
// group is hidden, so that each caption is drawn by the first of its columns that shows.
void BM_PaintGroupTitles(benchmark::State& state) {
  TScreen& s = Screen1();
  s.DS->SetRecNo(s.Position(0));
  std::vector<TTitleLayoutItem> layout;
  for (int f = 0; f < Fields; ++f) {
    layout.push_back({"F" + std::to_string(f), ""});
    if (f % 4 == 3) layout.push_back({"-G" + std::to_string(f / 4), "Группа " + std::to_string(f / 4)});
    if (f % 8 == 7) layout.push_back({"-S" + std::to_string(f / 8), "Раздел " + std::to_string(f / 8)});
  }
  auto build = [&](const std::vector<TTitleLayoutItem>& l) {
    s.Grid->BeginVectorsUpdate();
    BuildLayoutTitles(s.Grid, l);
    s.Grid->EndVectorsUpdate();
  };
  build(layout);
  const bool hide = state.range(0) == 1;
  if (hide)
    for (int f = 0; f < Fields; f += 4) s.Grid->Columns()->Items(f)->SetVisible(false);
  for (auto _ : state) PaintInto(s.Grid, s.Image);
  state.counters["titlerows"] = s.Grid->FixedRecordCount();
  SaveGrab(s.Image, "grouptitles" + std::to_string(state.range(0)));
  if (hide)
    for (int f = 0; f < Fields; f += 4) s.Grid->Columns()->Items(f)->SetVisible(true);
  build({});
}
BENCHMARK(BM_PaintGroupTitles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The data side of one screen alone: every visible cell's text and colour, with the record
// switch each drawn cell makes; the rest of a screen's time is painting.
void BM_ScreenCellTexts(benchmark::State& state) {
  TScreen& s = Screen1();
  s.DS->SetRecNo(s.Position(1));
  TQORGridDataLink* link = s.Grid->DataLink();
  const int rows = link->RecordCount(), cols = s.Grid->Columns()->Count();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const int keep = link->ActiveRecord();
    for (int r = 0; r < rows; ++r) {
      s.Grid->SetActiveRecord(r);
      for (int c = 0; c < cols; ++c) {
        TQORDBVector* v = s.Grid->Columns()->Items(c);
        std::string text;
        s.Grid->GetCellText(v, r, text, c);
        bytes += text.size() + std::size_t(s.Grid->GetCellFontColor(v));
      }
    }
    s.Grid->SetActiveRecord(keep);
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["cells"] = rows * cols;
}
BENCHMARK(BM_ScreenCellTexts)->Unit(benchmark::kMillisecond);

// Arg 0: the key (0 Page Down, 1 Page Up, 2 Ctrl+End, 3 thumb to the middle); arg 1: the start
// (0 top, 1 middle, 2 end).
void BM_Move(benchmark::State& state) {
  TScreen& s = Screen1();
  const int what = int(state.range(0));
  const int start = s.Position(int(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    s.DS->SetRecNo(start);
    PaintInto(s.Grid, s.Image);
    state.ResumeTiming();
    switch (what) {
      case 0: s.Grid->PressKey(VK_NEXT, {}); break;
      case 1: s.Grid->PressKey(VK_PRIOR, {}); break;
      case 2: s.Grid->PressKey(VK_END, {ssCtrl}); break;
      default: s.Grid->Perform(WM_VSCROLL, SB_THUMBPOSITION | (16384 << 16), 0); break;
    }
    PaintInto(s.Grid, s.Image);
  }
  state.counters["recno"] = s.DS->RecNo();
  SaveGrab(s.Image, "move" + std::to_string(what) + "-" + std::to_string(state.range(1)));
}
BENCHMARK(BM_Move)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// Page Down after Page Down with the repaint, from the top on: every page shows rows never shown
// before, so no text of it has been measured or laid out yet (BM_Move repeats one move, whose
// texts the painter keeps from the first time). Each run goes on where the one before stopped, since
// a run starting from the top again would page through the rows the runs before showed; the first
// Page Down from the top only moves to the last row on the screen, so it is made beforehand.
void BM_PageDownFresh(benchmark::State& state) {
  TScreen& s = Screen1();
  static int next = 0;  // the record the last run stopped on
  if (next == 0) {
    s.DS->SetRecNo(s.Position(0));
    s.Grid->PressKey(VK_NEXT, {});
    PaintInto(s.Grid, s.Image);
  } else {
    s.DS->SetRecNo(next);
  }
  static bool grabbed = false;  // the first page of rows never shown, the same in every build
  for (auto _ : state) {
    if (s.DS->RecNo() > Rows - 200) {
      state.PauseTiming();
      s.DS->SetRecNo(s.Position(0));
      s.Grid->PressKey(VK_NEXT, {});
      PaintInto(s.Grid, s.Image);
      state.ResumeTiming();
    }
    s.Grid->PressKey(VK_NEXT, {});
    PaintInto(s.Grid, s.Image);
    if (!grabbed) {
      grabbed = true;
      SaveGrab(s.Image, "pagedownfresh");
    }
  }
  next = s.DS->RecNo();
  state.counters["recno"] = next;
}
BENCHMARK(BM_PageDownFresh)->Unit(benchmark::kMillisecond);

// Page Down and the thumb jump (arg 0: 0 or 3 as above) from the top, the middle and the end
// (arg 1) without the repaint: the move and the record window alone.
void BM_MoveWithoutPaint(benchmark::State& state) {
  TScreen& s = Screen1();
  const int what = int(state.range(0));
  const int start = s.Position(int(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    s.DS->SetRecNo(start);
    state.ResumeTiming();
    if (what == 0) s.Grid->PressKey(VK_NEXT, {});
    else s.Grid->Perform(WM_VSCROLL, SB_THUMBPOSITION | (16384 << 16), 0);
  }
  state.counters["recno"] = s.DS->RecNo();
}
BENCHMARK(BM_MoveWithoutPaint)->ArgsProduct({{0, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// One incremental-search step in the text column: the first letters of a record near the end
// typed at once, the search starting from a fresh text each time.
void BM_IncrementalSearchStep(benchmark::State& state) {
  TScreen& s = Screen1();
  s.Grid->SelectVector(1);
  const std::string wanted = "клиент " + std::to_string(Rows - 5) + "/1";
  for (auto _ : state) {
    state.PauseTiming();
    std::string esc = "\x1b";
    s.Grid->IncrementalSearch(esc);
    s.DS->First();
    state.ResumeTiming();
    s.Grid->IncrementalSearch(wanted);
  }
  state.counters["recno"] = s.DS->RecNo();
}
BENCHMARK(BM_IncrementalSearchStep)->Unit(benchmark::kMillisecond);

// The same step right after a record was posted: the search keeps no heads of an older view, so
// it reads every record's block on its way to the match.
void BM_IncrementalSearchFirstStep(benchmark::State& state) {
  TScreen& s = Screen1();
  s.Grid->SelectVector(1);
  const std::string wanted = "клиент " + std::to_string(Rows - 5) + "/1";
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string esc = "\x1b";
    s.Grid->IncrementalSearch(esc);
    s.DS->First();
    s.DS->Edit();
    s.DS->Fields()->Fields(0)->SetAsInteger(++n);
    s.DS->Post();
    state.ResumeTiming();
    s.Grid->IncrementalSearch(wanted);
  }
  state.counters["recno"] = s.DS->RecNo();
}
BENCHMARK(BM_IncrementalSearchFirstStep)->Unit(benchmark::kMillisecond);

// Select all (from none), invert and deselect all (from all) over 100,000 records: arg 0, 1, 2.
void BM_SelectionWalk(benchmark::State& state) {
  static TQORDBGrid* grid = nullptr;
  static TMemDataSet* ds = nullptr;
  constexpr int Records = 100000;
  if (!grid) {
    TForm* form = New<TForm>(Application, 0);
    ds = New<TMemDataSet>(form);
    ds->FieldDefs()->Add("ID", ftInteger);
    ds->FieldDefs()->Add("NAME", ftString, 24);
    ds->CreateDataSet();
    for (int r = 0; r < Records; ++r) ds->AppendRowValues({Variant(r), Variant("Клиент " + std::to_string(r))});
    ds->First();
    auto* source = New<TDataSource>(form);
    source->SetDataSet(ds);
    grid = New<TQORDBGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 600, 400);
    grid->SetOptions(grid->Options() + TQORDBGridOptions{dgMultiSelect});
    grid->SetDataSource(source);
    form->Show();
    qor::testing::ProcessEvents();
  }
  const int what = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (what == 0) grid->DeselectAll();
    else grid->SelectAll();
    state.ResumeTiming();
    switch (what) {
      case 0: grid->SelectAll(); break;
      case 1: grid->InvertSelection(); break;
      default: grid->DeselectAll(); break;
    }
  }
  state.counters["selected"] = grid->Bookmarks()->Count();
}
BENCHMARK(BM_SelectionWalk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

int main(int argc, char** argv) {
  return qor::bench::RunPaintingBenchmarks(argc, argv, [] {
    qor::InitQtGraphics();
    qor::InitControlsUnits();
  });
}
