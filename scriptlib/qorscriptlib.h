#pragma once
// The script standard library's own registrations: the panel classes that stored forms and
// scripts use. The hub of the bound libraries' register procedures joins here as they land.

namespace qor {

// Registers the class list TQORPanel, TQORGroupBox, TQORFilterGroupBox, TSplitterPanel; no
// members (scripts reach the published properties and the ancestors' members).
void RegisterPanelClasses();

}  // namespace qor
