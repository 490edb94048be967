/*
 * Runs the guarded one-time setup, then reads each input as a binary form stream.
 */
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitFuzzing();
  qor::fuzz::FuzzFormBinary(data, size);
  return 0;
}
