#include "reports/language/qordalvo_funcs.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/qorcls.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_groups.h"

namespace qor {

namespace {

// The grouping level of the running report's current part with that number; nil outside a run
// or for a number the part has no level for (the counters then read 0).
TGroupBy* LevelOf(const Variant& number) {
  TRF* rf = CurrentRF;
  if (!rf || !rf->CurPart || number.IsNull() || number.IsEmpty()) return nullptr;
  const std::int64_t level = number.AsInt64();
  TGroupBys* levels = rf->CurPart->GroupBys;
  if (level < 0 || level >= levels->Count()) return nullptr;
  return levels->GetItem(static_cast<int>(level));
}

template <std::int32_t TGroupByFields::*Counter>
void CounterFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  const TGroupBy* g = high >= 0 ? LevelOf(args[0]) : nullptr;
  result = Variant(g ? g->*Counter : 0);
}

void LeadZeroFunc(TObject*, Variant* args, std::int32_t high, Variant& result) {
  if (high < 1) {
    result = Variant(std::string());
    return;
  }
  result = Variant(LeadZeroText(args[0].IsNull() ? 0 : args[0].AsInt64(), args[1].IsNull() ? 0 : args[1].AsInt64()));
}

struct TFuncEntry {
  TDalvoFuncInfo Info;
  TClsProcEntry Proc;
};

const std::vector<TFuncEntry>& Entries() {
  static const std::vector<TFuncEntry> entries{
      {{"PP", {0},
        "Dalvo. (<номер группировки>). Значение пункта по порядку, <номер группировки> соответствует номеру в "
        "-GroupBy."},
       &CounterFunc<&TGroupByFields::PP>},
      {{"GP", {0},
        "Dalvo. (<номер группировки>). Тоже, что PP, но функция возвращает не номер строки в группе, а номер "
        "самой группы."},
       &CounterFunc<&TGroupByFields::GP>},
      {{"ExistPP", {0},
        "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие в отчете строки."},
       &CounterFunc<&TGroupByFields::ExistPP>},
      {{"ExistGP", {0},
        "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие в отчете группы."},
       &CounterFunc<&TGroupByFields::ExistGP>},
      {{"VisiblePP", {0},
        "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие и видимые в отчете "
        "строки."},
       &CounterFunc<&TGroupByFields::VisiblePP>},
      {{"VisibleGP", {0},
        "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие и видимые в отчете "
        "группы."},
       &CounterFunc<&TGroupByFields::VisibleGP>},
      {{"LeadZero", {0, 0},
        "Dalvo. (<кол-во знаков>,<число>). Возвращает строку, содержащую число с лидирующими нулями."},
       &LeadZeroFunc},
  };
  return entries;
}

}  // namespace

const std::vector<TDalvoFuncInfo>& DalvoFuncInfos() {
  static const std::vector<TDalvoFuncInfo> infos = [] {
    std::vector<TDalvoFuncInfo> v;
    for (const TFuncEntry& e : Entries()) v.push_back(e.Info);
    return v;
  }();
  return infos;
}

void RegisterDalvoFuncs() {
  for (const TFuncEntry& e : Entries()) {
    IPtr<IEntryItem> item = RegisterScriptFunc(e.Info.Name, e.Proc, std::span<const std::uint8_t>(e.Info.ArgCodes));
    if (item) item->SetCaption(e.Info.Help);
  }
}

std::string LeadZeroText(std::int64_t width, std::int64_t number) {
  const bool negative = number < 0;
  // The magnitude as unsigned: the most negative number has no positive counterpart.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  if (width > static_cast<std::int64_t>(digits.size())) {
    // A width beyond any number's digits adds nothing a report could show; it is not a size to allocate.
    const std::int64_t limit = 64;
    const std::int64_t pad = std::min(width, limit) - static_cast<std::int64_t>(digits.size());
    if (pad > 0) digits.insert(0, static_cast<std::size_t>(pad), '0');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace qor
