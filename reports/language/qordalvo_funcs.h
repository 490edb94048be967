#pragma once
// The report functions of formulas: native routines that the script engine calls from report
// formulas (calculated fields, marks, conditions, texts, dialog rules) to ask about the report
// being built, and a few general text, date, number and file helpers. The report ones work on
// the run form being built (CurrentRF): its current part, column and grouping level; without a
// run they answer 0, True, Null, Empty or an empty text, as for a column that is not there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// One registration: the script name, the argument codes, the help text.
struct TDalvoFuncInfo {
  std::string Name;
  std::vector<std::uint8_t> ArgCodes;
  std::string Help;
};

// The report functions in registration order.
const std::vector<TDalvoFuncInfo>& DalvoFuncInfos();

// Registers them with the engine root (which must be installed).
void RegisterDalvoFuncs();

// The text of a number with "0" in front up to width digits (a longer number is not cut; a
// minus sign stands before the zeros).
std::string LeadZeroText(std::int64_t width, std::int64_t number);

// The word of a separated list after previous, found as a whole word; the first word for an
// empty previous; empty when previous is not found or is the last word.
std::string NextWordText(std::string_view list, std::string_view previous, std::string_view separator);
// The index-th word (from 1) of a separated list; empty below 1 or past the last word.
std::string WordByOrderText(std::string_view list, std::int64_t index, std::string_view separator);

}  // namespace qor
