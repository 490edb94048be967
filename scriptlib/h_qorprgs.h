#pragma once
// Bindings of the progress of long operations (data/qorprgs.h): stored scripts make, step, break
// and free progress items.

namespace qor {

// Registers, in this order: the classes TProgressItem and TObjList; "NewProgress",
// "TProgressItem.IncProgress", "TProgressItem.breakProgress", "FreeProgress".
void RegisterProgressBindings();

}  // namespace qor
