/*
 * Gives scripts access to forms, data modules, the screen and the application object. Most table
 * lines bind platform members directly; the small functions before the table adapt what cannot be
 * bound that way, namely narrower integer types and settings that are plain data members.
 * RegisterFormsBindings works in three steps: the main table, then the constant holding the
 * application object, then the one line kept back in a second table. The application object must
 * therefore exist before registration runs.
 */
#include "scriptlib/h_forms.h"

#include "core/qormessages.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// Cursors travel as 16-bit values, help commands as 16-bit values.
int ScreenCursor(TScreen* S) { return S->Cursor(); }
// The script's integer is narrowed by the cast without a range check, so a value too large for
// TCursor arrives as a different cursor number instead of raising an error.
void SetScreenCursor(TScreen* S, int V) { S->SetCursor(TCursor(V)); }
bool HelpCommand(TApplication* A, int Command, std::int64_t Data) {
  // Both arguments are narrowed. Only the low 16 bits of the command survive, so 65537 arrives as
  // 1, and the data shrinks to pointer width, which drops its upper half on a 32-bit platform.
  return A->HelpCommand(std::int16_t(Command), std::intptr_t(Data));
}
// The application's settings kept in plain members.
std::string HelpFile(TApplication* A) { return A->HelpFile; }
// Here and in the setters below the value is stored as given: no range check and no setter code
// runs, so a negative pause is stored too. The wrappers exist because the property lines take
// functions, and a data member is not one.
void SetHelpFile(TApplication* A, const std::string& V) { A->HelpFile = V; }
int HintPause(TApplication* A) { return A->HintPause; }
void SetHintPause(TApplication* A, int V) { A->HintPause = V; }
int HintShortPause(TApplication* A) { return A->HintShortPause; }
void SetHintShortPause(TApplication* A, int V) { A->HintShortPause = V; }
int HintHidePause(TApplication* A) { return A->HintHidePause; }
void SetHintHidePause(TApplication* A, int V) { A->HintHidePause = V; }
bool ShowMainForm(TApplication* A) { return A->ShowMainForm; }
void SetShowMainForm(TApplication* A, bool V) { A->ShowMainForm = V; }

// TScrollBox stands in both class lists. The form members are declared in TCustomForm and bound
// through On under the TForm name. The border-style constants take their values from the fbs names
// but reach scripts with the bs prefix; bsNone and bsSingle are also registered by the ExtCtrls
// bindings, so the values of the two must stay equal.
constexpr TBindLine Lines[] = {
    Classes<TForm, TApplication, TScreen, TScrollBox, TDataModule>(),
    Classes<TMainMenu, TPopupMenu, TBitBtn, TSpeedButton, TScrollBox, TMenuItem>(),
    Func("TFORM.CREATE", "0", Constructor<TForm>),
    Func("TFORM.CREATENEW", "0", NewConstructor<TForm>),
    Proc("TFORM.CASCADE", "2", On<TForm, &TCustomForm::Cascade>),
    Proc("TFORM.CLOSE", "2", On<TForm, &TCustomForm::Close>),
    Func("TFORM.CLOSEQUERY", "2", On<TForm, &TCustomForm::CloseQuery>),
    Proc("TFORM.FOCUSCONTROL", "0", On<TForm, &TCustomForm::FocusControl>),
    Proc("TFORM.HIDE", "2", On<TForm, &TCustomForm::Hide>),
    Proc("TFORM.NEXT", "2", On<TForm, &TCustomForm::Next>),
    Proc("TFORM.PREVIOUS", "2", On<TForm, &TCustomForm::Previous>),
    Proc("TFORM.RELEASE", "2", On<TForm, &TCustomForm::Release>),
    Proc("TFORM.SHOW", "2", On<TForm, &TCustomForm::Show>),
    Func("TFORM.SHOWMODAL", "2", On<TForm, &TCustomForm::ShowModal>),
    Proc("TFORM.TILE", "2", On<TForm, &TCustomForm::Tile>),
    Prop("TFORM.ACTIVE", On<TForm, &TCustomForm::Active>),
    Prop("TFORM.ACTIVEMDICHILD", On<TForm, &TCustomForm::ActiveMDIChild>),
    Prop("TFORM.MODALRESULT", On<TForm, &TCustomForm::ModalResult>, On<TForm, &TCustomForm::SetModalResult>),
    Prop("TFORM.MDICHILDCOUNT", On<TForm, &TCustomForm::MDIChildCount>),
    Func("TDATAMODULE.CREATE", "0", Constructor<TDataModule>),
    Func("TDATAMODULE.CREATENEW", "0", NewConstructor<TDataModule>),
    Prop("TSCREEN.ACTIVECONTROL", Get<&TScreen::ActiveControl>),
    Prop("TSCREEN.ACTIVEFORM", Get<&TScreen::ActiveForm>),
    Prop("TSCREEN.CURSOR", Get<&ScreenCursor>, Set<&SetScreenCursor>),
    Prop("TSCREEN.DATAMODULECOUNT", Get<&TScreen::DataModuleCount>),
    Prop("TSCREEN.FONTS", Get<&TScreen::Fonts>),
    Prop("TSCREEN.HEIGHT", Get<&TScreen::Height>),
    Prop("TSCREEN.PIXELSPERINCH", Get<&TScreen::PixelsPerInch>),
    Prop("TSCREEN.WIDTH", Get<&TScreen::Width>),
    Prop("TSCREEN.FORMCOUNT", Get<&TScreen::FormCount>),
    IProp("TSCREEN.FORMS:TForm", Get<&TScreen::Forms>),
    Proc("TAPPLICATION.BRINGTOFRONT", "2", Method<&TApplication::BringToFront>),
    Proc("TAPPLICATION.HANDLEEXCEPTION", "0", Method<&TApplication::HandleException>),
    Proc("TAPPLICATION.HANDLEMESSAGE", "2", Method<&TApplication::HandleMessage>),
    Func("TAPPLICATION.HELPCOMMAND", "0 0", Method<&HelpCommand>),
    Func("TAPPLICATION.HELPCONTEXT", "0", Method<&TApplication::HelpContext>),
    Proc("TAPPLICATION.PROCESSMESSAGES", "2", Method<&TApplication::ProcessMessages>),
    Prop("TAPPLICATION.ACTIVE", Get<&TApplication::Active>),
    Prop("TAPPLICATION.EXENAME", Get<&TApplication::ExeName>),
    Prop("TAPPLICATION.HELPFILE", Get<&HelpFile>, Set<&SetHelpFile>),
    Prop("TAPPLICATION.HINT", Get<&TApplication::Hint>, Set<&TApplication::SetHint>),
    Prop("TAPPLICATION.HINTCOLOR", Get<&TApplication::HintColor>, Set<&TApplication::SetHintColor>),
    Prop("TAPPLICATION.HINTPAUSE", Get<&HintPause>, Set<&SetHintPause>),
    Prop("TAPPLICATION.HINTSHORTPAUSE", Get<&HintShortPause>, Set<&SetHintShortPause>),
    Prop("TAPPLICATION.HINTHIDEPAUSE", Get<&HintHidePause>, Set<&SetHintHidePause>),
    Func("TAPPLICATION.MAINFORM:TForm", "2", Method<&TApplication::MainForm>),
    Prop("TAPPLICATION.SHOWHINT", Get<&TApplication::ShowHint>, Set<&TApplication::SetShowHint>),
    Prop("TAPPLICATION.SHOWMAINFORM", Get<&ShowMainForm>, Set<&SetShowMainForm>),
    Prop("TAPPLICATION.TITLE", Get<&TApplication::Title>, Set<&TApplication::SetTitle>),
    Prop("TAPPLICATION.UPDATEFORMATSETTINGS", Get<&TApplication::UpdateFormatSettings>,
         Set<&TApplication::SetUpdateFormatSettings>),
    Const("caNone", caNone),
    Const("caHide", caHide),
    Const("caFree", caFree),
    Const("caMinimize", caMinimize),
    Const("fsNormal", fsNormal),
    Const("fsMDIChild", fsMDIChild),
    Const("fsMDIForm", fsMDIForm),
    Const("fsStayOnTop", fsStayOnTop),
    Const("mrCancel", mrCancel),
    Const("mrNone", mrNone),
    Const("mrOk", mrOk),
    Const("mrAbort", mrAbort),
    Const("mrRetry", mrRetry),
    Const("mrIgnore", mrIgnore),
    Const("mrYes", mrYes),
    Const("mrNo", mrNo),
    Const("mrAll", mrAll),
    Const("bsDialog", fbsDialog),
    Const("bsSingle", fbsSingle),
    Const("bsNone", fbsNone),
    Const("bsSizeable", fbsSizeable),
    Const("bsToolWindow", fbsToolWindow),
    Const("bsSizeToolWin", fbsSizeToolWin),
    Const("sbHorizontal", sbHorizontal),
    Const("sbVertical", sbVertical),
};

// After the constant that names the application object.
constexpr TBindLine Last[] = {
    Proc("TAPPLICATION.TERMINATE", "2", Method<&TApplication::Terminate>),
};

}  // namespace

void RegisterFormsBindings() {
  RegisterLines(Lines);
  // The constant keeps the object that Application points to now. If the pointer were changed
  // later, scripts would still get the earlier object until this function ran again.
  Variant app;
  ObjectToVariant(Application, app);
  // The part after the colon gives the constant's class, which the table registered just before
  // has made known. A refusal is only reported as a debug message: registration goes on, and
  // scripts then lack the name but keep the TApplication members.
  if (!RegisterScriptConst("Application:TApplication", app))
    DebugProc("Script library: the engine refused the constant \"Application\"");
  // Runs whether or not the constant was accepted, so TERMINATE is registered in both cases.
  RegisterLines(Last);
}

}  // namespace qor
