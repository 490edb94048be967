#pragma once
// Classes bindings: pointer lists, string lists, persistent objects and components for scripts.

namespace qor {

// The class list TList, TComponent, TStrings, TStringList, TPersistent, their members, and the
// shift-state and duplicates constants as ordinals.
void RegisterClassesBindings();

}  // namespace qor
