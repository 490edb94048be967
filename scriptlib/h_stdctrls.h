#pragma once
// StdCtrls bindings: the constructors and the public members of labels, edits, memos, combo
// boxes, buttons, check boxes, radio buttons, list boxes, scroll bars and group boxes; the
// alignment, character-case, scroll-style, combo-style, check-state and list-style constants.

namespace qor {

// The class list (TMemo, TEdit, TLabel, TButton, TComboBox, TScrollBar, TListBox, TCustomListBox,
// TRadioButton, TCheckBox, TCustomComboBox, TButton again, TCustomEdit, TGroupBox, TCustomLabel;
// TCustomMemo as TMemo's ancestor), their members, then the constants as ordinals.
void RegisterStdCtrlsBindings();

}  // namespace qor
