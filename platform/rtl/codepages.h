#pragma once
// Single-byte Cyrillic code pages met in files, databases and peers: Windows-1251 ("ANSI"),
// DOS 866 ("OEM"), KOI8-R, KOI8-U and ISO 8859-5, to and from the UTF-8 the system works in.

#include <string>
#include <string_view>

namespace qor {

constexpr int CP_UTF8 = 65001;
constexpr int CP_WIN1251 = 1251;
constexpr int CP_OEM866 = 866;
constexpr int CP_KOI8R = 20866;
constexpr int CP_KOI8U = 21866;
constexpr int CP_ISO88595 = 28595;

bool IsSupportedCodePage(int codePage);

// UTF-8 text to the bytes of a code page. Characters the code page lacks, and invalid UTF-8 bytes,
// become '?'. EConvertError for a code page not supported.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
// The bytes of Utf8ToCodePage for a single-byte code page, written to out, which has room for
// utf8.size() bytes (one byte a character at most); answers how many were written. For callers
// that keep their own buffer.
std::size_t Utf8ToCodePageBuffer(std::string_view utf8, int codePage, char* out);
// Bytes of a code page to UTF-8. Every byte has a character (an unassigned one keeps its C1 code
// point, so Windows-1251 byte 0x98 comes back as it went). UTF-8 input is checked: invalid bytes
// become U+FFFD.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
// Byte text of one code page to another; what the target lacks becomes '?'.
std::string ConvertCodePage(std::string_view bytes, int fromCodePage, int toCodePage);
// The character of one byte of a single-byte code page (not CP_UTF8).
char32_t CodePageCharToUnicode(unsigned char byte, int codePage);

inline std::string Utf8ToAnsi(std::string_view s) { return Utf8ToCodePage(s, CP_WIN1251); }
inline std::string AnsiToUtf8(std::string_view s) { return CodePageToUtf8(s, CP_WIN1251); }
inline std::string Utf8ToOem(std::string_view s) { return Utf8ToCodePage(s, CP_OEM866); }
inline std::string OemToUtf8(std::string_view s) { return CodePageToUtf8(s, CP_OEM866); }
// Byte texts: Windows-1251 to DOS 866 and back.
inline std::string AnsiToOem(std::string_view s) { return ConvertCodePage(s, CP_WIN1251, CP_OEM866); }
inline std::string OemToAnsi(std::string_view s) { return ConvertCodePage(s, CP_OEM866, CP_WIN1251); }

// Names as written in HTML heads, XML declarations and client settings ("windows-1251", "cp866",
// "WIN1251", "koi8-r", "UTF8"...), case-insensitive; 0 for an unknown name.
int CodePageFromName(std::string_view name);
// The canonical name: "windows-1251", "cp866", "koi8-r", "koi8-u", "iso-8859-5", "utf-8"; EConvertError
// for an unsupported code page.
std::string CodePageName(int codePage);

}  // namespace qor
