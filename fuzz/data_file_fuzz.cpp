/*
 * Sets up the report units once, then reads each input into a fresh in-memory table.
 */
#include "fuzz/datafile_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qor::fuzz::InitDataFileFuzzing();
  qor::fuzz::FuzzDataFile(data, size);
  return 0;
}
