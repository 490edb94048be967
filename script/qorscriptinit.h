#pragma once
// The script layer's one start-up routine: core first (InitCoreUnits), then the engine's units in
// dependency order and the engine root, which the registration facade forwards to.

namespace qor {

// Idempotent: a second call does nothing until DoneScriptUnits.
void InitScriptUnits();
// The script units' finalisations in the reverse order (the engine root is freed), then core's.
void DoneScriptUnits();

}  // namespace qor
