#pragma once
// The program's start-up in one place, called by the program and by the shell's tests alike: the
// unit initialisations of every layer in dependency order (platform, core, script, data, controls,
// then the shell's own units), and the program's first steps up to the main data module.

#include <string>
#include <vector>

#include "platform/classes/typinfo.h"

namespace qor {

// Idempotent: a second call does nothing until DoneShellUnits. The graphics backend must be up
// (the grid unit draws its glyphs at start).
void InitShellUnits();
// The shell units' finalisations in reverse order, then the layers below.
void DoneShellUnits();
// The shell units in the order InitShellUnits ran them.
const std::vector<std::string>& ShellUnitsStarted();

// The program's steps after the units: the application's title, the switch that demands a form
// text of every derived form class, the application's initialisation, the image-list module and
// the main data module. Step, when given, hears the name of each module made (the start-up's
// timing names the slow one).
void StartProgram(void (*Step)(const char* Name) = nullptr);
// StartProgram, then the main window, an instance of MainClass (the browser window in the program),
// which reads the command line as it is made. A failure of either is shown through the warning of
// the exception hook and answers 1, the program's exit code: it did not start, and nobody may read
// that as a success. Answers 0 when the window stands.
int StartMainWindow(TClass MainClass, void (*Step)(const char* Name) = nullptr);
// Frees what StartProgram made, newest first.
void StopProgram();

}  // namespace qor
