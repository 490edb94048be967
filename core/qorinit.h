#pragma once
// The core layer's one start-up routine: the platform units core stands on, then core's own units
// in dependency order. The program and every test main call it (or the routine of a later layer,
// which calls it first), so the order the tests check is the order the program runs.

namespace qor {

// Idempotent: a second call does nothing until DoneCoreUnits.
void InitCoreUnits();
// The units' finalisations in the reverse order; nothing when the units were not started.
void DoneCoreUnits();
bool CoreUnitsStarted();

}  // namespace qor
