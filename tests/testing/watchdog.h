#pragma once
// A test that never finishes (a row lock nobody releases, a loop that never ends) stops its test
// program with a message naming it instead of leaving the run stuck: a watchdog beside the tests
// counts real time from each step of the run (a suite's set-up, a test, what follows it) and,
// past the limit, says which step hung, prints where the tests' thread stood and ends the process
// with a failure. QOR_TEST_TIMEOUT sets the limit in seconds (0: none, for a debugger).

#include <gtest/gtest.h>
#include <pthread.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/testing/timefactor.h"

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace qor::test {

class TTestWatchdog : public ::testing::EmptyTestEventListener {
 public:
  // Called once, on the watchdog's thread, with the message when a step outlives the limit.
  using TExpiry = std::function<void(const std::string& Message)>;

  explicit TTestWatchdog(std::chrono::seconds Limit, TExpiry OnExpiry = StopProgram)
      : FLimit(Limit), FOnExpiry(std::move(OnExpiry)), FThread([this] { Watch(); }) {}
  ~TTestWatchdog() override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FQuit = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  TTestWatchdog(const TTestWatchdog&) = delete;
  TTestWatchdog& operator=(const TTestWatchdog&) = delete;

  // The limit starts afresh for the step named What.
  void Arm(std::string What) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStep = std::move(What);
      FDeadline = std::chrono::steady_clock::now() + FLimit;
    }
    FChanged.notify_all();
  }
  void Disarm() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDeadline.reset();
    }
    FChanged.notify_all();
  }

  void OnTestSuiteStart(const ::testing::TestSuite& Suite) override {
    Arm(std::string("the set-up of suite ") + Suite.name());
  }
  void OnTestStart(const ::testing::TestInfo& Info) override {
    Arm(std::string(Info.test_suite_name()) + "." + Info.name());
  }
  void OnTestEnd(const ::testing::TestInfo& Info) override {
    Arm(std::string("what follows ") + Info.test_suite_name() + "." + Info.name() + " (its suite's tear-down)");
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { Disarm(); }

  // The default end: the message, the stack of the tests' thread, the process ended as failed.
  static void StopProgram(const std::string& Message) {
    std::fprintf(stderr, "\n%s\n", Message.c_str());
    std::fflush(stderr);
    if (pthread_t t = TestsThread()) {
      struct sigaction sa = {};
      sa.sa_handler = [](int) {
        std::fputs("The tests' thread stood here:\n", stderr);
        if (__sanitizer_print_stack_trace) {
          __sanitizer_print_stack_trace();
        } else {
          void* frames[64];
          backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
        }
        std::fflush(stderr);
        Printed().store(true);
      };
      sigaction(SIGUSR2, &sa, nullptr);
      pthread_kill(t, SIGUSR2);
      for (int i = 0; i < 100 && !Printed().load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::_Exit(1);
  }

 private:
  static pthread_t& TestsThread() {
    static pthread_t t{};
    return t;
  }
  static std::atomic<bool>& Printed() {
    static std::atomic<bool> p{false};
    return p;
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FQuit) {
      if (!FDeadline) {
        FChanged.wait(lock);
        continue;
      }
      const auto deadline = *FDeadline;
      if (FChanged.wait_until(lock, deadline) == std::cv_status::no_timeout || FQuit) continue;
      if (!FDeadline || *FDeadline != deadline) continue;
      FDeadline.reset();
      const std::string message = "[ TIMEOUT  ] " + FStep + " did not finish in " + std::to_string(FLimit.count()) +
                                  " s; the test program stops (QOR_TEST_TIMEOUT sets the limit in seconds)";
      lock.unlock();
      FOnExpiry(message);
      lock.lock();
    }
  }

  std::chrono::seconds FLimit;
  TExpiry FOnExpiry;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::optional<std::chrono::steady_clock::time_point> FDeadline;
  std::string FStep;
  bool FQuit = false;
  // Made by main, on the thread that runs the tests; noted before the watchdog's thread starts.
  bool FNoted = (TestsThread() = pthread_self(), true);
  std::thread FThread;  // last: it starts once the rest is made
};

// Puts the watchdog among GoogleTest's listeners (they own it); the limit comes from
// QOR_TEST_TIMEOUT, 300 seconds times the machine's time factor when unset. Call after
// InitGoogleTest.
inline void InstallTestWatchdog() {
  long seconds = 300 * TimeFactor();
  if (const char* v = std::getenv("QOR_TEST_TIMEOUT"); v && *v) seconds = std::strtol(v, nullptr, 10);
  if (seconds <= 0) return;
  ::testing::UnitTest::GetInstance()->listeners().Append(new TTestWatchdog(std::chrono::seconds(seconds)));
}

}  // namespace qor::test
