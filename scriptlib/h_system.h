#pragma once
// System bindings: texts, Variants, objects, program control and script output.

#include <string>

namespace qor {

class TControl;
class TStrings;

// Where Print and PrintError show their lines. Empty in the program; tests set them and clear
// them again. The status hook's caption shows the last printed text (its owner, when a hidden
// control, is shown); the two lists receive printed and error lines.
extern TControl* PrintStatusHook;
extern TStrings* PrintOutputHook;
extern TStrings* PrintErrorHook;
// Set by PrintError, hooks or not; nothing clears it.
extern bool PrintErrorFlag;

// A command-line argument as scripts may see it: a connection text with its Password value
// emptied, a login argument "user/password" without the text after its first "/".
std::string ArgumentForScripts(const std::string& Arg);

// Halt0, Halt, Print, PrintError, pi, the text routines, the TOBJECT members, the program's
// parameters and the Variant routines.
void RegisterSystemBindings();

}  // namespace qor
