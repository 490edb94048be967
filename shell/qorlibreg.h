#pragma once
// The one place that registers the script standard library with the engine's root, in its fixed
// order, before any script is compiled: the library hub, then the progress, global-variable,
// application and panel registrations and the data layer's descriptor datasets. Each
// registration joins here as its library lands.

namespace qor {

void InitQorLibRegUnit();

}  // namespace qor
