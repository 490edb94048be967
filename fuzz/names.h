#pragma once
// Whether a fuzz input names a word (ASCII, any case): inputs naming a file-reading key are
// skipped, since a file name from the fuzzer could be a device that never ends.

#include <cstddef>
#include <string_view>

namespace qor::fuzz {

// lowerWord in lower case.
inline bool NamesWord(std::string_view s, std::string_view lowerWord) {
  for (std::size_t i = 0; i + lowerWord.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < lowerWord.size() && (s[i + k] | 0x20) == lowerWord[k]) ++k;
    if (k == lowerWord.size()) return true;
  }
  return false;
}

}  // namespace qor::fuzz
