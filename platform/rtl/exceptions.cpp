/*
 * Implements the class-name test for exceptions, which walks names supplied by virtual methods
 * instead of using RTTI.
 */
#include "platform/rtl/exceptions.h"

namespace qor {

namespace {
bool SameAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

const char* Exception::ParentClassName(const char*) const noexcept { return nullptr; }

bool Exception::InheritsFrom(std::string_view className) const noexcept {
  // For EDivByZero the walk visits "EDivByZero", "EIntError" and "Exception", then ends on the
  // null from the base ParentClassName.
  for (const char* n = ClassName(); n; n = ParentClassName(n))
    if (SameAscii(n, className)) return true;
  return false;
}

void Abort() { throw EAbort("Operation aborted"); }

}  // namespace qor
