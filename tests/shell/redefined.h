#pragma once
// The stored scripts of the demo settings compile into the process-wide script root once: a
// second load in the same test program (another suite's, in any order) is refused with a warning
// naming the method already defined. For its life the scope dismisses that warning, and only it.

#include <string>

#include "core/qormessages.h"
#include "platform/widgets/msgboxflags.h"

namespace qor::test {

class TDismissRedefinedScripts {
 public:
  TDismissRedefinedScripts() {
    FSaved = SetMessageBoxHandler([this](const std::string& Text, const std::string& Caption, int Flags) {
      if (Text.find("Такой метод уже определен") != std::string::npos) return IDOK;
      return FSaved(Text, Caption, Flags);
    });
  }
  ~TDismissRedefinedScripts() { SetMessageBoxHandler(FSaved); }
  TDismissRedefinedScripts(const TDismissRedefinedScripts&) = delete;
  TDismissRedefinedScripts& operator=(const TDismissRedefinedScripts&) = delete;

 private:
  TMessageBoxFunc FSaved;
};

}  // namespace qor::test
