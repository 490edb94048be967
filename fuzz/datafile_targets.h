#pragma once
// The body of the data-file fuzz target, shared by the libFuzzer program (built by scripts/fuzz.sh
// with clang) and by the test that replays the seed corpus. The input is four lines of rules and
// the file's bytes after them:
//   1 the file format, 2 the cell format of every field, 3 the null format of every field,
//   4 options: the relation (o by order, n by name, s by name with case), the encoding (a ANSI,
//     b binary, u UTF-16, o DOS, k KOI8-R), the field types (letters I S F D B), then optionally a
//     value length and a length-prefix size, blank-separated;
// the rest is the file. The reading runs over a manual table of those fields in memory; its
// errors are answers (an error kind with a message), while a crash, a sanitizer report, an
// exception leaving the reader or an error kind without its message is a finding.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_init.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_readdata.h"

namespace qor::fuzz {

inline void DataFileFail(const char* what) {
  (void)what;
  std::abort();
}

inline std::string_view NextLine(std::string_view& s) {
  const std::size_t n = s.find('\n');
  const std::string_view line = s.substr(0, n);
  s = n == std::string_view::npos ? std::string_view() : s.substr(n + 1);
  return line;
}

inline void FuzzDataFile(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string_view fileFormat = NextLine(in), cellFormat = NextLine(in), nullFormat = NextLine(in);
  std::istringstream options{std::string(NextLine(in))};
  std::string relation, encoding, types;
  int valueLen = -1, lenBytes = -1;
  options >> relation >> encoding >> types >> valueLen >> lenBytes;
  if (types.size() > 16) types.resize(16);

  TRulesReadData rules("");
  rules.Top = 1000;
  rules.ParseCellParts(rules.FileFormat, DView(fileFormat.data(), fileFormat.size()));
  rules.Relation = relation == "n" ? crkByName : relation == "s" ? crkByNameSensitive : crkByOrder;
  TReadDataCellProp* all = rules.FindOrAddCellProp(cfkField, "*", naAll, "");
  all->HasFormat = rules.ParseCellParts(all->Format, DView(cellFormat.data(), cellFormat.size())) && all->Format;
  all->HasNullFormat = rules.ParseCellParts(all->NullFormat, DView(nullFormat.data(), nullFormat.size())) && all->NullFormat;
  if (!all->HasFormat || !all->HasNullFormat) rules.BadFormatGiven = rules.BadFormatGiven || rules.ErrType == etBadFormat;
  const char e = encoding.empty() ? 'a' : encoding[0];
  all->Encoding = e == 'b' ? deBinary : e == 'u' ? deUnicode : e == 'o' || e == 'k' ? deOEM : deANSI;
  all->Conversion = e == 'k' ? eeKoi8RToAnsi : eeOemDosToAnsi;
  all->ValueLen = valueLen;
  all->LenBytes = lenBytes;

  TDalvoData* table = New<TDalvoData>();
  table->Reinit(rdtHandle);
  int n = 0;
  for (char t : types) {
    const TFieldType ft = t == 'I' ? ftInteger : t == 'F' ? ftFloat : t == 'D' ? ftDateTime : t == 'B' ? ftBoolean : ftString;
    table->Fields->AddField(ToDStr("F" + std::to_string(n++)), ft, 8);
  }
  try {
    TDalvoData* read = table;
    const TReadFileErrType result = rules.ReadText(nullptr, read, std::string(in));
    if (read != table) DataFileFail("the reader made another table");
    if (result != etNone && rules.ErrText.empty()) DataFileFail("an error without its message");
    if (table->RecordCountOrNone() > 1000) DataFileFail("TOP was passed");
  } catch (...) {
    DataFileFail("an exception left the reader");
  }
  table->Free();
}

inline void InitDataFileFuzzing() {
  static const bool done = [] {
    InitReportUnits();
    return true;
  }();
  (void)done;
}

}  // namespace qor::fuzz
