#pragma once
// Text inside the report engine is Windows-1251 bytes, one byte a character, as its scripts,
// tables and positions expect. DStr names such text; everything that comes in or goes out (script
// text, database values, dialog texts, registry values, the log, file names, formula arguments)
// crosses through ToDStr/FromDStr. A character outside Windows-1251 becomes "?".

#include <string>
#include <string_view>

namespace qor {

using DStr = std::string;  // Windows-1251 bytes

DStr ToDStr(std::string_view utf8);
std::string FromDStr(std::string_view cp1251);

}  // namespace qor
