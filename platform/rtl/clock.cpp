/*
 * Routes tick reads and sleeps through one replaceable clock, with a built-in system clock as the
 * fallback, and keeps per-thread counts of waits. A mark's constructor raises both counts and its
 * destructor lowers only the running one, so the number of waits begun does not fall.
 */
#include "platform/rtl/clock.h"

#include <chrono>
#include <thread>

namespace qor {

std::uint64_t TSystemClock::Ticks() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TSystemClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {
TSystemClock gSystemClock;
TClock* gClock = nullptr;
}  // namespace

TClock* Clock() { return gClock ? gClock : &gSystemClock; }
void SetClock(TClock* clock) { gClock = clock; }
// Keeps the low 32 bits, so the result wraps to 0 after about 49.7 days.
std::uint32_t GetTickCount() { return std::uint32_t(Clock()->Ticks()); }
std::uint64_t GetTickCount64() { return Clock()->Ticks(); }
void Sleep(std::uint32_t ms) { Clock()->Sleep(ms); }

namespace {
thread_local int tStatementWaits = 0;
thread_local std::uint64_t tWaitsBegun = 0;
}  // namespace

TStatementWaitMark::TStatementWaitMark() noexcept {
  ++tStatementWaits;
  NoteWaitBegun();
}
TStatementWaitMark::~TStatementWaitMark() { --tStatementWaits; }
int StatementWaits() noexcept { return tStatementWaits; }
std::uint64_t WaitsBegun() noexcept { return tWaitsBegun; }
void NoteWaitBegun() noexcept { ++tWaitsBegun; }

}  // namespace qor
