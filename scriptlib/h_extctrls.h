#pragma once
// ExtCtrls bindings: the constructors of shapes, pictures, bevels, timers, panels, notebooks and
// their pages and radio groups; the canvases; the shape, bevel and border-style constants.

namespace qor {

// The class list (TBevel, TPanel, TPageControl, TTabSheet, TTabControl, TSplitter, TProgressBar,
// TShape, TPaintBox, TImage, TTimer, TCustomPanel, TPage, TNotebook, TCustomRadioGroup,
// TRadioGroup), their members, then the constants as ordinals.
void RegisterExtCtrlsBindings();

}  // namespace qor
