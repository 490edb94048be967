#pragma once
// The report engine's text boundary.
//
// The key language, the layout and the measured texts are Windows-1251 DStr: one byte a character,
// and positions and widths count bytes. Everything that leaves the report engine or comes from
// outside it is UTF-8 std::string: Variants, string lists handed to other units, file names and
// paths, environment values, dataset values until the cell that shows them is laid out, messages
// and the log. File names never pass through DStr, so no "?" can ever stand in a path.
//
// DStr is a string type of its own (the standard string over traits of its own), so a DStr and a
// std::string never mix silently: every crossing is written as ToDStr or FromDStr and checked by
// the compiler. Literals build DStr directly only when they are ASCII, the same bytes in both.
//
// The one known limit: a character outside Windows-1251 that reaches the layout becomes "?". It
// happens only in ToDStr, on the way into the layout; what goes back to the database, a path or
// a key is taken from the UTF-8 original, never from the DStr.

#include <iosfwd>
#include <string>
#include <string_view>

namespace qor {

struct DCharTraits : std::char_traits<char> {};

using DStr = std::basic_string<char, DCharTraits>;        // Windows-1251 bytes
using DView = std::basic_string_view<char, DCharTraits>;  // a view of Windows-1251 bytes

// UTF-8 to Windows-1251; a character the code page lacks becomes "?".
DStr ToDStr(std::string_view utf8);
// d := ToDStr(utf8), in d's own buffer (a text written for every record reuses it).
void AssignToDStr(DStr& d, std::string_view utf8);
// Windows-1251 to UTF-8, every byte mapped.
std::string FromDStr(DView cp1251);
// utf8 := FromDStr(cp1251), in utf8's own buffer (a value converted for every record reuses it).
void AssignFromDStr(std::string& utf8, DView cp1251);

// Bytes read from a file or a field whose code page is decided by the content: valid UTF-8 is
// read as UTF-8, anything else as Windows-1251 bytes.
DStr DecodeToDStr(std::string_view bytes);

// Tests and logs print the UTF-8 form.
std::ostream& operator<<(std::ostream& os, DView s);

}  // namespace qor
