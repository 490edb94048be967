#pragma once
// Dialogs bindings: the common dialogs (open, save, colour, font, find, replace), the message
// dialogs and the input boxes.

namespace qor {

// The class list TCommonDialog .. TReplaceDialog, the dialogs' constructors and members, the
// message and input routines, and the dialog-type, button, colour and print-range constants.
void RegisterDialogsBindings();

}  // namespace qor
