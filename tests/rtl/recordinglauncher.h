#pragma once
// A process launcher for tests: it records what would have been started or opened instead of
// starting it, and is the launcher in use for its lifetime (the one before it comes back after).

#include <string>
#include <vector>

#include "platform/rtl/launcher.h"

namespace qor::test {

struct TRecordingLauncher : TLauncher {
  struct TCall {
    std::string Program;
    std::vector<std::string> Args;
    std::string Dir;
  };
  std::vector<TCall> Calls;
  std::vector<std::string> Opened;
  TLauncher* Previous;
  TRecordingLauncher() : Previous(Launcher()) { SetLauncher(this); }
  ~TRecordingLauncher() override { SetLauncher(Previous); }
  TRecordingLauncher(const TRecordingLauncher&) = delete;
  TRecordingLauncher& operator=(const TRecordingLauncher&) = delete;
  void Start(const std::string& p, const std::vector<std::string>& a, const std::string& d) override {
    Calls.push_back({p, a, d});
  }
  void OpenDocument(const std::string& f) override { Opened.push_back(f); }
};

// The launcher of a test program for its whole run: a test that opens a report or starts a program
// without a launcher of its own records it here, and no program of the desktop starts.
inline void InstallNoDesktopLauncher() {
  static TRecordingLauncher keeper;
  (void)keeper;
}

}  // namespace qor::test
