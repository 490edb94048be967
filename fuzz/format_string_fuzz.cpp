/*
 * Evaluates each input against its own run form, so only the one-time unit setup carries over.
 */
#include "fuzz/format_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitFormatFuzzing();
  qor::fuzz::FuzzFormatString(data, size);
  return 0;
}
