#pragma once
// The controls layer's one start-up routine: the layers below first (core, the script engine and
// the data layer, through InitDataUnits), then this library's units in dependency order.

namespace qor {

// Idempotent: a second call does nothing until DoneControlsUnits.
void InitControlsUnits();
// The controls units' finalisations in the reverse order, then the data layer's.
void DoneControlsUnits();

}  // namespace qor
