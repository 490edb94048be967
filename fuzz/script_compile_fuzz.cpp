/*
 * Compiles each input as program and formula, then frees the classes it declared so later inputs
 * start alike.
 */
#include "fuzz/script_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitScriptFuzzing();
  qor::fuzz::FuzzCompileProgram(data, size);
  return 0;
}
