#include "reports/language/dalvostr.h"

#include <ostream>

#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

DStr Bytes(std::string_view s) { return DStr(s.data(), s.size()); }
std::string_view Plain(DView s) { return std::string_view(s.data(), s.size()); }

}  // namespace

DStr ToDStr(std::string_view utf8) {
  DStr d;
  AssignToDStr(d, utf8);
  return d;
}

void AssignToDStr(DStr& d, std::string_view utf8) {
  d.resize(utf8.size());
  d.resize(Utf8ToCodePageBuffer(utf8, CP_WIN1251, d.data()));
}

std::string FromDStr(DView cp1251) { return CodePageToUtf8(Plain(cp1251), CP_WIN1251); }

DStr DecodeToDStr(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return Bytes(bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 editor's mark
  return ToDStr(bytes);
}

std::ostream& operator<<(std::ostream& os, DView s) { return os << FromDStr(s); }

}  // namespace qor
