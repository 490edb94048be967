/*
 * Hands each libFuzzer input straight to the connection-text checks, with no setup call first.
 */
#include "fuzz/text_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::FuzzConnectionText(data, size);
  return 0;
}
