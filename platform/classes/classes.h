#pragma once
// The unit's start-up: registers the type descriptions and classes of platform/classes.

namespace qor {

void InitClassesUnit();

}  // namespace qor
