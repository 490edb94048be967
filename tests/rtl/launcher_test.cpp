#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/launcher.h"
#include "tests/testing/timefactor.h"

namespace qor {
namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The real launcher on a small shell program that waits for a go-ahead file, then writes its
// working folder and its arguments one a line. If Start waited for the program, the test would
// never write the go-ahead and would hang instead of passing.
TEST(Launcher, StartsWithWholeArgumentsInTheFolderWithoutWaitingOrZombies) {
  std::string tmpl = IncludeTrailingPathDelimiter(GetTempDir()) + "launcher-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string dir = tmpl, out = dir + "/out.txt", go = dir + "/go";
  const std::string program =
      "while [ ! -e go ]; do sleep 0.01; done; pwd > out.tmp; for a in \"$@\"; do printf '%s\\n' \"$a\" >> out.tmp; "
      "done; mv out.tmp out.txt";
  TSystemLauncher launcher;
  launcher.Start("sh", {"-c", program, "sh", "a b", "\"quoted\" 'x'", ""}, dir);
  // No child of ours is left: the program runs in a grandchild that was handed to init.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::ofstream(go).put('1');
  for (long i = 0; i < 1000 * test::TimeFactor() && !FileExists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  char real[4096];
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(Slurp(out), std::string(real) + "\na b\n\"quoted\" 'x'\n\n");
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(Launcher, AProgramThatCannotStartSaysWhy) {
  TSystemLauncher launcher;
  try {
    launcher.Start("/nonexistent/program", {}, "");
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Cannot start /nonexistent/program: No such file or directory");
  }
  try {
    launcher.Start("sh", {"-c", "true"}, "/nonexistent/folder");
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Cannot start sh in the folder \"/nonexistent/folder\": No such file or directory");
  }
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace qor
