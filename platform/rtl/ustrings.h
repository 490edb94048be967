#pragma once
// UTF-8 text as the system sees it: lengths, positions and copies count characters, and
// case-insensitive work folds Latin and Cyrillic letters (Ё included) through one routine.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// The one case fold: lower-cases Latin (A-Z, the Latin-1 and Latin Extended-A capitals) and
// Cyrillic (А-Я, Ё, the other capitals of U+0400..U+04FF). Every pair it maps has the same UTF-8
// length, so a folded text is as long as the original.
char32_t FoldCase(char32_t c) noexcept;
char32_t ToUpperChar(char32_t c) noexcept;
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// <0, 0, >0 comparing the folded texts. Ё sorts right after Е, as in the Russian alphabet.
int CompareText(std::string_view a, std::string_view b) noexcept;
bool SameText(std::string_view a, std::string_view b) noexcept;
// True when s begins with a text whose fold is folded: SameText of s's first folded.size() bytes
// and the original text. folded must be LowerCase of valid UTF-8; a search folds its key once and
// then compares many values without folding it again.
bool StartsWithFolded(std::string_view s, std::string_view folded) noexcept;
// A quick test to run before StartsWithFolded over many values: the bits every value that
// matches folded has in its first 16 bytes. A value without them never matches; one with them
// may, and still needs StartsWithFolded. The bytes past a value's end are taken as zeros; the
// test does not look at them for values at least as long as folded.
struct TFoldedPrefixTest {
  std::uint64_t Mask[2] = {0, 0};
  std::uint64_t Bits[2] = {0, 0};
  bool MayMatch(const std::uint64_t (&head)[2]) const noexcept {
    return ((head[0] & Mask[0]) == Bits[0]) & ((head[1] & Mask[1]) == Bits[1]);
  }
};
TFoldedPrefixTest FoldedPrefixTest(std::string_view folded) noexcept;
// Case-sensitive comparison by bytes (equals by code points in UTF-8).
int CompareStr(std::string_view a, std::string_view b) noexcept;

// Characters, not bytes. Invalid UTF-8 bytes count one character each.
std::size_t Length(std::string_view s);
// 1-based position of sub in s in characters, 0 when absent.
std::size_t Pos(std::string_view sub, std::string_view s, std::size_t offset = 1);
// Characters from the 1-based index, at most count of them.
std::string Copy(std::string_view s, std::ptrdiff_t index, std::ptrdiff_t count);
// Removes the control characters and blanks (bytes <= ' ') from the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags);

// Code points. An invalid UTF-8 byte, a lone surrogate or a value past U+10FFFF becomes U+FFFD.
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
void AppendUtf8(std::string& out, char32_t c);

// Walking UTF-8: the character at byte pos, U+FFFD for an invalid byte; pos moves past it (one
// byte for an invalid one), so a loop over any text always ends.
char32_t NextChar(std::string_view s, std::size_t& pos);
// Bytes of the character at pos: 1 for ASCII and for an invalid byte, up to 4.
std::size_t CharByteLength(std::string_view s, std::size_t pos);
bool IsValidUtf8(std::string_view s);
// Byte offset of the 1-based character index (s.size() when the index is past the end).
std::size_t CharToByteIndex(std::string_view s, std::size_t index);

// The classic names the system's code calls; the fold is the same one.
inline std::string AnsiUpperCase(std::string_view s) { return UpperCase(s); }
inline std::string AnsiLowerCase(std::string_view s) { return LowerCase(s); }
inline int AnsiCompareText(std::string_view a, std::string_view b) { return CompareText(a, b); }
inline bool AnsiSameText(std::string_view a, std::string_view b) { return SameText(a, b); }
inline int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareStr(a, b); }
inline std::size_t AnsiPos(std::string_view sub, std::string_view s) { return Pos(sub, s); }
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);

// 'text' with inner quotes doubled, and the reverse.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reads a quoted text from the start of s, collapsing doubled quotes, and moves s past the
// closing quote (to its end when there is none). Empty when s does not start with the quote.
std::string AnsiExtractQuotedStr(std::string_view& s, char quote);
// The unquoted text; s itself when it is not a quoted text.
std::string AnsiDequotedStr(std::string_view s, char quote);

// Case-insensitive keys for hashed and ordered containers (names, fields, parameters), through
// the same fold and without allocating.
std::size_t HashText(std::string_view s) noexcept;
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return HashText(s); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameText(a, b); }
};
struct TextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return CompareText(a, b) < 0; }
};

}  // namespace qor
