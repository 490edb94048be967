#pragma once
// The bodies of the fuzz targets over short texts from outside: a connection text (command line,
// settings, connection form), a server's error text and a statement with parameter markers. Shared
// by the libFuzzer programs (built by scripts/fuzz.sh with clang) and by the test that replays the
// seed corpus. A crash, a sanitizer report or a broken invariant is a finding; the parsers' own
// errors (EDatabaseError of a malformed connection text) are answers.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/qormessages.h"
#include "core/qorparam.h"
#include "data/qorzeos.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"
#include "platform/sql/sqlparse.h"
#include "platform/sql/sqltypes.h"

namespace qor::fuzz {

inline void TextFail(const char* what) {
  (void)what;
  std::abort();
}

inline constexpr const char* PasswordKeys[] = {"Password", "PWD", "sslpassword"};

// The connection text as every reader takes it; once WithoutPassword ran, no reader finds a password.
inline void FuzzConnectionText(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string clean = WithoutPassword(text);
  if (clean.size() > text.size()) TextFail("the text grew");
  if (WithoutPassword(clean) != clean) TextFail("a second pass changed the text");
  for (const char* key : PasswordKeys) {
    bool found = false;
    (void)ConnectionTextValue(text, key, &found);
    if (!ConnectionTextValue(clean, key).empty()) TextFail("a password survived for the connection");
  }
  (void)ConnectionTextValue(text, "HostName");
  try {
    (void)TSqlConnectParams::FromText(text);
  } catch (const EDatabaseError&) {
  }
  try {
    const TSqlConnectParams p = TSqlConnectParams::FromText(clean);
    if (!p.Password.empty()) TextFail("a password survived for the driver");
    for (const auto& [k, v] : p.Properties)
      for (const char* key : PasswordKeys)
        if (SameText(Trim(k), key) && !v.empty()) TextFail("a password survived as a driver property");
  } catch (const EDatabaseError&) {
  }
}

// The first line is the context, the rest the server's text: the explanation is valid UTF-8
// whenever both are.
inline void FuzzServerError(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\n');
  const std::string context(all.substr(0, cut));
  const std::string server(cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1));
  const std::string r = ExplainServerError(context, server);
  if (IsValidUtf8(context) && IsValidUtf8(server) && !IsValidUtf8(r)) TextFail("the explanation broke a character");
  // The same text as the main line of a server error of each kind explained (the values it quotes,
  // the limit in brackets, the object refused are read out of it), the context as the names.
  for (const char* state : {"23505", "23503", "23502", "23514", "42501", "57014", "22001", "22P02", "22007", "22008"}) {
    ESqlError e(server, state, server);
    e.SetObjects(context, context, context, {});
    const std::string told = ExceptionText(context, &e);
    if (IsValidUtf8(context) && IsValidUtf8(server) && !IsValidUtf8(told)) TextFail("the explanation broke a character");
  }
}

// Every marker style and the split into statements; a text without a colon is left as it stands.
inline void FuzzSqlParams(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  for (TSqlMarkerStyle style : {TSqlMarkerStyle::Dollar, TSqlMarkerStyle::Question, TSqlMarkerStyle::ColonNumber}) {
    const TSqlParsed p = ParseSqlParams(sql, style);
    if (sql.find(':') == std::string_view::npos && (p.Text != sql || !p.Names.empty()))
      TextFail("a text without markers changed");
  }
  for (const std::string& s : SplitSqlStatements(sql))
    if (s.size() > sql.size()) TextFail("a statement longer than its text");
}

}  // namespace qor::fuzz
