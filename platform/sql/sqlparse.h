#pragma once
// Statement texts as the drivers see them: ":NAME" parameter markers rewritten into the markers
// of a client library, and a text of several statements split at its top-level semicolons. Both
// skip quoted strings and identifiers, dollar-quoted bodies, comments and "::" casts, so a colon
// or semicolon inside any of them is left alone.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

enum class TSqlMarkerStyle {
  Dollar,       // $1, $2 ... (libpq): one number per distinct name, reused on repeats
  Question,     // ? (ODBC): one marker per occurrence
  ColonNumber,  // :1, :2 ... (OCI): one number per distinct name, reused on repeats
};

// A statement of a text as the server reads it: its words outside quotes, comments and
// parentheses decide what it is.
struct TSqlStatementOutline {
  std::string Lead;  // its first word, as written (empty when it starts with anything else)
  // COPY whose data pass through the client (FROM STDIN, TO STDOUT)
  bool CopiesThroughClient = false;
};

struct TSqlParsed {
  std::string Text;  // the statement with driver markers
  // The parameter each marker number binds, in order: Names[0] is $1 / :1 / the first "?".
  // For Question there is one entry per occurrence, so a name may repeat.
  std::vector<std::string> Names;
  // The statements of the text, blank ones (only spaces and comments) left out.
  std::vector<TSqlStatementOutline> Statements;
  // Whether a statement is one of the words (letter case ignored).
  bool LeadIs(std::size_t statement, std::initializer_list<std::string_view> words) const;
};

// Rewrites ":NAME" markers. A name is letters (any UTF-8 letter), digits and "_", or any text in
// double quotes (:"Имя поля"). Not markers: "::", ":=", a colon right after a name character,
// a digit or "]" (array slices a[1:2]), and every colon inside quotes or comments.
TSqlParsed ParseSqlParams(std::string_view sql, TSqlMarkerStyle style);

// The statements of a text, split at the semicolons outside quotes, dollar quotes and comments,
// without their semicolons; blank statements (only spaces and comments) are left out.
std::vector<std::string> SplitSqlStatements(std::string_view sql);

}  // namespace qor
