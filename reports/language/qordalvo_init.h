#pragma once
// The report layer's one start-up routine: the data layer (and with it the script engine and
// core) first, then the report units, then the script function "Dalvo".

namespace qor {

// Idempotent: a second call does nothing until DoneReportUnits.
void InitReportUnits();
void DoneReportUnits();

}  // namespace qor
