/*
 * Tells the type registry about the widget library and creates its global objects. InitWidgetsUnit
 * is the single entry: it fills the tables for enums, event signatures and classes, then lets each
 * widget unit add its own, and finally installs the hooks that turn text into colours, component
 * contents and form references. The order matters, because the class tables name types such as
 * TCaption that must exist by then, and Application, Screen and Mouse are created only once the
 * tables are complete. Property, method and type names are given as strings, so they are a
 * contract with form texts and must not follow a C++ rename.
 */
#include "platform/widgets/widgets.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/checklst.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/dbgrids.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/listview.h"
#include "platform/widgets/mask.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/richmemo.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"

namespace qor {

namespace {

// Registers the enums, sets and event signatures. Enum names are passed without values, so each
// list has to follow its C++ enum in order and without gaps: "alClient" stands sixth and so
// belongs to ordinal 5. An enumerator inserted in the header but not here would shift the later
// names onto wrong values.
void RegisterTypes() {
  RegisterEnumType<TAlign>("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
  RegisterEnumType<TAnchorKind>("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
  // A set is registered right after the enum of its elements, here TAnchorKind; TBorderIcons and
  // TMsgDlgButtons follow the same order.
  RegisterSetType<TAnchors>("TAnchors");
  RegisterEnumType<TMouseButton>("TMouseButton", {"mbLeft", "mbRight", "mbMiddle"});
  RegisterEnumType<TDragMode>("TDragMode", {"dmManual", "dmAutomatic"});
  RegisterEnumType<TDragKind>("TDragKind", {"dkDrag", "dkDock"});
  RegisterEnumType<TDragState>("TDragState", {"dsDragEnter", "dsDragLeave", "dsDragMove"});
  RegisterEnumType<TBorderStyle>("TBorderStyle", {"bsNone", "bsSingle"});
  RegisterEnumType<TFormStyle>("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
  // The first two names also occur in TBorderStyle, so the text "bsSingle" has a meaning only
  // together with the property's type. The C++ enumerators carry another prefix (fbsSizeable in
  // the TForm table) while the registered text stays "bsSizeable"; the two spellings are tied only
  // by position.
  RegisterEnumType<TFormBorderStyle>(
      "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  RegisterEnumType<TBorderIcon>("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
  RegisterSetType<TBorderIcons>("TBorderIcons");
  RegisterEnumType<TPosition>("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                            "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                            "poOwnerFormCenter"});
  RegisterEnumType<TWindowState>("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  RegisterEnumType<TCloseAction>("TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"});
  RegisterEnumType<TMsgDlgType>("TMsgDlgType",
                                {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"});
  // Twelve names matched by position like the other enums. TMsgDlgButtons below is the set over
  // them, so a change of order here changes what a stored or passed button set means as well.
  RegisterEnumType<TMsgDlgBtn>("TMsgDlgBtn", {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore",
                                              "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp", "mbClose"});
  RegisterSetType<TMsgDlgButtons>("TMsgDlgButtons");
  RegisterEnumType<TEditCharCase>("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});

  // Short names for the parameter flags in the signatures below: V marks a parameter the handler
  // may change for the caller, C a const one, and a plain 0 one passed by value.
  const TParamFlags V = pfVar, C = pfConst;
  // Each parameter is flag, name and type name. The types are text, so the compiler does not check
  // them against the C++ event: when a TEvent signature changes, its entry here must be changed by
  // hand, with the same order and the same var parameters.
  RegisterMethodType<TMouseEvent>("TMouseEvent", mkProcedure,
                                  {{0, "Sender", "TObject"}, {0, "Button", "TMouseButton"},
                                   {0, "Shift", "TShiftState"}, {0, "X", "Integer"}, {0, "Y", "Integer"}});
  RegisterMethodType<TMouseMoveEvent>(
      "TMouseMoveEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "Shift", "TShiftState"}, {0, "X", "Integer"}, {0, "Y", "Integer"}});
  // Handled is a var parameter because the handler answers through it. MousePos is const here,
  // while TContextPopupEvent below takes its MousePos by value.
  RegisterMethodType<TMouseWheelEvent>("TMouseWheelEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "Shift", "TShiftState"},
                                        {0, "WheelDelta", "Integer"}, {C, "MousePos", "TPoint"},
                                        {V, "Handled", "Boolean"}});
  // Key is var so that a handler can replace it for the code that runs afterwards. Word
  // corresponds to the std::uint16_t that KeyDown takes by reference.
  RegisterMethodType<TKeyEvent>("TKeyEvent", mkProcedure,
                                {{0, "Sender", "TObject"}, {V, "Key", "Word"}, {0, "Shift", "TShiftState"}});
  // Registered as a Char, though the controls' KeyPress method carries the key in a std::string;
  // the signature here is the one that registered handlers are matched to, not the C++ one.
  RegisterMethodType<TKeyPressEvent>("TKeyPressEvent", mkProcedure, {{0, "Sender", "TObject"}, {V, "Key", "Char"}});
  RegisterMethodType<TDragOverEvent>("TDragOverEvent", mkProcedure,
                                     {{0, "Sender", "TObject"}, {0, "Source", "TObject"}, {0, "X", "Integer"},
                                      {0, "Y", "Integer"}, {0, "State", "TDragState"}, {V, "Accept", "Boolean"}});
  RegisterMethodType<TDragDropEvent>(
      "TDragDropEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "Source", "TObject"}, {0, "X", "Integer"}, {0, "Y", "Integer"}});
  RegisterMethodType<TStartDragEvent>("TStartDragEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {V, "DragObject", "TDragObject"}});
  RegisterMethodType<TEndDragEvent>(
      "TEndDragEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "Target", "TObject"}, {0, "X", "Integer"}, {0, "Y", "Integer"}});
  RegisterMethodType<TContextPopupEvent>(
      "TContextPopupEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "MousePos", "TPoint"}, {V, "Handled", "Boolean"}});
  // Differs from TStartDragEvent only in the class of the var parameter, TDragDockObject instead
  // of TDragObject, so the two are separate method types despite their equal shape.
  RegisterMethodType<TStartDockEvent>("TStartDockEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {V, "DragObject", "TDragDockObject"}});
  RegisterMethodType<TUnDockEvent>("TUnDockEvent", mkProcedure,
                                   {{0, "Sender", "TObject"}, {0, "Client", "TControl"},
                                    {0, "NewTarget", "TWinControl"}, {V, "Allow", "Boolean"}});
  RegisterMethodType<TCloseEvent>("TCloseEvent", mkProcedure,
                                  {{0, "Sender", "TObject"}, {V, "Action", "TCloseAction"}});
  RegisterMethodType<TCloseQueryEvent>("TCloseQueryEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {V, "CanClose", "Boolean"}});
  RegisterMethodType<TShortCutEvent>("TShortCutEvent", mkProcedure, {{V, "Msg", "TWMKey"}, {V, "Handled", "Boolean"}});
  RegisterMethodType<TIdleEvent>("TIdleEvent", mkProcedure, {{0, "Sender", "TObject"}, {V, "Done", "Boolean"}});
  RegisterMethodType<TExceptionEvent>("TExceptionEvent", mkProcedure,
                                      {{0, "Sender", "TObject"}, {0, "E", "Exception"}});
  // The one signature in this list whose first parameter is not Sender: the action itself is
  // passed, and Handled reports back whether the handler dealt with it.
  RegisterMethodType<TActionEvent>("TActionEvent", mkProcedure,
                                   {{0, "Action", "TBasicAction"}, {V, "Handled", "Boolean"}});
}

// Defines the properties and methods of the basic controls, starting from TControl and going on to
// the classes built on it. Defaults are given as ordinals: 0 and 1 for booleans, the enumerator
// for enums. They are a second copy of the values the constructors set, so both must be changed
// together; otherwise a property left at its default would be described wrongly.
void RegisterControlClasses() {
  DefineClass<TSizeConstraints>()
      .Prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0)
      .Prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0)
      .Prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0)
      .Prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
  // Needs an entry although it has no properties, since the drag events above name this class as a
  // parameter type.
  DefineClass<TDragObject>();
  // Caption is the control's text under another name, using GetText and SetText, and TEdit
  // publishes the same pair as Text. Anchors defaults to 3, a bit mask over TAnchorKind: akLeft is
  // bit 0 and akTop bit 1, so 1 + 2 = 3. Color, Font and ShowHint have a predicate in place of a
  // fixed default, because whether they need storing depends on the control's state. Events
  // without a setter method pass the same member twice, once for reading and once for writing.
  DefineClass<TControl>()
      .Prop("Left", &TControl::Left, &TControl::SetLeft)
      .Prop("Top", &TControl::Top, &TControl::SetTop)
      .Prop("Width", &TControl::Width, &TControl::SetWidth)
      .Prop("Height", &TControl::Height, &TControl::SetHeight)
      .Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone)
      .Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(3)
      .Prop("Constraints", &TControl::Constraints, &TControl::SetConstraints)
      .Prop("Action", &TControl::Action, &TControl::SetAction)
      .Prop("Caption", &TControl::GetText, &TControl::SetText).Type("TCaption")
      .Prop("Color", &TControl::Color, &TControl::SetColor).Type("TColor").Stored(&TControl::IsColorStored)
      .Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(1)
      .Prop("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored)
      .Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(1)
      .Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(1)
      .Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(1)
      .Prop("Hint", &TControl::Hint, &TControl::SetHint)
      .Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored)
      .Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(1)
      .Prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
      .Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault)
      .Prop("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0)
      .Prop("DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual)
      .Prop("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(crDrag)
      .Prop("DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag)
      .Prop("OnClick", &TControl::OnClick, &TControl::OnClick)
      .Prop("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick)
      .Prop("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown)
      .Prop("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove)
      .Prop("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp)
      .Prop("OnMouseWheel", &TControl::OnMouseWheel, &TControl::OnMouseWheel)
      .Prop("OnMouseEnter", &TControl::OnMouseEnter, &TControl::OnMouseEnter)
      .Prop("OnMouseLeave", &TControl::OnMouseLeave, &TControl::OnMouseLeave)
      .Prop("OnResize", &TControl::OnResize, &TControl::OnResize)
      .Prop("OnDragOver", &TControl::OnDragOver, &TControl::OnDragOver)
      .Prop("OnDragDrop", &TControl::OnDragDrop, &TControl::OnDragDrop)
      .Prop("OnStartDrag", &TControl::OnStartDrag, &TControl::OnStartDrag)
      .Prop("OnEndDrag", &TControl::OnEndDrag, &TControl::OnEndDrag)
      .Prop("OnContextPopup", &TControl::OnContextPopup, &TControl::OnContextPopup)
      .Prop("OnStartDock", &TControl::OnStartDock, &TControl::OnStartDock)
      .Prop("OnEndDock", &TControl::OnEndDock, &TControl::OnEndDock)
      .Method("Click", &TControl::Click)
      .Method("Show", &TControl::Show)
      .Method("Hide", &TControl::Hide)
      .Method("Invalidate", &TControl::Invalidate)
      .Method("Repaint", &TControl::Repaint)
      .Method("Refresh", &TControl::Refresh)
      .Method("BringToFront", &TControl::BringToFront)
      .Method("SendToBack", &TControl::SendToBack);
  // Adds what a control needs once it can take focus and hold or dock others. TabStop defaults to
  // 0 here, so a focusable descendant whose constructor turns it on differs from this default.
  DefineClass<TWinControl>()
      .Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1)
      .Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(0)
      .Prop("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0)
      .Prop("DockSite", &TWinControl::DockSite, &TWinControl::SetDockSite).Default(0)
      .Prop("UseDockManager", &TWinControl::UseDockManager, &TWinControl::SetUseDockManager).Default(0)
      .Prop("OnDockDrop", &TWinControl::OnDockDrop, &TWinControl::OnDockDrop)
      .Prop("OnDockOver", &TWinControl::OnDockOver, &TWinControl::OnDockOver)
      .Prop("OnUnDock", &TWinControl::OnUnDock, &TWinControl::OnUnDock)
      .Prop("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter)
      .Prop("OnExit", &TWinControl::OnExit, &TWinControl::OnExit)
      .Prop("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown)
      .Prop("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress)
      .Prop("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp)
      .Method("SetFocus", &TWinControl::SetFocus)
      .Method("CanFocus", &TWinControl::CanFocus)
      .Method("Focused", &TWinControl::Focused);
  // An empty definition still makes the class known to the registry; TGraphicControl and
  // TCustomControl publish nothing of their own in these tables.
  DefineClass<TGraphicControl>();
  DefineClass<TCustomControl>();

  // The TCustom classes are defined as bare steps in the chain, and the final class publishes the
  // properties. That leaves another descendant of TCustomLabel free to choose which of them it
  // shows.
  DefineClass<TCustomLabel>();
  DefineClass<TLabel>()
      .Prop("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify)
      .Prop("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop)
      .Prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(1)
      .Prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(0)
      .Prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(0)
      .Prop("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(1)
      .Prop("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  DefineClass<TButtonControl>();
  DefineClass<TButton>()
      .Prop("Default", &TButton::Default, &TButton::SetDefault).Default(0)
      .Prop("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(0)
      .Prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
  // Unlike the other TCustom classes here, this one has properties. They describe the state of the
  // moment, the selection and the modified mark, so they can be read and set at run time but are
  // marked as never stored.
  DefineClass<TCustomEdit>()
      .Prop("Modified", &TCustomEdit::Modified, &TCustomEdit::SetModified).Stored(false)
      .Prop("SelStart", &TCustomEdit::SelStart, &TCustomEdit::SetSelStart).Stored(false)
      .Prop("SelLength", &TCustomEdit::SelLength, &TCustomEdit::SetSelLength).Stored(false)
      .Prop("SelText", &TCustomEdit::SelText, &TCustomEdit::SetSelText).Stored(false);
  // Text reuses the accessors that TControl publishes as Caption, so both names reach the same
  // string. BorderStyle defaults to bsSingle, whereas TPanel, with a property of the same name and
  // type, defaults to bsNone.
  DefineClass<TEdit>()
      .Prop("Text", &TEdit::GetText, &TEdit::SetText).Type("TCaption")
      .Prop("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(0)
      .Prop("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(0)
      .Prop("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle)
      .Prop("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(1)
      .Prop("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize).Default(1)
      .Prop("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal)
      .Method("ClearSelection", &TEdit::ClearSelection)
      .Method("CopyToClipboard", &TEdit::CopyToClipboard)
      .Method("CutToClipboard", &TEdit::CutToClipboard)
      .Method("PasteFromClipboard", &TEdit::PasteFromClipboard)
      .Prop("OnChange", &TEdit::OnChange, &TEdit::OnChange)
      .Method("SelectAll", &TEdit::SelectAll)
      .Method("Clear", &TEdit::Clear);
  DefineClass<TCustomPanel>();
  DefineClass<TPanel>()
      .Prop("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised)
      .Prop("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1)
      .Prop("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Default(bsNone)
      .Prop("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
}

// Defines forms, frames, data modules, the application, the screen and the timer.
void RegisterFormClasses() {
  DefineClass<TCustomForm>();
  // BorderIcons defaults to 7, a bit mask over TBorderIcon: biSystemMenu 1, biMinimize 2 and
  // biMaximize 4 make 7, and biHelp, which would add 8, is left out. ClientWidth and ClientHeight
  // have no default, like the four bounds of TControl, because no single value would fit every
  // form.
  DefineClass<TForm>()
      .Prop("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth)
      .Prop("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight)
      .Prop("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle).Default(fsNormal)
      .Prop("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(fbsSizeable)
      .Prop("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons).Default(7)
      .Prop("Position", &TForm::Position, &TForm::SetPosition).Default(poDesigned)
      .Prop("WindowState", &TForm::WindowState, &TForm::SetWindowState).Default(wsNormal)
      .Prop("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(0)
      .Prop("ShowInTaskBar", &TForm::ShowInTaskBar, &TForm::SetShowInTaskBar).Default(1)
      .Prop("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl)
      .Prop("Menu", &TForm::Menu, &TForm::SetMenu)
      .Prop("OnCreate", &TForm::OnCreate, &TForm::OnCreate)
      .Prop("OnDestroy", &TForm::OnDestroy, &TForm::OnDestroy)
      .Prop("OnShow", &TForm::OnShow, &TForm::OnShow)
      .Prop("OnHide", &TForm::OnHide, &TForm::OnHide)
      .Prop("OnActivate", &TForm::OnActivate, &TForm::OnActivate)
      .Prop("OnDeactivate", &TForm::OnDeactivate, &TForm::OnDeactivate)
      .Prop("OnClose", &TForm::OnClose, &TForm::OnClose)
      .Prop("OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery)
      .Prop("OnShortCut", &TForm::OnShortCut, &TForm::OnShortCut)
      .Method("Show", &TForm::Show)
      .Method("ShowModal", &TForm::ShowModal)
      .Method("Close", &TForm::Close)
      .Method("Release", &TForm::Release);
  DefineClass<TCustomFrame>();
  DefineClass<TFrame>();
  DefineClass<TDataModule>()
      .Prop("OnCreate", &TDataModule::OnCreate, &TDataModule::OnCreate)
      .Prop("OnDestroy", &TDataModule::OnDestroy, &TDataModule::OnDestroy);
  // MainForm, Terminated and ExeName are given a getter alone, which makes them read-only through
  // the registry. Terminated changes by way of the Terminate method instead.
  DefineClass<TApplication>()
      .Prop("Title", &TApplication::Title, &TApplication::SetTitle)
      .Prop("Hint", &TApplication::Hint, &TApplication::SetHint)
      .Prop("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint)
      .Prop("HintColor", &TApplication::HintColor, &TApplication::SetHintColor).Type("TColor")
      .Prop("MainForm", &TApplication::MainForm)
      .Prop("Terminated", &TApplication::Terminated)
      .Prop("ExeName", &TApplication::ExeName)
      .Method("ProcessMessages", &TApplication::ProcessMessages)
      .Method("Terminate", &TApplication::Terminate)
      .Method("BringToFront", &TApplication::BringToFront);
  // Everything but Cursor is read-only, since these values report what the screen holds at the
  // moment.
  DefineClass<TScreen>()
      .Prop("ActiveForm", &TScreen::ActiveForm)
      .Prop("ActiveControl", &TScreen::ActiveControl)
      .Prop("Cursor", &TScreen::Cursor, &TScreen::SetCursor)
      .Prop("FormCount", &TScreen::FormCount)
      .Prop("DataModuleCount", &TScreen::DataModuleCount)
      .Prop("Width", &TScreen::Width)
      .Prop("Height", &TScreen::Height)
      .Prop("PixelsPerInch", &TScreen::PixelsPerInch);
  // OnTimer has a real setter, unlike most events above, so that TTimer runs its own code when a
  // handler is assigned; writing past the setter would skip that.
  DefineClass<TTimer>()
      .Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(1)
      .Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000)
      .Prop("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

// Defines the actions and action lists, from the basic action up to the published TAction.
void RegisterActionClasses() {
  DefineClass<TBasicActionLink>();
  DefineClass<TControlActionLink>();
  // OnExecute goes through SetOnExecute, while OnUpdate is a plain member given for both reading
  // and writing. Keep that difference when adding events: use the setter wherever the class has
  // one.
  DefineClass<TBasicAction>()
      .Prop("OnExecute", &TBasicAction::OnExecute, &TBasicAction::SetOnExecute)
      .Prop("OnUpdate", &TBasicAction::OnUpdate, &TBasicAction::OnUpdate)
      .Method("Execute", &TBasicAction::Execute)
      .Method("Update", &TBasicAction::Update);
  DefineClass<TContainedAction>().Prop("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
  DefineClass<TCustomAction>();
  // ImageIndex defaults to -1 because 0 is a valid index, the first image; GroupIndex, ShortCut
  // and HelpContext use 0 as their neutral value.
  DefineClass<TAction>()
      .Prop("Caption", &TAction::Caption, &TAction::SetCaption).Type("TCaption")
      .Prop("Checked", &TAction::Checked, &TAction::SetChecked).Default(0)
      .Prop("Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(1)
      .Prop("Visible", &TAction::Visible, &TAction::SetVisible).Default(1)
      .Prop("AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck).Default(0)
      .Prop("GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex).Default(0)
      .Prop("Hint", &TAction::Hint, &TAction::SetHint)
      .Prop("ImageIndex", &TAction::ImageIndex, &TAction::SetImageIndex).Default(-1)
      .Prop("ShortCut", &TAction::ShortCut, &TAction::SetShortCut).Type("TShortCut").Default(0)
      .Prop("HelpContext", &TAction::HelpContext, &TAction::SetHelpContext).Default(0);
  DefineClass<TCustomActionList>();
  DefineClass<TActionList>()
      .Prop("Images", &TActionList::Images, &TActionList::SetImages)
      .Prop("OnExecute", &TActionList::OnExecute, &TActionList::OnExecute)
      .Prop("OnUpdate", &TActionList::OnUpdate, &TActionList::OnUpdate)
      .Prop("OnChange", &TActionList::OnChange, &TActionList::OnChange);
}

}  // namespace

// Sets up the whole widget library; later calls return at once. It has to run before code that
// uses Application, Screen or Mouse, as they are created near its end.
void InitWidgetsUnit() {
  // A plain flag without locking, so the first call must not race with another thread.
  static bool done = false;
  if (done) return;
  // Set before the work rather than after it, so that a unit initialiser which calls back here
  // returns instead of starting over. It also means that an exception further down leaves the
  // setup partly done, and a second call will not resume it.
  done = true;
  InitGraphicsUnit();
  // Must come before RegisterControlClasses, whose Caption and Text properties refer to TCaption
  // by name. The lookup avoids a second type of that name when another unit has already made it.
  if (!FindTypeInfo("TCaption")) NewStringType("TCaption");
  RegisterTypes();
  RegisterControlClasses();
  RegisterFormClasses();
  RegisterActionClasses();
  // The widget units come after the four local tables because their classes build on the ones
  // defined there: TCustomTreeView, for example, derives from TCustomControl. Grids likewise
  // precede the database grids. A new unit's initialiser belongs in this run, after the units
  // whose classes it extends.
  InitMenusUnit();
  InitStdCtrlsUnit();
  InitRichMemoUnit();
  InitExtCtrlsUnit();
  InitComCtrlsUnit();
  InitDialogsUnit();
  InitButtonsUnit();
  InitCheckLstUnit();
  InitMaskUnit();
  InitGridsUnit();
  InitTreeViewUnit();
  InitListViewUnit();
  InitDBCtrlsUnit();
  InitDBGridsUnit();
  // Hooks up the handlers of the three classes that are defined here and not by a unit
  // initialiser.
  TControl::RegisterHandlers();
  TCustomForm::RegisterHandlers();
  TButton::RegisterHandlers();
  // A separate step from DefineClass: TCustomLabel, TCustomEdit, TApplication and TScreen, among
  // others, have a definition but are not in this list. A new control defined in the tables above
  // has to be added here too if it is to be registered.
  RegisterClasses({TControl::StaticClass(), TWinControl::StaticClass(), TGraphicControl::StaticClass(),
                   TCustomControl::StaticClass(), TLabel::StaticClass(), TButton::StaticClass(),
                   TEdit::StaticClass(), TPanel::StaticClass(), TForm::StaticClass(), TFrame::StaticClass(),
                   TDataModule::StaticClass(), TTimer::StaticClass(), TActionList::StaticClass(),
                   TAction::StaticClass()});

  // Colour names in form texts ("clBtnFace").
  if (const TTypeInfo* color = FindTypeInfo("TColor")) {
    // Serves only as the output of the lookup. A converter already present for TColor is kept, and
    // this pair is installed just when there is none.
    TIdentToInt existing;
    if (!FindIdentToInt(color, existing))
      RegisterIntegerConsts(
          color,
          [](std::string_view ident, std::int64_t& v) {
            // IdentToColor writes a TColor while the registry works with 64-bit integers, hence
            // the local. On an unknown name the function returns false and leaves v as it was.
            TColor c;
            if (!IdentToColor(ident, c)) return false;
            v = c;
            return true;
          },
          [](std::int64_t v, std::string& ident) { return ColorToIdent(TColor(v), ident); });
  }
  // Forms, frames and data modules made with Create read their class's form text.
  SetFormTextReader([](TComponent* instance, const std::string& text) { ReadComponentFromText(text, instance); });

  // Created without an owner, so no component frees these objects on its own destruction. They
  // come after the class definitions, which cover TApplication and TScreen.
  Application = New<TApplication>(nullptr);
  Screen = New<TScreen>(nullptr);
  Mouse = new TMouse();

  // Forms and data modules named in other form texts are found on the screen.
  RegisterFindGlobalComponentProc([](const std::string& name) -> TComponent* {
    // The lambda captures nothing and reads the global on each call, so a lookup made while there
    // is no screen answers nil.
    if (!Screen) return nullptr;
    // Names are compared without regard to case, and the first match wins: with forms named Main
    // and Orders, "orders" is found at i = 1. Forms are searched before data modules, so a form
    // hides a data module of the same name.
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
    for (int i = 0; i < Screen->DataModuleCount(); ++i)
      if (SameText(Screen->DataModules(i)->Name(), name)) return Screen->DataModules(i);
    // Nil tells the caller that no form or data module on the screen has this name.
    return nullptr;
  });
}

}  // namespace qor
