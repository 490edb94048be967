#pragma once
// The report language's strings written in the suites as UTF-8.

#include <string_view>

#include "reports/language/dalvostr.h"

namespace qor::test {

inline DStr D(std::string_view utf8) { return ToDStr(utf8); }

}  // namespace qor::test
