#pragma once
// Forms bindings: forms, data modules, the screen and the application object; the menu and
// button classes made known; the constant "Application".

namespace qor {

// The class lists (TForm, TApplication, TScreen, TScrollBox, TDataModule; TMainMenu, TPopupMenu,
// TBitBtn, TSpeedButton, TScrollBox, TMenuItem), their members, the close-action, form-style,
// modal-result, border-style and scroll-bar constants, "Application" (the application object as
// it is when this runs) and, last, "TAPPLICATION.TERMINATE".
void RegisterFormsBindings();

}  // namespace qor
