/*
 * Makes controls usable from scripts by pairing script names with native members and ordinals in
 * one constant table, which RegisterControlsBindings hands to RegisterLines. Most rows point
 * straight at a control's own method or accessor pair. A few go through small free functions that
 * take the control as their first parameter, because the script side passes plain integers where
 * the control wants narrower or pointer-sized types. The code keeps no state of its own that
 * changes, and the names are not registered from here until the registration function is called.
 */
#include "scriptlib/h_controls.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/menus.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// The script passes the message as an int and both parameters as 64-bit integers, and each is cast
// to the type the control's own Perform expects. A message of -1 becomes 0xFFFFFFFF.
int Perform(TControl* C, int Msg, std::int64_t WParam, std::int64_t LParam) {
  // The result is cut back to an int, so a script sees only its low 32 bits: 0x100000005 arrives
  // as 5. Do not use this route for messages that answer with a pointer-sized value.
  return int(C->Perform(std::uint32_t(Msg), std::intptr_t(WParam), std::intptr_t(LParam)));
}

// Cursors and tab orders travel as 16-bit values.
int DragCursor(TWinControl* C) { return C->DragCursor(); }
// The cast to TCursor is what lets the script use a plain integer here, including the cr constants
// registered in the table below.
void SetDragCursor(TWinControl* C, int V) { C->SetDragCursor(TCursor(V)); }
int TabOrder(TWinControl* C) { return C->TabOrder(); }
// The cast wraps instead of refusing a value outside -32768 to 32767: 65535 is stored as -1 and
// 40000 as -25536.
void SetTabOrder(TWinControl* C, int V) { C->SetTabOrder(std::int16_t(V)); }

// In the argument column a "2" stands with members that take no argument, and otherwise there is
// one "0" per argument, as in the four of SETBOUNDS. A Prop row with no Set gives the script
// nothing to write through. CAPTION and TEXT share GetText and SetText, so writing one changes the
// other.
constexpr TBindLine Lines[] = {
    Classes<TControl, TWinControl, TCustomControl>(),
    Proc("TCONTROL.BRINGTOFRONT", "2", Method<&TControl::BringToFront>),
    Proc("TCONTROL.HIDE", "2", Method<&TControl::Hide>),
    Proc("TCONTROL.INVALIDATE", "2", Method<&TControl::Invalidate>),
    Func("TCONTROL.PERFORM", "0 0 0", Method<&Perform>),
    Proc("TCONTROL.REFRESH", "2", Method<&TControl::Refresh>),
    Proc("TCONTROL.REPAINT", "2", Method<&TControl::Repaint>),
    Proc("TCONTROL.SENDTOBACK", "2", Method<&TControl::SendToBack>),
    Proc("TCONTROL.SETBOUNDS", "0 0 0 0", Method<&TControl::SetBounds>),
    Proc("TCONTROL.SHOW", "2", Method<&TControl::Show>),
    Proc("TCONTROL.UPDATE", "2", Method<&TControl::Update>),
    Prop("TCONTROL.ALIGN", Get<&TControl::Align>, Set<&TControl::SetAlign>),
    Prop("TCONTROL.CLIENTHEIGHT", Get<&TControl::ClientHeight>, Set<&TControl::SetClientHeight>),
    Prop("TCONTROL.CLIENTWIDTH", Get<&TControl::ClientWidth>, Set<&TControl::SetClientWidth>),
    Prop("TCONTROL.PARENT", Get<&TControl::Parent>, Set<&TControl::SetParent>),
    Prop("TCONTROL.SHOWHINT", Get<&TControl::ShowHint>, Set<&TControl::SetShowHint>),
    Prop("TCONTROL.VISIBLE", Get<&TControl::Visible>, Set<&TControl::SetVisible>),
    Prop("TCONTROL.ENABLED", Get<&TControl::Enabled>, Set<&TControl::SetEnabled>),
    Func("TWINCONTROL.CANFOCUS", "2", Method<&TWinControl::CanFocus>),
    Func("TWINCONTROL.CONTAINSCONTROL", "0", Method<&TWinControl::ContainsControl>),
    Func("TWINCONTROL.FOCUSED", "2", Method<&TWinControl::Focused>),
    Proc("TWINCONTROL.INSERTCONTROL", "0", Method<&TWinControl::InsertControl>),
    Proc("TWINCONTROL.REMOVECONTROL", "0", Method<&TWinControl::RemoveControl>),
    Proc("TWINCONTROL.SCALEBY", "0 0", Method<&TWinControl::ScaleBy>),
    Proc("TWINCONTROL.SCROLLBY", "0 0", Method<&TWinControl::ScrollBy>),
    Proc("TWINCONTROL.SETFOCUS", "2", Method<&TWinControl::SetFocus>),
    Prop("TWINCONTROL.CONTROLCOUNT", Get<&TWinControl::ControlCount>),
    Prop("TWINCONTROL.SHOWING", On<TWinControl, &TControl::Showing>),
    Prop("TWINCONTROL.HELPCONTEXT", On<TWinControl, &TControl::HelpContext>, On<TWinControl, &TControl::SetHelpContext>),
    // The members the classic library keeps protected, for every windowed control.
    Prop("TWINControl.ALIGN", On<TWinControl, &TControl::Align>, On<TWinControl, &TControl::SetAlign>),
    Prop("TControl.CAPTION", Get<&TControl::GetText>, Set<&TControl::SetText>),
    Prop("TWINControl.TEXT", Get<&TControl::GetText>, Set<&TControl::SetText>),
    Prop("TWINControl.COLOR", On<TWinControl, &TControl::Color>, On<TWinControl, &TControl::SetColor>),
    Prop("TWINControl.DRAGCURSOR", Get<&DragCursor>, Set<&SetDragCursor>),
    Prop("TWINControl.DRAGMODE", On<TWinControl, &TControl::DragMode>, On<TWinControl, &TControl::SetDragMode>),
    Prop("TWINControl.ENABLED", On<TWinControl, &TControl::Enabled>, On<TWinControl, &TControl::SetEnabled>),
    Prop("TWINControl.FONT", On<TWinControl, &TControl::Font>, On<TWinControl, &TControl::SetFont>),
    Prop("TWINControl.PARENTCOLOR", On<TWinControl, &TControl::ParentColor>,
         On<TWinControl, &TControl::SetParentColor>),
    Prop("TWINControl.PARENTFONT", On<TWinControl, &TControl::ParentFont>, On<TWinControl, &TControl::SetParentFont>),
    Prop("TWINControl.PARENTSHOWHINT", On<TWinControl, &TControl::ParentShowHint>,
         On<TWinControl, &TControl::SetParentShowHint>),
    Prop("TWINControl.POPUPMENU", On<TWinControl, &TControl::PopupMenu>, On<TWinControl, &TControl::SetPopupMenu>),
    Prop("TWINControl.SHOWHINT", On<TWinControl, &TControl::ShowHint>, On<TWinControl, &TControl::SetShowHint>),
    Prop("TWINControl.TABORDER", Get<&TabOrder>, Set<&SetTabOrder>),
    Prop("TWINControl.TABSTOP", Get<&TWinControl::TabStop>, Set<&TWinControl::SetTabStop>),
    Prop("TWINControl.VISIBLE", On<TWinControl, &TControl::Visible>, On<TWinControl, &TControl::SetVisible>),
    Const("clNavy", 0x800000),
    Const("crDefault", crDefault),
    Const("crArrow", crArrow),
    Const("crCross", crCross),
    Const("crSize", crSizeAll),
    Const("crIBeam", crIBeam),
    Const("crHourglass", crHourGlass),
    Const("crDrag", crDrag),
    Const("alNone", alNone),
    Const("alTop", alTop),
    Const("alBottom", alBottom),
    Const("alLeft", alLeft),
    Const("alRight", alRight),
    Const("alClient", alClient),
    Const("dmAutomatic", dmAutomatic),
    Const("dmManual", dmManual),
    Const("mbLeft", mbLeft),
    Const("mbRight", mbRight),
    Const("mbMiddle", mbMiddle),
};

}  // namespace

// Lines has static storage, so its rows stay valid after this call returns.
void RegisterControlsBindings() { RegisterLines(Lines); }

}  // namespace qor
