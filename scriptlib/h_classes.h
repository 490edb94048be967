#pragma once
// Classes bindings: pointer lists, string lists, persistent objects and components for scripts.

#include <cstddef>

namespace qor {

// The class list TList, TComponent, TStrings, TStringList, TPersistent, their members, and the
// shift-state and duplicates constants as ordinals.
void RegisterClassesBindings();

// How many objects the lists' watch holds (objects scripts put into lists or read out of them,
// not yet freed): each goes when freed.
std::size_t WatchedScriptItems();

}  // namespace qor
