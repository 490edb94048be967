#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

// The desktop's opener is the "xdg-open" of PATH (here one that writes its arguments), given the
// file's full path as its one argument: a name that begins with "-" or holds a colon is no option
// and no address to it, and blanks and quotes reach it as they are.
TEST(Launcher, TheOpenerGetsTheFilesFullPathAsItsOneArgument) {
  std::string tmpl = IncludeTrailingPathDelimiter(GetTempDir()) + "opener-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string dir = tmpl;
  {
    std::ofstream opener(dir + "/xdg-open");
    opener << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << dir << "/args.tmp\"\nmv \"" << dir
           << "/args.tmp\" \"" << dir << "/args.txt\"\n";
  }
  ::chmod((dir + "/xdg-open").c_str(), 0700);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  ::setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
  const std::string cwd = GetCurrentDir();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  struct TBack {
    std::string Path, Cwd;
    ~TBack() {
      ::setenv("PATH", Path.c_str(), 1);
      if (::chdir(Cwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << Cwd;
    }
  } back{savedPath, cwd};
  char real[4096];
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  const std::string full = real;
  TSystemLauncher launcher;
  for (const std::string& name : {std::string("-x.html"), std::string("mailto:me.html"),
                                  std::string("Отчёт \"за\" 'май'.html"), full + "/Отчёт.html"}) {
    SCOPED_TRACE(name);
    std::remove((dir + "/args.txt").c_str());
    launcher.OpenDocument(name);
    for (int i = 0; i < 1000 && !FileExists(dir + "/args.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string expected = (name[0] == '/' ? name : full + "/" + name) + "\n";
    EXPECT_EQ(Slurp(dir + "/args.txt"), expected);
  }
  try {
    launcher.OpenDocument("");
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Cannot open a file without a name");
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace qor
