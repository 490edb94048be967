#pragma once
// The body of the search grid's cell-grammar fuzz target, shared by the libFuzzer program (built
// by scripts/fuzz.sh with clang) and by the test that replays the seed corpus. The first byte
// chooses the field's type, whether it shows a time and the server dialect; the rest is the cell.
// The cell is translated for an ordinary user, and the same text taken as a stored value (what
// the search dialog copies from the data) for an administrator: in both, the filter never leaves
// a quoted value (outside its literals it holds only the grammar's words, the field's name,
// numbers and signs). A crash, a sanitizer report or such a filter is a finding.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/qorsearchgrid.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/rtl/ustrings.h"

namespace qor::fuzz {

inline void SearchFail(const char* what) {
  (void)what;
  std::abort();
}

// S without its literals ('...' with doubled apostrophes inside) holds only the grammar's own
// words, the field's name, numbers and the signs of comparisons and lists.
inline bool OnlyGrammar(const std::string& S, const std::string& Name) {
  static const char* const words[] = {"like", "and", "or", "is", "null", "in", "cast", "as", "float", "int",
                                      "datetime", "date_trunc", "trunc"};
  auto separator = [](char c) { return static_cast<unsigned char>(c) <= ' ' || std::strchr("()=<>,'", c); };
  std::size_t i = 0;
  while (i < S.size()) {
    const char c = S[i];
    if (c == '\'') {
      for (++i;; ++i) {
        if (i >= S.size()) return false;  // an open literal
        if (S[i] != '\'') continue;
        if (i + 1 < S.size() && S[i + 1] == '\'') {
          ++i;
          continue;
        }
        ++i;
        break;
      }
      continue;
    }
    if (separator(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < S.size() && !separator(S[j])) ++j;
    const std::string w = S.substr(i, j - i);
    i = j;
    if (w == Name) continue;
    bool known = false;
    for (const char* k : words) known = known || SameText(w, k);
    if (known) continue;
    if (w.find("--") != std::string::npos || w.find("/*") != std::string::npos) return false;
    if (w.find_first_not_of("0123456789.,+-eE") != std::string::npos) return false;
  }
  return true;
}

inline void FuzzSearchCell(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  static const TFieldType types[] = {ftString, ftInteger, ftFloat, ftDate, ftDateTime, ftWideString, ftCurrency,
                                     ftTimeStamp};
  static const TDBKind kinds[] = {dbkUnknown, dbkPGS, dbkORA, dbkMSS};
  const std::uint8_t how = data[0];
  TSearchCell cell;
  cell.Text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  cell.Name = "FIELD_1";
  cell.Caption = "Поле";
  cell.Type = types[how & 7];
  cell.WholeDay = (how & 8) != 0;
  cell.InSeparator = (how & 16) != 0 ? ";" : ",";
  DBConnInfo.Kind = kinds[(how >> 5) & 3];
  for (bool first : {true, false}) {
    std::string S = first ? std::string() : "( FIELD_1  = 1", D;
    cell.Admin = false;
    if (AppendCellCondition(cell, first, S, D) && !OnlyGrammar(S, cell.Name))
      SearchFail("an ordinary user's cell left a quoted value");
    // The same text as a value of the data, in an administrator's search.
    TSearchCell stored = cell;
    stored.Admin = true;
    stored.Text = ValueAsCellText(cell.Text, cell.InSeparator);
    S = first ? std::string() : "( FIELD_1  = 1";
    D.clear();
    if (AppendCellCondition(stored, first, S, D) && !OnlyGrammar(S, cell.Name))
      SearchFail("a stored value became a condition");
  }
}

inline void InitSearchFuzzing() {
  static const bool done = [] {
    // The grammar's warnings go nowhere: no box, no log.
    SetMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
    LogFileName.clear();
    return true;
  }();
  (void)done;
}

}  // namespace qor::fuzz
