#include "platform/sql/sqlparse.h"

#include <unordered_map>

#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// A marker's name: letters, digits and "_".
bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// The server's lexer continues a name with "$" as well: "a$$" is one name, no dollar quote.
bool IsIdentCont(unsigned char c) { return IsNameByte(c) || c == '$'; }

// The end of the name (or keyword) that starts at i.
std::size_t SkipIdent(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  while (j < s.size() && IsIdentCont(static_cast<unsigned char>(s[j]))) ++j;
  return j;
}

// After a string literal closed at j: where its continuation's body starts when the next literal
// continues it (only white space between them, a line break among it, "--" comments allowed as
// the server's lexer allows them), else npos.
std::size_t ContinuationAt(std::string_view s, std::size_t j) {
  const std::size_t n = s.size();
  auto skipComment = [&](std::size_t k) {
    while (k < n && s[k] != '\n' && s[k] != '\r') ++k;
    return k;
  };
  std::size_t k = j;
  for (;;) {
    if (k < n && (s[k] == ' ' || s[k] == '\t' || s[k] == '\f')) ++k;
    else if (k + 1 < n && s[k] == '-' && s[k + 1] == '-') k = skipComment(k + 2);
    else break;
  }
  if (k >= n || (s[k] != '\n' && s[k] != '\r')) return std::string_view::npos;
  ++k;
  for (;;) {
    if (k < n && (s[k] == ' ' || s[k] == '\t' || s[k] == '\n' || s[k] == '\r' || s[k] == '\f' || s[k] == '\v')) ++k;
    else if (k + 1 < n && s[k] == '-' && s[k + 1] == '-') k = skipComment(k + 2);
    else break;
  }
  return k < n && s[k] == '\'' ? k + 1 : std::string_view::npos;
}

// The end of a quoted body that starts at j (after its opening quote q): a doubled quote is the
// quote itself, and with backslashes (E'...') a backslash takes the character after it. A string
// literal continued on a later line goes on in the same kind.
std::size_t SkipQuoted(std::string_view s, std::size_t j, char q, bool backslashes) {
  const std::size_t n = s.size();
  while (j < n) {
    if (backslashes && s[j] == '\\') {
      j += 2;
      continue;
    }
    if (s[j] == q) {
      if (j + 1 < n && s[j + 1] == q) {
        j += 2;
        continue;
      }
      if (q == '\'') {
        const std::size_t more = ContinuationAt(s, j + 1);
        if (more != std::string_view::npos) {
          j = more;
          continue;
        }
      }
      return j + 1;
    }
    ++j;
  }
  return n;
}

// When a quoted text, a dollar-quoted body or a comment starts at i (a token's start), the position
// after its end (the end of the text when it is not closed); otherwise i itself. The server's
// kinds: '...', E'...' (backslash escapes), U&'...', B'...', X'...', N'...', "..." and U&"...",
// $tag$...$tag$, -- and nested /* */ comments.
std::size_t SkipOpaque(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  const char c = s[i];
  const char next = i + 1 < n ? s[i + 1] : '\0';
  if (c == '\'' || c == '"') return SkipQuoted(s, i + 1, c, false);
  if (next == '\'' && (c == 'E' || c == 'e')) return SkipQuoted(s, i + 2, '\'', true);
  if (next == '\'' && (c == 'B' || c == 'b' || c == 'X' || c == 'x' || c == 'N' || c == 'n'))
    return SkipQuoted(s, i + 2, '\'', false);
  if ((c == 'U' || c == 'u') && next == '&' && i + 2 < n && (s[i + 2] == '\'' || s[i + 2] == '"'))
    return SkipQuoted(s, i + 3, s[i + 2], false);
  if (c == '-' && next == '-') {
    std::size_t j = s.find('\n', i + 2);
    return j == std::string_view::npos ? n : j + 1;
  }
  if (c == '/' && next == '*') {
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
    // $$...$$ or $tag$...$tag$ (a tag has no "$"); "$1" is a positional marker, not a quote.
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

// Whether what SkipOpaque skipped from i is a comment (no part of any statement).
bool IsComment(std::string_view s, std::size_t i) { return s[i] == '-' || s[i] == '/'; }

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
    // Every token starts here: a name is read whole, so a "$" or a quote inside one is its own.
    const std::size_t skip = SkipOpaque(sql, i);
    if (skip != i) {
      // A comment is no part of any statement; a quote is.
      if (!IsComment(sql, i)) outline.Other('\'');
      out.Text.append(sql.substr(i, skip - i));
      i = skip;
      continue;
    }
    const char c = sql[i];
    if (IsIdentStart(static_cast<unsigned char>(c))) {
      const std::size_t j = SkipIdent(sql, i);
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
      if (!IsComment(sql, i)) hasCode = true;
      i = skip;
      continue;
    }
    const char c = sql[i];
    if (IsIdentStart(static_cast<unsigned char>(c))) {
      hasCode = true;
      i = SkipIdent(sql, i);
      continue;
    }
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
