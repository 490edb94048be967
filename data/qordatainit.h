#pragma once
// The data layer's start-up: after the script engine's layer, its units in dependency order.
// Idempotent; DoneDataUnits undoes it in reverse.

namespace qor {

void InitDataUnits();
void DoneDataUnits();

}  // namespace qor
