/*
 * Sets up the report units on the first call only, then parses each input as a key script.
 */
#include "fuzz/dalvo_script_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitDalvoScriptFuzzing();
  qor::fuzz::FuzzDalvoScript(data, size);
  return 0;
}
