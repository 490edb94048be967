#pragma once
// The option set of the data grids: the class library's data grid and the system's own grids use
// this one enumeration, so that both can meet in one translation unit. dgTabOnReturn is read only
// by the system's grids; the class library's grid ignores it.

#include <cstdint>

#include "platform/classes/typinfo.h"

namespace qor {

enum TDBGridOption : std::uint8_t {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
  dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect, dgTabOnReturn
};
using TDBGridOptions = TSet<TDBGridOption>;

}  // namespace qor
