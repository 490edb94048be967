#pragma once
// The main window's unit. Its window comes later; today it holds the unit's start-up: the debug
// switch and the program's format settings over the process default.

namespace qor {

// With the program parameter DEBUG exactly "Y" the debug trace goes to the log; then the program's
// format settings (MsgFormatSettings) are filled and copied over the process default, whatever the
// machine's locale.
void InitQorMainFUnit();
void DoneQorMainFUnit();

}  // namespace qor
