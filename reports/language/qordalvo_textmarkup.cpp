/*
 * Stateless helpers that turn a text view into a new text, a count or a set of pieces; whatever
 * has to last between calls lives in the caller's variables, such as a scan position. The escapers
 * copy the input and then edit the copy, so their order of edits matters. FindTagAttr steps
 * through a tag with ReadTagAttr, CountOutputRows adds the spans found by ExtraRows, and both
 * SplitToWidthLines forms feed SplitLines a different sink. Searches use 1-based positions where 0
 * means not found, while direct indexing is 0-based.
 */
#include "reports/language/qordalvo_textmarkup.h"

#include <algorithm>
#include <cstdint>

#include "platform/classes/strings.h"
#include "platform/rtl/format.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

namespace {

int Len(DView s) { return static_cast<int>(s.size()); }
// pos must lie in 1..Len(s); 0 would wrap round to a huge index.
char At(DView s, int pos) { return s[static_cast<std::size_t>(pos - 1)]; }  // 1-based

}  // namespace

void EscapeScriptText(DView text, DStr& result) {
  // Each step runs over the result of the one before, so the order counts. Backslashes are doubled
  // before the bracket steps add their own, and "#" before the steps that insert #034 and #047;
  // otherwise those new escapes would be escaped again.
  static const std::pair<const char*, const char*> steps[] = {
      {"\\", "\\\\"},      // the format strings' escape
      {"[", "\\["},        // format command start
      {"]", "\\]"},        // format command end
      {"#", "##"},         // the script's escape
      {"\"", "#034"},      // script quoting
      {"//", "#047#047"},  // line comment
      {"/*", "#047*"},     // comment start
      {"*/", "*#047"},     // comment end
  };
  result = DStr(text);
  for (const auto& [from, to] : steps) {
    DStr next;
    ReplaceAll(next, result, from, to);
    result = std::move(next);
  }
}

void EscapeFormatText(DView text, char esc, bool keepDoubled, DStr& result) {
  result = DStr(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    char c = result[i];
    if (c == esc) {
      if (i + 1 == result.size()) {
        // A lone escape at the end is doubled. The break is needed because the text has just
        // grown: the loop would find an escape at the end again and never finish.
        result.push_back(esc);
        break;
      }
      char n = result[++i];
      if ((n == '[' || n == ']' || n == esc) && !(keepDoubled && n == esc)) {
        // Two more escapes make the first one literal and escape n as well: with "\" as esc, "\["
        // becomes "\\\[". An escape before an ordinary character stays single.
        result.insert(i, 2, esc);
        i += 2;
      }
    } else if (c == '[' || c == ']') {
      result.insert(i, 1, esc);
      ++i;
    }
  }
}

void EscapeForCss(DView text, DStr& result) {
  result = DStr(text);
  // Going backwards keeps the indexes still to be visited valid and never meets the backslashes
  // just inserted.
  for (std::size_t i = result.size(); i-- > 0;) {
    char c = result[i];
    if (c == '"')
      result.replace(i, 1, "\\0022");
    else if (DView("#(),./;[\\]").find(c) != DView::npos)
      result.insert(i, 1, '\\');
  }
}

void AddRowGroupStyle(DStr& text, int outlineLevel, bool hidden) {
  DStr attr = hidden ? " style='display:none;" : " style='";
  if (outlineLevel > 0) attr += "mso-outline-level:" + DIntToStr(outlineLevel) + ";";
  attr += "'";
  for (int p = PosFrom("<tr", text, 1); p > 0;) {
    // The attribute goes in just before the ">", so "<tr>" with level 0 and not hidden becomes
    // "<tr style=''>". The search resumes at the shifted ">".
    int gt = CharPosFrom('>', text, p + 3);
    if (gt == 0) break;
    text.insert(static_cast<std::size_t>(gt - 1), attr);
    p = PosFrom("<tr", text, gt + Len(attr));
  }
}

namespace {

// For each occurrence of marker: blanks skipped, the digits read as n, n - 1 added when n > 1.
// Summed in 64 bits: a few huge spans must not wrap around.
std::int64_t ExtraRows(DView text, DView marker) {
  std::int64_t extra = 0;
  for (int p = PosFrom(marker, text, 1); p > 0; p = PosFrom(marker, text, p + Len(marker))) {
    std::size_t i = static_cast<std::size_t>(p - 1) + marker.size();
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    long long n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000000) n = n * 10 + (text[i++] - '0');
    // The row carrying the marker is already counted by CountOutputRows, so a span of 4 adds 3; a
    // missing number, 0 or 1 adds nothing.
    if (n > 1) extra += n - 1;
  }
  return extra;
}

}  // namespace

int CountOutputRows(bool flatOds, DView text) {
  const std::int64_t rows = flatOds ? CountOccurrences("<table:table-row ", text) +
                                          ExtraRows(text, " table:number-rows-repeated=\"")
                                    : CountOccurrences("<tr", text) + ExtraRows(text, "mso-xlrowspan:");
  return static_cast<int>(std::min<std::int64_t>(rows, INT32_MAX));
}

// For "<td class="x y">" read from 1, the name is cut to "class", valueStart is 11 (the opening
// quote), the value is "x y" without quotes and pos ends at 16, on the ">". Passing pos back in
// reads the next attribute.
bool ReadTagAttr(DView tag, int& pos, DStr& name, DStr& value, int& valueStart) {
  if (pos < 1) pos = 1;
  int i = pos;
  while (i <= Len(tag) && static_cast<unsigned char>(At(tag, i)) <= 32) ++i;
  int eq = CharPosFrom('=', tag, i);
  if (i > Len(tag) || eq == 0) return false;
  name = TrimmedBlanks(tag.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(eq - i)));
  // Read from the start of a tag ("<td class="), the name is the last word before "=".
  std::size_t blank = name.find_last_of(" \t\r\n");
  if (blank != DStr::npos) name.erase(0, blank + 1);
  i = eq + 1;
  while (i <= Len(tag) && static_cast<unsigned char>(At(tag, i)) <= 32) ++i;
  valueStart = i;
  while (i <= Len(tag)) {
    char c = At(tag, i);
    if (c == '"' || c == '\'') {
      int close = CharPosFrom(c, tag, i + 1);
      // A quoted stretch is skipped whole, so blanks, "/" and ">" inside it do not end the value;
      // an unclosed quote takes the rest of the tag.
      i = close == 0 ? Len(tag) + 1 : close + 1;
      continue;
    }
    if (static_cast<unsigned char>(c) < 33 || c == '/' || c == '>') break;
    ++i;
  }
  value = DStr(tag.substr(static_cast<std::size_t>(valueStart - 1), static_cast<std::size_t>(i - valueStart)));
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  pos = i;
  return !name.empty();
}

bool FindTagAttr(DView tag, int start, DView attrName, DStr& value, int& tagEnd) {
  if (start < 1) start = 1;
  // The first ">" outside quoted values ends the tag.
  tagEnd = Len(tag) + 1;
  for (int i = start; i <= Len(tag); ++i) {
    char c = At(tag, i);
    if (c == '"' || c == '\'') {
      int close = CharPosFrom(c, tag, i + 1);
      if (close == 0) break;
      i = close;
    } else if (c == '>') {
      tagEnd = i;
      break;
    }
  }
  int pos = start;
  DStr name, v;
  int valueStart = 0;
  while (pos < tagEnd) {
    // ReadTagAttr sees the text after the tag too and may find an "=" there; a value starting
    // beyond tagEnd belongs to that text and ends the search.
    if (!ReadTagAttr(tag, pos, name, v, valueStart) || valueStart > tagEnd) return false;
    if (EqualText(name, attrName)) {
      // ReadTagAttr has removed the outer quotes; this takes off an inner double pair, so a='"x"'
      // gives x.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      value = v;
      return true;
    }
  }
  return false;
}

namespace {

// Hands the pieces to put in order, as views into text. An empty line between two separators, or
// after a last one, is a piece too.
template <class Put>
int SplitLines(Put put, DView text, DView sep, bool wrapAtBreaks, int limit) {
  int count = 0;
  auto add = [&](DView piece) {
    put(piece);
    ++count;
  };
  auto cutLine = [&](DView line) {
    if (limit < 1 || Len(line) <= limit) {
      add(line);
      return;
    }
    const std::size_t w = static_cast<std::size_t>(limit);
    std::size_t s = 0;
    while (s < line.size()) {
      std::size_t n = std::min(w, line.size() - s);
      if (wrapAtBreaks && n == w && s + n < line.size() &&
          !BreakChars[static_cast<unsigned char>(line[s + n])]) {
        // Walks back to the last break byte, which stays at the end of its piece; without one the
        // cut falls at the full width. With limit 5 and the blank as a break byte, "ab cdef" gives
        // "ab " and "cdef". n is at least 1, so the loop always advances.
        for (std::size_t k = n; k-- > 0;)
          if (BreakChars[static_cast<unsigned char>(line[s + k])]) {
            n = k + 1;
            break;
          }
      }
      add(line.substr(s, n));
      s += n;
    }
  };
  const bool hasSep = !sep.empty() && text.find(sep) != DView::npos;
  if (!hasSep) {
    if (limit > 1 && Len(text) > limit) cutLine(text);
    return std::max(count, 1);
  }
  std::size_t from = 0;
  for (;;) {
    std::size_t p = text.find(sep, from);
    cutLine(text.substr(from, p == DView::npos ? DView::npos : p - from));
    if (p == DView::npos) break;
    from = p + sep.size();
  }
  return std::max(count, 1);
}

}  // namespace

// With null lines this only counts the pieces; a given list is not cleared first.
int SplitToWidthLines(TStrings* lines, DView text, DView sep, bool wrapAtBreaks,
                      int limit) {
  return SplitLines(
      [lines](DView piece) {
        if (lines) lines->Add(FromDStr(piece));
      },
      text, sep, wrapAtBreaks, limit);
}

// text must not point into lines, whose strings are overwritten while text is still being read.
int SplitToWidthLines(std::vector<DStr>& lines, DView text, DView sep, bool wrapAtBreaks, int limit) {
  std::size_t used = 0;
  const int n = SplitLines(
      [&lines, &used](DView piece) {
        if (used == lines.size()) lines.emplace_back();
        lines[used++].assign(piece.data(), piece.size());
      },
      text, sep, wrapAtBreaks, limit);
  // Nothing was put, so the text needed no cut and is stored whole; the returned 1 then matches
  // the size of lines.
  if (used == 0) {
    if (lines.empty()) lines.emplace_back();
    lines[used++].assign(text.data(), text.size());
  }
  lines.resize(used);
  return n;
}

// With the word "\fs", the text "\fs24 abc" and pos 1, the value is "24" and pos becomes 7. When
// the word is not found, value and pos stay as they were.
bool ReadRtfWordValue(DView word, DView text, int& pos, DStr& value) {
  int p = PosFrom(word, text, pos);
  if (p == 0) return false;
  int i = p + Len(word);
  while (i <= Len(text)) {
    char c = At(text, i);
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!plain && (c == '\\' || c == '{' || c == '}' || static_cast<unsigned char>(c) <= 32)) break;
    ++i;
  }
  value = DStr(text.substr(static_cast<std::size_t>(p - 1 + Len(word)), static_cast<std::size_t>(i - p - Len(word))));
  pos = i;
  // A backslash is not skipped, since it starts the next control word.
  if (i <= Len(text) && At(text, i) != '\\') ++pos;  // the control word's delimiter blank
  return true;
}

// " sum(a, f(b))" gives "SUM" and "a, f(b)". Without "(" the whole text is the name and the call
// succeeds with empty arguments; on failure the name is already set.
bool SplitCallText(DView text, DStr& name, DStr& arguments) {
  std::size_t open = text.find('(');
  arguments.clear();
  if (open == DView::npos) {
    name = UpperStr(TrimmedBlanks(text));
    return true;
  }
  name = UpperStr(TrimmedBlanks(text.substr(0, open)));
  std::size_t close = text.rfind(')');
  if (close == DView::npos || close < open) return false;
  arguments = DStr(text.substr(open + 1, close - open - 1));
  return true;
}

}  // namespace qor
