#include "reports/language/dalvostr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "platform/rtl/codepages.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

DStr Bytes(std::string_view s) { return DStr(s.data(), s.size()); }

}  // namespace

DStr ToDStr(std::string_view utf8) {
  DStr d;
  AssignToDStr(d, utf8);
  return d;
}

void AssignToDStr(DStr& d, std::string_view utf8) {
  // ASCII is the same bytes in both: numbers and dates, written for every record, are copied
  // whole. A Cyrillic text leaves the test at its first byte.
  std::size_t ascii = 0;
  const std::size_t n = utf8.size();
  for (std::uint64_t w; n - ascii >= 8; ascii += 8) {
    std::memcpy(&w, utf8.data() + ascii, 8);
    if (w & 0x8080808080808080ULL) break;
  }
  while (ascii < n && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  if (ascii == utf8.size()) {
    d.assign(utf8.data(), utf8.size());
    return;
  }
  d.resize(utf8.size());
  d.resize(Utf8ToCodePageBuffer(utf8, CP_WIN1251, d.data()));
}

std::string FromDStr(DView cp1251) {
  std::string s;
  AssignFromDStr(s, cp1251);
  return s;
}

void AssignFromDStr(std::string& utf8, DView cp1251) {
  // Each byte's UTF-8 form, made once: one to three bytes (its length in the fourth).
  static const auto forms = [] {
    std::array<std::array<char, 4>, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string one;
      AppendUtf8(one, CodePageCharToUnicode(static_cast<unsigned char>(b), CP_WIN1251));
      std::copy(one.begin(), one.end(), t[std::size_t(b)].begin());
      t[std::size_t(b)][3] = static_cast<char>(one.size());
    }
    return t;
  }();
  utf8.resize(cp1251.size() * 3 + 1);
  char* out = utf8.data();
  for (char c : cp1251) {
    const auto& f = forms[static_cast<unsigned char>(c)];
    std::memcpy(out, f.data(), 4);  // the fourth byte is written over or cut off below
    out += f[3];
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
}

DStr DecodeToDStr(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return Bytes(bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a UTF-8 editor's mark
  return ToDStr(bytes);
}

std::ostream& operator<<(std::ostream& os, DView s) { return os << FromDStr(s); }

}  // namespace qor
