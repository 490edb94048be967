#pragma once
// The script standard library's hub and its own registrations: RegisterScriptLibrary calls the
// register procedures of the bound libraries in their fixed order; the panel classes that stored
// forms and scripts use.

namespace qor {

// The bound libraries, in this order: Classes, Controls, DB, DBCtrls, Dialogs, ExtCtrls, Forms,
// Math, StdCtrls, System, SysUtils, the currency rounding, the system's own routines; then
// "QORParams". Runs once at start-up, after the script engine's root is installed.
void RegisterScriptLibrary();

// Registers the class list TQORPanel, TQORGroupBox, TQORFilterGroupBox, TSplitterPanel; no
// members (scripts reach the published properties and the ancestors' members).
void RegisterPanelClasses();

}  // namespace qor
