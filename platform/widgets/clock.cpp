/*
 * Runs timers by comparing due ticks with the injectable clock. Each TTimer enters a shared list
 * on construction, and UpdateTimer sets its due tick; FireDueTimers runs what is due, and
 * MsUntilNextTimer tells how long until the next one. TTestClock::Advance drives the same
 * FireDueTimers, so it works only while that clock is the one Clock() returns.
 */
#include "platform/widgets/clock.h"

#include <algorithm>

#include "platform/widgets/forms.h"

namespace qor {

namespace {

std::vector<TTimer*>& Timers() {
  // The list is allocated once and not freed, so a timer destroyed during static teardown can
  // still leave it.
  static auto* list = new std::vector<TTimer*>();
  return *list;
}

// The running timer that falls due first, not later than limit.
TTimer* NextDue(std::uint64_t limit) {
  TTimer* best = nullptr;
  for (TTimer* t : Timers())
    if (t->DueTick() && t->DueTick() <= limit && t->MayFire() && (!best || t->DueTick() < best->DueTick())) best = t;
  return best;
}
}  // namespace

void TTestClock::Advance(std::uint64_t ms) {
  std::uint64_t target = FNow + ms;
  // Each firing is one timer at one moment; a timer that falls due again within the span fires again.
  for (int guard = 0; guard < 1000000; ++guard) {
    TTimer* t = NextDue(target);
    if (!t) break;
    // After Sleep a timer may be overdue, and max keeps time from running backwards. With an
    // interval of 1000 armed at 1000000, Advance(2500) fires at 1001000 and 1002000 and ends at
    // 1002500.
    FNow = std::max(FNow, t->DueTick());
    FireDueTimers();
  }
  FNow = target;
}

// ---------------------------------------------------------------------------------------------
TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { Timers().push_back(this); }

TTimer::~TTimer() { std::erase(Timers(), this); }

void TTimer::BeforeDestruction() {
  FDue = 0;
  std::erase(Timers(), this);
  TComponent::BeforeDestruction();
}

void TTimer::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t v) {
  if (FInterval == v) return;
  FInterval = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent v) {
  FOnTimer = v;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  bool runs = FEnabled && FInterval > 0 && FOnTimer.Assigned() && !ComponentState().Contains(csLoading) &&
              !ComponentState().Contains(csDesigning);
  // A new countdown starts with a full interval from now; 0 marks a timer that does not run.
  FDue = runs ? Clock()->Ticks() + FInterval : 0;
  if (runs && WidgetBackend()) WidgetBackend()->WakeUp();
}

bool TTimer::MayFire() const { return FRunsWhileWaiting || !TWait::Behind(static_cast<const TComponent*>(this)); }

void TTimer::Timer() {
  if (FOnTimer.Assigned()) FOnTimer(this);
}

void FireDueTimers() {
  std::uint64_t now = Clock()->Ticks();
  // One pass over the timers due now; each is rescheduled before its handler runs, so a handler
  // may stop, restart or free any timer.
  std::vector<TWeakRef> due;
  for (TTimer* t : Timers())
    if (t->FDue && t->FDue <= now && t->MayFire()) due.emplace_back(t);
  // No handler has run since the list was filled, so the references are still live here.
  std::sort(due.begin(), due.end(), [](const TWeakRef& a, const TWeakRef& b) {
    return static_cast<TTimer*>(static_cast<TObject*>(a.Get()))->DueTick() <
           static_cast<TTimer*>(static_cast<TObject*>(b.Get()))->DueTick();
  });
  for (auto& ref : due) {
    auto* t = static_cast<TTimer*>(static_cast<TObject*>(ref.Get()));
    // An earlier handler in this pass may have freed, stopped or restarted this timer, or begun a
    // wait.
    if (!t || !t->FDue || t->FDue > now || !t->MayFire()) continue;
    std::uint64_t next = t->FDue + t->FInterval;
    // Due at 1000 with interval 100: at 1050 the next tick is 1100, keeping the rhythm; at 1250 it
    // is 1350, and the missed ticks are dropped.
    t->FDue = next > now ? next : now + t->FInterval;
    try {
      t->Timer();
    } catch (...) {
      if (Application) Application->HandleException(t);
      else throw;
    }
  }
}

int MsUntilNextTimer() {
  std::uint64_t now = Clock()->Ticks();
  std::int64_t best = -1;
  for (TTimer* t : Timers()) {
    if (!t->DueTick() || !t->MayFire()) continue;
    std::int64_t d = t->DueTick() > now ? std::int64_t(t->DueTick() - now) : 0;
    if (best < 0 || d < best) best = d;
  }
  // With no timer best is still -1 and passes through min; the cap keeps a long wait within int.
  return int(std::min<std::int64_t>(best, 1 << 30));
}

}  // namespace qor
