// The build progress display without a widget backend: its figures and texts, its timing, no
// window, and a run stopped during the build (as "Прервать" stops it) leaving no file behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "reports/output/qordalvo_progress.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

// A clock that moves Step ms at every reading and lets a hook look at each one.
struct TStepClock : TClock {
  std::uint64_t Now = 1000000, Step = 0;
  std::function<void()> OnTick;
  bool In = false;
  TStepClock() { SetClock(this); }
  ~TStepClock() override { SetClock(nullptr); }
  std::uint64_t Ticks() override {
    Now += Step;
    if (OnTick && !In) {
      In = true;
      OnTick();
      In = false;
    }
    return Now;
  }
  void Sleep(std::uint32_t ms) override { Now += ms; }
};

std::string Rows(int count) {
  std::string s = "-RepQ \"\" Fields \"G,N I\" ";
  for (int i = 0; i < count; ++i) s += "Vals \"g" + std::to_string(i / 50) + "," + std::to_string(i) + "\" ";
  return s;
}

// The figures of a redraw: the stage with the part, the percent of main records read, the
// elapsed time, and the time left from the fraction of the records of the parts so far.
TEST(BuildProgress, TheTextsOfARedraw) {
  TStepClock clock;
  TRunFixture f;
  TRF* rf = f.RF;
  TBuildProgress& p = rf->Progress;
  SetBuildProgressState(rf, rpsPrepare);
  EXPECT_EQ(p.BuildStart, clock.Now);
  p.TotalUnits = p.RecordsSoFar = p.PartRecords = 200;
  SetBuildProgressState(rf, rpsBuild);
  rf->CurPart->MainRecordsRead = 50;
  rf->CurPart->LastOfFile = true;
  const std::uint64_t start = p.BuildStart;
  struct TCase {
    std::uint64_t at;
    int read;
    const char *state, *percent, *elapsed, *rest;
  } cases[] = {
      {61000, 50, "Построение отчета", "25%", "1 мин 1 сек", "3 мин 3 сек"},
      {3600000 + 5000, 200, "Построение отчета", "100%", "1 ч 5 сек", "0 сек"},
  };
  for (const TCase& c : cases) {
    rf->CurPart->MainRecordsRead = c.read;
    const TProgressTexts t = BuildProgressTexts(rf, start + c.at);
    EXPECT_EQ(t.State, c.state);
    EXPECT_EQ(t.Percent, c.percent);
    EXPECT_EQ(t.Elapsed, c.elapsed);
    EXPECT_EQ(t.Remaining, c.rest);
  }
  // Two parts of 200 records each, 100 read in the state: a quarter left, a third of the 30 s spent.
  p.RecordsSoFar = 400;
  p.PartRecords = 200;
  p.UnitsAtStateStart = 0;
  rf->CurPart->MainRecordsRead = 100;
  TReportPart* second = rf->Parts->Add();
  rf->CurPart = second;
  const TProgressTexts t = BuildProgressTexts(rf, p.StateStart + 30000);
  EXPECT_EQ(t.State, "Построение отчета (часть 2)");
  // fraction (100 + 400 - 200) / 400.
  EXPECT_EQ(t.Remaining, "10 сек");
  // A first part that is not the last one names its number too; no units: 100%.
  rf->CurPart = rf->Parts->GetItem(0);
  rf->CurPart->LastOfFile = false;
  p.TotalUnits = 0;
  const TProgressTexts u = BuildProgressTexts(rf, p.StateStart);
  EXPECT_EQ(u.State, "Построение отчета (часть 1)");
  EXPECT_EQ(u.Percent, "100%");
  EXPECT_EQ(u.Position, 100);
  SetBuildProgressState(rf, rpsNone);
  EXPECT_EQ(p.State, rpsNone);
}

// Without a widget backend the display makes no window, even far past its delay; it still counts
// the build's states and redraw times.
TEST(BuildProgress, NoWindowWithoutAWidgetBackend) {
  TStepClock clock;
  clock.Step = 50;
  test::TTempDir dir;
  TRunFixture f;
  bool window = false, redrawDue = false;
  clock.OnTick = [&] {
    window = window || f.RF->Progress.Window;
    redrawDue = redrawDue || (f.RF->Progress.State == rpsBuild && f.RF->Progress.NextRedraw > f.RF->Progress.BuildStart + 1000);
  };
  f.Run("-RepFormat Text -File " + (dir / "out.txt") + " -Progress 1 " + Rows(300) + "-RepBuild");
  EXPECT_TRUE(f.Errors().empty());
  EXPECT_FALSE(window);
  EXPECT_TRUE(redrawDue);
  EXPECT_EQ(f.RF->Progress.State, rpsNone);
}

// The run form's timers: calculated columns and the writing of the report file count their own
// time (the clock moves 1 ms at every reading, so each timed call adds at least 1).
TEST(BuildProgress, CalculatedColumnsAndFileWritingAreTimed) {
  TStepClock clock;
  clock.Step = 1;
  test::TTempDir dir;
  for (const bool calc : {true, false}) {
    TRunFixture f;
    f.Run("-RepFormat Text -File " + (dir / "out.txt") + " " + Rows(300) +
          (calc ? "-CalcField @.S float \"FieldVal('A.N')*2\" " : "") + "-RepBuild");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    if (calc) EXPECT_GE(f.RF->CalcTime, 300u);
    else EXPECT_EQ(f.RF->CalcTime, 0u);
    EXPECT_GE(f.RF->FileWriteTime, 1u) << calc;
  }
}

// A run stopped while the report is built (the progress window's "Прервать", or the run log
// closed) ends the build at its next progress call: the run fails and leaves neither the file
// reserved for the report nor a spool.
TEST(BuildProgress, AStopDuringTheBuildLeavesNoFile) {
  test::TSpoolRunFixture s;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string oldRuntime = runtime ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", s.Dir.Path.c_str(), 1);
  TStepClock clock;
  clock.Step = 1;
  int reads = 0;
  clock.OnTick = [&] {
    if (s.F.RF->Progress.State == rpsBuild && s.F.RF->CurPart->MainRecordsRead == 100 && !s.F.RF->StopFlag) {
      s.F.RF->StopFlag = true;
      RunFailed = true;
      reads = s.F.RF->CurPart->MainRecordsRead;
    }
  };
  s.F.Run("-RepFormat Text " + Rows(1000) + "-RepBuild -Def After,1");
  if (runtime) ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(reads, 100);
  EXPECT_LE(s.F.RF->CurPart->MainRecordsRead, 101);
  EXPECT_TRUE(RunFailed);
  EXPECT_EQ(s.F.Var("After"), "");
  EXPECT_EQ(s.SpoolsLeft(), 0);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s.Dir.Path))
    if (e.is_regular_file()) files.push_back(e.path().string());
  EXPECT_TRUE(files.empty()) << files[0];
  EXPECT_EQ(s.F.RF->Progress.State, rpsNone);
}

}  // namespace
}  // namespace qor
