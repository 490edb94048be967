#pragma once
// The report functions of formulas: native routines that the script engine calls from report
// formulas (calculated fields, marks, conditions) to ask about the report being built. They work
// on the run form being built (CurrentRF) and its current part.

#include <cstdint>
#include <string>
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

}  // namespace qor
