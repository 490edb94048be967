#pragma once
// A process launcher for tests: it records what would have been started or opened instead of
// starting it, and is the launcher in use for its lifetime.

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
  TRecordingLauncher() { SetLauncher(this); }
  ~TRecordingLauncher() override { SetLauncher(nullptr); }
  void Start(const std::string& p, const std::vector<std::string>& a, const std::string& d) override {
    Calls.push_back({p, a, d});
  }
  void OpenDocument(const std::string& f) override { Opened.push_back(f); }
};

}  // namespace qor::test
