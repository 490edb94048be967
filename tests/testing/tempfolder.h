#pragma once
// CTest runs the test programs side by side, and the program keeps its files (the day's log, the
// report folder) in the user's own temporary folder: one program's report would be another's
// "new file". Each test program gets a private folder of its own for them ($XDG_RUNTIME_DIR, made
// 0700 and emptied at the end); a test of that folder's rules sets the variable itself.

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qor::test {

inline void UsePrivateTempFolder() {
  static std::string dir;
  if (!dir.empty()) return;
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / "qor-test-XXXXXX").string();
  if (ec || !::mkdtemp(tmpl.data())) {
    // The shared folder then, as before; said, so that a test another program's files disturb
    // can be told apart from a fault.
    const int why = errno;
    std::fprintf(stderr, "tempfolder: no private temporary folder %s (%s): the tests share the user's own\n",
                 tmpl.c_str(), ec ? ec.message().c_str() : std::strerror(why));
    return;
  }
  dir = tmpl;
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
}

}  // namespace qor::test
