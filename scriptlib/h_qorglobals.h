#pragma once
// Bindings of the global variables of scripts (core/qorglobals.h): values and objects kept by name
// in the global scope or a component's, and the variable component TGV.

namespace qor {

// Registers, in this order: "GetGlobal", "SetGlobal", "GetGlobalObject", "SetGlobalObject", the
// class TGV, the properties "TGV.NAME" and "TGV.SCOPE".
void RegisterGlobalsBindings();

}  // namespace qor
