#pragma once
// Settings files of the classic form: "[Section]" lines, "Name=Value" lines, ';' or '#' comments.
// Sections and names are found without regard to letter case (the one Latin/Cyrillic fold).
// The file is kept line by line, so writing back changes only the lines written and keeps
// comments, order and everything the program does not know.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qor {

QOR_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile {
 public:
  // Reads the file; a missing file reads as empty. A file that is not valid UTF-8 is read as
  // Windows-1251 and written back in it; a byte-order mark and CR LF line ends are kept too.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }
  // Off (the default): every change is written to the file at once. On: changes wait for UpdateFile.
  bool CacheUpdates() const { return FCacheUpdates; }
  void SetCacheUpdates(bool value) { FCacheUpdates = value; }
  bool Modified() const { return FModified; }

  // Values are trimmed; one pair of enclosing quotes ("..." or '...') is taken off.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // Decimal, "$1F" or "0x1F"; the default for anything else, out of range included.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  // A number (not 0 is true) or true/false, yes/no, on/off; the default for anything else.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // "." or "," as the decimal separator.
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;

  // EIniFileException for a line break in any argument, an empty name, a name with '=' or a
  // section with ']'. A value with blanks at its ends is written in quotes so it reads back as is.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);  // "1" / "0"
  void WriteFloat(std::string_view section, std::string_view ident, double value);  // "." as the point

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // The names of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;
  // "Name=Value" for each name of the section.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view ident);

  // Writes the lines back (EFCreateError / EWriteError on failure).
  void UpdateFile();

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    Kind kind = Kind::Other;
    std::string text;   // the line as written
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };

  void Parse(std::string_view text);
  static Line ParseLine(std::string_view text);
  // Index of the section's header line and the end of its lines; false when it is absent.
  bool FindSection(std::string_view section, std::size_t& header, std::size_t& end) const;
  const Line* FindKey(std::string_view section, std::string_view ident) const;
  void Changed();

  std::string FFileName;
  std::vector<Line> FLines;
  bool FCacheUpdates = false;
  bool FModified = false;
  bool FCrLf = false;
  bool FBom = false;
  bool FAnsi = false;  // the file is in Windows-1251
};

}  // namespace qor
