#pragma once
// DBCtrls bindings: the constructors of the data-aware controls, their bound fields, check
// states, texts, radio-group values, the picture, the navigator's buttons and the string lists
// of items, values and hints; the navigator button constants.

namespace qor {

// The class list (TDBEdit, TDBText, TDBCheckBox, TDBComboBox, TDBListBox, TDBRadioGroup, TDBMemo,
// TDBImage, TDBNavigator, TDBLookupListBox, TDBLookupComboBox, TDBGrid), their members, the
// indexed string lists, then the navigator button ordinals.
void RegisterDBCtrlsBindings();

}  // namespace qor
