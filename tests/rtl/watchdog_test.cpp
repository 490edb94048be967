// The test programs' watchdog: a step of the run that outlives the limit is named in the message
// the program stops with.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/testing/watchdog.h"

namespace qor::test {
namespace {

TEST(TestWatchdog, AStepPastTheLimitIsNamed) {
  std::promise<std::string> stopped;
  std::future<std::string> message = stopped.get_future();
  TTestWatchdog dog(std::chrono::seconds(1), [&](const std::string& Message) { stopped.set_value(Message); });
  dog.Arm("Suite.Hangs");
  EXPECT_EQ(message.get(),
            "[ TIMEOUT  ] Suite.Hangs did not finish in 1 s; the test program stops (QOR_TEST_TIMEOUT sets the "
            "limit in seconds)");
}

}  // namespace
}  // namespace qor::test
