#include "platform/rtl/ustrings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qor {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t c;
  unsigned len;
  bool ok;
};

// Eight bytes of ASCII from i (the caller knows they are there): most text is ASCII, and the
// walks below take it a word at a time.
inline bool AsciiWord(std::string_view s, std::size_t i) noexcept {
  std::uint64_t w;
  std::memcpy(&w, s.data() + i, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Anything else is one
// invalid byte, so every malformed byte is seen (and counted) on its own.
inline Decoded Decode(std::string_view s, std::size_t i) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const std::size_t n = s.size() - i;
  const unsigned b0 = p[0];
  constexpr Decoded bad{kReplacement, 1, false};
  if (b0 < 0x80) return {b0, 1, true};
  if (b0 < 0xC2) return bad;
  if (b0 < 0xE0) {
    if (n < 2 || (p[1] & 0xC0) != 0x80) return bad;
    return {char32_t(((b0 & 0x1F) << 6) | (p[1] & 0x3F)), 2, true};
  }
  if (b0 < 0xF0) {
    if (n < 3) return bad;
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80) return bad;
    return {char32_t(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)), 3, true};
  }
  if (b0 < 0xF5) {
    if (n < 4) return bad;
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return bad;
    return {char32_t(((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F)), 4,
            true};
  }
  return bad;
}

// Walks from byte i over up to count characters while they start before byte stop (the last may
// reach past it), and leaves in count those not walked: the one walk behind Length, the character
// positions, Copy and Pos. A broken byte is one character, as Decode reads it.
inline std::size_t Walk(std::string_view s, std::size_t i, std::size_t stop, std::size_t& count) noexcept {
  while (count > 0 && i < stop) {
    while (count >= 8 && stop - i >= 8 && AsciiWord(s, i)) {
      i += 8;
      count -= 8;
    }
    for (const std::size_t end = std::min(stop, i + 8); count > 0 && i < end; --count)
      i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : Decode(s, i).len;
  }
  return i;
}

inline bool IsAsciiText(std::string_view s) noexcept {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

// The common cases of the fold without a call: ASCII and the Russian block.
inline char32_t FoldFast(char32_t c) noexcept {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0x410 && c < 0x460) return c < 0x430 ? c + 0x20 : c;
  return FoldCase(c);
}

inline char AsciiLower(char ch) noexcept { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; }
inline char AsciiUpper(char ch) noexcept { return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch; }

// Order key of one character for CompareText: the folded code point, doubled so that ё can sit
// between е and ж; invalid bytes sort after every character.
inline std::uint32_t OrderKey(const Decoded& d, unsigned char rawByte) noexcept {
  if (!d.ok) return 0x110000u * 2 + rawByte;
  const char32_t f = FoldFast(d.c);
  if (f == 0x0451) return 0x0435u * 2 + 1;
  return std::uint32_t(f) * 2;
}

template <typename Map>
std::string MapCase(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = Decode(s, i);
    if (d.ok && d.c >= 0x80)
      AppendUtf8(out, map(d.c));
    else if (d.ok)
      out.push_back(char(map(d.c)));
    else
      out.push_back(s[i]);  // an invalid byte is kept as it was
    i += d.len;
  }
  return out;
}

// True when sub matches s at byte i under the fold; matchLen receives the bytes of s it covers.
bool MatchFolded(std::string_view s, std::size_t i, std::string_view sub, std::size_t& matchLen) noexcept {
  std::size_t j = 0, k = i;
  while (j < sub.size()) {
    if (k >= s.size()) return false;
    const Decoded a = Decode(s, k);
    const Decoded b = Decode(sub, j);
    if (a.ok != b.ok) return false;
    if (a.ok ? (a.c != b.c && FoldFast(a.c) != FoldFast(b.c)) : s[k] != sub[j]) return false;
    k += a.len;
    j += b.len;
  }
  matchLen = k - i;
  return true;
}

}  // namespace

char32_t FoldCase(char32_t c) noexcept {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c < 0x100) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
  if (c < 0x180) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;  // no simple pair
    if (c == 0x178) return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c < 0x400 || c > 0x4FF) return c;
  if (c < 0x410) return c + 0x50;
  if (c < 0x430) return c + 0x20;
  if (c < 0x460) return c;
  if (c <= 0x481 || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0) return (c & 1) ? c : c + 1;
  if (c == 0x4C0) return 0x4CF;
  if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
  return c;
}

char32_t ToUpperChar(char32_t c) noexcept {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c < 0x100) {
    if (c == 0xFF) return 0x178;
    return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 32 : c;
  }
  if (c < 0x180) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x178) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return (c & 1) ? c - 1 : c;
  }
  if (c < 0x430 || c > 0x4FF) return c;
  if (c < 0x450) return c - 0x20;
  if (c < 0x460) return c - 0x50;
  if (c <= 0x481 || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0) return (c & 1) ? c - 1 : c;
  if (c == 0x4CF) return 0x4C0;
  if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
  return c;
}

std::string UpperCase(std::string_view s) {
  if (IsAsciiText(s)) {
    std::string out(s);
    for (char& ch : out) ch = AsciiUpper(ch);
    return out;
  }
  return MapCase(s, ToUpperChar);
}

std::string LowerCase(std::string_view s) {
  if (IsAsciiText(s)) {
    std::string out(s);
    for (char& ch : out) ch = AsciiLower(ch);
    return out;
  }
  return MapCase(s, FoldCase);
}

bool StartsWithFolded(std::string_view s, std::string_view folded) noexcept {
  if (s.size() < folded.size()) return false;
  const std::size_t n = folded.size();
  std::size_t i = 0;
  while (i < n) {
    // Equal bytes pass, eight at a time where they can: a character whose bytes all equal the
    // folded one's is that character.
    if (i + 8 <= n) {
      std::uint64_t a, b;
      std::memcpy(&a, s.data() + i, 8);
      std::memcpy(&b, folded.data() + i, 8);
      if (a == b) {
        i += 8;
        continue;
      }
    }
    if (s[i] == folded[i]) {
      ++i;
      continue;
    }
    const auto cf = static_cast<unsigned char>(folded[i]);
    if (cf < 0x80) {
      // A byte of s past 0x7F stays itself under AsciiLower, so it never equals an ASCII letter.
      if (AsciiLower(s[i]) != char(cf)) return false;
      ++i;
      continue;
    }
    // A difference inside a character: back to its first byte (the bytes before it are equal),
    // then s's character there must be as long and fold to the folded one.
    std::size_t p = i;
    while ((static_cast<unsigned char>(folded[p]) & 0xC0) == 0x80) --p;
    const Decoded a = Decode(s, p);
    const Decoded f = Decode(folded, p);
    if (!a.ok || a.len != f.len || FoldFast(a.c) != f.c) return false;
    i = p + f.len;
  }
  return true;
}

TFoldedPrefixTest FoldedPrefixTest(std::string_view folded) noexcept {
  // Each byte keeps the bits on which every byte StartsWithFolded lets stand there agrees.
  unsigned char mask[16] = {}, bits[16] = {};
  const auto keep = [&](std::size_t at, unsigned char want, unsigned char differ) {
    if (at >= 16) return;
    mask[at] = static_cast<unsigned char>(~differ);
    bits[at] = static_cast<unsigned char>(want & mask[at]);
  };
  std::size_t i = 0;
  while (i < folded.size() && i < 16) {
    const Decoded f = Decode(folded, i);
    const auto k0 = static_cast<unsigned char>(folded[i]);
    if (f.ok && f.len == 1) {
      // The byte itself, or one that AsciiLower makes it.
      unsigned char differ = 0;
      for (unsigned b = 0; b < 256; ++b)
        if (AsciiLower(char(b)) == char(k0)) differ = static_cast<unsigned char>(differ | (b ^ k0));
      keep(i, k0, differ);
    } else if (f.ok && f.len == 2) {
      // The character's own bytes, or those of any two-byte character folding to it.
      const auto k1 = static_cast<unsigned char>(folded[i + 1]);
      unsigned char differ0 = 0, differ1 = 0;
      for (unsigned b0 = 0xC0; b0 < 0xE0; ++b0)
        for (unsigned b1 = 0x80; b1 < 0xC0; ++b1) {
          const char pair[2] = {char(b0), char(b1)};
          const Decoded a = Decode(std::string_view(pair, 2), 0);
          if (!a.ok || a.len != 2 || FoldFast(a.c) != f.c) continue;
          differ0 = static_cast<unsigned char>(differ0 | (b0 ^ k0));
          differ1 = static_cast<unsigned char>(differ1 | (b1 ^ k1));
        }
      keep(i, k0, differ0);
      keep(i + 1, k1, differ1);
    }
    // Longer characters (and a broken byte, which a valid key does not have) ask nothing.
    i += f.len;
  }
  TFoldedPrefixTest t;
  std::memcpy(t.Mask, mask, 16);
  std::memcpy(t.Bits, bits, 16);
  return t;
}

int CompareText(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      const char la = AsciiLower(char(ca)), lb = AsciiLower(char(cb));
      if (la != lb) return static_cast<unsigned char>(la) < static_cast<unsigned char>(lb) ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const Decoded da = Decode(a, i), db = Decode(b, j);
    const std::uint32_t ka = OrderKey(da, ca), kb = OrderKey(db, cb);
    if (ka != kb) return ka < kb ? -1 : 1;
    i += da.len;
    j += db.len;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) noexcept {
  // The fold keeps UTF-8 lengths, so texts of different sizes never match.
  if (a.size() != b.size()) return false;
  // Most texts compared are spelt alike (names looked up as they were listed): one block compare.
  if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  std::size_t i = 0;
  while (i < a.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca == cb && ca < 0x80) {
      ++i;
      continue;
    }
    if (ca < 0x80 || cb < 0x80) {
      if (AsciiLower(char(ca)) != AsciiLower(char(cb))) return false;
      ++i;
      continue;
    }
    // The same two-byte character (Cyrillic, Latin-1) in both: equal without decoding.
    if (ca == cb && ca >= 0xC2 && ca < 0xE0 && i + 1 < a.size() && a[i + 1] == b[i + 1] &&
        (static_cast<unsigned char>(a[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    const Decoded da = Decode(a, i), db = Decode(b, i);
    if (da.len != db.len || da.ok != db.ok) return false;
    if (da.ok ? (da.c != db.c && FoldFast(da.c) != FoldFast(db.c)) : ca != cb) return false;
    i += da.len;
  }
  return true;
}

int CompareStr(std::string_view a, std::string_view b) noexcept {
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::size_t HashText(std::string_view s) noexcept {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint32_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // A run of ASCII (names mostly are one) folded and mixed in a loop of its own.
    std::uint64_t a = h;
    for (unsigned c; i < n && (c = p[i]) < 0x80; ++i) a = (a ^ (c - 'A' < 26u ? c + 32 : c)) * 1099511628211ull;
    h = a;
    if (i == n) break;
    const auto ch = p[i];
    const Decoded d = Decode(s, i);
    mix(d.ok ? std::uint32_t(FoldFast(d.c)) : 0x110000u + ch);
    i += d.len;
  }
  return static_cast<std::size_t>(h);
}

std::size_t CharByteLength(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  return Decode(s, pos).len;
}

char32_t NextChar(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return kReplacement;
  const Decoded d = Decode(s, pos);
  pos += d.len;
  return d.c;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (s.size() - i >= 8 && AsciiWord(s, i)) i += 8;
    for (const std::size_t end = std::min(s.size(), i + 8); i < end;) {
      const Decoded d = Decode(s, i);
      if (!d.ok) return false;
      i += d.len;
    }
  }
  return true;
}

std::size_t Length(std::string_view s) {
  std::size_t left = std::string_view::npos;
  Walk(s, 0, s.size(), left);
  return std::string_view::npos - left;
}

std::size_t CharToByteIndex(std::string_view s, std::size_t index) {
  std::size_t before = index > 0 ? index - 1 : 0;
  return Walk(s, 0, s.size(), before);
}

std::size_t Pos(std::string_view sub, std::string_view s, std::size_t offset) {
  if (sub.empty() || offset < 1) return 0;
  std::size_t before = offset - 1;
  std::size_t at = Walk(s, 0, s.size(), before);  // a walker on character boundaries: byte `at` starts character chars+1
  if (before > 0) return 0;
  std::size_t chars = offset - 1;
  std::size_t from = at;
  while (true) {
    const std::size_t p = s.find(sub, from);
    if (p == std::string_view::npos) return 0;
    std::size_t left = std::string_view::npos;
    at = Walk(s, at, p, left);
    chars += std::string_view::npos - left;
    // A byte match that starts or ends inside a character is not a match of characters.
    if (at == p) {
      std::size_t end = p;
      while (end < p + sub.size()) end += Decode(s, end).len;
      if (end == p + sub.size()) return chars + 1;
    }
    from = p + 1;
  }
}

std::string Copy(std::string_view s, std::ptrdiff_t index, std::ptrdiff_t count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  const std::size_t start = CharToByteIndex(s, static_cast<std::size_t>(index));
  std::size_t left = static_cast<std::size_t>(count);
  const std::size_t end = Walk(s, start, s.size(), left);
  return std::string(s.substr(start, end - start));
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(i, n - i));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags) {
  if (from.empty()) return std::string(s);
  const bool all = flags & rfReplaceAll;
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  if (!(flags & rfIgnoreCase)) {
    while (i <= s.size()) {
      const std::size_t p = s.find(from, i);
      if (p == std::string_view::npos) break;
      out.append(s.substr(i, p - i)).append(to);
      i = p + from.size();
      if (!all) break;
    }
    out.append(s.substr(i));
    return out;
  }
  bool done = false;
  while (i < s.size()) {
    std::size_t len = 0;
    if (!done && MatchFolded(s, i, from, len)) {
      out.append(to);
      i += len;
      done = !all;
      continue;
    }
    const std::size_t n = Decode(s, i).len;
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool ContainsText(std::string_view s, std::string_view sub) {
  if (sub.empty()) return true;
  std::size_t len = 0;
  for (std::size_t i = 0; i < s.size(); i += Decode(s, i).len)
    if (MatchFolded(s, i, sub, len)) return true;
  return false;
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back(quote);
  for (char ch : s) {
    out.push_back(ch);
    if (ch == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiExtractQuotedStr(std::string_view& s, char quote) {
  if (s.empty() || s.front() != quote) return {};
  std::string out;
  std::size_t i = 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out.push_back(quote);
        i += 2;
        continue;
      }
      ++i;  // the closing quote
      s.remove_prefix(i);
      return out;
    }
    out.push_back(s[i++]);
  }
  s.remove_prefix(s.size());
  return out;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  std::string_view rest = s;
  std::string out = AnsiExtractQuotedStr(rest, quote);
  // An unclosed or empty extraction of a text that is not wrapped in quotes gives the text back.
  if ((out.empty() || rest.empty()) && !s.empty() && (s.front() != quote || s.back() != quote || s.size() < 2))
    return std::string(s);
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && (c <= 0xDFFF || c > 0x10FFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = Decode(s, i);
    out.push_back(d.c);
    i += d.len;
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = Decode(s, i);
    if (d.c >= 0x10000) {
      const char32_t v = d.c - 0x10000;
      out.push_back(char16_t(0xD800 + (v >> 10)));
      out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(char16_t(d.c));
    }
    i += d.len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

}  // namespace qor
