#pragma once
// Message dialogs and input boxes, built as our own forms so that scripts and tests can find
// their controls, and the classic message box with its flags and answers.

#include <cstdint>
#include <string>

#include "platform/widgets/forms.h"

namespace qor {

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : std::uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The form of a message: a label named "Message" and one button per kind, named "Yes", "No",
// "OK", "Cancel"..., each with its modal result. The caller shows and frees it.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                           TMsgDlgBtn DefaultButton);
// Lays a message dialog out again for its text and caption (call it after changing the caption):
// a long text wraps, the window is wide enough for its caption, the buttons stay centred.
void FitMessageDialog(TForm* Dialog);
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// X, Y: the dialog's top-left corner on the screen (-1: centred).
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
void ShowMessage(const std::string& Msg);
void ShowMessagePos(const std::string& Msg, int X, int Y);
// A prompt with an edit named "Edit"; Value changes only on OK.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value);
std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault);
// The classic message box (MB_ flags) as a message dialog; answers IDOK..IDNO (IDCANCEL when closed).
int RunMessageBox(const std::string& Text, const std::string& Caption, int Flags);

// The caption a message dialog of the type gets, and a button's caption.
std::string MsgDlgCaption(TMsgDlgType t);
std::string MsgDlgButtonCaption(TMsgDlgBtn b);

}  // namespace qor
