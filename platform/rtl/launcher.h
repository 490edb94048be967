#pragma once
// The process launcher: starts a program with its arguments and working folder, without a shell
// and without waiting, or opens a file with the desktop's opener. One replaceable launcher is in
// use, so tests record what would have been started instead of starting it.

#include <string>
#include <vector>

namespace qor {

class TLauncher {
 public:
  virtual ~TLauncher() = default;
  // Starts program (looked up in PATH when it holds no "/") with args (argv[1..]) in workDir (the
  // current folder when empty). Returns once the program runs; EOSError when it cannot be started.
  virtual void Start(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir) = 0;
  // Opens the file with the desktop's opener ("xdg-open" found in PATH, with the file's full path
  // as its one argument; no shell).
  virtual void OpenDocument(const std::string& fileName) = 0;
};

class TSystemLauncher : public TLauncher {
 public:
  // The program is started in a grandchild: the child the caller waits for exits at once, so no
  // zombie is left and the call never waits for the program.
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& workDir) override;
  void OpenDocument(const std::string& fileName) override;
};

// The launcher in use; nil returns to the system launcher. The caller keeps ownership.
TLauncher* Launcher();
void SetLauncher(TLauncher* launcher);

}  // namespace qor
