#pragma once
// The body of the format-string fuzz target, shared by the libFuzzer program (built by
// scripts/fuzz.sh with clang) and by the test that replays the seed corpus. The input is compiled
// with the normal and the alternative escape table, bound to a small run form (a source "A" of two
// records, a look-up table "SPR", variables and a column) and evaluated twice, plain and for markup
// output. Compile, binding and evaluation errors of the report (EAbort after the error list,
// EConvertError of a literal width) are answers; any other exception, a crash or a sanitizer report
// is a finding, and so is an evaluation longer than the width cap allows.
//
// Inputs naming LOAD are skipped (a file name from the fuzzer could be a device that never ends),
// and formulas ("?") are compiled and bound but not run: a formula is a script expression and may
// call routines with effects outside the process; the script compiler has its own target.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/names.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_init.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/output/qordalvo_format.h"

namespace qor::fuzz {

inline void FormatFail(const char* what) {
  (void)what;
  std::abort();
}

inline bool NamesLoad(std::string_view s) { return NamesWord(s, "load"); }

// A run form with what format strings bind to; one per input, so inputs do not depend on one another.
class TFormatFuzzForm {
 public:
  TFormatFuzzForm() : RF(New<TRF>(nullptr)) {
    RF->Pars = New<TDalvoPars>();
    CurrentRF = RF;
    TDalvoData* a = RF->CurPart->Datas->AddNamed("A", rdtHandle);
    a->Fields->AddField("NAME", ftString, 20);
    a->Fields->AddField("N", ftInteger, 4);
    a->Fields->AddField("SUMMA", ftFloat, 8);
    a->AddRecordValues(ToDStr("Ёжик,3,12.5"));
    a->AddRecordValues(ToDStr("a<b&c,10,7"));
    a->Open();
    a->First();
    TDalvoData* spr = RF->OpenDatas->AddNamed("SPR", rdtHandle);
    spr->Fields->AddField("ID", ftInteger, 4);
    spr->Fields->AddField("NAME", ftString, 20);
    for (const char* v : {"1,один", "5,пять", "7,семь"}) spr->AddRecordValues(ToDStr(v));
    spr->Open();
    spr->First();
    RF->Pars->Defs->SetDef("X", ToDStr("икс"), true, vkUser);
    RF->Pars->Defs->SetDef("EMPTY", "", true, vkUser);
    RF->Pars->Defs->SetDef("W", "12", true, vkUser);
  }
  ~TFormatFuzzForm() {
    RF->Free();
    CurrentRF = nullptr;
  }
  TFormatFuzzForm(const TFormatFuzzForm&) = delete;
  TFormatFuzzForm& operator=(const TFormatFuzzForm&) = delete;
  TRF* RF;
};

inline void FormatOnce(TRF* rf, DView text, bool escape, bool alt) {
  TFormatCommands* list = nullptr;
  try {
    list = CompileFormatString(text, rf, escape, escape, alt, false, false);
    if (!list) {
      if (!text.empty()) FormatFail("a text compiled to nothing");
      return;
    }
    list->Bind();
    if (text.find('?') == DView::npos) {
      const DStr first = list->Evaluate(30, 12, 7, false, nullptr, -1);
      const DStr again = list->Reevaluate(30, 12, 7);
      // Every command's result is cut to the width cap; the text around them is the input's own.
      if (first.size() > text.size() + 100000u * 64u) FormatFail("a result beyond the width cap");
      (void)again;
    }
  } catch (const EAbort&) {
    // A report error: recorded in the error list, the run stops.
  } catch (const EConvertError&) {
    // A literal width that is no number.
  }
  ReleaseFormatCommands(list);
}

inline void FuzzFormatString(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (NamesLoad(bytes)) return;
  const DStr text(bytes.begin(), bytes.end());
  TFormatFuzzForm form;
  FormatOnce(form.RF, text, false, false);
  FormatOnce(form.RF, text, true, true);
  if (form.RF->FormatReestrs && form.RF->FormatReestrs->Count() != 0) FormatFail("a released list stayed registered");
}

inline void InitFormatFuzzing() {
  static const bool done = [] {
    InitReportUnits();
    return true;
  }();
  (void)done;
}

}  // namespace qor::fuzz
