/*
 * Holds a settings file in memory as a list of lines, answers reads from that list and writes the
 * list back as text. The constructor notes the file's byte-order mark, encoding and line ends, and
 * Parse turns the text into Line records that keep the original text beside the parsed name and
 * value. Reads search those records through FindSection and FindKey. Edits change the records and
 * end in Changed, which saves at once or, with caching on, leaves the saving to a later call of
 * UpdateFile.
 */
#include "platform/rtl/inifiles.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool IsQuote(char ch) { return ch == '"' || ch == '\''; }

// Takes off a pair only when both ends hold the same mark: "it's" in double quotes loses them,
// while a text with " in front and ' at its end stays whole.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// A break inside a written line would make Parse see two lines the next time the file is read.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

[[noreturn]] void BadArgument(const std::string& fileName, const std::string& what) {
  throw EIniFileException("Cannot write to \"" + fileName + "\": " + what);
}

// Succeeds only if the whole text is a number: "12px" stops at "p" and fails. On failure out is
// left as it was.
bool ParseInt(std::string_view s, int& out) {
  s = TrimView(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  // The magnitude is parsed in 64 bits and gets its sign before the range check, so "-2147483648"
  // passes although 2147483648 alone would not, and "$FFFFFFFF" (4294967295) fails instead of
  // turning into -1.
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {
  if (!FileExists(FFileName)) return;
  std::string text = ReadFileText(FFileName);
  // The mark is cut off before parsing; left in, it would stand in front of the first line's "["
  // and that section would not be recognised.
  if (text.compare(0, kBom.size(), kBom) == 0) {
    FBom = true;
    text.erase(0, kBom.size());
  }
  if (!IsValidUtf8(text)) {
    FAnsi = true;
    text = CodePageToUtf8(text, CP_WIN1251);
  }
  Parse(text);
}

void TIniFile::Parse(std::string_view text) {
  // One CR LF anywhere sets the ending for the whole file, as the lines are stored without their
  // ends.
  FCrLf = text.find("\r\n") != std::string_view::npos;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FLines.push_back(ParseLine(line));
  }
}

// Splits at the first "=", so "Path = a=b" gives the name "Path" and the value "a=b". A ";" after
// a value belongs to the value. A line that fits no form, such as "[abc" without "]", stays
// Kind::Other and is kept for its text.
TIniFile::Line TIniFile::ParseLine(std::string_view text) {
  Line l;
  l.text = std::string(text);
  const std::string_view t = TrimView(text);
  if (t.empty() || t.front() == ';' || t.front() == '#') return l;
  if (t.front() == '[') {
    const std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      l.kind = Kind::Section;
      l.name = std::string(TrimView(t.substr(1, close - 1)));
    }
    return l;
  }
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return l;
  l.kind = Kind::Key;
  l.name = std::string(TrimView(t.substr(0, eq)));
  l.value = Unquote(TrimView(t.substr(eq + 1)));
  return l;
}

// The first section of that name wins. With its header at 2 and the next header at 5, header is 2
// and end is 5, so the section's lines are 3 and 4. Both outputs are left alone on false.
bool TIniFile::FindSection(std::string_view section, std::size_t& header, std::size_t& end) const {
  const std::string_view want = TrimView(section);
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    if (FLines[i].kind != Kind::Section || !SameText(FLines[i].name, want)) continue;
    header = i;
    end = i + 1;
    while (end < FLines.size() && FLines[end].kind != Kind::Section) ++end;
    return true;
  }
  return false;
}

// The pointer leads into FLines, so use it before lines are added or removed.
const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view ident) const {
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return nullptr;
  const std::string_view want = TrimView(ident);
  for (std::size_t i = header + 1; i < end; ++i)
    if (FLines[i].kind == Kind::Key && SameText(FLines[i].name, want)) return &FLines[i];
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  const Line* l = FindKey(section, ident);
  return l ? l->value : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  const Line* l = FindKey(section, ident);
  int v = 0;
  return l && ParseInt(l->value, v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  const Line* l = FindKey(section, ident);
  if (!l) return def;
  int v = 0;
  if (ParseInt(l->value, v)) return v != 0;
  for (const char* yes : {"true", "yes", "on"})
    if (SameText(l->value, yes)) return true;
  for (const char* no : {"false", "no", "off"})
    if (SameText(l->value, no)) return false;
  return def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  const Line* l = FindKey(section, ident);
  if (!l) return def;
  std::string s(TrimView(l->value));
  // "1,5" becomes "1.5" and is read, but "1.000,5" becomes "1.000.5", which from_chars does not
  // read to its end, so the default is returned.
  for (char& ch : s)
    if (ch == ',') ch = '.';
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return def;
  return d;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  const std::string_view sec = TrimView(section);
  const std::string_view name = TrimView(ident);
  // The checks come before the first change to FLines, so a refused write leaves the lines and the
  // file as they were.
  if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value))
    BadArgument(FFileName, "a section, name or value holds a line break");
  if (sec.find(']') != std::string_view::npos) BadArgument(FFileName, "a section name holds ']'");
  if (name.empty()) BadArgument(FFileName, "the name is empty");
  if (name.find('=') != std::string_view::npos) BadArgument(FFileName, "a name holds '='");
  if (name.front() == ';' || name.front() == '#' || name.front() == '[')
    BadArgument(FFileName, "a name starts with a comment or section mark");

  // Blanks at the ends or enclosing quotes would be lost on reading: quote such a value.
  std::string written(value);
  const bool edgeBlank = !value.empty() && (static_cast<unsigned char>(value.front()) <= ' ' ||
                                            static_cast<unsigned char>(value.back()) <= ' ');
  // The value "abc" including its quotes is written as ""abc""; Unquote later takes off the outer
  // pair and the inner one survives.
  const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
  if (edgeBlank || quoted) written = "\"" + written + "\"";

  Line l;
  l.kind = Kind::Key;
  l.name = std::string(name);
  l.value = std::string(value);
  l.text = l.name + "=" + written;

  std::size_t header = 0, end = 0;
  if (!FindSection(sec, header, end)) {
    if (!FLines.empty() && !TrimView(FLines.back().text).empty()) FLines.push_back(Line{});
    Line h;
    h.kind = Kind::Section;
    h.name = std::string(sec);
    h.text = "[" + h.name + "]";
    FLines.push_back(std::move(h));
    FLines.push_back(std::move(l));
    Changed();
    return;
  }
  // Starting at the header puts the first name of an empty section straight below it. With the
  // last name at 6, the new line goes in at 7.
  std::size_t lastKey = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (FLines[i].kind != Kind::Key) continue;
    if (SameText(FLines[i].name, name)) {
      // The name keeps its spelling in the file; only the value changes.
      l.name = FLines[i].name;
      l.text = l.name + "=" + written;
      FLines[i] = std::move(l);
      Changed();
      return;
    }
    lastKey = i;
  }
  // After the section's last value, so blank lines and comments before the next section stay there.
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(l));
  Changed();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  char buf[64];
  // to_chars gives the shortest text that reads back as the same double, such as "0.1", and
  // ignores the locale.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  WriteString(section, ident, std::string_view(buf, ec == std::errc() ? std::size_t(end - buf) : 0));
}

bool TIniFile::SectionExists(std::string_view section) const {
  std::size_t header = 0, end = 0;
  return FindSection(section, header, end);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  return FindKey(section, ident) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return out;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (FLines[i].kind != Kind::Key) continue;
    bool seen = false;  // a repeated name is read through its first line only
    for (const auto& n : out) seen = seen || SameText(n, FLines[i].name);
    if (!seen) out.push_back(FLines[i].name);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const auto& l : FLines) {
    if (l.kind != Kind::Section) continue;
    bool seen = false;
    for (const auto& n : out) seen = seen || SameText(n, l.name);
    if (!seen) out.push_back(l.name);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> out;
  // ReadSection has dropped repeated names and ReadString takes a name's first line, so names and
  // values match. Values appear without their enclosing quotes.
  for (const auto& name : ReadSection(section)) out.push_back(name + "=" + ReadString(section, name, ""));
  return out;
}

void TIniFile::EraseSection(std::string_view section) {
  bool changed = false;
  std::size_t header = 0, end = 0;
  // Every section of that name goes, so nothing of it can be read afterwards.
  while (FindSection(section, header, end)) {
    // The range runs to the next header, so comments and blank lines before it go too. The search
    // then starts afresh on the shortened list.
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(header), FLines.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  if (changed) Changed();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  std::size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return;
  const std::string_view want = TrimView(ident);
  bool changed = false;
  // Runs backwards so that an erased line does not shift those still to be checked: with header 2
  // and end 5 it visits 4, then 3. Repeated names go too, or the next one would show up in reads.
  for (std::size_t i = end; i-- > header + 1;) {
    if (FLines[i].kind == Kind::Key && SameText(FLines[i].name, want)) {
      FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  if (changed) Changed();
}

void TIniFile::Changed() {
  // Set before saving, so it stays true if UpdateFile throws; the edit in FLines stays as well.
  FModified = true;
  if (!FCacheUpdates) UpdateFile();
}

void TIniFile::UpdateFile() {
  std::string text;
  const char* eol = FCrLf ? "\r\n" : "\n";
  for (const auto& l : FLines) text.append(l.text).append(eol);
  // The mark is added after this conversion, since its bytes are not text to be converted.
  if (FAnsi) text = Utf8ToCodePage(text, CP_WIN1251);
  if (FBom) text.insert(0, kBom);
  WriteFileText(FFileName, text);
  FModified = false;
}

}  // namespace qor
