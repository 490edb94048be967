#pragma once
// UTF-8 text as the system sees it: lengths, positions and copies count characters, and
// case-insensitive work folds Latin and Cyrillic letters (Ё included) through one routine.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// The one case fold: lower-cases Latin A-Z, Cyrillic А-Я, Ё and the other Cyrillic capitals.
char32_t FoldCase(char32_t c);
char32_t ToUpperChar(char32_t c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// <0, 0, >0 comparing the folded texts.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-sensitive comparison by bytes (equals by code points in UTF-8).
int CompareStr(std::string_view a, std::string_view b);

// Characters, not bytes. Invalid UTF-8 bytes count one character each.
std::size_t Length(std::string_view s);
// 1-based position of sub in s in characters, 0 when absent.
std::size_t Pos(std::string_view sub, std::string_view s, std::size_t offset = 1);
// Characters from the 1-based index, at most count of them.
std::string Copy(std::string_view s, std::ptrdiff_t index, std::ptrdiff_t count);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags);

// Code points.
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace qor
