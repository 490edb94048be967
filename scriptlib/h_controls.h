#pragma once
// Controls bindings: the common members of every control and of windowed controls, with the
// colour, cursor, alignment, drag-mode and mouse-button constants.

namespace qor {

// The class list TControl, TWinControl, TCustomControl; their members, including the ones the
// classic library keeps protected ("TWINControl.COLOR", FONT, ...); the constants as ordinals.
void RegisterControlsBindings();

}  // namespace qor
