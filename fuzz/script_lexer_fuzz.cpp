/*
 * Reads tokens until the end or the first compile error, after the one-time script engine setup.
 */
#include "fuzz/script_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitScriptFuzzing();
  qor::fuzz::FuzzScriptLexer(data, size);
  return 0;
}
