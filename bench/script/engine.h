#pragma once
// The engine start-up shared by the script benchmarks (once per process).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/qorcls.h"
#include "platform/classes/streams.h"

namespace qor::bench {
void StartEngine();

// Compiles the benchmark's script functions into the engine's root; a benchmark whose scripts do
// not compile measures nothing, so it stops with the compiler's message.
inline void CompileBenchPrograms(const char* Programs) {
  TStringStream source(Programs);
  std::string msg;
  RootEnv->ClsRoot->CompileProgram(&source, msg);
  if (!msg.empty()) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::abort();
  }
}
}  // namespace qor::bench
