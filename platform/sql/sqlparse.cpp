#include "platform/sql/sqlparse.h"

#include <unordered_map>

#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// When a quoted text, a dollar-quoted body or a comment starts at i, the position after its end
// (the end of the text when it is not closed); otherwise i itself.
std::size_t SkipOpaque(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  const char c = s[i];
  if (c == '\'' || c == '"') {
    // E'...' strings take backslash escapes; everywhere else a doubled quote is the quote itself.
    const bool backslashes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                             (i < 2 || !IsNameByte(static_cast<unsigned char>(s[i - 2])));
    std::size_t j = i + 1;
    while (j < n) {
      if (backslashes && s[j] == '\\') {
        j += 2;
        continue;
      }
      if (s[j] == c) {
        if (j + 1 < n && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    std::size_t j = s.find('\n', i + 2);
    return j == std::string_view::npos ? n : j + 1;
  }
  if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    // PostgreSQL nests block comments; a text of the other servers rarely holds "/*" inside one.
    int depth = 1;
    std::size_t j = i + 2;
    while (j < n && depth > 0) {
      if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
        ++depth;
        j += 2;
      } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
        --depth;
        j += 2;
      } else {
        ++j;
      }
    }
    return j;
  }
  if (c == '$' && (i == 0 || !IsNameByte(static_cast<unsigned char>(s[i - 1])))) {
    // $$...$$ or $tag$...$tag$; "$1" is a positional marker, not a quote.
    std::size_t j = i + 1;
    if (j < n && s[j] != '$') {
      if (!IsIdentStart(static_cast<unsigned char>(s[j]))) return i;
      while (j < n && IsNameByte(static_cast<unsigned char>(s[j]))) ++j;
      if (j >= n || s[j] != '$') return i;
    }
    if (j >= n) return i;
    const std::string_view tag = s.substr(i, j - i + 1);
    std::size_t end = s.find(tag, j + 1);
    return end == std::string_view::npos ? n : end + tag.size();
  }
  return i;
}

}  // namespace

bool TSqlParsed::LeadIs(std::size_t statement, std::initializer_list<std::string_view> words) const {
  if (statement >= Statements.size()) return false;
  for (std::string_view w : words)
    if (SameText(Statements[statement].Lead, w)) return true;
  return false;
}

namespace {

// Follows the words of each statement at its top level as the text is read once.
class TOutliner {
 public:
  explicit TOutliner(std::vector<TSqlStatementOutline>& into) : FInto(into) {}
  // Anything but a word at the top level (a quote, a sign, a number, a marker).
  void Other(char c) {
    if (c == ';' && FDepth == 0) {
      FOpen = false;
      FPrev = {};
      return;
    }
    Begin();
    if (c == '(') ++FDepth;
    if (c == ')' && FDepth > 0) --FDepth;
    if (FDepth == 0 || c == '(') FPrev = {};
  }
  void Word(std::string_view w) {
    const bool first = !FOpen;
    Begin();
    if (FDepth > 0) return;
    TSqlStatementOutline& s = FInto.back();
    if (first) s.Lead = std::string(w);
    // COPY's data direction: a top-level FROM or TO right before STDIN or STDOUT (a table may be
    // named stdin, but not follow FROM or TO there).
    if (SameText(s.Lead, "COPY") && (SameText(FPrev, "FROM") || SameText(FPrev, "TO")) &&
        (SameText(w, "STDIN") || SameText(w, "STDOUT")))
      s.CopiesThroughClient = true;
    FPrev = w;
  }

 private:
  void Begin() {
    if (FOpen) return;
    FInto.emplace_back();
    FOpen = true;
    FDepth = 0;
  }
  std::vector<TSqlStatementOutline>& FInto;
  bool FOpen = false;
  int FDepth = 0;
  std::string_view FPrev;
};

}  // namespace

TSqlParsed ParseSqlParams(std::string_view sql, TSqlMarkerStyle style) {
  TSqlParsed out;
  TOutliner outline(out.Statements);
  // The number of each distinct name (letter case ignored), so that a statement of thousands of
  // markers costs a look-up each, not a walk over the names seen so far.
  std::unordered_map<std::string, std::size_t, TextHash, TextEqual> numbers;
  out.Text.reserve(sql.size() + 8);
  const std::size_t n = sql.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t skip = SkipOpaque(sql, i);
    if (skip != i) {
      // A comment is no part of any statement; a quote is.
      if (sql[i] == '\'' || sql[i] == '"' || sql[i] == '$') outline.Other(sql[i]);
      out.Text.append(sql.substr(i, skip - i));
      i = skip;
      continue;
    }
    const char c = sql[i];
    if (IsIdentStart(static_cast<unsigned char>(c)) &&
        (i == 0 || (!IsNameByte(static_cast<unsigned char>(sql[i - 1])) && sql[i - 1] != '$'))) {
      std::size_t j = i + 1;
      while (j < n && IsNameByte(static_cast<unsigned char>(sql[j]))) ++j;
      // E'...': the quote that follows is the word's.
      if (j < n && sql[j] == '\'' && j == i + 1 && (c == 'E' || c == 'e')) {
        out.Text.push_back(c);
        ++i;
        continue;
      }
      outline.Word(sql.substr(i, j - i));
      out.Text.append(sql.substr(i, j - i));
      i = j;
      continue;
    }
    if (c != ':') {
      if (static_cast<unsigned char>(c) > ' ') outline.Other(c);
      out.Text.push_back(c);
      ++i;
      continue;
    }
    outline.Other(c);
    if (i + 1 < n && sql[i + 1] == ':') {  // a "::" cast
      out.Text.append("::");
      i += 2;
      continue;
    }
    const unsigned char prev = i > 0 ? static_cast<unsigned char>(sql[i - 1]) : ' ';
    // After "[" it is an array slice without a lower bound ("a[:2]").
    if (IsNameByte(prev) || prev == ']' || prev == '[' || i + 1 >= n) {
      out.Text.push_back(c);
      ++i;
      continue;
    }
    std::string name;
    std::size_t j = i + 1;
    if (sql[j] == '"') {
      ++j;
      while (j < n) {
        if (sql[j] == '"') {
          if (j + 1 < n && sql[j + 1] == '"') {
            name.push_back('"');
            j += 2;
            continue;
          }
          break;
        }
        name.push_back(sql[j++]);
      }
      if (j >= n || name.empty()) {  // an unclosed or empty quoted name stays text
        out.Text.push_back(c);
        ++i;
        continue;
      }
      ++j;  // the closing quote
    } else {
      while (j < n && IsNameByte(static_cast<unsigned char>(sql[j]))) name.push_back(sql[j++]);
      if (name.empty()) {
        out.Text.push_back(c);
        ++i;
        continue;
      }
    }
    if (style == TSqlMarkerStyle::Question) {
      out.Names.push_back(std::move(name));
      out.Text.push_back('?');
    } else {
      const std::size_t number = numbers.try_emplace(name, out.Names.size()).first->second;
      if (number == out.Names.size()) out.Names.push_back(std::move(name));
      out.Text.push_back(style == TSqlMarkerStyle::Dollar ? '$' : ':');
      out.Text.append(std::to_string(number + 1));
    }
    i = j;
  }
  return out;
}

std::vector<std::string> SplitSqlStatements(std::string_view sql) {
  std::vector<std::string> out;
  const std::size_t n = sql.size();
  std::size_t start = 0;
  bool hasCode = false;  // anything but spaces and comments since start
  auto flush = [&](std::size_t end) {
    if (hasCode) {
      std::string_view part = sql.substr(start, end - start);
      std::size_t a = 0, b = part.size();
      while (a < b && static_cast<unsigned char>(part[a]) <= ' ') ++a;
      while (b > a && static_cast<unsigned char>(part[b - 1]) <= ' ') --b;
      out.emplace_back(part.substr(a, b - a));
    }
    hasCode = false;
  };
  std::size_t i = 0;
  while (i < n) {
    const std::size_t skip = SkipOpaque(sql, i);
    if (skip != i) {
      const char c = sql[i];
      if (c == '\'' || c == '"' || c == '$') hasCode = true;
      i = skip;
      continue;
    }
    const char c = sql[i];
    if (c == ';') {
      flush(i);
      start = i + 1;
    } else if (static_cast<unsigned char>(c) > ' ') {
      hasCode = true;
    }
    ++i;
  }
  flush(n);
  return out;
}

}  // namespace qor
