#pragma once
// A private temporary folder for one test, also the log's folder (TEMP) while it lives; removed
// with everything in it afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/qormessages.h"

namespace qor::test {

class TTempDir {
 public:
  TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base ? base : "/tmp") + "/qordataXXXXXX";
    if (::mkdtemp(templ.data())) Path = templ;
    const char* old = std::getenv("TEMP");
    HadTemp = old != nullptr;
    OldTemp = old ? old : "";
    ::setenv("TEMP", Path.c_str(), 1);
    // The log goes to this user's folder inside TEMP, not to the session's runtime folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    HadRuntime = runtime != nullptr;
    OldRuntime = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    LogFileName = " ";
  }
  ~TTempDir() {
    LogFileName = " ";
    if (HadTemp)
      ::setenv("TEMP", OldTemp.c_str(), 1);
    else
      ::unsetenv("TEMP");
    if (HadRuntime) ::setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
    if (!Path.empty()) {
      const std::string cmd = "rm -rf '" + Path + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  std::string File(const std::string& Name) const { return Path + "/" + Name; }
  static void Write(const std::string& FileName, const std::string& Bytes) {
    std::ofstream(FileName, std::ios::binary) << Bytes;
  }
  static std::string Read(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Path;

 private:
  bool HadTemp = false, HadRuntime = false;
  std::string OldTemp, OldRuntime;
};

}  // namespace qor::test
