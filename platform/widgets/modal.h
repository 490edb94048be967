#pragma once
// The running modal form, for the routines that turn away the user's input to the windows behind
// it (controls.cpp, forms.cpp).

namespace qor {

class TCustomForm;

// The innermost modal form that runs now (the one the user is to answer), nil when none runs.
TCustomForm* RunningModalForm();
// That form to the front and active: where the user clicked or typed behind it.
void BringModalFormForward();

}  // namespace qor
