/*
 * Starts programs detached from the caller by forking twice, and hands out the launcher in use.
 * Start forks a child that forks again and exits; the grandchild changes folder and executes the
 * program, sending a stage number and errno through a pipe if either step fails. The caller
 * collects the child, then reads the pipe: an end without data means success, unless the child's
 * exit status reports a failed second fork. OpenDocument goes through Start as well.
 */
#include "platform/rtl/launcher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace qor {

namespace {

TSystemLauncher gSystemLauncher;
TLauncher* gLauncher = nullptr;

void WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= std::size_t(n);
  }
}

}  // namespace

void TSystemLauncher::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workDir) {
  if (program.empty()) throw EOSError("Cannot start a program without a name");
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The grandchild reports a failed chdir or exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw EOSError(std::string("Cannot start ") + program + ": " + std::strerror(errno));
  pid_t child = ::fork();
  if (child < 0) {
    // The close calls may change errno, so it is saved first.
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw EOSError(std::string("Cannot start ") + program + ": " + std::strerror(e));
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    // _exit skips the exit handlers and stdio buffers copied from the caller, which would
    // otherwise run or be written a second time.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
    int stage = 0;
    // The folder changes before the exec, so a relative program name with a "/" in it is resolved
    // from workDir.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) stage = 1;
    if (stage == 0) ::execvp(argv[0], argv.data());
    int failure[2] = {stage, errno};
    WriteAll(report[1], failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int failure[2] = {0, 0};
  std::size_t got = 0;
  // Blocks until the grandchild's write end is closed, by a successful exec or by its exit. The
  // caller's own copy had to be closed above, or the read would never end.
  while (got < sizeof failure) {
    ssize_t n = ::read(report[0], reinterpret_cast<char*>(failure) + got, sizeof failure - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(report[0]);
  if (got == sizeof failure) {
    if (failure[0] == 1)
      throw EOSError("Cannot start " + program + " in the folder \"" + workDir + "\": " + std::strerror(failure[1]));
    throw EOSError("Cannot start " + program + ": " + std::strerror(failure[1]));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw EOSError("Cannot start " + program);
}

void TSystemLauncher::OpenDocument(const std::string& fileName) {
  if (fileName.empty()) throw EOSError("Cannot open a file without a name");
  // The opener reads a name beginning with "-" as an option and one like "name:rest" as an
  // address: a full path is always the file.
  Start("xdg-open", {fileName[0] == '/' ? fileName : ExpandFileName(fileName)}, "");
}

TLauncher* Launcher() { return gLauncher ? gLauncher : &gSystemLauncher; }
void SetLauncher(TLauncher* launcher) { gLauncher = launcher; }

}  // namespace qor
