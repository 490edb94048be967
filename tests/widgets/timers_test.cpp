/*
 * Checks when a timer's handler runs, using a clock the tests move by hand. The handler notes the
 * clock's reading at each call, so a test can compare both the number and the moments of the
 * ticks. Time passes through the clock's Advance, or through Sleep followed by ProcessEvents.
 */
#include "platform/classes/classbuilder.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

struct Ticks : TComponent {
  QOR_CLASS(Ticks, TComponent)
  using TComponent::TComponent;
  std::vector<std::uint32_t> At;
  TTimer* StopAfter = nullptr;
  int Limit = 0;
  void Tick(TObject*) {
    At.push_back(GetTickCount());
    // The tick is stored before the limit is tested, so with Limit 3 the third tick still counts
    // and then switches off the timer that is firing.
    if (StopAfter && int(At.size()) >= Limit) StopAfter->SetEnabled(false);
  }
};

class TimerTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Registration runs once per process, while SetUp runs for each test.
    static bool reg = false;
    if (!reg) {
      reg = true;
      DefineClass<Ticks>().Method("Tick", &Ticks::Tick);
    }
    ticks = New<Ticks>(Application);
  }
  Ticks* ticks = nullptr;
};

TEST_F(TimerTest, TimersFireWhenTheTestClockReachesThem) {
  std::uint32_t t0 = GetTickCount();
  auto* t = New<TTimer>(Application);
  t->SetInterval(100);
  t->SetOnTimer(MethodOf(ticks, "Tick"));
  TestClock().Advance(99);
  EXPECT_TRUE(ticks->At.empty());
  TestClock().Advance(1);
  ASSERT_EQ(ticks->At.size(), 1u);
  EXPECT_EQ(ticks->At[0], t0 + 100);
  // A long step fires every moment it passes, each at its own time.
  TestClock().Advance(350);
  EXPECT_EQ(ticks->At, (std::vector<std::uint32_t>{t0 + 100, t0 + 200, t0 + 300, t0 + 400}));
  t->SetEnabled(false);
  TestClock().Advance(1000);
  EXPECT_EQ(ticks->At.size(), 4u);
}

TEST_F(TimerTest, AHandlerMayStopItsTimerAndFreedTimersNeverFire) {
  auto* t = New<TTimer>(Application);
  t->SetInterval(10);
  t->SetOnTimer(MethodOf(ticks, "Tick"));
  ticks->StopAfter = t;
  ticks->Limit = 3;
  TestClock().Advance(1000);
  EXPECT_EQ(ticks->At.size(), 3u);
  auto* u = New<TTimer>(Application);
  u->SetInterval(10);
  u->SetOnTimer(MethodOf(ticks, "Tick"));
  u->Free();
  TestClock().Advance(1000);
  EXPECT_EQ(ticks->At.size(), 3u);
}

TEST_F(TimerTest, SleepMovesTimeWithoutFiringUntilTheLoopRuns) {
  auto* t = New<TTimer>(Application);
  t->SetInterval(50);
  t->SetOnTimer(MethodOf(ticks, "Tick"));
  std::uint32_t before = GetTickCount();
  // 7000 ms spans 140 intervals of 50, yet the loop then delivers a single tick.
  qor::Sleep(7000);
  EXPECT_EQ(GetTickCount() - before, 7000u);
  EXPECT_TRUE(ticks->At.empty());
  ProcessEvents();
  EXPECT_EQ(ticks->At.size(), 1u);
}

}  // namespace
}  // namespace qor::test
