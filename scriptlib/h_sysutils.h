#pragma once
// SysUtils bindings: conversions, case and comparison of texts, Val, dates and Abort.

#include <string_view>

namespace qor {

// Case-sensitive comparison in alphabetical order (Ё right after Е), a capital before the small
// form of the same letter; independent of the machine's locale.
int AnsiCompareStrCollated(std::string_view A, std::string_view B) noexcept;

void RegisterSysUtilsBindings();

}  // namespace qor
