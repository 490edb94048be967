/*
 * Silences message boxes and the log once, then turns each input into a search filter; empty input
 * returns at once.
 */
#include "fuzz/search_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitSearchFuzzing();
  qor::fuzz::FuzzSearchCell(data, size);
  return 0;
}
