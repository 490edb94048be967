// Stored objects coming alive, and the cost of an event bound to script code.
//   StoredForm300: a container text of one form with 300 components and a 1,000-line script is
//     read, adapted, streamed, compiled and bound (the form is not shown).
//   BoundClick100k: a button's OnClick bound to a one-statement script handler, fired 100,000
//     times from native code through the script library's standard event package.
//   ScriptCall100k: the same handler called 100,000 times from a script loop.
// Run: bench/stored/run.sh (a Release build in build/bench).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/qorcls.h"
#include "platform/classes/strings.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/qtgraphics.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodeh.h"
#include "script/qorlib99.h"
#include "script/qorscriptinit.h"
#include "scriptlib/h_stdevents.h"

namespace {

using namespace qor;

std::int64_t Ticks = 0;

void TickProc(TObject*, Variant*, std::int32_t, Variant&) { ++Ticks; }

void Start() {
  static bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "stored_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InitScriptUnits();
    InitQtGraphics();
    testing::StartTestApplication();
    // The script library's standard event package, as the program binds a form's events.
    RegisterStdEventPackage();
    RegisterScriptProc("BenchTick", &TickProc, {});
    return true;
  }();
  (void)started;
}

// 300 components (labels, edits and buttons with click handlers) and 1,000 lines of code.
std::string StoredForm() {
  std::string s = ".Big:TForm\nCaption = 'Большая форма'\nWidth = 800\nHeight = 600\n";
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    std::string top = std::to_string(4 + (i % 25) * 22), left = std::to_string((i / 25) * 190);
    s += "object Label" + n + ": TLabel\n  Left = " + left + "\n  Top = " + top + "\n  Caption = 'Поле " + n +
         "'\nend\n";
    s += "object Edit" + n + ": TEdit\n  Left = " + left + "\n  Top = " + top + "\n  Width = 60\n  Text = ''\nend\n";
    s += "object Button" + n + ": TButton\n  Left = " + left + "\n  Top = " + top + "\n  Caption = 'OK'\n" +
         "  OnClick = Button" + n + "Click\nend\n";
  }
  s += ":\n";
  int lines = 0;
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    s += "procedure TBig.Button" + n + "Click(Sender: TObject);\n"
         "var k, t: Integer;\n"
         "begin\n"
         "  t := 0;\n"
         "  for k := 1 to 3 do\n"
         "    t := t + k * " + n + ";\n"
         "  if t > 1000 then\n"
         "    BenchTick;\n"
         "  BenchTick\n"
         "end;\n";
    lines += 10;
  }
  s += "begin end.\n:\n";
  (void)lines;
  return s;
}

void BM_StoredForm300(benchmark::State& state) {
  Start();
  TAutoFree<TStringList> lines(New<TStringList>());
  lines->SetText(StoredForm());
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  int components = 0;
  for (auto _ : state) {
    RunScriptObject(lines.get(), owner.get());
    state.PauseTiming();
    auto* form = owner->FindComponent("Big");
    if (!form || ScriptErrorFlag) {
      state.SkipWithError("the stored form did not come alive");
      break;
    }
    components = form->ComponentCount();
    form->Free();
    state.ResumeTiming();
  }
  state.counters["components"] = components;
  state.counters["lines"] = lines->Count();
}
BENCHMARK(BM_StoredForm300)->Unit(benchmark::kMillisecond);

constexpr int Calls = 100'000;

// One form with a bound button; the handler is the same for both paths.
struct TClickForm {
  TAutoFree<TComponent> Owner{New<TComponent>(nullptr)};
  TButton* Button = nullptr;
  TEntryItem* CallMany = nullptr;
  TClickForm() {
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(
        ".Click:TForm\n"
        "object Button1: TButton\n  OnClick = Button1Click\nend\n"
        ":\n"
        "procedure TClick.Button1Click(Sender: TObject);\n"
        "begin BenchTick end;\n"
        "procedure TClick.CallMany(N: Integer);\n"
        "var i: Integer;\n"
        "begin for i := 1 to N do Button1Click(nil) end;\n"
        "begin end.\n"
        ":\n");
    RunScriptObject(lines.get(), Owner.get());
    TComponent* form = Owner->FindComponent("Click");
    Button = form ? Cast<TButton>(form->FindComponent("Button1")) : nullptr;
    TCls* cls = FindInstanceCls(form);
    CallMany = cls ? Cast<TEntryItem>(cls->FindItem("CallMany")) : nullptr;
  }
};

void BM_BoundClick100k(benchmark::State& state) {
  Start();
  TClickForm f;
  if (!f.Button || !f.Button->OnClick.Assigned()) {
    state.SkipWithError("the click handler did not bind");
    return;
  }
  for (auto _ : state) {
    Ticks = 0;
    for (int i = 0; i < Calls; ++i) f.Button->OnClick(f.Button);
    if (Ticks != Calls) state.SkipWithError("the handler did not run each time");
  }
  state.counters["ns_per_call"] = benchmark::Counter(double(Calls) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoundClick100k)->Unit(benchmark::kMillisecond);

void BM_ScriptCall100k(benchmark::State& state) {
  Start();
  TClickForm f;
  if (!f.CallMany) {
    state.SkipWithError("the calling routine did not compile");
    return;
  }
  TObject* form = f.Owner->FindComponent("Click");
  for (auto _ : state) {
    Ticks = 0;
    Variant args[2] = {Variant(Calls), Variant()};
    Variant r;
    f.CallMany->Call(form, args, 0, r);
    if (Ticks != Calls) state.SkipWithError("the handler did not run each time");
  }
  state.counters["ns_per_call"] = benchmark::Counter(double(Calls) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptCall100k)->Unit(benchmark::kMillisecond);

}  // namespace
