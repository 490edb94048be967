#pragma once
// The one injectable clock behind GetTickCount and Sleep, so tests drive time: the system's
// monotonic clock by default. The widgets' test clock and timers build on it.

#include <cstdint>

namespace qor {

class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds since an arbitrary start.
  virtual std::uint64_t Ticks() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
};

class TSystemClock : public TClock {
 public:
  std::uint64_t Ticks() override;
  void Sleep(std::uint32_t ms) override;
};

// The clock in use; setting nil returns to the system clock. The caller keeps ownership.
TClock* Clock();
void SetClock(TClock* clock);
std::uint32_t GetTickCount();

// Adds the milliseconds of its life to a total, also when the timed work ends in an exception.
class TTickScope {
 public:
  explicit TTickScope(std::uint64_t& total) : FTotal(total), FStart(Clock()->Ticks()) {}
  ~TTickScope() { FTotal += Clock()->Ticks() - FStart; }
  TTickScope(const TTickScope&) = delete;
  TTickScope& operator=(const TTickScope&) = delete;

 private:
  std::uint64_t& FTotal;
  std::uint64_t FStart;
};
std::uint64_t GetTickCount64();
void Sleep(std::uint32_t ms);

// While a database statement waits for its server on this thread (its driver polls the line and
// asks a waiter, which may repaint windows), nothing else may reach its connection. The drivers
// mark their waits; the window layer's one rule for what waits (TWait, platform/widgets/wait.h)
// counts a statement's wait as a wait of its own, begun inside the waits that ran when it began.
// A mark is a wait begun (WaitsBegun) as much as a TWait is.
class TStatementWaitMark {
 public:
  TStatementWaitMark() noexcept;
  ~TStatementWaitMark();
  TStatementWaitMark(const TStatementWaitMark&) = delete;
  TStatementWaitMark& operator=(const TStatementWaitMark&) = delete;
};
// How many statements wait on this thread now (nested waits count each).
int StatementWaits() noexcept;
// How many waits of any kind (a statement's, a modal form's, a question, a TWait) have begun on
// this thread so far: a mouse press held while one began is over. TWait notes its own.
std::uint64_t WaitsBegun() noexcept;
void NoteWaitBegun() noexcept;

}  // namespace qor
