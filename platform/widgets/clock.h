#pragma once
// Timers over the injectable clock of platform/rtl/clock.h, and the test clock that moves only
// when told and fires the timers that fall due.

#include <cstdint>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/clock.h"

namespace qor {

// Time stands still until Advance; Sleep moves it without firing timers (as a real Sleep keeps
// the loop from running); Advance fires each timer at every moment it falls due, in order.
class TTestClock : public TClock {
 public:
  explicit TTestClock(std::uint64_t start = 1000000) : FNow(start) {}
  std::uint64_t Ticks() override { return FNow; }
  void Sleep(std::uint32_t ms) override { FNow += ms; }
  void Advance(std::uint64_t ms);

 private:
  std::uint64_t FNow;
};

class TTimer : public TComponent {
  QOR_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  void BeforeDestruction() override;
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const noexcept { return FInterval; }
  void SetInterval(std::uint32_t v);
  TNotifyEvent OnTimer() const noexcept { return FOnTimer; }
  void SetOnTimer(TNotifyEvent v);
  // The tick it fires next (0 when it does not run).
  std::uint64_t DueTick() const noexcept { return FDue; }
  // A timer ticks for the window it lives in (TWait::Behind: its owners' form; one of no form
  // belongs to no window): behind a wait its tick waits until the wait ends, since what it runs (a
  // save, a rebuild) could free or reach what the wait uses. A timer whose handler reaches nothing
  // a wait uses (a clock, a hint) may be let tick meanwhile.
  bool RunsWhileWaiting() const noexcept { return FRunsWhileWaiting; }
  void SetRunsWhileWaiting(bool v) noexcept { FRunsWhileWaiting = v; }
  // Whether it may fire now.
  bool MayFire() const;

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  friend void FireDueTimers();
  void UpdateTimer();
  bool FEnabled = true;
  std::uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  std::uint64_t FDue = 0;
  bool FRunsWhileWaiting = false;
};

// Fires every timer that is due by the clock's time and may fire (exceptions go to Application's
// handler).
void FireDueTimers();
// Milliseconds until the next timer that may fire falls due (-1: none runs).
int MsUntilNextTimer();

}  // namespace qor
