/*
 * Makes the panel, shape, image, timer, notebook and page classes known to scripts, along with
 * constructors, canvases and style constants. Everything sits in one constant table that
 * RegisterExtCtrlsBindings hands to RegisterLines, with no wrapper functions in between. The class
 * list opens the table, ahead of the lines that name members of those classes.
 */
#include "scriptlib/h_extctrls.h"

#include "platform/widgets/clock.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Some listed classes, TPanel and TSplitter among them, have no constructor line here. Both
// canvases are read-only properties: the paint box's comes from its base TGraphicControl through
// On, the image's from its own GetCanvas method.
constexpr TBindLine Lines[] = {
    Classes<TBevel, TPanel, TPageControl, TTabSheet, TTabControl, TSplitter, TProgressBar, TShape, TPaintBox,
            TImage, TTimer, TCustomPanel, TPage, TNotebook, TCustomRadioGroup, TRadioGroup>(),
    Func("TSHAPE.CREATE", "0", Constructor<TShape>),
    Proc("TSHAPE.STYLECHANGED", "0", Method<&TShape::StyleChanged>),
    Func("TPAINTBOX.CREATE", "0", Constructor<TPaintBox>),
    Prop("TPAINTBOX.CANVAS", On<TPaintBox, &TGraphicControl::Canvas>),
    Func("TIMAGE.CREATE", "0", Constructor<TImage>),
    Prop("TIMAGE.CANVAS", Method<&TImage::GetCanvas>),
    Func("TBEVEL.CREATE", "0", Constructor<TBevel>),
    Func("TTIMER.CREATE", "0", Constructor<TTimer>),
    Func("TCUSTOMPANEL.CREATE", "0", Constructor<TCustomPanel>),
    Func("TPAGE.CREATE", "0", Constructor<TPage>),
    Func("TNOTEBOOK.CREATE", "0", Constructor<TNotebook>),
    Func("TCUSTOMRADIOGROUP.CREATE", "0", Constructor<TCustomRadioGroup>),
    Const("stEllipse", stEllipse),
    Const("stRectangle", stRectangle),
    Const("stRoundRect", stRoundRect),
    Const("stRoundSquare", stRoundSquare),
    Const("stSquare", stSquare),
    Const("stCircle", stCircle),
    Const("bsBox", bsBox),
    Const("bsFrame", bsFrame),
    Const("bsTopLine", bsTopLine),
    Const("bsBottomLine", bsBottomLine),
    Const("bsLeftLine", bsLeftLine),
    Const("bsRightLine", bsRightLine),
    Const("bsLowered", bsLowered),
    Const("bsRaised", bsRaised),
    Const("bvNone", bvNone),
    Const("bvLowered", bvLowered),
    Const("bvRaised", bvRaised),
    // The border styles, before the Forms bindings register them again with the same values.
    Const("bsNone", bsNone),
    Const("bsSingle", bsSingle),
};

}  // namespace

void RegisterExtCtrlsBindings() { RegisterLines(Lines); }

}  // namespace qor
