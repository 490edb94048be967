#pragma once
// The body of the report key-script parser's fuzz target, shared by the libFuzzer program (built
// by scripts/fuzz.sh with clang) and by the test that replays the seed corpus. The input is parsed
// as a key script; every word is read back (raw, cleaned and with variables), and the argument
// cleaner runs over the whole text and over a slice the first two bytes choose, as a check (which
// must change nothing) and in place. A crash, a sanitizer report or a broken invariant is a finding;
// parse errors are answers (the error list).
//
// Inputs naming PARAMFILE are skipped: an include names a file, and a file name from the fuzzer
// could be a device that never ends.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/names.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_keys.h"

namespace qor::fuzz {

inline void DalvoScriptFail(const char* what) {
  (void)what;
  std::abort();
}

inline void FuzzDalvoScript(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (NamesWord(bytes, "paramfile")) return;
  const DStr text(bytes.begin(), bytes.end());
  TDalvoPars* pars = nullptr;
  try {
    ParseDalvoScript(text, pars, ToDStr("fuzz"));
    for (int i = 0; i < pars->Count(); ++i) {
      const DStr source = pars->GetParSourceText(i);
      if (source.size() > text.size()) DalvoScriptFail("a word beyond its text");
      (void)pars->GetParText(i);
      (void)pars->GetItem(i)->GetCleanText();
    }
  } catch (...) {
    if (pars) pars->Free();
    throw;
  }
  if (pars) pars->Free();

  const int n = static_cast<int>(text.size());
  const int from = size > 0 ? data[0] % (n + 2) - 1 : 1, to = size > 1 ? n - data[1] % (n + 2) + 1 : n;
  for (auto [a, b] : {std::pair{1, n}, std::pair{from, to}}) {
    DStr check = text;
    const bool met = CleanArgText(check, a, b, true);
    if (check != text) DalvoScriptFail("a check changed the text");
    DStr clean = text;
    if (CleanArgText(clean, a, b, false) != met) DalvoScriptFail("the check and the clean disagree");
  }
}

inline void InitDalvoScriptFuzzing() {
  static const bool done = [] {
    InitReportUnits();
    return true;
  }();
  (void)done;
}

}  // namespace qor::fuzz
