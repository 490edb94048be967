#include "reports/language/dalvostr.h"

#include "platform/rtl/codepages.h"

namespace qor {

DStr ToDStr(std::string_view utf8) { return Utf8ToCodePage(utf8, CP_WIN1251); }
std::string FromDStr(std::string_view cp1251) { return CodePageToUtf8(cp1251, CP_WIN1251); }

}  // namespace qor
